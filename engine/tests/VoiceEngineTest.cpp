// The voice inside the whole drum engine, heard at the host's channels: a
// drum model on the first pad sounds on the first stereo pair alone and
// frees its voice when it has finished; a 1 kHz sample layer sounds at
// 1 kHz, at levels that follow "Main Vol." and the velocity.

#include "Source/Synth/PolyNoteTable_c.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using enginetest::EngineRig;
using G = VandrelGloIns_c;

namespace {

constexpr double Pi = 3.141592653589793;
// Cleared host channels carry the engine's silence dither of 1e-7.
constexpr float QuietFloor = 1.0001e-7f;

struct Heard {
    std::vector<std::vector<float>> channels;
};

// Renders `blocks` host blocks and keeps every channel.
Heard listen(EngineRig& rig, int blocks) {
    Heard h;
    h.channels.resize(static_cast<size_t>(rig.channelCount));
    for (int b = 0; b < blocks; ++b) {
        rig.render();
        for (int c = 0; c < rig.channelCount; ++c) {
            const auto& ch = rig.channels[static_cast<size_t>(c)];
            h.channels[static_cast<size_t>(c)].insert(h.channels[static_cast<size_t>(c)].end(), ch.begin(),
                                                      ch.begin() + EngineRig::Block);
        }
    }
    return h;
}

bool padSounds(Vandrel_c& engine, int pad) {
    int note = -1;
    return engine.getNoteTable()->getFirstActiveNote(pad, &note) >= 0;
}

TEST(VoiceEngineTest, KickOnTheFirstPadSoundsOnTheFirstPairAloneAndFreesItsVoice) {
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    engine.getInsSet().setParaVal(0, G::pGen0Type, G::GenKick2);
    engine.getChannel(0).noteOn(NoteC_c(35, 127, 0));
    ASSERT_TRUE(padSounds(engine, 0));
    const Heard h = listen(rig, 40);
    for (int c = 0; c < rig.channelCount; ++c) {
        const auto& ch = h.channels[static_cast<size_t>(c)];
        const float peak = qdvtest::peakOf(ch, 0, static_cast<int64_t>(ch.size()));
        if (c < 2)
            EXPECT_GT(peak, 0.1f) << "channel " << c;
        else
            EXPECT_LE(peak, QuietFloor) << "channel " << c;
    }
    int blocks = 0;
    while (padSounds(engine, 0) && blocks < 2000) {
        rig.render();
        ++blocks;
    }
    EXPECT_FALSE(padSounds(engine, 0)) << "the voice is free once the kick has finished";
}

TEST(VoiceEngineTest, AChokedTomEndsWithinItsFadeAndThePoolEmpties) {
    // "Choke" me: the pad's second note fades the first, which is still in
    // its 0.3 ms attack when the note comes in the same block.
    constexpr int ChokeMe = 1;
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    engine.getInsSet().setParaVal(0, G::pGen0Type, G::GenTom);
    engine.getSynGloIns().getParaSet()->setParaVal(0, SynGloIns_c::pChoke, ChokeMe);
    rig.noteOn(0, 35, 100, 0);
    rig.noteOn(0, 35, 100, 4);
    // The fade takes 5 ms (220 frames): the first voice ends inside the
    // block.
    rig.render();
    EXPECT_EQ(engine.getNoteTable()->getInUse(), 1);
    // The second tom ends by itself: its attack reaches full level in 14
    // steps of 1 / 13.23, and the 0.5 s decay runs from there.
    int blocks = 1;
    while (engine.getNoteTable()->getInUse() > 0 && blocks < 1000) {
        rig.render();
        ++blocks;
    }
    EXPECT_EQ(engine.getNoteTable()->getInUse(), 0);
    const double end = 14.0 + 0.5 * EngineRig::Rate;
    EXPECT_NEAR(blocks * EngineRig::Block, end, EngineRig::Block);
}

TEST(VoiceEngineTest, ASelfOscillatingFilterHoldsItsVoiceTenSecondsAfterTheKickThenFadesAndFreesIt) {
    // "LP2+" at resonance 1: its damping falls below zero (-0.0197) and the
    // filter rings on at full level with no input.
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    engine.getInsSet().setParaVal(0, G::pGen0Type, G::GenKick2);
    engine.getInsSet().setParaVal(0, G::pFilOn, 1);
    FilterSV3_c& filter = engine.getVandrelVoice(0).filter;
    filter.setParaVal(0, FilterSV3_c::ParaType, FilterSV3_c::TypeLP2Plus);
    filter.setParaVal(0, FilterSV3_c::ParaResonance, 100);
    rig.noteOn(0, 35, 100);
    // "Kick 2" ends after its 180 ms decay; the ring may hold the voice for
    // ten seconds more, then fades over 32 control steps (256 frames).
    const double kickEnd = 0.180 * EngineRig::Rate;
    const double expectedEnd = kickEnd + VandrelTone_c::RingLimitSeconds * EngineRig::Rate + 256.0;
    std::vector<float> levels;  // peak of every block
    int blocks = 0;
    for (; blocks < 5000 && (blocks == 0 || engine.getNoteTable()->getInUse() > 0); ++blocks) {
        rig.render();
        levels.push_back(std::max(rig.peak(0), rig.peak(1)));
    }
    EXPECT_EQ(engine.getNoteTable()->getInUse(), 0) << "the pool is empty again";
    EXPECT_NEAR(blocks * EngineRig::Block, expectedEnd, 2.0 * EngineRig::Block);
    // Ringing at one level half way through and just before the fade,
    // silent in its last block.
    const float middle = levels[static_cast<size_t>(blocks / 2)];
    EXPECT_GT(middle, 0.05f);
    EXPECT_NEAR(levels[static_cast<size_t>(blocks - 4)], middle, 0.1f * middle);
    EXPECT_LT(levels.back(), 0.001f);
}

TEST(VoiceEngineTest, OneKilohertzLayerFollowsMainVolAndVelocity) {
    qdvtest::TempDir dir;
    const std::string path = dir.file("tone.wav");
    sampletest::writeWav(path, 44100, 1, 44100, [](int, int i) { return 0.5 * std::sin(2.0 * Pi * 1000.0 * i / 44100.0); });
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    engine.getSampleMemory().setParaPath(1, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                         Tool::Disk::Path_c(path.c_str()));
    ASSERT_NE(engine.getSampleMemory().getSample(1, 0), nullptr);
    engine.getInsSet().setParaVal(1, G::pHumanOnOff, 0);

    // Level and pitch of one note on the first pair, after its first 0.1 s.
    struct Level {
        double left;
        double right;
        double frequency;
    };
    auto play = [&](int mainVol, int velocity) {
        engine.getInsSet().setParaVal(1, G::pMainVol, mainVol);
        engine.getChannel(1).noteOn(NoteC_c(36, velocity, 0));
        const Heard h = listen(rig, 60);
        engine.hardNoteOff(1);
        listen(rig, 2);
        const auto& l = h.channels[0];
        const auto& r = h.channels[1];
        const auto n = static_cast<int64_t>(l.size());
        return Level{qdvtest::peakOf(l, 4410, n), qdvtest::peakOf(r, 4410, n), qdvtest::frequencyOf(l, 4410, n, 44100.0)};
    };
    const Level base = play(-15, 127);
    EXPECT_NEAR(base.frequency, 1000.0, 1.0);
    EXPECT_GT(base.left, 0.1);
    EXPECT_NEAR(base.right, base.left, 1e-4 * base.left) << "centre pan: both sides alike";

    // "Main Vol." 6 dB down halves the level.
    const Level quieter = play(-45, 127);
    EXPECT_NEAR(quieter.left / base.left, 0.5, 0.005);
    EXPECT_NEAR(quieter.frequency, 1000.0, 1.0);

    // Velocity 64 scales the level by (1 + (2v - 1)) / 2 = v, with v the
    // curved velocity of the engine's velocity curve.
    const double k = engine.getSynGlo().getPara01(0, SynGlo_c::pVelCurve);
    const double v = k * std::exp((64 - 127) * 0.05) + (1.0 - k) * 64.0 / 127.0;
    const Level softer = play(-15, 64);
    EXPECT_NEAR(softer.left / base.left, v, 0.005);
}

} // namespace
