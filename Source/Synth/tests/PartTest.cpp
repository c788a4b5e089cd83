// Parts, part groups, notes, the page-switch record and sample memory.

#include "Source/Synth/NoteFreqTable_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The chunk id packs four characters, one per byte from the top. getIdText is expected to spell
// them back as PRT1.
constexpr int TestId = ('P' << 24) | ('R' << 16) | ('T' << 8) | '1';

// Records what parts ask of the engine.
class RecordingSynth : public Synth {
public:
    // One engine-level cachePara call, with its arguments kept in call order.
    struct Call {
        CacheReason_t reason;
        int set;
        Part_c* part;
        int parameter;
    };
    void cachePara(CacheReason_t reason, int set, Part_c* part, int parameter) override {
        calls.push_back({reason, set, part, parameter});
    }
    // Keeps only the latest routing request. Tests reset routedPart to nullptr to see whether
    // another one comes.
    void setRoute(Part_c* part, int set) override {
        routedPart = part;
        routedSet = set;
    }
    std::vector<Call> calls;
    Part_c* routedPart = nullptr;
    int routedSet = -1;
};

// A module with ten parameters over 4 sets; records its own cachePara calls.
class TestPart : public Part_c {
public:
    // Index 0 is a version number 200..9900 at precision 2. Indexes 1..9 are 0..100 with a default
    // equal to their own index, so parameter 5 defaults to 5 in every set.
    static constexpr int Parameters = 10;
    int getChunkId() override { return TestId; }
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        createParaSet(shared, sets, Parameters);
        // Only the first part to create the set defines its rows, and spreadPara copies them to
        // every set. Later parts joining the same set skip this.
        if (!paraSet->getParaDefined()) {
            Parameter_c* row = paraSet->getParaPtr(0);
            row[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
            for (int p = 1; p < Parameters; ++p)
                row[p].createNum("Value", "", 0.0f, 0, 100, 0, p);
            paraSet->spreadPara();
        }
    }
    // Part-level reasons go here, and engine-level calls go to RecordingSynth, so tests can tell
    // the two paths apart.
    void cachePara(CacheReason_t reason, int set, int parameter) override {
        reasons.push_back(reason);
        (void)set, (void)parameter;
    }
    void postprocessParaChangeGroup(int set) override {
        groupCalls.push_back(set);
        // Calls the base after recording so the usual post-processing still runs.
        Part_c::postprocessParaChangeGroup(set);
    }
    void setRouted(bool on) { routed = on; }

    std::vector<CacheReason_t> reasons;
    std::vector<int> groupCalls;
};

class PartTest : public ::testing::Test {
protected:
    // The order is the engine pointer, then the parameter set over four sets, then create with no
    // tuning table.
    PartTest() {
        part.setSynthPtr(&engine);
        part.getParaSetPtr(&shared, 4);
        part.create(&engine, nullptr);
    }
    RecordingSynth engine;
    ParaSet_c* shared = nullptr;
    TestPart part;
};

TEST_F(PartTest, CreateMakesTheIdTextAndTheSharedSet) {
    EXPECT_STREQ(part.getIdText(), "PRT1");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(part.getParaSet(), shared);
    EXPECT_EQ(shared->getId(), TestId);

    // The second part passes the pointer that already holds the set, so it joins it and reads set
    // 3's default for parameter 5.
    TestPart second;  // joins the set, does not own it
    second.getParaSetPtr(&shared, 4);
    EXPECT_EQ(second.getParaSet(), shared);
    EXPECT_EQ(second.getParaVal(3, 5), 5);
}

TEST_F(PartTest, SampleRateMakesThePartReady) {
    EXPECT_FALSE(part.getFlagReady());
    // The sample rate makes the part ready and derives 2 / 48000 and 1 / 48000. The last
    // part-level reason recorded is CacheSampleRate.
    part.setSampleRate(48000.0f);
    EXPECT_TRUE(part.getFlagReady());
    EXPECT_FLOAT_EQ(part.getTwoOverSampleRate(), 2.0f / 48000.0f);
    EXPECT_FLOAT_EQ(part.getSamplePeriod(), 1.0f / 48000.0f);
    ASSERT_FALSE(part.reasons.empty());
    EXPECT_EQ(part.reasons.back(), CacheSampleRate);
}

