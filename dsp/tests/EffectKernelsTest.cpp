// The compressor, reverb, ping-pong delay and flanger kernels work over
// chunks of frames (envelope first, stages element-wise, coefficients once
// per control step).
// Each is held here against a plain frame-by-frame model of the same
// arithmetic, to the bit (the compressor, whose follower takes its steps in
// another form, within rounding): blocks of every size around the chunks, mono and
// stereo inputs, in place and into an own output, and settings that reach
// every branch (the envelope floor, swept combs, predelays shorter than a
// chunk, all diffusor counts, delay lines of two places and lines shortened
// under their positions, feedback near the clip).

#include "dsp/Compressor_c.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"
#include "dsp/WideLanes.h"
#include "dsp/tests/EffectRig.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace dsptest;

namespace {

constexpr float Rate = 44100.0f;
// Block lengths cycled through while rendering: single frames, odd lengths,
// and lengths just around and well past the kernels' chunks.
constexpr int BlockPattern[] = {1, 31, 32, 33, 7, 64, 65, 256, 3, 127, 8, 9, 200, 0, 255};

// Drum-like hits (a decaying tone with noise), then silence: the silence
// lets an envelope fall to its floor and tails ring out.
std::vector<float> hits(int n, uint32_t seed, float amplitude) {
    Noise g;
    g.state = seed;
    std::vector<float> x(n, 0.0f);
    const int loud = n / 2;
    for (int i = 0; i < loud; ++i) {
        const int t = i % 3000;
        const float decay = amplitude * std::exp(-static_cast<float>(t) / 700.0f);
        x[i] = decay * (0.7f * static_cast<float>(std::sin(0.02 * t)) + 0.3f * g.next());
    }
    return x;
}

// Renders left/right (right empty: a mono input) in blocks of the pattern's
// lengths and returns both output channels.
template <class Fx>
std::vector<std::vector<float>> renderInBlocks(EffectRig<Fx>& rig, const std::vector<float>& left,
                                               const std::vector<float>& right) {
    std::vector<std::vector<float>> y(2);
    size_t at = 0;
    for (int b = 0; at < left.size(); ++b) {
        const int n = static_cast<int>(std::min<size_t>(BlockPattern[b % std::size(BlockPattern)], left.size() - at));
        rig.in.prepCycle(n);
        rig.out.prepCycle(n);
        if (right.empty())
            rig.in.writeMono(left.data() + at, n);
        else
            rig.in.writeStereo(left.data() + at, right.data() + at, n);
        rig.fx.render(n);
        const Buffer& result = rig.inPlace ? rig.in : rig.out;
        for (int c = 0; c < 2; ++c) {
            const auto block = result.channel(result.hasStereo() ? c : 0, n);
            y[c].insert(y[c].end(), block.begin(), block.end());
        }
        at += static_cast<size_t>(n);
    }
    return y;
}

// Test names from the cases' names.
struct ByName {
    template <class Info>
    std::string operator()(const Info& test) const {
        std::string s = test.param.name;
        std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return s;
    }
};

void expectBitEqual(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
            << what << " frame " << i << ": " << got[i] << " against " << want[i];
}

// ---------------------------------------------------------------------------
// Compressor

// The compressor frame by frame, from the coefficients the effect holds: the
// follower's plain steps (release, an attack per channel above the
// envelope, the floor) in the precision Follower, the gain by the curve's
// own logarithm, power and division. In double it is the kernel's
// arithmetic; in float it is the follower the kernel replaced.
template <class Follower>
struct CompressorModelOf {
    Follower e;
    float rel, att, below, outGain;
    double ratio, thresholdDb, makeUpDb, thresholdLin;

