#pragma once
// The small counted values that pass between a unit and its host: text,
// number, data, array, dictionary (text keys) and URL (a file path). A
// value is made with a count of 1; whoever gets a new value (Create, copy,
// a property that hands one out) releases it once. Values are immutable once
// handed on, except arrays and dictionaries their maker fills.
//
// Every operation is virtual, so a value made by the host is read, copied
// and freed by the host's own code even inside the unit, and the other way
// round: the two sides may be separate builds of this file.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class AUValue {
public:
    enum class Kind : uint8_t { Text, Number, Data, Array, Dictionary, URL };

    virtual Kind kind() const = 0;
    // Adds a holder. Any thread.
    virtual void retain() const;
    // Drops a holder; the last one frees the value (and releases what it holds).
    virtual void release() const;
    // A deep copy with a count of 1.
    virtual AUValue* copy() const = 0;
    // Same kind and content, recursively (numbers: same kind of number and value).
    virtual bool equals(const AUValue& other) const = 0;

protected:
    AUValue() = default;
    virtual ~AUValue() = default;
    AUValue(const AUValue&) = delete;
    AUValue& operator=(const AUValue&) = delete;

private:
    mutable std::atomic<int32_t> holders{1};
};

class AUText : public AUValue {
public:
    static AUText* Create(std::string_view utf8);
    virtual std::string_view text() const = 0;
};

class AUNumber : public AUValue {
public:
    static AUNumber* CreateInteger(int64_t value);
    static AUNumber* CreateReal(double value);
    virtual bool isInteger() const = 0;
    virtual int64_t integerValue() const = 0;  // a real is truncated
    virtual double realValue() const = 0;
};

class AUData : public AUValue {
public:
    static AUData* Create(const void* bytes, size_t size);
    virtual const uint8_t* bytes() const = 0;
    virtual size_t size() const = 0;
};

class AUURL : public AUValue {
public:
    // A file URL: an absolute path.
    static AUURL* CreateWithPath(std::string_view path);
    virtual std::string_view path() const = 0;
};

class AUArray : public AUValue {
public:
    static AUArray* Create();
    virtual size_t count() const = 0;
    // Borrowed: valid while the array is.
    virtual AUValue* at(size_t index) const = 0;
    // Holds value (retains it).
    virtual void append(AUValue* value) = 0;
};

class AUDictionary : public AUValue {
public:
    static AUDictionary* Create();
    virtual size_t count() const = 0;
    // Borrowed; null when absent.
    virtual AUValue* get(std::string_view key) const = 0;
    // Holds value under key (retains it), replacing any value there.
    virtual void set(std::string_view key, AUValue* value) = 0;
    virtual bool remove(std::string_view key) = 0;
    // Entries in key order (bytewise), for index 0 to count() - 1.
    virtual std::string_view keyAt(size_t index) const = 0;
    virtual AUValue* valueAt(size_t index) const = 0;
};

// The value as T when it is of T's kind; null otherwise (or for null).
template <class T>
T* AUValueAs(const AUValue* value);
template <>
AUText* AUValueAs<AUText>(const AUValue* value);
template <>
AUNumber* AUValueAs<AUNumber>(const AUValue* value);
template <>
AUData* AUValueAs<AUData>(const AUValue* value);
template <>
AUArray* AUValueAs<AUArray>(const AUValue* value);
template <>
AUDictionary* AUValueAs<AUDictionary>(const AUValue* value);
template <>
AUURL* AUValueAs<AUURL>(const AUValue* value);

// Holds one count of a value and releases it when it goes.
template <class T>
class AURef {
public:
    AURef() = default;
    // Takes over a count the caller owns (a new value).
    explicit AURef(T* owned) : value(owned) {}
    AURef(const AURef& other) : value(other.value) {
        if (value)
            value->retain();
    }
    AURef(AURef&& other) noexcept : value(other.value) { other.value = nullptr; }
    AURef& operator=(AURef other) noexcept {
        T* held = value;
        value = other.value;
        other.value = held;
        return *this;
    }
    ~AURef() {
        if (value)
            value->release();
    }
    // A new count of a borrowed value.
    static AURef retained(T* borrowed) {
        if (borrowed)
            borrowed->retain();
        return AURef(borrowed);
    }
    T* get() const { return value; }
    T* operator->() const { return value; }
    T& operator*() const { return *value; }
    explicit operator bool() const { return value != nullptr; }
    // Hands the count to the caller.
    T* release() {
        T* held = value;
        value = nullptr;
        return held;
    }

private:
    T* value = nullptr;
};
