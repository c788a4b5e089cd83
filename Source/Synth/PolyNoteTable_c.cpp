/*
 * Implements the voice table: one array of entries plus a block of 64-bit words holding the set of
 * all entries in use, followed by one set per instrument index. Every state change goes through
 * switchState, which keeps inUse, each owner's voiceCount and the bit sets in step. noteOn first
 * trims an instrument over its limit with shutdownPolyNote, then takes a voice from firstFree or
 * steals one with reusePolyNote, and records it with setStateNoteOn. The walk functions keep their
 * position in the cursor field, and every time stamp is taken through now().
 */
#include "Source/Synth/PolyNoteTable_c.h"

#include "Source/Synth/Instrument_c.h"
#include "base/OsLib_c.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {
// One bit per entry in each 64-bit word of a set.
constexpr int BitsPerWord = 64;
}

// n stays 0 unless both allocations succeed, so a failed table answers every call as empty.
// Example: count 100 and instruments 3 give setWords 2 and 2 * 4 = 8 words in all.
PolyNoteTable_c::PolyNoteTable_c(int count, int instruments) {
    if (count < 1)
        return;
    entries = new (std::nothrow) PolyNoteEntry_t[static_cast<size_t>(count)];
    if (entries == nullptr)
        return;
    const int setWords = (count + BitsPerWord - 1) / BitsPerWord;
    // The trailing () zero-fills the words, so every entry starts out of use; a negative
    // instrument count gets no owned sets.
    sets = new (std::nothrow) uint64_t[static_cast<size_t>(setWords) * (1 + std::max(instruments, 0))]();
    if (sets == nullptr) {
        delete[] entries;
        entries = nullptr;
        return;
    }
    n = count;
    words = setWords;
    instrumentSets = std::max(instruments, 0);
}

PolyNoteTable_c::~PolyNoteTable_c() {
    delete[] entries;
    delete[] sets;
}

// Set 0 is the set of all entries in use, so instrument i starts at words * (1 + i); with words 2,
// index 1 starts at word 4.
uint64_t* PolyNoteTable_c::ownedSet(int instrumentIndex) const {
    if (instrumentIndex < 0 || instrumentIndex >= instrumentSets)
        return nullptr;
    return sets + static_cast<size_t>(words) * (1 + static_cast<size_t>(instrumentIndex));
}

// Voice 70 maps to word 1, bit 6. The voice is not checked, so callers must pass 0..n-1. The owned
// set is touched only when the index has one.
void PolyNoteTable_c::markInUse(int voice, int instrumentIndex, bool inUseNow) {
    const uint64_t bit = uint64_t{1} << (voice % BitsPerWord);
    const int word = voice / BitsPerWord;
    uint64_t* owned = ownedSet(instrumentIndex);
    if (inUseNow) {
        sets[word] |= bit;
        if (owned != nullptr)
            owned[word] |= bit;
    } else {
        sets[word] &= ~bit;
        if (owned != nullptr)
            owned[word] &= ~bit;
    }
}

uint32_t PolyNoteTable_c::systemClock(void*) {
    // The low 32 bits: the reading wraps like a 32-bit millisecond counter.
    return static_cast<uint32_t>(OsLib_c::getMilliseconds());
}

// A null clock brings back the millisecond clock and drops the user pointer.
void PolyNoteTable_c::setClock(Clock_t clock, void* user) {
    clockFn = clock != nullptr ? clock : &systemClock;
    clockUser = clock != nullptr ? user : nullptr;
}

void PolyNoteTable_c::setVanishHandler(VanishHandler_t handler, void* user) {
    vanish = handler;
    vanishUser = user;
}

void PolyNoteTable_c::noteVanishes(Instrument_c* instrument, int voice, int note) {
    if (vanish != nullptr)
        vanish(vanishUser, instrument, voice, note);
}

// Maps -5 to 0 and n + 3 to n - 1; callers check n == 0 first, or this would give -1.
int PolyNoteTable_c::clampVoice(int voice) const {
    if (voice < 0)
        return 0;
    return voice >= n ? n - 1 : voice;
}

