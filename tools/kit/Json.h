#pragma once
// A small strict JSON reader for the kit description: the whole grammar of
// RFC 8259 (objects, arrays, strings with every escape, numbers, true, false,
// null) and nothing beyond it: no comments, no trailing commas, no repeated
// keys, no text after the value. A UTF-8 byte-order mark before the text is
// passed over, as the standard lets a reader do. Input is treated as
// hostile: nesting depth and input size are bounded, every escape and
// number is checked, and an error names the line and column where the text
// went wrong.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qdvkit {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const { return type; }
    bool isNull() const { return type == Kind::Null; }
    bool isNumber() const { return type == Kind::Number; }
    bool isString() const { return type == Kind::String; }
    bool isArray() const { return type == Kind::Array; }
    bool isObject() const { return type == Kind::Object; }

    bool boolean() const { return flag; }
    double number() const { return value; }
    const std::string& string() const { return text; }
    // Elements of an array.
    const std::vector<JsonValue>& elements() const { return items; }
    // Members of an object in file order; keys are unique.
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return fields; }
    // The member named key, or null when the object has none.
    const JsonValue* find(const std::string& key) const;

private:
    friend class JsonParser;
    Kind type = Kind::Null;
    bool flag = false;
    double value = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> fields;
};

// Limits of what is read.
inline constexpr int kJsonMaxDepth = 32;
inline constexpr size_t kJsonMaxBytes = size_t{1} << 20;

// Parses text into out. On failure out is left as it was and error holds
// "line L, column C: what was wrong".
bool parseJson(const std::string& text, JsonValue& out, std::string* error);

} // namespace qdvkit
