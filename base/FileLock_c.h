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

#include <string>

class FileLock_c {
public:
    // Waits for the lock on lockPath (made 0600 when missing).
    explicit FileLock_c(const std::string& lockPath);
    // Closing the lock file gives the lock back.
    ~FileLock_c();
    FileLock_c(const FileLock_c&) = delete;
    FileLock_c& operator=(const FileLock_c&) = delete;

    // False when the lock file could not be opened or locked: the caller
    // then writes nothing.
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};
