#pragma once
// The channel compressor: a feed-forward peak compressor with one envelope
// for all channels, a hard knee and a make-up gain that brings a full-scale
// peak out at full scale, followed by an output volume. It stores its
// result over the output buffer in its insert and its send use alike.

#include "dsp/VariatorInst_c.h"

#include <cstdint>

class Compressor_c final : public VariatorInst_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaRatio = 2,
        ParaThreshold = 3,
        ParaRelease = 4,
        ParaAttack = 5,
        ParaOutVol = 6,
        ParameterCount = 7,
    };
    // The envelope of a compressor started afresh (about -6 dB).
    static constexpr float StartEnvelope = 0.5f;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool flag) override;
    using VariatorBase_c::render;
    void render(int frames) override;

    // The gain for an envelope value e (in the compressing branch when e is
    // at or above the threshold), by the library's power: the reference of
    // the chunk's gains below.
    float gainFor(float e) const;
    // The gains above the threshold of n envelope values (positive, normal),
    // as the renderer computes them: a logarithm and an exponential by short
    // polynomials in double, within 1e-12 of the library's power.
    void gainsAbove(const float* env, int n, double* gains) const;

    // An envelope worked out ahead of the render (followAhead): the
    // follower's envelope of each frame of the stereo input `in` from the
    // envelope `start`, with the coefficients it was worked out with.
    struct Ahead_t {
        static constexpr int MaxFrames = 256;
        const float* in[2];
        int frames;
        double start;
        double end;  // the envelope after the last frame
        float release;
        float attack;
        double quietBound;
        // A bit per EnvelopeChunk frames of the block: the envelope rises
        // above the quiet bound somewhere in them.
        uint32_t loud;
        alignas(32) float env[MaxFrames];
    };
    // Whether the compressor's follower runs (a ratio other than 1), so
    // that its envelope can be worked out ahead.
    bool followsAhead() const { return !unity && ready.load(); }
    // The record the next render looks at: it takes the record's envelope
    // where its input holds the record's samples and its envelope and
    // coefficients are the record's start, and drops the record either
    // way. Audio thread.
    void setAhead(const Ahead_t* record) { ahead = record; }
    // How many renders took an envelope worked out ahead.
    int64_t getAheadTaken() const { return aheadTaken; }
    // The followers of compressors[0..count-1] on their records' stereo
    // inputs (records[j].in, `frames` frames, a multiple of 4 up to
    // MaxFrames), side by side: one compressor to a lane of a vector, each
    // frame's step as the largest of the floor and its three lines (the
    // follower's own steps, within rounding of the plain ones). Fills the
    // records from each compressor's envelope and coefficients. AVX2 only
    // (WideLanes::active()).
    static void followAhead(Compressor_c* const* compressors, Ahead_t* records, int count, int frames);

    double getEnvelope() const { return envelope; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getAttackCoefficient() const { return attack; }
    float getReleaseCoefficient() const { return release; }
    double getMakeUpDb() const { return makeUpDb; }

private:
    // Frames whose envelope is worked out as one piece, and whose gains
    // are.
    static constexpr int EnvelopeChunk = 32;
    // Frames whose envelope the follower with AVX2 works out in one go.
    static constexpr int SpanFrames = 128;
    double gainAbove(float e) const;
    void timeCoefficients(const Parameter_c* row);
    template <int Channels>
    double followChunk(const float* const* in, int at, int n, double e, float* env) const;
    template <int Channels>
    void renderChannels(const float* const* in, float* const* out, int frames, const Ahead_t* worked);
    // The record of an envelope worked out ahead for this input, or null.
    const Ahead_t* takeAhead(const float* const* in, int channels, int frames);
    template <int Channels>
    void applyGains(const float* const* in, float* const* out, int at, int n, const float* env, bool loud) const;
    template <int Channels>
    void renderUnity(const float* const* in, float* const* out, int frames);

    // The follower's state, in double: over the thousands of frames an
    // attack or release takes, rounding in float would move it by
    // several parts in a million.
    double envelope = 0.001;
    double ratio = 1.0, thresholdDb = -15.0, makeUpDb = 0.0, thresholdLin = 1.0;
    // The power of the envelope in the gain above the threshold.
    double exponentAbove = 0.0;
    // The smallest float at or above thresholdLin: an envelope e is below
    // the threshold exactly when e < belowLimit.
    float belowLimit = 1.0f;
    // The largest float below belowLimit, in double: an envelope at or
    // under it rounds to a float below the threshold.
    double quietBound = 0x1.fffffep-1;
    float belowGain = 1.0f;
    // Coefficients of a one-sample attack and release until a sample rate
    // sets them.
    float attack = 0.5f;
    float release = 0.999f;
    float outGain = 1.0f;
    // A ratio of 1: every envelope gives the output volume's gain.
    bool unity = true;
    const Ahead_t* ahead = nullptr;
    int64_t aheadTaken = 0;
};
