// The drum engine's module graph (every module, buffer and route, in the
// order their records and stored blocks depend on), the per-block render
// and the binding of the output objects to the host's channels.
//
// Audio path of one instrument: its voices' generators into "FilBuf",
// crusher and drive in place, filter into "PanBuf", hum, pan into "InsBuf";
// the channel's equaliser and insert slots in place on "InsBuf"; output 1
// into the output object of "Output Selection", outputs 2 and 3 into the
// send buffers of the instrument's group; send unit k works on send buffer
// k and adds into the output object of its "Output Selection Ins".

#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cstdio>

namespace {

// Voice work buffers: name, channels and the keep-start flags (A: prepared
// for every voice, B: once per sub-block).
struct WorkBufferShape_t {
    const char* name;
    int channels;
    bool keepA;
    bool keepB;
};
constexpr WorkBufferShape_t WorkBufferShapes[Vandrel_c::WorkBuffers] = {
    {"DS FilBuf", 1, true, false}, {"DS OutBuf", 1, true, false}, {"FilBuf", 2, true, false},
    {"PanBuf", 2, true, false},    {"InsBuf", 2, false, true},
};

// Orders that keep registry entries of one chunk id apart.
constexpr int SendEqOrder = 1;
constexpr int FirstSendFxOrder = 3;
constexpr int SendOutputOrder = 3;
constexpr int FirstInsLfoOrder = 3;
constexpr int FirstSendLfoOrder = 6;

constexpr int InsFxRoutes = 1 + VandrelInst_c::Slots * VandrelInst_c::EffectTypes;  // equaliser and 27 effects

// Route names: the patch bay keeps the pointers, so they live as long as the
// process.
struct RouteNames_t {
    char insFx[InsFxRoutes][16];
    char loopSend[Vandrel_c::Loops][2][16];
    char sendFx[Vandrel_c::SendUnits][16];

    RouteNames_t() {
        for (int r = 0; r < InsFxRoutes; ++r)
            std::snprintf(insFx[r], sizeof insFx[r], "Ins FX %02d", r);
        for (int l = 0; l < Vandrel_c::Loops; ++l)
            for (int s = 0; s < 2; ++s)
                std::snprintf(loopSend[l][s], sizeof loopSend[l][s], "Sli %d Fxs %d", l, s);
        for (int k = 0; k < Vandrel_c::SendUnits; ++k)
            std::snprintf(sendFx[k], sizeof sendFx[k], "Snd Fx %d", k);
    }
};
const RouteNames_t& routeNames() {
    static const RouteNames_t names;
    return names;
}

// Stride between the same part of two neighbouring array elements.
template <class T>
constexpr int strideOf() {
    return static_cast<int>(sizeof(T));
}

} // namespace

VandrelGraphEntries_t::VandrelGraphEntries_t() {
    for (auto& type : insFx)
        std::fill(std::begin(type), std::end(type), -1);
    for (auto& slot : sendFx)
        std::fill(std::begin(slot), std::end(slot), -1);
    std::fill(std::begin(insOut), std::end(insOut), -1);
    std::fill(std::begin(insLfo), std::end(insLfo), -1);
    std::fill(std::begin(sendLfo), std::end(sendLfo), -1);
}

// ---------------------------------------------------------------------------
// Graph

void Vandrel_c::createVoices() {
    VandrelVoiceWiring_t wiring;
    wiring.engine = this;
    wiring.set = &insSet;
    wiring.sampleMemory = &sampleMemory;
    wiring.wavetables = &wavetables;
    wiring.dsFilBuf = &workBuffers[DsFilBuf];
    wiring.dsOutBuf = &workBuffers[DsOutBuf];
    wiring.drumSynthLevels = &noiseLevels;
    wiring.voiceGroup = &voiceGroup;
    for (int k = 0; k < VandrelTone_c::ControlArrayCount; ++k)
        wiring.controlArrays[k] = controlArrays[k];
    for (int v = 0; v < Voices; ++v) {
        tones[v].create(wiring, v);
        voices[v] = &tones[v];
    }
}

