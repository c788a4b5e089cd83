// Library search criteria: the tests, equality and the text form.

#include "library/LibrarianCriteria.h"

#include <array>
#include <cmath>
#include <type_traits>
#include <string_view>

namespace Tool::Search {

namespace {

constexpr float TenThousandthScale = 10000.0f;

// Precondition: `part` is not empty, since `part[0]` is read; `checkString` returns before calling
// this when its pattern is empty. The size check keeps `last` from wrapping below zero. Each start
// position is first screened on its lowered first byte, and only then is the whole window
// compared. Example: text "Kick 01" and part "CK" give last = 5, and the match is found at i = 2.
bool containsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    const char first = Kel::lowerByte(part[0]);
    const size_t last = text.size() - part.size();
    for (size_t i = 0; i <= last; ++i)
        if (Kel::lowerByte(text[i]) == first && equalNoCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

// Zero counts as a set search value. Only NaN or a negative number means "nothing to search for".
bool isUnset(float value) { return std::isnan(value) || value < 0.0f; }

// Folds the tests of one record: with Match All every test must hold, with
// Match Any one is enough.
class Fold {
public:
    // The fold starts at `matchAll`, which is the identity of AND (true) or of OR (false). Every
    // test with an unset pattern field also returns `matchAll`, so unset fields leave the result
    // unchanged in both modes.
    explicit Fold(bool matchAll) : all(matchAll), result(matchAll) {}
    // Each call returns the fold itself, so the record tests chain one call per field. Every test
    // argument is evaluated before it is folded, so nothing short-circuits.
    Fold& operator()(bool test) {
        result = all ? (result && test) : (result || test);
        return *this;
    }
    operator bool() const { return result; }

private:
    bool all;
    bool result;
};

// The criteria's text form: the mode, the conditions and comparisons, then
// the pattern's fields in the order of its record's line; every field
// written, an empty text as a blank, each followed by "|".
class FormWriter {
public:
    // A flag is written as 1 or 0, and a condition or comparison as its integer value.
    Kel::String_c line;
    void flag(bool value) { Line::appendInt(line, value ? 1 : 0); }
    template <class Enum>
    void setting(const Enum& value) {
        Line::appendInt(line, static_cast<int>(value));
    }
    void integer(const int& value) { Line::appendInt(line, value); }
    void number(const float& value) { Line::appendFloat(line, value); }
    void text(const Kel::String_c& value) { Line::appendText(line, value); }
};

class FormReader {
public:
    // Holds a reference to `fields`, which must outlive the reader. `next()` indexes without a
    // bounds check, so the reader is built only after `Line::split` has succeeded with the field
    // count that `FormCounter` produced from the same visits.
    explicit FormReader(const std::vector<Kel::String_c>& f) : fields(f) {}
    // Any non-zero number reads as true.
    void flag(bool& value) { value = Line::readInt(next()) != 0; }
    template <class Enum>
    void setting(Enum& value) {
        // The integer is cast back without a range check. A condition or comparison out of range
        // therefore survives a restore, and the tests treat it as restricting nothing.
        value = static_cast<Enum>(Line::readInt(next()));
    }
    void integer(int& value) { value = Line::readInt(next()); }
    void number(float& value) { value = Line::readFloat(next()); }
    // Texts are trimmed on reading, as `setPattern` trims them, so a restored pattern matches as a
    // freshly set one does.
    void text(Kel::String_c& value) {
        value = next();
        value.trim();
    }
    void text(Tool::Disk::Path_c& value) {
        Kel::String_c trimmed = next();
        value = Tool::Disk::Path_c(trimmed.trim());
    }

private:
    const Kel::String_c& next() { return fields[at++]; }
    const std::vector<Kel::String_c>& fields;
    size_t at = 0;
};

// Counts the fields of a form.
class FormCounter {
public:
    // Runs the same visits as the reader and writer do, so the count always equals the number of
    // fields a whole form holds.
    unsigned count = 0;
    template <class T>
    void flag(const T&) { ++count; }
    template <class T>
    void setting(const T&) { ++count; }
    template <class T>
    void integer(const T&) { ++count; }
    template <class T>
    void number(const T&) { ++count; }
    template <class T>
    void text(const T&) { ++count; }
};

// The mode and the settings as numbers, for equality.
class SettingsCollector {
public:
    // Sixteen slots cover the largest kind: the loop criteria have 14 settings (mode, name, four
    // user conditions, description and seven comparisons). Slots left unused stay zero, so two
    // arrays of one kind compare equal slot by slot.
    std::array<int32_t, 16> values{};
    size_t count = 0;
    void flag(bool value) { values[count++] = value ? 1 : 0; }
    template <class Enum>
    void setting(const Enum& value) {
        values[count++] = static_cast<int32_t>(value);
    }
};

// Trims the pattern's texts; the path stays as it is.
class Trimmer {
public:
    // Only `visitPattern` drives this class, so no flag or setting hooks are needed. Numbers are
    // left as they are.
    void integer(int&) {}
    void number(float&) {}
    void text(Kel::String_c& value) { value.trim(); }
    void text(Tool::Disk::Path_c&) {}
};

// Whether the pattern sets nothing: texts empty, numbers unset; the path
// does not count.
class EmptyCheck {
public:
    // An integer counts as unset when negative, and a float when `isUnset` holds. Any set field
    // clears `empty` for good.
    bool empty = true;
    void integer(const int& value) { empty = empty && value < 0; }
    void number(const float& value) { empty = empty && isUnset(value); }
    void text(const Kel::String_c& value) { empty = empty && value.empty(); }
    void text(const Tool::Disk::Path_c&) {}
};

// The mode and every condition and comparison of a criteria kind, in form
// order. C is the criteria class, const or not.
template <class C, class V>
void visitSettings(C& c, V& v) {
    using Kind = std::remove_const_t<C>;
    // This order fixes both the text form and the equality of settings. Reordering these calls
    // would make lines written earlier restore into the wrong fields.
    v.flag(c.matchAll);
    v.setting(c.nameCondition);
    // MIDI criteria have no user-text conditions.
    if constexpr (!std::is_same_v<Kind, LibrarianMidiCriteria_c>) {
        v.setting(c.user1Condition);
        v.setting(c.user2Condition);
        v.setting(c.user3Condition);
        v.setting(c.user4Condition);
    }
    if constexpr (std::is_same_v<Kind, LibrarianPadCriteria_c>) {
        v.setting(c.descriptionCondition);
        v.setting(c.soundLengthComparison);
        v.setting(c.ratingComparison);
        v.setting(c.sampleRateComparison);
        v.setting(c.bitDepthComparison);
        v.setting(c.channelsComparison);
    } else if constexpr (std::is_same_v<Kind, LibrarianLoopCriteria_c>) {
        v.setting(c.descriptionCondition);
        v.setting(c.barsComparison);
        v.setting(c.ratingComparison);
        v.setting(c.tempoComparison);
        v.setting(c.slicesComparison);
        v.setting(c.sampleRateComparison);
        v.setting(c.channelsComparison);
        v.setting(c.bitDepthComparison);
    } else if constexpr (std::is_same_v<Kind, LibrarianKitCriteria_c>) {
        v.setting(c.styleCondition);
        v.setting(c.ratingComparison);
    } else {
        // Only the MIDI criteria reach this branch.
        v.setting(c.tempoComparison);
    }
}

// Every field of a pattern record in the order of its line. P is the
// record class, const or not.
template <class P, class V>
void visitPattern(P& p, V& v) {
    using Kind = std::remove_const_t<P>;
    // The path comes first in every pattern, but `Trimmer` and `EmptyCheck` ignore it.
    v.text(p.path);
    v.text(p.name);
    if constexpr (std::is_same_v<Kind, LibrarianPadItem_c>) {
        v.number(p.soundLength);
        v.integer(p.sampleRate);
        v.integer(p.bitDepth);
        v.integer(p.rating);
        v.integer(p.type);
        v.integer(p.generator);
        v.integer(p.channels);
        v.text(p.description);
    } else if constexpr (std::is_same_v<Kind, LibrarianLoopItem_c>) {
        v.integer(p.bars);
        v.integer(p.rating);
        v.integer(p.sampleRate);
        v.integer(p.bitDepth);
        v.number(p.tempo);
        v.integer(p.slices);
        v.integer(p.channels);
        v.text(p.description);
    } else if constexpr (std::is_same_v<Kind, LibrarianKitItem_c>) {
        v.integer(p.type);
        v.integer(p.multisampled);
        v.integer(p.rating);
        v.text(p.style);
    } else {
        v.integer(p.style);
        v.integer(p.tempo);
    }
    // MIDI records carry no user texts.
    if constexpr (!std::is_same_v<Kind, LibrarianMidiItem_c>) {
        v.text(p.user1);
        v.text(p.user2);
        v.text(p.user3);
        v.text(p.user4);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The tests

bool checkString(const Kel::String_c& pattern, const Kel::String_c& value, StringCondition condition, bool matchAll) {
    // An empty pattern returns the fold's identity, so it neither admits nor excludes the record.
    if (pattern.empty())
        return matchAll;
    // Only spaces are trimmed. Example: "  Kick " gives first = 2 and last non-space = 5, so the
    // view is "Kick" (length 4); a value of spaces only becomes an empty view.
    const size_t first = value.find_first_not_of(' ');
    const std::string_view trimmed =
        first == Kel::String_c::npos
            ? std::string_view()
            : std::string_view(value).substr(first, value.find_last_not_of(' ') + 1 - first);
    switch (condition) {
    case StringEqual:
        return equalNoCase(trimmed, pattern);
    case StringBeginsWith:
        // The length guard keeps `substr` within the text; a record text shorter than the pattern
        // cannot begin with it.
        return trimmed.size() >= pattern.size() && equalNoCase(trimmed.substr(0, pattern.size()), pattern);
    case StringContains:
        return containsNoCase(trimmed, pattern);
    // Reached by a stored condition outside 0 to 2.
    default:
        return matchAll;
    }
}

bool checkNumber(int search, int value, NumberComparison comparison, bool matchAll) {
    // A negative search value means unset; a search value of 0 is a real search.
    if (search < 0)
        return matchAll;
    switch (comparison) {
    case NumberLess: return value < search;
    case NumberGreater: return value > search;
    case NumberEqual: return value == search;
    case NumberLessOrEqual: return value <= search;
    case NumberGreaterOrEqual: return value >= search;
    default: return matchAll;
    }
}

bool checkNumber(float search, float value, NumberComparison comparison, bool matchAll) {
    if (isUnset(search))
        return matchAll;
    // A record without the number (NaN) is treated as -1, below any set search value. It then
    // fails the equal and greater tests but passes less.
    if (std::isnan(value))
        value = -1.0f;
    const auto key = [](float x) { return scaledFloor(x, TenThousandthScale); };
    switch (comparison) {
    // Less and greater compare the raw floats, while equal and the two inclusive tests compare
    // keys at ten-thousandth scale. So a value a few millionths above the search is both greater
    // than it and equal to it.
    case NumberLess: return value < search;
    case NumberGreater: return value > search;
    case NumberEqual: return key(value) == key(search);
    case NumberLessOrEqual: return key(value) <= key(search);
    case NumberGreaterOrEqual: return key(value) >= key(search);
    default: return matchAll;
    }
}

// A negative search value is unset; any other value must equal the record's value exactly.
bool checkChoice(int search, int value, bool matchAll) { return search < 0 ? matchAll : value == search; }

// ---------------------------------------------------------------------------
// What the kinds share

template <class T, class Self>
void CriteriaBase_c<T, Self>::setPattern(const T& item) {
    // Unlike the plain copy in `Criteria_i`, the copy's texts are trimmed here, so `checkString`
    // compares the record's trimmed text against a trimmed pattern.
    this->pattern = item;
    Trimmer trimmer;
    visitPattern(this->pattern, trimmer);
}

template <class T, class Self>
bool CriteriaBase_c<T, Self>::isPatternEmpty() const {
    EmptyCheck check;
    visitPattern(this->pattern, check);
    return check.empty;
}

template <class T, class Self>
Kel::String_c CriteriaBase_c<T, Self>::dumpToString() const {
    // The settings are members of `Self` rather than of this base, hence the cast before visiting
    // them.
    FormWriter writer;
    visitSettings(static_cast<const Self&>(*this), writer);
    visitPattern(this->pattern, writer);
    return writer.line;
}

template <class T, class Self>
bool CriteriaBase_c<T, Self>::restoreFromString(const Kel::String_c& line) {
    Self& self = static_cast<Self&>(*this);
    // The fields are counted and split before any member is written. A line that does not split
    // into the whole count returns false and leaves settings and pattern untouched.
    FormCounter counter;
    visitSettings(self, counter);
    visitPattern(this->pattern, counter);
    std::vector<Kel::String_c> fields;
    if (!Line::split(line, counter.count, fields))
        return false;
    FormReader reader(fields);
    visitSettings(self, reader);
    visitPattern(this->pattern, reader);
    return true;
}

template <class T, class Self>
bool CriteriaBase_c<T, Self>::sameSettings(const Self& other) const {
    // Both arrays start zeroed and are filled in the same order, so comparing the whole arrays
    // compares exactly this kind's settings.
    SettingsCollector mine, theirs;
    visitSettings(static_cast<const Self&>(*this), mine);
    visitSettings(other, theirs);
    return mine.values == theirs.values;
}

template class CriteriaBase_c<LibrarianPadItem_c, LibrarianPadCriteria_c>;
template class CriteriaBase_c<LibrarianLoopItem_c, LibrarianLoopCriteria_c>;
template class CriteriaBase_c<LibrarianKitItem_c, LibrarianKitCriteria_c>;
template class CriteriaBase_c<LibrarianMidiItem_c, LibrarianMidiCriteria_c>;

bool operator==(const LibrarianPadCriteria_c& a, const LibrarianPadCriteria_c& b) {
    // The patterns are compared with the record's own equality, and the settings through
    // `sameSettings`.
    return a.pattern == b.pattern && a.sameSettings(b);
}
bool operator==(const LibrarianLoopCriteria_c& a, const LibrarianLoopCriteria_c& b) {
    return a.pattern == b.pattern && a.sameSettings(b);
}
bool operator==(const LibrarianKitCriteria_c& a, const LibrarianKitCriteria_c& b) {
    return a.pattern == b.pattern && a.sameSettings(b);
}
bool operator==(const LibrarianMidiCriteria_c& a, const LibrarianMidiCriteria_c& b) {
    return a.pattern == b.pattern && a.sameSettings(b);
}

// ---------------------------------------------------------------------------
// The record tests of each kind

bool LibrarianPadCriteria_c::checkItem(const LibrarianPadItem_c& item) const {
    const LibrarianPadItem_c& p = pattern;
    const bool m = matchAll;
    // With Match Any and an empty pattern, every test returns false, so no record matches; with
    // Match All, every record matches. Type and generator are choices and must equal the pattern's
    // value when set.
    return Fold(m)(checkString(p.name, item.name, nameCondition, m))(checkString(p.user1, item.user1, user1Condition, m))(
        checkString(p.user2, item.user2, user2Condition, m))(checkString(p.user3, item.user3, user3Condition, m))(
        checkString(p.user4, item.user4, user4Condition, m))(
        checkString(p.description, item.description, descriptionCondition, m))(
        checkNumber(p.rating, item.rating, ratingComparison, m))(
        checkNumber(p.soundLength, item.soundLength, soundLengthComparison, m))(
        checkNumber(p.bitDepth, item.bitDepth, bitDepthComparison, m))(
        checkNumber(p.sampleRate, item.sampleRate, sampleRateComparison, m))(
        checkNumber(p.channels, item.channels, channelsComparison, m))(checkChoice(p.type, item.type, m))(
        checkChoice(p.generator, item.generator, m));
}

bool LibrarianLoopCriteria_c::checkItem(const LibrarianLoopItem_c& item) const {
    const LibrarianLoopItem_c& p = pattern;
    const bool m = matchAll;
    // Loops have no choice fields; tempo is the one float compared at ten-thousandth scale.
    return Fold(m)(checkString(p.name, item.name, nameCondition, m))(checkString(p.user1, item.user1, user1Condition, m))(
        checkString(p.user2, item.user2, user2Condition, m))(checkString(p.user3, item.user3, user3Condition, m))(
        checkString(p.user4, item.user4, user4Condition, m))(
        checkString(p.description, item.description, descriptionCondition, m))(
        checkNumber(p.rating, item.rating, ratingComparison, m))(checkNumber(p.bars, item.bars, barsComparison, m))(
        checkNumber(p.slices, item.slices, slicesComparison, m))(checkNumber(p.tempo, item.tempo, tempoComparison, m))(
        checkNumber(p.sampleRate, item.sampleRate, sampleRateComparison, m))(
        checkNumber(p.bitDepth, item.bitDepth, bitDepthComparison, m))(
        checkNumber(p.channels, item.channels, channelsComparison, m));
}

bool LibrarianKitCriteria_c::checkItem(const LibrarianKitItem_c& item) const {
    const LibrarianKitItem_c& p = pattern;
    const bool m = matchAll;
    // A kit's style is a text and is tested with its own condition; type and multisampled are
    // choices.
    return Fold(m)(checkString(p.name, item.name, nameCondition, m))(checkString(p.style, item.style, styleCondition, m))(
        checkString(p.user1, item.user1, user1Condition, m))(checkString(p.user2, item.user2, user2Condition, m))(
        checkString(p.user3, item.user3, user3Condition, m))(checkString(p.user4, item.user4, user4Condition, m))(
        checkNumber(p.rating, item.rating, ratingComparison, m))(checkChoice(p.type, item.type, m))(
        checkChoice(p.multisampled, item.multisampled, m));
}

bool LibrarianMidiCriteria_c::checkItem(const LibrarianMidiItem_c& item) const {
    const LibrarianMidiItem_c& p = pattern;
    const bool m = matchAll;
    // Here style is an integer choice, not a text as it is for kits.
    return Fold(m)(checkString(p.name, item.name, nameCondition, m))(
        checkNumber(p.tempo, item.tempo, tempoComparison, m))(checkChoice(p.style, item.style, m));
}

} // namespace Tool::Search
