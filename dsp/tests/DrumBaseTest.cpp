// The generator base (unison, kernels, render flag) and the drum model base
// (pitch factor, note start, quick fade) with the shared building blocks.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"
#include "dsp/Generator_c.h"
#include "dsp/tests/DrumTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr int TestId = ('T' << 24) | ('G' << 16) | ('E' << 8) | 'N';

// Records which kernel ran with which unison factor.
class KernelGenerator : public Generator_c {
public:
    explicit KernelGenerator(bool flag) : Generator_c(flag) {}
    struct Call {
        char kernel;
        int voice;
        float factor;
    };
    bool renderNX(int, int voice) override { return record('N', voice); }
    bool renderXF(int, int voice) override { return record('F', voice); }
    bool renderXA(int, int voice) override { return record('A', voice); }
    bool record(char k, int voice) {
        calls.push_back({k, voice, unisonPitchFactor});
        return result;
    }
    std::vector<Call> calls;
    bool result = true;
};

TEST(GeneratorTest, UnisonSpreadChoosesOneOrSeveralVoicesWithTheirFactors) {
    struct Case {
        float spread;
        int voices;
        std::vector<float> factors;
    };
    const float s = 0.5f;
    const Case cases[] = {
        {0.0f, 5, {1.0f}},
        {0.001f, 5, {1.0f}},
        {s, 3, {1.0f, 1.0f + 0.0011f * s, 1.0f - 0.00117f * s}},
        {s, 5, {1.0f, 1.0f + 0.0011f * s, 1.0f - 0.00117f * s, 1.0f - 0.00056f * s, 1.0f + 0.0006f * s}},
    };
    for (const Case& c : cases) {
        KernelGenerator g(true);
        g.setUnisonSpread(c.spread);
        g.setUnisonVoiceCount(c.voices);
        EXPECT_TRUE(g.render(16));
        ASSERT_EQ(g.calls.size(), c.factors.size()) << "spread " << c.spread;
        for (size_t i = 0; i < c.factors.size(); ++i) {
            EXPECT_EQ(g.calls[i].voice, static_cast<int>(i));
            EXPECT_FLOAT_EQ(g.calls[i].factor, c.factors[i]);
        }
        EXPECT_FLOAT_EQ(g.getUnisonPitchFactor(), 1.0f) << "the factor is 1 again after the block";
    }
}

TEST(GeneratorTest, ModeChoosesTheKernelAndTheRenderFlagMasksTheResult) {
    struct Case {
        int mode;
        bool flag;
        char kernel; // 0: none runs
        bool result;
    };
    const Case cases[] = {
        {0, true, 'N', true}, {1, true, 'F', true}, {2, true, 'A', true}, {3, true, 0, false}, {0, false, 'N', false},
    };
    for (const Case& c : cases) {
        KernelGenerator g(c.flag);
        g.setXModModeIn(static_cast<XModMode_t>(c.mode));
        EXPECT_EQ(g.render(8), c.result) << "mode " << c.mode;
        if (c.kernel == 0) {
            EXPECT_TRUE(g.calls.empty());
        } else {
            ASSERT_EQ(g.calls.size(), 1u);
            EXPECT_EQ(g.calls[0].kernel, c.kernel);
        }
    }
    // The base's own kernels render nothing.
    Generator_c plain(true);
    EXPECT_FALSE(plain.renderOne(8, 0));
    EXPECT_FALSE(plain.render(8));
}

TEST(GeneratorTest, ClearFlagClearsOneBitPerFrameOfTheVoice) {
    unsigned int bits0[4], bits1[4];
    unsigned int* table[] = {bits0, bits1};
    for (int frames : {1, 8, 9, 64, 100}) {
        std::fill(std::begin(bits0), std::end(bits0), 0xFFFFFFFFu);
        std::fill(std::begin(bits1), std::end(bits1), 0xFFFFFFFFu);
        KernelGenerator g(true);
        // Here `create` gets no engine, only the per-voice bit tables; voice 1 is `bits1` and
        // voice 0 is `bits0`.
        g.create(static_cast<Synth*>(nullptr), table);
        g.setClearBitTable(true);
        g.renderOne(frames, 1);
        // The check reads bytes, so counting cleared bytes does not depend on byte order. Each
        // voice has 16 bytes, and `(frames - 1) / 8 + 1` of them clear: 1 frame gives 1 byte, 9
        // give 2, 64 give 8 and 100 give 13.
        const auto* bytes = reinterpret_cast<const unsigned char*>(bits1);
        const int cleared = (frames - 1) / 8 + 1;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(bytes[i], i < cleared ? 0 : 0xFF) << frames << " frames, byte " << i;
        EXPECT_EQ(bits0[0], 0xFFFFFFFFu) << "another voice's bits stay";
    }
}

