// qdv-render and qdv-host --kit run as programs: notes land at their frames
// by the file's tempo, the render ends once the last hit has died away, a
// missing or damaged kit, sample or MIDI file ends the program with a
// message and no WAV, and a WAV that cannot be written leaves the file it
// was to replace as it was. qdv-render writes the rate and sample format
// asked for, plays to the song's end-of-track and a pad at its level in the
// kit, counts the notes no pad takes, shows its progress and the file it
// wrote on a terminal, and says when the longest tail it waits for cut a
// sound short. A render or host ended by a signal, even SIGKILL, leaves
// no new file beside its output, and the next output clears what a gone
// writer left.
#include "base/NewFile_c.h"
#include "samples/tests/SampleFileBuilder.h"
#include "tests/support/SoundCheck.h"
#include "tools/tests/ToolRun.h"

#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>

namespace {

using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;
const std::string kHost = QDV_HOST_TOOL;

TEST(RenderTool, QuarterNotesAt60BpmSoundOneSecondApart) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(3, 1000000));
    const ToolRun r = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                          dir.file("kit") + "' '" + dir.file("quarters.mid") + "'",
                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 2u);
    EXPECT_EQ(wav.sampleRate, kRate);
    std::vector<int64_t> onsets;
    for (int i = 0; i < 3; ++i) {
        const int64_t from = i * 44100 - (i > 0 ? 2205 : 0);
        onsets.push_back(qdvtest::firstSound(wav.channels[0], from, from + 22050, 1e-3f));
        ASSERT_GE(onsets.back(), 0) << "hit " << i;
    }
    EXPECT_LE(onsets[0], 2);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(onsets[i] - onsets[i - 1], 44100) << "hit " << i;
    // The render ends once the last hit has died away.
    const int64_t frames = static_cast<int64_t>(wav.channels[0].size());
    EXPECT_GT(frames, onsets[2]);
    EXPECT_LT(frames, onsets[2] + 3 * 44100);
    EXPECT_LT(qdvtest::peakOf(wav.channels[0], frames - 256, frames), 0.5f);
}

// SMPTE-timed files (frames per second times ticks per frame, -29 for 29.97
// frames) sound each hit at its time in seconds, to the frame, whatever
// their tempo events say.
TEST(RenderTool, SmpteTimedHitsSoundAtTheirTimes) {
    const miditest::SmpteCase cases[] = {
        {"25 fps x 40", 0xE728, 25.0 * 40, {0, 240, 480}},
        {"29.97 fps x 80", 0xE350, 30000.0 / 1001.0 * 80, {0, 575, 2398}},
    };
    for (const miditest::SmpteCase& c : cases) {
        qdvtest::TempDir dir;
        writeClickKit(dir, "kit");
        miditest::Track t;
        t.tempo(0, 1000000);
        uint32_t at = 0;
        for (uint32_t tick : c.ticks) {
            t.on(tick - at, 9, 36, 100).off(1, 9, 36);
            at = tick + 1;
        }
        writeBytes(dir.file("smpte.mid"), miditest::midiFile(0, c.division, {t.end()}));
        const ToolRun r = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                                  dir.file("kit") + "' '" + dir.file("smpte.mid") + "'",
                              dir);
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        qdvhost::WavData wav;
        std::string error;
        ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
        // The first hit opens the render; each later one lies its time
        // after it, to the frame.
        const int64_t first = qdvtest::firstSound(wav.channels[0], 0, 2205, 1e-3f);
        ASSERT_GE(first, 0) << c.what;
        EXPECT_LE(first, 2) << c.what;
        for (uint32_t tick : c.ticks) {
            const double time = tick / c.ticksPerSecond * kRate;
            const int64_t from = static_cast<int64_t>(time) - 1000;
            const int64_t onset = qdvtest::firstSound(wav.channels[0], from < 0 ? 0 : from, from + 2000, 1e-3f);
            EXPECT_NEAR(static_cast<double>(onset - first), time, 1.0) << c.what << ", tick " << tick;
        }
    }
}

// Hits of a quarter note each at 120 BPM, a beat apart, on (MIDI channel
// 1-16, key); the file's end-of-track `endBeats` beats after the last
// note-on (0: with its note-off).
miditest::Bytes hits(const std::vector<std::pair<int, int>>& notes, int endBeats = 0) {
    miditest::Track t;
    t.tempo(0, 500000);
    for (size_t i = 0; i < notes.size(); ++i)
        t.on(i == 0 ? 0 : 240, notes[i].first - 1, notes[i].second, 100).off(240, notes[i].first - 1, notes[i].second);
    t.end(endBeats > 0 ? static_cast<uint32_t>(endBeats * 480 - 240) : 0);
    return miditest::midiFile(0, 480, {t});
}

// qdv-render of dir's song.mid with the kit folder `kit` of dir into dir's
// out.wav.
ToolRun renderSong(const qdvtest::TempDir& dir, const std::string& kit) {
    return run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" + dir.file(kit) +
                   "' '" + dir.file("song.mid") + "'",
               dir);
}

// The WAV qdv-render wrote to dir's out.wav; no channels when there is none.
qdvhost::WavData renderedWav(const qdvtest::TempDir& dir) {
    qdvhost::WavData wav;
    std::string error;
    EXPECT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
    return wav;
}