TEST_F(PartTest, ParameterChangesReachTheEngineOnlyWhenReady) {
    // Before the part is ready, a value change reaches no engine call. Direct post-processing with
    // parameter -1 still calls the group hook for set 2.
    part.setParaVal(1, 3, 40);
    EXPECT_TRUE(engine.calls.empty()) << "not ready: no cachePara";
    part.postprocessParaChange(2, -1);
    EXPECT_EQ(part.groupCalls, std::vector<int>{2});
    EXPECT_TRUE(engine.calls.empty());

    part.setSampleRate(44100.0f);
    part.setParaVal(1, 3, 41);
    // Once ready, one change gives exactly one engine call carrying the reason, the set, the part
    // and the parameter index.
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].reason, CacheParameter);
    EXPECT_EQ(engine.calls[0].set, 1);
    EXPECT_EQ(engine.calls[0].part, &part);
    EXPECT_EQ(engine.calls[0].parameter, 3);
    part.setParaHiVal(1, 3, 50);  // limit setters do not post-process
    EXPECT_EQ(engine.calls.size(), 1u);
}

TEST_F(PartTest, GetParaPtrChecksBothIndexes) {
    // Sets 0..3 and parameters 0..9 are valid, and any index outside gives null. A part that never
    // created a set gives null, and 0 as its value.
    EXPECT_NE(part.getParaPtr(0, 9), nullptr);
    EXPECT_EQ(part.getParaPtr(0, 10), nullptr);
    EXPECT_EQ(part.getParaPtr(0, -1), nullptr);
    EXPECT_EQ(part.getParaPtr(4, 0), nullptr);
    EXPECT_EQ(part.getParaPtr(-1, 0), nullptr);
    TestPart lonely;
    EXPECT_EQ(lonely.getParaPtr(0, 0), nullptr);
    EXPECT_EQ(lonely.getParaVal(0, 0), 0);
}

TEST_F(PartTest, NoteStartClampsTheSetAndDerivesNoteValues) {
    // Set 500 is clamped to 439 whatever this part's four sets allow, so the render row is null. A
    // set of -3 clamps to 0, whose row is set 0's.
    part.prepProc(500, Note_c(72, 127), false);
    EXPECT_EQ(part.getSetIndex(), 439);
    EXPECT_EQ(part.getRenderRow(), nullptr) << "set 439 is outside this set's grid";
    EXPECT_TRUE(part.isPlaying());
    part.prepProc(-3, Note_c(72, 127), false);
    EXPECT_EQ(part.getSetIndex(), 0);
    EXPECT_EQ(part.getRenderRow(), shared->getParaPtr(0));
    // For key 72 at full velocity the test expects keyboard position 0.125 and velocity factor
    // about 4.024.
    EXPECT_FLOAT_EQ(part.getKeyboardPosition(), 0.125f);
    EXPECT_NEAR(part.getVelocityFactor(), 4.024f, 1e-3f);

    float value = 1.0f;
    part.applyKeyboardScaling(&value, 1.0f);
    EXPECT_FLOAT_EQ(value, 2.0f);
    value = 1.0f;
    part.applyVelocityScaling(&value, 0.5f);
    EXPECT_NEAR(value, 2.512f, 1e-3f);
    value = 1.0f;
    // A negative velocity amount gives the inverse of the positive one: 1 / 2.512.
    part.applyVelocityScaling(&value, -0.5f);
    EXPECT_NEAR(value, 1.0f / 2.512f, 1e-3f);

    part.NoteOff(0, Note_c(72, 0));
    EXPECT_FALSE(part.isPlaying());
}

TEST_F(PartTest, VelocityFactorFollowsTwoToTheX) {
    struct Case {
        int velocity;
        float factor;
    };
    // The factor runs from about 2^-2 at velocity 0 to about 2^2 at 127, crossing 1 between 63 and
    // 64.
    for (const Case c : {Case{0, 0.2508f}, Case{63, 0.989f}, Case{64, 1.011f}, Case{127, 4.024f}}) {
        part.prepProc(0, Note_c(60, c.velocity), false);
        EXPECT_NEAR(part.getVelocityFactor(), c.factor, 1e-3f) << c.velocity;
    }
}

TEST_F(PartTest, WithoutTuningTableNotesAndFrequenciesAreNeutral) {
    // Without a tuning table, FrequencyNote gives 60 and MidiFrequency gives 440 whatever the
    // input.
    EXPECT_EQ(part.FrequencyNote(1000.0f), 60);
    EXPECT_EQ(part.MidiFrequency(72.0f), 440.0f);

    NoteFreqTable_c equal;  // equal temperament: note 69 is 440 Hz
    TestPart tuned;
    tuned.create(&engine, &equal);
    // Note 81 is one octave above 69, so the frequency doubles to 880. Either 68 or 69 is accepted
    // for 440 Hz.
    EXPECT_NEAR(tuned.MidiFrequency(69.0f), 440.0f, 0.01f);
    EXPECT_NEAR(tuned.MidiFrequency(81.0f), 880.0f, 0.02f);
    const int note = tuned.FrequencyNote(440.0f);
    EXPECT_GE(note, 68);
    EXPECT_LE(note, 69);
}

TEST_F(PartTest, CenterKeyIsClamped) {
    // The centre key is held within 24..96.
    part.setCenterKey(10);
    EXPECT_EQ(part.getCenterKey(), 24);
    part.setCenterKey(100);
    EXPECT_EQ(part.getCenterKey(), 96);
}