// A drum model with a linear envelope that the quick fade drives.
class LinearDrum : public ADrumBase_c {
public:
    // The base gets the addresses of `step` and `level`. The quick-fade test shows `quickFadeOut`
    // rewriting `step` from the current `level` through them.
    LinearDrum() : ADrumBase_c(&step, &level, nullptr, nullptr) {}
    using ADrumBase_c::prepProc;
    int getChunkId() override { return TestId; }
    // The set may be shared by several models, so the single "Version" parameter is defined only
    // when nobody has defined it yet. It is then spread over all `sets` instruments.
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        createParaSet(shared, sets, 1);
        if (!paraSet->getParaDefined()) {
            paraSet->getParaPtr(0)[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
            paraSet->spreadPara();
        }
    }
    // The base handles the note start, then a linear fall begins: level 1 with step
    // -1/`sampleRate` reaches 0 after `sampleRate` frames. The sample rate must therefore be set
    // before the first note.
    void prepProc(int instrument, const Note_c& n, bool flag) override {
        ADrumBase_c::prepProc(instrument, n, flag);
        level = 1.0f;
        step = -1.0f / sampleRate; // one second
    }
    // Returns true when there is nothing left to do: when the scope is not entered, when the model
    // is not sounding, or when the level reached 0 within this block.
    bool render(int frames) override {
        RenderScope_c scope(*this);
        if (!scope.entered() || !sounding)
            return true;
        // `renderFrames` calls the lambda once per frame, and the lambda runs one `controlTick`
        // per call. The value before the step is the one written, so the first frame is exactly 1.
        renderFrames(frames, [this] {
            controlTick();
            const float y = level;
            level += step;
            // Clamps at zero so the last frames never go negative, and ends the note in the same
            // frame.
            if (level <= 0.0f) {
                level = 0.0f;
                sounding = false;
            }
            return y;
        });
        return !sounding;
    }
    float level = 0.0f;
    float step = 0.0f;
};

class DrumBaseTest : public ::testing::Test {
protected:
    // The parameter set must exist before any note starts, because a model without a row starts no
    // note (see `NoteStartResetsCounterAndSoundingOnlyWithARow`).
    DrumBaseTest() {
        drum.getParaSetPtr(&shared, 4);
        drum.setSampleRate(44100.0f);
        drum.setOutBufFixed(out.get(), nullptr);
    }
    ParaSet_c* shared = nullptr;
    LinearDrum drum;
    drumtest::MonoOut out;
};

// The factor is 2^(4v) with v clamped to [-1, 1]. For example, v = 0.25 gives 2, v = 1 gives 16,
// and v = -3 clamps to -1 and gives 1/16.
TEST_F(DrumBaseTest, PitchModulationGivesFourOctavesEitherWay) {
    struct Case {
        float v;
        float factor;
    };
    const Case cases[] = {{-3.0f, 1.0f / 16}, {-1.0f, 1.0f / 16}, {0.0f, 1.0f}, {0.25f, 2.0f},
                          {0.5f, 4.0f},       {1.0f, 16.0f},      {2.0f, 16.0f}};
    float mod = 0.0f;
    drum.create(&mod);
    for (const Case& c : cases) {
        mod = c.v;
        drum.modulateOTO();
        EXPECT_FLOAT_EQ(drum.getPitchFactor(), c.factor) << "v = " << c.v;
    }
}

// `create(nullptr)` leaves the earlier input bound, so 0.5 still gives 2^(4 × 0.5) = 4.
TEST_F(DrumBaseTest, NullInputKeepsTheEarlierBinding) {
    float mod = 0.5f;
    drum.create(&mod);
    drum.create(static_cast<float*>(nullptr));
    drum.modulateOTO();
    EXPECT_FLOAT_EQ(drum.getPitchFactor(), 4.0f);
}

// The frame counter sums the frames rendered since the note start (two blocks of 50 give 100), and
// a new note on any instrument resets it.
TEST_F(DrumBaseTest, NoteStartResetsCounterAndSoundingOnlyWithARow) {
    drum.prepProc(2, Note_c(60, 100), false);
    EXPECT_TRUE(drum.isSounding());
    drumtest::renderGenerator(drum, out, 100, 50, false);
    EXPECT_EQ(drum.getFrameCounter(), 100u);
    drum.prepProc(1, Note_c(60, 100), false);
    EXPECT_EQ(drum.getFrameCounter(), 0u);

    LinearDrum rowless; // no parameter set: no row, no note start
    rowless.setSampleRate(44100.0f);
    rowless.prepProc(0, Note_c(60, 100), false);
    EXPECT_FALSE(rowless.isSounding());
}

