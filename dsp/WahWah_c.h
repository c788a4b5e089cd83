#pragma once
// The envelope-following wah: a peak follower per channel measures the
// input; the sum of both levels, scaled by the sensitivity, raises a
// resonant band-pass above its base cutoff. The output mixes the band-pass
// signal and the dry input.

#include "dsp/EffectForms.h"

class WahWah_c : public EffectBase_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaWet = 2,
        ParaCutoff = 3,
        ParaResonance = 4,
        ParaLevel = 5,
        ParaSensitivity = 6,
        ParaAttack = 7,
        ParaRelease = 8,
        ParameterCount = 9,
    };
    static constexpr int ControlFrames = 8;

    int getChunkId() override;
    float getFadeTime() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    // Readiness needs the parameter row the note start binds.
    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool flag) override;
    void resume() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    float getWetGain() const override { return wetGain; }
    using VariatorBase_c::render;
    void render(int frames) override;

    // The frequency coefficient (2 - x) x of the band-pass, x the base cutoff
    // raised by the envelopes.
    double getFrequencyCoefficient() const { return frequency; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getBaseCutoff() const { return baseCutoff; }

private:
    struct Channel {
        float peak = 0.0f;
        float envelope = 0.0f;
        double lp = 0.0, hp = 0.0, bp = 0.0;
    };
    template <class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);

    float baseCutoff = 0.0f;
    double damping = 0.0;
    float sensitivity = 0.1f;
    float wetGain = 1.0f;
    float dryGain = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    Channel channels[2];
    double frequency = 0.0;
};

using WahWahR_c = ReplacingForm<WahWah_c>;
