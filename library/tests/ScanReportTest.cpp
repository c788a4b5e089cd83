// The library scan's one message: what it says, in which order, how many
// names it lists, and that it is shown once and only when there is
// something to tell.
#include "base/ScriptedResponder_c.h"
#include "library/ScanReport.h"

#include <gtest/gtest.h>

using Tool::Search::CacheReadReport_c;
using Tool::Search::ScanReport_c;

namespace {

// A read with reason Read and no skipped lines, and a default-constructed read, add nothing, and
// telling an empty report shows no box.
TEST(ScanReport, NothingToTellShowsNothing) {
    ScriptedResponder_c responder;
    // While this object lives, message boxes go to the scripted responder, which records them.
    ScopedResponder_c use(responder);
    ScanReport_c report;
    CacheReadReport_c clean;
    clean.reason = CacheReadReport_c::Read;
    report.addCacheRead("Pad", "/l/Cache.q5cf", clean);
    CacheReadReport_c missing;
    report.addCacheRead("Pad", "/l/Cache.q5cf", missing);
    EXPECT_TRUE(report.empty());
    report.tell();
    EXPECT_TRUE(responder.messages().empty());
}

// Sections come out in a fixed order, not in the order they were added: cache damage, paragraphs,
// refused files, remarks, unusable names, non-regular entries, separated by blank lines.
TEST(ScanReport, EverythingGoesIntoOneBoxInItsOrder) {
    ScriptedResponder_c responder;
    ScopedResponder_c use(responder);
    ScanReport_c report;
    for (int i = 0; i < 7; ++i)
        report.addRefusedFile(i % 2 ? "Loop" : "Pad", "Broken " + std::to_string(i), i == 0 ? "" : "reason " + std::to_string(i));
    report.addUnusableName("Kit", "Two\nLines.QD_V_Kit");
    report.addRemark("Kit", "Old.QD_V_Kit", "Kelvara: some layers were left out");
    report.addNotRegular("Pad", "Pipe.QD_V_Pad");
    CacheReadReport_c damaged;
    damaged.reason = CacheReadReport_c::Read;
    damaged.linesSkipped = 2;
    report.addCacheRead("Loop", "/l/Cache.q5cf", damaged);
    report.addParagraph("First paragraph.\n");
    // The count covers all seven refused files, though the text names only five and adds "... and
    // 2 more".
    EXPECT_EQ(report.refusedCount(), 7u);
    report.tell();
    EXPECT_TRUE(report.empty()) << "told and forgotten";

    const auto shown = responder.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Kelvara QDV Error!");
    // The line end of the unusable name is shown as the two characters backslash and n, keeping
    // the entry on one line.
    EXPECT_EQ(shown[0].text,
              "2 lines of the Librarian Loop cache file:\n/l/Cache.q5cf\nwere damaged or repeated and left out. "
              "Their files are read again.\n"
              "\nFirst paragraph.\n"
              "\nThe library could not read 7 files; they are left out and tried again at the next start:\n"
              "  Pad: Broken 0\n  Loop: Broken 1\n  Pad: Broken 2\n  Loop: Broken 3\n  Pad: Broken 4\n"
              "  ... and 2 more\n"
              "The first reason given:\nreason 1\n"
              "\nThe library read 1 file with a remark:\n  Kit: Old.QD_V_Kit\n"
              "The remark:\nKelvara: some layers were left out\n"
              "\nThe library cannot keep 1 file by name: a name that holds a line end or the character |, or "
              "nothing before its extension, cannot stand in a line of its cache file. Rename it to use it:\n"
              "  Kit: Two\\nLines.QD_V_Kit\n"
              "\nThe library leaves out 1 entry named like a library file but is no plain file (a link, a folder, a "
              "device or a pipe):\n  Pad: Pipe.QD_V_Pad\n");
}

// Lines of a cache left out: the damaged or repeated ones, whose files are
// read again, apart from the blank ones, which name no file.
TEST(ScanReport, ACacheReadTellsDamagedAndBlankLinesApart) {
    // The skipped count includes the blank lines: 2 skipped with 1 blank tells 1 damaged and 1
    // blank line, and equal counts tell only blank lines; singular and plural wording follow each
    // count.
    struct Case {
        unsigned skipped, blank;
        const char* text;
    } const cases[] = {
        {2, 0,
         "2 lines of the Librarian Pad cache file:\n/p/Cache.q5cf\nwere damaged or repeated and left out. Their files "
         "are read again.\n"},
        {67108863, 67108863, "67108863 blank lines of the Librarian Pad cache file:\n/p/Cache.q5cf\nwere left out.\n"},
        {2, 1,
         "1 line of the Librarian Pad cache file:\n/p/Cache.q5cf\nwas damaged or repeated and left out. Their files "
         "are read again.\n\n1 blank line of the Librarian Pad cache file:\n/p/Cache.q5cf\nwas left out.\n"},
    };
    for (const Case& c : cases) {
        CacheReadReport_c read;
        read.reason = CacheReadReport_c::Read;
        read.linesSkipped = c.skipped;
        read.blankLines = c.blank;
        ScanReport_c report;
        report.addCacheRead("Pad", "/p/Cache.q5cf", read);
        // text() builds the message without showing it, so no responder is needed here.
        EXPECT_EQ(report.text(), c.text) << c.skipped << " " << c.blank;
    }
}

// Files past a listing's limit: counted by kind, with the reason.
TEST(ScanReport, FilesLeftOutPastTheLimitAreCountedByKind) {
    ScanReport_c report;
    // The third argument is the number left out and the fourth the limit; zero left out adds
    // nothing.
    report.addLeftOut("Pad", "/p", 0, 16000);
    EXPECT_TRUE(report.empty());
    report.addLeftOut("Pad", "/p", 1, 16000);
    // 1360 takes the plural wording, where the single Pad file took "1 file is".
    report.addLeftOut("Kit", "/k", 1360, 640);
    EXPECT_EQ(report.text(),
              "The library lists at most 16000 Pad files, the first by name (letter case ignored). The Librarian Pad "
              "Directory:\n/p\nholds more: 1 file is left out.\n"
              "\nThe library lists at most 640 Kit files, the first by name (letter case ignored). The Librarian Kit "
              "Directory:\n/k\nholds more: 1360 files are left out.\n");
}

TEST(ScanReport, OneFixedParagraphIsTheWholeText) {
    ScanReport_c report;
    report.addParagraph("Librarian Pad Directory:\n/x\ndoes not exist.\n");
    // A paragraph alone is the whole text, without a leading blank line.
    EXPECT_EQ(report.text(), "Librarian Pad Directory:\n/x\ndoes not exist.\n");
    CacheReadReport_c large;
    // A cache that is too large gets its own paragraph, with the files of its folder read again.
    large.reason = CacheReadReport_c::TooLarge;
    ScanReport_c cache;
    cache.addCacheRead("Kit", "/k/Cache.q5cf", large);
    EXPECT_EQ(cache.text(),
              "The Librarian Kit cache file:\n/k/Cache.q5cf\ncould not be read (too large). The files of its folder "
              "are read again.\n");
}

} // namespace
