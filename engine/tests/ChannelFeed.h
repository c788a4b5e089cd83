#pragma once
// Runs one instrument channel on a test signal, as the block render runs it
// after the voices: the signal is written into "InsBuf", the output objects
// and send buffers start the block silent, and the channel stage renders.

#include "engine/tests/EngineRig.h"

#include <algorithm>

namespace enginetest {

// The host channels are bound by one rendered block first (rig.render()).
inline void feedChannel(EngineRig& rig, int instrument, float left, float right, int frames = EngineRig::Block) {
    Vandrel_c& e = *rig.engine;
    for (auto& channel : rig.channels)
        std::fill(channel.begin(), channel.end(), 0.0f);
    for (int k = 0; k < e.getOutputObjectCount(); ++k)
        e.getOutputObject(k).prepCycle(frames);
    for (int k = 0; k < Vandrel_c::SendUnits; ++k)
        e.getSendBuffer(k).prepCycle(frames);
    InBuffer2_c& ins = e.getWorkBuffer(Vandrel_c::InsBuf);
    ins.prepCycle(frames);
    float* l = nullptr;
    float* r = nullptr;
    if (ins.wantWriteStereo(&l, &r, true)) {
        std::fill(l, l + frames, left);
        std::fill(r, r + frames, right);
        ins.doneWriteStereo(true);
    }
    e.getChannel(instrument).render(frames);
}

// A parameter of an output stage (0..2) of an instrument, followed by the
// stage's gain update.
inline void setStage(Vandrel_c& e, int instrument, int stage, int parameter, int value) {
    GloVolPan_c& s = e.getChannel(instrument).getOutputStage(stage);
    s.setParaVal(instrument, parameter, value);
    s.cachePara(CacheParameter, instrument, parameter);
}

// An instrument parameter that selects a route, followed by the re-routing
// of that instrument.
inline void setRouting(Vandrel_c& e, Part_c& part, int instrument, int parameter, int value) {
    part.setParaVal(instrument, parameter, value);
    e.getRegistry().doRoute(instrument);
}

} // namespace enginetest
