// The tagged state file form: writer and hostile-input reader.
#include "tools/auhost/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

namespace auhost {

namespace {

// The byte that opens every value; the reader's switch takes exactly these, and any other byte
// where a value should start is refused as an unknown tag.
enum Tag : uint8_t {
    kDictionary = 'D',
    kArray = 'A',
    kData = 'B',
    kText = 'T',
    kURL = 'U',
    kInteger = 'I',
    kReal = 'F',
};

// The fewest bytes a value takes (a tag and a 4-byte length), so a count
// larger than the bytes left over that can be refused at once.
constexpr size_t kSmallestValue = 5;

// Writes v least significant byte first, so 0x01020304 goes out as 04 03 02 01, the order word32
// reads back.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The same little-endian order over 8 bytes, used for integers and for the bit pattern of a
// double.
void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A tag, a 4-byte length, then the bytes themselves; data, text, URL and every dictionary key are
// written this way and read back by run.
void putBytes(std::vector<uint8_t>& out, Tag tag, const void* bytes, size_t size) {
    out.push_back(tag);
    put32(out, static_cast<uint32_t>(size));
    const auto* b = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), b, b + size);
}

// Appends the tagged form of value to out, recursing into dictionaries and arrays; nesting is not
// limited here, only on reading.
void write(std::vector<uint8_t>& out, const AUValue& value) {
    switch (value.kind()) {
    case AUValue::Kind::Dictionary: {
        const AUDictionary& d = *AUValueAs<AUDictionary>(&value);
        out.push_back(kDictionary);
        put32(out, static_cast<uint32_t>(d.count()));
        for (size_t i = 0; i < d.count(); ++i) {
            // Each key is written as a full text value, tag included, so the reader can take it
            // with value() like any other text.
            const std::string_view key = d.keyAt(i);
            putBytes(out, kText, key.data(), key.size());
            write(out, *d.valueAt(i));
        }
        return;
    }
    case AUValue::Kind::Array: {
        const AUArray& a = *AUValueAs<AUArray>(&value);
        out.push_back(kArray);
        put32(out, static_cast<uint32_t>(a.count()));
        for (size_t i = 0; i < a.count(); ++i)
            write(out, *a.at(i));
        return;
    }
    case AUValue::Kind::Data: {
        const AUData& d = *AUValueAs<AUData>(&value);
        putBytes(out, kData, d.bytes(), d.size());
        return;
    }
    case AUValue::Kind::Text: {
        const std::string_view t = AUValueAs<AUText>(&value)->text();
        putBytes(out, kText, t.data(), t.size());
        return;
    }
    case AUValue::Kind::URL: {
        const std::string_view p = AUValueAs<AUURL>(&value)->path();
        putBytes(out, kURL, p.data(), p.size());
        return;
    }
    // Integers go out as the two's-complement bits of the int64; reals go out as the double's raw
    // bit pattern, so reading restores the exact same double.
    case AUValue::Kind::Number: {
        const AUNumber& n = *AUValueAs<AUNumber>(&value);
        if (n.isInteger()) {
            out.push_back(kInteger);
            put64(out, static_cast<uint64_t>(n.integerValue()));
        } else {
            out.push_back(kReal);
            const double r = n.realValue();
            uint64_t bits = 0;
            std::memcpy(&bits, &r, sizeof bits);
            put64(out, bits);
        }
        return;
    }
    }
}

