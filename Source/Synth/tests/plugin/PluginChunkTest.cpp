// The test plug-in's state through the host tool's chunk calls: settings
// made by controllers in one instance sound the same in a second instance
// restored from the first one's bank chunk.

#include "tools/host/PluginHost.h"

#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace qdvhost;
using namespace qdvtest;

namespace {

const std::string kPlugin = QDV_SYNTH_PLUGIN;

HostSetup setupWith(std::initializer_list<const char*> lines) {
    HostSetup setup;
    setup.sampleRate = 48000.0;
    setup.blockSize = 256;
    setup.length = 9600;
    std::string error;
    for (const char* line : lines)
        EXPECT_TRUE(setup.applyLine(line, &error)) << error;
    setup.sortTimed();
    return setup;
}

bool start(PluginHost& host) {
    std::string error;
    if (!host.load(kPlugin, &error))
        return false;
    host.start();
    return true;
}

TEST(PluginChunk, BankRestoresTheSettingsIntoASecondInstance) {
    // Channel 3: gain 50 %, an octave up; the master at 64 % (three events
    // in one list).
    PluginHost first(setupWith({"cc 0 3 20 50", "cc 0 3 21 76", "cc 0 1 22 64"}));
    ASSERT_TRUE(start(first));
    first.render();
    const std::vector<uint8_t> bank = first.getChunk(false);
    ASSERT_FALSE(bank.empty());

    // A note on channel 3 (A3, 220 Hz) in a fresh instance restored from it.
    PluginHost second(setupWith({"note 2400 3 57 127 4800"}));
    ASSERT_TRUE(start(second));
    EXPECT_EQ(second.setChunk(bank, false), static_cast<VstIntPtr>(bank.size()));
    const RenderResult result = second.render();
    ASSERT_EQ(result.channels.size(), 4u);
    const auto& out = result.channels[2];  // channel 3 plays into the second pair
    EXPECT_NEAR(frequencyOf(out, 2400, 7200, 48000.0), 440.0, 10.0) << "the transpose came back";
    EXPECT_NEAR(peakOf(out, 2400, 7200), 0.5f * 0.50f * 0.64f, 0.005f) << "gain and master came back";
    // The restored instance stores exactly what it was given.
    EXPECT_EQ(second.getChunk(false), bank);
}

// A damaged bank changes nothing that plays; the host's next save gets it
// back as it came.
TEST(PluginChunk, DamagedBankChangesNothing) {
    PluginHost first(setupWith({"cc 0 1 21 88"}));
    ASSERT_TRUE(start(first));
    first.render();
    std::vector<uint8_t> bank = first.getChunk(false);
    ASSERT_GT(bank.size(), 40u);

    PluginHost second(setupWith({"note 100 1 69 127 2000"}));
    ASSERT_TRUE(start(second));
    const std::vector<uint8_t> before = second.getChunk(false);
    bank.resize(bank.size() - 6);
    EXPECT_EQ(second.setChunk(bank, false), 0);
    EXPECT_TRUE(second.getChunk(false) == bank);
    const RenderResult result = second.render();
    EXPECT_NEAR(frequencyOf(result.channels[0], 100, 2100, 48000.0), 440.0, 15.0) << "no transpose arrived";
    EXPECT_TRUE(second.getChunk(false) == bank) << "a note played changes nothing";
    EXPECT_FALSE(bank == before);
}

TEST(PluginChunk, ProgramFormMovesOneInstrument) {
    PluginHost first(setupWith({"cc 0 1 21 52"}));  // channel 1 an octave down
    ASSERT_TRUE(start(first));
    first.render();
    const std::vector<uint8_t> program = first.getChunk(true);  // the edited instrument: channel 1
    ASSERT_FALSE(program.empty());

    PluginHost second(setupWith({"note 100 1 69 127 4000", "note 100 2 69 127 4000"}));
    ASSERT_TRUE(start(second));
    EXPECT_EQ(second.setChunk(program, true), static_cast<VstIntPtr>(program.size()));
    const RenderResult result = second.render();
    EXPECT_NEAR(frequencyOf(result.channels[0], 100, 4100, 48000.0), 220.0, 10.0);
    EXPECT_NEAR(frequencyOf(result.channels[2], 100, 4100, 48000.0), 440.0, 15.0) << "channel 2 untouched";
}

} // namespace
