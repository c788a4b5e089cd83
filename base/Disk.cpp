#include "base/Disk.h"

#include "base/FileList_c.h"
#include "base/MD5.h"
#include "base/NewFile_c.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tool::Disk {

namespace {

constexpr mode_t FolderPermissions = 0775;
// A copy's, under the process's umask, as a file made by fopen gets.
constexpr unsigned CopyPermissions = 0666;
// Room for a password database entry when the system names no size.
constexpr size_t PasswordEntryRoom = 16384;

} // namespace

bool writeAll(int fd, const void* data, size_t count) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

// The MD5 digest of everything a stream holds, read in 1024-byte blocks.
// Empty when reading fails before the end.
Kel::String_c digestOf(std::istream& in) {
    MD5 md5;
    char block[1024];
    for (;;) {
        in.read(block, sizeof block);
        const std::streamsize got = in.gcount();
        if (got > 0)
            md5.update(block, static_cast<size_t>(got));
        if (!in)
            break;
    }
    if (in.bad() || !in.eof())
        return {};
    return md5.getDigestString();
}

// The kind of one folder entry; links are not followed.
EntryKind entryKind(DIR* dir, const dirent* entry) {
    switch (entry->d_type) {
    case DT_DIR: return EntryKind::Folder;
    case DT_REG: return EntryKind::RegularFile;
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
    }
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls take(name, kind) for each entry of the folder in the order the
// system returns them, until take returns false. A folder that cannot be
// opened has no entries (false, errno telling why).
template <class Take>
bool forEachEntry(const Path_c& folder, Take take) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!take(entry->d_name, entryKind(dir.get(), entry)))
            break;
    }
    return true;
}

// Lists full paths of the entries that `accept` admits, at most maximum of
// them, then sorts them.
template <class Accept>
void listSorted(const Path_c& folder, std::vector<Path_c>& out, int maximum, Accept accept) {
    out.clear();
    if (maximum < 1)
        return;
    forEachEntry(folder, [&](const char* name, EntryKind kind) {
        if (name[0] != '.' && accept(name, kind))
            out.push_back(folder / Path_c(name));
        return out.size() < static_cast<size_t>(maximum);
    });
    std::sort(out.begin(), out.end(), FLSortLessthan);
}

} // namespace

std::ofstream* createOFStream(const Path_c& path, bool binary) {
    std::ios::openmode mode = std::ios::out | std::ios::trunc;
    if (binary)
        mode |= std::ios::binary;
    return new std::ofstream(path, mode);
}

std::ifstream* createIFStream(const Path_c& path, bool binary) {
    std::ios::openmode mode = std::ios::in;
    if (binary)
        mode |= std::ios::binary;
    return new std::ifstream(path, mode);
}

