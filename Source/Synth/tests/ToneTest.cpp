// The voice base: per-note values (key, velocity curve, aftertouch,
// pitch-bend ranges), the matrix slots and their bounds, how rows become
// note-start, block and step routes, and the arithmetic at each rate.

#include "Source/Synth/Tone_c.h"
#include "Source/Synth/tests/AllocCounter.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace synthtest;

namespace {

// Packs the four characters M, T, R, X into the chunk id that the matrix part reports.
constexpr int MatrixId = ('M' << 24) | ('T' << 16) | ('R' << 8) | 'X';
constexpr int Rows = 6;
constexpr int SourceColumn = 1;
constexpr int AmountColumn = SourceColumn + Rows;
// Column layout: column 0 holds the version, the sources take columns 1..6, the amounts 7..12 and
// the destinations 13..18, so Parameters works out to 19.
constexpr int DestColumn = AmountColumn + Rows;

// The matrix: a source slot, an amount (-1.00..1.00) and a destination slot
// per row. The slot ranges reach past the matrix's slots on purpose.
class MatrixPart : public Part_c {
public:
    static constexpr int Parameters = DestColumn + Rows;
    int getChunkId() override { return MatrixId; }
    // The definitions are written only while the shared set is not yet defined, so a later call on
    // the same set leaves them as they are.
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        createParaSet(shared, sets, Parameters);
        if (!paraSet->getParaDefined()) {
            Parameter_c* row = paraSet->getParaPtr(0);
            row[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
            for (int r = 0; r < Rows; ++r) {
                // A source may be set up to 60 and a destination up to 200, past source slot 47
                // and destination slot 159; rows beyond those slots make no route.
                row[SourceColumn + r].createNum("Source", "", 0.0f, -1, 60, 0, -1);
                row[AmountColumn + r].createNum("Amount", "", 0.0f, -100, 100, 2, 0);
                row[DestColumn + r].createNum("Dest", "", 0.0f, -1, 200, 0, -1);
            }
            paraSet->spreadPara();
        }
    }
};

// Records the note starts its voice gives it.
class SubPart : public Part_c {
public:
    using Part_c::prepProc;
    // Counts the note starts and keeps the last set, note and first flag before passing the call
    // on to the base.
    void prepProc(int set, const Note_c& n, bool first, bool second) override {
        ++starts;
        lastSet = set;
        lastNote = n;
        lastFirst = first;
        Part_c::prepProc(set, n, first, second);
    }
    int starts = 0;
    int lastSet = -1;
    Note_c lastNote;
    bool lastFirst = false;
};

// A voice shaped like the drum voice: five note values copied into five
// working values, destinations 0/1 add (note start / continuous), 6/7
// multiply (note start / continuous); sources 0..3 block-rate note values,
// 4 an LFO value that changes every step.
class TestVoice : public Tone_c {
public:
    // The third argument of a destination selects add (true) or multiply, and the fourth selects
    // note start (true) or continuous; note-start routes write noteVals and continuous routes
    // write working. A source whose third argument is true is read at block rate; the LFO is read
    // at every step, which puts its rows in the step lists.
    TestVoice() : Tone_c(false) {
        defineModDest(0, &noteVals[0], true, true);
        defineModDest(1, &working[1], true, false);
        defineModDest(6, &noteVals[2], false, true);
        defineModDest(7, &working[3], false, false);
        defineModSource(0, &keySquared, true, false);
        defineModSource(1, &key, true, false);
        defineModSource(2, &velocityBipolar, true, false);
        defineModSource(3, &smoothedAftertouch, true, false);
        defineModSource(4, &lfo, false, false);
    }
    // The voice gets index 3, base as the block that modulate restores from, working as its
    // values, and room for six float amounts; with valueBytes 0, modulate restores neither values
    // nor amounts.
    void bind(Synth* engine, Part_c* part, int valueBytes = sizeof(working)) {
        create(engine, part, 3, base, working, valueBytes, sizeof(float) * Rows);
    }
    using Tone_c::prepProc;
    // The base fills the note values; without a parameter row (no parameter set or no engine)
    // nothing more happens. Otherwise routes are built from the matrix columns, this instrument's
    // amounts are written before runNoteStartRoutes applies them to noteVals, and working then
    // starts from the modulated note values.
    void prepProc(int instrument, NoteC_c n, bool reused, bool second) override {
        Tone_c::prepProc(instrument, n, reused, second);
        if (paraRow == nullptr)
            return;
        precalcModulation(matrixPart, SourceColumn, AmountColumn, DestColumn, 99, Rows, 0);
        for (int r = 0; r < Rows; ++r)
            *getModAmountPtr(r) = matrixPart->getParaFl(instrument, AmountColumn + r);
        runNoteStartRoutes();
        for (int i = 0; i < 5; ++i)
            working[i] = noteVals[i];
    }
    // Each block starts working again from the note values, then premodulate runs the block routes
    // and keeps the result as the base for every step.
    void startBlock() {
        for (int i = 0; i < 5; ++i)
            working[i] = noteVals[i];
        premodulate();
    }
    // Counts controller steps; the aftertouch test shows one for every 64 frames.
    void updateMIDICCValues() override { ++controllerSteps; }

