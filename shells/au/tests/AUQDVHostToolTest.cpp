// QDV-AU as qdv-auhost loads and drives it: the host table with each host's
// buses, names, channels and callbacks asked; formats and the global rate
// change with their notices; renders without a sample time that ask the
// host nothing; the whole property and call table; the state
// with "vstdata" through state files; the MIDI output callback's notices;
// the kit's pads on every output with each mono bus mono and made stereo;
// the kick across an hour-long jump of the host's time.
#include "platform/au/AUTypes.h"
#include "shells/au/tests/AUQDVRoutedKit.h"
#include "shells/au/tests/AUQDVToolState.h"
#include "tests/support/SoundCheck.h"
#include "tools/auhost/StateFile.h"
#include "tools/auhost/tests/PropertyTable.h"
#include "tools/host/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using auhosttest::answer;
using auhosttest::CallRow;
using auhosttest::lines;
using auhosttest::PropertyRow;
using auhosttest::quote;
using auhosttest::ToolRun;
using auhosttest::UnitTable;

const std::string kTool = QDV_AUHOST_TOOL;
const std::string kUnit = QDV_AU_BUNDLE;

ToolRun play(const std::string& script, const qdvtest::TempDir& dir, const std::string& more = "") {
    dir.write("script.txt", script);
    return auhosttest::runTool(kTool, quote(kUnit) + " --script " + quote(dir.file("script.txt")) + " " + more, dir);
}

// The report's lines in [from, to) that are line, or that start with it.
int count(const std::vector<std::string>& report, const std::string& line, size_t from = 0, size_t to = SIZE_MAX,
          bool start = false) {
    int n = 0;
    for (size_t i = from; i < std::min(to, report.size()); ++i)
        n += (start ? report[i].rfind(line, 0) == 0 : report[i] == line) ? 1 : 0;
    return n;
}

TEST(AUQDVHostTool, EveryHostOfTheTableGetsItsBusesNamesAndChannels) {
    const struct Row {
        const char* identifier;
        const char* version;
        unsigned buses, channels;
    } rows[] = {
        {"com.apple.logic.pro", "7.0.1", 12, 20}, {"com.apple.logic.pro", "8.0.0", 16, 24},
        {"com.apple.logic.pro", "7.2", 12, 20},   {"de.emagic.Logic", "6.4.1", 1, 2},
        {"de.emagic.Logic", "6.4.3", 1, 2},       {"de.emagic.Logic", "6.5", 16, 24},
        {"com.apple.garageband", "1.0", 16, 24},  {"com.apple.garageband", "6.0.0", 16, 24},
        {"com.apple.garageband", "5.1", 16, 24},  {"org.example.host", "3.1", 16, 24},
    };
    // One host program plays every row: the identity is read as each unit
    // is made and initialised.
    std::string script;
    for (const Row& r : rows) {
        const std::string last = std::to_string(r.buses - 1);
        script += std::string("host-id ") + r.identifier + "\nhost-version " + r.version +
                  "\nopen\nget element-count output 0\ncallbacks all\ninitialize\nget element-name output 0\n"
                  "get element-name output " + last + "\nrender 0 64\nclose\n";
    }
    qdvtest::TempDir dir;
    const ToolRun run = play(script, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> report = lines(run.out);
    size_t at = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.identifier) + " " + r.version);
        size_t found = at;
        EXPECT_EQ(answer(report, "get element-count output 0", at, &found), "status 0 " + std::to_string(r.buses));
        const std::string lastName = std::to_string(r.buses) + (r.buses > 8 ? ":Mono" : ":Stereo");
        EXPECT_EQ(answer(report, "get element-name output 0", found), "status 0 \"1:Stereo\"");
        EXPECT_EQ(answer(report, "get element-name output " + std::to_string(r.buses - 1), found),
                  "status 0 \"" + lastName + "\"");
        size_t rendered = found;
        EXPECT_EQ(answer(report, "render 0 64", found, &rendered).rfind("0 (" + std::to_string(r.buses) + " buses, " +
                                                                            std::to_string(r.channels) + " channels",
                                                                        0),
                  0u);
        size_t closed = rendered;
        EXPECT_EQ(answer(report, "close", rendered, &closed), "0");
        at = closed + 1;
    }
}

