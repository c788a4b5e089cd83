// The parameter directory: names at the host boundaries, what an entry of
// the edited instrument (set -1) means on every read and write path, layer
// selectors, read-only, skipped and preset ids, value copies, associate
// lists, global displays and the framework's follow-up of its global parts.

#include "Source/Synth/tests/DirectoryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dirtest;

namespace {

// Every test starts from an opened engine with its directory filled and a recording editor
// attached, so editor refreshes land in editor.dirtyIds and editor.dirtyAll.
class Directory : public ::testing::Test {
protected:
    Directory() {
        engine.openWithDirectory();
        engine.setSynthEditor(&editor);
    }
    // The editor is declared after the engine and is destroyed first. Detaching it here, in the
    // destructor body, runs before either member is destroyed.
    ~Directory() override { engine.setSynthEditor(nullptr); }

    std::string name(int index) {
        char text[64];
        // Filled with 'x' first, so an empty name passes only if the call itself writes the
        // terminator at text[0].
        std::memset(text, 'x', sizeof text);
        engine.getParameterName(index, text);
        return text;
    }
    // Every record queued in a ring, oldest first.
    static std::vector<HoldData_c> drain(CmdBuffer_c& ring) {
        std::vector<HoldData_c> out;
        HoldData_c r;
        // unholdEvent returns false once the ring is empty. Tests drain a ring before acting, so
        // only the records of the action are counted.
        while (ring.unholdEvent(&r))
            out.push_back(r);
        return out;
    }

