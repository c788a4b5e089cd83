// Groove files: standard MIDI files of formats 0 and 1 and the "mi4" form
// read into the groove table (divisions, running status, meta and system
// events, hostile lengths, hanging notes, a full table) and the groove
// written back as a one-track MIDI file, byte for byte.

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/tests/FifoWatchdog.h"
#include "Source/Synth/tests/MidiFileBuilder.h"

#include "base/ScriptedResponder_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <tuple>

using namespace miditest;

namespace {

// time, status type, channel, note, velocity
using Ev = std::tuple<int, int, int, int, int>;

struct GrooveFile : ::testing::Test {
    qdvtest::TempDir dir;
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    MIDIPlayer_c player;

    void SetUp() override { player.getParaSetPtr(nullptr, 1); }

    // Loads the bytes as a file of that name through the "Filename" path.
    void load(const Bytes& bytes, const std::string& name = "groove.mid") {
        dir.write(name, asText(bytes));
        player.setParaCharPtr(0, MIDIPlayer_c::pFilename, dir.file(name).c_str());
    }
    std::vector<Ev> table() const {
        std::vector<Ev> out;
        const MIDIEventTable_c& t = player.getEvents();
        for (int i = 0; i < t.count; ++i) {
            const MIDIEvent_c& e = t.events[i];
            out.emplace_back(e.time, e.status, e.channel, e.data1, e.data2);
        }
        return out;
    }
    Bytes written(bool mi4 = false) {
        uint8_t* data = nullptr;
        int length = 0;
        EXPECT_TRUE(player.getMIDIDataPtr(&data, &length, mi4));
        Bytes out(data, data + length);
        std::free(data);
        return out;
    }
};

TEST_F(GrooveFile, FormatOneTracksMergeByTimeAndTempoChangesNothing) {
    Track tempo;
    tempo.tempo(0, 500000).meta(0, 0x58, {3, 2, 24, 8}).tempo(960, 300000).end();
    Track kick;
    kick.on(0, 9, 36, 100).off(480, 9, 36).on(1440, 9, 36, 90).off(480, 9, 36).end();
    Track hat;
    hat.on(480, 9, 42, 70).off(240, 9, 42).on(720, 9, 42, 60).off(240, 9, 42).end();
    load(midiFile(1, 960, {tempo, kick, hat}));

    const std::vector<Ev> expected = {
        {0, 0x90, 9, 36, 100},   {480, 0x80, 9, 36, 0x40}, {480, 0x90, 9, 42, 70}, {720, 0x80, 9, 42, 0x40},
        {1440, 0x90, 9, 42, 60}, {1680, 0x80, 9, 42, 0x40}, {1920, 0x90, 9, 36, 90}, {2400, 0x80, 9, 36, 0x40},
    };
    EXPECT_EQ(table(), expected);
    EXPECT_EQ(player.getTimeSignature()[0], 3) << "the time signature is kept for writing";
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(GrooveFile, TicksOfAnyDivisionBecome960PerQuarter) {
    struct Case {
        int division;
        uint32_t tick;
        int expected;
    };
    const Case cases[] = {
        {96, 96, 960},      {480, 480, 960},   {960, 1920, 1920}, {192, 48, 240},
        {0xE728, 40, 77},   // SMPTE 25 x 40: 0.04 s, at 120 BPM 76.8 ticks
        {0, 5, MIDIPlayer_c::MaxTick},  // no division: far out, clamped
        {0xE700, 5, MIDIPlayer_c::MaxTick},  // SMPTE without ticks per frame
        {1, 0xFFFFFFF, MIDIPlayer_c::MaxTick},
        // Divisions that do not divide 960: the nearest tick.
        {1000, 1, 1},       // 0.96
        {1000, 1012, 972},  // 971.52
        {7, 3, 411},        // 411.43
        {7, 4, 549},        // 548.57
        {13, 6, 443},       // 443.08
        {3000, 1, 0},       // 0.32
        {6000, 7, 1},       // 1.12
    };
    for (const Case& c : cases) {
        Track t;
        t.on(0, 0, 60, 100).off(c.tick, 0, 60).end();
        load(midiFile(0, c.division, {t}));
        ASSERT_EQ(player.getEventCount(), 2) << "division " << c.division;
        EXPECT_EQ(player.getEvents().events[1].time, c.expected) << "division " << c.division;
    }
    // Every beat on its tick, also where 960 / division has no exact float.
    for (const int division : {96, 960, 1000, 2000, 3000, 6000, 7, 13, 32767}) {
        Track t;
        constexpr int Beats = 64;
        for (int beat = 0; beat < Beats; ++beat)
            t.on(beat == 0 ? 0 : static_cast<uint32_t>(division) - 1, 0, 60, 100).off(1, 0, 60);
        load(midiFile(0, division, {t.end()}));
        ASSERT_EQ(player.getEventCount(), 2 * Beats) << "division " << division;
        for (int i = 0; i < player.getEventCount(); ++i) {
            const MIDIEvent_c& e = player.getEvents().events[i];
            if (e.isNoteOn()) {
                EXPECT_EQ(e.time % MIDIPlayer_c::TicksPerQuarter, 0) << "division " << division << ", tick " << e.time;
            }
        }
        EXPECT_EQ(player.getEvents().events[2 * Beats - 2].time, (Beats - 1) * MIDIPlayer_c::TicksPerQuarter)
            << "division " << division;
    }
}

// SMPTE time counts seconds: frames per second times ticks per frame, the
// code -29 standing for 29.97 frames. A groove plays it at 120 BPM, the
// tempo of a file that names none: each note lands on the nearest tick of
// 960 a quarter, so at 44.1 kHz it plays within half a tick (11.5 frames)
// of its time, whatever tempo events the file holds.
TEST_F(GrooveFile, SmpteTimePlaysEachNoteAtItsTime) {
    struct Case {
        const char* what;
        int division;
        double framesPerSecond;
        int ticksPerFrame;
        std::vector<uint32_t> ticks;  // of the note-ons, in the file's ticks
        std::vector<int> expected;    // in ticks of 960 a quarter
    };
    const Case cases[] = {
        {"25 fps x 40", 0xE728, 25.0, 40, {0, 240, 480, 1000, 1003}, {0, 461, 922, 1920, 1926}},
        {"29.97 fps x 80", 0xE350, 30000.0 / 1001.0, 80, {0, 80, 2398, 72000}, {0, 64, 1920, 57658}},
        {"24 fps x 8", 0xE808, 24.0, 8, {0, 1, 5, 191}, {0, 10, 50, 1910}},
        {"30 fps x 100", 0xE264, 30.0, 100, {0, 3, 3000}, {0, 2, 1920}},
    };
    constexpr double kRate = 44100.0;
    const double framesPerTick = kRate * 60.0 / (120.0 * MIDIPlayer_c::TicksPerQuarter);
    for (const Case& c : cases) {
        Track t;
        t.tempo(0, 1000000);  // 60 BPM: no say over seconds
        uint32_t at = 0;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            t.on(c.ticks[i] - at, 0, 40 + static_cast<int>(i), 100).off(0, 0, 40 + static_cast<int>(i));
            at = c.ticks[i];
        }
        load(midiFile(0, c.division, {t.end()}));
        std::vector<int> times;
        const MIDIEventTable_c& events = player.getEvents();
        for (int i = 0; i < events.count; ++i) {
            const MIDIEvent_c& e = events.events[i];
            if (!e.isNoteOn())
                continue;
            times.push_back(e.time);
            const double seconds = c.ticks[static_cast<size_t>(e.data1 - 40)] / (c.framesPerSecond * c.ticksPerFrame);
            EXPECT_NEAR(e.frame, seconds * kRate, framesPerTick / 2) << c.what << ", key " << int{e.data1};
        }
        EXPECT_EQ(times, c.expected) << c.what;
        EXPECT_DOUBLE_EQ(player.getSmpteTicksPerSecond(), c.framesPerSecond * c.ticksPerFrame) << c.what;
    }
    // A division in ticks per quarter note afterwards is no SMPTE time.
    Track t;
    t.on(0, 0, 60, 100).off(96, 0, 60).end();
    load(midiFile(0, 96, {t}));
    EXPECT_EQ(player.getSmpteTicksPerSecond(), 0.0);
    EXPECT_EQ(player.getEvents().events[1].time, 960);
}

TEST_F(GrooveFile, SilenceBeforeTheFirstNoteIsTrimmed) {
    Track t;
    t.on(1920, 0, 60, 100).off(960, 0, 60).end();
    load(midiFile(0, 960, {t}));
    EXPECT_EQ(table(), (std::vector<Ev>{{0, 0x90, 0, 60, 100}, {960, 0x80, 0, 60, 0x40}}));
}

TEST_F(GrooveFile, RunningStatusVelocityZeroAndHangingNotes) {
    Track t;
    // 90 24 64, then 26 64 under running status, then 24 00 (a note-on of
    // velocity 0 is a note-off); note 26 is never closed.
    t.raw(0, {0x90, 0x24, 0x64}).raw(240, {0x26, 0x64}).raw(240, {0x24, 0x00}).on(480, 1, 50, 30).end();
    load(midiFile(0, 960, {t}));
    const std::vector<Ev> expected = {
        {0, 0x90, 0, 0x24, 0x64}, {240, 0x90, 0, 0x26, 0x64}, {480, 0x80, 0, 0x24, 0},
        {960, 0x90, 1, 50, 30},   {960, 0x80, 0, 0x26, 0},   {960, 0x80, 1, 50, 0},
    };
    EXPECT_EQ(table(), expected) << "closing note-offs at the last event's time, channel by channel";
}

TEST_F(GrooveFile, EventsOfOneTickKeepTheirFileOrder) {
    Track t;
    t.on(0, 0, 60, 100).off(960, 0, 60).on(0, 0, 60, 80).off(960, 0, 60).end();
    load(midiFile(0, 960, {t}));
    const std::vector<Ev> expected = {
        {0, 0x90, 0, 60, 100}, {960, 0x80, 0, 60, 0x40}, {960, 0x90, 0, 60, 80}, {1920, 0x80, 0, 60, 0x40}};
    EXPECT_EQ(table(), expected) << "the retriggered note must follow the note-off";
}

TEST_F(GrooveFile, MetaAndSystemEventsArePassedByTheirLength) {
    Track t;
    t.on(0, 0, 60, 100)
        .meta(0, 0x21, {0})                        // port
        .meta(0, 0x09, {'D', 'e', 'v', 'i', 'c', 'e'})
        .meta(0, 0x00, {})                         // sequence number of length 0
        .meta(0, 0x58, {6, 3, 24, 8, 0x99})        // time signature, one byte more
        .meta(0, 0x02, {'(', 'c', ')', ' ', 'u', 's'})
        .raw(0, {0xF0, 3, 0x7E, 0x7F, 0xF7})       // system exclusive
        .raw(0, {0xB0, 7, 100})                    // controller
        .raw(0, {0xC0, 5})                         // program change
        .raw(0, {0xE0, 0, 64})                     // pitch bend
        .off(480, 0, 60)
        .on(0, 0, 62, 90)
        .off(480, 0, 62)
        .end();
    load(midiFile(0, 960, {t}));
    const std::vector<Ev> expected = {
        {0, 0x90, 0, 60, 100}, {480, 0x80, 0, 60, 0x40}, {480, 0x90, 0, 62, 90}, {960, 0x80, 0, 62, 0x40}};
    EXPECT_EQ(table(), expected);
    EXPECT_EQ(player.getTimeSignature()[0], 6);
    EXPECT_EQ(player.getTimeSignature()[1], 3);
    EXPECT_EQ(player.getNotice(), "(c) us");
}

// Damaged files: what was read before the damage stays, nothing is read
// from beyond the bytes that are there, and the load is not a failure.
// Bytes after the last track that hold a chunk's header claiming more than
// the file holds make no chunk: the load tells them as bytes after the last
// track, every note played; fewer are passed over. A file cut inside its
// header holds no groove: refused, with where it ends.
TEST_F(GrooveFile, HostileLengthsEndTheTrackWhereTheBytesEnd) {
    Track good;
    good.on(0, 0, 60, 100).off(480, 0, 60);
    const Bytes head = midiFile(0, 960, {good});
    struct Case {
        const char* what;
        Bytes tail;
    };
    // Each damaged tail hides a note inside what its length claims.
    const Case cases[] = {
        {"meta length beyond the file", {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0x7F, 'a', 0x00, 0x90, 0x50, 0x50}},
        {"notice length beyond the file", {0x00, 0xFF, 0x02, 0x7F, 'a', 0x00, 0x90, 0x50, 0x50}},
        {"system exclusive beyond the file", {0x00, 0xF0, 0x85, 0x00, 1, 0x00, 0x90, 0x50, 0x50}},
        {"delta time cut off", {0x81, 0x80}},
        {"endless delta time", Bytes(64, 0xFF)},
        {"note cut after its key", {0x00, 0x90, 0x40}},
        {"meta type cut off", {0x00, 0xFF}},
        {"no end of track", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        Bytes file = head;
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        load(file);
        EXPECT_EQ(table(), (std::vector<Ev>{{0, 0x90, 0, 60, 100}, {480, 0x80, 0, 60, 0x40}}));
        if (c.tail.size() < 8) {
            EXPECT_TRUE(script.messages().empty());
            continue;
        }
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].heading, "MIDI Import");
        EXPECT_EQ(script.messages()[0].text, dir.file("groove.mid") + "\nthe MIDI file has " +
                                                 std::to_string(c.tail.size()) + " bytes after its last track (from byte " +
                                                 std::to_string(head.size()) +
                                                 ") that make no chunk\nEvery note of the file is played.");
    }
    // A header cut inside its fields, or a file of nothing but "MThd",
    // holds no groove: the one that played stays.
    for (const Bytes& cut : {Bytes(head.begin(), head.begin() + 11), Bytes{'M', 'T', 'h', 'd'}}) {
        script.clear();
        load(cut);
        EXPECT_EQ(player.getEventCount(), 2);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].heading, "MIDI Import failed");
        EXPECT_EQ(script.messages()[0].text, dir.file("groove.mid") + "\nthe MIDI file is truncated: it ends at byte " +
                                                 std::to_string(cut.size()) + ", inside its header");
    }
}

