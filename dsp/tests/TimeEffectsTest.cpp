// The time-based effects measured as sound: echo times and decay of the
// delay, the ping-pong timeline, the flanger's comb, the reverb's combs,
// decay and predelay, tempo-synced times, tails that end in silence, and
// memory that exists only while an effect is active and is never allocated
// in render.

#include "Source/Synth/Synth.h"
#include "Source/Synth/tests/AllocCounter.h"
#include "dsp/Delay2_c.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/TempoSync.h"
#include "dsp/tests/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

namespace {

// The frame counts below assume this rate; for example, 250 ms is 11025 frames and 10 ms is 441.
constexpr float Rate = 44100.0f;

// At least one frame is needed, since x[0] is written. A height of 0 gives a silent block for
// stepping an effect without input.
std::vector<float> impulse(int n, float height = 1.0f) {
    std::vector<float> x(n, 0.0f);
    x[0] = height;
    return x;
}

// A given seed always yields the same sequence, so a signal can be rebuilt or compared across
// runs.
std::vector<float> noise(int n, float amplitude, uint32_t seed = 777) {
    Noise g;
    g.state = seed;
    std::vector<float> x(n);
    for (float& v : x)
        v = amplitude * g.next();
    return x;
}

// Frames whose magnitude exceeds `floor`.
std::vector<int> peaksAbove(const std::vector<float>& y, float floor) {
    // Every frame over the floor is listed, not only local maxima, so an echo expected at one
    // index must occupy a single frame.
    std::vector<int> at;
    for (int i = 0; i < static_cast<int>(y.size()); ++i)
        if (std::fabs(y[i]) > floor)
            at.push_back(i);
    return at;
}

double peak(const std::vector<float>& y, size_t from, size_t to) {
    double m = 0.0;
    // The end is clamped to the vector's size. An empty range gives 0.
    for (size_t i = from; i < std::min(to, y.size()); ++i)
        m = std::max(m, static_cast<double>(std::fabs(y[i])));
    return m;
}

// Feeds `signal` through the tail rule (renderII) and keeps rendering
// `after` frames of an input nobody writes. Returns both output channels.
template <class Fx>
std::vector<std::vector<float>> throughTail(EffectRig<Fx>& rig, const std::vector<float>& signal, int after) {
    std::vector<std::vector<float>> y(2);
    // The tail frames follow the signal in whole Block steps, and the last step is shortened to
    // whatever remains.
    const int total = static_cast<int>(signal.size()) + after;
    for (int at = 0; at < total; at += EffectRig<Fx>::Block) {
        const int n = std::min(EffectRig<Fx>::Block, total - at);
        // Both buffers are prepared before the input is written each block, and the input is left
        // unwritten once the signal is used up.
        rig.in.prepCycle(n);
        rig.out.prepCycle(n);
        if (at < static_cast<int>(signal.size()))
            rig.in.writeMono(signal.data() + at, std::min(n, static_cast<int>(signal.size()) - at));
        rig.fx.renderII(n);
        for (int c = 0; c < 2; ++c) {
            // A mono output is read as channel 0 for both columns, so y always holds two columns
            // of equal length.
            const auto block = rig.out.channel(rig.out.hasStereo() ? c : 0, n);
            y[c].insert(y[c].end(), block.begin(), block.end());
        }
    }
    return y;
}

// Any NaN, infinity or subnormal in either channel fails the check.
bool allClean(const std::vector<std::vector<float>>& y) {
    for (const auto& c : y)
        for (float v : c)
            if (!isClean(v) && v != 0.0f)
                return false;
    return true;
}

// ---------------------------------------------------------------------------
// Delay

TEST(Delay, AnImpulseEchoesEveryDelayTimeAndDecaysByFeedPerPass) {
    ActiveRig<Delay2R_c> rig;
    // 250 ms at 44100 is 11025 frames. The first echo comes back at full wet (1.0), and each later
    // pass is scaled by the 0.5 feedback: 1, 0.5, 0.25, 0.125.
    rig.set(Delay2_c::ParaTime, 2500);   // 250.0 ms
    rig.set(Delay2_c::ParaFeed, 50);     // 0.50
    rig.set(Delay2_c::ParaWet, 100);     // 1.00
    const int d = 11025;
    ASSERT_DOUBLE_EQ(rig.fx.getDelaySamples(), d);
    const auto y = rig.run(impulse(4 * d + 100));
    for (int c = 0; c < 2; ++c) {
        EXPECT_FLOAT_EQ(y[c][0], 1.0f) << "the dry impulse";
        // The exact frame list shows that each echo lands on one frame only, with no spreading
        // into its neighbours.
        EXPECT_EQ(peaksAbove(y[c], 1e-3f), (std::vector<int>{0, d, 2 * d, 3 * d, 4 * d})) << c;
        for (int pass = 1; pass <= 4; ++pass)
            EXPECT_NEAR(y[c][pass * d], std::pow(0.5, pass - 1), 1e-4) << "pass " << pass;
    }
}

TEST(Delay, TheSendFormCrossfadesDryAndEcho) {
    ActiveRig<Delay2S_c> rig;
    rig.set(Delay2_c::ParaTime, 100);  // 10 ms: 441 samples
    rig.set(Delay2_c::ParaWet, 40);
    rig.set(Delay2_c::ParaFeed, 0);
    const auto y = rig.run(impulse(1000), {}, 0.7f);
    // With wet 0.4 the dry impulse comes out at 1 - 0.4 = 0.6, and the echo at 441 comes out at
    // 0.4. With feed 0 there is nothing after it.
    EXPECT_NEAR(y[0][0], 0.6, 1e-6) << "the dry part scaled by 1 - wet, the prior output replaced";
    EXPECT_NEAR(y[0][441], 0.4, 1e-4);
    EXPECT_NEAR(y[0][1], 0.0, 1e-6);
}

struct SyncCase {
    float rate;
    int division;       // value of the echo sync
    // Thousandths of the tap's swing: the deepest tap reaches delay x (1 + depth x 0.001).
    int depth;          // stored "ModDept"
    double bpm;
    double seconds;     // expected echo time
};

class DelaySync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(DelaySync, ASyncedEchoIsHalvedUntilItsDeepestTapFitsTheMemory) {
    const SyncCase c = GetParam();
    Tempo tempo(c.bpm);
    ActiveRig<Delay2R_c> rig(c.rate);
    rig.set(Delay2_c::ParaSync, 1);
    rig.set(Delay2_c::ParaTimeSync, c.division);
    rig.set(Delay2_c::ParaModDepth, c.depth);
    EXPECT_NEAR(rig.fx.echoSeconds(), c.seconds, 1e-9);
    EXPECT_NEAR(rig.fx.getDelaySamples(), c.seconds * c.rate, 1e-6);
    // Take 0.25 s at 44100: that is 11025 frames, and the deepest tap at depth 990 reaches 11025 x
    // 1.99 = 21940, which is under 32768. At 0.5 s it would reach 22050 x 1.99 = 43880, which does
    // not fit, so the time halves once more.
    EXPECT_LT(rig.fx.getDelaySamples() * (1.0 + c.depth * 0.001), rig.fx.getMemoryLength());
}

// Division 4 is 2 quarters, which at 60 bpm is 2 s. That is halved to 1 s (44100 frames, still
// over 32768) and then to 0.5 s. At 96000, 0.5 s is 48000 frames, which fits 65536.
INSTANTIATE_TEST_SUITE_P(Delay, DelaySync,
                         ::testing::Values(SyncCase{44100.0f, 4, 0, 60.0, 0.5},      // 2 s halved twice
                                           SyncCase{48000.0f, 4, 0, 60.0, 0.5},
                                           SyncCase{96000.0f, 4, 0, 60.0, 0.5},      // 65536 samples
                                           SyncCase{44100.0f, 7, 0, 120.0, 0.5},     // a quarter at 120
                                           SyncCase{44100.0f, 13, 0, 120.0, 0.125},  // a sixteenth
                                           SyncCase{44100.0f, 4, 990, 60.0, 0.25}));  // deep modulation

TEST(Delay, TheMemoryIsAPowerOfTwoOfTwoThirdsOfASecondAndMadeOnlyOnActivation) {
    // The length is the smallest power of two at or above two thirds of a second: 29400 and 32000
    // both give 32768, and 58800 gives 65536.
    for (const auto& [rate, length] : {std::pair{44100.0f, 32768}, {48000.0f, 32768}, {88200.0f, 65536}}) {
        EffectRig<Delay2R_c> rig(rate);
        EXPECT_EQ(rig.fx.getMemoryLength(), 0);
        EXPECT_FALSE(rig.fx.getFlagReady());
        rig.fx.setActive();
        EXPECT_EQ(rig.fx.getMemoryLength(), length) << rate;
        EXPECT_TRUE(rig.fx.getFlagReady());
        rig.fx.setInactive();
        EXPECT_EQ(rig.fx.getMemoryLength(), 0);
        EXPECT_FALSE(rig.fx.getFlagReady());
    }
    // At 11000 the memory stays empty even while active. The effect then writes nothing, not even
    // the dry impulse, so the whole output peaks at 0.
    ActiveRig<Delay2R_c> slow(11000.0f);
    EXPECT_EQ(slow.fx.getMemoryLength(), 0);
    EXPECT_FALSE(slow.fx.getFlagReady());
    const auto y = slow.run(impulse(300));
    EXPECT_EQ(peak(y[0], 0, 300), 0.0) << "not ready: nothing written";
}

TEST(Delay, ASampleRateChangeWhileActiveRebuildsTheMemory) {
    ActiveRig<Delay2R_c> rig;
    rig.fx.setSampleRate(96000.0f);
    EXPECT_EQ(rig.fx.getMemoryLength(), 65536);
    EXPECT_TRUE(rig.fx.getFlagReady());
    // The time is kept in seconds and converted again at the new rate, so the default 0.1 s
    // becomes 9600 frames.
    EXPECT_NEAR(rig.fx.getDelaySamples(), 0.1 * 96000.0, 1e-6);
}

TEST(Delay, DeepestModulationNeverReadsBeyondTheMemory) {
    // 680 ms with the deepest modulation: without the halving the left tap
    // would reach 1.99 x 29988 samples back, past the 32768 held, and hear
    // recent samples instead of old ones.
    ActiveRig<Delay2R_c> rig;
    rig.set(Delay2_c::ParaTime, 6800);
    rig.set(Delay2_c::ParaModDepth, 990);
    rig.set(Delay2_c::ParaModRate, 200);
    rig.set(Delay2_c::ParaFeed, 0);
    rig.set(Delay2_c::ParaWet, 100);
    const double d = rig.fx.getDelaySamples();
    // 680 ms is halved to 340 ms, which is 14994 frames. With depth 990 the tap reaches 1.99 x
    // 14994 = 29838 frames back, which is within 32768.
    EXPECT_NEAR(d, 0.34 * Rate, 1e-3);
    // On a ramp the interpolated tap tells exactly how far back it reads.
    const int length = rig.fx.getMemoryLength();
    constexpr double Slope = 1e-5;
    std::vector<float> x(4 * length);
    for (size_t t = 0; t < x.size(); ++t)
        x[t] = static_cast<float>(1.0 + Slope * static_cast<double>(t));
    const auto y = rig.run(x);
    for (int c = 0; c < 2; ++c) {
        double deepest = 0.0, previous = -1.0;
        // The check starts once a full memory has been written, so every tap reads ramp samples.
        // The output is the dry input plus wet, and wet equals 1 + Slope x (t - back); solving
        // that gives how far back the tap read.
        for (size_t t = length; t < x.size(); ++t) {
            const double wet = y[c][t] - x[t];
            const double back = static_cast<double>(t) - (wet - 1.0) / Slope;
            ASSERT_GE(back, 0.0) << c << " at " << t;
            ASSERT_LT(back, length) << c << " at " << t;
            if (previous >= 0.0) {
                ASSERT_LT(std::fabs(back - previous), 4.0) << "the tap glides, never jumps: " << c << " at " << t;
            }
            previous = back;
            deepest = std::max(deepest, back);
        }
        // TapMargin allows for the interpolated tap reaching slightly beyond the nominal 1.99 x
        // delay.
        EXPECT_LE(deepest, 1.99 * d + Delay2_c::TapMargin) << c;
    }
}

TEST(Delay, WithoutModulationBothSidesHearTheSameEchoOfAMonoInput) {
    ActiveRig<Delay2R_c> rig;
    const auto x = noise(20000, 0.5f);
    const auto y = rig.run(x);
    // Exact equality, not a tolerance: both sides must compute identical samples.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[0][i], y[1][i]) << i;
}

TEST(Delay, TheSignedFilterChoosesLowPassOrHighPassWithTheirCoefficients) {
    ActiveRig<Delay2R_c> rig;
    rig.set(Delay2_c::ParaFilter, 0);
    EXPECT_TRUE(rig.fx.isUnfiltered());
    rig.set(Delay2_c::ParaFilter, -100);
    EXPECT_FALSE(rig.fx.isUnfiltered());
    EXPECT_TRUE(rig.fx.isLowPass());
    // At full low-pass the coefficient is 0.04 at 44100 and 0.02 at 88200, so it scales inversely
    // with the rate. At full high-pass it is 0.125.
    EXPECT_NEAR(rig.fx.getFilterCoefficient(), 0.04, 1e-6);
    rig.set(Delay2_c::ParaFilter, 100);
    EXPECT_FALSE(rig.fx.isLowPass());
    EXPECT_NEAR(rig.fx.getFilterCoefficient(), 0.125, 1e-6);
    ActiveRig<Delay2R_c> fast(88200.0f);
    fast.set(Delay2_c::ParaFilter, -100);
    EXPECT_NEAR(fast.fx.getFilterCoefficient(), 0.02, 1e-6);

    // The low-passed echo of a loud 10 kHz tone is far weaker than the
    // high-passed one, and the high-passed feedback stays within -1 .. 1.
    auto echoLevel = [](int filter) {
        ActiveRig<Delay2R_c> r;
        r.set(Delay2_c::ParaTime, 100);
        r.set(Delay2_c::ParaFeed, 99);
        r.set(Delay2_c::ParaWet, 100);
        r.set(Delay2_c::ParaFilter, filter);
        std::vector<float> x(8000, 0.0f);
        for (int i = 0; i < 400; ++i)
            x[i] = 3.0f * static_cast<float>(std::sin(2.0 * M_PI * 10000.0 * i / Rate));
        const auto y = r.run(x);
        return peak(y[0], 441 * 3, 441 * 3 + 400);
    };
    const double low = echoLevel(-100);
    const double high = echoLevel(100);
    EXPECT_LT(low, 0.05 * high);
    EXPECT_LE(high, 1.0 + 1e-6) << "the fed-back sample is clamped";
}

TEST(Delay, AShortBlockStepsOnceAndKeepsTheRemainder) {
    ActiveRig<Delay2R_c> rig;
    const auto x = impulse(5);
    rig.run(x);
    // Five-frame blocks are shorter than a control step. The remainder carries over between render
    // calls instead of restarting with each block.
    EXPECT_EQ(rig.fx.getFrameRemainder(), 3);
    rig.run(x);
    EXPECT_EQ(rig.fx.getFrameRemainder(), 6);
    rig.run(x);
    EXPECT_EQ(rig.fx.getFrameRemainder(), 1) << "9 exceeds a step: one phase step undone";
}

TEST(Delay, StoredSwitchesAreNormalisedWhenSetOrLoaded) {
    EffectRig<Delay2R_c> rig;
    rig.fx.setParaVal(0, Delay2_c::ParaTimeSync, 9);
    rig.fx.setParaVal(0, Delay2_c::ParaSync, 0);
    rig.fx.setParaVal(0, Delay2_c::ParaFilterOld, 35);
    // Parameter -1 makes the effect normalise every stored switch together. A time-sync value of 9
    // with sync off becomes TimeSyncOff with sync 1, and the old filter value 35 moves over
    // negated as -35, leaving the old slot at 0.
    rig.fx.postprocessParaChange(0, -1);
    EXPECT_EQ(rig.fx.getParaVal(0, Delay2_c::ParaTimeSync), Delay2_c::TimeSyncOff);
    EXPECT_EQ(rig.fx.getParaVal(0, Delay2_c::ParaSync), 1);
    EXPECT_EQ(rig.fx.getParaVal(0, Delay2_c::ParaFilter), -35);
    EXPECT_EQ(rig.fx.getParaVal(0, Delay2_c::ParaFilterOld), 0);
}

TEST(Delay, TheTailOfAFortyPercentQuarterSecondEchoLastsAndEndsInSilence) {
    ActiveRig<Delay2R_c> rig;
    rig.set(Delay2_c::ParaTime, 2500);
    rig.set(Delay2_c::ParaFeed, 40);
    rig.set(Delay2_c::ParaWet, 100);
    // At 0.4 feedback each pass loses -log10(0.4001) = 0.398 decades. Four decades (80 dB)
    // therefore take 0.25 x 4 / 0.398 = 2.514 s, and 0.1 s is added to that.
    EXPECT_NEAR(rig.fx.getFadeTime(), 0.25 * 4.0 / -std::log10(0.4001) + 0.1, 1e-4);
    EXPECT_NEAR(rig.fx.getFadeTime(), 2.614, 1e-3);
    const auto x = noise(4096, 0.8f);
    const int tail = static_cast<int>(rig.fx.getFadeTime() * Rate);
    const auto y = throughTail(rig, x, tail + 4 * 256);
    EXPECT_TRUE(allClean(y));
    const size_t end = x.size() + tail;
    EXPECT_GT(peak(y[0], x.size(), x.size() + 11025), 0.1) << "the echo rings on";
    // The bound 1e-4 x 0.8 x 2 is 80 dB below the 0.8 noise amplitude, doubled for margin.
    EXPECT_LT(peak(y[0], end - 2048, end), 1e-4 * 0.8 * 2) << "about 80 dB down at the tail's end";
    EXPECT_EQ(peak(y[0], end + 256, y[0].size()), 0.0) << "silent after its tail";
}

TEST(Delay, RenderAllocatesNothing) {
    ActiveRig<Delay2R_c> rig;
    rig.set(Delay2_c::ParaModDepth, 500);
    rig.set(Delay2_c::ParaFilter, -50);
    const auto x = noise(4096, 0.5f);
    // One block is prepared before the watch starts, so work done only on the first preparation is
    // not counted.
    rig.in.prepCycle(256);
    rig.out.prepCycle(256);
    alloccount::Watch watch;
    for (int block = 0; block < 16; ++block) {
        rig.in.prepCycle(256);
        rig.out.prepCycle(256);
        rig.in.writeStereo(x.data() + block * 256, x.data() + block * 256, 256);
        rig.fx.render(256);
    }
    EXPECT_EQ(watch.stop(), 0);
}

// ---------------------------------------------------------------------------
// Ping-pong delay

TEST(PingPong, DefaultSyncsAt120BpmGiveASixteenthAQuarterAndAnEighth) {
    Tempo tempo(120.0);
    ActiveRig<DelayPingPongR_c> rig;
    // At 120 bpm a sixteenth is 0.125 s, which is 5512.5 frames and rounds to 5513. A quarter is
    // 22050 frames and an eighth is 11025.
    EXPECT_EQ(rig.fx.getMemoryLength(), 57330);
    EXPECT_EQ(rig.fx.getLimit(DelayPingPong_c::Center), 5513);
    EXPECT_EQ(rig.fx.getLimit(DelayPingPong_c::Left), 22050);
    EXPECT_EQ(rig.fx.getLimit(DelayPingPong_c::Right), 11025);
    const auto& g = rig.fx.getGains();
    EXPECT_FLOAT_EQ(g.center, 0.5f);
    EXPECT_FLOAT_EQ(g.leftToL, 0.5f);
    EXPECT_FLOAT_EQ(g.leftToR, 0.0f);
    EXPECT_FLOAT_EQ(g.rightToR, 0.5f);
    EXPECT_FLOAT_EQ(g.rightToL, 0.0f);
}

TEST(PingPong, AnImpulseReturnsThroughTheCentreThenAlternatesBetweenTheSides) {
    ActiveRig<DelayPingPongR_c> rig;
    const int syncs[] = {DelayPingPong_c::ParaSyncCenter, DelayPingPong_c::ParaSyncLeft,
                         DelayPingPong_c::ParaSyncRight};
    for (int s : syncs)
        rig.set(s, DelayPingPong_c::SyncOff);
    // With sync off, each time value is read in milliseconds. A line holds its limit plus one
    // frame, so 10 ms gives a limit of 441 and a delay of 442 frames.
    rig.set(DelayPingPong_c::ParaTimeCenter, 10);  // limit 441: 442 samples
    rig.set(DelayPingPong_c::ParaTimeLeft, 20);    // 883
    rig.set(DelayPingPong_c::ParaTimeRight, 30);   // 1324
    rig.set(DelayPingPong_c::ParaFeedback, 50);
    rig.set(DelayPingPong_c::ParaWet, 100);
    const int a = 442, b = 883, c = 1324;
    std::vector<float> left(6000, 0.0f), right(6000, 0.0f);
    left[0] = 1.0f;
    const auto y = rig.run(left, right);
    // (time, left, right) of every echo: the centre line at half the
    // balance, then each side at half the balance, the returning echo
    // scaled by the feedback on each pass into the left line.
    struct Echo {
        int at;
        double l, r;
    };
    const Echo echoes[] = {{0, 1.0, 0.0},
                           {a, 0.5, 0.0},
                           {a + b, 0.25, 0.0},
                           {a + b + c, 0.0, 0.25},
                           {a + 2 * b + c, 0.125, 0.0},
                           {a + 2 * b + 2 * c, 0.0, 0.125},
                           {a + 3 * b + 2 * c, 0.0625, 0.0}};
    std::vector<int> expectedL, expectedR;
    for (const Echo& e : echoes) {
        EXPECT_NEAR(y[0][e.at], e.l, 1e-5) << e.at;
        EXPECT_NEAR(y[1][e.at], e.r, 1e-5) << e.at;
        if (e.l != 0.0)
            expectedL.push_back(e.at);
        if (e.r != 0.0)
            expectedR.push_back(e.at);
    }
    // Only the listed frames rise above the floor, so no echo leaks into the opposite side or
    // shows up at any other time.
    EXPECT_EQ(peaksAbove(y[0], 1e-4f), expectedL);
    EXPECT_EQ(peaksAbove(y[1], 1e-4f), expectedR);
}

TEST(PingPong, TheBalanceWeighsTheCentreLineAgainstTheSides) {
    for (const int balance : {0, 100}) {
        ActiveRig<DelayPingPongR_c> rig;
        rig.set(DelayPingPong_c::ParaSyncCenter, DelayPingPong_c::SyncOff);
        rig.set(DelayPingPong_c::ParaTimeCenter, 10);
        rig.set(DelayPingPong_c::ParaBalance, balance);
        rig.set(DelayPingPong_c::ParaWet, 100);
        std::vector<float> left(30000, 0.0f), right(30000, 0.0f);
        left[0] = right[0] = 1.0f;
        const auto y = rig.run(left, right);
        // The centre echo arrives at 442 frames, inside this 400 to 500 window. Everything after
        // 500 belongs to the side lines.
        const double centre = peak(y[0], 400, 500);
        const double sides = std::max(peak(y[0], 500, y[0].size()), peak(y[1], 500, y[1].size()));
        if (balance == 0) {
            EXPECT_NEAR(centre, 1.0, 1e-5);
            EXPECT_LT(sides, 1e-5);
        } else {
            EXPECT_LT(centre, 1e-5);
            EXPECT_GT(sides, 0.4);
        }
    }
}

TEST(PingPong, LinkedPansMirrorTheRightPanOnTheLeft) {
    ActiveRig<DelayPingPongS_c> rig;
    rig.fx.setLinkedPans(true);
    rig.set(DelayPingPong_c::ParaPanRight, 40);
    // With linked pans, setting the right pan also writes its mirror, -40, into the left pan's
    // stored value.
    EXPECT_EQ(rig.fx.getParaVal(0, DelayPingPong_c::ParaPanLeft), -40);
    EXPECT_FLOAT_EQ(rig.fx.getGains().leftToL, 0.5f * 0.7f);
    EXPECT_FLOAT_EQ(rig.fx.getGains().rightToR, 0.5f * 0.7f);
    EXPECT_FLOAT_EQ(rig.fx.getDryFactor(), 1.0f - 0.15f);
}

TEST(PingPong, ASyncedTimeLongerThanTheMemoryIsHalvedUntilItFits) {
    Tempo tempo(40.0);
    ActiveRig<DelayPingPongR_c> rig;
    // At 40 bpm a half note is 2 x 1.5 s = 3 s. Halving gives 1.5 s (66150 frames, over the 57330
    // held) and then 0.75 s, which is 33075 frames.
    rig.set(DelayPingPong_c::ParaSyncLeft, 4);  // a half note: 3 s
    EXPECT_DOUBLE_EQ(rig.fx.lineSeconds(DelayPingPong_c::Left), 0.75);
    EXPECT_EQ(rig.fx.getLimit(DelayPingPong_c::Left), 33075);
    EXPECT_LT(rig.fx.getLimit(DelayPingPong_c::Left), rig.fx.getMemoryLength() - DelayPingPong_c::LineMargin);
}

TEST(PingPong, BetweenElevenAndTwentyTwoKilohertzTheMemoryExistsButTheEffectIsNeverReady) {
    ActiveRig<DelayPingPongR_c> rig(16000.0f);
    // At 16000 the memory is built, 20800 frames, yet the effect never reports ready. At 11000
    // nothing is built at all.
    EXPECT_EQ(rig.fx.getMemoryLength(), 20800);
    EXPECT_FALSE(rig.fx.getFlagReady());
    ActiveRig<DelayPingPongR_c> low(11000.0f);
    EXPECT_EQ(low.fx.getMemoryLength(), 0);
}

TEST(PingPong, TheTailEndsInSilence) {
    ActiveRig<DelayPingPongR_c> rig;
    rig.set(DelayPingPong_c::ParaWet, 100);
    const int tail = static_cast<int>(rig.fx.getFadeTime() * Rate);
    // The fade time is the sum of the two side lines' seconds, times four decades over the
    // per-pass loss, plus 0.325 s.
    EXPECT_NEAR(rig.fx.getFadeTime(), (0.5 + 0.25) * 4.0 / -std::log10(0.4001) + 0.125 + 0.2, 1e-5);
    const auto x = noise(4096, 0.8f);
    const auto y = throughTail(rig, x, tail + 1024);
    EXPECT_TRUE(allClean(y));
    const size_t end = x.size() + tail;
    // The right channel must still ring after the input stops, which shows the echo crossing to
    // that side.
    EXPECT_GT(peak(y[1], x.size(), end), 0.05);
    EXPECT_LT(std::max(peak(y[0], end - 2048, end), peak(y[1], end - 2048, end)), 1e-3);
    EXPECT_EQ(peak(y[0], end + 256, y[0].size()) + peak(y[1], end + 256, y[1].size()), 0.0);
}

TEST(PingPong, RenderAllocatesNothing) {
    ActiveRig<DelayPingPongR_c> rig;
    std::vector<float> x = noise(256, 0.5f);
    alloccount::Watch watch;
    for (int block = 0; block < 8; ++block) {
        rig.in.prepCycle(256);
        rig.out.prepCycle(256);
        rig.in.writeStereo(x.data(), x.data(), 256);
        rig.fx.render(256);
    }
    EXPECT_EQ(watch.stop(), 0);
}

// ---------------------------------------------------------------------------
// Reverb

// A reverb with plain settings: free predelay, no damping.
template <class Fx = Reverb2R_c>
struct ReverbRig : ActiveRig<Fx> {
    // The reverb rig sets wet to 500, which gives a wet gain of 2 x 0.5 = 1. Damping is set to 0
    // so that comb echoes keep their input level.
    explicit ReverbRig(float rate = Rate, int predelayMs = 0, bool place = false)
        : ActiveRig<Fx>(rate, 2, place) {
        this->set(Reverb2_c::ParaPredelay, predelayMs);
        this->set(Reverb2_c::ParaDamping, 0);
        this->set(Reverb2_c::ParaWet, 500);  // w = 1
    }
};

// Returns -1 when no frame from `from` onward rises above the floor.
int firstAbove(const std::vector<float>& y, float floor, int from = 0) {
    for (int i = from; i < static_cast<int>(y.size()); ++i)
        if (std::fabs(y[i]) > floor)
            return i;
    return -1;
}

TEST(Reverb, LinesAreScaledFromTheirLengthsAt44100) {
    ReverbRig rig(48000.0f);
    // Each length is its 44100 length scaled by the rate and rounded; for example, 1116 x 48000 /
    // 44100 = 1214.7 gives 1215.
    EXPECT_EQ(rig.fx.getComb(0, 0).length, 1215);
    EXPECT_EQ(rig.fx.getComb(1, 7).length, static_cast<int>(48000.0 / 44100.0 * 1617 + 0.5));
    EXPECT_EQ(rig.fx.getAllPass(0, 0).length, static_cast<int>(48000.0 / 44100.0 * 556 + 0.5));
    EXPECT_EQ(rig.fx.getPreDelay().capacity, 6003);
}

TEST(Reverb, TheFirstEchoArrivesAfterThePredelayAndTheShortestComb) {
    struct Case {
        float rate;
        int predelayMs;
        int firstLeft, firstRight;  // shortest comb of each side at the rate
    };
    for (const Case c : {Case{44100.0f, 25, 1116, 1139}, Case{48000.0f, 25, 1215, 1240}, Case{48000.0f, 0, 1215, 1240},
                         Case{44100.0f, 100, 1116, 1139}}) {
        ReverbRig rig(c.rate, c.predelayMs);
        // At 44100, 25 ms is 1102.5 frames and rounds to 1103, so the first left echo lands at
        // 1103 + 1116 = 2219.
        const int predelay = static_cast<int>(c.rate * c.predelayMs * 0.001 + 0.5);
        auto x = impulse(8000);
        const auto y = rig.run(x);
        // The dry impulse, then nothing until the first comb echo.
        EXPECT_FLOAT_EQ(y[0][0], 1.0f);
        // An empty predelay line of length 0 cannot exist: 0 ms is one sample.
        const int pre = std::max(predelay, 1);
        EXPECT_EQ(firstAbove(y[0], 1e-9f, 1), pre + c.firstLeft) << c.rate << " " << c.predelayMs;
        EXPECT_EQ(firstAbove(y[1], 1e-9f, 1), pre + c.firstRight) << c.rate << " " << c.predelayMs;
        // Four diffusors pass the direct part with the sign four times
        // inverted; the comb has damping 0 and the input gain 0.03.
        EXPECT_NEAR(y[0][pre + c.firstLeft], 0.03, 1e-6);
    }
}

// Reverberation time from the backward-integrated energy: the slope between
// -5 and -35 dB extrapolated to 60 dB.
double decaySeconds(const std::vector<float>& y, float rate) {
    // energy[i] holds the signal's energy from frame i to the end, so it falls steadily from the
    // total toward 0.
    std::vector<double> energy(y.size() + 1, 0.0);
    for (size_t i = y.size(); i-- > 0;)
        energy[i] = energy[i + 1] + static_cast<double>(y[i]) * y[i];
    // Returns the first frame whose remaining energy falls below the total scaled by the given dB.
    // If it never does, the signal's length is returned.
    auto crossing = [&](double db) {
        const double level = energy[0] * std::pow(10.0, db / 10.0);
        for (size_t i = 0; i < y.size(); ++i)
            if (energy[i] < level)
                return static_cast<double>(i);
        return static_cast<double>(y.size());
    };
    // The span from -5 to -35 dB covers 30 dB. Doubling it gives 60 dB, and dividing by the rate
    // turns frames into seconds.
    return 2.0 * (crossing(-35.0) - crossing(-5.0)) / rate;
}

TEST(Reverb, SixtyDecibelDecayFollowsRevTimeThroughTheCombLengths) {
    // Comb feedback 0.001 ^ (0.029 / RevTime) is 60 dB per RevTime at a loop
    // of 29 ms; the combs loop in 25.3 to 37.2 ms, so the decay lies between
    // 0.87 and 1.29 RevTime.
    double measured[2];
    const int revTimes[2] = {10, 20};  // 1.0 s and 2.0 s
    for (int k = 0; k < 2; ++k) {
        ReverbRig rig(Rate, 0);
        rig.set(Reverb2_c::ParaRevTime, revTimes[k]);
        const double t = revTimes[k] * 0.1;
        const auto y = rig.run(impulse(static_cast<int>(2.0 * t * Rate)));
        // Frame 0 holds the dry impulse. It is dropped so that it does not dominate the energy
        // sum.
        std::vector<float> wet(y[0].begin() + 1, y[0].end());
        measured[k] = decaySeconds(wet, Rate);
        EXPECT_GT(measured[k], 0.87 * t) << t;
        EXPECT_LT(measured[k], 1.29 * t) << t;
    }
    EXPECT_NEAR(measured[1] / measured[0], 2.0, 0.1);
    ReverbRig rig;
    rig.set(Reverb2_c::ParaRevTime, 20);
    // With RevTime 20 (2.0 s), the feedback is 0.001 ^ (0.029 / 2.0) = e^(-6.908 x 0.0145) =
    // 0.9047.
    EXPECT_NEAR(rig.fx.getComb(0, 0).feedback, 0.9047, 1e-4);
}

TEST(Reverb, DiffusorsSetTheInputGainAndTheWetGainIsTwiceWet) {
    ReverbRig<Reverb2S_c> rig;
    rig.set(Reverb2_c::ParaDiffusors, 2);
    // The three points shown fit an input gain of 0.07 - 0.01 x diffusors; 4 diffusors give the
    // 0.03 seen in the first-echo test.
    EXPECT_FLOAT_EQ(rig.fx.getInputGain(), 0.05f);
    rig.set(Reverb2_c::ParaDiffusors, 6);
    EXPECT_FLOAT_EQ(rig.fx.getInputGain(), 0.01f);
    rig.set(Reverb2_c::ParaWet, 80);
    EXPECT_FLOAT_EQ(rig.fx.getWetGain(), 0.16f);
    // The dry factor is 1 minus the wet gain: 1 - 0.16 = 0.84. At wet 600 the wet gain is 1.2, so
    // the dry factor drops below zero to -0.2.
    EXPECT_FLOAT_EQ(rig.fx.getDryFactor(), 0.84f);
    rig.set(Reverb2_c::ParaWet, 600);
    EXPECT_FLOAT_EQ(rig.fx.getDryFactor(), -0.2f);
}

TEST(Reverb, AMonoInputInItsOwnBufferIsCrossfadedInPlaceItStaysAtUnity) {
    for (const bool place : {false, true}) {
        ReverbRig<Reverb2S_c> rig(Rate, 25, place);
        rig.set(Reverb2_c::ParaWet, 80);
        const auto y = rig.run(std::vector<float>(1000, 0.5f));
        // Frame 10 comes well before the predelay plus the shortest comb, so only the dry part is
        // heard there.
        const double dry = place ? 0.5 : 0.5 * 0.84;
        EXPECT_NEAR(y[0][10], dry, 1e-6) << place;
        EXPECT_NEAR(y[1][10], dry, 1e-6) << place;
    }
}

TEST(Reverb, ASyncedPredelayIsHalvedIntoItsLine) {
    Tempo tempo(120.0);
    ReverbRig rig;
    rig.set(Reverb2_c::ParaPredelaySync, 26);  // 15/16: 1.875 s
    // 15/16 of a whole note is 3.75 quarters, which at 120 bpm is 1.875 s. Halving it four times
    // gives 0.1171875 s.
    EXPECT_DOUBLE_EQ(rig.fx.predelaySeconds(), 0.1171875);
    rig.run(impulse(16));
    // The line length is checked after a render, because a render is where a new predelay takes
    // effect.
    EXPECT_EQ(rig.fx.getPreDelay().length, static_cast<int>(0.1171875 * Rate + 0.5));
}

TEST(Reverb, ANewPredelayIsTakenUpByTheAudioThreadAtTheNextBlock) {
    ReverbRig rig(Rate, 100);
    // An impulse still inside the long line: the change clears the line.
    rig.run(impulse(3000));
    ASSERT_EQ(rig.fx.getPreDelay().length, 4410);
    // A shorter line while the position stands beyond its end: the change
    // waits for the render, which restarts the line inside its new length.
    rig.set(Reverb2_c::ParaPredelay, 20);
    EXPECT_EQ(rig.fx.getPreDelay().length, 4410) << "a parameter change leaves the line alone";
    std::vector<float> quiet(3000, 0.0f);
    quiet[0] = 1.0f;
    const auto y = rig.run(quiet);
    // 20 ms is 882 frames. The next impulse's first echo therefore lands at 882 + 1116.
    EXPECT_EQ(rig.fx.getPreDelay().length, 882);
    EXPECT_LT(rig.fx.getPreDelay().position, 882);
    EXPECT_EQ(firstAbove(y[0], 1e-9f, 1), 882 + 1116);
}

TEST(Reverb, TheCombSweepsReachModFreqPlusSevenLessThePair) {
    ReverbRig rig;
    rig.set(Reverb2_c::ParaModulation, 1);
    rig.set(Reverb2_c::ParaModFreq, 3);
    // The first comb's sweep reaches ModFreq + 7 = 10. The last comb of the second side reaches
    // only 3.
    EXPECT_EQ(rig.fx.getComb(0, 0).maxOffset, 10);
    EXPECT_EQ(rig.fx.getComb(1, 7).maxOffset, 3);
    int lowest = 100, highest = -1;
    const auto y = rig.run(noise(Rate, 0.3f));
    // 4000 silent 8-frame blocks let the sweep cover its full range. The current whole offset is
    // sampled after each block.
    for (int i = 0; i < 4000; ++i) {
        rig.run(impulse(8, 0.0f));
        lowest = std::min(lowest, rig.fx.getComb(0, 0).whole);
        highest = std::max(highest, rig.fx.getComb(0, 0).whole);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 10);
    EXPECT_TRUE(allClean(y));
}

TEST(Reverb, StoredOldWetMovesIntoWet) {
    EffectRig<Reverb2R_c> rig;
    rig.fx.setParaVal(0, Reverb2_c::ParaWetOld, 35);
    rig.fx.postprocessParaChange(0, Reverb2_c::ParaWetOld);
    // The old wet value moves over scaled by ten, 35 becoming 350, and its slot is marked
    // WetOldNone so the move happens only once.
    EXPECT_EQ(rig.fx.getParaVal(0, Reverb2_c::ParaWet), 350);
    EXPECT_EQ(rig.fx.getParaVal(0, Reverb2_c::ParaWetOld), Reverb2_c::WetOldNone);
}

TEST(Reverb, MemoryOnlyWhileActiveAndNeverReadyAtLowRates) {
    EffectRig<Reverb2R_c> rig;
    EXPECT_FALSE(rig.fx.getFlagReady());
    rig.fx.setActive();
    EXPECT_TRUE(rig.fx.getFlagReady());
    rig.fx.setInactive();
    EXPECT_FALSE(rig.fx.getFlagReady());
    // Leaving the active state frees the comb memory.
    EXPECT_EQ(rig.fx.getComb(0, 0).memory, nullptr);
    ActiveRig<Reverb2R_c> slow(20000.0f);
    // At 20000 the memory is built, yet the reverb never reports ready.
    EXPECT_NE(slow.fx.getComb(0, 0).memory, nullptr);
    EXPECT_FALSE(slow.fx.getFlagReady());
}

TEST(Reverb, TheTailEndsInSilenceWithoutSubnormalsAndRenderAllocatesNothing) {
    ActiveRig<Reverb2R_c> rig;
    rig.set(Reverb2_c::ParaRevTime, 10);
    rig.set(Reverb2_c::ParaModulation, 1);
    // The fade time is 1.025 s x 1.4 = 1.435 s. The tail is then checked for quiet near that point
    // and for exact silence 256 frames after it.
    EXPECT_NEAR(rig.fx.getFadeTime(), (1.0 + 0.025) * 1.4, 1e-5);
    const int tail = static_cast<int>(rig.fx.getFadeTime() * Rate);
    const auto x = noise(4096, 0.8f);
    const auto y = throughTail(rig, x, tail + 1024);
    EXPECT_TRUE(allClean(y));
    const size_t end = x.size() + tail;
    EXPECT_GT(peak(y[0], x.size(), x.size() + 4410), 0.01);
    EXPECT_LT(peak(y[0], end - 2048, end), 1e-4);
    EXPECT_EQ(peak(y[0], end + 256, y[0].size()) + peak(y[1], end + 256, y[1].size()), 0.0);

    std::vector<float> block = noise(256, 0.5f);
    alloccount::Watch watch;
    for (int k = 0; k < 8; ++k) {
        rig.in.prepCycle(256);
        rig.out.prepCycle(256);
        rig.in.writeMono(block.data(), 256);
        rig.fx.render(256);
    }
    EXPECT_EQ(watch.stop(), 0);
}

// ---------------------------------------------------------------------------
// Flanger

std::vector<float> sine(double hz, int n, float amplitude = 0.5f) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / Rate));
    return x;
}

