#pragma once
// The low-frequency oscillator of the voice and of the filter effect. Its
// waveforms are lists of straight segments walked one per goNextPhase; noise
// and sample-and-hold take 8 values per period from a table of 256 random
// bytes drawn when the LFO is made. The rate is "Frequency" in hertz, or a
// note length of the tempo-sync division table locked to the host tempo.
// setSyncPhase puts the LFO at any point of its cycle, so that an LFO can
// keep running across notes.

#include "dsp/Modulator_c.h"

#include <cstdint>

class LFOSimp_c : public Modulator_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOn = 1,
        ParaWaveform = 2,
        ParaFrequency = 3,
        ParaSync = 4,
        ParaDivision = 5,
        ParaUnused6 = 6,
        ParaReserve7 = 7,
        ParaReserve8 = 8,
        ParaUnused9 = 9,
        ParaSymmetry = 10,
        ParameterCount = 11,
    };
    enum Waveform : int {
        WaveSine = 0,
        WaveTriangle = 1,
        WaveSawtooth = 2,
        WaveSquare = 3,
        WaveNoise = 4,
        WaveSampleHold = 5,
        WaveformCount = 6,
    };
    static constexpr int MaxSegments = 16;
    static constexpr int RandomTableSize = 256;
    // Noise and sample-and-hold take this many values per period.
    static constexpr int RandomValuesPerPeriod = 8;
    // Below this tempo a division gives way to "Frequency".
    static constexpr double MinSyncBpm = 6.0;

    // One straight piece of a waveform: its share of the period in percent,
    // its end level in fiftieths (-50..50 is -1..1) and whether it belongs
    // to the second half of the period.
    struct Segment {
        int8_t timePercent = 0;
        int8_t level = 0;
        int8_t secondHalf = 0;
    };

    LFOSimp_c();

    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;
    // Switching "Sync" off clears the tempo lock: the division goes back to
    // off and "Sync" shows on again.
    void postprocessParaChange(int set, int parameter) override;

    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool reused, bool keep) override;
    void goNextPhase() override;

    // The part of its period the LFO moves per step for the instrument's
    // settings (the division applies at any tempo); for noise and
    // sample-and-hold the part of the 256-value table. 0 without a step rate
    // or parameters.
    virtual double getSyncStepUp(int set);
    // Puts the LFO at a point 0..1 of its period (clamped) and writes its
    // counter, value and increment to the owner.
    virtual void setSyncPhase(double phase);
    // The note start of an LFO that nothing reads during the note (no route
    // takes it as its source): it stands still at 0 and works out no
    // waveform. A random waveform takes its draw from the shared sequence as
    // a start does, so that every other module's draws stay the same.
    void standStill(int set);

    // The rate in hertz of a parameter row; the division applies only from
    // MinSyncBpm up unless anyTempo is set.
    static float rateOf(const Parameter_c* row, bool anyTempo);

    uint8_t getRandomByte(int i) const { return randomTable[i & (RandomTableSize - 1)]; }

private:
    int waveformOf(const Parameter_c* row) const;
    float symmetryOf(const Parameter_c* row) const;
    // A segment's share of the period, with symmetry.
    static float segmentTime(const Segment& s, float symmetry);
    // A segment's steps, fraction included, without the step carry.
    float segmentSteps(const Segment& s, float symmetry, float rate) const;
    float randomValue(int index) const;
    int randomSteps(float rate, float remaining) const;

    void enterSegment(int i);
    void randomStep(bool hold);
    void load();
    void store();

    uint8_t randomTable[RandomTableSize] = {};
    int storedCounter = 0;
    float storedValue = 0.0f;
    float storedIncrement = 0.0f;
    float stepCarry = 0.0f;
};
