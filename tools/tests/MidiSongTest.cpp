// The song reader: notes placed at frames by the file's tempo map, across
// the tracks of a format-1 file, with running status and note-ons of
// velocity 0; damaged files refused without a crash, and a file cut short
// or one that is no regular file told with the reason.
#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/render/MidiSong.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using miditest::Track;
constexpr double kRate = 44100.0;

qdvrender::Song parse(const miditest::Bytes& bytes) {
    qdvrender::Song song;
    std::string error;
    EXPECT_TRUE(qdvrender::parseSong(bytes.data(), bytes.size(), kRate, song, &error)) << error;
    return song;
}

TEST(MidiSong, PlacesNotesByTheTempoMap) {
    // 480 ticks a quarter; 60 BPM for two quarters, then 120 BPM.
    Track t;
    t.tempo(0, 1000000).on(0, 9, 36, 100).off(240, 9, 36).on(240, 9, 38, 90).tempo(480, 500000).on(0, 9, 42, 80)
        .on(480, 9, 42, 70).end();
    const qdvrender::Song song = parse(miditest::midiFile(0, 480, {t}));
    ASSERT_EQ(song.events.size(), 5u);
    const int64_t frames[] = {0, 22050, 44100, 88200, 110250};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(song.events[i].frame, frames[i]) << i;
    EXPECT_EQ(song.events[0].bytes[0], 0x99);
    EXPECT_EQ(song.events[1].bytes[0], 0x89);
    EXPECT_EQ(song.events[2].bytes[1], 38);
    EXPECT_EQ(song.events[2].bytes[2], 90);
    ASSERT_EQ(song.tempi.size(), 2u);
    EXPECT_EQ(song.tempoAt(0), 60.0);
    EXPECT_EQ(song.tempoAt(88199), 60.0);
    EXPECT_EQ(song.tempoAt(88200), 120.0);
}

TEST(MidiSong, MergesTracksAndReadsRunningStatusAndSilentNoteOns) {
    Track tempo;
    tempo.tempo(0, 500000).end();
    Track notes;
    // Running status: the second and third events reuse 0x90 of channel 1;
    // a note-on of velocity 0 ends the note.
    notes.on(96, 0, 60, 100).raw(96, {62, 80}).raw(96, {60, 0}).end();
    const qdvrender::Song song = parse(miditest::midiFile(1, 96, {tempo, notes}));
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(song.events[0].frame, 22050);
    EXPECT_EQ(song.events[1].frame, 44100);
    EXPECT_EQ(song.events[1].bytes[0], 0x90);
    EXPECT_EQ(song.events[1].bytes[1], 62);
    EXPECT_EQ(song.events[2].bytes[0], 0x80);
    EXPECT_EQ(song.events[2].frame, 66150);
}

TEST(MidiSong, WithoutTempoPlaysAt120) {
    Track t;
    t.on(480, 9, 36, 100).end();
    const qdvrender::Song song = parse(miditest::midiFile(0, 480, {t}));
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].frame, 22050);
    EXPECT_EQ(song.tempoAt(0), 120.0);
}

// Running status holds within a track: a data byte with no status to run
// on ends its track, so no track plays a note on the status another track
// left, and the file is told as damaged there. A system-exclusive or meta
// event between leaves the status as it was: the notes after it play, and
// the file is no damaged one.
TEST(MidiSong, RunningStatusHoldsWithinATrackAcrossSystemAndMetaEvents) {
    Track first;  // ends on a note-on (of velocity 0), running status 0x90
    first.on(0, 0, 36, 100).raw(96, {36, 0});
    Track firstEnded = first;
    firstEnded.end();
    Track dataFirst;  // a data byte first: the track ends there
    dataFirst.raw(0, {50, 100}).on(0, 0, 41, 100).off(96, 0, 41).end();
    Track afterSysEx = first;
    afterSysEx.raw(0, {0xF0, 3, 0x7E, 0x7F, 0xF7}).raw(0, {50, 100}).on(0, 0, 41, 100).end();
    Track afterMeta = first;
    afterMeta.meta(0, 0x01, {'x'}).raw(0, {50, 100}).on(0, 0, 41, 100).end();
    Track second;
    second.on(192, 0, 38, 90).off(96, 0, 38).end();
    // The second track's chunk follows the header (14 bytes) and the first
    // track; its data byte follows its chunk header (8) and delta (1).
    const auto strayInSecond = [](const Track& before) {
        const size_t at = 14 + 8 + before.body.size();
        return "the MIDI file is damaged: track 2 (from byte " + std::to_string(at) + ") stops at byte " +
               std::to_string(at + 9) + ": 0x32 is a data byte with no status byte before it";
    };
    struct Case {
        const char* what;
        std::vector<Track> tracks;
        std::vector<int> keys;  // of the events, in order
        std::vector<std::string> damage;
    } cases[] = {
        {"a second track that starts with data bytes", {firstEnded, dataFirst}, {36, 36}, {strayInSecond(firstEnded)}},
        {"the same after a track without end-of-track event", {first, dataFirst}, {36, 36}, {strayInSecond(first)}},
        {"data bytes after a system-exclusive event", {afterSysEx, second}, {36, 36, 50, 41, 38, 38}, {}},
        {"data bytes after a meta event", {afterMeta, second}, {36, 36, 50, 41, 38, 38}, {}},
    };
    for (const Case& c : cases) {
        const qdvrender::Song song = parse(miditest::midiFile(1, 96, c.tracks));
        std::vector<int> keys;
        for (const qdvrender::SongEvent& e : song.events)
            keys.push_back(e.bytes[1]);
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(song.damage, c.damage) << c.what;
    }
}

