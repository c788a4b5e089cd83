// Voice stealing through the deliverable renders the same however fast the
// host calls: 200 notes 10 ms apart on one pad, each a second long, hold
// more voices than the engine has, so every note from the 65th on takes
// the voice of the oldest. Two renders of the same notes, one as fast as
// the machine goes and one with a 5 ms pause between blocks, as a slow or
// busy host makes them, are the same byte for byte.
#include "engine/Vandrel_c.h"
#include "shells/vst/tests/KickProgram.h"
#include "tests/support/TempDir.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double Rate = 44100.0;
constexpr int Block = 512;
constexpr int Notes = 200;
constexpr int NoteSpacing = 441;  // 10 ms
constexpr int ToneFrames = 44100;  // each note sounds a second
constexpr int Frames = Notes * NoteSpacing + Block;

// The bank of a drum engine whose pad 0 plays a one-second tone, without
// humanising (whose draws would differ from one render to the next).
std::vector<uint8_t> toneBank(const std::string& sampleFile) {
    vsttest::OpenedEngine made;
    Vandrel_c* engine = made.engine();
    if (engine == nullptr)
        return {};
    WaveRAM2_c& memory = engine->getSampleMemory();
    if (!memory.setSampleCore(0, 0, Tool::Disk::Path_c(sampleFile.c_str())))
        return {};
    memory.setParaVal(0, WaveRAM2_c::layerPara(0, WaveRAM2_c::VeloLo), 1);
    memory.setParaVal(0, WaveRAM2_c::layerPara(0, WaveRAM2_c::VeloHi), 127);
    engine->getInsSet().setParaVal(0, VandrelGloIns_c::pHumanOnOff, 0);
    return made.chunk(vsttest::BankChunk);
}

// The first output pair of a render of the notes; pause between blocks.
std::vector<float> render(const std::vector<uint8_t>& bank, std::chrono::milliseconds pause) {
    qdvhost::HostSetup setup;
    setup.sampleRate = Rate;
    setup.blockSize = Block;
    qdvhost::PluginHost host(setup);
    std::string error;
    EXPECT_TRUE(host.load(QDV_VST_PLUGIN, &error)) << error;
    if (host.effect() == nullptr)
        return {};
    host.open();
    host.applyAudioSettings();
    EXPECT_GT(host.setChunk(bank, false), 0);
    host.resume();
    std::vector<std::vector<float>> channels(static_cast<size_t>(host.effect()->numOutputs), std::vector<float>(Block));
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    std::vector<float> out;
    const uint8_t key = static_cast<uint8_t>(vsttest::KickKey);
    for (int start = 0; start < Frames; start += Block) {
        std::vector<qdvhost::MidiAt> events;
        for (int n = (start + NoteSpacing - 1) / NoteSpacing; n < Notes && n * NoteSpacing < start + Block; ++n)
            events.push_back({n * NoteSpacing, {0x90, key, static_cast<uint8_t>(60 + n % 61)}});
        host.processBlock(start, Block, 120.0, events, pointers.data());
        out.insert(out.end(), channels[0].begin(), channels[0].end());
        out.insert(out.end(), channels[1].begin(), channels[1].end());
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    host.suspend();
    host.close();
    return out;
}

TEST(VstVoiceAge, StealingRendersTheSameAtAnySpeed) {
    qdvtest::TempDir dir;
    // A tone whose phase tells the notes apart: a voice taken from the
    // wrong note changes the sum.
    std::vector<std::vector<float>> tone(2, std::vector<float>(ToneFrames));
    for (int f = 0; f < ToneFrames; ++f)
        tone[0][static_cast<size_t>(f)] = tone[1][static_cast<size_t>(f)] =
            0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 331.0 * f / Rate));
    ASSERT_TRUE(qdvhost::writeWav(dir.file("tone.wav"), tone, Rate, qdvhost::WavFormat::Float32));
    const std::vector<uint8_t> bank = toneBank(dir.file("tone.wav"));
    ASSERT_FALSE(bank.empty());

    const std::vector<float> fast = render(bank, std::chrono::milliseconds(0));
    const std::vector<float> slow = render(bank, std::chrono::milliseconds(5));
    ASSERT_EQ(fast.size(), slow.size());
    float peak = 0.0f;
    for (float v : fast)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.5f) << "the notes pile up";
    size_t first = fast.size();
    for (size_t i = 0; i < fast.size() && first == fast.size(); ++i)
        if (fast[i] != slow[i])
            first = i;
    EXPECT_EQ(first, fast.size()) << "the renders part at frame " << (first / (2 * Block)) * Block + first % Block;
}

} // namespace
