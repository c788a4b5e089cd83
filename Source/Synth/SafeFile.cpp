// Regular-file reads and all-or-nothing writes (see SafeFile.h).

#include "Source/Synth/SafeFile.h"

#include "base/Disk.h"
#include "base/NewFile_c.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {
constexpr unsigned NewFilePermissions = 0644;
} // namespace

File_t openRegular(const char* path) {
    if (path == nullptr || path[0] == 0)
        return nullptr;
    // Non-blocking, so that opening a FIFO returns at once; the type is
    // then checked on what was really opened.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    File_t file(::fdopen(fd, "rb"));
    if (!file)
        ::close(fd);
    return file;
}

bool replace(const char* path, const void* data, size_t size, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    why = EINVAL;
    if (path == nullptr || path[0] == 0 || (data == nullptr && size > 0))
        return false;
    // 0644 whatever the umask, as the files of the library have always had.
    NewFile_c file;
    if (!file.open(path, NewFilePermissions, NewFile_c::Permissions_t::Exact) || !file.write(data, size) ||
        !file.replace()) {
        why = errno;
        return false;
    }
    why = 0;
    return true;
}

bool replaceThroughLinks(const char* path, const void* data, size_t size, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    if (path == nullptr || path[0] == 0) {
        why = EINVAL;
        return false;
    }
    std::string target;
    if (!Tool::Disk::replacedByWrite(path, target)) {
        why = errno;
        return false;
    }
    return replace(target.c_str(), data, size, error);
}

} // namespace SafeFile
