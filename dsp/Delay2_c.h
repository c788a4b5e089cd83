#pragma once
// The modulated echo: one mono delay line fed by the input and its own
// echoes, read by two taps whose delays a slow sine pushes apart (the left
// tap later, the right one earlier). The echo time is free or tempo-synced;
// the feedback path is low-passed or high-passed by one signed control.

#include "dsp/DelayEffect_c.h"
#include "dsp/SampleLines.h"

class Delay2_c : public DelayEffect_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaTime = 2,
        ParaFeed = 3,
        ParaFilterOld = 4,  // moved into ParaFilter when set or loaded
        ParaWet = 5,
        ParaModRate = 6,
        ParaModDepth = 7,
        ParaSync = 8,       // turns the echo sync off when found off
        ParaTimeSync = 9,
        ParaFilter = 10,
        ParaModSync = 11,
        ParameterCount = 12,
    };
    static constexpr int TimeSyncOff = 3;
    static constexpr int TimeSyncHigh = 17;
    static constexpr int ControlFrames = 8;
    static constexpr int SineSize = 512;
    static constexpr float MinRate = 11000.0f;
    // Seconds of echo the memory holds at any rate.
    static constexpr double MemorySeconds = 0.68;
    // Room kept between the deepest modulated tap and the oldest sample:
    // the glide lags its moving target, and the read interpolates.
    static constexpr int TapMargin = 64;

    int getChunkId() override;
    float getFadeTime() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    void resume() override;
    void initBuffer() override;
    void startRender() override;
    void postprocessParaChange(int set, int parameter) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorBase_c::render;
    void render(int frames) override;

    int getMemoryLength() const { return memory.length(); }
    double getDelaySamples() const { return delay; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getFeedbackGain() const { return feedGain; }
    float getFilterCoefficient() const { return coefficient; }
    bool isLowPass() const { return lowPass; }
    bool isUnfiltered() const { return noFilter; }
    int getFrameRemainder() const { return frameRemainder; }
    // The echo time in seconds after the halving that fits it in memory.
    double echoSeconds() const;

protected:
    void allocateMemory() override;
    void freeMemory() override;

private:
    enum class FeedFilter { None, LowPass, HighPass };
    template <FeedFilter Filter, bool StereoIn, class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);
    void modulationStep(int remaining);

    SampleLines_c<1> memory;
    SampleLines_c<1> sine;
    int mask = 0;
    int32_t writeCounter = 0;
    double readL = 0.0, readR = 0.0;
    double rateL = 0.0, rateR = 0.0;
    float phase = 0.0f;
    float phaseStep = 0.0f;
    float depth = 0.0f;
    int frameRemainder = 0;
    bool restart = true;
    double delay = 0.0;
    float feedGain = 0.0f;
    float coefficient = 0.0f;
    bool noFilter = true;
    bool lowPass = false;
    float lp = 0.0f;
    float dcOrHigh = 0.0f;
};

using Delay2R_c = ReplacingForm<Delay2_c>;
using Delay2S_c = SendForm<Delay2_c>;
