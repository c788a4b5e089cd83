#pragma once
// A ring of command records carried from one side of the engine to the other
// (editor to audio thread, and back).
//
// Threads: any number of producers and one consumer at a time. Producers are
// serialised among themselves by a small spin lock that the consumer never
// touches, so taking records never waits. A producer that must not wait
// either (the audio thread posting to the editor) uses holdEventRT, which
// gives up instead of waiting while another producer is inserting.
//
// The indexes are atomics: the producer that holds the lock alone moves the
// write index (release, after the slot is written), the consumer alone moves
// the read index (release, after the slot is read). The consumer steps over
// cancelled slots (editor notes a reset neutralised), so it sees the queued
// records in queue order.
//
// Each slot carries a state word (sequence, busy mark, code; code 0 for a
// cancelled or taken slot). Every change of a queued slot is a
// compare-and-swap of that word: the consumer takes a record by swapping its
// code to 0, a reset cancels one the same way, and a producer that rewrites
// queued records first marks them busy. The consumer copies the record
// before its swap, and a swap that fails (the slot changed meanwhile) makes
// it copy again; a busy slot makes it report an empty ring for now rather
// than wait.
//
// Removing queued records (remove, and mode 0) holds the first equal record
// busy, which keeps the consumer from passing it, moves every later record
// up over the equal ones and moves the write index back, as one removal
// from the middle of the queue should: the slots come free at once. So
// mode 0 keeps one slot per distinct record however posts of several
// records interleave, and on a full ring it still finds room for a record
// whose equal is queued.
//
// Nothing here allocates after construction.

#include "Source/Synth/HoldData_c.h"

#include <atomic>
#include <cstdint>

class CmdBuffer_c {
public:
    explicit CmdBuffer_c(int capacity);
    virtual ~CmdBuffer_c();
    CmdBuffer_c(const CmdBuffer_c&) = delete;
    CmdBuffer_c& operator=(const CmdBuffer_c&) = delete;

    // Queues a copy of record. True when it was queued (in mode 0 at the
    // end, every equal record removed) or, in mode 1, an equal record
    // already is queued. False for a missing ring, a null record, code 0, a
    // full ring (in mode 0 only when no equal record is queued) or an
    // unknown mode;
    // then nothing is queued and the caller still owns whatever the record
    // points to. Waits only for other producers.
    bool holdEvent(const HoldData_c* record, tHD_RemoveDouble mode);
    // The same for a producer that must never wait: false, with nothing
    // queued, while another producer is inserting.
    bool holdEventRT(const HoldData_c* record, tHD_RemoveDouble mode);

    // Queues a text record (first word made with HoldData_c::makeText).
    // When it is not queued the text is freed here and the record's first
    // word cleared, so a refused message never leaks. Not for the audio
    // thread (freeing memory).
    bool holdTextEvent(HoldData_c* record, tHD_RemoveDouble mode);

    // Consumer: takes the oldest queued record into out. False when the ring
    // is empty or missing, or out is null.
    bool unholdEvent(HoldData_c* out);

    // True when a record equal to record is queued.
    bool isThere(const HoldData_c* record);
    // Removes every queued record equal to record; the others keep their order.
    void remove(const HoldData_c* record);
    // Cancels every queued MIDI note record from the editor (code ToAudio::EditorNote). Safe
    // from any thread; never waits.
    void resetMIDI();

    int getCapacity() const { return capacity; }
    bool isValid() const { return slots != nullptr; }
    // Slots between the read and the write index, cancelled ones included.
    int getQueuedSlots() const;

private:
    static constexpr int RecordWords = sizeof(HoldData_c) / sizeof(uint64_t);
    static_assert(RecordWords * sizeof(uint64_t) == sizeof(HoldData_c), "a record is whole words");
    // State word: code in bits 0-7 (0: cancelled or taken), busy mark in
    // bit 8, a sequence number above that, raised by every change.
    static constexpr uint32_t CodeMask = 0xFF;
    static constexpr uint32_t BusyBit = 0x100;
    static constexpr uint32_t SequenceStep = 0x200;

    struct Slot {
        std::atomic<uint64_t> words[RecordWords] = {};
        std::atomic<uint32_t> state{0};

        void store(const HoldData_c& record);
        HoldData_c load() const;
    };
    static uint8_t codeOf(uint32_t state) { return static_cast<uint8_t>(state & CodeMask); }
    static uint32_t nextState(uint32_t state, uint8_t code) {
        return ((state & ~(CodeMask | BusyBit)) + SequenceStep) | code;
    }

    bool insertLocked(const HoldData_c& record, tHD_RemoveDouble mode);
    // The queued record in slot (whose state word was state) equals record.
    static bool matches(const Slot& slot, uint32_t state, const HoldData_c& record);
    bool anyEqualQueued(const HoldData_c& record, int readIdx, int writeIdx) const;
    // Marks the oldest queued record equal to record busy; its position, and
    // its state word before the mark in held, or -1 when none is queued.
    int holdFirstEqual(const HoldData_c& record, uint32_t& held);
    // Removes every queued record equal to record, the others keeping their
    // order, and queues append (if any) at the end; false, with nothing
    // changed, when no equal record is queued.
    bool removeEqualLocked(const HoldData_c& record, const HoldData_c* append);
    int next(int i) const { return i + 1 == capacity ? 0 : i + 1; }

    void lockProducers();
    bool tryLockProducers();
    void unlockProducers();

    const int capacity;
    Slot* slots = nullptr;
    alignas(64) std::atomic<int> writeIndex{0};
    alignas(64) std::atomic<int> readIndex{0};
    alignas(64) std::atomic<bool> producerBusy{false};
};
