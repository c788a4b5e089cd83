// The groove player inside an engine: loop length, block scheduling and
// wrapping, the lock channel, transport start and stop, the host's bar,
// tempo and sample-rate changes, players switched together, and the notes
// it leaves behind. The notes are read where the instruments execute them.

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/tests/AllocCounter.h"
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include "base/ScriptedResponder_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>

using namespace miditest;
using namespace synthtest;

namespace {

// Frames of one bar (four quarter notes) at 44,100 Hz and 120 BPM.
constexpr int64_t Bar = 88200;

struct Sent {
    int64_t frame;
    int status, key, velocity;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{" << s.frame << ", 0x" << std::hex << s.status << std::dec << ", " << s.key << ", "
               << s.velocity << "}";
}

struct GroovePlayer : ::testing::Test {
    FakeHost host;
    MIDIPlayer_c player;  // outlives the engine that plays it
    TestEngine engine;
    qdvtest::TempDir dir;
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    int64_t rendered = 0;
    int files = 0;

    void SetUp() override {
        player.create(&engine, true, false);
        engine.setMIDIPlayerPtr(0, &player);
        engine.setBlockSize(512);
        engine.setSampleRate(44100.0f);
        engine.resume();
    }
    void load(MIDIPlayer_c& p, const Bytes& bytes) {
        const std::string name = "groove" + std::to_string(files++) + ".mid";
        dir.write(name, asText(bytes));
        p.setParaCharPtr(0, MIDIPlayer_c::pFilename, dir.file(name).c_str());
    }
    void load(const Bytes& bytes) { load(player, bytes); }
    void play(bool on = true) { player.setParaOn(0, MIDIPlayer_c::pOnOff, on); }

