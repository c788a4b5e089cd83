// The drum classifier: a low sine thump, a 190 Hz tone with noise below
// 4 kHz and noise above 7 kHz are kick, snare and hat; the class of the
// slice before and the onset strength change the decision as a reference
// scoring in double precision says; slices that cannot be judged stay
// unclassified and leave the context alone.
#include "samples/DrumClassifier.h"
#include "samples/tests/LoopAnalysisSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

using looptest::decay;
using looptest::makeSample;
using looptest::Rate;

namespace {

constexpr int SliceFrames = 8820;  // 200 ms

std::vector<float> thump() {  // kick
    std::vector<float> x(SliceFrames);
    for (int k = 0; k < SliceFrames; ++k)
        x[static_cast<size_t>(k)] = 0.9f * static_cast<float>(std::sin(2.0 * M_PI * 55.0 * k / Rate)) * decay(k, 120.0);
    return x;
}

std::vector<float> snare() {  // 190 Hz and noise below 4 kHz
    looptest::Noise noise(11);
    const std::vector<float> band = looptest::firFilter(noise.block(SliceFrames), 4000.0, false);
    std::vector<float> x(SliceFrames);
    for (int k = 0; k < SliceFrames; ++k)
        x[static_cast<size_t>(k)] =
            (0.5f * static_cast<float>(std::sin(2.0 * M_PI * 190.0 * k / Rate)) + 0.8f * band[static_cast<size_t>(k)]) *
            decay(k, 60.0);
    return x;
}

std::vector<float> hat(float level = 0.9f) {  // noise above 7 kHz
    looptest::Noise noise(23);
    const std::vector<float> band = looptest::firFilter(noise.block(SliceFrames), 7000.0, true);
    std::vector<float> x(SliceFrames);
    for (int k = 0; k < SliceFrames; ++k)
        x[static_cast<size_t>(k)] = level * band[static_cast<size_t>(k)] * decay(k, 40.0);
    return x;
}

std::vector<float> mix(const std::vector<float>& a, float ga, const std::vector<float>& b, float gb) {
    std::vector<float> x(a.size());
    for (size_t k = 0; k < a.size(); ++k)
        x[k] = ga * a[k] + gb * b[k];
    return x;
}

// The classifier's scoring, written out in double precision.
struct Reference {
    struct Biquad {
        double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;
        double run(double x) {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
    static Biquad design(char kind, double hz, double q) {
        const double w = 2.0 * M_PI * hz / Rate, cw = std::cos(w), alpha = std::sin(w) / (2.0 * q), n = 1.0 + alpha;
        double b0 = alpha, b1 = 0.0, b2 = -alpha;
        if (kind == 'h') {
            b0 = b2 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
        } else if (kind == 'l') {
            b0 = b2 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
        }
        return {b0 / n, b1 / n, b2 / n, -2.0 * cw / n, (1.0 - alpha) / n};
    }
    // Scores kick, snare, hat of x after a slice of class previous.
    static std::array<double, 3> scores(const std::vector<float>& x, int previous, double strength) {
        double peak = 0.0;
        for (float v : x)
            peak = std::max(peak, std::fabs(double(v)));
        Biquad h25 = design('h', 25, 0.7), l200 = design('l', 200, 1.2), b650 = design('b', 650, 2),
               b3200 = design('b', 3200, 3.8), h9000 = design('h', 9000, 1.2);
        double s = 0, s200 = 0, s650 = 0, s3200 = 0, s9000 = 0;
        for (float v : x) {
            const double y = h25.run(v / peak);
            s += std::fabs(y);
            s200 += std::fabs(l200.run(y));
            s650 += std::fabs(b650.run(y));
            s3200 += std::fabs(b3200.run(y));
            s9000 += std::fabs(h9000.run(y));
        }
        const double f = 100.0 / s, p200 = 1.55 * f * s200, p650 = 3.2 * f * s650, p3200 = 4.3 * f * s3200,
                     p9000 = 2.0 * f * s9000;
        double kick = p200 + 0.09 * p650 - 0.1 * p9000 - p3200;
        double snr = 0.3 * p9000 + 0.5 * (1.6 * p650 + 1.9 * p3200);
        double hh = 0.05 * p650 - 0.1 * p200 + 1.25 * p9000 + 0.7 * p3200;
        const double density = s * peak / static_cast<double>(x.size() - 1);
        const double t = strength * 1.66667;
        if (previous == 0 && strength < 0.6) {
            kick *= t * t;
            snr *= 0.3 * t * t + 0.6;
        } else if (previous == 1 && strength < 0.6) {
            kick *= t * t;
            snr *= 0.5 * t * t + 0.4;
        } else if (strength > 1.0) {
            hh *= 1.9 - strength;
        }
        if (density < 0.04)
            hh *= 2.0 * (1.0 - 10.0 * density);
        return {kick, snr, hh};
    }
    // The decided class, or -1 when the two highest scores lie within 2 %
    // of each other (float rounding may decide either way).
    static int decide(const std::array<double, 3>& sc) {
        std::array<double, 3> sorted = sc;
        std::sort(sorted.begin(), sorted.end());
        if (sorted[2] - sorted[1] < 0.02 * std::fabs(sorted[2]))
            return -1;
        if (sc[0] > sc[1])
            return sc[0] > sc[2] ? 0 : 2;
        return sc[1] > sc[2] ? 1 : 2;
    }
};

// Classifies the slices of the concatenated parts in order with one
// classifier, each with its strength.
std::vector<SliceData_c::SliceType> classifyRun(const std::vector<std::vector<float>>& parts,
                                                const std::vector<float>& strengths, int channels = 1) {
    std::vector<float> all;
    std::vector<SliceData_c> slices;
    for (size_t k = 0; k < parts.size(); ++k) {
        const int start = static_cast<int>(all.size());
        all.insert(all.end(), parts[k].begin(), parts[k].end());
        slices.emplace_back(start, static_cast<int>(all.size()) - 1, strengths[k], 0.0f, SliceData_c::NotClassified);
    }
    auto s = channels == 2 ? makeSample(all, &all) : makeSample(all);
    Tool::DrumClassifier classifier;
    std::vector<SliceData_c::SliceType> types;
    for (SliceData_c& slice : slices) {
        classifier.classify(s.get(), slice);
        types.push_back(slice.type);
        EXPECT_EQ(classifier.previous(), slice.type);
    }
    return types;
}

} // namespace

TEST(DrumClassifier, ThumpToneWithNoiseAndHighNoiseAreKickSnareHat) {
    const std::vector<std::vector<float>> parts = {thump(), snare(), hat()};
    using T = SliceData_c::SliceType;
    // Each alone, as a run's first slice, and all three in one run.
    for (size_t k = 0; k < parts.size(); ++k)
        EXPECT_EQ(classifyRun({parts[k]}, {0.8f}).at(0), static_cast<T>(k)) << k;
    EXPECT_EQ(classifyRun(parts, {0.8f, 0.8f, 0.8f}), (std::vector<T>{T::Kick, T::Snare, T::Hat}));
    // Two equal channels judge as one.
    EXPECT_EQ(classifyRun(parts, {0.8f, 0.8f, 0.8f}, 2), (std::vector<T>{T::Kick, T::Snare, T::Hat}));
}

// Weak hits after a kick or snare, strong hits and quiet slices: the
// classifier decides as the reference scores do.
TEST(DrumClassifier, ContextAndLevelChangeTheDecisionAsTheScoresSay) {
    const std::vector<float> kick = thump(), sn = snare(), hh = hat();
    struct Signal {
        const char* what;
        std::vector<float> x;
    };
    const Signal signals[] = {
        {"thump", kick},
        {"snare", sn},
        {"hat", hh},
        {"quiet hat", hat(0.02f)},
        {"faint hat", hat(0.005f)},
        {"quiet snare and hat", mix(sn, 0.03f, hh, 0.02f)},
        {"quiet snare", mix(sn, 0.05f, hh, 0.0f)},
        {"thump and hat", mix(kick, 0.5f, hh, 0.6f)},
        {"snare and hat", mix(sn, 0.6f, hh, 0.5f)},
        {"thump and snare", mix(kick, 0.7f, sn, 0.5f)},
    };
    struct Context {
        const char* what;
        int previous;  // -1: the run's first slice
        float strength;
    };
    const Context contexts[] = {
        {"first slice", -1, 0.8f},      {"after a kick, 0.3", 0, 0.3f}, {"after a kick, 0.0", 0, 0.0f},
        {"after a kick, 0.6", 0, 0.6f}, {"after a snare, 0.3", 1, 0.3f}, {"after a snare, 0.1", 1, 0.1f},
        {"strong, 1.5", -1, 1.5f},      {"strong, 1.8", -1, 1.8f},      {"strong, 1.3", -1, 1.3f},
        {"after a hat, 0.3", 2, 0.3f},
    };
    int decided = 0;
    for (const Signal& sig : signals) {
        for (const Context& ctx : contexts) {
            SCOPED_TRACE(std::string(sig.what) + ", " + ctx.what);
            std::vector<std::vector<float>> parts;
            std::vector<float> strengths;
            if (ctx.previous >= 0) {
                parts.push_back(ctx.previous == 0 ? kick : ctx.previous == 1 ? sn : hh);
                strengths.push_back(0.8f);
            }
            parts.push_back(sig.x);
            strengths.push_back(ctx.strength);
            const std::vector<SliceData_c::SliceType> types = classifyRun(parts, strengths);
            if (ctx.previous >= 0) {
                ASSERT_EQ(types.front(), ctx.previous);
            }
            // The first slice of a run is judged without context.
            const int expected = Reference::decide(Reference::scores(sig.x, ctx.previous < 0 ? 3 : ctx.previous, ctx.strength));
            if (expected >= 0) {
                ++decided;
                EXPECT_EQ(types.back(), expected);
            }
        }
    }
    // Near-ties are left out; nearly every pair is decided.
    EXPECT_GE(decided, 50);
}

// The context alone turns a kick: after a kick, a hit of strength 0.3
// scales the kick score by 0.25 and the snare score by 0.675.
TEST(DrumClassifier, AWeakHitAfterAKickIsDamped) {
    const std::vector<float> kick = thump(), sn = snare();
    // A thump with as much snare in it as keeps it a kick on its own but
    // makes it a snare as a weak hit after a kick.
    std::vector<float> x;
    for (float g = 0.05f; g < 1.0f && x.empty(); g += 0.05f) {
        std::vector<float> candidate = mix(kick, 0.8f, sn, g);
        const auto alone = Reference::scores(candidate, 3, 0.3f);
        const auto after = Reference::scores(candidate, 0, 0.3f);
        if (Reference::decide(alone) == 0 && Reference::decide(after) == 1) {
            EXPECT_NEAR(after[0] / alone[0], 0.25, 1e-4);
            EXPECT_NEAR(after[1] / alone[1], 0.675, 1e-4);
            x = candidate;
        }
    }
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(classifyRun({x}, {0.3f}).at(0), SliceData_c::Kick);
    EXPECT_EQ(classifyRun({kick, x}, {0.8f, 0.3f}),
              (std::vector<SliceData_c::SliceType>{SliceData_c::Kick, SliceData_c::Snare}));
}

TEST(DrumClassifier, SlicesThatCannotBeJudgedStayUnclassifiedAndKeepTheContext) {
    std::vector<float> x = thump();
    x.resize(x.size() + 1000, 0.0f);  // silence after the thump
    auto s = makeSample(x);
    const int frames = static_cast<int>(x.size());
    Tool::DrumClassifier classifier;
    SliceData_c first(0, SliceFrames - 1, 0.8f, 1.0f, SliceData_c::NotClassified);
    classifier.classify(s.get(), first);
    ASSERT_EQ(first.type, SliceData_c::Kick);
    struct Case {
        const char* what;
        WaveSample_c* sample;
        int start, end;
    };
    auto empty = makeSample({});
    const Case cases[] = {
        {"one frame", s.get(), 100, 100},
        {"end before start", s.get(), 200, 100},
        {"silent", s.get(), SliceFrames + 10, frames - 1},
        {"past the sample", s.get(), frames + 5, frames + 500},
        {"negative", s.get(), -500, -1},
        {"no sample", nullptr, 0, 100},
        {"an empty sample", empty.get(), 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliceData_c slice(c.start, c.end, 0.8f, 1.0f, SliceData_c::Kick);
        classifier.classify(c.sample, slice);
        EXPECT_EQ(slice.type, SliceData_c::NotClassified);
        EXPECT_EQ(classifier.previous(), SliceData_c::Kick);
    }
    // A slice reaching past the sample is judged on the frames there are.
    SliceData_c tail(0, frames + 1000, 0.8f, 1.0f, SliceData_c::NotClassified);
    classifier.classify(s.get(), tail);
    EXPECT_EQ(tail.type, SliceData_c::Kick);
}

TEST(DrumClassifier, AnyFloatsGiveAClass) {
    looptest::Noise noise(5);
    std::vector<float> x(4000);
    for (size_t k = 0; k < x.size(); ++k) {
        const float n = noise.next();
        x[k] = k % 7 == 0 ? std::numeric_limits<float>::infinity() : k % 5 == 0 ? std::nanf("") : n * 3e38f;
    }
    auto s = makeSample(x);
    Tool::DrumClassifier classifier;
    for (float strength : {0.0f, 0.3f, 5.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        for (int start : {0, 1000, 3000}) {
            SliceData_c slice(start, start + 700, strength, 0.0f, SliceData_c::NotClassified);
            classifier.classify(s.get(), slice);
            EXPECT_GE(slice.type, SliceData_c::Kick);
            EXPECT_LE(slice.type, SliceData_c::NotClassified);
        }
    }
}

TEST(DrumClassifier, TiesGoToHat) {
    using T = SliceData_c::SliceType;
    const float nan = std::nanf("");
    struct Case {
        float kick, snare, hat;
        T expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, T::Hat},   {2.0f, 1.0f, 2.0f, T::Hat},   {1.0f, 2.0f, 2.0f, T::Hat},
        {2.0f, 2.0f, 1.0f, T::Snare}, {3.0f, 2.0f, 1.0f, T::Kick},  {1.0f, 3.0f, 2.0f, T::Snare},
        {1.0f, 2.0f, 3.0f, T::Hat},   {-1.0f, -2.0f, -3.0f, T::Kick}, {nan, nan, nan, T::Hat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tool::DrumClassifier::decide(c.kick, c.snare, c.hat), c.expected)
            << c.kick << " " << c.snare << " " << c.hat;
}
