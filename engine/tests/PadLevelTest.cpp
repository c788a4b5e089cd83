// The level of a sampled pad as the host hears it on the first pair, from
// MIDI: a normalised sine on a new pad sounds at "Main Vol." (-3 dB) x 0.5 x
// (1 + the velocity source) x the centre gain of the voice's pan stage x that
// of the channel's output stage, on every pad alike, on note 35 with "Map 35
// to 84" on or off, and from an engine's first note on. A pad's note plays
// its sample to the end whatever its note-off (the amplitude envelope's
// release is endless), so a hit while the pad's last one still sounds adds
// to it, and "Choke" "me" cuts the last one instead.
#include "Source/Synth/PolyNoteTable_c.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using enginetest::EngineRig;
using Tool::Disk::Path_c;
using W = WaveRAM2_c;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = EngineRig::Rate;
constexpr int Block = EngineRig::Block;
// 441 Hz: 100 frames a period, so every peak of the sine falls on a frame
// and a stretch of whole periods measures its RMS exactly.
constexpr double ToneHz = 441.0;
constexpr int Period = 100;
constexpr int Pads = 4;
constexpr int FirstKey = 35;  // pad p answers key 35 + p

// The level of a new pad, from its parameters' defaults: "Main Vol." -15
// steps of 2^(1/30), times 0.5, times 1 + (2v - 1) for velocity (the curve
// "VelCurve" at 5 of 9), times 1.4 sqrt(1/2) twice (the voice's equal-power
// pan and the channel's output stage at the centre).
double newPadPeak(int velocity) {
    const double mainVol = std::pow(2.0, -15.0 / 30.0);
    const double k = 5.0 / 9.0;
    const double v = k * std::exp((velocity - 127) * 0.05) + (1.0 - k) * velocity / 127.0;
    const double centre = 1.4 * std::sqrt(0.5);
    return mainVol * 0.5 * (2.0 * v) * centre * centre;
}

double dB(double gain) { return 20.0 * std::log10(gain); }

// The RMS of [from, to) of a channel.
double rmsOf(const std::vector<float>& ch, int64_t from, int64_t to) {
    double sum = 0.0;
    for (int64_t f = from; f < to; ++f)
        sum += double{ch[static_cast<size_t>(f)]} * ch[static_cast<size_t>(f)];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// A normalised sine of `frames` frames (written at half scale: the sample
// memory brings its peak to 0 dB).
std::string writeTone(qdvtest::TempDir& dir, const std::string& name, int frames) {
    const std::string path = dir.file(name);
    sampletest::writeWav(path, frames, 1, static_cast<uint32_t>(Rate),
                         [](int, int i) { return 0.5 * std::sin(2.0 * Pi * ToneHz * i / Rate); });
    return path;
}

void loadTone(Vandrel_c& engine, int pad, const std::string& path) {
    engine.getSampleMemory().setParaPath(pad, W::layerPara(0, W::CmdLoadFilename), Path_c(path.c_str()));
    // Humanising scatters every note's level at random.
    engine.getInsSet().setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
    engine.postprocessParaChange(pad, &engine.getInsSet(), VandrelGloIns_c::pHumanOnOff);
}

// "Map 35 to 84" is the machine's, kept in the preferences: each engine is
// given it before its first block, since the rig's thread then renders and
// a change it makes afterwards is left for the editor side to store, which
// the rig does not run (the next engine would recall the older value).
void mapNote84(Vandrel_c& engine, bool on) {
    engine.getMachineOptions().setParaVal(0, SysGloVandrel_c::pMap35To84, on ? 1 : 0);
}

bool anyVoice(Vandrel_c& engine) {
    for (int pad = 0; pad < Pads; ++pad) {
        int note = -1;
        if (engine.getNoteTable()->getFirstActiveNote(pad, &note) >= 0)
            return true;
    }
    return false;
}

// The left channel of the first pair over `blocks` blocks.
std::vector<float> listen(EngineRig& rig, int blocks) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        rig.render();
        out.insert(out.end(), rig.channels[0].begin(), rig.channels[0].begin() + Block);
    }
    return out;
}

struct Hit {
    double peak = 0.0;
    double rms = 0.0;
};

// Where a hit is measured: from its 1024th frame, past the pan stage's
// first glide, over 50 periods, within the 30 blocks it is held.
constexpr int HeldBlocks = 30;
constexpr int64_t MeasureFrom = 1024, MeasureTo = MeasureFrom + 50 * Period;
static_assert(MeasureTo <= HeldBlocks * Block);

