/*
 * Holds one unit's audio for a block in up to eight float slots: channel slots 0, 2, 4, 5, 6, 7
 * and the auxiliary slots 1 and 3. The buffer owns its slots, or in host-feed mode owns only the
 * auxiliaries and points the channel slots at host memory through setBufPtr. Each block starts
 * with prepCycle, which clears only what the previous block wrote, up to that block's length.
 * Writers open a write with wantWriteMono, wantWriteStereo or wantWrite51 and close it with the
 * matching done call. The mono, stereo and six flags record the layout written so far, widening
 * when a wider write arrives; readers, renderOut and mix follow that layout from the offset moved
 * by incOffs.
 */
#include "Source/Synth/InBuffer2_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Channels 0 to 5 map to slots 0, 2, 4, 5, 6 and 7, leaving slots 1 and 3 as auxiliary space for
// narrower writes into wider content.
constexpr int ChannelSlots[InBuffer2_c::MaxChannels] = {0, 2, 4, 5, 6, 7};
// Clears up to this many frames take a plain loop.
constexpr int ShortClear = 8;

// Slots a buffer of that width spans: mono uses slot 0 only, stereo slots 0 to 2 including the
// mono auxiliary, and wider buffers two more than their channels, so six channels reach slot 7.
int slotCountFor(int channels) {
    if (channels <= 1)
        return 1;
    if (channels == 2)
        return 3;
    return channels + 2;
}

void addInto(float* d, const float* s, int n) {
    for (int i = 0; i < n; ++i)
        d[i] += s[i];
}

void copyInto(float* d, const float* s, int n) {
    if (n > 0)
        std::memmove(d, s, static_cast<size_t>(n) * sizeof(float));
}

// Copies the silence pattern over the first `frames` frames of a slot, in
// pieces of the library's copy; out of line, so that the short clears of
// the voices' buffers stay free of its set-up.
__attribute__((noinline)) void fillSilenceLong(float* p, const float* zero, int frames) {
    // Each copy is at most ClearPiece frames and the last takes the remainder, so zero must hold
    // at least min(frames, ClearPiece) floats.
    for (int done = 0; done < frames; done += InBuffer2_c::ClearPiece)
        copyInto(p + done, zero, std::min(InBuffer2_c::ClearPiece, frames - done));
}

// Copies the silence pattern over the first `frames` frames of a slot.
inline void fillSilence(float* p, const float* zero, int frames) {
    if (frames > ShortClear) {
        fillSilenceLong(p, zero, frames);
        return;
    }
    // The few frames of a piece at an event: copied in place, cheaper than
    // a call to the library's copy.
    for (int i = 0; i < frames; ++i)
        p[i] = zero[i];
}

// Copies the silence pattern over the first `frames` frames of both
// channels of a stereo buffer: one call for the pair, where the long clear
// of each channel on its own would take a call of its own. A block within
// the pattern's length takes one copy a channel.
__attribute__((noinline)) void fillSilencePairLong(float* left, float* right, const float* zero, int frames) {
    // Beyond ClearPiece frames each channel needs the piecewise copy; otherwise one copy per
    // channel from the start of the pattern does.
    if (frames > InBuffer2_c::ClearPiece) {
        fillSilenceLong(left, zero, frames);
        fillSilenceLong(right, zero, frames);
        return;
    }
    copyInto(left, zero, frames);
    copyInto(right, zero, frames);
}

// Copies the silence pattern over the first `frames` frames of both
// channels of a stereo buffer; the few frames of a piece at an event in one
// loop in place.
inline void fillSilencePair(float* left, float* right, const float* zero, int frames) {
    if (frames > ShortClear) {
        fillSilencePairLong(left, right, zero, frames);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        left[i] = zero[i];
        right[i] = zero[i];
    }
}

} // namespace

// Out-of-range channels clamp: -1 maps to slot 0 and 9 to slot 7.
int InBuffer2_c::slotOfChannel(int c) { return ChannelSlots[std::clamp(c, 0, MaxChannels - 1)]; }

InBuffer2_c::~InBuffer2_c() { InBuffer2_c::freeBuffers(); }

// ---------------------------------------------------------------------------
// Creation and memory

