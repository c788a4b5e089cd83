// The states a host asks for (effGetChunk) and hands back (effSetChunk).
// The program form, with every pad and slice edited, before and after the
// pads are cleared, has bytes, and loads back into the instrument it was
// saved from, as it was: an empty pad's state empties that pad again
// (silent on its key, its samples unloaded) whatever is edited meanwhile,
// and every other pad keeps its sound. A state that does not say its
// instrument (as every state written before states said it) loads into the
// edited one. The bank form of the largest state a user can make has bytes
// too, and loads back.
#include "engine/tests/EngineRig.h"
#include "engine/tests/LargestState.h"
#include "engine/tests/NotesTestSupport.h"
#include "engine/tests/ProgramStateOwner.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// effGetChunk's and effSetChunk's index: the bank or the program form.
enum Form_t { Bank = 0, Program = 1 };

// The state the host gets, as it copies it; empty for no bytes.
Bytes stateOf(Vandrel_c& e, Form_t form = Program) {
    void* data = nullptr;
    const VstIntPtr n = e.dispatcher(effGetChunk, form, 0, &data, 0.0f);
    if (n <= 0 || data == nullptr)
        return {};
    return Bytes(static_cast<char*>(data), static_cast<char*>(data) + n);
}

VstIntPtr handBack(Vandrel_c& e, Bytes state, Form_t form = Program) {
    return e.dispatcher(effSetChunk, form, static_cast<VstIntPtr>(state.size()), state.data(), 0.0f);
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
            const Bytes state = stateOf(engine());
            ASSERT_FALSE(state.empty()) << "instrument " << i;
            EXPECT_GT(handBack(engine(), state), 0) << "instrument " << i;
            EXPECT_EQ(engine().getEditIns(), i);
            EXPECT_EQ(stateOf(engine()), state) << "instrument " << i << " after its state came back";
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
    const Bytes empty = stateOf(engine());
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

// Pads cleared and pad 8's state saved; samples loaded onto pad 8 and
// pad 30 edited: the empty state unloads the sample again (the pad is
// silent and keeps no program), and the state saved with the sample brings
// the sample back to pad 8 as it sounded.
TEST_F(HostProgramState, AnEmptyPadsStateUnloadsTheSampleLoadedSince) {
    constexpr int Saved = 7, Edited = 29;
    qdvtest::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    sampletest::writeWav(wav, 22050, 1, 44100, sampletest::sine100);
    engine().clearKit();
    engine().showInstrument(Saved);
    const Bytes empty = stateOf(engine());
    ASSERT_FALSE(empty.empty());

    // One layer loaded as the editor loads one, another as a kit names it.
    WaveRAM2_c& samples = engine().getSampleMemory();
    samples.setParaPath(Saved, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename), Tool::Disk::Path_c(wav));
    samples.setParaPath(Saved, WaveRAM2_c::layerPara(3, WaveRAM2_c::Filename), Tool::Disk::Path_c(wav));
    ASSERT_EQ(samples.InsSamples(Saved, false), 2);
    const float sampled = strike(Saved);
    ASSERT_GT(sampled, 0.1f);
    const Bytes withSample = stateOf(engine());

    engine().showInstrument(Edited);
    ASSERT_GT(handBack(engine(), empty), 0);
    EXPECT_FALSE(samples.InsHasSamples(Saved)) << "pad 8 keeps the sample";
    EXPECT_TRUE(samples.getSampleFilename(Saved, 0).empty());
    EXPECT_TRUE(samples.getSampleFilename(Saved, 3).empty());
    EXPECT_FALSE(engine().needToSave(Saved));
    EXPECT_LT(strike(Saved), 1e-5f) << "pad 8 sounds";
    EXPECT_EQ(engine().getEditIns(), Edited);

    ASSERT_GT(handBack(engine(), withSample), 0);
    EXPECT_EQ(samples.InsSamples(Saved, false), 2);
    EXPECT_EQ(samples.getSampleFilename(Saved, 0), Tool::Disk::Path_c(wav));
    EXPECT_EQ(samples.getSampleFilename(Saved, 3), Tool::Disk::Path_c(wav));
    EXPECT_NEAR(strike(Saved), sampled, sampled * KickSpread) << "pad 8 does not play its sample again";
    EXPECT_LT(strike(Edited), 1e-5f) << "the edited pad took the state";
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
    const Bytes state = stateOf(engine());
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
    EXPECT_EQ(savedFrom(engine(), unsaid.data(), static_cast<int>(unsaid.size())), Saved + 1);
    ASSERT_TRUE(clearSavedFrom(engine(), unsaid.data(), static_cast<int>(unsaid.size())));
    ASSERT_EQ(savedFrom(engine(), unsaid.data(), static_cast<int>(unsaid.size())), 0);
    ASSERT_GT(handBack(engine(), unsaid), 0);
    EXPECT_NEAR(strike(Edited), kick, kick * KickSpread) << "the edited pad did not take the state";
    EXPECT_LT(strike(Saved), 1e-5f) << "pad 3 took a state that does not say it";
}

// The largest state a user can make (LargestState.h): the host still gets
// the whole bank, and it loads back; the bank then written is taken back
// byte for byte (the first differs where the pads' layers, named but not
// loaded when it was written, now load their file).
TEST_F(HostProgramState, TheLargestBankHasBytesAndLoadsBack) {
    qdvtest::TempDir dir;
    const std::string file = makeLargestState(engine(), dir.path());
    ASSERT_FALSE(file.empty());
    const Bytes bank = stateOf(engine(), Bank);
    ASSERT_GT(bank.size(), static_cast<size_t>(Synth::MaxChainBytes)) << "the host gets no bank, or a smaller one";
    engine().clearKit();
    ASSERT_FALSE(holdsLargestState(engine(), file));
    ASSERT_GT(handBack(engine(), bank, Bank), 0);
    EXPECT_TRUE(holdsLargestState(engine(), file));
    const Bytes again = stateOf(engine(), Bank);
    ASSERT_GT(handBack(engine(), again, Bank), 0);
    EXPECT_EQ(stateOf(engine(), Bank), again) << "the bank did not load back as it was";
}

} // namespace
