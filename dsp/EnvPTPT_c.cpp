// The two-point pitch envelope: parameters and the glide sequence.

#include "dsp/EnvPTPT_c.h"

#include "Source/Synth/ChunkChain.h"
#include "base/Utilities.h"

#include <algorithm>

int EnvPTPT_c::getChunkId() { return chunkFourCC('M', 'E', '0', '9'); }

// Only the first call on a set that is valid and not yet defined fills in the seven parameters. A
// set that is invalid or already defined is left as it is, and spreadPara runs once after all of
// them exist.
void EnvPTPT_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    constexpr float TimeLog = 4.0f;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaPitch1].createNum("Pitch 1", "sem", 0.0f, -48, 48, 0, 0);
    p[ParaTime1].createNum("Time  1", "sec", TimeLog, 1, 1000, 3, 100);
    p[ParaPitch2].createNum("Pitch 2", "sem", 0.0f, -48, 48, 0, 0);
    p[ParaTime2].createNum("Time  2", "sec", TimeLog, 1, 8001, 3, 250);
    // The top of "Time  2" counts as infinite, so gotoPhase gives glide 2 NeverSteps and it stays
    // near "Pitch 2" instead of returning to 0.
    p[ParaTime2].setInfiniteHi(true);
    p[ParaCurve1].createNum("T1 curve", "", 0.0f, 15, 185, 2, 100);
    p[ParaCurve2].createNum("T2 curve", "", 0.0f, 15, 185, 2, 100);
    paraSet->spreadPara();
}

// Example: a time of 0.5 s becomes 0.51 * (1 - m) - 0.01. That is 0.5 at m = 0 and 1.01 at m = -1.
// At m = +1 it is -0.01, which the max turns into 0.
void EnvPTPT_c::MVvarRate(float& time, int slot) {
    constexpr float Offset = 0.01f;
    const float stretched = (time + Offset) * (1.0f - modValue(slot));
    time = static_cast<float>(std::max(0.0, static_cast<double>(stretched) - 0.01));
}

void EnvPTPT_c::gotoPhase(int p) {
    if (!bound)
        return;
    const Parameter_c* row = renderRow;
    phase = p;
    if (p == PhaseGlide1)
        *value = (row ? row[ParaPitch1].getReal() : 0.0f) * PerSemitone + modValue(ModStartLevel);
    target = p == PhaseGlide1 ? (row ? row[ParaPitch2].getReal() : 0.0f) * PerSemitone + modValue(ModPitch2) : 0.0f;

    int steps = 0;
    float curve = 1.0f;
    // Without a parameter row or a step rate, steps stays 0 and each phase finishes at once below.
    if (row != nullptr && getStepRate() > 0.0f) {
        if (p == PhaseGlide1) {
            float t = row[ParaTime1].getReal();
            MVvarRate(t, ModTime1);
            steps = stepsFor(t);
            curve = row[ParaCurve1].getReal();
        } else if (p == PhaseGlide2) {
            float t = row[ParaTime2].getReal();
            MVvarRate(t, ModTime2);
            steps = row[ParaTime2].getInfinite() ? NeverSteps : stepsFor(t);
            curve = row[ParaCurve2].getReal();
        } else {
            steps = NeverSteps;
        }
    }
    if (steps == NeverSteps) {
        // Holds: the increment is too small to move the value noticeably.
        *increment = so_fdiv(target - *value, static_cast<float>(NeverSteps));
        *counter = NeverSteps;
        return;
    }
    if (steps != 0) {
        prepSubPhase(target, steps, curve, increment, counter);
        return;
    }
    *value = target;
    if (p == PhaseGlide1)
        gotoPhase(PhaseGlide2);
    else
        end();
}

void EnvPTPT_c::end() {
    phase = PhaseEnd;
    *value = 0.0f;
    *increment = 0.0f;
    *counter = NeverSteps;
    finished = true;
}

void EnvPTPT_c::goNextPhase() {
    if (!bound)
        return;
    // The pieces belong to the glide that was running; a quick fade-out that
    // cut in ends the envelope instead of resuming them.
    if (phase < PhaseQuickFade && nextSubPhase(increment, counter))
        return;
    // Glide 2 starts from the value that glide 1's pieces left behind. A call in any later phase
    // ends the envelope at 0.
    if (phase == PhaseGlide1)
        gotoPhase(PhaseGlide2);
    else
        end();
}

void EnvPTPT_c::prepProc(int set, const Note_c& n, bool reused, bool keep) {
    Envelope_c::prepProc(set, n, reused, keep);
    if (renderRow == nullptr || !bound)
        return;
    if (!reused)
        *value = renderRow[ParaPitch1].getReal() * PerSemitone + modValue(ModStartLevel);
    // When the owner starts the envelope again itself, prepSubPhase builds no pieces during this
    // start. The value, the phase and the end flag are still worked out here. The flag is cleared
    // afterwards so that the owner's own gotoPhase builds the pieces.
    if (!keep) {
        finished = false;
        piecesHeld = restartedByOwner;
        gotoPhase(PhaseGlide1);
        piecesHeld = false;
    }
}