// Keeps the instrument's voiceCount within 0..n after a transition.
void PolyNoteTable_c::clampCount(Instrument_c* instrument) const {
    if (instrument == nullptr)
        return;
    if (instrument->voiceCount < 0)
        instrument->voiceCount = 0;
    if (instrument->voiceCount > n)
        instrument->voiceCount = n;
}

// The channel is left as it was. A cursor of -2 makes getNextActiveNote answer -1 until a new walk
// starts.
void PolyNoteTable_c::reset() {
    for (int i = 0; i < n; ++i) {
        PolyNoteEntry_t& e = entries[i];
        if (e.instrument != nullptr)
            e.instrument->voiceCount = 0;
        e.state = NS_Free;
        e.instrumentIndex = -1;
        e.instrument = nullptr;
        e.note = -1;
        e.velocity = -1;
        e.startTime = 0xFFFFFFFFu;
        e.releaseTime = 0xFFFFFFFFu;
    }
    std::fill(sets, sets + static_cast<size_t>(words) * (1 + static_cast<size_t>(instrumentSets)), uint64_t{0});
    inUse = 0;
    cursor = -2;
}

// A channel of 16 (AnyChannel) matches a held entry on any channel.
bool PolyNoteTable_c::otherHeldOnChannel(int channel, int except) const {
    for (int i = 0; i < n; ++i)
        if (i != except && entries[i].state == NS_Held && (channel == AnyChannel || entries[i].channel == channel))
            return true;
    return false;
}

// Counts move only on these transitions: free to held adds one to inUse and to the new owner;
// held, released or fading to held moves one from the old owner to the new one; any used state to
// free removes one. Released and fading leave the counts alone. The instrument argument matters
// only for NS_Held; e.instrument is not changed here, which is why setStateNoteOn assigns it
// afterwards.
void PolyNoteTable_c::switchState(int voice, NoteState_t state, Instrument_c* instrument) {
    if (n == 0 || voice < 0 || voice >= n)
        return;
    PolyNoteEntry_t& e = entries[voice];
    const NoteState_t from = e.state;
    Instrument_c* counted = e.instrument;

    if (state == NS_Held) {
        if (instrument == nullptr)
            return;
        counted = instrument;
        if (from == NS_Free) {
            const bool first = !otherHeldOnChannel(e.channel, voice);
            ++inUse;
            ++instrument->voiceCount;
            instrument->setFirstActive(e.channel, first);
        } else if (from == NS_Held) {
            if (e.instrument != nullptr)
                --e.instrument->voiceCount;
            ++instrument->voiceCount;
            if (instrument != e.instrument)
                instrument->setFirstActive(e.channel, !otherHeldOnChannel(e.channel, voice));
        } else {  // released or fading, taken again
            if (e.instrument != nullptr)
                --e.instrument->voiceCount;
            ++instrument->voiceCount;
            instrument->setFirstActive(e.channel, !otherHeldOnChannel(e.channel, voice));
        }
    } else if (state == NS_Free) {
        if (from != NS_Free) {
            --inUse;
            if (e.instrument != nullptr)
                --e.instrument->voiceCount;
        }
    } else if (from == NS_Free) {
        // Releasing or fading a free entry would leave it outside the in-use
        // count while it is no longer free: it stays free.
        return;
    }
    // Bits change only when the free boundary is crossed: free to held sets them, released to free
    // clears them, held to fading leaves them. e.instrumentIndex selects which owned set is
    // touched.
    if ((from == NS_Free) != (state == NS_Free))
        markInUse(voice, e.instrumentIndex, state != NS_Free);
    e.state = state;
    if (inUse < 0)
        inUse = 0;
    // counted is the new owner for NS_Held and the entry's existing owner otherwise.
    clampCount(counted);
}

