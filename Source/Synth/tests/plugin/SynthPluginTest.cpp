// The engine test plug-in loaded as a host loads it: through dlopen and its
// exported entry, described before open, its editor's size around every
// open and close, then played notes at exact sample offsets, in process and
// through the command-line host tool.

#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "resources/BitmapTable.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavFile.h"

#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qdvhost;
using namespace qdvtest;

namespace {

const std::string kPlugin = QDV_SYNTH_PLUGIN;
const std::string kTool = QDV_HOST_TOOL;

TEST(SynthPlugin, DescribesItselfBeforeOpen) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    EXPECT_EQ(host.usedEntry(), "VSTPluginMain");
    AEffect* e = host.effect();
    EXPECT_EQ(e->numOutputs, 4);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numParams, 0);
    EXPECT_TRUE(e->flags & effFlagsIsSynth);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_EQ(e->uniqueID, CCONST('Q', 'D', 's', 't'));
    EXPECT_EQ(host.effectName(), "QDV Synth Test");
    EXPECT_EQ(host.productString(), "QDV Synth Test");
    EXPECT_EQ(host.vendorString(), "Kelvara");
    EXPECT_EQ(host.vendorVersion(), 1230);
    EXPECT_EQ(host.category(), kPlugCategSynth);
    EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(host.canDo("receiveVstEvents"), 1);
    EXPECT_EQ(host.canDo("midiProgramNames"), 1);
    EXPECT_EQ(host.canDo("bypass"), -1);
    EXPECT_EQ(host.dispatch(effGetNumMidiInputChannels), 16);
    VstPinProperties pin{};
    ASSERT_TRUE(host.outputProperties(2, pin));
    EXPECT_STREQ(pin.label, "QD S02");
    EXPECT_TRUE(pin.flags & kVstPinIsStereo);
    EXPECT_FALSE(host.outputProperties(4, pin));
}

// The host asks the editor's rectangle around every step, a refused open
// included (a window id that is none): always picture 1's size in the art's
// table, whether the plug-in found its pictures or not.
TEST(SynthPlugin, TheEditorsRectangleIsItsRealSizeAroundEveryOpenAndClose) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    EXPECT_TRUE(host.effect()->flags & effFlagsHasEditor);
    const qdvres::BitmapRow* background = qdvres::findBitmap(1);
    ASSERT_NE(background, nullptr);
    auto expectSize = [&](const char* when) {
        ERect rect{};
        ASSERT_TRUE(host.editorRect(rect)) << when;
        EXPECT_EQ(rect.right - rect.left, background->width) << when;
        EXPECT_EQ(rect.bottom - rect.top, background->height()) << when;
    };
    expectSize("before the engine opens");
    host.open();
    expectSize("before open");
    testing::internal::CaptureStderr();
    // No window of any display has this id (and without a display nothing opens).
    EXPECT_FALSE(host.editorOpen(reinterpret_cast<void*>(uintptr_t(0x7FFFFF))));
    testing::internal::GetCapturedStderr();
    expectSize("after a refused open");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host.editorOpen(nullptr));  // headless
    testing::internal::GetCapturedStderr();
    expectSize("after open");
    host.editorIdle();
    host.editorClose();
    expectSize("after close");
    host.close();
}

TEST(SynthPlugin, NotesSoundFromTheirExactSample) {
    HostSetup setup;
    setup.sampleRate = 48000.0;
    setup.blockSize = 512;
    setup.length = 12000;
    std::string error;
    for (const char* line : {"note 1000 1 69 127 2000", "note 5120 1 81 64 1000", "note 3333 2 57 100 500"})
        ASSERT_TRUE(setup.applyLine(line, &error)) << error;
    setup.sortTimed();
    PluginHost host(setup);
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    host.start();
    const RenderResult result = host.render(0.75f);
    ASSERT_EQ(result.channels.size(), 4u);
    const auto& first = result.channels[0];
    const auto& second = result.channels[2];

    // Channel 1 into the first pair: silent up to 1000, A4 until 3000.
    EXPECT_EQ(firstSound(first, 0, 1500), 1000);
    EXPECT_NEAR(frequencyOf(first, 1000, 3000, 48000.0), 440.0, 15.0);
    EXPECT_NEAR(peakOf(first, 1000, 3000), 0.5f, 0.01f) << "velocity 127 plays at half scale";
    EXPECT_EQ(firstSound(first, 3000, 5120), -1) << "the note-off ends the tone";
    EXPECT_EQ(firstSound(first, 5000, 6200), 5120) << "an onset on a block edge";
    EXPECT_NEAR(frequencyOf(first, 5120, 6120, 48000.0), 880.0, 30.0);
    EXPECT_NEAR(peakOf(first, 5120, 6120), 0.5f * 64.0f / 127.0f, 0.01f);
    // Channel 2 into the second pair, mid-block.
    EXPECT_EQ(firstSound(second, 0, 4000), 3333);
    EXPECT_EQ(firstSound(second, 3833, 12000), -1);
    EXPECT_EQ(firstSound(result.channels[1], 0, 1500), 1000) << "both sides of the pair";
    // Silence is the engine's own: the host's prefill is overwritten.
    EXPECT_LT(std::fabs(first[10]), 1e-6f);
    host.close();
}

