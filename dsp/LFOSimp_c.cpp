// The LFO: waveform segment lists, the rate from frequency or tempo, the
// segment walk, the random values of noise and sample-and-hold, and setting
// the LFO to a point of its cycle.

#include "dsp/LFOSimp_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Synth.h"
#include "base/Utilities.h"
#include "dsp/Random_c.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>

namespace {

// count is how many of the MaxSegments entries the waveform uses.
struct WaveDef {
    int count;
    LFOSimp_c::Segment segments[LFOSimp_c::MaxSegments];
};

// Every period starts from 0 at segment 0. Zero-length segments are jumps.
constexpr WaveDef Waves[LFOSimp_c::WaveformCount] = {
    {14,
     {{10, 30, 0},
      {8, 45, 0},
      {6, 50, 0},
      {2, 50, 0},
      {6, 45, 0},
      {8, 30, 0},
      {10, 0, 0},
      {10, -30, 1},
      {8, -45, 1},
      {6, -50, 1},
      {2, -50, 1},
      {6, -45, 1},
      {8, -30, 1},
      {10, 0, 1}}},                                          // sine
    {4, {{25, 50, 0}, {25, 0, 0}, {25, -50, 1}, {25, 0, 1}}},  // triangle
    {3, {{0, 50, 0}, {50, 0, 0}, {50, -50, 1}}},              // sawtooth: jump up, fall
    {4, {{0, 50, 0}, {50, 50, 0}, {0, -50, 1}, {50, -50, 1}}}, // square
    {2, {{50, 0, 1}, {0, 0, 0}}},                              // noise: not walked
    {2, {{50, 0, 1}, {0, 0, 0}}},                              // sample and hold: not walked
};

constexpr float LevelScale = 0.02f;  // fiftieths to -1..1

} // namespace

LFOSimp_c::LFOSimp_c() {
    // The 256 bytes are drawn once per LFO, and every note reads the same table.
    Random_c::fillBytes(randomTable, RandomTableSize);
}

int LFOSimp_c::getChunkId() { return chunkFourCC('M', 'L', '0', '2'); }

void LFOSimp_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOn].createOnOff("S0 On/Off", 1);
    p[ParaWaveform].createEnu("Waveform", "", 0, WaveformCount - 1, 6, WaveTriangle,
                              "Sine  TriangSawtooSquareNoise Sam&Ho");
    p[ParaFrequency].createNum("Frequency", "Hz", 4.0f, 1, 3200, 2, 100);
    p[ParaSync].createOnOff("Sync", 1);
    p[ParaDivision].createEnu("Frequency", "Notes", TempoSync::Off, TempoSync::Highest, TempoSync::NameWidth,
                              TempoSync::Off, TempoSync::NamesLFO);
    p[ParaUnused6].createNum("Unused", "", 0.0f, 0, 96, 0, 0);
    p[ParaReserve7].createNum("Reserve", "", 0.0f, 0, 1, 0, 0);
    p[ParaReserve8].createNum("Reserve", "", 0.0f, 0, 1, 0, 0);
    p[ParaUnused9].createNum("Unused", "", 0.0f, 0, 1, 0, 0);
    p[ParaSymmetry].createNum("Symmetry", "%", 0.0f, 4, 96, 2, 50);
    paraSet->spreadPara();
}

void LFOSimp_c::postprocessParaChange(int set, int parameter) {
    Part_c::postprocessParaChange(set, parameter);
    // Only a change of Sync, or parameter -1, goes on.
    if (parameter != ParaSync && parameter != -1)
        return;
    Parameter_c* sync = getParaPtr(set, ParaSync);
    Parameter_c* division = getParaPtr(set, ParaDivision);
    // With Sync on, nothing changes; with Sync off, the division falls to its lowest value and
    // Sync is switched back on.
    if (sync == nullptr || division == nullptr || sync->getSwOn())
        return;
    division->setVal(division->getLowValue());
    sync->setSwOn(true);
}

