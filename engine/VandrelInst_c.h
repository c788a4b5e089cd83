#pragma once
// The instrument channel of the drum engine: one per pad, auxiliary
// instrument and loop slice. Its voices add their sound into the engine's
// "InsBuf"; the channel runs an equaliser and three insert slots in place on
// that buffer, then three level and pan stages add it into their targets:
// output 1 into a host output, outputs 2 and 3 into send buffers.

#include "Source/Synth/Instrument_c.h"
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

class VandrelGloIns_c;
class VandrelVoiceGroup_c;
class VariatorInst_c;

class VandrelInst_c : public Instrument_c {
public:
    static constexpr int Slots = 3;
    // Effect types per slot, in the order of "Eff n Type".
    static constexpr int EffectTypes = 9;
    // Part group numbering: part EffectTypes x slot + type is an effect,
    // then the equaliser and the three output stages.
    static constexpr int EqPart = Slots * EffectTypes;  // 27
    static constexpr int FirstOutputPart = EqPart + 1;  // 28, 29, 30
    static constexpr int Outputs = 3;
    static constexpr int Channels = 2;
    // The note every stage of the channel is started with once, to bind it
    // to the instrument's parameter row.
    static constexpr int StartKey = 60;
    static constexpr int StartVelocity = 100;

    VandrelInst_c();
    ~VandrelInst_c() override;
    VandrelInst_c(const VandrelInst_c&) = delete;
    VandrelInst_c& operator=(const VandrelInst_c&) = delete;

    using Instrument_c::create;
    // Binds the channel to its engine as instrument `instrument` (64
    // voices, drum mode) and starts every stage on its parameter row of
    // `set`; without a row the stages stay unbound.
    void create(Synth* engine, int instrument, VandrelGloIns_c* set);
    // The channel stage of one sub-block (after the voices).
    void render(int frames) override;
    // The voices of a sub-block render their later stages together in
    // `group` (null: each voice renders its whole chain at once).
    void renderAll(int frames) override;
    void setVoiceGroup(VandrelVoiceGroup_c* group) { voiceGroup = group; }
    using Instrument_c::getOutBuf;
    // The target buffers of the output stages, 0 to 2, in stage order; null
    // for other numbers. The instrument advances each answer once per
    // stretch, so a target two stages share (both sends into one send
    // buffer) is answered once: the answers are the distinct targets.
    InBuffer2_c* getOutBuf(int output) override;
    // Switches slot `slot` (0..2) to effect type `type` (0..8): the slot's
    // effect is taken out, the new one becomes the slot's effect and is
    // switched active when the slot's switch is on.
    void doRouteFx(int type, int slot);

    // The stages, by kind.
    VariatorInst_c* getEffect(int slot, int type);
    Part_c* getCurrentEffect(int slot) const {
        return slot >= 0 && slot < Slots ? current[slot].load(std::memory_order_acquire) : nullptr;
    }
    EQ3R_c& getEqualiser() { return eq; }
    // The compressor that takes the channel's buffer first (the equaliser
    // off, the first effect switched on a compressor whose follower runs),
    // whose envelope can be worked out ahead of the turn; null otherwise.
    Compressor_c* aheadCompressor();
    GloVolPan_c& getOutputStage(int output) { return outputs[output < 0 ? 0 : (output >= Outputs ? Outputs - 1 : output)]; }
    const Parameter_c* getInsRow() const { return insRow; }

protected:
    // The voices render ahead into the engine's voice group while it is
    // open ahead, when every voice of the instrument can take a slot there.
    bool openVoicesAhead(int frames) override;
    void closeVoicesAhead() override;

private:
    VariatorInst_c* effectPart(int slot, int type);
    // The k-th distinct target of the three stages, in stage order.
    InBuffer2_c* distinctTarget(int k);

    Delay2R_c delays[Slots];
    Flanger2R_c flangers[Slots];
    GloFilR_c filters[Slots];
    Reverb2R_c reverbs[Slots];
    DelayPingPongR_c pingPongs[Slots];
    GatorR_c gates[Slots];
    WahWahR_c wahs[Slots];
    Compressor_c compressors[Slots];
    CrushX_c crushers[Slots];
    EQ3R_c eq;
    GloVolPan_c outputs[Outputs];
    Parameter_c* insRow = nullptr;
    // The effect of each slot: chosen on the user-interface side while the
    // audio thread renders the channel, so handed over as atomics.
    std::atomic<Part_c*> current[Slots] = {};
    VandrelVoiceGroup_c* voiceGroup = nullptr;
};