bool InBuffer2_c::ownsSlot(int slot) const {
    if (slot < 0 || slot >= SlotCount)
        return false;
    // In host-feed mode the channel slots belong to the host. Only auxiliary slots 1 and 3 are
    // owned, and only when the width reaches them: stereo owns slot 1, six channels own 1 and 3.
    if (!hostFeed)
        return slot < slotCount;
    return (slot == 1 && slotCount > 1) || (slot == 3 && slotCount > 3);
}

void InBuffer2_c::allocateBuffers() {
    if (capacity <= 0)
        return;
    // Only owned, still empty slots are allocated, zeroed by calloc, with five floats beyond the
    // capacity. A failed allocation leaves the slot null, which checkSetFlagReady then reports.
    for (int slot = 0; slot < SlotCount; ++slot)
        if (ownsSlot(slot) && slots[slot] == nullptr)
            slots[slot] = static_cast<float*>(std::calloc(static_cast<size_t>(capacity) + 5, sizeof(float)));
}

void InBuffer2_c::freeBuffers() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        // Only owned slots are freed, so host pointers are left alone.
        if (ownsSlot(slot)) {
            std::free(slots[slot]);
            slots[slot] = nullptr;
        }
    }
}

void InBuffer2_c::checkSetFlagReady() {
    bool ok = capacity > 0 && channels > 0 && zero != nullptr;
    // Ready needs every owned slot allocated; host-fed channel slots are not checked and stay null
    // until setBufPtr.
    for (int slot = 0; ok && slot < SlotCount; ++slot)
        if (ownsSlot(slot) && slots[slot] == nullptr)
            ok = false;
    ready = ok;
}

// What both forms of create share: the memory of an earlier create goes (a
// second create must not leak it), the new slots are made and cleared.
void InBuffer2_c::setUp(const char* name_, int frames, int channels_, const float* zeroSource, bool feed, bool keepA,
                        bool keepB) {
    freeBuffers();  // by the old mode: what that mode owned
    // Only after freeing by the old ownership are all pointers dropped, so host pointers of an
    // earlier host-feed set-up are forgotten rather than freed.
    std::fill(std::begin(slots), std::end(slots), nullptr);
    hostFeed = feed;
    name = name_ ? name_ : "unnamed";
    capacity = frames;
    channels = channels_;
    slotCount = slotCountFor(channels_);
    zero = zeroSource;
    keepStartA = keepA;
    keepStartB = keepB;
    // Cleared whole below: nothing of an earlier block is left to clear
    // (and the last length stays within the capacity).
    lastLength = 0;
    allocateBuffers();
    checkSetFlagReady();
    // Clears every owned slot over its whole capacity with the silence pattern.
    clearBufFull();
}

void InBuffer2_c::create(const char* name_, int frames, int channels_, const float* zeroSource, bool keepA,
                         bool keepB) {
    // Invalid arguments leave the buffer exactly as it was.
    if (frames <= 0 || channels_ < 1 || channels_ > MaxChannels || zeroSource == nullptr)
        return;
    setUp(name_, frames, channels_, zeroSource, false, keepA, keepB);
}

void InBuffer2_c::create(const char* name_, int frames, int channels_, const float* zeroSource) {
    if (channels_ < 1 || channels_ > MaxChannels || zeroSource == nullptr)
        return;
    // Host-feed form: a negative frame count becomes 0, which leaves the buffer not ready.
    // keepStartA is false and keepStartB true, but incOffs still moves the offset, because it
    // holds the offset still only for owned buffers.
    setUp(name_, std::max(0, frames), channels_, zeroSource, true, false, true);
}

void InBuffer2_c::resize(int frames) {
    // Only a ready buffer is resized. Its content, layout flags, write state and offset are all
    // dropped, so the next block starts empty; in host-feed mode only the auxiliary slots are
    // reallocated.
    if (!ready || frames <= 0)
        return;
    freeBuffers();
    capacity = frames;
    allocateBuffers();
    checkSetFlagReady();
    clearBufFull();
    mono = stereo = six = auxMono = auxStereo = auxDirty = false;
    auxPending = 0;
    writeState = WriteNone;
    blockLength = lastLength = offset = 0;
}

void InBuffer2_c::setBufPtr(float** channelBlocks) {
    if (!hostFeed || channelBlocks == nullptr)
        return;
    // The host's pointer for each channel is taken as given; the auxiliary slots stay the buffer's
    // own.
    for (int c = 0; c < channels; ++c)
        slots[ChannelSlots[c]] = channelBlocks[c];
}

// ---------------------------------------------------------------------------
// Clearing