    // Declared first, so it is built before the engine and outlives it.
    synthtest::FakeHost host;
    DirEngine engine;
    synthtest::RecordingEditor editor;
};

// ---------------------------------------------------------------------------
// Names and boundaries

TEST_F(Directory, NamesAtTheVisibleHiddenAndReservedBoundaries) {
    struct Case {
        int index;
        const char* want;
    };
    // Entries below kVisible have names, kVisible up to kCapacity - 1 read "hidden", and kCapacity
    // up to kStride - 1 and negative indices read "reserved". Each block of kStride entries
    // repeats the names of block 0.
    const Case cases[] = {
        {kPadValue, "Pad Value"},
        {kVisible - 1, "Last Visible"},
        {kVisible, "hidden"},
        {kCapacity - 1, "hidden"},
        {kCapacity, "reserved"},
        {kStride - 1, "reserved"},
        {kStride + kLayered, "Layered"},  // every block names the same entries
        {3 * kStride + kVisible, "hidden"},
        {kNameless, ""},
        {-1, "reserved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(name(c.index), c.want);
    }
}

TEST_F(Directory, LongNamesAreCutForTheHost) {
    engine.getEPASTable().getEntry(kNameless)->set(kNameless, "A name much longer than any host field", true, -1, 0,
                                                   &engine.pads[0], 1, false);
    // 23 characters of the name reach the host.
    EXPECT_EQ(name(kNameless), std::string("A name much longer than any host field").substr(0, 23));
}

TEST(DirectoryUnopened, NamesLabelsAndReadsOfAnEngineThatCannotOpen) {
    synthtest::FakeHost host;
    synthtest::EngineCounts counts;
    counts.visible = 30;  // more visible entries than the directory holds
    counts.capacity = 20;
    // Thirty visible entries against a capacity of 20 leave the engine unopened. Every read then
    // gives a placeholder instead of failing.
    synthtest::TestEngine engine(counts);
    char text[64];
    engine.getParameterName(0, text);
    EXPECT_STREQ(text, "uninitialized");
    engine.getParameterLabel(0, text);
    EXPECT_STREQ(text, "---");
    EXPECT_EQ(engine.getParameter(0), 0.0f);
    EXPECT_EQ(engine.getGroupType(0), -1);
    modtest::NumberModule dummy;
    // The outputs are preset to other values, so the checks show that a failed lookup writes null
    // and -1 into them.
    Part_c* part = &dummy;
    int parameter = 5;
    int set = 5;
    EXPECT_FALSE(engine.getPartParaIdx(0, &part, &parameter, &set));
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(parameter, -1);
    EXPECT_EQ(set, -1);
    engine.setParameter(0, 0.5f);  // ignored, no crash
}

TEST_F(Directory, NameOpensAnEngineTheHostDidNotOpen) {
    synthtest::TestEngine fresh;
    EXPECT_FALSE(fresh.isOpen());
    char text[64];
    fresh.getParameterName(3, text);
    EXPECT_TRUE(fresh.isOpen());
    // Asking for a name opens the engine, but entry 3 holds no name.
    EXPECT_STREQ(text, "");  // open, but the entry was never filled
}

TEST_F(Directory, UnresolvedIdsGiveNeutralValues) {
    for (int id : {int{kUnset}, int{kCapacity}, -1, 5000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(engine.getParaPtr(id), nullptr);
        if (id == 5000)
            continue;  // a host index: block 50, entry 0
        // Across these checks the parameter values start at 10 times their index: 10 for parameter
        // 1, 50 for 5, 70 for 7, 40 for 4.
        EXPECT_EQ(engine.getParaVal(id), 0);
        EXPECT_EQ(engine.getParaType(id), ParaType_t::None);
        EXPECT_EQ(engine.getParaEnuValPtr(id), nullptr);
        EXPECT_EQ(engine.getParaDef(id), 0.0f);
        EXPECT_EQ(engine.getParameterKx(id), 0.0f);
        char label[32];
        engine.getParameterLabel(id, label);
        EXPECT_STREQ(label, "-");
        engine.getParameterDisplay(id, label);
        EXPECT_STREQ(label, "-");
        EXPECT_FALSE(engine.isParameterReadOnly(id));
    }
    // Only an entry that resolves has a group type, and kFixed2 resolves to none.
    EXPECT_EQ(engine.getGroupType(kCapacity), -1);
    EXPECT_EQ(engine.getGroupType(kPadValue), 3);
    EXPECT_EQ(engine.getGroupType(kFixed2), -1);
}

TEST_F(Directory, AnEntryIsValidOnlyWhenItsIdMatchesItsPosition) {
    // Entry 13 filled with id 12 stands nowhere.
    engine.getEPASTable().getEntry(kUnset)->set(kSkipped, "Misplaced", true, -1, 0, &engine.pads[0], 1, false);
    EXPECT_EQ(engine.getParaPtr(kUnset), nullptr);
    // The write goes nowhere, so parameter 1 of instrument 0 keeps its starting value of 10.
    engine.setParameter(kUnset, 0.5f);
    EXPECT_EQ(engine.value(0, 1), 10);
}

// ---------------------------------------------------------------------------
// Set -1: the edited instrument, by path

TEST_F(Directory, EditedInstrumentEntryOnEachReadPath) {
    // Parameter 1 is set to a different value in each instrument, so every read below shows which
    // instrument it used.
    for (int s = 0; s < 4; ++s)
        engine.setValue(s, 1, 100 * (s + 1));  // 100, 200, 300, 400
    engine.setEditIns(2);

    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    ASSERT_TRUE(engine.getPartParaIdx(kPadValue, &part, &parameter, &set));
    EXPECT_EQ(part, &engine.pads[0]);
    EXPECT_EQ(parameter, 1);
    EXPECT_EQ(set, 2);
    // Values run 0..1000, so 300 reads as 0.3 through getParameterKx. The host read getParameter
    // uses instrument 0 and gives 100 / 1000 = 0.1.
    EXPECT_EQ(engine.getParaVal(kPadValue), 300);            // editor reads: edited instrument
    EXPECT_FLOAT_EQ(engine.getParameterKx(kPadValue), 0.3f);  // the same
    EXPECT_FLOAT_EQ(engine.getParameter(kPadValue), 0.1f);    // host read: instrument 0
    EXPECT_FLOAT_EQ(engine.getParameter(kStride + kPadValue), 0.0f);  // only block 0 reads
    EXPECT_FLOAT_EQ(engine.getParaFl(3 * kStride + kPadValue), 400.0f);  // by block
    // Block 9 is clamped to the last block, 3, and so reads instrument 3's 400.
    EXPECT_FLOAT_EQ(engine.getParaFl(9 * kStride + kPadValue), 400.0f);  // block clamped
    char text[32];
    engine.getParameterDisplay(kStride + kPadValue, text);
    EXPECT_STREQ(text, "200");

    // A fixed set ignores both the edited instrument and the block.
    engine.setValue(2, 2, 777);
    EXPECT_EQ(engine.getParaVal(kFixed2), 777);
    EXPECT_FLOAT_EQ(engine.getParaFl(kFixed2), 777.0f);
}

TEST_F(Directory, EditedInstrumentEntryOnEachWritePath) {
    engine.setEditIns(1);
    struct Case {
        const char* path;
        int instrument;  // where the write must land
    };
    auto reset = [&] {
        for (int s = 0; s < 4; ++s)
            engine.setValue(s, 1, 0);
    };
    auto landed = [&] {
        std::vector<int> where;
        for (int s = 0; s < 4; ++s)
            if (engine.value(s, 1) != 0)
                where.push_back(s);
        return where;
    };

    // Each write starts from zero in all four instruments, so landed lists exactly the instrument
    // that took the write. 0.5 writes 500.
    reset();
    engine.setParameter(3 * kStride + kPadValue, 0.5f);  // host: the block picks
    EXPECT_EQ(landed(), std::vector<int>{3});
    EXPECT_EQ(engine.value(3, 1), 500);

    reset();
    engine.setParameter(kPadValue, 0.5f);  // block 0 is instrument 0, not the edited one
    EXPECT_EQ(landed(), std::vector<int>{0});

    reset();
    engine.setParameterAutomated(kPadValue, 0.5f);  // automation: the edited instrument
    EXPECT_EQ(landed(), std::vector<int>{1});

    reset();
    // setParameterIntern reaches a hidden entry and takes block 2. The plain host path
    // setParameter ignores hidden entries (see the test at 819).
    engine.setParameterIntern(kStride * 2 + kHidden, 0.5f);  // hidden entry, host path
    EXPECT_EQ(landed(), std::vector<int>{2});

    reset();
    engine.setParameterAutomated(kHidden, 0.5f);  // hidden entry: automation goes inside
    EXPECT_EQ(landed(), std::vector<int>{1});

    reset();
    // A controller write uses the set passed in, 3, and not the edited instrument.
    engine.CCsetParameterCore(kPadValue, &engine.pads[0], 3, 1, 0.5f, true);  // controller: the set given
    EXPECT_EQ(landed(), std::vector<int>{3});

    reset();
    engine.setParaVal(kPadValue, 123);  // plain value write: the edited instrument
    EXPECT_EQ(landed(), std::vector<int>{1});
}

TEST_F(Directory, HostWritesAboveTheVisibleEntriesAreIgnored) {
    engine.setParameter(kHidden, 0.5f);
    engine.setParameter(2 * kStride + kHidden, 0.5f);
    // Every instrument keeps its starting value of 10.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(engine.value(s, 1), 10);
}

TEST_F(Directory, SamplitudeWritesBeforeTheFirstBlockAreIgnored) {
    // With this host name detected, host writes are dropped until samples have been rendered.
    // After 256 samples the same write lands as 500.
    host.product = "Samplitude Pro";
    engine.detectHost();
    engine.setParameter(kPadValue, 0.5f);
    EXPECT_EQ(engine.value(0, 1), 10);
    engine.setSamplesRendered(256);
    engine.setParameter(kPadValue, 0.5f);
    EXPECT_EQ(engine.value(0, 1), 500);
}

TEST_F(Directory, SoloAutomationBypassesTheHostSurface) {
    // The host surface drops writes here (Samplitude before audio), so only
    // a write that goes inside arrives.
    host.product = "Samplitude";
    engine.detectHost();
    engine.setEditIns(2);
    // Move the solo entry below the visible count to show the bypass is by
    // target, not by id.
    engine.getEPASTable().getEntry(kNameless)->set(kNameless, "Solo", false, -1, 0, &engine.getSynGloIns(),
                                                   SynGloIns_c::pSolo, false);
    // 1.0 turns solo on for the edited instrument, 2. The pad write after it is dropped and stays
    // 10.
    engine.setParameterAutomated(kNameless, 1.0f);
    EXPECT_EQ(engine.getSynGloIns().getParaVal(2, SynGloIns_c::pSolo), 1);
    engine.setParameterAutomated(kPadValue, 0.5f);
    EXPECT_EQ(engine.value(2, 1), 10);
}

TEST_F(Directory, AutomationSelectsTheInstrumentOfAFixedEntry) {
    engine.setEditIns(0);
    // An entry fixed to set 2 writes there and also makes 2 the edited instrument.
    engine.setParameterAutomated(kFixed2, 0.5f);
    EXPECT_EQ(engine.value(2, 2), 500);
    EXPECT_EQ(engine.getEditIns(), 2);
    // A code of 1000 or more keeps the edited instrument.
    engine.getEPASTable().getEntry(kFixed2)->set(kFixed2, "Fixed 2", true, 1003, 0, &engine.pads[0], 2, false);
    engine.setParameterAutomated(kFixed2, 0.25f);
    EXPECT_EQ(engine.value(3, 2), 250);
    EXPECT_EQ(engine.getEditIns(), 2);
}

TEST_F(Directory, StepMovesByOneParameterStepAndClamps) {
    engine.setEditIns(1);
    engine.setValue(1, 1, 500);
    // One step is one unit of 0..1000: 500 goes to 501, then -3 gives 498. From 1000, +5 stays at
    // the top.
    engine.stepParameterAutomated(kPadValue, 1);
    EXPECT_EQ(engine.value(1, 1), 501);
    engine.stepParameterAutomated(kPadValue, -3);
    EXPECT_EQ(engine.value(1, 1), 498);
    engine.setValue(1, 1, 1000);
    engine.stepParameterAutomated(kPadValue, 5);
    EXPECT_EQ(engine.value(1, 1), 1000);
}

// ---------------------------------------------------------------------------
// Selectors and refused ids

TEST_F(Directory, LayerSelectorShiftsTheParameterIndex) {
    engine.setEditIns(1);
    // Parameter 3 of the edited instrument holds 2, which kLayered adds to its parameter 4, giving
    // 6. The write lands in 6 and 4 keeps 40.
    engine.setValue(1, 3, 2);  // layer 2 of the edited instrument
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    ASSERT_TRUE(engine.getPartParaIdx(kLayered, &part, &parameter, &set));
    EXPECT_EQ(parameter, 4 + 2);
    engine.setParameterAutomated(kLayered, 0.5f);
    EXPECT_EQ(engine.value(1, 6), 500);
    EXPECT_EQ(engine.value(1, 4), 40);

    // A selector without a selector entry adds nothing.
    engine.getEPASTable().setSelector(1, kUnset, 120);
    ASSERT_TRUE(engine.getPartParaIdx(kLayered, &part, &parameter, &set));
    EXPECT_EQ(parameter, 4);
}

TEST_F(Directory, ASelectorNamingItsOwnEntryEnds) {
    // Selector 2 names kLayered itself with stride 0, and kLayered is then filled to use selector
    // 2. The lookup must end instead of following the selector back to its own entry.
    engine.getEPASTable().setSelector(2, kLayered, 0);
    engine.getEPASTable().getEntry(kLayered)->set(kLayered, "Layered", true, -1, 2, &engine.pads[0], 4, false);
    EXPECT_NE(engine.getParaPtr(kLayered), nullptr);  // the chain stops; stride 0 adds nothing
    engine.setParameterAutomated(kLayered, 0.5f);
    EXPECT_EQ(engine.value(0, 4), 500);
}

TEST_F(Directory, ReadOnlySkippedAndPresetIdsAreNotWritten) {
    EXPECT_TRUE(engine.isParameterReadOnly(kReadOnly));
    // Each id is refused, so parameters 5 and 1 keep 50 and 10 and no control is refreshed.
    engine.setParameterIntern(kReadOnly, 0.9f);
    engine.setParameterIntern(kSkipped, 0.9f);
    engine.setParameterIntern(kPreset, 0.9f);
    EXPECT_EQ(engine.value(0, 5), 50);
    EXPECT_EQ(engine.value(0, 1), 10);
    EXPECT_TRUE(editor.dirtyIds.empty());
}

// ---------------------------------------------------------------------------
// Consequences of a write

TEST_F(Directory, HostWriteRecomputesServingInstancesCallsBackRefreshesAndEchoes) {
    // Caches are emptied and the audio ring drained first, so only the records of this write are
    // counted. Samples are marked as rendered because the echo is withheld before the first block
    // (see the test at 946).
    for (auto& p : engine.pads)
        p.caches.clear();
    engine.setSamplesRendered(512);
    drain(engine.getRingToRT());
    engine.setParameter(2 * kStride + kPadValue, 0.5f);

    // Only the instance serving instrument 2 recomputes.
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        if (s == 2) {
            ASSERT_EQ(engine.pads[s].caches.size(), 1u);
            EXPECT_EQ(engine.pads[s].caches[0].reason, CacheParameter);
            EXPECT_EQ(engine.pads[s].caches[0].set, 2);
            EXPECT_EQ(engine.pads[s].caches[0].parameter, 1);
        } else {
            EXPECT_TRUE(engine.pads[s].caches.empty());
        }
    }
    // The entry's callback runs once, with its parameter index 1.
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kPadValue, 1}}));
    EXPECT_EQ(editor.dirtyIds, std::vector<int>{kPadValue});
    const auto echo = drain(engine.getRingToRT());
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].code, ToAudio::ControllerEcho);
    EXPECT_EQ(echo[0].instrument, 2);
    // The echo carries the entry's id as its value and the block's instrument, 2.
    EXPECT_EQ(echo[0].value, kPadValue);
}

