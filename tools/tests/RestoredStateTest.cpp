// The state the tools hand the plug-in, as a host restores a project: a kit
// from qdv-render leaves the user's preferences file byte for byte as it
// was, and a state the plug-in refuses ends qdv-host with a message and no
// WAV (rendering the plug-in's default state would pass for success).
#include "base/Preferences_c.h"
#include "tools/tests/ToolRun.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;
const std::string kHost = QDV_HOST_TOOL;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The kit listens on every MIDI channel; the user's machine-wide channel
// settings stay as they were.
TEST(RestoredState, AKitFromTheRenderToolLeavesThePreferencesFileAsItWas) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 500000));
    // The REX library is found (a test stand-in), so starting the plug-in
    // has no report of it missing to count in the preferences.
    const std::string command = "QDV_REX_LIBRARY='" + std::string(QDV_TEST_REX_LIBRARY) + "' '" + kRender +
                                "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                                dir.file("kit") + "' '" + dir.file("quarters.mid") + "'";
    // The user's channels for the kit and every loop: a fresh instance
    // takes them and keeps them as they are.
    Preferences_c& prefs = Preferences_c::shared();
    ASSERT_TRUE(prefs.setInteger("QDVMidiPad", 4));
    for (int loop = 0; loop < 6; ++loop)
        ASSERT_TRUE(prefs.setInteger("QDVMidiLoop" + std::to_string(loop), 6 + loop));
    const std::string before = fileBytes(prefs.filePath());
    const ToolRun r = run(command, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileBytes(prefs.filePath()), before) << "the preferences file changed";
}

TEST(RestoredState, AStateThePluginRefusesEndsTheHostToolWithoutAWav) {
    qdvtest::TempDir dir;
    std::mt19937 random(33);
    miditest::Bytes noise(300);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    writeBytes(dir.file("noise.bin"), noise);
    writeBytes(dir.file("empty.bin"), {});
    for (const char* file : {"noise.bin", "empty.bin"}) {
        const ToolRun r = run("'" + kHost + "' '" + kPlugin + "' --chunk-in '" + dir.file(file) +
                                  "' --length 512 --out '" + dir.file("o.wav") + "'",
                              dir);
        EXPECT_EQ(r.exitCode, 3) << file;
        EXPECT_NE(r.err.find("refused the state of " + dir.file(file)), std::string::npos) << file << ": " << r.err;
        EXPECT_FALSE(exists(dir.file("o.wav"))) << file;
    }
}

} // namespace
