// The song reader: a groove player that reads a file without playing it,
// collecting every note and every tempo event, then placing them at frames.
#include "tools/render/MidiSong.h"

#include "Source/Synth/MIDIPlayer_c.h"
#include "tools/files/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qdvrender {

namespace {

constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint32_t kTempoBytes = 3;
constexpr double kMicrosPerMinute = 60.0e6;

struct TimedNote {
    int time = 0;  // ticks of 960 per quarter
    int64_t fileTicks = 0;
    uint8_t status = 0;
    uint8_t channel = 0;
    uint8_t key = 0;
    uint8_t velocity = 0;
};

struct TimedTempo {
    int time = 0;
    int64_t fileTicks = 0;
    uint32_t microsPerQuarter = 500000;
};

// Where a track's end-of-track event stands.
struct TimedEnd {
    int time = 0;
    int64_t fileTicks = 0;
};

class SongFileReader : public MIDIPlayer_c {
public:
    std::vector<TimedNote> notes;
    std::vector<TimedTempo> tempi;
    std::vector<TimedEnd> trackEnds;
    bool tooMany = false;

    // Every note goes to the song; the groove's own table stays empty.
    void storeNote(int time, uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2) override {
        if (notes.size() >= kMaxSongEvents) {
            tooMany = true;
            return;
        }
        if (type == MIDIEvent_c::NoteOnType && data2 == 0)
            type = MIDIEvent_c::NoteOffType;
        notes.push_back({time, getEventTicks(), type, channel, data1, data2});
    }

    // Meta events as the groove reader passes them over, taking in the
    // tempo events and the ends of the tracks with their times.
    void importMetaEvent(MidiBytes_c& file, bool* endOfTrack) override {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!file.readByte(type) || !readVarLength(file, &length) || length > file.left()) {
            file.stop();
            return;
        }
        if (type == kMetaTempo && length == kTempoBytes) {
            uint8_t t[kTempoBytes];
            file.read(t, kTempoBytes);
            const uint32_t micros = (uint32_t{t[0]} << 16) | (uint32_t{t[1]} << 8) | t[2];
            if (micros > 0)
                tempi.push_back({grooveTicksOf(getEventTicks()), getEventTicks(), micros});
            return;
        }
        file.skip(length);
        if (type == kMetaEndOfTrack) {
            trackEnds.push_back({grooveTicksOf(getEventTicks()), getEventTicks()});
            if (endOfTrack != nullptr)
                *endOfTrack = true;
        }
    }
};

bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

constexpr uint8_t kTrackId[4] = {'M', 'T', 'r', 'k'};
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFileHeaderBytes = 14;  // "MThd", its length, format, tracks, division
constexpr size_t kFormatAt = 8;          // the format's two bytes in the header
constexpr unsigned kLastFormatPlayed = 1;

uint32_t bigEndian32(const uint8_t* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// Reads a variable-length quantity at p (moved past it) as the groove
// reader does: every byte with the continuation bit belongs to it, however
// many (a writer may pad a quantity with groups of 0x80); false when the
// bytes end inside it.
bool varLength(const uint8_t* bytes, size_t end, size_t& p, uint32_t& value) {
    value = 0;
    for (;;) {
        if (p >= end)
            return false;
        const uint8_t b = bytes[p++];
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0)
            return true;
    }
}

// Whether a status byte stands among the n bytes from p (as far as they
// go before end) where a channel message's data bytes belong: the reader
// ends the track there.
bool statusAmongData(const uint8_t* bytes, size_t p, size_t end, uint32_t n) {
    for (size_t i = p; i < end && i - p < n; ++i)
        if (bytes[i] >= 0x80)
            return true;
    return false;
}

