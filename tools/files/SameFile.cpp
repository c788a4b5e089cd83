// Files told apart by what they are: device, inode and, for a name not yet
// written, its folder and final name.
#include "tools/files/SameFile.h"

#include "base/Disk.h"

#include <sys/stat.h>

#include <optional>

namespace qdvfiles {

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string leaf;  // the final name, for a name not yet written
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identify(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return FileIdentity{info.st_dev, info.st_ino, {}};
    // A name not yet written, or links that lead to one: the file a write
    // makes there.
    std::string written;
    if (!Tool::Disk::followLinks(path, written))
        return std::nullopt;
    const Tool::Disk::PathParts_t parts = Tool::Disk::splitPath(written);
    if (parts.leaf.empty() || ::stat(parts.folder.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, parts.leaf};
}

std::string named(const NamedFile& file) {
    return file.role + " " + file.path + (file.of.empty() ? "" : " " + file.of);
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = identify(a);
    const std::optional<FileIdentity> second = identify(b);
    return first && second && *first == *second;
}

std::string sharedFile(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    std::vector<std::optional<FileIdentity>> written;
    written.reserve(outputs.size());
    for (const NamedFile& out : outputs)
        written.push_back(identify(out.path));
    for (size_t o = 0; o < outputs.size(); ++o) {
        if (!written[o])
            continue;
        for (size_t p = 0; p < o; ++p)
            if (written[p] && *written[p] == *written[o])
                return named(outputs[p]) + " and " + named(outputs[o]) +
                       " are one file: it cannot hold two outputs";
        for (const NamedFile& in : inputs) {
            struct stat info {};
            if (::stat(in.path.c_str(), &info) != 0)
                continue;
            if (FileIdentity{info.st_dev, info.st_ino, {}} == *written[o])
                return named(outputs[o]) + " is " + named(in) + ": it would be written over";
        }
    }
    return {};
}

} // namespace qdvfiles
