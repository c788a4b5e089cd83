// Regular-file reads and all-or-nothing writes (see SafeFile.h).

#include "Source/Synth/SafeFile.h"

#include "base/NewFile_c.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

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

namespace {

constexpr unsigned NewFilePermissions = 0644;

using Replace_t = bool (*)(const std::string&, const void*, size_t, unsigned, NewFile_c::Permissions_t);

// 0644 whatever the umask, as the files of the library have always had.
bool replaceBy(Replace_t how, const char* path, const void* data, size_t size, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    if (path == nullptr || path[0] == 0) {
        why = EINVAL;
        return false;
    }
    const bool done = how(path, data, size, NewFilePermissions, NewFile_c::Permissions_t::Exact);
    why = done ? 0 : errno;
    return done;
}

} // namespace

bool replace(const char* path, const void* data, size_t size, int* error) {
    return replaceBy(&NewFile_c::replaceWith, path, data, size, error);
}

bool replaceThroughLinks(const char* path, const void* data, size_t size, int* error) {
    return replaceBy(&NewFile_c::replaceThroughLinks, path, data, size, error);
}

} // namespace SafeFile
