// The voice table: free voices first, the stealing order, voice limits,
// counts and states, the walk over one instrument's voices, a clock that
// wraps, and no allocation on the audio path.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/tests/AllocCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace {

// Records what the table tells it.
class TableInstrument : public Instrument_c {
public:
    TableInstrument() : Instrument_c(2) {}
    // Each call is logged as a {channel, 0 or 1} pair before the base class runs, so the base
    // behaviour is kept and the log compares directly with brace lists.
    void setFirstActive(int channel, bool on) override {
        firstActiveCalls.push_back({channel, on ? 1 : 0});
        Instrument_c::setFirstActive(channel, on);
    }
    // One entry per call, in call order; the first-active test compares the whole sequence, so
    // extra or missing calls fail it.
    std::vector<std::vector<int>> firstActiveCalls;
};

// One record per call of the vanish handler: the instrument that owned the voice, the voice index,
// and the note the voice held before it was taken or freed.
struct Vanished {
    Instrument_c* instrument;
    int voice;
    int note;
};

// The fixture's pool has four voices and three recording instruments. Any note placed without
// moving `clock` is stamped 1000, so ties between such notes fall to the order of voice indices.
struct PolyTable : ::testing::Test {
    static constexpr int Voices = 4;
    PolyNoteTable_c table{Voices, 3};
    TableInstrument ins[3];
    uint32_t clock = 1000;
    std::vector<Vanished> vanished;

    void SetUp() override {
        // The captureless lambda converts to the plain function pointer the table takes. It reads
        // the fixture's `clock` on every call, so a test moves time by assigning to `clock` before
        // the call it wants stamped.
        table.setClock([](void* user) { return *static_cast<uint32_t*>(user); }, &clock);
        // `this` is passed as the user pointer, and the handler appends to the fixture's
        // `vanished` list, so a test can read back every voice the table gave up.
        table.setVanishHandler(
            [](void* user, Instrument_c* instrument, int voice, int note) {
                static_cast<PolyTable*>(user)->vanished.push_back({instrument, voice, note});
            },
            this);
    }
    // Wraps noteOn with velocity 100. The default limit of 8 is above the four-voice pool, so only
    // the pool bounds the instrument. It returns the voice index, or a negative value when no
    // voice was given, and reports the reuse flag only when asked.
    int on(int i, int note, int channel = 0, int limit = 8, bool* reused = nullptr) {
        bool r = false;
        const int v = table.noteOn(i, &ins[i], limit, NoteC_c(note, 100, channel), &r, false);
        if (reused != nullptr)
            *reused = r;
        return v;
    }
    // Note-offs carry velocity 64. FindAndQueries later reads this value back from the released
    // entry.
    int off(int i, int note, int channel = 0) { return table.noteOff(i, NoteC_c(note, 64, channel)); }
    // Dereferences get(v) unchecked, so it is only used for voices 0 to Voices-1.
    NoteState_t state(int v) { return table.get(v)->state; }
};

// One step of a scripted history: at clock `t`, note on ('n'), note off
// ('f'), quick fade of voice `note` ('q').
struct Step {
    // Only 'n', 'f' and 'q' are used; any other op falls to the quick-fade branch of the replay.
    char op;
    // Assigned to the fixture clock before the step runs, so it becomes the start or release stamp
    // of that step.
    uint32_t t;
    int ins;
    // For 'q' this field is the voice to fade, not a key.
    int note;
    int channel;
};

struct StealCase {
    const char* name;
    std::vector<Step> history;
    int ins, note, channel;  // the note that starts at clock 100
    int expected;            // its voice, -1 when it gets none
};

