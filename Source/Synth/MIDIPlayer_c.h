#pragma once
// The groove player: the note events of one MIDI file, looped over whole
// bars in time with the host's tempo and transport, handed to the engine's
// MIDI intake block by block as ordinary note-on and note-off messages.
// It also reads the groove from standard MIDI files (formats 0 and 1) and
// from the own "mi4" form, and writes it back as a one-track MIDI file.
//
// Threads: loading, parameter changes, clear, map and writing run on the
// user-interface thread; scheduleEvents, the transport edges and tempo
// changes on the audio thread. A groove is read into a spare table and
// swapped in under the player's lock, which guards the table being played,
// the active notes and the loop position; every holder of that lock keeps
// it only for a short, bounded step, so the audio thread never waits on a
// file being read. Note messages leave the player only on the audio thread,
// which also owns the engine's copy of the host time: all-notes-off and the
// alignment with the host's bar asked for anywhere else are carried out at
// the start of the next block.

#include "Source/Synth/MIDIEvent_c.h"
#include "Source/Synth/MidiFileDamage.h"
#include "Source/Synth/Part_c.h"
#include "base/Lock_c.h"
#include "base/String_c.h"
#include "base/Utilities.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A bounded reader over the bytes of a MIDI file. Every read checks what is
// left; a read past the end fails and marks the reader as ended. A reader
// knows where its bytes lie in the file, and where and why it ended.
class MidiBytes_c {
public:
    // Why a reader ended before its bytes did.
    enum class Stop_t {
        None,             // it did not: its bytes ran out between events, or not at all
        Cut,              // a read, or a length it was given, ran past its bytes
        StrayData,        // the byte just read is a data byte with no status byte to run on
        StatusAmongData,  // the byte just read is a status byte where a data byte belongs
    };

    MidiBytes_c(const uint8_t* data, size_t size, size_t origin = 0) : data(data), size(size), origin(origin) {}

    bool readByte(uint8_t& out) {
        if (ended || pos >= size) {
            endAs(Stop_t::Cut, pos);
            return false;
        }
        out = data[pos++];
        return true;
    }
    // n bytes into out (null: passed over). When fewer than n remain the
    // reader ends: this and every later read fail.
    bool read(uint8_t* out, size_t n);
    bool skip(size_t n) { return read(nullptr, n); }
    // A reader over the next n bytes (fewer when the bytes end sooner); this
    // reader moves past them, and ends when they ran past its last byte.
    MidiBytes_c take(size_t n);
    // Ends the reader: what it was given to read runs past its bytes.
    void stop() { endAs(Stop_t::Cut, pos); }
    // Ends the reader at the byte just read, which cannot stand where it
    // does: the rest of the bytes cannot be trusted.
    void stopAtLastByte(Stop_t why) { endAs(why, pos > 0 ? pos - 1 : 0); }
    size_t left() const { return size - pos; }
    bool atEnd() const { return ended || pos >= size; }
    // Where the next byte lies in the file.
    size_t offset() const { return origin + pos; }
    // Why and where in the file the reader ended (None: it has not).
    Stop_t stopReason() const { return stopWhy; }
    size_t stopOffset() const { return stopAt; }
    // The byte at a place in the file among this reader's bytes (0 outside).
    uint8_t byteAt(size_t fileOffset) const {
        return fileOffset >= origin && fileOffset - origin < size ? data[fileOffset - origin] : 0;
    }

private:
    void endAs(Stop_t why, size_t at) {
        if (!ended) {
            stopWhy = why;
            stopAt = origin + at;
        }
        ended = true;
    }

    const uint8_t* data;
    size_t size;
    size_t origin;
    size_t pos = 0;
    bool ended = false;
    Stop_t stopWhy = Stop_t::None;
    size_t stopAt = 0;
};

