#pragma once
// An output file of the tools that is written whole or not at all. The
// writer writes to a new file beside the target (NewFile_c), which takes
// the target's place (a rename) only once every byte is out; a failed or
// abandoned output removes only that file, so the target stays as it was.
// While it is written the new file has no name where the file system
// allows, so even a program killed outright (SIGKILL, a crash) leaves
// nothing beside the target; where it has a name, the next output into
// that folder removes it once its writer is gone. A target that is not a
// regular file (a device, a pipe) cannot be replaced and is never removed:
// the writer writes to it directly.
//
// The writer is handed a path (writePath()), so any writer that opens a
// file by its name can write an output.
//
// A program that ends on a signal leaves no new file behind when it has
// called removeNewFilesOnSignals(): the new files of the outputs not yet
// committed that have a name are removed, and every target stays as it
// was.

#include "base/NewFile_c.h"

#include <signal.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qdvhost {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Gets ready to write target, before any work is done: a folder is
    // refused, and the new file is made beside the target now, so a folder
    // that takes no new file is found out here. Symbolic links are
    // followed, a link that leads to no file yet included: the file they
    // lead to is written, and they stay. False with the system's reason
    // (naming the folder when it is the folder that takes no new file).
    bool open(const std::string& target, std::string* why);

    // Where the writer writes: the new file (opened by this name it is the
    // new file, also while it has no name of its own), or the target itself
    // when it is not a regular file. Empty before open().
    const std::string& writePath() const { return writeTo; }
    const std::string& target() const { return targetPath; }

    // Puts the written file in the target's place: on the disk, with the
    // target's permissions (those of any new file when there was none),
    // renamed over it, the end signals waiting meanwhile. False with the
    // system's reason; the target is then as it was.
    bool commit(std::string* why);

    // commit() as a program's last change to its files, for a program that
    // called removeNewFilesOnSignals(): a signal of those that end it which
    // comes before the rename ends the program with the target as it was;
    // from the rename on, they are ignored, so the program goes on to
    // report what it did and ends as it would have. atStep, where given,
    // is told each step as it begins ("sync", "rename", then "renamed"
    // once the file is in place), so that a test can send a signal there.
    bool commitAsLastChange(std::string* why, const std::function<void(const char* step)>& atStep = {});

    // Removes the new file, leaving the target as it was (also done when
    // the object goes without a commit).
    void discard();

private:
    // The two halves of a commit: the new file on the disk with its
    // permissions, then renamed over the target.
    bool sync(std::string* why);
    bool putInPlace(std::string* why);

    std::string targetPath;  // as given
    std::string replaced;    // the file renamed over: the target, or the file its links lead to
    std::string writeTo;
    bool direct = false;     // writing to a device or pipe itself
    NewFile_c newFile;       // otherwise
    int signalSlot = -1;     // where a named new file is remembered for the signals
};

// Writes size bytes to path (made or truncated). False with the system's
// reason.
bool writeWholeFile(const std::string& path, const void* data, size_t size, std::string* why);

// From now on SIGINT, SIGTERM and SIGHUP first remove the new file of every
// output that is open and not committed, where it has a name (one without
// goes with the program), then end the program by that
// signal as its default does (a shell reports 128 + the signal: 130 for
// Ctrl-C, 143 for SIGTERM). Called once at the start of a tool's main.
void removeNewFilesOnSignals();

// Whether one of those signals waits behind a hold (SignalsHeld) and will
// act when the hold ends.
bool endSignalWaiting();

// From now on those signals are ignored, and one that waits is dropped.
void ignoreEndSignals();

// While one lives, those signals wait: a group of outputs committed under
// it takes its targets' places all together, or, when a signal came
// before, not at all.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved;  // the signal mask before
};

} // namespace qdvhost