// Instruments 0 (A) and 1 (B), four voices, voice limit 8 (the pool is the
// bound). Each case fills the pool and says which voice the new note takes.
const StealCase kStealCases[] = {
    {"ReleasedSameNoteBeforeOlderReleasedOtherNote",
     {{'n', 0, 0, 36, 0}, {'n', 1, 0, 38, 0}, {'n', 2, 0, 36, 0}, {'n', 3, 1, 40, 0},
      {'f', 4, 0, 38, 0}, {'f', 5, 0, 36, 0}, {'f', 6, 0, 36, 0}},
     0, 36, 0, 0},
    {"ReleasedSameInstrumentBeforeHeldSameNote",
     {{'n', 0, 0, 36, 0}, {'n', 1, 0, 38, 0}, {'n', 2, 0, 36, 0}, {'n', 3, 1, 40, 0},
      {'f', 4, 0, 38, 0}, {'f', 5, 1, 40, 0}},
     0, 36, 0, 1},
    {"HeldSameNoteBeforeOlderHeldOtherNote",
     {{'n', 0, 0, 38, 0}, {'n', 1, 0, 36, 0}, {'n', 2, 0, 36, 0}, {'n', 3, 1, 40, 0}, {'f', 4, 1, 40, 0}},
     0, 36, 0, 1},
    {"HeldSameInstrumentBeforeReleasedOtherInstrument",
     {{'n', 0, 0, 38, 0}, {'n', 1, 0, 36, 0}, {'n', 2, 0, 36, 0}, {'n', 3, 1, 40, 0}, {'f', 4, 1, 40, 0}},
     0, 50, 0, 0},
    {"ReleasedOtherInstrumentByReleaseTimeNotStartTime",
     {{'n', 0, 1, 40, 0}, {'n', 1, 1, 41, 0}, {'n', 2, 1, 42, 0}, {'n', 3, 1, 43, 0},
      {'f', 4, 1, 42, 0}, {'f', 5, 1, 41, 0}},
     0, 36, 0, 2},
    {"HeldOtherInstrumentOldestStart",
     {{'n', 5, 1, 40, 0}, {'n', 3, 1, 41, 0}, {'n', 4, 1, 42, 0}, {'n', 6, 1, 43, 0}},
     0, 36, 0, 1},
    {"OtherChannelOfSameInstrumentOnlyInTheLastPasses",
     {{'n', 0, 1, 40, 0}, {'n', 1, 0, 36, 1}, {'n', 2, 1, 41, 0}, {'n', 3, 1, 42, 0},
      {'f', 4, 1, 40, 0}, {'f', 5, 0, 36, 1}},
     0, 36, 2, 0},
    {"AnyChannelMatchesForChannel16",
     {{'n', 0, 1, 40, 0}, {'n', 1, 0, 36, 1}, {'n', 2, 1, 41, 0}, {'n', 3, 1, 42, 0},
      {'f', 4, 1, 40, 0}, {'f', 5, 0, 36, 1}},
     0, 36, 16, 1},
    {"FadingVoicesAreNeverStolen",
     {{'n', 0, 1, 40, 0}, {'n', 1, 1, 41, 0}, {'n', 2, 1, 42, 0}, {'n', 3, 1, 43, 0},
      {'q', 4, 0, 0, 0}, {'q', 4, 0, 1, 0}, {'q', 4, 0, 3, 0}},
     0, 36, 0, 2},
    {"AllFadingDropsTheNote",
     {{'n', 0, 1, 40, 0}, {'n', 1, 1, 41, 0}, {'n', 2, 1, 42, 0}, {'n', 3, 1, 43, 0},
      {'q', 4, 0, 0, 0}, {'q', 4, 0, 1, 0}, {'q', 4, 0, 2, 0}, {'q', 4, 0, 3, 0}},
     0, 36, 0, -1},
    {"SameMillisecondLowerIndexIsOlder",
     {{'n', 7, 1, 40, 0}, {'n', 7, 1, 41, 0}, {'n', 7, 1, 42, 0}, {'n', 7, 1, 43, 0}},
     0, 36, 0, 0},
    {"SameReleaseMillisecondLowerIndexIsOlder",
     {{'n', 0, 1, 40, 0}, {'n', 1, 1, 41, 0}, {'n', 2, 1, 42, 0}, {'n', 3, 1, 43, 0},
      {'f', 9, 1, 43, 0}, {'f', 9, 1, 41, 0}},
     0, 36, 0, 1},
};

// Lets the test runner print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const StealCase& c, std::ostream* os) { *os << c.name; }

class StealingOrder : public PolyTable, public ::testing::WithParamInterface<StealCase> {};

