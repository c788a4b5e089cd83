// The delay-attack-decay envelope: parameters and phase sequence.

#include "dsp/EnvDAD_c.h"

#include "Source/Synth/ChunkChain.h"
#include "base/Utilities.h"

#include <algorithm>

int EnvDAD_c::getChunkId() { return chunkFourCC('M', 'E', '0', '6'); }

void EnvDAD_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    constexpr float TimeLog = 4.0f;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaDelay].createNum("D Time", "sec", TimeLog, 0, 10000, 3, 0);
    p[ParaAttack].createNum("A Time", "sec", TimeLog, 0, 10000, 3, 0);
    p[ParaDecay].createNum("D Time", "sec", TimeLog, 1, InfiniteDecay, 3, InfiniteDecay);
    p[ParaDecay].setInfiniteHi(true);
    p[ParaPitchScale].createNum("Pitch Scal", "%", 0.0f, -100, 100, 0, 0);
    p[ParaVelocityScale].createNum("Veloc.Scal", "%", 0.0f, -100, 100, 0, 0);
    paraSet->spreadPara();
}

int EnvDAD_c::phaseTicks(int p) const {
    // Returns 0 without parameters or a positive step rate. An infinite decay, and any phase other
    // than the three, returns NeverSteps. A finite phase lasts at least one tick, so a 0 s delay
    // or attack still takes one.
    if (renderRow == nullptr || !(getStepRate() > 0.0f))
        return 0;
    float seconds = 0.0f;
    switch (p) {
    case PhaseDelay: seconds = renderRow[ParaDelay].getReal(); break;
    case PhaseAttack: seconds = renderRow[ParaAttack].getReal(); break;
    case PhaseDecay:
        if (renderRow[ParaDecay].getInfinite())
            return NeverSteps;
        seconds = renderRow[ParaDecay].getReal();
        break;
    default: return NeverSteps;
    }
    return std::max(1, stepsFor(seconds));
}

void EnvDAD_c::prepProc(int set, const Note_c& n, bool reused, bool keep) {
    Envelope_c::prepProc(set, n, reused, keep);
    if (renderRow == nullptr || !bound)
        return;
    // Pitch and velocity scaling leave the times as they are.
    durationFactor1 = 1.0f;
    durationFactor2 = 1.0f;
    if (!reused)
        *value = 0.0f;
    if (!keep) {
        finished = false;
        phase = PhaseDelay;
        target = 0.0f;
        // The delay phase aims at 0, so a reused voice fades from its current value during the
        // delay: 0.6 over 100 ticks gives an increment of -0.006. std::max keeps the divisor at 1
        // or more even when phaseTicks returns 0.
        const int ticks = std::max(1, phaseTicks(PhaseDelay));
        *increment = (target - *value) / static_cast<float>(ticks);
        *counter = ticks;
    }
}

void EnvDAD_c::gotoPhase(int p) {
    if (!bound)
        return;
    phase = p;
    // Attack aims at 1 and decay at 0, and the increment spreads the distance from the current
    // value over the phase's ticks.
    target = p == PhaseAttack ? 1.0f : 0.0f;
    const int ticks = phaseTicks(p);
    *increment = so_fdiv(target - *value, static_cast<float>(ticks));
    *counter = ticks;
}

void EnvDAD_c::goNextPhase() {
    if (renderRow == nullptr || !bound)
        return;
    // Delay passes to attack and attack to decay. A decay that runs out, or any other phase, ends
    // the envelope at 0 with NeverSteps.
    if (phase == PhaseDelay || phase == PhaseAttack) {
        gotoPhase(phase + 1);
        return;
    }
    phase = PhaseEnded;
    *value = 0.0f;
    *increment = 0.0f;
    *counter = NeverSteps;
    finished = true;
}
