// The counted values: one concrete class per kind.
#include "platform/au/AUValues.h"

#include <cstring>
#include <map>
#include <vector>

// Adding a holder needs no ordering with other memory, because the caller already holds a count
// that keeps the value alive, so relaxed order is enough.
void AUValue::retain() const { holders.fetch_add(1, std::memory_order_relaxed); }

// fetch_sub answers the count before the drop, so 1 means this call removed the last holder.
// acq_rel makes every earlier holder's writes visible to the thread that deletes, and the subclass
// destructors then release what they hold.
void AUValue::release() const {
    if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace {

// Holds its own std::string copy of the bytes it was made from, and equality compares those bytes
// exactly, with no normalising.
class Text_c final : public AUText {
public:
    explicit Text_c(std::string_view t) : value(t) {}
    Kind kind() const override { return Kind::Text; }
    AUValue* copy() const override { return new Text_c(value); }
    bool equals(const AUValue& other) const override {
        const AUText* t = AUValueAs<AUText>(&other);
        return t && t->text() == value;
    }
    std::string_view text() const override { return value; }

private:
    std::string value;
};

// Only one of the two stored values is live, chosen by isInt, and the other is zero. Equality
// first requires the same kind of number, so CreateInteger(3) and CreateReal(3.0) are unequal even
// though both read back as 3.
class Number_c final : public AUNumber {
public:
    Number_c(int64_t i, double r, bool integer) : integer(i), real(r), isInt(integer) {}
    Kind kind() const override { return Kind::Number; }
    AUValue* copy() const override { return new Number_c(integer, real, isInt); }
    bool equals(const AUValue& other) const override {
        const AUNumber* n = AUValueAs<AUNumber>(&other);
        if (!n || n->isInteger() != isInt)
            return false;
        return isInt ? n->integerValue() == integer : n->realValue() == real;
    }
    bool isInteger() const override { return isInt; }
    // A real is truncated toward zero: CreateReal(2.9) reads back 2 and CreateReal(-2.9) reads
    // back -2.
    int64_t integerValue() const override { return isInt ? integer : static_cast<int64_t>(real); }
    double realValue() const override { return isInt ? static_cast<double>(integer) : real; }

private:
    int64_t integer;
    double real;
    bool isInt;
};

class Data_c final : public AUData {
public:
    // Copies n bytes starting at b. Create passes "" when the size is zero, so this range is never
    // built from a null pointer.
    Data_c(const void* b, size_t n) : value(static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n) {}
    Kind kind() const override { return Kind::Data; }
    AUValue* copy() const override { return new Data_c(value.data(), value.size()); }
    bool equals(const AUValue& other) const override {
        const AUData* d = AUValueAs<AUData>(&other);
        // The empty test keeps memcmp from getting the vector's data pointer, which may be null
        // when nothing is stored, even with a length of zero.
        return d && d->size() == value.size() && (value.empty() || std::memcmp(d->bytes(), value.data(), value.size()) == 0);
    }
    const uint8_t* bytes() const override { return value.data(); }
    size_t size() const override { return value.size(); }

private:
    std::vector<uint8_t> value;
};

class URL_c final : public AUURL {
public:
    explicit URL_c(std::string_view p) : value(p) {}
    Kind kind() const override { return Kind::URL; }
    AUValue* copy() const override { return new URL_c(value); }
    bool equals(const AUValue& other) const override {
        const AUURL* u = AUValueAs<AUURL>(&other);
        return u && u->path() == value;
    }
    std::string_view path() const override { return value; }

private:
    std::string value;
};

class Array_c final : public AUArray {
public:
    // Each element holds one count, taken by append or by copy, and that count is released once
    // here.
    ~Array_c() override {
        for (AUValue* v : values)
            v->release();
    }
    Kind kind() const override { return Kind::Array; }
    // The copy is deep: every element gets its own copy with a count of 1, owned by the new array,
    // so the two arrays share no elements.
    AUValue* copy() const override {
        Array_c* c = new Array_c;
        c->values.reserve(values.size());
        for (AUValue* v : values)
            c->values.push_back(v->copy());
        return c;
    }
    // Elements are compared pairwise by index, so the same values in a different order are
    // unequal.
    bool equals(const AUValue& other) const override {
        const AUArray* a = AUValueAs<AUArray>(&other);
        if (!a || a->count() != values.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i]->equals(*a->at(i)))
                return false;
        return true;
    }
    size_t count() const override { return values.size(); }
    // An index at or past count() answers null rather than failing.
    AUValue* at(size_t index) const override { return index < values.size() ? values[index] : nullptr; }
    void append(AUValue* value) override {
        if (!value)
            return;
        // Growing the vector first means a failed allocation throws before retain, so no count is
        // taken that nothing would release.
        values.reserve(values.size() + 1);
        value->retain();
        values.push_back(value);
    }

private:
    std::vector<AUValue*> values;
};

class Dictionary_c final : public AUDictionary {
public:
    ~Dictionary_c() override {
        for (auto& [key, v] : entries)
            v->release();
    }
    Kind kind() const override { return Kind::Dictionary; }
    // Each value is deep-copied with a count of 1 owned by the new dictionary, and the keys are
    // copied as strings.
    AUValue* copy() const override {
        Dictionary_c* c = new Dictionary_c;
        for (const auto& [key, v] : entries)
            c->entries.emplace(key, v->copy());
        return c;
    }
    bool equals(const AUValue& other) const override {
        const AUDictionary* d = AUValueAs<AUDictionary>(&other);
        // Equal counts, plus every key of this dictionary found in other with an equal value, mean
        // both hold exactly the same keys, because map keys are unique.
        if (!d || d->count() != entries.size())
            return false;
        for (const auto& [key, v] : entries) {
            const AUValue* theirs = d->get(key);
            if (!theirs || !v->equals(*theirs))
                return false;
        }
        return true;
    }
    size_t count() const override { return entries.size(); }
    AUValue* get(std::string_view key) const override {
        const auto at = entries.find(key);
        return at == entries.end() ? nullptr : at->second;
    }
    void set(std::string_view key, AUValue* value) override {
        if (!value)
            return;
        // The new value is retained before the old one is released. Setting the value already
        // stored under key takes its count from 1 to 2 and back to 1, while the reverse order
        // could free it first.
        value->retain();
        const auto at = entries.find(key);
        if (at == entries.end()) {
            entries.emplace(std::string(key), value);
        } else {
            at->second->release();
            at->second = value;
        }
    }
    // Releases only the dictionary's own count, so the value survives while any other holder keeps
    // one.
    bool remove(std::string_view key) override {
        const auto at = entries.find(key);
        if (at == entries.end())
            return false;
        at->second->release();
        entries.erase(at);
        return true;
    }
    // nth walks from the first entry on each call, so reading all n entries by index costs about
    // n²/2 steps. An index at or past count() answers an empty view here and null from valueAt.
    std::string_view keyAt(size_t index) const override {
        const auto at = nth(index);
        return at == entries.end() ? std::string_view() : std::string_view(at->first);
    }
    AUValue* valueAt(size_t index) const override {
        const auto at = nth(index);
        return at == entries.end() ? nullptr : at->second;
    }

private:
    using Map = std::map<std::string, AUValue*, std::less<>>;
    Map::const_iterator nth(size_t index) const {
        if (index >= entries.size())
            return entries.end();
        auto at = entries.begin();
        std::advance(at, static_cast<std::ptrdiff_t>(index));
        return at;
    }
    // The std::less<> comparator lets find and emplace look up a string_view key without first
    // building a std::string.
    Map entries;
};

// Tests the kind() answer instead of using dynamic_cast, then casts. The const is dropped, so a
// const value yields a mutable pointer.
template <class T>
T* as(const AUValue* value, AUValue::Kind kind) {
    return value && value->kind() == kind ? static_cast<T*>(const_cast<AUValue*>(value)) : nullptr;
}

} // namespace

