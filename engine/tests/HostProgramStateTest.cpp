// The states a host asks for (effGetChunk) and hands back (effSetChunk).
// The program form, with every pad and slice edited, before and after the
// pads are cleared, has bytes, and loads back into the instrument it was
// saved from, as it was, which the editor then shows as the edited one: an
// empty pad's state empties that pad again (silent on its key, its samples
// unloaded) whatever is edited meanwhile, and every other pad keeps its
// sound. A slice's state lands on a slice the loop plays or is refused and
// told; an empty slice's state empties the slice it lands on. A state that does not say its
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
    EXPECT_EQ(engine().getEditIns(), Saved) << "the pad the state changed is not the one shown";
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
    EXPECT_EQ(engine().getEditIns(), Saved) << "the pad the state changed is not the one shown";
    engine().showInstrument(Edited);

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
    EXPECT_EQ(engine().getEditIns(), Saved) << "the pad the state changed is not the one shown";
    engine().showInstrument(Edited);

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

// Loop 2 of the rig cut from hits a quarter second apart: slice s (key
// 36 + s on the loop's channel) plays its hit for about a quarter second.
class HostSliceState : public HostProgramState {
protected:
    static constexpr int Loop = 1;
    static constexpr int Channel = Vandrel_c::FirstLoopChannel + Loop;
    static constexpr int First = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * Loop;
    static constexpr int FirstSliceKey = WaveSlicer_c::FirstKey;
    // Slice 7: key 42.
    static constexpr int Slice = 6;
    static constexpr int HitFrames = 11025;
    // A sound has ended once its level stays below this.
    static constexpr float Audible = 1e-3f;
    // Long enough for the whole loop of 8 hits (2 s).
    static constexpr double ListenSeconds = 3.0;

    WaveSlicer_c& slicer() { return engine().getSlicer(Loop); }
    // The loop made of `hits` hits, loaded and cut as the loop page loads
    // it.
    void cut(int hits) {
        const std::string file = dir.file("break" + std::to_string(hits) + ".wav");
        // Each hit a noise burst that rings through its quarter second.
        sampletest::writeWav(file, HitFrames * hits, 1, 44100, [](int, int i) {
            uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 777u;
            x ^= x >> 13;
            x *= 0x5bd1e995u;
            x ^= x >> 15;
            const double noise = static_cast<double>(x & 0xFFFF) / 32768.0 - 1.0;
            return 0.8 * std::exp(-(i % HitFrames) / 3000.0) * noise;
        });
        slicer().setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, file.c_str());
        ASSERT_TRUE(slicer().isLoopLoaded());
        ASSERT_EQ(slicer().getSliceCount(), hits);
    }
    // How long the slice's key sounds (seconds from the note to its last
    // audible frame; 0 for silence).
    double soundLength(int slice) {
        for (int b = 0; b < QuietBlocks; ++b)
            rig.render();
        rig.noteOn(Channel, FirstSliceKey + slice, 127);
        int last = -1;
        const int blocks = static_cast<int>(ListenSeconds * EngineRig::Rate) / EngineRig::Block;
        for (int b = 0; b < blocks; ++b) {
            rig.render();
            for (int c = 0; c < rig.channelCount; ++c)
                for (int i = 0; i < EngineRig::Block; ++i)
                    if (std::fabs(rig.channels[static_cast<size_t>(c)][static_cast<size_t>(i)]) > Audible)
                        last = b * EngineRig::Block + i;
        }
        rig.noteOff(Channel, FirstSliceKey + slice);
        return (last + 1) / static_cast<double>(EngineRig::Rate);
    }
    // The slice's state as the host asks for it, with the slice shown.
    Bytes sliceState(int slice) {
        engine().showInstrument(First + slice);
        return stateOf(engine());
    }

    qdvtest::TempDir dir;
};

// An empty slice's state, from a slice of a loop not loaded and from a
// slice past a loop's cut (its range is the whole loop's), handed back with
// a pad shown once the loop is cut into 8: slice 7 (and slice 1, which
// starts the loop) falls silent where it played its quarter second, and
// stays silent once the whole state is saved and restored; its neighbour,
// and the cut, stay as they were.
TEST_F(HostSliceState, AnEmptySlicesStateEmptiesTheSliceItLandsOn) {
    const Bytes unloaded = sliceState(Slice);
    const Bytes firstUnloaded = sliceState(0);
    cut(4);
    const Bytes pastTheCut = sliceState(Slice);
    const struct {
        const char* name;
        int slice;
        const Bytes* state;
    } cases[] = {{"slice 7 of a loop not loaded", Slice, &unloaded},
                 {"slice 7 past the cut", Slice, &pastTheCut},
                 {"slice 1 of a loop not loaded", 0, &firstUnloaded}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.state->empty());
        cut(8);
        const double before = soundLength(c.slice);
        ASSERT_GT(before, 0.1);
        ASSERT_LT(before, 0.3);
        const double next = soundLength(c.slice + 1);
        engine().showInstrument(3);
        ASSERT_GT(handBack(engine(), *c.state), 0);
        EXPECT_EQ(soundLength(c.slice), 0.0) << "the slice sounds";
        EXPECT_NEAR(soundLength(c.slice + 1), next, 0.01) << "the next slice changed";
        EXPECT_EQ(slicer().getSliceCount(), 8);
        EXPECT_EQ(engine().getEditIns(), First + c.slice) << "the slice the state changed is not the one shown";

        ASSERT_GT(handBack(engine(), stateOf(engine(), Bank), Bank), 0);
        EXPECT_EQ(soundLength(c.slice), 0.0) << "the slice sounds after a restore";
        EXPECT_NEAR(soundLength(c.slice + 1), next, 0.01) << "the next slice changed after a restore";
        EXPECT_EQ(slicer().getSliceCount(), 8) << "the restore lost slices";
    }
}

// Slice 7's state of a loop cut into 8, handed back where the loop plays
// no slice 7 (no loop loaded, or the loop cut into 4): refused, the user
// told which slice and loop it needs, and nothing changed. Once the loop
// is cut into 8 again the same state is taken and slice 7 plays its hit.
TEST_F(HostSliceState, ASlicesStateWhereTheLoopPlaysNoSuchSliceIsRefusedAndTold) {
    cut(8);
    const double played = soundLength(Slice);
    const Bytes state = sliceState(Slice);
    const struct {
        int hits;  // 0: no loop
        const char* told;
    } cases[] = {{0, "which holds no loop now"}, {4, "which is cut into 4 slices now"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        if (c.hits == 0)
            slicer().freeLoop();
        else
            cut(c.hits);
        ASSERT_FALSE(engine().needToSave(First + Slice));
        engine().showInstrument(3);
        const Bytes bank = stateOf(engine(), Bank);
        const size_t told = rig.responder.messages().size();
        EXPECT_EQ(handBack(engine(), state), 0) << "the state is taken";
        const std::vector<MessageBox_t> messages = rig.responder.messages();
        ASSERT_EQ(messages.size(), told + 1) << "the refusal is not told";
        const MessageBox_t& box = messages.back();
        EXPECT_EQ(box.heading, Synth::ProgramLoadErrorTitle);
        EXPECT_NE(box.text.find("slice 7 of loop 2"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.told), std::string::npos) << box.text;
        EXPECT_EQ(stateOf(engine(), Bank), bank) << "the refused state changed the engine";
        EXPECT_EQ(engine().getEditIns(), 3);
    }
    cut(8);
    engine().showInstrument(First);
    ASSERT_GT(handBack(engine(), state), 0);
    EXPECT_NEAR(soundLength(Slice), played, 0.01);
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
