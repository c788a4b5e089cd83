// Feeds arbitrary bytes to the engine's loop reader as a file. The first
// byte picks the loop (0..5); the rest is the file. One engine serves every
// input: it starts each in its known state (FuzzEngine.h). A refused file
// must leave the loop byte for byte as it was (its slicer's block and its 64
// slices); an accepted one must keep the slice list's starts rising, and
// the known loop loaded again must bring the loop back whole.

#include "engine/Vandrel_c.h"
#include "engine/tests/FuzzEngine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Rig : fuzzengine::FuzzFolder {
    std::unique_ptr<Vandrel_c> engine = fuzzengine::makeEngine();
    fuzzengine::KnownState known{folder};
    std::string baseline[Vandrel_c::Loops];

    // Preferences and the data folder stay in a folder of this run.
    Rig() : FuzzFolder("/tmp/qdv-loopfuzz-XXXXXX") {
        if (!known.restoreAll(*engine))
            __builtin_trap();
        for (int l = 0; l < Vandrel_c::Loops; ++l)
            baseline[l] = fuzzengine::loopState(*engine, l);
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

    const bool accepted = r.engine->importLoop(loop, Tool::Disk::Path_c(path));
    if (!accepted && fuzzengine::loopState(*r.engine, loop) != r.baseline[loop])
        __builtin_trap();  // a refused loop file changed the loop
    WaveSlicer_c& slicer = r.engine->getSlicer(loop);
    for (int i = 1; i < slicer.getSliceCount(); ++i)
        if (slicer.getSlice(i)->start < slicer.getSlice(i - 1)->start)
            __builtin_trap();  // slices out of order
    if (accepted && (!r.known.restoreLoop(*r.engine, loop) || fuzzengine::loopState(*r.engine, loop) != r.baseline[loop]))
        __builtin_trap();  // the next loop file did not replace all of this one
    r.responder.clear();
    return 0;
}
