// The drum engine's state restores: the framework's readers of the state
// chunk, its bank blocks and program memories, run with the state-restore
// flag raised, so a restore changes the engine only: the MIDI channels a
// restored state brings reach the instruments and players but never the
// machine-wide preferences, which keep the user's own.
#include "engine/Vandrel_c.h"

namespace {

// Raises a flag for a scope and puts back what it was (restores nest: a
// bank restore reads program memories).
class FlagRaised_c {
public:
    explicit FlagRaised_c(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~FlagRaised_c() { flag = was; }
    FlagRaised_c(const FlagRaised_c&) = delete;
    FlagRaised_c& operator=(const FlagRaised_c&) = delete;

private:
    bool& flag;
    const bool was;
};

} // namespace

VstInt32 Vandrel_c::setChunk(void* data, VstInt32 size, bool isPreset) {
    const FlagRaised_c restoring(flags.stateRestore);
    const VstInt32 result = Synth::setChunk(data, size, isPreset);
    if (result > 0)
        afterRestore();
    return result;
}

int Vandrel_c::setChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals) {
    const FlagRaised_c restoring(flags.stateRestore);
    const int result = Synth::setChunkBank(data, size, instrumentOffset, sendOffset, skipGlobals);
    if (result > 0)
        afterRestore();
    return result;
}

void Vandrel_c::afterRestore() {
    // Solos arrive as plain values: each level counts them afresh and
    // forgets the mutes it saved before.
    recountSolos();
    // The volumes are applied by their entries' callbacks, which a restore
    // does not run.
    applyGroupVolume();
    forgetSavedSliceGroups();
}

int Vandrel_c::setChunkPreset(int instrument, const void* data, int size, const Tool::Disk::Path_c* path) {
    const FlagRaised_c restoring(flags.stateRestore);
    return Synth::setChunkPreset(instrument, data, size, path);
}