// The first-active flag is cleared before switchState may set it again. The channel is written
// first so that otherHeldOnChannel checks the new note's channel.
void PolyNoteTable_c::setStateNoteOn(int instrumentIndex, Instrument_c* instrument, int voice, NoteC_c note) {
    if (n == 0 || instrument == nullptr || voice < 0 || voice >= n)
        return;
    instrument->setFirstActive(note.channel, false);
    PolyNoteEntry_t& e = entries[voice];
    // A voice taken from another instrument's note changes hands.
    if (e.state != NS_Free)
        markInUse(voice, e.instrumentIndex, false);
    e.instrumentIndex = instrumentIndex;
    e.note = note.key;
    e.velocity = note.velocity;
    e.channel = note.channel;
    e.startTime = now();
    // switchState still sees the entry's former owner, whose count it lowers.
    switchState(voice, NS_Held, instrument);
    // Sets the new index's bit even when switchState already did so for a free entry; this repeat
    // is what covers an entry taken from a used state.
    markInUse(voice, instrumentIndex, true);
    e.instrument = instrument;
}

// Ages use unsigned subtraction: a stamp of 0xFFFFFFF0 read at 0x10 gives an age of 32, not a huge
// negative one.
int PolyNoteTable_c::oldest(NoteState_t state, bool anyInstrument, int instrumentIndex, int note, int channel,
                            uint32_t at) const {
    int best = -1;
    uint32_t bestAge = 0;
    for (int i = 0; i < n; ++i) {
        const PolyNoteEntry_t& e = entries[i];
        if (e.state != state)
            continue;
        if (!anyInstrument && e.instrumentIndex != instrumentIndex)
            continue;
        if (note != AnyNote && e.note != note)
            continue;
        if (channel != AnyChannel && e.channel != channel)
            continue;
        const uint32_t stamp = state == NS_Released ? e.releaseTime : e.startTime;
        const uint32_t age = at - stamp;  // unsigned: right across a clock wrap
        if (best < 0 || age > bestAge) {
            best = i;
            bestAge = age;
        }
    }
    return best;
}

// Only held and released entries can be chosen; fading and free ones never are.
int PolyNoteTable_c::reusePolyNote(int instrumentIndex, int note, int channel) {
    if (n == 0)
        return -1;
    const uint32_t at = now();
    // The voice to take, in order of preference: the oldest released note
    // of this instrument on this key and channel, then on any key of the
    // channel; the same among its held notes; then the oldest released
    // note of any instrument, then the oldest held one. One pass finds the
    // oldest of every kind; among equal ages the first entry wins.
    enum Kind { ReleasedKey, ReleasedChannel, HeldKey, HeldChannel, ReleasedAny, HeldAny, Kinds };
    struct Oldest {
        int entry = -1;
        uint32_t age = 0;
        void offer(int i, uint32_t a) {
            if (entry < 0 || a > age) {
                entry = i;
                age = a;
            }
        }
    } best[Kinds];
    for (int i = 0; i < n; ++i) {
        const PolyNoteEntry_t& e = entries[i];
        const bool released = e.state == NS_Released;
        if (!released && e.state != NS_Held)
            continue;
        const uint32_t age = at - (released ? e.releaseTime : e.startTime);  // unsigned: right across a clock wrap
        best[released ? ReleasedAny : HeldAny].offer(i, age);
        if (e.instrumentIndex != instrumentIndex || (channel != AnyChannel && e.channel != channel))
            continue;
        best[released ? ReleasedChannel : HeldChannel].offer(i, age);
        if (note == AnyNote || e.note == note)
            best[released ? ReleasedKey : HeldKey].offer(i, age);
    }
    // The array is in enum order, which is the order of preference, so the first kind that found
    // an entry wins.
    for (const Oldest& kind : best)
        if (kind.entry >= 0)
            return kind.entry;
    return -1;
}