// Each host that may be asked for its transport is asked at each render;
// the others never.
TEST(AUQDVHostTool, HostsThatMustNotBeAskedForTheirTransportAreNot) {
    for (const auto& [identifier, version, asked] :
         {std::tuple{"de.emagic.Logic", "6.4.1", false}, std::tuple{"com.apple.garageband", "1.0", false},
          std::tuple{"de.emagic.Logic", "6.4.3", true}}) {
        SCOPED_TRACE(std::string(identifier) + " " + version);
        qdvtest::TempDir dir;
        const ToolRun run = play(std::string("host-id ") + identifier + "\nhost-version " + version +
                                     "\ncallbacks all\ninitialize\nrender 0 64\nrender 64 64\n",
                                 dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string last = lines(run.out).back();
        const std::string none = ", transport 0";
        EXPECT_EQ(last.size() >= none.size() && last.compare(last.size() - none.size(), none.size(), none) == 0,
                  !asked)
            << last;
    }
}

// Renders whose time stamp has no sample time give the engine no time
// information, so the host's callbacks are never asked; the first render
// with a sample time asks them.
TEST(AUQDVHostTool, RendersWithoutASampleTimeAskTheHostNothing) {
    const std::string start = "callbacks all\ntempo 120\nbeat 8\ninitialize\nrender none 256\nrender none 256\n";
    qdvtest::TempDir dir;
    ToolRun run = play(start, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(lines(run.out).back(), "host callbacks asked: beat-and-tempo 0, musical-time 0, transport 0");
    run = play(start + "render 512 256\n", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(lines(run.out).back(), "host callbacks asked: beat-and-tempo 0, musical-time 0, transport 0");
    EXPECT_EQ(lines(run.out).back().rfind("host callbacks asked: beat-and-tempo ", 0), 0u);
}

TEST(AUQDVHostTool, FormatsAndTheGlobalRateChange) {
    std::string script = "listen stream-format\nformat output 3 1\nformat output 12 1\nformat output 12 2\n"
                         "format output 16 1\nformat output 7 2\nsamplerate 48000\n";
    for (int e = 0; e < 16; ++e)
        script += "get stream-format output " + std::to_string(e) + "\n";
    qdvtest::TempDir dir;
    const ToolRun run = play(script, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> report = lines(run.out);
    EXPECT_EQ(answer(report, "format output 3 1"), "-10868") << "a pair stays a pair";
    EXPECT_EQ(answer(report, "format output 12 1"), "0");
    EXPECT_EQ(answer(report, "format output 12 2"), "0") << "a mono bus may take two";
    EXPECT_EQ(answer(report, "format output 16 1"), "-10877") << "there is no 17th bus";
    size_t before = 0, rate = 0;
    EXPECT_EQ(answer(report, "format output 7 2", 0, &before), "0");
    EXPECT_EQ(answer(report, "samplerate 48000", before, &rate), "0");
    // One notice per other bus, then the call's own.
    for (int e = 1; e < 16; ++e)
        EXPECT_EQ(count(report, "notice: stream-format output " + std::to_string(e), before, rate), 1) << e;
    EXPECT_EQ(count(report, "notice: stream-format global 0", before, rate), 1);
    EXPECT_EQ(count(report, "notice: ", before, rate, true), 16);
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(answer(report, "get stream-format output " + std::to_string(e)),
                  std::string("status 0 48000 Hz ") + (e < 8 || e == 12 ? "2" : "1") + " channels canonical")
            << e;
}

constexpr int kInfoSize = sizeof(AudioUnitParameterInfo);

TEST(AUQDVHostTool, ThePropertyTable) {
    const UnitTable table{
        {
            {"version", "0x00050105"},
            {"can-do 1", "1"},
            {"can-do 261", "1"},
            {"can-do 4660", "0"},
            {"parameter 0 global 0 0.5", "-10878"},
            {"parameter 3 global 0", "-10878"},
            {"parameter 0 output 0 0.5", "0"},
            {"bus-count output 12", "-10865"},
            {"max-frames 256", "0"},
            {"listen midi-output-callback", "0"},
            // A notice comes before the call that caused it ends.
            {"notice: midi-output-callback global 0", "", false},
            {"midi-out on", "0"},
            {"midi-out on", "0"},
        },
        {
            {"stream-format", "output", 0, 0, 40, 1, 0, "", "44100 Hz 2 channels canonical"},
            {"stream-format", "output", 7, 0, 40, 1, 0, "", "2 channels"},
            {"stream-format", "output", 8, 0, 40, 1, 0, "", "1 channels"},
            {"stream-format", "output", 15, 0, 40, 1, 0, "", "1 channels"},
            {"stream-format", "output", 16, kAudioUnitErr_InvalidElement, 0, 0, kAudioUnitErr_InvalidElement},
            {"stream-format", "global", 0, 0, 40, 1, 0, "", "2 channels"},
            {"stream-format", "input", 0, kAudioUnitErr_InvalidElement, 0, 0, kAudioUnitErr_InvalidElement},
            {"sample-rate", "global", 0, 0, 8, 1, 0, "", "44100"},
            {"element-count", "output", 0, 0, 4, 0, 0, "", "16"},
            {"element-count", "input", 0, 0, 4, 0, 0, "", "0"},
            {"element-count", "group", 0, 0, 4, 0, 0, "", "0"},
            {"element-name", "output", 0, 0, 8, 1, kAudioUnitErr_PropertyNotInUse},
            {"maximum-frames-per-slice", "global", 0, 0, 4, 1, 0, "", "256"},
            {"class-info", "global", 0, 0, 8, 1, 0, "", "vstdata: data of "},
            {"host-callbacks", "global", 0, 0, 32, 1, 0, "", "beat-and-tempo none"},
            {"parameter-list", "global", 0, 0, 0, 0, 0},
            {"parameter-list", "output", 0, 0, 0, 0, 0},
            {"parameter-info", "global", 5, 0, kInfoSize, 0, 0},
            {"parameter-value-strings", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0,
             kAudioUnitErr_InvalidProperty},
            {"parameter-value-strings", "output", 0, kAudioUnitErr_InvalidScope, 0, 0, kAudioUnitErr_InvalidScope},
            {"supported-num-channels", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0,
             kAudioUnitErr_InvalidProperty},
            {"ui-component-list", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
            {"icon-location", "global", 0, 0, 8, 0, 0, "", "QDV-AU.component/Icon.icns"},
            {"cocoa-ui", "global", 0, 0, 16, 0, 0, "", "QDV-AU.component class \"KVAUCocoaViewFactory_QDV\""},
            {"cocoa-ui", "output", 3, 0, 16, 0, 0, "", "class \"KVAUCocoaViewFactory_QDV\""},
            {"parameter-string-from-value", "global", 0, 0, 24, 0, kAudioUnitErr_InvalidParameter, "param 0"},
            {"parameter-string-from-value", "global", 0, 0, 24, 0, kAudioUnitErr_PropertyNotInUse,
             "param 0 value 0.5"},
            {"parameter-clump-name", "global", 0, 0, 16, 0, kAudioUnitErr_InvalidPropertyValue, "clump 1"},
            {"midi-output-callback-info", "global", 0, 0, 8, 0, 0, "", "[\"Kelvara: QD V\"]"},
            {"midi-output-callback", "global", 0, 0, 16, 1, 0, "", "this host's"},
            {"midi-output-callback", "output", 2, 0, 16, 1, 0, "", "this host's"},
            {"2519348", "global", 0, 0, 8, 0, 0, "as address", "an address"},
            {"2519348", "output", 9, 0, 8, 0, 0, "as address", "an address"},
            {"2519349", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
            {"12345", "global", 0, kAudioUnitErr_InvalidProperty, 0, 0, kAudioUnitErr_InvalidProperty},
        },
        {
            {"initialize", "0"},
            {"get element-name output 8", "status 0 \"9:Mono\""},
            {"get element-name output 15", "status 0 \"16:Mono\""},
            {"format output 3 2", "0"},
            {"render 0 256", "0 (16 buses, 24 channels"},
            {"render 0 300", "status -10874 at bus 0"},
            {"notice: midi-output-callback global 0", "", false},
            {"midi-out off", "0"},
            {"midi-out off", "0"},
            {"reset", "0"},
            {"uninitialize", "0"},
            {"render 0 256", "status -10867 at bus 0"},
        },
    };
    auhosttest::runUnitTable(kTool, kUnit, table);
}

TEST(AUQDVHostTool, TheMidiOutputCallbackIsAnnouncedOncePerChange) {
    qdvtest::TempDir dir;
    const ToolRun run = play("listen midi-output-callback\nmidi-out on\nmidi-out on\nmidi-out off\nmidi-out off\n", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(count(lines(run.out), "notice: midi-output-callback global 0"), 2) << run.out;
}

TEST(AUQDVHostTool, TheStateGoesThroughAFileAsVstdataAndAStateWithoutItIsRefused) {
    qdvtest::TempDir dir;
    const ToolRun saved = play("save-state " + dir.file("a.austate") + "\n", dir);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    std::string error;
    AURef<AUValue> state(auhost::readStateFile(dir.file("a.austate"), &error));
    ASSERT_TRUE(state) << error;
    const AUDictionary* d = AUValueAs<AUDictionary>(state.get());
    ASSERT_NE(d, nullptr);
    const AUData* chunk = AUValueAs<AUData>(d->get("vstdata"));
    ASSERT_NE(chunk, nullptr);
    EXPECT_GT(chunk->size(), 1000u);
    EXPECT_EQ(d->get("data"), nullptr);

    const ToolRun restored = play("restore-state " + dir.file("a.austate") + "\ninitialize\nrender 0 64\n", dir);
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(answer(lines(restored.out), "restore-state " + dir.file("a.austate")), "0");

    // The same state without "vstdata": refused, and the host stops.
    AURef<AUValue> copy(state->copy());
    AUValueAs<AUDictionary>(copy.get())->remove("vstdata");
    const std::vector<uint8_t> bytes = auhost::writeState(*copy);
    dir.write("b.austate", std::string(bytes.begin(), bytes.end()));
    const ToolRun refused = play("restore-state " + dir.file("b.austate") + "\n", dir);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.err.find("status -10851"), std::string::npos) << refused.err;
}

// Views opened, a second one over the first (the one editor opens again in
// it), idled and closed, then one more: with the pictures the unit ships
// with (the whole editor) and without them (the message alone), each at the
// editor's size.
TEST(AUQDVHostTool, TheViewOpensHeadlessAtTheEditorsSizeAndCloses) {
    for (const bool pictures : {true, false}) {
        SCOPED_TRACE(pictures ? "with the pictures" : "without pictures");
        qdvtest::TempDir dir;
        if (!pictures)
            ::setenv("QDV_RESOURCES", dir.path().c_str(), 1);
        const ToolRun run = play("initialize\nview open\nview open\npump 200\nview close\nview open\nclose\n", dir);
        ::unsetenv("QDV_RESOURCES");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("background picture") == std::string::npos, pictures) << run.err;
        const std::vector<std::string> report = lines(run.out);
        for (size_t at = 0, n = 0; n < 3; ++n) {
            size_t found = 0;
            const std::string opened = answer(report, "view open", at, &found);
            EXPECT_EQ(opened, "class KVAUCocoaViewFactory_QDV \"Kelvara: QD V Editor\" version 0, 953 x 612 headless");
            at = found + 1;
        }
        EXPECT_EQ(answer(report, "view close"), "done");
        EXPECT_EQ(answer(report, "close"), "0");
    }
}

// The channels qdv-auhost wrote to name in dir.
std::vector<std::vector<float>> renderedChannels(const qdvtest::TempDir& dir, const std::string& name) {
    qdvhost::WavData wav;
    std::string error;
    EXPECT_TRUE(qdvhost::readWav(dir.file(name), wav, &error)) << error;
    return wav.channels;
}

// A project whose samples' folder is away when the host restores the unit:
// the state the host saves then names every sample, and once the folder is
// back it plays them as the first state does, tone for tone at the same
// level. The restore asked nothing and told the samples missing once.
TEST(AUQDVHostTool, AStateSavedWhileTheSamplesFolderIsAwayPlaysItsSamplesOnceItIsBack) {
    using namespace auqdvtest;
    qdvtest::TempDir dir;
    const std::string kit = dir.file("My Kit"), away = dir.file("My Kit (away)");
    ::mkdir(kit.c_str(), 0755);
    constexpr int toneFrames = 22050;
    // Pads 1 and 3 answer notes 36 and 38.
    const struct {
        int pad, note;
        const char* file;
        double hz;
    } tones[] = {{1, 36, "kick.wav", 220.0}, {3, 38, "snare.wav", 440.0}};
    for (const auto& t : tones) {
        std::vector<std::vector<float>> tone(1, std::vector<float>(toneFrames));
        for (int f = 0; f < toneFrames; ++f)
            tone[0][static_cast<size_t>(f)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * t.hz * f / 44100.0));
        ASSERT_TRUE(qdvhost::writeWav(kit + "/" + t.file, tone, 44100.0, qdvhost::WavFormat::Pcm16));
    }
    writeUnitState("a.austate", engineChunk([&](Vandrel_c& engine) {
                       for (const auto& t : tones) {
                           engine.getSampleMemory().setParaPath(
                               t.pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename),
                               Tool::Disk::Path_c(kit + "/" + t.file));
                           engine.getInsSet().setParaVal(t.pad, VandrelGloIns_c::pHumanOnOff, 0);
                           engine.postprocessParaChange(t.pad, &engine.getInsSet(), VandrelGloIns_c::pHumanOnOff);
                       }
                   }),
                   dir);
    ASSERT_EQ(::rename(kit.c_str(), away.c_str()), 0);
    const ToolRun resaved =
        play("restore-state " + dir.file("a.austate") + "\nsave-state " + dir.file("b.austate") + "\n", dir);
    ASSERT_EQ(resaved.exitCode, 0) << resaved.err;
    EXPECT_EQ(resaved.err.find("manually locate"), std::string::npos)
        << "a question was asked with no one to answer it";
    const std::string heading = "[Kelvara] Kelvara QDV Samples Missing: These samples were not found:";
    const size_t told = resaved.err.find(heading);
    ASSERT_NE(told, std::string::npos) << resaved.err;
    EXPECT_EQ(resaved.err.find("Samples Missing", told + heading.size()), std::string::npos) << "told more than once";
    ASSERT_EQ(::rename(away.c_str(), kit.c_str()), 0);
    const std::string saved = dir.read("b.austate");
    for (const auto& t : tones)
        EXPECT_NE(saved.find(kit + "/" + t.file), std::string::npos)
            << "the state saved meanwhile does not name " << t.file;

    auto render = [&](const std::string& stateFile, const std::string& wav) {
        std::string script = "max-frames 512\nrestore-state " + dir.file(stateFile) + "\ninitialize\n";
        for (const auto& t : tones)
            script += "on 0 1 " + std::to_string(t.note) + " 100\nblocks 44 512\n";
        const ToolRun run = play(script, dir, "--out " + quote(dir.file(wav)));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const auto channels = renderedChannels(dir, wav);
        return channels.empty() ? std::vector<float>() : channels[0];
    };
    const std::vector<float> first = render("a.austate", "a.wav");
    const std::vector<float> second = render("b.austate", "b.wav");
    ASSERT_EQ(second.size(), static_cast<size_t>(2 * 44 * 512));
    ASSERT_EQ(first.size(), second.size());
    for (int k = 0; k < 2; ++k) {
        const int64_t from = k * 44 * 512 + 2000, to = k * 44 * 512 + toneFrames - 2000;
        const double level = qdvtest::rmsDbOf(second, from, to);
        EXPECT_GT(level, -30.0) << tones[k].file << " is silent";
        EXPECT_NEAR(level, qdvtest::rmsDbOf(first, from, to), 0.01) << tones[k].file;
        EXPECT_NEAR(qdvtest::frequencyOf(second, from, to, 44100.0), tones[k].hz, tones[k].hz * 0.02)
            << tones[k].file;
    }
}

// The factory kit with its first 16 pads on outputs of their own, restored
// as a project, each pad struck once on the kit's channel; the mono buses
// as they come, then each made stereo (32 channels, 8 more than the engine
// has). The channels run on bus after bus: each stereo-made mono bus takes
// two of the engine's mono outputs, sample for sample as the mono buses
// carry them, and the channels past the engine's stay silent.
TEST(AUQDVHostTool, MonoBusesMadeStereoCarryTheEnginesChannelsInOrder) {
    using namespace auqdvtest;
    qdvtest::TempDir dir;
    writeUnitState("routed.austate", engineChunk([](Vandrel_c& engine) {
                       EXPECT_EQ(engine.importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
                       routePadsToOwnOutputs(engine);
                   }),
                   dir);
    constexpr int block = 512;
    std::string strikes;
    for (int b = 0; b * block < strikeFrame(RoutedPads); ++b) {
        for (int p = 0; p < RoutedPads; ++p)
            if (strikeFrame(p) / block == b)
                strikes += "on " + std::to_string(strikeFrame(p) % block) + " " + std::to_string(KitChannel) + " " +
                           std::to_string(FirstPadNote + p) + " " + std::to_string(FullVelocity) + "\n";
        strikes += "render " + std::to_string(b * block) + " " + std::to_string(block) + "\n";
    }
    std::string stereoMono;
    for (int e = VandrelLayoutAU.stereo; e < VandrelLayoutAU.stereo + VandrelLayoutAU.mono; ++e)
        stereoMono += "format output " + std::to_string(e) + " 2\n";
    const std::string start = "max-frames 512\nrestore-state " + dir.file("routed.austate") + "\n";

    ToolRun run = play(start + "initialize\n" + strikes, dir, "--out " + quote(dir.file("mono.wav")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto mono = renderedChannels(dir, "mono.wav");
    ASSERT_EQ(mono.size(), static_cast<size_t>(2 * VandrelLayoutAU.stereo + VandrelLayoutAU.mono));
    for (size_t c = 0; c < mono.size(); ++c) {
        const int pad = padOfEngineChannel(static_cast<int>(c));
        const int64_t first = qdvtest::firstSound(mono[c], 0, static_cast<int64_t>(mono[c].size()));
        EXPECT_GE(first, strikeFrame(pad)) << "channel " << c << " (-1: silent), pad " << pad;
        EXPECT_LT(first, strikeFrame(pad) + ModelStartFrames) << "channel " << c << ", pad " << pad;
    }

    run = play(start + stereoMono + "initialize\n" + strikes, dir, "--out " + quote(dir.file("wide.wav")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(answer(lines(run.out), "render 0 512").rfind("0 (16 buses, 32 channels", 0), 0u) << run.out;
    const auto wide = renderedChannels(dir, "wide.wav");
    ASSERT_EQ(wide.size(), 32u);
    for (size_t c = 0; c < wide.size(); ++c) {
        if (c < mono.size()) {
            EXPECT_TRUE(wide[c] == mono[c]) << "channel " << c << ": off by up to "
                                            << qdvtest::largestDifference(wide[c], mono[c]);
        } else {
            EXPECT_EQ(qdvtest::peakOf(wide[c], 0, static_cast<int64_t>(wide[c].size())), 0.0f) << "channel " << c;
        }
    }
}

// The factory kick (note 36) at full velocity peaks at -6 dBFS, give or
// take its humanising, and still rings above -20 dBFS 46 ms on.
constexpr double kFactoryKickPeakDb = -6.0;
constexpr double kHumanisingDb = 1.0;
constexpr float kRinging = 0.1f;

// A new instance plays the factory kit on the kit's channel. A host without
// a position of its own (GarageBand 5.1) jumps an hour ahead: that is the
// host moving its position, so the block there is the engine's next one,
// and the gap after it is caught up: both blocks sound as an unbroken
// render sounds at the same place of the kick.
TEST(AUQDVHostTool, AnHourLongJumpIsAMoveAndTheGapAfterItIsCaughtUp) {
    const std::string start = "host-id com.apple.garageband\nhost-version 5.1\nmax-frames 512\ninitialize\non 0 " +
                              std::to_string(auqdvtest::KitChannel) + " 36 127\n";
    qdvtest::TempDir dir;
    ToolRun run = play(start + "render 0 512\nrender 512 512\nrender 1024 488\nrender 1512 512\n", dir,
                       "--out " + quote(dir.file("unbroken.wav")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = play(start + "render 0 512\nrender 158760000 512\nrender 158761000 512\n", dir,
               "--out " + quote(dir.file("jump.wav")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> report = lines(run.out);
    EXPECT_EQ(answer(report, "render 158760000 512").rfind("0 (16 buses, 24 channels", 0), 0u);
    EXPECT_EQ(answer(report, "render 158761000 512").rfind("0 (16 buses, 24 channels", 0), 0u);

    const auto unbroken = renderedChannels(dir, "unbroken.wav"), jump = renderedChannels(dir, "jump.wav");
    ASSERT_EQ(unbroken.size(), 24u);
    ASSERT_EQ(jump.size(), 24u);
    ASSERT_EQ(unbroken[0].size(), 2024u);
    ASSERT_EQ(jump[0].size(), 1536u);
    // Frames of the jumped render and where the unbroken one has them.
    constexpr std::ptrdiff_t frames = 512;
    const struct {
        const char* what;
        std::ptrdiff_t from, unbrokenFrom;
    } blocks[] = {{"the first block", 0, 0}, {"the block an hour on", 512, 512}, {"the block after the gap", 1024, 1512}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.what);
        for (size_t c = 0; c < jump.size(); ++c) {
            const std::vector<float> got(jump[c].begin() + b.from, jump[c].begin() + b.from + frames);
            const std::vector<float> wanted(unbroken[c].begin() + b.unbrokenFrom,
                                            unbroken[c].begin() + b.unbrokenFrom + frames);
            EXPECT_TRUE(got == wanted) << "channel " << c << ": off by up to " << qdvtest::largestDifference(got, wanted);
        }
        EXPECT_GT(qdvtest::peakOf(unbroken[0], b.unbrokenFrom, b.unbrokenFrom + frames), kRinging)
            << "the kick still sounds";
    }
    const float hit = qdvtest::peakOf(unbroken[0], 0, 512);
    EXPECT_NEAR(20.0 * std::log10(hit), kFactoryKickPeakDb, kHumanisingDb) << hit;
}

} // namespace
