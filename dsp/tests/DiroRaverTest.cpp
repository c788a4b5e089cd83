// The Diro Raver: oscillator pitch and pitch modulation, the noise mix and
// noise levels, envelope timing and the end of the note, bounded output at
// full resonance, wrapped positions, two engines at different rates, and a
// render that allocates nothing.

#include "Source/Synth/tests/AllocCounter.h"
#include "dsp/tests/DiroRaverRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using diro::Rig;
using G = GenDrumSynth_c;

double rmsOfTable(const float* t, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += static_cast<double>(t[i]) * t[i];
    return std::sqrt(s / n);
}

// Magnitude of the component at `frequency` of out[from, to).
double componentAt(const std::vector<float>& out, double frequency, double rate, size_t from, size_t to) {
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double a = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        re += out[i] * std::cos(a);
        im += out[i] * std::sin(a);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(to - from);
}

// A long oscillator without noise.
void plainOscillator(Rig& r, int frequency, int waveform) {
    r.set(G::OscFreq, frequency);
    r.set(G::OscWaveform, waveform);
    r.set(G::OscDecayTime, 10000);
    r.set(G::MixNoise, 0);
}

TEST(DiroRaver, TheOscillatorSoundsAtOscFreq) {
    struct Case {
        int frequency;
        int waveform;
        float modulation;  // pitch stream, units of 48 semitones
        double factor;
    };
    const Case cases[] = {{50, 0, 0.0f, 1.0},    {100, 0, 0.0f, 1.0},   {440, 1, 0.0f, 1.0}, {1000, 0, 0.0f, 1.0},
                          {5000, 1, 0.0f, 1.0},  {12000, 0, 0.0f, 1.0}, {440, 0, 0.25f, 2.0},
                          {1000, 1, -0.25f, 0.5}};
    for (const float rate : {44100.0f, 96000.0f})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz wave " << c.waveform << " mod " << c.modulation
                                            << " at " << rate);
            Rig r(rate);
            plainOscillator(r, c.frequency, c.waveform);
            r.setPitch(c.modulation);
            const auto n = static_cast<int64_t>(rate);
            const drumtest::Rendered out = r.play(n);
            const double expected = c.frequency * c.factor;
            EXPECT_NEAR(qdvtest::frequencyOf(out.out, n / 4, n, rate), expected, expected * 0.003 + 1.0);
        }
}

TEST(DiroRaver, ThePitchEnvelopeFallsToTheOscillatorFrequency) {
    // +96 semitones: the pitch starts 8 octaves up (two units) and falls to
    // "Osc Freq" over the pitch decay; the first control tick has taken one
    // step down, just below 32 table steps.
    Rig r(44100.0f);
    plainOscillator(r, 40, 0);
    r.set(G::OscPitchEnvAmount, 960);
    r.set(G::OscPitchEnvDecay, 1000);  // 0.1 s
    r.start();
    r.run(8);
    EXPECT_EQ(r.gen.getTableStep(), 31);
    r.run(2205);
    const drumtest::Rendered late = r.run(44100);
    EXPECT_EQ(r.gen.getTableStep(), 0);
    EXPECT_NEAR(qdvtest::frequencyOf(late.out, 22050, 44100, 44100.0), 40.0, 1.0);
}

TEST(DiroRaver, ThePitchFallsFromItsDepthAlongTheEnvelope) {
    // "Osc Pitch Env Amount" a semitones is x = a / 48 units at the start,
    // falling linearly to 0 over "Osc Pitch Env Decay" in steps of a control
    // tick (the first taken before the first frame); the oscillator runs at
    // "Osc Freq" x Q(x)^4, Q(y) = 1 + 0.695218770961068 y + 0.248073286077717
    // y^2 + 0.0536260700787678 y^3.
    auto q4 = [](double y) {
        const double q = 1.0 + 0.695218770961068 * y + 0.248073286077717 * y * y + 0.0536260700787678 * y * y * y;
        return q * q * q * q;
    };
    for (const float rate : {44100.0f, 96000.0f})
        for (const int amount : {120, 240, -120}) {
            Rig r(rate);
            plainOscillator(r, 200, 0);
            r.set(G::OscPitchEnvAmount, amount);
            r.set(G::OscPitchEnvDecay, 1000);  // 0.1 s
            const drumtest::Rendered out = r.play(static_cast<int64_t>(0.12 * rate));
            const double units = amount / 10.0 / 48.0;
            for (const double ms : {5.0, 20.0, 50.0, 80.0, 110.0}) {
                double mid = 0.0;
                const double measured = drumtest::frequencyAround(out.out, ms * 0.001 * rate, rate, &mid);
                const double fallen = std::min(1.0, (std::floor(mid / 8.0) + 1.0) * 8.0 / (0.1 * rate));
                const double expected = 200.0 * q4(units * (1.0 - fallen));
                EXPECT_NEAR(measured, expected, expected * 0.02) << amount << " at " << ms << " ms, " << rate;
            }
        }
}

