#pragma once
// What a read of a MIDI file met short of what the file claims: a header or
// a track cut off by the end of the file, every track whose events the
// groove reader stopped taking before the track's bytes ended (an event cut
// off, a data byte with no status byte before it, a status byte where a
// data byte belongs), and bytes after the last track that make no chunk.
// The reader itself records them as it walks the file, so what it played
// and what is told of the file are one walk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiDamage_t {
    enum class Kind_t {
        HeaderCut,        // the file ends inside its header, at `at`
        HeaderLength,     // the header claims `claimed` bytes; the file ends at `at`
        TrackHeaderCut,   // the file ends inside the header of `track`, at `at`
        ChunkCut,         // a chunk claims `claimed` bytes; the file holds `held` of them
        EventCut,         // the event at `at` runs past its track's `claimed` bytes
        StrayData,        // the byte at `at` is a data byte with no status byte to run on
        StatusAmongData,  // the byte at `at` is a status byte where a data byte of the event at `eventAt` belongs
        TrailingBytes,    // the `held` bytes from `at` to the end of the file, after the file's `track`
                          // tracks (all it declares), make no chunk and hide no track
    };
    Kind_t kind = Kind_t::HeaderCut;
    int track = 0;          // from 1; 0 for the header and chunks other than tracks
    size_t chunkAt = 0;     // where the chunk's identifier stands
    uint64_t claimed = 0;   // the length the header or chunk gives
    size_t held = 0;        // of those bytes, the ones the file holds
    size_t at = 0;          // a place in the file, by kind (above)
    size_t eventAt = 0;     // the event a misplaced status byte stands in
    uint8_t byte = 0;       // the byte at `at` (StrayData, StatusAmongData)

    // For a user: "the MIDI file is truncated: ..." or "the MIDI file is
    // damaged: track 2 (from byte 58) stops at byte 62: ...".
    std::string text() const;
    // Whether the reading stopped there, so that notes after it may be lost
    // (bytes after the last track lose none).
    bool cutsNotes() const { return kind != Kind_t::TrailingBytes; }
};

// The damage of one read, in file order. A hostile file may stop thousands
// of tracks: the first MaxKept are kept, the rest only counted.
class MidiFileDamage_c {
public:
    static constexpr size_t MaxKept = 8;

    void clear() {
        kept.clear();
        more = 0;
    }
    void add(const MidiDamage_t& d) {
        if (kept.size() < MaxKept)
            kept.push_back(d);
        else
            ++more;
    }
    bool empty() const { return kept.empty(); }
    // Whether any damage stopped the reading before the file's end. Trailing
    // bytes come last, so a damage not kept always follows one that cut.
    bool cutsNotes() const {
        return std::any_of(kept.begin(), kept.end(), [](const MidiDamage_t& d) { return d.cutsNotes(); });
    }
    const std::vector<MidiDamage_t>& items() const { return kept; }
    // One text a damage, and a last one that counts the damages not kept.
    std::vector<std::string> texts() const;
    // The texts in one line, joined by "; "; empty for a whole file.
    std::string joined() const;

private:
    std::vector<MidiDamage_t> kept;
    size_t more = 0;
};