class MIDIPlayer_c : public Part_c {
public:
    static constexpr int MaxEvents = MIDIEventTable_c::MaxEvents;
    static constexpr int MaxActiveNotes = 32;
    static constexpr int TicksPerQuarter = 960;
    static constexpr int ParameterCount = 15;
    static constexpr int TicksPerBar = 4 * TicksPerQuarter;
    // Ticks and frames are held below this bound, so no scaling of a
    // hostile division or tempo can overflow them.
    static constexpr int MaxTick = 1 << 30;
    static constexpr int MaxFrame = 1 << 30;
    // A place that the host's bar grid puts within this many frames of the
    // player's own is taken as the player's (rounding, a host position
    // given in whole frames); farther off, the player keeps its own.
    static constexpr double FollowFrames = 1.0;
    // Passes through the loop one block may make: a bar at 1000 BPM and
    // 44,100 Hz lasts 10,584 frames, so only a hostile tempo or block size
    // comes near; what lies beyond is not played.
    static constexpr int MaxPassesPerBlock = 4;
    // The largest file read; a larger one is refused as unreadable.
    static constexpr size_t MaxFileBytes = size_t{16} << 20;
    // Loop length before one is computed: one bar at 44,100 Hz and 120 BPM.
    static constexpr int64_t DefaultLoopLength = 88200;

    enum : int {
        pVersion = 0,
        pOnOff = 1,
        pFilename = 2,
        pFlagChannelLock = 3,
        pChannelToLock = 4,
        pName = 5,
        pTempo = 6,
        pStyle = 7,
        pSName = 8,
        pSTempo = 9,
        pSStyle = 10,
        pNameCriteria = 11,
        pTempoCriteria = 12,
        pCriteriaMode = 13,
        pFlagStartStop = 14,
    };

    // The form of a groove file.
    enum class Form_t { MIDI, Mi4 };

    // One note sent on and not yet off.
    struct ActiveNote {
        uint8_t note = 0;     // the number its note-off event carries
        uint8_t velocity = 0;
        uint8_t channel = 0;  // the event's own channel
        uint8_t sentOn = 0;   // the channel the note-on went out on
        uint8_t sentKey = 0;  // the number the note-on went out with
    };

    MIDIPlayer_c();
    ~MIDIPlayer_c() override;

    // ---- Part_c ----
    void setSampleRate(float rate) override;
    void suspend() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;
    bool needsBPM() override { return true; }
    void postprocessParaChange(int set, int parameter) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    // The note-off of an active note, on the channel its note-on used.
    void NoteOff(int frame, int channel, Note_c note) override;
    using Part_c::NoteOff;
    void notifyBPMChange() override;
    // Ready with a sample rate above 10,000 Hz and a host tempo above 10.
    void checkSetFlagReady() override;

    // ---- Player ----
    // Binds the player to its engine (with its own parameter set) and sets
    // the two creation options.
    virtual void create(Synth* engine, bool clampNoteOffs, bool strictMi4);
    using Part_c::create;
    // Empties "Filename" and the table and sends all notes off.
    virtual void clear();
    // Aligns the loop position with the host's bar (h: the host's place in
    // its bar, in frames).
    virtual void sync(int barLength, int h);
    // Sets "On/Off" through the parameter path; the engine calls it on the
    // other players when one is switched.
    virtual bool syncMIDIPlayers(bool on);
    virtual void PlaybackStarted();
    virtual void PlaybackStopped();
    virtual bool isPlaying();
    // Sends a note-off for every active note: at once on the audio thread
    // when the lock is free, otherwise at the start of the next block.
    virtual void AllNotesOff();
    // Sets the table being built back to empty and clears the running status.
    virtual void initEvents();
    // Moves the table being built to start at 0.
    virtual void trimEvents();
    // Stores a note in the table being built, after the events of the same
    // time or earlier, so events of one time keep their file order.
    virtual void storeNote(int time, uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2);
    // Loop length from the table being played (bars <= 0: as many whole
    // bars as its events need).
    virtual void adjustModVal(int bars);
    // One block of frames: the events due in it go to the engine, each at
    // the frame nearest to its place at the host's tempo.
    virtual void scheduleEvents(int frames);
    // The groove as a one-track MIDI (or "mi4") file in a buffer from
    // malloc, which the caller frees; false without events or memory.
    virtual bool getMIDIDataPtr(uint8_t** out, int* length, bool mi4);
    virtual bool isRequired(int note);
    // Every note event of from becomes one of to; a note of from that
    // sounds now is ended by its note-off under the new number.
    virtual void map(int from, int to);
    // Every note event plays its note as loaded again; a substituted note
    // that sounds now answers to the note-off of its loaded number.
    void unmapAll();
    // Sends the events not yet sent whose place lies at or before upTo (in
    // the loop's frames; a block of frames starting at blockStart).
    virtual void scheduleEventsRange(double upTo, double blockStart, int frames);
    // Frames per tick at the current tempo and sample rate; the place in
    // the loop keeps its beat, and the frame of every event is recomputed.
    virtual void adjustDeltaFrames();
    // Appends note-offs for notes the table being built leaves on.
    virtual void checkNoteOff();
    virtual void postprocessStart();
    virtual void NoteOn(int frame, int channel, Note_c note);

