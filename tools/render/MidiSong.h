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
    // Where the song ends: the latest end-of-track event of its tracks, or
    // its last note when that comes later (a loop or a stem may end bars
    // after its last note).
    int64_t endFrame = 0;
    // Where the file is cut short, for a user, when it is: its notes before
    // that place are in the song. Empty for a whole file.
    std::string damage;
    // The tempo at a frame.
    double tempoAt(int64_t frame) const;
};

// The most notes a song may hold, and the largest file read.
inline constexpr size_t kMaxSongEvents = size_t{8} << 20;
inline constexpr double kDefaultBpm = 120.0;

// Reads a standard MIDI file (format 0 or 1). A missing, unreadable or
// damaged file, one of format 2, or one without notes, gives false and a
// message; a file cut short that holds notes before the cut is read with
// its damage told.
bool readSong(const std::string& path, double sampleRate, Song& out, std::string* error);
bool parseSong(const uint8_t* bytes, size_t size, double sampleRate, Song& out, std::string* error);

// Where a MIDI file's chunks, or a track's events, run past the bytes there
// are, told for a user ("the MIDI file is truncated: ..."); empty when
// every chunk and event is whole.
std::string midiFileDamage(const uint8_t* bytes, size_t size);

} // namespace qdvrender
