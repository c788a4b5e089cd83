#pragma once
// Builds standard MIDI files byte by byte for the groove tests: tracks of
// delta-timed events and a header of any format and division.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace miditest {

using Bytes = std::vector<uint8_t>;

inline void appendVarLength(Bytes& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

inline void appendBigEndian(Bytes& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One track's events; each call appends one event after a delta time.
struct Track {
    Bytes body;

    Track& raw(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        appendVarLength(body, delta);
        body.insert(body.end(), bytes);
        return *this;
    }
    Track& on(uint32_t delta, int channel, int note, int velocity) {
        return raw(delta, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note),
                           static_cast<uint8_t>(velocity)});
    }
    Track& off(uint32_t delta, int channel, int note) {
        return raw(delta, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0x40});
    }
    Track& meta(uint32_t delta, uint8_t type, const Bytes& data) {
        appendVarLength(body, delta);
        body.push_back(0xFF);
        body.push_back(type);
        appendVarLength(body, static_cast<uint32_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        return *this;
    }
    Track& tempo(uint32_t delta, uint32_t microsPerQuarter) {
        return meta(delta, 0x51, {static_cast<uint8_t>(microsPerQuarter >> 16),
                                  static_cast<uint8_t>(microsPerQuarter >> 8), static_cast<uint8_t>(microsPerQuarter)});
    }
    Track& end(uint32_t delta = 0) { return meta(delta, 0x2F, {}); }
};

// "MThd" with length 6 and its three fields.
inline Bytes header(int format, int tracks, int division) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBigEndian(out, static_cast<uint32_t>(format), 2);
    appendBigEndian(out, static_cast<uint32_t>(tracks), 2);
    appendBigEndian(out, static_cast<uint32_t>(division), 2);
    return out;
}

// A chunk of any identifier whose length field says `length`, whatever
// the body holds.
inline Bytes chunk(const char* id, uint32_t length, const Bytes& body) {
    Bytes out(id, id + 4);
    appendBigEndian(out, length, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
inline Bytes chunk(const char* id, const Bytes& body) { return chunk(id, static_cast<uint32_t>(body.size()), body); }

// The header, then the tracks as "MTrk" chunks.
inline Bytes midiFile(int format, int division, const std::vector<Track>& tracks) {
    Bytes out = header(format, static_cast<int>(tracks.size()), division);
    for (const Track& t : tracks) {
        const Bytes c = chunk("MTrk", t.body);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Byte strings run together.
inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The same groove in the "mi4" form: the identifier in place of "MThd" and
// its length.
inline Bytes mi4File(const Bytes& midi, uint8_t last = 0x55) {
    Bytes out = {0x55, 0x55, 0x55, last};
    out.insert(out.end(), midi.begin() + 8, midi.end());
    return out;
}

inline std::string asText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A file in SMPTE time: its division (minus the frames per second in the
// high byte, ticks per frame in the low one), the ticks a second that
// makes, and the ticks of its events.
struct SmpteCase {
    const char* what;
    int division;
    double ticksPerSecond;
    std::vector<uint32_t> ticks;
};

// Songs of kicks (key 36 on channel 10, a beat each at 120 BPM, 480 ticks a
// beat) whose reading stops at a damaged byte: what the file holds, how
// many kicks it gives from the start (the ones after the damage are lost),
// and where and why the reading stopped, as the reader tells it. Eight
// kicks in two tracks, beats 0 to 3 in the first and 4 to 7 in the second;
// and four in one track.
struct DamagedSong {
    const char* what;
    Bytes bytes;
    int kicks;           // played, from the first; 0: none (the file gives no note)
    std::string damage;  // the reader's text
};

inline std::vector<DamagedSong> damagedKickSongs() {
    constexpr int beat = 480;
    constexpr size_t headerBytes = 14, chunkHeaderBytes = 8;
    // n kicks a beat apart, the first `delay` ticks after the last event.
    const auto kicks = [](Track t, int n, uint32_t delay) {
        for (int i = 0; i < n; ++i)
            t.on(i == 0 ? delay : beat / 2, 9, 36, 100).off(beat / 2, 9, 36);
        return t;
    };
    Track first;
    first.tempo(0, 500000);
    first = kicks(first, 4, 0).end();
    const size_t secondAt = headerBytes + chunkHeaderBytes + first.body.size();
    const std::string second = "track 2 (from byte " + std::to_string(secondAt) + ") stops at byte ";

    // A data byte (note 36, velocity 100) with no status before it.
    const Track strayFirst = kicks(Track().raw(0, {36, 100}), 4, 4 * beat).end();
    // The second kick's note-on holds a status byte in place of its key.
    Track statusAmong = kicks(Track(), 1, 4 * beat);
    const size_t secondKickAt = secondAt + chunkHeaderBytes + statusAmong.body.size();
    statusAmong.raw(beat / 2, {0x99, 0x90, 100});
    statusAmong = kicks(statusAmong, 2, beat / 2).end();
    const size_t keyAt = secondKickAt + 3;  // after its delta (two bytes) and its status

    const Track alone = kicks(Track().raw(0, {36, 100}), 4, 0).end();
    return {
        {"the second track starts with a data byte", midiFile(1, beat, {first, strayFirst}), 4,
         "the MIDI file is damaged: " + second + std::to_string(secondAt + chunkHeaderBytes + 1) +
             ": 0x24 is a data byte with no status byte before it"},
        {"a status byte where the second track's second kick has its key", midiFile(1, beat, {first, statusAmong}), 5,
         "the MIDI file is damaged: " + second + std::to_string(keyAt) +
             ": 0x90 is a status byte where a data byte of the event at byte " + std::to_string(secondKickAt) +
             " belongs"},
        {"a one-track song that starts with a data byte", midiFile(0, beat, {alone}), 0,
         "the MIDI file is damaged: track 1 (from byte 14) stops at byte 23: 0x24 is a data byte with no status "
         "byte before it"},
    };
}

} // namespace miditest
