// Channel stage base: modulation inputs.

#include "dsp/VariatorInst_c.h"

void VariatorInst_c::setModSampleAdr(int slot, float* samples) {
    if (slot >= 0 && slot < ModSampleSlots)
        modSamples[slot] = samples;
}
