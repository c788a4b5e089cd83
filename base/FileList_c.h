#pragma once
// The sorted listing of one folder: file names (or sub-folder names) without
// the folder, optionally restricted to a list of extensions.

#include "base/Path_c.h"

#include <vector>

// Orders two paths by their bytes lower-cased as signed characters, so
// bytes 0x80 to 0xFF come before all ASCII; on an equal prefix the shorter
// text comes first. Names differing only in case have no fixed order.
bool FLSortLessthan(const Tool::Disk::Path_c& a, const Tool::Disk::Path_c& b);

class FileList_c {
public:
    static constexpr int DefaultMaximum = 208;
    // The name of the reserved pseudo entry.
    static constexpr const char* PseudoEntryName = "Layer";

    // Sets the extensions files must have (empty: every file), the most
    // entries a refresh takes, and whether one place is kept for "Layer".
    void create(const Tool::Disk::Extension_c& extensions, int maximum, bool pseudoEntry);

    // Lists the folder anew and sorts the list. An empty folder text leaves
    // the list as it was.
    void refreshFromDir(const Tool::Disk::Path_c& folder, bool foldersOnly);
    // Lists the folder of `path` (the path itself when it is a folder) and
    // returns the index of the entry equal to the path's leaf, ignoring case;
    // -3 when there is none, -4 for an empty path.
    int refresh(const Tool::Disk::Path_c& path, bool foldersOnly);

    // Entry i, joined to the folder when withFolder is set and the folder is
    // not empty; the path "empty" when i is out of range. The reference stays
    // valid until the next call of this or getFilenameDisplay.
    const Tool::Disk::Path_c& getFilename(unsigned i, bool withFolder);
    // Entry i without its extension; the shared empty string when i is out of
    // range. Same lifetime as getFilename's result.
    const Kel::String_c& getFilenameDisplay(unsigned i);

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const Tool::Disk::Path_c& getFolder() const { return folder; }
    const std::vector<Tool::Disk::Path_c>& getEntries() const { return entries; }

private:
    int maximum = DefaultMaximum;
    std::vector<Tool::Disk::Path_c> entries;
    Tool::Disk::Path_c result;
    Tool::Disk::Path_c folder;
    Tool::Disk::Extension_c extensions;
    bool pseudoEntry = false;
};
