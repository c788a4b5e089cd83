// Feeds arbitrary bytes to the engine's kit reader as a file. The first
// byte picks the form (even: a ".QD_V_Kit", odd: an old ".ze4"); the rest is
// the file. A refused file must leave the engine's whole state byte for
// byte as it was (the pads, the auxiliary instruments, the kit's send
// units and the engine-wide blocks); an accepted one, read again, must
// leave the same state.

#include "engine/Vandrel_c.h"
#include "engine/tests/FuzzEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Rig : fuzzengine::FuzzFolder {
    std::unique_ptr<Vandrel_c> engine = fuzzengine::makeEngine();
    std::string current;
    bool known = false;

    // Preferences and the data folder stay in a folder of this run.
    Rig() : FuzzFolder("/tmp/qdv-kitfuzz-XXXXXX") {}

    // What a kit load may reach: the pads and the auxiliary instruments,
    // the kit's send units and every engine-wide block.
    std::string state() {
        void* data = nullptr;
        const int size = engine->getBlockChunk(&data, 0, Vandrel_c::FirstSlice - 1, 0, 2, true, true, true);
        return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    Rig& r = rig();
    const std::string path = r.folder + ((data[0] & 1) != 0 ? "/input.ze4" : "/input.QD_V_Kit");
    fuzzengine::writeInput(path, data + 1, size - 1);

    // The state after the previous input is the state before this one.
    if (!r.known) {
        r.current = r.state();
        r.known = true;
    }
    const int accepted = r.engine->importKit(Tool::Disk::Path_c(path));
    const std::string after = r.state();
    if (accepted == 0 && after != r.current)
        __builtin_trap();  // a refused kit changed the engine
    if (accepted != 0) {
        if (r.engine->importKit(Tool::Disk::Path_c(path)) == 0 || r.state() != after)
            __builtin_trap();  // the same kit read twice gave two engines
    }
    r.current = after;
    r.responder.clear();
    return 0;
}
