#pragma once
// The insert compressors of the channels whose voices rendered ahead of
// the instruments' turns: their envelope followers worked out side by
// side, one compressor to a lane (Compressor_c::followAhead), on the sums
// the voice pass left for each channel, before the turns. At its turn a
// channel copies those sums into its buffer and its compressor, the first
// stage after them, takes the envelope worked out for them (it checks that
// its input holds exactly those samples, and otherwise follows them
// itself). The follower's serial chain is long; several compressors'
// chains side by side cost about what one alone costs.
//
// Threads: audio thread only, between the voice group's renderAhead and
// the instruments' turns.

#include "dsp/Compressor_c.h"

class VandrelInst_c;
class VandrelVoiceGroup_c;

class VandrelCompressorsAhead {
public:
    // Compressors worked out ahead in one block; those of further channels
    // follow their inputs at their turns.
    static constexpr int MaxCompressors = 32;

    // The followers of the compressors of `channels[0..count-1]` whose
    // voices took the voice pass in `group`'s block, where the processor
    // runs the wide kernels.
    void follow(const VandrelVoiceGroup_c& group, VandrelInst_c* channels, int count);

private:
    Compressor_c::Ahead_t records[MaxCompressors];
};
