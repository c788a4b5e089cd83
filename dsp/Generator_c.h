#pragma once
// The base of every sound generator of a voice: the sample player, the drum
// models and the Diro Raver. A generator writes into the output buffer of the
// instrument whose note it plays; render() reports whether it has finished.
// The base also carries the unison and cross-modulation scheme: a block may
// be rendered as 3 or 5 slightly detuned unison voices, each through one of
// three kernels chosen by the cross-modulation mode.

#include "Source/Synth/Part_c.h"
#include "dsp/ModelInterpolator.h"

class Synth;

// Brackets a render for Part_c::setInactive: entered() is false when the
// part is out of use, in which case nothing may be rendered.
class RenderScope_c {
public:
    explicit RenderScope_c(Part_c& part) : part(part), inside(part.enterRender()) {}
    ~RenderScope_c() {
        if (inside)
            part.leaveRender();
    }
    RenderScope_c(const RenderScope_c&) = delete;
    RenderScope_c& operator=(const RenderScope_c&) = delete;
    bool entered() const { return inside; }

private:
    Part_c& part;
    bool inside;
};

// Which kernel renderOne runs.
enum XModMode_t : int {
    XModNone = 0,      // renderNX
    XModFrequency = 1, // renderXF
    XModAmplitude = 2, // renderXA
};

class Generator_c : public Part_c {
public:
    // Spread at or below which render() plays a single voice.
    static constexpr float UnisonThreshold = 0.001f;
    static constexpr int DefaultUnisonVoices = 5;

    explicit Generator_c(bool renderFlag);

    using Part_c::create;
    using Part_c::prepProc;

    virtual void create(Synth* engine, unsigned int** bitTable);
    virtual void setXModModeIn(XModMode_t mode) { xModIn = mode; }
    virtual void setXModModeOut(XModMode_t mode) { xModOut = mode; }
    // Renders `frames` frames into the output buffer; true when finished.
    virtual bool render(int frames);
    virtual bool renderUnisono(int frames, float spread);
    virtual float getPSUUnisonFactor(int voice, float spread);
    virtual bool renderOne(int frames, int voice);
    virtual bool renderNX(int frames, int voice);
    virtual bool renderXA(int frames, int voice);
    virtual bool renderXF(int frames, int voice);

    // Note start: selects the instrument's row, then cachePara(note start).
    void prepProc(int instrument, const Note_c& note, bool flag) override;

    float getUnisonPitchFactor() const { return unisonPitchFactor; }
    void setUnisonSpread(float spread) { unisonSpread = spread; }
    // 3 or 5; any other count is taken as 3.
    void setUnisonVoiceCount(int voices) { unisonVoices = voices == 5 ? 5 : 3; }
    void setClearBitTable(bool on) { clearBitTable = on; }

protected:
    // Opens the output buffer for adding `frames` mono frames. Gives the
    // number of frames that may be written at *out: 0 without a buffer or
    // when the buffer refuses, never more than the buffer has room for.
    // closeOutput() ends the write (nothing when none was opened).
    int openOutput(int frames, float** out);
    void closeOutput();

    // Runs `frame` (a callable giving one sample) `frames` times and adds its
    // samples into the output buffer; frames the buffer has no room for are
    // still run, so a model's envelopes keep time without a buffer.
    template <class Frame> void renderFrames(int frames, Frame&& frame) {
        float* out = nullptr;
        const int n = openOutput(frames, &out);
        int i = 0;
        for (; i < n; ++i)
            out[i] += frame();
        for (; i < frames; ++i)
            (void)frame();
        closeOutput();
    }
    // One block of a drum model: nothing while the part is out of use;
    // while `sounding`, the frames of `frame` added into the output (as
    // renderFrames); then `sounding` takes what `stillSounding` says of the
    // model. True when the model has finished. A model that was not
    // sounding writes nothing, and sounds again from the next block when
    // `stillSounding` says so.
    template <class Frame, class StillSounding>
    bool renderModel(int frames, bool& sounding, Frame&& frame, StillSounding&& stillSounding) {
        RenderScope_c scope(*this);
        if (!scope.entered())
            return true;
        if (sounding)
            renderFrames(frames, frame);
        sounding = stillSounding();
        return !sounding;
    }
    // The same for a model run below the host's rate and brought up to it
    // (`rate`, started at the note's start): its frames run ahead of the
    // host's, and it has finished once the host frames up to the model
    // frame where it stopped have been given out.
    template <class Frame, class StillSounding>
    bool renderModel(int frames, bool& sounding, ModelInterpolator_c& rate, Frame&& frame,
                     StillSounding&& stillSounding) {
        if (!rate.isInterpolating())
            return renderModel(frames, sounding, frame, stillSounding);
        RenderScope_c scope(*this);
        if (!scope.entered())
            return true;
        if (sounding || !rate.isOver())
            renderFrames(frames, [&] { return rate.next(frame, stillSounding); });
        sounding = stillSounding();
        return rate.isOver();
    }

    bool renderFlag;
    XModMode_t xModIn = XModNone;
    XModMode_t xModOut = XModNone;
    unsigned int** bitTable = nullptr;
    bool clearBitTable = false;
    float unisonSpread = 0.0f;
    int unisonVoices = DefaultUnisonVoices;
    float unisonPitchFactor = 1.0f;
    bool outputOpen = false;
};