// Files as other programs write them, and damaged ones: every track is
// read from its own bytes and ends at the first of its end-of-track event,
// the end its length declares and the end of the file; the next chunk is
// read where the length says; a byte that cannot stand where it stands
// ends its track. Each file gives exactly the notes a person reads in it,
// and a damaged one says where it is damaged.
TEST_F(GrooveFile, TracksEndWhereTheirLengthSays) {
    // Track A: key 36 on 0..480; track B: key 38 on 960..1440 (channel 0).
    Track a;
    a.on(0, 0, 36, 100).off(480, 0, 36);
    Track b;
    b.on(960, 0, 38, 90).off(480, 0, 38);
    Track aEnded = a;
    aEnded.end();
    Track bEnded = b;
    bEnded.end();
    const std::vector<Ev> both = {
        {0, 0x90, 0, 36, 100}, {480, 0x80, 0, 36, 0x40}, {960, 0x90, 0, 38, 90}, {1440, 0x80, 0, 38, 0x40}};
    const std::vector<Ev> onlyA = {{0, 0x90, 0, 36, 100}, {480, 0x80, 0, 36, 0x40}};
    auto withByte = [](Bytes body, uint8_t extra) {
        body.push_back(extra);
        return body;
    };
    // A's two notes, then a third note whose data byte is a status byte: the
    // track is damaged from there, so the third note and the rest of A go.
    Track damagedVelocity = a;
    damagedVelocity.raw(0, {0x90, 40, 0x80}).on(0, 0, 41, 100).off(100, 0, 41).end();
    Track damagedKey = a;
    damagedKey.raw(0, {0x90, 0x85, 100}).on(0, 0, 41, 100).off(100, 0, 41).end();
    Track damagedController = a;
    damagedController.raw(0, {0xB0, 7, 0xC0}).on(0, 0, 41, 100).off(100, 0, 41).end();
    // Running status before the file's first status byte: nothing of the
    // track is read.
    Track noStatus;
    noStatus.raw(0, {40, 100}).on(0, 0, 41, 100).off(100, 0, 41).end();
    // Running status holds within a track: a data byte first in a track
    // ends it, however the last track ended (here on a note-on of velocity
    // 0). A system-exclusive or meta event between leaves the status as it
    // was, as files in the wild expect: the note after it plays.
    Track aOn;
    aOn.on(0, 0, 36, 100).raw(480, {36, 0});
    Track aOnEnded = aOn;
    aOnEnded.end();
    const std::vector<Ev> onlyAOn = {{0, 0x90, 0, 36, 100}, {480, 0x80, 0, 36, 0}};
    std::vector<Ev> aOnKey50AndB = onlyAOn;
    aOnKey50AndB.push_back({480, 0x90, 0, 50, 100});
    aOnKey50AndB.push_back({580, 0x80, 0, 50, 0});
    aOnKey50AndB.insert(aOnKey50AndB.end(), both.begin() + 2, both.end());
    Track dataAfterSysEx = aOn;
    dataAfterSysEx.raw(0, {0xF0, 3, 0x7E, 0x7F, 0xF7}).raw(0, {50, 100}).raw(100, {50, 0}).end();
    Track dataAfterMeta = aOn;
    dataAfterMeta.meta(0, 0x01, {'x'}).raw(0, {50, 100}).raw(100, {50, 0}).end();
    Track dataAfterEscape = aOn;
    dataAfterEscape.raw(0, {0xF7, 1, 0xF8}).raw(0, {50, 100}).raw(100, {50, 0}).end();

    struct Case {
        const char* what;
        Bytes file;
        std::vector<Ev> notes;
        bool told = false;  // the load tells where the file is damaged
    };
    const Case cases[] = {
        {"two tracks", join({header(1, 2, 960), chunk("MTrk", aEnded.body), chunk("MTrk", bEnded.body)}), both},
        {"a track of length 0 between",
         join({header(1, 3, 960), chunk("MTrk", aEnded.body), chunk("MTrk", {}), chunk("MTrk", bEnded.body)}), both},
        {"a track of length 0 first",
         join({header(1, 3, 960), chunk("MTrk", {}), chunk("MTrk", aEnded.body), chunk("MTrk", bEnded.body)}), both},
        {"no end-of-track event", join({header(1, 2, 960), chunk("MTrk", a.body), chunk("MTrk", b.body)}), both},
        {"a byte after the end-of-track event",
         join({header(1, 2, 960), chunk("MTrk", withByte(aEnded.body, 0x00)), chunk("MTrk", bEnded.body)}), both},
        {"a status byte after the end-of-track event",
         join({header(1, 2, 960), chunk("MTrk", withByte(aEnded.body, 0x90)), chunk("MTrk", bEnded.body)}), both},
        {"an unknown chunk of odd length",
         join({header(1, 2, 960), chunk("MTrk", aEnded.body), chunk("XFIH", {1, 2, 3}), chunk("MTrk", bEnded.body)}),
         both},
        {"an unknown chunk first",
         join({header(1, 2, 960), chunk("MTrX", {'M', 'T', 'r', 'k', 9}), chunk("MTrk", aEnded.body),
               chunk("MTrk", bEnded.body)}),
         both},
        {"a velocity of 0x80", join({header(1, 2, 960), chunk("MTrk", damagedVelocity.body), chunk("MTrk", bEnded.body)}),
         both, true},
        {"a key of 0x85", join({header(1, 2, 960), chunk("MTrk", damagedKey.body), chunk("MTrk", bEnded.body)}), both,
         true},
        {"a controller value of 0xC0",
         join({header(1, 2, 960), chunk("MTrk", damagedController.body), chunk("MTrk", bEnded.body)}), both, true},
        {"running status before any status",
         join({header(1, 2, 960), chunk("MTrk", noStatus.body), chunk("MTrk", aEnded.body)}), onlyA, true},
        {"a second track that starts with data bytes",
         join({header(1, 2, 960), chunk("MTrk", aOnEnded.body), chunk("MTrk", noStatus.body)}), onlyAOn, true},
        {"data bytes first in a track after one without end-of-track event",
         join({header(1, 2, 960), chunk("MTrk", aOn.body), chunk("MTrk", noStatus.body)}), onlyAOn, true},
        {"data bytes after a system-exclusive event",
         join({header(1, 2, 960), chunk("MTrk", dataAfterSysEx.body), chunk("MTrk", bEnded.body)}), aOnKey50AndB},
        {"data bytes after a meta event",
         join({header(1, 2, 960), chunk("MTrk", dataAfterMeta.body), chunk("MTrk", bEnded.body)}), aOnKey50AndB},
        {"data bytes after an escape",
         join({header(1, 2, 960), chunk("MTrk", dataAfterEscape.body), chunk("MTrk", bEnded.body)}), aOnKey50AndB},
        {"the last track's length past the file",
         join({header(1, 2, 960), chunk("MTrk", aEnded.body),
               chunk("MTrk", static_cast<uint32_t>(bEnded.body.size()) + 1000, bEnded.body)}),
         both, true},
        {"a length past the file hides the rest",
         join({header(1, 2, 960), chunk("MTrk", aEnded.body), chunk("JUNK", 0xFFFFFFFF, {}),
               chunk("MTrk", bEnded.body)}),
         onlyA, true},
        {"a track longer than its events, then another",
         join({header(1, 2, 960), chunk("MTrk", join({aEnded.body, {0x00, 0x90, 50, 100}})),
               chunk("MTrk", bEnded.body)}),
         both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        load(c.file);
        EXPECT_EQ(table(), c.notes);
        if (!c.told) {
            EXPECT_TRUE(script.messages().empty());
            continue;
        }
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].heading, "MIDI Import incomplete");
        EXPECT_EQ(script.messages()[0].text.rfind(dir.file("groove.mid") + "\nthe MIDI file is ", 0), 0u)
            << script.messages()[0].text;
    }
}

