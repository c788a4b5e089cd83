#pragma once
// A note's key and velocity (Note_c), with its MIDI channel (NoteC_c), both
// passed by value; a timed MIDI message (MidiEvent_t) and a set of keys
// (KeySet_t); and DepMod_c, the record with which the editor switches a
// page section by a parameter's value.

#include <cstdint>

class Note_c {
public:
    Note_c() = default;
    Note_c(int key_, int velocity_) : key(key_), velocity(velocity_) { Note_c::checkRangeOff(); }
    virtual ~Note_c() = default;
    Note_c(const Note_c&) = default;
    Note_c& operator=(const Note_c&) = default;

    // Sets key and velocity and clamps them (limitOff).
    virtual void operator()(int key_, int velocity_) {
        key = key_;
        velocity = velocity_;
        checkRangeOff();
    }
    // A plain note has no channel: nothing happens.
    virtual void operator()(int, int, int) {}
    virtual void init() { key = velocity = -1; }
    // A note-on: key 0..127, velocity 1..127.
    virtual bool validOn() const { return key >= 0 && key <= 127 && velocity >= 1 && velocity <= 127; }
    // A note-off: key and velocity 0..127.
    virtual bool validOff() const { return key >= 0 && key <= 127 && velocity >= 0 && velocity <= 127; }
    virtual void limitOn() {
        key = clamp(key, 0, 127);
        velocity = clamp(velocity, 1, 127);
    }
    virtual void limitOff() {
        key = clamp(key, 0, 127);
        velocity = clamp(velocity, 0, 127);
    }
    virtual void checkRangeOn() { limitOn(); }
    virtual void checkRangeOff() { limitOff(); }

    int key = -1;
    int velocity = -1;

protected:
    static int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
};

class NoteC_c : public Note_c {
public:
    NoteC_c() = default;
    NoteC_c(int key_, int velocity_, int channel_) { NoteC_c::operator()(key_, velocity_, channel_); }

    using Note_c::operator();
    void operator()(int key_, int velocity_, int channel_) override {
        key = key_;
        velocity = velocity_;
        channel = channel_;
        checkRangeOff();
    }
    void init() override {
        Note_c::init();
        channel = -1;
    }
    bool validOn() const override { return Note_c::validOn() && channel >= 0 && channel <= 15; }
    bool validOff() const override { return Note_c::validOff() && channel >= 0 && channel <= 15; }
    void limitOn() override {
        Note_c::limitOn();
        channel = clamp(channel, 0, 15);
    }
    void limitOff() override {
        Note_c::limitOff();
        channel = clamp(channel, 0, 15);
    }

    int channel = -1;
};

class DepMod_c {
public:
    static constexpr int Count = 24;

    DepMod_c() { undefine(); }
    void undefine() {
        for (int& v : values)
            v = -1;
    }
    // Stores the 24 values (choosing edit index, frame index, 22 sub-frame
    // indices), but only while the record is undefined.
    void define(const int (&v)[Count]) {
        if (values[0] != -1)
            return;
        for (int i = 0; i < Count; ++i)
            values[i] = v[i];
    }
    int getEditIdx() const { return values[0]; }
    int getFrameIdx() const { return values[1]; }
    const int* getSubFrames() const { return &values[2]; }

private:
    int values[Count];
};

// A MIDI message at a sample offset in the coming block.
struct MidiEvent_t {
    int32_t time = 0;
    uint8_t bytes[3] = {0, 0, 0};

    static MidiEvent_t at(int time, const uint8_t* bytes) {
        MidiEvent_t event;
        event.time = time;
        event.bytes[0] = bytes[0];
        event.bytes[1] = bytes[1];
        event.bytes[2] = bytes[2];
        return event;
    }
};

// A note-on with a velocity above 0 (one of 0 is a note-off).
inline bool isMidiNoteOn(const uint8_t* bytes) { return (bytes[0] & 0xF0) == 0x90 && (bytes[2] & 127) != 0; }

// A set of MIDI keys 0..127, one bit each.
struct KeySet_t {
    uint64_t words[2] = {0, 0};

    void add(int key) {
        if (key >= 0 && key < 128)
            words[key >> 6] |= uint64_t{1} << (key & 63);
    }
    bool has(int key) const { return key >= 0 && key < 128 && ((words[key >> 6] >> (key & 63)) & 1u) != 0; }
    void clear() { words[0] = words[1] = 0; }
    void addAll(const KeySet_t& other) {
        words[0] |= other.words[0];
        words[1] |= other.words[1];
    }
};

// Timed MIDI messages handed to the instruments together, as they came,
// and (when given) the same messages with no time before the coming
// block's start, in time order, those of equal times in the order they came.
struct MidiBatch_t {
    const MidiEvent_t* events = nullptr;
    const MidiEvent_t* inTimeOrder = nullptr;
    int count = 0;
    KeySet_t noteOnKeys;  // the keys of its note-ons
    bool onlyNoteOns = false;  // set: every message of it is a note-on
};
