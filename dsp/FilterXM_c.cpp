// The Diro Raver's noise filter: parameters, coefficients and kernels.

#include "dsp/FilterXM_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"

#include <algorithm>
#include <cmath>

namespace {

// The seven type names sit back to back in TypeNameWidth-character slots, in Type_t order from
// TypeLP12.
constexpr const char* TypeNames = "LP12LP24HP12HP24BP12BP24FLAT";
constexpr int TypeNameWidth = 4;
// Maps the cutoff parameter in Hz to the stage coefficient f: 22000 Hz gives 1.0 and 11000 Hz
// about 0.5.
constexpr float InverseTopCutoff = 0.0000454545f;  // 1 / 22000
// With it, modDefault = 1 + log2(f) / 10, the cutoff stream value whose seed in prepProc, 2^(10m -
// 5) / 32, equals f; f = 1 gives 1.0 and f = 1/32 gives 0.5.
constexpr double InverseLn2Tenth = 0.144269496202469;  // 1 / (10 ln 2)
// jitter % 1000 lies in -999..999, so the input jitter stays under 0.0001 in size and the cutoff
// jitter under about 10%.
constexpr double JitterScale = 0.0000001;
constexpr double ModJitterScale = 0.0001;
// Output below this is inaudible and would only reach the float range's
// subnormals.
constexpr double Negligible = 1e-30;

float toSample(double v) { return std::fabs(v) < Negligible ? 0.0f : static_cast<float>(v); }

// P(x)^4 is close to 2^x.
double powerOfTwo(double x) {
    // At x = 0 the cubic is 1, so the result is exactly 1; the callers keep x within -5..5.
    const double p = 1.0 + 0.174502948013078 * x + 0.0157739370387826 * x * x + 0.00082312050791077 * x * x * x;
    const double p2 = p * p;
    return p2 * p2;
}

} // namespace

void FilterXM_c::create(Synth* engine, float* cutoff, float* resonance, float* gainIn, float* pan) {
    Part_c::create(engine, nullptr);
    // A null cutoff stream leaves the filter unmodulated whatever the other three pointers are.
    inputs.bind(cutoff, resonance, gainIn, pan);
    ReadyThenCache(CacheActivation);
}

// The pan stream is never required, and an unmodulated filter needs no streams at all.
void FilterXM_c::checkSetFlagReady() { ready.store(inputs.readyAt(sampleRate, MinSampleRate)); }

void FilterXM_c::setSampleRate(float rate) {
    // A non-positive rate keeps the previous step; 44100 gives 0.2, 88200 gives 0.1, and 22050
    // gives 0.4, which is clamped to 0.2.
    if (rate > 0.0f)
        smoothingStep =
            FilterStreams_c::limitSmoothing(FilterStreams_c::MaxSmoothing * FilterStreams_c::ReferenceRate / rate);
    Part_c::setSampleRate(rate);
}

int FilterXM_c::getChunkId() { return chunkFourCC('V', 'X', 'M', '0'); }

void FilterXM_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // A shared set whose parameters are already defined is left as it is.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOffOn].createOnOff("OffOn", 1);
    p[ParaType].createEnu("Type ", "", TypeLP12, TypeFlat, TypeNameWidth, TypeLP12, TypeNames);
    p[ParaCutoff].createNum("Cutoff", "", 4.0f, 25, 22000, 0, 22000);
    p[ParaResonance].createNum("Resonance", "", 0.0f, 0, 100, 0, 0);
    p[ParaCutKeyF].createNum("Cut KeyF", "", 0.0f, 0, 100, 2, 0);
    p[ParaSlope].createNum("Slope", "", 4.0f, 0, 100, 2, 100);
    paraSet->spreadPara();
}

double FilterXM_c::resonanceGain(double rr) {
    // The gain is continuous at 0.25 (8 x 0.25 = 2) and reaches 8.3 x 0.75² + 2 = 6.66875 at 1,
    // which is MaxResonanceGain.
    const double c = std::clamp(rr, 0.0, 1.0);
    if (c < 0.25)
        return 8.0 * c;
    const double d = c - 0.25;
    return 8.3 * d * d + 2.0;
}

// The function is odd, with slope 0.99 near zero (0.33 x 3.3 / 1.1); for large d it grows like
// 0.198 d, so the feedback is softened but never bounded.
double FilterXM_c::saturate(double d) { return 0.33 * d * (std::fabs(d) + 3.3 + 0.6 * d * d) / (d * d + 1.1); }

int32_t FilterXM_c::nextJitter(int32_t j) {
    // The product is formed in unsigned arithmetic so that the 32-bit wrap is defined; j % 7 keeps
    // the sign of j.
    return static_cast<int32_t>(static_cast<uint32_t>(j % 7) * static_cast<uint32_t>(j));
}