// Replays the history, then plays one note into a full pool. Clock 100 is later than every history
// stamp, so the new note's age never decides the choice. In the first case, voices 0 and 2 hold
// released A 36 and voice 1 holds A 38, released earlier at clock 4. The new A 36 is still
// expected on voice 0, because a released voice of the same note wins over one that is merely
// older.
TEST_P(StealingOrder, NewNoteTakesTheExpectedVoice) {
    const StealCase& c = GetParam();
    // Each history step must land (non-negative voice), otherwise the pool state the case
    // describes was never built.
    for (const Step& s : c.history) {
        clock = s.t;
        if (s.op == 'n')
            ASSERT_GE(on(s.ins, s.note, s.channel), 0);
        else if (s.op == 'f')
            ASSERT_GE(off(s.ins, s.note, s.channel), 0);
        else
            table.quickFadeOut(s.note);
    }
    // The pool must be full, otherwise the new note would take a free voice and nothing would be
    // stolen.
    ASSERT_EQ(table.getInUse(), Voices);
    clock = 100;
    // The constructor gets channel 0, and the real channel is set afterwards so that 16 can be
    // tried.
    NoteC_c note(c.note, 100, 0);
    note.channel = c.channel;  // 16 is not a channel the note type keeps
    // The entry is copied before the steal so the vanish record can be checked against the old
    // owner and note. When no voice is expected the default entry is never read, because the test
    // returns first.
    const PolyNoteEntry_t before = c.expected >= 0 ? *table.get(c.expected) : PolyNoteEntry_t{};
    bool reused = false;
    const int voice = table.noteOn(c.ins, &ins[c.ins], 8, note, &reused, false);
    EXPECT_EQ(voice, c.expected);
    if (voice < 0)
        return;
    // Taking an occupied voice must set the reuse flag.
    EXPECT_TRUE(reused);
    EXPECT_EQ(state(voice), NS_Held);
    EXPECT_EQ(table.get(voice)->note, c.note);
    // The stolen voice is stamped with the new note's start time, not the old one.
    EXPECT_EQ(table.get(voice)->startTime, 100u);
    // Exactly one vanish is expected: the steal frees no other voice.
    ASSERT_EQ(vanished.size(), 1u);
    EXPECT_EQ(vanished[0].instrument, before.instrument);  // the owner of the stolen note
    EXPECT_EQ(vanished[0].voice, voice);
    EXPECT_EQ(vanished[0].note, before.note);
    // Instrument 2 is never used, so the two counts must still total four: a steal moves one count
    // between owners and does not add one.
    EXPECT_EQ(ins[0].voiceCount + ins[1].voiceCount, Voices);
}

// The case names double as test names, so they must stay plain identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, StealingOrder, ::testing::ValuesIn(kStealCases),
                         [](const ::testing::TestParamInfo<StealCase>& p) { return p.param.name; });

// Voice 0 holds a released 36, yet the new 36 goes to free voice 1 without reuse. Voice 0 stays
// released and still counts, which is why instrument 0's count becomes 2.
TEST_F(PolyTable, FreeVoiceIsPreferredOverAReleasedVoiceOfTheSameNote) {
    ASSERT_EQ(on(0, 36), 0);
    ASSERT_EQ(off(0, 36), 0);
    bool reused = true;
    EXPECT_EQ(on(0, 36, 0, 8, &reused), 1);
    EXPECT_FALSE(reused);
    EXPECT_EQ(state(0), NS_Released);
    EXPECT_EQ(ins[0].voiceCount, 2);
    EXPECT_TRUE(vanished.empty());
}

// firstFree names the voice the next note-on of an instrument below its
// limit takes, whatever freed, released, faded or filled the table before.
TEST_F(PolyTable, FirstFreeIsTheVoiceTheNextNoteTakes) {
    // In an empty table the first free voice is 0.
    EXPECT_EQ(table.firstFree(), 0);
    enum class Op { NoteOn, NoteOff, Fade, Free };
    // This local Step hides the file-level Step inside this test.
    struct Step {
        const char* what;
        Op op;
        int arg;  // the key of a note, or the voice to fade or free
    };
    // Trace of the expected voices: on 36→0, on 38→1, free 0, on 40→0 again, off 38, on 42→2, fade
    // 2, on 44→3. The table is now full and firstFree is -1. Then free 1, free 3 (firstFree 1), on
    // 46→1, on 48→3, free 2, on 50→2.
    const Step steps[] = {
        {"on 36", Op::NoteOn, 36}, {"on 38", Op::NoteOn, 38}, {"free 0", Op::Free, 0},    {"on 40", Op::NoteOn, 40},
        {"off 38", Op::NoteOff, 38}, {"on 42", Op::NoteOn, 42}, {"fade 2", Op::Fade, 2},  {"on 44", Op::NoteOn, 44},
        {"free 1", Op::Free, 1},   {"free 3", Op::Free, 3},   {"on 46", Op::NoteOn, 46}, {"on 48", Op::NoteOn, 48},
        {"free 2", Op::Free, 2},   {"on 50", Op::NoteOn, 50},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        // Read before the step, because that is the voice the step's note-on must take.
        const int expected = table.firstFree();
        if (st.op == Op::NoteOn) {
            bool reused = false;
            const int v = on(0, st.arg, 0, 8, &reused);
            // With no free voice the note must steal, so the only check is that it reused a voice.
            if (expected >= 0) {
                EXPECT_EQ(v, expected);
                EXPECT_FALSE(reused);
            } else {
                EXPECT_TRUE(reused);
            }
        } else if (st.op == Op::NoteOff) {
            off(0, st.arg);
        } else if (st.op == Op::Fade) {
            table.quickFadeOut(st.arg);
        } else {
            // unusedNote returns the voice to the free state, which can lower firstFree.
            table.unusedNote(st.arg);
        }
        // Scanning downward leaves `first` at the lowest free index, or -1 if there is none.
        int first = -1;
        for (int v = Voices - 1; v >= 0; --v)
            if (state(v) == NS_Free)
                first = v;
        EXPECT_EQ(table.firstFree(), first);
    }
    // A full table has no free voice.
    for (int v = 0; v < Voices; ++v)
        if (state(v) == NS_Free)
            on(1, 60 + v);
    EXPECT_EQ(table.getInUse(), Voices);
    EXPECT_EQ(table.firstFree(), -1);
}

