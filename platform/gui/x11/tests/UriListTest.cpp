// URI lists as drags carry them: file URIs of this host become paths with
// their escapes decoded; every other URI, and every bad one, names no file;
// a path written as a URI reads back byte for byte.
#include "platform/gui/x11/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace VSTGUI;

// File URIs are accepted with an empty host or localhost, matched without regard to case. Escapes
// decode with hex in either case, and raw bytes pass through. A bad or cut-short escape, an
// escaped zero byte, a query, a fragment or a tab rejects the URI.
TEST(UriList, OnlyFileUrisOfThisHostNameFiles) {
    struct Case {
        const char* uri;
        const char* path;  // null: no file
    } cases[] = {
        {"file:///home/me/kick.wav", "/home/me/kick.wav"},
        {"file://localhost/home/me/kick.wav", "/home/me/kick.wav"},
        {"FILE://LocalHost/x", "/x"},
        {"file:///Kick%20One.wav", "/Kick One.wav"},
        {"file:///caf%C3%a9/%2Fslash", "/caf\xc3\xa9//slash"},
        {"file:///raw\xff" "byte", "/raw\xff" "byte"},
        {"file:///", "/"},
        {"file://otherhost/x.wav", nullptr},
        {"file:/x.wav", nullptr},
        {"file:x.wav", nullptr},
        {"file://localhost", nullptr},
        {"http://example.org/x.wav", nullptr},
        {"smb://server/share/x.wav", nullptr},
        {"x.wav", nullptr},
        {"", nullptr},
        {"file:///bad%zz", nullptr},
        {"file:///short%2", nullptr},
        {"file:///short%", nullptr},
        {"file:///zero%00byte", nullptr},
        {"file:///query?x=1", nullptr},
        {"file:///frag#1", nullptr},
        {"file:///tab\there", nullptr},
    };
    for (const Case& c : cases) {
        // Preset so the test also proves a rejected URI leaves the output unchanged.
        std::string path = "untouched";
        const bool named = filePathOfUri(c.uri, path);
        EXPECT_EQ(named, c.path != nullptr) << c.uri;
        EXPECT_EQ(path, c.path ? c.path : "untouched") << c.uri;
    }
}

TEST(UriList, AListKeepsItsFilesInOrderAndLeavesTheRestOut) {
    // The list mixes a comment, a non-file URI, a blank line, a line padded with spaces and a bad
    // escape; only the three good paths should come out, trimmed, in their order.
    const std::string list = "# dragged from a file manager\r\n"
                             "file:///samples/one.wav\r\n"
                             "http://example.org/two.wav\r\n"
                             "\r\n"
                             "  file://localhost/samples/three%20b.wav  \r\n"
                             "file:///samples/bad%g0.wav\r\n"
                             "file:///notes.txt";  // the last line may lack its line end
    EXPECT_EQ(filePathsOfUriList(list),
              (std::vector<std::string>{"/samples/one.wav", "/samples/three b.wav", "/notes.txt"}));
    // Bare line feeds also end lines.
    EXPECT_EQ(filePathsOfUriList("file:///a\nfile:///b\n"), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(filePathsOfUriList("").empty());
    // Blank and comment lines alone give no paths.
    EXPECT_TRUE(filePathsOfUriList("\r\n\r\n#\r\n").empty());
}

TEST(UriList, APathWrittenAsAUriReadsBackByteForByte) {
    // The paths hold a space, %, # and ?, raw non-ASCII bytes, a control byte and the unreserved
    // marks, all of which must survive the round trip.
    const std::string paths[] = {"/tmp/midiAbC123.mid", "/a b/c%d/e#f?g", "/\xc3\xa9t\xc3\xa9/\xff\x01.mid",
                                 "/plain-._~"};
    for (const std::string& p : paths) {
        const std::string uri = fileUriOfPath(p);
        // rfind from position 0 tests for a prefix, so every URI must be written with an empty
        // host.
        EXPECT_EQ(uri.rfind("file:///", 0), 0u) << uri;
        std::string back;
        ASSERT_TRUE(filePathOfUri(uri, back)) << uri;
        EXPECT_EQ(back, p);
    }
    // The space and each UTF-8 byte become escapes with uppercase hex, while plain letters stay as
    // they are.
    EXPECT_EQ(fileUriOfPath("/a b/caf\xc3\xa9.mid"), "file:///a%20b/caf%C3%A9.mid");
}

} // namespace