double FilterXM_c::nextJitterValue() {
    jitter = nextJitter(jitter);
    return (jitter % 1000) * JitterScale;
}

void FilterXM_c::cachePara(CacheReason_t reason, int, int) {
    // Tempo does not affect this filter, and without a render row there is nothing to read.
    if (reason == CacheTempo || renderRow == nullptr)
        return;
    float c = renderRow[ParaCutoff].getReal() * InverseTopCutoff;
    // applyKeyboardScaling may change c in place by the Cut KeyF amount.
    applyKeyboardScaling(&c, renderRow[ParaCutKeyF].getReal());
    f = c;
    // r stays unclamped because it is the default for slot 1, while k and the high-pass scales use
    // clampedR.
    r = renderRow[ParaResonance].getReal() * 0.01f;
    modDefault = static_cast<float>(1.0 + InverseLn2Tenth * std::log(static_cast<double>(f)));
    type = renderRow[ParaType].getVal();
    clampedR = std::clamp(r, 0.0f, 1.0f);
    k = resonanceGain(clampedR);
}

void FilterXM_c::prepProc(int instrument, const Note_c& n, bool flag) {
    VariatorTone_c::prepProc(instrument, n, flag);
    if (!flag) {
        // A modulated voice starts at gain 0 and ramps toward the gain stream's value over each
        // control step.
        gain = 0.0f;
        secondAmp = 1.0f;
        if (inputs.modulated) {
            const double x =
                std::clamp(10.0 * static_cast<double>(*inputs.bound[FilterStreams_c::Cutoff]) - 5.0, -5.0, 5.0);
            smoothedF = static_cast<float>(powerOfTwo(x) * 0.03125);
        }
        // The filter memory is cleared only when flag is false; otherwise it carries on.
        fb = s1 = s2 = s3 = s4 = 0.0;
    }
    if (!inputs.modulated) {
        // The fixed kernel never ramps its gain, so it always runs at 1.
        gain = 1.0f;
        secondAmp = 1.0f;
    }
}

float FilterXM_c::getModSampleDefault(int slot) {
    if (slot == 0)
        return modDefault;
    if (slot == 1)
        return r;
    return 0.0f;
}

template <int Type> void FilterXM_c::setHighPass(Coeffs_s& c, double fh) const {
    // b falls from 1 to 0.6 as fh goes from 0 to 1. At rr = 0 and fh = 0, a is 1 for HP24 and 1.2
    // for HP12.
    const double rr = clampedR;
    c.f = fh;
    c.b = 1.0 - 0.4 * fh * fh;
    if (Type == TypeHP24)
        c.a = (1.0 - 0.5 * rr) * (1.0 - 0.8 * fh);
    else
        c.a = (1.2 - rr) * (1.0 - 0.3 * fh);
}

template <int Type> FilterXM_c::Coeffs_s FilterXM_c::fixedCoeffs() const {
    Coeffs_s c;
    c.f = f;
    c.k = k;
    if (Type == TypeHP12 || Type == TypeHP24)
        setHighPass<Type>(c, f);
    return c;
}

// Each call takes one value from each of the resonance, cutoff and gain cursors. It runs once
// every 8 frames, so each stream holds one value per 8 frames.
void FilterXM_c::controlStep(Coeffs_s& c, bool highPass, bool hp24) {
    const float v = *cursors[FilterStreams_c::Resonance]++;
    clampedR = std::clamp(v, 0.0f, 1.0f);
    // Values past either end give the same gains as 0 and 1, since resonanceGain(1) is
    // MaxResonanceGain.
    c.k = v < 0.0f ? 0.0 : (v > 1.0f ? MaxResonanceGain : resonanceGain(clampedR));
    const float m = *cursors[FilterStreams_c::Cutoff]++;
    // At 0.93 the formula also gives 4.3, so the cap is continuous.
    const double x = m < 0.0f ? -5.0 : (m > 0.93f ? 4.3 : 10.0 * static_cast<double>(m) - 5.0);
    const double t = powerOfTwo(x) * 0.0525;
    // At 44100 the step is 0.2, the weights sum to 1, and smoothedF settles at t; at 88200 it
    // settles at t / 2.
    smoothedF = static_cast<float>(0.8 * smoothedF + smoothingStep * t);
    jitter = nextJitter(jitter);
    const double g = 1.0 - static_cast<double>(smoothedF);
    // f = 2s - s², so s = 0.5 gives 0.75. The result is then jittered and clamped to 0.00001..1.
    const double fm = (1.0 - g * g) * (1.0 + (jitter % 1000) * ModJitterScale);
    c.f = std::clamp(fm, 0.00001, 1.0);
    if (highPass) {
        // Maps 0..1 onto 0.02..1.
        const double fh = 0.98 * c.f + 0.02;
        if (hp24)
            setHighPass<TypeHP24>(c, fh);
        else
            setHighPass<TypeHP12>(c, fh);
    }
    const float gi = *cursors[FilterStreams_c::Gain]++;
    // Adding gainStep on each of the eight frames brings gain to the new stream value by the end
    // of the step.
    gainStep = (gi - gain) * 0.125f;
}