// ---------------------------------------------------------------------------
// Rate and segment lengths

float LFOSimp_c::rateOf(const Parameter_c* row, bool anyTempo) {
    float f = row[ParaFrequency].getReal();
    const int division = row[ParaDivision].getVal();
    // A division above Off replaces Frequency with Bpm / (60 · quarters). If
    // FractToQuarterMultiple gives 1, then 120 BPM gives 2 Hz.
    if (division > TempoSync::Off && (anyTempo || Synth::Bpm >= MinSyncBpm))
        f = static_cast<float>(Synth::Bpm / (60.0 * static_cast<double>(FractToQuarterMultiple(division))));
    return f;
}

int LFOSimp_c::waveformOf(const Parameter_c* row) const {
    // The clamp keeps every index into Waves in range.
    return std::clamp(row[ParaWaveform].getVal(), 0, WaveformCount - 1);
}

float LFOSimp_c::symmetryOf(const Parameter_c* row) const { return row[ParaSymmetry].getReal(); }

float LFOSimp_c::segmentTime(const Segment& s, float symmetry) {
    float t = static_cast<float>(s.timePercent) * 0.01f;
    // Near 0.5 the share stays as it is. Otherwise first-half segments scale by 2 · symmetry and
    // second-half ones by 2 · (1 - symmetry); each walked waveform's halves sum to 50, so the
    // period total stays. At symmetry 0.25 a triangle segment of 25 % becomes 12.5 % in the first
    // half and 37.5 % in the second.
    if (symmetry < 0.499f || symmetry > 0.501f)
        t *= s.secondHalf ? 2.0f * (1.0f - symmetry) : 2.0f * symmetry;
    return t;
}

float LFOSimp_c::segmentSteps(const Segment& s, float symmetry, float rate) const {
    // Example: a 0.25 share at 1000 steps per second and 2 Hz gives 125 steps, times both duration
    // factors.
    return so_fdiv(segmentTime(s, symmetry) * getStepRate(), rate) * durationFactor1 * durationFactor2;
}

float LFOSimp_c::randomValue(int index) const {
    // The index wraps into the table; byte 0 gives -1 and byte 255 gives 1.
    return 2.0f * static_cast<float>(randomTable[index & (RandomTableSize - 1)]) / 255.0f - 1.0f;
}

// Steps until the next random value: an eighth of the period, of which
// `remaining` is still to run.
int LFOSimp_c::randomSteps(float rate, float remaining) const {
    const float steps = so_fdiv(1.0f, rate) * getStepRate() * 0.125f * remaining;
    // At least 1 step, so a random value always runs for one step or more.
    return std::max(1, clampSteps(static_cast<double>(steps)));
}

// ---------------------------------------------------------------------------
// Walking the waveform

void LFOSimp_c::enterSegment(int i) {
    const Parameter_c* row = renderRow;
    // Without a row, or with a step rate of 1 or below (or NaN), the LFO keeps its state.
    if (row == nullptr || !(getStepRate() > 1.0f))
        return;
    const int w = waveformOf(row);
    const int n = Waves[w].count;
    const float rate = rateOf(row, false);
    const float symmetry = symmetryOf(row);
    // The index at entry: coming back to it means a full lap of zero-length segments.
    const int remembered = phase;
    phase = i;
    float start = storedValue;
    int steps = 0;
    for (int tried = 0;; ++tried) {
        if (i >= n || i < 0)
            i = 0;
        // Segment 0 ramps from 0, since every period starts there.
        if (i == 0)
            start = storedValue = 0.0f;
        const Segment& s = Waves[w].segments[i];
        target = static_cast<float>(s.level) * LevelScale;
        // The fraction that clampSteps drops is kept in stepCarry and added to the next segment,
        // so fractions add up across the period instead of being lost.
        const float exact = segmentSteps(s, symmetry, rate) + stepCarry;
        // Segments too long to count become NeverSteps, and their carry is cleared.
        if (exact >= static_cast<float>(NeverSteps) + 1.0f) {
            steps = NeverSteps;
            stepCarry = 0.0f;
        } else {
            steps = clampSteps(static_cast<double>(exact));
            stepCarry = std::max(0.0f, exact - static_cast<float>(steps));
        }
        if (steps > 0)
            break;
        // A jump: the segment has no length.
        storedValue = start = target;
        ++i;
        // Every segment without length (also caught when the remembered
        // index lies outside the list): stand still and look again later.
        if (i % n == remembered || tried > 2 * n) {
            storedIncrement = 0.0f;
            storedCounter = FramesPerStep;
            return;
        }
    }
    phase = i;
    // The increment reaches the target after exactly steps steps and is clamped to ±2.
    storedIncrement = std::clamp(so_fdiv(target - start, static_cast<float>(steps)), -2.0f, 2.0f);
    storedCounter = steps;
}