TEST_F(Directory, NoControllerEchoBeforeTheFirstBlock) {
    drain(engine.getRingToRT());
    engine.setParameter(kPadValue, 0.5f);
    EXPECT_TRUE(drain(engine.getRingToRT()).empty());
}

TEST_F(Directory, WriteToAnInstrumentThatDoesNotExistIsDropped) {
    // Set 2 of a per-instrument part whose instrument object is missing.
    engine.dropInstrument(2);
    // With instrument 2 missing, the write is dropped and the parameter keeps 10.
    engine.setParameter(2 * kStride + kPadValue, 0.5f);
    EXPECT_EQ(engine.value(2, 1), 10);
}

// ---------------------------------------------------------------------------
// Value copies

TEST_F(Directory, TwoWayValueCopyDoesNotLoop) {
    // The flag true makes the copy run both ways.
    engine.defineValCopy(kCopyA, kCopyB, true);
    // Block 1 writes 250 into parameter 6 of instrument 1, and the copy writes the same into
    // parameter 7 of that instrument. Instrument 0 keeps its 70.
    engine.setParameter(kStride + kCopyA, 0.25f);
    EXPECT_EQ(engine.value(1, 6), 250);
    EXPECT_EQ(engine.value(1, 7), 250);  // copied within the same block
    EXPECT_EQ(engine.value(0, 7), 70);
    // One write each: the copy's own copy back is not made.
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kCopyA, 6}, {kCopyB, 7}}));

    engine.calls.clear();
    // From the other side the order reverses: B's callback runs first, then the copy into A.
    engine.setParameter(kCopyB, 0.75f);
    EXPECT_EQ(engine.value(0, 6), 750);
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kCopyB, 7}, {kCopyA, 6}}));
}