    explicit CompressorModelOf(Compressor_c& fx) {
        const Parameter_c* p = fx.getParaPtr(0, 0);
        e = static_cast<Follower>(fx.getEnvelope());
        rel = fx.getReleaseCoefficient();
        att = fx.getAttackCoefficient();
        ratio = p[Compressor_c::ParaRatio].getReal();
        thresholdDb = p[Compressor_c::ParaThreshold].getReal();
        makeUpDb = fx.getMakeUpDb();
        thresholdLin = std::pow(10.0, thresholdDb / 20.0);
        outGain = p[Compressor_c::ParaOutVol].getGain();
        below = static_cast<float>(std::pow(10.0, makeUpDb / 20.0)) * outGain;
    }
    double gainAbove(float v) const {
        const double level = 20.0 * std::log10(static_cast<double>(v));
        const double outDb = (level - thresholdDb) / ratio + thresholdDb + makeUpDb;
        return outGain * std::pow(10.0, outDb / 20.0) / v;
    }
    std::vector<std::vector<float>> run(const std::vector<float>& l, const std::vector<float>& r) {
        const bool mono = r.empty();
        std::vector<std::vector<float>> y(2, std::vector<float>(l.size()));
        for (size_t i = 0; i < l.size(); ++i) {
            const float a = l[i];
            const float b = mono ? a : r[i];
            e *= rel;
            if (std::fabs(a) > e)
                e += (std::fabs(a) - e) * att;
            if (!mono && std::fabs(b) > e)
                e += (std::fabs(b) - e) * att;
            e = std::max(e, static_cast<Follower>(1e-30));
            const auto envelope = static_cast<float>(e);
            if (thresholdLin > static_cast<double>(envelope)) {
                y[0][i] = a * below;
                y[1][i] = b * below;
            } else {
                const double g = gainAbove(envelope);
                y[0][i] = static_cast<float>(a * g);
                y[1][i] = static_cast<float>(b * g);
            }
        }
        return y;
    }
};
using CompressorModel = CompressorModelOf<double>;

// The largest magnitude of a channel.
float peakOf(const std::vector<float>& x) {
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

struct CompressorCase {
    const char* name;
    int ratio, threshold, release, attack, outVol;
};

void PrintTo(const CompressorCase& c, std::ostream* os) { *os << c.name; }

class CompressorKernel : public ::testing::TestWithParam<CompressorCase> {
protected:
    ~CompressorKernel() override { WideLanes::forceSse2 = false; }
};

// The envelope within rounding of the plain steps (the kernel takes each
// frame's step as the largest of three lines, or with AVX2 four frames'
// step as the largest of nine); the gain above the threshold
// is one power of the envelope where the curve takes a logarithm, a power
// and a division, so the output stays within -110 dBFS of the curve frame by
// frame.
TEST_P(CompressorKernel, FollowsTheFrameByFrameEnvelopeAndGain) {
    const CompressorCase c = GetParam();
    for (const auto& [stereo, place, reference] : {std::tuple{true, false, false}, std::tuple{true, true, false},
                                                   std::tuple{false, false, false}, std::tuple{false, true, false},
                                                   std::tuple{true, false, true}, std::tuple{false, true, true}}) {
        // The plain steps where the processor runs the four-frame
        // follower, too.
        WideLanes::forceSse2 = reference;
        SCOPED_TRACE(reference ? "plain steps" : "four-frame steps");
        EffectRig<Compressor_c> rig(Rate, stereo ? 2 : 1, place);
        rig.set(Compressor_c::ParaRatio, c.ratio);
        rig.set(Compressor_c::ParaThreshold, c.threshold);
        rig.set(Compressor_c::ParaRelease, c.release);
        rig.set(Compressor_c::ParaAttack, c.attack);
        rig.set(Compressor_c::ParaOutVol, c.outVol);
        const auto l = hits(20000, 11, 1.0f);
        const auto r = stereo ? hits(20000, 12, 0.8f) : std::vector<float>{};
        CompressorModel model(rig.fx);
        CompressorModelOf<float> floatFollower(rig.fx);
        const auto want = model.run(l, r);
        const auto before = floatFollower.run(l, r);
        const auto got = renderInBlocks(rig, l, r);
        EXPECT_LE(qdvtest::largestDifference(got[0], want[0]), qdvtest::FastKernelTolerance) << c.name;
        if (stereo) {
            EXPECT_LE(qdvtest::largestDifference(got[1], want[1]), qdvtest::FastKernelTolerance) << c.name;
        }
        EXPECT_NEAR(rig.fx.getEnvelope() / model.e, 1.0, 1e-12) << c.name;
        // The float follower this one replaced drifts from the exact
        // steps by a few parts in a million over a decay: the two stay
        // within -110 dB of full scale, or of the output's peak where
        // that lies above full scale.
        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch) {
            const float bound = qdvtest::FastKernelTolerance * std::max(1.0f, peakOf(before[ch]));
            EXPECT_LE(qdvtest::largestDifference(got[ch], before[ch]), bound) << c.name;
        }
        // Two whole chunks of silence more: the envelope sinks by the
        // release, or stays on its floor, as in the plain steps.
        const std::vector<float> silence(64, 0.0f);
        model.run(silence, stereo ? silence : std::vector<float>{});
        rig.run(silence, stereo ? silence : std::vector<float>{});
        EXPECT_NEAR(rig.fx.getEnvelope() / model.e, 1.0, 1e-12) << c.name;
        WideLanes::forceSse2 = false;
    }
}

// A ratio change inside a hit's decay: the follower goes on from the
// envelope it holds, so the output stays with the plain steps (which keep
// their envelope and take the new curve) on both sides of the change, and
// the change is heard (4:1 and 2:1 differ by far more than the tolerance).
TEST(CompressorKernel, ARatioChangeInADecayGoesOnFromTheEnvelopeHeld) {
    constexpr size_t ChangeAt = 9600;  // within the fourth hit's decay
    for (const bool stereo : {true, false}) {
        EffectRig<Compressor_c> rig(Rate, stereo ? 2 : 1, false);
        rig.set(Compressor_c::ParaRatio, 400);
        rig.set(Compressor_c::ParaThreshold, -200);
        rig.set(Compressor_c::ParaRelease, 300);
        rig.set(Compressor_c::ParaAttack, 50);
        const auto l = hits(20000, 21, 1.0f);
        const auto r = stereo ? hits(20000, 22, 0.8f) : std::vector<float>{};
        auto part = [](const std::vector<float>& x, size_t from, size_t to) {
            return x.empty() ? x : std::vector<float>(x.begin() + from, x.begin() + to);
        };
        CompressorModel model(rig.fx);
        const auto want1 = model.run(part(l, 0, ChangeAt), part(r, 0, ChangeAt));
        const auto got1 = renderInBlocks(rig, part(l, 0, ChangeAt), part(r, 0, ChangeAt));
        CompressorModel unchanged = model;
        rig.set(Compressor_c::ParaRatio, 200);
        const double held = model.e;
        EXPECT_GT(held, 0.1) << "the change falls where the envelope is above the threshold";
        model = CompressorModel(rig.fx);
        model.e = held;
        const auto want2 = model.run(part(l, ChangeAt, l.size()), part(r, ChangeAt, l.size()));
        const auto got2 = renderInBlocks(rig, part(l, ChangeAt, l.size()), part(r, ChangeAt, l.size()));
        const auto at4 = unchanged.run(part(l, ChangeAt, l.size()), part(r, ChangeAt, l.size()));
        for (int c = 0; c < (stereo ? 2 : 1); ++c) {
            EXPECT_LE(qdvtest::largestDifference(got1[c], want1[c]), qdvtest::FastKernelTolerance) << stereo;
            EXPECT_LE(qdvtest::largestDifference(got2[c], want2[c]), qdvtest::FastKernelTolerance) << stereo;
            EXPECT_GT(qdvtest::largestDifference(want2[c], at4[c]), 0.01f) << stereo;
        }
    }
}

// At a ratio of 1 the compressor is its output volume, whatever the level:
// the output is the input times that gain, within -110 dBFS of the
// follower's path. A later change to 4:1 takes over from an envelope that
// is never below the follower's, so no sample comes out louder than on the
// follower's path, and once the release has passed both paths agree.
TEST(CompressorUnity, TheOutputVolumeAloneThenARatioChangeMovesOnFromTheSignalsLevel) {
    constexpr int ReleaseMs = 20;
    EffectRig<Compressor_c> rig(Rate, 2, false);
    rig.set(Compressor_c::ParaRatio, 100);
    rig.set(Compressor_c::ParaThreshold, -200);
    rig.set(Compressor_c::ParaRelease, ReleaseMs);
    rig.set(Compressor_c::ParaAttack, 30);
    rig.set(Compressor_c::ParaOutVol, -10);  // 10 steps of 0.2 dB: -2 dB
    const float outGain = static_cast<float>(std::pow(1.0233738422393799, -10.0));
    CompressorModel follower(rig.fx);
    // The loud half of the hits: the change below falls inside a hit.
    auto l = hits(20000, 31, 1.0f);
    auto r = hits(20000, 32, 0.8f);
    l.resize(10000);
    r.resize(10000);
    const auto want = follower.run(l, r);
    const auto got = renderInBlocks(rig, l, r);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_NEAR(got[0][i], l[i] * outGain, qdvtest::FastKernelTolerance) << i;
        ASSERT_NEAR(got[1][i], r[i] * outGain, qdvtest::FastKernelTolerance) << i;
    }
    EXPECT_LE(qdvtest::largestDifference(got[0], want[0]), qdvtest::FastKernelTolerance);
    EXPECT_LE(qdvtest::largestDifference(got[1], want[1]), qdvtest::FastKernelTolerance);

