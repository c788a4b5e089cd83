#pragma once
// A send-effect unit: the sum of the instrument sends routed to it runs
// through three effect slots in series, each set to one of the nine effect
// types, then through an equaliser and a level and pan output stage.

#include "Source/Synth/FxSend_c.h"
#include "dsp/Compressor_c.h"
#include "dsp/CrushX_c.h"
#include "dsp/Delay2_c.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/EQ3_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/Gator_c.h"
#include "dsp/GloFil_c.h"
#include "dsp/GloVolPan_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/WahWah_c.h"

#include <atomic>

class VandrelFxSend_c : public FxSend_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaType0 = 1,
        ParaOn0 = 2,
        ParaType1 = 3,
        ParaOn1 = 4,
        ParaType2 = 5,
        ParaOn2 = 6,
        ParaOutput = 7,
        ParaEqOn = 8,
        ParameterCount = 9,
    };
    // Effect types in the order a slot's type selects them.
    enum Type : int {
        TypeDelay = 0,
        TypePingPong = 1,
        TypeFlanger = 2,
        TypeFilter = 3,
        TypeReverb = 4,
        TypeGate = 5,
        TypeWah = 6,
        TypeCompressor = 7,
        TypeCrusher = 8,
        TypeCount = 9,
    };
    static constexpr int SlotCount = 3;
    static constexpr int EqPart = SlotCount * TypeCount;  // 27
    static constexpr int OutputPart = EqPart + 1;         // 28
    static constexpr int MaxOutputsPerKind = 99;
    static constexpr int StartKey = 60;
    static constexpr int StartVelocity = 100;

    VandrelFxSend_c();
    ~VandrelFxSend_c() override;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Instrument_c::create;
    void create(Synth* engine, int index);
    void render(int n) override;
    // Nothing of the chain would run: it stops at a slot never applied, or
    // no effect and no equaliser is on and no send reached the unit.
    bool rendersNothing() override;
    using Instrument_c::getInBuf;
    using Instrument_c::getOutBuf;
    InBuffer2_c* getInBuf(int i) override;
    InBuffer2_c* getOutBuf(int i) override;

    void setOuts(int stereo, int mono);
    // The output names, "S01".."Snn" then "M01".."Mnn" run together.
    const char* getOutSelStr();
    // Applies a slot's type and switch: the old effect is taken out (after
    // a render in progress has left it), the new one activated when on.
    void doRouteFx(int slot);

    // Binds the chain's buffers: every effect and the equaliser work in
    // place on the send buffer, the output stage reads it and adds into the
    // output.
    void setBuffers(InBuffer2_c* send, InBuffer2_c* output);

    Part_c* getCurrentEffect(int slot) const {
        return slot >= 0 && slot < SlotCount ? current[slot].load(std::memory_order_acquire) : nullptr;
    }
    VariatorInst_c* getEffect(int slot, int type);
    EQ3R_c& getEqualiser() { return eq; }
    GloVolPan_c& getOutputStage() { return output; }

private:
    VariatorInst_c* effectPart(int slot, int type);

    Delay2S_c delays[SlotCount];
    Flanger2S_c flangers[SlotCount];
    GloFilR_c filters[SlotCount];
    Reverb2S_c reverbs[SlotCount];
    DelayPingPongS_c pingPongs[SlotCount];
    GatorR_c gates[SlotCount];
    WahWahR_c wahs[SlotCount];
    Compressor_c compressors[SlotCount];
    CrushXR_c crushers[SlotCount];
    EQ3R_c eq;
    GloVolPan_c output;
    char* outSelNames = nullptr;
    // The effect of each slot: chosen on the user-interface side while the
    // audio thread renders the chain, so handed over as atomics.
    std::atomic<Part_c*> current[SlotCount] = {};
    int stereoOuts = 1;
    int monoOuts = 0;
};
