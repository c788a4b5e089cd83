#pragma once
// The voice's multimode filter: a state-variable filter of nine types (12 dB
// and 24 dB low-pass, high-pass, band-pass and band-reject, and the
// two-stage low-pass "LP2+" whose damping can fall below zero). Cutoff,
// resonance and gain follow control streams of one value per 8 samples; at
// every eighth sample a control step turns them into coefficients. Each
// type and path (mono, stereo, audio-rate FM, unmodulated) has its own
// sample loop, so no loop tests type or path. A group of voices' filters
// can render in one call, several voices side by side in one loop.

#include "dsp/FilterStreams.h"
#include "dsp/VariatorTone_c.h"

class FilterSV3_c final : public VariatorTone_c {
public:
    static constexpr int ParaVersion = 0;
    static constexpr int ParaOffOn = 1;
    static constexpr int ParaType = 2;
    static constexpr int ParaCutoff = 3;
    static constexpr int ParaResonance = 4;
    static constexpr int ParaRoutBal = 5;
    static constexpr int ParaCutKeyF = 6;
    static constexpr int ParameterCount = 7;

    // Values of "Type ".
    static constexpr int TypeNone = 0;
    static constexpr int TypeLP12 = 1;
    static constexpr int TypeLP24 = 2;
    static constexpr int TypeHP12 = 3;
    static constexpr int TypeHP24 = 4;
    static constexpr int TypeBP12 = 5;
    static constexpr int TypeBP24 = 6;
    static constexpr int TypeBR12 = 7;
    static constexpr int TypeBR24 = 8;
    static constexpr int TypeLP2Plus = 9;
    static constexpr int TypeCount = 10;

    // The filter does not render at this rate or below.
    static constexpr float MinSampleRate = 22000.0f;

    FilterSV3_c() = default;
    ~FilterSV3_c() override = default;

    // Binds the engine and the cutoff, resonance, gain and pan streams (any
    // may be null); without a cutoff stream the filter runs unmodulated.
    void create(Synth* engine, float* cutoff, float* resonance, float* gain, float* pan);
    using Part_c::create;

    // A gain stream read in place of the bound one until it is given null
    // (a voice fading its filter out); the bound stream stays bound.
    void setGainOverride(const float* gainStream) { gainOverride = gainStream; }

    void setSampleRate(float rate) override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;
    // 0: the resting value of the cutoff stream; 1: the normalised
    // resonance; others 0.
    float getModSampleDefault(int slot) override;
    // getModSampleDefault(0), in line for the voice's control steps.
    float getRestingCutoff() const { return cutoffModDefault; }
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorTone_c::prepProc;
    // A voice that starts from rest (reused false) clears the filter and
    // settles the coefficient on the first cutoff value; a reused voice
    // glides on from where it stood.
    void prepProc(int instrument, const Note_c& note, bool reused) override;
    // Ready with a sample rate above 22000 Hz and, when a cutoff stream is
    // bound, the resonance and gain streams bound too.
    void checkSetFlagReady() override;
    using VariatorBase_c::render;
    void render(int frames) override;
    void renderAmpPan(int frames) override;
    // Renders filters[0..count-1] as count successive render(frames) calls
    // would: bit for bit on the two-lane loops (see below). Each filter
    // reads and writes buffers of its own (no two share an input or output
    // buffer). Filters of one type on
    // the modulated stereo or mono path run up to MaxRun side by side: one
    // voice's recurrence is a serial chain, several independent chains
    // overlap in the processor. The FM and unmodulated paths render one
    // filter at a time. Where the processor runs AVX2, runs of
    // MinWideStereoRun to MaxWideStereoRun stereo or MinWideMonoRun to
    // MaxWideMonoRun mono filters render four voice channels to a vector (see
    // WideLanes.h), within -110 dBFS of the two-lane loops: their steps
    // take a form with a shorter chain per frame (FilterSV3Wide.cpp), which
    // speeds a voice alone as much as a full set. "LP2+" keeps its steps
    // there, and its shortest wide runs are longer (the two-lane loops are
    // as fast for a voice alone).
    static void renderGroup(FilterSV3_c* const* filters, int count, int frames);
    static constexpr int MaxRun = 4;
    static constexpr int MinWideStereoRun = 1;
    static constexpr int MaxWideStereoRun = 8;
    static constexpr int MinWideMonoRun = 1;
    static constexpr int MinWideLP2PlusStereoRun = 2;
    static constexpr int MinWideLP2PlusMonoRun = 3;
    static constexpr int MaxWideMonoRun = 8;

