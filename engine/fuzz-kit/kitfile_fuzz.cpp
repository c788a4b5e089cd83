// Feeds arbitrary bytes to the engine's kit reader as a file. The first
// byte picks the form (even: a ".QD_V_Kit", odd: an old ".ze4"); the rest is
// the file. One engine serves every input: it starts each in its known state
// (FuzzEngine.h). A refused file must leave everything a kit load may reach
// (the pads, the auxiliary instruments, the kit's send units and the
// engine-wide blocks) byte for byte as it was; after an accepted one, the
// known kit loaded again must bring all of it back, so no kit leaves
// anything of itself to the next.

#include "engine/Vandrel_c.h"
#include "engine/tests/FuzzEngine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Rig : fuzzengine::FuzzFolder {
    std::unique_ptr<Vandrel_c> engine = fuzzengine::makeEngine();
    fuzzengine::KnownState known{folder};
    std::string baseline;

    // Preferences and the data folder stay in a folder of this run.
    Rig() : FuzzFolder("qdv-kitfuzz") {
        if (!known.restoreAll(*engine))
            __builtin_trap();
        baseline = fuzzengine::kitState(*engine);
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

    const int accepted = r.engine->importKit(Tool::Disk::Path_c(path));
    if (accepted == 0 && fuzzengine::kitState(*r.engine) != r.baseline)
        __builtin_trap();  // a refused kit changed the engine
    if (accepted != 0 && (!r.known.restoreKit(*r.engine) || fuzzengine::kitState(*r.engine) != r.baseline))
        __builtin_trap();  // the next kit did not replace all of this one
    fuzzengine::endInput(*r.engine, r.responder);
    return 0;
}
