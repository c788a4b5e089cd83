// The noise filters of "Snare 1", the hi-hats and "Tom" measured as the
// spectrum of the noise they put out, against the transfer functions of the
// recurrences that make them: the resonance of "N-Flt.Res.", the snare's
// high-pass corner, the hats' high-pass that follows the low-pass, and the
// tom's three low-passes around 2 kHz.

#include "dsp/DrumBlocks.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "dsp/tests/DrumTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace {

using drumtest::Rendered;
using drumtest::Rig;
using cplx = std::complex<double>;

constexpr double Pi = 3.141592653589793;
constexpr size_t Piece = 1024;

// The mean power of out[from, to) in the band [low, high] Hz: Hann-windowed
// pieces of 1024 frames overlapping by half, the squared magnitude of each
// piece's DFT at every bin in the band, averaged over pieces and bins.
double bandPower(const std::vector<float>& out, size_t from, size_t to, double rate, double low, double high) {
    std::vector<double> window(Piece);
    for (size_t i = 0; i < Piece; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(i) / Piece);
    const auto first = static_cast<size_t>(std::ceil(low * Piece / rate));
    const auto last = std::max(first, static_cast<size_t>(std::floor(high * Piece / rate)));
    double sum = 0.0;
    int count = 0;
    for (size_t at = from; at + Piece <= to; at += Piece / 2)
        for (size_t k = first; k <= last; ++k) {
            const cplx turn = std::polar(1.0, -2.0 * Pi * static_cast<double>(k) / Piece);
            cplx phasor(1.0, 0.0), acc(0.0, 0.0);
            for (size_t i = 0; i < Piece; ++i) {
                acc += window[i] * out[at + i] * phasor;
                phasor *= turn;
            }
            sum += std::norm(acc);
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

// The mean of |h|^2 over the same bins.
double bandResponse(const std::function<cplx(double)>& h, double rate, double low, double high) {
    const auto first = static_cast<size_t>(std::ceil(low * Piece / rate));
    const auto last = std::max(first, static_cast<size_t>(std::floor(high * Piece / rate)));
    double sum = 0.0;
    for (size_t k = first; k <= last; ++k)
        sum += std::norm(h(static_cast<double>(k) * rate / Piece));
    return sum / static_cast<double>(last - first + 1);
}

// z^-1 at a frequency.
cplx delay(double frequency, double rate) { return std::polar(1.0, -2.0 * Pi * frequency / rate); }

// The shared chain of the snare and the hats, with coefficient g and
// resonance r: two one-pole low-passes s += (x - s) g; the resonant stage
// u = (s2 - I) g + fb, I += u, fb = u r, which gives I = g s2 / (1 - (1 + r -
// g) d + r d^2); its gain 1 + 4 (1 - g)^2; and a high-pass y = z - h,
// h += k y, which gives (1 - d) / (1 - (1 - k) d).
cplx noiseChain(double frequency, double rate, double g, double r, double k) {
    const cplx d = delay(frequency, rate);
    const cplx lowPass = g / (1.0 - (1.0 - g) * d);
    const cplx resonant = g / (1.0 - (1.0 + r - g) * d + r * d * d);
    const cplx highPass = (1.0 - d) / (1.0 - (1.0 - k) * d);
    return lowPass * lowPass * resonant * (1.0 + 4.0 * (1.0 - g) * (1.0 - g)) * highPass;
}

// Where |h| peaks between 20 Hz and the Nyquist frequency.
double peakOf(const std::function<cplx(double)>& h, double rate) {
    double best = 20.0, most = 0.0;
    for (double f = 20.0; f < rate / 2; f += 1.0)
        if (std::abs(h(f)) > most) {
            most = std::abs(h(f));
            best = f;
        }
    return best;
}

// The output with its envelope taken out: each frame divided by the level
// the envelope gives it, a linear fall of `step` per frame from 1 (the level
// after each frame's step), raised to `power`.
std::vector<float> withoutEnvelope(const std::vector<float>& out, double step, int power, double gain) {
    std::vector<float> y(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const double level = 1.0 - step * static_cast<double>(i + 1);
        y[i] = static_cast<float>(out[i] / (std::pow(level, power) * gain));
    }
    return y;
}

// The measured spectrum against the predicted one, both taken relative to
// their level in a reference band: at the resonance peak (when there is
// one) and in bands across the range, within `tolerance` dB.
void expectShape(const std::vector<float>& out, size_t from, size_t to, double rate,
                 const std::function<cplx(double)>& h, double tolerance, const std::string& what) {
    constexpr double BandWidth = 600.0;
    const double reference = 2000.0;
    const double measuredRef = bandPower(out, from, to, rate, reference - BandWidth / 2, reference + BandWidth / 2);
    const double predictedRef = bandResponse(h, rate, reference - BandWidth / 2, reference + BandWidth / 2);
    std::vector<double> centres = {300.0, 800.0, 5000.0, 9000.0, 15000.0};
    const double peak = peakOf(h, rate);
    if (peak > BandWidth && peak < rate / 2 - BandWidth)
        centres.push_back(peak);
    for (double c : centres) {
        const double measured = bandPower(out, from, to, rate, c - BandWidth / 2, c + BandWidth / 2) / measuredRef;
        const double predicted = bandResponse(h, rate, c - BandWidth / 2, c + BandWidth / 2) / predictedRef;
        EXPECT_NEAR(10.0 * std::log10(measured), 10.0 * std::log10(predicted), tolerance)
            << what << " at " << c << " Hz (peak " << peak << " Hz)";
    }
}

TEST(NoiseSpectrum, Snare1ResonanceAndHighPassCornerShapeItsNoise) {
    // Noise alone, a long noise decay, no filter depth: the filter is fixed
    // at g = sin(pi fc / rate), with r = 0.95 sqrt("N-Flt.Res." / 100) and
    // the high-pass coefficient fc x "N-Flt.HPF" x 0.02 / rate (at least
    // 0.0004).
    constexpr double Rate = 44100.0;
    constexpr int Cutoff = 4000;
    struct Case {
        int resonance;
        int highPass;
    };
    for (const Case c : {Case{0, 0}, Case{30, 0}, Case{70, 0}, Case{100, 0}, Case{30, 50}, Case{0, 150}}) {
        Rig<TqSnare_c> rig(static_cast<float>(Rate));
        rig.setPara(TqSnare_c::OVolume, -201);
        rig.setPara(TqSnare_c::NEnvDecay, 999);
        rig.setPara(TqSnare_c::NFltCutoff, Cutoff);
        rig.setPara(TqSnare_c::NFltRes, c.resonance);
        rig.setPara(TqSnare_c::NFltHPF, c.highPass);
        const Rendered r = rig.play(static_cast<int64_t>(0.9 * Rate));
        // The noise level falls by 1 / 0.999 s; the snare puts out level^3 x
        // 0.707 x the filter's output.
        const auto y = withoutEnvelope(r.out, 1000.0 / (999.0 * Rate), 3, 0.707);
        const double g = std::sin(Pi * Cutoff / Rate);
        const double res = 0.95 * std::sqrt(c.resonance / 100.0);
        const double k = std::clamp(Cutoff * c.highPass * 0.02 / Rate, 0.0004, 0.999);
        expectShape(y, 0, y.size(), Rate, [&](double f) { return noiseChain(f, Rate, g, res, k); }, 0.75,
                    "resonance " + std::to_string(c.resonance) + ", high-pass " + std::to_string(c.highPass));
    }
}

TEST(NoiseSpectrum, TheHatsResonanceShapesTheirNoiseAndTheHighPassFollowsTheLowPass) {
    // Shape 1 and no depth: g = sin(pi fc / rate), the high-pass takes g x
    // "rel HP Cutoff" per frame.
    constexpr double Rate = 48000.0;
    struct Case {
        bool closed;
        int cutoff, resonance, relHighPass;
    };
    for (const Case c : {Case{false, 8000, 20, 300}, Case{false, 8000, 80, 300}, Case{false, 12000, 50, 990},
                         Case{true, 10000, 90, 125}, Case{true, 10000, 30, 600}}) {
        Rig<HatOpen1_c> rig(static_cast<float>(Rate), c.closed);
        rig.setPara(HatOpen1_c::NEnvDecay, c.closed ? 110 : 1200);
        rig.setPara(HatOpen1_c::NEnvShape, 1);
        rig.setPara(HatOpen1_c::NFltDepth, 0);
        rig.setPara(HatOpen1_c::NFltCutoff, c.cutoff);
        rig.setPara(HatOpen1_c::NFltRes, c.resonance);
        rig.setPara(HatOpen1_c::RelHPCutoff, c.relHighPass);
        const double decay = c.closed ? 0.110 : 1.200;
        const Rendered r = rig.play(static_cast<int64_t>(0.9 * decay * Rate));
        const auto y = withoutEnvelope(r.out, 1.0 / (decay * Rate), 1, 1.0);
        const double g = std::sin(Pi * c.cutoff / Rate);
        const double res = 0.95 * std::sqrt(c.resonance / 100.0);
        const double k = std::min(static_cast<double>(HatOpen1_c::MaxHighpassCoef), g * c.relHighPass / 1000.0);
        expectShape(y, 0, y.size(), Rate, [&](double f) { return noiseChain(f, Rate, g, res, k); },
                    c.closed ? 2.0 : 0.75,
                    std::string(c.closed ? "closed" : "open") + " hat, resonance " + std::to_string(c.resonance));
    }
}

TEST(NoiseSpectrum, TheTomsNoiseFallsThroughThreeLowPassesNearTwoKilohertz) {
    // The noise alone (tone subtracted), over the 70 ms it lasts, while the
    // coefficient g = c x level falls from c = sin(pi 2000 / rate) with the
    // level. Predicted: |g / (1 - (1 - g) d)|^6 x level^2, summed over the
    // frames with the weight each has in the measurement (the square of its
    // place in the Hann window of each piece). The noise generator's own
    // sequence from the tom's seed 22222 is known: the output's band powers
    // are taken relative to the generator's in the same pieces, which takes
    // out most of the scatter of this one short sequence; what the falling
    // coefficient leaves is within 3 dB, while a cutoff a third off moves
    // the upper bands by 5 dB or more. At 96 kHz the model runs at 48 kHz:
    // its own frames, every second one, are measured at its rate.
    for (const double hostRate : {44100.0, 96000.0}) {
        const double rate = ModelInterpolator_c::modelRateFor(static_cast<float>(hostRate));
        auto play = [hostRate](int noiseVolume) {
            Rig<TqToms_c> rig(static_cast<float>(hostRate));
            rig.setPara(TqToms_c::NVolume, noiseVolume);
            return drumtest::modelFramesOf(rig.play(static_cast<int64_t>(0.075 * hostRate)).out,
                                           static_cast<float>(hostRate));
        };
        const auto tone = play(-121);
        const auto both = play(0);
        std::vector<float> noise(both.size());
        for (size_t i = 0; i < both.size(); ++i)
            noise[i] = both[i] - tone[i];
        drum::Noise_c generator;
        generator.seed(TqToms_c::NoiseSeed);
        std::vector<float> source(both.size());
        for (float& v : source)
            v = generator.next();
        const auto Frames = static_cast<size_t>(0.070 * rate) / (Piece / 2) * (Piece / 2);
        const double c = std::sin(Pi * std::min(2000.0, 0.49 * rate) / rate);
        const double step = 1000.0 / (70.0 * rate);
        auto predicted = [&](double low, double high) {
            double sum = 0.0;
            for (size_t at = 0; at + Piece <= Frames; at += Piece / 2)
                for (size_t i = 0; i < Piece; i += 16) {
                    const double w = 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(i) / Piece);
                    const double level = std::max(0.0, 1.0 - step * static_cast<double>(at + i));
                    const double g = c * level;
                    sum += w * w * level * level *
                           bandResponse(
                               [&](double f) {
                                   const cplx l = g / (1.0 - (1.0 - g) * delay(f, rate));
                                   return l * l * l;
                               },
                               rate, low, high);
                }
            return sum;
        };
        // At and above the corner, each against the band below it.
        auto measured = [&](double low, double high) {
            return bandPower(noise, 0, Frames, rate, low, high) / bandPower(source, 0, Frames, rate, low, high);
        };
        const double lowMeasured = measured(100.0, 1000.0);
        const double lowPredicted = predicted(100.0, 1000.0);
        for (const auto& [low, high] :
             {std::pair{1500.0, 2500.0}, std::pair{3500.0, 4500.0}, std::pair{7000.0, 9000.0}}) {
            EXPECT_NEAR(10.0 * std::log10(measured(low, high) / lowMeasured),
                        10.0 * std::log10(predicted(low, high) / lowPredicted), 3.0)
                << low << " .. " << high << " Hz at " << rate;
        }
    }
}

} // namespace
