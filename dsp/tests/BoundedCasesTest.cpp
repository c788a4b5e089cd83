// Settings at the edges of their ranges that must keep the sound bounded
// and moving, measured as sound: the delay's echo without modulation, the
// reverb's comb sweep after its depth is lowered, the unmodulated voice
// filter at the top of the keyboard, the channel crusher's filter without
// damping, and the voice crusher's quantiser on any input.

#include "dsp/Crush_c.h"
#include "dsp/CrushX_c.h"
#include "dsp/Delay2_c.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/tests/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace dsptest;

namespace {

constexpr float Rate = 44100.0f;
constexpr double Pi = 3.141592653589793;

// A quantity and the range it must lie in.
struct Case {
    std::string name;
    std::function<double()> measure;
    double low;
    double high;
};

// Where the echo of an impulse at frame 0 lies, in seconds: the centre of
// the few frames around the loudest one after the dry impulse (the read
// interpolates between two frames).
double echoAt(const std::vector<float>& y) {
    const auto loudest =
        std::max_element(y.begin() + 1, y.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    const auto centre = static_cast<size_t>(loudest - y.begin());
    double sum = 0.0, weighted = 0.0;
    for (size_t i = centre - 3; i <= std::min(centre + 3, y.size() - 1); ++i) {
        sum += std::fabs(y[i]);
        weighted += std::fabs(y[i]) * static_cast<double>(i);
    }
    return weighted / sum / Rate;
}

double delayEchoAtDepthZero() {
    // A dotted quarter at 121.2 BPM, 0.7426 s, is 32,747.5 frames: shorter
    // than the 32,768 of the memory, so it stays whole.
    Tempo tempo(121.2);
    ActiveRig<Delay2R_c> rig;
    rig.set(Delay2_c::ParaSync, 1);
    rig.set(Delay2_c::ParaTimeSync, 6);  // "1/4*"
    rig.set(Delay2_c::ParaFeed, 0);
    rig.set(Delay2_c::ParaWet, 100);
    std::vector<float> x(33500, 0.0f);
    x[0] = 1.0f;
    const auto y = rig.run(x);
    return echoAt(y[0]);
}

// The extremes of comb 0's sweep over `frames` frames after "Mod Freq" is
// lowered from 20 to 3 while the offset stands above the new depth.
std::pair<int, int> reverbSweepAfterLoweringTheDepth(int frames) {
    ActiveRig<Reverb2R_c> rig;
    rig.set(Reverb2_c::ParaModulation, 1);
    rig.set(Reverb2_c::ParaModFreq, 20);
    const std::vector<float> quiet(64, 0.0f);
    for (int k = 0; k < 2000 && rig.fx.getComb(0, 0).whole <= 20; ++k)
        rig.run(quiet);
    EXPECT_GT(rig.fx.getComb(0, 0).whole, 20) << "the sweep reached past the new depth";
    rig.set(Reverb2_c::ParaModFreq, 3);
    int lowest = 1000, highest = -1;
    for (int done = 0; done < frames; done += 64) {
        rig.run(quiet);
        lowest = std::min(lowest, rig.fx.getComb(0, 0).whole);
        highest = std::max(highest, rig.fx.getComb(0, 0).whole);
    }
    return {lowest, highest};
}

// The unmodulated voice filter ("LP12", "Cutoff" 20000 Hz, "Cut KeyF" 1.00)
// played at key 127: the keyboard raises the normalised cutoff to about 48.
// Its gain for a steady input.
double unmodulatedFilterGainAtTheTopKey() {
    FilterSV3_c filter;
    ParaSet_c* shared = nullptr;
    Buffer in(1, 256), out(1, 256);
    filter.getParaSetPtr(&shared, 1);
    filter.create(nullptr, nullptr, nullptr, nullptr, nullptr);
    filter.setSampleRate(Rate);
    filter.setInBuf(&in);
    filter.setOutBufFixed(&out, nullptr);
    shared->setParaVal(0, FilterSV3_c::ParaType, FilterSV3_c::TypeLP12);
    shared->setParaVal(0, FilterSV3_c::ParaCutKeyF, 100);
    filter.prepProc(0, Note_c(127, 100), false);
    EXPECT_GT(filter.getNormalisedCutoff(), 40.0f);
    const std::vector<float> steady(256, 0.5f);
    double last = 0.0;
    for (int b = 0; b < 16; ++b) {
        in.prepCycle(256);
        out.prepCycle(256);
        in.writeMono(steady.data(), 256);
        filter.render(256);
        last = out.channel(0, 256).back();
    }
    return last / 0.5;
}

// The largest output magnitude of the channel crusher at resonance 100
// (no damping) over 60 s of `signal`, with each of its filter types.
double crusherPeak(bool sine) {
    constexpr int Cutoff = 1000;
    // The filter's tuning: F = (2 - f) f with f = Cutoff / 44100 rings at
    // rate / pi x asin(F / 2).
    const double f = Cutoff / 44100.0;
    const double tuning = Rate / Pi * std::asin((2.0 - f) * f / 2.0);
    double peak = 0.0;
    for (int type : {CrushX_c::FilterLowPass, CrushX_c::FilterHighPass, CrushX_c::FilterBandPass,
                     CrushX_c::FilterBandReject}) {
        EffectRig<CrushX_c> rig;
        rig.set(CrushX_c::ParaResonance, 100);
        rig.set(CrushX_c::ParaCutoff, Cutoff);
        rig.set(CrushX_c::ParaFilterType, type);
        Noise noise;
        std::vector<float> x(EffectRig<CrushX_c>::Block * 64);
        int64_t at = 0;
        for (int64_t done = 0; done < static_cast<int64_t>(60 * Rate); done += static_cast<int64_t>(x.size())) {
            for (float& v : x)
                v = sine ? 0.5f * static_cast<float>(std::sin(2.0 * Pi * tuning * static_cast<double>(at++) / Rate))
                         : noise.next();
            const auto y = rig.run(x, x);
            for (const auto& c : y)
                for (float v : c)
                    peak = std::max(peak, std::isfinite(v) ? static_cast<double>(std::fabs(v)) : 1e30);
        }
    }
    return peak;
}

TEST(BoundedCases, EdgeSettingsStayBoundedAndMoving) {
    const std::pair<int, int> sweep = reverbSweepAfterLoweringTheDepth(44100);
    const Crush_c::Quantiser sixteenBits = Crush_c::quantiserFor(16.0f);
    // A level past the quantiser's range stands at its end: (1e9 levels) x
    // 0.999 / 32767.5 - 0.998.
    const double topLevel = Crush_c::QuantiserRange * sixteenBits.k - 0.998;
    // The soft limit holds the band state below 2.7217; the filter's other
    // outputs follow it at the tuning.
    const Case cases[] = {
        {"delay echo at modulation depth 0 (s)", delayEchoAtDepthZero, 32747.5 / Rate - 1.0 / Rate,
         32747.5 / Rate + 1.0 / Rate},
        // Comb pair 0 sweeps 0 to "Mod Freq" + 7.
        {"reverb comb sweep's highest offset after Mod Freq 20 -> 3", [&] { return sweep.second; }, 10, 10},
        {"reverb comb sweep's lowest offset after Mod Freq 20 -> 3", [&] { return sweep.first; }, 0, 0},
        {"unmodulated voice filter's steady gain at key 127", unmodulatedFilterGainAtTheTopKey, 0.999, 1.001},
        {"undamped crusher filter, 60 s of its tuned sine: peak", [] { return crusherPeak(true); }, 1.0, 4.0},
        {"undamped crusher filter, 60 s of white noise: peak", [] { return crusherPeak(false); }, 1.0, 4.0},
        {"voice crusher at 16 bits, input 1e6", [&] { return sixteenBits.apply(1e6f); }, topLevel - 1.0,
         topLevel + 1.0},
        {"voice crusher at 16 bits, input -1e6", [&] { return sixteenBits.apply(-1e6f); }, -topLevel - 3.0,
         -topLevel + 1.0},
        {"voice crusher at 16 bits, input NaN",
         [&] { return sixteenBits.apply(std::numeric_limits<float>::quiet_NaN()); }, -topLevel - 3.0,
         -topLevel + 1.0},
        // Level int(1.5 x 32767.5 + 0.5) = 49151, at 49151 x 0.999 / 32767.5
        // - 0.998.
        {"voice crusher at 16 bits, input 0.5 (unchanged by the limit)", [&] { return sixteenBits.apply(0.5f); },
         49151.0 * 0.999 / 32767.5 - 0.998 - 1e-6, 49151.0 * 0.999 / 32767.5 - 0.998 + 1e-6},
    };
    for (const Case& c : cases) {
        const double v = c.measure();
        EXPECT_GE(v, c.low) << c.name;
        EXPECT_LE(v, c.high) << c.name;
    }
}

} // namespace