TEST_F(Directory, ValueCopiesRunInOrderAndTheTableHoldsAtMost256Pairs) {
    engine.defineValCopy(kCopyA, kCopyB, false);
    engine.defineValCopy(kCopyA, kHidden, false);
    // Both copies run in the order defined. The hidden entry targets parameter 1, so 500 reaches
    // it, but only entries with callbacks appear in calls.
    engine.setParameter(kCopyA, 0.5f);
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kCopyA, 6}, {kCopyB, 7}}));
    EXPECT_EQ(engine.value(0, 1), 500);  // through the hidden entry

    // Defining far more than the limit leaves the count at MaxValueCopies. Copies beyond it are
    // dropped, not added.
    for (int k = engine.getEPASTable().getValueCopyCount(); k < 300; ++k)
        engine.defineValCopy(kUnset, kUnset, false);
    EXPECT_EQ(engine.getEPASTable().getValueCopyCount(), EPASTable_c::MaxValueCopies);
}

TEST_F(Directory, ReestablishingAllCopiesReadsAndWritesTheEditedInstrument) {
    engine.defineValCopy(kCopyA, kCopyB, false);
    engine.setEditIns(3);
    engine.setValue(3, 6, 640);
    // -1 re-runs every copy for the edited instrument, 3: 640 is copied within set 3, and set 0
    // keeps 70.
    engine.doValueCopy(-1, 0.0f);
    EXPECT_EQ(engine.value(3, 7), 640);
    EXPECT_EQ(engine.value(0, 7), 70);
}

TEST_F(Directory, ControllerWriteSkipsAnUnresolvedCopyAndGoesOn) {
    engine.defineValCopy(kCopyA, kUnset, false);  // target never filled
    engine.defineValCopy(kCopyA, kCopyB, false);
    // The copy to the unfilled entry is passed over, and the next copy still runs in set 2.
    engine.CCsetParameterCore(kCopyA, &engine.pads[0], 2, 6, 0.5f, true);
    EXPECT_EQ(engine.value(2, 6), 500);
    EXPECT_EQ(engine.value(2, 7), 500);
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kCopyA, 6}, {kCopyB, 7}}));
    // Controller writes mark controls without the refresh flag.
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kCopyA, kCopyB}));
}

TEST_F(Directory, TwoWayCopyThroughTheControllerPathDoesNotLoop) {
    engine.defineValCopy(kCopyA, kCopyB, true);
    // The write to B at set 1 reaches A as 300. The two calls show the copy back to B is not made.
    engine.CCsetParameterCore(kCopyB, &engine.pads[0], 1, 7, 0.3f, false);
    EXPECT_EQ(engine.value(1, 6), 300);
    EXPECT_EQ(engine.calls.size(), 2u);
}

// ---------------------------------------------------------------------------
// Associate lists and editor refresh

TEST_F(Directory, AssociatesAreRefreshedWithTheirEntry) {
    // A mutual link: refreshing either entry also refreshes the other, with the entry itself
    // first.
    engine.storeInEPASAddMut(kPadValue, kHidden);
    // The associate -1 stands for the whole editor, counted once in dirtyAll.
    engine.storeInEPASAdd(kPadValue, -1);  // and the whole editor
    engine.updateEditor(kPadValue, true);
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kPadValue, kHidden}));
    EXPECT_EQ(editor.dirtyAll, 1);
    editor.dirtyIds.clear();
    engine.updateEditor(kHidden, false);
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kHidden, kPadValue}));
}