// Gain of a steady tone through the effect's left channel.
template <class Fx>
double toneGain(EffectRig<Fx>& rig, double hz) {
    const int n = 16384;
    const auto x = sine(hz, n);
    const auto y = rig.run(x, x);
    // Only the second half is measured, so the comb's start-up frames are left out of the gain.
    return rms(y[0], n / 2, n) / rms(x, n / 2, n);
}

TEST(Flanger, AFixedDelayCombsTheSpectrumWithNotchesAtOddHalfMultiplesOfItsInverse) {
    // With no sweep the read heads settle a control step (8 samples) behind
    // their target, so the comb's delay is D + 8 samples.
    const double delay = 0.001 * Rate + 8.0;
    struct Case {
        double hz;
        double gain;
    };
    for (const Case c : {Case{0.5 * Rate / delay, 0.0}, Case{Rate / delay, 2.0}, Case{1.5 * Rate / delay, 0.0},
                         Case{2.0 * Rate / delay, 2.0}}) {
        ActiveRig<Flanger2R_c> rig;
        rig.set(Flanger2_c::ParaTime, 100);  // 1.00 ms
        rig.set(Flanger2_c::ParaTimeDepth, 0);
        rig.set(Flanger2_c::ParaFeed, 0);
        rig.set(Flanger2_c::ParaWet, 100);
        EXPECT_NEAR(toneGain(rig, c.hz), c.gain, 0.03) << c.hz;
        EXPECT_NEAR(rig.fx.getReadDistance(0), delay, 1e-3);  // targets are single precision
    }
}

