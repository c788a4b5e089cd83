#pragma once
// The delay-attack-decay envelope of the Diro Raver: waits for its delay at
// the value it starts from, rises to 1 over its attack, falls to 0 over its
// decay and then ends. It drives the value, slope and countdown its owner
// binds with setPtr; its own rate is the control rate (an eighth of the
// sample rate), so all counts are control ticks.

#include "dsp/Envelope_c.h"

class EnvDAD_c : public Envelope_c {
public:
    enum Para_t : int {
        ParaVersion = 0,
        ParaDelay = 1,
        ParaAttack = 2,
        ParaDecay = 3,
        ParaPitchScale = 4,
        ParaVelocityScale = 5,
        ParameterCount = 6,
    };
    enum Phase_t : int { PhaseDelay = 0, PhaseAttack = 1, PhaseDecay = 2, PhaseEnded = 3 };
    // The top of "D Time" (decay) that means infinite, and the top a
    // finite-only decay keeps.
    static constexpr int InfiniteDecay = 10001;
    static constexpr int LongestDecay = 10000;

    EnvDAD_c() = default;

    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;

    using Envelope_c::prepProc;
    // A note start enters the delay phase; `reused` keeps the value, `keep`
    // the running phase.
    void prepProc(int set, const Note_c& note, bool reused, bool keep) override;
    // Delay and attack go on to the next phase; the decay (or a quick fade)
    // ends the envelope.
    void goNextPhase() override;
    void gotoPhase(int phase);

private:
    int phaseTicks(int phase) const;
};