void LFOSimp_c::randomStep(bool hold) {
    const Parameter_c* row = renderRow;
    if (row == nullptr || !(getStepRate() > 1.0f))
        return;
    const float rate = rateOf(row, false);
    // phase indexes the random table here and wraps at 256.
    phase = (phase + 1) & (RandomTableSize - 1);
    const float next = randomValue(phase);
    const float steps = so_fdiv(1.0f, rate) * getStepRate() * 0.125f * durationFactor1 * durationFactor2;
    storedCounter = std::max(1, clampSteps(static_cast<double>(steps)));
    target = next;
    // Sample-and-hold jumps to the new value at once; noise ramps to it linearly over the counter.
    if (hold) {
        storedValue = next;
        storedIncrement = 0.0f;
    } else {
        storedIncrement = std::clamp((target - storedValue) / static_cast<float>(storedCounter), -2.0f, 2.0f);
    }
}

void LFOSimp_c::load() {
    // load and store copy the stored values from and to the owner's counter, value and increment,
    // so a step works on the owner's current values.
    storedCounter = *counter;
    storedValue = *value;
    storedIncrement = *increment;
}

void LFOSimp_c::store() {
    *counter = storedCounter;
    *value = storedValue;
    *increment = storedIncrement;
}

void LFOSimp_c::goNextPhase() {
    if (renderRow == nullptr || !bound)
        return;
    load();
    const int w = waveformOf(renderRow);
    if (w == WaveSampleHold)
        randomStep(true);
    else if (w == WaveNoise)
        randomStep(false);
    else
        enterSegment(phase + 1);
    store();
}

void LFOSimp_c::prepProc(int set, const Note_c& n, bool reused, bool keep) {
    Part_c::prepProc(set, n, reused, keep);
    if (renderRow == nullptr || !bound)
        return;
    // A reused LFO carries on from the owner's current value; a fresh one starts at 0.
    storedValue = reused ? *value : 0.0f;
    // With keep set, the counter, increment and phase stay as they were.
    if (!keep) {
        durationFactor1 = 1.0f;
        durationFactor2 = 1.0f;
        storedCounter = 0;
        storedIncrement = 0.0f;
        const int w = waveformOf(renderRow);
        if (w == WaveSampleHold || w == WaveNoise) {
            // The start index comes from the shared Random_c sequence, so each note starts at
            // another place in the table.
            phase = static_cast<int>(Random_c::next() % RandomTableSize);
            randomStep(w == WaveSampleHold);
        } else {
            enterSegment(0);
        }
    }
    // The stored values are written to the owner only on a fresh start.
    if (!reused)
        store();
}

void LFOSimp_c::standStill(int set) {
    if (!bound)
        return;
    // An out-of-range set is clamped to 0 .. MaxSetIndex.
    const Parameter_c* row = paraSet != nullptr ? paraSet->getParaPtr(std::clamp(set, 0, MaxSetIndex)) : nullptr;
    if (row == nullptr)
        return;  // a start without a row changes nothing either
    const int w = waveformOf(row);
    if (w == WaveSampleHold || w == WaveNoise)
        static_cast<void>(Random_c::next());
    *value = 0.0f;
    *increment = 0.0f;
    *counter = NeverSteps;
}

