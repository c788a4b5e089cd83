#pragma once
// The base of the effects with delay memory (the delay, the ping-pong
// delay, the flanger and the reverb): constructed out of use; their memory
// is made when they are switched into a slot and made again for a new rate
// while they are in use; a note start readies them and caches their
// values; their times and rates may follow the host's tempo; their wet gain
// is the one a send form balances its dry part against.

#include "dsp/EffectForms.h"

class DelayEffect_c : public EffectBase_c {
public:
    DelayEffect_c() { active.store(false); }

    bool needsBPM() override { return true; }
    // A rate change comes while the host has stopped rendering.
    void setSampleRate(float rate) override;
    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool flag) override;
    float getWetGain() const override { return wetGain; }

protected:
    // With the render row: a time in seconds, the free time parameter in
    // milliseconds or, with its sync above `syncOff`, the synced note length
    // at the host's tempo.
    double freeOrSyncedSeconds(int timeParameter, int syncParameter, int syncOff) const;
    // With the render row: a rate in Hz, the free rate parameter or, with
    // its sync above "Off", one cycle per synced note length.
    double freeOrSyncedRate(int rateParameter, int syncParameter) const;

    float wetGain = 0.0f;
};