TEST_F(GrooveFile, LongHeaderIsPassedOver) {
    Track t;
    t.on(0, 0, 60, 100).off(480, 0, 60).end();
    Bytes file = midiFile(0, 480, {t});
    file[7] = 8;  // two bytes more than the standard header
    file.insert(file.begin() + 14, {0xAB, 0xCD});
    load(file);
    EXPECT_EQ(table(), (std::vector<Ev>{{0, 0x90, 0, 60, 100}, {960, 0x80, 0, 60, 0x40}}));
}

TEST_F(GrooveFile, Mi4FormAndWrongIdentifiers) {
    Track t;
    t.on(0, 9, 36, 100).off(960, 9, 36).end();
    const Bytes midi = midiFile(0, 960, {t});
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    };
    const Case cases[] = {
        {"Groove.MI4", mi4File(midi, 0x55), true},
        {"other.mi4", mi4File(midi, 0x51), true},
        {"Groove.MI4", midi, false},  // "MThd" under the mi4 name
        {"Groove.mid", mi4File(midi), false},
        {"Groove.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 4}, false},
        {"tiny.mid", {'M', 'T'}, false},
    };
    for (const Case& c : cases) {
        script.clear();
        load(c.bytes, c.name);
        // A refused file leaves the groove that played, and its name.
        EXPECT_EQ(player.getEventCount(), 2) << c.name;
        Kel::String_c name;
        player.getParaString(0, MIDIPlayer_c::pFilename, &name);
        EXPECT_EQ(name, dir.file(c.loads ? c.name : "other.mi4")) << c.name;
        if (c.loads) {
            EXPECT_TRUE(script.messages().empty()) << c.name;
        } else {
            ASSERT_EQ(script.messages().size(), 1u) << c.name;
            EXPECT_EQ(script.messages()[0].heading, "MIDI Import failed");
            EXPECT_EQ(script.messages()[0].text, dir.file(c.name));
        }
    }
    EXPECT_EQ(player.getLastForm(), MIDIPlayer_c::Form_t::Mi4);

    // A file that is not there fails the same way; an empty name reads nothing.
    script.clear();
    player.setParaCharPtr(0, MIDIPlayer_c::pFilename, dir.file("missing.mid").c_str());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].heading, "MIDI Import failed");
    EXPECT_EQ(player.getEventCount(), 2);
    player.setParaCharPtr(0, MIDIPlayer_c::pFilename, "");
    EXPECT_EQ(player.getEventCount(), 0);
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(player.importMIDI());
}