TEST_F(Directory, AssociateListHoldsSixteenAndRefusesOutOfRangeIds) {
    // Twenty adds, but only the first AssocSlots are kept: ids 0 up to AssocSlots - 1.
    for (int k = 0; k < 20; ++k)
        engine.storeInEPASAdd(kFixed2, k % kCapacity);
    // An id at kCapacity is refused on either side, so kLayer gets no associate.
    engine.storeInEPASAdd(kLayer, kCapacity);
    engine.storeInEPASAdd(kCapacity, kLayer);
    engine.updateEditor(kFixed2, false);
    std::vector<int> want{kFixed2};
    for (int k = 0; k < EPASTable_c::AssocSlots; ++k)
        want.push_back(k);
    EXPECT_EQ(editor.dirtyIds, want);
    editor.dirtyIds.clear();
    engine.updateEditor(kLayer, false);
    EXPECT_EQ(editor.dirtyIds, std::vector<int>{kLayer});
}

TEST_F(Directory, MutualListsLinkEveryMember) {
    // The list ends at -1. Each member refreshes itself and then the others, in list order.
    const int list[] = {kPadValue, kLayer, kCopyA, kCopyB, -1};
    engine.storeInEPASAddMutX(list);
    engine.storeInEPASAddMut3(kFixed2, kReadOnly, kHidden);
    engine.updateEditor(kCopyA, false);
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kCopyA, kPadValue, kLayer, kCopyB}));
    editor.dirtyIds.clear();
    engine.updateEditor(kReadOnly, false);
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kReadOnly, kFixed2, kHidden}));
}

TEST_F(Directory, EntriesNamingTheSameTargetGetTheNewId) {
    // kPadValue, kNameless, kHidden, kSkipped, kPreset all name pads[0]
    // parameter 1 of the edited instrument.
    engine.storeInEPASAdd(&engine.pads[0], -1, 1, kLastVisible);
    engine.updateEditor(kHidden, false);
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kHidden, kLastVisible}));
}

TEST_F(Directory, RefreshByTargetFindsFixedAndEditedEntries) {
    engine.setEditIns(2);
    // Set 2 parameter 2 is the entry fixed to set 2. Parameter 1 in set 2 is the edited
    // instrument, so every set -1 entry naming it is refreshed, in id order. Set 1 is not edited,
    // so nothing is refreshed.
    engine.updateEditor(&engine.pads[0], 2, 2, false);
    EXPECT_EQ(editor.dirtyIds, std::vector<int>{kFixed2});
    editor.dirtyIds.clear();
    engine.updateEditor(&engine.pads[0], 1, 2, false);  // the edited instrument
    EXPECT_EQ(editor.dirtyIds, (std::vector<int>{kPadValue, kNameless, kHidden, kSkipped, kPreset}));
    editor.dirtyIds.clear();
    engine.updateEditor(&engine.pads[0], 1, 1, false);  // another instrument
    EXPECT_TRUE(editor.dirtyIds.empty());
}

TEST_F(Directory, NoRefreshWhileEditorUpdatesAreOff) {
    engine.setEditorUpdates(false);
    engine.updateEditor(kPadValue, true);
    // Neither the refresh of one id nor that of the whole editor gets through.
    engine.updateEditor();
    EXPECT_TRUE(editor.dirtyIds.empty());
    EXPECT_EQ(editor.dirtyAll, 0);
}

TEST_F(Directory, ActiveStepRefreshesItsControl) {
    engine.getEPASTable().activeStepId[3] = kLayer;
    // Step 9 is clamped to 3, whose id is kLayer. Step 0 holds no id, so only one refresh results.
    engine.updateActiveStep(9);  // clamped to step 3
    engine.updateActiveStep(0);  // no id: nothing
    EXPECT_EQ(editor.dirtyIds, std::vector<int>{kLayer});
}

TEST_F(Directory, HostDisplayIsAskedOnlyAfterALoad) {
    const int before = host.updateDisplays;
    // No state has been loaded yet, so the host is not asked.
    engine.updateHostDisplay();
    EXPECT_EQ(host.updateDisplays, before);
    engine.markStateLoaded();
    engine.updateHostDisplay();
    EXPECT_EQ(host.updateDisplays, before + 1);
}

// ---------------------------------------------------------------------------
// Global displays

TEST_F(Directory, SingleGlobalDisplayShowsNameValueAndUnitForTheEditedInstrument) {
    // Display kLastVisible covers instruments 0 up to 4 in format 3, which gives name, value and a
    // trailing space. The text goes to parameter 16 of the edited instrument only, so set 0 stays
    // empty.
    engine.defineGlobalDisplay(kLastVisible, 0, 4, 0, 3);
    engine.setEditIns(1);
    engine.setParameterAutomated(kPadValue, 0.25f);
    char text[64];
    engine.getSynGloIns().getParaCharPtr(1, 16, text, sizeof text);
    EXPECT_STREQ(text, "Pad Value 250 ");
    engine.getSynGloIns().getParaCharPtr(0, 16, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_NE(std::find(editor.dirtyIds.begin(), editor.dirtyIds.end(), kLastVisible), editor.dirtyIds.end());
}

TEST(DirectoryGlobalDisplay, Formats) {
    struct Case {
        int format;
        const char* want;
    };
    // Format 2 gives the value and a space, 3 puts the name in front, and 7 gives the bare value.
    // 0.25 gives 250 in each.
    for (Case c : {Case{2, "250 "}, Case{3, "Pad Value 250 "}, Case{7, "250"}}) {
        SCOPED_TRACE(c.format);
        synthtest::FakeHost h;
        DirEngine e;
        e.openWithDirectory();
        e.defineGlobalDisplay(kLastVisible, 0, 4, 0, c.format);
        e.setParameterAutomated(kPadValue, 0.25f);
        char text[64];
        e.getSynGloIns().getParaCharPtr(0, 16, text, sizeof text);
        EXPECT_STREQ(text, c.want);
    }
}

TEST_F(Directory, MultiGlobalDisplayWritesEverySetOfItsRange) {
    for (int s = 0; s < 4; ++s)
        engine.setValue(s, 1, 100 * (s + 1));
    // Covers instruments 1 and 2, with 1 as the fourth argument, and format 2. It writes each
    // covered instrument's own value of the entry, so set 2 shows its 300.
    engine.defineGlobalDisplay(kLastVisible, 1, 3, 1, 2);
    engine.setParameterAutomated(kPadValue, 0.2f);  // the edited instrument is 0
    char text[64];
    std::vector<std::string> shown;
    for (int s = 0; s < 4; ++s) {
        engine.getSynGloIns().getParaCharPtr(s, 16, text, sizeof text);
        shown.push_back(text);
    }
    // Instrument 0 lies outside [1, 3): no definition covers it.
    EXPECT_EQ(shown, (std::vector<std::string>{"", "", "", ""}));

    engine.setEditIns(1);
    engine.setParameterAutomated(kPadValue, 0.5f);
    shown.clear();
    for (int s = 0; s < 4; ++s) {
        engine.getSynGloIns().getParaCharPtr(s, 16, text, sizeof text);
        shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"", "500 ", "300 ", ""}));
}

