#pragma once
// The stereo reverb: a predelay feeds eight damped feedback combs per
// channel in parallel, followed by two to six all-pass diffusors per
// channel in series. The comb read heads can sweep slowly. All lengths are
// given for 44100 Hz and scaled to the running rate when the memories are
// made.

#include "dsp/DelayEffect_c.h"

#include <atomic>

class Reverb2_c : public DelayEffect_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaWetOld = 2,  // moved into ParaWet when set or loaded
        ParaRevTime = 3,
        ParaDamping = 4,
        ParaPredelay = 5,
        ParaWet = 6,
        ParaPredelaySync = 7,
        ParaModulation = 8,
        ParaDiffusors = 9,
        ParaModFreq = 10,
        ParameterCount = 11,
    };
    static constexpr int CombCount = 8;     // per channel
    static constexpr int AllPassCount = 6;  // per channel
    static constexpr int SyncOff = 9;
    static constexpr int WetOldNone = -1;
    static constexpr float ReferenceRate = 44100.0f;
    static constexpr float MinRate = 11000.0f;
    static constexpr float MinReadyRate = 22000.0f;
    static constexpr double MaxPredelaySeconds = 0.125;

    // One damped feedback comb; its read head can run ahead of its write
    // position by a swept offset.
    struct Comb {
        float feedback = 0.0f;
        float* memory = nullptr;
        int length = 0;
        int reference = 0;  // length at 44100 Hz
        int position = 0;
        float rate = ReferenceRate;
        float state = 0.0f;
        float damping = 0.0f;
        int whole = 0;
        float fraction = 0.0f;
        float modRate = 0.0f;  // Hz
        float step = 0.0f;     // offset change per sample
        int maxOffset = 16;

        void setDepth(int offset);
        // What the comb reads over the next n frames, from its memory as
        // it stands: at the write position, or swept ahead of it.
        void read(int n, bool modulated, float* heard);
        // The same frames where they stand, or read into `into`.
        const float* heardFrames(int n, bool modulated, float* into);
        // Frames that can be read ahead of their writes: no read of them
        // meets a memory place written among them.
        int framesReadAhead() const;
    };
    struct AllPass {
        float feedback = 0.5f;
        float* memory = nullptr;
        int length = 0;
        int reference = 0;
        int position = 0;
        float rate = ReferenceRate;
    };
    // The predelay line; its length changes keep 32 faded samples at each
    // end instead of clicking.
    struct PreDelay {
        static constexpr int Fade = 32;
        float* memory = nullptr;
        int capacity = 0;
        int reference = 5515;
        int position = 0;
        float rate = ReferenceRate;
        int length = 100;
        float head[Fade] = {};
        float tail[Fade] = {};

        void setMaxIdx(int newLength);
    };

    Reverb2_c();
    ~Reverb2_c() override;

    int getChunkId() override;
    float getFadeTime() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    void resume() override;
    void initBuffer() override { mute(); }
    void mute();
    void postprocessParaChange(int set, int parameter) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorBase_c::render;
    void render(int frames) override;

    const Comb& getComb(int channel, int i) const { return combs[channel][i]; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    const AllPass& getAllPass(int channel, int i) const { return allPasses[channel][i]; }
    const PreDelay& getPreDelay() const { return preDelay; }
    int getDiffusors() const { return diffusors; }
    float getInputGain() const { return inputGain; }
    // The predelay in seconds after halving it into the line.
    double predelaySeconds() const;

protected:
    void allocateMemory() override;
    void freeMemory() override;

private:
    // Frames worked out as one piece by the kernel.
    static constexpr int Chunk = 64;
    template <bool Mono, class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);
    int chunkFrames(int left) const;
    static void damp(const float* const* heard, float (*line)[Chunk], int n, float* state, const float* damping,
                     const float* undamped);
    bool allMemory() const;

    Comb combs[2][CombCount];
    AllPass allPasses[2][AllPassCount];
    PreDelay preDelay;
    // A predelay length set by a parameter change; the audio thread applies
    // it at the start of its next block.
    std::atomic<int> pendingPredelay{-1};
    bool modulate = false;
    int diffusors = 4;
    float inputGain = 0.03f;
};

using Reverb2R_c = ReplacingForm<Reverb2_c>;
using Reverb2S_c = SendForm<Reverb2_c>;