void Vandrel_c::initProcess() {
    createVoices();
    // Samples stay as the files give them: the single-key zones of a drum
    // pad, no symmetry or running-sum preparation.
    sampleMemory.setFlagSingleKeyZone(true);
    sampleMemory.setFlagRunningSum(false);

    registry.registerFirstModul(&graph.insSet, &insSet, 0, 1, ModuleRegistry_c::PerInstrument);
    registry.registerFirstModul(&graph.engineSet, &engineSet, 0, 1, ModuleRegistry_c::Global);
    registry.registerFirstModul(&graph.wavetables, &wavetables, 0, 1, ModuleRegistry_c::PerInstrument);
    registry.registerFirstModul(&graph.kitSet, &kitSet, 0, 1, ModuleRegistry_c::Global);
    // These two parts leave their shared sets to whoever holds them.
    insSetStore.reset(insSet.getParaSet());
    engineSetStore.reset(engineSet.getParaSet());
    registry.registerFirstModul(&graph.sampleMemory, &sampleMemory, 0, 1, ModuleRegistry_c::PerInstrument);
    // Each loop's slicer keeps its own set, told apart by its order.
    for (int k = 0; k < Loops; ++k)
        registry.registerFirstModul(nullptr, &slicers[k], k, 1, ModuleRegistry_c::Global);
    for (VandrelFxSend_c& unit : sendUnits)
        unit.setOuts(layout.stereo, layout.mono);
    registry.registerModul(&graph.sendUnits, &sendUnits[0], strideOf<VandrelFxSend_c>(), 0, SendUnits,
                           ModuleRegistry_c::PerSendUnit);

    graph.voice = registerVoiceModules(registry, tones, Voices);
    registerChannelModules();
    registerSendUnitModules();
    createBuffers();
    registerReaders();
    registerRoutes();

    for (int i = 0; i < Instruments; ++i) {
        channels[i].create(this, i, &insSet);
        channels[i].setVoiceGroup(&voiceGroup);
        synGloIns.setParaVal(i, SynGloIns_c::pProgram, i);
    }
    for (int k = 0; k < SendUnits; ++k)
        sendUnits[k].create(this, k);
    // The stages know their rows now: bind every one through its routes.
    for (int i = 0; i < Instruments; ++i)
        registry.doRoute(i);
}

void Vandrel_c::registerChannelModules() {
    constexpr int stride = strideOf<VandrelInst_c>();
    VandrelInst_c& first = channels[0];
    // The filter slots' LFOs of all instruments share one set per slot.
    for (VandrelInst_c& channel : channels)
        for (int s = 0; s < VandrelInst_c::Slots; ++s)
            static_cast<GloFilR_c*>(channel.getEffect(s, VandrelGloIns_c::EffFilter))->shareLfoSet(&lfoShare[0][s]);
    registry.registerModul(&graph.insEq, &first.getEqualiser(), stride, 0, Instruments,
                           ModuleRegistry_c::PerInstrument);
    for (int t = 0; t < VandrelInst_c::EffectTypes; ++t)
        for (int s = 0; s < VandrelInst_c::Slots; ++s)
            registry.registerModul(&graph.insFx[t][s], first.getEffect(s, t), stride, s, Instruments,
                                   ModuleRegistry_c::PerInstrument);
    for (int o = 0; o < VandrelInst_c::Outputs; ++o)
        registry.registerModul(&graph.insOut[o], &first.getOutputStage(o), stride, o, Instruments,
                               ModuleRegistry_c::PerInstrument);
    for (int s = 0; s < VandrelInst_c::Slots; ++s) {
        auto* filter = static_cast<GloFilR_c*>(first.getEffect(s, VandrelGloIns_c::EffFilter));
        registry.registerModul(&graph.insLfo[s], &filter->getLfo(), stride, FirstInsLfoOrder + s, Instruments,
                               ModuleRegistry_c::PerInstrument);
        adoptLfoSet(*filter, graph.insLfo[s], &lfoShare[0][s], Instruments);
    }
}

void Vandrel_c::adoptLfoSet(GloFilR_c& filter, int record, ParaSet_c** share, int rows) {
    // The record's set replaced the one the filters made: they share it
    // from now on, and the filter's rates reach its rows.
    const RegMod_t* r = registry.getRecord(record);
    *share = r != nullptr ? r->set : nullptr;
    for (int row = 0; row < rows; ++row)
        filter.postprocessParaChange(row, -1);
}

void Vandrel_c::registerSendUnitModules() {
    constexpr int stride = strideOf<VandrelFxSend_c>();
    VandrelFxSend_c& first = sendUnits[0];
    for (VandrelFxSend_c& unit : sendUnits)
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
            static_cast<GloFilR_c*>(unit.getEffect(s, VandrelFxSend_c::TypeFilter))->shareLfoSet(&lfoShare[1][s]);
    registry.registerModul(&graph.sendEq, &first.getEqualiser(), stride, SendEqOrder, SendUnits,
                           ModuleRegistry_c::PerSendUnit);
    for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
        for (int t = 0; t < VandrelFxSend_c::TypeCount; ++t)
            registry.registerModul(&graph.sendFx[s][t], first.getEffect(s, t), stride, FirstSendFxOrder + s,
                                   SendUnits, ModuleRegistry_c::PerSendUnit);
    registry.registerModul(&graph.sendOut, &first.getOutputStage(), stride, SendOutputOrder, SendUnits,
                           ModuleRegistry_c::PerSendUnit);
    for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s) {
        auto* filter = static_cast<GloFilR_c*>(first.getEffect(s, VandrelFxSend_c::TypeFilter));
        registry.registerModul(&graph.sendLfo[s], &filter->getLfo(), stride, FirstSendLfoOrder + s, SendUnits,
                               ModuleRegistry_c::PerSendUnit);
        adoptLfoSet(*filter, graph.sendLfo[s], &lfoShare[1][s], SendUnits);
    }
}

