// A module that answers where its bitmap folder is, as a plug-in that links
// the lookup would find it: loaded by the lookup's test from other folders.

#include "resources/ResourceFolder.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* qdvProbeResourceFolder() {
    static std::string folder;
    folder = qdvres::resourceFolder();
    return folder.c_str();
}
