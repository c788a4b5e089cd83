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

void CmdBuffer_c::Slot::store(const HoldData_c& record) {
    uint64_t w[RecordWords];
    std::memcpy(w, &record, sizeof w);
    for (int i = 0; i < RecordWords; ++i)
        words[i].store(w[i], std::memory_order_relaxed);
}

HoldData_c CmdBuffer_c::Slot::load() const {
    uint64_t w[RecordWords];
    for (int i = 0; i < RecordWords; ++i)
        w[i] = words[i].load(std::memory_order_relaxed);
    HoldData_c record;
    std::memcpy(&record, w, sizeof w);
    return record;
}

CmdBuffer_c::~CmdBuffer_c() {
    if (!slots)
        return;
    // Text records still queued own their text; nobody else will free it.
    for (int i = readIndex.load(std::memory_order_acquire), w = writeIndex.load(std::memory_order_acquire);
         i != w; i = next(i)) {
        if (codeOf(slots[i].state.load(std::memory_order_relaxed)) == ToEditor::Text)
            HoldData_c::freeText(slots[i].load().firstPtr());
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
    int r = readIndex.load(std::memory_order_acquire);

    if (mode == HD_KeepDouble && anyEqualQueued(record, r, w))
        return true;
    if (mode == HD_RemoveDouble) {
        // The newest equal record takes the new values in place when it is
        // the end of the queue already (nothing live after it), or when the
        // ring has no free slot to append to; the older equal ones go.
        bool last = false;
        const int newest = newestEqual(record, r, w, last);
        if (newest >= 0 && (last || next(w) == r) && rewrite(slots[newest], record)) {
            cancelEqual(record, r, newest);
            return true;
        }
        // The consumer may have taken the record meanwhile, freeing slots.
        r = readIndex.load(std::memory_order_acquire);
        if (next(w) == r)
            return false;
        cancelEqual(record, r, w);
    }
    if (next(w) == r)
        return false;

    Slot& slot = slots[w];
    slot.store(record);
    slot.state.store(nextState(slot.state.load(std::memory_order_relaxed), record.code), std::memory_order_release);
    writeIndex.store(next(w), std::memory_order_release);
    return true;
}

bool CmdBuffer_c::anyEqualQueued(const HoldData_c& record, int readIdx, int writeIdx) const {
    bool last = false;
    return newestEqual(record, readIdx, writeIdx, last) >= 0;
}

int CmdBuffer_c::newestEqual(const HoldData_c& record, int readIdx, int writeIdx, bool& last) const {
    int found = -1;
    last = false;
    for (int i = readIdx; i != writeIdx; i = next(i)) {
        const Slot& slot = slots[i];
        const uint8_t code = codeOf(slot.state.load(std::memory_order_acquire));
        if (code == 0)
            continue;
        HoldData_c queued = slot.load();
        queued.code = code;
        last = queued == record;
        if (last)
            found = i;
    }
    return found;
}

bool CmdBuffer_c::rewrite(Slot& slot, const HoldData_c& record) {
    uint32_t state = slot.state.load(std::memory_order_acquire);
    do {
        if (codeOf(state) == 0)
            return false;  // taken (or cancelled) meanwhile
    } while (!slot.state.compare_exchange_weak(state, state | BusyBit, std::memory_order_acq_rel));
    slot.store(record);
    slot.state.store(nextState(state, record.code), std::memory_order_release);
    return true;
}

void CmdBuffer_c::cancel(Slot& slot) {
    uint32_t state = slot.state.load(std::memory_order_acquire);
    while (codeOf(state) != 0 &&
           !slot.state.compare_exchange_weak(state, nextState(state, 0), std::memory_order_acq_rel)) {
    }
}

void CmdBuffer_c::cancelEqual(const HoldData_c& record, int readIdx, int writeIdx) {
    for (int i = readIdx; i != writeIdx; i = next(i)) {
        Slot& slot = slots[i];
        const uint8_t code = codeOf(slot.state.load(std::memory_order_acquire));
        if (code == 0)
            continue;
        HoldData_c queued = slot.load();
        queued.code = code;
        if (queued == record)
            cancel(slot);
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
        Slot& slot = slots[r];
        uint32_t state = slot.state.load(std::memory_order_acquire);
        if (state & BusyBit)
            return false;  // being rewritten: taken on the next call
        const uint8_t code = codeOf(state);
        if (code != 0) {
            HoldData_c taken = slot.load();
            std::atomic_thread_fence(std::memory_order_acquire);
            // The copy holds only when the slot did not change meanwhile.
            if (!slot.state.compare_exchange_strong(state, nextState(state, 0), std::memory_order_acq_rel))
                continue;
            readIndex.store(next(r), std::memory_order_release);
            taken.code = code;
            *out = taken;
            return true;
        }
        // A cancelled record: step over it.
        r = next(r);
        readIndex.store(r, std::memory_order_release);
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
    // Only the slot states are touched, each with compare-and-swap, so this
    // needs no lock: a slot refilled meanwhile holds a record queued while
    // the reset ran, and cancelling a note of that moment is as right as not.
    const int w = writeIndex.load(std::memory_order_acquire);
    for (int i = readIndex.load(std::memory_order_acquire); i != w; i = next(i)) {
        Slot& slot = slots[i];
        uint32_t state = slot.state.load(std::memory_order_acquire);
        while (codeOf(state) == ToAudio::EditorNote && !(state & BusyBit) &&
               !slot.state.compare_exchange_weak(state, nextState(state, 0), std::memory_order_acq_rel)) {
        }
    }
}
