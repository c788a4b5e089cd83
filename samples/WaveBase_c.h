#pragma once
// The base of every class that works on sample buffers: DC removal with
// faded ends, the running-sum form, peak normalisation and trimming of
// leading silence, and the four hooks a destructive edit of shared sample
// data calls first (they do nothing here; the sample and the sample memory
// override them).

#include "Source/Synth/Part_c.h"

class SampleInfo_c;

class WaveBase_c : public Part_c {
public:
    // makeSym leaves blocks shorter than this alone.
    static constexpr int MinSymFrames = 41;
    // norm0dBPeak: the gain used when a block has no peak on one side, and
    // the window around 1 in which the mono form changes nothing.
    static constexpr double NoPeakGain = 1000.0;
    static constexpr double UnityWindowLow = 0.99;
    static constexpr double UnityWindowHigh = 1.01;

    WaveBase_c() = default;
    ~WaveBase_c() override = default;

    // Removes the DC offset of n samples: the offset is faded in over the
    // first frames and out over the last ones, so the end frames keep their
    // values while the sum becomes zero; the block is then scaled by
    // 1 / (|offset| + 1). The second form takes the block's sum.
    virtual void makeSym(float* data, int n);
    virtual void makeSym(float* data, int n, double sum);
    // Running sums and back.
    virtual void changeToJ(float* data, int n);
    virtual void changeFromJ(float* data, int n);
    // Mono: scales the block to a peak of 1 unless the gain lies within
    // 0.99..1.01; returns the gain applied (1.0 when nothing changed, 0 for
    // null data). Stereo: one common gain for both channels, always applied.
    virtual double norm0dBPeak(float* data, int n);
    virtual void norm0dBPeak(float* left, float* right, int n);
    // Moves the data forward to the first frame above thresholdDb; returns
    // the frames removed (0 when nothing moved). The last frames keep their
    // old values.
    virtual int trimStart(float* data, int n, float thresholdDb);

    // Sharing hooks, called before data that may be shared changes.
    virtual void prepareDestructiveOperation() {}
    virtual void prepareDestructiveOperation(SampleInfo_c&) {}
    virtual void prepareDestructiveMaster(SampleInfo_c&) {}
    virtual void prepareDestructiveVirtual(SampleInfo_c&) {}
};
