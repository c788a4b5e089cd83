#pragma once
// Lines of a file users edit by hand (the preferences, the sample folder
// list) that this version cannot read: each is kept in the file where it
// stands and told once in a process on standard error, shown as typed with
// its control bytes as "%XX" and a long one cut; a file full of them is
// told in a few lines, not thousands.

#include <string>

namespace KeptLines {

// The most of a line that a message shows, and the most tellings of one
// file in a process.
inline constexpr size_t MaxLineShown = 200;
inline constexpr size_t MaxToldOfFile = 16;

// True the first time in the process that `what` is told of `file`, while
// the file has had fewer than MaxToldOfFile tellings; the telling after
// those says, under `label`, that more lines cannot be read.
bool firstTelling(const char* label, const std::string& file, const std::string& what);

// A line as a message shows it.
std::string shown(const std::string& line);

// "[Kelvara] <label>: line <number> of <file> cannot be read and is kept as
// it stands: <line>", once in a process for each line of the file.
void tellUnread(const char* label, const std::string& file, int number, const std::string& line);

} // namespace KeptLines