    // Renders frames in blocks; the MIDI the first instrument executed, at
    // frames counted from the first block rendered.
    std::vector<Sent> render(int64_t frames, int block = 256) {
        std::vector<Sent> out;
        Block b(24, block);
        for (int64_t done = 0; done < frames;) {
            const int n = static_cast<int>(std::min<int64_t>(block, frames - done));
            for (int k = 0; k < 4; ++k)
                engine.ins(k)->clearRecords();
            engine.processReplacing(nullptr, b.outs(), n);
            for (const auto& e : engine.ins(0)->executed)
                out.push_back({rendered + e.position, e.bytes[0], e.bytes[1], e.bytes[2]});
            rendered += n;
            done += n;
        }
        return out;
    }
};

// A one-bar groove of four quarter notes (each a sixteenth long) on
// channel 9, keys 36, 38, 36, 38.
Bytes quarterNotes() {
    Track t;
    for (int q = 0; q < 4; ++q)
        t.on(q == 0 ? 0 : 720, 9, q % 2 == 0 ? 36 : 38, 100).off(240, 9, q % 2 == 0 ? 36 : 38);
    t.end();
    return midiFile(0, 960, {t});
}

TEST_F(GroovePlayer, LoopCoversWholeBarsOfTheGroove) {
    struct Case {
        bool clamp;
        uint32_t lastOnTick;  // a note-on here, a sixteenth long
        uint32_t lastOffTick; // the groove's last note-off, 0: none further
        int bars;
        int64_t loop;
    };
    const Case cases[] = {
        {true, 4354, 0, 2, 2 * Bar},       // last note-on at frame 100,008
        {true, 3600, 3840, 1, Bar},        // last note-off on the bar line: pulled in
        {false, 3600, 3840, 2, 2 * Bar},   // ...or, unclamped, a second bar
        {true, 3839, 0, 1, Bar},
        {true, 3841, 0, 2, 2 * Bar},
        {true, 4 * 3840 + 10, 0, 5, 5 * Bar},
    };
    for (const Case& c : cases) {
        MIDIPlayer_c p;
        p.create(&engine, c.clamp, false);
        p.setSampleRate(44100.0f);
        Track t;
        t.on(0, 0, 40, 100).off(10, 0, 40).on(c.lastOnTick - 10, 0, 41, 100).off(10, 0, 41);
        if (c.lastOffTick > 0)
            t.off(c.lastOffTick - c.lastOnTick - 10, 0, 40);
        t.end();
        load(p, midiFile(0, 960, {t}));
        EXPECT_EQ(p.getBars(), c.bars) << c.lastOnTick;
        EXPECT_EQ(p.getLoopLength(), c.loop) << c.lastOnTick;
        const MIDIEventTable_c& events = p.getEvents();
        for (int i = 0; i < events.count; ++i)
            EXPECT_LT(events.events[i].frame, p.getLoopLength()) << c.lastOnTick << " event " << i;
    }
}

// Hits on the downbeats of bars 1 and 3 at 1000 ticks a quarter: the
// second lies on the third bar's first frame, so the loop holds three bars.
TEST_F(GroovePlayer, ADivisionOf1000KeepsTheBarsOfItsHits) {
    Track t;
    t.on(0, 9, 36, 100).off(250, 9, 36).on(8000 - 250, 9, 36, 100).off(250, 9, 36).end();
    load(midiFile(0, 1000, {t}));
    EXPECT_EQ(player.getBars(), 3);
    EXPECT_EQ(player.getLoopLength(), 3 * Bar);
    const MIDIEventTable_c& events = player.getEvents();
    ASSERT_EQ(events.count, 4);
    EXPECT_EQ(events.events[2].time, 2 * MIDIPlayer_c::TicksPerBar);
    EXPECT_EQ(events.events[2].frame, 2 * Bar);
}

TEST_F(GroovePlayer, LoopWaitsForAUsableSampleRate) {
    MIDIPlayer_c p;
    p.create(&engine, true, false);
    p.setSampleRate(8000.0f);
    Track t;
    t.on(0, 0, 40, 100).off(240, 0, 40).on(5000, 0, 41, 100).off(240, 0, 41).end();  // into the second bar
    load(p, midiFile(0, 960, {t}));
    EXPECT_EQ(p.getLoopLength(), MIDIPlayer_c::DefaultLoopLength) << "not ready: the loop stays as it was";
    EXPECT_EQ(p.getBars(), 1);
    p.setSampleRate(44100.0f);
    EXPECT_EQ(p.getLoopLength(), 2 * Bar);
    EXPECT_EQ(p.getBars(), 2);
}

TEST_F(GroovePlayer, BlockWrapsTheLoopAtItsNewPosition) {
    Track t;
    t.on(0, 0, 40, 90).off(2, 0, 40).on(2, 0, 36, 100).off(96, 0, 36).on(7565, 0, 38, 110).off(35, 0, 38).end();
    load(midiFile(0, 960, {t}));
    ASSERT_EQ(player.getLoopLength(), 176400);
    render(512);  // the first block brings the host tempo
    play();
    player.setPosition(176000);
    rendered = 0;
    const std::vector<Sent> expected = {
        {55, 0x90, 38, 110},  // tick 7665: frame 176,055
        {399, 0x80, 38, 0},   // its note-off lies beyond the loop and is pulled to its last frame
        {400, 0x90, 40, 90},  // the loop's start
        {446, 0x80, 40, 0},   // tick 2: frame 45.94, sent on the nearest
        {492, 0x90, 36, 100}, // tick 4: frame 91.88
    };
    EXPECT_EQ(render(512, 512), expected);
    EXPECT_EQ(player.getPosition(), 112);
}

TEST_F(GroovePlayer, LockChannelAndTheChannelOfNoteOffs) {
    Track t;
    t.on(0, 0, 60, 100).off(960, 0, 60).on(960, 5, 62, 80).off(960, 5, 62).end();
    load(midiFile(0, 960, {t}));
    player.setParaVal(0, MIDIPlayer_c::pChannelToLock, 9);
    render(256);
    play();
    rendered = 0;
    EXPECT_EQ(render(11025), (std::vector<Sent>{{0, 0x99, 60, 100}}));
    // The lock moves while the note sounds: its note-off still goes where
    // its note-on went.
    player.setParaVal(0, MIDIPlayer_c::pChannelToLock, 3);
    EXPECT_EQ(render(22050), (std::vector<Sent>{{22050, 0x89, 60, 0}}));
    // Without the lock each note keeps its own channel.
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
    EXPECT_EQ(render(33076), (std::vector<Sent>{{44100, 0x95, 62, 80}, {66150, 0x85, 62, 0}}));
}

TEST_F(GroovePlayer, NoteOffAndNoteOnOfOneTickRetriggerTheNote) {
    Track t;
    t.on(0, 0, 60, 100).off(960, 0, 60).on(0, 0, 60, 80).off(960, 0, 60).end();
    load(midiFile(0, 960, {t}));
    render(256);
    play();
    rendered = 0;
    const std::vector<Sent> expected = {{0, 0x90, 60, 100}, {22050, 0x80, 60, 0}, {22050, 0x90, 60, 80}};
    EXPECT_EQ(render(30000), expected);
    EXPECT_EQ(player.getActiveNoteCount(), 1) << "the second note sounds on";
}

TEST_F(GroovePlayer, AllNotesOffAskedElsewhereIsCarriedOutAtTheNextBlock) {
    Track t;
    t.on(0, 0, 60, 100).on(0, 0, 64, 100).off(3000, 0, 60).off(0, 0, 64).end();
    load(midiFile(0, 960, {t}));
    render(256);
    play();
    rendered = 0;
    EXPECT_EQ(render(512).size(), 2u);
    EXPECT_EQ(player.getActiveNoteCount(), 2);

    std::thread([this] { player.AllNotesOff(); }).join();
    EXPECT_EQ(player.getActiveNoteCount(), 2) << "nothing leaves the player off the audio thread";
    const std::vector<Sent> expected = {{512, 0x80, 64, 0}, {512, 0x80, 60, 0}};
    EXPECT_EQ(render(512), expected) << "last active note first, at the block's start";
    EXPECT_EQ(player.getActiveNoteCount(), 0);
    EXPECT_TRUE(render(Bar).size() > 0) << "the groove plays on";

    // Clearing the groove elsewhere silences it at the next block as well.
    render(Bar - rendered % Bar + 10);
    ASSERT_EQ(player.getActiveNoteCount(), 2);
    std::thread([this] { player.clear(); }).join();
    EXPECT_EQ(render(256).size(), 2u);
    EXPECT_EQ(player.getActiveNoteCount(), 0);
    EXPECT_EQ(player.getEventCount(), 0);
    EXPECT_TRUE(render(Bar).empty());
}

TEST_F(GroovePlayer, HostTransportStartsAlignsAndStopsThePlayer) {
    load(quarterNotes());
    player.setParaVal(0, MIDIPlayer_c::pChannelToLock, 9);
    render(256);
    EXPECT_FALSE(player.isPlaying());

    // The host starts one and a half quarter notes into its bar.
    host.time.flags |= kVstTransportPlaying;
    host.time.ppqPos = 5.5;
    rendered = 0;
    const std::vector<Sent> started = render(36000);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.isHostPlaying());
    const std::vector<Sent> expected = {{11025, 0x99, 36, 100}, {16537, 0x89, 36, 0}, {33075, 0x99, 38, 100}};
    EXPECT_EQ(started, expected);
    ASSERT_EQ(player.getActiveNoteCount(), 1);