TEST_F(GrooveFile, RefusedFilesLeaveTheGrooveAsItWas) {
    Track t;
    t.on(0, 9, 36, 100).off(960, 9, 36).end();
    load(midiFile(0, 960, {t}), "kept.mid");
    const std::vector<Ev> kept = table();
    ASSERT_EQ(kept.size(), 2u);

    const std::string fifo = dir.file("pipe.mid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.mid").c_str(), 0700), 0);
    dir.write("wrong.mid", "RIFF\0\0\0\4WAVE");
    for (const std::string& refused : {fifo, dir.file("folder.mid"), dir.file("wrong.mid"), dir.file("none.mid")}) {
        script.clear();
        synthtest::FifoWatchdog watchdog(fifo);
        const auto start = std::chrono::steady_clock::now();
        player.setParaCharPtr(0, MIDIPlayer_c::pFilename, refused.c_str());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << refused;
        ASSERT_EQ(script.messages().size(), 1u) << refused;
        EXPECT_EQ(script.messages()[0].heading, "MIDI Import failed");
        EXPECT_EQ(script.messages()[0].text, refused);
        EXPECT_EQ(table(), kept) << refused;
        Kel::String_c name;
        player.getParaString(0, MIDIPlayer_c::pFilename, &name);
        EXPECT_EQ(name, dir.file("kept.mid")) << "the name of the groove that plays";
    }
}

