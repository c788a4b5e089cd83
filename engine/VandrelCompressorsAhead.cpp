// The insert compressors' followers of the channels rendered ahead.

#include "engine/VandrelCompressorsAhead.h"

#include "dsp/WideLanes.h"
#include "engine/VandrelInst_c.h"
#include "engine/VandrelVoiceGroup_c.h"

void VandrelCompressorsAhead::follow(const VandrelVoiceGroup_c& group, VandrelInst_c* channels, int count) {
    const int frames = group.getFrames();
    // Nothing is worked out ahead without the wide kernels, or for a block that is empty, longer
    // than MaxFrames or not a multiple of four; in those cases each compressor follows its own
    // input at its turn.
    if (!WideLanes::active() || frames <= 0 || frames > Compressor_c::Ahead_t::MaxFrames || frames % 4 != 0)
        return;
    Compressor_c* compressors[MaxCompressors];
    int taken = 0;
    for (int k = 0; k < group.getOwnerCount() && taken < MaxCompressors; ++k) {
        const Instrument_c* owner = nullptr;
        const float* left = nullptr;
        const float* right = nullptr;
        if (!group.ownerSums(k, owner, left, right))
            continue;
        const int index = owner->getIndex();
        // An owner is skipped unless its index lies in channels[0..count-1] and points back to
        // that very owner.
        if (index < 0 || index >= count || &channels[index] != owner)
            continue;
        Compressor_c* compressor = channels[index].aheadCompressor();
        if (compressor == nullptr)
            continue;
        records[taken].in[0] = left;
        records[taken].in[1] = right;
        compressors[taken++] = compressor;
    }
    if (taken == 0)
        return;
    Compressor_c::followAhead(compressors, records, taken, frames);
    // Each compressor gets the record that holds its own sums.
    for (int j = 0; j < taken; ++j)
        compressors[j]->setAhead(&records[j]);
}
