#include "Source/Synth/CmdBuffer_c.h"

#include <cstring>
#include <new>
#include <thread>

char* HoldData_c::makeText(const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void HoldData_c::freeText(void* text) {
    delete[] static_cast<char*>(text);
}

CmdBuffer_c::CmdBuffer_c(int capacity) : capacity(capacity > 1 ? capacity : 0) {
    if (this->capacity > 0)
        slots = new (std::nothrow) Slot[static_cast<size_t>(this->capacity)];
}

CmdBuffer_c::~CmdBuffer_c() {
    if (!slots)
        return;
    // Text records still queued own their text; nobody else will free it.
    for (int i = readIndex.load(std::memory_order_acquire), w = writeIndex.load(std::memory_order_acquire);
         i != w; i = next(i)) {
        if (slots[i].code.load(std::memory_order_relaxed) == ToEditor::Text)
            HoldData_c::freeText(slots[i].record.firstPtr());
    }
    delete[] slots;
}

void CmdBuffer_c::lockProducers() {
    while (producerBusy.exchange(true, std::memory_order_acquire)) {
        while (producerBusy.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
}

bool CmdBuffer_c::tryLockProducers() {
    return !producerBusy.exchange(true, std::memory_order_acquire);
}

void CmdBuffer_c::unlockProducers() {
    producerBusy.store(false, std::memory_order_release);
}

int CmdBuffer_c::getQueuedSlots() const {
    if (!slots)
        return 0;
    const int r = readIndex.load(std::memory_order_acquire);
    const int w = writeIndex.load(std::memory_order_acquire);
    return w >= r ? w - r : w + capacity - r;
}

bool CmdBuffer_c::holdEvent(const HoldData_c* record, tHD_RemoveDouble mode) {
    if (!slots || !record || record->code == 0)
        return false;
    lockProducers();
    const bool queued = insertLocked(*record, mode);
    unlockProducers();
    return queued;
}

bool CmdBuffer_c::holdEventRT(const HoldData_c* record, tHD_RemoveDouble mode) {
    if (!slots || !record || record->code == 0)
        return false;
    if (!tryLockProducers())
        return false;
    const bool queued = insertLocked(*record, mode);
    unlockProducers();
    return queued;
}

bool CmdBuffer_c::holdTextEvent(HoldData_c* record, tHD_RemoveDouble mode) {
    if (!record)
        return false;
    if (holdEvent(record, mode))
        return true;
    HoldData_c::freeText(record->firstPtr());
    record->first = 0;
    return false;
}

// With the producer lock held: the write index is ours alone; the read index
// only moves forward, so slots outside [read, write) stay free while we look.
bool CmdBuffer_c::insertLocked(const HoldData_c& record, tHD_RemoveDouble mode) {
    if (mode != HD_RemoveDouble && mode != HD_KeepDouble && mode != HD_Append)
        return false;
    const int w = writeIndex.load(std::memory_order_relaxed);
    const int r = readIndex.load(std::memory_order_acquire);
    const bool full = next(w) == r;

    if (mode == HD_KeepDouble && anyEqualQueued(record, r, w))
        return true;
    if (mode == HD_RemoveDouble) {
        // A cancelled slot is only free once the consumer has passed it, so
        // on a full ring the old equal record stays where it is rather than
        // both being lost.
        if (full)
            return anyEqualQueued(record, r, w);
        cancelEqual(record, r, w);
    }
    if (full)
        return false;

    Slot& slot = slots[w];
    slot.record = record;
    slot.code.store(record.code, std::memory_order_relaxed);
    writeIndex.store(next(w), std::memory_order_release);
    return true;
}

bool CmdBuffer_c::anyEqualQueued(const HoldData_c& record, int readIdx, int writeIdx) const {
    for (int i = readIdx; i != writeIdx; i = next(i)) {
        const Slot& slot = slots[i];
        const uint8_t code = slot.code.load(std::memory_order_acquire);
        if (code == 0)
            continue;
        HoldData_c queued = slot.record;
        queued.code = code;
        if (queued == record)
            return true;
    }
    return false;
}

void CmdBuffer_c::cancelEqual(const HoldData_c& record, int readIdx, int writeIdx) {
    for (int i = readIdx; i != writeIdx; i = next(i)) {
        Slot& slot = slots[i];
        uint8_t code = slot.code.load(std::memory_order_acquire);
        if (code == 0)
            continue;
        HoldData_c queued = slot.record;
        queued.code = code;
        if (queued == record)
            slot.code.compare_exchange_strong(code, 0, std::memory_order_acq_rel);
    }
}

bool CmdBuffer_c::unholdEvent(HoldData_c* out) {
    if (!slots || !out)
        return false;
    int r = readIndex.load(std::memory_order_relaxed);
    for (;;) {
        const int w = writeIndex.load(std::memory_order_acquire);
        if (r == w)
            return false;
        const Slot& slot = slots[r];
        HoldData_c taken = slot.record;
        const uint8_t code = slot.code.load(std::memory_order_acquire);
        r = next(r);
        readIndex.store(r, std::memory_order_release);
        if (code != 0) {
            taken.code = code;
            *out = taken;
            return true;
        }
        // A cancelled record: step over it.
    }
}

bool CmdBuffer_c::isThere(const HoldData_c* record) {
    if (!slots || !record)
        return false;
    lockProducers();
    const bool found = anyEqualQueued(*record, readIndex.load(std::memory_order_acquire),
                                      writeIndex.load(std::memory_order_relaxed));
    unlockProducers();
    return found;
}

void CmdBuffer_c::remove(const HoldData_c* record) {
    if (!slots || !record)
        return;
    lockProducers();
    cancelEqual(*record, readIndex.load(std::memory_order_acquire),
                writeIndex.load(std::memory_order_relaxed));
    unlockProducers();
}

void CmdBuffer_c::resetMIDI() {
    if (!slots)
        return;
    // Only the slot codes are touched, each with one atomic exchange, so this
    // needs no lock: a slot refilled meanwhile holds a record queued while
    // the reset ran, and cancelling a note of that moment is as right as not.
    const int w = writeIndex.load(std::memory_order_acquire);
    for (int i = readIndex.load(std::memory_order_acquire); i != w; i = next(i)) {
        uint8_t code = ToAudio::EditorNote;
        slots[i].code.compare_exchange_strong(code, 0, std::memory_order_acq_rel);
    }
}
