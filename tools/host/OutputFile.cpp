// Outputs written whole or not at all: a new file beside the target, with
// no name while it is written where the file system allows, on the disk and
// renamed over the target only at the end.
#include "tools/host/OutputFile.h"

#include "base/Disk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qdvhost {

namespace {

// A new file's permissions before the umask, as any file a program makes.
constexpr unsigned kNewFileMode = 0666;

// The signals that end a program and after which no new file may stay.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The new files not yet committed, as a signal handler can read them: fixed
// slots of plain characters, each published by its flag. The tools keep at
// most a handful of outputs open at a time.
constexpr int kNewFileSlots = 32;
struct NewFileSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
NewFileSlot newFiles[kNewFileSlots];
static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEndSignals)
        sigaddset(&set, s);
    return set;
}

// The slot that now holds path, or -1 when the name is too long or every
// slot is taken (the file is then only removed by discard()).
int rememberNewFile(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kNewFileSlots; ++i) {
        NewFileSlot& slot = newFiles[i];
        if (slot.used.load())
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(true);
        return i;
    }
    return -1;
}

void forgetNewFile(int slot) {
    if (slot >= 0 && slot < kNewFileSlots)
        newFiles[slot].used.store(false);
}

extern "C" void removeNewFilesAndEnd(int signal) {
    const int saved = errno;
    for (NewFileSlot& slot : newFiles)
        if (slot.used.load())
            ::unlink(slot.path);
    // Ended as the signal's default ends a program: it is raised again with
    // the default action and arrives once this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = saved;
}

bool fail(std::string* why, const std::string& text) {
    if (why)
        *why = text;
    return false;
}

bool failErrno(std::string* why) { return fail(why, std::strerror(errno)); }

// A folder as a message names it: "." as the working folder's own path.
std::string shownFolder(const std::string& folder) {
    if (folder != ".")
        return folder;
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) != nullptr ? std::string(here) : folder;
}

} // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& target, std::string* why) {
    discard();
    targetPath = target;
    replaced = target;
    direct = false;
    if (target.empty())
        return fail(why, "no file name");
    // Links are followed, as a shell's write follows them: the file they
    // lead to is replaced, or made when it is not there yet, and the links
    // stay.
    if (!Tool::Disk::followLinks(target, replaced))
        return failErrno(why);
    struct stat info {};
    const bool exists = ::stat(replaced.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return failErrno(why);
    if (exists) {
        if (S_ISDIR(info.st_mode))
            return fail(why, "it is a folder");
        if (::access(replaced.c_str(), W_OK) != 0)
            return failErrno(why);
        if (!S_ISREG(info.st_mode)) {
            direct = true;
            writeTo = target;
            return true;
        }
    }
    const Tool::Disk::PathParts_t parts = Tool::Disk::splitPath(replaced);
    if (parts.leaf.empty())
        return fail(why, "no file name");
    // Made with the permissions of any new file (0666 less the umask), or
    // the target's; one that gets a name is remembered for the signals
    // before one can end the program.
    {
        const SignalsHeld hold;
        if (newFile.open(replaced, kNewFileMode, NewFile_c::Permissions_t::UnderUmask) && newFile.named())
            signalSlot = rememberNewFile(newFile.writePath());
    }
    // The file is written whole into a new file beside it: a folder that
    // takes none is what stands in the way, and is named.
    if (!newFile.isOpen())
        return fail(why, "no new file can be made in the folder " + shownFolder(parts.folder) + ": " +
                             std::strerror(errno));
    writeTo = newFile.writePath();
    return true;
}

bool OutputFile::commit(std::string* why) { return sync(why) && putInPlace(why); }

bool OutputFile::commitAsLastChange(std::string* why, const std::function<void(const char* step)>& atStep) {
    auto step = [&atStep](const char* name) {
        if (atStep)
            atStep(name);
    };
    step("sync");
    if (!sync(why))
        return false;
    {
        // A signal that comes from here on waits; one that came before the
        // rename is let through as the hold ends, and ends the program.
        const SignalsHeld hold;
        step("rename");
        if (!endSignalWaiting()) {
            if (!putInPlace(why))
                return false;
            step("renamed");
            ignoreEndSignals();
            return true;
        }
    }
    // Only a handler of the program's own that returns comes back here.
    discard();
    return fail(why, "interrupted by a signal");
}

bool OutputFile::sync(std::string* why) {
    if (writeTo.empty())
        return fail(why, "nothing was written");
    if (direct)
        return true;
    return newFile.sync() || failErrno(why);
}

bool OutputFile::putInPlace(std::string* why) {
    if (writeTo.empty())
        return fail(why, "nothing was written");
    if (direct) {
        writeTo.clear();
        return true;
    }
    bool placed = false;
    int error = 0;
    {
        // The file gets a name just before it takes the target's place: the
        // end signals wait, so none leaves it there.
        const SignalsHeld hold;
        placed = newFile.replace();
        error = errno;
        forgetNewFile(signalSlot);
        signalSlot = -1;
        writeTo.clear();
    }
    if (!placed) {
        errno = error;
        return failErrno(why);
    }
    return true;
}

void OutputFile::discard() {
    if (!direct)
        newFile.discard();
    forgetNewFile(signalSlot);
    signalSlot = -1;
    writeTo.clear();
}

bool writeWholeFile(const std::string& path, const void* data, size_t size, std::string* why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failErrno(why);
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            errno = error;
            return failErrno(why);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        return failErrno(why);
    return true;
}

void removeNewFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeNewFilesAndEnd;
    // Every one of them waits while the handler runs.
    action.sa_mask = endSignals();
    for (const int s : kEndSignals) {
        // A signal the program's starter ignores (nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
}

bool endSignalWaiting() {
    sigset_t waiting;
    if (::sigpending(&waiting) != 0)
        return false;
    for (const int s : kEndSignals) {
        struct sigaction action {};
        // An ignored signal waits while it is held, but is dropped as the
        // hold ends.
        if (sigismember(&waiting, s) == 1 && ::sigaction(s, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
            return true;
    }
    return false;
}

void ignoreEndSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int s : kEndSignals)
        ::sigaction(s, &ignore, nullptr);
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = endSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &saved);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

} // namespace qdvhost
