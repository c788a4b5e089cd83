#pragma once
// The base of every sounding voice. It holds the note and the per-note
// control values derived from it (key, curved velocity, aftertouch, the
// instrument's alternating sign, pitch-bend ranges), starts every module of
// the voice through its part group, and owns the modulation matrix: routes
// from source values to destination values, each scaled by an amount.
//
// Routes run at three rates. Note-start routes are run by the derived
// voice in its own note-start pass (runNoteStartRoutes), on its note values;
// block routes run once per block (premodulate); step routes run every 8
// frames (modulate). The route lists are flat arrays rebuilt at every note
// start (precalcModulation), so a step costs one multiply-add per route.
//
// A derived voice binds its values to slots: destinations 0..159
// (defineModDest) and sources 0..47 (defineModSource). The matrix rows live
// in three columns of the matrix part's parameters: a source slot number, a
// destination slot number (-1: row off) and an amount, at most 24 rows.
// Slot numbers outside the slot ranges are refused like -1.
//
// Seams the engine fills in: the instrument's channel aftertouch and its
// 64-frame controller step are reached through two virtual hooks
// (getInstrumentAftertouch, updateMIDICCValues); the tuning table that
// scales the pitch-bend ranges is given with setTuningTable.
//
// Threads: audio thread only; nothing is allocated or locked.

#include "Source/Synth/Note_c.h"
#include "Source/Synth/PartGroup_c.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class Instrument_c;
class NoteFreqTable_c;
class Parameter_c;
class Part_c;
class Synth;

class Tone_c : public PartGroup_c {
public:
    // Frames between aftertouch smoothing steps and controller steps.
    static constexpr int AftertouchFrames = 64;
    static constexpr int MaxSources = 48;
    static constexpr int MaxDests = 160;
    static constexpr int MaxRows = 24;
    static constexpr int MaxRoutes = 24;
    static constexpr int ScratchDests = 24;

    // The six route lists: three timings times two kinds.
    enum RouteList_t : int {
        RL_NoteAdd = 0,
        RL_NoteMul = 1,
        RL_BlockAdd = 2,
        RL_BlockMul = 3,
        RL_StepAdd = 4,
        RL_StepMul = 5,
        RL_Count = 6
    };

    struct Route_t {
        const float* source = nullptr;
        const float* amount = nullptr;
        float* dest = nullptr;
    };

    struct DestSlot_t {
        float* value = nullptr;
        bool additive = false;   // otherwise the route multiplies
        bool noteStart = false;  // applied by the derived voice's note-start pass
    };

    struct SourceSlot_t {
        const float* value = nullptr;
        bool blockRate = false;  // changes at most once per block
        bool second = false;     // kept, not read
    };

    explicit Tone_c(bool flag);
    ~Tone_c() override = default;

    // PartGroup_c: every module, then the aftertouch smoothing coefficient.
    void setSampleRate(float rate) override;
    using PartGroup_c::prepProc;

    // Binds the voice to its engine, matrix part and value blocks; nothing
    // without engine or part. With a value block size (bytes) other than 0
    // both blocks must be given, else the old binding stays. The amount
    // block size (bytes) is held within the 24 amounts.
    virtual void create(Synth* engine, Part_c* matrixPart, int voice, float* baseBlock, float* workingBlock,
                        int valueBytes, int amountBytes);
    // Note start; the flags are handed on to the part group.
    virtual void prepProc(int instrument, NoteC_c note, bool reused, bool second);
    // Asks the memory system for the lines the voice's next note start
    // works on, well before it comes; only a hint, it changes nothing.
    virtual void prefetchNoteStart() const {}
    // True when the voice has finished; the base has nothing to sound.
    virtual bool render(int frames);
    // The working amount of a row; null outside 0..23.
    virtual float* getModAmountPtr(int row);
    virtual void setPolyAftertouch(float value);
    virtual void setMonoAftertouch(float value);
    // The value a row's route writes to: the destination slot's value (the
    // scratch value for an unbound slot); null for a slot outside 0..159.
    virtual float* getModDestOffer(int row, int dest);