void Vandrel_c::createBuffers() {
    for (int b = 0; b < WorkBuffers; ++b) {
        const WorkBufferShape_t& shape = WorkBufferShapes[b];
        workBuffers[b].create(shape.name, MaxBlockSize, shape.channels, NullBuffer, shape.keepA, shape.keepB);
    }
    voiceGroup.create(MaxBlockSize, NullBuffer);
    // The send buffers and the output objects advance with the render
    // position through a whole host block.
    const int block = std::max(getMaxHostBlockSize(), static_cast<int>(MaxBlockSize));
    for (InBuffer2_c& send : sendBuffers)
        send.create("Fx Send Buf", block, 2, NullBuffer, false, false);
    for (int k = 0; k < layout.stereo; ++k)
        outputObjects[k].create("Stereo OutBuf", block, 2, NullBuffer);
    for (int j = 0; j < layout.mono; ++j)
        outputObjects[layout.stereo + j].create("Mono OutBuf", block, 1, NullBuffer);
    if (hostOutputs != nullptr)
        bindOutputObjects(0);
}

void Vandrel_c::registerReaders() {
    const VandrelVoiceEntries_t& v = graph.voice;
    registry.registerBuffer(v.panner, &workBuffers[PanBuf], false, -1);
    registry.registerBuffer(v.filter, &workBuffers[FilBuf], false, -1);
    registry.registerBuffer(v.drive, &workBuffers[FilBuf], false, -1);
    registry.registerBuffer(v.crusher, &workBuffers[FilBuf], false, -1);
    registry.registerBuffer(v.diroFilter, &workBuffers[DsFilBuf], false, -1);
    registry.registerBuffer(v.diroRaver, &workBuffers[DsOutBuf], false, -1);
    registry.registerBuffer(v.hum, &workBuffers[PanBuf], false, -1);

    InBuffer2_c* ins = &workBuffers[InsBuf];
    registry.registerBuffer(graph.insEq, ins, false, -1);
    for (const auto& type : graph.insFx)
        for (int entry : type)
            registry.registerBuffer(entry, ins, false, -1);
    registry.registerBuffer(graph.insOut[0], ins, false, -1);
    for (int k = 0; k < SendUnits; ++k) {
        InBuffer2_c* send = &sendBuffers[k];
        registry.registerBuffer(graph.sendEq, send, false, k);
        for (const auto& slot : graph.sendFx)
            for (int entry : slot)
                registry.registerBuffer(entry, send, false, k);
        registry.registerBuffer(graph.sendOut, send, false, k);
    }
    registry.registerBuffer(graph.insOut[1], ins, false, -1);
    registry.registerBuffer(graph.insOut[2], ins, false, -1);
}

void Vandrel_c::registerRoutes() {
    const RouteNames_t& names = routeNames();
    InBuffer2_c* ins = &workBuffers[InsBuf];

    registerVoiceRoutes();

    int route = 0;
    registry.registerRoute(names.insFx[route++], graph.insEq, ins, nullptr, nullptr, -1, -1);
    for (const auto& type : graph.insFx)
        for (int entry : type)
            registry.registerRoute(names.insFx[route++], entry, ins, nullptr, nullptr, -1, -1);

    for (int k = 0; k < getOutputObjectCount(); ++k)
        registry.registerRouteInd("InsVolPan", graph.insOut[0], -1, -1, &outputObjects[k], nullptr, &synGloIns,
                                  SynGloIns_c::pOutputSelection, k);

    constexpr int sendRoute[2] = {VandrelGloIns_c::pSFx0Route, VandrelGloIns_c::pSFx1Route};
    constexpr const char* kitSendName[2] = {"Kit Fxs 0", "Kit Fxs 1"};
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < SendsPerGroup; ++j)
            registry.registerRouteInd(kitSendName[s], graph.insOut[1 + s], 0, FirstSlice - 1, &sendBuffers[j],
                                      nullptr, &insSet, sendRoute[s], j);
    for (int l = 0; l < Loops; ++l) {
        const int lowest = FirstSlice + SlicesPerLoop * l;
        const int highest = lowest + SlicesPerLoop - 1;
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < SendsPerGroup; ++j)
                registry.registerRouteInd(names.loopSend[l][s], graph.insOut[1 + s], lowest, highest,
                                          &sendBuffers[SendsPerGroup * (1 + l) + j], nullptr, &insSet,
                                          sendRoute[s], j);
    }

    for (int k = 0; k < SendUnits; ++k) {
        InBuffer2_c* send = &sendBuffers[k];
        registry.registerRouteInd(names.sendFx[k], graph.sendEq, k, k, send, nullptr, nullptr, -1, -1);
        for (const auto& slot : graph.sendFx)
            for (int entry : slot)
                registry.registerRouteInd(names.sendFx[k], entry, k, k, send, nullptr, nullptr, -1, -1);
    }

    // The Diro Raver's filter feeds its generator: the last route.
    registry.registerRoute("DS Fil", graph.voice.diroFilter, &workBuffers[DsOutBuf], nullptr, nullptr, -1, -1);
}

