// The Diro Raver's noise filter: the responses of all types against the
// transfer functions of their recurrences, key tracking, readiness, bounded
// self-oscillation at full resonance and the modulated mode's streams.

#include "dsp/FilterXM_c.h"
#include "dsp/tests/StageTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace {

using dsptest::Buffer;
using cplx = std::complex<double>;

constexpr int Block = 256;

class FilterRig {
public:
    explicit FilterRig(float rate, float* cutoff = nullptr, float* resonance = nullptr, float* gain = nullptr) {
        filter.create(nullptr, cutoff, resonance, gain, nullptr);
        filter.getParaSetPtr(&set, 4);
        filter.setSampleRate(rate);
        filter.setInBuf(&in);
        filter.setOutBufFixed(&out, nullptr);
    }
    void configure(int type, int cutoff, int resonance, int keyFollow = 0) {
        filter.setParaVal(0, FilterXM_c::ParaType, type);
        filter.setParaVal(0, FilterXM_c::ParaCutoff, cutoff);
        filter.setParaVal(0, FilterXM_c::ParaResonance, resonance);
        filter.setParaVal(0, FilterXM_c::ParaCutKeyF, keyFollow);
    }
    void start(int key = 60) { filter.prepProc(0, Note_c(key, 100), false); }
    std::vector<float> process(const std::vector<float>& x) {
        std::vector<float> y;
        y.reserve(x.size());
        for (size_t at = 0; at < x.size(); at += Block) {
            const int n = static_cast<int>(std::min<size_t>(Block, x.size() - at));
            in.prepCycle(n);
            out.prepCycle(n);
            in.writeMono(x.data() + at, n);
            filter.render(n);
            const std::vector<float> part = out.channel(0, n);
            y.insert(y.end(), part.begin(), part.end());
        }
        return y;
    }

    FilterXM_c filter;
    ParaSet_c* set = nullptr;
    Buffer in{1, Block};
    Buffer out{1, Block};
};

// One-pole low-pass f / (1 - (1 - f) z^-1) and the high-pass its delayed
// form leaves, (1 - z^-1) / (1 - (1 - f) z^-1).
cplx lowPass(double f, cplx zi) { return f / (1.0 - (1.0 - f) * zi); }
cplx highPass(double f, cplx zi) { return (1.0 - zi) / (1.0 - (1.0 - f) * zi); }

// Magnitude of each type without resonance feedback (k = 0).
double response(int type, double f, double frequency, double rate) {
    const cplx zi = std::polar(1.0, -2.0 * dsptest::Pi * frequency / rate);
    const cplx l = lowPass(f, zi);
    const cplx h = highPass(f, zi);
    switch (type) {
    case FilterXM_c::TypeLP12: return std::abs(l * l);
    case FilterXM_c::TypeLP24: return std::abs(l * l * l * l);
    case FilterXM_c::TypeBP12: return std::abs(l * (1.0 - l));
    case FilterXM_c::TypeBP24: return std::abs(l * l * l * (1.0 - l));
    case FilterXM_c::TypeHP12: return 1.2 * (1.0 - 0.3 * f) * std::abs(h * h);
    case FilterXM_c::TypeHP24: return (1.0 - 0.8 * f) * std::abs(h * h * h * h);
    default: return 1.0;
    }
}

TEST(FilterXM, EveryTypeFollowsItsRecurrenceWithoutResonance) {
    // 4410 frames hold whole periods of every test frequency.
    constexpr double Rate = 44100.0;
    constexpr size_t Window = 4410;
    const int types[] = {FilterXM_c::TypeLP12, FilterXM_c::TypeLP24, FilterXM_c::TypeHP12, FilterXM_c::TypeHP24,
                         FilterXM_c::TypeBP12, FilterXM_c::TypeBP24, FilterXM_c::TypeFlat};
    for (const int cutoff : {2000, 8000})
        for (const int type : types)
            for (const double frequency : {100.0, 1000.0, 5000.0}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " cutoff " << cutoff << " at " << frequency);
                FilterRig rig(static_cast<float>(Rate));
                rig.configure(type, cutoff, 0);
                rig.start();
                const std::vector<float> x = dsptest::sine(frequency, Rate, static_cast<int>(3 * Window), 0.5f);
                const std::vector<float> y = rig.process(x);
                const double gain = dsptest::magnitudeAt(y, frequency, Rate, 2 * Window, 3 * Window) / 0.5;
                const double expected = response(type, cutoff / 22000.0, frequency, Rate);
                EXPECT_NEAR(gain, expected, expected * 0.01 + 5e-4);
                EXPECT_GT(dsptest::rms(y, 2 * Window), 0.0) << "the type renders";
            }
}

