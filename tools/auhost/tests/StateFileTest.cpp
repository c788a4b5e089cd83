// The state file form: every kind of value round-trips, and hostile files
// are refused with the byte where reading failed, never a partial value.
#include "tests/support/TempDir.h"
#include "tools/auhost/StateFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Builders of file bytes.
struct Build {
    // Every build starts with the magic bytes. The cases below put the first tag at byte 8 and its
    // payload at byte 9, and all their error offsets count from the file's start.
    Bytes b{auhost::kStateMagic, auhost::kStateMagic + auhost::kStateMagicBytes};
    Build& tag(char t) {
        b.push_back(static_cast<uint8_t>(t));
        return *this;
    }
    // Low byte first: u32(100) appends 64 00 00 00.
    Build& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Build& u64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Build& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A text is tag 'T', a 4-byte length and the bytes, so text("x") takes 6 bytes; those are the
    // 6 bytes left in the count case.
    Build& text(const std::string& s) { return tag('T').u32(static_cast<uint32_t>(s.size())).raw(s); }
};

// Every kind of value, nested two dictionaries deep: an integer beyond 32 bits, a negative real,
// non-ASCII text, a path with a space, an empty key, empty data and data that starts with a zero
// byte.
TEST(StateFile, EveryKindOfValueRoundTrips) {
    AURef<AUDictionary> d(AUDictionary::Create());
    AURef<AUArray> a(AUArray::Create());
    // The length 3 keeps the leading zero byte, which a C-string length would drop.
    AURef<AUValue> i(AUNumber::CreateInteger(-1234567890123)), r(AUNumber::CreateReal(-0.125)),
        t(AUText::Create("Grüße, \xe2\x82\xac")), u(AUURL::CreateWithPath("/a/b c")), empty(AUData::Create(nullptr, 0)),
        bytes(AUData::Create("\0\xff\x01", 3));
    a->append(i.get());
    a->append(r.get());
    a->append(t.get());
    d->set("list", a.get());
    d->set("url", u.get());
    d->set("", empty.get());
    d->set("bytes", bytes.get());
    AURef<AUDictionary> nested(AUDictionary::Create());
    nested->set("inner", d.get());
    const Bytes file = auhost::writeState(*nested);
    std::string error;
    AURef<AUValue> back(auhost::readState(file.data(), file.size(), &error));
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->equals(*nested));
    // Writing the read value again must give the same bytes, so dictionary order and number forms
    // come out of writeState the same each time.
    EXPECT_EQ(auhost::writeState(*back), file);
}

TEST(StateFile, HostileFilesAreRefusedWithTheByte) {
    std::string deep;
    const struct {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "byte 0: not a state file"},
        {"another magic", Bytes{'Q', 'D', 'V', 'A', 'U', 'S', 'T', '2', 'I'}, "byte 0: not a state file"},
        {"no value", Build().b, "byte 8: the file ends inside a value"},
        {"unknown tag", Build().tag('Z').b, "byte 8: unknown tag 90"},
        {"truncated number", Build().tag('I').u32(1).b, "byte 9: the file ends inside a number"},
        {"truncated length", Build().tag('B').raw("\x01\x02").b, "byte 9: the file ends inside a length"},
        {"data longer than the file", Build().tag('B').u32(100).raw("abc").b,
         "byte 9: a length of 100 bytes where 3 are left"},
        {"count the file cannot hold", Build().tag('A').u32(1000).text("x").b,
         "byte 9: a count of 1000 that the 6 bytes left cannot hold"},
        {"huge count", Build().tag('D').u32(0xFFFFFFFF).b, "byte 9: a count of 4294967295 that the 0 bytes left cannot hold"},
        {"key not a text", Build().tag('D').u32(1).tag('I').u64(1).text("v").b,
         "byte 13: a dictionary key that is not a text"},
        {"key twice", Build().tag('D').u32(2).text("k").tag('I').u64(1).text("k").tag('I').u64(2).b,
         "byte 28: the key \"k\" appears twice"},
        {"text not UTF-8", Build().text("a\xc3(").b, "byte 13: the text is not UTF-8 without zero bytes"},
        {"text with a zero byte", Build().text(std::string("a\0b", 3)).b,
         "byte 13: the text is not UTF-8 without zero bytes"},
        {"overlong UTF-8", Build().text("\xc0\xaf").b, "byte 13: the text is not UTF-8 without zero bytes"},
        {"UTF-8 cut short", Build().text("ab\xe2\x82").b, "byte 13: the text is not UTF-8 without zero bytes"},
        {"a relative URL", Build().tag('U').u32(3).raw("a/b").b, "byte 13: a URL that is not an absolute path"},
        {"not a finite number", Build().tag('F').u64(0x7FF8000000000000ull).b, "byte 9: a number that is not finite"},
        {"bytes after the value", Build().tag('I').u64(7).raw("x").b, "byte 17: more bytes after the value"},
        {"a bad value deep inside", Build().tag('A').u32(1).tag('A').u32(1).tag('Q').u32(0).b,
         "byte 18: unknown tag 81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        AURef<AUValue> v(auhost::readState(c.bytes.data(), c.bytes.size(), &error));
        EXPECT_FALSE(v);
        // A prefix match: the error may go on after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Nesting deeper than the limit.
    Build nest;
    // kStateMaxDepth plus one arrays, each 5 bytes (tag and count), start at 8, 13 and so on. The
    // last starts at 8 + 5 × kStateMaxDepth, and that is where reading is refused.
    for (int i = 0; i <= auhost::kStateMaxDepth; ++i)
        nest.tag('A').u32(1);
    nest.tag('I').u64(0);
    std::string error;
    EXPECT_FALSE(AURef<AUValue>(auhost::readState(nest.b.data(), nest.b.size(), &error)));
    EXPECT_EQ(error, "byte " + std::to_string(8 + 5 * auhost::kStateMaxDepth) + ": nested deeper than 32");
}

// Folders and FIFOs are refused with one message, while a missing file gets the system's own text.
TEST(StateFile, OnlyRegularFilesAreRead) {
    qdvtest::TempDir dir;
    std::string error;
    EXPECT_FALSE(AURef<AUValue>(auhost::readStateFile(dir.path(), &error)));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(AURef<AUValue>(auhost::readStateFile(dir.file("missing"), &error)));
    EXPECT_EQ(error, "No such file or directory");
    ::mkfifo(dir.file("pipe").c_str(), 0600);
    EXPECT_FALSE(AURef<AUValue>(auhost::readStateFile(dir.file("pipe"), &error)));
    EXPECT_EQ(error, "not a regular file");
    AURef<AUValue> n(AUNumber::CreateInteger(5));
    // The written bytes saved as a file must read back equal, through the path-taking reader.
    const Bytes b = auhost::writeState(*n);
    dir.write("five", std::string(b.begin(), b.end()));
    AURef<AUValue> back(auhost::readStateFile(dir.file("five"), &error));
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->equals(*n));
}

} // namespace
