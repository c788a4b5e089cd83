// A program change clears the memory of an instrument's insert effect: the
// echo or reverberation of what played before the change is not heard after
// it, while without the change it rings on.
#include "engine/tests/ChannelFeed.h"
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;

namespace {

constexpr int Pad = 0;
// Half a second of signal into the effect, then two seconds of silence:
// longer than any of the effects' default times, shorter than their decay.
constexpr int BurstBlocks = 86;
constexpr int ListenBlocks = 345;

// The loudest the channel's output gets over the silence after a burst, with
// or without a program change of the instrument between the two.
float peakAfterBurst(int effectType, bool programChange) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    VandrelGloIns_c& set = e.getInsSet();
    notestest::change(e, set, Pad, VandrelGloIns_c::effType(0), effectType);
    notestest::change(e, set, Pad, VandrelGloIns_c::effOn(0), 1);
    rig.render();
    // A square wave of two blocks' period, the same on both sides: the
    // effects keep no direct current, and some take the sides' sum.
    for (int b = 0; b < BurstBlocks; ++b) {
        const float x = b % 2 == 0 ? 0.5f : -0.5f;
        feedChannel(rig, Pad, x, x);
    }
    if (programChange)
        e.handlePrgChanged(Pad);
    float peak = 0.0f;
    for (int b = 0; b < ListenBlocks; ++b) {
        feedChannel(rig, Pad, 0.0f, 0.0f);
        peak = std::max({peak, rig.peak(0), rig.peak(1)});
    }
    return peak;
}

TEST(StageClear, AProgramChangeSilencesTheEffectsMemory) {
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"delay", VandrelGloIns_c::EffDelay},
        {"ping-pong delay", VandrelGloIns_c::EffPingPong},
        {"reverb", VandrelGloIns_c::EffReverb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The effect's wet part (15 % and up) of a burst at -6 dBFS.
        EXPECT_GT(peakAfterBurst(c.type, false), 1e-3f) << "the burst rings on without a change";
        // What is left is the effect's quiet pattern in a cleared memory.
        EXPECT_LT(peakAfterBurst(c.type, true), 1e-5f) << "the burst is heard after the change";
    }
}

} // namespace
