/*
 * These tests fix how Path_c treats its text: it keeps every byte as given, and the absolute flag
 * comes from the text, not from any file system. Joining, growing, extension, parent, leaf and
 * ancestry checks split only on '/', and compare names without regard to letter case. Each test
 * builds paths from literals and compares them as plain strings. The last tests cover the
 * Extension_c word lists and the case-blind orderings that std::set uses.
 */
#include "base/Path_c.h"

#include <gtest/gtest.h>

#include <set>

using Tool::Disk::Extension_c;
using Tool::Disk::Path4Scan_c;
using Tool::Disk::Path_c;

namespace {

// Every byte a Linux file name may hold stays as it is: a path built from
// text names the file of that text.
TEST(Path, TextIsKeptByteForByteWithItsAbsoluteFlag) {
    // A path counts as absolute only when its first byte is '/', so "C:\\Samples\\Kick?.wav" and
    // "x/" are relative.
    struct Case { const char* in; bool absolute; };
    const Case cases[] = {
        {"a|b*c?d", false},
        {"Disk:Folder:File", false},
        {"C:\\Samples\\Kick?.wav", false},
        {"say \"hi\"", false},
        {"/Set 12:30/what?.wav", true},
        {"/k/\x01\xff\\", true},
        {"/", true},
        {"/x", true},
        {"x/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const Path_c fromC(c.in);
        const Path_c fromString{Kel::String_c(c.in)};
        // Starting from an absolute path makes the assignment replace both the text and the flag.
        Path_c assigned("/other");
        assigned = c.in;
        // The cast gives all three addresses one pointer type, so the braced list can be deduced.
        for (const Path_c* p : {&fromC, &fromString, static_cast<const Path_c*>(&assigned)}) {
            EXPECT_EQ(std::string(*p), c.in);
            EXPECT_EQ(p->isAbsolute(), c.absolute) << c.in;
        }
    }
    EXPECT_TRUE(Path_c("/").isRoot());
    EXPECT_FALSE(Path_c("/x").isRoot());
}

TEST(Path, CopyKeepsTextAndFlag) {
    Path_c p("/Kits");
    p /= Path_c("a");
    // The /= step adds a separator and append adds raw text: "/Kits" becomes "/Kits/a", then
    // "/Kits/a:x".
    p.append(":x");
    Path_c q(p);
    EXPECT_EQ(q, "/Kits/a:x");
    EXPECT_TRUE(q.isAbsolute());
}

TEST(Path, JoinKeepsBothTexts) {
    struct Case { const char* a; const char* b; const char* out; };
    const Case cases[] = {
        {"/Kits", "Rock.QD_V_Kit", "/Kits/Rock.QD_V_Kit"},
        {"/Kits/", "Rock.QD_V_Kit", "/Kits/Rock.QD_V_Kit"},
        {"/Kits", "/Other/x", "/Other/x"},
        {"/Kits", "", "/Kits"},
        {"", "Rock", "Rock"},
        {"/Set 12:30", "say \"hi\"|*?.wav", "/Set 12:30/say \"hi\"|*?.wav"},
        {"C:\\Kits", "a\\b", "C:\\Kits/a\\b"},
    };
    for (const Case& c : cases) {
        // With operator /, an absolute right side replaces the left and an empty right side leaves
        // it. A trailing '/' on the left is not doubled.
        const Path_c joined = Path_c(c.a) / Path_c(c.b);
        EXPECT_EQ(joined, c.out) << c.a << " / " << c.b;
        EXPECT_EQ(joined.isAbsolute(), c.out[0] == '/');
    }
}

TEST(Path, GrowKeepsBothTexts) {
    Path_c a("/Kits");
    a /= Path_c("Rock");
    EXPECT_EQ(a, "/Kits/Rock");
    Path_c b("/Kits/");
    b /= Path_c("Rock");
    // Unlike operator /, growing keeps the trailing slash and adds another.
    EXPECT_EQ(b, "/Kits//Rock");
    Path_c empty;
    empty /= Path_c("x");
    // An empty path still gains the separator, giving "/x", yet its flag stays false.
    EXPECT_EQ(empty, "/x");
    EXPECT_FALSE(empty.isAbsolute());
    Path_c c("rel");
    c /= Path_c("/abs");
    EXPECT_EQ(c, "/abs");
    EXPECT_TRUE(c.isAbsolute());
    Path_c d("/a:b");
    d /= Path_c("c|d");
    EXPECT_EQ(d, "/a:b/c|d");
}

TEST(Path, Extensions) {
    struct Case { const char* path; const char* ext; const char* stripped; };
    // The extension is whatever follows the last dot anywhere in the text, even across a '/'.
    // Stripping removes the dot and the extension only when no '/' follows the dot.
    const Case cases[] = {
        {"Loop.rx2", "rx2", "Loop"},
        {"Loop.", "", "Loop"},
        {"Loop", "", "Loop"},
        {"my.dir/Loop", "dir/Loop", "my.dir/Loop"},
        {"/a.b/c", "b/c", "/a.b/c"},
        {"/a/c.wav", "wav", "/a/c"},
        {".hidden", "hidden", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path_c(c.path).getExt(), c.ext) << c.path;
        EXPECT_EQ(Path_c(c.path).getExtStripped(), c.stripped) << c.path;
    }
    Path_c g("/a/Groove.mi4");
    g.changeExtension("mid");
    EXPECT_EQ(g, "/a/Groove.mid");
    Path_c h("/a/Groove");
    // With no extension, changeExtension appends a dot and the new one.
    h.changeExtension("mid");
    EXPECT_EQ(h, "/a/Groove.mid");
}

TEST(Path, ParentLeafAndTopLevel) {
    struct Case { const char* path; const char* parent; const char* leaf; const char* top; };
    // The parent cuts at the last '/'. Text with no '/' is its own parent and leaf, a slash only
    // at the front leaves an empty parent, and "/" stays "/". The top-level form drops the first
    // name and its separator, so "/Users/me/Kits" gives "me/Kits".
    const Case cases[] = {
        {"/Users/me/Kits", "/Users/me", "Kits", "me/Kits"},
        {"Kits/Rock/", "Kits/Rock", "", "Rock/"},
        {"/Users", "", "Users", ""},
        {"Kit1", "Kit1", "Kit1", ""},
        {"/", "/", "", ""},
        {"", "", "", ""},
        {"/Pads/Kick/k.wav", "/Pads/Kick", "k.wav", "Kick/k.wav"},
        {"Pads/k.wav", "Pads", "k.wav", "k.wav"},
        {"/Set 12:30/a|b.wav", "/Set 12:30", "a|b.wav", "a|b.wav"},
        {"C:\\k\\a.wav", "C:\\k\\a.wav", "C:\\k\\a.wav", ""},  // a backslash separates nothing here
    };
    for (const Case& c : cases) {
        const Path_c p(c.path);
        EXPECT_EQ(p.getParent(), c.parent) << c.path;
        EXPECT_EQ(p.getLeaf(), c.leaf) << c.path;
        // A leaf is never absolute, not even the empty leaf of "/".
        EXPECT_FALSE(p.getLeaf().isAbsolute()) << c.path;
        EXPECT_EQ(p.getTopLevelStripped(), c.top) << c.path;
    }
    EXPECT_TRUE(Path_c("/").getParent().isRoot());
}

TEST(Path, IdentityAndAncestry) {
    // Identity ignores letter case.
    EXPECT_TRUE(Path_c("/A/b").isIdenticalPath(Path_c("/a/B")));
    struct Case { const char* path; const char* ancestor; bool below; };
    const Case cases[] = {
        {"/Lib/Pads/Kick", "/lib/pads", true},
        {"/Lib", "/Lib/Pads", false},
        {"/a/b", "", true},      // every absolute path climbs through the empty path
        {"/a/b", "/", false},    // nothing but the root is at or below the root
        {"/", "/", true},
        {"x/y", "x", true},
        {"x/y", "y", false},
        {"a//b", "a/", true},    // each separator ends a parent, doubled ones too
        {"a//b", "A", true},
        {"//x", "/", true},      // the climb ends at the root...
        {"//x", "", false},      // ...before the empty path
        {"/", "", false},
        {"ab/c", "a", false},
    };
    // Parents are climbed until one matches, or until a parent equals itself. So "ab/c" climbs to
    // "ab" and stops there, and names are matched whole, never by prefix.
    for (const Case& c : cases)
        EXPECT_EQ(Path_c(c.path).isAtOrBelowPath(Path_c(c.ancestor)), c.below) << c.path << " under " << c.ancestor;
}

TEST(Path, ConvertToRelative) {
    Path_c p("/a/b");
    p.convertToRelative();
    EXPECT_EQ(p, "a/b");
    EXPECT_FALSE(p.isAbsolute());
    // Once the leading slash is gone, a second call changes nothing.
    p.convertToRelative();
    EXPECT_EQ(p, "a/b");
}

TEST(Path, FileUrlEscapesUtf8) {
    EXPECT_EQ(Path_c("/My Kits/Caf\xC3\xA9.wav").createCFURL(), "file:///My%20Kits/Caf%C3%A9.wav");
    EXPECT_EQ(Path_c("/bad\xC3").createCFURL(), "");
}

TEST(Path, ExtensionLists) {
    // The text is split at blanks, with runs of blanks and blanks at either end passed over. An
    // index past the end gives "".
    Extension_c e(Kel::String_c(" wav  aif "));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], "wav");
    EXPECT_EQ(e[1], "aif");
    EXPECT_EQ(e[5], "");
    Extension_c f;
    f.setExtensions(e);
    EXPECT_EQ(f.entries(), e.entries());
    // A single C string becomes one entry, kept as written.
    f.setExtensions("*.fxp");
    EXPECT_EQ(f[0], "*.fxp");
}

TEST(Path, CaseInsensitiveOrders) {
    // Case is ignored, so the first two paths count as one key.
    std::set<Path_c, Path_c::LexLessFunctor_c> lex{Path_c("/a/Kick"), Path_c("/A/kick"), Path_c("/b")};
    EXPECT_EQ(lex.size(), 2u);
    std::set<Path4Scan_c, Path4Scan_c::LessFunctor> scan{Path4Scan_c(Path_c("/B")), Path4Scan_c(Path_c("/a")),
                                                         Path4Scan_c(Path_c("/b"))};
    ASSERT_EQ(scan.size(), 2u);
    // Case is ignored here too, so "/B" and "/b" collapse to one entry and "/a" sorts first.
    EXPECT_EQ(scan.begin()->getKey(), "/a");
}

} // namespace