TEST(FilterXM, KeyFollowDoublesTheCoefficientPerOctave) {
    FilterRig rig(44100.0f);
    rig.configure(FilterXM_c::TypeLP12, 2000, 0, 100);
    rig.start(60);
    const float centre = rig.filter.getCoefficient();
    rig.start(72);
    EXPECT_NEAR(rig.filter.getCoefficient(), 2.0f * centre, 1e-6f);
    EXPECT_NEAR(centre, 2000.0f / 22000.0f, 1e-6f);
    EXPECT_NEAR(rig.filter.getModSampleDefault(0), 1.0 + std::log2(2.0 * centre) / 10.0, 1e-5);
}

TEST(FilterXM, RendersOnlyAbove22kHz) {
    for (const float rate : {22000.0f, 22050.0f}) {
        FilterRig rig(rate);
        rig.configure(FilterXM_c::TypeLP12, 8000, 0);
        rig.start();
        const std::vector<float> y = rig.process(dsptest::sine(1000.0, rate, 2048));
        EXPECT_EQ(rig.filter.getFlagReady(), rate > 22000.0f);
        EXPECT_EQ(dsptest::rms(y) > 0.01, rate > 22000.0f) << rate;
    }
}

TEST(FilterXM, FullResonanceStaysBounded) {
    // Resonance 100 puts the feedback gain well above self-oscillation; the
    // saturating feedback must hold the ring at a steady level.
    const int types[] = {FilterXM_c::TypeLP12, FilterXM_c::TypeLP24, FilterXM_c::TypeHP12, FilterXM_c::TypeHP24,
                         FilterXM_c::TypeBP12, FilterXM_c::TypeBP24, FilterXM_c::TypeFlat};
    dsptest::Noise noise;
    std::vector<float> loud(44100);
    for (float& v : loud)
        v = noise.next();
    const std::vector<float> quiet(44100, 0.0f);
    for (const float rate : {44100.0f, 96000.0f})
        for (const int type : types)
            for (const int cutoff : {25, 500, 4000, 12000, 22000})
                for (const std::vector<float>* input : std::vector<const std::vector<float>*>{&quiet, &loud}) {
                    SCOPED_TRACE(testing::Message() << "type " << type << " cutoff " << cutoff << " rate " << rate);
                    FilterRig rig(rate);
                    rig.configure(type, cutoff, 100);
                    rig.start();
                    const std::vector<float> y = rig.process(*input);
                    bool clean = true;
                    float peak = 0.0f;
                    for (float v : y) {
                        clean = clean && dsptest::isClean(v);
                        peak = std::max(peak, std::fabs(v));
                    }
                    EXPECT_TRUE(clean);
                    EXPECT_LT(peak, 16.0f);
                }
}