    // The starting values 1, 2 and 3 are the ones the arithmetic tests multiply or add to.
    float noteVals[5] = {1.0f, 0.0f, 2.0f, 3.0f, 0.0f};
    float working[5] = {};
    float base[5] = {};
    float lfo = 0.0f;
    int controllerSteps = 0;
};

// The block size is set before resume; the matrix set is created for every instrument of the
// engine before the part and the voice are bound to it.
struct Tone : ::testing::Test {
    FakeHost host;
    TestEngine engine;
    ParaSet_c* shared = nullptr;
    MatrixPart matrix;
    TestVoice voice;

    void SetUp() override {
        engine.setSampleRate(44100.0f);
        engine.setBlockSize(256);
        engine.resume();
        // Voices look up the engine's instruments when a note starts, so the instruments must
        // exist.
        ASSERT_NE(engine.getInstPtr(0), nullptr);
        matrix.getParaSetPtr(&shared, engine.getInstrumentCount());
        matrix.create(&engine, nullptr);
        voice.bind(&engine, &matrix);
        voice.setSampleRate(44100.0f);
    }
    // Amounts are stored as hundredths, rounded to the nearest integer: 0.5 becomes 50 and -0.5
    // becomes -50.
    void row(int r, int source, float amount, int dest, int set = 0) {
        matrix.setParaVal(set, SourceColumn + r, source);
        matrix.setParaVal(set, AmountColumn + r, static_cast<int>(std::lround(amount * 100.0f)));
        matrix.setParaVal(set, DestColumn + r, dest);
    }
    void start(int key, int velocity, int instrument = 0) {
        voice.prepProc(instrument, NoteC_c(key, velocity, 0), false, false);
    }
};

// Maps MIDI notes 0..127 onto -1..1: note 0 gives -1, note 127 gives 1, and note 72 gives 144/127
// - 1, about 0.134.
double keyOf(int note) { return note * 2.0 / 127.0 - 1.0; }

struct KeyCase {
    int note;
    float key, keySquared, fromMiddleC;
};

TEST_F(Tone, KeyValuesAtTheEdgesAndMiddleC) {
    // The expected squared key keeps the key's sign: 2k² with that sign near the middle, and ±1 at
    // the ends. fromMiddleC counts semitones from note 60 in units of 48, so note 96 gives 36/48 =
    // 0.75 and note 127 gives 67/48.
    const KeyCase cases[] = {
        {60, static_cast<float>(keyOf(60)), static_cast<float>(-2.0 * keyOf(60) * keyOf(60)), 0.0f},
        {127, 1.0f, 1.0f, 67.0f / 48.0f},
        {0, -1.0f, -1.0f, -60.0f / 48.0f},
        {96, static_cast<float>(keyOf(96)), static_cast<float>(2.0 * keyOf(96) * keyOf(96)), 0.75f},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.note);
        start(c.note, 100);
        EXPECT_NEAR(voice.getKey(), c.key, 1e-6);
        EXPECT_NEAR(voice.getKeySquared(), c.keySquared, 1e-6);
        EXPECT_NEAR(voice.getKeyFromMiddleC(), c.fromMiddleC, 1e-5);
    }
}

struct VelocityCase {
    int curve;  // "VelCurve" 0..9
    int velocity;
};

