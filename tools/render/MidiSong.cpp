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

constexpr size_t kFormatAt = 8;          // the format's two bytes in the header
constexpr unsigned kLastFormatPlayed = 1;

} // namespace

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
    // What the reader met short of what the file claims: the reason a file
    // without notes gives none, or told beside the notes it gave.
    const MidiFileDamage_c& damage = reader->getDamage();
    if (reader->notes.empty())
        return fail(error, damage.cutsNotes() ? damage.joined() : "the MIDI file holds no notes");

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
    song.damage = damage.texts();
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