// A groove whose reading stops at a damaged byte holds the notes before it
// and says so: the file, the track, the byte and why. One that gives no
// note before its damage is refused with that reason, and the groove that
// played stays.
TEST_F(GrooveFile, ADamagedGrooveIsToldWithWhereItsReadingStopped) {
    Track t;
    t.on(0, 9, 38, 100).off(960, 9, 38).end();
    load(midiFile(0, 960, {t}), "kept.mid");
    for (const DamagedSong& c : damagedKickSongs()) {
        SCOPED_TRACE(c.what);
        script.clear();
        load(c.bytes, "damaged.mid");
        ASSERT_EQ(script.messages().size(), 1u);
        const MessageBox_t box = script.messages()[0];
        Kel::String_c name;
        player.getParaString(0, MIDIPlayer_c::pFilename, &name);
        if (c.kicks > 0) {
            EXPECT_EQ(box.heading, "MIDI Import incomplete");
            EXPECT_EQ(box.text, dir.file("damaged.mid") + "\n" + c.damage + "\nThe notes before that are played.");
            // Each kick's note-on and note-off, a beat (960 ticks) apart.
            const std::vector<Ev> events = table();
            ASSERT_EQ(events.size(), static_cast<size_t>(2 * c.kicks));
            for (int k = 0; k < c.kicks; ++k)
                EXPECT_EQ(events[2 * static_cast<size_t>(k)], Ev(960 * k, 0x90, 9, 36, 100)) << "kick " << k;
            EXPECT_EQ(name, dir.file("damaged.mid"));
        } else {
            EXPECT_EQ(box.heading, "MIDI Import failed");
            EXPECT_EQ(box.text, dir.file("damaged.mid") + "\n" + c.damage);
            EXPECT_EQ(table(), (std::vector<Ev>{{0, 0x90, 9, 38, 100}, {960, 0x80, 9, 38, 0x40}}));
            EXPECT_EQ(name, dir.file("kept.mid"));
        }
        load(midiFile(0, 960, {t}), "kept.mid");
    }
}

