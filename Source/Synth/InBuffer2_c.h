#pragma once
// A named audio buffer of one block of 1 to 6 channels that knows what it
// holds (nothing, mono, stereo or six channels), so that a mono writer can
// add into a stereo buffer and a stereo reader can read a mono buffer. It is
// cleared lazily: at the start of the next block, only where something was
// written. It owns its channel memory, or, in host-feed mode, borrows its
// main channels from the host's outputs and owns only the auxiliary slots.
//
// Slots: channel c lives in slot 0, 2, 4, 5, 6, 7 for c = 0..5 (0 left or
// mono, 2 right). Slot 1 is the auxiliary mono slot, slots 1 and 3 the
// auxiliary stereo pair, where a narrower write into wider content waits
// until its done operation folds it in.
//
// Every write is a want operation (which may refuse with 0), the writer's own
// loop over at most room() frames, and the matching done operation.

#include <algorithm>

class InBuffer2_c {
public:
    static constexpr int MaxChannels = 6;
    static constexpr int SlotCount = 8;
    static constexpr int ClearPiece = 256;

    // Write states.
    static constexpr int WriteNone = 0;
    static constexpr int WriteMonoOpen = 1;
    static constexpr int WriteStereoOpen = 2;
    static constexpr int Write51Open = 3;
    static constexpr int WriteDone = 4;

    InBuffer2_c() = default;
    virtual ~InBuffer2_c();
    InBuffer2_c(const InBuffer2_c&) = delete;
    InBuffer2_c& operator=(const InBuffer2_c&) = delete;

    virtual void create(const char* name, int frames, int channels, const float* zeroSource, bool keepA, bool keepB);
    virtual void resize(int frames);
    // Host-feed form: the main channels are bound later with setBufPtr.
    virtual void create(const char* name, int frames, int channels, const float* zeroSource);
    virtual void setBufPtr(float** channelBlocks);
    virtual int getChannelsMax() { return channels; }
    virtual void copyMono2Stereo(int n);
    virtual void prepCycle(int n);
    virtual void loadMono(const float* p, int n);
    virtual void loadStereo(const float* left, const float* right, int n);
    virtual void add(InBuffer2_c* source, int n, bool forceStereo, const float* modulation);
    virtual void rpl(InBuffer2_c* source, int n, bool forceStereo, const float* modulation);
    virtual void addVol(InBuffer2_c* source, int n, float volume);
    virtual void incOffs(int n);
    virtual void resetOffs() { offset = 0; }
    virtual void renderOut(float* left, float* right, int n);
    virtual void forceMono(bool average);
    virtual bool isSilent();
    virtual int wantWriteMono(float** p, bool direct);
    // The stereo write and read and the done of a stereo write are defined
    // in line below: every voice stage and output stage takes them in every
    // piece, and a call through the table to a plain buffer's own form can
    // run them without a call.
    virtual int wantWriteStereo(float** left, float** right, bool flag);
    virtual int wantWrite51(float** pointers);
    virtual int wantReadMono(float** p, bool mix);
    virtual int wantReadStereo(float** left, float** right);
    virtual int wantRead51(float** pointers);
    virtual void doneWriteMono();
    virtual void doneWriteStereo(bool flag);
    virtual void doneWrite51();
    virtual void addmod(float* destination, const float* source, int n, const float* modulation);
    virtual void rplmod(float* destination, const float* source, int n, const float* modulation);

    // State for stages and tests.
    const char* getName() const { return name; }
    bool isReady() const { return ready; }
    bool isHostFeed() const { return hostFeed; }
    int getCapacity() const { return capacity; }
    int getWriteState() const { return writeState; }
    int getOffset() const { return offset; }
    // Frames a writer may write from the current offset: to the end of the
    // block (what is written past it would never be cleared and would sound
    // in a later, longer block), and never past the capacity.
    int room() const { return std::max(0, std::min(capacity, blockLength) - offset); }
    bool hasMono() const { return mono; }
    bool hasStereo() const { return stereo; }
    bool hasSix() const { return six; }
    // The keep-start flags: the buffer's offset stays at the block start, and
    // the instrument prepares it for every voice (A) or once per sub-block (B).
    bool keepsStartA() const { return keepStartA; }
    bool keepsStartB() const { return keepStartB; }
    // prepCycle for a buffer known ready, owning its memory (not fed by the
    // host), with 0 <= n <= its capacity: the voice slots' buffers, prepared
    // for every piece, skip the checks.
    void prepOwn(int n);
    // What prepCycle(n) would leave: nothing written since the buffer was
    // prepared for n frames, at the block start, not fed by the host.
    bool isPreparedFor(int n) const { return isUnwrittenOwn() && blockLength == n && offset == 0; }
    // Nothing written since the last preparation, and not fed by the host.
    bool isUnwrittenOwn() const { return writeState == WriteNone && !hostFeed; }
    const float* getSlot(int slot) const { return slot >= 0 && slot < SlotCount ? slots[slot] : nullptr; }