// Four kicks a beat apart at 120 BPM, the second in running status after a
// text meta event or a system-exclusive event, as files in the wild have
// it: all four play, a beat apart, and nothing is told of damage.
TEST(RenderTool, RunningStatusAfterAMetaOrSystemExclusiveEventPlays) {
    for (const bool sysEx : {false, true}) {
        SCOPED_TRACE(sysEx ? "after a system-exclusive event" : "after a text event");
        qdvtest::TempDir dir;
        writeClickKit(dir, "kit");
        miditest::Track t;
        t.tempo(0, 500000);
        // Note-offs as note-ons of velocity 0, so the status runs on.
        t.on(0, 9, 36, 100).raw(240, {36, 0});
        if (sysEx)
            t.raw(0, {0xF0, 3, 0x7E, 0x7F, 0xF7});
        else
            t.meta(0, 0x01, {'f', 'i', 'l', 'l'});
        t.raw(240, {36, 100}).raw(240, {36, 0});
        for (int kick = 2; kick < 4; ++kick)
            t.on(240, 9, 36, 100).raw(240, {36, 0});
        writeBytes(dir.file("song.mid"), miditest::midiFile(0, 480, {t.end()}));
        const ToolRun r = renderSong(dir, "kit");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(toolLines(r.err), "");
        const qdvhost::WavData wav = renderedWav(dir);
        ASSERT_FALSE(wav.channels.empty());
        const std::vector<float>& left = wav.channels[0];
        constexpr int64_t beat = 22050;
        for (int kick = 0; kick < 4; ++kick) {
            const int64_t from = kick * beat - (kick > 0 ? 2205 : 0);
            EXPECT_EQ(qdvtest::firstSound(left, from, from + beat / 2, 1e-3f), kick * beat) << "kick " << kick;
        }
    }
}

// A song whose reading stops at a damaged byte plays the kicks before it,
// each on its beat, and none after; standard error names the file, the
// track, the byte and why. A song that gives no note before its damage is
// refused for that damage, without a WAV.
TEST(RenderTool, ADamagedTrackIsToldWithItsTrackAndBytePlayedUpToThere) {
    for (const miditest::DamagedSong& c : miditest::damagedKickSongs()) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir;
        writeClickKit(dir, "kit");
        writeBytes(dir.file("song.mid"), c.bytes);
        const ToolRun r = renderSong(dir, "kit");
        if (c.kicks == 0) {
            EXPECT_EQ(r.exitCode, 3);
            EXPECT_EQ(toolLines(r.err), "qdv-render: " + dir.file("song.mid") + ": " + c.damage + "\n");
            EXPECT_FALSE(exists(dir.file("out.wav")));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(toolLines(r.err),
                  "qdv-render: " + dir.file("song.mid") + ": " + c.damage + "; the notes before that are played\n");
        const qdvhost::WavData wav = renderedWav(dir);
        ASSERT_FALSE(wav.channels.empty());
        const std::vector<float>& left = wav.channels[0];
        constexpr int64_t beat = 22050;
        // A kick sounds from its beat's first frame; beats after the last
        // kick played are silent, or past the file's end.
        for (int kick = 0; kick < 8; ++kick) {
            const int64_t from = kick * beat - (kick > 0 ? 2205 : 0);
            if (kick < c.kicks)
                EXPECT_EQ(qdvtest::firstSound(left, from, from + beat / 2, 1e-3f), kick * beat) << "kick " << kick;
            else
                EXPECT_EQ(qdvtest::firstSound(left, from, from + beat / 2, 1e-3f), -1) << "kick " << kick;
        }
    }
}

// A kit's sample file cut short plays the frames it holds, and both tools
// say which file of which pad and layer, what it claims and what it holds.
TEST(RenderTool, ASampleCutShortIsToldAndPlaysWhatItHolds) {
    const std::vector<sampletest::CutSampleFile> files = sampletest::cutSampleFiles();
    for (const sampletest::CutSampleFile& c : files) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir;
        ::mkdir(dir.file("kit").c_str(), 0755);
        dir.write(std::string("kit/") + c.name, c.bytes);
        dir.write("kit/kit.json", std::string(R"({"instruments": [{"note": 36, "layers": [{"file": ")") + c.name +
                                      R"("}]}]})");
        writeBytes(dir.file("song.mid"), quarterNotes(1, 500000));
        const std::string told = "kit.json: instrument 1 (note 36): layer 1: the sample file " +
                                 dir.file(std::string("kit/") + c.name) +
                                 " is cut short: it claims " + std::to_string(c.claimed) +
                                 " bytes of sound, but holds " + std::to_string(c.held) + "; its " +
                                 std::to_string(c.frames) + " frames are played\n";
        const ToolRun r = renderSong(dir, "kit");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(toolLines(r.err), "qdv-render: " + told);
        const qdvhost::WavData wav = renderedWav(dir);
        ASSERT_FALSE(wav.channels.empty());
        // The square wave sounds (near -9 dBFS) from the hit's first frame
        // to the last frame held, and no longer: what rings on after it in
        // the pad's voice stays below -34 dBFS.
        const std::vector<float>& left = wav.channels[0];
        EXPECT_EQ(qdvtest::firstSound(left, 0, 100, 1e-3f), 0);
        int64_t last = -1;
        for (int64_t f = 0; f < static_cast<int64_t>(left.size()); ++f)
            if (std::fabs(left[static_cast<size_t>(f)]) > 0.1f)
                last = f;
        EXPECT_EQ(last + 1, c.frames);
        EXPECT_LT(qdvtest::peakOf(left, c.frames, static_cast<int64_t>(left.size())), 0.02f);

        // qdv-host reads kits alike: the first file is enough to show it.
        if (&c != &files.front())
            continue;
        const ToolRun host = run("'" + kHost + "' '" + kPlugin + "' --kit '" + dir.file("kit") + "' --length 512", dir);
        EXPECT_EQ(host.exitCode, 0) << host.err;
        EXPECT_EQ(toolLines(host.err, "qdv-host"), "qdv-host: " + told);
    }
}