    // ---- File reading (into the table being built) ----
    // Reads the file of "Filename": true for an empty path or a file whose
    // identifier matched.
    virtual bool importMIDI();
    virtual void importTimeDivision(MidiBytes_c& file);
    virtual void importTrack(MidiBytes_c& file);
    virtual void importMetaEvent(MidiBytes_c& file, bool* endOfTrack);
    virtual void skipSysEx(MidiBytes_c& file);
    virtual void importChannelEvent(MidiBytes_c& file, int64_t ticks, uint8_t status, uint8_t data1);
    // A variable-length quantity (the low 32 bits); false at the end of
    // the file.
    virtual bool readVarLength(MidiBytes_c& file, uint32_t* value);
    virtual void codeVarLength(uint8_t* buffer, int* position, int value);
    virtual int codeVarLengthRev(uint8_t* buffer, int value, bool continuation, int* count);

    // Reads a whole file image into the table being built (the steps of
    // importMIDI after the file is open); false for a wrong identifier.
    // What the read met short of what the file claims is in getDamage().
    bool importMIDIData(const uint8_t* bytes, size_t size, Form_t form);
    // Makes the table being built the one being played: frames and loop at
    // the current tempo; the old table becomes the spare.
    void publishEvents();
    // Rebuilds the "Style" and "SStyle" enumerations from style names.
    void defineStyles(const std::vector<Kel::String_c>& names);

    // Owner options for writing.
    void setChannelLessWriting(bool on) { channelLess = on; }
    void setNoNoticeWriting(bool on) { noNotice = on; }

    // ---- Queries (for the owner, the library and tests) ----
    // The table being played; read it on the user-interface thread only.
    const MIDIEventTable_c& getEvents() const { return *live; }
    // The table being built.
    const MIDIEventTable_c& getBuildEvents() const { return *spare; }
    int getEventCount() const { return live->count; }
    // The loop and the place of the next block in it, in frames rounded
    // to the nearest (and exactly, for tests of timing).
    int64_t getLoopLength();
    int64_t getPosition();
    double getPositionFrames();
    void setPosition(int64_t frames);
    int getBars();
    int getActiveNoteCount();
    bool isHostPlaying() const { return hostPlaying.load(); }
    float getTickFactor() const { return tickFactor; }
    // The last file's ticks per second when its division is SMPTE time
    // (frames per second x ticks per frame, 29.97 frames for the code -29);
    // 0 for a division in ticks per quarter note.
    double getSmpteTicksPerSecond() const {
        return smpteTicks > 0 ? static_cast<double>(smpteTicks) / static_cast<double>(smpteTicksDivisor) : 0.0;
    }
    Form_t getLastForm() const { return lastForm; }
    // Where the last file read is cut short or damaged, and the tracks whose
    // events were taken only up to a place; empty for a whole file.
    const MidiFileDamage_c& getDamage() const { return damage; }
    const uint8_t* getTimeSignature() const { return timeSignature; }
    const Kel::String_c& getNotice() const { return notice; }
    const Kel::String_c& getStyleText() const { return styleText; }
    const Kel::String_c& getSStyleText() const { return sStyleText; }
    bool clampsNoteOffs() const { return clampNoteOffs; }
    bool isStrictMi4() const { return strictMi4; }

protected:
    // The time, in the file's ticks from the start of its track, of the
    // event being read (for readers that take more from a file than notes).
    int64_t getEventTicks() const { return eventTicks; }
    // File ticks of the last file read as ticks of 960 per quarter note,
    // clamped to 0..MaxTick. SMPTE time is taken at the standard's default
    // tempo of 120 BPM (two quarters a second) and rounded to the nearest
    // tick; ticks per quarter note are scaled by the tick factor, truncated.
    int grooveTicksOf(int64_t fileTicks) const;

private:
    void sendAllNotesOff();
    // Aligns with the host's bar when a sync is pending (audio thread).
    void syncToHost();
    // Takes the host's place when it lies within FollowFrames of the
    // player's (audio thread, under the lock).
    void followHost();
    // Moves the place in the loop by d frames; the events are walked on
    // from where they were, so a small move neither repeats nor drops one.
    void nudge(double d);
    // Starts the walk of the events at the place in the loop: the first
    // event sent is the first whose nearest frame is not before it.
    void reposition();
    // The frame in the loop at which an event is sent (clamped note-offs:
    // the loop's last frame).
    double placeOf(const MIDIEvent_c& e) const;
    void frameEventsOf(MIDIEventTable_c& table) const;
    int64_t getLoopLengthLocked() const;
    void tellEditor(int parameter);
    void loadGroove();
    void tellUser(const char* title, const Kel::String_c& text);
    // Records where a track's reader ended before its bytes did (where: the
    // track's chunk); true when its events ran past the track's length.
    bool noteTrackStop(const MidiBytes_c& track, MidiDamage_t where);