TEST(DiroRaver, MixNoiseChoosesBetweenOscillatorAndNoise) {
    constexpr float Rate = 44100.0f;
    // Mix 0: the oscillator at full gain, nothing of the noise.
    Rig osc(Rate);
    plainOscillator(osc, 1000, 0);
    osc.set(G::NoiseFilterCutoff, 22000);
    const drumtest::Rendered a = osc.play(4410);
    EXPECT_NEAR(componentAt(a.out, 1000.0, Rate, 441, 4410), 1.0, 0.01);
    EXPECT_NEAR(drumtest::rmsOf(a.out, 441, 4410), std::sqrt(0.5), 0.01);
    // Mix 1: only the noise, at 0.7 x its level 0.5, through a wide open
    // filter (cutoff 22000 makes both stages pass the input).
    Rig noise(Rate);
    plainOscillator(noise, 1000, 0);
    noise.set(G::MixNoise, 100);
    noise.set(G::NoiseFilterCutoff, 22000);
    noise.set(G::NoiseDecayTime, 10000);
    const drumtest::Rendered b = noise.play(44100);
    EXPECT_LT(componentAt(b.out, 1000.0, Rate, 441, 44100), 0.01);
    const double expected = rmsOfTable(G::noiseTable(), G::NoiseLength) * 0.5 * 0.7;
    EXPECT_NEAR(drumtest::rmsOf(b.out, 441, 4410), expected, expected * 0.06);
    EXPECT_FLOAT_EQ(noise.gen.getOscGain(), 0.0f);
    EXPECT_FLOAT_EQ(noise.gen.getNoiseGain(), 0.7f);
}

TEST(DiroRaver, NoiseLevelsFollowQForEveryInstrument) {
    struct Case {
        int q;
        float level;
    };
    const Case cases[] = {{0, 0.5f}, {100, 0.5f}, {101, 0.49f}, {120, 0.3f}, {150, 0.0f}};
    // Every instrument of an engine, also those beyond the first 51, takes
    // its level from its Q on its first note, with no edit before it.
    Rig r(44100.0f, nullptr, DrumSynthLevels_s::Instruments);
    const int instruments[] = {0, 50, 51, 300, 434};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int instrument = instruments[i];
        r.genSet->getParaPtr(instrument)[G::NoiseFilterQ].setVal(cases[i].q);
        r.start(instrument);
        EXPECT_NEAR(r.gen.getNoiseLevel(), cases[i].level, 1e-6f) << "instrument " << instrument;
        EXPECT_EQ(r.levels.storedQ[instrument].load(), static_cast<float>(cases[i].q));
        // A later change of Q is followed.
        r.genSet->getParaPtr(instrument)[G::NoiseFilterQ].setVal(120);
        r.start(instrument);
        EXPECT_NEAR(r.gen.getNoiseLevel(), 0.3f, 1e-6f) << "instrument " << instrument;
    }
    // A fresh cache holds no Q any parameter can take.
    DrumSynthLevels_s fresh;
    for (const int instrument : instruments)
        EXPECT_LT(fresh.storedQ[instrument].load(), 0.0f);
    for (const Case& c : cases)
        EXPECT_NEAR(G::noiseLevelFor(static_cast<float>(c.q)), c.level, 1e-6f);
}

TEST(DiroRaver, NoiseAtQ150IsSilentNoiseAtTheFilterInput) {
    for (const int q : {120, 150}) {
        Rig r(44100.0f);
        r.set(G::MixNoise, 100);
        r.set(G::NoiseFilterQ, q);
        r.start();
        r.run(256, 256);
        const std::vector<float> in(r.noise.getSlot(0), r.noise.getSlot(0) + 256);
        const double expected = rmsOfTable(G::noiseTable(), G::NoiseLength) * G::noiseLevelFor(static_cast<float>(q));
        EXPECT_NEAR(drumtest::rmsOf(in, 0, 256), expected, 0.25 * expected + 1e-9) << q;
    }
}

