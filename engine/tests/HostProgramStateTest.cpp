// The program state a host asks for (effGetChunk's program form) and hands
// back (effSetChunk's): with every pad and slice edited, before and after
// the pads are cleared, it has bytes, and it loads back into the instrument
// it was saved from, as it was: an empty pad's state empties that pad again
// (silent on its key) whatever is edited meanwhile, and
// every other pad keeps its sound. A state that does not say its
// instrument (as every state written before states said it) loads into the
// edited one.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/ParaSet_c.h"
#include "engine/tests/EngineRig.h"
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

using Bytes = std::vector<char>;
using G = VandrelGloIns_c;

// Pad p answers key 35 + p.
constexpr int FirstPadKey = 35;
constexpr int Blocks = 24;
// Before a strike: a second and more of silence, the last note's tail gone.
constexpr int QuietBlocks = 200;
// The kick model's peak varies from strike to strike by a few per cent.
constexpr float KickSpread = 0.06f;

Bytes programState(Vandrel_c& e) {
    void* data = nullptr;
    const VstIntPtr n = e.dispatcher(effGetChunk, 1, 0, &data, 0.0f);
    if (n <= 0 || data == nullptr)
        return {};
    return Bytes(static_cast<char*>(data), static_cast<char*>(data) + n);
}

VstIntPtr handBack(Vandrel_c& e, Bytes state) {
    return e.dispatcher(effSetChunk, 1, static_cast<VstIntPtr>(state.size()), state.data(), 0.0f);
}

class HostProgramState : public ::testing::Test {
protected:
    HostProgramState() : rig(VandrelLayoutVST, &editor) {}
    Vandrel_c& engine() { return *rig.engine; }

    // The pad struck alone: the peak of its note over the blocks.
    float strike(int pad) {
        for (int b = 0; b < QuietBlocks; ++b)
            rig.render();
        rig.noteOn(0, FirstPadKey + pad, 127);
        float peak = 0.0f;
        for (int b = 0; b < Blocks; ++b) {
            rig.render();
            peak = std::max({peak, rig.peak(0), rig.peak(1)});
        }
        rig.noteOff(0, FirstPadKey + pad);
        return peak;
    }

    RecordingEditor editor;
    EngineRig rig;
};

// Every instrument a host can make the edited one, pads cleared or not.
TEST_F(HostProgramState, EveryEditedInstrumentsStateHasBytesAndLoadsBack) {
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "pads cleared" : "fresh kit");
        if (cleared)
            engine().clearKit();
        int empty = 0;
        for (int i = 0; i < Vandrel_c::Instruments; ++i) {
            if (Vandrel_c::isAuxiliary(i))
                continue;
            engine().showInstrument(i);
            ASSERT_EQ(engine().getEditIns(), i);
            empty += engine().needToSave(i) ? 0 : 1;
            const Bytes state = programState(engine());
            ASSERT_FALSE(state.empty()) << "instrument " << i;
            EXPECT_GT(handBack(engine(), state), 0) << "instrument " << i;
            EXPECT_EQ(engine().getEditIns(), i);
            EXPECT_EQ(programState(engine()), state) << "instrument " << i << " after its state came back";
        }
        // Most of them are empty: the bank keeps no program for them.
        EXPECT_GT(empty, 300);
    }
}

// Pads cleared and pad 6's state saved; pad 6 and pad 11 turned into kick
// models, pad 11 edited: the state empties pad 6 again (silent) and leaves
// pad 11's kick.
TEST_F(HostProgramState, AnEmptyPadsStateEmptiesThatPadWhateverIsEdited) {
    constexpr int Saved = 5, Edited = 10;
    engine().clearKit();
    engine().showInstrument(Saved);
    const Bytes empty = programState(engine());
    ASSERT_FALSE(empty.empty());
    for (const int pad : {Saved, Edited})
        notestest::change(engine(), engine().getInsSet(), pad, G::pGen0Type, G::GenKick1);
    ASSERT_GT(strike(Saved), 0.1f);
    const float edited = strike(Edited);
    engine().showInstrument(Edited);
    ASSERT_GT(handBack(engine(), empty), 0);
    EXPECT_LT(strike(Saved), 1e-5f) << "pad 6 sounds";
    EXPECT_NEAR(strike(Edited), edited, edited * KickSpread) << "pad 11 changed";
    EXPECT_EQ(engine().getEditIns(), Edited);
}

// Pad 3 turned into a kick model and its state saved, turned back into an
// empty sampler; pad 20 edited: the state makes pad 3 the kick again, pad
// 20 stays silent. The same state with its instrument unsaid (written as
// before states said it) loads into the edited pad.
TEST_F(HostProgramState, APadsStateLoadsIntoThatPadAndAStateThatDoesNotSayIntoTheEditedOne) {
    constexpr int Saved = 2, Edited = 19;
    engine().showInstrument(Saved);
    notestest::change(engine(), engine().getInsSet(), Saved, G::pGen0Type, G::GenKick1);
    const float kick = strike(Saved);
    ASSERT_GT(kick, 0.1f);
    const Bytes state = programState(engine());
    notestest::change(engine(), engine().getInsSet(), Saved, G::pGen0Type, G::GenSampler);
    ASSERT_LT(strike(Saved), 1e-5f);
    engine().showInstrument(Edited);
    ASSERT_LT(strike(Edited), 1e-5f);

    ASSERT_GT(handBack(engine(), state), 0);
    EXPECT_NEAR(strike(Saved), kick, kick * KickSpread) << "pad 3 is not the kick again";
    EXPECT_LT(strike(Edited), 1e-5f) << "the edited pad took the state";

    // The word that says the instrument, as older writers left it.
    notestest::change(engine(), engine().getInsSet(), Saved, G::pGen0Type, G::GenSampler);
    Bytes unsaid = state;
    ParaSet_c* set = engine().getInsSet().getParaSet();
    ChunkBlock_t block;
    ASSERT_TRUE(engine().findProgramBlock(ModuleRegistry_c::PerInstrument, unsaid.data(),
                                          static_cast<int>(unsaid.size()), set, block));
    int said = 0;
    ASSERT_TRUE(set->storedNumber(block.start, block.size, G::pSavedFrom, &said));
    EXPECT_EQ(said, Saved + 1);
    bool cleared = false;
    for (size_t at = static_cast<size_t>(block.start - reinterpret_cast<const uint8_t*>(unsaid.data())) + 12;
         at + 4 <= unsaid.size() && !cleared; at += 4) {
        int word = 0;
        std::memcpy(&word, unsaid.data() + at, 4);
        int now = 0;
        if (word == Saved + 1) {
            std::memset(unsaid.data() + at, 0, 4);
            cleared = set->storedNumber(block.start, block.size, G::pSavedFrom, &now) && now == 0;
            if (!cleared)
                std::memcpy(unsaid.data() + at, &word, 4);
        }
    }
    ASSERT_TRUE(cleared);
    ASSERT_GT(handBack(engine(), unsaid), 0);
    EXPECT_NEAR(strike(Edited), kick, kick * KickSpread) << "the edited pad did not take the state";
    EXPECT_LT(strike(Saved), 1e-5f) << "pad 3 took a state that does not say it";
}

} // namespace