TEST_F(PartTest, OutputsBindOnlyForTheServedSet) {
    // Made-up addresses that are only stored and compared, never read through.
    auto* a = reinterpret_cast<InBuffer2_c*>(0x1000);
    auto* b = reinterpret_cast<InBuffer2_c*>(0x2000);
    part.prepProc(4, Note_c(60, 100), false);
    // setOutBuf binds only when its set matches the one given to prepProc: 5 against 4 binds
    // nothing, 5 against 5 binds both buffers.
    part.setOutBuf(5, a, b);
    EXPECT_EQ(part.getOutBuf(true), nullptr);
    part.prepProc(5, Note_c(60, 100), false);
    part.setOutBuf(5, a, b);
    EXPECT_EQ(part.getOutBuf(true), a);
    EXPECT_EQ(part.getOutBuf(false), b);
}

TEST_F(PartTest, RoutedPartsAskTheEngineAtNoteStartUnlessFixed) {
    part.prepProc(3, Note_c(60, 100), false);
    EXPECT_EQ(engine.routedPart, nullptr);
    part.setRouted(true);
    part.prepProc(3, Note_c(60, 100), false);
    EXPECT_EQ(engine.routedPart, &part);
    EXPECT_EQ(engine.routedSet, 3);
    engine.routedPart = nullptr;
    // Fixed outputs stop the note start from asking the engine for a route.
    part.setOutBufFixed(nullptr, nullptr);
    part.prepProc(3, Note_c(60, 100), false);
    EXPECT_EQ(engine.routedPart, nullptr);
}

TEST_F(PartTest, DupParaCopiesTheNormalisedValue) {
    TestPart other;
    other.getParaSetPtr(&shared, 4);
    part.setParaVal(2, 7, 30);
    // Both parameters span 0..100, so copying the normalised value gives the same 30. With 6
    // instead of -1 as the second argument, the target keeps 30.
    part.dupPara(2, -1, 7, &other, 9);
    EXPECT_EQ(other.getParaVal(2, 9), 30);
    part.setParaVal(2, 7, 60);
    part.dupPara(2, 6, 7, &other, 9);
    EXPECT_EQ(other.getParaVal(2, 9), 30);
}

TEST_F(PartTest, MorphPairsHoldCopyAndRestore) {
    // The list ends at -1. Each entry p pairs with p + 1: here (1,2) and (3,4).
    const int list[] = {1, 3, -1};
    part.defineMorphParaList(list);
    part.setParaVal(0, 1, 10);
    part.setParaVal(0, 2, 20);
    part.setParaVal(0, 3, 30);
    part.setParaVal(0, 4, 40);
    part.holdMorphPara(0, false);
    part.copyMorphPara(0, false);  // p from p + 1
    EXPECT_EQ(part.getParaVal(0, 1), 20);
    EXPECT_EQ(part.getParaVal(0, 3), 40);
    // unhold puts back the values saved by hold, undoing the copy.
    part.unholdMorphPara(0, false);
    EXPECT_EQ(part.getParaVal(0, 1), 10);
    EXPECT_EQ(part.getParaVal(0, 3), 30);
    part.copyMorphPara(0, true);  // p + 1 from p
    EXPECT_EQ(part.getParaVal(0, 2), 10);
    EXPECT_EQ(part.getParaVal(0, 4), 30);
}

TEST_F(PartTest, ResetParaResetsAndPostprocessesTheRange) {
    for (int s = 0; s < 4; ++s)
        part.setParaVal(s, 5, 99);
    // Only set 2's parameter 5 returns to its default of 5, set 1 keeps 99, and the group hook is
    // called once, for set 2.
    part.resetPara(5, 3);
    EXPECT_EQ(part.getParaVal(2, 5), 5);
    EXPECT_EQ(part.getParaVal(1, 5), 99);
    EXPECT_EQ(part.groupCalls, std::vector<int>{2});
}

TEST_F(PartTest, ActivationAndTempo) {
    part.setSampleRate(48000.0f);
    part.reasons.clear();
    part.notifyBPMChange();
    part.setInactive();
    EXPECT_FALSE(part.isActive());
    part.notifyBPMChange();
    EXPECT_FALSE(part.enterRender()) << "an inactive part does not render";
    EXPECT_FALSE(part.isRendering());
    part.setActive();
    // Two tempo notices, one of them while inactive, leave a single CacheTempo record, followed by
    // CacheActivation from setActive.
    EXPECT_EQ(part.reasons, (std::vector<CacheReason_t>{CacheTempo, CacheActivation}));
    // A successful enterRender must be paired with leaveRender.
    EXPECT_TRUE(part.enterRender());
    part.leaveRender();
}