    host.time.flags &= ~kVstTransportPlaying;
    const int64_t stopAt = rendered;
    EXPECT_EQ(render(Bar), (std::vector<Sent>{{stopAt, 0x89, 38, 0}})) << "stopping silences and ends the groove";
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.getActiveNoteCount(), 0);
    EXPECT_EQ(engine.transport, (std::vector<std::string>{"start", "stop"}));

    // With start and stop switched off the transport leaves the switch alone.
    player.setParaOn(0, MIDIPlayer_c::pFlagStartStop, false);
    host.time.flags |= kVstTransportPlaying;
    render(512);
    EXPECT_FALSE(player.isPlaying());
}

// Two bars of quarter notes, each a sixteenth long, keys 60 to 67 in turn
// (the key tells the quarter note of the loop), on channel 9.
constexpr int kTwoBarKeys[8] = {60, 61, 62, 63, 64, 65, 66, 67};
Bytes twoBarQuarters() {
    Track t;
    for (int q = 0; q < 8; ++q)
        t.on(q == 0 ? 0 : 720, 9, kTwoBarKeys[q], 100).off(240, 9, kTwoBarKeys[q]);
    t.end();
    return midiFile(0, 960, {t});
}

// The host's tempo changes from 90 to 120 BPM at quarter note 2 of a two-bar
// groove, and from 120 to 100 BPM at quarter note 6, in the middle of the
// second bar: the groove goes on from the quarter note the host has reached,
// each note on the host's grid at the new tempo, and plays on in phase.
TEST_F(GroovePlayer, TempoChangeKeepsTheGroovesBeatAndFollowsTheHostsGrid) {
    load(twoBarQuarters());
    host.time.tempo = 90.0;
    host.time.flags |= kVstTransportPlaying;
    // 90 BPM: 29,400 frames a quarter note.
    const std::vector<Sent> first = render(2 * 29400);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[2], (Sent{29400, 0x90, 61, 100}));
    ASSERT_EQ(player.getActiveNoteCount(), 0);

    // Where each quarter note k of the loop, played again and again, falls
    // after a change at quarter note `from` (frame `at`) to `frames` frames a
    // quarter note; a note-off a sixteenth later (on the earlier of two equally
    // near frames).
    auto expected = [](int from, int to, int64_t at, double frames) {
        std::vector<Sent> out;
        for (int k = from; k < to; ++k) {
            const double on = static_cast<double>(at) + (k - from) * frames;
            out.push_back({static_cast<int64_t>(on), 0x90, kTwoBarKeys[k % 8], 100});
            out.push_back({static_cast<int64_t>(std::ceil(on + frames / 4.0 - 0.5)), 0x80, kTwoBarKeys[k % 8], 0});
        }
        return out;
    };
    host.time.tempo = 120.0;
    host.time.ppqPos = 2.0;
    int64_t at = rendered;
    // 120 BPM: 22,050 frames a quarter note, up to quarter note 6.
    EXPECT_EQ(render(4 * 22050), expected(2, 6, at, 22050.0));
    EXPECT_EQ(player.getLoopLength(), 2 * Bar);

    host.time.tempo = 100.0;
    host.time.ppqPos = 6.0;
    at = rendered;
    // 100 BPM: 26,460 frames a quarter note; quarter notes 6 and 7, then
    // the loop again from its first.
    EXPECT_EQ(render(10 * 26460), expected(6, 16, at, 26460.0));
    EXPECT_EQ(player.getLoopLength(), 2 * 4 * 26460);
    EXPECT_EQ(player.getEvents().events[2].frame, 26460) << "the second quarter note at 100 BPM";
}

