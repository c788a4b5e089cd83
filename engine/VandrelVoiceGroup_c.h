#pragma once
// The later stages of one instrument's voices, rendered side by side.
//
// The voices of an instrument render one after another. A voice that renders
// inside an open group runs its modulators and generator (with crusher and
// drive) at once and leaves the generator's output in a slot of its own;
// when the instrument reaches its channel stage, the group runs the voice
// filters of all slots together, then the hum stages together, then every
// voice's pan stage into the instrument buffer in the order the voices came.
// Each voice computes exactly what it computes alone; the voices'
// independent recurrences only overlap in the processor.
//
// A voice whose end depends on its filter's output (a finished generator
// whose filter still rings) is ended by the group once that output is known.
//
// Ahead of the instruments' turns (Instrument_c::renderVoicesAhead) the
// group takes the voices of several instruments, one instrument after
// another: their filters and hum stages then render together, whichever
// instrument a voice plays for (renderAhead), and each instrument's pan
// stages at its turn (flushOwner), in the order its voices came. Voices of
// instruments that render at their turn take the slots after those.
//
// Threads: create runs before the engine renders; everything else on the
// audio thread, with nothing allocated or locked.

#include "Source/Synth/InBuffer2_c.h"
#include "dsp/VoicePass.h"

#include <cstdint>

class Instrument_c;
class Synth;
class VandrelTone_c;

class VandrelVoiceGroup_c {
public:
    // One slot per voice of the engine.
    static constexpr int Slots = 64;

    // What a voice leaves for the group.
    struct Slot_t {
        VandrelTone_c* voice = nullptr;
        int voiceIndex = -1;
        bool filter = false;          // the voice filter runs (else the generator output was passed on)
        bool hum = false;             // the hum stage runs
        bool finishIfSilent = false;  // end the voice when its filter's output is silent
        // Ahead of the turns: the voice's player, hum and pan stages wait for
        // the voice pass (renderAhead), and whether the voice has ended.
        bool pass = false;
        bool ended = false;
        int owner = -1;  // ahead of the turns: the index of its instrument's range
    };

    VandrelVoiceGroup_c() = default;
    VandrelVoiceGroup_c(const VandrelVoiceGroup_c&) = delete;
    VandrelVoiceGroup_c& operator=(const VandrelVoiceGroup_c&) = delete;

    // Makes the slot buffers, shaped like the engine's voice buffers.
    void create(int frames, const float* zeroSource);

    // Opens the group for the voices of `owner` rendering `frames` frames;
    // `synth` ends the voices the group ends.
    void open(const Instrument_c* owner, Synth* synth, int frames);
    bool isOpenFor(const Instrument_c* instrument) const {
        return instrument != nullptr && instrument == owner && count < Slots;
    }
    int getFrames() const { return frames; }

    // The next slot for `voice`, its buffers prepared for the group's
    // frames; null when the group is full or not open. In line: every voice
    // takes a slot in every piece.
    Slot_t* take(VandrelTone_c* voice, int voiceIndex) {
        if (owner == nullptr || count >= Slots || !filBuf[count].isReady() || !panBuf[count].isReady())
            return nullptr;
        // The slot buffers are plain buffers of their own memory, ready,
        // and an open group's frames fit them: their preparation needs no
        // dispatch through the table nor prepCycle's checks.
        filBuf[count].prepOwn(frames);
        panBuf[count].prepOwn(frames);
        Slot_t& slot = slots[count++];
        slot = Slot_t{};
        slot.voice = voice;
        slot.voiceIndex = voiceIndex;
        slot.owner = ahead && owner != nullptr ? ownerCount : -1;
        return &slot;
    }
    InBuffer2_c& filterInput(const Slot_t& slot) { return filBuf[&slot - slots]; }
    InBuffer2_c& panInput(const Slot_t& slot) { return panBuf[&slot - slots]; }

    // Renders what the slots hold (filters, hum stages, pan stages), ends
    // the voices whose filters fell silent and empties the group.
    void flush();
    // Flushes and closes the group.
    void close();

    // Ahead of the turns: opens the group for the voices of the instruments
    // rendering a block of `frames` ahead (`synth` ends the voices).
    void openAhead(Synth* synth, int frames);
    bool isAhead() const { return ahead; }
    // The voices of `instrument` take the next slots until endOwner; with
    // `pass` every voice of it takes the voice pass (VoicePass): its hum and
    // pan stages, and the player of a sample voice that can leave it.
    void beginOwner(const Instrument_c* instrument, bool pass);
    void endOwner();
    // Whether the voices now taking slots take the voice pass: the sample
    // voices that can leave their players to it, the others their hum and
    // pan stages.
    bool passesVoices() const { return owner != nullptr && ownerPass; }
    // The filters and hum stages of every slot taken ahead; the voices
    // whose filters fell silent are marked for their instrument's turn.
    void renderAhead();
    // At the turn of `instrument`: the pan stages of its slots taken ahead,
    // in their order, then its voices marked silent are ended. False when
    // it has no slots ahead (its voices rendered at the turn, if any, take
    // the slots after the ones taken ahead).
    bool flushOwner(const Instrument_c* instrument);
    // Ends the ahead mode (after the instruments' turns).
    void closeAhead();
    // After renderAhead: owner k's instrument and the sums the voice pass
    // added its voices into (what its turn copies into its channel's
    // cleared buffer); false where owner k's voices did not take the pass
    // or added nothing.
    int getOwnerCount() const { return ownerCount; }
    bool ownerSums(int k, const Instrument_c*& instrument, const float*& left, const float*& right) const {
        if (k < 0 || k >= ownerCount || !owners[k].pass || !owners[k].summed || owners[k].instrument == nullptr)
            return false;
        instrument = owners[k].instrument;
        left = sums[k][0];
        right = sums[k][1];
        return true;
    }

private:
    // The filters and hum stages of slots [from, to); the voices whose
    // filters fell silent are marked in `silent`.
    void renderFront(int from, int to);
    void renderFilters(int from, int to);
    // The hum stages of slots [from, to), but those of owners in the voice
    // pass with `skipPass`.
    void renderHums(int from, int to, bool skipPass);
    // The pan stages of slots [from, to), then the marked voices ended.
    void renderBack(int from, int to);
    // Ends the voices of slots [from, to) marked silent.
    void finishSilent(int from, int to);

    // An instrument's slots taken ahead; with `pass` the voice pass adds its
    // voices into its sums.
    struct OwnerRange_t {
        const Instrument_c* instrument;
        int first;
        int end;
        bool pass;
        bool summed;
    };
    // The voice pass of the owners that take it; false when a voice of one
    // cannot after all (that owner's voices then render their players).
    void renderPass();
    // Ends the voices of slots [from, to) that ended in the voice pass or
    // in their players, in their order.
    void finishEnded(int from, int to);

    InBuffer2_c filBuf[Slots];
    InBuffer2_c panBuf[Slots];
    Slot_t slots[Slots];
    int count = 0;
    // The slots taken ahead; a group opened at a turn takes the slots from
    // here on.
    int base = 0;
    int frames = 0;
    const Instrument_c* owner = nullptr;
    Synth* synth = nullptr;
    bool ahead = false;
    uint64_t silent = 0;  // slots whose voices end once their pan stages have run
    OwnerRange_t owners[Slots] = {};
    int ownerCount = 0;
    int ownerFirst = 0;
    bool ownerPass = false;
    // The voice pass's voices, their slots, and each owner's sums.
    VoicePass::Voice_t passVoices[Slots];
    int passSlots[Slots] = {};
    float sums[Slots][2][VoicePass::MaxFrames];
};