TEST_F(Directory, GlobalDisplayNeedsAnAutomatableEntryAndIgnoresItsOwnControl) {
    engine.defineGlobalDisplay(kLastVisible, 0, 4, 0, 2);
    // kLayer is not automatable, so nothing is shown.
    engine.setParameterAutomated(kLayer, 0.5f);  // not automatable
    // A write to the display's own control is not shown on it.
    engine.setGlobalDisplayTo(0, kLastVisible);  // its own control
    char text[64];
    engine.getSynGloIns().getParaCharPtr(0, 16, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(Directory, ThirdGlobalDisplayDefinitionIsIgnored) {
    engine.defineGlobalDisplay(kLastVisible, 0, 1, 0, 2);
    engine.defineGlobalDisplay(kLastVisible, 1, 2, 0, 2);
    engine.defineGlobalDisplay(kLastVisible, 2, 4, 0, 2);
    // Only two definitions are kept. Instrument 3 lies in neither [0, 1) nor [1, 2), so nothing is
    // written for it.
    EXPECT_EQ(engine.getEPASTable().getGlobalDisplayCount(), 2);
    engine.setEditIns(3);
    engine.setParameterAutomated(kPadValue, 0.5f);
    char text[64];
    engine.getSynGloIns().getParaCharPtr(3, 16, text, sizeof text);
    EXPECT_STREQ(text, "");
}

// ---------------------------------------------------------------------------
// Touches

class LearningEngine : public DirEngine {
public:
    // Records the set and id that would be learned, without learning anything.
    void learnControllerFor(int set, int id) override { learned.push_back({set, id}); }
    std::vector<std::vector<int>> learned;
};

TEST(DirectoryTouch, TouchHandsTheEntryAndItsSetToLearningExceptExcludedIds) {
    synthtest::FakeHost host;
    LearningEngine engine;
    engine.openWithDirectory();
    engine.getEPASTable().noLearnId[0] = kLayer;
    engine.getEPASTable().noLearnId[1] = kLayered;
    engine.setEditIns(3);
    // kLayer and kLayered are excluded, and kUnset resolves to nothing. The edited-instrument
    // entry hands over instrument 3, and the fixed entry its own set, 2.
    for (int id : {int{kPadValue}, int{kFixed2}, int{kLayer}, int{kLayered}, int{kUnset}})
        engine.touchedParameter(id, true);
    EXPECT_EQ(engine.learned, (std::vector<std::vector<int>>{{3, kPadValue}, {2, kFixed2}}));
}

// ---------------------------------------------------------------------------
// Follow-up of the framework's global parts

TEST_F(Directory, KeyboardValuePlaysANoteOrNothing) {
    struct Case {
        int value;
        bool plays;
        int key, velocity;
    };
    // The value splits into a key (value / 1000) and a velocity (value % 1000), each capped at
    // 127: 60100 gives 60 and 100, and 36500 gives 36 and 127. From 200000 up nothing is sent,
    // while 0 still plays key 0 at velocity 0.
    const Case cases[] = {
        {60100, true, 60, 100},  {250000, false, 0, 0}, {200000, false, 0, 0}, {199999, true, 127, 127},
        {128500, true, 127, 127}, {36127, true, 36, 127}, {36500, true, 36, 127}, {0, true, 0, 0},
    };
    engine.getSysGlo().setParaVal(0, SysGlo_c::pPadVelocity, 1);  // send velocities as played
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        drain(engine.getRingToRT());
        // Parameter 10 of SynGlo carries the keyboard value. It is played on the instrument passed
        // to postprocessParaChange, 2.
        engine.getSynGlo().setParaVal(0, 10, c.value);
        engine.postprocessParaChange(2, &engine.getSynGlo(), 10);
        const auto records = drain(engine.getRingToRT());
        if (!c.plays) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].instrument, 2);
        EXPECT_EQ(records[0].midi[1], c.key);
        EXPECT_EQ(records[0].midi[2], c.velocity);
    }
}

TEST_F(Directory, EditInsIsDeferredOutsideUserInterfaceWork) {
    drain(engine.getRingToGUI());
    engine.getSynGlo().setParaVal(0, SynGlo_c::pEditIns, 3);
    // From outside user-interface work the switch is not made. An EditIns record for 3 goes to the
    // editor's ring, and the edited instrument stays 0.
    engine.postprocessParaChange(0, &engine.getSynGlo(), SynGlo_c::pEditIns);
    EXPECT_EQ(engine.getEditIns(), 0);
    const auto records = drain(engine.getRingToGUI());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, ToEditor::EditIns);
    EXPECT_EQ(records[0].instrument, 3);

    // Through the directory the write is user-interface work: at once.
    engine.setParameterIntern(kEditInsGlo, 2.0f / 64.0f);
    // 2.0 / 64 lands as instrument 2, with nothing queued.
    EXPECT_EQ(engine.getEditIns(), 2);
    EXPECT_TRUE(drain(engine.getRingToGUI()).empty());
}