// The notes of a song that the kit does not take are counted on standard
// error by channel and key; the render is written and counts as done.
TEST(RenderTool, CountsTheNotesNoPadTakesByChannelAndKey) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");  // note 36 on every channel
    writeClickKit(dir, "on50");
    dir.write("on50/kit.json", R"({"instruments": [{"note": 50, "layers": [{"file": "click.wav"}]}]})");
    const struct {
        const char* what;
        const char* kit;
        std::vector<std::pair<int, int>> notes;  // channel, key
        const char* told;                        // on standard error
    } cases[] = {
        {"every note taken, on any channel", "kit", {{1, 36}, {10, 36}, {16, 36}}, ""},
        {"one pad on note 50, a song of note 36", "on50", {{1, 36}, {1, 36}},
         "qdv-render: no note reached a pad:\n"
         "qdv-render:   channel 1: 2 notes (key 36: 2)\n"},
        {"some keys the kit has no pad for", "kit", {{1, 38}, {1, 36}, {3, 40}, {1, 38}, {16, 127}},
         "qdv-render: 4 of 5 notes reached no pad:\n"
         "qdv-render:   channel 1: 2 notes (key 38: 2)\n"
         "qdv-render:   channel 3: 1 note (key 40: 1)\n"
         "qdv-render:   channel 16: 1 note (key 127: 1)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir.file("song.mid"), hits(c.notes));
        ::unlink(dir.file("out.wav").c_str());
        const ToolRun r = renderSong(dir, c.kit);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(toolLines(r.err), c.told);
        EXPECT_EQ(figures(r.out).size(), 3u) << r.out;
        EXPECT_TRUE(exists(dir.file("out.wav")));
    }
}

// A song ends at its end-of-track: one that ends bars after its last note
// (a loop or a stem) renders to that end, a song whose last sound rings
// past its end to the end of that sound.
TEST(RenderTool, RendersToTheSongsEndOrTheLastSoundWhicheverIsLater) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");  // a click of 50 ms
    const struct {
        const char* what;
        int endBeats;    // after the note-on
        int64_t frames;  // the render's length
    } cases[] = {
        {"two bars", 8, 8 * 22050},
        {"one beat", 1, 22050},
        // The song's last frame is that of its note-off.
        {"with the note-off", 0, 11025 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir.file("song.mid"), hits({{10, 36}}, c.endBeats));
        const ToolRun r = renderSong(dir, "kit");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const qdvhost::WavData wav = renderedWav(dir);
        ASSERT_EQ(wav.channels.size(), 2u);
        const auto frames = static_cast<int64_t>(wav.channels[0].size());
        EXPECT_EQ(frames, c.frames);
        // The click, and nothing after it.
        EXPECT_GT(qdvtest::peakOf(wav.channels[0], 0, 2205), 0.1f);
        EXPECT_LT(qdvtest::peakOf(wav.channels[0], 4410, frames), 1e-5f);
    }
}

// A kit.json an editor wrote with a UTF-8 byte-order mark plays.
TEST(RenderTool, PlaysAKitDescriptionThatBeginsWithAByteOrderMark) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    dir.write("kit/kit.json", "\xEF\xBB\xBF" + dir.read("kit/kit.json"));
    writeBytes(dir.file("song.mid"), hits({{10, 36}}));
    const ToolRun r = renderSong(dir, "kit");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(toolLines(r.err), "");
    const qdvhost::WavData wav = renderedWav(dir);
    ASSERT_EQ(wav.channels.size(), 2u);
    EXPECT_GT(qdvtest::peakOf(wav.channels[0], 0, 2205), 0.1f);
}

// A pad's level in kit.json sets its "Main Vol.", whose steps of "0.2 dB"
// are steps of 2^(1/30), so that 6 of them double the gain: the same hit
// at -6 dB sounds 6.0 dB below the hit at 0 dB, and a pad without a level
// plays at a new pad's -3 dB.
TEST(RenderTool, APadsLevelInTheKitSetsHowLoudItPlays) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("song.mid"), hits({{10, 36}}));
    const auto peakDb = [&](const char* level) {
        const std::string member = level[0] == 0 ? "" : std::string("\"level\": ") + level + ", ";
        dir.write("kit/kit.json", "{\"instruments\": [{\"note\": 36, " + member + "\"layers\": [{\"file\": \"click.wav\"}]}]}");
        EXPECT_EQ(renderSong(dir, "kit").exitCode, 0);
        const qdvhost::WavData wav = renderedWav(dir);
        if (wav.channels.size() != 2)
            return 0.0;
        const auto frames = static_cast<int64_t>(wav.channels[0].size());
        return 20.0 * std::log10(std::max(qdvtest::peakOf(wav.channels[0], 0, frames),
                                          qdvtest::peakOf(wav.channels[1], 0, frames)));
    };
    const double full = peakDb("0");
    const double stepDb = 20.0 * std::log10(2.0) / 30.0;
    const struct {
        const char* level;
        int steps;  // of the level control, from 0 dB
    } cases[] = {{"-6", -30}, {"", -15}, {"-20.2", -101}, {"6", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(peakDb(c.level) - full, c.steps * stepDb, 0.01);
    }
}

// A path as one word of the shell.
std::string quoted(const std::string& path) {
    std::string word = "'";
    word += path;
    word += '\'';
    return word;
}

