// The controller assignment part on its own: controller values mapped into
// parameter ranges and back, matching with groups, NRPN numbers and
// acceleration, learning, clearing and the modes; and NRPN decoding.

#include "Source/Synth/ECS2_c.h"
#include "Source/Synth/NRPN_c.h"
#include "base/ScriptedResponder_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Shared time in milliseconds for every clock built from fakeClock. Each test sets it before a
// step, so acceleration and NRPN time limits depend only on the gaps the test chooses and never on
// the real time.
int64_t gNow = 1000;
// The context pointer is unused. Every ECS2_c and NRPN_c given this clock reads the same gNow.
const MsClock_t fakeClock{[](const void*) { return gNow; }, nullptr};

// A part with its own row, a fake clock and the given slots.
struct Assignments {
    // The order matters. The set is attached before Cache2Para writes slot s from slots[s], and
    // acquire comes last, so reads made through requestFl01 and requestCC see these slots. A test
    // that moves slots later calls acquire again before matching, as the clearing test does.
    explicit Assignments(const std::vector<CCAss_c>& slots = {}) {
        ecs.getParaSetPtr(&set, 1);
        ecs.setClock(fakeClock);
        for (size_t s = 0; s < slots.size(); ++s)
            ecs.Cache2Para(static_cast<int>(s), slots[s]);
        ecs.acquire();
    }
    // Learning through processCC needs three things, as the test at 257 shows: this mode, a
    // touched entry set by setEditIdx, and an instrument that is not -1.
    void learnOn() {
        ecs.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    }
    // Every Assignments uses the same name. In the stored-assignments test, one instance stores
    // and a second one recalls what the first stored.
    ECS2_c ecs{"QDVUnitTest"};
    // Filled by getParaSetPtr. The clearing test writes pOnOff through it directly.
    ParaSet_c* set = nullptr;
};

// Only these four fields and the mode are set. Group and ranges keep the defaults of CCAss_c,
// which match while the active group is 1 or 2 (see the test at 152).
CCAss_c slot(int number, int editId, int channel = 0, int instrument = 0) {
    CCAss_c a;
    a.number = number;
    a.editId = editId;
    a.channel = channel;
    a.instrument = instrument;
    a.mode = ECS2_c::SlotModeNormal;
    return a;
}

// Always controller 7 and entry 1, so only the ranges differ between cases. minCC may be above
// highCC to give an inverted controller range.
CCAss_c ranged(int minCC, int highCC, float minPar = 0.0f, float maxPar = 1.0f) {
    CCAss_c a = slot(7, 1);
    a.minCC = minCC;
    a.highCC = highCC;
    a.minPar = minPar;
    a.maxPar = maxPar;
    return a;
}

// ---------------------------------------------------------------------------
// Mapping