TEST_F(Directory, GlobalTuneGivesTheFrequencyRatio) {
    // 4400 gives ratio 1. 4662 gives about 1.0595, whose log2 is about 0.0833, so the tune reads
    // about 0.0208.
    for (int v : {4400, 4153, 4662}) {
        SCOPED_TRACE(v);
        engine.getSynGlo().setParaVal(0, SynGlo_c::pGloTune, v);
        engine.postprocessParaChange(0, &engine.getSynGlo(), -1);
        // The ratio to 440 Hz, and the same in pitch units of four octaves.
        EXPECT_EQ(engine.getMasterTuneRatio(), static_cast<float>(v / 4400.0));
        EXPECT_NEAR(engine.getMasterTune(), std::log2(v / 4400.0) / 4.0, 1e-7);
    }
}

TEST_F(Directory, SwitchingControllerModeToSendAsksForAllControllersOnce) {
    // At least one sample rendered, so echoes are not withheld.
    engine.setSamplesRendered(1);
    engine.getSynGlo().setParaVal(0, 33, 0);
    engine.postprocessParaChange(0, &engine.getSynGlo(), 33);
    drain(engine.getRingToRT());
    engine.getSynGlo().setParaVal(0, 33, 1);
    // Parameter 33 moves from 0 to 1. The one request carries instrument -1 and asks for all
    // controllers. The repeat sees no change and sends nothing.
    engine.postprocessParaChange(0, &engine.getSynGlo(), 33);
    engine.postprocessParaChange(0, &engine.getSynGlo(), 33);  // no change: nothing
    const auto records = drain(engine.getRingToRT());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, ToAudio::ControllerEcho);
    EXPECT_EQ(records[0].instrument, -1);
    EXPECT_EQ(records[0].value, ToAudio::AllControllers);
}

TEST_F(Directory, InstrumentProgramAndBankGoToTheEditorSide) {
    drain(engine.getRingToGUI());
    SynGloIns_c& gi = engine.getSynGloIns();
    gi.setParaVal(2, SynGloIns_c::pProgram, 17);
    // Program 17 and bank 4, from parameter 18, each queue one record for the editor, in the order
    // written, with the instrument of the write.
    engine.postprocessParaChange(2, &gi, SynGloIns_c::pProgram);
    gi.setParaVal(2, 18, 4);
    engine.postprocessParaChange(2, &gi, 18);
    const auto records = drain(engine.getRingToGUI());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].code, ToEditor::InsProgram);
    EXPECT_EQ(records[0].instrument, 2);
    EXPECT_EQ(records[0].value, 17);
    EXPECT_EQ(records[1].code, ToEditor::InsBank);
    EXPECT_EQ(records[1].value, 4);
}

TEST_F(Directory, OutputSelectionBeyondTheOutputsFallsBackToTheFirst) {
    SynGloIns_c& gi = engine.getSynGloIns();
    gi.setParaVal(1, SynGloIns_c::pOutputSelection, 9);  // mono output 2 of 8 + 8
    // The cases pin output 9 to a first output of 17, and 3 to 6.
    engine.postprocessParaChange(1, &gi, SynGloIns_c::pOutputSelection);
    EXPECT_EQ(engine.ins(1)->getFirstOutput(), 9 + 8);
    gi.setParaVal(1, SynGloIns_c::pOutputSelection, 3);
    engine.postprocessParaChange(1, &gi, SynGloIns_c::pOutputSelection);
    EXPECT_EQ(engine.ins(1)->getFirstOutput(), 6);
}