    // Slot of channel c (0..5).
    static int slotOfChannel(int c);

protected:
    virtual void allocateBuffers();
    virtual void freeBuffers();
    virtual void clearBufFull();
    virtual void clearBufHostFeed();
    // Clears what the last block wrote. Not virtual: every voice stage's
    // buffer is prepared for every piece, and the mono and stereo clears
    // run in line there.
    void clearBufNormal();
    virtual void checkSetFlagReady();
    // Leaves the buffer prepared for a block of n frames, what it wrote
    // cleared: nothing written, at the block start.
    void startBlock(int n);

    void setUp(const char* name, int frames, int channels, const float* zeroSource, bool feed, bool keepA,
               bool keepB);
    bool ownsSlot(int slot) const;
    void clearSlot(int slot, int frames);
    // Clears the auxiliary slots a six-channel buffer's writes used.
    void clearAux(int frames);
    bool fits(int n) const { return n >= 0 && n <= capacity - offset; }
    // n cut to what is left of the current block: data written past it would
    // never be cleared and would sound in a later, longer block.
    int inBlock(int n) const { return std::max(0, std::min(n, blockLength - offset)); }
    // The out-of-line parts of the stereo write: a mono buffer widens to
    // stereo first, a six-channel one takes the write in its auxiliary pair
    // (and its done folds the pair in).
    int widenForStereo(float** left, float** right);
    void foldAuxStereo();
    void mix(InBuffer2_c* source, int n, bool forceStereo, const float* modulation, bool replace);

    const char* name = "unnamed";
    bool keepStartA = false;
    bool keepStartB = false;
    const float* zero = nullptr;
    int channels = 0;
    int slotCount = 0;
    int capacity = 0;
    int writeState = WriteNone;
    bool ready = false;
    bool hostFeed = false;
    bool mono = false;
    bool stereo = false;
    bool six = false;
    bool auxMono = false;
    bool auxStereo = false;
    // Slot 1 holds something other than a pending auxiliary write (a mixed
    // mono read): it must be cleared before the next auxiliary use.
    bool auxDirty = false;
    // The open write went into the auxiliary slots (0 none, 1 mono, 2 stereo)
    // and is to be folded in by its done operation.
    int auxPending = 0;
    int blockLength = 0;
    int lastLength = 0;  // the last block's length, never above the capacity
    int offset = 0;
    float* slots[SlotCount] = {};
};

inline int InBuffer2_c::wantWriteStereo(float** left, float** right, bool) {
    if (left == nullptr || right == nullptr || !ready || channels < 2)
        return 0;
    if (mono || six)
        return widenForStereo(left, right);
    auxPending = 0;
    if (slots[0] == nullptr || slots[2] == nullptr)
        return 0;
    *left = slots[0] + offset;
    *right = slots[2] + offset;
    writeState = WriteStereoOpen;
    return 1;
}

inline void InBuffer2_c::doneWriteStereo(bool) {
    if (six && auxPending == 2 && slots[1] && slots[3])
        foldAuxStereo();
    auxPending = 0;
    if (!stereo && !six)
        stereo = true;
    writeState = WriteDone;
}

inline int InBuffer2_c::wantReadStereo(float** left, float** right) {
    if (left == nullptr || right == nullptr || !ready || channels < 2 || six)
        return 0;
    const int b = mono ? 0 : 2;
    if (slots[0] == nullptr || slots[b] == nullptr)
        return 0;
    *left = slots[0] + offset;
    *right = slots[b] + offset;
    return 1;
}
