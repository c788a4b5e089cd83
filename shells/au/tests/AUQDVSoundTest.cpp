// QDV-AU's sound through qdv-auhost: the demo groove with the demo kit plays
// sample for sample as QDV-VST.so plays it through qdv-host (same kit,
// tempo and blocks) on the eight stereo pairs; a pad sent to the first mono
// output sounds on the bus "9:Mono" and nowhere else; time a host without a
// position of its own skips between renders is caught up, so the render
// after the gap sounds as an unbroken render sounds there.
#include "Source/Synth/SynGlo_c.h"
#include "platform/au/AUTypes.h"
#include "tests/support/SoundCheck.h"
#include "tools/auhost/StateFile.h"
#include "tools/auhost/tests/AuHostRun.h"
#include "tools/host/HostSetup.h"
#include "tools/host/WavFile.h"
#include "tools/kit/KitChunk.h"
#include "tools/kit/KitEdit.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using auhosttest::answer;
using auhosttest::lines;
using auhosttest::quote;
using auhosttest::ToolRun;

const std::string kAuHost = QDV_AUHOST_TOOL;
const std::string kUnit = QDV_AU_BUNDLE;
const std::string kVstHost = QDV_HOST_TOOL;
const std::string kVstPlugin = QDV_VST_PLUGIN;
const std::string kDemo = QDV_DEMO_FOLDER;

constexpr int kBlock = 256;
constexpr int kStereoChannels = 16;
// The demo kit's kick (note 36) sits on pad 1; output 8 is the first mono.
constexpr int kKickPad = 1;
constexpr int kFirstMonoOutput = 8;
constexpr int kFirstMonoChannel = 16;

// The unit's state: the base's keys and the engine's bank chunk.
void writeUnitState(const std::string& path, const std::vector<uint8_t>& chunk, const qdvtest::TempDir& dir) {
    AURef<AUDictionary> state(AUDictionary::Create());
    const std::pair<const char*, int64_t> numbers[] = {
        {"version", 0}, {"type", fourCharCode("aumu")}, {"subtype", fourCharCode("QdV5")},
        {"manufacturer", fourCharCode("Klvr")}};
    for (const auto& [key, value] : numbers)
        state->set(key, AURef<AUNumber>(AUNumber::CreateInteger(value)).get());
    state->set("vstdata", AURef<AUData>(AUData::Create(chunk.data(), chunk.size())).get());
    const std::vector<uint8_t> bytes = auhost::writeState(*state);
    dir.write(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> demoKitChunk() {
    qdvkit::Kit kit;
    std::vector<uint8_t> chunk;
    std::string error;
    EXPECT_TRUE(qdvkit::readKit(kDemo, kit, &error)) << error;
    EXPECT_TRUE(qdvkit::makeKitChunk(kit, {}, chunk, &error)) << error;
    return chunk;
}

// A script of qdv-auhost that plays the host setup's MIDI in blocks of 256
// frames, as qdv-host plays it, after the state is restored.
std::string grooveScript(const qdvhost::HostSetup& setup, const std::string& state) {
    std::string script = "max-frames 256\nrestore-state " + state +
                         "\ncallbacks all\ntempo 120\nsignature 4 4\ntransport play\ninitialize\n";
    size_t next = 0;
    for (int64_t start = 0; start < setup.length; start += kBlock) {
        const int64_t frames = std::min<int64_t>(kBlock, setup.length - start);
        for (; next < setup.midi.size() && setup.midi[next].frame < start + frames; ++next) {
            const qdvhost::MidiAt& m = setup.midi[next];
            script += "midi " + std::to_string(m.frame - start) + " " + std::to_string(m.bytes[0]) + " " +
                      std::to_string(m.bytes[1]) + " " + std::to_string(m.bytes[2]) + "\n";
        }
        script += "render " + std::to_string(start) + " " + std::to_string(frames) + "\n";
    }
    return script;
}

TEST(AUQDVSound, TheDemoGroovePlaysAsTheVstPlaysItOnEveryStereoPair) {
    qdvtest::TempDir dir;
    // The first two bars but one beat of the demo: every kick and hat
    // pattern, and their tails.
    std::ifstream file(kDemo + "/groove.txt");
    std::stringstream text;
    text << file.rdbuf();
    std::string groove = text.str();
    ASSERT_FALSE(groove.empty());
    groove += "seconds 1.5\nprocess accumulating\n";
    dir.write("groove.txt", groove);
    qdvhost::HostSetup setup;
    std::string error;
    ASSERT_TRUE(setup.applyScript(groove, &error)) << error;
    setup.sortTimed();
    ASSERT_EQ(setup.blockSize, kBlock);

    const ToolRun vst = auhosttest::runTool(kVstHost, quote(kVstPlugin) + " --kit " + quote(kDemo) + " --script " +
                                                          quote(dir.file("groove.txt")) + " --out " +
                                                          quote(dir.file("vst.wav")),
                                            dir);
    ASSERT_EQ(vst.exitCode, 0) << vst.err;

    writeUnitState("demo.austate", demoKitChunk(), dir);
    dir.write("au.txt", grooveScript(setup, dir.file("demo.austate")));
    const ToolRun au = auhosttest::runTool(
        kAuHost, quote(kUnit) + " --script " + quote(dir.file("au.txt")) + " --out " + quote(dir.file("au.wav")), dir);
    ASSERT_EQ(au.exitCode, 0) << au.err;

    qdvhost::WavData v, a;
    ASSERT_TRUE(qdvhost::readWav(dir.file("vst.wav"), v, &error)) << error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("au.wav"), a, &error)) << error;
    ASSERT_EQ(v.channels.size(), 36u);
    ASSERT_EQ(a.channels.size(), 24u);
    ASSERT_EQ(a.channels[0].size(), static_cast<size_t>(setup.length));
    for (int c = 0; c < kStereoChannels; ++c)
        EXPECT_TRUE(a.channels[c] == v.channels[c]) << "channel " << c << ": they differ by up to "
                                                    << qdvtest::largestDifference(a.channels[c], v.channels[c]);
    const auto& left = a.channels[0];
    EXPECT_GT(qdvtest::peakOf(left, 0, static_cast<int64_t>(left.size())), 0.1f) << "the groove sounds";
}

