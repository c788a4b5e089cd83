#pragma once
// A MIDI file as a render plays it: its note events at audio frames, placed
// by the file's own tempo map. The file is read with the framework's groove
// reader (header, time division, channel events, system exclusive data);
// the song reader walks the tracks itself to take in the tempo events, which
// a groove ignores, and keeps every note, where a groove keeps a bounded
// table. Times are held in the framework's ticks of 960 per quarter note;
// a file in SMPTE time places its events by their seconds instead. Where
// the file is damaged is what the groove reader recorded as it stopped, so
// what is played and what is told come from one walk of the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qdvrender {

struct SongEvent {
    int64_t frame = 0;
    uint8_t bytes[3] = {0, 0, 0};  // note-on or note-off with its channel
};

struct SongTempo {
    int64_t frame = 0;
    double bpm = 120.0;
};

struct Song {
    std::vector<SongEvent> events;  // frame order; file order among equal frames
    std::vector<SongTempo> tempi;   // frame order; the first at frame 0
    // Where the song ends: the latest end-of-track event of its tracks, or
    // its last note when that comes later (a loop or a stem may end bars
    // after its last note).
    int64_t endFrame = 0;
    // Where the file is cut short or damaged, for a user, one text a place
    // ("the MIDI file is damaged: track 2 (from byte 58) stops at byte
    // 62: ..."): the reader took a track's notes up to there; and bytes
    // after the last track that make no chunk, after every note. Empty for
    // a whole file.
    std::vector<std::string> damage;
    // The tempo at a frame.
    double tempoAt(int64_t frame) const;
};

// The most notes a song may hold, and the largest file read.
inline constexpr size_t kMaxSongEvents = size_t{8} << 20;
inline constexpr double kDefaultBpm = 120.0;

// Reads a standard MIDI file (format 0 or 1). A missing, unreadable or
// damaged file, one of format 2, or one without notes, gives false and a
// message (for a file whose reading stopped before any note, where and
// why it stopped); a file cut short or damaged that holds notes before the
// place is read with the damage told.
bool readSong(const std::string& path, double sampleRate, Song& out, std::string* error);
bool parseSong(const uint8_t* bytes, size_t size, double sampleRate, Song& out, std::string* error);

} // namespace qdvrender