// Every factory answers a value whose count is the 1 set by AUValue's member initializer, and the
// caller owns that count.
AUText* AUText::Create(std::string_view utf8) { return new Text_c(utf8); }
// The unused other field of the number is stored as zero.
AUNumber* AUNumber::CreateInteger(int64_t value) { return new Number_c(value, 0.0, true); }
AUNumber* AUNumber::CreateReal(double value) { return new Number_c(0, value, false); }
AUData* AUData::Create(const void* bytes, size_t size) { return new Data_c(size ? bytes : "", size); }
AUURL* AUURL::CreateWithPath(std::string_view path) { return new URL_c(path); }
AUArray* AUArray::Create() { return new Array_c; }
AUDictionary* AUDictionary::Create() { return new Dictionary_c; }

// Each specialization pairs a class with its Kind; null input, or a value of another kind, answers
// null.
template <>
AUText* AUValueAs<AUText>(const AUValue* value) { return as<AUText>(value, AUValue::Kind::Text); }
template <>
AUNumber* AUValueAs<AUNumber>(const AUValue* value) { return as<AUNumber>(value, AUValue::Kind::Number); }
template <>
AUData* AUValueAs<AUData>(const AUValue* value) { return as<AUData>(value, AUValue::Kind::Data); }
template <>
AUArray* AUValueAs<AUArray>(const AUValue* value) { return as<AUArray>(value, AUValue::Kind::Array); }
template <>
AUDictionary* AUValueAs<AUDictionary>(const AUValue* value) {
    return as<AUDictionary>(value, AUValue::Kind::Dictionary);
}
template <>
AUURL* AUValueAs<AUURL>(const AUValue* value) { return as<AUURL>(value, AUValue::Kind::URL); }