TEST_F(Tone, VelocityCurveBlendsLinearAndExponential) {
    // f = curve/9 blends the linear v/127 with exp((v - 127)·0.05): at curve 9, velocity 127 gives
    // exp(0) = 1 and velocity 1 gives exp(-6.3), about 0.0018.
    const VelocityCase cases[] = {{0, 1}, {0, 64}, {0, 127}, {9, 1}, {9, 64}, {9, 127}, {5, 40}, {5, 100}};
    for (const VelocityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " velocity " << c.velocity);
        // Parameter 8 of the engine-global part, in set 0, is the curve.
        engine.getSynGlo().setParaVal(0, 8, c.curve);
        start(60, c.velocity);
        const double f = c.curve / 9.0;
        const double expected = c.velocity / 127.0 * (1.0 - f) + std::exp((c.velocity - 127) * 0.05) * f;
        EXPECT_NEAR(voice.getVelocity(), expected, 1e-6);
        EXPECT_NEAR(voice.getVelocityBipolar(), 2.0 * expected - 1.0, 2e-6);
    }
}

TEST_F(Tone, PitchBendRangesInUnitsOf48Semitones) {
    // Parameters 12 and 25 of instrument 1's set are the up and down ranges in semitones; 12 gives
    // 12/48 = 0.25 and 7 gives 7/48.
    engine.getSynGloIns().setParaVal(1, 12, 12);
    engine.getSynGloIns().setParaVal(1, 25, 7);
    start(60, 100, 1);
    EXPECT_NEAR(voice.getBendUp(), 0.25f, 1e-6);
    EXPECT_NEAR(voice.getBendDown(), 7.0f / 48.0f, 1e-6);
    engine.getSynGloIns().setParaVal(1, 25, -1);  // "link"
    start(60, 100, 1);
    EXPECT_FLOAT_EQ(voice.getBendDown(), voice.getBendUp());
}

TEST_F(Tone, SmoothingCoefficientFollowsTheSampleRate) {
    // The expected coefficient is 1400 divided by the rate: 44100 gives about 0.0317 and 4000
    // gives 0.25; at 1e6 the expected value is 0.0025 rather than 0.0014, so it is held at that
    // lower bound.
    EXPECT_FLOAT_EQ(voice.getSmoothingCoefficient(), 1400.0f / 44100.0f);
    voice.setSampleRate(4000.0f);
    EXPECT_FLOAT_EQ(voice.getSmoothingCoefficient(), 0.25f);
    voice.setSampleRate(1.0e6f);
    EXPECT_FLOAT_EQ(voice.getSmoothingCoefficient(), 0.0025f);
}

TEST_F(Tone, NoteStartReachesEveryModuleWithTheClampedNote) {
    SubPart sub;
    voice.definePart(0, &sub);
    NoteC_c wild(60, 100, 0);
    // Key 200 is out of MIDI range: the voice keeps 200 in its tone note, but its parts receive
    // 127.
    wild.key = 200;
    voice.prepProc(2, wild, true, false);
    EXPECT_EQ(sub.starts, 1);
    EXPECT_EQ(sub.lastSet, 2);
    EXPECT_EQ(sub.lastNote.key, 127);
    // Passing true as the third prepProc argument reaches the part as its first flag; the frame
    // counter restarts at 0.
    EXPECT_TRUE(sub.lastFirst);
    EXPECT_EQ(voice.getToneNote().key, 200);
    EXPECT_EQ(voice.getInstrument(), engine.getInstPtr(2));
    EXPECT_EQ(voice.getAlternate(), engine.getInstPtr(2)->getAlternateSign());
    EXPECT_EQ(voice.getFrameCounter(), 0);
}

TEST_F(Tone, VoiceWithoutParameterRowDoesNotStart) {
    // Without a parameter set the voice has no row, so no part is started and the key stays at -1;
    // a voice never bound to an engine reports instrument index -1.
    MatrixPart bare;  // no parameter set
    TestVoice other;
    SubPart sub;
    other.definePart(0, &sub);
    other.bind(&engine, &bare);
    other.prepProc(0, NoteC_c(72, 100, 0), false, false);
    EXPECT_EQ(sub.starts, 0);
    EXPECT_EQ(other.getKey(), -1.0f);
    TestVoice unbound;  // no engine
    unbound.prepProc(0, NoteC_c(72, 100, 0), false, false);
    EXPECT_EQ(unbound.getInstrumentIndex(), -1);
}

