#include "Source/Synth/CmdBuffer_c.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A code with no special treatment in the ring.
constexpr uint8_t kPlainCode = 84;

HoldData_c rec(uint8_t code, int instrument = 0, int value = 0) {
    return HoldData_c(code, instrument, value);
}

// Everything the ring hands out, in order, until it is empty.
std::vector<HoldData_c> drain(CmdBuffer_c& ring) {
    std::vector<HoldData_c> out;
    HoldData_c r;
    while (ring.unholdEvent(&r))
        out.push_back(r);
    return out;
}

// Queues a copy of record.
bool hold(CmdBuffer_c& ring, HoldData_c record, tHD_RemoveDouble mode) {
    return ring.holdEvent(&record, mode);
}

std::vector<int> values(const std::vector<HoldData_c>& records) {
    std::vector<int> v;
    for (const HoldData_c& r : records)
        v.push_back(r.value);
    return v;
}

class CmdBufferTest : public testing::Test {
protected:
    CmdBuffer_c ring{640};
};

TEST(HoldDataTest, NewRecordIsZeroAndThirtyTwoBytes) {
    HoldData_c r;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.instrument, 0);
    EXPECT_EQ(r.first, 0u);
    EXPECT_EQ(r.midi[3], 0);
    EXPECT_EQ(sizeof(HoldData_c), 32u);
}

TEST(HoldDataTest, Equality) {
    HoldData_c a = rec(kPlainCode, 3, 7);
    a.midi[0] = 0x90;
    HoldData_c b = a;
    EXPECT_TRUE(a == b);
    b.midi[2] = 1;
    EXPECT_FALSE(a == b);
    b = a;
    b.second = 5;
    EXPECT_FALSE(a == b);
    b = a;
    b.spare = 1;
    EXPECT_FALSE(a == b);
    // Host program changes are all one command, whatever their value.
    EXPECT_TRUE(rec(ToEditor::HostProgram, 0, 3) == rec(ToEditor::HostProgram, 9, 4));
    EXPECT_FALSE(rec(ToEditor::HostProgram) == rec(ToEditor::InsProgram));
}

TEST_F(CmdBufferTest, HoldsCapacityLessOneAndRefusesTheNext) {
    for (int i = 0; i < 639; ++i)
        ASSERT_TRUE(hold(ring, rec(kPlainCode, 0, i), HD_Append)) << i;
    HoldData_c last = rec(kPlainCode, 0, 639);
    EXPECT_FALSE(ring.holdEvent(&last, HD_Append));
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 639u);
    for (int i = 0; i < 639; ++i)
        EXPECT_EQ(taken[i].value, i);
    // Taking one makes room for exactly one.
    EXPECT_TRUE(ring.holdEvent(&last, HD_Append));
}

TEST_F(CmdBufferTest, RefusesBadInput) {
    HoldData_c empty;
    HoldData_c good = rec(kPlainCode);
    EXPECT_FALSE(ring.holdEvent(nullptr, HD_Append));
    EXPECT_FALSE(ring.holdEvent(&empty, HD_Append));
    EXPECT_FALSE(ring.holdEvent(&good, static_cast<tHD_RemoveDouble>(3)));
    EXPECT_FALSE(ring.holdEvent(&good, static_cast<tHD_RemoveDouble>(-1)));
    EXPECT_FALSE(ring.unholdEvent(nullptr));
    EXPECT_EQ(ring.getQueuedSlots(), 0);
}

TEST_F(CmdBufferTest, EmptyRingYieldsNothing) {
    HoldData_c out = rec(1, 2, 3);
    EXPECT_FALSE(ring.unholdEvent(&out));
    EXPECT_EQ(out.code, 1);  // untouched
    ASSERT_TRUE(hold(ring, rec(kPlainCode), HD_Append));
    EXPECT_TRUE(ring.unholdEvent(&out));
    EXPECT_FALSE(ring.unholdEvent(&out));
}