// After 22050 frames the level has fallen by 22050/44100 = 0.5. The fade step is level × 200 /
// rate, so the remaining 0.5 takes 44100/200 = 220.5 frames. In blocks of 32 the fade ends inside
// the block 192..224, so `finishedAfter` is 224.
TEST_F(DrumBaseTest, QuickFadeReachesSilenceInFiveMilliseconds) {
    drum.prepProc(0, Note_c(60, 100), false);
    drumtest::renderGenerator(drum, out, 22050, 64, false); // level 0.5
    const float level = drum.level;
    ASSERT_NEAR(level, 0.5f, 1e-3f);
    drum.quickFadeOut();
    EXPECT_FLOAT_EQ(drum.step, -level * 200.0f / 44100.0f);
    const auto r = drumtest::renderGenerator(drum, out, 2000, 32);
    // 5 ms at 44.1 kHz is 220.5 frames; the fade ends in that block.
    EXPECT_NEAR(static_cast<double>(r.lastSound()), 220.5, 1.0);
    EXPECT_EQ(r.finishedAfter, 224);
}

// The buffer is filled with 0.25 first. The model's first frame is level 1, so 1.25 shows it mixes
// into the buffer. After `setInactive`, `render` reports finished and the freshly prepared slot
// stays 0.
TEST_F(DrumBaseTest, RenderAddsToTheBufferAndAnInactiveModelRendersNothing) {
    drum.prepProc(0, Note_c(60, 100), false);
    out.get()->prepCycle(16);
    float* p = nullptr;
    ASSERT_TRUE(out.get()->wantWriteMono(&p, false));
    for (int i = 0; i < 16; ++i)
        p[i] = 0.25f;
    out.get()->doneWriteMono();
    drum.render(16);
    EXPECT_FLOAT_EQ(out.get()->getSlot(0)[0], 1.25f) << "adds, never replaces";

    drum.setInactive();
    out.get()->prepCycle(16);
    EXPECT_TRUE(drum.render(16));
    EXPECT_FLOAT_EQ(out.get()->getSlot(0)[0], 0.0f);
}

// ---------------------------------------------------------------------------
// Building blocks

TEST(DrumBlocksTest, NoiseIsZeroMeanFullRangeAndRepeatsFromItsSeed) {
    // Two generators with the same seed must produce identical streams, sample for sample.
    drum::Noise_c a, b;
    a.seed(22222);
    b.seed(22222);
    double sum = 0.0, squares = 0.0;
    float lo = 1.0f, hi = -1.0f;
    constexpr int N = 100000;
    for (int i = 0; i < N; ++i) {
        const float x = a.next();
        ASSERT_EQ(x, b.next());
        sum += x;
        squares += static_cast<double>(x) * x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_NEAR(sum / N, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(squares / N), 1.0 / std::sqrt(3.0), 0.01) << "uniform over [-1, 1]";
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, -0.999f);
    EXPECT_GT(hi, 0.999f);
}

// The noise on a clock of its own: read at the clock's rate it is the
// noise drawn; read at another rate, the same noise in time: each frame
// lies on the cubic Hermite curve through the draws around its moment,
// with the slopes of their neighbours.
TEST(DrumBlocksTest, ClockedNoiseIsTheSameNoiseInTimeAtEveryRate) {
    // `draws` holds N + 3 values because the Hermite check looks up to `k + 2` ahead of the last
    // frame.
    constexpr uint32_t Seed = 22222;
    constexpr int N = 1000;
    std::vector<float> draws(N + 3);
    drum::Noise_c plain;
    plain.seed(Seed);
    for (float& d : draws)
        d = plain.next();
    drum::ClockedNoise_c same;
    // A step of 1.0 reads exactly one draw per frame, so the output must match the plain noise bit
    // for bit.
    same.start(Seed, 1.0);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(same.next(), draws[size_t(i)]) << i;
    // Draw k, and nothing before the first.
    auto at = [&draws](long k) { return k < 0 ? 0.0 : static_cast<double>(draws[static_cast<size_t>(k)]); };
    for (double step : {44100.0 / 32000.0, 44100.0 / 48000.0, 0.5}) {
        drum::ClockedNoise_c read;
        read.start(Seed, step);
        // Each frame sits at time `t = i × step` between draws `k` and `k + 1`. For example, with
        // step 0.5 frame 3 has t = 1.5, k = 1 and f = 0.5. The slopes are half the difference of
        // the two neighbouring draws.
        for (int i = 0; static_cast<double>(i) * step < N; ++i) {
            const double t = static_cast<double>(i) * step;
            const long k = static_cast<long>(t);
            const double f = t - static_cast<double>(k);
            const double m0 = (at(k + 1) - at(k - 1)) / 2.0, m1 = (at(k + 2) - at(k)) / 2.0;
            const double hermite = (2 * f * f * f - 3 * f * f + 1) * at(k) + (f * f * f - 2 * f * f + f) * m0 +
                                   (-2 * f * f * f + 3 * f * f) * at(k + 1) + (f * f * f - f * f) * m1;
            ASSERT_NEAR(read.next(), hermite, 1e-4) << "step " << step << ", frame " << i;
        }
    }
}