TEST(ControllerMapping, ControllerValuesMapIntoTheParameterRange) {
    struct Case {
        const char* what;
        CCAss_c slot;
        int controller;
        float expected;
    };
    // The cases pin a mapping bent at the middle value. The middle maps to exactly 0.5, and each
    // half runs linearly to its end. Full range: 32 lies halfway from 0 to 64, so 0.25. Inverted
    // 21..10: 13 lies halfway from 16 (0.5) to 10 (1.0), so 0.75. Values outside the range clamp
    // to an end, and a one-value range gives 0.5 for any input.
    const Case cases[] = {
        {"full range: 64 is the middle", ranged(0, 127), 64, 0.5f},
        {"full range: bottom", ranged(0, 127), 0, 0.0f},
        {"full range: top", ranged(0, 127), 127, 1.0f},
        {"full range: below the middle", ranged(0, 127), 32, 0.25f},
        {"10..21: 16 is the middle", ranged(10, 21), 16, 0.5f},
        {"10..21: bottom", ranged(10, 21), 10, 0.0f},
        {"10..21: top", ranged(10, 21), 21, 1.0f},
        {"10..21: below the range", ranged(10, 21), 3, 0.0f},
        {"10..21: above the range", ranged(10, 21), 100, 1.0f},
        {"odd count 0..126: 63 is the middle", ranged(0, 126), 63, 0.5f},
        {"one value: the middle", ranged(40, 40), 90, 0.5f},
        {"parameter range 0.2..0.6", ranged(0, 127, 0.2f, 0.6f), 64, 0.4f},
        {"inverted parameter range", ranged(0, 127, 0.8f, 0.2f), 127, 0.2f},
        {"inverted controller range: its lowest value", ranged(21, 10), 21, 0.0f},
        {"inverted controller range: its highest value", ranged(21, 10), 10, 1.0f},
        {"inverted controller range: the middle", ranged(21, 10), 16, 0.5f},
        {"inverted controller range: a quarter", ranged(21, 10), 13, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance for each case, so no state carries over from the case before.
        Assignments a({c.slot});
        EXPECT_NEAR(a.ecs.requestFl01(0, c.controller), c.expected, 1e-6f);
    }
}

TEST(ControllerMapping, InvertedControllerRangeRunsDownward) {
    Assignments a({ranged(100, 20, 0.1f, 0.9f)});
    // Starts above any value in 0.1..0.9, so the first comparison always passes.
    float previous = 2.0f;
    // Walking the controller value upward must give strictly falling parameter values, because the
    // controller range is given as 100 down to 20.
    for (int v = 20; v <= 100; ++v) {
        const float x = a.ecs.requestFl01(0, v);
        EXPECT_LT(x, previous) << v;
        previous = x;
    }
    EXPECT_FLOAT_EQ(a.ecs.requestFl01(0, 100), 0.1f);
    EXPECT_FLOAT_EQ(a.ecs.requestFl01(0, 20), 0.9f);
}

TEST(ControllerMapping, ParameterValuesMapToControllerValues) {
    struct Case {
        const char* what;
        CCAss_c slot;
        float value;
        int expected;
    };
    // The reverse of the mapping above, with the same knee. 0.75 lies halfway up the upper half,
    // which runs 64..127, giving 95.5; the case expects 95. Values below the parameter range give
    // the bottom controller value, and 0.4, the middle of 0.2..0.6, gives 64.
    const Case cases[] = {
        {"full range: the middle sends 64", ranged(0, 127), 0.5f, 64},
        {"full range: bottom", ranged(0, 127), 0.0f, 0},
        {"full range: top", ranged(0, 127), 1.0f, 127},
        {"full range: three quarters", ranged(0, 127), 0.75f, 95},
        {"10..21: the middle", ranged(10, 21), 0.5f, 16},
        {"10..21: top", ranged(10, 21), 1.0f, 21},
        {"odd count: the middle", ranged(0, 126), 0.5f, 63},
        {"odd count: top", ranged(0, 126), 1.0f, 126},
        {"below the parameter range", ranged(0, 127, 0.2f, 0.6f), 0.1f, 0},
        {"inside the parameter range", ranged(0, 127, 0.2f, 0.6f), 0.4f, 64},
        {"inverted controller range: bottom", ranged(21, 10), 0.0f, 21},
        {"inverted controller range: top", ranged(21, 10), 1.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assignments a({c.slot});
        EXPECT_EQ(a.ecs.requestCCVal(0, c.value), c.expected);
    }
}

TEST(ControllerMapping, SentValuesComeBackWithinOneStep) {
    // The ranges include an inverted one and an odd count. The inner loop walks from the smaller
    // end to the larger, so an inverted range is covered value by value.
    for (CCAss_c s : {ranged(0, 127), ranged(10, 21), ranged(21, 10), ranged(0, 126)}) {
        SCOPED_TRACE(testing::Message() << s.minCC << ".." << s.highCC);
        Assignments a({s});
        for (int v = std::min(s.minCC, s.highCC); v <= std::max(s.minCC, s.highCC); ++v)
            EXPECT_NEAR(a.ecs.requestCCVal(0, a.ecs.requestFl01(0, v)), v, 1) << v;
    }
}

// ---------------------------------------------------------------------------
// Matching

std::vector<int> matchedSlots(ECS2_c& ecs, int channel, int controller, int value) {
    std::vector<int> slots;
    ECSMatch_t m;
    // Each call fills m with the next matching slot and returns nonzero, then 0 once the matches
    // for this message are used up (see the second call at 173). The loop therefore collects all
    // matches in slot order.
    while (ecs.requestCC(channel, controller, value, m) != 0)
        slots.push_back(m.slot);
    return slots;
}

TEST(ControllerMatching, ChannelNumberAndGroupDecide) {
    CCAss_c grouped = slot(20, 3);
    grouped.group = 2;
    // Slot 2 is in group 2, and slot 3 listens on channel 5. The calls below show that channel,
    // number and active group all have to agree.
    Assignments a({slot(20, 1), slot(21, 2), grouped, slot(20, 4, 5)});
    EXPECT_EQ(matchedSlots(a.ecs, 0, 20, 9), (std::vector<int>{0})) << "group 2 is not the active group 1";
    EXPECT_EQ(matchedSlots(a.ecs, 5, 20, 9), (std::vector<int>{3}));
    EXPECT_TRUE(matchedSlots(a.ecs, 1, 20, 9).empty());
    a.ecs.setParaVal(0, ECS2_c::pActiveGroup, 2);
    EXPECT_EQ(matchedSlots(a.ecs, 0, 20, 9), (std::vector<int>{0, 2}));
}

TEST(ControllerMatching, MatchesCarryTheirTargetAndSign) {
    // The entry is given as -44. The match reports entry 44 with negative set, so the sign of
    // editId travels as a separate flag.
    CCAss_c negative = slot(20, -44, 0, 3);
    Assignments a({negative});
    ECSMatch_t m;
    ASSERT_EQ(a.ecs.requestCC(0, 20, 5, m), 1);
    EXPECT_EQ(m.slot, 0);
    EXPECT_EQ(m.instrument, 3);
    EXPECT_EQ(m.editId, 44);
    EXPECT_TRUE(m.negative);
    EXPECT_EQ(m.use, ECS2_c::UseAbsolute);
    EXPECT_EQ(a.ecs.requestCC(0, 20, 5, m), 0);
}

TEST(ControllerMatching, IncrementAndDecrementAddressTheirNumber) {
    Assignments a({slot(7, 1), slot(1024, 2)});
    ECSMatch_t m;
    // No NRPN address is pending, so the increment's value, 7, is taken as the controller number
    // and addresses slot 0.
    ASSERT_EQ(a.ecs.requestCC(0, ECS2_c::ControllerIncrement, 7, m), 1) << "without an NRPN the value is the number";
    EXPECT_EQ(m.slot, 0);
    EXPECT_EQ(m.use, ECS2_c::UseIncrement);
    // The address messages 8 and 0 give NRPN number 8·128 + 0 = 1024. They match no slot
    // themselves, but the decrement after them addresses slot 1.
    EXPECT_TRUE(matchedSlots(a.ecs, 0, ECS2_c::ControllerNRPNHigh, 8).empty());
    EXPECT_TRUE(matchedSlots(a.ecs, 0, ECS2_c::ControllerNRPNLow, 0).empty());
    m = ECSMatch_t();
    ASSERT_EQ(a.ecs.requestCC(0, ECS2_c::ControllerDecrement, 7, m), 1) << "the pending NRPN number 1024";
    EXPECT_EQ(m.slot, 1);
    EXPECT_EQ(m.use, ECS2_c::UseDecrement);
}

TEST(ControllerMatching, StepsCloseTogetherAccelerate) {
    struct Case {
        const char* what;
        int64_t gap;
        bool sameTarget;
        float expected;
    };
    // Only a step that closely follows another step on the same target is accelerated. A step on
    // another target in between resets it to 0, as do gaps of 500 ms or more.
    const Case cases[] = {
        {"10 ms apart", 10, true, 1.0f},
        {"200 ms apart", 200, true, 0.0062327f},
        {"500 ms apart", 500, true, 0.0f},
        {"two seconds apart", 2000, true, 0.0f},
        {"another target in between", 10, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assignments a({slot(7, 1), slot(8, 2)});
        ECSMatch_t m;
        // The time is reset for each case, so only c.gap separates the two steps.
        gNow = 5000;
        ASSERT_EQ(a.ecs.requestCC(0, ECS2_c::ControllerIncrement, 7, m), 1);
        EXPECT_EQ(m.acceleration, 0.0f) << "the first step has nothing to follow";
        if (!c.sameTarget) {
            m = ECSMatch_t();
            // A step on slot 1 between the two steps on slot 0. It is the only thing that changes
            // the last case.
            a.ecs.requestCC(0, ECS2_c::ControllerIncrement, 8, m);
        }
        gNow += c.gap;
        m = ECSMatch_t();
        ASSERT_EQ(a.ecs.requestCC(0, ECS2_c::ControllerIncrement, 7, m), 1);
        EXPECT_NEAR(m.acceleration, c.expected, 1e-6f);
    }
}

// ---------------------------------------------------------------------------
// Assigning, learning and clearing

TEST(ControllerLearning, TouchedEntryTakesTheNextController) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> messages;  // channel, controller, value
        bool touchFlag;
        int number, editId;
    };
    // Controller 96 is the increment and 97 the decrement in these messages. The NRPN case gives
    // address 1·128 + 2 = 130, and the decrement's value is ignored. A touched control learns
    // entry -42 instead of 42.
    const Case cases[] = {
        {"a plain controller", {{2, 74, 100}}, false, 74, 42},
        {"an increment without NRPN takes the value", {{2, 96, 12}}, false, 12, 42},
        {"an NRPN stepped by a decrement", {{2, 99, 1}, {2, 98, 2}, {2, 97, 0}}, false, 130, 42},
        {"a touched control learns with the opposite sign", {{2, 74, 1}}, true, 74, -42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assignments a;
        a.learnOn();
        a.ecs.setTouchFlag(c.touchFlag);
        // Instrument 3 and entry 42 are the learn target, checked again at 250 and 251.
        a.ecs.setEditIdx(3, 42);
        for (const auto& msg : c.messages)
            a.ecs.processCC(msg[0], msg[1], msg[2]);
        const CCAss_c s = a.ecs.Para2Cache(0);
        EXPECT_EQ(s.mode, ECS2_c::SlotModeNormal);
        EXPECT_EQ(s.number, c.number);
        EXPECT_EQ(s.channel, 2);
        EXPECT_EQ(s.instrument, 3);
        EXPECT_EQ(s.editId, c.editId);
        // A second controller after learning leaves slot 1 free: one touch learns one assignment.
        a.ecs.processCC(2, 75, 1);
        EXPECT_EQ(a.ecs.Para2Cache(1).mode, 0) << "the target is used up";
    }
}

TEST(ControllerLearning, NothingIsLearnedWithoutLearningOrTarget) {
    Assignments a;
    a.ecs.setEditIdx(3, 42);
    a.ecs.processCC(0, 74, 1);
    EXPECT_EQ(a.ecs.Para2Cache(0).mode, 0) << "learning is off";
    a.learnOn();
    a.ecs.processCC(0, 74, 1);
    EXPECT_EQ(a.ecs.Para2Cache(0).mode, 0) << "no entry touched";
    // Instrument -1 is refused even though learning is on and an entry is given.
    a.ecs.setEditIdx(-1, 42);
    a.ecs.processCC(0, 74, 1);
    EXPECT_EQ(a.ecs.Para2Cache(0).mode, 0) << "no instrument";
}

TEST(ControllerLearning, AssignReusesThePairsSlotAndKeepsRanges) {
    CCAss_c first = ranged(10, 20, 0.25f, 0.5f);
    first.instrument = 3;
    first.editId = 42;
    Assignments a({first, slot(5, 9)});
    // Slot 0 already holds instrument 3 and entry 42, so -42 reuses it. Channel, number and group
    // are replaced, while minCC, highCC and maxPar stay.
    EXPECT_EQ(a.ecs.assignCC(4, 77, 3, -42, false, 2), 0) << "the same pair, either sign";
    const CCAss_c s = a.ecs.Para2Cache(0);
    EXPECT_EQ(s.number, 77);
    EXPECT_EQ(s.channel, 4);
    EXPECT_EQ(s.group, 2);
    EXPECT_EQ(s.minCC, 10);
    EXPECT_EQ(s.highCC, 20);
    EXPECT_FLOAT_EQ(s.maxPar, 0.5f);
    // With the flag true the pair is not reused, and the first free slot, 2, is taken.
    EXPECT_EQ(a.ecs.assignCC(4, 77, 3, 42, true, 0), 2) << "a new slot is always a free one";
    EXPECT_EQ(a.ecs.assignCC(4, 78, 1, 43, false, 0), 3);
    // Distinct entries 1000 + s2 fill every slot up to Slots - 1, so none of them reuses a slot.
    for (int s2 = 4; s2 < ECS2_c::Slots; ++s2)
        a.ecs.assignCC(0, s2, 0, 1000 + s2, false, 0);
    EXPECT_EQ(a.ecs.assignCC(0, 1, 0, 99, false, 0), -1) << "a full table takes nothing";
}

TEST(ControllerLearning, ClearingMovesTheLaterSlotsUp) {
    Assignments a({slot(20, 1, 0, 0), slot(21, 2), slot(22, 3), slot(23, -1, 0, 0)});
    // Removes slots whose instrument is 0 and whose entry is 1 or -1, here slots 0 and 3.
    a.ecs.clearAssignment(0, 1);
    EXPECT_EQ(a.ecs.Para2Cache(0).number, 20) << "nothing happens while \"On/Off\" is off";
    a.set->setParaVal(0, ECS2_c::pOnOff, 1);
    a.ecs.clearAssignment(0, 1);
    EXPECT_EQ(a.ecs.Para2Cache(0).number, 21);
    EXPECT_EQ(a.ecs.Para2Cache(1).number, 22);
    EXPECT_EQ(a.ecs.Para2Cache(2).mode, 0) << "both signs of the pair went";
    EXPECT_EQ(a.ecs.Para2Cache(ECS2_c::Slots - 1).mode, 0);
    // Matching reads what was last acquired, so the moved slots are published before matching.
    a.ecs.acquire();
    EXPECT_EQ(matchedSlots(a.ecs, 0, 21, 0), (std::vector<int>{0})) << "the audio side reads the moved slots";
}

TEST(ControllerLearning, ClearModeRemovesTheTouchedEntry) {
    Assignments a({slot(20, 1, 0, 2), slot(21, 2, 0, 2)});
    // Clear mode also counts as learning. Touching an entry removes its slot at once, without any
    // controller.
    a.ecs.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeClear);
    EXPECT_TRUE(a.ecs.isLearning());
    a.ecs.setEditIdx(2, 1);
    EXPECT_EQ(a.ecs.Para2Cache(0).number, 21);
    EXPECT_EQ(a.ecs.Para2Cache(1).mode, 0);
    a.ecs.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    a.ecs.setEditIdx(2, 5);
    a.ecs.processCC(0, 30, 1);
    // After the removal slot 1 is free again, so the new assignment lands there.
    EXPECT_EQ(a.ecs.Para2Cache(1).number, 30) << "learning again after clearing assigns";
}

TEST(ControllerModes, QuestionsDecideClearAllAndFactory) {
    struct Case {
        int mode;
        const char* answer;
        std::vector<int> numbers;  // of slots 0 and 1 afterwards, -1 free
        const char* title;
    };
    // Slot 0 holds 20 before each case, and slot 1 is free. "Yes" applies the question: Clear All
    // empties the table, and Restore Factory loads the two entries from setFactory. "No" leaves
    // the table as it was.
    const Case cases[] = {
        {ECS2_c::ModeClearAll, "Yes", {-1, -1}, "Clear ECS"},
        {ECS2_c::ModeClearAll, "No", {20, -1}, "Clear ECS"},
        {ECS2_c::ModeRestoreFactory, "Yes", {60, 61}, "Restore Factory ECS"},
        {ECS2_c::ModeRestoreFactory, "No", {20, -1}, "Restore Factory ECS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.answer);
        ScriptedResponder_c script;
        ScopedResponder_c use(script);
        Assignments a({slot(20, 1)});
        a.ecs.setFactory(0, slot(60, 7));
        a.ecs.setFactory(1, slot(61, 8));
        // Queued before the mode change, because the question is put while the mode is being set.
        script.pressButton(c.answer);
        a.ecs.setParaVal(0, ECS2_c::pMode, c.mode);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].heading, c.title);
        for (int s = 0; s < 2; ++s) {
            const CCAss_c r = a.ecs.Para2Cache(s);
            // A free slot counts as -1, so each case compares one number per slot.
            EXPECT_EQ(r.mode == 0 ? -1 : r.number, c.numbers[s]) << s;
        }
        // Whatever the answer, the mode falls back to Off and learning ends.
        EXPECT_EQ(a.ecs.getParaVal(0, ECS2_c::pMode), ECS2_c::ModeOff);
        EXPECT_FALSE(a.ecs.isLearning());
    }
}