TEST(DiroRaver, TheNoteEndsWhenBothEnvelopesHaveEnded) {
    constexpr float Rate = 44100.0f;
    struct Case {
        int oscDecayMs;
        int noiseDecayMs;
        int noiseAttackMs;
        int oscDelay;  // 4 decimals
    };
    const Case cases[] = {{100, 500, 0, 0}, {500, 100, 0, 0}, {200, 200, 100, 0}, {50, 50, 0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oscDecayMs << " / " << c.noiseDecayMs);
        Rig r(Rate);
        r.set(G::MixNoise, 50);
        r.set(G::OscDecayTime, c.oscDecayMs);
        r.set(G::NoiseDecayTime, c.noiseDecayMs);
        r.set(G::NoiseAttackTime, c.noiseAttackMs);
        r.set(G::OscDelayTime, c.oscDelay);
        r.start();
        const drumtest::Rendered out = r.run(2 * 44100, 64, true);
        // Delay, attack and decay in control ticks of 8 frames, each at
        // least one tick.
        auto ticks = [](double seconds) { return std::max(1, static_cast<int>(seconds * Rate / 8.0)); };
        const int oscEnd = ticks(c.oscDelay * 0.0001) + 1 + ticks(c.oscDecayMs * 0.001);
        const int noiseEnd = 1 + ticks(c.noiseAttackMs * 0.001) + ticks(c.noiseDecayMs * 0.001);
        const int64_t expected = 8 * static_cast<int64_t>(std::max(oscEnd, noiseEnd));
        ASSERT_GT(out.finishedAfter, 0);
        EXPECT_GE(out.finishedAfter, expected);
        EXPECT_LE(out.finishedAfter, expected + 64 + 8);
        // Silent once both have ended.
        drumtest::Rendered after = r.run(1024);
        EXPECT_LT(drumtest::peakOf(after.out), 1e-3f);
    }
}

TEST(DiroRaver, AQuickFadeEndsTheNoteWithinMilliseconds) {
    // A voice taken for another note fades both envelopes out in about 5 ms
    // (27 control ticks at 44.1 kHz), whatever phase they were in.
    for (const int noiseDelay : {0, 1000}) {
        Rig r(44100.0f);
        r.set(G::MixNoise, 50);
        r.set(G::OscDecayTime, 5000);
        r.set(G::NoiseDecayTime, 5000);
        r.set(G::NoiseDelayTime, noiseDelay);
        r.start();
        r.run(2048);
        r.gen.quickFadeOut();
        const drumtest::Rendered out = r.run(4410, 64, true);
        ASSERT_GT(out.finishedAfter, 0) << noiseDelay;
        EXPECT_LE(out.finishedAfter, 8 * 28 + 64) << noiseDelay;
    }
}

TEST(DiroRaver, TheOscillatorWaitsForItsDelay) {
    Rig r(44100.0f);
    plainOscillator(r, 1000, 0);
    r.set(G::OscDelayTime, 1000);  // 0.1 s
    const drumtest::Rendered out = r.play(8820);
    EXPECT_LT(drumtest::peakOf(std::vector<float>(out.out.begin(), out.out.begin() + 4400)), 1e-6f);
    EXPECT_GT(drumtest::peakOf(std::vector<float>(out.out.begin() + 4500, out.out.end())), 0.9f);
}

TEST(DiroRaver, EnvelopeRowsTakeTheGeneratorsSettings) {
    Rig r(44100.0f);
    r.set(G::OscDelayTime, 15);  // 0.0015 s becomes 0.001 s
    r.set(G::NoiseFilterQ, 130);
    r.set(G::NoiseDecayCurve, 195);
    r.set(G::NoiseFilterType, 4);
    EXPECT_EQ(r.oscEnv.getParaVal(0, EnvDAD_c::ParaDelay), 1);
    EXPECT_EQ(r.filter.getParaVal(0, FilterXM_c::ParaResonance), 100);
    EXPECT_EQ(r.filter.getParaVal(0, FilterXM_c::ParaType), 4);
    EXPECT_EQ(r.noiseEnv.getParaVal(0, EnvDAD_c::ParaVelocityScale), 100);
    // An infinite noise decay keeps the note going; makeSure takes the
    // infinite meaning away.
    Parameter_c* decay = r.noiseEnv.getParaPtr(1, EnvDAD_c::ParaDecay);
    decay->setVal(EnvDAD_c::InfiniteDecay);
    EXPECT_TRUE(decay->getInfinite());
    r.start(1);
    EXPECT_LT(r.run(44100, 64, true).finishedAfter, 0);
    r.gen.makeSure(1);
    EXPECT_EQ(decay->getVal(), EnvDAD_c::LongestDecay);
    EXPECT_FALSE(decay->getInfinite());
    EXPECT_EQ(r.oscEnv.getParaVal(1, EnvDAD_c::ParaVelocityScale), 20);
    EXPECT_EQ(r.noiseEnv.getParaVal(1, EnvDAD_c::ParaPitchScale), 20);
    EXPECT_EQ(r.oscEnv.getParaVal(1, EnvDAD_c::ParaAttack), 0);
}