// A kit folder whose name and sample names hold what other systems keep
// out of theirs (":", "?", "*", "|", '"', "\\") plays every pad through both
// tools: each pad its own click (of its own period), at the level the same
// kit plays with plain names.
TEST(RenderTool, AKitFolderOfAnyNameLinuxAllowsPlaysEveryPad) {
    qdvtest::TempDir dir;
    const struct {
        const char* file;      // on disk
        const char* jsonText;  // as kit.json writes it
        int note;
    } pads[] = {{"what?.wav", "what?.wav", 36},
                {"take*2.wav", "take*2.wav", 38},
                {"a|b.wav", "a|b.wav", 40},
                {"say \"hi\".wav", "say \\\"hi\\\".wav", 42},
                {"back\\slash.wav", "back\\\\slash.wav", 44}};
    // The kit in `folder`, its samples under their names or plain ones.
    const auto writeKit = [&](const std::string& folder, bool plain) {
        ::mkdir(dir.file(folder).c_str(), 0755);
        std::string json = "{\"instruments\": [";
        for (size_t k = 0; k < std::size(pads); ++k) {
            const size_t halfPeriod = 10 + 5 * k;
            std::vector<std::vector<float>> click(2, std::vector<float>(2205));
            for (size_t f = 0; f < click[0].size(); ++f)
                click[0][f] = click[1][f] = (f / halfPeriod) % 2 == 0 ? 0.5f : -0.5f;
            const std::string name = plain ? std::to_string(k) + ".wav" : pads[k].file;
            ASSERT_TRUE(qdvhost::writeWav(dir.file(folder + "/" + name), click, kRate, qdvhost::WavFormat::Float32));
            json += std::string(k > 0 ? ", " : "") + "{\"note\": " + std::to_string(pads[k].note) +
                    ", \"layers\": [{\"file\": \"" + (plain ? name : std::string(pads[k].jsonText)) + "\"}]}";
        }
        dir.write(folder + "/kit.json", json + "]}");
    };
    writeKit("Set 12:30", false);
    writeKit("plain", true);
    std::vector<std::pair<int, int>> notes;
    std::string script = "samplerate 44100\nseconds 3\n";
    for (size_t k = 0; k < std::size(pads); ++k) {
        notes.emplace_back(10, pads[k].note);
        script += "note " + std::to_string(22050 * k) + " 10 " + std::to_string(pads[k].note) + " 100 11025\n";
    }
    writeBytes(dir.file("song.mid"), hits(notes));
    dir.write("hits.txt", script);
    // Each beat's hit: the level of its peak (dB) and its first sound.
    const auto hitsOf = [&](const qdvhost::WavData& wav) {
        std::vector<std::pair<double, int64_t>> out;
        for (size_t k = 0; k < std::size(pads); ++k) {
            const auto from = static_cast<int64_t>(22050 * k);
            out.emplace_back(20.0 * std::log10(std::max(qdvtest::peakOf(wav.channels[0], from, from + 11025), 1e-9f)),
                             qdvtest::firstSound(wav.channels[0], from, from + 11025, 1e-3f) - from);
        }
        return out;
    };
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "qdv-host --kit" : "qdv-render");
        qdvhost::WavData wavs[2];
        for (const bool plain : {false, true}) {
            const std::string folder = plain ? "plain" : "Set 12:30";
            const ToolRun r =
                host ? run(quoted(kHost) + " " + quoted(kPlugin) + " --kit " + quoted(dir.file(folder)) + " --script " +
                               quoted(dir.file("hits.txt")) + " --stereo-out " + quoted(dir.file("out.wav")),
                           dir)
                     : renderSong(dir, folder);
            ASSERT_EQ(r.exitCode, 0) << folder << ": " << r.err;
            std::string error;
            ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wavs[plain], &error)) << error;
            ASSERT_EQ(wavs[plain].channels.size(), 2u);
        }
        const auto named = hitsOf(wavs[0]), plain = hitsOf(wavs[1]);
        for (size_t k = 0; k < std::size(pads); ++k) {
            EXPECT_GT(named[k].first, -20.0) << pads[k].file << " sounds";
            EXPECT_NEAR(named[k].first, plain[k].first, 0.01) << pads[k].file;
            EXPECT_EQ(named[k].second, 0) << pads[k].file << " sounds on its beat";
        }
        // Each pad plays its own click, as the kit with plain names does.
        EXPECT_TRUE(wavs[0].channels == wavs[1].channels);
    }
}

struct MissingCase {
    const char* what;
    const char* kit;   // folder below the test folder
    const char* midi;  // file below the test folder
    const char* message;
};

TEST(RenderTool, MissingKitSampleOrMidiFileEndsWithoutAWav) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    writeClickKit(dir, "nojson");
    ::unlink(dir.file("nojson/kit.json").c_str());
    writeBytes(dir.file("quarters.mid"), quarterNotes(2, 1000000));
    dir.write("text.mid", "not a MIDI file");
    {
        miditest::Track t;
        t.on(0, 9, 36, 100).off(240, 9, 36).end();
        writeBytes(dir.file("format2.mid"), miditest::midiFile(2, 480, {t, t}));
    }
    const MissingCase cases[] = {
        {"missing kit folder", "none", "quarters.mid", "kit folder"},
        {"kit folder without kit.json", "nojson", "quarters.mid", "kit.json"},
        {"missing sample", "lost", "quarters.mid", "click.wav is missing"},
        {"missing MIDI file", "kit", "none.mid", "cannot read"},
        {"not a MIDI file", "kit", "text.mid", "not a standard MIDI file"},
        {"a MIDI file of format 2", "kit", "format2.mid", "format2.mid: the MIDI file is of format 2"},
    };
    for (const MissingCase& c : cases) {
        for (const bool viaEnvironment : {false, true}) {
            const std::string wav = dir.file("out.wav");
            const std::string where = viaEnvironment ? "BENCH_OUT_WAV='" + wav + "' '" + kRender + "'"
                                                     : "'" + kRender + "' --out '" + wav + "'";
            const ToolRun r = run(where + " --plugin '" + kPlugin + "' '" + dir.file(c.kit) + "' '" + dir.file(c.midi) + "'",
                              dir);
            EXPECT_EQ(r.exitCode, 3) << c.what;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
            EXPECT_EQ(r.out.find("rtf="), std::string::npos) << c.what;
            EXPECT_FALSE(exists(wav)) << c.what;
        }
    }
}