TEST_F(Tone, RowsBecomeRoutesOfTheirTimingAndKind) {
    // Each row lands in exactly one of six lists: note-start or continuous, add or multiply, and
    // for continuous rows block or step by the source's rate.
    row(0, 1, 0.5f, 0);    // key -> note-start add
    row(1, 2, 0.25f, 6);   // velocity -> note-start multiply
    row(2, 1, 0.5f, 1);    // key (block rate) -> continuous add: block list
    row(3, 4, -0.5f, 1);   // LFO -> continuous add: step list
    row(4, 3, 1.0f, 7);    // smoothed aftertouch -> continuous multiply: block list
    row(5, 4, 0.3f, 7);    // LFO -> continuous multiply: step list
    start(72, 100);
    EXPECT_EQ(voice.getRouteCount(Tone_c::RL_NoteAdd), 1);
    EXPECT_EQ(voice.getRouteCount(Tone_c::RL_NoteMul), 1);
    EXPECT_EQ(voice.getRouteCount(Tone_c::RL_BlockAdd), 1);
    EXPECT_EQ(voice.getRouteCount(Tone_c::RL_BlockMul), 1);
    EXPECT_EQ(voice.getRouteCount(Tone_c::RL_StepAdd), 1);
    EXPECT_EQ(voice.getRouteCount(Tone_c::RL_StepMul), 1);
    // The entry after the single route has a null dest, which marks the end of the list.
    EXPECT_EQ(voice.getRouteList(Tone_c::RL_StepAdd)[1].dest, nullptr);  // closed after the last route
}

TEST_F(Tone, NoteStartArithmetic) {
    row(0, 1, 0.5f, 0);
    row(1, 2, 0.25f, 6);
    // Curve 0 makes velocity linear.
    engine.getSynGlo().setParaVal(0, 8, 0);
    start(72, 100);
    const double key = keyOf(72);
    const double bipolar = 2.0 * 100.0 / 127.0 - 1.0;
    // Add: 1 + key(72)·0.5, about 1 + 0.067. Multiply: bipolar(100) = 200/127 - 1, about 0.575, so
    // noteVals[2] = 2·(0.144 + 1), about 2.29.
    EXPECT_NEAR(voice.noteVals[0], 1.0 + key * 0.5, 1e-6);
    EXPECT_NEAR(voice.noteVals[2], 2.0 * (bipolar * 0.25 + 1.0), 1e-6);
    EXPECT_NEAR(voice.working[0], voice.noteVals[0], 0.0);
}

TEST_F(Tone, BlockAndStepArithmetic) {
    row(2, 1, 0.5f, 1);   // block add: working[1] += key x 0.5
    row(3, 4, -0.5f, 1);  // step add: working[1] += lfo x -0.5
    row(5, 4, 0.3f, 7);   // step multiply: working[3] *= lfo x 0.3 + 1
    start(96, 100);
    const double key = keyOf(96);
    voice.startBlock();
    // key(96) = 192/127 - 1, about 0.512, so the block add gives about 0.256.
    EXPECT_NEAR(voice.working[1], key * 0.5, 1e-6);
    EXPECT_NEAR(voice.base[1], key * 0.5, 1e-6);  // the block result is the base of every step
    const float lfoValues[] = {0.1f, 0.4f, -0.8f, 1.0f};
    for (float lfo : lfoValues) {
        voice.lfo = lfo;
        voice.modulate();
        // With lfo 0.4: working[1] is about 0.256 - 0.2 = 0.056 and working[3] = 3·1.12 = 3.36,
        // both recomputed from the base at each step.
        EXPECT_NEAR(voice.working[1], key * 0.5 - 0.5 * lfo, 1e-6);  // from the base, not accumulated
        EXPECT_NEAR(voice.working[3], 3.0 * (lfo * 0.3 + 1.0), 1e-6);
    }
    // Four steps advance the counter by 8 frames each.
    EXPECT_EQ(voice.getFrameCounter(), 32);
}

TEST_F(Tone, OffRowsAndOutOfRangeSlotsMakeNoRoute) {
    struct Case {
        int source, dest, routes;
    } cases[] = {{-1, 1, 0}, {4, -1, 0}, {48, 1, 0}, {4, 160, 0}, {200, 200, 0}, {47, 159, 1}, {4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.dest);
        row(0, c.source, 0.5f, c.dest);
        start(60, 100);
        int total = 0;
        for (int l = 0; l < Tone_c::RL_Count; ++l)
            total += voice.getRouteCount(static_cast<Tone_c::RouteList_t>(l));
        EXPECT_EQ(total, c.routes);
    }
    // Slot 159 is unbound: its route writes the scratch value, harmlessly.
    row(0, 47, 0.5f, 159);
    start(60, 100);
    voice.startBlock();
    voice.modulate();
    // working[1] stays 0 because the route writes the scratch value instead.
    EXPECT_FLOAT_EQ(voice.working[1], 0.0f);
}