TEST(CmdBufferMissingTest, AMissingRingAcceptsAndYieldsNothing) {
    for (int capacity : {0, 1, -5}) {
        CmdBuffer_c ring(capacity);
        HoldData_c r = rec(kPlainCode);
        EXPECT_FALSE(ring.isValid());
        EXPECT_FALSE(ring.holdEvent(&r, HD_Append));
        EXPECT_FALSE(ring.unholdEvent(&r));
        EXPECT_FALSE(ring.isThere(&r));
        ring.remove(&r);
        ring.resetMIDI();
    }
}

TEST_F(CmdBufferTest, RecordsComeOutWholeAndInOrderAcrossTheWrap) {
    // Walk the indexes round the ring several times.
    int expect = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 300; ++i) {
            HoldData_c r = rec(kPlainCode, i % 435, (round * 300 + i) % 30000);
            r.first = 0x1122334455667788ull + static_cast<uint64_t>(i);
            r.second = ~r.first;
            r.midi[0] = 0x90;
            r.midi[1] = static_cast<uint8_t>(i);
            r.midi[2] = 100;
            ASSERT_TRUE(ring.holdEvent(&r, HD_Append));
        }
        for (const HoldData_c& r : drain(ring)) {
            const int i = expect % 300;
            EXPECT_EQ(r.value, expect % 30000);
            EXPECT_EQ(r.instrument, i % 435);
            EXPECT_EQ(r.first, 0x1122334455667788ull + static_cast<uint64_t>(i));
            EXPECT_EQ(r.second, ~r.first);
            EXPECT_EQ(r.midi[1], static_cast<uint8_t>(i));
            ++expect;
        }
    }
    EXPECT_EQ(expect, 1500);
}

TEST_F(CmdBufferTest, ModeOneKeepsTheQueuedCopy) {
    ASSERT_TRUE(hold(ring, rec(ToEditor::MidiProgram, 1, 5), HD_Append));  // oldest
    ASSERT_TRUE(hold(ring, rec(ToEditor::MidiProgram, 2, 5), HD_Append));
    HoldData_c again = rec(ToEditor::MidiProgram, 1, 5);
    EXPECT_TRUE(ring.holdEvent(&again, HD_KeepDouble));
    HoldData_c fresh = rec(ToEditor::MidiProgram, 3, 5);
    EXPECT_TRUE(ring.holdEvent(&fresh, HD_KeepDouble));
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].instrument, 1);
    EXPECT_EQ(taken[1].instrument, 2);
    EXPECT_EQ(taken[2].instrument, 3);
}

TEST_F(CmdBufferTest, ModeZeroLeavesOneCopyAtTheEnd) {
    const HoldData_c meter = rec(ToEditor::Meter, 4, 9);
    for (int v : {1, 2}) hold(ring, rec(kPlainCode, 0, v), HD_Append);
    ring.holdEvent(&meter, HD_Append);
    hold(ring, rec(kPlainCode, 0, 3), HD_Append);
    ring.holdEvent(&meter, HD_Append);
    hold(ring, rec(kPlainCode, 0, 4), HD_Append);
    EXPECT_TRUE(ring.holdEvent(&meter, HD_RemoveDouble));

    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(values(taken), (std::vector<int>{1, 2, 3, 4, 9}));
    EXPECT_TRUE(taken.back() == meter);
}

TEST_F(CmdBufferTest, ModeZeroKeepsOnlyTheNewestProgramChange) {
    hold(ring, rec(ToEditor::HostProgram, 0, 3), HD_RemoveDouble);
    hold(ring, rec(ToEditor::InsProgram, 0, 1), HD_Append);
    hold(ring, rec(ToEditor::HostProgram, 0, 4), HD_RemoveDouble);
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].code, ToEditor::InsProgram);
    EXPECT_EQ(taken[1].code, ToEditor::HostProgram);
    EXPECT_EQ(taken[1].value, 4);
}