// Both tools read kits alike: each fault of a kit gives its message, with
// exit code 3 and no WAV.
TEST(KitErrors, EachToolTellsWhatIsWrongWithTheKit) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    writeClickKit(dir, "text");
    dir.write("text/click.wav", "a text, not a sample");
    writeClickKit(dir, "flac");
    dir.write("flac/kit.json", R"({"instruments": [{"note": 36, "model": "Tom"},
        {"note": 38, "layers": [{"file": "click.wav"}, {"file": "click.flac"}]}]})");
    dir.write("flac/click.flac", "fLaC, or so it says");
    writeClickKit(dir, "gone");
    dir.write("gone/kit.json", R"({"instruments": [{"note": 36, "model": "Tom"},
        {"note": 40, "layers": [{"file": "click.wav"}, {"file": "gone.wav"}]}]})");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const struct {
        const char* what;
        const char* kit;  // below the test folder
        std::string message;
    } cases[] = {
        {"missing kit folder", "none", "kit folder " + dir.file("none") + " is missing"},
        {"kit.json for the folder", "kit/kit.json", "kit folder " + dir.file("kit/kit.json") + " is not a folder"},
        {"missing sample", "lost",
         "kit.json: instrument 1 (note 36): layer 1: the sample file " + dir.file("lost/click.wav") + " is missing"},
        {"missing sample of a later instrument", "gone",
         "kit.json: instrument 2 (note 40): layer 2: the sample file " + dir.file("gone/gone.wav") + " is missing"},
        {"sample the readers refuse", "text",
         "kit.json: instrument 1 (note 36): layer 1: cannot load the sample file " + dir.file("text/click.wav") +
             ": not a WAV file"},
        {"file of another format", "flac",
         "kit.json: instrument 2 (note 38): layer 2: cannot load the sample file " + dir.file("flac/click.flac") +
             ": not a WAV or AIFF file"},
    };
    const std::string wav = dir.file("out.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kit = quoted(dir.file(c.kit));
        for (const std::string& command :
             {quoted(kRender) + " --plugin " + quoted(kPlugin) + " --out " + quoted(wav) + " " + kit + " " +
                  quoted(dir.file("quarters.mid")),
              quoted(kHost) + " " + quoted(kPlugin) + " --kit " + kit + " --out " + quoted(wav)}) {
            const ToolRun r = run(command, dir);
            EXPECT_EQ(r.exitCode, 3) << command;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << command << "\n" << r.err;
            EXPECT_FALSE(exists(wav)) << command;
        }
    }
}

TEST(HostTool, KitAndChunkInAreOneOrTheOther) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    // The kit is read where it is given.
    const ToolRun lost = run("'" + kHost + "' '" + kPlugin + "' --kit '" + dir.file("lost") + "' --chunk-in '" +
                                 dir.file("lost/kit.json") + "'",
                             dir);
    EXPECT_EQ(lost.exitCode, 3);
    EXPECT_NE(lost.err.find("click.wav is missing"), std::string::npos) << lost.err;
    const ToolRun both = run("'" + kHost + "' '" + kPlugin + "' --chunk-in '" + dir.file("kit/kit.json") +
                                 "' --kit '" + dir.file("kit") + "'",
                             dir);
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_NE(both.err.find("give one"), std::string::npos) << both.err;
}

// The names in a folder, hidden ones included (a left-over new file would
// be one).
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ToolOutputs, AWriteThatFailsLeavesTheTargetAsItWasAndNoPartialFile) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const std::string render = "'" + kRender + "' --plugin '" + kPlugin + "' --out {target} '" + dir.file("kit") +
                               "' '" + dir.file("quarters.mid") + "'";
    const std::string host = "'" + kHost + "' '" + kPlugin + "' --kit '" + dir.file("kit") +
                             "' --length 4410 --out {target} --report '" + dir.file("report.txt") + "'";
    // Both WAV files are far longer than the limit of 64 blocks of 512 bytes.
    const std::string limit = "ulimit -f 64; ";
    const struct {
        const char* what;
        std::string command;
        std::string target;
        const char* reason;
    } cases[] = {
        {"qdv-render under a file-size limit", limit + render, dir.file("out.wav"), "File too large"},
        {"qdv-host under a file-size limit", limit + host, dir.file("out.wav"), "File too large"},
        {"qdv-render onto a full device", render, "/dev/full", "No space left on device"},
        {"qdv-host onto a full device", host, "/dev/full", "No space left on device"},
    };
    const std::set<std::string> devices = namesIn("/dev");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("out.wav", "the earlier take");
        dir.write("report.txt", "the earlier report");
        for (const char* stream : {"stdout.txt", "stderr.txt"})
            dir.write(stream, "");
        const std::set<std::string> before = namesIn(dir.path());
        std::string command = c.command;
        command.replace(command.find("{target}"), 8, quoted(c.target));
        const ToolRun r = run(command, dir);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("cannot write " + c.target + ": " + c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("rtf="), std::string::npos) << r.out;
        EXPECT_EQ(dir.read("out.wav"), "the earlier take");
        EXPECT_EQ(dir.read("report.txt"), "the earlier report");
        EXPECT_EQ(namesIn(dir.path()), before);
        struct stat info {};
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(namesIn("/dev"), devices);
    }
}

