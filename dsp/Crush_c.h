#pragma once
// The voice's bit crusher: quantises the voice signal in place to a
// resolution of 1 to 16 bits, which the modulation matrix can raise or lower
// through modulation slot 0.

#include "dsp/VariatorInst_c.h"

#include <cmath>

class Crush_c : public VariatorInst_c {
public:
    static constexpr int ParaVersion = 0;
    static constexpr int ParaOnOff = 1;
    static constexpr int ParaResolution = 2;
    static constexpr int ParameterCount = 3;
    // The top stored resolution (16.01 bits) means off: the voice skips the
    // crusher.
    static constexpr int ResolutionOff = 1601;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    // Slot 0: the normalised resolution; other slots 0.
    float getModSampleDefault(int slot) override;

    using VariatorBase_c::render;
    // Quantises the output buffer in place, stereo or mono as it holds.
    void render(int frames) override;

    // The quantiser of a resolution of `bits` (clamped to 1..16): `levels`
    // steps of 0.999 / q from -0.998 up to 1.0.
    // Quantiser levels are held within this whole-number range before
    // they become integers, so that no input (one far outside -1..1, or
    // NaN) overflows the conversion.
    static constexpr double QuantiserRange = 1e9;

    struct Quantiser {
        double q;
        double k;
        float apply(float x) const {
            const double t = std::fmin(std::fmax((static_cast<double>(x) + 1.0) * q + 0.5, -QuantiserRange),
                                       QuantiserRange);
            return static_cast<float>(static_cast<int>(t) * k - 0.998);
        }
    };
    static Quantiser quantiserFor(float bits);
};