void Vandrel_c::registerVoiceRoutes() {
    const VandrelVoiceEntries_t& v = graph.voice;
    InBuffer2_c* fil = &workBuffers[FilBuf];
    InBuffer2_c* pan = &workBuffers[PanBuf];
    struct VoiceRoute_t {
        const char* name;
        int entry;
        InBuffer2_c* out;
    };
    const VoiceRoute_t routes[] = {
        {"GenSam", v.sampler, fil},     {"Filter S", v.filter, pan},    {"PhaHum S", v.hum, pan},
        {"Dist S", v.drive, fil},       {"Crush S", v.crusher, fil},    {"GenKick0", v.kick1, fil},
        {"GenKick1", v.kick2, fil},     {"GenSnare0", v.snare1, fil},   {"GenSnare1", v.snare2, fil},
        {"GenTom", v.tom, fil},         {"GenOHH", v.openHat, fil},     {"GenCHH", v.closedHat, fil},
        {"GenRide1", v.ride, fil},      {"GenClapw1", v.claps, fil},    {"GenPlop1", v.plop, fil},
        {"GenCym2", v.cymbal2, fil},    {"DrumSynth", v.diroRaver, fil}, {"Panner", v.panner, &workBuffers[InsBuf]},
    };
    for (const VoiceRoute_t& r : routes)
        registry.registerRoute(r.name, r.entry, r.out, nullptr, nullptr, -1, -1);
}

// ---------------------------------------------------------------------------
// Block render

void Vandrel_c::renderBlock(float** outs, int frames) {
    const int room = sendBuffers[0].getCapacity();
    if (frames <= room || room <= 0) {
        renderPiece(outs, frames);
        return;
    }
    // A host block longer than it announced: the send buffers hold one
    // announced block, so the block is rendered in pieces of that length,
    // the output objects moved along the host's channels. Each piece renders
    // as a block of the announced size there would (Synth::BlockPiece_t).
    for (int at = 0; at < frames; at += room) {
        const int n = std::min(room, frames - at);
        bindOutputObjects(at);
        beginPiece(at, frames - at - n);
        renderPiece(outs, n);
    }
    beginPiece(0, 0);
    bindOutputObjects(0);
}

bool Vandrel_c::openVoicesAhead(int frames) {
    voiceGroup.openAhead(this, frames);
    return voiceGroup.isAhead();
}

void Vandrel_c::renderVoicesTogether() {
    voiceGroup.renderAhead();
    compressorsAhead.follow(voiceGroup, channels, Instruments);
}

void Vandrel_c::closeVoicesAhead() { voiceGroup.closeAhead(); }

void Vandrel_c::renderPiece(float** outs, int frames) {
    for (InBuffer2_c& send : sendBuffers)
        send.prepCycle(frames);
    for (int k = 0; k < getOutputObjectCount(); ++k)
        outputObjects[k].prepCycle(frames);
    Synth::renderBlock(outs, frames);
}

void Vandrel_c::updateOutBuf() {
    ++outputBinds;
    bindOutputObjects(0);
}

void Vandrel_c::bindOutputObjects(int at) {
    if (hostOutputs == nullptr || !outputObjects)
        return;
    auto channel = [&](int c) -> float* {
        float* p = c < getOutputChannels() ? hostOutputs[c] : nullptr;
        return p != nullptr ? p + at : nullptr;
    };
    for (int k = 0; k < layout.stereo; ++k) {
        float* pair[2] = {channel(2 * k), channel(2 * k + 1)};
        outputObjects[k].setBufPtr(pair);
    }
    for (int j = 0; j < layout.mono; ++j) {
        float* one[1] = {channel(2 * layout.stereo + j)};
        outputObjects[layout.stereo + j].setBufPtr(one);
    }
}