// ---------------------------------------------------------------------------
// Running phase

double LFOSimp_c::getSyncStepUp(int set) {
    const double stepRate = getStepRate();
    if (!(stepRate > 0.0) || paraSet == nullptr)
        return 0.0;
    const Parameter_c* row = paraSet->getParaPtr(set);
    if (row == nullptr)
        return 0.0;
    const double rate = rateOf(row, true);
    const int w = waveformOf(row);
    if (w == WaveNoise || w == WaveSampleHold)
        return rate * RandomValuesPerPeriod / RandomTableSize / stepRate;
    return rate / stepRate;
}

void LFOSimp_c::setSyncPhase(double p) {
    const Parameter_c* row = renderRow;
    if (row == nullptr || !bound || !(getStepRate() > 1.0f))
        return;
    // Negative values go to 0, and values above 1 go to 1.
    p = p > 0.0 ? std::min(p, 1.0) : 0.0;  // NaN to 0
    const int w = waveformOf(row);
    const float rate = rateOf(row, false);

    if (w == WaveNoise || w == WaveSampleHold) {
        // The factor just below 1 keeps p = 1 from indexing 256. Example: p = 0.5 gives index 128,
        // next 129 and a fraction near 0.
        const double y = p * RandomTableSize * 0.999999999999;
        const int index = std::clamp(static_cast<int>(y), 0, RandomTableSize - 1);
        const int next = (index + 1) & (RandomTableSize - 1);
        phase = next;
        target = randomValue(next);
        const float fraction = static_cast<float>(y - index);
        const float from = randomValue(index);
        // Noise lies between the two table values by the fraction; sample-and-hold already holds
        // the next one.
        storedValue = w == WaveNoise ? from + (target - from) * fraction : target;
        storedCounter = randomSteps(rate, 1.0f - fraction);
        storedIncrement = w == WaveNoise
                              ? std::clamp((target - storedValue) / static_cast<float>(storedCounter), -1.0f, 1.0f)
                              : 0.0f;
        store();
        return;
    }

    const int n = Waves[w].count;
    const float symmetry = symmetryOf(row);
    int found = n - 1;
    double segStart = 0.0;
    double segEnd = 1.0;
    double at = 0.0;
    for (int i = 0; i < n; ++i) {
        // The last segment always ends at 1, so rounding in the shares cannot leave p past every
        // end. Zero-length segments fail end > at and are passed over.
        const double end = i == n - 1 ? 1.0 : at + segmentTime(Waves[w].segments[i], symmetry);
        if (end > at && end >= p) {
            found = i;
            segStart = at;
            segEnd = end;
            break;
        }
        segStart = at;
        segEnd = end;
        at = end;
    }
    // x is the position within the segment. Example: triangle at symmetry 0.5 and p = 0.3 lands in
    // segment 1 (0.25 .. 0.5) with x = 0.2, going from 1.0 to 0 with value 0.8 and 0.8 of its
    // steps left.
    const double x = std::clamp(so_ddiv(p - segStart, segEnd - segStart), 0.0, 1.0);
    phase = found;
    const float full = segmentSteps(Waves[w].segments[found], symmetry, rate);
    storedCounter = std::max(1, clampSteps(static_cast<double>(full) * (1.0 - x)));
    // The previous segment's end level, or 0 at segment 0.
    const float from = found == 0 ? 0.0f : static_cast<float>(Waves[w].segments[found - 1].level) * LevelScale;
    target = static_cast<float>(Waves[w].segments[found].level) * LevelScale;
    storedValue = from + (target - from) * static_cast<float>(x);
    storedIncrement = std::clamp((target - storedValue) / static_cast<float>(storedCounter), -1.0f, 1.0f);
    store();
}