// Data bytes of a channel message of this status.
uint32_t channelDataBytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The place of the first event of the track bytes[from, end) that runs past
// end, or end when none does. The walk stops, finding nothing, at the
// end-of-track event and at a byte that cannot stand where it is (the
// reader stops there as well: that is damage of another kind).
size_t firstCutEvent(const uint8_t* bytes, size_t from, size_t end) {
    uint8_t running = 0;
    size_t p = from;
    while (p < end) {
        const size_t at = p;
        uint32_t ignored = 0;
        if (!varLength(bytes, end, p, ignored) || p >= end)
            return at;
        const uint8_t status = bytes[p];
        uint32_t need = 0;
        bool channelMessage = false;
        if (status < 0x80) {
            if (running == 0)
                return end;
            need = channelDataBytes(running);
            channelMessage = true;
        } else {
            ++p;
            if (status <= 0xEF) {
                running = status;
                need = channelDataBytes(status);
                channelMessage = true;
            } else if (status == 0xFF) {
                if (p >= end)
                    return at;
                const uint8_t type = bytes[p++];
                if (!varLength(bytes, end, p, need))
                    return at;
                if (type == kMetaEndOfTrack)
                    return need <= end - p ? end : at;
            } else if (status == 0xF0 || status == 0xF7) {
                if (!varLength(bytes, end, p, need))
                    return at;
            }
        }
        if (channelMessage && statusAmongData(bytes, p, end, need))
            return end;
        if (need > end - p)
            return at;
        p += need;
    }
    return end;
}

} // namespace

std::string midiFileDamage(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kFileHeaderBytes)
        return "the MIDI file is truncated: it ends at byte " + std::to_string(size) + ", inside its header";
    const size_t headerEnd = kChunkHeaderBytes + std::max<size_t>(bigEndian32(bytes + 4), kFileHeaderBytes - 8);
    if (headerEnd > size)
        return "the MIDI file is truncated: its header claims " + std::to_string(headerEnd - kChunkHeaderBytes) +
               " bytes, but the file ends at byte " + std::to_string(size);
    int track = 0;
    for (size_t pos = headerEnd; pos < size;) {
        const size_t left = size - pos;
        const bool isTrack = std::memcmp(bytes + pos, kTrackId, std::min(left, sizeof kTrackId)) == 0;
        if (left < kChunkHeaderBytes) {
            // Bytes after the last chunk that are no chunk are passed over
            // by every reader; the start of a track's header is a cut.
            return isTrack ? "the MIDI file is truncated: it ends at byte " + std::to_string(size) +
                                 ", inside the header of track " + std::to_string(track + 1)
                           : std::string();
        }
        const uint32_t length = bigEndian32(bytes + pos + 4);
        const size_t body = pos + kChunkHeaderBytes;
        if (isTrack)
            ++track;
        const std::string what =
            (isTrack ? "track " + std::to_string(track) : std::string("a chunk")) + " (from byte " +
            std::to_string(pos) + ")";
        if (length > size - body)
            return "the MIDI file is truncated: " + what + " claims " + std::to_string(length) +
                   " bytes, but the file ends " + std::to_string(size - body) + " bytes into it";
        if (isTrack) {
            const size_t cut = firstCutEvent(bytes, body, body + length);
            if (cut < body + length)
                return "the MIDI file is damaged: " + what + " runs past the end of its " + std::to_string(length) +
                       " bytes: its event at byte " + std::to_string(cut) + " is cut off";
        }
        pos = body + length;
    }
    return {};
}

double Song::tempoAt(int64_t frame) const {
    double bpm = tempi.empty() ? kDefaultBpm : tempi.front().bpm;
    for (const SongTempo& t : tempi) {
        if (t.frame > frame)
            break;
        bpm = t.bpm;
    }
    return bpm;
}

