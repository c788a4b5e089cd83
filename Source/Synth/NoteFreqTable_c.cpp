#include "Source/Synth/NoteFreqTable_c.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Codes 1 to 32 count as blanks wherever a tuning line allows them.
bool isBlank(unsigned char c) { return c >= 1 && c <= 32; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Skips leading blanks and tells whether the line then begins with "note"
// in any mix of case; `pos` is left after the word.
bool beginsWithNote(std::string_view line, size_t& pos) {
    pos = 0;
    while (pos < line.size() && isBlank(static_cast<unsigned char>(line[pos])))
        ++pos;
    if (line.size() - pos < 4)
        return false;
    static constexpr char word[] = "note";
    for (int k = 0; k < 4; ++k) {
        if (Kel::lowerByte(line[pos + k]) != word[k])
            return false;
    }
    pos += 4;
    return true;
}

// Cent offsets of the tonewheel tuning for the notes C to B.
constexpr double TonewheelCents[12] = {0.0, 0.883, 0.595, 0.288, 0.003, 0.71,
                                       0.704, -0.023, 0.684, 0.399, 0.091, 0.107};

// Cents to octaves: 1/1200 to fourteen digits, as the tuning tables have
// always been computed.
constexpr double OctavesPerCent = 0.00083333333333333;

// Below this note get() stops going down octaves (20 of them).
constexpr float LowestNote = -240.0f;
constexpr float HighestNote = static_cast<float>(NoteFreqTable_c::NumNotes - 1);
// get() answers no more than this, whatever a table holds: a little above
// the highest frequency a tuning text can give.
constexpr float MaxLookupFrequency = 1.0e7f;

// Tuning files are a few kilobytes; anything much larger is no tuning file,
// and a device or endless file must not hold the reader.
constexpr long MaxTunFileSize = 1L << 20;

} // namespace

// --- TunReader_c ---------------------------------------------------------

TunReader_c::TunReader_c(const float* start) {
    std::copy(start, start + NumNotes, values);
}

void TunReader_c::feed(const char* data, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        const char c = data[k];
        if (c == '\n') {
            // The line feed of a carriage return and line feed pair ends
            // nothing more.
            if (!afterCarriageReturn)
                endLine();
            afterCarriageReturn = false;
            continue;
        }
        afterCarriageReturn = false;
        if (c == '\r') {
            endLine();
            afterCarriageReturn = true;
            continue;
        }
        if (length < MaxLineLength)
            line[length++] = c;
        else
            overlong = true;
    }
}

void TunReader_c::finish() {
    if (length > 0 || overlong)
        endLine();
    afterCarriageReturn = false;
}

void TunReader_c::endLine() {
    const std::string_view text(line, static_cast<size_t>(length));
    if (overlong) {
        // Only the beginning of the line is kept, so its value is unknown:
        // a "note" line this long is refused, any other line ignored.
        size_t pos = 0;
        if (beginsWithNote(text, pos))
            ++refused;
    } else {
        int note = 0;
        double cents = 0.0;
        switch (parseLine(text, note, cents)) {
        case Line_t::Valid:
            values[note] = centsToFrequency(cents);
            ++valid;
            break;
        case Line_t::Refused:
            ++refused;
            break;
        case Line_t::Ignored:
            break;
        }
    }
    length = 0;
    overlong = false;
}

TunReader_c::Line_t TunReader_c::parseLine(std::string_view line, int& note, double& cents) {
    size_t pos = 0;
    if (!beginsWithNote(line, pos))
        return Line_t::Ignored;

    // The note number runs up to the first character that is neither a
    // digit nor a blank, which must be "="; the line may also end there.
    int number = 0;
    bool numberDigits = false;
    bool numberTooLarge = false;
    bool endedAtNumber = false;
    bool hasEquals = false;
    for (;; ++pos) {
        if (pos == line.size()) {
            endedAtNumber = true;
            hasEquals = true;
            break;
        }
        const auto c = static_cast<unsigned char>(line[pos]);
        if (isBlank(c))
            continue;
        if (isDigit(c)) {
            numberDigits = true;
            if (!numberTooLarge) {
                number = number * 10 + (c - '0');
                numberTooLarge = number > HighestNote;
            }
            continue;
        }
        hasEquals = c == '=';
        ++pos;
        break;
    }
    if (!hasEquals || !numberDigits || numberTooLarge)
        return Line_t::Refused;

    // The cents: digits with at most one decimal mark, blanks anywhere,
    // nothing else. A line that ended at the number means 0 cents.
    double value = 0.0;
    if (!endedAtNumber) {
        bool valueDigits = false;
        bool inFraction = false;
        bool valueTooLarge = false;
        double digitWeight = 1.0;
        for (; pos < line.size(); ++pos) {
            const auto c = static_cast<unsigned char>(line[pos]);
            if (isBlank(c))
                continue;
            if (isDigit(c)) {
                valueDigits = true;
                if (inFraction) {
                    digitWeight *= 0.1;
                    value += (c - '0') * digitWeight;
                } else if (!valueTooLarge) {
                    value = value * 10.0 + (c - '0');
                    valueTooLarge = value > MaxCents;
                }
                continue;
            }
            if ((c == '.' || c == ',') && !inFraction) {
                inFraction = true;
                continue;
            }
            return Line_t::Refused;
        }
        if (!valueDigits || valueTooLarge || value > MaxCents)
            return Line_t::Refused;
    }
    note = number;
    cents = value;
    return Line_t::Valid;
}