TEST(Flanger, DefaultsPassTheInputDryAndSweepOnceAQuarterNote) {
    Tempo tempo(120.0);
    ActiveRig<Flanger2R_c> rig;
    // A quarter at 120 bpm lasts 0.5 s, which is 2 Hz. The phase advances once every 8 frames, by
    // 2 / Rate x 8.
    EXPECT_FLOAT_EQ(rig.fx.getPhaseStep(), static_cast<float>(2.0 / Rate * 8.0));
    const auto x = noise(5000, 0.5f);
    const auto y = rig.run(x, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[0][i], x[i]) << i;
}

TEST(Flanger, FeedbackAndWetInvertAndTheSendFormBalancesAgainstTheSignedWet) {
    ActiveRig<Flanger2S_c> rig;
    rig.set(Flanger2_c::ParaFeed, 999);
    EXPECT_NEAR(rig.fx.getFeedbackGain(), 0.974025, 1e-6);
    rig.set(Flanger2_c::ParaInvertFeedback, 1);
    EXPECT_NEAR(rig.fx.getFeedbackGain(), -0.999, 1e-6);
    rig.set(Flanger2_c::ParaWet, 50);
    rig.set(Flanger2_c::ParaInvertWet, 1);
    // Inverting the wet makes it -0.5, so the send form's dry factor becomes 1 - (-0.5) = 1.5.
    EXPECT_FLOAT_EQ(rig.fx.getDryFactor(), 1.5f);
}

