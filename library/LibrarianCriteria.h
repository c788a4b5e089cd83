#pragma once
// Library search criteria: a pattern record of one kind, a condition for
// each searchable text, a comparison for each searchable number and a mode
// (Match All or Match Any), deciding for any record whether it matches.

#include "engine/LibrarianItems.h"

#include <cstdint>

namespace Tool::Search {

// How a record's text must stand to the search text. The librarian pages
// store the chosen index unchanged, so any other value can occur: it
// restricts nothing, like an unset search value.
enum StringCondition : int32_t { StringEqual = 0, StringBeginsWith = 1, StringContains = 2 };

// How a record's number must stand to the search value.
enum NumberComparison : int32_t {
    NumberLess = 0,
    NumberGreater = 1,
    NumberEqual = 2,
    NumberLessOrEqual = 3,
    NumberGreaterOrEqual = 4,
};

// Base of the criteria of one record kind T.
template <class T>
class Criteria_i {
public:
    virtual ~Criteria_i() = default;
    virtual bool checkItem(const T& item) const = 0;
    // Copies every field of the record into the pattern.
    virtual void setPattern(const T& item) { pattern = item; }
    virtual const T& getPattern() const { return pattern; }
    virtual Kel::String_c dumpToString() const = 0;
    virtual bool restoreFromString(const Kel::String_c& line) = 0;
    // Clears the pattern; conditions, comparisons and the mode stay.
    virtual void reset() = 0;
    // Nothing to search for: every text of the pattern empty, every number
    // unset (the path does not count).
    virtual bool isPatternEmpty() const = 0;

    T pattern;

protected:
    Criteria_i() = default;
    Criteria_i(const Criteria_i&) = default;
    Criteria_i& operator=(const Criteria_i&) = default;
};

// The text test: the record's text, trimmed of blanks, against the pattern
// (already trimmed) without regard to the case of A to Z. An empty pattern,
// or a condition out of range, gives `matchAll`.
bool checkString(const Kel::String_c& pattern, const Kel::String_c& value, StringCondition condition, bool matchAll);
// The number tests. A negative (or NaN) search value is unset and gives
// `matchAll`, as does a comparison out of range. Floats compare directly
// for less and greater, and to the ten-thousandth for the other three.
bool checkNumber(int search, int value, NumberComparison comparison, bool matchAll);
bool checkNumber(float search, float value, NumberComparison comparison, bool matchAll);
// An enumerated field: unset gives `matchAll`, otherwise equality.
bool checkChoice(int search, int value, bool matchAll);

// What every criteria kind shares, made from the kind's lists of its
// settings and of its pattern's fields: the pattern trimmed when set, the
// test for an empty pattern, the text form and the comparison of settings.
template <class T, class Self>
class CriteriaBase_c : public Criteria_i<T> {
public:
    // Copies the record and trims its texts (not the path).
    void setPattern(const T& item) override;
    // The mode, conditions and comparisons, then the pattern's fields.
    Kel::String_c dumpToString() const override;
    // Takes a whole form only; a short one changes nothing.
    bool restoreFromString(const Kel::String_c& line) override;
    void reset() override { this->pattern.clear(); }
    bool isPatternEmpty() const override;
    // The mode, every condition and every comparison equal.
    bool sameSettings(const Self& other) const;

protected:
    CriteriaBase_c() = default;
    CriteriaBase_c(const CriteriaBase_c&) = default;
    CriteriaBase_c& operator=(const CriteriaBase_c&) = default;
};

class LibrarianPadCriteria_c : public CriteriaBase_c<LibrarianPadItem_c, LibrarianPadCriteria_c> {
public:
    LibrarianPadCriteria_c() = default;
    bool checkItem(const LibrarianPadItem_c& item) const override;

    bool matchAll = true;
    StringCondition nameCondition = StringContains;
    StringCondition user1Condition = StringContains;
    StringCondition user2Condition = StringContains;
    StringCondition user3Condition = StringContains;
    StringCondition user4Condition = StringContains;
    StringCondition descriptionCondition = StringContains;
    NumberComparison soundLengthComparison = NumberGreaterOrEqual;
    NumberComparison ratingComparison = NumberGreaterOrEqual;
    NumberComparison sampleRateComparison = NumberGreaterOrEqual;
    NumberComparison bitDepthComparison = NumberGreaterOrEqual;
    NumberComparison channelsComparison = NumberGreaterOrEqual;
};

class LibrarianLoopCriteria_c : public CriteriaBase_c<LibrarianLoopItem_c, LibrarianLoopCriteria_c> {
public:
    LibrarianLoopCriteria_c() = default;
    bool checkItem(const LibrarianLoopItem_c& item) const override;

    bool matchAll = true;
    StringCondition nameCondition = StringContains;
    StringCondition user1Condition = StringContains;
    StringCondition user2Condition = StringContains;
    StringCondition user3Condition = StringContains;
    StringCondition user4Condition = StringContains;
    StringCondition descriptionCondition = StringContains;
    NumberComparison barsComparison = NumberGreaterOrEqual;
    NumberComparison ratingComparison = NumberGreaterOrEqual;
    NumberComparison tempoComparison = NumberGreaterOrEqual;
    NumberComparison slicesComparison = NumberGreaterOrEqual;
    NumberComparison sampleRateComparison = NumberGreaterOrEqual;
    NumberComparison channelsComparison = NumberGreaterOrEqual;
    NumberComparison bitDepthComparison = NumberGreaterOrEqual;
};

class LibrarianKitCriteria_c : public CriteriaBase_c<LibrarianKitItem_c, LibrarianKitCriteria_c> {
public:
    LibrarianKitCriteria_c() = default;
    bool checkItem(const LibrarianKitItem_c& item) const override;

    bool matchAll = true;
    StringCondition nameCondition = StringContains;
    StringCondition user1Condition = StringContains;
    StringCondition user2Condition = StringContains;
    StringCondition user3Condition = StringContains;
    StringCondition user4Condition = StringContains;
    StringCondition styleCondition = StringContains;
    NumberComparison ratingComparison = NumberGreaterOrEqual;
};

class LibrarianMidiCriteria_c : public CriteriaBase_c<LibrarianMidiItem_c, LibrarianMidiCriteria_c> {
public:
    LibrarianMidiCriteria_c() = default;
    bool checkItem(const LibrarianMidiItem_c& item) const override;

    bool matchAll = true;
    StringCondition nameCondition = StringContains;
    NumberComparison tempoComparison = NumberGreaterOrEqual;
};

// Equal when the patterns are equal records (Librarian*Item_c equality,
// the path not compared) and every condition, comparison and the mode agree.
// The engine compares criteria this way to reuse a result.
bool operator==(const LibrarianPadCriteria_c& a, const LibrarianPadCriteria_c& b);
bool operator==(const LibrarianLoopCriteria_c& a, const LibrarianLoopCriteria_c& b);
bool operator==(const LibrarianKitCriteria_c& a, const LibrarianKitCriteria_c& b);
bool operator==(const LibrarianMidiCriteria_c& a, const LibrarianMidiCriteria_c& b);

extern template class CriteriaBase_c<LibrarianPadItem_c, LibrarianPadCriteria_c>;
extern template class CriteriaBase_c<LibrarianLoopItem_c, LibrarianLoopCriteria_c>;
extern template class CriteriaBase_c<LibrarianKitItem_c, LibrarianKitCriteria_c>;
extern template class CriteriaBase_c<LibrarianMidiItem_c, LibrarianMidiCriteria_c>;

} // namespace Tool::Search
