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
// the read index (release, after the slot is read). Queued records are never
// moved: removing a queued record cancels it in place (its slot code becomes
// 0) and the consumer steps over cancelled slots, so the consumer always sees
// the queued records in queue order, and never a half-written one.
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

    // Queues a copy of record. True when it was queued or, in mode 1 (and in
    // mode 0 on a full ring), an equal record already is queued. False for a
    // missing ring, a null record, code 0, a full ring or an unknown mode;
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
    // Cancels every queued record equal to record; the others keep their order.
    void remove(const HoldData_c* record);
    // Cancels every queued MIDI note record from the editor (code ToAudio::EditorNote). Safe
    // from any thread; never waits.
    void resetMIDI();

    int getCapacity() const { return capacity; }
    bool isValid() const { return slots != nullptr; }
    // Slots between the read and the write index, cancelled ones included.
    int getQueuedSlots() const;

private:
    struct Slot {
        HoldData_c record;
        // The record's code, or 0 once cancelled. The only part of a queued
        // slot that changes before the consumer takes it.
        std::atomic<uint8_t> code{0};
    };

    bool insertLocked(const HoldData_c& record, tHD_RemoveDouble mode);
    bool anyEqualQueued(const HoldData_c& record, int readIdx, int writeIdx) const;
    void cancelEqual(const HoldData_c& record, int readIdx, int writeIdx);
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
