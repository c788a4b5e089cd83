#pragma once
// One pass of many voices through the sample player, the hum stage and the
// pan stage: each voice's player writes its samples once, starting from the
// silence pattern a cleared buffer holds (nothing is cleared, nothing added
// to a buffer); then, eight frames at a time, eight voices' samples go
// through their hum stages side by side (one voice per lane of a vector)
// and with their levels and pans into the sums of their instruments'
// channels, voice after voice in their order.
//
// It computes what the three stages compute on their AVX2 kernels, which
// stay within -110 dBFS of the plain formulas: the player's steps as
// SamQDSteps::playWide and copyWide take them (the frame formula where a
// layer ends), the hum stages as their single loop (bit for bit), the
// levels as the pan stages' glides take a whole step and the sums as
// theirs. The sums start from the silence pattern a cleared buffer holds,
// so they are what the pan stages add into the instrument's cleared
// buffer. Only voices whose player runs no slice fade and no layer delay
// take the pass; the caller renders the others through the stages.
//
// Threads: audio thread only; the render brackets of the three stages and
// the locks of the playing layers are held from take to the end of render,
// and a busy layer is left out of the block as the player leaves it out.

#include "dsp/SamQD_c.h"

#include <cstdint>

class InBuffer2_c;
class PanVol_c;
class PhaHum_c;
class WaveSample_c;

struct VoicePass {
    static constexpr int MaxVoices = 64;
    static constexpr int MaxFrames = 256;
    static constexpr int StepFrames = SamQD_c::PitchStepFrames;
    static constexpr int MaxSteps = MaxFrames / StepFrames;

    // A layer the player plays in the block, with its steps.
    struct Layer_t {
        WaveSample_c* sample;
        int slot;            // its place among the player's layers
        const float* left;
        const float* right;  // null for a mono layer
        float gain;
        bool copy;           // at its file's rate: copied, not interpolated
        double position;
        double end;
        double steps[MaxSteps + 1];  // and the base after the last
    };

    // One voice of a pass. The caller fills the first fields; take (or
    // takeInput) fills the rest.
    struct Voice_t {
        SamQD_c* sampler;   // null for a voice whose samples wait in a buffer
        PhaHum_c* hum;      // null: its hum stage does not run this block
        PanVol_c* panner;
        float* sumL;        // its instrument's sums, at least `frames` long
        float* sumR;
        bool* summed;       // set when the voice adds into the sums
        // The voice adds the silence pattern to what its player wrote once
        // more before its hum stage (as a voice whose player writes
        // straight into its pan stage's input does).
        bool patternAgain;
        // Out: what the player's render answers (a layer played and has
        // material left).
        bool playing;
        // Taken by take.
        bool playerEntered;
        bool humEntered;
        bool panEntered;
        bool stereo;
        bool sounds;  // a layer plays (or the buffer holds content): the stages have content
        const float* input[2];  // the buffer's channels (the left again for mono); null: played
        int layerCount;
        Layer_t layers[SamQD_c::MaxLayers];
        float levels[MaxFrames];
        // The player's output (with the silence pattern it starts from)
        // on its way to the hum stage: written once, read once.
        float samples[2][MaxFrames];
    };

    // Whether the voice can take the pass in a block of `frames`, as far as
    // the stages' settings tell (nothing is taken).
    static bool fits(SamQD_c& sampler, PanVol_c& panner, int frames);
    // Takes the voice for the pass: the player's render bracket and its
    // playing layers (busy ones left out, as the player leaves them out),
    // their steps. False, with everything given back, when the voice
    // cannot take it after all (a layer delayed, or mono and stereo layers
    // playing together): the caller then renders it through its stages.
    static bool take(Voice_t& voice, int frames);
    // Takes a voice whose samples wait in `buffer` (its earlier stages
    // rendered them: a filter, a drum model): its hum and pan stages alone
    // take the pass. False, with everything given back, when its pan stage
    // cannot.
    static bool takeInput(Voice_t& voice, InBuffer2_c& buffer, int frames);
    // Whether a pan stage can take the pass.
    static bool fitsPanner(PanVol_c& panner);
    // Gives back what take took, for a voice that does not render.
    static void giveBack(Voice_t& voice);
    // Renders the taken voices, in their order, and gives everything back.
    // AVX2 only (WideLanes::active()).
    static void render(Voice_t* voices, int count, int frames);

private:
    // Opens the hum and pan stages as their grouped renders open them.
    static void enterStages(Voice_t& voice);
    // The player of a voice that sounds, into its samples.
    static void play(Voice_t& voice, int frames);
    // The hum and pan stages of the voices, sets of eight side by side.
    static void humAndPan(Voice_t* voices, int count, int frames);
};