TEST(Flanger, ThePhaseSetsTheRightSweepAgainstTheLeft) {
    for (const auto& [degrees, sign] : {std::pair{180, -1.0f}, {0, 1.0f}}) {
        ActiveRig<Flanger2R_c> rig;
        rig.set(Flanger2_c::ParaPhase, degrees);
        rig.set(Flanger2_c::ParaModSync, TempoSync::Off);
        rig.set(Flanger2_c::ParaModRate, 3000);
        for (int k = 0; k < 100; ++k) {
            rig.run(noise(64, 0.1f));
            ASSERT_NEAR(rig.fx.getRightTriangle(), sign * rig.fx.getLeftTriangle(), 1e-5) << degrees;
        }
    }
}

// The LFO by its definition: a triangle at "ModRate" starting from its
// trough, -1 + 4 p up to the half cycle and 3 - 4 p after it (p the phase,
// 0 to 1), taken every 8 frames, so the step that begins frame n stands at
// p = frac(n f / rate); the right one runs "Phase" / 360 of a cycle ahead.
// The left one shows in the sound: a steady input through the full wet
// signal without feedback comes out as input x (1 + tL x pan depth) beside
// the dry input.
double triangleAt(double phase) {
    // Only the fractional part of the phase counts. For example, 0 gives -1, 0.25 gives 0, 0.5
    // gives 1 and 0.75 gives 0.
    const double p = phase - std::floor(phase);
    return p < 0.5 ? -1.0 + 4.0 * p : 3.0 - 4.0 * p;
}