TEST(ControllerModes, StoredAssignmentsComeBackAndLearningEnds) {
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    // Shares its stored table with every other Assignments, because all of them use the same name.
    Assignments first({slot(20, 1), ranged(3, 9, 0.1f, 0.7f)});
    first.ecs.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    first.ecs.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeOff);  // stores
    Assignments second;
    second.ecs.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    // Recalling while the mode is Learn ends learning and sets the mode back to Off.
    EXPECT_TRUE(second.ecs.recall());
    EXPECT_FALSE(second.ecs.isLearning());
    EXPECT_EQ(second.ecs.getParaVal(0, ECS2_c::pMode), ECS2_c::ModeOff);
    EXPECT_EQ(second.ecs.Para2Cache(0).number, 20);
    const CCAss_c r = second.ecs.Para2Cache(1);
    EXPECT_EQ(r.minCC, 3);
    EXPECT_EQ(r.highCC, 9);
    EXPECT_FLOAT_EQ(r.maxPar, 0.7f);
    second.ecs.acquire();
    // 9 is the top of the recalled range 3..9, so it maps to maxPar, 0.7.
    EXPECT_FLOAT_EQ(second.ecs.requestFl01(1, 9), 0.7f) << "recalled slots are published";
}

// Two instances each hold their own copy of the assignments: what one
// stores is what it changed since it last read the table, made to the
// table as stored now, so what the other stored meanwhile stays; storing
// with nothing changed writes nothing. Clearing all replaces the table.
TEST(ControllerModes, TwoInstancesKeepEachOthersAssignments) {
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    const char* const prefix = "QDVMergeTest";
    // Attaches a set and recalls, so both instances start from the table stored just before.
    const auto instance = [](ECS2_c& ecs) {
        ParaSet_c* set = nullptr;
        ecs.getParaSetPtr(&set, 1);
        ecs.recall();
    };
    // The same prefix, so the two instances store to and recall from one table.
    ECS2_c first(prefix), second(prefix);
    ParaSet_c* firstSet = nullptr;
    ParaSet_c* secondSet = nullptr;
    first.getParaSetPtr(&firstSet, 1);
    second.getParaSetPtr(&secondSet, 1);
    // The table stored before either looked: two assignments.
    first.Cache2Para(0, slot(20, 1));
    first.Cache2Para(1, slot(21, 2));
    ASSERT_TRUE(first.store());
    instance(first);
    instance(second);

    // The first learns controller 30 for entry 3; the second, still on the
    // old table, takes entry 1's assignment away and learns 31 for entry 4.
    first.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    // Instrument 0, entry 3: controller 30 is learned for it on the next message.
    first.setEditIdx(0, 3);
    first.processCC(0, 30, 64);
    first.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeOff);
    // Clear mode on entry 1 removes the slot holding controller 20 from the second instance's
    // copy.
    second.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeClear);
    second.setEditIdx(0, 1);
    second.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    second.setEditIdx(0, 4);
    second.processCC(0, 31, 64);
    second.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeOff);

    // A fresh reader with the same prefix lists the numbers of the occupied slots, in slot order.
    const auto stored = [prefix] {
        ECS2_c reader(prefix);
        ParaSet_c* set = nullptr;
        reader.getParaSetPtr(&set, 1);
        EXPECT_TRUE(reader.recall());
        std::vector<int> numbers;
        for (int s = 0; s < ECS2_c::Slots; ++s)
            if (reader.Para2Cache(s).mode != 0)
                numbers.push_back(reader.Para2Cache(s).number);
        return numbers;
    };
    // 20 is gone because the second instance cleared it, 21 stays, 30 comes from the first and 31
    // from the second.
    EXPECT_EQ(stored(), (std::vector<int>{21, 30, 31}));

    // Stored again with nothing changed since (Off, Save): nothing of the
    // first's older table comes back.
    first.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeOff);
    first.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeSave);
    EXPECT_EQ(stored(), (std::vector<int>{21, 30, 31}));

    // "Clear All" answered "Yes" empties the table whole.
    script.pressButton("Yes");
    second.setParaVal(0, ECS2_c::pMode, ECS2_c::ModeClearAll);
    EXPECT_EQ(stored(), std::vector<int>());
}