TEST(FilterXM, ResonanceRaisesAPeakAsItsFeedbackLoopPredicts) {
    // For a small signal the saturation is sat(d) = 0.99 d, so the feedback
    // fb = 0.99 (1 + f) k (s1 - s2) of one frame enters the next one's input:
    // u = x / (1 - G z^-1 L (1 - L)) with G = 0.99 (1 + f) k and the one-pole
    // stage L = f / (1 - (1 - f) z^-1). The low-pass puts out L^2 u, the
    // band-pass L (1 - L) u. k = 8 r below r = 0.25, 8.3 (r - 0.25)^2 + 2
    // above. The loop's poles solve (z - a)^2 = G f a (z - 1), a = 1 - f:
    // stable while a^2 + G f a < 1, which at this cutoff holds up to about
    // "Resonance" 24 (beyond, the saturation bounds a ring of its own).
    constexpr double Rate = 44100.0;
    constexpr int Cutoff = 2000;
    const double f = Cutoff / 22000.0;
    struct Case {
        int type;
        int resonance;
    };
    for (const Case c : {Case{FilterXM_c::TypeLP12, 10}, Case{FilterXM_c::TypeLP12, 20},
                         Case{FilterXM_c::TypeBP12, 10}, Case{FilterXM_c::TypeBP12, 20}}) {
        const double r = c.resonance / 100.0;
        const double k = r < 0.25 ? 8.0 * r : 8.3 * (r - 0.25) * (r - 0.25) + 2.0;
        const double G = 0.99 * (1.0 + f) * k;
        auto predicted = [&](double frequency) {
            const cplx zi = std::polar(1.0, -2.0 * dsptest::Pi * frequency / Rate);
            const cplx l = lowPass(f, zi);
            const cplx u = 1.0 / (1.0 - G * zi * l * (1.0 - l));
            return std::abs(c.type == FilterXM_c::TypeLP12 ? l * l * u : l * (1.0 - l) * u);
        };
        // The peak of the prediction, and frequencies around it.
        double peak = 100.0;
        for (double fr = 100.0; fr < 10000.0; fr += 5.0)
            if (predicted(fr) > predicted(peak))
                peak = fr;
        for (const double frequency : {peak / 4.0, peak / 2.0, peak, 1.5 * peak, 3.0 * peak}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " resonance " << c.resonance << " at "
                                            << frequency << " (peak " << peak << ")");
            FilterRig rig(static_cast<float>(Rate));
            rig.configure(c.type, Cutoff, c.resonance);
            rig.start();
            constexpr float Amplitude = 0.0005f;
            const std::vector<float> x = dsptest::sine(frequency, Rate, 3 * 4410, Amplitude);
            const std::vector<float> y = rig.process(x);
            const double gain = dsptest::magnitudeAt(y, frequency, Rate, 4410, 3 * 4410) / Amplitude;
            EXPECT_NEAR(gain, predicted(frequency), 0.02 * predicted(frequency));
        }
    }
}

TEST(FilterXM, JitterThatReachesZeroStaysZero) {
    EXPECT_EQ(FilterXM_c::nextJitter(0), 0);
    int32_t j = FilterXM_c::JitterSeed;
    for (int i = 0; i < 100000; ++i) {
        j = FilterXM_c::nextJitter(j);
        ASSERT_LT(std::fabs((j % 1000) * 1e-7), 1e-4);
    }
}

TEST(FilterXM, ModulatedModeFollowsItsStreams) {
    constexpr float Rate = 44100.0f;
    constexpr int Ticks = Block / 8;
    std::vector<float> cutoff(Ticks), resonance(Ticks, 0.0f), gain(Ticks);
    auto measure = [&](int type, float m, float g, double frequency) {
        std::fill(cutoff.begin(), cutoff.end(), m);
        std::fill(gain.begin(), gain.end(), g);
        FilterRig rig(Rate, cutoff.data(), resonance.data(), gain.data());
        rig.configure(type, 22000, 0);
        rig.start();
        const std::vector<float> y = rig.process(dsptest::sine(frequency, Rate, 3 * 4410, 0.5f));
        return dsptest::magnitudeAt(y, frequency, Rate, 2 * 4410, 3 * 4410) / 0.5;
    };
    // Gain 0 silences; the flat type passes its input at gain 1.
    EXPECT_LT(measure(FilterXM_c::TypeLP12, 0.7f, 0.0f, 1000.0), 1e-6);
    EXPECT_NEAR(measure(FilterXM_c::TypeFlat, 0.7f, 1.0f, 1000.0), 1.0, 1e-3);
    // A higher cutoff value opens the low-pass types.
    for (const int type : {FilterXM_c::TypeLP12, FilterXM_c::TypeLP24}) {
        const double closed = measure(type, 0.4f, 1.0f, 3000.0);
        const double open = measure(type, 0.8f, 1.0f, 3000.0);
        EXPECT_GT(open, 4.0 * closed) << type;
        EXPECT_GT(open, 0.5) << type;
    }
    // And closes the high-pass types.
    for (const int type : {FilterXM_c::TypeHP12, FilterXM_c::TypeHP24})
        EXPECT_GT(measure(type, 0.4f, 1.0f, 3000.0), 2.0 * measure(type, 0.8f, 1.0f, 3000.0)) << type;
}

} // namespace
