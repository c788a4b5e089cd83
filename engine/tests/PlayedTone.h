#pragma once
// What one note of a sampled pad plays, for tests whose pads hold sine
// samples: every pad made to answer every channel without humanising (two
// engines then play a pad alike), and a note's level and frequency measured
// while its sine holds.
#include "engine/tests/EngineRig.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace enginetest {

// Every pad answers every channel and plays without humanising.
inline void playableAlike(Vandrel_c& e) {
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
        e.getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, 16);
        e.postprocessParaChange(pad, &e.getSynGloIns(), SynGloIns_c::pInsChIdx);
        e.getInsSet().setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
        e.postprocessParaChange(pad, &e.getInsSet(), VandrelGloIns_c::pHumanOnOff);
    }
}

// The level (dB of the RMS of the main left channel) and the frequency
// (from its rising zero crossings) of a note.
struct PlayedTone {
    double levelDb = -300.0;
    double hz = 0.0;
};

// One note of `key`: measured over 20 blocks after its first 4, then
// released, and `tailBlocks` more blocks rendered, so that the next note
// starts after it.
inline PlayedTone playTone(EngineRig& rig, int key, int velocity, int tailBlocks) {
    rig.noteOn(0, key, velocity);
    std::vector<float> out;
    for (int b = 0; b < 24; ++b) {
        rig.render();
        if (b >= 4)
            out.insert(out.end(), rig.channels[0].begin(), rig.channels[0].begin() + EngineRig::Block);
    }
    rig.noteOff(0, key);
    for (int b = 0; b < tailBlocks; ++b)
        rig.render();
    PlayedTone p;
    double sum = 0.0, first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        sum += double{out[i]} * out[i];
        if (i > 0 && out[i - 1] < 0.0f && out[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    p.levelDb = 10.0 * std::log10(std::max(sum / static_cast<double>(out.size()), 1e-30));
    p.hz = crossings > 1 ? (crossings - 1) * EngineRig::Rate / (last - first) : 0.0;
    return p;
}

} // namespace enginetest