    // 4:1 from the middle of a hit on: the follower's path goes on from the
    // envelope it kept.
    rig.set(Compressor_c::ParaRatio, 400);
    const double kept = follower.e;
    follower = CompressorModel(rig.fx);
    follower.e = kept;
    // Not the follower's own value: a bound above it, from the peaks.
    EXPECT_GT(kept, 0.01);
    EXPECT_GT(rig.fx.getEnvelope(), kept);
    std::vector<float> l2 = hits(8000, 33, 1.0f);
    std::vector<float> r2 = hits(8000, 34, 0.8f);
    const auto want2 = follower.run(l2, r2);
    const auto got2 = renderInBlocks(rig, l2, r2);
    const size_t settled = static_cast<size_t>(2 * ReleaseMs * Rate / 1000);
    double moved = 0.0;
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < l2.size(); ++i) {
            ASSERT_LE(std::fabs(got2[c][i]), std::fabs(want2[c][i]) + qdvtest::FastKernelTolerance) << i;
            if (i >= settled) {
                ASSERT_NEAR(got2[c][i], want2[c][i], qdvtest::FastKernelTolerance) << i;
            }
            const float dry = (c == 0 ? l2[i] : r2[i]) * outGain;
            moved = std::max(moved, static_cast<double>(std::fabs(want2[c][i] - dry)));
        }
    }
    // The compressor now works: with its make-up of 15 dB the decaying
    // hits come out far from the dry signal.
    EXPECT_GT(moved, 0.1);
}

// The chunk's gains above the threshold against the library's power, over
// every ratio's end and middle, envelopes from the floor up past full scale
// (every octave, with mantissas on both sides of the square root of 2) and
// output volumes: relative to the gain, far inside what a full-scale
// sample may move by.
TEST(CompressorGains, ThePolynomialPowerMatchesTheLibrarysPower) {
    EffectRig<Compressor_c> rig(Rate, 2, false);
    std::vector<float> env;
    for (int octave = -99; octave <= 6; ++octave)
        for (const float m : {1.0f, 1.1f, 1.4142134f, 1.4142137f, 1.5f, 1.9999999f})
            env.push_back(std::ldexp(m, octave));
    std::vector<double> gains(env.size());
    // The AVX2 loop, then the plain one.
    for (const bool reference : {false, true}) {
        WideLanes::forceSse2 = reference;
        for (const int ratio : {101, 150, 400, 1000}) {
            for (const int outVol : {-30, 0}) {
                rig.set(Compressor_c::ParaRatio, ratio);
                rig.set(Compressor_c::ParaThreshold, -240);
                rig.set(Compressor_c::ParaOutVol, outVol);
                rig.fx.gainsAbove(env.data(), static_cast<int>(env.size()), gains.data());
                const double power = 1.0 / rig.fx.getParaPtr(0, 0)[Compressor_c::ParaRatio].getReal() - 1.0;
                for (size_t i = 0; i < env.size(); ++i) {
                    // The reference in double: the power the plain path takes.
                    const double p = std::pow(static_cast<double>(env[i]), power) *
                                     static_cast<double>(rig.fx.gainFor(1.0f));
                    ASSERT_NEAR(gains[i] / p, 1.0, 1e-11)
                        << "ratio " << ratio << " envelope " << env[i] << (reference ? " (plain)" : "");
                }
            }
        }
    }
    WideLanes::forceSse2 = false;
}

// Compressors whose envelopes are worked out ahead, side by side (as the
// engine does for the channels whose voices rendered ahead), and then
// rendered.
struct AheadRigs {
    std::vector<std::unique_ptr<EffectRig<Compressor_c>>> rigs;
    std::vector<Compressor_c::Ahead_t> records;