// Walks s one UTF-8 sequence at a time and refuses a zero byte, a bad lead byte, a cut-off
// sequence, a continuation byte outside 10xxxxxx, an overlong form, a code point above U+10FFFF
// and a surrogate; for example C0 80 decodes to 0, below least[1] = 0x80, and is refused as
// overlong.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        // Only lead bytes reach this test; a zero continuation byte already fails the 10xxxxxx
        // check below.
        if (c == 0)
            return false;
        size_t more = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence's last byte would be at i + more; with size 2, i 0 and more 2 that index is
        // 2, past the end, so it is refused.
        if (i + more >= s.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<uint8_t>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point each length may carry, indexed by the number of continuation
        // bytes.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// A cursor over the caller's bytes; pos only moves forward, every helper keeps pos <= size, and
// the first failure's reason is kept in why.
class Reader {
public:
    // Reads the value that starts at byte start of the file's bytes; every
    // position told is a byte of the file.
    Reader(const uint8_t* b, size_t n, size_t start) : bytes(b), size(n), pos(start) {}

    // Reads one value at pos and returns it, or null with why set; depth is the number of
    // containers around it.
    AUValue* value(int depth) {
        // The tag's own position, so an unknown tag or too deep a nesting is reported where the
        // value starts.
        const size_t at = pos;
        uint8_t tag = 0;
        if (!byte(tag))
            return nullptr;
        switch (tag) {
        case kDictionary:
            return dictionary(at, depth);
        case kArray:
            return array(at, depth);
        case kData: {
            const uint8_t* b = nullptr;
            uint32_t n = 0;
            if (!run(b, n))
                return nullptr;
            return AUData::Create(b, n);
        }
        case kText:
        case kURL: {
            const uint8_t* b = nullptr;
            uint32_t n = 0;
            // The first byte of the text, past the tag and the 4-byte length; taken before run
            // moves pos.
            const size_t textAt = pos + 4;
            if (!run(b, n))
                return nullptr;
            const std::string_view text(reinterpret_cast<const char*>(b), n);
            if (!validUtf8(text))
                return fail(textAt, tag == kText ? "the text is not UTF-8 without zero bytes"
                                                 : "the path is not UTF-8 without zero bytes");
            if (tag == kText)
                return AUText::Create(text);
            // A URL must be non-empty and start with '/'.
            if (text.empty() || text.front() != '/')
                return fail(textAt, "a URL that is not an absolute path");
            return AUURL::CreateWithPath(text);
        }
        case kInteger: {
            uint64_t v = 0;
            if (!word64(v))
                return nullptr;
            // Casting back to int64 restores the sign that put64 wrote as raw bits.
            return AUNumber::CreateInteger(static_cast<int64_t>(v));
        }
        case kReal: {
            uint64_t bits = 0;
            const size_t realAt = pos;
            if (!word64(bits))
                return nullptr;
            double r = 0;
            std::memcpy(&r, &bits, sizeof r);
            if (!std::isfinite(r))
                return fail(realAt, "a number that is not finite");
            return AUNumber::CreateReal(r);
        }
        default:
            return fail(at, "unknown tag " + std::to_string(tag));
        }
    }

    bool atEnd() const { return pos == size; }
    size_t position() const { return pos; }
    const std::string& error() const { return why; }
    // Keeps only the first reason: when an inner read fails, every caller returns null on the way
    // out, and the innermost message is the one reported.
    AUValue* fail(size_t at, const std::string& reason) {
        if (why.empty())
            why = "byte " + std::to_string(at) + ": " + reason;
        return nullptr;
    }

private:
    bool byte(uint8_t& out) {
        if (pos >= size) {
            fail(pos, "the file ends inside a value");
            return false;
        }
        out = bytes[pos++];
        return true;
    }
    bool word32(uint32_t& out) {
        // Comparing size - pos rather than pos + 4 cannot overflow, since pos never passes size.
        if (size - pos < 4) {
            fail(pos, "the file ends inside a length");
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i)
            out |= uint32_t(bytes[pos + i]) << (8 * i);
        pos += 4;
        return true;
    }
    bool word64(uint64_t& out) {
        if (size - pos < 8) {
            fail(pos, "the file ends inside a number");
            return false;
        }
        out = 0;
        for (int i = 0; i < 8; ++i)
            out |= uint64_t(bytes[pos + i]) << (8 * i);
        pos += 8;
        return true;
    }
    // Reads a 4-byte length and checks it against the bytes really left before pointing out into
    // them; the error names the length's position.
    bool run(const uint8_t*& out, uint32_t& n) {
        const size_t at = pos;
        if (!word32(n))
            return false;
        if (n > size - pos) {
            fail(at, "a length of " + std::to_string(n) + " bytes where " + std::to_string(size - pos) + " are left");
            return false;
        }
        out = bytes + pos;
        pos += n;
        return true;
    }
    // Refuses a count that could not fit even if every item were the smallest possible; with 100
    // bytes left, an array may hold at most 20 items (5 bytes each) and a dictionary at most 10
    // pairs (10 bytes each), so a forged count such as 0xFFFFFFFF fails at once.
    bool count(uint32_t& n, size_t perItem) {
        const size_t at = pos;
        if (!word32(n))
            return false;
        if (n > (size - pos) / perItem) {
            fail(at, "a count of " + std::to_string(n) + " that the " + std::to_string(size - pos) +
                         " bytes left cannot hold");
            return false;
        }
        return true;
    }
    AUValue* dictionary(size_t at, int depth) {
        // Depth starts at 0 for the top value, so containers at depths 0 to 31 are read and one at
        // depth 32 is refused.
        if (depth >= kStateMaxDepth)
            return fail(at, "nested deeper than " + std::to_string(kStateMaxDepth));
        uint32_t n = 0;
        if (!count(n, 2 * kSmallestValue))
            return nullptr;
        AURef<AUDictionary> d(AUDictionary::Create());
        for (uint32_t i = 0; i < n; ++i) {
            const size_t keyAt = pos;
            uint8_t tag = 0;
            // Peeks at the key's tag so a key that is not text is refused at the key's position,
            // then steps back one byte so value() reads the whole text, tag included.
            if (!byte(tag))
                return nullptr;
            if (tag != kText)
                return fail(keyAt, "a dictionary key that is not a text");
            --pos;
            AURef<AUValue> key(value(depth + 1));
            if (!key)
                return nullptr;
            // The key is a text here because its tag was checked above.
            const std::string_view k = AUValueAs<AUText>(key.get())->text();
            // A key seen earlier in the same dictionary is refused with its position.
            if (d->get(k) != nullptr)
                return fail(keyAt, "the key \"" + std::string(k) + "\" appears twice");
            AURef<AUValue> v(value(depth + 1));
            if (!v)
                return nullptr;
            d->set(k, v.get());
        }
        return d.release();
    }
    // Like the dictionary, but each item needs at least kSmallestValue bytes and there is no key.
    AUValue* array(size_t at, int depth) {
        if (depth >= kStateMaxDepth)
            return fail(at, "nested deeper than " + std::to_string(kStateMaxDepth));
        uint32_t n = 0;
        if (!count(n, kSmallestValue))
            return nullptr;
        AURef<AUArray> a(AUArray::Create());
        for (uint32_t i = 0; i < n; ++i) {
            AURef<AUValue> v(value(depth + 1));
            if (!v)
                return nullptr;
            a->append(v.get());
        }
        return a.release();
    }

    const uint8_t* bytes;
    size_t size;
    size_t pos;
    std::string why;
};

} // namespace

