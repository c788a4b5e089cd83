// The groove player across threads: the user-interface side loads, clears,
// remaps and switches grooves while an audio thread renders blocks. The
// audio thread must never see a half-built table, and every note-off it
// sends answers a note-on it sent.

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace miditest;
using namespace synthtest;

namespace {

// Sixteenth notes over two bars, cycling through keys from first on four
// channels, each note an eighth long so that notes overlap.
Bytes denseGroove(int first) {
    Track t;
    for (int i = 0; i < 32; ++i) {
        const int key = first + i % 5;
        const int channel = i % 4;
        t.on(i == 0 ? 0 : 240, channel, key, 60 + i);
        if (i > 0)
            t.off(0, (i - 1) % 4, first + (i - 1) % 5);
    }
    t.off(240, 3, first + 1).end();
    return midiFile(0, 960, {t});
}

TEST(GrooveThread, GroovesChangeWhileTheAudioThreadPlays) {
    FakeHost host;
    host.time.flags |= kVstTransportPlaying;
    MIDIPlayer_c player;
    TestEngine engine;
    qdvtest::TempDir dir;
    player.create(&engine, true, false);
    engine.setMIDIPlayerPtr(0, &player);
    engine.setBlockSize(256);
    engine.setSampleRate(44100.0f);
    engine.resume();
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
    dir.write("a.mid", asText(denseGroove(36)));
    dir.write("b.mid", asText(denseGroove(48)));
    player.setParaCharPtr(0, MIDIPlayer_c::pFilename, dir.file("a.mid").c_str());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> strayNoteOffs{0};
    std::map<std::pair<int, int>, int> sounding;  // audio thread only until joined
    std::thread audio([&] {
        Block b(24, 256);
        while (!stop.load()) {
            for (int k = 0; k < 4; ++k)
                engine.ins(k)->clearRecords();
            engine.processReplacing(nullptr, b.outs(), 256);
            for (const auto& e : engine.ins(0)->executed) {
                int& n = sounding[{e.bytes[0] & 15, e.bytes[1]}];
                if ((e.bytes[0] & 0xF0) == 0x90)
                    ++n;
                else if (n == 0)
                    strayNoteOffs.fetch_add(1);
                else
                    --n;
            }
            blocks.fetch_add(1);
        }
    });
    auto waitBlocks = [&](int n) {
        const int target = blocks.load() + n;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    waitBlocks(2);
    ASSERT_TRUE(player.isPlaying());

    for (int i = 0; i < 120; ++i) {
        player.setParaCharPtr(0, MIDIPlayer_c::pFilename, dir.file(i % 2 == 0 ? "b.mid" : "a.mid").c_str());
        if (i % 7 == 3)
            player.clear();
        if (i % 5 == 1)
            player.AllNotesOff();
        if (i % 11 == 4)
            player.setParaOn(0, MIDIPlayer_c::pOnOff, !player.isPlaying());
        if (i % 3 == 0)
            player.map(48, 50);
        player.isRequired(50);
        if (i % 4 == 0)
            waitBlocks(1);
    }
    player.setParaOn(0, MIDIPlayer_c::pOnOff, false);
    waitBlocks(3);
    stop.store(true);
    audio.join();

    EXPECT_EQ(strayNoteOffs.load(), 0);
    for (const auto& [key, n] : sounding)
        EXPECT_EQ(n, 0) << "channel " << key.first << " note " << key.second << " left on";
    EXPECT_EQ(player.getActiveNoteCount(), 0);
    EXPECT_GT(blocks.load(), 10);
}

} // namespace
