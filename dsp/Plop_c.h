#pragma once
// "Plop": a half-wave parabola (the timbre oscillator) modulates the phase
// increment of a half-wave triangle (the bass oscillator); the modulation
// depth decays fast and the bass amplitude slower, both exponentially. The
// pitches are fixed intervals above middle C from the engine's tuning table;
// only the pitch modulation moves them. Phases run in double precision.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class Plop_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GP01");
    static constexpr int BaseNote = 60;
    // The bass amplitude below which the plop has finished (-80 dB).
    static constexpr float EndLevel = 0.0001f;

    enum Param_t {
        Version,
        S0OnOff,
        TimRng,
        TimDec,
        EnvDepth,
        Drive,
        BasRng,
        BasDec,
        Balance,
        VelDrive,
        Spread,
        ParameterCount
    };

    Plop_c();

    using ADrumBase_c::prepProc;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    bool render(int frames) override;
    // The bass amplitude falls by 80 dB in 5 ms.
    void quickFadeOut() override;

private:
    float nextFrame();

    double timbrePhase = 0.0;     // p1
    double bassPhase = 0.0;       // p2
    float timbreSign = 1.0f;      // s1
    float bassSign = 1.0f;        // s2
    double timbreIncrement = 0.0; // i1
    double bassIncrement = 0.0;   // i2
    float timbreEnv = 0.0f;       // T
    float timbreFactor = 1.0f;    // kT
    float bassAmp = 0.0f;         // A
    float bassFactor = 1.0f;      // kA
    float modDepth = 0.0f;        // Ed
    float driveOffset = 0.0f;     // Dv
    float bassScale = 1.0f;       // k2
};