TEST(AUQDVSound, APadOnTheFirstMonoOutputSoundsOnNineMonoOnly) {
    qdvtest::TempDir dir;
    // The demo kit with its kick sent to the first mono output, as a user
    // sets it and the state keeps it.
    std::vector<uint8_t> chunk = demoKitChunk();
    {
        auto engine = std::make_unique<Vandrel_c>(qdvkit::quietHost, VandrelLayoutAU);
        engine->setSampleRate(44100.0f);
        engine->setBlockSize(kBlock);
        engine->open();
        ASSERT_GT(engine->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false), 0);
        qdvkit::edit(*engine, engine->getSynGloIns(), kKickPad, SynGloIns_c::pOutputSelection, kFirstMonoOutput);
        void* data = nullptr;
        const VstInt32 size = engine->getChunk(&data, false);
        ASSERT_GT(size, 0);
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        engine->close();
    }
    writeUnitState("mono.austate", chunk, dir);
    std::string script = "max-frames 256\nrestore-state " + dir.file("mono.austate") +
                         "\ninitialize\nget element-name output 8\non 0 10 36 127\n";
    for (int b = 0; b < 16; ++b)
        script += "render " + std::to_string(b * kBlock) + " 256\n";
    dir.write("mono.txt", script);
    const ToolRun au = auhosttest::runTool(
        kAuHost, quote(kUnit) + " --script " + quote(dir.file("mono.txt")) + " --out " + quote(dir.file("au.wav")),
        dir);
    ASSERT_EQ(au.exitCode, 0) << au.err;
    EXPECT_EQ(answer(lines(au.out), "get element-name output 8"), "status 0 \"9:Mono\"");
    qdvhost::WavData a;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("au.wav"), a, &error)) << error;
    ASSERT_EQ(a.channels.size(), 24u);
    for (size_t c = 0; c < a.channels.size(); ++c) {
        const float peak = qdvtest::peakOf(a.channels[c], 0, static_cast<int64_t>(a.channels[c].size()));
        if (c == kFirstMonoChannel)
            EXPECT_GT(peak, 0.1f) << "the kick on 9:Mono";
        else
            EXPECT_EQ(peak, 0.0f) << "channel " << c;
    }
    EXPECT_EQ(qdvtest::firstSound(a.channels[kFirstMonoChannel], 0, 4096), 0);
}

