#pragma once
// The module interface of the engine. Every generator, modulator, voice
// stage, filter, effect, instrument, send unit and settings holder is a
// Part_c: it shares one parameter set with every other instance of its
// class, has a four-character block id, input and output buffers, the note
// it is playing and a modulation vector. The engine calls it in a fixed
// order: set up, sample rate, note start, cachePara whenever something
// changes, stop. Render operations are added by the generator, stage and
// instrument bases; they bracket their work with enterRender/leaveRender so
// that setInactive can hand the part over safely.
//
// prepProc, NoteOff and resetPara come in two forms each; a subclass that
// overrides one form adds `using Part_c::prepProc;` (and so on) to keep the
// other visible.

#include "Source/Synth/CacheReason.h"
#include "Source/Synth/Note_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/PartGroup_c.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class InBuffer2_c;
class NoteFreqTable_c;

class Part_c : public PartGroup_c {
public:
    static constexpr int MaxSetIndex = 439;
    static constexpr int ModSlots = 16;

    Part_c() = default;
    ~Part_c() override;

    // PartGroup_c
    void setSampleRate(float rate) override;
    void suspend() override;
    void resetPara() override;
    void prepProc(int set, const Note_c& note, bool first, bool second) override;
    void NoteOff(int set, Note_c note) override;

    virtual void setSynthPtr(Synth* engine) { synth = engine; }
    virtual void setParentPartGroupPtr(PartGroup_c* group) { parentGroup = group; }
    virtual void create(Synth* engine, NoteFreqTable_c* tuning);
    virtual ParaSet_c* createParaSet(ParaSet_c** shared, int sets, int parameters);
    virtual bool allocPara(ParaSet_c** shared, int sets, int parameters);
    virtual void resetPara(int first, int end);
    // Creates or joins the module's shared set and defines its parameters
    // (every module overrides the two-argument form). The one-argument form
    // is the same for a single set.
    void getParaSetPtr(ParaSet_c** shared) { getParaSetPtr(shared, 1); }
    virtual void getParaSetPtr(ParaSet_c** shared, int sets);
    virtual void initBuffer() {}
    virtual int getChunkSize(int set);
    virtual int getChunk(int* block, int set);
    // The parameter object; null without a set, for a set outside the grid
    // or a parameter index outside 0..count - 1.
    virtual Parameter_c* getParaPtr(int set, int parameter);

    virtual void setPara01(int set, int parameter, float x);
    virtual float getPara01(int set, int parameter);
    virtual void setParaVal(int set, int parameter, int v);
    virtual void setParaHiVal(int set, int parameter, int high);
    virtual void setParaLoVal(int set, int parameter, int low);
    virtual float getParaFl(int set, int parameter);
    virtual int getParaVal(int set, int parameter);
    virtual bool getParaOn(int set, int parameter);
    virtual void setParaOn(int set, int parameter, bool on);
    virtual float getParaDef(int set, int parameter);
    virtual int getEnuIdx(int set, int parameter, const char* name);
    virtual float getParaVol(int set, int parameter);
    virtual void setParaCharPtr(int set, int parameter, const char* text);
    virtual void setParaString(int set, int parameter, Kel::String_c text);
    virtual void setParaPath(int set, int parameter, Tool::Disk::Path_c path);
    virtual void getParaCharPtr(int set, int parameter, char* buffer, int size);
    virtual void getParaString(int set, int parameter, Kel::String_c* out);
    virtual void getParaPath(int set, int parameter, Tool::Disk::Path_c* out);
    virtual void getParaUnit(int set, int parameter, char* buffer);
    virtual void getDisplay(int set, int parameter, Kel::String_c& out);
    virtual void getParaName(int set, int parameter, char* buffer);
    virtual float getParaStepChangeFl(int set, int parameter);

    virtual void dupPara(int set, int filter, int parameter, Part_c* other, int otherParameter);
    virtual int getChunkId() { return 0; }
    // Whether the part's values are saved in the host's project; the
    // machine-wide parts keep theirs in the user's preferences instead.
    virtual bool isSavedInProject() const { return true; }
    virtual void lockPara(bool lock);
    virtual float getModSampleDefault(int) { return 0.0f; }
    virtual bool needsBPM() { return false; }
    virtual bool getFlagReady() { return ready.load(); }
    virtual void handlePrgChanged() {}
    virtual void postprocessParaChange(int set, int parameter);
    virtual void cachePara(CacheReason_t reason, int set, int parameter);
    virtual void defineMorphParaList(const int* list);
    virtual void copyMorphPara(int set, bool other);
    virtual void holdMorphPara(int set, bool other);
    virtual void unholdMorphPara(int set, bool other);
    virtual void prepProc(int set, const Note_c& note, bool flag);
    virtual void modulateOTO() {}
    virtual void NoteOff(int, int, Note_c) {}
    // Puts the part in use with its values prepared (CacheActivation).
    virtual void setActive();
    // Takes the part out of use and waits, in 5 ms sleeps, until a render
    // running on another thread has left the part. Never call it from inside
    // the part's own render.
    virtual void setInactive();
    virtual void notifyBPMChange();
    virtual void setCenterKey(int key);
    virtual void applyKeyboardScaling(float* value, float amount);
    virtual void applyVelocityScaling(float* value, float amount);
    virtual void setInBuf(InBuffer2_c* buffer) { inBuf = buffer; }
    virtual void setInAlt(InBuffer2_c* buffer) { inAlt = buffer; }
    virtual void setOutBufFixed(InBuffer2_c* first, InBuffer2_c* second);
    virtual void setOutBuf(int set, InBuffer2_c* first, InBuffer2_c* second);
    virtual InBuffer2_c* getInBuf(bool first) { return first ? inBuf : inAlt; }
    virtual InBuffer2_c* getOutBuf(bool first) { return first ? outBuf1 : outBuf2; }
    virtual InBuffer2_c* getInBuf() { return inBuf; }
    // Points the part at other buffers: a voice stage rendered together with
    // other voices' stages works on buffers of its own.
    void bindBuffers(InBuffer2_c* in, InBuffer2_c* out) {
        inBuf = in;
        outBuf1 = out;
    }
    virtual void findMirror(float*, float) {}
    virtual void writeOut(float*& p, float x) { *p++ += x; }
    virtual void writeOutR(float*& p, float x) { *p++ = x; }
    virtual void checkSetFlagReady() { ready.store(true); }
    virtual void ReadyThenCache(CacheReason_t reason);

