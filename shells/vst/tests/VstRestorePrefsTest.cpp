// A host restores a project (bank chunk) and a program (program chunk)
// whose kit and loops listen on other MIDI channels than the user's own
// settings: the plug-in plays on the restored channels, and the user's
// preferences file stays byte for byte as it was, so the next fresh
// instance still starts on the user's channels.
#include "base/Preferences_c.h"
#include "engine/VandrelGlo_c.h"
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int UserKitChannel = 4;
constexpr int UserLoopChannel = 6;
constexpr int StateKitChannel = 9;
constexpr int StateLoopChannel = 2;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bank chunk of a drum engine whose kit and first loop listen on the
// state's channels, made by the engine library as a host stored it.
std::vector<uint8_t> bankWithOtherChannels() {
    vsttest::OpenedEngine made;
    Vandrel_c* engine = made.engine();
    if (engine == nullptr)
        return {};
    engine->getEngineSet().setParaVal(0, VandrelGlo_c::pMidiChannelKit, StateKitChannel);
    engine->getEngineSet().setParaVal(0, VandrelGlo_c::midiChannelLoop(0), StateLoopChannel);
    engine->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    return made.chunk(vsttest::BankChunk);
}

TEST(VstRestorePrefs, RestoringChunksLeavesThePreferencesFileAsItWas) {
    const std::vector<uint8_t> bank = bankWithOtherChannels();
    const std::vector<uint8_t> program = vsttest::kickProgram();
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(program.empty());
    Preferences_c& prefs = Preferences_c::shared();
    ASSERT_TRUE(prefs.setInteger("QDVMidiPad", UserKitChannel));
    ASSERT_TRUE(prefs.setInteger("QDVMidiLoop0", UserLoopChannel));

    qdvhost::HostSetup setup;
    setup.blockSize = 256;
    qdvhost::PluginHost host(setup);
    std::string error;
    ASSERT_TRUE(host.load(QDV_VST_PLUGIN, &error)) << error;
    host.open();
    host.applyAudioSettings();
    // What a fresh instance keeps (it counts its reports of the missing
    // REX library) is in; from here on only restores run.
    const std::string before = fileBytes(prefs.filePath());
    ASSERT_NE(before.find("QDVMidiPad 4"), std::string::npos) << before;
    EXPECT_GT(host.setChunk(bank, false), 0);
    host.resume();
    // The restored kit plays on its own channel (10 counted from 1).
    std::vector<std::vector<float>> channels(static_cast<size_t>(host.effect()->numOutputs), std::vector<float>(256));
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    const uint8_t key = static_cast<uint8_t>(vsttest::KickKey);
    host.processBlock(0, 256, 120.0, {{0, {static_cast<uint8_t>(0x90 | StateKitChannel), key, 127}}},
                      pointers.data());
    float peak = 0.0f;
    for (float v : channels[0])
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the kit listens on the restored channel";
    // A program restored into the edited pad brings the kit's channel
    // along to every pad: that, too, stays out of the preferences.
    EXPECT_GT(host.setChunk(program, true), 0);
    host.processBlock(256, 256, 120.0, {}, pointers.data());
    host.suspend();
    host.close();

    EXPECT_EQ(fileBytes(prefs.filePath()), before) << "the preferences file changed";
}

} // namespace
