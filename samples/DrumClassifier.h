#pragma once
// The drum classifier of the loop slicer: labels one slice of a loop as
// kick, snare or hat from the share of its energy in four bands (below
// 200 Hz, around 650 Hz, around 3.2 kHz, above 9 kHz), its level, its onset
// strength and the class of the slice before it.
//
// One classifier serves one slicing run and is handed the run's slices in
// time order. Runs offline on the user-interface thread; reads the sample
// like the onset detector (mean of two channels, running sums as their
// samples, non-finite samples as 0).

#include "samples/SliceData_c.h"

#include <cstdint>

class WaveSample_c;

namespace Tool {

class DrumClassifier {
public:
    DrumClassifier();

    // Computes the five filters for the rate.
    void setSampleRate(float sampleRate);

    // Sets the slice's type to Kick, Snare or Hat and remembers it as the
    // previous class. A slice that cannot be classified (no sample, end not
    // after start, outside the sample, silent) gets NotClassified and the
    // previous class stays. Reads the slice's start..end (inclusive) and
    // its strength (not the normalised one).
    void classify(WaveSample_c* sample, SliceData_c& slice);

    // The class of three scores: kick when it beats snare and hat, snare
    // when it beats kick and hat; every tie goes to hat.
    static SliceData_c::SliceType decide(float kick, float snare, float hat);

    // The class the next slice's context sees. NotClassified before the
    // first slice of a run: the first slice is judged without context.
    SliceData_c::SliceType previous() const { return previousClass; }

private:
    struct Filter_t {
        float s1 = 0.0f, s2 = 0.0f;
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float run(float x) {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
        void clear() { s1 = s2 = 0.0f; }
    };

    Filter_t highPass25;
    Filter_t lowPass200;
    Filter_t bandPass650;
    Filter_t bandPass3200;
    Filter_t highPass9000;
    SliceData_c::SliceType previousClass = SliceData_c::NotClassified;
};

} // namespace Tool