TEST_F(Tone, RowsWhoseColumnsLieOutsideTheSetMakeNoRoute) {
    // Every row an LFO -> continuous add route; the build is then asked for
    // from columns shifted so that some or all rows leave the set.
    for (int r = 0; r < Rows; ++r)
        row(r, 4, 0.5f, 1);
    // The next instrument's row follows in memory: its first source column
    // holds 1, which a column read past the end would take as destination 1.
    row(0, 1, 0.5f, 1, 1);
    start(60, 100);
    struct Case {
        int sourceColumn, destColumn, rows, routes;
    } cases[] = {
        {SourceColumn, DestColumn, Rows, Rows},              // all inside
        {SourceColumn, DestColumn, Rows + 3, Rows},          // three more rows, past the end
        {SourceColumn, DestColumn + 2, Rows, Rows - 2},      // the last two destinations past the end
        {SourceColumn, MatrixPart::Parameters, Rows, 0},     // every destination past the end
        {-Rows, DestColumn, Rows, 0},                        // every source before the start
        // The first two sources before the start, the third the version
        // (no source slot), the rest the first rows' sources and the first
        // rows' destinations.
        {-2, DestColumn - 2, Rows, Rows - 3},
        {SourceColumn, DestColumn, 0, 0},                    // no rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceColumn << ", " << c.destColumn << ", " << c.rows);
        voice.precalcModulation(&matrix, c.sourceColumn, AmountColumn, c.destColumn, 99, c.rows, 0);
        EXPECT_EQ(voice.getRouteCount(Tone_c::RL_StepAdd), c.routes);
    }
}

TEST_F(Tone, SlotDefinitionsOutsideTheirRangesAreIgnored) {
    float x = 0.0f;
    const Tone_c::DestSlot_t lastDest = voice.getDestSlot(159);
    // 160 and -1 lie outside 0..159 and a null pointer is refused, so slot 159 keeps its earlier
    // binding.
    voice.defineModDest(160, &x, true, true);
    voice.defineModDest(-1, &x, true, true);
    voice.defineModDest(159, nullptr, true, true);
    EXPECT_EQ(voice.getDestSlot(159).value, lastDest.value);
    const float* lastSource = voice.getSourceSlot(47).value;
    voice.defineModSource(48, &x, true, false);
    voice.defineModSource(47, nullptr, true, false);
    EXPECT_EQ(voice.getSourceSlot(47).value, lastSource);
    EXPECT_EQ(*voice.getSourceSlot(47).value, 1.0f);  // the constant 1.0
    voice.defineModSource(47, &x, true, false);
    EXPECT_EQ(voice.getSourceSlot(47).value, &x);
    // Amount pointers exist for rows 0..23 only.
    EXPECT_EQ(voice.getModAmountPtr(24), nullptr);
    EXPECT_EQ(voice.getModAmountPtr(-1), nullptr);
    EXPECT_NE(voice.getModAmountPtr(23), nullptr);
    EXPECT_EQ(voice.getModAmountPtr(23), voice.getModAmountPtr(0) + 23) << "the rows' amounts lie in order";
    EXPECT_EQ(voice.getModDestOffer(0, 160), nullptr);
    EXPECT_EQ(voice.getModDestOffer(0, -1), nullptr);
    EXPECT_NE(voice.getModDestOffer(0, 100), nullptr);  // unbound: the scratch value
    EXPECT_EQ(voice.getModDestOffer(0, 1), &voice.working[1]) << "a bound slot offers its own value";
    EXPECT_EQ(voice.getModDestOffer(0, 100), voice.getModDestOffer(0, 101)) << "unbound slots share one scratch";
    EXPECT_EQ(voice.getModDestOffer(0, 100), voice.getModDestOffer(0, 2)) << "the scratch of the first 24 slots";
    EXPECT_NE(voice.getModDestOffer(0, 100), &voice.working[1]);
}

