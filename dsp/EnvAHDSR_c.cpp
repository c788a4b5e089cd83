// The attack-hold-decay-sustain-release envelope: its parameters, phase
// lengths and phase sequence.

#include "dsp/EnvAHDSR_c.h"

#include "Source/Synth/ChunkChain.h"

int EnvAHDSR_c::getChunkId() { return chunkFourCC('M', 'E', '0', '4'); }

void EnvAHDSR_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // A set that is missing, invalid or already defined returns at once, so the definitions are
    // made once per set.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    constexpr float TimeLog = 4.0f;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaATime].createNum("A Time", "sec", TimeLog, 0, 500, 3, 0);
    p[ParaHTime].createNum("H Time", "sec", TimeLog, 0, 2000, 3, 0);
    p[ParaDTime].createNum("D Time", "sec", TimeLog, 4, 2000, 3, 100);
    p[ParaSLevel].createNum("S Level", "", 0.0f, 0, 1000, 3, 1000);
    p[ParaRTime].createNum("R Time", "sec", TimeLog, 4, 4001, 3, 4001);
    p[ParaRTime].setInfiniteHi(true);
    p[ParaACurve].createNum("A c", "", 0.0f, 15, 185, 2, 100);
    p[ParaDCurve].createNum("D c", "", 0.0f, 15, 185, 2, 100);
    p[ParaRCurve].createNum("R c", "", 0.0f, 15, 185, 2, 100);
    p[ParaSTime].createNum("S Time", "sec", TimeLog, 0, 10001, 3, 10001);
    p[ParaSTime].setInfiniteHi(true);
    paraSet->spreadPara();
}

int EnvAHDSR_c::getPhaseSteps(int p) {
    const Parameter_c* row = renderRow;
    // A result of 0 means the phase has no length. It is returned without a row, a binding or a
    // positive step rate (a NaN rate included), and gotoPhase then jumps straight to the target.
    if (row == nullptr || !bound || p < 0 || !(getStepRate() > 0.0f))
        return 0;
    if (p > PhaseRelease)
        return NeverSteps;
    float t = 0.0f;
    switch (p) {
    case PhaseAttack: t = row[ParaATime].getReal(); break;
    case PhaseHold: t = row[ParaHTime].getReal(); break;
    case PhaseDecay: t = row[ParaDTime].getReal(); break;
    case PhaseSustain:
        // An infinite S Time runs as a 99999-second segment; once that ends, goNextPhase holds the
        // level with NeverSteps.
        t = row[ParaSTime].getInfinite() ? InfiniteSustainSeconds : row[ParaSTime].getReal();
        break;
    default: t = row[ParaRTime].getReal(); break;
    }
    // The phase index doubles as its modulation slot, so t is modulated before the release
    // adjustments below.
    MVvarRate(t, p);  // slot = phase
    if (p == PhaseRelease) {
        // A release that starts before the sustain scales its time by the current level: a value
        // of 0.5 with a 2 s release gives 1 s.
        if (earlyRelease)
            t *= *value;
        // An infinite R Time holds the release while the value is above 0.001. At or below that,
        // it becomes a finite segment of t.
        if (row[ParaRTime].getInfinite() && *value > InfiniteReleaseFloor)
            return NeverSteps;
    }
    return stepsFor(t);
}

