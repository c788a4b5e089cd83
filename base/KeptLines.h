#pragma once
// Lines of a file users edit by hand (the preferences, the sample folder
// list) that this version cannot read: each is kept in the file where it
// stands and told once in a process, shown as typed with its control bytes
// as "%XX" and a long one cut; a file full of them is told in a few lines,
// not thousands. They are facts of the machine's files: told through the
// responder (OsLib_c::tellMachineWide), on standard error and in the first
// window on the screen, once however many instances, plug-in libraries and
// processes read the file.

#include <string>

namespace KeptLines {

// The most of a line that a message shows, and the most tellings of one
// file in a process.
inline constexpr size_t MaxLineShown = 200;
inline constexpr size_t MaxToldOfFile = 16;

// True the first time in the process that `what` is told of `file`, while
// the file has had fewer than MaxToldOfFile tellings. The telling after
// those is the words `more` gets (empty otherwise): more lines of the file
// cannot be read.
bool firstTelling(const std::string& file, const std::string& what, std::string* more);

// A line as a message shows it.
std::string shown(const std::string& line);

// "line <number> of <file> cannot be read and is kept as it stands: <line>".
std::string unreadText(const std::string& file, int number, const std::string& line);

// Tells the words under `label` ("Preferences", "Sample folders"): on
// standard error "[Kelvara] <label>: <text>".
void tell(const char* label, const std::string& text);

// The telling of an unread line, once in a process for each line of the
// file.
void tellUnread(const char* label, const std::string& file, int number, const std::string& line);

} // namespace KeptLines