// With limit 0 the second note steals the instrument's own voice 0 even though voice 1 is free, so
// the table behaves as if the limit were one voice.
TEST_F(PolyTable, VoiceLimitZeroBehavesAsOne) {
    ASSERT_EQ(on(0, 36, 0, 0), 0);
    bool reused = false;
    EXPECT_EQ(on(0, 38, 0, 0, &reused), 0);
    EXPECT_TRUE(reused);
    EXPECT_EQ(table.get(0)->note, 38);
    EXPECT_EQ(ins[0].voiceCount, 1);
    EXPECT_EQ(table.getInUse(), 1);
}

// B holds voice 0 from clock 10, and A holds voices 1 and 2 from clocks 11 and 12. A's third note
// at limit 2 takes A's oldest voice, 1. It does not take B's older voice 0 or the free voice 3.
TEST_F(PolyTable, InstrumentLimitStealsItsOwnVoiceWhileThePoolHasRoom) {
    clock = 10;
    ASSERT_EQ(on(1, 50, 0, 2), 0);
    clock = 11;
    ASSERT_EQ(on(0, 36, 0, 2), 1);
    clock = 12;
    ASSERT_EQ(on(0, 38, 0, 2), 2);
    clock = 13;
    EXPECT_EQ(on(0, 40, 0, 2), 1);  // not B's older voice, not a free one
    EXPECT_EQ(ins[0].voiceCount, 2);
    EXPECT_EQ(ins[1].voiceCount, 1);
}

// A holds four voices with clocks 0 to 3. Voice 2 is released at 4 and voice 0 at 5. A note-on at
// limit 2 first frees both released voices in release order, which still leaves two held voices
// and so no room. The note then steals the older held voice 1, leaving voices 1 and 3 in use.
TEST_F(PolyTable, LoweredLimitFreesTheSurplusReleasedFirstOldestFirst) {
    for (int k = 0; k < 4; ++k) {
        clock = static_cast<uint32_t>(k);
        ASSERT_EQ(on(0, 36 + k), k);
    }
    clock = 4;
    ASSERT_EQ(off(0, 38), 2);
    clock = 5;
    ASSERT_EQ(off(0, 36), 0);
    clock = 6;
    const int voice = on(0, 40, 0, 2);
    // Voices 2 and 0 go first (released, oldest release first); then the
    // note steals the oldest held voice of the instrument.
    ASSERT_EQ(vanished.size(), 3u);
    EXPECT_EQ(vanished[0].voice, 2);
    EXPECT_EQ(vanished[0].note, 38);
    EXPECT_EQ(vanished[1].voice, 0);
    EXPECT_EQ(vanished[1].note, 36);
    EXPECT_EQ(vanished[2].voice, 1);
    EXPECT_EQ(voice, 1);
    EXPECT_EQ(state(0), NS_Free);
    EXPECT_EQ(state(2), NS_Free);
    EXPECT_EQ(ins[0].voiceCount, 2);
    EXPECT_EQ(table.getInUse(), 2);
}

// The millisecond clock wraps after 49.7 days. Stamps taken before the wrap
// must stay the oldest candidates.
struct WrapCase {
    // Start stamps for voices 0 to 3, the clock at the new note, and the voice that note should
    // take.
    uint32_t starts[4];
    uint32_t now;
    int expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << "starts " << c.starts[0] << ' ' << c.starts[1] << ' ' << c.starts[2] << ' ' << c.starts[3] << " now "
        << c.now;
}