template <int Type> double FilterXM_c::frame(double x, const Coeffs_s& c) {
    const double j = nextJitterValue();
    if constexpr (Type == TypeHP12 || Type == TypeHP24) {
        // fb holds the previous frame's feedback, and s1 is updated only after the output, so this
        // frame uses last frame's s1.
        const double u = x + j + fb - s1;
        const double h = u - s2;
        s2 += h * c.f;
        fb = saturate(s2 * c.b) * c.k;
        double out;
        if constexpr (Type == TypeHP12) {
            out = h * c.a;
        } else {
            const double y = h - s3 - s4;
            out = y * c.a;
            s3 += (h - s3) * c.f;
            s4 += y * c.f;
        }
        s1 += u * c.f;
        return out;
    } else {
        const double u = x + j + fb;
        s1 += (u - s1) * c.f;
        s2 += (s1 - s2) * c.f;
        // This feedback is added to the next frame's input.
        fb = saturate((s1 - s2) * (1.0 + c.f) * c.k);
        if constexpr (Type == TypeLP12)
            return s2;
        if constexpr (Type == TypeBP12)
            return s1 - s2;
        // The flat type returns its input plus jitter and feedback.
        if constexpr (Type == TypeFlat)
            return u;
        // The 12 dB types never touch s3 and s4.
        s3 += (s2 - s3) * c.f;
        s4 += (s3 - s4) * c.f;
        if constexpr (Type == TypeLP24)
            return s4;
        return s3 - s4;
    }
}

template <int Type> void FilterXM_c::kernelFixed(const float* in, float* out, int n) {
    const Coeffs_s c = fixedCoeffs<Type>();
    const float g = gain;
    for (int i = 0; i < n; ++i)
        out[i] += toSample(frame<Type>(in[i], c)) * g;
}

template <int Type> void FilterXM_c::kernelModulated(const float* in, float* out, int n) {
    Coeffs_s c = fixedCoeffs<Type>();
    for (int i = 0; i < n; ++i) {
        // The 8-frame grid restarts at 0 on every call, so a call of n frames consumes ceil(n / 8)
        // values from each stream.
        if ((i & 7) == 0)
            controlStep(c, Type == TypeHP12 || Type == TypeHP24, Type == TypeHP24);
        gain += gainStep;
        out[i] += toSample(frame<Type>(in[i], c)) * gain;
    }
}

void FilterXM_c::runKernel(const float* in, float* out, int n) {
    // The 24 dB types and the flat type run the same recurrences in both
    // modes; unmodulated they take the coefficients of the parameters.
    switch (type) {
#define QDV_FILTERXM_CASE(T)                                                                                           \
    case T:                                                                                                            \
        if (inputs.modulated)                                                                                          \
            kernelModulated<T>(in, out, n);                                                                            \
        else                                                                                                           \
            kernelFixed<T>(in, out, n);                                                                                \
        break;
        QDV_FILTERXM_CASE(TypeLP12)
        QDV_FILTERXM_CASE(TypeLP24)
        QDV_FILTERXM_CASE(TypeHP12)
        QDV_FILTERXM_CASE(TypeHP24)
        QDV_FILTERXM_CASE(TypeBP12)
        QDV_FILTERXM_CASE(TypeBP24)
        QDV_FILTERXM_CASE(TypeFlat)
#undef QDV_FILTERXM_CASE
    default:
        // A type outside 1..7 renders nothing.
        break;
    }
}

void FilterXM_c::render(int frames) {
    if (!getFlagReady() || frames <= 0 || inBuf == nullptr || outBuf1 == nullptr)
        return;
    for (int i = 0; i < FilterStreams_c::Count; ++i)
        cursors[i] = inputs.bound[i];
    if (!enterRender())
        return;
    float* in = nullptr;
    float* out = nullptr;
    if (inBuf->wantReadMono(&in, true) && outBuf1->wantWriteMono(&out, false)) {
        // Renders no more frames than the output buffer has room for.
        runKernel(in, out, std::min(frames, outBuf1->room()));
        outBuf1->doneWriteMono();
    }
    leaveRender();
}

void FilterXM_c::renderAmpPan(int frames) {
    renderAmpPanCore(frames, inputs.bound[FilterStreams_c::Gain], inputs.bound[FilterStreams_c::Pan], gain, secondAmp);
}

bool FilterXM_c::holdsSubnormal() const {
    // Checks the control values as well as the filter memory.
    return anySubnormal(fb, s1, s2, s3, s4) || anySubnormal(smoothedF, gain, gainStep);
}