TEST(GrooveFileStrict, StrictPlayerReadsOnlyTheWrittenIdentifier) {
    MIDIPlayer_c player;
    player.create(nullptr, true, true);
    player.getParaSetPtr(nullptr, 1);
    Track t;
    t.on(0, 0, 36, 100).off(960, 0, 36).end();
    const Bytes midi = midiFile(0, 960, {t});
    const Bytes strict = mi4File(midi, 0x51);
    const Bytes loose = mi4File(midi, 0x55);
    EXPECT_TRUE(player.importMIDIData(strict.data(), strict.size(), MIDIPlayer_c::Form_t::Mi4));
    EXPECT_FALSE(player.importMIDIData(loose.data(), loose.size(), MIDIPlayer_c::Form_t::Mi4));
}

TEST_F(GrooveFile, FullTableTakesNoFurtherNoteNorClosingNoteOff) {
    Track t;
    t.on(0, 0, 1, 100);  // never closed
    for (int i = 0; i < MIDIPlayer_c::MaxEvents + 10; ++i)
        t.on(1, 1, 60, 100);
    t.end();
    load(midiFile(0, 960, {t}));
    ASSERT_EQ(player.getEventCount(), MIDIPlayer_c::MaxEvents);
    const MIDIEvent_c& last = player.getEvents().events[MIDIPlayer_c::MaxEvents - 1];
    EXPECT_TRUE(last.isNoteOn()) << "no note-off is appended to a full table";
    EXPECT_EQ(last.time, MIDIPlayer_c::MaxEvents - 1);
}