// Where the reader stops a track early, the song says which track, at which
// byte and why, and holds the notes before it; a song whose reading stops
// before its first note is refused with that reason. The groove player
// reads the same notes and tells the same damage: it is the same walk.
TEST(MidiSong, TellsWhereAndWhyATrackStopsAndAgreesWithTheGroovePlayer) {
    for (const miditest::DamagedSong& c : miditest::damagedKickSongs()) {
        SCOPED_TRACE(c.what);
        qdvrender::Song song;
        std::string error;
        const bool read = qdvrender::parseSong(c.bytes.data(), c.bytes.size(), kRate, song, &error);
        ASSERT_EQ(read, c.kicks > 0) << error;
        EXPECT_EQ(read ? song.damage : std::vector<std::string>{error}, std::vector<std::string>{c.damage});
        // Each kick a note-on and a note-off, a beat (22050 frames) apart.
        ASSERT_EQ(song.events.size(), static_cast<size_t>(2 * c.kicks));
        for (int k = 0; k < c.kicks; ++k) {
            EXPECT_EQ(song.events[2 * k].bytes[0], 0x99) << "kick " << k;
            EXPECT_EQ(song.events[2 * k].frame, 22050 * k) << "kick " << k;
        }

        MIDIPlayer_c player;
        player.getParaSetPtr(nullptr, 1);
        ASSERT_TRUE(player.importMIDIData(c.bytes.data(), c.bytes.size(), MIDIPlayer_c::Form_t::MIDI));
        EXPECT_EQ(player.getBuildEvents().count, 2 * c.kicks);
        EXPECT_EQ(player.getDamage().texts(), std::vector<std::string>{c.damage});
    }
}

