#pragma once
// The sample player: plays up to four sample layers of a pad or a loop slice
// once from start to end, after each layer's delay, with linear
// interpolation at a rate that follows the voice's pitch stream (one value
// per 8 frames, four octaves up or down). Slices of loops fade out over
// their last 200 frames. A layer the editor is changing is skipped for the
// block instead of waited for.

#include "dsp/Generator_c.h"
#include "samples/SampleLayerSource_i.h"

#include <algorithm>
#include <cstdint>

class WaveSample_c;

class SamQD_c final : public Generator_c {
    // The voice pass renders the stage beside the voice's other stages.
    friend struct VoicePass;

public:
    static constexpr int MaxLayers = 4;
    static constexpr int ParaVersion = 0;
    static constexpr int ParaOnOff = 1;
    static constexpr int ParaVolume = 2;
    static constexpr int ParaPanorama = 3;
    static constexpr int ParaBaseNote = 4;
    static constexpr int ParameterCount = 5;
    // Instruments from this number on are loop slices, which fade at their
    // end.
    static constexpr int FirstSliceInstrument = 51;
    static constexpr int FadeFrames = 200;
    static constexpr float FadeFactorStep = 0.9996f;
    // Frames played at one pitch stream value.
    static constexpr int PitchStepFrames = 8;

    SamQD_c() : Generator_c(false) {}

    // Binds the sample memory and the voice's pitch stream.
    void create(SampleLayerSource_i* memory, float* pitchStream);
    using Generator_c::create;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;

    using Generator_c::prepProc;
    // Takes the note's layers from the sample memory and keeps their values
    // for this note.
    void prepProc(int instrument, const Note_c& note, bool flag) override;

    using Generator_c::render;
    // Plays one block into the output buffer. True while any layer waited or
    // played in this block and has material left; false once the sample has
    // ended (or its only layer was busy).
    bool render(bool unused, int frames);

    // The step per output frame for a pitch stream value (clamped to -1..1)
    // and a base step: f^4 x base, f a cubic close to 2^m, so +1 is four
    // octaves up and -1 four down.
    static double pitchStep(float m, double base);
    // The cubic's coefficients (of x, x^2 and x^3; the constant is 1).
    static constexpr double PitchCubic1 = 0.695218770961068;
    static constexpr double PitchCubic2 = 0.2480732860777168;
    static constexpr double PitchCubic3 = 0.05362607007876781;

    int getLayerCount() const;
    double getPosition(int layer) const { return layer >= 0 && layer < MaxLayers ? note[layer].position : 0.0; }
    int getDelay(int layer) const { return layer >= 0 && layer < MaxLayers ? note[layer].delay : 0; }
    bool hasStereoLayers() const { return stereoLayers; }
    bool hasMonoLayers() const { return monoLayers; }
    bool isFading() const { return fade; }

private:
    // pitchStep, inline for the sample loop.
    static double stepFor(float m, double base) {
        const double x = std::clamp(m, -1.0f, 1.0f);
        const double f = 1.0 + PitchCubic1 * x + PitchCubic2 * x * x + PitchCubic3 * x * x * x;
        return f * f * f * f * base;
    }

    // A layer's values for the note, handed over by the sample memory at
    // note start, so that a later note on the same layer never changes this
    // one; and the play position.
    struct LayerNote : LayerNote_c {
        double position = 0.0;
    };

    // The output's channels from `offset` on (the right one null for a mono
    // write), `frames` cut to the buffer's room; false when the buffer
    // takes no write.
    template <bool Stereo>
    bool openOutput(int offset, int& frames, float*& outL, float*& outR);
    // Ends the write openOutput began.
    template <bool Stereo>
    void closeOutput();
    template <bool Stereo, bool Fade>
    bool playLayer(const WaveSample_c& layer, LayerNote& values, int offset, int frames, int end, double base);
    // A piece shorter than a pitch step: its frames at one step, without
    // the chunk's set-up.
    template <bool Stereo, bool Fade>
    bool playShort(const WaveSample_c& layer, LayerNote& values, int offset, int frames, int end, double base);

    // What every piece reads lies together, ahead of the later layers'
    // values, so that a piece touches few cache lines of the player.
    SampleLayerSource_i* memory = nullptr;
    float* pitch = nullptr;
    WaveSample_c* layers[MaxLayers + 1] = {};
    float fadeLevel = 1.0f;
    float fadeFactor = 1.0f;
    bool fade = false;
    bool stereoLayers = false;
    bool monoLayers = false;
    // The step of the last piece shorter than a pitch step, and the stream
    // value and base it came from: the next short piece within the same
    // control step reads the same value.
    uint32_t shortPitchBits = 0;
    double shortBase = 0.0;
    double shortStep = 0.0;
    LayerNote note[MaxLayers];
};
