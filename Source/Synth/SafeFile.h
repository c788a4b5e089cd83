#pragma once
// File access for files a user or a stored project names. Reading takes
// regular files only: a FIFO or a device chosen in a dialog would otherwise
// hold the user-interface thread forever. Writing goes to a new file beside
// the target that takes its place whole, so a failed write leaves the file
// that was there.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace SafeFile {

struct Closer {
    void operator()(std::FILE* f) const {
        if (f != nullptr)
            std::fclose(f);
    }
};
using File_t = std::unique_ptr<std::FILE, Closer>;

// The file opened for binary reading, or null when it cannot be opened or
// is no regular file. Never waits for a writer of a FIFO.
File_t openRegular(const char* path);

// Replaces the file at `path` with `size` bytes, through a new file beside
// it (NewFile_c: a writer killed meanwhile leaves nothing there for long).
// A file that exists keeps its permissions, a new one gets 0644. False when
// anything fails, the old file (if any) then still in place and no new file
// left, and *error (where given) the system's error number of the failing
// step: EACCES for a file there that the user may not write.
bool replace(const char* path, const void* data, size_t size, int* error = nullptr);

// replace for the files the system keeps for itself in the user's folders
// (the folder list, the library's caches): a symbolic link the user put at
// `path` stays, and the file it leads to (Tool::Disk::followLinks) is
// replaced the same way, by a new file made in that file's folder. A link
// that leads to anything but a regular file or a name not yet made is
// replaced itself, as replace does.
bool replaceThroughLinks(const char* path, const void* data, size_t size, int* error = nullptr);

} // namespace SafeFile
