#pragma once
// A send-effect unit on test buffers, set up as the engine sets it up.

#include "Source/Synth/Synth.h"
#include "dsp/VandrelFxSend_c.h"
#include "dsp/tests/StageTestSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace dsptest {

// A unit as the engine sets it up: every module class's shared set, the
// unit's own set, a sample rate and its note starts; its send buffer and a
// stereo output.
struct SendUnitRig {
    static constexpr float Rate = 44100.0f;
    static constexpr int Block = 256;
    static constexpr int Units = 21;

    Synth synth;
    // One shared set per class: nine effect types, equaliser, output stage,
    // the unit.
    ParaSet_c* sets[VandrelFxSend_c::TypeCount + 3] = {};
    std::unique_ptr<VandrelFxSend_c> unit = std::make_unique<VandrelFxSend_c>();
    Buffer send{2, Block};
    Buffer out;

    explicit SendUnitRig(int outputChannels = 2, int stereoOuts = 1, int monoOuts = 0) : out(outputChannels, Block) {
        unit->setOuts(stereoOuts, monoOuts);
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
            for (int t = 0; t < VandrelFxSend_c::TypeCount; ++t)
                unit->getEffect(s, t)->getParaSetPtr(&sets[t], Units);
        unit->getEqualiser().getParaSetPtr(&sets[VandrelFxSend_c::TypeCount], Units);
        unit->getOutputStage().getParaSetPtr(&sets[VandrelFxSend_c::TypeCount + 1], Units);
        unit->getParaSetPtr(&sets[VandrelFxSend_c::TypeCount + 2], Units);
        unit->setSampleRate(Rate);
        unit->create(&synth, 0);
        unit->setBuffers(&send, &out);
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
            unit->doRouteFx(s);
    }
    void set(int parameter, int value) { unit->setParaVal(0, parameter, value); }
    // A slot's type and switch, applied as the engine does.
    void slot(int s, int type, bool on) {
        set(VandrelFxSend_c::ParaType0 + 2 * s, type);
        set(VandrelFxSend_c::ParaOn0 + 2 * s, on ? 1 : 0);
        unit->doRouteFx(s);
    }
    // A parameter of the effect of type t in slot s, re-cached.
    void setFx(int s, int t, int parameter, int value) {
        VariatorInst_c* fx = unit->getEffect(s, t);
        fx->setParaVal(0, parameter, value);
        fx->postprocessParaChange(0, parameter);
        fx->cachePara(CacheParameter, 0, -1);
    }
    std::vector<std::vector<float>> run(const std::vector<float>& x) {
        std::vector<std::vector<float>> y(2);
        for (size_t at = 0; at < x.size(); at += Block) {
            const int n = static_cast<int>(std::min<size_t>(Block, x.size() - at));
            send.prepCycle(n);
            out.prepCycle(n);
            send.writeStereo(x.data() + at, x.data() + at, n);
            unit->renderAll(n);
            for (int c = 0; c < 2; ++c) {
                const auto b = out.channel(out.hasStereo() ? c : 0, n);
                y[c].insert(y[c].end(), b.begin(), b.end());
            }
        }
        return y;
    }
};

} // namespace dsptest
