#pragma once
// The two-point pitch envelope of a voice: it starts at "Pitch 1", glides to
// "Pitch 2" in "Time  1", then back to 0 in "Time  2" (or stays at "Pitch 2"
// when "Time  2" is infinite). The output is a pitch offset in units of 48
// semitones: 1.0 is four octaves up.
//
// Modulation slots: 0 added to the start level, 1 changes "Time  1", 2 added
// to the level of "Pitch 2", 3 changes "Time  2".

#include "dsp/Envelope_c.h"

class EnvPTPT_c final : public Envelope_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaPitch1 = 1,
        ParaTime1 = 2,
        ParaPitch2 = 3,
        ParaTime2 = 4,
        ParaCurve1 = 5,
        ParaCurve2 = 6,
        ParameterCount = 7,
    };
    enum Phase : int {
        PhaseGlide1 = 0,
        PhaseGlide2 = 1,
        PhaseEnd = 2,
    };
    enum Slot : int {
        ModStartLevel = 0,
        ModTime1 = 1,
        ModPitch2 = 2,
        ModTime2 = 3,
    };
    // One semitone as an output value.
    static constexpr float PerSemitone = 0.020833334f;

    EnvPTPT_c() = default;

    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;

    using Envelope_c::prepProc;
    void prepProc(int set, const Note_c& note, bool reused, bool keep) override;
    void goNextPhase() override;
    // Times of the pitch envelope follow their modulation linearly: +1 makes
    // a time 0, -1 doubles time + 0.01 s.
    void MVvarRate(float& time, int slot) override;

    // Starts a phase; called by the voice with phase 0 after its note start.
    void gotoPhase(int phase);

private:
    void end();
};
