#pragma once
// The library's records of pad, loop and kit files and MIDI grooves: plain
// values with their cleared state, their equality and the one-line text form
// that the library's cache files hold. The engine's librarian events carry
// them; the library's search engine keeps lists of them.

#include "base/Path_c.h"
#include "base/String_c.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Tool::Search {

// Base of every library record.
class Item_i {
public:
    virtual ~Item_i() = default;
    // The record's line, without an end of line.
    virtual Kel::String_c dumpToString() const = 0;
    // Fills the record from a line; false (record cleared) when the line is
    // rejected.
    virtual bool restoreFromString(const Kel::String_c& line) = 0;
    // Every text empty, every integer -1, every float -1.0, no path.
    virtual void clear() = 0;
    virtual const Kel::String_c& getItemName() const = 0;

protected:
    Item_i() = default;
    Item_i(const Item_i&) = default;
    Item_i& operator=(const Item_i&) = default;
};

// One pad file of the pad folder.
class LibrarianPadItem_c : public Item_i {
public:
    // Fields of the line, in line order.
    static constexpr unsigned LineFields = 14;

    LibrarianPadItem_c() = default;
    Kel::String_c dumpToString() const override;
    bool restoreFromString(const Kel::String_c& line) override;
    void clear() override { *this = LibrarianPadItem_c(); }
    const Kel::String_c& getItemName() const override { return name; }

    Kel::String_c name;
    float soundLength = -1.0f;  // milliseconds
    int sampleRate = -1;
    int bitDepth = -1;
    int rating = -1;     // 0 to 10
    int type = -1;       // index of the pad's sound category
    int generator = -1;  // index of the sound generator; 0 the sampler
    int channels = -1;   // 0 mono, 1 stereo
    Kel::String_c description;
    Kel::String_c user1;
    Kel::String_c user2;
    Kel::String_c user3;
    Kel::String_c user4;
    Tool::Disk::Path_c path;  // relative to the pad folder
};

// One loop file of the loop folder.
class LibrarianLoopItem_c : public Item_i {
public:
    static constexpr unsigned LineFields = 14;

    LibrarianLoopItem_c() = default;
    Kel::String_c dumpToString() const override;
    bool restoreFromString(const Kel::String_c& line) override;
    void clear() override { *this = LibrarianLoopItem_c(); }
    const Kel::String_c& getItemName() const override { return name; }

    Kel::String_c name;
    int bars = -1;
    int rating = -1;
    int sampleRate = -1;
    int bitDepth = -1;
    float tempo = -1.0f;  // beats per minute
    int slices = -1;
    int channels = -1;
    Kel::String_c description;
    Kel::String_c user1;
    Kel::String_c user2;
    Kel::String_c user3;
    Kel::String_c user4;
    Tool::Disk::Path_c path;  // relative to the loop folder
};

// One kit file of the kit folder.
class LibrarianKitItem_c : public Item_i {
public:
    static constexpr unsigned LineFields = 10;

    LibrarianKitItem_c() = default;
    Kel::String_c dumpToString() const override;
    bool restoreFromString(const Kel::String_c& line) override;
    void clear() override { *this = LibrarianKitItem_c(); }
    const Kel::String_c& getItemName() const override { return name; }

    Kel::String_c name;
    int type = -1;          // 0 sampled, 1 synthesized
    int multisampled = -1;  // 0 or 1
    int rating = -1;
    Kel::String_c style;
    Kel::String_c user1;
    Kel::String_c user2;
    Kel::String_c user3;
    Kel::String_c user4;
    Tool::Disk::Path_c path;  // relative to the kit folder
};

// One groove of the MIDI library. Its line ("path|name|style|tempo|") is
// stored in no file; its path may be absolute.
class LibrarianMidiItem_c : public Item_i {
public:
    static constexpr unsigned LineFields = 4;

    LibrarianMidiItem_c() = default;
    Kel::String_c dumpToString() const override;
    bool restoreFromString(const Kel::String_c& line) override;
    void clear() override { *this = LibrarianMidiItem_c(); }
    const Kel::String_c& getItemName() const override { return name; }

    Kel::String_c name;
    int style = -1;  // index in the MIDI scan's style list
    int tempo = -1;  // beats per minute
    Tool::Disk::Path_c path;
};

// Equal when every field but the path is: texts ignoring the case of A to Z,
// floats to the thousandth (floor(value x 1000)).
bool operator==(const LibrarianPadItem_c& a, const LibrarianPadItem_c& b);
bool operator==(const LibrarianLoopItem_c& a, const LibrarianLoopItem_c& b);
bool operator==(const LibrarianKitItem_c& a, const LibrarianKitItem_c& b);
bool operator==(const LibrarianMidiItem_c& a, const LibrarianMidiItem_c& b);

// Texts equal ignoring the case of the ASCII letters A to Z.
bool equalNoCase(std::string_view a, std::string_view b);

// floor(value x scale), the product formed in 32-bit float, as a 64-bit
// integer saturated at its ends. NaN counts as the unset value -1.
int64_t scaledFloor(float value, float scale);

// The pieces of the line forms: fields each followed by "|".
namespace Line {

// Appends a text field: "|" and line feeds become blanks, and an empty text
// a single blank when `blankIfEmpty`, so that the field is never dropped.
void appendText(Kel::String_c& line, const Kel::String_c& text, bool blankIfEmpty = true);
// "%d".
void appendInt(Kel::String_c& line, int value);
// "%f" of the C locale: six decimals.
void appendFloat(Kel::String_c& line, float value);

// atoi of the C locale, saturated at the ends of int instead of overflowing.
int readInt(std::string_view field);
// atof of the C locale narrowed to float: values beyond float's range are
// clamped to its largest value; infinities and NaN read 0.
float readFloat(std::string_view field);

// The line's fields: split at "|", empty fields dropped. False when fewer
// than `count` result.
bool split(const Kel::String_c& line, unsigned count, std::vector<Kel::String_c>& fields);
// The same for the first `count` fields only, as views into the line.
bool split(std::string_view line, unsigned count, std::string_view* fields);

// A cache line's path stays inside its folder: not absolute, no ".."
// component, no NUL byte.
bool isInsideFolder(const Tool::Disk::Path_c& path);

} // namespace Line

} // namespace Tool::Search