    // Non-virtual helpers, inline: the note starts of every module use them.
    Parameter_c* getRenderParaPtr(int set) { return paraSet ? paraSet->getParaPtr(set) : nullptr; }
    float* getModVectorAdr(int slot) { return slot >= 0 && slot < ModSlots ? &modVector[slot] : nullptr; }
    // Through the engine's tuning table: the note of a frequency (60 without
    // a table) and the frequency of a note (440 Hz without a table).
    int FrequencyNote(float frequency);
    float MidiFrequency(float note);

    ParaSet_c* getParaSet() const { return paraSet; }
    Parameter_c* getRenderRow() const { return renderRow; }
    int getSetIndex() const { return setIndex.load(std::memory_order_relaxed); }
    // How often any part of this process has changed its set index: a
    // lookup built from set indices is current while this stays the same.
    static uint32_t getSetIndexChanges() { return setIndexChanges.load(std::memory_order_acquire); }
    const Note_c& getNote() const { return note; }
    int getCenterKey() const { return centerKey; }
    float getKeyboardPosition() const { return keyboardPosition; }
    float getVelocityFactor() const { return velocityFactor; }
    float getTwoOverSampleRate() const { return twoOverRate; }
    const char* getIdText() const { return idText; }
    PartGroup_c* getParentPartGroupPtr() const { return parentGroup; }
    bool isActive() const { return active.load(); }
    // Asks the memory system for the lines a note start works on: the
    // object's start, its sub-part count, its settings and note, its flags
    // and its modulation slots.
    void prefetchForNoteStart() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&count);
        __builtin_prefetch(&paraSet);
        __builtin_prefetch(&active);
        __builtin_prefetch(&modVector[ModSlots - 1]);
    }
    bool isPlaying() const { return playing; }
    bool isRendering() const { return rendering.load(); }
    bool hasFixedOutputs() const { return fixedOutputs; }
    NoteFreqTable_c* getTuningTable() const { return tuning; }

    // Render bracket for the render operations of derived bases: enterRender
    // marks the part as rendering and gives false (having cleared the mark)
    // when the part is inactive, in which case the render must not run;
    // leaveRender clears the mark. Together with setInactive this is the one
    // hand-over between the editor and the audio thread. Only the mark's
    // setting needs the full fence (it must be seen before the part's state
    // is read); its clearing releases the render's writes, which the
    // editor's wait acquires.
    bool enterRender() {
        rendering.store(true);
        if (!active.load()) {
            rendering.store(false, std::memory_order_release);
            return false;
        }
        return true;
    }
    void leaveRender() { rendering.store(false, std::memory_order_release); }

protected:
    char idText[5] = {0, 0, 0, 0, 0};
    InBuffer2_c* inBuf = nullptr;
    InBuffer2_c* inAlt = nullptr;
    InBuffer2_c* outBuf1 = nullptr;
    InBuffer2_c* outBuf2 = nullptr;
    PartGroup_c* parentGroup = nullptr;
    ParaSet_c* paraSet = nullptr;
    Parameter_c* renderRow = nullptr;
    // The set the part serves: chosen when a voice starts on the audio
    // thread, read by the user-interface side when it re-caches the parts
    // serving an instrument.
    std::atomic<int> setIndex{-1};
    static std::atomic<uint32_t> setIndexChanges;
    Note_c note;
    int subBlockCounter = 0;
    float twoOverRate = -1.0f;
    float keyboardPosition = 1.0f;
    float velocityFactor = 1.0f;
    int centerKey = 60;
    std::atomic<bool> ready{false};
    bool playing = false;
    bool ownsParaSet = false;
    bool fixedOutputs = false;
    bool routed = false;
    std::atomic<bool> rendering{false};
    std::atomic<bool> active{true};
    NoteFreqTable_c* tuning = nullptr;
    float modVector[ModSlots] = {};
    // The morph pairs' first parameters (ending with a negative entry) and
    // the values held of them: made only for the few parts that define
    // pairs, so that the tens of thousands of others stay small.
    struct Morph_t {
        std::vector<int> list;
        std::vector<int> held;
    };
    std::unique_ptr<Morph_t> morph;
};

// A zero-filled block for n sample floats, with room to spare for the
// sample readers: (4 n rounded down to a multiple of 16) + 80 bytes, with
// the bit of value 16 set in that count. Null when n is negative, the size
// does not fit or the allocation fails. Freed by its owner with free().
float* allocSampleMem(int n);
// The byte count allocSampleMem(n) allocates; 0 when it would refuse.
size_t sampleMemBytes(int n);
