#pragma once
// The onset detector of the loop slicer: one pass over a loop's sample that
// finds the drum hits with two high-passed bands (low above 150 Hz, high
// above 7.5 kHz), a fast and a slow envelope follower on each band and a
// hold that blocks retriggering for about 10 ms, and returns the slices
// between the hits, each with an onset strength. An onset is moved back to
// the first large step of its attack.
//
// Runs offline on the user-interface thread. A two-channel sample is read
// as the mean of its channels; running-sum data is read as the samples it
// stands for; non-finite samples read as 0.

#include "samples/SliceData_c.h"

#include <vector>

class WaveSample_c;

class OnsetDetector {
public:
    // No rate prepared yet.
    static constexpr float NoRate = -99.9f;

    OnsetDetector();

    // Computes every coefficient for the rate, unless it is the rate
    // already prepared.
    void prepareProcessing(float sampleRate);

    // The slices of the sample in time order, each of type NotClassified
    // with start, end (inclusive) and strength set; normalised strength is
    // left 0. Starts rise strictly and every slice holds at least one frame
    // (end >= start); a slice may end after the next one starts by up to
    // 33 frames, since an onset moves back to its attack. Frames before
    // the first onset belong to no slice. Empty for an empty sample or one
    // without onsets.
    std::vector<SliceData_c> findSlices(WaveSample_c* sample);

    // Sets each slice's normalised strength to its strength divided by the
    // largest strength of the count slices, clamped to 0..1. When the
    // largest is not above 0 (or not finite) every slice gets 1, so that
    // any threshold keeps them all.
    static void normaliseStrengths(SliceData_c* slices, int count);

private:
    struct Biquad_t {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    // Times in milliseconds and thresholds.
    float highDiffReleaseMs;
    float lowDiffReleaseMs;
    float holdDecayMs;
    float lowThreshold;
    float highThreshold;
    // Coefficients for the prepared rate.
    float holdDecay = 0.0f;
    float fastAttack = 0.0f;
    float attackScale = 0.0f;
    float slowLowAttack = 0.0f;
    float lowReleaseA = 0.0f;
    float lowReleaseB = 0.0f;
    float lowDiffRelease = 0.0f;
    float slowHighAttack = 0.0f;
    float highReleaseC = 0.0f;
    float highReleaseF = 0.0f;
    float highDiffRelease = 0.0f;
    Biquad_t lowBand;
    Biquad_t highBand;
    float preparedRate = NoRate;
};