TEST(Flanger, TheSweepIsATriangleAtItsRateWithTheRightOneItsPhaseAhead) {
    constexpr double Hz = 2.5;
    constexpr int Degrees = 70;
    constexpr float Level = 0.5f, PanDepth = 0.5f;
    constexpr int Step = 8;
    ActiveRig<Flanger2R_c> rig;
    rig.set(Flanger2_c::ParaModSync, TempoSync::Off);
    rig.set(Flanger2_c::ParaModRate, 2500);  // 2.500 Hz
    rig.set(Flanger2_c::ParaPhase, Degrees);
    rig.set(Flanger2_c::ParaPanDepth, 500);
    rig.set(Flanger2_c::ParaWet, 100);
    rig.set(Flanger2_c::ParaFeed, 0);
    const std::vector<float> steady(Step, Level);
    // Two and a half cycles; the first 512 frames fill the delay memory.
    for (int n = 0; n < static_cast<int>(Rate); n += Step) {
        // Each run renders exactly one 8-frame control step, so the triangle is read once per step
        // at phase n x Hz / Rate.
        const auto y = rig.run(steady, steady);
        const double left = triangleAt(n * Hz / Rate);
        const double right = triangleAt(n * Hz / Rate + Degrees / 360.0);
        ASSERT_NEAR(rig.fx.getRightTriangle(), right, 1e-3) << n;
        if (n < 512)
            continue;
        for (int i = 0; i < Step; ++i)
            ASSERT_NEAR(y[0][static_cast<size_t>(i)], Level + Level * (1.0 + left * PanDepth), 1e-3) << n + i;
    }
}

