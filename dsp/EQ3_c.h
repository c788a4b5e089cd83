#pragma once
// The four-band equaliser of the instrument channels and send units: a low
// shelf, two peaking bands and a high shelf. A band runs only while its gain
// is not neutral; the mask of active bands picks a kernel instantiated for
// exactly those bands, so a flat equaliser costs nothing per sample.

#include "dsp/EffectForms.h"

class EQ3_c : public EffectBase_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaFreq1 = 1,
        ParaGain1 = 2,
        ParaQ1 = 3,
        ParaFreq2 = 4,
        ParaGain2 = 5,
        ParaQ2 = 6,
        ParaFreqLo = 7,
        ParaGainLo = 8,
        ParaFreqHi = 9,
        ParaGainHi = 10,
        ParameterCount = 11,
    };
    // Band mask bits.
    static constexpr int BandLowShelf = 8;
    static constexpr int BandPeak1 = 4;
    static constexpr int BandPeak2 = 2;
    static constexpr int BandHighShelf = 1;
    static constexpr int BandCount = 16;

    struct Peak {
        double a1, a2, b0, b1, b2, n;
    };
    struct State {
        double x1[2], x2[2], y1[2], y2[2];  // per peaking band
        double loLp, loBp, loHp, loHp1, loHp2;
        double hiLp, hiBp, hiHp;
    };

    EQ3_c();

    int getChunkId() override;
    float getFadeTime() override { return 0.001f; }
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    void initBuffer() override;
    using VariatorBase_c::render;
    void render(int frames) override;

    int getMask() const { return mask; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;

private:
    template <int Mask, class W>
    void runBands(const float* in, float* out, int frames, State& s, W writer);
    template <class W>
    void runMask(const float* in, float* out, int frames, State& s, W writer);
    static Peak peakFor(float frequency, float gainDb, float q, float rate);

    int mask = 0;
    double fLo = 0.0, gLo = 1.0, fHi = 0.0, gHiMinus1 = 0.0;
    Peak peaks[2];
    State states[2] = {};
};

using EQ3R_c = ReplacingForm<EQ3_c>;
