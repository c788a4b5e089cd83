// QDV-AU's sound through qdv-auhost: a groove of the factory kit with its
// first 16 pads each on an output of its own plays sample for sample as
// QDV-VST.so plays it through qdv-host (same state, tempo and blocks) on
// every output the two share, the eight stereo pairs and the first eight
// mono outputs, each carrying its pad; a pad sent to the first mono output
// sounds on the bus "9:Mono" and nowhere else; time a host without a
// position of its own skips between renders is caught up, so the render
// after the gap sounds as an unbroken render sounds there.
#include "shells/au/tests/AUQDVRoutedKit.h"
#include "shells/au/tests/AUQDVToolState.h"
#include "tests/support/SoundCheck.h"
#include "tools/auhost/tests/AuHostRun.h"
#include "tools/host/HostSetup.h"
#include "tools/host/WavFile.h"
#include "tools/kit/KitChunk.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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
constexpr int kUnitChannels = 2 * VandrelLayoutAU.stereo + VandrelLayoutAU.mono;
// The demo kit's kick (note 36) sits on pad 1; output 8 is the first mono.
constexpr int kKickPad = 1;
constexpr int kFirstMonoOutput = 8;
constexpr int kFirstMonoChannel = 16;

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

// One groove through both deliverables: QDV-VST.so restores the state its
// arguments give (a kit or a chunk), QDV-AU the chunk; every output of each.
struct BothRenders {
    std::vector<std::vector<float>> vst, au;
};

BothRenders playThroughBoth(const std::string& groove, const std::string& vstState, const std::vector<uint8_t>& chunk,
                            const qdvtest::TempDir& dir) {
    BothRenders r;
    dir.write("groove.txt", groove);
    qdvhost::HostSetup setup;
    std::string error;
    EXPECT_TRUE(setup.applyScript(groove, &error)) << error;
    setup.sortTimed();
    EXPECT_EQ(setup.blockSize, kBlock);

    const ToolRun vst = auhosttest::runTool(kVstHost, quote(kVstPlugin) + " " + vstState + " --script " +
                                                          quote(dir.file("groove.txt")) + " --out " +
                                                          quote(dir.file("vst.wav")),
                                            dir);
    EXPECT_EQ(vst.exitCode, 0) << vst.err;
    auqdvtest::writeUnitState("groove.austate", chunk, dir);
    dir.write("au.txt", grooveScript(setup, dir.file("groove.austate")));
    const ToolRun au = auhosttest::runTool(
        kAuHost, quote(kUnit) + " --script " + quote(dir.file("au.txt")) + " --out " + quote(dir.file("au.wav")), dir);
    EXPECT_EQ(au.exitCode, 0) << au.err;

    qdvhost::WavData v, a;
    EXPECT_TRUE(qdvhost::readWav(dir.file("vst.wav"), v, &error)) << error;
    EXPECT_TRUE(qdvhost::readWav(dir.file("au.wav"), a, &error)) << error;
    EXPECT_EQ(v.channels.size(), static_cast<size_t>(2 * VandrelLayoutVST.stereo + VandrelLayoutVST.mono));
    EXPECT_EQ(a.channels.size(), static_cast<size_t>(kUnitChannels));
    for (const auto& channel : a.channels)
        EXPECT_EQ(channel.size(), static_cast<size_t>(setup.length));
    r.vst = std::move(v.channels);
    r.au = std::move(a.channels);
    return r;
}

// The outputs the two deliverables share (the AU's all) are the same sample
// for sample; the VST's mono outputs past them stay silent.
void expectTheSharedOutputsAlike(const BothRenders& r) {
    for (size_t c = 0; c < r.vst.size(); ++c) {
        if (c < r.au.size()) {
            EXPECT_TRUE(r.au[c] == r.vst[c]) << "channel " << c << ": they differ by up to "
                                             << qdvtest::largestDifference(r.au[c], r.vst[c]);
        } else {
            EXPECT_EQ(qdvtest::peakOf(r.vst[c], 0, static_cast<int64_t>(r.vst[c].size())), 0.0f)
                << "no pad is on the VST's channel " << c;
        }
    }
}