TEST(Flanger, TheTailEndsInSilenceAndRenderAllocatesNothing) {
    ActiveRig<Flanger2R_c> rig;
    rig.set(Flanger2_c::ParaWet, 100);
    rig.set(Flanger2_c::ParaFeed, 900);
    rig.set(Flanger2_c::ParaTime, 500);
    // A 5 ms delay at 0.9 feedback loses -log10(0.9001) = 0.0457 decades per pass. Five decades
    // (100 dB) therefore take 0.025 / 0.0457 = 0.547 s, and 0.1 s is added to that.
    EXPECT_NEAR(rig.fx.getFadeTime(), 0.005 * 5.0 / -std::log10(0.9001) + 0.1, 1e-5);
    const int tail = static_cast<int>(rig.fx.getFadeTime() * Rate);
    const auto x = noise(4096, 0.8f);
    const auto y = throughTail(rig, x, tail + 1024);
    EXPECT_TRUE(allClean(y));
    const size_t end = x.size() + tail;
    EXPECT_LT(peak(y[0], end - 1024, end), 1e-4);
    EXPECT_EQ(peak(y[0], end + 256, y[0].size()) + peak(y[1], end + 256, y[1].size()), 0.0);

    std::vector<float> block = noise(256, 0.5f);
    alloccount::Watch watch;
    for (int k = 0; k < 8; ++k) {
        rig.in.prepCycle(256);
        rig.out.prepCycle(256);
        rig.in.writeStereo(block.data(), block.data(), 256);
        rig.fx.render(256);
    }
    EXPECT_EQ(watch.stop(), 0);
}

TEST(Flanger, TheMemoryHoldsTwiceTheLongestDelay) {
    // The memory holds 8192 frames at 44100 and 48000, and 16384 at 96000. It is built only when
    // the effect is made active.
    for (const auto& [rate, length] : {std::pair{44100.0f, 8192}, {48000.0f, 8192}, {96000.0f, 16384}}) {
        EffectRig<Flanger2R_c> rig(rate);
        EXPECT_EQ(rig.fx.getMemoryLength(), 0);
        rig.fx.setActive();
        EXPECT_EQ(rig.fx.getMemoryLength(), length);
        EXPECT_TRUE(rig.fx.getFlagReady());
    }
}

} // namespace