TEST_F(CmdBufferTest, ModeZeroOnAFullRingKeepsTheQueuedCopy) {
    for (int i = 0; i < 638; ++i)
        hold(ring, rec(kPlainCode, 0, i), HD_Append);
    const HoldData_c meter = rec(ToEditor::Meter, 1, 1);
    ASSERT_TRUE(ring.holdEvent(&meter, HD_Append));  // the ring is full now
    EXPECT_TRUE(ring.holdEvent(&meter, HD_RemoveDouble));
    EXPECT_FALSE(hold(ring, rec(ToEditor::Meter, 2, 2), HD_RemoveDouble));
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 639u);
    EXPECT_TRUE(taken.back() == meter);
}

// Mode 0 posts of equal records while nothing drains: however many there
// are, they hold one slot, the newest values are the ones taken out, and
// the ring keeps room for everything else.
struct RepeatCase {
    const char* what;
    HoldData_c repeated;  // posted with values 0, 1, ... where values differ
    bool valuesDiffer;    // 'I' records are all equal whatever their value
};

class ModeZeroRepeats : public CmdBufferTest, public testing::WithParamInterface<RepeatCase> {};

TEST_P(ModeZeroRepeats, HoldOneSlotAndLeaveRoomForOthers) {
    const RepeatCase& c = GetParam();
    hold(ring, rec(kPlainCode, 0, 1), HD_Append);
    for (int i = 0; i < 700; ++i) {
        HoldData_c r = c.repeated;
        if (c.valuesDiffer)
            r.value = static_cast<int16_t>(i);
        ASSERT_TRUE(ring.holdEvent(&r, HD_RemoveDouble)) << c.what << " post " << i;
    }
    EXPECT_EQ(ring.getQueuedSlots(), 2) << c.what;
    // A program change after them still goes in.
    EXPECT_TRUE(hold(ring, rec(ToEditor::MidiProgram, 3, 5), HD_Append)) << c.what;
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 3u) << c.what;
    EXPECT_EQ(taken[0].code, kPlainCode);
    EXPECT_EQ(taken[1].code, c.repeated.code);
    EXPECT_EQ(taken[1].value, c.valuesDiffer ? 699 : c.repeated.value) << c.what << ": the newest values run";
    EXPECT_EQ(taken[2].code, ToEditor::MidiProgram);
}

INSTANTIATE_TEST_SUITE_P(Rings, ModeZeroRepeats,
                         testing::Values(RepeatCase{"meter", rec(ToEditor::Meter, 4, 9), false},
                                         RepeatCase{"program change", rec(ToEditor::HostProgram, 2, 0), true}),
                         [](const auto& param) { return param.index == 0 ? std::string("Meter") : "ProgramChange"; });

TEST_F(CmdBufferTest, ModeZeroOnAFullRingRunsTheNewestProgramChange) {
    hold(ring, rec(ToEditor::HostProgram, 1, 3), HD_Append);
    for (int i = 0; i < 638; ++i)
        ASSERT_TRUE(hold(ring, rec(kPlainCode, 0, i), HD_Append));
    // Full: the queued program change goes and the new one takes its slot
    // at the end.
    EXPECT_TRUE(hold(ring, rec(ToEditor::HostProgram, 1, 4), HD_RemoveDouble));
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 639u);
    EXPECT_EQ(taken[0].code, kPlainCode) << "the stale program must not run";
    EXPECT_EQ(taken.back().code, ToEditor::HostProgram);
    EXPECT_EQ(taken.back().value, 4);
}

