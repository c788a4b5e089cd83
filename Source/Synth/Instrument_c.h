#pragma once
// One MIDI instrument of the engine. It keeps the MIDI events of the coming
// block in time order and renders the block in stretches cut at every event
// time and every sixteenth-note boundary of the host tempo, so each event
// takes effect at its exact sample; a stretch is rendered in sub-blocks of
// at most Synth::MaxBlockSize frames (renderAll), each rendering the voices
// and then the instrument's own channel stage (render). Where the engine
// renders a host block in pieces (Synth::BlockPiece_t), the block the
// instrument renders is one piece: the events past its end wait in the
// queue, their times moved on to the next piece's start, and the last piece
// runs every event left, one past the host's block on its last sample.
//
// Threads: events are queued and rendered on the audio thread, which only
// tries the event-queue, render and parameter locks and skips work when
// they are held: a stretch stays silent while the render or the parameter
// lock is held elsewhere, and the queued messages wait for the next block
// while the parameter lock is.
// The user-interface side holds the render lock while it loads a program,
// the parameter lock for single parameter writes, and the event-queue lock
// only to empty the queue (ReceiveMIDI(false)).
//
// Controllers: the continuous ones (pitch bend, modulation wheel, breath,
// foot, expression) have a target set by MIDI and a current value that the
// voices read; each sub-block the current value glides towards the target
// in 64-sample steps (prepareMIDICCValues), one step per 64 samples of a
// voice (updateMIDICCValues), and snaps to the last step after the voices
// (syncMIDICCValues). Notes released while the sustain pedal of their
// channel is down are kept and released when it goes up. With a voice
// limit of 1 the instrument plays one note at a time: releasing the newest
// note brings back the newest of the notes still held.

#include "Source/Synth/Part_c.h"
#include "base/Lock_c.h"

#include <atomic>
#include <cstdint>

class Instrument_c;
class Synth;

// Whether an instrument renders its sub-blocks (Instrument_c::insActive),
// read and written like the atomic flag it holds. A change to true also
// puts the instrument on its engine's list of instruments to visit, from
// whichever thread makes it: the engine leaves instruments off that list
// while they are inactive and have no events.
class InstrumentActivity_c {
public:
    explicit InstrumentActivity_c(Instrument_c* owner) : owner(owner) {}
    InstrumentActivity_c(const InstrumentActivity_c&) = delete;
    InstrumentActivity_c& operator=(const InstrumentActivity_c&) = delete;

    InstrumentActivity_c& operator=(bool on) {
        if (!on)
            value.store(false);
        else if (!value.exchange(true))
            wake();
        return *this;
    }
    operator bool() const { return value.load(); }

private:
    void wake();

    Instrument_c* owner;
    std::atomic<bool> value{true};
};

class Instrument_c : public Part_c {
public:
    static constexpr int MaxEvents = 384;
    static constexpr int MaxChannels = 6;
    static constexpr int SyncPhases = 5;

    using Event_t = MidiEvent_t;

    // channels: output channels of the channel stage, clamped to 1..6.
    explicit Instrument_c(int channels);
    ~Instrument_c() override;

    // Part_c
    void setSampleRate(float rate) override;
    void resume() override;
    void notifyBPMChange() override;