class ClockWrap : public PolyTable, public ::testing::WithParamInterface<WrapCase> {};

// Instrument 1 fills the pool and instrument 0 then steals its oldest held voice, with age taken
// as now minus start in unsigned arithmetic. In the first case at now 20, the stamps 0xFFFFFFF8,
// 0xFFFFFFF0, 5 and 10 give ages 28, 36, 15 and 10, so voice 1 is expected.
TEST_P(ClockWrap, OldestByUnsignedAge) {
    const WrapCase& c = GetParam();
    for (int k = 0; k < 4; ++k) {
        clock = c.starts[k];
        ASSERT_EQ(on(1, 40 + k), k);
    }
    clock = c.now;
    EXPECT_EQ(on(0, 36), c.expected);
}

// The last case has no wrap and checks the same rule on plain stamps.
INSTANTIATE_TEST_SUITE_P(Cases, ClockWrap,
                         ::testing::Values(WrapCase{{0xFFFFFFF8u, 0xFFFFFFF0u, 5u, 10u}, 20u, 1},
                                           WrapCase{{0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u}, 2u, 0},
                                           WrapCase{{3u, 0xFFFFFFFFu, 0u, 1u}, 4u, 1},
                                           WrapCase{{7u, 5u, 6u, 8u}, 9u, 1}));

// All four notes start at 1000. Voice 2 is released at 0xFFFFFFFE and voice 1 at 3. At clock 9
// their release ages are 11 and 6, so the earlier release across the wrap, voice 2, is taken.
TEST_F(PolyTable, ReleaseTimesAcrossTheWrapToo) {
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(on(1, 40 + k), k);
    clock = 0xFFFFFFFEu;
    ASSERT_EQ(off(1, 42), 2);
    clock = 3;
    ASSERT_EQ(off(1, 41), 1);
    clock = 9;
    EXPECT_EQ(on(0, 36), 2);
}

// A note-off on the wrong channel finds nothing and leaves the voice held. Channel 16 matches any
// channel, and its velocity 0 replaces the stored one.
TEST_F(PolyTable, NoteOffMatchesTheChannelOrAnyForChannel16) {
    ASSERT_EQ(on(0, 36, 4), 0);
    EXPECT_EQ(off(0, 36, 3), -1);
    EXPECT_EQ(state(0), NS_Held);
    NoteC_c any(36, 0, 0);
    any.channel = 16;
    EXPECT_EQ(table.noteOff(0, any), 0);
    EXPECT_EQ(state(0), NS_Released);
    EXPECT_EQ(table.get(0)->velocity, 0);
    EXPECT_EQ(off(0, 36, 4), -1);  // already released
    EXPECT_EQ(off(1, 36, 4), -1);  // another instrument's note
}

// An instrument's count changes only when a voice becomes or stops being in use. Releasing and
// fading keep the count.
TEST_F(PolyTable, CountsFollowEveryStateChange) {
    ASSERT_EQ(on(0, 36), 0);
    ASSERT_EQ(on(1, 40), 1);
    EXPECT_EQ(table.getInUse(), 2);
    EXPECT_EQ(ins[0].voiceCount, 1);
    ASSERT_EQ(off(0, 36), 0);
    EXPECT_EQ(ins[0].voiceCount, 1);  // released voices still count
    table.quickFadeOut(1);
    EXPECT_EQ(state(1), NS_Fading);
    EXPECT_EQ(ins[1].voiceCount, 1);
    table.unusedNote(1);
    EXPECT_EQ(ins[1].voiceCount, 0);
    EXPECT_EQ(table.getInUse(), 1);
    // Fading or freeing a free entry changes nothing.
    table.quickFadeOut(1);
    EXPECT_EQ(state(1), NS_Free);
    table.unusedNote(1);
    EXPECT_EQ(table.getInUse(), 1);
    EXPECT_EQ(ins[1].voiceCount, 0);
    // A released voice taken again by another instrument moves its count.
    table.switchState(0, NS_Held, &ins[2]);
    EXPECT_EQ(ins[0].voiceCount, 0);
    EXPECT_EQ(ins[2].voiceCount, 1);
    table.switchState(2, NS_Held, nullptr);  // to held needs an instrument
    EXPECT_EQ(state(2), NS_Free);
    EXPECT_EQ(table.getInUse(), 1);
}

