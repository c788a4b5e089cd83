#pragma once
// An exclusive advisory lock (flock) on a lock file, held for a scope: the
// way every writer of a file shared by the user's processes takes turns
// with the others. The lock file is made when missing and never removed;
// its content means nothing.
//
// flock locks belong to an open file: two of them on one lock file exclude
// each other between processes, between two plug-in libraries of one
// process and between threads alike. A thread that already holds one must
// not take a second on the same file (it would wait for itself): callers
// take their own process lock first and the file lock inside it, once.
//
// The wait is bounded: a writer holds a lock for one read, change and
// write of a small file, far less than WaitBoundMs, so a lock held longer
// belongs to a program stopped or hung while it held it (a debugger, a
// SIGSTOP). The write that waited goes on without the lock (it writes
// nothing), and later takes of the same lock file in this process try
// once without waiting until one gets it again: a stopped program costs a
// host one bounded wait, not one for every setting it stores. The mark of
// such a lock file is the process's (FileMarks): a tool and the plug-in it
// loads wait for it once between them.

#include <string>

class FileLock_c {
public:
    // The longest a take waits for a lock another holds.
    static constexpr int WaitBoundMs = 2000;

    // Takes the lock on lockPath (made 0600 when missing), waiting at most
    // WaitBoundMs for another holder.
    explicit FileLock_c(const std::string& lockPath);
    // Closing the lock file gives the lock back.
    ~FileLock_c();
    FileLock_c(const FileLock_c&) = delete;
    FileLock_c& operator=(const FileLock_c&) = delete;

    // False when the lock file could not be opened or locked: the caller
    // then writes nothing.
    bool held() const { return fd >= 0; }
    // Why it is not held: the system's error number of the step that
    // failed (opening the lock file, or locking it), EWOULDBLOCK when
    // another held it past the bound; 0 when held.
    int error() const { return failure; }
    bool heldByAnother() const;
    const std::string& path() const { return lockPath; }

private:
    std::string lockPath;
    int fd = -1;
    int failure = 0;
};
