// The lookup of the bitmap folder beside the plug-in's library file.

#include "resources/ResourceFolder.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>

namespace qdvres {

namespace {

// A byte of this very library file: its address is answered by dladdr with
// the file that holds it. Being file-local, no other copy of the lookup (in
// the host program, say) can stand in for it.
const char Anchor = 0;

} // namespace

std::string bitmapFileName(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "bmp%05d.png", id);
    return name;
}

std::string bitmapPath(const std::string& folder, int id) { return folder + "/" + bitmapFileName(id); }

std::string resourceFolder() {
    if (const char* named = ::getenv(ResourceFolderVariable); named && *named)
        return named;
    // The file that holds the anchor: the plug-in's library when the lookup
    // is linked into one.
    Dl_info info{};
    if (::dladdr(&Anchor, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    std::string file = info.dli_fname;
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved))
        file = resolved;
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "" : file.substr(0, slash);
    return folder + "/" + ResourceFolderName;
}

} // namespace qdvres