// Mode 0 posts of several distinct records, interleaved, while nothing
// drains (two meters of two parts, updated in turn): each holds one slot,
// the newest values run, in the order of their last posts, and records
// queued between them keep their place.
TEST_F(CmdBufferTest, ModeZeroKeepsOneSlotPerRecordHoweverTheyInterleave) {
    struct Meter {
        int part;
        int parameter;
    };
    const Meter meters[] = {{4, 9}, {7, 2}, {4, 10}};
    hold(ring, rec(kPlainCode, 0, 1), HD_Append);
    for (int i = 0; i < 1000; ++i) {
        const Meter& m = meters[i % 3];
        // A meter's record carries its part and the address of its level,
        // the same for every post of one meter.
        HoldData_c r = rec(ToEditor::Meter, m.part, m.parameter);
        r.second = static_cast<uint64_t>(0x1000 + m.part * 100 + m.parameter);
        ASSERT_TRUE(ring.holdEvent(&r, HD_RemoveDouble)) << "post " << i;
        if (i == 500)
            hold(ring, rec(kPlainCode, 0, 2), HD_Append);
    }
    EXPECT_EQ(ring.getQueuedSlots(), 5);
    // The program change after them is queued and comes out last.
    EXPECT_TRUE(hold(ring, rec(ToEditor::MidiProgram, 3, 5), HD_Append));
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 6u);
    EXPECT_EQ(taken[0].code, kPlainCode);
    EXPECT_EQ(taken[1].code, kPlainCode);
    EXPECT_EQ(taken[1].value, 2);
    // Posts 997, 998, 999 were the last of each meter: meters 1, 2, 0.
    for (int k = 0; k < 3; ++k) {
        const Meter& m = meters[(997 + k) % 3];
        EXPECT_EQ(taken[2 + k].code, ToEditor::Meter);
        EXPECT_EQ(taken[2 + k].instrument, m.part) << k;
        EXPECT_EQ(taken[2 + k].value, m.parameter) << k;
    }
    EXPECT_EQ(taken[5].code, ToEditor::MidiProgram);
    EXPECT_EQ(ring.getQueuedSlots(), 0);
}

TEST_F(CmdBufferTest, ModeZeroNeverReportsARecordThatIsNotQueued) {
    for (int i = 0; i < 639; ++i)
        ASSERT_TRUE(hold(ring, rec(kPlainCode, 0, i), HD_Append));
    EXPECT_FALSE(hold(ring, rec(ToEditor::HostProgram, 1, 4), HD_RemoveDouble)) << "no equal record and no room";
    EXPECT_FALSE(hold(ring, rec(ToEditor::Meter, 2, 2), HD_RemoveDouble));
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 639u);
    for (const HoldData_c& r : taken)
        EXPECT_EQ(r.code, kPlainCode);
}

TEST_F(CmdBufferTest, RemoveAndIsThere) {
    for (int v : {1, 2, 1, 3, 1})
        hold(ring, rec(kPlainCode, 0, v), HD_Append);
    const HoldData_c one = rec(kPlainCode, 0, 1);
    EXPECT_TRUE(ring.isThere(&one));
    ring.remove(&one);
    EXPECT_FALSE(ring.isThere(&one));
    EXPECT_EQ(values(drain(ring)), (std::vector<int>{2, 3}));
}

TEST_F(CmdBufferTest, ResetMidiNeutralisesOnlyEditorNotes) {
    auto note = [](uint8_t code, uint8_t key) {
        HoldData_c r(code, 0, 0);
        r.midi[0] = 0x90;
        r.midi[1] = key;
        r.midi[2] = 100;
        return r;
    };
    hold(ring, note(ToAudio::EditorNote, 36), HD_Append);
    hold(ring, note(ToAudio::EditorNoteUnfiltered, 37), HD_Append);
    hold(ring, rec(ToAudio::AllNotesOff, ToAudio::AllInstruments), HD_Append);
    hold(ring, note(ToAudio::EditorNote, 38), HD_Append);
    ring.resetMIDI();
    const auto taken = drain(ring);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].code, ToAudio::EditorNoteUnfiltered);
    EXPECT_EQ(taken[0].midi[1], 37);
    EXPECT_EQ(taken[1].code, ToAudio::AllNotesOff);
    // Later notes are not affected.
    hold(ring, note(ToAudio::EditorNote, 40), HD_Append);
    EXPECT_EQ(drain(ring).size(), 1u);
}

