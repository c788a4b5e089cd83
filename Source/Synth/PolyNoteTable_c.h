#pragma once
// The voice table: which voice of the engine's fixed pool plays which note
// of which instrument, in which state and since when. Voice index and entry
// index are the same number. The table hands out free voices, steals the
// oldest suitable voice when the pool or an instrument's voice limit is
// exhausted, and keeps every instrument's count of voices in use
// (Instrument_c::voiceCount).
//
// Time stamps come from a 32-bit clock that wraps (the engine gives the
// table its count of rendered frames; without one it reads milliseconds);
// "oldest" is decided by the unsigned age (now - stamp), so stamps taken
// before a wrap stay comparable with those taken after it.
//
// Threads: audio thread only, inside the block render. No lock. The walk
// cursor lives in the table, so one walk at a time. Nothing is allocated
// after construction.
//
// Beside the entries the table keeps bit sets of the entries in use, in all
// and for each instrument index below the count given at construction, so
// that finding a free voice and walking one instrument's voices read only
// the entries they hand out.

#include "Source/Synth/Note_c.h"

#include <bit>
#include <cstdint>

class Instrument_c;

enum NoteState_t : int32_t {
    NS_Free = 0,      // no note
    NS_Held = 1,      // note on, key down
    NS_Released = 2,  // note off received, voice sounding out
    NS_Fading = 3,    // quick fade-out ordered
};

struct PolyNoteEntry_t {
    NoteState_t state = NS_Free;
    int32_t instrumentIndex = -1;
    Instrument_c* instrument = nullptr;
    int32_t note = -1;
    int32_t velocity = -1;  // note-on velocity, the note-off velocity after release
    int32_t channel = -1;   // 0..15, 16 = any channel
    uint32_t startTime = 0xFFFFFFFFu;
    uint32_t releaseTime = 0xFFFFFFFFu;
};

class PolyNoteTable_c {
public:
    // A clock reading (frames or milliseconds); user is the pointer given
    // to setClock.
    using Clock_t = uint32_t (*)(void* user);
    // Told when a note of an instrument loses its voice (shut down by a
    // lowered voice limit, or stolen for another note).
    using VanishHandler_t = void (*)(void* user, Instrument_c* instrument, int voice, int note);

    static constexpr int AnyChannel = 16;
    static constexpr int AnyNote = 128;

    // n entries, all free. Without entries (n < 1 or a failed allocation)
    // every operation answers -1, false or null and does nothing. The walks
    // over the voices of instrument indices 0..instruments-1 read bit sets;
    // those of other indices read the entries.
    explicit PolyNoteTable_c(int n, int instruments = 0);
    virtual ~PolyNoteTable_c();
    PolyNoteTable_c(const PolyNoteTable_c&) = delete;
    PolyNoteTable_c& operator=(const PolyNoteTable_c&) = delete;

    // Every entry free with the reset values (the channel is kept); every
    // owning instrument's voice count 0; nothing in use.
    void reset();

    // A voice for a starting note, or -1 when the note gets none. A voice
    // limit below 1 counts as 1. *reused tells whether the voice was taken
    // from a sounding note. The mode flag is not used.
    int noteOn(int instrumentIndex, Instrument_c* instrument, int voiceLimit, NoteC_c note, bool* reused,
               bool mode);
    // The voice noteOn takes for an instrument below its limit: the first
    // free entry; -1 when none is free.
    int firstFree() const;
    // Releases the first held entry of the instrument with the note's number
    // and channel (any channel for 16); its index, or -1.
    int noteOff(int instrumentIndex, NoteC_c note);
    // Marks the entry fading (a free entry stays free) and returns it.
    PolyNoteEntry_t* quickFadeOut(int voice);
    // Frees the entry and returns it.
    PolyNoteEntry_t* unusedNote(int voice);
    // First held or released entry of the instrument with the note (128 any)
    // and channel (16 any); -1 if none.
    int findPolyNoteEntry(int instrumentIndex, int note, int channel);
    bool isActive(int voice, int instrumentIndex, int* note);
    bool isOn(int voice, int* instrumentIndex, int* note);
    void getNote(int voice, NoteC_c* note);
    PolyNoteEntry_t* get(int voice);

    // Walk over one instrument's voices (held, released and fading): loop
    // while the result is 0 or more. -3: nothing in use at all; -2: the walk
    // is over; -1: no walk under way.
    int getFirstActiveNote(int instrumentIndex, int* note);
    int getNextActiveNote(int instrumentIndex, int* note) {
        // A table of one word a set walks an owned set in line: the walk
        // takes a step for every voice of every stretch of a block.
        const int first = cursor + 1;
        if (words == 1 && first > 0 && first < 64 && instrumentIndex >= 0 && instrumentIndex < instrumentSets) {
            const uint64_t bits = sets[1 + instrumentIndex] & (~uint64_t{0} << first);
            if (bits == 0) {
                cursor = -2;
                return -2;
            }
            cursor = std::countr_zero(bits);
            if (note != nullptr)
                *note = entries[cursor].note;
            return cursor;
        }
        if (cursor == -2)
            return -1;
        return scanFrom(cursor + 1, instrumentIndex, note);
    }

    // The one place where an entry's state changes; keeps the counts.
    void switchState(int voice, NoteState_t state, Instrument_c* instrument);
    void setStateNoteOn(int instrumentIndex, Instrument_c* instrument, int voice, NoteC_c note);
    // The stealing order (six passes); -1 when nothing can be stolen.
    int reusePolyNote(int instrumentIndex, int note, int channel);
    // Frees count voices of the instrument, released ones first, oldest
    // first; the index freed last, or -1.
    int shutdownPolyNote(int instrumentIndex, int count);

    void setClock(Clock_t clock, void* user);
    void setVanishHandler(VanishHandler_t handler, void* user);

    int getEntryCount() const { return n; }
    int getInUse() const { return inUse; }

protected:
    // Tells the instrument that one of its notes lost its voice; the default
    // hands it to the vanish handler.
    virtual void noteVanishes(Instrument_c* instrument, int voice, int note);

private:
    static uint32_t systemClock(void* user);
    uint32_t now() const { return clockFn(clockUser); }
    int clampVoice(int voice) const;
    // Whether an entry other than `except` holds a note on the channel.
    bool otherHeldOnChannel(int channel, int except) const;
    void clampCount(Instrument_c* instrument) const;
    // The first entry with the greatest age at time `at` among the entries
    // in the state that match the instrument (unless anyInstrument), note (128 any) and channel (16 any).
    int oldest(NoteState_t state, bool anyInstrument, int instrumentIndex, int note, int channel,
               uint32_t at) const;
    int scanFrom(int first, int instrumentIndex, int* note);
    // The bit sets: `words` words per set, the set of all entries in use
    // first, then one per instrument index.
    uint64_t* ownedSet(int instrumentIndex) const;
    void markInUse(int voice, int instrumentIndex, bool inUseNow);

    int n = 0;
    PolyNoteEntry_t* entries = nullptr;
    uint64_t* sets = nullptr;
    int words = 0;
    int instrumentSets = 0;
    int inUse = 0;
    int cursor = -2;
    Clock_t clockFn = &systemClock;
    void* clockUser = nullptr;
    VanishHandler_t vanish = nullptr;
    void* vanishUser = nullptr;
};