// The magic, then exactly one value, with no length or checksum; readState requires that the value
// end at the last byte.
std::vector<uint8_t> writeState(const AUValue& value) {
    // Copies the 8 magic bytes only, leaving out the string's terminating zero.
    std::vector<uint8_t> out(kStateMagic, kStateMagic + kStateMagicBytes);
    write(out, value);
    return out;
}

AUValue* readState(const uint8_t* bytes, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) -> AUValue* {
        if (error)
            *error = why;
        return nullptr;
    };
    // The size is checked before the comparison, so memcmp never reads past a short buffer.
    if (size < kStateMagicBytes || std::memcmp(bytes, kStateMagic, kStateMagicBytes) != 0)
        return fail("byte 0: not a state file (it does not start with \"QDVAUST1\")");
    Reader reader(bytes, size, kStateMagicBytes);
    AURef<AUValue> value(reader.value(0));
    if (!value)
        return fail(reader.error());
    // A valid value followed by extra bytes is refused, and the report gives the first extra byte.
    if (!reader.atEnd())
        return fail("byte " + std::to_string(reader.position()) + ": more bytes after the value");
    return value.release();
}

AUValue* readStateFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> AUValue* {
        if (error)
            *error = why;
        return nullptr;
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the S_ISREG check below
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct stat info {};
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // The size cap is checked before the buffer is allocated, so a huge file costs no memory.
    if (static_cast<uint64_t>(info.st_size) > kStateMaxBytes) {
        ::close(fd);
        return fail("larger than " + std::to_string(kStateMaxBytes) + " bytes");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t got = 0;
    // Short reads loop and EINTR is retried; a read of 0 ends early if the file shrank, and only
    // the got bytes are parsed.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail(std::strerror(e));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return readState(bytes.data(), got, error);
}

} // namespace auhost
