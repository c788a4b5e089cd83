#pragma once
// A new file made beside the file it is to replace or to become, so that
// the file there is replaced whole or not at all. While it is written it
// has no name where the file system allows (Linux's O_TMPFILE): a writer
// killed meanwhile leaves nothing. Where it must have a name (a file system
// without unnamed files, and the moment between naming the file and
// renaming it over its target) the name is hidden and tells whose it is:
// ".qdv-<machine>-<process id>-<six characters>", the machine a digest of
// the host name and the process-id space. A file of that name whose writer,
// of this machine, no longer runs is abandoned: each new file made in a
// folder first removes the abandoned ones there (clearAbandonedBeside). A
// file of a process that runs, or of another machine sharing the folder, is
// never removed.
//
// A target that exists and that the user may not write (a read-only file,
// 0444) is refused as `qdv-render --out` refuses it: with EACCES, the file
// left as it is. A target that exists keeps its permissions.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

class NewFile_c {
public:
    // The permissions of a file made where none was: the mode under the
    // process's umask (as open() gives them), or exactly the mode.
    enum class Permissions_t { UnderUmask, Exact };

    NewFile_c() = default;
    // A file not put in place is removed.
    ~NewFile_c();
    NewFile_c(const NewFile_c&) = delete;
    NewFile_c& operator=(const NewFile_c&) = delete;

    // Makes the new file in the folder of `target` (the path as given: a
    // symbolic link there is what is replaced; callers that keep links
    // name the file they lead to). False, with errno set, when the target
    // may not be written or no file can be made there.
    bool open(const std::string& target, unsigned mode, Permissions_t permissions);
    bool isOpen() const { return fd >= 0; }
    // Every byte written, or false with errno set.
    bool write(const void* data, size_t size);
    // The file as a stream of the C library for writers that use one; it
    // belongs to this object (closed by it). Null with errno set when none
    // can be made.
    std::FILE* stream();
    // Where a writer that opens its file by name (a library's, a program's)
    // writes this one: the name of its descriptor in /proc/self/fd while it
    // has no name (opened there, it is this very file), else its hidden
    // name. Empty when none is open.
    std::string writePath() const;
    // Whether the file has a name in its folder now (a file system without
    // unnamed files), so that a writer ended by a signal removes it.
    bool named() const { return !hidden.empty(); }
    // Puts what was written on the disk, the stream's buffer first: a
    // writer that does it before replace() holds nothing up there. False,
    // with errno set, when it cannot.
    bool sync();

    // On the disk and renamed over the target, the folder's entry on the
    // disk too. False, with errno set, when a step fails: the target is then
    // as it was and the new file gone.
    bool replace();
    // On the disk and given the target's name only when nothing has that
    // name: a file that appeared there meanwhile is never replaced (false
    // with EEXIST). False, with errno set, when a step fails; the new file
    // is then gone.
    bool create();
    // Removes the new file (nothing when none is open).
    void discard();

    // Replaces (or makes) the file at `target` with `size` bytes through a
    // new file beside it, whole or not at all. False, with errno set, when a
    // step fails: the file there is then as it was, and no new file is left.
    static bool replaceWith(const std::string& target, const void* data, size_t size, unsigned mode,
                            Permissions_t permissions);
    // replaceWith for the files the system keeps for itself in the user's
    // folders (the preferences, the folder list, the library's caches): a
    // symbolic link the user put at `path` stays, and the file it leads to
    // (Tool::Disk::replacedByWrite) is replaced the same way, by a new file
    // made in that file's folder. A link that leads to anything but a
    // regular file or a name not yet made is replaced itself.
    static bool replaceThroughLinks(const std::string& path, const void* data, size_t size, unsigned mode,
                                    Permissions_t permissions);

    // Removes from the folder of `path` (where the new files of a write of
    // `path` are made) the new files of writers of this machine that no
    // longer run. Silent: what cannot be removed stays.
    static void clearAbandonedBeside(const std::string& path);

    // For tests: `atStep` is called with each step's name as it begins
    // ("sync" once the caller has written, "rename" once the file has its
    // hidden name, just before it takes the target's place), so a test can
    // stop or kill the writer there; `unnamedFiles` false makes every new
    // file a named one, as on a file system without unnamed files.
    struct TestHooks_t {
        std::atomic<void (*)(const char* step)> atStep{nullptr};
        std::atomic<bool> unnamedFiles{true};
    };
    static TestHooks_t& testHooks();

    // The hidden name this process gives a new file, for tests that look
    // for it (one per call: the last six characters differ).
    static std::string hiddenName();

private:
    static void clearAbandoned(const std::string& folder);
    // The new file's hidden name in the folder; made now when it has none.
    bool name();
    // Closes the descriptor (and the stream), keeping the first error.
    bool close();
    void step(const char* name) const;

    int fd = -1;
    std::FILE* file = nullptr;
    bool unnamed = false;
    std::string target;
    std::string folder;  // the target's, "." for a bare name
    std::string hidden;  // the new file's path while it has a name
};
