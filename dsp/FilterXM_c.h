#pragma once
// The Diro Raver's noise filter: a two-pole filter of one-pole stages with a
// saturating resonance feedback, computed in double precision, with a tiny
// deterministic jitter added to its input (which also keeps the resonance
// from settling into silence). Without modulation inputs it runs fixed
// coefficients from its parameters; with them it recomputes cutoff,
// resonance and gain from three control streams of one value per 8 frames.

#include "dsp/FilterStreams.h"
#include "dsp/VariatorTone_c.h"

#include <cstdint>

class FilterXM_c : public VariatorTone_c {
public:
    enum Para_t : int {
        ParaVersion = 0,
        ParaOffOn = 1,
        ParaType = 2,
        ParaCutoff = 3,
        ParaResonance = 4,
        ParaCutKeyF = 5,
        ParaSlope = 6,
        ParameterCount = 7,
    };
    // Values of "Type ".
    enum Type_t : int { TypeLP12 = 1, TypeLP24 = 2, TypeHP12 = 3, TypeHP24 = 4, TypeBP12 = 5, TypeBP24 = 6, TypeFlat = 7 };

    // The filter renders only above this rate.
    static constexpr float MinSampleRate = 22000.0f;
    static constexpr int32_t JitterSeed = 191919191;
    // The feedback gain at full resonance.
    static constexpr double MaxResonanceGain = 6.66875;

    FilterXM_c() = default;

    using Part_c::create;
    // Binds the engine and the cutoff, resonance, gain and pan streams; a
    // null cutoff stream makes the filter unmodulated.
    void create(Synth* engine, float* cutoff, float* resonance, float* gain, float* pan);
    void checkSetFlagReady() override;
    void setSampleRate(float rate) override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorTone_c::prepProc;
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    // 0: the cutoff stream's resting value, 1: the resonance, others 0.
    float getModSampleDefault(int slot) override;
    using VariatorBase_c::render;
    // Adds the filtered input into the output buffer.
    void render(int frames) override;
    void renderAmpPan(int frames) override;

    // The resonance feedback gain of a resonance 0..1.
    static double resonanceGain(double r);
    // The feedback's soft saturation.
    static double saturate(double d);
    // Advances a jitter state once: j = (j rem 7) x j, wrapping in 32 bits.
    static int32_t nextJitter(int32_t j);

    int getType() const { return type; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getCoefficient() const { return f; }

private:
    // Coefficients one kernel frame uses.
    struct Coeffs_s {
        double f = 0.0;   // stage coefficient
        double k = 0.0;   // feedback gain
        double a = 0.0;   // high-pass output scale
        double b = 0.0;   // high-pass feedback scale
    };

    double nextJitterValue();
    template <int Type> Coeffs_s fixedCoeffs() const;
    template <int Type> void setHighPass(Coeffs_s& c, double fh) const;
    void controlStep(Coeffs_s& c, bool highPass, bool hp24);
    template <int Type> double frame(double x, const Coeffs_s& c);
    template <int Type> void kernelFixed(const float* in, float* out, int n);
    template <int Type> void kernelModulated(const float* in, float* out, int n);
    void runKernel(const float* in, float* out, int n);

    // The modulation inputs, and their cursors.
    FilterStreams_c inputs;
    const float* cursors[FilterStreams_c::Count] = {};
    float f = 1.0f;
    float r = 0.0f;
    int type = TypeLP12;
    float clampedR = 0.0f;
    double k = 0.0;
    float smoothedF = 0.0f;
    float smoothingStep = 0.2f;
    float modDefault = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    float secondAmp = 1.0f;
    double fb = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    int32_t jitter = JitterSeed;
};