bool isDirectory(const Path_c& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool deleteFile(const Path_c& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

int exists(const Path_c& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return Exists;
    switch (errno) {
    case ENOENT: return DoesNotExist;
    case EACCES: return PermissionDenied;
    default: return OtherError;
    }
}

FileStamp_t stampOf(const Path_c& path) {
    FileStamp_t stamp;
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

bool nameTooLong(const Path_c& path) {
    constexpr long DefaultNameMax = 255;
    if (path.size() >= PATH_MAX)
        return true;
    const long asked = ::pathconf(splitPath(path).folder.c_str(), _PC_NAME_MAX);
    return static_cast<long>(path.getLeaf().size()) > (asked > 0 ? asked : DefaultNameMax);
}

bool compare(const Path_c& a, const Path_c& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    // Only plain files: a pipe would hold the open up, a device never end.
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa.is_open() || !fb.is_open())
        return false;
    const Kel::String_c da = digestOf(fa);
    return !da.empty() && da == digestOf(fb);
}

bool isSameFile(const Path_c& a, const Path_c& b) {
    struct stat sa;
    struct stat sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int openRegularForReading(const Path_c& path) {
    if (path.empty())
        return -1;
    // Non-blocking, so that opening a FIFO returns at once; the type is then
    // checked on what was really opened and blocking reads are restored.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool copy(const Path_c& from, const Path_c& to) {
    // errno tells why a target that cannot be tested is not copied to.
    if (const int there = exists(to); there != DoesNotExist)
        return there == Exists;
    const int in = openRegularForReading(from);
    if (in < 0)
        return false;
    // Made beside the target as a new file, then given the target's name
    // whole (never in place of a file that appeared there meanwhile): a
    // program that looks meanwhile (another instance starting, here or in
    // another process) finds no file or the whole one, never a
    // half-written one.
    NewFile_c out;
    bool ok = out.open(to.c_str(), CopyPermissions, NewFile_c::Permissions_t::UnderUmask);
    int error = ok ? 0 : errno;
    char block[65536];
    while (ok) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            error = ok ? 0 : errno;
            break;
        }
        ok = out.write(block, static_cast<size_t>(n));
        error = ok ? 0 : errno;
    }
    ::close(in);
    // A file that appeared at the target meanwhile stays, and is there.
    if (ok && !out.create()) {
        error = errno;
        ok = error == EEXIST;
    }
    errno = ok ? 0 : error;
    return ok;
}

bool createDirTree(const Path_c& path) {
    if (path.isRoot())
        return false;
    std::vector<Kel::String_c> components;
    path.tokenize(components, '/');
    if (components.empty())
        return false;

    // A path on another volume is only created when that volume is mounted.
    if (components[0] == "Volumes") {
        if (components.size() < 2)
            return false;
        Path_c volume("/Volumes");
        volume /= Path_c(components[1]);
        if (!isDirectory(volume))
            return false;
    }

    // A relative path grows from the current folder.
    std::string grown = path.isAbsolute() ? "" : ".";
    for (const Kel::String_c& component : components) {
        grown += '/';
        grown += component;
        struct stat st;
        if (::stat(grown.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        if (::mkdir(grown.c_str(), FolderPermissions) != 0) {
            // Made meanwhile by another process: a folder will do.
            if (errno != EEXIST)
                return false;
            if (!isDirectory(Path_c(grown))) {
                errno = ENOTDIR;
                return false;
            }
        }
    }
    return true;
}

bool visitEntries(const Path_c& folder, const std::function<bool(const char* name, EntryKind kind)>& take) {
    return forEachEntry(folder, take);
}

bool listDirectories(const Path_c& folder, std::vector<Path_c>& out, int maximum) {
    listSorted(folder, out, maximum, [](const char*, EntryKind kind) { return kind == EntryKind::Folder; });
    return true;
}

bool listFilesWithExt(const Path_c& folder, const Extension_c& extensions, std::vector<Path_c>& out,
                      int maximum) {
    listSorted(folder, out, maximum, [&](const char* name, EntryKind kind) {
        return kind == EntryKind::RegularFile && Disk_c::ExtensionMatches(extensions, Path_c(name));
    });
    return true;
}

PathParts_t splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool followLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops <= MaxLinksFollowed; ++hops) {
        struct stat entry {};
        // Nothing of that name yet: the write makes it there.
        if (::lstat(target.c_str(), &entry) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(entry.st_mode))
            return true;
        std::string next(static_cast<size_t>(entry.st_size > 0 ? entry.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) >= next.size()) {
            // The link changed while it was read.
            errno = EAGAIN;
            return false;
        }
        next.resize(static_cast<size_t>(length));
        if (next.empty()) {
            errno = ENOENT;
            return false;
        }
        if (next.front() != '/') {
            const size_t slash = target.rfind('/');
            if (slash != std::string::npos)
                next = target.substr(0, slash + 1) + next;
        }
        target = next;
    }
    errno = ELOOP;
    return false;
}

bool replacedByWrite(const std::string& path, std::string& target) {
    if (!followLinks(path, target))
        return false;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        target = path;
    return true;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    // Without it (a service, "env -u HOME"): the account's own, as the
    // system's login keeps it.
    long room = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(room > 0 ? static_cast<size_t>(room) : PasswordEntryRoom);
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < PasswordEntryRoom * 64)
        buffer.resize(buffer.size() * 2);
    if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

Path_c getApplicationSupportDir(FolderFailure_t* failure) {
    constexpr const char* DefaultBelowHome = ".local/share";
    Path_c folder;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        folder = Path_c(data);
    } else {
        // Unset, empty or relative: the XDG default below the home folder.
        const std::string home = homeFolder();
        if (home.empty()) {
            if (failure != nullptr)
                *failure = FolderFailure_t{std::string("~/") + DefaultBelowHome, {}, 0};
            return {};
        }
        folder = Path_c(home) / Path_c(DefaultBelowHome);
    }
    errno = 0;
    if (!isDirectory(folder) && !createDirTree(folder)) {
        if (failure != nullptr)
            *failure = FolderFailure_t{folder.c_str(), folder.c_str(), errno != 0 ? errno : ENOTDIR};
        return {};
    }
    return folder;
}

} // namespace Tool::Disk

using Tool::Disk::Extension_c;
using Tool::Disk::Path_c;

bool Disk_c::open(const Path_c& path, bool read, bool binary) {
    close();
    if (path.empty())
        return false;
    // Text and binary mode are the same here; "e" keeps the file from
    // leaking into programs started from this process.
    if (read) {
        // Regular files only, opened without waiting: a FIFO named by a
        // stored project would otherwise hold the caller forever.
        const int fd = Tool::Disk::openRegularForReading(path);
        if (fd < 0)
            return false;
        file = ::fdopen(fd, "rb");
        if (file == nullptr)
            ::close(fd);
        return file != nullptr;
    }
    const char* mode = binary ? "wbe" : "we";
    file = std::fopen(path.c_str(), mode);
    return file != nullptr;
}

