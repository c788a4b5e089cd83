// Two bars of a groove played on the factory kit by the drum engine as the
// plug-in runs it (kicks, snares, hats, ride, crash, claps and a tom fill,
// with the kit's humanising, pans and levels, into the main pair), held
// sample for sample against its stored reference render
// (tools/tests/sounds/, renewed by scripts/renew-sound-references.sh).
// The random draws of the modules start from fixed places, so the render is
// the same on every run.

#include "dsp/DrumBlocks.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/Random_c.h"
#include "engine/tests/EngineRig.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/SoundReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using enginetest::EngineRig;

constexpr int Rate = static_cast<int>(EngineRig::Rate);
// 180 BPM: a sixteenth note of 3675 frames.
constexpr int Sixteenth = Rate * 60 / 180 / 4;
constexpr int Steps = 32;  // two bars
constexpr int GrooveFrames = Steps * Sixteenth;
constexpr uint32_t NoteSeed = 0x2545F491u;

struct Hit {
    int step;
    int key;
    int velocity;
};

// General MIDI drum notes.
enum Drum : int {
    Kick = 36, Clap = 39, Snare = 38, LowTom = 45, MidTom = 47, HighTom = 50, ClosedHat = 42,
    OpenHat = 46, Crash = 49, Ride = 51,
};

std::vector<Hit> groove() {
    std::vector<Hit> hits = {{0, Crash, 120}};
    for (int bar = 0; bar < 2; ++bar) {
        const int at = 16 * bar;
        for (int step : {0, 6, 8, 11})
            hits.push_back({at + step, Kick, step == 0 ? 127 : 105});
        hits.push_back({at + 4, Snare, 118});
        hits.push_back({at + 12, Snare, 124});
        // Hats on the eighths of the first bar, the ride on the second's.
        for (int step = 0; step < (bar == 0 ? 14 : 12); step += 2)
            hits.push_back({at + step, bar == 0 ? ClosedHat : Ride, step % 4 == 0 ? 110 : 80});
    }
    hits.push_back({14, OpenHat, 100});
    hits.push_back({28, Clap, 100});
    hits.push_back({28, HighTom, 112});
    hits.push_back({29, MidTom, 108});
    hits.push_back({30, LowTom, 116});
    hits.push_back({31, LowTom, 96});
    return hits;
}

TEST(FactoryKitSound, TwoBarsOfAGrooveMatchTheirReferenceRender) {
    ASSERT_TRUE(std::filesystem::is_regular_file(QDV_FACTORY_KIT_FILE)) << QDV_FACTORY_KIT_FILE;
    // The process's noise table is drawn once, at the first engine; the
    // voices draw their own numbers as the engine and the kit are made, and
    // the notes theirs as they start.
    Random_c::rewind(0);
    GenDrumSynth_c::noiseTable();
    Random_c::rewind(uint64_t{1} << 40);
    drum::seedNoteRandom(NoteSeed);
    EngineRig rig;
    ASSERT_NE(rig.engine->importKit(Tool::Disk::Path_c(QDV_FACTORY_KIT_FILE)), 0);
    rig.render();  // the kit's first block, before the groove starts
    Random_c::rewind(uint64_t{1} << 41);
    drum::seedNoteRandom(NoteSeed);
    const std::vector<Hit> hits = groove();
    std::vector<std::vector<float>> out(2);
    for (int from = 0; from < GrooveFrames; from += EngineRig::Block) {
        for (const Hit& h : hits) {
            const int frame = h.step * Sixteenth;
            if (frame >= from && frame < from + EngineRig::Block)
                rig.noteOn(0, h.key, h.velocity, frame - from);
        }
        rig.render();
        const int n = std::min(EngineRig::Block, GrooveFrames - from);
        for (int c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), rig.channels[c].begin(), rig.channels[c].begin() + n);
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(qdvtest::peakOf(out[c], 0, GrooveFrames), 0.1f) << "channel " << c;
        // The kit keeps a groove at full velocity below -1 dBFS.
        EXPECT_LT(qdvtest::peakOf(out[c], 0, GrooveFrames), 0.891f) << "channel " << c;
    }
    qdvtest::expectSoundMatchesReference("factory-kit-groove", {out, Rate}, QDV_SOUND_REFERENCES,
                                         QDV_SOUND_RENDERS);
}

} // namespace