// Without the host's position to follow (its place stands still), the
// player counts its own frames: at 130 BPM and 44,100 Hz a quarter note
// lasts 20,353.85 frames, and over 60 bars every note still goes out on
// the frame nearest to its exact place.
TEST_F(GroovePlayer, BarsOfNoWholeFramesDoNotDrift) {
    Track t;
    const int ticks[] = {0, 333, 1000, 1919, 2500, 3840 + 7, 3840 + 2222, 3840 + 3800};
    int at = 0;
    for (int i = 0; i < 8; ++i) {
        t.on(static_cast<uint32_t>(ticks[i] - at), 0, 40 + i, 100).off(20, 0, 40 + i);
        at = ticks[i] + 20;
    }
    t.end();
    load(midiFile(0, 960, {t}));
    host.time.tempo = 130.0;
    render(512);
    play();
    rendered = 0;
    const double framesPerTick = 44100.0 * 60.0 / 130.0 / 960.0;
    ASSERT_EQ(player.getPositionFrames(), 0.0) << "switched on while the host stands: from the start";
    std::vector<Sent> notes;
    for (const Sent& s : render(static_cast<int64_t>(60 * 3840 * framesPerTick), 500))
        if (s.status == 0x90)
            notes.push_back(s);
    ASSERT_EQ(notes.size(), 30u * 8u);
    for (size_t n = 0; n < notes.size(); ++n) {
        // Note n: pass n / 8 of the two-bar loop, its n % 8-th note.
        const double place = (static_cast<double>(n / 8) * 7680 + ticks[n % 8]) * framesPerTick;
        EXPECT_EQ(notes[n].frame, static_cast<int64_t>(std::ceil(place - 0.5))) << "note " << n;
        EXPECT_EQ(notes[n].key, 40 + static_cast<int>(n % 8));
    }
}