    // Seams to the instrument. The channel aftertouch read at note start
    // (the base has none: 0) and the instrument's 64-frame controller step
    // (nothing in the base).
    virtual float getInstrumentAftertouch() { return 0.0f; }
    virtual void updateMIDICCValues() {}
    // A controller step nothing reads now (stepClock).
    virtual void skipMIDICCValues() { updateMIDICCValues(); }

    void defineModDest(int slot, float* value, bool additive, bool noteStart);
    void defineModSource(int slot, const float* value, bool blockRate, bool second);
    void setTuningTable(NoteFreqTable_c* table) { tuningTable = table; }

    void precalcModulation(Part_c* part, int sourceColumn, int amountColumn, int destColumn, int firstAmountDest,
                           int rows, int amountDests);
    bool isModSourcePre(Part_c* part, int row, int sourceColumn, int destColumn, int rows, int firstAmountDest,
                        int depth, int amountDests);
    // Block routes (add, then multiply), then base blocks = working blocks.
    void premodulate();
    // One 8-frame step: aftertouch smoothing and controller step every 64
    // frames, working blocks = base blocks, step routes. Inline: the voices
    // run it at every step.
    void modulate() {
        stepClock();
        restoreWorkingBlocks();
        runAdd(routes[RL_StepAdd]);
        runMul(routes[RL_StepMul]);
    }
    // The parts of a step: the aftertouch smoothing and, every 64 frames,
    // the controller step; working blocks = base blocks.
    // A voice none of whose routes reads anything in the block (no block or
    // step route) counts the instrument's controller steps rather than
    // taking them: its voices with routes take them when they read the
    // controllers (Instrument_c::stepMIDICCValues), and every voice's turn
    // starts from where all the steps before it left them.
    void stepClock() {
        if (frameCounter % AftertouchFrames == 0)
            smoothedAftertouch = smoothing * aftertouch + (1.0f - smoothing) * smoothedAftertouch;
        // The counter wraps at 2^31, a multiple of 64, so the 64-frame rhythm
        // runs on without overflow.
        frameCounter = static_cast<int>((static_cast<uint32_t>(frameCounter) + 8u) & 0x7FFFFFFFu);
        if (frameCounter % AftertouchFrames == 0) {
            if (!hasBlockRoutes() && !hasStepRoutes())
                skipMIDICCValues();
            else
                updateMIDICCValues();
        }
    }
    void restoreWorkingBlocks() {
        if (valueBytes != 0) {
            copyBlock(workingBlock, baseBlock, valueBytes);
            if (amountBytes != 0)
                copyBlock(workingAmounts, baseAmounts, amountBytes);
        }
    }
    // Whether the block runs routes of its own (premodulate).
    bool hasBlockRoutes() const {
        return routes[RL_BlockAdd][0].dest != nullptr || routes[RL_BlockMul][0].dest != nullptr;
    }
    // Whether a step runs routes of its own (else it only restores the
    // working blocks and moves the clock).
    bool hasStepRoutes() const {
        return routes[RL_StepAdd][0].dest != nullptr || routes[RL_StepMul][0].dest != nullptr;
    }
    // The note-start routes, multiply list first, for the derived voice.
    void runNoteStartRoutes();

