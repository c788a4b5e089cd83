#pragma once
// The voice's humaniser: three first-order all-pass stages whose centre
// frequency is scattered at every note start, mixed back into the voice so
// that no two hits of a pad sound quite alike. A group of voices' stages
// can render in one call, four voices side by side in the lanes of a float
// vector.

#include "dsp/VariatorInst_c.h"

class PhaHum_c final : public VariatorInst_c {
    // The voice pass renders the stage beside the voice's other stages.
    friend struct VoicePass;

public:
    static constexpr int ParaVersion = 0;
    static constexpr int ParaOffOn = 1;
    static constexpr int ParaStrength = 2;
    static constexpr int ParameterCount = 3;
    // Mix factors above this leave the sound alone.
    static constexpr float MixThreshold = -0.001f;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void initBuffer() override;

    using Part_c::prepProc;
    // Draws the note's own colour; a voice starting from rest also clears
    // the stage memories.
    void prepProc(int instrument, const Note_c& note, bool flag) override;

    using VariatorBase_c::render;
    // Works in place on the output buffer, stereo or mono as it holds.
    void render(int frames) override;
    // Renders stages[0..count-1] exactly as count successive render(frames)
    // calls would, bit for bit. Each stage works in place on a buffer of its
    // own. Stereo stages and mono stages run up to MaxRun side by side: one
    // voice's three stages are a serial chain, several voices' chains
    // overlap in the lanes of one vector.
    // Where the processor runs AVX2, runs of four to MaxWideRun render in
    // loops that take eight frames to a vector (see WideLanes.h), and the
    // one to three stages a run leaves render eight frames at a time in
    // their block form (below), within -110 dBFS of their own loop.
    static void renderGroup(PhaHum_c* const* stages, int count, int frames);
    static constexpr int MaxRun = 4;
    static constexpr int MaxWideRun = 8;
    // From this many stages of a kind (stereo, mono) on, the AVX2 path puts
    // one voice in each lane of a vector (bit for bit as alone).
    static constexpr int MinLaneStages = 8;

    float getMixFactor() const { return mix; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    float getCoefficient() const { return coefficient; }

private:
    // Holds memories that decayed to almost nothing at 0, before they turn
    // subnormal; run at the start of every block.
    void flushStates();
    // A stage waiting in a group, its buffer granted.
    // Plain data without initialisers, so that the group's arrays of
    // entries cost nothing until an entry is filled (GroupEntry{} is null).
    struct GroupEntry {
        PhaHum_c* stage;
        float* left;
        float* right;  // stereo only
    };

    template <int Channels>
    void renderKernel(int frames);
    template <int Channels>
    void loop(float* left, float* right, int frames);
    // Stages run[0..count-1], 2 <= count <= MaxRun, side by side.
    template <int Channels>
    static void groupLoop(const GroupEntry* run, int count, int frames);
    // The AVX2 loop: stages run[0..count-1], 2 <= count <= MaxWideRun.
    template <int Channels>
    static void wideGroupLoop(const GroupEntry* run, int count, int frames);
    // The AVX2 loop of many stages: eight voices to a vector, one per lane,
    // up to MaxLaneSets such sets side by side so that their recurrences
    // overlap; every lane performs the single loop's operations in its
    // order (no fused multiply-add), so each stage renders bit for bit as
    // alone.
    template <int Channels>
    static void wideLanesLoop(const GroupEntry* entries, int count, int frames);
    static constexpr int MaxLaneSets = 4;
    // A set of lanes (left, right, used and the lanes' memories h) takes
    // stages entries[0..used-1], used = min(lanes, count), its other lanes
    // repeating the first; and gives the used lanes' memories back.
    template <class Set>
    static void takeStages(Set& set, const GroupEntry* entries, int count);
    template <class Set>
    static void giveStages(const Set& set, const GroupEntry* entries);
    template <int Channels>
    static void renderRuns(const GroupEntry* entries, int count, int frames);

    // The three stages are linear: eight frames' additions and the memories
    // after them are sums of products of the memories before them and the
    // eight frames' stage inputs. The block form holds those products'
    // factors, for eight frames to a vector. Worked out in doubles from the
    // stages' own steps when the coefficient or the mix factor changed.
    struct BlockForm {
        static constexpr int Frames = 8;
        float coefficient = 0.0f;  // what the factors were made for
        float mix = 0.0f;
        bool made = false;
        // The additions d[n] from each memory, and from each frame's input
        // (zero before that frame).
        float additionFromMemory[3][Frames];
        float additionFromInput[Frames][Frames];
        // The memories after the eight frames (lanes 0..2).
        float memoryFromMemory[3][Frames];
        float memoryFromInput[Frames][Frames];
    };
    const BlockForm& blockForm();
    // The AVX2 loop of one stage in its block form; the last frames of a
    // block that is not a multiple of eight go through its own loop.
    template <int Channels>
    static void wideBlockLoop(const GroupEntry& entry, int frames);
    BlockForm block;

    // The three stage memories.
    float state[3] = {0.0f, 0.0f, 0.0f};
    float mix = 0.0f;
    float coefficient = 0.0f;
};