TEST(PartGroup, DefinePartClampsTheIndexAndForwards) {
    PartGroup_c group;
    TestPart a;
    TestPart b;
    ParaSet_c* shared = nullptr;
    a.getParaSetPtr(&shared, 1);
    b.getParaSetPtr(&shared, 1);
    // A group without sub-parts answers none at every place and forwards
    // to nothing.
    EXPECT_EQ(group.getPartCount(), 0);
    EXPECT_EQ(group.getPart(0), nullptr);
    EXPECT_EQ(group.getPart(95), nullptr);
    group.setSampleRate(48000.0f);
    group.prepProc(2, Note_c(64, 90), false, false);
    EXPECT_FALSE(a.isPlaying());
    // Index 120 is clamped to 95, so the group counts 96 places with empty ones between. The part
    // learns its parent group.
    group.definePart(120, &a);
    EXPECT_EQ(group.getPart(95), &a);
    EXPECT_EQ(group.getPartCount(), 96);
    EXPECT_EQ(group.getPart(50), nullptr) << "the places between stay empty";
    EXPECT_EQ(a.getParentPartGroupPtr(), &group);
    group.definePart(0, &b);
    // A null part is accepted, and -4 clamps to place 0, which holds b.
    group.definePart(1, nullptr);
    EXPECT_EQ(group.getPart(-4), &b);

    b.setInactive();
    // The note start skips the inactive b, but the sample rate still reaches both parts.
    group.prepProc(2, Note_c(64, 90), false, false);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_FALSE(b.isPlaying()) << "inactive parts get no note start";
    group.setSampleRate(96000.0f);
    EXPECT_TRUE(a.getFlagReady());
    EXPECT_TRUE(b.getFlagReady());
}

TEST(Notes, ChannelNotesClampAndValidate) {
    // Key 200, velocity 0 and channel 20 clamp to 127, 0 and 15. Velocity 0 is invalid for a
    // note-on but valid for a note-off, and limitOn raises it to 1.
    NoteC_c n(200, 0, 20);
    EXPECT_EQ(n.key, 127);
    EXPECT_EQ(n.velocity, 0);
    EXPECT_EQ(n.channel, 15);
    EXPECT_FALSE(n.validOn());
    EXPECT_TRUE(n.validOff());
    n.limitOn();
    EXPECT_EQ(n.velocity, 1);
    EXPECT_TRUE(n.validOn());
    // init sets key and channel to -1, which no longer pass validOff.
    n.init();
    EXPECT_EQ(n.key, -1);
    EXPECT_EQ(n.channel, -1);
    EXPECT_FALSE(n.validOff());

    Note_c plain(-5, 300);
    EXPECT_EQ(plain.key, 0);
    EXPECT_EQ(plain.velocity, 127);
    // Note_c(-5, 300) has clamped to 0 and 127. The call with a channel leaves a plain note
    // unchanged.
    plain(60, 100, 3);  // a plain note has no channel: nothing changes
    EXPECT_EQ(plain.key, 0);
}

TEST(DepMod, DefinesOnlyOnce) {
    DepMod_c record;
    EXPECT_EQ(record.getFrameIdx(), -1);
    int first[DepMod_c::Count];
    int second[DepMod_c::Count];
    for (int i = 0; i < DepMod_c::Count; ++i) {
        first[i] = i + 100;
        second[i] = i + 500;
    }
    // define copies the edit index from entry 0, the frame index from entry 1 and the sub-frames
    // from entry 2 on. The second define is ignored until undefine.
    record.define(first);
    record.define(second);
    EXPECT_EQ(record.getEditIdx(), 100);
    EXPECT_EQ(record.getFrameIdx(), 101);
    EXPECT_EQ(record.getSubFrames()[0], 102);
    EXPECT_EQ(record.getSubFrames()[21], 123);
    record.undefine();
    record.define(second);
    EXPECT_EQ(record.getFrameIdx(), 501);
}

TEST(SampleMemory, SizesAreRoundedAndZeroed) {
    struct Case {
        int n;
        size_t bytes;
    };
    // 0 and 3 give 80 bytes, 4 and 5 give 112, and 256 gives 1104. Every byte must read zero, and
    // std::free must accept the block.
    for (const Case c : {Case{4, 112}, Case{256, 1104}, Case{0, 80}, Case{3, 80}, Case{5, 112}}) {
        EXPECT_EQ(sampleMemBytes(c.n), c.bytes) << c.n;
        auto* p = reinterpret_cast<unsigned char*>(allocSampleMem(c.n));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(p[i], 0) << c.n << " byte " << i;
        std::free(p);
    }
    // A negative count gives no block and a size of 0.
    EXPECT_EQ(allocSampleMem(-1), nullptr);
    EXPECT_EQ(sampleMemBytes(-1), 0u);
}

} // namespace