// A note renamed while it sounds (the engine maps a groove's notes onto the
// pads a kit has) is still ended by its note-off, under the number it
// started with; the next pass plays the new number.
TEST_F(GroovePlayer, MapWhileANoteSoundsKeepsItsNoteOff) {
    load(quarterNotes());
    render(256);
    play();
    rendered = 0;
    EXPECT_EQ(render(1000), (std::vector<Sent>{{0, 0x90, 36, 100}}));
    player.map(36, 40);
    EXPECT_EQ(render(5000), (std::vector<Sent>{{5512, 0x80, 36, 0}}));
    EXPECT_EQ(player.getActiveNoteCount(), 0);
    render(Bar - rendered);
    EXPECT_EQ(render(256), (std::vector<Sent>{{Bar, 0x90, 40, 100}}));
}

TEST_F(GroovePlayer, SampleRateChangeRecomputesFramesAndLoop) {
    load(quarterNotes());
    engine.setSampleRate(48000.0f);
    EXPECT_EQ(player.getLoopLength(), static_cast<int64_t>(2.0 * 48000.0 * 120.0 * (1.0 / 120.0)));
    EXPECT_EQ(player.getEvents().events[2].frame, 24000);
}

TEST_F(GroovePlayer, SyncFollowsTheHostsBar) {
    struct Case {
        int bars;
        int64_t position;
        int h;
        int64_t expected;
    };
    const Case cases[] = {
        {4, 100, 0, 0},                          // within 1/64 bar: nudged onto the grid
        {4, 2 * Bar + 500, 300, 2 * Bar + 300},  // in the third bar, nudged
        {4, 50000, 10000, 3 * Bar + 10000},      // far off: the host's place in the last bar
        {4, 80000, 10000, 3 * Bar + 10000},
        {4, 0, 5000, 3 * Bar + 5000},
        {4, 54100, 10000, 3 * Bar + 10000},      // equally near to two bars
        {4, 0, 400000, 400000 - 4 * Bar},        // a host bar longer than the loop
        {1, 87000, 100, 100},                    // just before the loop's end
    };
    for (const Case& c : cases) {
        Track t;
        t.on(0, 0, 60, 100).off(240, 0, 60).on(static_cast<uint32_t>(c.bars - 1) * 3840, 0, 62, 100).off(240, 0, 62);
        t.end();
        load(midiFile(0, 960, {t}));
        ASSERT_EQ(player.getLoopLength(), c.bars * Bar);
        player.setPosition(c.position);
        player.sync(static_cast<int>(Bar), c.h);
        EXPECT_EQ(player.getPosition(), c.expected) << c.position << " " << c.h;
    }
}

TEST_F(GroovePlayer, SwitchingOnePlayerSwitchesTheOthersWithoutBouncing) {
    MIDIPlayer_c second;
    MIDIPlayer_c third;
    second.create(&engine, true, false);
    third.create(&engine, true, false);
    engine.setMIDIPlayerPtr(1, &second);
    engine.setMIDIPlayerPtr(6, &third);
    engine.setMIDIPlayerPtr(8, &third);  // no such slot
    EXPECT_EQ(engine.getMIDIPlayerPtr(6), &third);
    EXPECT_EQ(engine.getMIDIPlayerPtr(8), nullptr);
    EXPECT_EQ(engine.getMIDIPlayerPtr(-1), nullptr);

    second.setParaOn(0, MIDIPlayer_c::pOnOff, true);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(second.isPlaying());
    EXPECT_TRUE(third.isPlaying());
    third.setParaOn(0, MIDIPlayer_c::pOnOff, false);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(second.isPlaying());
    EXPECT_FALSE(third.isPlaying());
    engine.setMIDIPlayerPtr(1, nullptr);
    engine.setMIDIPlayerPtr(6, nullptr);
}

