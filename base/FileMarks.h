#pragma once
// The marks one process keeps on the machine's shared files (the
// preferences, the sample folder list, the library's caches): the files
// whose failed write was told, each told once in the process, and the
// lock files another program held past their bound, which later takes
// try once.
//
// They belong to the process, not to one copy of this code. A tool whose
// own engine writes the machine's files beside the plug-in it loads holds
// two copies, which share one set of marks: a run then tells each failure
// once and waits once for a lock another holds, whichever copy meets it
// first. Such a program lends its marks by exporting the function named
// LentName (qdv_lend_file_marks in CMake); the copy in a plug-in finds it
// at its first mark, and keeps marks of its own where the program lends
// none, as in every host.
//
// The marks allocate nothing and have nothing to destroy: usable from the
// first moment a library is loaded to the last moment it is unloaded (the
// cache savers write while it ends), and nothing is left behind when a
// host loads and unloads the plug-in again and again. Each set keeps the
// few files one process marks (as 64-bit digests of their paths); when
// full, a file not kept counts as new at every mark.

#include <string>

namespace FileMarks {

enum class Set_t { Told, HeldLocks };

// The function a program lends its marks by:
// extern "C" int QDVFileMarks1(int set, int operation, uint64_t digest).
// A change of its meaning takes a new name.
inline constexpr const char* LentName = "QDVFileMarks1";

// Marks `file`: true when it was not marked before (or the set is full).
bool mark(Set_t set, const std::string& file);
bool marked(Set_t set, const std::string& file);
void unmark(Set_t set, const std::string& file);
// Forgets every file of the set.
void clear(Set_t set);

} // namespace FileMarks
