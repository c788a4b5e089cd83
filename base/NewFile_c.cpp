// New files written beside their targets and put in their places whole
// (see NewFile_c.h).

#include "base/NewFile_c.h"

#include "base/Disk.h"
#include "base/Utilities.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* HiddenPrefix = ".qdv-";
constexpr char Separator = '-';
// The machine's digest and the last part of a name, in base-36 digits.
constexpr int MachineDigits = 6;
constexpr int UniqueDigits = 6;
constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr unsigned DigitBase = 36;
// Decimal digits of the longest process id.
constexpr size_t MaxPidDigits = 10;
// Names tried before giving up when each is taken.
constexpr int NameTries = 64;
constexpr unsigned PermissionBits = 0777;
// Where a descriptor of this process has a name the kernel can link.
constexpr const char* OwnDescriptors = "/proc/self/fd/";
// The process-id space (a container has its own).
constexpr const char* PidSpace = "/proc/self/ns/pid";

constexpr uint64_t MixConstant = 0x9E3779B97F4A7C15ull;

std::string baseDigits(uint64_t value, int count) {
    std::string out;
    for (int k = 0; k < count; ++k, value /= DigitBase)
        out += Digits[value % DigitBase];
    return out;
}

// The part of every hidden name that tells this machine: processes of
// another machine (a shared home folder) or of another process-id space
// (a container) have other ids, which are not looked up here.
const std::string& machinePrefix() {
    static const std::string prefix = [] {
        std::string where;
        utsname host {};
        if (::uname(&host) == 0)
            where = host.nodename;
        struct stat space {};
        if (::stat(PidSpace, &space) == 0) {
            where += '/';
            where += std::to_string(space.st_ino);
        }
        return std::string(HiddenPrefix) + baseDigits(fnv1a(where), MachineDigits) + Separator;
    }();
    return prefix;
}

// The process id of a hidden name of this machine's, or 0 for any other
// name.
pid_t writerOf(const char* name) {
    const std::string& prefix = machinePrefix();
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char* p = name + prefix.size();
    uint64_t pid = 0;
    size_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == MaxPidDigits)
            return 0;
        pid = pid * 10 + uint64_t(*p - '0');
    }
    if (digits == 0 || *p != Separator || pid == 0 || pid > uint64_t(INT32_MAX))
        return 0;
    ++p;
    for (int k = 0; k < UniqueDigits; ++k, ++p)
        if (*p == 0 || std::strchr(Digits, *p) == nullptr)
            return 0;
    return *p == 0 ? pid_t(pid) : 0;
}

// The rename (or link) that made a name in the folder survives a crash.
void syncFolder(const std::string& folder) {
    const int saved = errno;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    errno = saved;
}

bool ownDescriptorsLinkable() { return ::access(OwnDescriptors, X_OK) == 0; }

} // namespace

NewFile_c::TestHooks_t& NewFile_c::testHooks() {
    static TestHooks_t hooks;
    return hooks;
}

std::string NewFile_c::hiddenName() {
    static std::atomic<uint64_t> made{0};
    // A count of names made and the clock: two writers of this process
    // seldom meet, and one that meets a name tries the next.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const uint64_t unique = (made.fetch_add(1) + 1) * MixConstant ^ uint64_t(now) * MixConstant;
    return machinePrefix() + std::to_string(::getpid()) + Separator + baseDigits(unique, UniqueDigits);
}

void NewFile_c::clearAbandonedBeside(const std::string& path) { clearAbandoned(Tool::Disk::splitPath(path).folder); }

void NewFile_c::clearAbandoned(const std::string& folder) {
    const int saved = errno;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0)
            ::close(fd);
        errno = saved;
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = writerOf(entry->d_name);
        // A process that runs (or that this one may not signal) keeps its
        // file; only one the system no longer knows has left it.
        if (writer == 0 || writer == self || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(listing);
    errno = saved;
}

NewFile_c::~NewFile_c() { discard(); }

