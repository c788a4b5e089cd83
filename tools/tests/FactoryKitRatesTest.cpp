// Every pad of the factory kit at every rate the plug-in takes, from its
// lowest (8 kHz, and just above) through the rates hosts offer to its
// highest (384 kHz): each pad struck alone at full velocity puts out only
// finite, normal samples and stays below full scale, "Cymbal 2" (the
// crash, china, splash and crash 2) sounds at its 44.1 kHz level from 32
// kHz up and never louder below, and from 32 kHz up every pad sounds at its
// 44.1 kHz level (its mean power over the first half second) within
// 1.5 dB.
#include "dsp/DrumBlocks.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/Random_c.h"
#include "engine/tests/EngineRig.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using enginetest::EngineRig;

constexpr int Pads = 48;
constexpr int FirstNote = 35;
// A pad's peak comes within its first 70 ms at any rate.
constexpr double SecondsPerPad = 0.12;
// Blocks after a pad's hard stop, for its 5 ms fade to end before the next.
constexpr int FadeBlocks = 8;
// The factory kit's "Cymbal 2" pads: crash (49), china (52), splash (55)
// and crash 2 (57).
constexpr int CymbalTwoPads[] = {49 - FirstNote, 52 - FirstNote, 55 - FirstNote, 57 - FirstNote};
// Rates at which "Cymbal 2" sounds as made: its partials are whole frames,
// so it runs at 32 to 48 kHz, at the host's rate or, above 48 kHz, below it
// and brought up (at the host's rate it was 13 to 15 dB quieter at 88.2 and
// 96 kHz, 57 dB at 384 kHz).
constexpr float AsMadeFrom = 32000.0f;
// "Within a few dB" of the 44.1 kHz peak.
constexpr double AsMadeToleranceDb = 3.0;
constexpr float FullScale = 1.0f;

struct PadSound {
    float peak = 0.0f;
    int nonFinite = 0;
    int subnormal = 0;
};

double dbOf(float x) { return 20.0 * std::log10(std::max(x, 1e-30f)); }

// Each pad of the factory kit struck alone at full velocity at `rate`, as
// the plug-in plays it: every output channel measured.
std::vector<PadSound> playEveryPad(float rate) {
    EngineRig rig;
    rig.engine->suspend();
    rig.engine->setSampleRate(rate);
    rig.engine->resume();
    EXPECT_TRUE(rig.engine->isRateValid()) << rate;
    EXPECT_NE(rig.engine->importKit(Tool::Disk::Path_c(QDV_FACTORY_KIT_FILE)), 0);
    rig.render();
    std::vector<PadSound> out(Pads);
    const auto frames = static_cast<int64_t>(SecondsPerPad * rate);
    for (int pad = 0; pad < Pads; ++pad) {
        PadSound& s = out[static_cast<size_t>(pad)];
        rig.noteOn(0, FirstNote + pad, 127);
        for (int64_t at = 0; at < frames; at += EngineRig::Block) {
            rig.render();
            for (const std::vector<float>& c : rig.channels)
                for (float v : c) {
                    if (!std::isfinite(v))
                        ++s.nonFinite;
                    else if (std::fpclassify(v) == FP_SUBNORMAL)
                        ++s.subnormal;
                    else
                        s.peak = std::max(s.peak, std::fabs(v));
                }
        }
        rig.engine->hardNoteOff(pad);
        for (int b = 0; b < FadeBlocks; ++b)
            rig.render();
    }
    return out;
}

std::string rateName(float rate) {
    std::string n = std::to_string(rate);
    n.erase(n.find_last_not_of('0') + 1);
    if (!n.empty() && n.back() == '.')
        n.pop_back();
    return n + " Hz";
}

TEST(FactoryKitRates, EveryPadSoundsFiniteBelowFullScaleAndCymbalTwoAtItsLevelAtEveryRateThePluginTakes) {
    ASSERT_TRUE(std::filesystem::is_regular_file(QDV_FACTORY_KIT_FILE)) << QDV_FACTORY_KIT_FILE;
    const std::vector<PadSound> reference = playEveryPad(44100.0f);
    for (int pad : CymbalTwoPads)
        ASSERT_GT(reference[static_cast<size_t>(pad)].peak, 0.1f) << "Cymbal 2 sounds at 44.1 kHz, pad " << pad;

    const float rates[] = {Synth::LowestSampleRate, Synth::LowestSampleRate + 0.5f, 11025.0f, 16000.0f, 22050.0f,
                           32000.0f, 48000.0f, 56000.0f, 64000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f,
                           352800.0f, Synth::HighestSampleRate};
    for (float rate : rates) {
        SCOPED_TRACE(rateName(rate));
        const std::vector<PadSound> pads = playEveryPad(rate);
        for (int pad = 0; pad < Pads; ++pad) {
            const PadSound& s = pads[static_cast<size_t>(pad)];
            const std::string which = "pad " + std::to_string(pad) + " (note " + std::to_string(FirstNote + pad) + ")";
            EXPECT_EQ(s.nonFinite, 0) << which;
            EXPECT_EQ(s.subnormal, 0) << which;
            EXPECT_LT(s.peak, FullScale) << which << " peaks at " << dbOf(s.peak) << " dBFS";
        }
        for (int pad : CymbalTwoPads) {
            const double db = dbOf(pads[static_cast<size_t>(pad)].peak);
            const double at44 = dbOf(reference[static_cast<size_t>(pad)].peak);
            if (rate >= AsMadeFrom) {
                EXPECT_NEAR(db, at44, AsMadeToleranceDb) << "Cymbal 2, pad " << pad;
            } else {
                EXPECT_LE(db, at44 + 0.5) << "Cymbal 2, pad " << pad << ", never louder than at 44.1 kHz";
            }
        }
    }
}