void InBuffer2_c::clearSlot(int slot, int frames) {
    float* p = slots[slot];
    if (p == nullptr || zero == nullptr)
        return;
    // Never clears past the capacity, however many frames are asked for.
    fillSilence(p, zero, std::min(frames, capacity));
}

void InBuffer2_c::clearBufFull() {
    for (int slot = 0; slot < SlotCount; ++slot)
        if (ownsSlot(slot))
            clearSlot(slot, capacity);
}

void InBuffer2_c::clearAux(int frames) {
    // Slot 1 is cleared whenever it held a mono write, a stereo write's left channel or a
    // mix-down; slot 3 only after a stereo write into six-channel content.
    if (auxMono || auxStereo || auxDirty)
        clearSlot(1, frames);
    if (auxStereo)
        clearSlot(3, frames);
}

inline void InBuffer2_c::clearBufNormal() {
    // Only the previous block's length needs clearing, since writes are held within the block.
    const int length = std::min(capacity, lastLength);
    // Six channels are cleared out of line, so that the voices' mono and
    // stereo buffers are cleared without the set-up of their loop.
    auto clearSix = [](InBuffer2_c& b, int frames) __attribute__((noinline)) {
        b.clearAux(frames);
        for (int slot : {0, 2, 4, 5, 6, 7})
            b.clearSlot(slot, frames);
    };
    if (zero == nullptr)
        return;
    // The main slots of mono and stereo buffers are cleared in line: the
    // voices' buffers are prepared for every piece.
    if (mono) {
        if (slots[0] != nullptr)
            fillSilence(slots[0], zero, length);
    } else if (stereo) {
        // A mono write into stereo content, or a mix-down, left data in slot 1.
        if (auxMono || auxDirty)
            clearSlot(1, length);
        // Stereo content was written through both channel slots.
        if (slots[0] != nullptr && slots[2] != nullptr)
            fillSilencePair(slots[0], slots[2], zero, length);
    } else if (six) {
        clearSix(*this, length);
    }
}

void InBuffer2_c::clearBufHostFeed() {
    const int length = std::min(capacity, lastLength);
    // The host refills its own channel slots, so only the auxiliary slots this buffer owns are
    // cleared, and only when the previous block used them.
    if (stereo && (auxMono || auxDirty))
        clearSlot(1, length);
    if (six) {
        if (auxMono || auxStereo || auxDirty)
            clearSlot(1, length);
        if (auxStereo)
            clearSlot(3, length);
    }
}

// ---------------------------------------------------------------------------
// Block bookkeeping

inline void InBuffer2_c::startBlock(int n) {
    // Remembers this block's length for the next clear and forgets the layout, so the block's
    // first write decides it again.
    lastLength = n;
    mono = stereo = six = auxMono = auxStereo = auxDirty = false;
    auxPending = 0;
    writeState = WriteNone;
    offset = 0;
}

void InBuffer2_c::prepCycle(int n) {
    // Unready buffers and lengths outside 0 to capacity are ignored entirely: the previous
    // content, layout and offset then stay.
    if (!ready || n < 0 || n > capacity)
        return;
    if (!hostFeed) {
        prepOwn(n);
        return;
    }
    blockLength = n;
    clearBufHostFeed();
    startBlock(n);
}

void InBuffer2_c::prepOwn(int n) {
    blockLength = n;
    // A buffer nobody wrote into since the last clear is still silent, so the clear is skipped.
    if (writeState != WriteNone)
        clearBufNormal();
    startBlock(n);
}

void InBuffer2_c::incOffs(int n) {
    if ((keepStartA || keepStartB) && !hostFeed)
        return;
    // Summing in long long and clamping to 0 to capacity keeps the offset inside the buffer even
    // for huge or negative steps; with either keep-start flag, an owned buffer keeps offset 0.
    offset = static_cast<int>(std::clamp<long long>(static_cast<long long>(offset) + n, 0, capacity));
}

// ---------------------------------------------------------------------------
// Writing

