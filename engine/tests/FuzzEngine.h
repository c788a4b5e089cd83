#pragma once
// What the engine's file fuzz targets share: a folder of the run that holds
// the preferences and the data folder, a scripted responder answering the
// engine's questions, opened engines, and the input written as a file.

#include "base/ScriptedResponder_c.h"
#include "engine/Vandrel_c.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzzengine {

inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// An engine as a host opens it.
inline std::unique_ptr<Vandrel_c> makeEngine() {
    auto e = std::make_unique<Vandrel_c>(quietHost, VandrelLayoutVST);
    e->open();
    e->setSampleRate(44100.0f);
    e->setBlockSize(256);
    return e;
}

// The run's folder (made from `pattern`, "/tmp/name-XXXXXX") as the
// preferences and data folder, and the responder in place; engines are
// made by the target once its files are there.
struct FuzzFolder {
    std::string folder;
    ScriptedResponder_c responder;
    std::unique_ptr<ScopedResponder_c> use;

    explicit FuzzFolder(std::string pattern) {
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        use = std::make_unique<ScopedResponder_c>(responder);
    }
};

// Writes `size` bytes as the file `path`.
inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size))
        std::abort();
    std::fclose(f);
}

} // namespace fuzzengine