// The clock is read again on each round. Fading entries are never picked, and switchState lowers
// the owner's voiceCount each time.
int PolyNoteTable_c::shutdownPolyNote(int instrumentIndex, int count) {
    if (n == 0 || count < 1)
        return -1;
    int last = -1;
    for (int k = 0; k < count; ++k) {
        const uint32_t at = now();
        last = oldest(NS_Released, false, instrumentIndex, AnyNote, AnyChannel, at);
        if (last < 0)
            last = oldest(NS_Held, false, instrumentIndex, AnyNote, AnyChannel, at);
        if (last < 0)
            break;
        switchState(last, NS_Free, entries[last].instrument);
    }
    return last;
}

// Bits past n in the last word are never set, so they read as free here. With n = 100, when
// entries 0..99 are all in use, word 1 yields bit 36, i = 100, and the answer is -1.
int PolyNoteTable_c::firstFree() const {
    if (inUse >= n)
        return -1;
    for (int w = 0; w < words; ++w)
        if (const uint64_t free = ~sets[w]; free != 0) {
            const int i = w * BitsPerWord + std::countr_zero(free);
            return i < n ? i : -1;
        }
    return -1;
}

// Example: with a limit of 4 and voiceCount 6, two voices are shut down before a voice is chosen.
int PolyNoteTable_c::noteOn(int instrumentIndex, Instrument_c* instrument, int voiceLimit, NoteC_c note,
                            bool* reused, bool) {
    if (n == 0 || instrument == nullptr)
        return -1;
    bool reusedHere = true;
    // A voice limit of 0 or less counts as 1.
    const int limit = voiceLimit < 1 ? 1 : voiceLimit;

    // A lowered limit: free the surplus, telling the instrument of each note
    // that lost its voice.
    for (int surplus = instrument->voiceCount - limit; surplus > 0; --surplus) {
        const int freed = shutdownPolyNote(instrumentIndex, 1);
        if (freed < 0)
            break;
        // switchState does not clear the entry's fields, so its note still names the note that
        // lost the voice.
        noteVanishes(instrument, freed, entries[freed].note);
    }

    int voice = -1;
    // Takes a free voice only below both limits. If firstFree fails, the code below switches to
    // stealing and sets reusedHere back to true.
    if (instrument->voiceCount < limit && inUse < n) {
        voice = firstFree();
        reusedHere = false;
    }
    if (voice < 0) {
        reusedHere = true;
        voice = reusePolyNote(instrumentIndex, note.key, note.channel);
        // The note that loses its voice belongs to the entry's owner, which
        // is another instrument when the voice was stolen from one.
        if (voice >= 0)
            noteVanishes(entries[voice].instrument, voice, entries[voice].note);
    }
    if (reused != nullptr)
        *reused = reusedHere;
    if (voice < 0)
        return -1;
    setStateNoteOn(instrumentIndex, instrument, voice, note);
    return voice;
}

// Matches the first held entry in index order, not the oldest. Released and fading entries are
// skipped.
int PolyNoteTable_c::noteOff(int instrumentIndex, NoteC_c note) {
    for (int i = 0; i < n; ++i) {
        PolyNoteEntry_t& e = entries[i];
        if (e.state != NS_Held || e.instrumentIndex != instrumentIndex || e.note != note.key)
            continue;
        if (note.channel != AnyChannel && e.channel != note.channel)
            continue;
        // The release stamp is set before the state changes, so oldest and reusePolyNote age
        // released entries from this moment.
        e.releaseTime = now();
        e.velocity = note.velocity;
        switchState(i, NS_Released, e.instrument);
        return i;
    }
    return -1;
}

// The voice is clamped, so an index out of range fades the first or last entry instead.
PolyNoteEntry_t* PolyNoteTable_c::quickFadeOut(int voice) {
    if (n == 0)
        return nullptr;
    voice = clampVoice(voice);
    switchState(voice, NS_Fading, entries[voice].instrument);
    return &entries[voice];
}

// The entry's note and other fields are kept; a freed entry with a note other than -1 does not end
// the linear walk in scanFrom.
PolyNoteEntry_t* PolyNoteTable_c::unusedNote(int voice) {
    if (n == 0)
        return nullptr;
    voice = clampVoice(voice);
    switchState(voice, NS_Free, entries[voice].instrument);
    return &entries[voice];
}

