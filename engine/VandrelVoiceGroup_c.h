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
// Threads: create runs before the engine renders; everything else on the
// audio thread, with nothing allocated or locked.

#include "Source/Synth/InBuffer2_c.h"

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
        return &slot;
    }
    InBuffer2_c& filterInput(const Slot_t& slot) { return filBuf[&slot - slots]; }
    InBuffer2_c& panInput(const Slot_t& slot) { return panBuf[&slot - slots]; }

    // Renders what the slots hold (filters, hum stages, pan stages), ends
    // the voices whose filters fell silent and empties the group.
    void flush();
    // Flushes and closes the group.
    void close();

private:
    InBuffer2_c filBuf[Slots];
    InBuffer2_c panBuf[Slots];
    Slot_t slots[Slots];
    int count = 0;
    int frames = 0;
    const Instrument_c* owner = nullptr;
    Synth* synth = nullptr;
};