    using Part_c::create;
    // Binds the instrument to its engine; nothing without an engine.
    virtual void create(Synth* engine, int index, int maxVoices, bool drumMode);
    virtual void renderSyncPhase(int n);
    // Puts the instrument on its engine's list of instruments to visit in
    // the coming blocks (nothing without an engine).
    void wakeInEngine();
    // Inactive with no events queued: the engine's block leaves the
    // instrument out, as processCore would do nothing for it.
    bool isAtRest() const { return !insActive && eventCount.load() == 0; }
    // Queues one MIDI message for the coming block at its frame there (a
    // time before the block counts as its start); a full queue, or one the
    // user-interface side is emptying, drops it.
    virtual void remindEvent(int time, const uint8_t* bytes);
    // Queues, in one hold of the queue, the messages of the batch whose
    // entry in `take` is set (every one without `take`), in their order: as
    // remindEvent would one by one.
    void remindEvents(const MidiBatch_t& batch, const bool* take);
    // remindEvents without the wake: whether the instrument took anything
    // that calls for one. The engine's hand-out to every instrument wakes
    // those that did together, a word of them at a time.
    bool queueEvents(const MidiBatch_t& batch, const bool* take);
    // The channel stage; the base only notes whether voices sound.
    virtual void render(int n);
    virtual void processCore(int frames);
    virtual void processAll(int frames);
    // The engine's block of the instrument: processAll, unless the block
    // could only move the tempo clock (active, no events queued, no sync
    // phase running and rendersNothing): then the clock alone is moved,
    // through the same sixteenth-note cuts, and no lock is tried.
    void processBlock(int frames);
    // The voices of a block rendered ahead of the instrument's turn, so
    // that an engine can render the voices of all its instruments first,
    // their later stages side by side, and each instrument's channel stage
    // at its turn. Only a block that processCore would render as one
    // sub-block, without events, is rendered ahead, and only when the
    // instrument's openVoicesAhead agrees: its voices then render as in
    // renderAll, the locks processCore takes are held on, and the voices
    // that end are ended at the turn, in their order. True when the voices
    // were rendered; the turn (processBlock) then does the rest of the
    // block exactly as processCore would have done it.
    bool renderVoicesAhead(int frames);
    bool hasVoicesAhead() const { return aheadFrames > 0; }
    // Hook: true when rendering a block without events would read, write
    // and change nothing (say an effect chain with nothing switched on and
    // no input). The base answers false: it always renders.
    virtual bool rendersNothing() { return false; }
    virtual void ReceiveMIDI(bool on);
    virtual void MidiReset();
    // Executes one MIDI message now.
    virtual void processMidi(const uint8_t* bytes, bool filtered);
    // One control change (controllers 0, 32 and 123..127 are handled by
    // processMidi and never arrive here).
    virtual void processMidiCC(int channel, int controller, int value);
    virtual void handleSustainPedal(int channel, bool down);
    // Keeps a released note under the pedal; false when there is no room.
    virtual bool sustainNote(NoteC_c note);
    // Releases the kept notes of a channel in the order they were kept.
    virtual void unsustainNotes(int channel);
    virtual void clearMonoNoteOff(NoteC_c note);
    virtual void handleMonoNoteOff(NoteC_c note);
    // Velocity of the lowest held note in mono mode, else the note's own.
    virtual int getLegatoVelocity(NoteC_c note);
    virtual void setMIDIGlobalAftertouch(float pressure);
    virtual void prepareMIDICCValues(int n);
    virtual void startMIDICCValues();
    virtual void updateMIDICCValues();
    virtual void syncMIDICCValues();
    // A controller step that no reader sees now: counted, and taken with
    // the others left (settleMIDICCValues) before the controllers are read
    // within the sub-block. A step only moves the index of the sub-block's
    // values, so the steps left come down to one (exact).
    void stepMIDICCValues() { ++ccStepsLeft; }
    void settleMIDICCValues() {
        if (ccStepsLeft == 0)
            return;
        ccStepIndex += ccStepsLeft - 1;
        ccStepsLeft = 0;
        updateMIDICCValues();
    }
    virtual void setFlagReceiveMW(bool on);
    // Pitch wheel messages are always taken: the switch changes nothing.
    virtual void setFlagReceivePW(bool) {}
    virtual void setFlagReceiveAT(bool on);
    virtual void setFlagReceiveSP(bool on);
    // A note of this instrument lost its voice (stolen or shut down).
    virtual void noteVanishes(int voice, int note);
    // The engine's bar position with this instrument's block position added.
    virtual bool getPosInBar(int* barLength, int* position, int* numerator, int* denominator);
    // Refreshes the engine's host time; true while the transport plays.
    virtual bool Sync();
    // A hook for step-sequencer instruments.
    virtual double getStepSeqSync(bool previous, int k) {
        (void)previous, (void)k;
        return 0.0;
    }
    // Step k (0..4) of the free-running sync phases, in cycles per sample.
    virtual void setSyncStepUp(int k, double step);
    // Puts phase k (0..4) at phase, clamped to 0..1; other k are ignored.
    void setSyncPhase(int k, double phase);
    virtual void setFlagReceiveMIDI(bool on) { receiveMIDI.store(on); }
    virtual void setNoteOffs(int offset) { noteOffset = offset; }
    virtual void setVoiceLimit(int n);
    virtual int getVoiceLimit() { return voiceLimit; }
    virtual bool getFirstActive(int channel);
    virtual int getLastTriggered(int channel);
    virtual void setFirstActive(int channel, bool on);
    virtual void setLastTriggered(int channel, int note);
    virtual void setOutIdx(int first);
    virtual void setResolution16th(double resolution);
    virtual void noteOnCore(NoteC_c note, NoteC_c received);
    virtual void noteOffCore(NoteC_c note);
    virtual void renderBSLC(int m);
    virtual bool getFlagMonoLegato() { return monoLegato; }
    virtual bool getFlagMonoMode() { return monoMode; }
    virtual void AllNotesOff(int channel);
    virtual void offerSync(double position);
    virtual void next16th() {}  // hook: a sixteenth boundary was crossed
    using Part_c::getInBuf;
    using Part_c::getOutBuf;
    // The k-th input and output buffer; null past the last (the base has none).
    virtual InBuffer2_c* getInBuf(int) { return nullptr; }
    virtual InBuffer2_c* getOutBuf(int) { return nullptr; }
    virtual void renderBSL(int m);
    // One sub-block: the voices, then render. An inactive instrument only
    // moves its sync phases here (an override keeps to that: renderBSLC
    // leaves the call out when the phases stand still).
    virtual void renderAll(int n);
    virtual void MidiCCReset();
    virtual void MidiDataReset();
    virtual void noteOn(NoteC_c note);
    virtual void noteOff(NoteC_c note);
    // How many samples to render next: at most n, ending on the first sample
    // past the next sixteenth boundary.
    virtual int checkFor16th(int n);

