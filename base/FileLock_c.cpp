// The exclusive advisory lock on a lock file (see FileLock_c.h).
#include "base/FileLock_c.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock_c::FileLock_c(const std::string& lockPath) {
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        fd = -1;
    }
}

FileLock_c::~FileLock_c() {
    if (fd >= 0)
        ::close(fd);
}