TEST(DrumBlocksTest, HalfWaveParabolaSoundsAtTheFrequencyItsIncrementNames) {
    for (float f : {55.0f, 440.0f, 3000.0f}) {
        const float rate = 48000.0f;
        drum::HalfWave_c osc;
        // The increment 2f/rate covers one half wave per unit of phase, and `sign` flips each
        // half. At 440 Hz and 48 kHz a half wave lasts about 54.5 frames, giving 880 sign changes
        // per second, which halves to 440.
        osc.start(0.0f, 2.0f * f / rate);
        int crossings = 0;
        float last = 0.0f;
        const int n = 48000;
        double sumSquares = 0.0;
        for (int i = 0; i < n; ++i) {
            const float y = osc.sign * drum::parabola(osc.phase);
            if ((y < 0.0f) != (last < 0.0f))
                ++crossings;
            last = y;
            sumSquares += static_cast<double>(y) * y;
            osc.step();
        }
        EXPECT_NEAR(crossings / 2.0, f, f * 0.01 + 1.0);
        // A sine-like wave: RMS near 1/sqrt(2) (the parabola's is sqrt(8/15)).
        EXPECT_NEAR(std::sqrt(sumSquares / n), std::sqrt(8.0 / 15.0), 0.01);
    }
}

TEST(DrumBlocksTest, WaveShapesAndShaper) {
    EXPECT_FLOAT_EQ(drum::parabola(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(drum::parabola(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(drum::parabola(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(drum::triangle(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(drum::triangle(0.75f), 0.5f);
    // The shaper factor is 1 at 0 and stops at 100 for large inputs, as 999 shows.
    EXPECT_FLOAT_EQ(drum::shaperFactor(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(drum::shaperFactor(999.0f), 100.0f);
    EXPECT_NEAR(drum::shaperFactor(80.0f), 1.635f, 0.001f);
    EXPECT_NEAR(drum::shaperFactor(160.0f), 3.539f, 0.001f);
}

TEST(DrumBlocksTest, PitchSweepFallsFromDepthTimesBaseToBaseAndDepthIsLimited) {
    drum::PitchSweep_c sweep;
    // Starts with base increment 0.01 and depth 8, so the first increment is 0.08. The test checks
    // that the increment never rises over 1000 advances, ends at the base, and stays there.
    sweep.start(0.01f, 8.0f, 1000, 0.5f);
    EXPECT_FLOAT_EQ(sweep.increment(), 0.08f);
    float last = sweep.increment();
    for (int i = 0; i < 1000; ++i) {
        sweep.advance();
        EXPECT_LE(sweep.increment(), last + 1e-7f);
        last = sweep.increment();
    }
    EXPECT_NEAR(sweep.increment(), 0.01f, 1e-5f);
    sweep.advance();
    EXPECT_NEAR(sweep.increment(), 0.01f, 1e-5f) << "the sweep stops after its frames";

    // The depth is capped so that depth × 120 stays at or below 0.45 × rate: 0.45 × 44100 / 120 =
    // 165.375, while 4 × 120 = 480 is left unchanged. `bodyDelayPhase` gives -(10 × 44100 / 1000)
    // = -441.
    EXPECT_FLOAT_EQ(drum::limitSweepDepth(std::pow(2.0f, 8.0f), 120.0f, 44100.0f), 165.375f);
    EXPECT_FLOAT_EQ(drum::limitSweepDepth(4.0f, 120.0f, 44100.0f), 4.0f);
    EXPECT_FLOAT_EQ(drum::bodyDelayPhase(10.0f, 44100.0f), -441.0f);
}

// 1000 draws reduced modulo 44444 must give more than 950 distinct values, and every draw must be
// non-negative.
TEST(DrumBlocksTest, NoteRandomVariesAndStaysNonNegative) {
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int r = drum::noteRandom();
        EXPECT_GE(r, 0);
        seen.insert(r % 44444);
    }
    EXPECT_GT(seen.size(), 950u);
}

} // namespace
