#pragma once
// The tempo-synced step gate: opens and closes the left and right channel by
// two patterns of 16 steps, each step a note length of the tempo-sync
// table, glides between open and closed with a second-order smoothing, and
// keeps its step position locked to the host's bar position while the
// transport plays. The patterns are texts of "1" (open) and "0" (closed)
// that can be linked or mirrored.

#include "dsp/EffectForms.h"

class Instrument_c;

class Gator_c : public EffectBase_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaPatternLeft = 1,
        ParaPatternRight = 2,
        ParaDivision = 3,
        ParaSmooth = 4,
        ParaLink = 5,
        ParaWet = 6,
        ParameterCount = 7,
    };
    enum Link : int { LinkOff = 0, LinkCopy = 1, LinkInverted = 2 };
    static constexpr int Steps = 16;
    static constexpr int ControlFrames = 8;
    static constexpr const char* DefaultPattern = "1010101010101010";

    // The instrument whose host bar position the gate follows; false and
    // nothing done without one.
    using Part_c::create;
    bool create(Instrument_c* instrument, float*);

    int getChunkId() override;
    bool needsBPM() override { return true; }
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void resume() override;
    float getModSampleDefault(int slot) override;
    void postprocessParaChange(int set, int parameter) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    float getWetGain() const override { return wet; }
    using VariatorBase_c::render;
    void render(int frames) override;
    // "1" becomes "0", anything else "1".
    virtual void invert(char* text);

    // Pulls the step position into line with the host's bar position.
    void tryToSync();

    float getStepLength() const { return stepLength; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getPosition() const { return position; }
    const char* getPattern(int channel) const { return patterns[channel & 1]; }

private:
    template <class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);
    // Copies a text into a pattern field: cut to 16 steps, missing steps
    // closed.
    static void takePattern(char* field, const char* text);
    void wrapPosition();

    Instrument_c* instrument = nullptr;
    int step = -1;
    float position = 0.0f;
    float stepLength = 0.0f;
    float quarters = 0.5f;
    float smoothing = 0.025f;
    float wet = 0.0f;
    char patterns[2][Steps + 1] = {};
    float gain[2] = {};
    double slope[2] = {};
    double slopeTarget[2] = {};
    float gainTarget[2] = {};
};

using GatorR_c = ReplacingForm<Gator_c>;