    explicit AheadRigs(const std::vector<CompressorCase>& cases) : records(cases.size()) {
        for (size_t j = 0; j < cases.size(); ++j) {
            const CompressorCase& c = cases[j];
            rigs.push_back(std::make_unique<EffectRig<Compressor_c>>(Rate, 2, j % 2 == 0));
            EffectRig<Compressor_c>& rig = *rigs.back();
            rig.set(Compressor_c::ParaRatio, c.ratio);
            rig.set(Compressor_c::ParaThreshold, c.threshold);
            rig.set(Compressor_c::ParaRelease, c.release);
            rig.set(Compressor_c::ParaAttack, c.attack);
            rig.set(Compressor_c::ParaOutVol, c.outVol);
        }
    }
    // Writes each rig's frames [at, at + n) and points its record at them.
    void write(const std::vector<std::vector<float>>& l, const std::vector<std::vector<float>>& r, size_t at, int n) {
        for (size_t j = 0; j < rigs.size(); ++j) {
            EffectRig<Compressor_c>& rig = *rigs[j];
            rig.in.prepCycle(n);
            rig.out.prepCycle(n);
            rig.in.writeStereo(l[j].data() + at, r[j].data() + at, n);
            for (int c = 0; c < 2; ++c)
                records[j].in[c] = rig.in.getSlot(rig.in.slotOfChannel(c));
        }
    }
    std::vector<Compressor_c*> compressors() {
        std::vector<Compressor_c*> c;
        for (auto& rig : rigs)
            c.push_back(&rig->fx);
        return c;
    }
};

// Ten compressors of every case's settings (two batches of up to eight,
// four to a vector), their envelopes worked out ahead in blocks of
// several lengths (a length that is no multiple of 4 is not worked out
// ahead: the compressors then follow their inputs themselves): each stays
// with the plain steps, within -110 dBFS, as its own follower does.
TEST(CompressorAhead, EnvelopesWorkedOutSideBySideFollowThePlainSteps) {
    if (!WideLanes::active())
        GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<CompressorCase> base = {{"defaults", 400, -150, 500, 500, -30},
                                              {"slow attack, loud", 400, -200, 500, 500, 0},
                                              {"always above", 1000, -240, 4000, 1, 0},
                                              {"crossing, fast", 200, -60, 20, 3, -10},
                                              {"to the floor", 400, -100, 1, 10, 0}};
    std::vector<CompressorCase> cases = base;
    cases.insert(cases.end(), base.begin(), base.end());
    AheadRigs set(cases);
    constexpr int Frames = 12000;
    std::vector<std::vector<float>> l, r, want;
    std::vector<CompressorModel> models;
    for (size_t j = 0; j < cases.size(); ++j) {
        l.push_back(hits(Frames, 41 + static_cast<uint32_t>(j), 1.0f));
        r.push_back(hits(Frames, 61 + static_cast<uint32_t>(j), 0.7f));
        models.emplace_back(set.rigs[j]->fx);
    }
    std::vector<std::vector<std::vector<float>>> got(cases.size(), std::vector<std::vector<float>>(2));
    constexpr int Blocks[] = {256, 64, 4, 252, 7, 128, 256, 100};
    std::vector<Compressor_c*> compressors = set.compressors();
    size_t at = 0;
    for (int b = 0; at < Frames; ++b) {
        const int n = static_cast<int>(std::min<size_t>(Blocks[b % std::size(Blocks)], Frames - at));
        set.write(l, r, at, n);
        Compressor_c::followAhead(compressors.data(), set.records.data(), static_cast<int>(compressors.size()), n);
        for (size_t j = 0; j < cases.size(); ++j) {
            EffectRig<Compressor_c>& rig = *set.rigs[j];
            if (n % 4 == 0)
                rig.fx.setAhead(&set.records[j]);
            rig.fx.render(n);
            const Buffer& result = rig.inPlace ? rig.in : rig.out;
            for (int c = 0; c < 2; ++c) {
                const auto block = result.channel(c, n);
                got[j][c].insert(got[j][c].end(), block.begin(), block.end());
            }
            if (n % 4 == 0) {
                // The compressor took the record: its envelope is the
                // record's end.
                ASSERT_EQ(rig.fx.getEnvelope(), set.records[j].end) << cases[j].name << " block " << b;
            }
        }
        at += static_cast<size_t>(n);
    }
    for (size_t j = 0; j < cases.size(); ++j) {
        const auto expected = models[j].run(l[j], r[j]);
        for (int c = 0; c < 2; ++c)
            EXPECT_LE(qdvtest::largestDifference(got[j][c], expected[c]), qdvtest::FastKernelTolerance)
                << cases[j].name << " " << j << " channel " << c;
        EXPECT_NEAR(set.rigs[j]->fx.getEnvelope() / models[j].e, 1.0, 1e-12) << cases[j].name << " " << j;
    }
}