int InBuffer2_c::wantWriteMono(float** p, bool direct) {
    if (p == nullptr || !ready || channels < 1)
        return 0;
    // Direct writes into slot 0 are allowed only in host-feed mode; owned buffers refuse them.
    if (direct && !hostFeed)
        return 0;
    // Once the content is stereo or six-channel, a mono write cannot go into slot 0 alone. It
    // lands in auxiliary slot 1, cleared first if used, and doneWriteMono then adds it into every
    // channel.
    if ((stereo || six) && !direct) {
        if (slots[1] == nullptr)
            return 0;
        if (auxMono || auxStereo || auxDirty)
            clearSlot(1, std::min(capacity, lastLength));
        auxDirty = false;
        auxMono = true;
        auxPending = 1;
        *p = slots[1] + offset;
    } else {
        if (slots[0] == nullptr)
            return 0;
        // Mono content, content not yet written, or a direct write: the writer writes slot 0
        // itself.
        auxPending = 0;
        *p = slots[0] + offset;
    }
    writeState = WriteMonoOpen;
    return 1;
}

void InBuffer2_c::doneWriteMono() {
    // Worked case: stereo content with a mono voice written to slot 1 gets that voice added into
    // slots 0 and 2, over blockLength frames from the slot start.
    if (auxPending == 1 && slots[1] != nullptr) {
        const int n = std::min(blockLength, capacity);
        if (stereo) {
            for (int slot : {0, 2})
                if (slots[slot])
                    addInto(slots[slot], slots[1], n);
        } else if (six) {
            for (int slot : {0, 2, 4, 5, 6, 7})
                if (slots[slot])
                    addInto(slots[slot], slots[1], n);
        }
    }
    auxPending = 0;
    // The first write of a block fixes the layout as mono; a write into content that is already
    // wider keeps that layout.
    if (!mono && !stereo && !six)
        mono = true;
    writeState = WriteDone;
}

int InBuffer2_c::widenForStereo(float** left, float** right) {
    // Mono content is duplicated into slot 2 so that a stereo write adds onto both channels; it
    // widens only when the block length fits the capacity.
    if (mono && blockLength <= capacity && slots[0] && slots[2]) {
        copyInto(slots[2], slots[0], blockLength);
        mono = false;
        stereo = true;
    }
    int first = 0;
    int second = 2;
    // In six-channel content a stereo write goes to auxiliary slots 1 and 3, cleared first, with
    // auxPending 2 marking them as pending.
    if (six) {
        if (slots[1] == nullptr || slots[3] == nullptr)
            return 0;
        clearAux(std::min(capacity, lastLength));
        auxDirty = false;
        auxStereo = true;
        auxPending = 2;
        first = 1;
        second = 3;
    } else {
        auxPending = 0;
    }
    if (slots[first] == nullptr || slots[second] == nullptr)
        return 0;
    *left = slots[first] + offset;
    *right = slots[second] + offset;
    writeState = WriteStereoOpen;
    return 1;
}

void InBuffer2_c::foldAuxStereo() {
    const int n = std::min(blockLength, capacity);
    // The auxiliary left channel is added into slots 0 and 6 and the auxiliary right into slots 2
    // and 7; slots 4 and 5 get nothing.
    addInto(slots[0], slots[1], n);
    addInto(slots[2], slots[3], n);
    addInto(slots[6], slots[1], n);
    addInto(slots[7], slots[3], n);
}

int InBuffer2_c::wantWrite51(float** pointers) {
    if (pointers == nullptr || !ready || channels < 6)
        return 0;
    for (int slot : ChannelSlots)
        if (slots[slot] == nullptr)
            return 0;
    // Mono content is copied into slots 2, 6 and 7, and stereo left and right into 6 and 7. Slots
    // 4 and 5 keep what they held, which is silence after a clear.
    if (blockLength <= capacity) {
        if (mono) {
            for (int slot : {2, 6, 7})
                copyInto(slots[slot], slots[0], blockLength);
            mono = false;
            six = true;
        } else if (stereo) {
            copyInto(slots[6], slots[0], blockLength);
            copyInto(slots[7], slots[2], blockLength);
            stereo = false;
            six = true;
        }
    }
    for (int c = 0; c < MaxChannels; ++c)
        pointers[c] = slots[ChannelSlots[c]] + offset;
    auxPending = 0;
    writeState = Write51Open;
    return 1;
}

void InBuffer2_c::doneWrite51() {
    six = true;
    mono = stereo = false;
    auxPending = 0;
    writeState = WriteDone;
}

// ---------------------------------------------------------------------------
// Reading

