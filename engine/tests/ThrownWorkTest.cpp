// Work that runs out of memory half way, as a hostile file can make it, and
// is thrown out to the host's entry, which swallows it: a kit import
// answered in the kit panel, failed at one allocation after another, leaves
// no lock held, no load mark up and the sample search as after any load,
// and the same import then gives the same kit; a panel's answer that
// throws at a pump of a host's call leaves the instance to the host's other
// thread and the run loop to its other timers; a record of the idle whose
// work throws leaves the idle running at its next call.
#include "Source/Synth/tests/AllocCounter.h"
#include "base/RunLoop_c.h"
#include "base/Timer_c.h"
#include "engine/tests/EditorCommandsTestSupport.h"
#include "samples/RexInfo_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace commandtest;
namespace fs = std::filesystem;

namespace {

// The locks of the list another thread cannot take at once (and give
// back): those some thread holds.
int heldByAThread(const std::vector<Lock_c*>& locks) {
    int held = 0;
    std::thread other([&] {
        for (Lock_c* lock : locks) {
            if (lock->getImmediateReadPermission())
                lock->releaseReadPermission();
            else
                ++held;
        }
    });
    other.join();
    return held;
}

bool instanceFreeForOthers(Synth& engine) {
    bool taken = false;
    std::thread other([&] {
        const Synth::InstanceHeld_c held(&engine, Synth::InstanceHeld_c::Try);
        taken = held.held();
    });
    other.join();
    return taken;
}

std::string stateOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

class ThrownWork : public EditorCommands {
protected:
    // A Battery patch of two pads and three layers, its samples beside it.
    std::string patch() {
        fs::create_directories(files.file("Brass samples"));
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            files.write(std::string("Brass samples/") + name, wavBytes(2000, 1, 44100, 16));
        files.write("Brass.kit", R"(<BatteryPatch name="Brass" volume="0.5">
  <SampleSlot index="2" label="Low" volume="0.5" lowKey="40">
    <Sample file="a.wav" lowVelo="1" highVelo="64"/>
    <Sample file="b.wav" lowVelo="65" highVelo="127"/>
  </SampleSlot>
  <SampleSlot index="9" label="High" pitch="2" lowKey="52">
    <Sample file="c.wav"/>
  </SampleSlot>
</BatteryPatch>
)");
        return files.file("Brass.kit");
    }
    // The kit panel answered with the file, as the user imports a kit.
    void importThroughPanel(const std::string& file) {
        responder().chooseFile(file);
        command(VandrelCmd::ImportKit);
    }
    // What any work leaves, ended or thrown out of: no lock held, no load
    // mark up, loads taking samples, the sample search as the engine keeps
    // it.
    void expectLeftWhole(const std::string& when) {
        SCOPED_TRACE(when);
        Vandrel_c& e = engine();
        EXPECT_TRUE(instanceFreeForOthers(e));
        EXPECT_EQ(e.getGuiBusy(), 0);
        const VandrelLoadFlags_t& flags = e.loadFlags();
        EXPECT_FALSE(flags.kitLoading || flags.oldKit || flags.loopLoading || flags.loadInProgress ||
                     flags.libraryScan);
        EXPECT_TRUE(e.getSampleMemory().getFlagLoadEnabled());
        EXPECT_EQ(e.getSampleMemory().getSearchPaths(), e.sampleSearchFolders());
        std::vector<Lock_c*> locks;
        for (int i = 0; i < Vandrel_c::Instruments; ++i) {
            locks.push_back(&e.getInstPtr(i)->getParaLock());
            locks.push_back(&e.getInstPtr(i)->getRenderLock());
            for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer)
                locks.push_back(&e.getSampleMemory().getSample(i, layer)->lock);
        }
        for (int k = 0; k < Vandrel_c::SendUnits; ++k) {
            locks.push_back(&e.getFxsPtr(k)->getParaLock());
            locks.push_back(&e.getFxsPtr(k)->getRenderLock());
        }
        EXPECT_EQ(heldByAThread(locks), 0);
        const int marks = editor.fullRedraws;
        e.updateEditor();
        EXPECT_EQ(editor.fullRedraws, marks + 1) << "the editor is told of changes";
    }
    // The work failed at its n-th allocation that may throw, for n spread
    // over all of them (at most `tries`, 0: every one), each time checked;
    // how many failures came out of it.
    int failEverywhere(const std::string& what, const std::function<void()>& work, int tries) {
        // Counted at the second run: the first makes what the engine keeps.
        work();
        alloccount::Watch watch;
        work();
        watch.stop();
        const long allocations = watch.mayThrow();
        EXPECT_GT(allocations, 0) << what;
        expectLeftWhole(what);
        const long runs = tries == 0 ? allocations : std::min<long>(tries, allocations);
        int thrown = 0;
        for (long t = 0; t < runs && !HasFailure(); ++t) {
            const long n = runs == 1 ? 1 : 1 + t * (allocations - 1) / (runs - 1);
            try {
                alloccount::FailIn fail(n);
                work();
            } catch (const std::bad_alloc&) {
                ++thrown;
            }
            expectLeftWhole(what + ", allocation " + std::to_string(n) + " of " + std::to_string(allocations) +
                            " failed");
        }
        return thrown;
    }
};