TEST_F(Directory, PresetPathsLoadAndSaveAndAFailedLoadIsTold) {
    SynGloIns_c& gi = engine.getSynGloIns();
    const std::string longPath = "/Users/someone/Music/Presets/Drums/Very Long Folder/Kick 01.fxp";
    ASSERT_GE(longPath.size(), 49u);
    struct Case {
        std::string path;
        std::string shown;
    };
    // Counted in characters, never cut inside one: the first 16 and the
    // last 29 around "..." (a byte cut would leave half a character, and the
    // whole message would then be read as Latin-1).
    const std::string head = "/Us\xc3\xa9rs/\xe6\xbc\xa2\xe5\xad\x97/M\xc3\xbcsik/";  // 16 characters
    const std::string tail =
        "MyDrums/Kick \xf0\x9f\xa5\x81 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d e\xcc\x81 01.fxp";  // 29 characters
    const std::string middle = "Presets/";
    const std::string fortyEight = head + "abc" + tail;  // 62 bytes, 48 characters
    const std::string latin1 = "/Users/someone/M\xfcsik/Presets/Drums/Very Long Folder/Kick \xe9.fxp";
    // A path is shown whole up to 48 characters, since 16 + 3 + 29 = 48. Longer paths keep their
    // first 16 and last 29 characters around "...". The Latin-1 path is cut the same way.
    const Case cases[] = {
        {"/tmp/a.fxp", "/tmp/a.fxp"},
        {longPath, longPath.substr(0, 16) + "..." + longPath.substr(longPath.size() - 29)},
        {head + middle + tail, head + "..." + tail},
        {fortyEight, fortyEight},
        {latin1, latin1.substr(0, 16) + "..." + latin1.substr(latin1.size() - 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine.told.clear();
        // Parameter 14 is the load path. In these cases every import fails, and each failure is
        // told once with the shown path.
        gi.setParaPath(1, 14, Tool::Disk::Path_c(c.path));
        engine.postprocessParaChange(1, &gi, 14);
        ASSERT_EQ(engine.told.size(), 1u);
        EXPECT_EQ(engine.told[0].title, "Kelvara Load Error");
        EXPECT_EQ(engine.told[0].text, "This preset could not be loaded!\n" + c.shown);
    }
    engine.told.clear();
    // With this import result the load is not told as failed.
    engine.importResult = 1234;
    engine.postprocessParaChange(1, &gi, 14);
    EXPECT_TRUE(engine.told.empty());

    gi.setParaPath(1, 14, Tool::Disk::Path_c(""));
    const size_t imports = engine.imports.size();
    // An empty load path starts no import.
    engine.postprocessParaChange(1, &gi, 14);
    EXPECT_EQ(engine.imports.size(), imports);  // an empty path loads nothing

    // Parameter 15 is the save path. Writing it exports the instrument of the write, 2, to that
    // path.
    gi.setParaPath(2, 15, Tool::Disk::Path_c("/tmp/b.fxp"));
    engine.postprocessParaChange(2, &gi, 15);
    ASSERT_EQ(engine.exports.size(), 1u);
    EXPECT_EQ(engine.exports[0].instrument, 2);
    EXPECT_EQ(engine.exports[0].path, "/tmp/b.fxp");
    EXPECT_TRUE(engine.told.empty());

    // A save that fails is told; the file that was there stays.
    engine.exportResult = false;
    engine.postprocessParaChange(2, &gi, 15);
    ASSERT_EQ(engine.told.size(), 1u);
    EXPECT_EQ(engine.told[0].title, "Kelvara Save Error");
    EXPECT_EQ(engine.told[0].text, "This preset could not be saved!\n/tmp/b.fxp");
}

TEST_F(Directory, AllParametersRunEveryCallbackInIdOrder) {
    // Parameter -1 runs the callback of every entry on pads[0], in id order, each with its own
    // parameter index.
    engine.postprocessParaChange(1, &engine.pads[0], -1);
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kPadValue, 1}, {kCopyA, 6}, {kCopyB, 7}}));
}

TEST_F(Directory, CallbacksFollowEntriesFilledAgain) {
    // An entry filled again with a callback joins in its id's place, one
    // filled without leaves, and one filled again with one stays once.
    EPASTable_c& t = engine.getEPASTable();
    t.getEntry(kFixed2)->set(kFixed2, "Fixed 2", true, 2, 0, &engine.pads[0], 2, false, -1, DirEngine::counted());
    t.getEntry(kCopyA)->set(kCopyA, "Copy A", true, -1, 0, &engine.pads[0], 6, false);
    t.getEntry(kCopyB)->set(kCopyB, "Copy B", true, -1, 0, &engine.pads[0], 7, false, -1, DirEngine::counted());
    t.getEntry(kHidden)->set(kHidden, "Hidden", true, -1, 0, &engine.pads[0], 1, false, -1, DirEngine::counted());
    engine.postprocessParaChange(1, &engine.pads[0], -1);
    EXPECT_EQ(engine.calls, (std::vector<DirEngine::Call>{{kPadValue, 1}, {kFixed2, 2}, {kCopyB, 7}, {kHidden, 1}}));
    // No entry after kHidden has a callback, so the search ends with -1.
    EXPECT_EQ(t.nextCallbackEntry(kHidden + 1), -1);
}

TEST_F(Directory, StringWriteFollowsUpAndSelectsTheInstrument) {
    // The entry is fixed to set 2 and names the save path, parameter 15, of SynGloIns.
    engine.getEPASTable().getEntry(kFixed2)->set(kFixed2, "Save Path", true, 2, 0, &engine.getSynGloIns(), 15, false);
    // The path write follows up as an export for instrument 2, makes 2 the edited instrument and
    // refreshes the entry.
    engine.setParaPath(kFixed2, Tool::Disk::Path_c("/tmp/c.fxp"));
    ASSERT_EQ(engine.exports.size(), 1u);
    EXPECT_EQ(engine.exports[0].instrument, 2);
    EXPECT_EQ(engine.getEditIns(), 2);
    EXPECT_EQ(editor.dirtyIds, std::vector<int>{kFixed2});
    Tool::Disk::Path_c back;
    engine.getParaPath(kFixed2, &back);
    EXPECT_EQ(back, "/tmp/c.fxp");
}

// The editor's command that fills an entry's path with the edited
// instrument's last loaded program file.
TEST_F(Directory, TheLastLoadedProgramPathGoesIntoAnEntry) {
    SynGloIns_c& gi = engine.getSynGloIns();
    engine.getEPASTable().getEntry(kFixed2)->set(kFixed2, "Save Path", true, 2, 0, &gi,
                                                 SynGloIns_c::pPresetSavePath, false);
    // Instruments 1 and 2 each get their own loaded path, and the edited one is 1.
    engine.setEditIns(1);
    gi.setParaPath(1, SynGloIns_c::pPresetLoadPath, Tool::Disk::Path_c("/tmp/loaded-1.fxp"));
    gi.setParaPath(2, SynGloIns_c::pPresetLoadPath, Tool::Disk::Path_c("/tmp/loaded-2.fxp"));
    // The command copies instrument 1's loaded path into the entry fixed to set 2, which then
    // exports for instrument 2.
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::ProgramPathToEntry, kFixed2, 0, nullptr));
    Tool::Disk::Path_c back;
    engine.getParaPath(kFixed2, &back);
    EXPECT_EQ(back, "/tmp/loaded-1.fxp") << "the edited instrument's file, not the entry's instrument's";
    ASSERT_EQ(engine.exports.size(), 1u) << "the write follows up like any path write";
    EXPECT_EQ(engine.exports[0].instrument, 2);
}

} // namespace