// An output named through a symbolic link that leads to no file yet is
// written through it, as a shell's write is: the file it leads to is made
// and the link stays. An output whose folder takes no new file is refused
// with that folder named.
TEST(ToolOutputs, AnOutputIsWrittenThroughALinkAndAFolderThatTakesNoFileIsNamed) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    std::filesystem::create_directories(dir.file("takes"));
    ASSERT_EQ(::symlink("takes/out.wav", dir.file("link.wav").c_str()), 0);
    ASSERT_EQ(::symlink("/sys/qdv-take.wav", dir.file("locked-link.wav").c_str()), 0);
    const std::string render = "'" + kRender + "' --plugin '" + kPlugin + "' --out {target} '" + dir.file("kit") +
                               "' '" + dir.file("quarters.mid") + "'";
    const std::string host = "'" + kHost + "' '" + kPlugin + "' --kit '" + dir.file("kit") +
                             "' --length 4410 --out {target}";
    // The kernel's own folder takes no file of anyone's, root's included.
    const struct {
        const char* what;
        std::string command;
        std::string target;
        std::string folder;  // the folder refused; empty: written
    } cases[] = {
        {"qdv-render through a link", render, dir.file("link.wav"), ""},
        {"qdv-host through a link", host, dir.file("link.wav"), ""},
        {"qdv-render into a folder that takes no file", render, "/sys/qdv-take.wav", "/sys"},
        {"qdv-host into a folder that takes no file", host, "/sys/qdv-take.wav", "/sys"},
        {"qdv-render through a link into it", render, dir.file("locked-link.wav"), "/sys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(dir.file("takes/out.wav").c_str());
        std::string command = c.command;
        command.replace(command.find("{target}"), 8, quoted(c.target));
        const ToolRun r = run(command, dir);
        if (!c.folder.empty()) {
            EXPECT_EQ(r.exitCode, 3) << r.err;
            EXPECT_NE(r.err.find("cannot write " + c.target + ": no new file can be made in the folder " + c.folder +
                                 ": "),
                      std::string::npos)
                << r.err;
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        qdvhost::WavData wav;
        std::string error;
        EXPECT_TRUE(qdvhost::readWav(dir.file("takes/out.wav"), wav, &error)) << error;
        EXPECT_EQ(std::filesystem::read_symlink(dir.file("link.wav")), "takes/out.wav");
        EXPECT_EQ(namesIn(dir.file("takes")), std::set<std::string>{"out.wav"});
    }
}

// A render longer than a WAV file holds is refused before it starts, with
// how long it is and what the file holds: a 37-byte song whose end-of-track
// lies 0x0FFFFFFF ticks of a one-tick quarter out, and a qdv-host length.
TEST(ToolOutputs, ARenderLongerThanAWavFileHoldsIsRefusedBeforeItStarts) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    const uint8_t far[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1,           // format 0, division 1
                           'M', 'T', 'r', 'k', 0, 0, 0, 15,                             // the track
                           0, 0x90, 36, 100, 0, 0x80, 36, 0,                            // a note
                           0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0};                      // its end, far out
    static_assert(sizeof far == 37);
    writeBytes(dir.file("far.mid"), miditest::Bytes(far, far + sizeof far));
    const struct {
        const char* what;
        std::string command;
        std::string told;
    } cases[] = {
        {"qdv-render", "'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                           dir.file("kit") + "' '" + dir.file("far.mid") + "'",
         "qdv-render: cannot write " + dir.file("out.wav") +
             ": the song lasts 155 h 20 min 40 s (to its end), and a WAV file holds at most 3 h 22 min 53 s of "
             "32-bit float stereo at 44100 Hz"},
        {"qdv-host", "'" + kHost + "' '" + kPlugin + "' --length 600000000 --out '" + dir.file("out.wav") + "'",
         "qdv-host: cannot write " + dir.file("out.wav") + ": the render lasts 600000000 frames, and a WAV file of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("out.wav", "the earlier take");
        for (const char* stream : {"stdout.txt", "stderr.txt"})
            dir.write(stream, "");
        const std::set<std::string> before = namesIn(dir.path());
        // Rendering it would take minutes: the refusal comes first.
        const ToolRun r = run("ulimit -t 60; " + c.command, dir);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.wav"), "the earlier take");
        EXPECT_EQ(namesIn(dir.path()), before);
    }
}

TEST(RenderTool, WithoutAnOutputFileItSaysSoAndWritesNothing) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const std::set<std::string> before = namesIn(dir.path());
    const ToolRun r = run("env -u BENCH_OUT_WAV '" + kRender + "' --plugin '" + kPlugin + "' '" + dir.file("kit") +
                              "' '" + dir.file("quarters.mid") + "'",
                          dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(figures(r.out).size(), 3u) << r.out;
    EXPECT_NE(r.err.find("neither --out nor $BENCH_OUT_WAV names a WAV file: the render is measured, not written"),
              std::string::npos)
        << r.err;
    std::set<std::string> after = namesIn(dir.path());
    after.erase("stdout.txt");
    after.erase("stderr.txt");
    EXPECT_EQ(after, before);
}

TEST(RenderTool, BadCommandLinesAndPluginsAreTold) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const std::string args = " '" + dir.file("kit") + "' '" + dir.file("quarters.mid") + "'";
    ToolRun r = run("'" + kRender + "' --help", dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: qdv-render"), std::string::npos);
    r = run("'" + kRender + "' '" + dir.file("kit") + "'", dir);
    EXPECT_EQ(r.exitCode, 1);
    r = run("'" + kRender + "' --bogus" + args, dir);
    EXPECT_EQ(r.exitCode, 1);
    r = run("'" + kRender + "' --plugin '" + dir.file("none.so") + "' --out '" + dir.file("o.wav") + "'" + args, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("none.so"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir.file("o.wav")));
    r = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("no/o.wav") + "'" + args, dir);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

struct FormatCase {
    const char* options;
    double rate;
    int bits;
    bool isFloat;
};

TEST(RenderTool, WritesTheRateAndSampleFormatAskedFor) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(2, 1000000));
    const FormatCase cases[] = {
        {"", 44100.0, 32, true},
        {"--rate 48000 --format pcm24", 48000.0, 24, false},
        {"--format pcm16 --rate 22050", 22050.0, 16, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.options);
        const ToolRun r = run("'" + kRender + "' --plugin '" + kPlugin + "' " + c.options + " --out '" +
                                  dir.file("out.wav") + "' '" + dir.file("kit") + "' '" + dir.file("quarters.mid") + "'",
                              dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        qdvhost::WavData wav;
        std::string error;
        ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
        EXPECT_EQ(wav.sampleRate, c.rate);
        EXPECT_EQ(wav.bitsPerSample, c.bits);
        EXPECT_EQ(wav.isFloat, c.isFloat);
        // The second hit one second after the first, at that rate.
        const auto second = static_cast<int64_t>(c.rate);
        const int64_t first = qdvtest::firstSound(wav.channels[0], 0, second / 2, 1e-3f);
        EXPECT_EQ(qdvtest::firstSound(wav.channels[0], second / 2, 2 * second, 1e-3f) - first, second);
        // The peak the figures tell is the file's.
        const float peak = std::max(qdvtest::peakOf(wav.channels[0], 0, static_cast<int64_t>(wav.channels[0].size())),
                                    qdvtest::peakOf(wav.channels[1], 0, static_cast<int64_t>(wav.channels[1].size())));
        const size_t at = r.out.find("peak_dbfs=");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NEAR(std::stod(r.out.substr(at + 10)), 20.0 * std::log10(peak), c.isFloat ? 0.01 : 0.05);
    }
}

