#pragma once
// The base of the stages that live in an instrument channel or a send unit
// (equaliser, effects) and of some voice stages (drive, crusher, humaniser):
// four bindable modulation inputs and the dry-and-wet output operations
// through which the insert and send forms of an effect differ.

#include "dsp/VariatorBase_c.h"

class VariatorInst_c : public VariatorBase_c {
public:
    static constexpr int ModSampleSlots = 4;

    // Binds slot 0..3; other slots are ignored.
    virtual void setModSampleAdr(int slot, float* samples);
    // Hook for a level meter.
    virtual void idleVU(int) {}
    // Adds (writeOutDW) or stores (writeOutDWR) the dry and the wet part of
    // one output sample and moves p on.
    virtual void writeOutDW(float*& p, float dry, float wet) { writeOut(p, dry + wet); }
    virtual void writeOutDWR(float*& p, float dry, float wet) { writeOutR(p, dry + wet); }

    float* getModSampleAdr(int slot) const {
        return slot >= 0 && slot < ModSampleSlots ? modSamples[slot] : nullptr;
    }

protected:
    float* modSamples[ModSampleSlots] = {};
};
