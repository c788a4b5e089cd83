// Controller assignments of the engine test plug-in, driven as a host drives
// it: the factory assignment is restored through an editor write, controllers
// from the host change what they are bound to (heard in the tone's level),
// and parameter writes come back to the host as control changes. Blocks
// render on a thread of their own, as a host's audio thread.

#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "tools/host/PluginHost.h"

#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace qdvhost;
using namespace qdvtest;

namespace {

const std::string kPlugin = QDV_SYNTH_PLUGIN;

class ControllerPlugin : public testing::Test {
protected:
    void SetUp() override {
        host.setup().sampleRate = 48000.0;
        host.setup().blockSize = 256;
        host.setup().length = 4800;
        std::string error;
        ASSERT_TRUE(host.load(kPlugin, &error)) << error;
        host.start();
    }
    // A write as the editor makes it, on the host's user-interface thread.
    void write(int entry, float value) {
        host.dispatch(effVendorSpecific, ToneEngine::EditorWriteTag, entry, nullptr, value);
    }
    void restoreFactoryAssignments() { write(ToneEngine::EntryECSMode, 1.0f); }
    RenderResult renderOnAudioThread(const std::vector<std::string>& script = {}) {
        host.setup().midi.clear();
        std::string error;
        for (const std::string& line : script)
            EXPECT_TRUE(host.setup().applyLine(line, &error)) << error;
        host.setup().sortTimed();
        RenderResult result;
        std::thread audio([&] { result = host.render(); });
        audio.join();
        return result;
    }
    std::vector<std::vector<int>> controllersSent() {
        std::vector<std::vector<int>> out;
        for (const EventToHost& e : host.eventsToHost())
            out.push_back({e.type, e.bytes[0], e.bytes[1], e.bytes[2], static_cast<int>(e.frame)});
        return out;
    }

    PluginHost host;
};

TEST_F(ControllerPlugin, ControllerFromTheHostSetsTheAssignedGain) {
    restoreFactoryAssignments();
    struct Case {
        const char* cc;
        float peak;  // 0.5 x gain / 100 for velocity 127
    };
    const Case cases[] = {
        {"cc 0 1 31 64", 0.5f},                      // not assigned: the gain stays 100
        {"cc 0 2 30 64", 0.5f},                      // another channel
        {"cc 0 1 30 64", 0.5f * 63.0f / 100.0f},     // the middle of 0..127
        {"cc 0 1 30 127", 0.5f * 127.0f / 100.0f},   // the top
        {"cc 0 1 30 0", 0.0f},                       // the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        const RenderResult r = renderOnAudioThread({c.cc, "note 100 1 69 127 4000"});
        ASSERT_EQ(r.channels.size(), 4u);
        EXPECT_NEAR(peakOf(r.channels[0], 100, 4100), c.peak, 0.005f);
        EXPECT_TRUE(host.eventsToHost().empty()) << "a received controller is not sent back";
    }
}

TEST_F(ControllerPlugin, ParameterWriteSendsOneControllerAfterTheFirstBlock) {
    restoreFactoryAssignments();
    write(ToneEngine::EntryGain, 0.25f);
    renderOnAudioThread();
    EXPECT_TRUE(controllersSent().empty()) << "nothing is sent before audio has run";

    host.clearRecords();
    // Gain 0.25 of 0..127 is 31; 31 / 127 of the controller range is 31.
    write(ToneEngine::EntryGain, 0.25f);
    renderOnAudioThread();
    EXPECT_EQ(controllersSent(), (std::vector<std::vector<int>>{{kVstMidiType, 0xB0, 30, 31, 0}}));

    host.clearRecords();
    write(ToneEngine::EntryTranspose, 0.75f);
    renderOnAudioThread();
    EXPECT_TRUE(controllersSent().empty()) << "an entry without an assignment sends nothing";
}

TEST_F(ControllerPlugin, ReceiveOnlySendsNothing) {
    restoreFactoryAssignments();
    renderOnAudioThread();
    write(ToneEngine::EntryCCMode, 0.0f);  // "receive only"
    host.clearRecords();
    write(ToneEngine::EntryGain, 0.5f);
    renderOnAudioThread();
    EXPECT_TRUE(controllersSent().empty());

    // Back to "receive+send": every assignment sends its value once.
    host.clearRecords();
    write(ToneEngine::EntryCCMode, 1.0f);
    renderOnAudioThread();
    EXPECT_EQ(controllersSent(), (std::vector<std::vector<int>>{{kVstMidiType, 0xB0, 30, 63, 0}}));
}

} // namespace