TEST(RenderTool, RefusesRatesFormatsAndStandardOutputItCannotWrite) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const struct {
        const char* options;
        const char* message;
    } cases[] = {
        {"--rate 44.1k", "qdv-render: --rate takes a sample rate in Hz from 8000 to 384000, not 44.1k\n"},
        {"--rate 4000", "qdv-render: --rate takes a sample rate in Hz from 8000 to 384000, not 4000\n"},
        {"--format mp3", "qdv-render: --format takes float, pcm24 or pcm16, not mp3\n"},
        {"--out -",
         "qdv-render: --out -: the WAV cannot go to standard output, which carries the render's figures: name a "
         "file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const ToolRun r = run("cd '" + dir.path() + "' && '" + kRender + "' --plugin '" + kPlugin + "' " + c.options +
                                  " kit quarters.mid",
                              dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(exists(dir.file("-")));
    }
}

// What a program writes to a terminal: its standard output and error on a
// pseudo-terminal of their own, read until it ends.
struct TerminalRun {
    int exitCode = -1;
    std::string text;
};

TerminalRun runOnTerminal(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TerminalRun r;
    if (child < 0)
        return r;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0)
            r.text.append(buffer, static_cast<size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            break;  // the program and its terminal are gone (EIO)
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// On a terminal the render shows where it is on a line drawn over itself,
// then the file it wrote with its length and peak; elsewhere it adds
// nothing to standard error.
TEST(RenderTool, OnATerminalShowsItsProgressAndTheFileWritten) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(8, 500000));
    const std::string out = dir.file("out.wav");
    const TerminalRun r = runOnTerminal({kRender, "--plugin", kPlugin, "--out", out, "--format", "pcm24",
                                         dir.file("kit"), dir.file("quarters.mid")});
    ASSERT_EQ(r.exitCode, 0) << r.text;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(out, wav, &error)) << error;
    const auto frames = static_cast<int64_t>(wav.channels[0].size());
    const float peak = std::max(qdvtest::peakOf(wav.channels[0], 0, frames), qdvtest::peakOf(wav.channels[1], 0, frames));
    // The song's last note-off is at 3.75 s.
    EXPECT_NE(r.text.find("\rqdv-render: 0:00.1 of 0:03.7 (4%), "), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("x real time\033[K"), std::string::npos) << r.text;
    char last[256];
    std::snprintf(last, sizeof last, "\r\033[Kqdv-render: wrote %s: 0:%02d.%d, 2 channels, 24-bit at 44100 Hz, peak %+.1f dBFS\r\n",
                  out.c_str(), static_cast<int>(frames / 44100), static_cast<int>(frames % 44100 * 10 / 44100),
                  20.0 * std::log10(peak));
    EXPECT_NE(r.text.find(last), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("audio_seconds="), std::string::npos) << r.text;

    const ToolRun piped = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + out + "' '" + dir.file("kit") +
                                  "' '" + dir.file("quarters.mid") + "'",
                              dir);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "");
}

// A sound that goes on longer than the render waits after the song's end
// (a sample a minute long) is cut there, and said so.
TEST(RenderTool, TellsWhenTheLongestTailItWaitsForCutASound) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "click");
    ::mkdir(dir.file("hum").c_str(), 0755);
    std::vector<std::vector<float>> hum(1, std::vector<float>(static_cast<size_t>(62 * kRate)));
    for (size_t f = 0; f < hum[0].size(); ++f)
        hum[0][f] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 200.0 * static_cast<double>(f) / kRate));
    ASSERT_TRUE(qdvhost::writeWav(dir.file("hum/hum.wav"), hum, kRate, qdvhost::WavFormat::Pcm16));
    dir.write("hum/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "hum.wav"}]}]})");
    writeBytes(dir.file("one.mid"), quarterNotes(1, 500000));
    for (const char* kit : {"hum", "click"}) {
        SCOPED_TRACE(kit);
        const ToolRun r = run("env -u BENCH_OUT_WAV '" + kRender + "' --plugin '" + kPlugin + "' '" +
                                  dir.file(kit) + "' '" + dir.file("one.mid") + "'",
                              dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const bool cut = std::string(kit) == "hum";
        EXPECT_EQ(r.err.find("qdv-render: the render stopped 60 s after the song's end with sound still going: a tail "
                             "is cut off\n") != std::string::npos,
                  cut)
            << r.err;
        // The song's note-off at 0.25 s, then the minute, or the click.
        const double seconds = figures(r.out)["audio_seconds"];
        if (cut)
            EXPECT_NEAR(seconds, 60.25, 0.01) << r.out;
        else
            EXPECT_LT(seconds, 0.3) << r.out;
    }
}

// The size of the largest new file the program writes in folder: a file it
// holds open there that has no name (the system shows it as
// "<folder>/#<inode> (deleted)"), or one whose name was not there before.
int64_t newFileSize(const std::string& folder, pid_t program, const std::set<std::string>& before) {
    int64_t largest = -1;
    std::error_code ignored;
    const std::string unnamed = folder + "/#";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd", ignored)) {
        const std::string to = std::filesystem::read_symlink(entry.path(), ignored).string();
        struct stat info {};
        if (to.rfind(unnamed, 0) == 0 && ::stat(entry.path().c_str(), &info) == 0)
            largest = std::max(largest, static_cast<int64_t>(info.st_size));
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (before.count(entry.path().filename().string()) == 0)
            largest = std::max(largest, static_cast<int64_t>(std::filesystem::file_size(entry.path(), ignored)));
    return largest;
}

// Starts args with standard output and error into files of dir; its pid.
pid_t start(const std::vector<std::string>& args, const qdvtest::TempDir& dir) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::FILE* out = std::freopen(dir.file("stdout.txt").c_str(), "w", stdout);
        std::FILE* err = std::freopen(dir.file("stderr.txt").c_str(), "w", stderr);
        if (out == nullptr || err == nullptr)
            ::_exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits until a new file of at least `bytes` is being written in the folder
// (beside the names it held `before`) while the program runs. False when the program ended first, or after 30
// seconds.
bool waitForNewFile(const std::string& folder, int64_t bytes, pid_t program, const std::set<std::string>& before) {
    constexpr int kLooks = 3000;
    for (int look = 0; look < kLooks; ++look) {
        if (newFileSize(folder, program, before) >= bytes)
            return true;
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) == program)
            return false;  // ended: it is reaped, the caller sees no program
        ::usleep(10000);
    }
    return false;
}

