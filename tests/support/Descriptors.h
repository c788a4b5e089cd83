#pragma once
// The descriptors this process holds open: code that closes cleanly gives
// back every one it opened.

#include <dirent.h>

namespace qdvtest {

inline int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

} // namespace qdvtest