// One note of `key`, alone: held, then let go, and the engine rendered until
// its sample has ended.
Hit playAlone(EngineRig& rig, int key, int velocity) {
    rig.noteOn(0, key, velocity);
    const std::vector<float> heard = listen(rig, HeldBlocks);
    rig.noteOff(0, key);
    for (int b = 0; b < 400 && anyVoice(*rig.engine); ++b)
        rig.render();
    EXPECT_FALSE(anyVoice(*rig.engine)) << "key " << key << ": the sample has ended";
    return {qdvtest::peakOf(heard, MeasureFrom, MeasureTo), rmsOf(heard, MeasureFrom, MeasureTo)};
}

// Pads 0 to 3 hold the same sine; each note is heard alone. Note 35 plays
// pad 0 once whether or not note 84 is mapped to it, and with the mapping on
// note 84 plays it the same; the engine's first note sounds as every later
// one.
TEST(PadLevel, EveryPadPlaysItsSampleAtANewPadsLevelFromTheFirstNote) {
    struct Case {
        const char* name;
        bool map35To84;
        int velocity;
    };
    const Case cases[] = {{"map off, velocity 100", false, 100},
                          {"map on, velocity 100", true, 100},
                          {"map off, velocity 127", false, 127},
                          {"map on, velocity 40", true, 40}};
    qdvtest::TempDir dir;
    const std::string tone = writeTone(dir, "tone.wav", 22050);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Vandrel_c& engine = *rig.engine;
        mapNote84(engine, c.map35To84);
        for (int pad = 0; pad < Pads; ++pad)
            loadTone(engine, pad, tone);
        const double peak = newPadPeak(c.velocity);
        std::vector<int> keys;
        for (int round = 0; round < 2; ++round)
            for (int pad = 0; pad < Pads; ++pad)
                keys.push_back(FirstKey + pad);
        if (c.map35To84)
            keys.push_back(Vandrel_c::MappedKickKey);
        for (size_t n = 0; n < keys.size(); ++n) {
            const Hit hit = playAlone(rig, keys[n], c.velocity);
            EXPECT_NEAR(dB(hit.peak), dB(peak), 0.01) << "note " << n << ", key " << keys[n];
            EXPECT_NEAR(dB(hit.rms), dB(peak * std::sqrt(0.5)), 0.01) << "note " << n << ", key " << keys[n];
        }
    }
}

// A second hit of a pad while its first still sounds, in phase with it: the
// two voices add to twice the level (+6.02 dB), note-off or not; with
// "Choke" "me" the second hit fades the first out and sounds alone.
TEST(PadLevel, AHitOnTheRingingLastOneAddsToItUnlessThePadChokesItself) {
    struct Case {
        const char* name;
        int choke;
        double gain;  // of the second hit against the first
    };
    const Case cases[] = {{"no choke", 0, 2.0}, {"choke me", 1, 1.0}};
    qdvtest::TempDir dir;
    const std::string tone = writeTone(dir, "long.wav", 2 * static_cast<int>(Rate));
    // The second hit comes 100 blocks (256 periods) after the first, which
    // is let go after 30 blocks.
    constexpr int Apart = 100;
    static_assert(Apart * Block % Period == 0, "the hits are in phase");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Vandrel_c& engine = *rig.engine;
        mapNote84(engine, false);
        loadTone(engine, 0, tone);
        engine.getSynGloIns().setParaVal(0, SynGloIns_c::pChoke, c.choke);
        engine.postprocessParaChange(0, &engine.getSynGloIns(), SynGloIns_c::pChoke);
        rig.noteOn(0, FirstKey, 127);
        std::vector<float> heard = listen(rig, HeldBlocks);
        rig.noteOff(0, FirstKey);
        const std::vector<float> rest = listen(rig, Apart - HeldBlocks);
        heard.insert(heard.end(), rest.begin(), rest.end());
        rig.noteOn(0, FirstKey, 127);
        const std::vector<float> second = listen(rig, HeldBlocks);
        rig.noteOff(0, FirstKey);
        const double first = rmsOf(heard, MeasureFrom, MeasureTo);
        EXPECT_NEAR(dB(first), dB(newPadPeak(127) * std::sqrt(0.5)), 0.01);
        const int64_t secondStart = int64_t{Apart} * Block;
        EXPECT_NEAR(dB(rmsOf(heard, secondStart - 10 * Period, secondStart)), dB(first), 0.01)
            << "the first hit still sounds, let go, when the second comes";
        EXPECT_NEAR(dB(rmsOf(second, MeasureFrom, MeasureTo)), dB(c.gain * first), 0.01);
    }
}

} // namespace
