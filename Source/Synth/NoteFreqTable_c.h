#pragma once
// The engine's tuning table: the frequency of every note 0 to 128, in hertz.
// It starts in equal temperament, can switch to the tuning of a tonewheel
// organ and can be loaded from a ".tun" tuning text. Every part converts
// between notes and frequencies through it.
//
// Tuning texts come from the user's disk and are read as hostile input:
// TunReader_c parses them into a scratch copy of the table, line by line,
// with bounded line storage, and the table takes the result in one copy at
// the end.
//
// Threads: get(), getNoteNr() and getSemiScale() may be called from the
// audio thread; they neither lock nor allocate. Loading and init() run on
// the user-interface thread while the engine keeps the audio thread out
// (its loading flag), as for every other load.

#include "base/Path_c.h"
#include "base/String_c.h"

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string_view>

// Reads ".tun" text into a scratch table. Text is fed in pieces of any size;
// lines end at a line feed, a carriage return or both.
//
// A line whose first non-blank characters are "note" (any case) reads
//     note <number> = <cents>
// where blanks (codes 1 to 32) may stand anywhere, the number is 0 to 127
// and the cents are a decimal number with "." or "," as decimal mark,
// counted from ReferenceFrequency. A line that ends right after the number
// means 0 cents. All other lines are ignored. A "note" line that is
// malformed, too long, or whose number or value lies out of range is refused:
// it changes nothing and makes the whole read report false, but the reading
// goes on and the valid lines stay applied.
class TunReader_c {
public:
    static constexpr int NumNotes = 129;
    // Longest line read, without its line end; longer lines are refused.
    static constexpr int MaxLineLength = 320;
    static constexpr int HighestNote = 127;
    // Largest accepted value: 20 octaves above note 0 (about 8.6 MHz), far
    // beyond any real tuning, yet every value stays a finite float.
    static constexpr double MaxCents = 24000.0;

    enum class Line_t { Ignored, Valid, Refused };

    // `start` holds NumNotes values, the table the text changes.
    explicit TunReader_c(const float* start);

    void feed(const char* data, size_t size);
    // Ends the last line, when the text does not end with a line end.
    void finish();

    // True when every "note" line was valid (also when there was none).
    bool allLinesValid() const { return refused == 0; }
    int getValidLines() const { return valid; }
    int getRefusedLines() const { return refused; }
    const float* getValues() const { return values; }

    // Parses one line without its line end. For a valid line `note` and
    // `cents` receive its values; otherwise they are left alone.
    static Line_t parseLine(std::string_view line, int& note, double& cents);
    // The frequency of a value in cents above ReferenceFrequency.
    static float centsToFrequency(double cents);

private:
    void endLine();

    float values[NumNotes];
    char line[MaxLineLength];
    int length = 0;
    bool overlong = false;
    bool afterCarriageReturn = false;
    int valid = 0;
    int refused = 0;
};

class NoteFreqTable_c {
public:
    static constexpr int NumNotes = TunReader_c::NumNotes;
    // Frequency of note 0 in every built-in tuning and of 0 cents in a
    // tuning text: 440 Hz x 2^(-69/12), 69 semitones below the A.
    static constexpr double ReferenceFrequency = 8.175798915643707;
    // Semitones per natural-log unit of a frequency ratio, as the float the
    // semitone scale is computed with.
    static constexpr float SemiScaleFactor = static_cast<float>(12.0 / std::numbers::ln2);
    static constexpr const char* EqualName = "12 Tone Equal";
    static constexpr const char* TonewheelName = "Tonewheel";
    // The block id "TUN0", first character in the most significant byte.
    static constexpr uint32_t ChunkId = (uint32_t{'T'} << 24) | (uint32_t{'U'} << 16) | (uint32_t{'N'} << 8) | '0';

    // A table of its own, equal-tempered.
    NoteFreqTable_c();
    NoteFreqTable_c(const NoteFreqTable_c&) = delete;
    NoteFreqTable_c& operator=(const NoteFreqTable_c&) = delete;

    uint32_t getChunkId() const { return ChunkId; }

    // Makes `values` (NumNotes floats, such as the values of the
    // "Frequencies" parameter) the table and fills it equal-tempered. A null
    // pointer leaves the object without a table; the table's own storage
    // serves again after bindOwnStorage().
    void bindFrequencies(float* values);
    void bindOwnStorage() { bindFrequencies(ownValues); }
    bool hasTable() const { return freqs != nullptr; }
    // The table, or null without one.
    const float* getFrequencies() const { return freqs; }
    // Frequency of a whole note 0 to 128; 0 outside or without a table.
    float at(int note) const { return (freqs && note >= 0 && note < NumNotes) ? freqs[note] : 0.0f; }

    // Fills the table with the tonewheel or the equal-tempered tuning, names
    // it as the tuning source and marks the table ready.
    void init(bool tonewheel);
    bool isReady() const { return ready; }

    // Frequency of a fractional note, interpolated between whole notes;
    // notes below 0 are taken octaves down by the table's own octave ratio
    // (at most 20 octaves), notes above 128 give the frequency of note 128.
    // Never above 1e7 Hz whatever the table holds; 0 without a table.
    float get(float note) const;
    // The note whose frequency lies at or below `frequency` (0 below note 0),
    // 127 above the frequency of note 126; 60 without a table.
    int getNoteNr(float frequency) const;

    // Scale of one semitone step against equal temperament, which the voices
    // apply to pitch offsets: 1.0 for twelve equal steps per octave.
    float getSemiScale() const { return semiScale; }
    // Recomputes the semitone scale from the table: when the steps of notes
    // 42 to 78 are all within 3 % of the first one, it follows that step;
    // otherwise it is 1.0.
    void determineSemiScale();

    // Reads a ".tun" file into the table (see TunReader_c). False without a
    // table, for an empty path, a file that cannot be opened or read (the
    // table then stays as it was) or when any "note" line was refused (the
    // valid lines then stay applied).
    bool loadTunFile(const Tool::Disk::Path_c& path);
    // The same for tuning text in memory.
    bool loadTunText(std::string_view text);

    // After a state restore: an implausible table (note 0 outside 0.01 to
    // 20000 Hz, or any value that is not a positive finite number) falls back
    // to equal temperament.
    void fixSongLoad();

    // The text of the "TUN-File Path" parameter: the file loaded last, or the
    // name of the built-in tuning. The part that holds the table's parameters
    // mirrors it, and calls the two operations below when the parameter
    // ("TUN-File Path") or the load command ("Load Command ") changes.
    const Kel::String_c& getTuningSource() const { return source; }
    void setTuningSource(const Kel::String_c& text) { source = text; }
    // Loads the file named by the tuning source (nothing to load for an empty
    // source or a built-in name), then recomputes the semitone scale. The
    // result is that of loadTunFile, true when nothing was loaded.
    bool reloadTuningSource();
    // Makes `path` the tuning source and reloads it.
    bool runLoadCommand(const Kel::String_c& path);

private:
    bool commit(const TunReader_c& reader);

    float ownValues[NumNotes];
    float* freqs = ownValues;
    float semiScale = 1.0f;
    bool ready = false;
    Kel::String_c source;
};
