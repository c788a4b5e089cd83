// Parameter writes from several threads: every write holds its instrument's
// lock for the whole change, the audio thread never waits for it, and each
// thread gets all of its value copies.

#include "Source/Synth/tests/DirectoryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace dirtest;

namespace {

class DirectoryThreads : public ::testing::Test {
protected:
    DirectoryThreads() {
        engine.openWithDirectory();
        engine.recordCalls = false;
        for (auto& p : engine.pads)
            p.caches.reserve(8192);
    }

    synthtest::FakeHost host;
    DirEngine engine;
};

TEST_F(DirectoryThreads, WritersOfOneInstrumentNeverOverlapEachOtherOrTheRenderer) {
    constexpr int kWrites = 2000;
    std::atomic<bool> stop{false};
    PadModule& pad = engine.pads[1];
    Lock_c& lock = engine.ins(1)->getParaLock();

    // The renderer only tries the lock, as the audio thread does, and counts
    // itself inside the module while it holds it.
    std::thread renderer([&] {
        while (!stop.load()) {
            if (lock.getImmediateReadPermission()) {
                if (pad.inside.fetch_add(1) != 0)
                    pad.overlaps.fetch_add(1);
                pad.inside.fetch_sub(1);
                lock.releaseReadPermission();
            }
            std::this_thread::yield();
        }
    });
    auto writer = [&](int entry, float base) {
        for (int k = 0; k < kWrites; ++k)
            engine.setParameterIntern(kStride + entry, base + 0.0001f * static_cast<float>(k % 100));
    };
    std::thread a(writer, kHidden, 0.1f);
    std::thread b(writer, kHidden, 0.5f);
    a.join();
    b.join();
    stop.store(true);
    renderer.join();

    EXPECT_EQ(pad.overlaps.load(), 0);
    EXPECT_EQ(pad.caches.size(), 2u * kWrites);
}

TEST_F(DirectoryThreads, ControllerWriteOnTheAudioThreadDoesNotWaitForABusyInstrument) {
    engine.setValue(2, 1, 10);
    Lock_c& lock = engine.ins(2)->getParaLock();
    lock.getWritePermission();  // the editor is changing instrument 2
    std::thread audio([&] {
        engine.becomeAudioThread();
        engine.CCsetParameterCore(kPadValue, &engine.pads[0], 2, 1, 0.9f, false);
        engine.CCsetParameterCore(kPadValue, &engine.pads[0], 3, 1, 0.9f, false);  // a free instrument
    });
    audio.join();  // would never return if the audio thread waited
    lock.releaseWritePermission();
    EXPECT_EQ(engine.value(2, 1), 10);  // dropped, not waited for
    EXPECT_EQ(engine.value(3, 1), 900);
}

TEST_F(DirectoryThreads, EditInsChangedOnTheAudioThreadIsHandedToTheEditorSide) {
    synthtest::RecordingEditor editor;
    engine.setSynthEditor(&editor);
    HoldData_c r;
    while (engine.getRingToGUI().unholdEvent(&r)) {
    }
    engine.guiBusyCounter().fetch_add(1);  // the editor side is busy in the engine meanwhile
    std::thread audio([&] {
        engine.becomeAudioThread();
        engine.CCsetParameterCore(kEditInsGlo, &engine.getSynGlo(), 0, SynGlo_c::pEditIns, 3.0f / 64.0f, false);
    });
    audio.join();
    engine.guiBusyCounter().fetch_sub(1);
    EXPECT_EQ(engine.getEditIns(), 0);
    EXPECT_TRUE(editor.editIns.empty());
    ASSERT_TRUE(engine.getRingToGUI().unholdEvent(&r));
    EXPECT_EQ(r.code, ToEditor::EditIns);
    EXPECT_EQ(r.instrument, 3);
    engine.setSynthEditor(nullptr);
}

TEST_F(DirectoryThreads, FileAndMuteFollowUpsOnTheAudioThreadRunOnTheEditorSide) {
    HoldData_c r;
    while (engine.getRingToGUI().unholdEvent(&r)) {
    }
    SynGloIns_c& gi = engine.getSynGloIns();
    gi.setParaPath(2, SynGloIns_c::pPresetSavePath, Tool::Disk::Path_c("/tmp/b.fxp"));
    std::thread audio([&] {
        engine.becomeAudioThread();
        engine.postprocessParaChange(2, &gi, SynGloIns_c::pPresetSavePath);
    });
    audio.join();
    EXPECT_TRUE(engine.exports.empty()) << "no file work on the audio thread";

    ASSERT_TRUE(engine.getRingToGUI().unholdEvent(&r));
    EXPECT_EQ(r.code, ToEditor::FollowUp);
    EXPECT_FALSE(engine.getRingToGUI().unholdEvent(&r)) << "exactly one record";
    // The editor side carries the follow-up out.
    HoldData_c again(ToEditor::FollowUp, 2, SynGloIns_c::pPresetSavePath, reinterpret_cast<uint64_t>(&gi));
    engine.processGuiHoldBufferCmd(again);
    ASSERT_EQ(engine.exports.size(), 1u);
    EXPECT_EQ(engine.exports[0].instrument, 2);
    EXPECT_EQ(engine.exports[0].path, "/tmp/b.fxp");
}

TEST_F(DirectoryThreads, EachThreadGetsItsOwnValueCopies) {
    engine.defineValCopy(kCopyA, kCopyB, true);
    constexpr int kWrites = 1500;
    auto writer = [&](int instrument) {
        for (int k = 1; k <= kWrites; ++k)
            engine.setParameterIntern(instrument * kStride + kCopyA, static_cast<float>(k % 1000) / 1000.0f);
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    a.join();
    b.join();
    for (int s : {1, 2}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(engine.value(s, 6), kWrites % 1000);
        EXPECT_EQ(engine.value(s, 7), engine.value(s, 6));
    }
}

} // namespace