TEST_F(Tone, ModulateRestoresBlocksOnlyWithAValueBlock) {
    // With a value block, premodulate saves both the working values and the amounts, and modulate
    // restores both before applying its routes, so 0.7 and 5 come back after being changed to 0.1
    // and 9. The plain voice, bound with valueBytes 0, keeps the changed values.
    start(60, 100);
    *voice.getModAmountPtr(0) = 0.7f;
    voice.working[2] = 5.0f;
    voice.premodulate();  // base = working
    *voice.getModAmountPtr(0) = 0.1f;
    voice.working[2] = 9.0f;
    voice.modulate();
    EXPECT_FLOAT_EQ(*voice.getModAmountPtr(0), 0.7f);
    EXPECT_FLOAT_EQ(voice.working[2], 5.0f);

    TestVoice plain;
    plain.bind(&engine, &matrix, 0);
    plain.setSampleRate(44100.0f);
    plain.prepProc(0, NoteC_c(60, 100, 0), false, false);
    *plain.getModAmountPtr(0) = 0.7f;
    plain.premodulate();
    *plain.getModAmountPtr(0) = 0.1f;
    plain.working[2] = 9.0f;
    plain.modulate();
    EXPECT_FLOAT_EQ(*plain.getModAmountPtr(0), 0.1f);
    EXPECT_FLOAT_EQ(plain.working[2], 9.0f);
}

TEST_F(Tone, CreateNeedsEngineAndPartAndKeepsItsBindingWithoutBlocks) {
    TestVoice v;
    // A null engine leaves the voice unbound; a null base with nonzero valueBytes is refused and
    // keeps voice index 1; a null base with valueBytes 0 is accepted. The last three calls only
    // have to complete.
    v.create(nullptr, &matrix, 1, v.base, v.working, 20, 0);
    EXPECT_EQ(v.getSynthPtr(), nullptr);
    v.create(&engine, &matrix, 1, v.base, v.working, 20, 0);
    EXPECT_EQ(v.getVoiceIndex(), 1);
    v.create(&engine, &matrix, 2, nullptr, v.working, 20, 0);
    EXPECT_EQ(v.getVoiceIndex(), 1);  // old binding kept
    v.create(&engine, &matrix, 2, nullptr, nullptr, 0, 1000);  // amounts held within 24 floats
    EXPECT_EQ(v.getVoiceIndex(), 2);
    v.prepProc(0, NoteC_c(60, 100, 0), false, false);
    v.premodulate();
    v.modulate();
}

TEST_F(Tone, AftertouchSumsAndSmoothsEvery64Frames) {
    start(60, 100);
    EXPECT_FLOAT_EQ(voice.getSmoothedAftertouch(), 0.0f);
    // Mono 0.2 and poly 0.8 sum to 1.0. Each smoothing step moves the smoothed value by k toward
    // it, so after two steps it is 1 - (1 - k)², about 0.0625.
    voice.setMonoAftertouch(0.2f);
    voice.setPolyAftertouch(0.8f);
    EXPECT_FLOAT_EQ(voice.getAftertouch(), 1.0f);
    const double k = 1400.0 / 44100.0;
    voice.modulate();  // frame 0: smoothing step
    EXPECT_NEAR(voice.getSmoothedAftertouch(), k, 1e-6);
    for (int s = 1; s < 8; ++s)
        voice.modulate();
    EXPECT_NEAR(voice.getSmoothedAftertouch(), k, 1e-6);
    EXPECT_EQ(voice.controllerSteps, 1);  // at frame 64
    voice.modulate();  // frame 64: the second smoothing step
    EXPECT_NEAR(voice.getSmoothedAftertouch(), 1.0 - (1.0 - k) * (1.0 - k), 1e-6);
    // 73 steps of 8 frames cover 584 frames, one controller step per 64 frames, giving 9.
    for (int s = 0; s < 64; ++s)
        voice.modulate();
    EXPECT_EQ(voice.controllerSteps, 9);
}

TEST_F(Tone, NoteStartBlockAndStepsAllocateNothing) {
    row(0, 1, 0.5f, 0);
    row(1, 2, 0.25f, 6);
    row(2, 1, 0.5f, 1);
    row(3, 4, -0.5f, 1);
    row(5, 4, 0.3f, 7);
    // The warm-up start runs before the watch begins, so one-time allocations fall outside it.
    start(60, 100);  // warm up
    float sink = 0.0f;
    alloccount::Watch watch;
    // 20 notes over four instruments, alternating the reused flag, each with 4 blocks of 32 steps;
    // sink keeps the results in use.
    for (int note = 0; note < 20; ++note) {
        voice.prepProc(note % 4, NoteC_c(40 + note, 30 + note, 0), note % 2 == 0, false);
        for (int block = 0; block < 4; ++block) {
            voice.startBlock();
            for (int step = 0; step < 32; ++step) {
                voice.lfo = static_cast<float>(step) * 0.01f;
                voice.modulate();
                sink += voice.working[1];
            }
        }
    }
    const long allocations = watch.stop();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(std::isfinite(sink));
}

} // namespace