// All four of B's notes are stamped 1000, so the tie falls to the lower index and A takes voice 0.
// The owner pointer and the instrument index both follow the steal.
TEST_F(PolyTable, StealingFromAnotherInstrumentMovesTheCount) {
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(on(1, 40 + k), k);
    EXPECT_EQ(on(0, 36), 0);
    EXPECT_EQ(ins[1].voiceCount, 3);
    EXPECT_EQ(ins[0].voiceCount, 1);
    EXPECT_EQ(table.get(0)->instrument, &ins[0]);
    EXPECT_EQ(table.get(0)->instrumentIndex, 0);
}

// The expected pairs show the flag is 1 only when no other voice holds that channel. Instrument
// 1's note on channel 2 gets 0 because instrument 0 already plays there, and its note on channel 3
// gets 1.
TEST_F(PolyTable, FirstActiveSaysWhetherTheNoteIsAloneOnItsChannel) {
    ASSERT_EQ(on(0, 36, 2), 0);
    EXPECT_EQ(ins[0].firstActiveCalls, (std::vector<std::vector<int>>{{2, 0}, {2, 1}}));
    ASSERT_EQ(on(1, 40, 2), 1);
    EXPECT_EQ(ins[1].firstActiveCalls, (std::vector<std::vector<int>>{{2, 0}, {2, 0}}));
    ASSERT_EQ(on(1, 41, 3), 2);
    EXPECT_EQ(ins[1].firstActiveCalls.back(), (std::vector<int>{3, 1}));
}

// Key 128 with channel 16 finds instrument 0's first voice whatever its note or channel, and a
// released voice is still found by its exact key and channel.
TEST_F(PolyTable, FindAndQueries) {
    ASSERT_EQ(on(0, 36, 1), 0);
    ASSERT_EQ(on(0, 38, 2), 1);
    ASSERT_EQ(off(0, 38, 2), 1);
    EXPECT_EQ(table.findPolyNoteEntry(0, 38, 2), 1);
    EXPECT_EQ(table.findPolyNoteEntry(0, 128, 16), 0);
    EXPECT_EQ(table.findPolyNoteEntry(0, 38, 1), -1);
    EXPECT_EQ(table.findPolyNoteEntry(1, 128, 16), -1);
    int i = 0, note = 0;
    EXPECT_TRUE(table.isOn(0, &i, &note));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(note, 36);
    // isOn accepts only held voices, and on failure it sets both outputs to -1.
    EXPECT_FALSE(table.isOn(1, &i, &note));  // released
    EXPECT_EQ(i, -1);
    EXPECT_EQ(note, -1);
    EXPECT_TRUE(table.isActive(1, 0, &note));
    EXPECT_EQ(note, 38);
    EXPECT_FALSE(table.isActive(1, 1, &note));
    // A negative voice is clamped to voice 0, which belongs to instrument 0.
    EXPECT_TRUE(table.isActive(-5, 0, nullptr));  // clamped to voice 0
    NoteC_c n;
    table.getNote(1, &n);
    EXPECT_EQ(n.key, 38);
    EXPECT_EQ(n.velocity, 64);  // the note-off velocity
    EXPECT_EQ(n.channel, 2);
    // An index past the table leaves `n` unchanged, so the key read back is still the earlier 38.
    table.getNote(9, &n);  // outside the table: nothing
    EXPECT_EQ(n.key, 38);
}

