// The base of the effects with delay memory: memory for a new rate, note
// start, free and tempo-synced times and rates.

#include "dsp/DelayEffect_c.h"

#include "Source/Synth/Synth.h"
#include "dsp/TempoSync.h"

void DelayEffect_c::setSampleRate(float rate) {
    EffectBase_c::setSampleRate(rate);
    if (isActive()) {
        allocateMemory();
        ReadyThenCache(CacheSampleRate);
    }
}

void DelayEffect_c::prepProc(int set, const Note_c& n, bool flag) {
    EffectBase_c::prepProc(set, n, flag);
    ReadyThenCache(CacheNoteStart);
}

double DelayEffect_c::freeOrSyncedSeconds(int timeParameter, int syncParameter, int syncOff) const {
    const Parameter_c* p = renderRow;
    const int sync = p[syncParameter].getVal();
    return sync > syncOff ? FractToQuarterMultiple(sync) * 60.0 * Synth::RecBpm : p[timeParameter].getReal() * 0.001;
}

double DelayEffect_c::freeOrSyncedRate(int rateParameter, int syncParameter) const {
    const Parameter_c* p = renderRow;
    const int sync = p[syncParameter].getVal();
    return sync > TempoSync::Off ? Synth::Bpm / (60.0 * FractToQuarterMultiple(sync)) : p[rateParameter].getReal();
}
