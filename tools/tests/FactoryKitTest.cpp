// The factory kit as a user gets it: written alike by two builds, installed
// beside the plug-ins, copied into a fresh user's kits folder and loaded
// at the first resume, so every General MIDI drum note on channel 1 sounds
// through the main pair with the spectrum its drum should have; a user's
// own kit survives a reinstall. And a kit file through qdv-render, with
// the preferences as it meets them: a hand-mended channel line, a lock
// held by a stopped program, renders at once; and both tools without a
// library folder.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "base/FileLock_c.h"
#include "base/Preferences_c.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"
#include "tools/host/WavFile.h"
#include "tools/tests/ToolRun.h"
#include "engine/VandrelRex.h"
#include "engine/Vandrel_c.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tooltest::run;

namespace {

constexpr double kRate = 44100.0;
constexpr int kFirstNote = 35, kLastNote = 82;
// One note every 0.4 s.
constexpr int64_t kSpacing = 17640;
constexpr const char* kKitFile = "QDV Factory Kit.QD_V_Kit";

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The factory kit the build wrote beside the plug-ins.
std::string builtKit() { return std::string(QDV_BUILD_FOLDER) + "/shells/vst/QDV-resources/" + kKitFile; }

// A song of one kick on channel 1 at `path`.
void writeKick(const std::string& path) {
    miditest::Track t;
    t.tempo(0, 500000);
    t.on(0, 0, 36, 100).off(240, 0, 36).end();
    tooltest::writeBytes(path, miditest::midiFile(0, 480, {t}));
}

// The magnitude spectrum of `count` frames from `from` (Hann window), bins
// 0 .. maxBin of a `count`-point transform.
std::vector<double> spectrum(const std::vector<float>& ch, int64_t from, int count, int maxBin) {
    std::vector<double> mags(static_cast<size_t>(maxBin) + 1, 0.0);
    for (int k = 1; k <= maxBin; ++k) {
        double re = 0, im = 0;
        for (int n = 0; n < count && from + n < static_cast<int64_t>(ch.size()); ++n) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * n / count);
            const double x = w * ch[static_cast<size_t>(from + n)];
            re += x * std::cos(2 * M_PI * k * n / count);
            im -= x * std::sin(2 * M_PI * k * n / count);
        }
        mags[static_cast<size_t>(k)] = std::hypot(re, im);
    }
    return mags;
}

// The spectral centroid in Hz of the first 46 ms of a hit.
double centroidOf(const std::vector<float>& ch, int64_t from) {
    constexpr int count = 2048;
    const std::vector<double> m = spectrum(ch, from, count, count / 2);
    double sum = 0, weighted = 0;
    for (size_t k = 0; k < m.size(); ++k) {
        sum += m[k];
        weighted += m[k] * k * kRate / count;
    }
    return sum > 0 ? weighted / sum : 0;
}

// The strongest frequency below 1 kHz over the first 186 ms: a tom's pitch.
double bodyPitchOf(const std::vector<float>& ch, int64_t from) {
    constexpr int count = 8192;
    const int maxBin = static_cast<int>(1000.0 * count / kRate);
    const std::vector<double> m = spectrum(ch, from, count, maxBin);
    size_t best = 1;
    for (size_t k = 2; k < m.size(); ++k)
        if (m[k] > m[best])
            best = k;
    return best * kRate / count;
}

class FactoryKit : public ::testing::Test {
protected:
    qdvtest::TempDir dir;

