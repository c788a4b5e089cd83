#pragma once
// One note event of a groove: its time in ticks of 960 per quarter note,
// its place in audio frames at the current tempo, and the note message
// without its channel in the status byte. A table of them is what the
// groove player reads from a MIDI file and plays.

#include "base/BlockPool.h"

#include <cstddef>
#include <cstdint>

class MIDIEvent_c {
public:
    // Status types kept in the table (the channel is held apart).
    static constexpr uint8_t NoteOffType = 0x80;
    static constexpr uint8_t NoteOnType = 0x90;

    MIDIEvent_c() = default;
    virtual ~MIDIEvent_c() = default;
    MIDIEvent_c(const MIDIEvent_c&) = default;
    MIDIEvent_c& operator=(const MIDIEvent_c&) = default;

    // Unset: time and frame -1, the four bytes 0.
    virtual void init() {
        time = -1;
        frame = -1;
        status = channel = data1 = data2 = loadedNote = 0;
    }
    virtual void store(int time_, uint8_t status_, uint8_t channel_, uint8_t data1_, uint8_t data2_) {
        time = time_;
        status = status_;
        channel = channel_;
        data1 = data1_;
        data2 = data2_;
        loadedNote = data1_;
    }
    // Time and bytes of another event, and the note it was loaded with; the
    // frame stays.
    virtual void store(const MIDIEvent_c& other) {
        store(other.time, other.status, other.channel, other.data1, other.data2);
        loadedNote = other.loadedNote;
    }

    bool isNoteOff() const { return status == NoteOffType; }
    bool isNoteOn() const { return status == NoteOnType; }

    int time = -1;
    int frame = -1;
    uint8_t status = 0;
    uint8_t channel = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    // The note number as the event was stored; a note substitution
    // (MIDIPlayer_c::map) changes data1 only.
    uint8_t loadedNote = 0;
};

// A full table of note events, ordered by time. Every player keeps two for
// its engine's life: they come from the pool of construction blocks, so
// their first touch costs no page fault per 4 KiB.
struct MIDIEventTable_c {
    static constexpr int MaxEvents = 4096;

    static void* operator new(std::size_t bytes) { return Kel::allocatePooledBlock(bytes); }
    static void operator delete(void* table, std::size_t bytes) noexcept { Kel::freePooledBlock(table, bytes); }

    MIDIEvent_c events[MaxEvents];
    int count = 0;
};