// ---------------------------------------------------------------------------
// NRPN decoding

TEST(NRPNDecoding, AddressThenDataEntries) {
    // at is an offset from 10000 ms. decode rewrites controller and value in place: when it
    // returns true they hold the NRPN number and the data, otherwise they are left unchanged.
    struct Step {
        int64_t at;
        int controller, value;
        bool complete;
        int number, result;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Coarse then fine: 8·128 + 0 = 1024, and the fine entry 5 after coarse 100 gives 100·128 + 5
    // = 12805. An address 1000 ms old is too old, while one 999 ms old is still decoded. Once a
    // data entry has been decoded, the address lasts even 5000 ms later.
    const Case cases[] = {
        {"coarse then fine",
         {{0, 99, 8, false, 99, 8}, {0, 98, 0, false, 98, 0}, {0, 6, 100, true, 1024, 100},
          {0, 38, 5, true, 1024, 12805}}},
        {"a stale address is not decoded",
         {{0, 99, 8, false, 99, 8}, {0, 98, 1, false, 98, 1}, {1000, 6, 100, false, 6, 100}}},
        {"an address just in time", {{0, 99, 0, false, 99, 0}, {0, 98, 5, false, 98, 5}, {999, 6, 1, true, 5, 1}}},
        {"after a data entry the address lasts",
         {{0, 99, 0, false, 99, 0}, {0, 98, 5, false, 98, 5}, {10, 6, 1, true, 5, 1}, {5000, 6, 2, true, 5, 2}}},
        {"half an address", {{0, 99, 8, false, 99, 8}, {0, 6, 1, false, 6, 1}}},
        {"other controllers", {{0, 99, 8, false, 99, 8}, {0, 98, 0, false, 98, 0}, {0, 7, 1, false, 7, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NRPN_c nrpn;
        nrpn.setClock(fakeClock);
        for (const Step& s : c.steps) {
            gNow = 10000 + s.at;
            int controller = s.controller;
            int value = s.value;
            // Channel 3 is used throughout, so each case relies only on that channel's own
            // address.
            EXPECT_EQ(nrpn.decode(3, controller, value), s.complete) << s.controller;
            EXPECT_EQ(controller, s.number);
            EXPECT_EQ(value, s.result);
        }
    }
}

TEST(NRPNDecoding, ChannelsKeepTheirOwnAddress) {
    NRPN_c nrpn;
    // No clock is given here, and all the messages come at once.
    int controller = 99, value = 1;
    nrpn.decode(0, controller, value);
    controller = 98, value = 1;
    nrpn.decode(0, controller, value);
    controller = 6, value = 9;
    // Channels 1 and 16 have no address of their own, so the data entry passes through undecoded.
    // Channel 0 decodes 1·128 + 1 = 129.
    EXPECT_FALSE(nrpn.decode(1, controller, value));
    EXPECT_FALSE(nrpn.decode(16, controller, value));
    EXPECT_TRUE(nrpn.decode(0, controller, value));
    EXPECT_EQ(controller, 129);
}

} // namespace
