// The strict JSON reader: a recursive descent over the text with a depth
// bound, exact number grammar and checked escapes and UTF-8.
#include "tools/kit/Json.h"

#include "base/Utf8Cut.h"
#include "tools/files/RegularFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace qdvkit {

// A linear scan in file order; since the parser refuses repeated names, the first match is the
// only one.
const JsonValue* JsonValue::find(const std::string& key) const {
    for (const auto& [name, member] : fields)
        if (name == key)
            return &member;
    return nullptr;
}

// Reads one document from a single text. Each parse function starts with `at` on its first byte
// and, on success, leaves `at` just past what it read. Failing functions return false and the
// callers unwind at once, so only the first recorded reason and position survive.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s(text) {}

    // The whole text must be one value with only blanks around it; for example `{} {}` fails with
    // "text after the value" at the second brace.
    bool parseDocument(JsonValue& out) {
        // A leading byte-order mark, which editors on some systems put before
        // UTF-8 text, is passed over and not counted as a column.
        at = textStart = Kel::byteOrderMarkLength(s);
        skipBlanks();
        if (!parseValue(out, 0))
            return false;
        skipBlanks();
        if (at < s.size())
            return fail("text after the value");
        return true;
    }

    std::string error() const {
        // Line and column of the failure, both counted from 1.
        size_t line = 1, column = 1;
        for (size_t i = textStart; i < failAt && i < s.size(); ++i) {
            if (s[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
    }

private:
    // Only the first failure is kept; a later call while unwinding cannot move the reported
    // position away from the real fault.
    bool fail(const char* what) {
        if (why.empty()) {
            why = what;
            failAt = at;
        }
        return false;
    }

    bool atEnd() const { return at >= s.size(); }
    // Unchecked: every caller tests atEnd() first, or knows a byte is there.
    char peek() const { return s[at]; }

    // Only the four blanks JSON allows; a form feed or vertical tab stops here and then fails as
    // an unexpected character.
    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at;
    }

    // On a mismatch `at` is not moved, so the error points at the word's first letter. "trueX"
    // reads "true" and leaves 'X' for the caller to refuse.
    bool literal(const char* word) {
        size_t i = 0;
        for (; word[i] != 0; ++i)
            if (at + i >= s.size() || s[at + i] != word[i])
                return fail("unknown word");
        at += i;
        return true;
    }

    // Depth grows only when entering an object or array, and the document starts at 0. The
    // outermost container is therefore depth 1, and 32 nested containers are accepted while the
    // 33rd fails.
    bool parseValue(JsonValue& out, int depth) {
        if (atEnd())
            return fail("a value is missing");
        switch (peek()) {
        case '{': return parseObject(out, depth + 1);
        case '[': return parseArray(out, depth + 1);
        case '"':
            out.type = JsonValue::Kind::String;
            return parseString(out.text);
        case 't':
            out.type = JsonValue::Kind::Bool;
            out.flag = true;
            return literal("true");
        case 'f':
            out.type = JsonValue::Kind::Bool;
            out.flag = false;
            return literal("false");
        case 'n':
            out.type = JsonValue::Kind::Null;
            return literal("null");
        default:
            // A leading '+' or '.' is not a number start and ends up as "unexpected character".
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
                out.type = JsonValue::Kind::Number;
                return parseNumber(out.value);
            }
            return fail("unexpected character");
        }
    }

    // The depth is checked before the brace is consumed, so the error's column is that of the
    // brace.
    bool parseObject(JsonValue& out, int depth) {
        if (depth > kJsonMaxDepth)
            return fail("nested too deeply");
        out.type = JsonValue::Kind::Object;
        ++at;  // '{'
        skipBlanks();
        if (!atEnd() && peek() == '}') {
            ++at;
            return true;
        }
        // The names so far, looked up at once: an object's members are read
        // in time in proportion to them, not to their square.
        std::unordered_set<std::string> names;
        for (;;) {
            skipBlanks();
            if (atEnd() || peek() != '"')
                return fail("a member name in double quotes is expected");
            const size_t keyAt = at;
            std::string key;
            if (!parseString(key))
                return false;
            if (!names.insert(key).second) {
                // Moving back to the name's opening quote makes the error point at the repeated
                // name rather than past it.
                at = keyAt;
                return fail("a member name is repeated");
            }
            skipBlanks();
            if (atEnd() || peek() != ':')
                return fail("':' is expected after a member name");
            ++at;
            skipBlanks();
            JsonValue member;
            if (!parseValue(member, depth))
                return false;
            // Members are kept in file order in the vector; the set above serves only to detect
            // repeats.
            out.fields.emplace_back(std::move(key), std::move(member));
            skipBlanks();
            if (atEnd())
                return fail("the object is not closed");
            // After a comma the loop demands a quoted name, so a trailing comma as in `{"a":1,}`
            // fails with "a member name in double quotes is expected".
            if (peek() == ',') {
                ++at;
                continue;
            }
            if (peek() == '}') {
                ++at;
                return true;
            }
            return fail("',' or '}' is expected");
        }
    }

    bool parseArray(JsonValue& out, int depth) {
        if (depth > kJsonMaxDepth)
            return fail("nested too deeply");
        out.type = JsonValue::Kind::Array;
        ++at;  // '['
        skipBlanks();
        if (!atEnd() && peek() == ']') {
            ++at;
            return true;
        }
        // A trailing comma such as `[1,]` reaches parseValue on ']' and fails as an unexpected
        // character.
        for (;;) {
            skipBlanks();
            JsonValue element;
            if (!parseValue(element, depth))
                return false;
            out.items.push_back(std::move(element));
            skipBlanks();
            if (atEnd())
                return fail("the array is not closed");
            if (peek() == ',') {
                ++at;
                continue;
            }
            if (peek() == ']') {
                ++at;
                return true;
            }
            return fail("',' or ']' is expected");
        }
    }

    bool parseNumber(double& out) {
        // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
        const size_t start = at;
        auto digits = [&] {
            const size_t from = at;
            while (!atEnd() && peek() >= '0' && peek() <= '9')
                ++at;
            return at > from;
        };
        // A lone "-" at the end of the text fails here, and "-x" fails below.
        if (peek() == '-')
            ++at;
        if (atEnd())
            return fail("a number has no digits");
        // A leading zero takes no further digits: in "012" the number ends after '0', and the
        // caller then fails on '1'.
        if (peek() == '0') {
            ++at;
        } else if (!digits()) {
            return fail("a number has no digits");
        }
        if (!atEnd() && peek() == '.') {
            ++at;
            if (!digits())
                return fail("a number has no digits after its point");
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++at;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++at;
            if (!digits())
                return fail("a number has no digits in its exponent");
        }
        const char* first = s.data() + start;
        const char* last = s.data() + at;
        // The grammar has already been checked, so from_chars sees only valid text. It still fails
        // on a value a double cannot hold, such as 1e999. The finiteness test refuses any infinite
        // result; `at` goes back so the error names the number's start.
        const auto result = std::from_chars(first, last, out);
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(out)) {
            at = start;
            return fail("a number is out of range");
        }
        return true;
    }

    // `at` never exceeds s.size(), so the subtraction cannot wrap. On a bad digit `at` stays on
    // the first of the four digits, and the result is in 0 to 0xFFFF.
    bool hex4(uint32_t& out) {
        if (s.size() - at < 4)
            return fail("a \\u escape needs four hex digits");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[at + i];
            uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<uint32_t>(c - 'A' + 10);
            else
                return fail("a \\u escape needs four hex digits");
            out = out * 16 + d;
        }
        at += 4;
        return true;
    }

    // Encodes a code point of at most 0x10FFFF, which is the largest a surrogate pair yields. For
    // example, U+00E9 becomes 0xC3 0xA9. An escaped U+0000 becomes a NUL byte inside the
    // std::string.
    static void putUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // One UTF-8 sequence starting at 'at' (a byte of 0x80 or more), copied
    // to out when it is well formed: no overlong form, no surrogate, nothing
    // above U+10FFFF.
    bool copyUtf8(std::string& out) {
        // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 or more
        // would exceed U+10FFFF, so both fall to the failure branch. Stray continuation bytes
        // (0x80 to 0xBF) fail the same way.
        const auto b0 = static_cast<uint8_t>(s[at]);
        int extra = 0;
        uint32_t cp = 0, minimum = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            cp = b0 & 0x1Fu;
            minimum = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            cp = b0 & 0x0Fu;
            minimum = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            cp = b0 & 0x07u;
            minimum = 0x10000;
        } else {
            return fail("the text is not valid UTF-8");
        }
        if (s.size() - at < static_cast<size_t>(extra) + 1)
            return fail("the text is not valid UTF-8");
        for (int i = 1; i <= extra; ++i) {
            const auto b = static_cast<uint8_t>(s[at + i]);
            if ((b & 0xC0u) != 0x80u)
                return fail("the text is not valid UTF-8");
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // The minimum catches overlong three- and four-byte forms such as E0 80 80. The surrogate
        // range refuses UTF-16 halves written directly as bytes. A valid sequence is copied
        // unchanged.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("the text is not valid UTF-8");
        out.append(s, at, static_cast<size_t>(extra) + 1);
        at += static_cast<size_t>(extra) + 1;
        return true;
    }

    // Precondition: `at` is on the opening quote. Clearing out lets a caller reuse a string
    // without appending to its old text.
    bool parseString(std::string& out) {
        ++at;  // opening quote
        out.clear();
        for (;;) {
            if (atEnd())
                return fail("a string is not closed");
            const auto c = static_cast<uint8_t>(peek());
            if (c == '"') {
                ++at;
                return true;
            }
            // Raw tabs and newlines count as control bytes here; inside a string they must be
            // written as escapes.
            if (c < 0x20)
                return fail("a control character inside a string");
            if (c >= 0x80) {
                if (!copyUtf8(out))
                    return false;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++at;
                continue;
            }
            ++at;
            if (atEnd())
                return fail("a string is not closed");
            const char e = peek();
            ++at;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return fail("a lone low surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (s.size() - at < 2 || s[at] != '\\' || s[at + 1] != 'u')
                        return fail("a high surrogate without its low half");
                    at += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("a high surrogate without its low half");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                putUtf8(out, cp);
                break;
            }
            default:
                // Stepping back one byte makes the error point at the escape letter, not after it.
                --at;
                return fail("an unknown escape");
            }
        }
    }

    // A reference, so the text passed to the constructor must outlive the parser.
    const std::string& s;
    size_t at = 0;
    size_t textStart = 0;  // past a byte-order mark
    std::string why;
    size_t failAt = 0;
};

// The size limit is 1 MiB (1048576 bytes); text of exactly that size is still parsed. The parser
// fills a local value, so out changes only on success, and error is written only when non-null.
bool parseJson(const std::string& text, JsonValue& out, std::string* error) {
    if (text.size() > kJsonMaxBytes) {
        if (error)
            *error = "the text is longer than " + std::to_string(kJsonMaxBytes) + " bytes";
        return false;
    }
    JsonParser parser(text);
    JsonValue result;
    if (!parser.parseDocument(result)) {
        if (error)
            *error = parser.error();
        return false;
    }
    out = std::move(result);
    return true;
}

} // namespace qdvkit