// The level of every pad struck alone at full velocity at `rate`: its mean
// power over all outputs for the first half second, in dB. Every rate's
// engine draws the same numbers (the voices' humanising among them) and
// its notes the same noise, so that only the rate differs.
constexpr double LevelSeconds = 0.5;
constexpr uint32_t NoteSeed = 4711;

struct PadLevel {
    double level = 0.0;  // dB
    double peak = 0.0;   // dBFS
};

std::vector<PadLevel> levelOfEveryPad(float rate) {
    static const bool tableDrawn = [] {
        Random_c::rewind(0);
        GenDrumSynth_c::noiseTable();
        return true;
    }();
    (void)tableDrawn;
    Random_c::rewind(uint64_t{1} << 40);
    drum::seedNoteRandom(NoteSeed);
    EngineRig rig;
    rig.engine->suspend();
    rig.engine->setSampleRate(rate);
    rig.engine->resume();
    EXPECT_NE(rig.engine->importKit(Tool::Disk::Path_c(QDV_FACTORY_KIT_FILE)), 0);
    rig.render();
    Random_c::rewind(uint64_t{1} << 41);
    drum::seedNoteRandom(NoteSeed);
    std::vector<PadLevel> levels(Pads);
    const auto frames = static_cast<int64_t>(LevelSeconds * rate);
    for (int pad = 0; pad < Pads; ++pad) {
        rig.noteOn(0, FirstNote + pad, 127);
        double sum = 0.0;
        float peak = 0.0f;
        for (int64_t at = 0; at < frames; at += EngineRig::Block) {
            rig.render();
            for (const std::vector<float>& c : rig.channels)
                for (float v : c) {
                    sum += static_cast<double>(v) * v;
                    peak = std::max(peak, std::fabs(v));
                }
        }
        rig.engine->hardNoteOff(pad);
        for (int b = 0; b < FadeBlocks; ++b)
            rig.render();
        levels[static_cast<size_t>(pad)] = {10.0 * std::log10(std::max(sum / static_cast<double>(frames), 1e-30)),
                                            dbOf(peak)};
    }
    return levels;
}

// The host rates from 32 kHz up: the models run at the host's rate up to
// 48 kHz, at two thirds of it from 48 to 64 kHz (50 and 56 kHz: 33.3 and
// 37.3 kHz), and above at the rate over a whole number (64 kHz: 32 kHz,
// 128 kHz: 42.7 kHz).
const float LevelRates[] = {32000.0f, 48000.0f,  50000.0f,  56000.0f,  64000.0f,  88200.0f,
                            96000.0f, 128000.0f, 176400.0f, 192000.0f, 384000.0f};
constexpr double LevelToleranceDb = 1.5;

TEST(FactoryKitRates, EveryPadSoundsAtIts44kHzLevelFrom32KilohertzUp) {
    ASSERT_TRUE(std::filesystem::is_regular_file(QDV_FACTORY_KIT_FILE)) << QDV_FACTORY_KIT_FILE;
    const std::vector<PadLevel> reference = levelOfEveryPad(44100.0f);
    // QDV_PRINT_LEVELS prints every pad's level and peak against 44.1 kHz's.
    const bool print = std::getenv("QDV_PRINT_LEVELS") != nullptr;
    for (float rate : LevelRates) {
        SCOPED_TRACE(rateName(rate));
        const std::vector<PadLevel> levels = levelOfEveryPad(rate);
        for (int pad = 0; pad < Pads; ++pad) {
            const PadLevel& at = levels[static_cast<size_t>(pad)];
            const PadLevel& at44 = reference[static_cast<size_t>(pad)];
            EXPECT_NEAR(at.level - at44.level, 0.0, LevelToleranceDb)
                << "pad " << pad << " (note " << FirstNote + pad << ")";
            // Its peak too, but for Cymbal 2, whose partials are whole
            // frames of the rate it runs at: its peaks fall elsewhere at
            // every rate, while its level stays.
            if (std::find(std::begin(CymbalTwoPads), std::end(CymbalTwoPads), pad) == std::end(CymbalTwoPads)) {
                EXPECT_NEAR(at.peak - at44.peak, 0.0, LevelToleranceDb)
                    << "the peak of pad " << pad << " (note " << FirstNote + pad << ")";
            }
            if (print)
                std::printf("%8.0f Hz note %d level %+6.2f dB peak %+6.2f dB\n", rate, FirstNote + pad,
                            at.level - at44.level, at.peak - at44.peak);
        }
    }
}

} // namespace