TEST_F(CmdBufferTest, CancelledSlotsFreeUpOnceTaken) {
    // Fill, cancel everything, take nothing out: the slots come back.
    for (int i = 0; i < 639; ++i)
        hold(ring, rec(ToAudio::EditorNote, 0, i), HD_Append);
    ring.resetMIDI();
    HoldData_c out;
    EXPECT_FALSE(ring.unholdEvent(&out));
    EXPECT_EQ(ring.getQueuedSlots(), 0);
    for (int i = 0; i < 639; ++i)
        ASSERT_TRUE(hold(ring, rec(kPlainCode, 0, i), HD_Append));
}

TEST_F(CmdBufferTest, RealtimeInsertBehavesLikeTheOrdinaryOneWhenUncontended) {
    HoldData_c a = rec(static_cast<uint8_t>(EditorCmd::ModWheel), 0, 64);
    EXPECT_TRUE(ring.holdEventRT(&a, HD_RemoveDouble));
    EXPECT_TRUE(ring.holdEventRT(&a, HD_RemoveDouble));
    EXPECT_TRUE(ring.holdEventRT(&a, HD_KeepDouble));
    EXPECT_EQ(drain(ring).size(), 1u);
}

// A ring destroyed with text records still queued frees their texts (the
// leak checker of the sanitizer build watches this).
TEST(CmdBufferTextTest, QueuedTextsAreFreedWithTheRing) {
    CmdBuffer_c ring(8);
    HoldData_c r(ToEditor::Text, 0, 0);
    r.setFirstPtr(HoldData_c::makeText("Unknown block"));
    ASSERT_NE(r.firstPtr(), nullptr);
    ASSERT_TRUE(ring.holdEvent(&r, HD_RemoveDouble));
}

TEST(CmdBufferTextTest, ARefusedTextStaysWithTheSender) {
    CmdBuffer_c ring(2);  // room for one record
    HoldData_c a(ToEditor::Text, 0, 0);
    a.setFirstPtr(HoldData_c::makeText("first"));
    ASSERT_TRUE(ring.holdEvent(&a, HD_Append));
    HoldData_c b(ToEditor::Text, 0, 0);
    b.setFirstPtr(HoldData_c::makeText("second"));
    ASSERT_FALSE(ring.holdEvent(&b, HD_Append));
    HoldData_c::freeText(b.firstPtr());  // the sender's duty on refusal
    HoldData_c out;
    ASSERT_TRUE(ring.unholdEvent(&out));
    EXPECT_STREQ(static_cast<char*>(out.firstPtr()), "first");
    HoldData_c::freeText(out.firstPtr());  // the executor's duty
}

TEST(CmdBufferTextTest, TextInsertFreesWhatItCannotQueue) {
    CmdBuffer_c ring(2);
    HoldData_c a(ToEditor::Text, 0, 0);
    a.setFirstPtr(HoldData_c::makeText("kept"));
    ASSERT_TRUE(ring.holdTextEvent(&a, HD_RemoveDouble));
    EXPECT_NE(a.first, 0u);  // the ring owns it now
    // The same record again is already queued: nothing to free.
    EXPECT_TRUE(ring.holdTextEvent(&a, HD_KeepDouble));
    HoldData_c b(ToEditor::Text, 0, 0);
    b.setFirstPtr(HoldData_c::makeText("refused"));
    EXPECT_FALSE(ring.holdTextEvent(&b, HD_Append));  // full: freed, not leaked
    EXPECT_EQ(b.first, 0u);
    HoldData_c out;
    ASSERT_TRUE(ring.unholdEvent(&out));
    EXPECT_STREQ(static_cast<char*>(out.firstPtr()), "kept");
    HoldData_c::freeText(out.firstPtr());
}

} // namespace
