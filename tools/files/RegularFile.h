#pragma once
// Reading the files a user names on a tool's command line or in a kit:
// regular files only (a FIFO would hold the tool forever, a folder has no
// bytes to give), each refusal with a reason a user can act on.

#include <cstddef>
#include <string>
#include <string_view>

namespace qdvfiles {

// Whether path names a regular file this process may read. False with the
// reason: the system's ("No such file or directory", "Permission denied"),
// "it is a folder" or "it is not a regular file".
bool isReadableRegularFile(const std::string& path, std::string* why);

// The whole of a regular file of at most maxBytes bytes. False with the
// reason, as above, or "it is larger than N bytes"; out is then unchanged.
bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string* why);

} // namespace qdvfiles