int InBuffer2_c::wantReadMono(float** p, bool mixDown) {
    if (p == nullptr || !ready || channels < 1)
        return 0;
    // Mono content, or content not yet written, reads slot 0 directly.
    if (!stereo && !six) {
        if (slots[0] == nullptr)
            return 0;
        *p = slots[0] + offset;
        return 1;
    }
    // Wider content gives a mono view only with mixDown, averaging slots 0 and 2 into auxiliary
    // slot 1 over the whole block; 0.4 and 0.2 give 0.3. auxDirty makes the next clear wipe slot
    // 1.
    if (!mixDown || slots[0] == nullptr || slots[1] == nullptr || slots[2] == nullptr)
        return 0;
    const int n = std::min(blockLength, capacity);
    for (int i = 0; i < n; ++i)
        slots[1][i] = (slots[0][i] + slots[2][i]) * 0.5f;
    auxDirty = true;
    *p = slots[1] + offset;
    return 1;
}

int InBuffer2_c::wantRead51(float** pointers) {
    if (pointers == nullptr || !ready || channels < 6)
        return 0;
    static constexpr int FromMono[6] = {0, 0, 4, 5, 0, 0};
    static constexpr int FromStereo[6] = {0, 2, 4, 5, 0, 2};
    // Narrower content is read as six channels by repeating slots. From mono, channels 0, 1, 4 and
    // 5 read slot 0, and channels 2 and 3 read slots 4 and 5. From stereo, channels 4 and 5 repeat
    // slots 0 and 2.
    const int* map = mono ? FromMono : (stereo ? FromStereo : ChannelSlots);
    for (int c = 0; c < MaxChannels; ++c)
        if (slots[map[c]] == nullptr)
            return 0;
    for (int c = 0; c < MaxChannels; ++c)
        pointers[c] = slots[map[c]] + offset;
    return 1;
}

void InBuffer2_c::renderOut(float* left, float* right, int n) {
    if (left == nullptr || right == nullptr || !ready)
        return;
    n = std::clamp(n, 0, capacity);
    // Only mono and stereo content reach the outputs; six-channel content adds nothing here.
    if (mono && slots[0]) {
        addInto(left, slots[0], n);
        addInto(right, slots[0], n);
    } else if (stereo && slots[0] && slots[2]) {
        addInto(left, slots[0], n);
        addInto(right, slots[2], n);
    }
}

bool InBuffer2_c::isSilent() {
    const int n = std::min(blockLength, capacity);
    auto loud = [n](const float* p) {
        if (p == nullptr)
            return false;
        for (int i = 0; i < n; ++i)
            if (std::fabs(p[i]) > 0.001f)
                return true;
        return false;
    };
    // Loud means an absolute value above 0.001; six-channel or unwritten content counts as silent.
    if (mono)
        return !loud(slots[0]);
    if (stereo)
        return !loud(slots[0]) && !loud(slots[2]);
    return true;
}

// ---------------------------------------------------------------------------
// Mixing