TEST_F(GroovePlayer, StylesAndNoteMapping) {
    player.defineStyles({Kel::String_c("Funk"), Kel::String_c("Hip Hop Classic")});
    EXPECT_EQ(player.getStyleText(), "Funk           Hip Hop Classic");
    EXPECT_EQ(player.getSStyleText(), "Not Set        Funk           Hip Hop Classic");
    const Parameter_c* style = player.getParaPtr(0, MIDIPlayer_c::pStyle);
    const Parameter_c* sStyle = player.getParaPtr(0, MIDIPlayer_c::pSStyle);
    EXPECT_EQ(style->getHighValue(), 1);
    EXPECT_EQ(style->getPrecision(), 15);
    EXPECT_EQ(sStyle->getLowValue(), -1);
    EXPECT_EQ(sStyle->getVal(), -1);
    char name[Parameter_c::EnuBufferSize];
    player.setParaVal(0, MIDIPlayer_c::pSStyle, 1);
    sStyle->getEnuVal(name);
    EXPECT_STREQ(name, "Hip Hop Classic");
    player.defineStyles({});
    EXPECT_EQ(player.getStyleText(), "Funk           Hip Hop Classic") << "an empty list changes nothing";

    // Folder names wider than the widest column are cut before the
    // character that does not fit, never inside it.
    const std::string thirty(30, 'x');
    struct Cut {
        std::string name;
        std::string shown;  // padded to the widest column
    } cuts[] = {
        {thirty + "\xc3\xbc", thirty + " "},
        {"Caf\xc3\xa9 " + std::string(24, 'y') + "\xe6\xbc\xa2\xe5\xad\x97", "Caf\xc3\xa9 " + std::string(24, 'y') + " "},
        {thirty + "\xf0\x9f\xa5\x81", thirty + " "},
        {thirty + "z\xc3\xbc", thirty + "z"},
    };
    for (const Cut& c : cuts) {
        player.defineStyles({Kel::String_c(c.name)});
        EXPECT_EQ(player.getStyleText(), c.shown) << c.name;
        ASSERT_EQ(c.shown.size(), size_t(Parameter_c::MaxEnuWidth));
    }
    player.defineStyles({Kel::String_c("Funk"), Kel::String_c("Hip Hop Classic")});

    load(quarterNotes());
    EXPECT_TRUE(player.isRequired(36));
    EXPECT_FALSE(player.isRequired(40));
    player.map(36, 38);
    EXPECT_FALSE(player.isRequired(36));
    int moved = 0;
    for (int i = 0; i < player.getEventCount(); ++i)
        moved += player.getEvents().events[i].data1 == 38;
    EXPECT_EQ(moved, 8) << "note-ons and note-offs move together";
}

// Over many loops, block sizes, a tempo change, stops and restarts, every
// note-off answers a note-on and nothing sounds on at the end.
TEST_F(GroovePlayer, LeavesNoHangingNote) {
    Track t;
    t.on(0, 2, 36, 100).on(100, 2, 42, 80).off(500, 2, 42).on(700, 3, 38, 90).off(2000, 2, 36);
    t.on(1500, 2, 36, 70).off(3000, 3, 38).on(0, 3, 38, 60);  // the last note-on is left open
    t.end();
    load(midiFile(0, 960, {t}));
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
    host.time.flags |= kVstTransportPlaying;
    std::map<std::pair<int, int>, int> sounding;
    auto account = [&](const std::vector<Sent>& out) {
        for (const Sent& s : out) {
            int& n = sounding[{s.status & 15, s.key}];
            if ((s.status & 0xF0) == 0x90) {
                ++n;
            } else {
                ASSERT_GT(n, 0) << "a note-off without its note " << s;
                --n;
            }
        }
    };
    const int blocks[] = {256, 100, 512, 33, 480};
    for (int round = 0; round < 10; ++round) {
        account(render(3 * Bar + 1234 * round, blocks[round % 5]));
        if (round == 4)
            host.time.tempo = 133.0;
        if (round % 3 == 2) {
            host.time.flags &= ~kVstTransportPlaying;
            account(render(1000));
            host.time.flags |= kVstTransportPlaying;
        }
    }
    host.time.flags &= ~kVstTransportPlaying;
    account(render(512));
    for (const auto& [key, n] : sounding)
        EXPECT_EQ(n, 0) << "channel " << key.first << " note " << key.second;
    EXPECT_EQ(player.getActiveNoteCount(), 0);
}

// The player's own work on the audio thread: blocks, a tempo change and a
// transport stop, straight into the instruments' queues.
TEST_F(GroovePlayer, PlayingAllocatesNothing) {
    load(quarterNotes());
    host.time.flags |= kVstTransportPlaying;
    render(Bar);
    ASSERT_TRUE(player.isPlaying());
    alloccount::Watch watch;
    for (int i = 0; i < 600; ++i)
        player.scheduleEvents(333);
    Synth::Bpm = 150.0;
    Synth::RecBpm = 1.0 / 150.0;
    player.notifyBPMChange();
    for (int i = 0; i < 600; ++i)
        player.scheduleEvents(333);
    player.PlaybackStopped();
    player.scheduleEvents(333);
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