// Ctrl-C, SIGTERM or SIGKILL in the middle of a long render: the program
// ends by that signal (a shell reports 130, 143 or 137), the file it was to
// replace is as it was, byte for byte, or still absent, and no new file is
// left beside it, not even by a program killed outright: the new file has
// no name while it is written.
TEST(ToolOutputs, ASignalDuringARenderLeavesTheTargetAsItWasAndNoPartialFile) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    // Twenty minutes of quarter notes at 120 BPM.
    writeBytes(dir.file("long.mid"), quarterNotes(2400, 500000));
    ::mkdir(dir.file("out").c_str(), 0755);
    const std::string target = dir.file("out/take.wav");
    const std::string report = dir.file("out/report.txt");
    const std::vector<std::string> render = {kRender, "--plugin", kPlugin, "--out", target, dir.file("kit"),
                                             dir.file("long.mid")};
    const std::vector<std::string> host = {kHost,    kPlugin, "--seconds", "1200", "--stereo-out", target,
                                           "--report", report};
    const struct {
        const char* what;
        const std::vector<std::string>& args;
        int signal;
        bool earlierFiles;
    } cases[] = {
        {"qdv-render, Ctrl-C", render, SIGINT, true},   {"qdv-render, SIGTERM", render, SIGTERM, true},
        {"qdv-render, SIGKILL", render, SIGKILL, true}, {"qdv-render, SIGKILL, no file before", render, SIGKILL, false},
        {"qdv-host, Ctrl-C", host, SIGINT, true},       {"qdv-host, SIGTERM", host, SIGTERM, true},
        {"qdv-host, SIGKILL", host, SIGKILL, true},     {"qdv-host, SIGKILL, no file before", host, SIGKILL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(target);
        std::filesystem::remove(report);
        if (c.earlierFiles) {
            dir.write("out/take.wav", "the earlier take");
            dir.write("out/report.txt", "the earlier report");
        }
        const std::set<std::string> before = namesIn(dir.file("out"));
        const pid_t program = start(c.args, dir);
        ASSERT_GT(program, 0);
        // A megabyte of the new WAV is out: the render is well under way.
        ASSERT_TRUE(waitForNewFile(dir.file("out"), 1 << 20, program, before)) << dir.read("stderr.txt");
        ASSERT_EQ(::kill(program, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        if (c.earlierFiles) {
            EXPECT_EQ(dir.read("out/take.wav"), "the earlier take");
            EXPECT_EQ(dir.read("out/report.txt"), "the earlier report");
        }
        EXPECT_EQ(namesIn(dir.file("out")), before);
    }
}

// A new file left by a writer that is gone (one killed as its file took a
// hidden name, or of a file system without unnamed files) is cleared by the
// next output into its folder; one of a writer that runs stays.
TEST(ToolOutputs, TheNextOutputClearsWhatAGoneWriterLeft) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("song.mid"), quarterNotes(2, 500000));
    ::mkdir(dir.file("out").c_str(), 0755);
    // A hidden name as this machine's writers give them, with the pid of a
    // writer that ended, and one with this (running) process's own.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string ours = NewFile_c::hiddenName();
    const std::string self = "-" + std::to_string(::getpid()) + "-";
    const size_t at = ours.find(self);
    ASSERT_NE(at, std::string::npos) << ours;
    const std::string left = ours.substr(0, at) + "-" + std::to_string(gone) + "-" + ours.substr(at + self.size());
    dir.write("out/" + left, "half a take of a writer that was killed");
    dir.write("out/" + ours, "a take being written");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{kRender, "--plugin", kPlugin, "--out", dir.file("out/take.wav"), dir.file("kit"),
                                   dir.file("song.mid")},
          std::vector<std::string>{kHost, kPlugin, "--seconds", "0.1", "--report", dir.file("out/report.txt")}}) {
        SCOPED_TRACE(args[0]);
        dir.write("out/" + left, "half a take of a writer that was killed");
        const pid_t program = start(args, dir);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("stderr.txt");
        const std::set<std::string> names = namesIn(dir.file("out"));
        EXPECT_EQ(names.count(left), 0u);
        EXPECT_EQ(names.count(ours), 1u);
    }
}

// Ctrl-C at each step of the final write (QDV_RENDER_TEST_SIGNAL_AT makes
// the program send it to itself there): before the new file has taken the
// target's place the program ends by the signal, the target as it was and
// no new file beside it; once the file is in place the program finishes,
// prints its figures and exits 0.
TEST(ToolOutputs, CtrlCDuringTheFinalWriteKeepsTheOldFileOrFinishes) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("song.mid"), quarterNotes(2, 500000));
    ::mkdir(dir.file("out").c_str(), 0755);
    const std::string target = dir.file("out/take.wav");
    const struct {
        const char* step;
        bool finishes;
    } cases[] = {
        {"close", false}, {"sync", false}, {"rename", false}, {"renamed", true}, {"report", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        dir.write("out/take.wav", "the earlier take");
        const std::set<std::string> before = namesIn(dir.file("out"));
        const pid_t program = start({"/usr/bin/env", std::string("QDV_RENDER_TEST_SIGNAL_AT=") + c.step, kRender,
                                     "--plugin", kPlugin, "--out", target, dir.file("kit"), dir.file("song.mid")},
                                    dir);
        ASSERT_GT(program, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_EQ(namesIn(dir.file("out")), before);
        if (c.finishes) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << dir.read("stderr.txt");
            EXPECT_EQ(figures(dir.read("stdout.txt")).size(), 3u) << dir.read("stdout.txt");
            qdvhost::WavData wav;
            std::string error;
            EXPECT_TRUE(qdvhost::readWav(target, wav, &error)) << error;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
            EXPECT_EQ(dir.read("out/take.wav"), "the earlier take");
            EXPECT_EQ(dir.read("stdout.txt"), "");
        }
    }
}

} // namespace