TEST_F(ThrownWork, WorkThatRunsOutOfMemoryAnywhereLeavesTheEngineAsWorkThatEnded) {
    editor.importThroughEngine = true;
    Vandrel_c& e = engine();
    const std::string battery = patch();
    importThroughPanel(battery);
    const std::string kit = files.file("Brass.QD_V_Kit");
    ASSERT_TRUE(e.exportKit(Tool::Disk::Path_c(kit), false, true));
    // Loop 0: a sample cut into four slices.
    files.write("Brass samples/loop.wav", wavBytes(4000, 1, 44100, 16));
    WaveSlicer_c& slicer = e.getSlicer(0);
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(files.file("Brass samples/loop.wav"))));
    Tool::Rex::Info_c slices(Vandrel_c::FirstSlice);
    for (int k = 1; k <= 4; ++k)
        slices.sliceEnds.push_back(1000 * k);
    slicer.setRexData(slices);
    slicer.sliceLoop();
    ASSERT_EQ(slicer.getSliceCount(), 4);
    const std::string loop = files.file("Brass.QD_V_Loop");
    ASSERT_TRUE(e.exportLoop(0, Tool::Disk::Path_c(loop), false, false));
    const Tool::Disk::Path_c sample(files.file("Brass samples/b.wav"));
    // A send unit's gate, whose follow-up names its mode anew.
    constexpr int SendGateLeft = 2881;

    const struct {
        const char* what;
        std::function<void()> work;
        int tries;
    } works[] = {
        {"a Battery patch imported in the kit panel", [&] { importThroughPanel(battery); }, 60},
        {"a kit file of the instrument's imported in the kit panel", [&] { importThroughPanel(kit); }, 60},
        {"a loop file imported", [&] { e.importLoop(0, Tool::Disk::Path_c(loop)); }, 60},
        {"a sample loaded through its layer's entry",
         [&] {
             e.setEditIns(5);
             e.setParaPath(VandrelId::layerRow(0, VandrelId::LayerFilename), Tool::Disk::Path_c());
             e.setParaPath(VandrelId::layerRow(0, VandrelId::LayerFilename), sample);
         },
         0},
        {"a send unit's gate set through the directory", [&] { e.setParameterIntern(SendGateLeft, 0.7f); }, 0},
        {"a slice put in and taken out",
         [&] {
             e.addSlice(VandrelId::sliceSelector(0), 1);
             e.delSlice(VandrelId::sliceSelector(0), 1);
         },
         60},
    };
    for (const auto& w : works) {
        SCOPED_TRACE(w.what);
        const int thrown = failEverywhere(w.what, w.work, w.tries);
        EXPECT_GT(thrown, 0) << "failures reach the host's entry";
    }

    importThroughPanel(battery);
    const std::string imported = stateOf(e);
    e.clearKit();
    importThroughPanel(battery);
    EXPECT_EQ(stateOf(e), imported) << "the same import gives the same kit";
}

// An editor whose library scan at the engine's start runs out of memory.
class ThrowingScan : public RecordingEditor {
public:
    void contentScan() override {
        RecordingEditor::contentScan();
        throw std::bad_alloc();
    }
};