    // Installs the vst component below `stage`; the plug-in's path.
    std::string install(const std::string& stage) {
        const tooltest::ToolRun r =
            run("DESTDIR='" + stage + "' HOME='" + dir.path() + "' cmake --install '" + QDV_BUILD_FOLDER +
                    "' --component vst",
                dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return stage + dir.path() + "/.vst/QDV-VST.so";
    }
    // qdv-render of the song `song` through the kit file `kit` into the
    // WAV `wav` (names in the test's folder), the user's folders there too
    // ("config", "render").
    tooltest::ToolRun render(const std::string& kit, const std::string& song, const std::string& wav) {
        return run(renderLine(kit, song, wav), dir);
    }
    std::string renderLine(const std::string& kit, const std::string& song, const std::string& wav) const {
        return std::string("XDG_DATA_HOME='") + dir.file("render") + "' XDG_CONFIG_HOME='" + dir.file("config") +
               "' '" + QDV_RENDER_TOOL + "' --plugin '" + QDV_VST_PLUGIN + "' --out '" + dir.file(wav) + "' '" + kit +
               "' '" + dir.file(song) + "'";
    }
    // qdv-host with a fresh user's folders (data in `user`), no state.
    tooltest::ToolRun play(const std::string& plugin, const std::string& user, const std::string& script,
                           const std::string& wav) {
        dir.write("script.txt", script);
        return run("XDG_DATA_HOME='" + user + "/data' XDG_CONFIG_HOME='" + user + "/config' '" + QDV_HOST_TOOL +
                       "' '" + plugin + "' --script '" + dir.file("script.txt") + "' --out '" + wav + "'",
                   dir);
    }
};

// A plug-in file copied to a folder of its own, as users copy plug-ins, as
// a host starts it: a fresh instance of a user whose library holds no kit
// has no kit to start with when no kit lies beside the plug-in. That is
// told once, naming the folder and why, and the pads stay silent; a user
// whose library holds a kit, a plug-in with its folder and a restored
// state play and tell nothing of it.
TEST_F(FactoryKit, APlugInCopiedWithoutItsResourcesTellsThatItStartsWithNoKit) {
    const std::string heading = "[Kelvara] Could not find the QDV factory kit!: ";
    const std::string outcome =
        "QDV starts with empty pads and plays nothing until a kit is loaded (a saved project, or a kit from the kit "
        "librarian). The factory kit and the editor's pictures come in the folder QDV-resources: keep it beside the "
        "plug-in file.\n";
    // A library that holds the factory kit: an earlier start of the plug-in
    // with its folder copied it there.
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(play(QDV_VST_PLUGIN, earlier, "samplerate 44100\nseconds 0.1\n", dir.file("earlier.wav")).exitCode, 0);
    ASSERT_TRUE(tooltest::exists(earlier + "/data/Kelvara/QD V Groove Harvest/QD V Kits/" + kKitFile));
    enum class Beside { Nothing, EmptyFolder, Kit };
    const struct {
        const char* name;
        Beside beside;
        std::string user;  // the user's folders; "" for a fresh user
        std::string options;
        const char* reason;  // what is told; null for nothing
    } cases[] = {
        {"alone, a fresh user", Beside::Nothing, "", "",
         "The folder is not there: the plug-in file was copied without the folder QDV-resources beside it."},
        {"an empty folder beside it, a fresh user", Beside::EmptyFolder, "", "", "The folder holds no kit."},
        {"alone, a user whose library holds the kit", Beside::Nothing, earlier, "", nullptr},
        {"with its folder, a fresh user", Beside::Kit, "", "", nullptr},
        {"alone, a fresh user, a state restored", Beside::Nothing, "", " --kit '" + builtKit() + "'", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("copy" + std::to_string(++n));
        fs::create_directories(folder);
        fs::copy_file(QDV_VST_PLUGIN, folder + "/QDV-VST.so");
        const std::string resources = folder + "/QDV-resources";
        if (c.beside != Beside::Nothing)
            fs::create_directories(resources);
        if (c.beside == Beside::Kit)
            fs::copy_file(builtKit(), resources + "/" + kKitFile);
        const std::string user = c.user.empty() ? dir.file("user" + std::to_string(n)) : c.user;
        const std::string wav = dir.file("take" + std::to_string(n) + ".wav");
        const tooltest::ToolRun r =
            run("env -u QDV_RESOURCES XDG_DATA_HOME='" + user + "/data' XDG_CONFIG_HOME='" + user + "/config' '" +
                    QDV_HOST_TOOL + "' '" + folder + "/QDV-VST.so' --seconds 1 --note '0 1 36 127 4410' --note '22050 "
                    "1 38 127 4410' --report /dev/null --stereo-out '" + wav + "'" + c.options,
                dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        qdvhost::WavData take;
        std::string error;
        ASSERT_TRUE(qdvhost::readWav(wav, take, &error)) << error;
        const auto frames = static_cast<int64_t>(take.channels[0].size());
        const float peak = std::max(qdvtest::peakOf(take.channels[0], 0, frames), qdvtest::peakOf(take.channels[1], 0, frames));
        if (c.reason == nullptr) {
            EXPECT_GT(peak, 0.1f);
            EXPECT_EQ(r.err.find("factory kit"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_LT(peak, 1e-4f);
        const std::string told = heading + resources + "\n" + c.reason + "\n" + outcome;
        const size_t first = r.err.find(told);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(heading, first + 1), std::string::npos) << "told more than once:\n" << r.err;
    }
}

TEST_F(FactoryKit, TwoBuildsWriteTheSameKitWithNoPathOfTheirOwn) {
    fs::create_directories(dir.file("a/deep/folder"));
    fs::create_directories(dir.file("b"));
    for (const char* folder : {"a/deep/folder", "b"}) {
        const tooltest::ToolRun r = run(std::string("'") + QDV_FACTORY_TOOL + "' '" + dir.file(folder) + "'", dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string a = bytesOf(dir.file(std::string("a/deep/folder/") + kKitFile));
    ASSERT_GT(a.size(), 12u);
    EXPECT_EQ(a, bytesOf(dir.file(std::string("b/") + kKitFile)));
    EXPECT_EQ(a, bytesOf(builtKit()));
    EXPECT_EQ(a.find("deep/folder"), std::string::npos);
    EXPECT_EQ(a.find("/tmp"), std::string::npos);
}

TEST_F(FactoryKit, AFreshUserHearsEveryDrumNoteOnChannelOneThroughTheMainPair) {
    const std::string plugin = install(dir.file("stage"));
    ASSERT_TRUE(tooltest::exists(dir.file("stage") + dir.path() + "/.vst/QDV-resources/" + kKitFile));

    std::ostringstream script;
    script << "samplerate 44100\ntempo 120\nseconds " << (kLastNote - kFirstNote + 2) * kSpacing / kRate << "\n";
    for (int key = kFirstNote; key <= kLastNote; ++key)
        script << "note " << (key - kFirstNote) * kSpacing << " 1 " << key << " 110 4000\n";
    // Channel 10 plays nothing here.
    script << "note " << (kLastNote - kFirstNote + 1) * kSpacing << " 10 36 110 4000\n";
    const std::string wavPath = dir.file("notes.wav");
    const tooltest::ToolRun r = play(plugin, dir.file("user"), script.str(), wavPath);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(tooltest::exists(dir.file("user/data/Kelvara/QD V Groove Harvest/QD V Kits/") + kKitFile));

    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(wavPath, wav, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 36u);
    const auto& left = wav.channels[0];
    for (int key = kFirstNote; key <= kLastNote + 1; ++key) {
        const int64_t from = (key - kFirstNote) * kSpacing, to = from + kSpacing;
        const float peak = std::max(qdvtest::peakOf(wav.channels[0], from, to), qdvtest::peakOf(wav.channels[1], from, to));
        if (key <= kLastNote)
            EXPECT_GT(peak, 0.01f) << "note " << key;
        else
            EXPECT_LT(peak, 1e-4f) << "channel 10";
        for (size_t c = 2; c < wav.channels.size(); ++c)
            ASSERT_LT(qdvtest::peakOf(wav.channels[c], from, to), 1e-6f) << "note " << key << " output " << c;
    }
    const auto start = [&](int key) {
        const int64_t from = (key - kFirstNote) * kSpacing;
        const int64_t at = qdvtest::firstSound(left, from, from + kSpacing, 1e-4f);
        return at < 0 ? from : at;
    };
    const double kick = centroidOf(left, start(36)), snare = centroidOf(left, start(38)),
                 hat = centroidOf(left, start(42));
    EXPECT_LT(kick, snare);
    EXPECT_LT(snare, hat);
    // The toms of the kit rise from the low floor tom to the high tom.
    double last = 0;
    for (const int tom : {41, 43, 45, 47, 48, 50}) {
        const double pitch = bodyPitchOf(left, start(tom));
        EXPECT_GT(pitch, last) << "tom " << tom;
        last = pitch;
    }
}

TEST_F(FactoryKit, AReinstallLeavesTheUsersKitAlone) {
    const std::string plugin = install(dir.file("stage"));
    const std::string user = dir.file("user2");
    const std::string script = "samplerate 44100\nseconds 0.1\n";
    ASSERT_EQ(play(plugin, user, script, dir.file("a.wav")).exitCode, 0);
    const std::string kit = user + "/data/Kelvara/QD V Groove Harvest/QD V Kits/" + kKitFile;
    ASSERT_TRUE(tooltest::exists(kit));
    { std::ofstream(kit, std::ios::binary) << "the user's own kit"; }
    install(dir.file("stage"));
    ASSERT_EQ(play(plugin, user, script, dir.file("b.wav")).exitCode, 0);
    EXPECT_EQ(bytesOf(kit), "the user's own kit");
}

// The kit as a drummer plays it through the deliverable: each pad alone at
// full velocity peaks between -12 and -1 dBFS, every hit of it (a pad's
// level varies a little from hit to hit with its humanising, and more with
// a noisy model), each struck after full silence; at velocity 100 the kick
// stands within 3 dB of the snare and at least 3 dB above the closed hat;
// an 8-bar groove of kick, snare, sixteenth hats with accents, open hat,
// crashes and a tom fill, up to full velocity, stays below -1 dBFS. About
// ten seconds: eight minutes of sound from a fresh instance.
TEST_F(FactoryKit, ThePadsAreBalancedAndAGrooveAtFullVelocityNeverClips) {
    // Eight hits of each pad, each after the last one's tail: the cymbals
    // ring for up to 2.5 s, every other pad for less than 0.6 s (the hits
    // are checked to start from silence).
    constexpr int HitsAlone = 8;
    constexpr int64_t Apart = 44100, CymbalApart = 132300;
    constexpr int Cymbals[] = {49, 51, 52, 53, 55, 57, 59};
    constexpr int64_t QuietBefore = 4410;  // the 0.1 s before a hit alone is silent
    constexpr float Silence = 1e-5f;       // -100 dBFS
    constexpr double Sixteenth = 5512.5;   // at 120 BPM
    constexpr int Kick = 36, Snare = 38, ClosedHat = 42, OpenHat = 46, Crash = 49;
    const int balanced[] = {Kick, Snare, ClosedHat};
    struct AloneHit {
        int key;
        int64_t from, to;
    };
    std::vector<AloneHit> alone;
    int64_t next = 0;
    for (int key = kFirstNote; key <= kLastNote; ++key)
        for (int hit = 0; hit < HitsAlone; ++hit) {
            const int64_t apart = std::find(std::begin(Cymbals), std::end(Cymbals), key) != std::end(Cymbals)
                                      ? CymbalApart
                                      : Apart;
            alone.push_back({key, next, next + apart});
            next += apart;
        }
    const int64_t balanceAt = next;
    const int64_t grooveAt = balanceAt + static_cast<int64_t>(std::size(balanced)) * Apart;
    const int64_t end = grooveAt + static_cast<int64_t>(8 * 16 * Sixteenth) + Apart;

    std::ostringstream script;
    script << "samplerate 44100\ntempo 120\nseconds " << end / kRate << "\n";
    const auto note = [&](int64_t at, int key, int velocity) {
        script << "note " << at << " 1 " << key << " " << velocity << " 4000\n";
    };
    for (const AloneHit& hit : alone)
        note(hit.from, hit.key, 127);
    for (size_t k = 0; k < std::size(balanced); ++k)
        note(balanceAt + static_cast<int64_t>(k) * Apart, balanced[k], 100);
    // The groove: the last bar's second half is a fill of the toms from
    // high to low, and the ninth bar's first beat a crash with the kick.
    const int fill[] = {50, 50, 48, 48, 45, 45, 43, 41};
    for (int step = 0; step <= 8 * 16; ++step) {
        const int64_t at = grooveAt + static_cast<int64_t>(step * Sixteenth);
        const int bar = step / 16, s = step % 16;
        if (step == 8 * 16) {
            note(at, Crash, 127);
            note(at, Kick, 127);
        } else if (bar == 7 && s >= 8) {
            note(at, fill[s - 8], 127);
        } else {
            note(at, s == 14 ? OpenHat : ClosedHat, s % 4 == 0 ? 127 : s % 2 == 0 ? 100 : 70);
            if (s == 0 || s == 8 || s == 10)
                note(at, Kick, 127);
            if (s == 4 || s == 12)
                note(at, Snare, 127);
            if (s == 0 && bar % 4 == 0)
                note(at, Crash, 127);
        }
    }
    dir.write("script.txt", script.str());
    const std::string wavPath = dir.file("balance.wav");
    const tooltest::ToolRun r = run("XDG_DATA_HOME='" + dir.file("user/data") + "' XDG_CONFIG_HOME='" +
                                        dir.file("user/config") + "' '" + QDV_HOST_TOOL + "' '" + QDV_VST_PLUGIN +
                                        "' --script '" + dir.file("script.txt") + "' --stereo-out '" + wavPath + "'",
                                    dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(wavPath, wav, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 2u);
    const auto peakDb = [&](int64_t from, int64_t to) {
        const float peak = std::max(qdvtest::peakOf(wav.channels[0], from, to), qdvtest::peakOf(wav.channels[1], from, to));
        return 20.0 * std::log10(std::max(peak, 1e-9f));
    };
    for (const AloneHit& hit : alone) {
        SCOPED_TRACE("note " + std::to_string(hit.key) + " at " + std::to_string(hit.from));
        if (hit.from > 0) {
            ASSERT_LT(peakDb(hit.from - QuietBefore, hit.from), 20.0 * std::log10(Silence));
        }
        const double peak = peakDb(hit.from, hit.to);
        EXPECT_GT(peak, -12.0);
        EXPECT_LT(peak, -1.0);
    }
    const double kick = peakDb(balanceAt, balanceAt + Apart), snare = peakDb(balanceAt + Apart, balanceAt + 2 * Apart),
                 hat = peakDb(balanceAt + 2 * Apart, balanceAt + 3 * Apart);
    EXPECT_NEAR(kick, snare, 3.0);
    EXPECT_GE(kick - hat, 3.0);
    EXPECT_LT(peakDb(grooveAt, end), -1.0);
}

// General MIDI drums sit on channel 10; the factory kit answers the
// instance's channel (1). qdv-render then writes what it renders and counts
// the notes no pad took by channel and key on standard error, its exit
// status that of a render done. About a second: three renders, each with
// a fresh instance.
TEST_F(FactoryKit, QdvRenderCountsTheNotesThatReachNoPad) {
    const std::string kit = builtKit();
    const struct {
        std::vector<int> channels;  // 1-16: a kick and a closed hat on each
        const char* told;
    } cases[] = {
        {{10},
         "qdv-render: no note reached a pad: the song plays on channel 10, the kit listens on 1\n"
         "qdv-render:   channel 10, which the kit does not listen on: 2 notes (key 36: 1, key 42: 1)\n"},
        {{1}, ""},
        {{10, 1, 2},
         "qdv-render: 4 of 6 notes reached no pad:\n"
         "qdv-render:   channel 2, which the kit does not listen on: 2 notes (key 36: 1, key 42: 1)\n"
         "qdv-render:   channel 10, which the kit does not listen on: 2 notes (key 36: 1, key 42: 1)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels.size() == 1 ? c.channels[0] : 0);
        miditest::Track t;
        t.tempo(0, 500000);
        for (const int channel : c.channels)
            t.on(0, channel - 1, 36, 100).off(240, channel - 1, 36).on(0, channel - 1, 42, 100).off(240, channel - 1, 42);
        t.end();
        tooltest::writeBytes(dir.file("drums.mid"), miditest::midiFile(0, 480, {t}));
        const tooltest::ToolRun r = render(kit, "drums.mid", "drums.wav");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(tooltest::toolLines(r.err), c.told);
        qdvhost::WavData wav;
        std::string error;
        ASSERT_TRUE(qdvhost::readWav(dir.file("drums.wav"), wav, &error)) << error;
        const float peak = qdvtest::peakOf(wav.channels[0], 0, static_cast<int64_t>(wav.channels[0].size()));
        if (c.channels == std::vector<int>{10})
            EXPECT_LT(peak, 1e-5f);
        else
            EXPECT_GT(peak, 0.01f);
    }
}

// The kit's channel as a user types it into the preferences file, with a
// blank after the value: a kit file then plays a General MIDI drum song on
// channel 10. A line the plug-in cannot read is told once and stays in
// the file, which the render writes (it counts the REX starts down).
TEST_F(FactoryKit, QdvRenderPlaysOnTheChannelOfAHandEditedPreferencesLine) {
    const std::string kit = builtKit();
    const std::string prefs = dir.file("config/Kelvara/com.kelvara.qdv.prefs");
    fs::create_directories(dir.file("config/Kelvara"));
    dir.write("config/Kelvara/com.kelvara.qdv.prefs", "i QDVMidiPad 9 \ni QDVMidiLoop0 eleven\n");
    miditest::Track t;
    t.tempo(0, 500000);
    t.on(0, 9, 36, 100).off(240, 9, 36).on(0, 9, 42, 100).off(240, 9, 42).end();
    tooltest::writeBytes(dir.file("drums.mid"), miditest::midiFile(0, 480, {t}));
    const tooltest::ToolRun r = render(kit, "drums.mid", "drums.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::toolLines(r.err), "");
    // Told by the plug-in, with its line in the file as it then stands (the
    // engine that made the kit's chunk has written the file meanwhile).
    const std::string told = " of " + prefs + " cannot be read and is kept as it stands: i QDVMidiLoop0 eleven\n";
    const size_t first = r.err.find(told);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.rfind("[Kelvara] Preferences: line ", first), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(told, first + 1), std::string::npos) << "told more than once: " << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("drums.wav"), wav, &error)) << error;
    EXPECT_GT(qdvtest::peakOf(wav.channels[0], 0, static_cast<int64_t>(wav.channels[0].size())), 0.1f);
    const std::string after = bytesOf(prefs);
    EXPECT_NE(after.find("\ni QDVMidiPad 9\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\ni QDVMidiLoop0 eleven\n"), std::string::npos) << after;
}

// The kit's channel mended by hand in the preferences of a user of their
// own (a private HOME, no XDG folders), as the file's first start left it:
// a line the plug-in cannot read is kept and told, and no start writes a
// default below it; mended to channel 10 ("i QDVMidiPad 9"), a kick on
// channel 10 reaches the factory kit's pad, and the line stays as written.
// A file where the key stands twice (an earlier version wrote its default
// below the hand edit) plays on the first line's channel, keeps both and
// tells the key once.
TEST_F(FactoryKit, QdvRenderReadsAMendedChannelLineAsWrittenAndKeepsIt) {
    const std::string kit = builtKit();
    const std::string home = dir.file("home");
    fs::create_directories(home);
    const std::string prefs = home + "/.config/Kelvara/com.kelvara.qdv.prefs";
    miditest::Track t;
    t.tempo(0, 500000);
    t.on(0, 9, 36, 100).off(240, 9, 36).end();
    tooltest::writeBytes(dir.file("kick.mid"), miditest::midiFile(0, 480, {t}));
    const auto render = [&] {
        return run("env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME='" + home + "' '" + QDV_RENDER_TOOL + "' --plugin '" +
                       QDV_VST_PLUGIN + "' --out '" + dir.file("kick.wav") + "' '" + kit + "' '" +
                       dir.file("kick.mid") + "'",
                   dir);
    };
    const auto peak = [&] {
        qdvhost::WavData wav;
        std::string error;
        EXPECT_TRUE(qdvhost::readWav(dir.file("kick.wav"), wav, &error)) << error;
        return wav.channels.empty() ? 0.0f
                                    : qdvtest::peakOf(wav.channels[0], 0, int64_t(wav.channels[0].size()));
    };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = bytesOf(prefs);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << text;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << text;
    };
    const std::string unheard =
        "qdv-render: no note reached a pad: the song plays on channel 10, the kit listens on 1\n"
        "qdv-render:   channel 10, which the kit does not listen on: 1 note (key 36: 1)\n";

    tooltest::ToolRun r = render();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::toolLines(r.err), unheard);
    ASSERT_NE(bytesOf(prefs).find("\ni QDVMidiPad 0\n"), std::string::npos) << bytesOf(prefs);

    // A line the plug-in cannot read: kept and told, and no default below.
    replaced("\ni QDVMidiPad 0\n", "\ni QDVMidiPad ten\n");
    r = render();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::toolLines(r.err), unheard);
    EXPECT_NE(r.err.find(" cannot be read and is kept as it stands: i QDVMidiPad ten\n"), std::string::npos) << r.err;
    std::string after = bytesOf(prefs);
    EXPECT_NE(after.find("\ni QDVMidiPad ten\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("QDVMidiPad"), after.rfind("QDVMidiPad")) << "a default below the hand edit:\n" << after;

    // Mended: the kick reaches its pad, and the line stays as written.
    replaced("\ni QDVMidiPad ten\n", "\ni QDVMidiPad 9\n");
    r = render();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::toolLines(r.err), "");
    EXPECT_GT(peak(), 0.1f);
    after = bytesOf(prefs);
    EXPECT_NE(after.find("\ni QDVMidiPad 9\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("QDVMidiPad"), after.rfind("QDVMidiPad")) << after;

    // The key twice: the first line plays, both stay, told once.
    replaced("\ni QDVMidiPad 9\n", "\ni QDVMidiPad 9\ni QDVMidiPad 0\n");
    r = render();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::toolLines(r.err), "");
    EXPECT_GT(peak(), 0.1f);
    const std::string told = "[Kelvara] Preferences: the key QDVMidiPad stands on more than one line of " + prefs;
    const size_t first = r.err.find(told);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(told, first + 1), std::string::npos) << "told more than once: " << r.err;
    EXPECT_NE(bytesOf(prefs).find("\ni QDVMidiPad 9\ni QDVMidiPad 0\n"), std::string::npos) << bytesOf(prefs);
}

// The preferences' lock held by a program stopped mid-write: qdv-render,
// whose own engine builds the kit's chunk beside the plug-in's, waits for
// it once in the run (the lock's bound) and tells it once, naming the lock
// file.
TEST_F(FactoryKit, QdvRenderWithTheLockHeldWaitsOnceAndTellsItOnce) {
    const std::string kit = builtKit();
    const std::string prefs = dir.file("config/Kelvara/com.kelvara.qdv.prefs");
    writeKick(dir.file("kick.mid"));
    const auto timedRender = [&](std::string* err) {
        const auto start = std::chrono::steady_clock::now();
        const tooltest::ToolRun r = render(kit, "kick.mid", "kick.wav");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        *err = r.err;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    std::string err;
    const int64_t freeMs = timedRender(&err);
    qdvtest::LockHolder holder(prefs + ".lock", true);
    ASSERT_TRUE(holder.holding());
    qdvtest::HolderWatchdog watchdog(holder, std::chrono::seconds(20));
    const int64_t heldMs = timedRender(&err);
    watchdog.disarm();
    EXPECT_FALSE(watchdog.fired()) << "the render waited for the lock without a bound";
    EXPECT_GE(heldMs, FileLock_c::WaitBoundMs);
    EXPECT_LT(heldMs, FileLock_c::WaitBoundMs + qdvtest::busyAllowanceMs(freeMs, FileLock_c::WaitBoundMs))
        << "without the lock: " << freeMs << " ms";
    const std::string told = "[Kelvara] Could not save QDV preferences file!: " + prefs + "\nIts lock file " + prefs +
                             ".lock is held by another program";
    const size_t first = err.find(told);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(told, first + 1), std::string::npos) << "told more than once: " << err;
}

// Renders at once against one user's preferences, as a batch job runs
// them: each counts the REX starts down twice (the engine that builds the
// kit's chunk, then the plug-in's), every count reaches the file, and a
// render whose count could not be stored says so.
TEST_F(FactoryKit, RendersAtOnceCountEveryStartOrTellTheCountLost) {
    constexpr int Renders = 10;
    const std::string kit = builtKit();
    const std::string prefs = dir.file("config/Kelvara/com.kelvara.qdv.prefs");
    writeKick(dir.file("kick.mid"));
    // The first start makes the user's files and the count.
    const tooltest::ToolRun first = render(kit, "kick.mid", "first.wav");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto startsLeft = [&] {
        int64_t left = -1;
        Preferences_c(prefs).getInteger(VandrelRex_c::SuppressKey, &left);
        return left;
    };
    const int64_t before = startsLeft();
    ASSERT_GE(before, 2 * Renders);

    std::string line = "cd '" + dir.path() + "'";
    line += " && for i in $(seq " + std::to_string(Renders) + "); do ( " +
            renderLine(kit, "kick.mid", "take$i.wav") + " >out$i.txt 2>err$i.txt; echo $? >exit$i.txt ) & done; wait";
    ASSERT_EQ(std::system(line.c_str()), 0);
    int told = 0;
    for (int i = 1; i <= Renders; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(dir.read("exit" + n + ".txt"), "0\n") << dir.read("err" + n + ".txt");
        if (dir.read("err" + n + ".txt").find("Could not save QDV preferences file!: " + prefs) != std::string::npos)
            ++told;
    }
    const int64_t counted = before - startsLeft();
    EXPECT_LE(counted, 2 * Renders);
    EXPECT_GE(counted, 2 * (Renders - told))
        << counted << " of " << 2 * Renders << " starts counted, " << told << " renders told a lost write";
}

// A kit file of one sampled pad on note 36, written by the engine library
// as the plug-in writes kits, its sample in `sampleFolder`.
void writeSampledKit(const std::string& kitPath, const std::string& samplePath) {
    std::vector<std::vector<float>> click(1, std::vector<float>(4410));
    for (size_t f = 0; f < click[0].size(); ++f)
        click[0][f] = (f / 20) % 2 == 0 ? 0.5f : -0.5f;
    ASSERT_TRUE(qdvhost::writeWav(samplePath, click, kRate, qdvhost::WavFormat::Pcm16));
    auto engine = std::make_unique<Vandrel_c>(
        [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
            return opcode == audioMasterVersion ? kVstVersion : 0;
        },
        VandrelLayoutVST);
    engine->open();
    constexpr int pad = 1;  // note 36
    engine->getSampleMemory().setParaPath(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename),
                                          Tool::Disk::Path_c(samplePath));
    ASSERT_TRUE(engine->getSampleMemory().InsHasSamples(pad));
    ASSERT_TRUE(engine->exportKit(Tool::Disk::Path_c(kitPath), false, true));
}

TEST_F(FactoryKit, QdvRenderPlaysAKitFileAndRefusesOneWithAMissingSample) {
    fs::create_directories(dir.file("kits"));
    fs::create_directories(dir.file("samples"));
    const std::string kit = dir.file("kits/click.QD_V_Kit");
    writeSampledKit(kit, dir.file("samples/click.wav"));
    // One hit one second in (480 ticks a quarter at 120 BPM).
    miditest::Track t;
    t.tempo(0, 500000);
    t.on(960, 0, 36, 100).off(240, 0, 36).end();
    tooltest::writeBytes(dir.file("song.mid"), miditest::midiFile(0, 480, {t}));
    const auto render = [&](const std::string& out) {
        return run(std::string("XDG_DATA_HOME='") + dir.file("render") + "' '" + QDV_RENDER_TOOL + "' --plugin '" +
                       QDV_VST_PLUGIN + "' --out '" + out + "' '" + kit + "' '" + dir.file("song.mid") + "'",
                   dir);
    };
    const tooltest::ToolRun r = render(dir.file("kit.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("kit.wav"), wav, &error)) << error;
    EXPECT_EQ(qdvtest::firstSound(wav.channels[0], 0, static_cast<int64_t>(wav.channels[0].size()), 1e-3f), 44100);

    // Its sample cut short (4410 frames of 16 bits claimed) plays what is
    // there, told with the pad and layer.
    fs::resize_file(dir.file("samples/click.wav"), 1000);
    const tooltest::ToolRun cut = render(dir.file("cut.wav"));
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(tooltest::toolLines(cut.err).find("qdv-render: " + kit + ": pad 2 layer 1: the sample file " +
                                               dir.file("samples/click.wav") +
                                               " is cut short: it claims 8820 bytes of sound, but holds "),
              std::string::npos)
        << cut.err;
    ASSERT_TRUE(qdvhost::readWav(dir.file("cut.wav"), wav, &error)) << error;
    EXPECT_EQ(qdvtest::firstSound(wav.channels[0], 0, static_cast<int64_t>(wav.channels[0].size()), 1e-3f), 44100);

    fs::remove(dir.file("samples/click.wav"));
    const tooltest::ToolRun missing = render(dir.file("missing.wav"));
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("click.wav"), std::string::npos) << missing.err;
    EXPECT_FALSE(tooltest::exists(dir.file("missing.wav")));
}

// A kit file and the samples it loads are inputs as any other: neither
// tool writes over them, by whatever name, and the kit file's own effects
// are not replaced by --full-chain, which is refused.
TEST_F(FactoryKit, AKitFileAndItsSamplesAreNoOutputsAndFullChainIsRefused) {
    fs::create_directories(dir.file("kits"));
    fs::create_directories(dir.file("samples"));
    const std::string kit = dir.file("kits/click.QD_V_Kit");
    writeSampledKit(kit, dir.file("samples/click.wav"));
    fs::create_symlink(kit, dir.file("kit-link"));
    writeKick(dir.file("song.mid"));
    const std::string kitBytes = bytesOf(kit), sampleBytes = bytesOf(dir.file("samples/click.wav"));
    const std::string env = "XDG_DATA_HOME='" + dir.file("render") + "' ";
    const std::string render = env + "'" + QDV_RENDER_TOOL + "' --plugin '" + QDV_VST_PLUGIN + "' ";
    const std::string host = env + "'" + QDV_HOST_TOOL + "' '" + QDV_VST_PLUGIN + "' --length 512 --kit '" + kit + "' ";
    const std::string song = " '" + dir.file("song.mid") + "'";
    const struct {
        std::string command;
        std::string told;
    } cases[] = {
        {render + "--out '" + kit + "' '" + kit + "'" + song, "is the kit file"},
        {render + "--out '" + dir.file("kit-link") + "' '" + kit + "'" + song, "is the kit file"},
        {render + "--out '" + dir.file("kits/../samples/click.wav") + "' '" + kit + "'" + song,
         "is the sample " + dir.file("samples/click.wav") + " of the kit " + kit + ": it would be written over"},
        {host + "--out '" + dir.file("samples/./click.wav") + "'",
         "is the sample " + dir.file("samples/click.wav") + " of --kit " + kit + ": it would be written over"},
        {host + "--report '" + dir.file("kit-link") + "'", "is --kit " + kit},
        {render + "--full-chain --out '" + dir.file("full.wav") + "' '" + kit + "'" + song,
         "--full-chain sets up the pads of a kit folder; the kit file " + kit + " plays with its own effects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const tooltest::ToolRun r = run(c.command, dir);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
        EXPECT_EQ(bytesOf(kit), kitBytes);
        EXPECT_EQ(bytesOf(dir.file("samples/click.wav")), sampleBytes);
        EXPECT_FALSE(tooltest::exists(dir.file("full.wav")));
    }
}

// Without a library folder (a file in the data folder's path; an account
// the system names no home folder for, with HOME unset) qdv-render plays
// the kit it is given and qdv-host a fresh instance's start-up kit, the
// one shipped beside the plug-in; each tells once that the library folder
// cannot be made, naming it and why, and makes nothing in the folder it
// runs in. The folders are open to everyone, for the account of no home.
TEST_F(FactoryKit, WithoutALibraryFolderTheToolsPlayAndMakeNothingWhereTheyRun) {
    // Below /tmp itself: the run's own temporary folder is open to its user alone.
    std::string scratch = "/tmp/qdv-nolibrary-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    struct Cleanup {
        std::string path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{scratch};
    const auto folder = [&](const std::string& name) {
        fs::create_directories(scratch + "/" + name);
        return scratch + "/" + name;
    };
    ::chmod(scratch.c_str(), 0777);
    const std::string kit = builtKit();
    writeKick(scratch + "/kick.mid");
    std::ofstream(scratch + "/blocker") << "a file where a folder belongs";
    const std::string library = "/Kelvara/QD V Groove Harvest";
    const struct {
        const char* name;
        std::string environment;
        std::string folder;
        std::string reason;
        bool needsRoot;
    } faults[] = {
        {"a file in the data folder's path",
         "env HOME='" + scratch + "/home' XDG_DATA_HOME='" + scratch + "/blocker/share' XDG_CONFIG_HOME='" + scratch +
             "/config' ",
         scratch + "/blocker/share" + library,
         "The folder " + scratch + "/blocker/share cannot be made: Not a directory.", false},
        {"no home folder",
         "setpriv --reuid=54321 --regid=54321 --clear-groups env -u HOME -u XDG_DATA_HOME XDG_CONFIG_HOME='" +
             scratch + "/config-nohome' ",
         "~/.local/share" + library,
         "There is no home folder to keep it in: HOME is not set, and the system names none for this user.", true},
    };
    const struct {
        const char* name;
        std::string command;
    } tools[] = {
        {"qdv-render", std::string("'") + QDV_RENDER_TOOL + "' --plugin '" + QDV_VST_PLUGIN + "' --out '" + scratch +
                           "/out/take.wav' '" + kit + "' '" + scratch + "/kick.mid'"},
        {"qdv-host", std::string("'") + QDV_HOST_TOOL + "' '" + QDV_VST_PLUGIN +
                         "' --seconds 1 --note '0 1 36 100 4410' --report /dev/null --stereo-out '" + scratch +
                         "/out/take.wav'"},
    };
    for (const auto& fault : faults) {
        if (fault.needsRoot && (::geteuid() != 0 || ::getpwuid(54321) != nullptr))
            continue;
        for (const auto& tool : tools) {
            SCOPED_TRACE(std::string(tool.name) + ", " + fault.name);
            const std::string here = folder("here");
            ::chmod(folder("out").c_str(), 0777);
            ::chmod(here.c_str(), 0777);
            const tooltest::ToolRun r = run("cd '" + here + "' && " + fault.environment + tool.command, dir);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string told = "[Kelvara] Could not create the QDV library folder!: " + fault.folder + "\n" +
                                     fault.reason + "\n";
            const size_t first = r.err.find(told);
            EXPECT_NE(first, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("Could not create the QDV library folder!", first + told.size()), std::string::npos)
                << "told more than once:\n"
                << r.err;
            qdvhost::WavData wav;
            std::string error;
            ASSERT_TRUE(qdvhost::readWav(scratch + "/out/take.wav", wav, &error)) << error;
            EXPECT_GT(qdvtest::peakOf(wav.channels[0], 0, static_cast<int64_t>(wav.channels[0].size())), 0.1f);
            EXPECT_TRUE(fs::is_empty(here)) << fs::begin(fs::directory_iterator(here))->path();
            fs::remove_all(here);
            fs::remove(scratch + "/out/take.wav");
        }
    }
}

} // namespace