TEST(SynthPlugin, TheWaveSettingShapesTheTone) {
    // A4 at 48 kHz: 12 whole periods of 48000 / 440 samples from the onset.
    constexpr int kOnset = 1000;
    constexpr int kSpan = 1309;
    struct Case {
        int wave;
        double rmsOverPeak;  // 1/sqrt(2) sine, 1/sqrt(3) triangle and saw, 1 pulse
        double above;        // share of samples above zero
        double rising;       // share of steps upwards (none on a pulse's flat tops)
    };
    const Case cases[] = {
        {ToneSettings_c::WaveSine, 0.7071, 0.5, 0.5},      {ToneSettings_c::WaveTriangle, 0.5774, 0.5, 0.5},
        {ToneSettings_c::WaveSawUp, 0.5774, 0.5, 0.99},    {ToneSettings_c::WaveSawDown, 0.5774, 0.5, 0.0},
        {ToneSettings_c::WavePulseNarrow, 1.0, 0.25, 0.0}, {ToneSettings_c::WavePulseWide, 1.0, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        HostSetup setup;
        setup.sampleRate = 48000.0;
        setup.blockSize = 512;
        setup.length = 4000;
        std::string error;
        ASSERT_TRUE(setup.applyLine("note 1000 1 69 127 3000", &error)) << error;
        setup.sortTimed();
        PluginHost host(setup);
        ASSERT_TRUE(host.load(kPlugin, &error)) << error;
        host.start();
        // The editor's write of the choice's normalised value.
        const float value = float(c.wave) / float(ToneSettings_c::WaveCount - 1);
        host.dispatch(effVendorSpecific, ToneEngine::EditorWriteTag, ToneEngine::EntryWave, nullptr, value);
        const RenderResult result = host.render();
        const auto& out = result.channels[0];
        double sum = 0.0, peak = 0.0;
        int above = 0, rising = 0;
        for (int i = kOnset; i < kOnset + kSpan; ++i) {
            sum += double(out[size_t(i)]) * out[size_t(i)];
            peak = std::max(peak, double(std::fabs(out[size_t(i)])));
            above += out[size_t(i)] > 0.0f ? 1 : 0;
            // Steps clearly upwards: the cleared outputs carry a dither of 1e-7.
            rising += out[size_t(i) + 1] - out[size_t(i)] > 1e-4f ? 1 : 0;
        }
        EXPECT_NEAR(peak, 0.5, 0.01);
        EXPECT_NEAR(std::sqrt(sum / kSpan) / peak, c.rmsOverPeak, 0.01);
        EXPECT_NEAR(double(above) / kSpan, c.above, 0.01);
        EXPECT_NEAR(double(rising) / kSpan, c.rising, 0.015);
        host.close();
    }
}

TEST(SynthPlugin, CommandLineToolWritesTheNotesIntoItsWav) {
    qdvtest::TempDir dir;
    dir.write("play.txt", "samplerate 44100\nblocksize 256\nlength 8000\n"
                          "note 700 1 69 127 2000\nnote 4097 2 69 100 1000\n");
    const std::string cmd = "'" + kTool + "' '" + kPlugin + "' --script '" + dir.file("play.txt") + "' --out '" +
                            dir.file("out.wav") + "' --report '" + dir.file("report.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    WavData wav;
    std::string error;
    ASSERT_TRUE(readWav(dir.file("out.wav"), wav, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 4u);
    EXPECT_EQ(firstSound(wav.channels[0], 0, 8000), 700);
    EXPECT_EQ(firstSound(wav.channels[0], 2700, 8000), -1);
    EXPECT_EQ(firstSound(wav.channels[2], 0, 8000), 4097);
    const std::string report = dir.read("report.txt");
    for (const char* expected : {"QDV Synth Test", "Kelvara", "QD S01"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
}

} // namespace
