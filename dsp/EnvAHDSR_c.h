#pragma once
// The attack-hold-decay-sustain-release envelope of a voice (amplitude and
// filter). With an infinite "S Time" (the default) it holds the sustain
// level until note-off starts the release; with a finite "S Time" it ignores
// note-off and runs attack, hold, decay, sustain and release by itself.
// Phases of zero length are passed through at once.
//
// Modulation slots: 0 attack time, 1 hold time, 2 decay time, 3 sustain
// level (added) and sustain time, 4 release time; a positive value shortens
// a time.

#include "dsp/Envelope_c.h"

class EnvAHDSR_c final : public Envelope_c {
public:
    // Parameter indexes.
    enum Para : int {
        ParaVersion = 0,
        ParaATime = 1,
        ParaHTime = 2,
        ParaDTime = 3,
        ParaSLevel = 4,
        ParaRTime = 5,
        ParaACurve = 6,
        ParaDCurve = 7,
        ParaRCurve = 8,
        ParaSTime = 9,
        ParameterCount = 10,
    };
    // Phases.
    enum Phase : int {
        PhaseAttack = 0,
        PhaseHold = 1,
        PhaseDecay = 2,
        PhaseSustain = 3,
        PhaseRelease = 4,
        PhaseEnd = 5,
    };
    // Modulation slots.
    static constexpr int ModSustainLevel = 3;
    // The time an infinite "S Time" stands for while its segment runs.
    static constexpr float InfiniteSustainSeconds = 99999.0f;
    // Below this value a release with an infinite "R Time" becomes finite.
    static constexpr float InfiniteReleaseFloor = 0.001f;

    EnvAHDSR_c() = default;

    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;

    using Envelope_c::prepProc;
    // Note start: attacks from 0, or from where the value stands when reused.
    void prepProc(int set, const Note_c& note, bool reused, bool keep) override;
    using Part_c::NoteOff;
    void NoteOff(int set, Note_c note) override;
    void goNextPhase() override;

    // Starts a phase from the current value.
    void gotoPhase(int phase);
    // The same as gotoPhase(PhaseAttack), the start of a note (called by
    // the voice after its own note start): the leading attack and hold
    // phases whose time is 0 are passed without working out their lengths.
    void gotoAttack();
    // The steps a phase lasts now; 0 without parameters, binding or step rate.
    int getPhaseSteps(int phase);

    bool isEarlyRelease() const { return earlyRelease; }

private:
    void end();

    bool earlyRelease = false;
};