bool NewFile_c::open(const std::string& path, unsigned mode, Permissions_t permissions) {
    discard();
    if (path.empty()) {
        errno = EINVAL;
        return false;
    }
    // A file the user may not write is not replaced; a link there is
    // replaced itself, whatever it leads to.
    struct stat info {};
    bool exists = ::lstat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !S_ISLNK(info.st_mode) && ::access(path.c_str(), W_OK) != 0)
        return false;
    target = path;
    folder = Tool::Disk::splitPath(path).folder;
    clearAbandoned(folder);

    const mode_t made = mode_t(mode & PermissionBits);
    if (testHooks().unnamedFiles.load() && ownDescriptorsLinkable()) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, made);
        unnamed = fd >= 0;
    }
    // Without unnamed files here: a hidden name from the start.
    for (int attempt = 0; fd < 0 && attempt < NameTries; ++attempt) {
        hidden = folder + "/" + hiddenName();
        fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, made);
        if (fd < 0 && errno != EEXIST) {
            hidden.clear();
            return false;
        }
    }
    if (fd < 0) {
        hidden.clear();
        errno = EEXIST;
        return false;
    }
    // The permissions of the file replaced, else those asked for.
    if (exists && S_ISREG(info.st_mode))
        ::fchmod(fd, info.st_mode & PermissionBits);
    else if (permissions == Permissions_t::Exact)
        ::fchmod(fd, made);
    return true;
}

bool NewFile_c::write(const void* data, size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    if (file != nullptr)
        return size == 0 || std::fwrite(data, 1, size, file) == size;
    return Tool::Disk::writeAll(fd, data, size);
}

std::FILE* NewFile_c::stream() {
    if (file == nullptr && fd >= 0)
        file = ::fdopen(fd, "wb");
    if (fd < 0)
        errno = EBADF;
    return file;
}

std::string NewFile_c::writePath() const {
    if (fd < 0)
        return {};
    return unnamed ? OwnDescriptors + std::to_string(fd) : hidden;
}

void NewFile_c::step(const char* name) const {
    if (void (*hook)(const char*) = testHooks().atStep.load())
        hook(name);
}

bool NewFile_c::sync() {
    if (file != nullptr && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    return ::fsync(fd) == 0;
}

bool NewFile_c::name() {
    if (!unnamed)
        return true;
    const std::string self = OwnDescriptors + std::to_string(fd);
    for (int attempt = 0; attempt < NameTries; ++attempt) {
        hidden = folder + "/" + hiddenName();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            unnamed = false;
            return true;
        }
        const int why = errno;
        hidden.clear();
        if (why != EEXIST) {
            errno = why;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool NewFile_c::close() {
    bool closed = true;
    if (file != nullptr)
        closed = std::fclose(file) == 0;
    else if (fd >= 0)
        closed = ::close(fd) == 0;
    file = nullptr;
    fd = -1;
    return closed;
}

void NewFile_c::discard() {
    const int saved = errno;
    close();
    if (!hidden.empty())
        ::unlink(hidden.c_str());
    hidden.clear();
    unnamed = false;
    errno = saved;
}

bool NewFile_c::replace() {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    step("sync");
    bool placed = sync() && name() && close();
    if (placed) {
        step("rename");
        placed = ::rename(hidden.c_str(), target.c_str()) == 0;
    }
    if (!placed) {
        discard();
        return false;
    }
    hidden.clear();
    syncFolder(folder);
    return true;
}

bool NewFile_c::replaceWith(const std::string& target, const void* data, size_t size, unsigned mode,
                            Permissions_t permissions) {
    if (data == nullptr && size > 0) {
        errno = EINVAL;
        return false;
    }
    NewFile_c file;
    return file.open(target, mode, permissions) && file.write(data, size) && file.replace();
}

bool NewFile_c::replaceThroughLinks(const std::string& path, const void* data, size_t size, unsigned mode,
                                    Permissions_t permissions) {
    std::string target;
    return Tool::Disk::replacedByWrite(path, target) && replaceWith(target, data, size, mode, permissions);
}

bool NewFile_c::create() {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    step("sync");
    if (!sync()) {
        discard();
        return false;
    }
    step("rename");
    bool placed = false;
    if (unnamed) {
        // The file gets the target's name itself; a name there already
        // stands in the way.
        const std::string self = OwnDescriptors + std::to_string(fd);
        placed = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
        placed = close() && placed;
    } else if (close()) {
        // A second name, which fails when the target appeared meanwhile.
        // Where the file system has no second names the file is renamed
        // into place unless the target appeared.
        placed = ::link(hidden.c_str(), target.c_str()) == 0;
        if (!placed && errno != EEXIST) {
            struct stat info {};
            const bool free = ::lstat(target.c_str(), &info) != 0 && errno == ENOENT;
            placed = free && ::rename(hidden.c_str(), target.c_str()) == 0;
            if (!free)
                errno = EEXIST;
        }
    }
    const int why = errno;
    discard();
    if (!placed) {
        errno = why;
        return false;
    }
    syncFolder(folder);
    return true;
}
