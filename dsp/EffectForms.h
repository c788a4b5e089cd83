#pragma once
// The output forms of the channel effects. An effect is written once, on
// EffectBase_c; how its samples reach the output buffer depends on where it
// sits:
//   plain    (Foo_c)           adds its output to what the buffer holds;
//   replacing (ReplacingForm)  stores its output over it (insert slots);
//   send      (SendForm)       stores it and scales the dry part by 1 - wet,
//                              so a send effect crossfades dry and wet.
// The render kernels take an FxWriter of the form as a template argument:
// the form is chosen once per block, and each sample costs a plain store or
// add rather than a virtual call. The virtual writeOut operations are kept in
// step with the form for callers outside the kernels.

#include "dsp/VariatorInst_c.h"

enum class FxForm { Add, Replace, Send };

// One channel's sample writer of a form. `dryFactor` is used by the send form.
template <FxForm Form>
struct FxWriter {
    float dryFactor = 1.0f;

    // A finished sample.
    void put(float*& p, float v) const {
        if constexpr (Form == FxForm::Add)
            *p++ += v;
        else
            *p++ = v;
    }
    // A sample made of a dry and a wet part.
    void putDW(float*& p, float dry, float wet) const {
        if constexpr (Form == FxForm::Add)
            *p++ += dry + wet;
        else if constexpr (Form == FxForm::Replace)
            *p++ = dry + wet;
        else
            *p++ = dry * dryFactor + wet;
    }
};

class EffectBase_c : public VariatorInst_c {
public:
    // The wet gain the send form balances its dry part against.
    virtual float getWetGain() const { return 1.0f; }

    // An effect's memory exists only while it is switched into a slot: it is
    // made before the effect becomes active, and freed once a render in
    // progress has left it.
    void setActive() override {
        allocateMemory();
        VariatorInst_c::setActive();
    }
    void setInactive() override {
        VariatorInst_c::setInactive();
        freeMemory();
    }

    float getDryFactor() const { return dryFactor; }

protected:
    // Makes and frees the effect's own memory (delay lines and the like);
    // nothing for effects without.
    virtual void allocateMemory() {}
    virtual void freeMemory() {}

    // Inside a render bracket: when the effect is ready and the buffers
    // grant a stereo read of the input (a mono input read as both
    // channels) and a stereo write of the output, takes up a clear a
    // program change left due, calls kernel(inL, inR, outL, outR, writer)
    // with the writer of this effect's form and marks the output written.
    template <class Kernel>
    void renderStereo(int frames, Kernel&& kernel) {
        float* outL = nullptr;
        float* outR = nullptr;
        float* inL = nullptr;
        float* inR = nullptr;
        if (ready.load() && frames > 0 && inBuf != nullptr && outBuf1 != nullptr &&
            outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
            takeDueClear();
            withWriter([&](auto w) { kernel(inL, inR, outL, outR, w); });
            outBuf1->doneWriteStereo(true);
        }
    }

    // Calls f with the writer of this effect's form.
    template <class F>
    void withWriter(F&& f) {
        switch (form) {
        case FxForm::Add:
            f(FxWriter<FxForm::Add>{});
            break;
        case FxForm::Replace:
            f(FxWriter<FxForm::Replace>{});
            break;
        case FxForm::Send:
            f(FxWriter<FxForm::Send>{dryFactor});
            break;
        }
    }

    FxForm form = FxForm::Add;
    float dryFactor = 1.0f;
};

// The replacing form of an effect: the same effect, writing over the output.
template <class Fx>
class ReplacingForm : public Fx {
public:
    ReplacingForm() { this->form = FxForm::Replace; }
    void writeOut(float*& p, float x) override { this->writeOutR(p, x); }
};

// The send form: replacing, with the dry part scaled by 1 - wet gain. The dry
// factor follows every cachePara, whatever its reason.
template <class Fx>
class SendForm : public ReplacingForm<Fx> {
public:
    SendForm() { this->form = FxForm::Send; }
    void cachePara(CacheReason_t reason, int set, int parameter) override {
        Fx::cachePara(reason, set, parameter);
        this->dryFactor = 1.0f - this->getWetGain();
    }
    void writeOutDW(float*& p, float dry, float wet) override { this->writeOutDWR(p, dry * this->dryFactor, wet); }
};