    // Per-note values.
    float getFadeVolume() const { return fadeVolume; }
    void setFadeVolume(float gain) { fadeVolume = gain; }
    float getKeySquared() const { return keySquared; }
    float getKey() const { return key; }
    float getKeyFromMiddleC() const { return keyFromMiddleC; }
    float getVelocityBipolar() const { return velocityBipolar; }
    float getVelocity() const { return velocity; }
    float getAftertouch() const { return aftertouch; }
    float getSmoothedAftertouch() const { return smoothedAftertouch; }
    float getSmoothingCoefficient() const { return smoothing; }
    float getBendUp() const { return bendUp; }
    float getBendDown() const { return bendDown; }
    float getAlternate() const { return alternate; }
    int getVoiceIndex() const { return voiceIndex; }
    int getInstrumentIndex() const { return instrumentIndex; }
    Instrument_c* getInstrument() const { return instrument; }
    const NoteC_c& getToneNote() const { return toneNote; }
    int getFrameCounter() const { return frameCounter; }
    const Route_t* getRouteList(RouteList_t list) const;
    int getRouteCount(RouteList_t list) const;
    const DestSlot_t& getDestSlot(int slot) const { return dests[clampSlot(slot, MaxDests)]; }
    const SourceSlot_t& getSourceSlot(int slot) const { return sources[clampSlot(slot, MaxSources)]; }

protected:
    // Starts the voice's modules at a note start: every active sub-part, in
    // part order. A voice that knows more about which of its parts are in
    // use may visit fewer.
    virtual void startParts(int set, const Note_c& note, bool first, bool second) {
        PartGroup_c::prepProc(set, note, first, second);
    }
    static int clampSlot(int slot, int count) { return slot < 0 ? 0 : (slot >= count ? count - 1 : slot); }
    static void runAdd(const Route_t* list) {
        for (const Route_t* r = list; r->dest != nullptr; ++r)
            *r->dest += *r->source * *r->amount;
    }
    static void runMul(const Route_t* list) {
        for (const Route_t* r = list; r->dest != nullptr; ++r)
            *r->dest *= *r->source * *r->amount + 1.0f;
    }
    // Copies a value block of `bytes` bytes. The blocks of a voice are a few
    // floats and are copied at every 8-frame step: up to 32 bytes are moved
    // by two fixed-size copies, which overlap for sizes between the powers
    // of two, instead of a call into the C library.
    static void copyBlock(void* to, const void* from, int bytes) {
        auto* d = static_cast<unsigned char*>(to);
        const auto* s = static_cast<const unsigned char*>(from);
        const auto n = static_cast<size_t>(bytes);
        if (n >= 16 && n <= 32) {
            std::memcpy(d, s, 16);
            std::memcpy(d + n - 16, s + n - 16, 16);
        } else if (n >= 8 && n < 16) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else {
            std::memcpy(d, s, n);
        }
    }
    void appendRoute(RouteList_t list, const Route_t& route);

    float fadeVolume = 1.0f;
    float keySquared = -1.0f;
    float key = -1.0f;
    float keyFromMiddleC = 0.0f;
    float velocityBipolar = -1.0f;
    float velocity = 0.0f;
    float polyAftertouch = 0.0f;
    float monoAftertouch = 0.0f;
    float aftertouch = 0.0f;
    float smoothedAftertouch = 0.0f;
    int voiceIndex = -1;
    int instrumentIndex = -1;
    Instrument_c* instrument = nullptr;
    NoteC_c toneNote;
    int frameCounter = 0;
    Parameter_c* paraRow = nullptr;
    int stepRemainder = 0;
    int stepIndex = -1;
    float bendUp = -1.0f;
    float bendDown = -1.0f;
    float alternate = 0.0f;
    float smoothing = 0.0025f;

    float baseAmounts[MaxRows] = {};
    float workingAmounts[MaxRows] = {};
    DestSlot_t dests[MaxDests];
    SourceSlot_t sources[MaxSources];
    Route_t routes[RL_Count][MaxRoutes + 1];
    int routeCount[RL_Count] = {};

    Part_c* matrixPart = nullptr;
    float* baseBlock = nullptr;
    float* workingBlock = nullptr;
    int valueBytes = 0;
    int amountBytes = 0;
    NoteFreqTable_c* tuningTable = nullptr;

    float scratch = 0.0f;
    static const float One;
};
