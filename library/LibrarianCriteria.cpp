// Library search criteria: the tests, equality and the text form.

#include "library/LibrarianCriteria.h"

#include <cmath>
#include <string_view>

namespace Tool::Search {

namespace {

constexpr float TenThousandthScale = 10000.0f;

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Kel::lowerByte(a[i]) != Kel::lowerByte(b[i]))
            return false;
    return true;
}

bool containsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    const char first = Kel::lowerByte(part[0]);
    const size_t last = text.size() - part.size();
    for (size_t i = 0; i <= last; ++i)
        if (Kel::lowerByte(text[i]) == first && sameNoCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

bool isUnset(float value) { return std::isnan(value) || value < 0.0f; }

// Folds the tests of one record: with Match All every test must hold, with
// Match Any one is enough.
class Fold {
public:
    explicit Fold(bool matchAll) : all(matchAll), result(matchAll) {}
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
    explicit FormReader(const std::vector<Kel::String_c>& f) : fields(f) {}
    void flag(bool& value) { value = Line::readInt(next()) != 0; }
    template <class Enum>
    void setting(Enum& value) {
        value = static_cast<Enum>(Line::readInt(next()));
    }
    void integer(int& value) { value = Line::readInt(next()); }
    void number(float& value) { value = Line::readFloat(next()); }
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

// Counts the fields of a kind's form.
class FormCounter {
public:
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

// Every field of each criteria kind in form order. C is the criteria
// class, const or not.
template <class C, class V>
void visitPad(C& c, V& v) {
    v.flag(c.matchAll);
    v.setting(c.nameCondition);
    v.setting(c.user1Condition);
    v.setting(c.user2Condition);
    v.setting(c.user3Condition);
    v.setting(c.user4Condition);
    v.setting(c.descriptionCondition);
    v.setting(c.soundLengthComparison);
    v.setting(c.ratingComparison);
    v.setting(c.sampleRateComparison);
    v.setting(c.bitDepthComparison);
    v.setting(c.channelsComparison);
    auto& p = c.pattern;
    v.text(p.path);
    v.text(p.name);
    v.number(p.soundLength);
    v.integer(p.sampleRate);
    v.integer(p.bitDepth);
    v.integer(p.rating);
    v.integer(p.type);
    v.integer(p.generator);
    v.integer(p.channels);
    v.text(p.description);
    v.text(p.user1);
    v.text(p.user2);
    v.text(p.user3);
    v.text(p.user4);
}

template <class C, class V>
void visitLoop(C& c, V& v) {
    v.flag(c.matchAll);
    v.setting(c.nameCondition);
    v.setting(c.user1Condition);
    v.setting(c.user2Condition);
    v.setting(c.user3Condition);
    v.setting(c.user4Condition);
    v.setting(c.descriptionCondition);
    v.setting(c.barsComparison);
    v.setting(c.ratingComparison);
    v.setting(c.tempoComparison);
    v.setting(c.slicesComparison);
    v.setting(c.sampleRateComparison);
    v.setting(c.channelsComparison);
    v.setting(c.bitDepthComparison);
    auto& p = c.pattern;
    v.text(p.path);
    v.text(p.name);
    v.integer(p.bars);
    v.integer(p.rating);
    v.integer(p.sampleRate);
    v.integer(p.bitDepth);
    v.number(p.tempo);
    v.integer(p.slices);
    v.integer(p.channels);
    v.text(p.description);
    v.text(p.user1);
    v.text(p.user2);
    v.text(p.user3);
    v.text(p.user4);
}

template <class C, class V>
void visitKit(C& c, V& v) {
    v.flag(c.matchAll);
    v.setting(c.nameCondition);
    v.setting(c.user1Condition);
    v.setting(c.user2Condition);
    v.setting(c.user3Condition);
    v.setting(c.user4Condition);
    v.setting(c.styleCondition);
    v.setting(c.ratingComparison);
    auto& p = c.pattern;
    v.text(p.path);
    v.text(p.name);
    v.integer(p.type);
    v.integer(p.multisampled);
    v.integer(p.rating);
    v.text(p.style);
    v.text(p.user1);
    v.text(p.user2);
    v.text(p.user3);
    v.text(p.user4);
}

template <class C, class V>
void visitMidi(C& c, V& v) {
    v.flag(c.matchAll);
    v.setting(c.nameCondition);
    v.setting(c.tempoComparison);
    auto& p = c.pattern;
    v.text(p.path);
    v.text(p.name);
    v.integer(p.style);
    v.integer(p.tempo);
}

template <class C, class Visit>
Kel::String_c dumpForm(const C& c, Visit visit) {
    FormWriter writer;
    visit(c, writer);
    return writer.line;
}

// Takes the form only whole: a short line leaves the criteria as they were.
template <class C, class Visit>
bool restoreForm(C& c, const Kel::String_c& line, Visit visit) {
    FormCounter counter;
    visit(c, counter);
    std::vector<Kel::String_c> fields;
    if (!Line::split(line, counter.count, fields))
        return false;
    FormReader reader(fields);
    visit(c, reader);
    return true;
}

void trimTexts(std::initializer_list<Kel::String_c*> texts) {
    for (Kel::String_c* t : texts)
        t->trim();
}

bool allEmpty(std::initializer_list<const Kel::String_c*> texts) {
    for (const Kel::String_c* t : texts)
        if (!t->empty())
            return false;
    return true;
}

bool allUnset(std::initializer_list<int> numbers) {
    for (int n : numbers)
        if (n >= 0)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The tests

bool checkString(const Kel::String_c& pattern, const Kel::String_c& value, StringCondition condition, bool matchAll) {
    if (pattern.empty())
        return matchAll;
    const size_t first = value.find_first_not_of(' ');
    const std::string_view trimmed =
        first == Kel::String_c::npos
            ? std::string_view()
            : std::string_view(value).substr(first, value.find_last_not_of(' ') + 1 - first);
    switch (condition) {
    case StringEqual:
        return sameNoCase(trimmed, pattern);
    case StringBeginsWith:
        return trimmed.size() >= pattern.size() && sameNoCase(trimmed.substr(0, pattern.size()), pattern);
    case StringContains:
        return containsNoCase(trimmed, pattern);
    default:
        return matchAll;
    }
}

bool checkNumber(int search, int value, NumberComparison comparison, bool matchAll) {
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
    if (std::isnan(value))
        value = -1.0f;
    const auto key = [](float x) { return scaledFloor(x, TenThousandthScale); };
    switch (comparison) {
    case NumberLess: return value < search;
    case NumberGreater: return value > search;
    case NumberEqual: return key(value) == key(search);
    case NumberLessOrEqual: return key(value) <= key(search);
    case NumberGreaterOrEqual: return key(value) >= key(search);
    default: return matchAll;
    }
}

bool checkChoice(int search, int value, bool matchAll) { return search < 0 ? matchAll : value == search; }

// ---------------------------------------------------------------------------
// Pads

bool LibrarianPadCriteria_c::checkItem(const LibrarianPadItem_c& item) const {
    const LibrarianPadItem_c& p = pattern;
    const bool m = matchAll;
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

void LibrarianPadCriteria_c::setPattern(const LibrarianPadItem_c& item) {
    pattern = item;
    trimTexts({&pattern.name, &pattern.description, &pattern.user1, &pattern.user2, &pattern.user3, &pattern.user4});
}

bool LibrarianPadCriteria_c::isPatternEmpty() const {
    const LibrarianPadItem_c& p = pattern;
    return allEmpty({&p.name, &p.description, &p.user1, &p.user2, &p.user3, &p.user4}) && isUnset(p.soundLength) &&
           allUnset({p.sampleRate, p.bitDepth, p.rating, p.type, p.generator, p.channels});
}

Kel::String_c LibrarianPadCriteria_c::dumpToString() const {
    return dumpForm(*this, [](auto& c, auto& v) { visitPad(c, v); });
}

bool LibrarianPadCriteria_c::restoreFromString(const Kel::String_c& line) {
    return restoreForm(*this, line, [](auto& c, auto& v) { visitPad(c, v); });
}

bool operator==(const LibrarianPadCriteria_c& a, const LibrarianPadCriteria_c& b) {
    return a.pattern == b.pattern && a.matchAll == b.matchAll && a.nameCondition == b.nameCondition &&
           a.user1Condition == b.user1Condition && a.user2Condition == b.user2Condition &&
           a.user3Condition == b.user3Condition && a.user4Condition == b.user4Condition &&
           a.descriptionCondition == b.descriptionCondition && a.soundLengthComparison == b.soundLengthComparison &&
           a.ratingComparison == b.ratingComparison && a.sampleRateComparison == b.sampleRateComparison &&
           a.bitDepthComparison == b.bitDepthComparison && a.channelsComparison == b.channelsComparison;
}

// ---------------------------------------------------------------------------
// Loops

bool LibrarianLoopCriteria_c::checkItem(const LibrarianLoopItem_c& item) const {
    const LibrarianLoopItem_c& p = pattern;
    const bool m = matchAll;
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

void LibrarianLoopCriteria_c::setPattern(const LibrarianLoopItem_c& item) {
    pattern = item;
    trimTexts({&pattern.name, &pattern.description, &pattern.user1, &pattern.user2, &pattern.user3, &pattern.user4});
}

bool LibrarianLoopCriteria_c::isPatternEmpty() const {
    const LibrarianLoopItem_c& p = pattern;
    return allEmpty({&p.name, &p.description, &p.user1, &p.user2, &p.user3, &p.user4}) && isUnset(p.tempo) &&
           allUnset({p.bars, p.rating, p.sampleRate, p.bitDepth, p.slices, p.channels});
}

Kel::String_c LibrarianLoopCriteria_c::dumpToString() const {
    return dumpForm(*this, [](auto& c, auto& v) { visitLoop(c, v); });
}

bool LibrarianLoopCriteria_c::restoreFromString(const Kel::String_c& line) {
    return restoreForm(*this, line, [](auto& c, auto& v) { visitLoop(c, v); });
}

bool operator==(const LibrarianLoopCriteria_c& a, const LibrarianLoopCriteria_c& b) {
    return a.pattern == b.pattern && a.matchAll == b.matchAll && a.nameCondition == b.nameCondition &&
           a.user1Condition == b.user1Condition && a.user2Condition == b.user2Condition &&
           a.user3Condition == b.user3Condition && a.user4Condition == b.user4Condition &&
           a.descriptionCondition == b.descriptionCondition && a.barsComparison == b.barsComparison &&
           a.ratingComparison == b.ratingComparison && a.tempoComparison == b.tempoComparison &&
           a.slicesComparison == b.slicesComparison && a.sampleRateComparison == b.sampleRateComparison &&
           a.channelsComparison == b.channelsComparison && a.bitDepthComparison == b.bitDepthComparison;
}

// ---------------------------------------------------------------------------
// Kits

bool LibrarianKitCriteria_c::checkItem(const LibrarianKitItem_c& item) const {
    const LibrarianKitItem_c& p = pattern;
    const bool m = matchAll;
    return Fold(m)(checkString(p.name, item.name, nameCondition, m))(checkString(p.style, item.style, styleCondition, m))(
        checkString(p.user1, item.user1, user1Condition, m))(checkString(p.user2, item.user2, user2Condition, m))(
        checkString(p.user3, item.user3, user3Condition, m))(checkString(p.user4, item.user4, user4Condition, m))(
        checkNumber(p.rating, item.rating, ratingComparison, m))(checkChoice(p.type, item.type, m))(
        checkChoice(p.multisampled, item.multisampled, m));
}

void LibrarianKitCriteria_c::setPattern(const LibrarianKitItem_c& item) {
    pattern = item;
    trimTexts({&pattern.name, &pattern.style, &pattern.user1, &pattern.user2, &pattern.user3, &pattern.user4});
}

bool LibrarianKitCriteria_c::isPatternEmpty() const {
    const LibrarianKitItem_c& p = pattern;
    return allEmpty({&p.name, &p.style, &p.user1, &p.user2, &p.user3, &p.user4}) &&
           allUnset({p.type, p.multisampled, p.rating});
}

Kel::String_c LibrarianKitCriteria_c::dumpToString() const {
    return dumpForm(*this, [](auto& c, auto& v) { visitKit(c, v); });
}

bool LibrarianKitCriteria_c::restoreFromString(const Kel::String_c& line) {
    return restoreForm(*this, line, [](auto& c, auto& v) { visitKit(c, v); });
}

bool operator==(const LibrarianKitCriteria_c& a, const LibrarianKitCriteria_c& b) {
    return a.pattern == b.pattern && a.matchAll == b.matchAll && a.nameCondition == b.nameCondition &&
           a.user1Condition == b.user1Condition && a.user2Condition == b.user2Condition &&
           a.user3Condition == b.user3Condition && a.user4Condition == b.user4Condition &&
           a.styleCondition == b.styleCondition && a.ratingComparison == b.ratingComparison;
}

// ---------------------------------------------------------------------------
// MIDI grooves

bool LibrarianMidiCriteria_c::checkItem(const LibrarianMidiItem_c& item) const {
    const LibrarianMidiItem_c& p = pattern;
    const bool m = matchAll;
    return Fold(m)(checkString(p.name, item.name, nameCondition, m))(
        checkNumber(p.tempo, item.tempo, tempoComparison, m))(checkChoice(p.style, item.style, m));
}

void LibrarianMidiCriteria_c::setPattern(const LibrarianMidiItem_c& item) {
    pattern = item;
    pattern.name.trim();
}

bool LibrarianMidiCriteria_c::isPatternEmpty() const {
    return pattern.name.empty() && allUnset({pattern.style, pattern.tempo});
}

Kel::String_c LibrarianMidiCriteria_c::dumpToString() const {
    return dumpForm(*this, [](auto& c, auto& v) { visitMidi(c, v); });
}

bool LibrarianMidiCriteria_c::restoreFromString(const Kel::String_c& line) {
    return restoreForm(*this, line, [](auto& c, auto& v) { visitMidi(c, v); });
}

bool operator==(const LibrarianMidiCriteria_c& a, const LibrarianMidiCriteria_c& b) {
    return a.pattern == b.pattern && a.matchAll == b.matchAll && a.nameCondition == b.nameCondition &&
           a.tempoComparison == b.tempoComparison;
}

} // namespace Tool::Search
