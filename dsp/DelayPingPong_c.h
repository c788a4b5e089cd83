#pragma once
// The ping-pong delay: a stereo centre line delays the input; its mono sum
// feeds a left line, whose output feeds a right line, whose output returns
// into the left line, so the echoes alternate between the sides. Each line
// has its own time, free or tempo-synced; the side lines are panned and a
// balance weighs the centre line against them.

#include "dsp/DelayEffect_c.h"
#include "dsp/SampleLines.h"

class DelayPingPong_c : public DelayEffect_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaTimeCenter = 1,
        ParaSyncCenter = 2,
        ParaTimeLeft = 3,
        ParaSyncLeft = 4,
        ParaPanLeft = 5,
        ParaTimeRight = 6,
        ParaSyncRight = 7,
        ParaPanRight = 8,
        ParaFeedback = 9,
        ParaBalance = 10,
        ParaWet = 11,
        ParameterCount = 12,
    };
    static constexpr int SyncOff = 3;
    static constexpr int SyncHigh = 22;
    enum Line : int { Center = 0, Left = 1, Right = 2, LineCount = 3 };
    static constexpr float MinRate = 11000.0f;
    static constexpr float MinReadyRate = 22000.0f;
    static constexpr double MemorySeconds = 1.3;
    // Lines are kept this many samples short of their memory.
    static constexpr int LineMargin = 16;

    struct Gains {
        float center, leftToL, leftToR, rightToL, rightToR;
    };

    int getChunkId() override;
    float getFadeTime() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    void resume() override;
    void initBuffer() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorBase_c::render;
    void render(int frames) override;

    // The send unit links the pans: "Pan Left" follows minus "Pan Right".
    void setLinkedPans(bool on) { linkedPans = on; }
    int getMemoryLength() const { return memory.length(); }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    int getLimit(Line line) const { return limits[line]; }
    const Gains& getGains() const { return gains; }
    float getFeedbackGain() const { return feedGain; }
    // A line's time in seconds after the halving that fits it in memory.
    double lineSeconds(Line line) const;

protected:
    void allocateMemory() override;
    void freeMemory() override;

private:
    // Frames worked out as one piece by the kernel.
    static constexpr int Chunk = 64;
    template <class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);

    // Centre left, centre right, left line, right line.
    static constexpr int MemoryCount = 4;
    SampleLines_c<MemoryCount> memory;
    int positions[LineCount] = {};
    int limits[LineCount] = {};
    Gains gains{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float feedGain = 0.0f;
    bool linkedPans = false;
};

using DelayPingPongR_c = ReplacingForm<DelayPingPong_c>;
using DelayPingPongS_c = SendForm<DelayPingPong_c>;