// SMPTE time counts seconds (frames per second times ticks per frame, the
// code -29 for 29.97 frames): every note plays at its time to the nearest
// frame, whatever the file's tempo events say; those give the tempo from
// their own times on.
TEST(MidiSong, SmpteTimePlaysEachNoteAtItsTime) {
    const miditest::SmpteCase cases[] = {
        {"25 fps x 40", 0xE728, 25.0 * 40, {0, 240, 480, 1003, 60000}},
        {"29.97 fps x 80", 0xE350, 30000.0 / 1001.0 * 80, {0, 80, 2398, 72000}},
        {"30 fps x 4", 0xE204, 30.0 * 4, {1, 7, 120}},
    };
    for (const miditest::SmpteCase& c : cases) {
        Track t;
        t.tempo(0, 1000000);  // 60 BPM
        uint32_t at = 0;
        for (uint32_t tick : c.ticks) {
            t.on(tick - at, 9, 36, 100);
            at = tick;
        }
        t.tempo(0, 400000).on(0, 9, 38, 100).end();  // 150 BPM from the last tick on
        const qdvrender::Song song = parse(miditest::midiFile(0, c.division, {t}));
        ASSERT_EQ(song.events.size(), c.ticks.size() + 1) << c.what;
        for (size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(static_cast<double>(song.events[i].frame), c.ticks[i] / c.ticksPerSecond * kRate, 0.5)
                << c.what << ", note " << i;
        const double end = c.ticks.back() / c.ticksPerSecond * kRate;
        EXPECT_NEAR(static_cast<double>(song.events.back().frame), end, 0.5) << c.what;
        EXPECT_EQ(song.tempoAt(0), 60.0) << c.what;
        EXPECT_EQ(song.tempoAt(static_cast<int64_t>(end) + 1), 150.0) << c.what;
    }
}

// A song ends at the latest end-of-track event of its tracks, placed by
// the tempo map like a note, or at its last note when that comes later.
TEST(MidiSong, EndsAtItsLastEndOfTrackOrItsLastNote) {
    // 480 ticks a quarter: 60 BPM for two quarters (88200 frames), then 120;
    // a file of one track plays at 120 throughout.
    Track tempo;
    tempo.tempo(0, 1000000).tempo(960, 500000);
    const struct {
        const char* what;
        std::vector<Track> tracks;
        int64_t end;
    } cases[] = {
        {"end-of-track with the last note-off", {Track().on(0, 9, 36, 100).off(480, 9, 36).end()}, 22050},
        {"two bars of silence after the note", {Track().on(0, 9, 36, 100).off(480, 9, 36).end(3360)}, 176400},
        {"across a tempo change", {Track(tempo).end(960), Track().on(0, 9, 36, 100).off(240, 9, 36).end()}, 132300},
        {"a tempo track that ends first", {Track(tempo).end(0), Track().on(0, 9, 36, 100).off(1440, 9, 36).end(480)},
         132300},
        {"a note track that ends first", {Track(tempo).end(1920), Track().on(0, 9, 36, 100).off(480, 9, 36).end()},
         176400},
        {"no end-of-track event", {Track().on(0, 9, 36, 100).off(960, 9, 36)}, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qdvrender::Song song = parse(miditest::midiFile(c.tracks.size() > 1 ? 1 : 0, 480, c.tracks));
        EXPECT_EQ(song.endFrame, c.end);
    }
}

TEST(MidiSong, RefusesFilesWithoutNotesOrNotMidiOrOfFormat2AndSurvivesCuts) {
    Track t;
    t.tempo(0, 500000).on(0, 9, 36, 100).off(480, 9, 36).end();
    const miditest::Bytes good = miditest::midiFile(0, 480, {t});
    Track empty;
    empty.tempo(0, 500000).end();
    struct Case {
        const char* what;
        miditest::Bytes bytes;
        const char* message;
    } cases[] = {
        {"no notes", miditest::midiFile(0, 480, {empty}), "no notes"},
        {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a standard MIDI file"},
        {"empty", {}, "not a standard MIDI file"},
        {"division 0", miditest::midiFile(0, 0, {t}), "time division"},
        {"SMPTE without ticks per frame", miditest::midiFile(0, 0xE700, {t}), "time division"},
        // Independent sequences, which no render plays together.
        {"format 2", miditest::midiFile(2, 480, {t, t}),
         "the MIDI file is of format 2 (sequences that each play alone); only formats 0 and 1 (one song) are played"},
    };
    for (const Case& c : cases) {
        qdvrender::Song song;
        std::string error;
        EXPECT_FALSE(qdvrender::parseSong(c.bytes.data(), c.bytes.size(), kRate, song, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // Every cut of a good file reads without a fault: either refused or
    // holding what was there before the cut.
    for (size_t n = 0; n < good.size(); ++n) {
        qdvrender::Song song;
        std::string error;
        if (qdvrender::parseSong(good.data(), n, kRate, song, &error)) {
            EXPECT_LE(song.events.size(), 2u);
        }
    }
}

// A file cut short says so and where: refused when nothing before the cut
// holds a note, read with the damage told when notes came before it.
TEST(MidiSong, TellsWhereAFileIsCutShort) {
    Track t;
    t.tempo(0, 500000).on(0, 9, 36, 100).off(480, 9, 36).on(0, 9, 38, 100).off(480, 9, 38).end();
    const miditest::Bytes good = miditest::midiFile(0, 480, {t});
    // The track's bytes: the tempo event (7 bytes) from byte 22, then the
    // first note-on (4 bytes) at 29 and its note-off (5) at 33.
    const auto cut = [&](size_t n) { return miditest::Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    miditest::Bytes shortTrack = good;
    shortTrack[21] = 9;  // the track's length ends inside the first note-on
    const miditest::Bytes headerCut = miditest::join({good, {'M', 'T', 'r'}});
    const std::string trackLength = std::to_string(good.size() - 22);
    struct Case {
        const char* what;
        miditest::Bytes bytes;
        size_t notes;  // 0: refused
        std::string message;
    } cases[] = {
        {"inside the header", cut(10), 0, "the MIDI file is truncated: it ends at byte 10, inside its header"},
        {"before the first note ends", cut(31), 0,
         "the MIDI file is truncated: track 1 (from byte 14) claims " + trackLength +
             " bytes, but the file ends 9 bytes into it"},
        {"after the first note", cut(40), 2,
         "the MIDI file is truncated: track 1 (from byte 14) claims " + trackLength +
             " bytes, but the file ends 18 bytes into it"},
        {"a track that runs past its end", shortTrack, 0,
         "the MIDI file is damaged: track 1 (from byte 14) runs past the end of its 9 bytes: its event at byte 29 "
         "is cut off"},
        {"inside the header of a second track", headerCut, 4,
         "the MIDI file is truncated: it ends at byte " + std::to_string(headerCut.size()) +
             ", inside the header of track 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qdvrender::Song song;
        std::string error;
        const bool read = qdvrender::parseSong(c.bytes.data(), c.bytes.size(), kRate, song, &error);
        EXPECT_EQ(read, c.notes > 0) << error;
        EXPECT_EQ(read ? song.damage : std::vector<std::string>{error}, std::vector<std::string>{c.message});
        EXPECT_EQ(song.events.size(), c.notes);
    }
    qdvrender::Song whole;
    std::string error;
    ASSERT_TRUE(qdvrender::parseSong(good.data(), good.size(), kRate, whole, &error)) << error;
    EXPECT_TRUE(whole.damage.empty());
}

// Bytes after the last track: a chunk that fits is passed over without a
// word, as are fewer bytes than a chunk's header; more that claim more than
// the file holds, after every track the header declares and hiding none,
// make no chunk and are told as bytes after the last track, every note
// played (nine bytes of text read as an identifier and a length of
// 1,634,166,049). A track the file cuts short is still a cut, with the
// bytes it claims and holds, and so is a chunk that claims more where a
// declared track is missing or hidden. The groove player tells the same.
TEST(MidiSong, TellsBytesAfterTheLastTrackAsSuch) {
    Track t;
    t.on(0, 9, 36, 100).off(480, 9, 36).on(0, 9, 38, 100).off(480, 9, 38).end();
    const miditest::Bytes track = miditest::chunk("MTrk", t.body);
    const std::string end = std::to_string(14 + track.size());
    const auto text = [](const char* s) { return miditest::Bytes(s, s + std::strlen(s)); };
    const miditest::Bytes junk = text("garbage!!");
    const std::string junkClaim = " claims 1634166049 bytes, but the file ends 1 bytes into it";
    struct Case {
        const char* what;
        int declared;  // tracks the header declares
        miditest::Bytes tail;
        size_t notes;
        std::vector<std::string> damage;
    } cases[] = {
        {"nine bytes of text", 1, junk, 4,
         {"the MIDI file has 9 bytes after its last track (from byte " + end + ") that make no chunk"}},
        {"a chunk header that claims 200 bytes, with 3", 1, miditest::chunk("XFIH", 200, {1, 2, 3}), 4,
         {"the MIDI file has 11 bytes after its last track (from byte " + end + ") that make no chunk"}},
        {"a whole chunk of another kind", 1, miditest::chunk("XFIH", {1, 2, 3}), 4, {}},
        {"seven stray bytes", 1, text("garbage"), 4, {}},
        {"a second track cut short", 2, miditest::chunk("MTrk", 400, {0x00, 0x99, 36, 100, 0x83}), 5,
         {"the MIDI file is truncated: track 2 (from byte " + end +
          ") claims 400 bytes, but the file ends 5 bytes into it"}},
        {"the same bytes where a second track is declared", 2, junk, 4,
         {"the MIDI file is truncated: a chunk (from byte " + end + ")" + junkClaim}},
        {"the same bytes hiding a track", 1, miditest::join({junk, miditest::chunk("MTrk", t.body)}), 4,
         {"the MIDI file is truncated: a chunk (from byte " + end + ") claims 1634166049 bytes, but the file ends " +
          std::to_string(1 + track.size()) + " bytes into it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const miditest::Bytes bytes = miditest::join({miditest::header(1, c.declared, 480), track, c.tail});
        qdvrender::Song song;
        std::string error;
        ASSERT_TRUE(qdvrender::parseSong(bytes.data(), bytes.size(), kRate, song, &error)) << error;
        EXPECT_EQ(song.damage, c.damage);
        // The four notes of the track (and the cut track's note-on).
        ASSERT_EQ(song.events.size(), c.notes);
        EXPECT_EQ(song.events.back().bytes[0], 0x89);
        EXPECT_EQ(song.events.back().bytes[1], 38);
        EXPECT_EQ(song.events.back().frame, 44100);

        MIDIPlayer_c player;
        player.getParaSetPtr(nullptr, 1);
        ASSERT_TRUE(player.importMIDIData(bytes.data(), bytes.size(), MIDIPlayer_c::Form_t::MIDI));
        EXPECT_EQ(player.getBuildEvents().count, static_cast<int>(c.notes));
        EXPECT_EQ(player.getDamage().texts(), c.damage);
    }
    // A file that declares no track and holds such bytes holds no notes:
    // that is its reason.
    const miditest::Bytes noTrack = miditest::join({miditest::header(0, 0, 480), junk});
    qdvrender::Song song;
    std::string error;
    EXPECT_FALSE(qdvrender::parseSong(noTrack.data(), noTrack.size(), kRate, song, &error));
    EXPECT_EQ(error, "the MIDI file holds no notes");
    MIDIPlayer_c player;
    player.getParaSetPtr(nullptr, 1);
    ASSERT_TRUE(player.importMIDIData(noTrack.data(), noTrack.size(), MIDIPlayer_c::Form_t::MIDI));
    EXPECT_EQ(player.getDamage().texts(),
              std::vector<std::string>{"the MIDI file has 9 bytes after its header (from byte 14) that make no chunk"});
}

// The damage told is the reader's: a quantity padded to five bytes (groups
// of 0x80 before its value) is one quantity, so a sound file is told as no
// damaged one; and a status byte where a data byte belongs ends the track,
// told as such, and nothing after it is called cut off.
TEST(MidiSong, TellsDamageOnlyWhereTheReaderMeetsIt) {
    auto append = [](Track t, std::initializer_list<uint8_t> bytes) {
        t.body.insert(t.body.end(), bytes);
        return t;
    };
    // 480 ticks a quarter at 120 BPM: 22050 frames a quarter.
    const Track on = Track().on(0, 9, 36, 100);
    struct Case {
        const char* what;
        Track track;
        std::vector<int64_t> frames;
        std::vector<std::string> damage;
    } cases[] = {
        {"a five-byte delta before a running-status note-off",
         append(on, {0x80, 0x80, 0x80, 0x83, 0x60, 36, 0, 0x00, 38, 100, 0x83, 0x60, 38, 0}).end(),
         {0, 22050, 22050, 44100},
         {}},
        {"a five-byte delta before a note-off with its status",
         append(on, {0x80, 0x80, 0x80, 0x83, 0x60, 0x89, 36, 0}).end(), {0, 22050}, {}},
        {"a five-byte length of a text event",
         append(on, {0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x02, 'h', 'i'}).off(480, 9, 36).end(), {0, 22050}, {}},
        // The note-on's four bytes from byte 22, then the event at 26.
        {"a status byte where a data byte belongs, then what looks cut",
         append(on, {0x00, 0x90, 0xA0, 0x00, 0xFF, 0x01, 0x7F}),
         {0},
         {"the MIDI file is damaged: track 1 (from byte 14) stops at byte 28: 0xA0 is a status byte where a data "
          "byte of the event at byte 26 belongs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qdvrender::Song song = parse(miditest::midiFile(0, 480, {c.track}));
        std::vector<int64_t> frames;
        for (const qdvrender::SongEvent& e : song.events)
            frames.push_back(e.frame);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(song.damage, c.damage);
    }
}

TEST(MidiSong, TellsWhyAFileCannotBeRead) {
    qdvtest::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder.mid").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.mid").c_str(), 0644), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/nonexistent/groove.mid", "cannot read /nonexistent/groove.mid: No such file or directory"},
        {dir.file("folder.mid"), "cannot read " + dir.file("folder.mid") + ": it is a folder"},
        {dir.file("pipe.mid"), "cannot read " + dir.file("pipe.mid") + ": it is not a regular file"},
    };
    for (const auto& c : cases) {
        qdvrender::Song song;
        std::string error;
        EXPECT_FALSE(qdvrender::readSong(c.path, kRate, song, &error));
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