TEST(ThrownScan, AScanThatThrowsAtTheStartLeavesTheEngineStartedAndTakingLoads) {
    ScriptedResponder_c responder;
    ScopedResponder_c use(responder);
    ThrowingScan editor;
    const auto e = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
    editor.engine = e.get();
    e->setVandrelEditor(&editor);
    EXPECT_THROW(e->open(), std::bad_alloc);
    EXPECT_EQ(editor.contentScans, 1);
    EXPECT_FALSE(editor.sampleLoadingDuringScan) << "no sample loaded during the scan";
    EXPECT_FALSE(e->isStarting());
    EXPECT_FALSE(e->loadFlags().libraryScan);
    EXPECT_TRUE(e->getSampleMemory().getFlagLoadEnabled());
    e->close();
}

// A responder that hands a question's answer ("Yes") at the next pump of
// the run loop, as one with windows does, again at each pump while the
// instance refuses it.
class PumpedAnswers : public ScriptedResponder_c {
public:
    void startQuestion(const MessageBox_t&, QuestionAnswer_t answer) override {
        pending = std::move(answer);
        timer.startTimer(&PumpedAnswers::hand, 0, this);
    }

private:
    static void hand(void* user) {
        auto* self = static_cast<PumpedAnswers*>(user);
        QuestionAnswer_t answer = std::move(self->pending);
        self->pending = nullptr;
        self->timer.stopTimer();
        if (answer && !answer(0)) {
            self->pending = std::move(answer);
            self->timer.startTimer(&PumpedAnswers::hand, 0, self);
        }
    }
    QuestionAnswer_t pending;
    Timer_c timer;
};

TEST(ThrownAnswer, AnAnswerThatThrowsAtAHostsCallLeavesTheInstanceAndTheRunLoopToTheOthers) {
    enginetest::EngineRig rig;
    Vandrel_c& e = *rig.engine;
    PumpedAnswers answers;
    ScopedResponder_c use(answers);
    AEffect* effect = e.getAeffect();

    int answered = 0;
    e.askQuestion("Import", "Import the kit?", [&](bool) {
        ++answered;
        throw std::bad_alloc();
    });
    int otherCalls = 0;
    Timer_c other;
    other.startTimer([](void* user) { ++*static_cast<int*>(user); }, 0, &otherCalls);

    // The host's call pumps the run loop; its entry swallows what comes out.
    EXPECT_EQ(effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(otherCalls, 1) << "the other timer fired at the same pump";
    ASSERT_TRUE(instanceFreeForOthers(e)) << "the answer's instance lock was given back";
    EXPECT_EQ(e.getGuiBusy(), 0);

    // The host's other thread calls in (and pumps); the run loop goes on.
    std::thread host([&] { effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f); });
    host.join();
    EXPECT_EQ(otherCalls, 2);
    RunLoop_c::pump();
    EXPECT_EQ(otherCalls, 3);
    EXPECT_EQ(answered, 1) << "an answer handed is not handed again";
}

// The engine's idle, whose record's work throws once.
class ThrowingIdle : public Vandrel_c {
public:
    using Vandrel_c::Vandrel_c;
    void processGuiHoldBufferCmd(HoldData_c record) override {
        ++records;
        if (throwNext) {
            throwNext = false;
            throw std::bad_alloc();
        }
        Vandrel_c::processGuiHoldBufferCmd(record);
    }
    int records = 0;
    bool throwNext = true;
};

TEST(ThrownIdle, ARecordWhoseWorkThrowsLeavesTheIdleAndTheInstanceToTheNextCall) {
    ScriptedResponder_c responder;
    ScopedResponder_c use(responder);
    const auto owned = std::make_unique<ThrowingIdle>(&plugintest::quietHost, VandrelLayoutVST);
    ThrowingIdle& e = *owned;
    e.open();
    e.setSampleRate(44100.0f);
    e.resume();
    e.SynthIdle();
    e.records = 0;
    AEffect* effect = e.getAeffect();

    // The host's idle call; its entry swallows what the record threw.
    e.setProgram(3);
    EXPECT_EQ(effect->dispatcher(effect, effIdle, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e.records, 1);
    EXPECT_TRUE(instanceFreeForOthers(e));
    // The idle timer's call.
    e.throwNext = true;
    e.setProgram(4);
    EXPECT_THROW(Synth::idleProc(&e), std::bad_alloc);
    EXPECT_EQ(e.records, 2);
    EXPECT_TRUE(instanceFreeForOthers(e));
    EXPECT_EQ(e.getGuiBusy(), 0);

    e.setProgram(5);
    EXPECT_EQ(effect->dispatcher(effect, effIdle, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(e.records, 3) << "the next idle takes the next record";
    e.close();
}

} // namespace
