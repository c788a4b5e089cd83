// Feeds arbitrary bytes to the engine's loop reader as a file. The first
// byte picks the loop (0..5); the rest is the file. A refused file must
// leave the loop byte for byte as it was (its slicer's block, its 64
// slices and its three send units); an accepted one, read again, must
// leave the same loop, and the slice list keeps its starts rising.

#include "engine/Vandrel_c.h"
#include "engine/tests/FuzzEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Rig : fuzzengine::FuzzFolder {
    std::unique_ptr<Vandrel_c> engine = fuzzengine::makeEngine();
    std::string current[Vandrel_c::Loops];
    bool known[Vandrel_c::Loops] = {};

    // Preferences and the data folder stay in a folder of this run.
    Rig() : FuzzFolder("/tmp/qdv-loopfuzz-XXXXXX") {}

    // What a loop load may reach: the slicer's block and the loop's slices.
    std::string state(int loop) {
        std::string out;
        ParaSet_c* set = engine->getSlicer(loop).getParaSet();
        std::vector<int> block(static_cast<size_t>(set->getChunkSize(0) / 4 + 1));
        const int bytes = set->getChunk(block.data(), 0);
        out.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(bytes > 0 ? bytes : 0));
        // Each slice's program as it stands now (written afresh from its
        // values).
        const int first = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop;
        for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k) {
            void* data = nullptr;
            const int size = engine->getChunkPreset(first + k, &data);
            if (size > 0)
                out.append(static_cast<const char*>(data), static_cast<size_t>(size));
        }
        return out;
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
    const int loop = data[0] % Vandrel_c::Loops;
    const std::string path = r.folder + "/input.QD_V_Loop";
    fuzzengine::writeInput(path, data + 1, size - 1);

    // Every import ends on the loop's first slice, read or refused.
    r.engine->setEditIns(Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop);
    if (!r.known[loop]) {
        r.current[loop] = r.state(loop);
        r.known[loop] = true;
    }
    const bool accepted = r.engine->importLoop(loop, Tool::Disk::Path_c(path));
    const std::string after = r.state(loop);
    if (!accepted && after != r.current[loop])
        __builtin_trap();  // a refused loop file changed the loop
    if (accepted && (!r.engine->importLoop(loop, Tool::Disk::Path_c(path)) || r.state(loop) != after))
        __builtin_trap();  // the same file read twice gave two loops
    WaveSlicer_c& slicer = r.engine->getSlicer(loop);
    for (int i = 1; i < slicer.getSliceCount(); ++i)
        if (slicer.getSlice(i)->start < slicer.getSlice(i - 1)->start)
            __builtin_trap();  // slices out of order
    r.current[loop] = after;
    r.responder.clear();
    return 0;
}
