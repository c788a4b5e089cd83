#pragma once
// Telling the user that a file of the whole machine could not be written:
// the preferences, the sample folder list, the library's caches, the kits
// copied into the library. Each such file is told of once in a process for
// each outcome (a change of the user's not kept, the plug-in's own values
// not kept), at its first failed write, naming the file and why (a full
// disk, a file or folder the user cannot write, a lock that cannot be used
// or that another program holds, no home folder); later failures of the
// same kind say nothing more, so a host storing many settings shows one
// box, not one for each. Which files were told is the process's mark
// (FileMarks), which a tool shares with the plug-in it loads.
//
// The box goes through the responder as a fact of the machine
// (OsLib_c::tellMachineWide): shown where a window is on the screen,
// otherwise written to standard error and kept for the first editor window
// on the screen (Responder_c::tellKeepingForWindow), since most of these
// writes happen as a host starts the plug-in, before any window is open;
// and shown once, however many plug-in libraries and processes fail alike.

#include <string>

class FileLock_c;

namespace WriteFailure {

// The system's words for an error number, as a sentence ("No space left on
// device.").
std::string reasonOf(int error);
// Why a lock file could not be taken, as a sentence naming it: another
// program holds it past the bound, or the file cannot be used (and why).
std::string reasonOf(const FileLock_c& lock);
// The reason of a file that has no place for want of a home folder.
std::string noHomeReason();

// The text told under the heading: the file, the reason and (when given)
// what follows for the user, each on lines of their own. For a refusal
// told at each try in the same shape.
std::string textOf(const std::string& file, const std::string& reason, const char* outcome = nullptr);

// Tells, once in the process for `file` and `outcome`, that it could not
// be written: the heading above, the file, the reason and (when given) what
// follows for the user on lines of their own. True when told now, false
// when the file was told before with that outcome.
bool tellOnce(const char* heading, const std::string& file, const std::string& reason,
              const char* outcome = nullptr);
// The same on standard error alone, for writes made as the process ends
// (the cache savers when the library is unloaded), when no responder or
// window can be relied on. It counts as the file's telling.
bool tellOnceOnStandardError(const char* heading, const std::string& file, const std::string& reason);

// Notes that the caller tells of `file` in a message of its own (the
// library scan's report, told in one box with its other findings): true
// the first time, when the caller is to tell it.
bool markTold(const std::string& file);

// Forgets which files were told, and the facts of the machine this library
// told (ToldOnMachine), so that a test meets each first failure afresh.
void forgetTold();

} // namespace WriteFailure