// Fading entries are not found.
int PolyNoteTable_c::findPolyNoteEntry(int instrumentIndex, int note, int channel) {
    for (int i = 0; i < n; ++i) {
        const PolyNoteEntry_t& e = entries[i];
        if (e.state != NS_Held && e.state != NS_Released)
            continue;
        if (e.instrumentIndex != instrumentIndex)
            continue;
        if (note != AnyNote && e.note != note)
            continue;
        if (channel != AnyChannel && e.channel != channel)
            continue;
        return i;
    }
    return -1;
}

// Fading counts as active here; only free entries and entries of other instruments give false.
bool PolyNoteTable_c::isActive(int voice, int instrumentIndex, int* note) {
    if (n == 0)
        return false;
    const PolyNoteEntry_t& e = entries[clampVoice(voice)];
    if (e.state == NS_Free || e.instrumentIndex != instrumentIndex)
        return false;
    if (note != nullptr)
        *note = e.note;
    return true;
}

// The outputs are set to -1 first, so callers also read -1 when the answer is false.
bool PolyNoteTable_c::isOn(int voice, int* instrumentIndex, int* note) {
    if (instrumentIndex != nullptr)
        *instrumentIndex = -1;
    if (note != nullptr)
        *note = -1;
    if (n == 0)
        return false;
    const PolyNoteEntry_t& e = entries[clampVoice(voice)];
    if (e.state != NS_Held)
        return false;
    if (instrumentIndex != nullptr)
        *instrumentIndex = e.instrumentIndex;
    if (note != nullptr)
        *note = e.note;
    return true;
}

// Unlike the other lookups this one does not clamp: an index out of range leaves *note untouched.
void PolyNoteTable_c::getNote(int voice, NoteC_c* note) {
    if (note == nullptr || voice < 0 || voice >= n)
        return;
    const PolyNoteEntry_t& e = entries[voice];
    note->key = e.note;
    note->velocity = e.velocity;
    note->channel = e.channel;
}

PolyNoteEntry_t* PolyNoteTable_c::get(int voice) {
    if (n == 0)
        return nullptr;
    return &entries[clampVoice(voice)];
}

// Indices with an owned set read bits; the first word is masked below `first`, so first = 70 keeps
// bits 6 and up of word 1. The cursor records each hit so that the next step resumes at cursor +
// 1.
int PolyNoteTable_c::scanFrom(int first, int instrumentIndex, int* note) {
    if (const uint64_t* owned = ownedSet(instrumentIndex)) {
        for (int w = first / BitsPerWord; w < words; ++w) {
            uint64_t bits = owned[w];
            if (w == first / BitsPerWord)
                bits &= ~uint64_t{0} << (first % BitsPerWord);
            if (bits == 0)
                continue;
            const int i = w * BitsPerWord + std::countr_zero(bits);
            cursor = i;
            if (note != nullptr)
                *note = entries[i].note;
            return i;
        }
        cursor = -2;
        return -2;
    }
    for (int i = first; i < n; ++i) {
        const PolyNoteEntry_t& e = entries[i];
        // Entries are handed out in index order after a reset, so a free
        // entry that never held a note marks the end of the used ones.
        if (e.state == NS_Free && e.note == -1)
            break;
        if (e.state != NS_Free && e.instrumentIndex == instrumentIndex) {
            cursor = i;
            if (note != nullptr)
                *note = e.note;
            return i;
        }
    }
    cursor = -2;
    return -2;
}

// Answers -3 at once when nothing is in use. *note is -1 when the walk finds nothing.
int PolyNoteTable_c::getFirstActiveNote(int instrumentIndex, int* note) {
    if (n == 0 || inUse == 0)
        return -3;
    cursor = 0;
    if (note != nullptr)
        *note = -1;
    return scanFrom(0, instrumentIndex, note);
}