// A kick struck at the first render at 1000, then a render at 2000: a host
// without a position of its own (Logic 7.0.1) has the 488 frames between
// caught up, so the block at 2000 is the one an unbroken render gives
// there; a host with its position (Logic 8.0.0) is not caught up, and its
// block at 2000 is the engine's next 512 frames.
TEST(AUQDVSound, SkippedHostTimeIsCaughtUpOnlyForAHostWithoutAPosition) {
    qdvtest::TempDir dir;
    writeUnitState("demo.austate", demoKitChunk(), dir);
    auto play = [&](const char* version, const std::string& renders, const std::string& name) {
        dir.write(name + ".txt", std::string("host-id com.apple.logic.pro\nhost-version ") + version +
                                     "\nmax-frames 512\nrestore-state " + dir.file("demo.austate") +
                                     "\ninitialize\non 0 10 36 127\n" + renders);
        const ToolRun run = auhosttest::runTool(kAuHost, quote(kUnit) + " --script " + quote(dir.file(name + ".txt")) +
                                                             " --out " + quote(dir.file(name + ".wav")),
                                                dir);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        qdvhost::WavData wav;
        std::string error;
        EXPECT_TRUE(qdvhost::readWav(dir.file(name + ".wav"), wav, &error)) << error;
        return wav.channels;
    };
    // The last 512 frames of each channel.
    auto lastBlock = [](const std::vector<std::vector<float>>& channels, size_t end) {
        std::vector<std::vector<float>> block;
        for (const auto& c : channels)
            block.emplace_back(c.begin() + static_cast<std::ptrdiff_t>(end - 512), c.begin() + static_cast<std::ptrdiff_t>(end));
        return block;
    };
    const auto unbroken = play("7.0.1", "render 1000 512\nrender 1512 488\nrender 2000 512\n", "unbroken");
    const auto caught = play("7.0.1", "render 1000 512\nrender 2000 512\n", "caught");
    const auto straight = play("8.0.0", "render 1000 512\nrender 2000 512\n", "straight");
    const auto next = play("8.0.0", "render 1000 512\nrender 1512 512\n", "next");
    ASSERT_EQ(unbroken.size(), 20u) << "12 buses";
    ASSERT_EQ(unbroken[0].size(), 1512u);
    ASSERT_EQ(caught.size(), 20u);
    ASSERT_EQ(caught[0].size(), 1024u);
    ASSERT_EQ(straight.size(), 24u) << "16 buses";
    ASSERT_EQ(straight[0].size(), 1024u);
    ASSERT_EQ(next.size(), 24u);
    ASSERT_EQ(next[0].size(), 1024u);
    EXPECT_GT(qdvtest::peakOf(unbroken[0], 1000, 1512), 0.01f) << "the kick still sounds at 2000";

    const auto atTwoThousand = lastBlock(unbroken, 1512), afterFirst = lastBlock(next, 1024);
    const auto caughtBlock = lastBlock(caught, 1024), straightBlock = lastBlock(straight, 1024);
    for (size_t c = 0; c < caught.size(); ++c)
        EXPECT_TRUE(caughtBlock[c] == atTwoThousand[c])
            << "channel " << c << ": off by up to " << qdvtest::largestDifference(caughtBlock[c], atTwoThousand[c]);
    for (size_t c = 0; c < straight.size(); ++c)
        EXPECT_TRUE(straightBlock[c] == afterFirst[c])
            << "channel " << c << ": off by up to " << qdvtest::largestDifference(straightBlock[c], afterFirst[c]);
    EXPECT_GT(qdvtest::largestDifference(atTwoThousand[0], afterFirst[0]), 0.001f) << "the two blocks differ";
}

} // namespace