float TunReader_c::centsToFrequency(double cents) {
    return static_cast<float>(NoteFreqTable_c::ReferenceFrequency * std::pow(2.0, cents * OctavesPerCent));
}

// --- NoteFreqTable_c -------------------------------------------------------

NoteFreqTable_c::NoteFreqTable_c() {
    init(false);
}

void NoteFreqTable_c::bindFrequencies(float* values) {
    freqs = values;
    if (freqs)
        init(false);
}

void NoteFreqTable_c::init(bool tonewheel) {
    if (freqs) {
        for (int n = 0; n < NumNotes; ++n) {
            const double semitones = tonewheel ? n + TonewheelCents[n % 12] / 100.0 : n;
            freqs[n] = static_cast<float>(ReferenceFrequency * std::pow(2.0, semitones / 12.0));
        }
    }
    source = tonewheel ? TonewheelName : EqualName;
    if (tonewheel)
        determineSemiScale();
    else
        semiScale = 1.0f;
    ready = true;
}

float NoteFreqTable_c::get(float note) const {
    if (!freqs)
        return 0.0f;
    // Keep the whole part a safe int (this also catches NaN).
    if (!(note >= LowestNote))
        note = LowestNote;
    if (note > HighestNote)
        note = HighestNote;

    int i = static_cast<int>(note); // truncates towards zero
    float fraction = note - static_cast<float>(i);
    float octaves = 1.0f;
    if (i < 0) {
        // Below note 0 the table repeats octaves down, by its own ratio
        // of note 48 to note 60.
        const float ratio = freqs[48] / freqs[60];
        const int k = (-i - 1) / 12 + 1;
        for (int n = 0; n < k; ++n)
            octaves *= ratio;
        i += 12 * k;
    } else if (i >= NumNotes - 1) {
        // The top note has no neighbour to interpolate towards.
        i = NumNotes - 2;
        fraction = 1.0f;
    }
    const float frequency = (freqs[i] + (freqs[i + 1] - freqs[i]) * fraction) * octaves;
    return std::fmin(frequency, MaxLookupFrequency); // also turns NaN into the limit
}

int NoteFreqTable_c::getNoteNr(float frequency) const {
    if (!freqs)
        return 60;
    if (frequency > freqs[126])
        return 127;
    // Halving steps over notes 0 to 126 land on the note at or just above
    // the frequency; one step back when it is above.
    int n = 63;
    for (int step = 32; step >= 1; step /= 2)
        n += freqs[n] > frequency ? -step : step;
    if (n > 0 && freqs[n] > frequency)
        --n;
    return n;
}

void NoteFreqTable_c::determineSemiScale() {
    if (!freqs)
        return;
    const float step = freqs[43] / freqs[42];
    bool even = std::isfinite(step) && step > 0.0f;
    for (int k = 0; k <= 34 && even; ++k) {
        const float ratio = freqs[44 + k] / freqs[43 + k];
        even = std::fabs(step / ratio - 1.0f) <= 0.03f; // false for NaN
    }
    semiScale = even ? std::log(step) * SemiScaleFactor : 1.0f;
}

bool NoteFreqTable_c::loadTunFile(const Tool::Disk::Path_c& path) {
    if (!freqs || path.empty())
        return false;
    // Only a regular file of plausible size: a folder, a device or a pipe
    // is no tuning and could block the reader forever.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxTunFileSize)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;

    TunReader_c reader(freqs);
    char block[4096];
    long total = 0;
    bool failed = false;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0)
            break;
        total += static_cast<long>(got);
        if (total > MaxTunFileSize) { // the file grew since it was measured
            failed = true;
            break;
        }
        reader.feed(block, got);
    }
    failed = failed || std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false; // a file not read to its end changes nothing
    reader.finish();
    return commit(reader);
}

bool NoteFreqTable_c::loadTunText(std::string_view text) {
    if (!freqs)
        return false;
    TunReader_c reader(freqs);
    reader.feed(text.data(), text.size());
    reader.finish();
    return commit(reader);
}

bool NoteFreqTable_c::commit(const TunReader_c& reader) {
    // Every line read to its end: the valid lines apply, also when others
    // were refused.
    std::memcpy(freqs, reader.getValues(), sizeof(float) * NumNotes);
    return reader.allLinesValid();
}

void NoteFreqTable_c::fixSongLoad() {
    if (!freqs)
        return;
    bool plausible = freqs[0] >= 0.01f && freqs[0] <= 20000.0f;
    for (int n = 0; n < NumNotes && plausible; ++n)
        plausible = std::isfinite(freqs[n]) && freqs[n] > 0.0f;
    if (!plausible)
        init(false);
}

bool NoteFreqTable_c::reloadTuningSource() {
    bool result = true;
    if (!source.empty() && source != EqualName && source != TonewheelName)
        result = loadTunFile(Tool::Disk::Path_c(source));
    determineSemiScale();
    return result;
}

bool NoteFreqTable_c::runLoadCommand(const Kel::String_c& path) {
    source = path;
    return reloadTuningSource();
}