TEST_F(GrooveFile, QuantitiesAreCodedMostSignificantGroupFirst) {
    struct Case {
        int value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {960, {0x87, 0x40}},
        {0x3FFF, {0xFF, 0x7F}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}, {0x7FFFFFFF, {0x87, 0xFF, 0xFF, 0xFF, 0x7F}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        uint8_t buffer[8] = {};
        int at = 1;
        player.codeVarLength(buffer, &at, c.value);
        EXPECT_EQ(Bytes(buffer + 1, buffer + at), c.bytes) << c.value;
        MidiBytes_c in(buffer + 1, static_cast<size_t>(at - 1));
        uint32_t back = 0;
        if (!c.bytes.empty()) {
            ASSERT_TRUE(player.readVarLength(in, &back));
            EXPECT_EQ(back, static_cast<uint32_t>(c.value));
        }
    }
}

// One note-on at 0 and its note-off at 960 on channel 9.
struct WrittenGroove : GrooveFile {
    void SetUp() override {
        GrooveFile::SetUp();
        Track t;
        t.on(0, 9, 38, 101).raw(960, {0x89, 38, 0}).end();
        load(midiFile(0, 960, {t}), "Funky Drummer.mid");
        player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
    }
    static Bytes expected(bool mi4, uint8_t onStatus, uint8_t offStatus) {
        Bytes out;
        if (mi4) {
            out = {0x55, 0x55, 0x55, 0x55};
        } else {
            out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
        }
        const Bytes track = {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,
                             0x00, 0xFF, 0x03, 13, 'F', 'u', 'n', 'k', 'y', ' ', 'D', 'r', 'u', 'm', 'm', 'e', 'r',
                             0x00, onStatus, 38, 101, 0x87, 0x40, offStatus, 38, 0x00,
                             0x00, 0xFF, 0x2F, 0x00};
        out.insert(out.end(), {0, 0, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())});
        out.insert(out.end(), track.begin(), track.end());
        return out;
    }
};

