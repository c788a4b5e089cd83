#pragma once
// The voice's drive: a soft clipper whose curve runs from the identity
// (intensity 0) to nearly a square wave (intensity 1); modulation slot 0
// adds to the intensity.

#include "dsp/VariatorInst_c.h"

#include <cmath>

class DistSimp2_c final : public VariatorInst_c {
public:
    static constexpr int ParaVersion = 0;
    static constexpr int ParaOnOff = 1;
    static constexpr int ParaIntense = 2;
    static constexpr int ParaType = 3;  // stored and shown only
    static constexpr int ParameterCount = 4;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    // Slot 0: the intensity; other slots 0.
    float getModSampleDefault(int slot) override;

    using VariatorBase_c::render;
    void render(int frames) override { renderSimp(frames); }
    // Drives one block of the input: in place when input and output share
    // their memory, else added into the output.
    void renderSimp(int frames);

    // The curve at intensity d (0..1): x * (s / (|x| + 1.001 - s) + 1 - s)
    // with s = sqrt(d).
    static float shape(float x, double s) {
        const double xd = x;
        return static_cast<float>(xd * (s / (std::fabs(xd) + 1.001 - s) + 1.0 - s));
    }

private:
    template <int Channels>
    void drive(int frames, double s);
};
