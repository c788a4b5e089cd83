#pragma once
// A MIDI file as a render plays it: its note events at audio frames, placed
// by the file's own tempo map. The file is read with the framework's groove
// reader (header, time division, channel events, system exclusive data);
// the song reader walks the tracks itself to take in the tempo events, which
// a groove ignores, and keeps every note, where a groove keeps a bounded
// table. Times are held in the framework's ticks of 960 per quarter note;
// a file in SMPTE time places its events by their seconds instead.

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
    // The tempo at a frame.
    double tempoAt(int64_t frame) const;
};

// The most notes a song may hold, and the largest file read.
inline constexpr size_t kMaxSongEvents = size_t{8} << 20;
inline constexpr double kDefaultBpm = 120.0;

// Reads a standard MIDI file (format 0 or 1). A missing, unreadable or
// damaged file, or one without notes, gives false and a message.
bool readSong(const std::string& path, double sampleRate, Song& out, std::string* error);
bool parseSong(const uint8_t* bytes, size_t size, double sampleRate, Song& out, std::string* error);

} // namespace qdvrender