void InBuffer2_c::addmod(float* d, const float* s, int n, const float* m) {
    if (d == nullptr || s == nullptr || m == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        d[i] += s[i] * m[i / 8];
}

void InBuffer2_c::rplmod(float* d, const float* s, int n, const float* m) {
    if (d == nullptr || s == nullptr || m == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        d[i] = s[i] * m[i / 8];
}

void InBuffer2_c::mix(InBuffer2_c* source, int n, bool forceStereo, const float* modulation, bool replace) {
    if (source == nullptr || source == this || !fits(n) || !source->fits(n))
        return;
    auto apply = [&](float* d, const float* s) {
        if (modulation != nullptr)
            replace ? rplmod(d, s, n, modulation) : addmod(d, s, n, modulation);
        else
            replace ? copyInto(d, s, n) : addInto(d, s, n);
    };
    // Whatever is written is cleared at the next block up to this block's
    // length only: nothing may reach past it, or it would sound in a later,
    // longer block.
    n = inBlock(n);
    // The source's layout picks the path. forceStereo takes the stereo path whatever the source's
    // layout; a source with no layout and no forceStereo writes nothing.
    if (source->mono && !forceStereo) {
        float* d = nullptr;
        float* s = nullptr;
        // The write is closed even when the source refuses to be read, so it never stays open.
        if (wantWriteMono(&d, false)) {
            if (source->wantReadMono(&s, false))
                apply(d, s);
            doneWriteMono();
        }
    } else if (forceStereo || source->stereo) {
        float* dl = nullptr;
        float* dr = nullptr;
        float* sl = nullptr;
        float* sr = nullptr;
        if (wantWriteStereo(&dl, &dr, false)) {
            if (source->wantReadStereo(&sl, &sr)) {
                apply(dl, sl);
                apply(dr, sr);
            }
            doneWriteStereo(false);
        }
    } else if (source->six) {
        float* d[MaxChannels] = {};
        float* s[MaxChannels] = {};
        if (wantWrite51(d)) {
            if (source->wantRead51(s))
                for (int c = 0; c < MaxChannels; ++c)
                    apply(d[c], s[c]);
            doneWrite51();
        }
    }
    // When no write was opened here, the target takes the source's write state.
    if (writeState == WriteNone)
        writeState = source->writeState;
}

void InBuffer2_c::add(InBuffer2_c* source, int n, bool forceStereo, const float* modulation) {
    mix(source, n, forceStereo, modulation, false);
}

void InBuffer2_c::rpl(InBuffer2_c* source, int n, bool forceStereo, const float* modulation) {
    mix(source, n, forceStereo, modulation, true);
}

void InBuffer2_c::addVol(InBuffer2_c* source, int n, float volume) {
    // Only stereo sources are mixed here, with volume scaling both channels.
    if (source == nullptr || source == this || !source->stereo || !fits(n) || !source->fits(n))
        return;
    n = inBlock(n);
    float* dl = nullptr;
    float* dr = nullptr;
    float* sl = nullptr;
    float* sr = nullptr;
    if (!wantWriteStereo(&dl, &dr, false))
        return;
    if (source->wantReadStereo(&sl, &sr)) {
        for (int i = 0; i < n; ++i) {
            dl[i] += sl[i] * volume;
            dr[i] += sr[i] * volume;
        }
    }
    doneWriteStereo(false);
}

void InBuffer2_c::copyMono2Stereo(int n) {
    if (slots[0] == nullptr || slots[2] == nullptr || !fits(n))
        return;
    n = inBlock(n);
    // Copies from the current offset and leaves the layout flags alone.
    copyInto(slots[2] + offset, slots[0] + offset, n);
}

void InBuffer2_c::forceMono(bool average) {
    if (!ready || !stereo || slots[0] == nullptr || slots[2] == nullptr)
        return;
    const int n = std::min(capacity, blockLength);
    // Without averaging, the left channel becomes the mono content; slot 2 and any mono auxiliary
    // data are then cleared from the slot start.
    if (average) {
        writeState = WriteMonoOpen;
        for (int i = 0; i < n; ++i)
            slots[0][i] = (slots[0][i] + slots[2][i]) * 0.5f;
        writeState = WriteDone;
    }
    mono = true;
    stereo = false;
    if (auxMono || auxDirty) {
        clearSlot(1, n);
        auxMono = false;
        auxDirty = false;
    }
    clearSlot(2, n);
}

void InBuffer2_c::loadMono(const float* p, int n) {
    if (p == nullptr || n <= 0 || !ready || channels < 1 || !fits(n))
        return;
    n = inBlock(n);
    // Refused while another write is open.
    if (writeState != WriteNone && writeState != WriteDone)
        return;
    bool audible = false;
    // Input that never exceeds 1e-5 in magnitude writes nothing, so silent input leaves the buffer
    // and its layout untouched.
    for (int i = 0; i < n && !audible; ++i)
        audible = std::fabs(static_cast<double>(p[i])) > 1e-5;
    if (!audible)
        return;
    float* d = nullptr;
    if (!wantWriteMono(&d, false))
        return;
    copyInto(d, p, n);
    doneWriteMono();
}

void InBuffer2_c::loadStereo(const float* left, const float* right, int n) {
    if (left == nullptr || right == nullptr || n <= 0 || !ready || channels < 1 || !fits(n))
        return;
    n = inBlock(n);
    if (writeState != WriteNone && writeState != WriteDone)
        return;
    bool audible = false;
    // The pair counts as audible as soon as either channel exceeds 1e-5 in magnitude.
    for (int i = 0; i < n && !audible; ++i)
        audible = std::fabs(static_cast<double>(left[i])) > 1e-5 || std::fabs(static_cast<double>(right[i])) > 1e-5;
    if (!audible)
        return;
    float* dl = nullptr;
    float* dr = nullptr;
    if (!wantWriteStereo(&dl, &dr, false))
        return;
    copyInto(dl, left, n);
    copyInto(dr, right, n);
    doneWriteStereo(false);
}
