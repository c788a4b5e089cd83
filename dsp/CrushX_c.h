#pragma once
// The channel bit crusher: quantises to 1 to 16 bits, optionally with error
// feedback dither and with level following (so quiet material is crushed as
// coarsely as loud material), then a 12 dB per octave state-variable filter
// and a sample-rate divider (average, step or slide), the filter before or
// after the divider. Wet crossfades between the input and the crushed
// signal. The stages write into a scratch block on the render's stack (the
// engine holds over a thousand crushers, most never switched on); the mix
// into the output is the crusher's own loop.

#include "Source/Synth/Synth.h"
#include "dsp/EffectForms.h"

#include <cmath>

class CrushX_c : public EffectBase_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaResolution = 2,
        ParaDither = 3,
        ParaDivider = 4,
        ParaDividerMode = 5,
        ParaFilterType = 6,
        ParaCutoff = 7,
        ParaResonance = 8,
        ParaFilterPostDiv = 9,
        ParaAutoVolume = 10,
        ParaWet = 11,
        ParameterCount = 12,
    };
    enum DividerMode : int { DivAverage = 1, DivStep = 2, DivSlide = 3 };
    enum FilterType : int { FilterLowPass = 1, FilterHighPass = 2, FilterBandPass = 3, FilterBandReject = 4 };
    static constexpr int ScratchFrames = Synth::MaxBlockSize;
    static constexpr float QuantiserRange = 1e9f;

    // The state of one channel's stages.
    struct Channel {
        float ditherError = 0.0f;
        double low = 0.0, high = 0.0, band = 0.0;
        float hold = 0.0f;
        float slide = 0.0f;
        int counter = 0;
        float dc = 0.0f;
    };

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void setSampleRate(float rate) override;
    void checkSetFlagReady() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool flag) override;
    float getWetGain() const override { return wet; }
    using VariatorBase_c::render;
    void render(int frames) override;

    // The stages of one channel on at most ScratchFrames frames, each
    // writing into `out` (the later ones in place).
    void renderCore(int frames, const float* in, float* out, Channel& c);
    void renderCrush(int frames, const float* in, float* out, Channel& c);
    void renderFilter(int frames, const float* in, float* out, Channel& c);
    void renderDiv(int frames, const float* in, float* out, Channel& c);

    // The quantiser's level for v (levels far outside -1..1, and NaN, are
    // held to a whole-number range first).
    float quantise(float v) const {
        const float t = std::fmin(std::fmax((v + 1.0001f) * levels + 0.5f, -QuantiserRange), QuantiserRange);
        return static_cast<float>(static_cast<int>(t)) * step + (-0.998f);
    }
    bool isFilterActive() const { return filterActive; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    bool isDividerOn() const { return dividerOn; }
    float getLevels() const { return levels; }

private:
    void mix(const float* in, const float* wetSignal, float* out, int frames);

    bool filterActive = false;
    float levels = 0.0f;
    float step = 0.0f;
    bool ditherOn = false;
    float offset = 1e-6f;  // alternating anti-denormal offset of the output
    float peak = 0.01f;
    float peakDecay = 0.1f;
    float wet = 1.0f;
    float rateScale = 1.0f;
    int filterType = FilterLowPass;
    bool filterPostDiv = false;
    bool autoVolume = false;
    float cutoffFactor = 1.0f;
    float resonance = 0.0f;
    double filterCoefficient = 0.0;
    bool dividerOn = false;
    int dividerMode = DivSlide;
    int dividerLength = 1;
    float dividerFactor = 1.0f;
    float dividerRest = 0.0f;
    Channel channels[2];
};

// The send unit's form; renders exactly as the plain form.
using CrushXR_c = ReplacingForm<CrushX_c>;
