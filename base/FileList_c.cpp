#include "base/FileList_c.h"

#include "base/Disk.h"

#include <algorithm>

using Tool::Disk::Extension_c;
using Tool::Disk::Path_c;

bool FLSortLessthan(const Path_c& a, const Path_c& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<signed char>(Kel::lowerByte(a[i]));
        const auto cb = static_cast<signed char>(Kel::lowerByte(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void FileList_c::create(const Extension_c& newExtensions, int newMaximum, bool withPseudoEntry) {
    extensions = newExtensions;
    maximum = newMaximum;
    pseudoEntry = withPseudoEntry;
}

void FileList_c::refreshFromDir(const Path_c& newFolder, bool foldersOnly) {
    if (newFolder.empty())
        return;
    folder = newFolder;
    entries.clear();
    Disk_c::fillFileList(entries, folder, foldersOnly, extensions, pseudoEntry ? maximum - 1 : maximum);
    if (pseudoEntry)
        entries.emplace_back(PseudoEntryName);
    std::sort(entries.begin(), entries.end(), FLSortLessthan);
}

int FileList_c::refresh(const Path_c& path, bool foldersOnly) {
    if (path.empty())
        return -4;
    const Path_c leaf = path.getLeaf();
    const Path_c listed = Tool::Disk::isDirectory(path) ? path : path.getParent();
    entries.clear();
    refreshFromDir(listed, foldersOnly);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].compare(leaf, false) == 0)
            return static_cast<int>(i);
    return -3;
}

const Path_c& FileList_c::getFilename(unsigned i, bool withFolder) {
    if (i >= entries.size())
        result = Path_c("empty");
    else if (withFolder && !folder.empty())
        result = folder / entries[i];
    else
        result = entries[i];
    return result;
}

const Kel::String_c& FileList_c::getFilenameDisplay(unsigned i) {
    if (i >= entries.size())
        return Kel::String_c::EmptyString;
    result = entries[i].getExtStripped();
    return result;
}
