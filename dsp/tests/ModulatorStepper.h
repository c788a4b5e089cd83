#pragma once
// Test support for modulators: a stepper that owns a modulator's value,
// increment and counter and advances them as a voice does (every 8-frame
// step value += increment and counter -= 1; goNextPhase once the counter is
// below 1), and a rig that gives a modulator its shared parameter set, the
// step rate of 44.1 kHz (5512.5 steps per second) and its note start.

#include "Source/Synth/Note_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "dsp/Modulator_c.h"

#include <functional>

namespace qdvtest {

constexpr float RigSampleRate = 44100.0f;
constexpr double RigStepRate = RigSampleRate / Modulator_c::FramesPerStep;  // 5512.5

class ModulatorStepper {
public:
    explicit ModulatorStepper(Modulator_c& m) : mod(m) { mod.setPtr(&value, &increment, &counter); }

    // One 8-frame step.
    void step() {
        value += increment;
        counter -= 1;
        ++stepsTaken;
        if (counter < 1)
            mod.goNextPhase();
    }

    void run(long steps) {
        for (long i = 0; i < steps; ++i)
            step();
    }

    // Steps until `done` holds after a step, at most `limit` steps; the steps
    // taken, or -1 when `done` never held.
    long runUntil(const std::function<bool()>& done, long limit) {
        for (long i = 1; i <= limit; ++i) {
            step();
            if (done())
                return i;
        }
        return -1;
    }

    // One block of audio frames by the voice's block rule: the block takes
    // its frames / 8 steps rounded up; the surplus frames build up, and once
    // they reach 9 the modulator is stepped back one step first.
    void renderFrames(int frames) {
        const int steps = (frames + Modulator_c::FramesPerStep - 1) / Modulator_c::FramesPerStep;
        surplus += steps * Modulator_c::FramesPerStep - frames;
        if (surplus >= Modulator_c::FramesPerStep + 1) {
            value -= increment;
            counter += 1;
            --stepsTaken;
            surplus -= Modulator_c::FramesPerStep;
        }
        run(steps);
    }

    float value = 0.0f;
    float increment = 0.0f;
    int counter = 0;
    long stepsTaken = 0;

private:
    Modulator_c& mod;
    int surplus = 0;
};

// A modulator of type M with a parameter set of `Sets` rows, bound to a
// stepper and given the rig's sample rate.
template <class M, int Sets = 4>
class ModulatorRig {
public:
    ModulatorRig() {
        mod.getParaSetPtr(&shared, Sets);
        mod.setSampleRate(RigSampleRate);
    }

    // Sets a parameter by its stored value, as the editor does.
    void set(int parameter, int stored, int row = 0) { mod.setParaVal(row, parameter, stored); }

    // The note start of the modulator itself.
    void start(int row = 0, bool reused = false, bool keep = false) {
        mod.prepProc(row, Note_c(60, 100), reused, keep);
        stepper.stepsTaken = 0;
    }

    // Steps for a time in seconds at the rig's step rate, truncated as the
    // envelopes count them.
    static int stepsOf(double seconds) { return static_cast<int>(static_cast<float>(RigStepRate) * static_cast<float>(seconds)); }

    ParaSet_c* shared = nullptr;
    M mod;
    ModulatorStepper stepper{mod};
};

} // namespace qdvtest
