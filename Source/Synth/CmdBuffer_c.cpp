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
    if (mode == HD_KeepDouble && anyEqualQueued(record, readIndex.load(std::memory_order_acquire),
                                                writeIndex.load(std::memory_order_relaxed)))
        return true;
    // Mode 0 with an equal record queued: the equal ones go and the new one
    // goes to the end in the same pass, so it always finds room.
    if (mode == HD_RemoveDouble && removeEqualLocked(record, &record))
        return true;

    const int w = writeIndex.load(std::memory_order_relaxed);
    if (next(w) == readIndex.load(std::memory_order_acquire))
        return false;
    Slot& slot = slots[w];
    slot.store(record);
    slot.state.store(nextState(slot.state.load(std::memory_order_relaxed), record.code), std::memory_order_release);
    writeIndex.store(next(w), std::memory_order_release);
    return true;
}

bool CmdBuffer_c::matches(const Slot& slot, uint32_t state, const HoldData_c& record) {
    HoldData_c queued = slot.load();
    queued.code = codeOf(state);
    return queued == record;
}

bool CmdBuffer_c::anyEqualQueued(const HoldData_c& record, int readIdx, int writeIdx) const {
    for (int i = readIdx; i != writeIdx; i = next(i)) {
        const uint32_t state = slots[i].state.load(std::memory_order_acquire);
        if (codeOf(state) != 0 && matches(slots[i], state, record))
            return true;
    }
    return false;
}

int CmdBuffer_c::holdFirstEqual(const HoldData_c& record, uint32_t& held) {
    const int w = writeIndex.load(std::memory_order_relaxed);
    for (;;) {
        int found = -1;
        uint32_t state = 0;
        for (int i = readIndex.load(std::memory_order_acquire); i != w && found < 0; i = next(i)) {
            state = slots[i].state.load(std::memory_order_acquire);
            if (codeOf(state) != 0 && matches(slots[i], state, record))
                found = i;
        }
        if (found < 0)
            return -1;
        // Fails when the consumer took the record (or a reset cancelled
        // it) since we looked: look again.
        if (slots[found].state.compare_exchange_strong(state, state | BusyBit, std::memory_order_acq_rel)) {
            held = state;
            return found;
        }
    }
}

bool CmdBuffer_c::removeEqualLocked(const HoldData_c& record, const HoldData_c* append) {
    // The first equal record is marked busy: the consumer stops there (it
    // reports an empty ring while a busy slot is next) and cannot reach any
    // slot after it, so those can be rewritten freely, except that a reset
    // may cancel an editor note among them: each live one is marked busy
    // too before it is read.
    uint32_t firstState = 0;
    const int first = holdFirstEqual(record, firstState);
    if (first < 0)
        return false;
    const int w = writeIndex.load(std::memory_order_relaxed);

    // Every record after the first equal one moves up over the equal ones
    // (and over cancelled slots); fill is the next slot to write, always
    // behind the slot being read, since the first equal one is dropped.
    int fill = first;
    uint32_t fillState = firstState;
    auto put = [&](const HoldData_c& r, uint8_t code) {
        Slot& slot = slots[fill];
        slot.store(r);
        // Still busy: every slot written here is released at the end.
        slot.state.store(nextState(fillState, code) | BusyBit, std::memory_order_relaxed);
        fill = next(fill);
        if (fill != w)
            fillState = slots[fill].state.load(std::memory_order_relaxed);
    };
    for (int i = next(first); i != w; i = next(i)) {
        Slot& slot = slots[i];
        uint32_t state = slot.state.load(std::memory_order_acquire);
        while (codeOf(state) != 0 && !(state & BusyBit) &&
               !slot.state.compare_exchange_weak(state, state | BusyBit, std::memory_order_acq_rel)) {
        }
        const uint8_t code = codeOf(state);
        if (code == 0 || matches(slot, state, record))
            continue;  // dropped: rewritten by a later record or left free
        HoldData_c kept = slot.load();
        kept.code = code;
        put(kept, code);
    }
    if (append != nullptr)
        put(*append, append->code);

    // The slots left over are free again and the queue ends at fill, but
    // only when fill moved: a consumer that read the write index before it
    // went back may look at the first equal slot, which must then hold a
    // record. Otherwise the slots stay queued as cancelled ones, which the
    // consumer steps over.
    for (int i = fill; i != w; i = next(i)) {
        const uint32_t state = slots[i].state.load(std::memory_order_relaxed);
        slots[i].state.store(nextState(state, 0) | (i == first ? BusyBit : 0), std::memory_order_relaxed);
    }
    if (fill != first)
        writeIndex.store(fill, std::memory_order_release);
    // Released back to front, the first equal slot last: once the consumer
    // sees it, everything after it is in place.
    for (int i = fill == first ? w : fill; i != first;) {
        i = i == 0 ? capacity - 1 : i - 1;
        Slot& slot = slots[i];
        slot.state.store(slot.state.load(std::memory_order_relaxed) & ~BusyBit, std::memory_order_release);
    }
    return true;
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
    removeEqualLocked(*record, nullptr);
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