void EnvAHDSR_c::gotoPhase(int p) {
    if (!bound)
        return;
    phase = p;
    float level = 0.0f;
    // Attack and hold aim at 1, decay and sustain at the modulated sustain level, and release or
    // any later phase at 0.
    if (p == PhaseAttack || p == PhaseHold) {
        level = 1.0f;
    } else if ((p == PhaseDecay || p == PhaseSustain) && renderRow != nullptr) {
        float sustain = renderRow[ParaSLevel].getReal();
        level = MVvarSustain(sustain, ModSustainLevel);
    }
    target = level;
    const int steps = getPhaseSteps(p);
    if (steps != 0) {
        if (piecesHeld)
            return;  // the owner starts the segment again (prepSubPhase would build nothing)
        // renderRow cannot be null here, since getPhaseSteps returns 0 without it. Hold and
        // sustain keep a curve of 1.
        float curve = 1.0f;
        if (p == PhaseAttack)
            curve = renderRow[ParaACurve].getReal();
        else if (p == PhaseDecay)
            curve = renderRow[ParaDCurve].getReal();
        else if (p == PhaseRelease)
            curve = renderRow[ParaRCurve].getReal();
        prepSubPhase(target, steps, curve, increment, counter);
        return;
    }
    *value = target;
    // A phase of zero steps sets the value to its target and passes straight on, recursing through
    // the phases up to sustain. From release or later, it ends the envelope instead.
    if (p >= PhaseAttack && p <= PhaseSustain)
        gotoPhase(p + 1);
    else
        end();
}

void EnvAHDSR_c::gotoAttack() {
    int p = PhaseAttack;
    if (bound && renderRow != nullptr) {
        // A time of 0 lasts no step whatever the modulation of the phase
        // (every factor scales 0 to 0): the phase sets its level 1 and goes
        // on to the next, as gotoPhase does.
        if (renderRow[ParaATime].getReal() == 0.0f) {
            p = PhaseHold;
            if (renderRow[ParaHTime].getReal() == 0.0f)
                p = PhaseDecay;
            *value = 1.0f;
        }
    }
    gotoPhase(p);
}

void EnvAHDSR_c::end() {
    // With value and increment at 0 and counter at NeverSteps, the envelope stays at 0 until
    // prepProc clears finished for a new note.
    phase = PhaseEnd;
    *value = 0.0f;
    *increment = 0.0f;
    *counter = NeverSteps;
    finished = true;
}

void EnvAHDSR_c::goNextPhase() {
    if (renderRow == nullptr || !bound)
        return;
    // While nextSubPhase reports another piece of the current segment, the phase goes on. Phases
    // from PhaseQuickFade upward do not ask it.
    if (phase < PhaseQuickFade && nextSubPhase(increment, counter))
        return;
    // A sustain segment that has run out stops moving. An infinite S Time then holds the level,
    // while a finite one passes on to release.
    if (phase == PhaseSustain) {
        *increment = 0.0f;
        if (renderRow[ParaSTime].getInfinite()) {
            *counter = NeverSteps;  // hold the sustain level until note-off
            return;
        }
    }
    // Attack through sustain move to the next phase; release and any other phase end the envelope.
    if (phase >= PhaseAttack && phase < PhaseRelease)
        gotoPhase(phase + 1);
    else
        end();
}

void EnvAHDSR_c::NoteOff(int set, Note_c n) {
    Part_c::NoteOff(set, n);
    if (!bound)
        return;
    // A finished envelope stays stopped.
    if (finished) {
        *counter = NeverSteps;
        return;
    }
    // A voice fading out quickly (it has been taken for another note) keeps
    // fading: a release from here could hold it for the whole "R Time".
    if (phase == PhaseQuickFade)
        return;
    // A finite S Time ignores note-off and runs all its phases by itself.
    if (renderRow == nullptr || !renderRow[ParaSTime].getInfinite())
        return;
    // A note-off before the sustain makes getPhaseSteps scale the release time by the current
    // level.
    earlyRelease = phase < PhaseSustain;
    gotoPhase(PhaseRelease);
}

void EnvAHDSR_c::prepProc(int set, const Note_c& n, bool reused, bool keep) {
    Envelope_c::prepProc(set, n, reused, keep);
    if (renderRow == nullptr || !bound)
        return;
    earlyRelease = false;
    // A reused voice keeps its value, so the attack starts from there.
    if (!reused)
        *value = 0.0f;
    if (!keep) {
        finished = false;
        // During a restart by the owner, piecesHeld makes gotoPhase return before building a
        // segment. It is cleared right after.
        piecesHeld = restartedByOwner;
        gotoAttack();
        piecesHeld = false;
    }
}
