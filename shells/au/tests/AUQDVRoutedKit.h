#pragma once
// The factory kit as the unit's sound tests play it: its first 16 pads each
// on an output of its own, so every output of the unit carries one pad.
// Pad p goes to output p: pads 0 to 7 to the stereo pairs (engine channels
// 2p and 2p + 1), pads 8 to 15 to the mono outputs (engine channel p + 8).
// Pad p answers note 35 + p and is struck at frame 64 x p.
#include "Source/Synth/SynGlo_c.h"
#include "engine/Vandrel_c.h"

#include <cstdint>

namespace auqdvtest {

// One pad for each output of the unit.
inline constexpr int RoutedPads = VandrelLayoutAU.stereo + VandrelLayoutAU.mono;
inline constexpr int FirstPadNote = 35;
inline constexpr int StrikeSpacing = 64;
// The channel the pads of a new instance answer ("MIDI channel Kit"), 1 to 16.
inline constexpr int KitChannel = 1;
inline constexpr int FullVelocity = 127;
// A drum model may start on a zero crossing: its first sound comes at its
// strike or on the frame after.
inline constexpr int64_t ModelStartFrames = 2;

inline int64_t strikeFrame(int pad) { return int64_t{pad} * StrikeSpacing; }

// The routed pad that engine channel c carries.
inline int padOfEngineChannel(int c) {
    return c < 2 * VandrelLayoutAU.stereo ? c / 2 : c - VandrelLayoutAU.stereo;
}

// Sends pad to output as a user does: the parameter and its follow-up.
inline void routePad(Vandrel_c& engine, int pad, int output) {
    engine.getSynGloIns().setParaVal(pad, SynGloIns_c::pOutputSelection, output);
    engine.postprocessParaChange(pad, &engine.getSynGloIns(), SynGloIns_c::pOutputSelection);
}

inline void routePadsToOwnOutputs(Vandrel_c& engine) {
    for (int p = 0; p < RoutedPads; ++p)
        routePad(engine, p, p);
}

} // namespace auqdvtest
