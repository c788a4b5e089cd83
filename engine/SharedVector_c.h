#pragma once
// A list that every plug-in instance of the process shares: each instance
// keeps its own copy (the local list), and each instantiation of the
// template has one process-wide list with its own lock. The lock is
// recursive, so one thread may take it again while it holds it; where two
// instantiations are locked together, the user sample folders' lock is
// always taken before the search folders'.
//
// Threads: the local list belongs to its instance's user-interface thread;
// the shared list is touched only under its lock, from any instance.

#include "base/Lock_c.h"

#include <vector>

namespace Tool {

template <class T, int N>
class SharedVector_c {
public:
    SharedVector_c() = default;
    virtual ~SharedVector_c() = default;
    SharedVector_c(const SharedVector_c&) = delete;
    SharedVector_c& operator=(const SharedVector_c&) = delete;

    // Appends to the local list and to the shared list; with lock false the
    // caller already holds AccessLock().
    void addItem(const T& item, bool lock) {
        local.push_back(item);
        if (!lock) {
            SharedVector().push_back(item);
            return;
        }
        LockGuard_c guard(AccessLock());
        SharedVector().push_back(item);
    }
    // The local list := a copy of the shared list.
    void pullShared() {
        LockGuard_c guard(AccessLock());
        local = SharedVector();
    }
    // The shared list := a copy of the local list.
    void pushShared() {
        LockGuard_c guard(AccessLock());
        SharedVector() = local;
    }

    std::vector<T>& items() { return local; }
    const std::vector<T>& items() const { return local; }

    // The process-wide list and its lock, made on first use. They live in
    // the library's own storage and go with it: a host deletes every
    // instance before it unloads the plug-in, and an unloaded plug-in must
    // leave no heap block behind (a list made with new outlived the library
    // that pointed to it).
    static Lock_c& AccessLock() {
        static Lock_c lock;
        return lock;
    }
    static std::vector<T>& SharedVector() {
        static std::vector<T> shared;
        return shared;
    }

private:
    std::vector<T> local;
};

} // namespace Tool