// The first two bars but one beat of the demo groove with the demo kit (the
// VST makes its chunk from the kit folder): every kick and hat pattern, and
// their tails, on the main pair.
TEST(AUQDVSound, TheDemoGroovePlaysAsTheVstPlaysIt) {
    qdvtest::TempDir dir;
    std::ifstream file(kDemo + "/groove.txt");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty());
    const BothRenders r = playThroughBoth(text.str() + "seconds 1.5\nprocess accumulating\n", "--kit " + quote(kDemo),
                                          demoKitChunk(), dir);
    ASSERT_EQ(r.au.size(), static_cast<size_t>(kUnitChannels));
    expectTheSharedOutputsAlike(r);
    EXPECT_GT(qdvtest::peakOf(r.au[0], 0, static_cast<int64_t>(r.au[0].size())), 0.1f) << "the groove sounds";
}

// Each routed pad of the factory kit struck twice on the kit's channel, the
// second time softer and while the first still sounds, at frames inside
// blocks: every output the two share carries its pad from its first strike.
constexpr int kGrooveSpacing = 4097, kGrooveStart = 100, kSecondStrike = 2055;
constexpr int kFirstVelocity = 127, kSecondVelocity = 90, kNoteLength = 2000;

int64_t grooveStrike(int pad) { return kGrooveStart + int64_t{pad} * kGrooveSpacing; }

TEST(AUQDVSound, AGrooveOnEveryOutputPlaysAsTheVstPlaysIt) {
    using namespace auqdvtest;
    qdvtest::TempDir dir;
    std::string groove = "samplerate 44100\nblocksize 256\ntempo 120\ntimesig 4 4\nseconds 1.5\ntransport play\n"
                         "process accumulating\n";
    for (int p = 0; p < RoutedPads; ++p)
        for (const auto& [frame, velocity] : {std::pair{grooveStrike(p), kFirstVelocity},
                                              std::pair{grooveStrike(p) + kSecondStrike, kSecondVelocity}})
            groove += "note " + std::to_string(frame) + " " + std::to_string(KitChannel) + " " +
                      std::to_string(FirstPadNote + p) + " " + std::to_string(velocity) + " " +
                      std::to_string(kNoteLength) + "\n";
    const std::vector<uint8_t> chunk = engineChunk([](Vandrel_c& engine) {
        EXPECT_EQ(engine.importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
        routePadsToOwnOutputs(engine);
    });
    dir.write("routed.chunk", std::string(chunk.begin(), chunk.end()));
    const BothRenders r = playThroughBoth(groove, "--chunk-in " + quote(dir.file("routed.chunk")), chunk, dir);
    ASSERT_EQ(r.au.size(), static_cast<size_t>(kUnitChannels));
    expectTheSharedOutputsAlike(r);
    for (size_t c = 0; c < r.au.size(); ++c) {
        const int pad = padOfEngineChannel(static_cast<int>(c));
        const int64_t first = qdvtest::firstSound(r.au[c], 0, static_cast<int64_t>(r.au[c].size()));
        EXPECT_GE(first, grooveStrike(pad)) << "channel " << c << " (-1: silent), pad " << pad;
        EXPECT_LT(first, grooveStrike(pad) + ModelStartFrames) << "channel " << c << ", pad " << pad;
    }
}

TEST(AUQDVSound, APadOnTheFirstMonoOutputSoundsOnNineMonoOnly) {
    qdvtest::TempDir dir;
    // The demo kit with its kick sent to the first mono output, as a user
    // sets it and the state keeps it.
    const std::vector<uint8_t> demo = demoKitChunk();
    const std::vector<uint8_t> chunk = auqdvtest::engineChunk([&](Vandrel_c& engine) {
        EXPECT_GT(engine.setChunk(const_cast<uint8_t*>(demo.data()), static_cast<VstInt32>(demo.size()), false), 0);
        auqdvtest::routePad(engine, kKickPad, kFirstMonoOutput);
    });
    auqdvtest::writeUnitState("mono.austate", chunk, dir);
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
    auqdvtest::writeUnitState("demo.austate", demoKitChunk(), dir);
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