TEST(DiroRaver, FullResonanceStaysBounded) {
    for (const int type : {1, 2, 3, 4, 5, 6})
        for (const int cutoff : {25, 1000, 8000, 22000}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " cutoff " << cutoff);
            Rig r(44100.0f);
            r.set(G::MixNoise, 100);
            r.set(G::NoiseFilterType, type);
            r.set(G::NoiseFilterCutoff, cutoff);
            r.set(G::NoiseFilterQ, 100);
            r.set(G::NoiseDecayTime, 10000);
            const drumtest::Rendered out = r.play(44100);
            EXPECT_TRUE(drumtest::wellFormed(out.out, 0.7f * 16.0f));
            // Wide open, both stages pass the input and the band-pass types
            // have nothing left between them.
            const bool bandPass = type == 5 || type == 6;
            if (!(bandPass && cutoff == 22000)) {
                EXPECT_GT(drumtest::rmsOf(out.out, 0, out.out.size()), 1e-4) << "every type sounds";
            }
        }
}

TEST(DiroRaver, PositionsStayWithinTheirTablesAtTheHighestPitch) {
    // The highest oscillator pitch, pushed further by the pitch oscillator:
    // one table length per frame. Unwrapped, the position would pass 2^31
    // within a minute.
    for (const int pitchWave : {0, 3}) {
        Rig r(44100.0f);
        plainOscillator(r, 20000, 2);
        r.set(G::OscPitchmodWaveform, pitchWave);
        r.set(G::OscPitchOscFreq, 440000);
        r.set(G::OscPitchOscAmount, 960);
        r.set(G::Phase, 100);
        r.start();
        for (int second = 0; second < 3; ++second) {
            const drumtest::Rendered out = r.run(44100, 256);
            ASSERT_TRUE(drumtest::wellFormed(out.out, 1.01f));
            EXPECT_GE(r.gen.getOscPosition(), 0.0);
            EXPECT_LT(r.gen.getOscPosition(), 1024.0);
            EXPECT_GE(r.gen.getPitchOscPosition(), 0.0);
            EXPECT_LT(r.gen.getPitchOscPosition(), pitchWave == 3 ? 2048.0 : 1024.0);
        }
    }
}

TEST(DiroRaver, TwoEnginesAtDifferentRatesBothSoundRight) {
    // Each engine owns its table store; voices of one engine share it.
    WaveROM3M_c low(4), high(4);
    low.setSampleRate(44100.0f);
    low.create(true);
    high.setSampleRate(96000.0f);
    high.create(true);
    Rig a(44100.0f, &low), b(44100.0f, &low), c(96000.0f, &high);
    for (Rig* r : {&a, &b, &c})
        plainOscillator(*r, 3000, 2);
    const drumtest::Rendered ra = a.play(44100);
    const drumtest::Rendered rb = b.play(44100);
    const drumtest::Rendered rc = c.play(96000);
    EXPECT_EQ(ra.out, rb.out);
    // The saw's harmonics reach 0.475 x rate at each rate, not beyond: at
    // 44.1 kHz harmonic 6 (18 kHz) sounds, and at 96 kHz harmonic 15 (45 kHz)
    // does; nothing sounds between the limit and half the rate.
    EXPECT_GT(componentAt(ra.out, 18000.0, 44100.0, 4410, 44100), 0.02);
    EXPECT_LT(componentAt(ra.out, 21000.0, 44100.0, 4410, 44100), 1e-3);
    EXPECT_GT(componentAt(rc.out, 45000.0, 96000.0, 9600, 96000), 0.005);
    EXPECT_LT(componentAt(rc.out, 47000.0, 96000.0, 9600, 96000), 1e-3);
    EXPECT_NEAR(qdvtest::frequencyOf(rc.out, 9600, 96000, 96000.0), 3000.0, 15.0);
}

TEST(DiroRaver, NoteStartAndRenderAllocateNothing) {
    Rig r(44100.0f);
    r.set(G::MixNoise, 50);
    r.set(G::OscPitchmodWaveform, 3);
    alloccount::Watch watch;
    r.start();
    for (int i = 0; i < 100; ++i) {
        r.out.get()->prepCycle(256);
        r.gen.render(256);
    }
    EXPECT_EQ(watch.stop(), 0);
}

} // namespace