// The walk returns instrument 0's voices in index order, whether held, released or fading, and
// skips instrument 1's voice 1.
TEST_F(PolyTable, WalkVisitsOneInstrumentsHeldReleasedAndFadingVoices) {
    ASSERT_EQ(on(0, 36), 0);
    ASSERT_EQ(on(1, 40), 1);
    ASSERT_EQ(on(0, 38), 2);
    ASSERT_EQ(on(0, 39), 3);
    off(0, 38);
    table.quickFadeOut(3);
    std::vector<int> voices, notes;
    int note = 0;
    for (int v = table.getFirstActiveNote(0, &note); v >= 0; v = table.getNextActiveNote(0, &note)) {
        voices.push_back(v);
        notes.push_back(note);
    }
    EXPECT_EQ(voices, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(notes, (std::vector<int>{36, 38, 39}));
    // Once a walk has ended, a further step returns -1 instead of starting again.
    EXPECT_EQ(table.getNextActiveNote(0, &note), -1);  // no walk under way
    // For instrument 2, which has never held a voice, the test expects -2; this differs from the
    // -1 that ends a walk.
    EXPECT_EQ(table.getFirstActiveNote(2, &note), -2);
}

// reset frees every voice and zeroes counts, but keeps each entry's channel.
TEST_F(PolyTable, ResetFreesEverythingAndZeroesTheCounts) {
    ASSERT_EQ(on(0, 36, 5), 0);
    ASSERT_EQ(on(1, 40), 1);
    table.reset();
    EXPECT_EQ(ins[0].voiceCount, 0);
    EXPECT_EQ(ins[1].voiceCount, 0);
    EXPECT_EQ(table.getInUse(), 0);
    int note = 0;
    EXPECT_EQ(table.getFirstActiveNote(0, &note), -3);
    const PolyNoteEntry_t* e = table.get(0);
    EXPECT_EQ(e->state, NS_Free);
    EXPECT_EQ(e->instrument, nullptr);
    EXPECT_EQ(e->note, -1);
    EXPECT_EQ(e->startTime, 0xFFFFFFFFu);
    EXPECT_EQ(e->channel, 5);  // kept
    // After a reset, voice 0 is the first voice taken again.
    EXPECT_EQ(on(1, 41), 0);
}

// The bit sets behind the walks and the free-voice search against the
// entries themselves, over a seeded run of note-ons (limits that steal and
// shut down), note-offs, fades, freed entries and resets. The tables span
// two words of the sets, and one whole word (walked in line, up to its last
// voice); instrument 3 lies outside them and is walked over the entries.
TEST(PolyTableSets, WalksAndTheFirstFreeVoiceMatchTheEntriesAfterEveryStep) {
    // Both pool sizes run the same seeded history; the existing comment above gives why these two
    // sizes.
    for (const int Voices : {70, 64}) {
        SCOPED_TRACE(Voices);
        constexpr int Sets = 3, Instruments = 4;
        PolyNoteTable_c table(Voices, Sets);
        uint32_t clock = 0;
        table.setClock([](void* user) { return *static_cast<uint32_t*>(user); }, &clock);
        Instrument_c ins[Instruments] = {Instrument_c(2), Instrument_c(2), Instrument_c(2), Instrument_c(2)};
        // A fixed seed makes every run replay the same history, so a failing step number can be
        // reproduced.
        uint32_t seed = 2024;
        // Linear congruential step; the bits above the lowest eight are reduced modulo `range`,
        // which must be non-zero.
        auto next = [&seed](uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % range;
        };
        int takenFromOthers = 0;
        bool lastVoiceWalked = false;
        // The clock equals the step number, so stamps from different steps never tie.
        for (int step = 0; step < 3000; ++step) {
            clock = static_cast<uint32_t>(step);
            // The instrument, key and channel are drawn on every step, even when unused, so the
            // draw sequence does not depend on which branch runs.
            const int i = static_cast<int>(next(Instruments));
            const int key = 36 + static_cast<int>(next(12));
            const int channel = static_cast<int>(next(16));
            // Out of 20: one quick fade, one free, one reset chance (itself 1 in 50), two
            // note-offs, and fifteen note-ons.
            switch (next(20)) {
            case 0: table.quickFadeOut(static_cast<int>(next(static_cast<uint32_t>(Voices)))); break;
            case 1: table.unusedNote(static_cast<int>(next(static_cast<uint32_t>(Voices)))); break;
            case 2:
                if (next(50) == 0)
                    table.reset();
                break;
            case 3: case 4: table.noteOff(i, NoteC_c(key, 0, channel)); break;
            default: {
                // Owners are noted before the note-on so that a voice taken from a different
                // instrument can be counted.
                std::vector<int> owners;
                for (int v = 0; v < Voices; ++v)
                    owners.push_back(table.get(v)->state != NS_Free ? table.get(v)->instrumentIndex : -1);
                bool reused = false;
                // Limits run from 30 to 70, so with 64 or 70 voices an instrument's limit
                // sometimes binds before the pool does and sometimes does not.
                const int limit = 30 + static_cast<int>(next(41));
                const int v = table.noteOn(i, &ins[i], limit, NoteC_c(key, 100, channel), &reused, false);
                if (v >= 0 && owners[static_cast<size_t>(v)] >= 0 && owners[static_cast<size_t>(v)] != i)
                    ++takenFromOthers;
            }
            }
            // Reference answer: the lowest voice whose entry is free.
            int firstFree = -1;
            for (int v = 0; v < Voices && firstFree < 0; ++v)
                if (table.get(v)->state == NS_Free)
                    firstFree = v;
            ASSERT_EQ(table.firstFree(), firstFree) << "step " << step;
            // Each instrument's walk must list exactly the non-free voices it owns, in index
            // order, with matching notes.
            for (int k = 0; k < Instruments; ++k) {
                std::vector<int> expected, walked;
                for (int v = 0; v < Voices; ++v)
                    if (table.get(v)->state != NS_Free && table.get(v)->instrumentIndex == k)
                        expected.push_back(v);
                int note = 0;
                for (int v = table.getFirstActiveNote(k, &note); v >= 0; v = table.getNextActiveNote(k, &note)) {
                    walked.push_back(v);
                    ASSERT_EQ(note, table.get(v)->note);
                }
                ASSERT_EQ(walked, expected) << "step " << step << ", instrument " << k;
                lastVoiceWalked = lastVoiceWalked || (!walked.empty() && walked.back() == Voices - 1);
                EXPECT_EQ(table.getNextActiveNote(k, &note), -1) << "the walk is over";
            }
        }
        // The run took voices from other instruments' notes, and walked
        // the table's last voice.
        EXPECT_GT(takenFromOthers, 50);
        EXPECT_TRUE(lastVoiceWalked);
    }
}

// A zero-voice table must fail every call with its failure value and survive a reset.
TEST(PolyTableEmpty, WithoutEntriesEverythingFails) {
    PolyNoteTable_c table(0);
    Instrument_c ins(2);
    bool reused = false;
    EXPECT_EQ(table.noteOn(0, &ins, 4, NoteC_c(36, 100, 0), &reused, false), -1);
    EXPECT_EQ(table.noteOff(0, NoteC_c(36, 0, 0)), -1);
    EXPECT_EQ(table.get(0), nullptr);
    EXPECT_EQ(table.quickFadeOut(0), nullptr);
    EXPECT_EQ(table.unusedNote(0), nullptr);
    EXPECT_FALSE(table.isActive(0, 0, nullptr));
    EXPECT_EQ(table.getFirstActiveNote(0, nullptr), -3);
    EXPECT_EQ(table.reusePolyNote(0, 36, 0), -1);
    EXPECT_EQ(table.shutdownPolyNote(0, 2), -1);
    table.reset();
    // A one-voice table refuses a note-on that has no instrument.
    PolyNoteTable_c one(1);
    EXPECT_EQ(one.noteOn(0, nullptr, 4, NoteC_c(36, 100, 0), &reused, false), -1);
}

// Shows that the allocation counter does see an allocation, so the zero in the next test means
// something. Reading `held` keeps the vector in use.
TEST(PolyTableAudioPath, TheWatchSeesAllocations) {
    alloccount::Watch watch;
    std::vector<int> held(100, 1);
    const long allocations = watch.stop();
    EXPECT_GE(allocations, 1);
    EXPECT_EQ(held[99], 1);
}

// Fifty rounds rotate three instruments with limit 2 over four voices, so notes steal, release,
// walk, fade and free, all inside the watch, including the reset.
TEST(PolyTableAudioPath, NoteHandlingAndWalksAllocateNothing) {
    PolyNoteTable_c table(4);
    uint32_t clock = 0;
    table.setClock([](void* user) { return *static_cast<uint32_t*>(user); }, &clock);
    Instrument_c a(2), b(2), c(2);
    Instrument_c* ins[3] = {&a, &b, &c};
    // Every result is added into `sink`, and the final check reads it so the calls stay
    // observable.
    int sink = 0;
    alloccount::Watch watch;
    for (int round = 0; round < 50; ++round) {
        clock = static_cast<uint32_t>(round * 3);
        const int i = round % 3;
        bool reused = false;
        sink += table.noteOn(i, ins[i], 2, NoteC_c(36 + round % 5, 100, round % 2), &reused, false);
        sink += table.noteOff(i, NoteC_c(36 + (round + 2) % 5, 0, round % 2));
        int note = 0;
        for (int v = table.getFirstActiveNote(i, &note); v >= 0; v = table.getNextActiveNote(i, &note))
            sink += v + note;
        if (round % 7 == 0)
            table.quickFadeOut(round % 4);
        if (round % 11 == 0)
            table.unusedNote(round % 4);
    }
    table.reset();
    const long allocations = watch.stop();
    EXPECT_EQ(allocations, 0);
    EXPECT_NE(sink, -1000000);
}

} // namespace