    // The coefficient of a cutoff stream value m (nominally 0..1, clamped):
    // about ten octaves, roughly doubling for every 0.1 of m. In line: every
    // control step takes it.
    static float cutoffCoefficient(float m) {
        float p;
        if (m < 0.0f)
            p = -5.0f;
        else if (m > 1.0f)
            p = 5.0f;
        else
            p = m * 10.0f - 5.0f;
        // A cubic raised to the fourth power stands in for 2^(m * 10) / 32.
        const double pd = p;
        const double t =
            pd * 0.174502948013078 + (pd * pd * 0.0157739370387826 + pd * pd * pd * 0.00082312050791077) + 1.0;
        return static_cast<float>(t * t * t * t * 0.03125);
    }
    // The largest stage coefficient (2 - f) f of the stream path, at the
    // top of the coefficient map; the unmodulated path holds its
    // coefficient below it.
    static float maxStageCoefficient();
    // The sine approximation of "LP2+", for 0..2 pi.
    static double sinA(double w);

    // State, for the voice and for tests.
    int getType() const { return type; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getCoefficient() const { return f; }
    float getDamping() const { return q; }
    float getGain() const { return gain; }
    float getPan() const { return pan; }
    float getSmoothedModulator() const { return smoothedMod; }
    float getNormalisedCutoff() const { return cutoffNorm; }
    float getSampleRateFactor() const { return srFactor; }

    // One state-variable stage: low-pass, high-pass and band-pass values.
    struct Stage {
        double lp = 0.0;
        double hp = 0.0;
        double bp = 0.0;
    };

    // The kernels, by type and path.
    void renderLP12(int n);
    void renderLP12S(int n);
    void renderLP12FM(int n);
    void renderLP12NXM(int n);
    void renderLP24(int n);
    void renderLP24S(int n);
    void renderLP24FM(int n);
    void renderLP24NXM(int n);
    void renderHP12(int n);
    void renderHP12S(int n);
    void renderHP12FM(int n);
    void renderHP12NXM(int n);
    void renderHP24(int n);
    void renderHP24S(int n);
    void renderHP24FM(int n);
    void renderHP24NXM(int n);
    void renderBP12(int n);
    void renderBP12S(int n);
    void renderBP12FM(int n);
    void renderBP12NXM(int n);
    void renderBP24(int n);
    void renderBP24S(int n);
    void renderBP24FM(int n);
    void renderBP24NXM(int n);
    void renderN12(int n);
    void renderN12S(int n);
    void renderN12FM(int n);
    void renderN12NXM(int n);
    void renderN24(int n);
    void renderN24S(int n);
    void renderN24FM(int n);
    void renderN24NXM(int n);
    void renderLP24v(int n);
    void renderLP24vS(int n);
    void renderLP24vFM(int n);

private:
    using Kernel = void (FilterSV3_c::*)(int);
    static const Kernel MonoKernels[TypeCount];
    static const Kernel StereoKernels[TypeCount];
    static const Kernel FMKernels[TypeCount];
    static const Kernel UnmodulatedKernels[TypeCount];

    // The sample pointers of one kernel run; the second channel on the
    // stereo path only.
    // Plain data without initialisers, so that the group's arrays of
    // entries cost nothing until an entry is filled: Channels{} gives null
    // pointers.
    struct Channels {
        float* in[2];
        float* out[2];
    };
    // A filter waiting in a group for its grouped kernel.
    struct GroupEntry {
        FilterSV3_c* filter;
        Channels channels;
        int key;  // path and type: entries of one key share a kernel
    };
    // Two voices of a run in the two lanes of the grouped loops.
    template <int T, bool Stereo>
    struct VoicePair;
    // The control steps of up to four voices of a run for the AVX2 grouped
    // loops, and one channel of those voices in the four lanes of a vector.
    template <int T, bool Pair>
    struct WideControls;
    template <int T, int Layout>
    struct VoiceQuad;
    // Runs run[0..length-1], 1 <= length <= MaxRun, n frames.
    using GroupKernel = void (*)(const GroupEntry* run, int length, int n);
    // Indexed by path (0 mono, 1 stereo) and type.
    static const GroupKernel GroupKernels[2][TypeCount];
    // The same for the AVX2 loops, for the wide run lengths of the path.
    static const GroupKernel WideGroupKernels[2][TypeCount];

    // Coefficients held between control steps.
    struct Coefficients {
        double F = 0.0;   // stage coefficient
        double q = 0.0;   // stage-1 damping
        double s = 0.0;   // high-pass scaling
        double F1 = 0.0;  // "LP2+" stage 1
        double F2 = 0.0;  // "LP2+" stage 2
    };

    // The preamble of every render: readiness, the restart of a voice from
    // rest, the stream cursors and the render bracket. False skips the block.
    bool beginRender();
    // The kernel of the current type and path, then the output's done
    // operation (render without its bracket).
    void renderPaths(int frames);
    // render for a piece of at most one control step: on the modulated
    // stereo and mono paths the piece kernel of the type is reached in one
    // call (PieceKernels), not through the path's kernel table and the
    // kernel's choice between loop and piece.
    void renderPiece(int frames);
    int kernelType() const { return (type >= 0 && type < TypeCount) ? type : TypeNone; }
    // A kernel's buffer requests; false when a buffer refuses or n <= 0.
    bool acquireMono(Channels& c, int n);
    bool acquireStereo(Channels& c, int n);

    void controlStep();
    template <int T>
    void prepareCoefficients(Coefficients& k);
    // The control step of one voice of a grouped loop, with gain g at its
    // start; gives the gain step.
    template <int T>
    float groupControlStep(float g, Coefficients& k);
    template <int T>
    void kernelMono(int n);
    template <int T>
    void kernelStereo(int n);
    // A filter rendering alone (a voice outside a group: the pieces between
    // a block's events) on its channels granted, by the AVX2 loop a run of
    // one voice takes in a group, where the processor has AVX2, the piece
    // is at least a control step long and the type's wide loop is as fast
    // for one voice ("LP2+"'s is not); false leaves it to the two-lane
    // loops.
    bool renderWideAlone(const Channels& c, int n, bool stereo);
    // The sample loops of kernelMono and kernelStereo on channels granted.
    template <int T>
    void loopMono(const Channels& c, int n);
    template <int T>
    void loopStereo(const Channels& c, int n);
    // The same for a piece of at most one control step's frames (the first
    // frames of a note struck within the block): the control step first,
    // then the frames, with nothing to keep across the step's call.
    template <int T>
    void pieceMono(const Channels& c, int n);
    template <int T>
    void pieceStereo(const Channels& c, int n);
    // pieceMono or pieceStereo of type T on a filter, its channels granted.
    using PieceKernel = void (*)(FilterSV3_c& filter, const Channels& c, int n);
    template <int T, bool Stereo>
    static void pieceKernel(FilterSV3_c& filter, const Channels& c, int n);
    // Indexed by path (0 mono, 1 stereo) and type, for the types 1 to 9.
    static const PieceKernel PieceKernels[2][TypeCount];
    template <int T, bool Stereo>
    static void groupKernel(const GroupEntry* run, int length, int n);
    template <int T, bool Stereo>
    static void wideGroupKernel(const GroupEntry* run, int length, int n);
    template <int T>
    void kernelFM(int n);
    template <int T>
    void kernelUnmodulated(int n);

    float cutoffNorm = 1.0f;
    float cutoffModDefault = 1.0f;
    float resonanceNorm = 0.0f;
    // Cutoff, resonance, gain and pan streams, and their cursors.
    FilterStreams_c streams;
    const float* cursors[FilterStreams_c::Count] = {};
    const float* gainOverride = nullptr;
    bool restart = false;
    float smoothedMod = 1.0f;
    float f = 0.5f;
    float q = 0.5f;
    float srFactor = 0.2f;
    float gainStep = 0.0f;
    float gain = 0.0f;
    float pan = 1.0f;
    // Stage 1 left, stage 2 left, stage 1 right, stage 2 right.
    Stage state[4];
    int type = TypeNone;
};
