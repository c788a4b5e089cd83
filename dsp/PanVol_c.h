#pragma once
// The last stage of a voice: places the voice in its instrument's output
// with the voice's pan (equal volume or equal power) and a level that
// follows the voice's amplitude stream, one value per 8 frames, gliding
// linearly between the values.

#include "dsp/VariatorTone_c.h"

class PanVol_c final : public VariatorTone_c {
    // The voice pass renders the stage beside the voice's other stages.
    friend struct VoicePass;

public:
    static constexpr int ParaVersion = 0;
    static constexpr int ParaOnOff = 1;
    static constexpr int ParaPan = 2;  // shown only; the pan comes from the voice
    static constexpr int ParaPanMode = 3;
    static constexpr int ParameterCount = 4;
    static constexpr int PanModeEqualVolume = 0;
    static constexpr int PanModeEqualPower = 1;
    static constexpr float MinGain = 0.00001f;
    static constexpr float MaxGain = 1.99999f;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;

    // Binds the voice's amplitude stream.
    void create(float* amplitudeStream);
    using Part_c::create;
    void setAmp(float amplitude) { currentAmp = amplitude; }
    // The pan law for pan -1 (left) .. 1 (right).
    void setPan(float pan);
    // Ready once the amplitude stream is bound.
    void checkSetFlagReady() override;

    using VariatorTone_c::prepProc;
    // Restarts the frame counter; a voice starting from rest also starts
    // from level 0.
    void prepProc(int instrument, const Note_c& note, bool flag) override;

    // Adds the input into the output, by the input's content (stereo first,
    // else mono) and whether the output is mono.
    void renderSD(bool monoOut, int frames);
    // Renders stages[0..count-1] exactly as count successive
    // renderSD(false, frames) calls would, bit for bit. Consecutive stages
    // that add into one output add frame by frame in their order, so the
    // output is loaded and stored once for all of them, and their level
    // glides run side by side. Where the processor runs AVX2, the sums take
    // eight frames to a vector.
    static void renderGroup(PanVol_c* const* stages, int count, int frames);

    float getLeftGain() const { return leftGain; }
    float getRightGain() const { return rightGain; }
    float getAmp() const { return currentAmp; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;

private:
    // Frames per amplitude stream value.
    static constexpr int StepFrames = 8;

    template <bool StereoIn, bool StereoOut>
    void renderKernel(int frames);
    // One stage of a group: its input channels (right = left for a mono
    // input) and its levels for the block, ready to be added.
    struct GroupVoice_t;
    bool openForGroup(GroupVoice_t& v, float** outL, float** outR);
    // The level glides of N stages of a group, taken from the stages and
    // given back to them (which ends their render).
    template <int N>
    struct Glides_t {
        float amp[N];
        float increment[N];
        int counter[N];
        const float* stream[N];
        void load(const GroupVoice_t* voices);
        void store(const GroupVoice_t* voices) const;
    };
    template <int N>
    static void addGroup(const GroupVoice_t* voices, float* outL, float* outR, int frames);
    // addGroup for a piece shorter than a step (the first frames of a note
    // struck within the block): frame by frame, each frame's glides and
    // sums in turn, the same operations without the level rows.
    template <int N>
    static void addFrames(const GroupVoice_t* voices, float* outL, float* outR, int frames);
    // The longest block a group renders; longer blocks render stage by stage.
    static constexpr int GroupFrames = 256;
    // The AVX2 loop of addGroup's sums: voice v's channels inL[v], inR[v]
    // times its levels and gains, added in voice order into each output
    // frame, eight frames to a vector (see WideLanes.h). Gives the frames
    // done, a multiple of 8; the rest is left to the caller.
    // The AVX2 form of the whole steps of N glides, one step of each in
    // turn so that their chains overlap: each step's increment from the
    // next stream value, and its eight levels from the step's first level
    // plus one to eight increments (not added on frame by frame: within
    // -110 dBFS of the glide's own frames). Writes steps * 8 levels from
    // levels[v] + done[v], moves stream[v] on by `steps` and leaves the
    // last level and increment.
    template <int N>
    static void wideGlideSteps(const float** stream, float* amp, float* increment, float (*levels)[GroupFrames],
                               const int* done, int steps);
    template <int N>
    static int wideAddVoices(const float* const* inL, const float* const* inR, const float (*levels)[GroupFrames],
                              const float* gl, const float* gr, float* outL, float* outR, int frames);

    float* ampStream = nullptr;
    float currentAmp = 0.0f;
    float ampIncrement = 0.0f;
    float rightGain = 1.0f;
    float leftGain = 1.0f;
    int frameCounter = 0;
};