    // The two event tables: the one being played (read by the audio thread
    // under the lock) and the spare, in which the user-interface side builds
    // the next groove.
    std::unique_ptr<MIDIEventTable_c> tables[2];
    MIDIEventTable_c* live = nullptr;
    MIDIEventTable_c* spare = nullptr;

    Lock_c lock;
    // Under the lock. Places are in frames at the current tempo and sample
    // rate, in double precision: neither a bar nor a tick need be a whole
    // number of frames, and a place carries no rounding from block to block.
    double position = 0.0;                 // the next block's first frame
    double loopFrames = DefaultLoopLength;
    double framesPerTick = 44100.0 * 60.0 / (120.0 * TicksPerQuarter);
    int bars = 1;
    // The walk through the events: the next one to send, and the frame at
    // which the pass it belongs to starts: 0 for the pass under way, the
    // loop's length when the walk is already in the next one, minus the
    // loop's length when the position has wrapped before the walk sent the
    // last events of its pass (those within half a frame of the loop's end).
    int cursor = 0;
    double passStart = 0.0;
    ActiveNote active[MaxActiveNotes];
    int activeCount = 0;

    std::atomic<bool> playingFlag{false};
    std::atomic<int> lockChannel{-1};
    std::atomic<bool> hostPlaying{false};
    std::atomic<bool> allOffPending{false};
    std::atomic<bool> syncPending{false};

    bool clampNoteOffs = false;
    bool strictMi4 = false;
    bool channelLess = false;
    bool noNotice = false;

    // Reader state (user-interface thread).
    float tickFactor = 1.0f;
    // SMPTE time: file ticks per second as smpteTicks / smpteTicksDivisor
    // (exact for 29.97 frames); smpteTicks is 0 for ticks per quarter note.
    int64_t smpteTicks = 0;
    int64_t smpteTicksDivisor = 1;
    // Ticks per quarter note: file ticks per quarter; 0 for SMPTE time and
    // for a division of 0.
    int64_t quarterTicks = 0;
    uint8_t runningStatus = 0;
    int64_t eventTicks = 0;
    // Where the event being read starts in the file.
    size_t eventOffset = 0;
    MidiFileDamage_c damage;
    uint8_t timeSignature[4] = {4, 2, 24, 8};
    Kel::String_c notice;
    Form_t lastForm = Form_t::MIDI;
    Flags128_c noteFlags[16];
    // The file whose groove plays ("Filename" goes back to it when another
    // file is refused).
    Kel::String_c loadedPath;

    Kel::String_c styleText;
    Kel::String_c sStyleText;
};
