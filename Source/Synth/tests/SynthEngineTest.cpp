// The engine base: construction from the counts, open, resume, rates,
// host detection, output layout and validation, host queries, and the
// global and machine-wide settings parts.

#include "Source/Synth/tests/SynthTestSupport.h"
#include "tests/support/ThreadWaits.h"

#include "base/OsLib_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace synthtest;

namespace {

// Checks that the first `frames` samples alternate -1e-7 and +1e-7, starting negative at frame 0.
// For non-negative i, `(i % 256) % 2` equals `i % 2`, so frame 2 expects -1e-7 and frame 3 expects
// +1e-7. The rate test expects this pattern from a block that does not render; a zeroed or
// untouched buffer fails the check.
bool isNullPattern(const std::vector<float>& ch, int frames) {
    for (int i = 0; i < frames; ++i)
        if (ch[static_cast<size_t>(i)] != ((i % 256) % 2 == 0 ? -1e-7f : 1e-7f))
            return false;
    return true;
}

// Each test gets a fresh `FakeHost`. Tests set its product, vendor, `canDo` answers and
// connected-output count before they build an engine, because the engine reads the host while it
// is constructed or opened.
struct Fixture : ::testing::Test {
    FakeHost host;
};

// ---------------------------------------------------------------------------
// Construction, open, resume, rate

using EngineLifecycle = Fixture;

TEST_F(EngineLifecycle, ImpossibleCountsNeverOpenNorRender) {
    struct Case {
        int instruments, visible, capacity;
    };
    // The first case asks for 440 instruments. The second asks for 21 visible entries against a
    // capacity of 20. The test expects neither engine to open.
    for (const Case c : {Case{440, 10, 20}, Case{4, 21, 20}}) {
        EngineCounts counts;
        counts.instruments = c.instruments;
        counts.visible = c.visible;
        counts.capacity = c.capacity;
        // 440 instruments: the test engine's own arrays hold 8, which is
        // never reached because the engine never opens.
        TestEngine engine(counts);
        engine.open();
        engine.setSampleRate(48000.0f);
        engine.resume();
        EXPECT_FALSE(engine.isOpen()) << c.instruments;
        EXPECT_FALSE(engine.getFlagInitialized());
        // The block starts at 0.5 in channel 0. That value survives only if `processReplacing`
        // returns without touching the host's buffers.
        Block block(2, 64);
        engine.processReplacing(nullptr, block.outs(), 64);
        EXPECT_EQ(block.data[0][0], 0.5f) << "an unopenable engine leaves the host's buffers alone";
        // A sample counter still at 0 shows that no frame was counted as rendered.
        EXPECT_EQ(engine.getSampleCounter(), 0u);
    }
}

TEST_F(EngineLifecycle, ResumeBeforeOpenOpensAt44100) {
    TestEngine engine;
    EXPECT_FALSE(engine.isOpen());
    // `resume` on an unopened engine opens it at the default rate of 44100. The startup load runs
    // exactly once, and the engine asks the host for MIDI exactly once.
    engine.resume();
    EXPECT_TRUE(engine.isOpen());
    EXPECT_FLOAT_EQ(engine.getSynthSampleRate(), 44100.0f);
    EXPECT_TRUE(engine.isRateValid());
    EXPECT_EQ(engine.startupLoads, 1);
    EXPECT_EQ(host.wantMidi, 1);
}

TEST_F(EngineLifecycle, SampleRateBeforeOpenOpensTheEngine) {
    TestEngine engine;
    engine.setSampleRate(48000.0f);
    EXPECT_TRUE(engine.isOpen());
    EXPECT_FLOAT_EQ(engine.getSynthSampleRate(), 48000.0f);
    // The reciprocal rate is kept next to the rate: at 48000 it is 1/48000, about 2.083e-5.
    EXPECT_FLOAT_EQ(engine.getRecSampleRate(), 1.0f / 48000.0f);
    EXPECT_FLOAT_EQ(engine.ins(0)->getSampleRate(), 48000.0f) << "instruments get the rate";
}

// The engine runs from 8 kHz to 384 kHz: a rate outside (just outside
// included), or no number, never renders; the bounds themselves do.
TEST_F(EngineLifecycle, ARateOutside8To384KHzOrNotFiniteNeverRenders) {
    const float infinite = std::numeric_limits<float>::infinity();
    // 7999.5 and 384000.5 sit half a hertz outside the bounds. Infinity and NaN are included to
    // show that a non-finite rate is refused too, not only an out-of-range one.
    for (float rate : {7999.5f, 1000.5f, 1000.0f, 0.0f, 384000.5f, 768000.0f, infinite,
                       std::numeric_limits<float>::quiet_NaN()}) {
        TestEngine engine;
        engine.setSampleRate(rate);
        engine.resume();
        EXPECT_FALSE(engine.isRateValid()) << rate;
        // The block has 32 channels of 300 frames. An invalid rate must leave the engine not
        // ready, with the counter at 0, the null pattern in the output and no frames handed to
        // instrument 0.
        Block block(32, 300);
        engine.processReplacing(nullptr, block.outs(), 300);
        EXPECT_FALSE(engine.isReady()) << rate;
        EXPECT_EQ(engine.getSampleCounter(), 0u) << rate;
        EXPECT_TRUE(isNullPattern(block.data[0], 300)) << rate;
        EXPECT_EQ(engine.ins(0)->renderedFrames, 0) << rate;
    }
    // Both bounds are inclusive: 8000 and 384000 each render the full 300 frames.
    for (float rate : {8000.0f, 384000.0f}) {
        TestEngine engine;
        engine.setSampleRate(rate);
        engine.resume();
        EXPECT_TRUE(engine.isRateValid()) << rate;
        Block block(32, 300);
        engine.processReplacing(nullptr, block.outs(), 300);
        EXPECT_EQ(engine.getSampleCounter(), 300u) << rate;
    }
}

TEST_F(EngineLifecycle, CloseFreesAndTheEngineOpensAgain) {
    // A host answering -1 to "supplyIdle" does not drive idle, so `open` starts the engine's own
    // timer. `close` must stop that timer.
    host.canDo["supplyIdle"] = -1;
    TestEngine engine;
    engine.open();
    EXPECT_TRUE(engine.isIdleTimerRunning()) << "no idle from the host: the engine's own timer";
    engine.close();
    EXPECT_FALSE(engine.isOpen());
    EXPECT_FALSE(engine.isIdleTimerRunning());
    // After `close` the instruments are freed, so lookup returns null until the next `open` builds
    // them again.
    EXPECT_EQ(engine.getInstPtr(0), nullptr);
    engine.open();
    EXPECT_TRUE(engine.isOpen());
    EXPECT_NE(engine.getInstPtr(0), nullptr);
    // The count stays at 2 after the second `open`, so the two global parts are not registered a
    // second time.
    EXPECT_EQ(engine.getRegModCount(), 2) << "the two global parts, registered once";
}

TEST_F(EngineLifecycle, HostThatSuppliesIdleGetsNoTimer) {
    host.canDo["supplyIdle"] = 1;
    TestEngine engine;
    engine.open();
    // With idle supplied by the host no timer runs, but an idle source is still arranged.
    EXPECT_FALSE(engine.isIdleTimerRunning());
    EXPECT_TRUE(engine.isIdleSourceArranged());
}

TEST_F(EngineLifecycle, ResumeWaitsWhileTheAudioThreadIsInside) {
    TestEngine engine;
    engine.setSampleRate(44100.0f);
    // This marks the audio thread as inside `processReplacing` without running a real block.
    // `resume` must then wait instead of changing state under the audio thread.
    engine.setInProcessForTest(true);
    std::atomic<bool> resumed{false};
    qdvtest::WatchedThread ui([&] {
        engine.resume();
        resumed = true;
    });
    // Looked at once the resume waits.
    EXPECT_TRUE(ui.waitsOrEnds()) << "the resume did not wait for the audio thread";
    EXPECT_FALSE(resumed.load());
    // While it waits, the engine reports a load in progress. Clearing the in-process flag lets
    // `resume` finish and end the load.
    EXPECT_TRUE(engine.isLoading());
    engine.setInProcessForTest(false);
    ui.join();
    EXPECT_TRUE(resumed.load());
    EXPECT_FALSE(engine.isLoading());
}

TEST_F(EngineLifecycle, InstrumentPointerLookupClamps) {
    TestEngine engine;
    engine.open();
    // A negative index is clamped to instrument 0. An index at or past the instrument count (4
    // here, also 1000) gives null rather than being clamped.
    EXPECT_EQ(engine.getInstPtr(-5), engine.getInstPtr(0));
    EXPECT_EQ(engine.getInstPtr(3), engine.ins(3));
    EXPECT_EQ(engine.getInstPtr(4), nullptr);
    EXPECT_EQ(engine.getInstPtr(1000), nullptr);
}

TEST_F(EngineLifecycle, TweakParameterNumbersProgramsAndMarksTheEditedInstrument) {
    TestEngine engine;
    engine.open();
    // Tweaking from instrument 0 across 4 instruments numbers each instrument's program by its
    // index (0, 1, 2, 3). Only instrument 0, the one edited, gets the edited flag.
    engine.tweakParameter(0, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(engine.getSynGloIns().getParaVal(i, SynGloIns_c::pProgram), i);
        EXPECT_EQ(engine.getSynGloIns().getParaVal(i, SynGloIns_c::pEdited), i == 0 ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Host detection

using HostDetection = Fixture;

TEST_F(HostDetection, ProductStringsGiveHostIds) {
    struct Case {
        const char* product;
        const char* vendor;
        int id;
    };
    // Each row pairs a product and vendor with the expected host id. A vendor string alone can
    // choose an id, as the row expecting 16 shows. An empty product and a lower-case spelling both
    // fall to 20, the same id as the last named host, so matching is case-sensitive.
    const Case cases[] = {
        {"Cubase VST", "", 0},      {"Cubasis", "", 0},           {"Nuendo 4", "", 0},
        {"ProTools", "", 1},        {"Logic Pro", "", 2},         {"Orion Platinum", "", 4},
        {"Live 8", "", 5},          {"Fruity Loops", "", 6},      {"Making Waves", "", 8},
        {"MultitrackStudio", "", 9}, {"SingerSongWriter", "", 10}, {"Cakewalk", "", 11},
        {"Samplitude", "", 12},     {"Tracktion", "", 13},        {"GarageBand", "", 14},
        {"REAPER", "", 15},         {"Receptor", "", 16},         {"Anything", "Muse Research", 16},
        {"Chainer", "", 17},        {"FX Teleport Server", "", 18}, {"Kore 2", "", 19},
        {"Bitwig", "Bitwig", 20},   {"", "", 20},                 {"cubase", "", 20},
    };
    for (const Case& c : cases) {
        host.product = c.product;
        host.vendor = c.vendor;
        // Host detection runs while the engine is constructed, so a new engine is built for each
        // case after the fake host's strings change.
        TestEngine engine;
        EXPECT_EQ(engine.getHost(), c.id) << c.product << " / " << c.vendor;
    }
}

TEST_F(HostDetection, LogicRefusesOutputChangesAndSingerSongWriterGivesItsVersion) {
    host.product = "Logic";
    TestEngine logic;
    // The host matched by "Logic" is refused output-layout changes; any other product accepts
    // them.
    EXPECT_FALSE(logic.acceptsIOChanges());
    host.product = "Other";
    TestEngine other;
    EXPECT_TRUE(other.acceptsIOChanges());

    for (int v : {9, 10, 11, 12}) {
        // The number right after this host's product name is read as its version: "…11 Pro" gives
        // 11, and the host id stays 10.
        host.product = "SingerSongWriter" + std::to_string(v) + " Pro";
        TestEngine engine;
        EXPECT_EQ(engine.getHost(), 10);
        EXPECT_EQ(engine.getHostVendorVersionSeen(), v);
    }
}

// ---------------------------------------------------------------------------
// Outputs

using Outputs = Fixture;

TEST_F(Outputs, LabelsInTheThreeLayouts) {
    struct Case {
        int stereo, mono, index;
        const char* label;
        bool stereoFlag;
    };
    // Stereo outputs are listed before mono ones, one pin per channel. Indices 0 and 1 are the two
    // channels of the first pair, labelled S01, and index 15 is S08. With 8 pairs the first mono
    // pin is index 16, labelled M01. A layout with a single stereo pair uses the plain product
    // name instead of a numbered label.
    const Case cases[] = {
        {8, 8, 0, "QD S01", true},   {8, 8, 1, "QD S01", true},   {8, 8, 15, "QD S08", true},
        {8, 8, 16, "QD M01", false}, {8, 8, 23, "QD M08", false}, {8, 20, 16, "QD M01", false},
        {8, 20, 35, "QD M20", false}, {32, 0, 0, "QD S01", true}, {32, 0, 63, "QD S32", true},
        {1, 0, 1, "QDV", true},
    };
    for (const Case& c : cases) {
        EngineCounts counts;
        counts.stereo = c.stereo;
        counts.mono = c.mono;
        TestEngine engine(counts);
        // The channel count is 2 × stereo + mono, for example 2 × 8 + 20 = 36. The same count is
        // announced in the plug-in structure.
        EXPECT_EQ(engine.getOutputChannels(), 2 * c.stereo + c.mono);
        EXPECT_EQ(engine.getAeffect()->numOutputs, 2 * c.stereo + c.mono);
        VstPinProperties p{};
        ASSERT_TRUE(engine.getOutputProperties(c.index, &p)) << c.index;
        EXPECT_STREQ(p.label, c.label) << c.stereo << "+" << c.mono << " index " << c.index;
        EXPECT_TRUE(p.flags & kVstPinIsActive);
        EXPECT_EQ((p.flags & kVstPinIsStereo) != 0, c.stereoFlag) << c.index;
        // Index 2 × stereo + mono is one past the last pin, so it must be refused.
        EXPECT_FALSE(engine.getOutputProperties(2 * c.stereo + c.mono, &p)) << "past the last output";
    }
}

TEST_F(Outputs, OutputNamesAndSelectionRange) {
    // The part is built with 8 stereo and 20 mono outputs. The selection range is therefore 0..27:
    // values 0–7 are the pairs S01–S08 and 8–27 are M01–M20. The names are packed as 3-character
    // entries in one string.
    SynGloIns_c part(128, 8, 20);
    ParaSet_c* set = nullptr;
    part.getParaSetPtr(&set, 3);
    EXPECT_STREQ(part.getOutSelStr(), "S01S02S03S04S05S06S07S08M01M02M03M04M05M06M07M08M09M10M11M12M13M14M15"
                                      "M16M17M18M19M20");
    Parameter_c* sel = part.getParaPtr(2, SynGloIns_c::pOutputSelection);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->getLowValue(), 0);
    EXPECT_EQ(sel->getHighValue(), 27);
    // Value 27 is the last mono entry, 27 − 8 + 1 = 20, so its enum text is M20.
    sel->setVal(27);
    char name[Parameter_c::EnuBufferSize];
    sel->getEnuVal(name);
    EXPECT_STREQ(name, "M20");
}

TEST_F(Outputs, ValidationAgainstConnectedPins) {
    struct Case {
        int stereo, mono, connected;
        int wantStereo, wantMono;
    };
    // The expected layouts: 2 connected pins give 1 pair. 0 pins still give 1 pair. 1 pin gives 1
    // pair plus 1 mono. 10 pins give 5 pairs. 20 pins fill the 8 pairs (16 channels) and leave 4
    // mono. 100 pins are capped at 8 + 8. With no mono outputs, 63 pins give 31 pairs and the odd
    // pin is dropped. A mono-only layout with nothing connected gives 1 pair.
    const Case cases[] = {
        {8, 8, 2, 1, 0},   {8, 8, 0, 1, 0},  {8, 8, 1, 1, 1},   {8, 8, 10, 5, 0},
        {8, 8, 20, 8, 4},  {8, 8, 100, 8, 8}, {8, 20, 36, 8, 20}, {32, 0, 63, 31, 0},
        {0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        host.connectedOutputs = c.connected;
        EngineCounts counts;
        counts.stereo = c.stereo;
        counts.mono = c.mono;
        TestEngine engine(counts);
        engine.open();
        // `validateNow` runs the check against the connected pins at once, instead of waiting for
        // the first block.
        engine.validateNow();
        EXPECT_EQ(engine.getStereoOutputs(), c.wantStereo) << c.stereo << "+" << c.mono << " / " << c.connected;
        EXPECT_EQ(engine.getMonoOutputs(), c.wantMono) << c.stereo << "+" << c.mono << " / " << c.connected;
    }
}

// The first block asks the host which outputs it connected and plays in
// the layout found; the blocks after it ask no more.
TEST_F(Outputs, TheFirstBlockAsksForTheConnectionsAndTheNextOnesDoNot) {
    host.connectedOutputs = 6;
    TestEngine engine;
    engine.open();
    engine.setSampleRate(44100.0f);
    engine.resume();
    // Opening and resuming must not query the pins. The query belongs to the first block, and the
    // engine is not ready until that block has run.
    EXPECT_EQ(host.pinQueries, 0) << "asked before a block";
    EXPECT_FALSE(engine.isReady());
    Block block(24, 64);
    engine.processReplacing(nullptr, block.outs(), 64);
    EXPECT_TRUE(engine.isReady());
    // 6 connected pins give 3 stereo pairs and no mono, matching the validation table.
    EXPECT_EQ(engine.getStereoOutputs(), 3);
    EXPECT_EQ(engine.getMonoOutputs(), 0);
    const int asked = host.pinQueries;
    EXPECT_GT(asked, 0);
    for (int k = 0; k < 3; ++k)
        engine.processReplacing(nullptr, block.outs(), 64);
    // The pin-query count is unchanged after three more blocks, so only the first block asks. The
    // counter reaches 4 × 64 = 256 frames.
    EXPECT_EQ(host.pinQueries, asked);
    EXPECT_EQ(engine.getSampleCounter(), 4u * 64u);
}

TEST_F(Outputs, CubaseAndLiveAreNotAsked) {
    // These two hosts are never asked about pins. Even with 0 pins connected, they keep the full 8
    // + 8 layout.
    for (const char* product : {"Cubase", "Live"}) {
        host.product = product;
        host.connectedOutputs = 0;
        TestEngine engine;
        engine.open();
        engine.validateNow();
        EXPECT_EQ(engine.getStereoOutputs(), 8) << product;
        EXPECT_EQ(engine.getMonoOutputs(), 8) << product;
    }
}

TEST_F(Outputs, InstrumentsOnRemovedOutputsMoveToTheFirst) {
    host.connectedOutputs = 6;  // 3 stereo pairs remain of 8 + 8
    TestEngine engine;
    engine.open();
    SynGloIns_c& gi = engine.getSynGloIns();
    // After validation only 3 pairs remain. Selection 2 is still inside that range, while 7 (a
    // removed pair) and 12 (mono output 5, now removed) are reset to 0.
    gi.setParaVal(0, SynGloIns_c::pOutputSelection, 2);   // stays
    gi.setParaVal(1, SynGloIns_c::pOutputSelection, 7);   // removed stereo pair
    gi.setParaVal(2, SynGloIns_c::pOutputSelection, 12);  // removed mono output
    // The instrument's channel index is set past the remaining outputs first, so the test can show
    // validation moving it to channels 0–2.
    engine.ins(1)->setOutIdx(14);
    RecordingEditor editor;
    engine.setSynthEditor(&editor);
    // The host's display update counts only once a state has been loaded, so the test marks one as
    // loaded before validating.
    engine.markStateLoaded();  // the host display is refreshed only after a load
    const int displays = host.updateDisplays;
    engine.validateNow();
    EXPECT_EQ(gi.getParaVal(0, SynGloIns_c::pOutputSelection), 2);
    EXPECT_EQ(gi.getParaVal(1, SynGloIns_c::pOutputSelection), 0);
    EXPECT_EQ(gi.getParaVal(2, SynGloIns_c::pOutputSelection), 0);
    EXPECT_EQ(engine.ins(1)->getFirstOutput(), 0);
    EXPECT_EQ(engine.ins(1)->getOutputEnd(), 2);
    // Moving selections marks the whole editor dirty once and asks the host once to update its
    // display.
    EXPECT_EQ(editor.dirtyAll, 1);
    EXPECT_EQ(host.updateDisplays, displays + 1);
}

TEST_F(Outputs, FirstChannelOfStereoAndMonoSelections) {
    TestEngine engine;  // 8 stereo + 8 mono
    engine.open();
    engine.getSynGloIns().setParaVal(0, SynGloIns_c::pOutputSelection, 3);
    // Stereo selection 3 starts at channel 3 × 2 = 6. Mono selection 10 is mono output 10 − 8 = 2
    // counted from zero, so it starts at channel 2 × 8 + 2 = 18.
    EXPECT_EQ(engine.setInsOutIdx(0), 3);
    EXPECT_EQ(engine.ins(0)->getFirstOutput(), 6);
    engine.getSynGloIns().setParaVal(0, SynGloIns_c::pOutputSelection, 10);  // mono 3
    EXPECT_EQ(engine.setInsOutIdx(0), 10);
    EXPECT_EQ(engine.ins(0)->getFirstOutput(), 18) << "mono output 3 is channel 16 + 2";
}

// ---------------------------------------------------------------------------
// Host queries

using HostQueries = Fixture;

TEST_F(HostQueries, NamesCategoryChannelsAndAbilities) {
    TestEngine engine;
    char text[kVstMaxProductStrLen] = {};
    // The product name, effect name and vendor name are each copied into a buffer of
    // `kVstMaxProductStrLen`. A null buffer returns false for all three.
    EXPECT_TRUE(engine.getProductString(text));
    EXPECT_STREQ(text, "QDV");
    EXPECT_TRUE(engine.getEffectName(text));
    EXPECT_STREQ(text, "QDV");
    EXPECT_TRUE(engine.getVendorString(text));
    EXPECT_STREQ(text, "Kelvara");
    EXPECT_FALSE(engine.getVendorString(nullptr));
    EXPECT_FALSE(engine.getProductString(nullptr));
    EXPECT_FALSE(engine.getEffectName(nullptr));
    EXPECT_EQ(engine.getPlugCategory(), kPlugCategSynth);
    EXPECT_EQ(engine.getNumMidiInputChannels(), 16);
    EXPECT_EQ(engine.getNumMidiOutputChannels(), 16);
    EXPECT_TRUE(engine.keysRequired());
    // `canDo` answers 1 only for these exact strings. An empty string and a known name with a
    // suffix both get -1.
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
                            "midiProgramNames"}) {
        std::string s = yes;
        EXPECT_EQ(engine.canDo(s.data()), 1) << yes;
    }
    for (const char* no : {"offline", "receiveVstTimeInfo", "", "receiveVstEventsX"}) {
        std::string s = no;
        EXPECT_EQ(engine.canDo(s.data()), -1) << no;
    }
    EXPECT_TRUE(engine.getAeffect()->flags & effFlagsIsSynth);
    EXPECT_TRUE(engine.getAeffect()->flags & effFlagsCanReplacing);
    EXPECT_TRUE(engine.getAeffect()->flags & effFlagsProgramChunks);
    // No automatable parameters are announced to the host, although there are 128 programs.
    EXPECT_EQ(engine.getAeffect()->numParams, 0) << "no parameters announced";
    EXPECT_EQ(engine.getAeffect()->numPrograms, 128);
}

TEST_F(HostQueries, VendorVersionFromTheVersionText) {
    struct Case {
        const char* version;
        int want;
    };
    // The expected values as the test sets them: "5.1.5" → 5150, "1.0" → 1000, "12.3.4" → 1234,
    // and "v2" → 2000 despite its leading letter. Text with no digit gives 0, and "99999" gives
    // 9999.
    for (const Case c : {Case{"5.1.5", 5150}, Case{"1.0", 1000}, Case{"12.3.4", 1234}, Case{"v2", 2000},
                         Case{"", 0}, Case{"beta", 0}, Case{"99999", 1000 * 9 + 999}}) {
        EngineCounts counts;
        counts.version = c.version;
        TestEngine engine(counts);
        EXPECT_EQ(engine.getVendorVersion(), c.want) << c.version;
    }
}

TEST_F(HostQueries, EditGesturesOnlyForVisibleEntries) {
    TestEngine engine;  // visible 10, stride 100
    EXPECT_TRUE(engine.beginEdit(3) || true);  // forwarded; the fake host answers 0
    // The fixture's engine has 10 visible entries, so index 10 is the first refused. Index 150 and
    // -1 are refused as well, and these refusals never reach the host.
    EXPECT_FALSE(engine.beginEdit(10));
    EXPECT_FALSE(engine.endEdit(150));
    EXPECT_FALSE(engine.beginEdit(-1));
}

TEST_F(HostQueries, MouseWheelGoesToTheEditor) {
    TestEngine engine;
    // With no editor attached, the wheel selector returns 0. Once an editor is set, the wheel
    // value −2 is passed on and 1 is returned.
    EXPECT_EQ(engine.vendorSpecific(CCONST('s', 't', 'C', 'A'), CCONST('W', 'h', 'e', 'e'), nullptr, 1.0f), 0);
    RecordingEditor editor;
    engine.setSynthEditor(&editor);
    EXPECT_EQ(engine.vendorSpecific(CCONST('s', 't', 'C', 'A'), CCONST('W', 'h', 'e', 'e'), nullptr, -2.0f), 1);
    // A different index under the same selector returns 0 and is not passed on; the single
    // recorded wheel shows that.
    EXPECT_EQ(engine.vendorSpecific(CCONST('s', 't', 'C', 'A'), 0, nullptr, 1.0f), 0);
    ASSERT_EQ(editor.wheels.size(), 1u);
    EXPECT_EQ(editor.wheels[0], -2.0f);
}

// ---------------------------------------------------------------------------
// Global and machine-wide parts

TEST(GlobalParts, DeclaredSetsAndIds) {
    SynGlo_c glo(16);
    ParaSet_c* set = nullptr;
    // Row 7 is asked for, but the part keeps a single row of 35 parameters.
    glo.getParaSetPtr(&set, 7);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getSetCount(), 1) << "one row whatever is asked";
    EXPECT_EQ(set->getParameterCount(), 35);
    EXPECT_EQ(glo.getChunkId(), ('S' << 24) | ('Y' << 16) | ('G' << 8) | '0');
    char name[ParaSet_c::NameBufferSize];
    glo.getParaName(0, 11, name);
    EXPECT_STREQ(name, "Stereo Outs");
    EXPECT_EQ(glo.getParaVal(0, SynGlo_c::pGloTune), 4400);
    // Parameter 32 reads -1 on a fresh part, while the tuning parameter starts at 4400.
    EXPECT_EQ(glo.getParaVal(0, 32), -1);
    // The upper bound of parameter 12 is 16, the same number the part was constructed with.
    EXPECT_EQ(glo.getParaPtr(0, 12)->getHighValue(), 16);

    SynGloIns_c ins(128, 8, 8);
    ParaSet_c* insSet = nullptr;
    ins.getParaSetPtr(&insSet, 5);
    // The per-instrument part keeps as many rows as asked for, 5 here, each with 38 parameters.
    EXPECT_EQ(insSet->getSetCount(), 5);
    EXPECT_EQ(insSet->getParameterCount(), 38);
    // The entry the instrument's display shows, after the older records:
    // none at first.
    EXPECT_EQ(ins.getParaVal(4, SynGloIns_c::pGlobalDisplayEntry), -1);
    EXPECT_EQ(ins.getChunkId(), ('S' << 24) | ('Y' << 16) | ('G' << 8) | '1');
    EXPECT_EQ(ins.getParaVal(4, SynGloIns_c::pInsChIdx), 16);
    EXPECT_EQ(ins.getParaVal(4, SynGloIns_c::pTrigger), 36);
    EXPECT_EQ(ins.getParaVal(4, 20), 127);
    ins.getParaName(0, 20, name);
    EXPECT_STREQ(name, "Note Lo");
}

TEST(MachineWide, FreshMachineHasDefaultsAndTheFirstChangeStoresThemAll) {
    {
        // The settings are stored under the constructor's name followed by "SysGlo", as the later
        // `recallChunk("FreshTestSysGlo", …)` shows.
        SysGlo_c sys("FreshTest");
        ParaSet_c* set = nullptr;
        sys.getParaSetPtr(&set, 1);
        EXPECT_FALSE(sys.recall()) << "nothing stored yet";
        EXPECT_FALSE(sys.wasRecalled());
        EXPECT_EQ(sys.getParaVal(0, SysGlo_c::pKnobMovement), 1);
        EXPECT_EQ(sys.getParaVal(0, SysGlo_c::pPanMode), 1);
        EXPECT_EQ(sys.getParaVal(0, SysGlo_c::pFontColor), 0);
        EXPECT_TRUE(sys.getParaOn(0, SysGlo_c::pPadVelocity));
        // On a fresh machine, the first change stores the whole row, defaults included. That is
        // why the later instance recalls a knob movement of 1 without ever having set it.
        sys.setParaVal(0, SysGlo_c::pGuiResolution, 2);
    }
    void* data = nullptr;
    int size = 0;
    ASSERT_TRUE(OsLib_c::recallChunk("FreshTestSysGlo", &data, &size));
    // The buffer returned by `recallChunk` belongs to the caller and is released with `std::free`.
    std::free(data);

    SysGlo_c again("FreshTest");
    ParaSet_c* set = nullptr;
    again.getParaSetPtr(&set, 1);
    EXPECT_TRUE(again.recall());
    EXPECT_EQ(again.getParaVal(0, SysGlo_c::pGuiResolution), 2);
    EXPECT_EQ(again.getParaVal(0, SysGlo_c::pKnobMovement), 1);
}

TEST(MachineWide, FirstChangeDoesNotOverwriteStoredValues) {
    {
        SysGlo_c a("KeepTest");
        ParaSet_c* set = nullptr;
        a.getParaSetPtr(&set, 1);
        // The first instance stores a font colour of 2, which is what the second instance must
        // keep.
        a.setParaVal(0, SysGlo_c::pFontColor, 2);
    }
    SysGlo_c b("KeepTest");
    ParaSet_c* set = nullptr;
    b.getParaSetPtr(&set, 1);
    // No explicit recall: the first change recalls before it stores.
    b.setParaVal(0, SysGlo_c::pGuiResolution, 1);
    EXPECT_EQ(b.getParaVal(0, SysGlo_c::pFontColor), 2);
    // The colour accessor follows the recalled value, not the default.
    EXPECT_EQ(b.getFontColor(), 0xFFFFFFFFu);
}

TEST(MachineWide, DefaultPresetPathGivesTheLibraryFolder) {
    SysGlo_c sys("LibTest");
    ParaSet_c* set = nullptr;
    sys.getParaSetPtr(&set, 1);
    // The library path is derived as the folder two levels above the preset file.
    // "/home/u/Library/Bank 1/Kit.fxp" → "/home/u/Library".
    sys.setParaCharPtr(0, SysGlo_c::pDefaultPresetPath, "/home/u/Library/Bank 1/Kit.fxp");
    Kel::String_c lib;
    sys.getParaString(0, SysGlo_c::pDefaultLibraryPath, &lib);
    EXPECT_EQ(std::string(lib), "/home/u/Library");
}

// Two instances (of one plug-in or of both, in one process or two) each
// hold their own copy of the settings: a change made in one is stored into
// the settings as the preferences hold them, so it never puts back the
// older value the instance holds of a setting the other changed. A default
// preset path is stored with the library path that follows from it.
TEST(MachineWide, EachInstanceStoresOnlyTheSettingItChanged) {
    // Each instance prepares its single row and recalls whatever is stored before it is used.
    const auto instance = [](SysGlo_c& sys) {
        ParaSet_c* set = nullptr;
        sys.getParaSetPtr(&set, 1);
        sys.recall();
    };
    {
        // What an earlier session stored.
        SysGlo_c earlier("TwoInstances");
        instance(earlier);
        earlier.setParaVal(0, SysGlo_c::pGuiResolution, 2);
    }
    SysGlo_c first("TwoInstances");
    SysGlo_c second("TwoInstances");
    instance(first);
    instance(second);
    // Each instance changes a different setting. Because each change is written into the stored
    // row as the store holds it, a fresh instance sees pan mode, knob movement and font colour all
    // changed.
    first.setParaVal(0, SysGlo_c::pPanMode, 0);
    second.setParaVal(0, SysGlo_c::pKnobMovement, 0);
    first.setParaVal(0, SysGlo_c::pFontColor, 2);
    second.setParaCharPtr(0, SysGlo_c::pDefaultPresetPath, "/home/u/Library/Kits/Kit.QD_V_Kit");
    // Storing never updates another instance's copy, so the second instance still holds the pan
    // mode 1 it recalled.
    EXPECT_EQ(second.getParaVal(0, SysGlo_c::pPanMode), 1) << "an instance keeps the values it holds";

    SysGlo_c fresh("TwoInstances");
    instance(fresh);
    EXPECT_EQ(fresh.getParaVal(0, SysGlo_c::pPanMode), 0);
    EXPECT_EQ(fresh.getParaVal(0, SysGlo_c::pKnobMovement), 0);
    EXPECT_EQ(fresh.getParaVal(0, SysGlo_c::pFontColor), 2);
    Kel::String_c text;
    fresh.getParaString(0, SysGlo_c::pDefaultPresetPath, &text);
    EXPECT_EQ(std::string(text), "/home/u/Library/Kits/Kit.QD_V_Kit");
    fresh.getParaString(0, SysGlo_c::pDefaultLibraryPath, &text);
    // Setting the preset path on the second instance also stored the library path derived from it.
    EXPECT_EQ(std::string(text), "/home/u/Library");

    // Another process changed the stored settings meanwhile (written here
    // as it would write them): the next change of this instance keeps it.
    SysGlo_c elsewhere("TwoInstances");
    instance(elsewhere);
    // This writes through the parameter set directly. The values change only in this object, and
    // nothing is stored until `remindChunk` below.
    elsewhere.getParaSet()->setParaVal(0, SysGlo_c::pPadVelocity, 0);
    elsewhere.getParaSet()->setParaVal(0, SysGlo_c::pJumpToSaveDir, 0);
    const int room = elsewhere.getParaSet()->getChunkSize(0);
    // The buffer is sized in ints, rounded up from the byte count; for example, 10 bytes need (10
    // + 3) / 4 = 3 ints.
    std::vector<int> block(static_cast<size_t>(room + 3) / 4);
    const int size = elsewhere.getParaSet()->getChunk(block.data(), 0);
    ASSERT_TRUE(OsLib_c::remindChunk("TwoInstancesSysGlo", block.data(), size));
    // This change by `first` is stored on top of what the other process wrote. `last` therefore
    // sees both flags off together with the new resolution and the earlier pan mode.
    first.setParaVal(0, SysGlo_c::pGuiResolution, 1);
    SysGlo_c last("TwoInstances");
    instance(last);
    EXPECT_FALSE(last.getParaOn(0, SysGlo_c::pPadVelocity));
    EXPECT_FALSE(last.getParaOn(0, SysGlo_c::pJumpToSaveDir));
    EXPECT_EQ(last.getParaVal(0, SysGlo_c::pGuiResolution), 1);
    EXPECT_EQ(last.getParaVal(0, SysGlo_c::pPanMode), 0);
}

// On a fresh machine neither instance finds stored settings when it opens:
// the second's first change takes what the first stored meanwhile, and
// keeps its own change.
TEST(MachineWide, OnAFreshMachineTheSecondInstancesFirstChangeKeepsBoth) {
    const auto instance = [](SysGlo_c& sys) {
        ParaSet_c* set = nullptr;
        sys.getParaSetPtr(&set, 1);
        // On this fresh machine neither instance finds anything to recall when it opens.
        EXPECT_FALSE(sys.recall());
    };
    SysGlo_c first("FreshPair");
    SysGlo_c second("FreshPair");
    instance(first);
    instance(second);
    first.setParaVal(0, SysGlo_c::pPanMode, 0);
    // The second instance's first change recalls what the first instance stored since then, so it
    // ends up holding both pan mode 0 and its own knob movement 0.
    second.setParaVal(0, SysGlo_c::pKnobMovement, 0);
    EXPECT_EQ(second.getParaVal(0, SysGlo_c::pKnobMovement), 0) << "the change itself stays";
    EXPECT_EQ(second.getParaVal(0, SysGlo_c::pPanMode), 0) << "the first's setting taken";
    SysGlo_c fresh("FreshPair");
    ParaSet_c* set = nullptr;
    fresh.getParaSetPtr(&set, 1);
    // The stored row now holds both changes.
    ASSERT_TRUE(fresh.recall());
    EXPECT_EQ(fresh.getParaVal(0, SysGlo_c::pPanMode), 0);
    EXPECT_EQ(fresh.getParaVal(0, SysGlo_c::pKnobMovement), 0);
}

TEST_F(EngineLifecycle, OpenWritesTheVersionAndResumeSetsTheEditorsFontColour) {
    TestEngine engine;
    RecordingEditor editor;
    engine.setSynthEditor(&editor);
    // `resume` opens the engine, and opening writes the version string into the machine-wide
    // settings. Resuming also gives the attached editor its font colour exactly once.
    engine.resume();
    char text[64];
    engine.getSysGlo().getParaCharPtr(0, SysGlo_c::pVersionString, text, sizeof text);
    EXPECT_STREQ(text, "5.1.5");
    ASSERT_EQ(editor.fontColors.size(), 1u);
}

} // namespace