TEST_F(WrittenGroove, IsByteExactInBothForms) {
    EXPECT_EQ(written(false), expected(false, 0x99, 0x89));
    EXPECT_EQ(written(true), expected(true, 0x99, 0x89));
}

TEST_F(WrittenGroove, StatusBytesFollowTheLockAndTheChannelLessOption) {
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, true);
    player.setParaVal(0, MIDIPlayer_c::pChannelToLock, 2);
    EXPECT_EQ(written(), expected(false, 0x92, 0x82));
    player.setChannelLessWriting(true);
    EXPECT_EQ(written(), expected(false, 0x90, 0x80));
}

TEST_F(WrittenGroove, NoticeIsWrittenUnlessSwitchedOffAndReadsBack) {
    Track t;
    t.meta(0, 0x02, {'m', 'i', 'n', 'e'}).on(0, 9, 38, 101).raw(960, {0x89, 38, 0}).end();
    load(midiFile(0, 960, {t}), "Funky Drummer.mid");
    const Bytes withNotice = written();
    const Bytes notice = {0x00, 0xFF, 0x02, 4, 'm', 'i', 'n', 'e'};
    EXPECT_EQ(Bytes(withNotice.begin() + 30, withNotice.begin() + 38), notice);
    player.setNoNoticeWriting(true);
    EXPECT_EQ(written(), expected(false, 0x99, 0x89));

    // What is written reads back to the same table.
    const auto before = table();
    load(withNotice, "again.mid");
    EXPECT_EQ(table(), before);
}

TEST_F(GrooveFile, NothingIsWrittenForAnEmptyTable) {
    uint8_t* data = reinterpret_cast<uint8_t*>(&player);
    int length = 5;
    EXPECT_FALSE(player.getMIDIDataPtr(&data, &length, false));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
}

} // namespace
