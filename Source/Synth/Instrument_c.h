#pragma once
// One MIDI instrument of the engine. It keeps the MIDI events of the coming
// block in time order and renders the block in stretches cut at every event
// time and every sixteenth-note boundary of the host tempo, so each event
// takes effect at its exact sample; a stretch is rendered in sub-blocks of
// at most Synth::MaxBlockSize frames (renderAll), each rendering the voices
// and then the instrument's own channel stage (render).
//
// Threads: events are queued and rendered on the audio thread, which only
// tries the render and parameter locks and skips work when they are held.
// The user-interface side holds the render lock while it loads a program,
// the parameter lock for single parameter writes, and the event-queue lock
// only to empty the queue (ReceiveMIDI(false)).
//
// Controllers, sustain and mono mode are completed with the instrument
// controller work; voices are rendered once the voice table exists.

#include "Source/Synth/Part_c.h"
#include "base/Lock_c.h"

#include <atomic>
#include <cstdint>

class Synth;

class Instrument_c : public Part_c {
public:
    static constexpr int MaxEvents = 384;
    static constexpr int MaxChannels = 6;
    static constexpr int SyncPhases = 5;

    struct Event_t {
        int32_t time = 0;  // sample offset in the coming block
        uint8_t bytes[3] = {0, 0, 0};
    };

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
    // Queues one MIDI message for the coming block. The time is clamped into
    // the block (0 .. the host's largest block - 1); a full queue drops it.
    virtual void remindEvent(int time, const uint8_t* bytes);
    // The channel stage; the base only notes whether voices sound.
    virtual void render(int n);
    virtual void processCore(int frames);
    virtual void processAll(int frames);
    virtual void ReceiveMIDI(bool on);
    virtual void MidiReset();
    // Executes one MIDI message now.
    virtual void processMidi(const uint8_t* bytes, bool filtered);
    // Completed with instrument controllers.
    virtual void processMidiCC(int channel, int controller, int value);
    virtual void setMIDIGlobalAftertouch(float pressure) { aftertouch = pressure; }
    virtual void prepareMIDICCValues(int) {}
    virtual void startMIDICCValues() {}
    virtual void syncMIDICCValues() {}
    virtual void setFlagReceiveMW(bool on) { receiveModWheel = on; }
    virtual void setFlagReceivePW(bool on) { receivePitchWheel = on; }
    virtual void setFlagReceiveAT(bool on) { receiveAftertouch = on; }
    virtual void setFlagReceiveSP(bool on) { receiveSustain = on; }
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
    const Event_t& getEvent(int i) const { return events[i]; }
    int getBlockPosition() const { return blockPosition; }
    int getFirstOutput() const { return firstOutput; }
    int getOutputEnd() const { return outputEnd; }
    int getOutputChannels() const { return outputChannels; }
    bool isInsActive() const { return insActive; }
    float getPitchBend() const { return pitchBend; }
    float getKeyboardPos() const { return keyboardPos; }
    float getAlternateSign() const { return alternateSign; }
    double getSamplesPer16th() const { return samplesPer16th; }
    int getNoteOffset() const { return noteOffset; }
    Lock_c& getRenderLock() { return renderLock; }
    Lock_c& getParaLock() { return paraLock; }
    Lock_c& getEventLock() { return eventLock; }

    int voiceCount = 0;  // kept by the voice table

protected:
    void incBuf(int m);
    void resetBuf(int frames);
    void computeSamplesPer16th();

    float keyboardPos = 60.0f / 127.0f;
    float aftertouch = 0.0f;
    float pitchBend = 0.0f;
    float pitchBendTarget = 0.0f;
    float modWheel = 0.0f;
    float breath = 0.0f;
    float foot = 0.0f;
    float expression = 0.0f;
    float volume = 0.0f;
    float pan = 0.0f;
    float generalPurpose[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool insActive = true;
    Lock_c renderLock;
    Lock_c paraLock;
    std::atomic<int> eventCount{0};
    float alternateSign = -1.0f;
    double syncPhase[SyncPhases] = {};
    int index = -1;
    int sustainedCount = 0;
    NoteC_c* sustained = nullptr;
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
    int firstOutput = 0;
    int outputEnd = 2;
    bool paraSelectComplete = true;
    int paraNumber = -1;
};