bool parseSong(const uint8_t* bytes, size_t size, double sampleRate, Song& out, std::string* error) {
    if (size > MIDIPlayer_c::MaxFileBytes)
        return fail(error, "the MIDI file is larger than " + std::to_string(MIDIPlayer_c::MaxFileBytes) + " bytes");
    auto reader = std::make_unique<SongFileReader>();
    if (!reader->importMIDIData(bytes, size, MIDIPlayer_c::Form_t::MIDI))
        return fail(error, "not a standard MIDI file");
    // Format 2 holds independent sequences, one a track: played together
    // they would be a song no one wrote.
    if (size >= kFormatAt + 2) {
        const unsigned format = (unsigned{bytes[kFormatAt]} << 8) | bytes[kFormatAt + 1];
        if (format > kLastFormatPlayed)
            return fail(error, "the MIDI file is of format " + std::to_string(format) +
                                   " (sequences that each play alone); only formats 0 and 1 (one song) are played");
    }
    // A division of 0 ticks leaves the reader's guard value, far above the
    // factor of a division of one tick.
    const float factor = reader->getTickFactor();
    if (!std::isfinite(factor) || factor <= 0.0f || factor > static_cast<float>(MIDIPlayer_c::TicksPerQuarter))
        return fail(error, "the MIDI file has no valid time division");
    if (reader->tooMany)
        return fail(error, "the MIDI file holds more than " + std::to_string(kMaxSongEvents) + " notes");
    const std::string damage = midiFileDamage(bytes, size);
    if (reader->notes.empty())
        return fail(error, damage.empty() ? "the MIDI file holds no notes" : damage);

    // SMPTE time counts seconds, not quarters: its notes and tempo events
    // are placed by their own ticks, and the tempo events only tell the
    // tempo from their places on.
    const double smpteTicksPerSecond = reader->getSmpteTicksPerSecond();
    const bool smpte = smpteTicksPerSecond > 0.0;
    auto placeOf = [smpte](int time, int64_t fileTicks) { return smpte ? fileTicks : int64_t{time}; };

    // Notes of all tracks by time, in file order among equal times; tempo
    // events likewise (the last one read of a time holds).
    std::stable_sort(reader->notes.begin(), reader->notes.end(), [&](const TimedNote& a, const TimedNote& b) {
        return placeOf(a.time, a.fileTicks) < placeOf(b.time, b.fileTicks);
    });
    std::stable_sort(reader->tempi.begin(), reader->tempi.end(), [&](const TimedTempo& a, const TimedTempo& b) {
        return placeOf(a.time, a.fileTicks) < placeOf(b.time, b.fileTicks);
    });

    // Frames from ticks through the tempo map: seconds are summed segment by
    // segment in double precision and rounded to the nearest frame once.
    constexpr double kTicksPerQuarter = MIDIPlayer_c::TicksPerQuarter;
    std::vector<TimedTempo> map;
    map.push_back({0, 0, static_cast<uint32_t>(std::lround(kMicrosPerMinute / kDefaultBpm))});
    for (const TimedTempo& t : reader->tempi) {
        if (placeOf(t.time, t.fileTicks) == placeOf(map.back().time, map.back().fileTicks))
            map.back() = t;
        else
            map.push_back(t);
    }
    std::vector<double> startSeconds(map.size(), 0.0);
    for (size_t i = 1; i < map.size(); ++i)
        startSeconds[i] = startSeconds[i - 1] + (map[i].time - map[i - 1].time) / kTicksPerQuarter *
                                                    map[i - 1].microsPerQuarter * 1e-6;
    auto frameOf = [&](int time, int64_t fileTicks, size_t& segment) {
        if (smpte)
            return static_cast<int64_t>(
                std::llround(static_cast<double>(fileTicks) / smpteTicksPerSecond * sampleRate));
        while (segment + 1 < map.size() && map[segment + 1].time <= time)
            ++segment;
        const double seconds =
            startSeconds[segment] + (time - map[segment].time) / kTicksPerQuarter * map[segment].microsPerQuarter * 1e-6;
        return static_cast<int64_t>(std::llround(seconds * sampleRate));
    };

    Song song;
    song.events.reserve(reader->notes.size());
    size_t segment = 0;
    for (const TimedNote& n : reader->notes) {
        SongEvent e;
        e.frame = frameOf(n.time, n.fileTicks, segment);
        e.bytes[0] = static_cast<uint8_t>(n.status | (n.channel & 0x0F));
        e.bytes[1] = static_cast<uint8_t>(n.key & 0x7F);
        e.bytes[2] = static_cast<uint8_t>(n.velocity & 0x7F);
        song.events.push_back(e);
    }
    segment = 0;
    for (const TimedTempo& t : map)
        song.tempi.push_back({frameOf(t.time, t.fileTicks, segment), kMicrosPerMinute / t.microsPerQuarter});
    song.endFrame = song.events.back().frame;
    for (const TimedEnd& end : reader->trackEnds) {
        segment = 0;
        song.endFrame = std::max(song.endFrame, frameOf(end.time, end.fileTicks, segment));
    }
    song.damage = damage;
    out = std::move(song);
    return true;
}

bool readSong(const std::string& path, double sampleRate, Song& out, std::string* error) {
    std::string bytes, why;
    if (!qdvfiles::readRegularFile(path, MIDIPlayer_c::MaxFileBytes, bytes, &why))
        return fail(error, "cannot read " + path + ": " + why);
    if (!parseSong(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sampleRate, out, &why))
        return fail(error, path + ": " + why);
    return true;
}

} // namespace qdvrender