    // State read by voices, the engine and tests.
    int getIndex() const { return index; }
    int getEventCount() const { return eventCount.load(std::memory_order_relaxed); }
    // Whether a block (or a piece of a host block) of `frames` frames runs
    // queued events: one lies before its end, or no piece follows it.
    bool hasEventsDue(int frames) const;
    const Event_t& getEvent(int i) const { return events[i]; }
    int getBlockPosition() const { return blockPosition; }
    int getFirstOutput() const { return firstOutput; }
    int getOutputEnd() const { return outputEnd; }
    int getOutputChannels() const { return outputChannels; }
    bool isInsActive() const { return insActive; }
    float getPitchBend() const { return pitchBend; }
    float getPitchBendTarget() const { return pitchBendTarget; }
    float getModWheel() const { return modWheel; }
    float getModWheelTarget() const { return modWheelTarget; }
    float getBreath() const { return breath; }
    float getFoot() const { return foot; }
    float getExpression() const { return expression; }
    float getExpressionTarget() const { return expressionTarget; }
    float getAftertouch() const { return aftertouch; }
    float getVolume() const { return volume; }
    float getPan() const { return pan; }
    float getGeneralPurpose(int k) const { return generalPurpose[k < 0 ? 0 : (k > 3 ? 3 : k)]; }
    double getSyncPhase(int k) const { return syncPhase[k < 0 ? 0 : (k >= SyncPhases ? SyncPhases - 1 : k)]; }
    bool isPedalDown(int channel) const { return sustainPedal[channel < 0 ? 0 : (channel > 15 ? 15 : channel)]; }
    int getSustainedCount() const { return sustainedCount; }
    // Every note of the instrument ended (released, faded or stopped): the
    // note-offs the pedal holds belong to none of its notes any more, and
    // must not release notes played from here on when the pedal comes up.
    void forgetSustainedNotes() { sustainedCount = 0; }
    int getCurrentVoice() const { return currentVoice; }
    // Marks the instrument active, so its next sub-blocks render.
    void markInsActive() { insActive = true; }
    float getKeyboardPos() const { return keyboardPos; }
    float getAlternateSign() const { return alternateSign; }
    double getSamplesPer16th() const { return samplesPer16th; }
    int getNoteOffset() const { return noteOffset; }
    bool receivesModWheel() const { return receiveModWheel; }
    bool receivesAftertouch() const { return receiveAftertouch; }
    bool receivesSustain() const { return receiveSustain; }
    double getSyncStep(int k) const { return syncStep[k < 0 ? 0 : (k >= SyncPhases ? SyncPhases - 1 : k)]; }
    // A pitch offset of every note the instrument starts, in the voices'
    // pitch unit (four octaves); set on any thread, read at note start.
    void setTuning(float offset) { tuning.store(offset, std::memory_order_relaxed); }
    float getTuning() const { return tuning.load(std::memory_order_relaxed); }
    Lock_c& getRenderLock() { return renderLock; }
    Lock_c& getParaLock() { return paraLock; }
    Lock_c& getEventLock() { return eventLock; }

    int voiceCount = 0;  // kept by the voice table

protected:
    // Hooks of renderVoicesAhead: whether the instrument's voices can render
    // ahead (their later stages waiting for the turn), and the end of their
    // render. The base renders nothing ahead.
    virtual bool openVoicesAhead(int /*frames*/) { return false; }
    virtual void closeVoicesAhead() {}
    // The voices of a sub-block, each prepared and rendered in turn; with
    // `defer` the ended ones are kept for finishVoicesAhead instead of ended
    // at once.
    void renderVoices(int n, bool defer);
    void incBuf(int m);
    // Takes the buffers the stretches move along (the getInBuf answers,
    // then the getOutBuf ones) for incBuf and resetBuf: once when a block
    // starts and again after each event other than a note (a controller
    // may reroute the stages; a note never does), rather than asking after
    // every stretch.
    void takeMovedBuffers();
    // A sync phase has a step: renderSyncPhase moves it.
    bool syncRunning() const;
    void resetBuf(int frames);
    void computeSamplesPer16th();
    void clearMono();