// A record is taken only by a render of the samples, envelope and
// coefficients it was worked out from: a sample changed after it was
// worked out, a block rendered in between or a changed release leaves the
// compressor to follow its input itself, to the bit as a twin given no
// record; the record of a matching render is taken (its envelope, made
// loud here, is what the gains come from).
TEST(CompressorAhead, ARecordIsTakenOnlyForTheInputAndStateItWasWorkedOutFrom) {
    if (!WideLanes::active())
        GTEST_SKIP() << "no AVX2 on this processor";
    constexpr int N = 256;
    const CompressorCase c{"crossing, fast", 200, -60, 20, 3, -10};
    AheadRigs set({c, c});
    const std::vector<std::vector<float>> l(2, hits(4 * N, 71, 1.0f));
    const std::vector<std::vector<float>> r(2, hits(4 * N, 72, 0.7f));
    Compressor_c* withRecord = &set.rigs[0]->fx;
    auto outputOf = [&](int j) {
        const EffectRig<Compressor_c>& rig = *set.rigs[static_cast<size_t>(j)];
        const Buffer& result = rig.inPlace ? rig.in : rig.out;
        return std::vector<std::vector<float>>{result.channel(0, N), result.channel(1, N)};
    };
    enum Change { SampleChanged, BlockBetween, ReleaseChanged, None };
    for (const Change change : {SampleChanged, BlockBetween, ReleaseChanged, None}) {
        SCOPED_TRACE(static_cast<int>(change));
        const size_t at = static_cast<size_t>(change % 2) * N;
        set.write(l, r, at, N);
        // The samples a record was worked out from, one of them other
        // than the render's.
        std::vector<float> other(set.records[0].in[0], set.records[0].in[0] + N);
        other[N / 2] = std::nextafter(other[N / 2], 2.0f);
        if (change == SampleChanged)
            set.records[0].in[0] = other.data();
        Compressor_c::followAhead(&withRecord, set.records.data(), 1, N);
        if (change == BlockBetween) {
            for (auto& rig : set.rigs)
                rig->fx.render(N);
            set.write(l, r, at, N);
        } else if (change == ReleaseChanged) {
            for (auto& rig : set.rigs)
                rig->set(Compressor_c::ParaRelease, 21);
        }
        // Above every threshold: taken, it drives the gains down.
        Compressor_c::Ahead_t& record = set.records[0];
        std::fill(record.env, record.env + N, 4.0f);
        record.loud = ~0u;
        withRecord->setAhead(&record);
        for (auto& rig : set.rigs)
            rig->fx.render(N);
        const auto got = outputOf(0);
        const auto twin = outputOf(1);
        if (change == None) {
            EXPECT_GT(qdvtest::largestDifference(got[0], twin[0]), 0.01f);
            EXPECT_EQ(withRecord->getEnvelope(), record.end);
        } else {
            expectBitEqual(got[0], twin[0], "left");
            expectBitEqual(got[1], twin[1], "right");
            EXPECT_EQ(withRecord->getEnvelope(), set.rigs[1]->fx.getEnvelope());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Effects, CompressorKernel,
    ::testing::Values(CompressorCase{"defaults", 400, -150, 500, 500, -30},
                      // A slow attack lets hits through far above full
                      // scale, where the gain is most sensitive to the
                      // envelope.
                      CompressorCase{"slow attack, loud", 400, -200, 500, 500, 0},
                      CompressorCase{"always above", 1000, -240, 4000, 1, 0},
                      CompressorCase{"crossing, fast", 200, -60, 20, 3, -10},
                      // A release of a millisecond sinks the envelope to its
                      // floor within the silence.
                      CompressorCase{"to the floor", 400, -100, 1, 10, 0}),
    ByName{});

// ---------------------------------------------------------------------------
// Reverb

// The reverb frame by frame over memories of its own, from the lengths and
// coefficients the effect holds after its first (empty) block.
struct ReverbModel {
    struct Comb {
        std::vector<float> memory;
        int length, position = 0, whole = 0, maxOffset;
        float feedback, damping, state = 0.0f, fraction = 0.0f, step;
    };
    struct AllPass {
        std::vector<float> memory;
        int length, position = 0;
        float feedback;
    };
    Comb combs[2][Reverb2_c::CombCount];
    AllPass allPasses[2][Reverb2_c::AllPassCount];
    std::vector<float> pre;
    int preLength, prePosition;
    int diffusors;
    bool modulate;
    float inputGain, wetGain;

    ReverbModel(const Reverb2_c& fx, float rate, bool modulated) : modulate(modulated) {
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < Reverb2_c::CombCount; ++k) {
                const Reverb2_c::Comb& from = fx.getComb(c, k);
                Comb& to = combs[c][k];
                to.memory.assign(static_cast<size_t>(from.length) + 10, 0.0f);
                to.length = from.length;
                to.maxOffset = from.maxOffset;
                to.feedback = from.feedback;
                to.damping = from.damping;
                to.step = from.step;
            }
            for (int k = 0; k < Reverb2_c::AllPassCount; ++k) {
                const Reverb2_c::AllPass& from = fx.getAllPass(c, k);
                allPasses[c][k] = AllPass{std::vector<float>(static_cast<size_t>(from.length) + 10, 0.0f),
                                          from.length, 0, from.feedback};
            }
        }
        // The first block takes up the predelay set by the parameters.
        const Reverb2_c::PreDelay& p = fx.getPreDelay();
        pre.assign(static_cast<size_t>(p.capacity) + 10, 0.0f);
        const int pending = static_cast<int>(rate * fx.predelaySeconds() + 0.5);
        preLength = pending >= 0 && pending < p.capacity ? pending : p.length;
        prePosition = 0;
        diffusors = fx.getDiffusors();
        inputGain = fx.getInputGain();
        wetGain = fx.getWetGain();
    }

    float comb(Comb& m, float input) {
        float out;
        if (!modulate) {
            out = m.memory[static_cast<size_t>(m.position)];
        } else {
            int r = m.position + m.whole;
            if (r >= m.length)
                r -= m.length;
            const int r1 = r + 1 >= m.length ? 0 : r + 1;
            out = (1.0f - m.fraction) * m.memory[static_cast<size_t>(r)] + m.fraction * m.memory[static_cast<size_t>(r1)];
            auto advance = [&m] {
                m.fraction += m.step;
                if (m.fraction >= 1.0f) {
                    m.fraction -= 1.0f;
                    ++m.whole;
                } else if (m.fraction < 0.0f) {
                    m.fraction += 1.0f;
                    --m.whole;
                }
            };
            const int keepWhole = m.whole;
            const float keepFraction = m.fraction;
            advance();
            if (m.whole > m.maxOffset || m.whole < 0) {
                m.whole = keepWhole;
                m.fraction = keepFraction;
                m.step = -m.step;
                advance();
                if (m.whole > m.maxOffset) {
                    m.whole = m.maxOffset;
                    m.fraction = 0.0f;
                    m.step = -std::fabs(m.step);
                }
            }
        }
        m.state = m.damping * m.state + (1.0f - m.damping) * out;
        m.memory[static_cast<size_t>(m.position)] = tinyToZero(m.state * m.feedback + input);
        if (++m.position >= m.length)
            m.position = 0;
        return out;
    }

    // One block in the send form (the dry part scaled by 1 - wet).
    void block(const float* inL, const float* inR, bool mono, int n, float dry, float* outL, float* outR) {
        for (int i = 0; i < n; ++i) {
            const float l = inL[i];
            const float r = mono ? l : inR[i];
            const float delayed = pre[static_cast<size_t>(prePosition)];
            pre[static_cast<size_t>(prePosition)] = mono ? l : (l + r) * 0.5f;
            if (++prePosition >= preLength)
                prePosition = 0;
            const float x = delayed * inputGain;
            float sum[2] = {0.0f, 0.0f};
            for (int k = 0; k < Reverb2_c::CombCount; ++k) {
                sum[0] += comb(combs[0][k], x);
                sum[1] += comb(combs[1][k], x);
            }
            for (int k = 0; k < diffusors; ++k) {
                for (int c = 0; c < 2; ++c) {
                    AllPass& a = allPasses[c][k];
                    float& v = sum[c];
                    const float b = a.memory[static_cast<size_t>(a.position)];
                    a.memory[static_cast<size_t>(a.position)] = tinyToZero(a.feedback * b + v);
                    v = b - v;
                    if (++a.position >= a.length)
                        a.position = 0;
                }
            }
            if (mono) {
                outL[i] = l * dry + wetGain * sum[0];
                outR[i] = l * dry + wetGain * sum[1];
            } else {
                outL[i] = (wetGain * sum[0] + l);
                outR[i] = (wetGain * sum[1] + r);
            }
        }
        for (auto& side : combs)
            for (Comb& m : side)
                if (std::fabs(m.state) < 1e-18f)
                    m.state = 0.0f;
    }
};

