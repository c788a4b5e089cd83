#pragma once
// The stereo flanger: one short delay line per channel whose read head a
// triangle LFO moves, the right channel's LFO a set phase ahead of the
// left one. The same LFO can pan the wet signal; feedback and wet gain can
// each be inverted.

#include "dsp/DelayEffect_c.h"
#include "dsp/SampleLines.h"

class Flanger2_c : public DelayEffect_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaWet = 2,
        ParaInvertWet = 3,
        ParaTime = 4,
        ParaFeed = 5,
        ParaInvertFeedback = 6,
        ParaPhase = 7,
        ParaModRate = 8,
        ParaModSync = 9,
        ParaTimeDepth = 10,
        ParaPanDepth = 11,
        ParameterCount = 12,
    };
    static constexpr int ControlFrames = 8;
    static constexpr float MinRate = 11000.0f;
    static constexpr double MaxSeconds = 0.085;
    // The counter is rebased once it reaches this many samples.
    static constexpr int32_t RebaseAt = 1 << 24;

    int getChunkId() override;
    float getFadeTime() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    void resume() override;
    void initBuffer() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorBase_c::render;
    void render(int frames) override;

    int getMemoryLength() const { return memory.length(); }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    double getDelaySamples() const { return delay; }
    float getFeedbackGain() const { return feedGain; }
    float getPhaseStep() const { return phaseStep; }
    float getLeftTriangle() const { return triangleL; }
    float getRightTriangle() const { return triangleR; }
    // Samples between the write counter and each read position.
    double getReadDistance(int channel) const { return writeCounter - read[channel & 1]; }

protected:
    void allocateMemory() override;
    void freeMemory() override;

private:
    template <class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);
    void lfoStep();
    bool clearOfWrites(double first, double last, int32_t w) const;
    template <class W>
    int stereoSteps(int i, int stop, const float* inL, const float* inR, float*& outL, float*& outR, W& writer,
                    double& readL, double& readR, double rateL, double rateR, float wetL, float wetR, int32_t& w);

    // Left and right.
    SampleLines_c<2> memory;
    int mask = 0;
    int32_t writeCounter = 0;
    double read[2] = {};
    double rate[2] = {};
    float phase = 0.0f;
    float phaseStep = 0.0f;
    float triangleL = 0.0f;
    float triangleR = 0.0f;
    double seconds = 0.0;
    double delay = 0.0;
    float feedGain = 0.0f;
    float phaseOffset = 0.0f;
    float timeDepth = 0.0f;
    float panDepth = 0.0f;
};

using Flanger2R_c = ReplacingForm<Flanger2_c>;
using Flanger2S_c = SendForm<Flanger2_c>;