int Disk_c::readLine(char* buffer, int size) {
    if (!file)
        return -1;
    if (!buffer || size < 2) {
        if (buffer && size == 1)
            buffer[0] = '\0';
        return -2;
    }
    if (!std::fgets(buffer, size, file))
        return -2;
    size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n')
        buffer[--length] = '\0';
    if (length > 0 && buffer[length - 1] == '\r')
        buffer[--length] = '\0';
    return static_cast<int>(length);
}

int Disk_c::close() {
    if (!file)
        return 0;
    const int result = std::fclose(file);
    file = nullptr;
    return result;
}

int Disk_c::writeTemp(const void* data, int count, Path_c& path) {
    if (count < 0 || (count > 0 && !data) || path.empty())
        return -1;
    const char* tmp = std::getenv("TMPDIR");
    const Path_c folder = (tmp && tmp[0]) ? Path_c(tmp) : Path_c("/tmp/");
    std::string name = folder / path;

    // The extension and its dot stay fixed behind the six "X".
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const int suffixLength = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? static_cast<int>(name.size() - dot)
                                 : 0;
    const int fd = ::mkstemps(name.data(), suffixLength);
    if (fd < 0)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    bool ok = Tool::Disk::writeAll(fd, data, static_cast<size_t>(count));
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(name.c_str());
        return -1;
    }
    path = Path_c(name);
    return count;
}

bool Disk_c::getFirstFile(const Path_c& folder, Path_c& out, const Extension_c& extensions, int maximum) {
    out = Path_c();
    if (folder.empty())
        return false;
    FileList_c list;
    list.create(extensions, maximum, false);
    list.refreshFromDir(folder, false);
    if (list.size() == 0)
        return false;
    out = list.getFilename(0, true);
    return true;
}

bool Disk_c::getFirstKit(const Path_c& folder, Path_c& out, int maximum) {
    return getFirstFile(folder, out, Extension_c(KitExtensions), maximum);
}

bool Disk_c::getNextFile(bool forward, const Path_c& current, Path_c& out, const Extension_c& extensions,
                         int maximum) {
    if (current.empty())
        return false;
    out = Path_c();
    FileList_c list;
    list.create(extensions, maximum, false);
    const int index = list.refresh(current, false);
    const int count = static_cast<int>(list.size());
    if (forward && index >= 0 && index < count - 1)
        out = list.getFilename(static_cast<unsigned>(index + 1), true);
    else if (!forward && index >= 1)
        out = list.getFilename(static_cast<unsigned>(index - 1), true);
    return count > 0;
}

void Disk_c::fillFileList(std::vector<Path_c>& list, const Path_c& folder, bool foldersOnly,
                          const Extension_c& extensions, int maximum) {
    if (maximum < 1)
        return;
    int taken = 0;
    Tool::Disk::forEachEntry(folder, [&](const char* name, Tool::Disk::EntryKind kind) {
        const Path_c entry(name);
        const bool take = foldersOnly ? (kind == Tool::Disk::EntryKind::Folder && name[0] != '.')
                                      : (kind == Tool::Disk::EntryKind::RegularFile &&
                                         ExtensionMatches(extensions, entry));
        if (take) {
            list.push_back(entry);
            ++taken;
        }
        return taken < maximum;
    });
}

bool Disk_c::ExtensionMatches(const Extension_c& extensions, const Path_c& path) {
    if (path.empty())
        return false;
    if (extensions.empty())
        return true;
    const Kel::String_c ext = path.getExt();
    for (const Kel::String_c& entry : extensions.entries())
        if (ext.compare(entry, false) == 0)
            return true;
    return false;
}

void Disk_c::MakeFullPath(const Path_c& folder, Path_c& path) {
    if (!folder.empty() && !path.empty() && !path.isPath())
        path = folder / path;
}

Path_c Disk_c::getPlugDir(Tool::Disk::FolderFailure_t* failure) {
    // The longest maker folder path taken (the library's paths below it
    // must still fit the system's limits).
    constexpr size_t LongestMakerFolder = 319;
    const Path_c support = Tool::Disk::getApplicationSupportDir(failure);
    if (support.empty()) {
        if (failure != nullptr)
            failure->wanted += std::string("/") + MakerFolderName;
        return {};
    }
    const Path_c folder = support / Path_c(MakerFolderName);
    const auto failed = [&](int error) {
        if (failure != nullptr)
            *failure = Tool::Disk::FolderFailure_t{folder.c_str(), folder.c_str(), error};
        return Path_c();
    };
    if (folder.size() > LongestMakerFolder)
        return failed(ENAMETOOLONG);
    // Another process (a second host, a plug-in scan) may make it between
    // the look and the make: a folder made by either is the maker folder.
    if (!Tool::Disk::isDirectory(folder) && ::mkdir(folder.c_str(), 0775) != 0) {
        const int error = errno;
        if (error != EEXIST || !Tool::Disk::isDirectory(folder)) {
            std::fputs("Warning: could not create Kelvara folder in Application Support!\n", stderr);
            return failed(error != EEXIST ? error : ENOTDIR);
        }
    }
    return folder;
}