struct ReverbCase {
    const char* name;
    int predelay, diffusors, modulation, damping, revTime, rate;
};

void PrintTo(const ReverbCase& c, std::ostream* os) { *os << c.name; }

class ReverbKernel : public ::testing::TestWithParam<ReverbCase> {};

TEST_P(ReverbKernel, EqualsTheFrameByFrameCombsAndAllPassesToTheBit) {
    const ReverbCase c = GetParam();
    // On the AVX2 loops where the processor runs them, and on the plain ones.
    struct PlainAfter {
        ~PlainAfter() { WideLanes::forceSse2 = false; }
    } restore;
    // Stereo into an own output or in place, mono into an own output, and
    // mono in place in a stereo buffer (it turns stereo, both sides the input).
    for (const int pass : {0, 1, 2, 3, 4, 5, 6, 7}) {
        const int layout = pass % 4;
        WideLanes::forceSse2 = pass >= 4;
        const bool stereo = layout < 2;
        const bool place = layout == 1 || layout == 3;
        ActiveRig<Reverb2S_c> rig(static_cast<float>(c.rate), layout == 2 ? 1 : 2, place);
        rig.set(Reverb2_c::ParaPredelay, c.predelay);
        rig.set(Reverb2_c::ParaDiffusors, c.diffusors);
        rig.set(Reverb2_c::ParaModulation, c.modulation);
        rig.set(Reverb2_c::ParaDamping, c.damping);
        rig.set(Reverb2_c::ParaRevTime, c.revTime);
        rig.set(Reverb2_c::ParaWet, 500);
        ReverbModel model(rig.fx, static_cast<float>(c.rate), c.modulation != 0);
        const auto l = hits(12000, 21, 0.9f);
        const auto r = stereo ? hits(12000, 22, 0.7f) : std::vector<float>{};
        const bool monoKernel = !stereo && !place;
        const std::vector<float>& right = stereo ? r : l;
        std::vector<std::vector<float>> want(2, std::vector<float>(l.size()));
        size_t at = 0;
        for (int b = 0; at < l.size(); ++b) {
            const int n = static_cast<int>(std::min<size_t>(BlockPattern[b % std::size(BlockPattern)], l.size() - at));
            model.block(l.data() + at, right.data() + at, monoKernel, n, rig.fx.getDryFactor(), want[0].data() + at,
                        want[1].data() + at);
            at += static_cast<size_t>(n);
        }
        const auto got = renderInBlocks(rig, l, r);
        SCOPED_TRACE(pass);
        expectBitEqual(got[0], want[0], c.name);
        expectBitEqual(got[1], want[1], c.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, ReverbKernel,
                         ::testing::Values(ReverbCase{"defaults", 25, 4, 0, 20, 20, 44100},
                                           // No predelay, then one shorter than a chunk.
                                           ReverbCase{"no predelay", 0, 2, 0, 90, 5, 44100},
                                           ReverbCase{"short predelay swept", 1, 6, 1, 0, 100, 44100},
                                           ReverbCase{"swept at a low rate", 40, 3, 1, 50, 30, 22050 + 50},
                                           ReverbCase{"five diffusors at 96 kHz", 125, 5, 0, 10, 1, 96000}),
                         ByName{});

// ---------------------------------------------------------------------------
// Flanger

// The flanger frame by frame: its triangle LFO stepped every eighth frame of
// a block, two interpolated read heads and clipped feedback writes. The LFO
// steps here as the effect steps it, in single precision, so that the heads
// can be compared to the bit; its values are held against the triangle's
// closed form by the flanger's sound tests.
struct FlangerModel {
    std::vector<float> memory[2];
    int mask;
    int32_t writeCounter;
    double read[2] = {0.0, 0.0};
    double rate[2] = {0.0, 0.0};
    float phase = 0.0f, phaseStep, phaseOffset, timeDepth, panDepth, wetGain, feedGain;
    float triangleL = 0.0f, triangleR = 0.0f;
    double delay;

    explicit FlangerModel(Flanger2_c& fx) {
        const Parameter_c* p = fx.getParaPtr(0, 0);
        const int length = fx.getMemoryLength();
        for (int c = 0; c < 2; ++c) {
            memory[c].resize(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i) {
                const float v = (i & 1) ? -1e-7f : 1e-7f;
                memory[c][static_cast<size_t>(i)] = c == 0 ? v : -v;
            }
        }
        mask = length - 1;
        writeCounter = length / 2;
        // A cycle per second of "ModRate", in steps of 8 frames.
        phaseStep = static_cast<float>(static_cast<double>(p[Flanger2_c::ParaModRate].getReal()) * (1.0 / Rate) *
                                       Flanger2_c::ControlFrames);
        phaseOffset = p[Flanger2_c::ParaPhase].getReal();
        timeDepth = p[Flanger2_c::ParaTimeDepth].getReal();
        panDepth = p[Flanger2_c::ParaPanDepth].getReal();
        wetGain = fx.getWetGain();
        feedGain = fx.getFeedbackGain();
        delay = fx.getDelaySamples();
    }
    void lfoStep() {
        auto triangle = [](float x) { return 4.0f * (x < 0.5f ? x : 1.0f - x) - 1.0f; };
        float q = phase + phaseOffset * 0.0027777778f;
        if (q > 1.0f)
            q -= 1.0f;
        triangleL = triangle(phase);
        triangleR = triangle(q);
        phase += phaseStep;
        if (phase > 1.0f)
            phase -= 1.0f;
        const float w = static_cast<float>(writeCounter);
        const float d = static_cast<float>(delay);
        const double targetL = w - (triangleL * timeDepth + 1.0f) * d;
        const double targetR = w - (triangleR * timeDepth + 1.0f) * d;
        rate[0] = (targetL - read[0]) * 0.125;
        rate[1] = (targetR - read[1]) * 0.125;
    }
    void block(const float* inL, const float* inR, int n, float dry, float* outL, float* outR) {
        for (int i = 0; i < n; ++i) {
            if (i % Flanger2_c::ControlFrames == 0)
                lfoStep();
            auto tap = [&](const std::vector<float>& m, double position) {
                const double k = std::floor(position);
                const float f = static_cast<float>(position - k);
                const int32_t at = static_cast<int32_t>(k);
                return (1.0f - f) * m[static_cast<size_t>(at & mask)] + f * m[static_cast<size_t>((at + 1) & mask)];
            };
            const float left = tap(memory[0], read[0]);
            const float right = tap(memory[1], read[1]);
            const float l = inL[i];
            const float r = inR[i];
            outL[i] = l * dry + (1.0f + triangleL * panDepth) * wetGain * left;
            outR[i] = r * dry + (1.0f - triangleL * panDepth) * wetGain * right;
            const auto at = static_cast<size_t>(writeCounter & mask);
            memory[0][at] = tinyToZero(std::clamp(left * feedGain + l, -1.0f, 1.0f));
            memory[1][at] = tinyToZero(std::clamp(right * feedGain + r, -1.0f, 1.0f));
            ++writeCounter;
            read[0] += rate[0];
            read[1] += rate[1];
        }
    }
};

struct FlangerCase {
    const char* name;
    int time, feed, invertFeedback, timeDepth, panDepth, phase, modRate;
};

void PrintTo(const FlangerCase& c, std::ostream* os) { *os << c.name; }

class FlangerKernel : public ::testing::TestWithParam<FlangerCase> {
protected:
    ~FlangerKernel() override { WideLanes::forceSse2 = false; }
};

// With AVX2 a control step whose reads stay clear of its writes runs its
// frames side by side, and the SSE2 steps are the same frame by frame
// order; both give the model's bits.
TEST_P(FlangerKernel, EqualsTheFrameByFrameHeadsAndFeedbackToTheBit) {
    const FlangerCase c = GetParam();
  for (const bool sse2 : {false, true})
  for (const bool place : {false, true}) {
    SCOPED_TRACE(sse2 ? "SSE2" : "widest lanes");
    WideLanes::forceSse2 = sse2;
    ActiveRig<Flanger2S_c> rig(Rate, 2, place);
    rig.set(Flanger2_c::ParaModSync, TempoSync::Off);
    rig.set(Flanger2_c::ParaWet, 60);
    rig.set(Flanger2_c::ParaTime, c.time);
    rig.set(Flanger2_c::ParaFeed, c.feed);
    rig.set(Flanger2_c::ParaInvertFeedback, c.invertFeedback);
    rig.set(Flanger2_c::ParaTimeDepth, c.timeDepth);
    rig.set(Flanger2_c::ParaPanDepth, c.panDepth);
    rig.set(Flanger2_c::ParaPhase, c.phase);
    rig.set(Flanger2_c::ParaModRate, c.modRate);
    FlangerModel model(rig.fx);
    const auto l = hits(12000, 31, 1.0f);
    const auto r = hits(12000, 32, 0.9f);
    std::vector<std::vector<float>> want(2, std::vector<float>(l.size()));
    size_t at = 0;
    for (int b = 0; at < l.size(); ++b) {
        const int n = static_cast<int>(std::min<size_t>(BlockPattern[b % std::size(BlockPattern)], l.size() - at));
        model.block(l.data() + at, r.data() + at, n, rig.fx.getDryFactor(), want[0].data() + at, want[1].data() + at);
        at += static_cast<size_t>(n);
    }
    const auto got = renderInBlocks(rig, l, r);
    expectBitEqual(got[0], want[0], c.name);
    expectBitEqual(got[1], want[1], c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Effects, FlangerKernel,
    ::testing::Values(FlangerCase{"defaults", 200, 100, 0, 250, 0, 5, 400},
                      // Heads within a frame of the write head, feedback
                      // into the clip, the full pan sweep.
                      FlangerCase{"close heads", 1, 999, 0, 999, 999, 180, 5000},
                      FlangerCase{"long inverted", 8500, 700, 1, 500, 300, 90, 1}),
    ByName{});

// ---------------------------------------------------------------------------
// Ping-pong delay

// The ping-pong delay frame by frame over memories of its own; coefficients
// are taken from the effect after every parameter change.
struct PingPongModel {
    std::vector<float> memory[4];
    int positions[3] = {0, 0, 0};
    int limits[3] = {};
    DelayPingPong_c::Gains g{};
    float feedGain = 0.0f, wetGain = 0.0f;

    explicit PingPongModel(const DelayPingPong_c& fx) {
        for (auto& m : memory) {
            m.resize(static_cast<size_t>(fx.getMemoryLength()));
            for (size_t i = 0; i < m.size(); ++i)
                m[i] = (i & 1) ? -1e-7f : 1e-7f;
        }
        follow(fx);
    }
    void follow(const DelayPingPong_c& fx) {
        for (int line = 0; line < 3; ++line)
            limits[line] = fx.getLimit(static_cast<DelayPingPong_c::Line>(line));
        g = fx.getGains();
        feedGain = fx.getFeedbackGain();
        wetGain = fx.getWetGain();
    }
    void block(const float* inL, const float* inR, int n, float dry, float* outL, float* outR) {
        int& a = positions[0];
        int& b = positions[1];
        int& c = positions[2];
        for (int i = 0; i < n; ++i) {
            const float l = inL[i];
            const float r = inR[i];
            const float aR = memory[1][static_cast<size_t>(a)];
            const float aL = memory[0][static_cast<size_t>(a)];
            memory[0][static_cast<size_t>(a)] = l;
            memory[1][static_cast<size_t>(a)] = r;
            const float cv = memory[3][static_cast<size_t>(c)];
            const float x = tinyToZero(static_cast<float>(feedGain * cv + (static_cast<double>(aR) + aL) * 0.5));
            const float bv = memory[2][static_cast<size_t>(b)];
            memory[2][static_cast<size_t>(b)] = x;
            memory[3][static_cast<size_t>(c)] = bv;
            outL[i] = l * dry + wetGain * (g.center * aL + g.leftToL * bv + g.rightToL * cv);
            outR[i] = r * dry + wetGain * (g.center * aR + g.leftToR * bv + g.rightToR * cv);
            if (++a > limits[0])
                a = 0;
            if (++b > limits[1])
                b = 0;
            if (++c > limits[2])
                c = 0;
        }
    }
};

struct PingPongCase {
    const char* name;
    int centre, left, right, feedback, balance;
};

void PrintTo(const PingPongCase& c, std::ostream* os) { *os << c.name; }

class PingPongKernel : public ::testing::TestWithParam<PingPongCase> {};

TEST_P(PingPongKernel, EqualsTheFrameByFrameLinesToTheBitAlsoAcrossATimeChange) {
    const PingPongCase c = GetParam();
  for (const bool place : {false, true}) {
    ActiveRig<DelayPingPongS_c> rig(Rate, 2, place);
    for (const int sync : {DelayPingPong_c::ParaSyncCenter, DelayPingPong_c::ParaSyncLeft,
                           DelayPingPong_c::ParaSyncRight})
        rig.set(sync, DelayPingPong_c::SyncOff);
    rig.set(DelayPingPong_c::ParaTimeCenter, c.centre);
    rig.set(DelayPingPong_c::ParaTimeLeft, c.left);
    rig.set(DelayPingPong_c::ParaTimeRight, c.right);
    rig.set(DelayPingPong_c::ParaFeedback, c.feedback);
    rig.set(DelayPingPong_c::ParaBalance, c.balance);
    rig.set(DelayPingPong_c::ParaWet, 70);
    PingPongModel model(rig.fx);
    const auto l = hits(16000, 41, 1.0f);
    const auto r = hits(16000, 42, 0.6f);
    std::vector<std::vector<float>> want(2);
    std::vector<std::vector<float>> got(2);
    // Halfway the times shrink to a millisecond or two: the positions lie
    // past the new ends of the lines.
    for (const int half : {0, 1}) {
        if (half == 1) {
            rig.set(DelayPingPong_c::ParaTimeCenter, 1);
            rig.set(DelayPingPong_c::ParaTimeLeft, 2);
            rig.set(DelayPingPong_c::ParaTimeRight, 1);
            model.follow(rig.fx);
        }
        const std::vector<float> hl(l.begin() + half * 8000, l.begin() + (half + 1) * 8000);
        const std::vector<float> hr(r.begin() + half * 8000, r.begin() + (half + 1) * 8000);
        std::vector<float> wl(hl.size()), wr(hl.size());
        size_t at = 0;
        for (int b = 0; at < hl.size(); ++b) {
            const int n =
                static_cast<int>(std::min<size_t>(BlockPattern[b % std::size(BlockPattern)], hl.size() - at));
            model.block(hl.data() + at, hr.data() + at, n, rig.fx.getDryFactor(), wl.data() + at, wr.data() + at);
            at += static_cast<size_t>(n);
        }
        const auto y = renderInBlocks(rig, hl, hr);
        want[0].insert(want[0].end(), wl.begin(), wl.end());
        want[1].insert(want[1].end(), wr.begin(), wr.end());
        got[0].insert(got[0].end(), y[0].begin(), y[0].end());
        got[1].insert(got[1].end(), y[1].begin(), y[1].end());
    }
    expectBitEqual(got[0], want[0], c.name);
    expectBitEqual(got[1], want[1], c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, PingPongKernel,
                         ::testing::Values(PingPongCase{"echoes", 125, 125, 250, 40, 50},
                                           // Lines of two places: chunks of two frames.
                                           PingPongCase{"shortest lines", 1, 1, 1, 99, 100},
                                           PingPongCase{"unequal long", 1300, 3, 700, 90, 0}),
                         ByName{});

} // namespace