    float keyboardPos = 60.0f / 127.0f;
    float aftertouch = 0.0f;
    float pitchBend = 0.0f;
    float pitchBendTarget = 0.0f;
    float modWheel = 0.0f;
    float breath = 0.0f;
    float foot = 0.0f;
    float expression = 1.0f;
    float volume = 0.0f;
    float pan = 0.0f;
    float generalPurpose[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    InstrumentActivity_c insActive{this};  // also set by editor notes on the user-interface thread
    Lock_c renderLock;
    Lock_c paraLock;
    std::atomic<int> eventCount{0};
    std::atomic<float> tuning{0.0f};
    float alternateSign = -1.0f;
    double syncPhase[SyncPhases] = {};
    int index = -1;
    int sustainedCount = 0;
    // A note-off held by the sustain pedal, as it came (nothing clamped).
    // Plain numbers, so that the list made at create is not written
    // before it is used.
    struct HeldOff_t {
        int key;
        int velocity;
        int channel;
    };
    HeldOff_t* sustained = nullptr;
    size_t sustainedCapacity = 0;
    void freeSustained();
    int outputChannels = 2;
    std::atomic<bool> receiveMIDI{true};
    int blockPosition = 0;
    double samplesPer16th = 11025.0;
    double counter16th = 2.0;
    double resolution16th = 1.0;
    bool sustainPedal[16] = {};
    int maxVoices = 0;
    bool drumMode = false;
    bool firstActive[16] = {};
    int lastTriggered[16] = {};
    bool monoLegato = false;
    Event_t events[MaxEvents];
    Lock_c eventLock;
    double syncStep[SyncPhases] = {};
    bool receiveModWheel = true;
    bool receivePitchWheel = true;
    bool receiveAftertouch = true;
    bool receiveSustain = true;
    int noteOffset = 0;
    int currentVoice = -3;
    int voiceLimit = 0;
    bool monoMode = false;
    // Mono bookkeeping by played note number, one word a note: its start
    // order above MonoOrderShift (0 = not held), the velocity and channel
    // it was played with (both clamped, 0..127 and 0..15) in the bytes
    // below. The order decides which note is newest.
    static constexpr int MonoOrderShift = 16;
    static uint64_t monoOrder(uint64_t held) { return held >> MonoOrderShift; }
    uint64_t monoHeld[128] = {};
    uint64_t monoCounter = 0;
    // Controller targets and the values of the sub-block's 64-sample steps:
    // pitch bend, modulation wheel, breath, foot, expression.
    static constexpr int CCSmoothed = 5;
    static constexpr int CCSteps = 5;
    float modWheelTarget = 0.0f;
    float breathTarget = 0.0f;
    float footTarget = 0.0f;
    float expressionTarget = 1.0f;
    float aftertouchTarget = 0.0f;
    float ccStep[CCSmoothed][CCSteps] = {};
    int ccStepCount = 0;
    int ccStepIndex = 0;
    int ccStepsLeft = 0;
    // What the steps were last made from (the glide factor, the targets,
    // the current values, compared bit for bit) and how many were made.
    static constexpr int CCInputs = 1 + 2 * CCSmoothed;
    float ccInputs[CCInputs] = {};
    int ccStepsMade = 0;
    int firstOutput = 0;
    int outputEnd = 2;
    // The buffers takeMovedBuffers took; -1 while none are taken (outside
    // a block, or more than fit): they are asked for every time then.
    static constexpr int MaxMovedBuffers = 16;
    InBuffer2_c* movedBuffers[MaxMovedBuffers] = {};
    int movedCount = -1;
    // The block rendered ahead (its frames, 0: none; the queue, render and
    // parameter locks are held with it) and the voices that ended, in their
    // order.
    int aheadFrames = 0;
    static constexpr int MaxAheadEnded = 64;
    int aheadEnded[MaxAheadEnded] = {};
    int aheadEndedCount = 0;
    void finishBlockAhead(int frames);
    // What a block of `frames` frames leaves in the queue once it ran the
    // events before `first`: the rest, at their times in the next piece of
    // the host block, or at the start of the next block when no piece
    // follows (the queue's key set and other flag kept with them). With the
    // queue's lock.
    void keepEvents(int first, int frames);
    bool paraSelectComplete = true;
    // The keys of the note-ons queued since the queue was last executed
    // (kept by the audio thread; it may hold keys of events dropped since,
    // never fewer than are queued).
    KeySet_t queuedNoteOnKeys;
    // Whether a message other than a note-on was queued since then (kept
    // the same way: it may stay set for an event dropped since, it is never
    // clear while one is queued).
    bool queuedOther = false;
    int paraNumber = -1;
};
