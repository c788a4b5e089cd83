// The MIDI groove library: styles from the MIDI folder's sub-folders,
// grooves from their MIDI files, tempi from the paths, the styles handed
// to the groove player; no MIDI file is opened.
#include "library/tests/ScanTestSupport.h"

#include <sys/inotify.h>
#include <unistd.h>

using namespace scantest;

namespace {

// Each test writes files under the fixture's MIDI folder with file(), runs scan(), and reads the
// result back through grooves(), the report and the engine's groove player.
class MidiScanTest : public ScanFixture {
protected:
    // An opened engine without an editor, and a MIDI library scanned from
    // its MIDI folder.
    void scan() {
        // The report is emptied before every scan, so the text compared after a scan holds that
        // scan's messages alone; the two equal texts of AFolderThatCannotBeMadeIsToldAtEveryScan
        // rest on it.
        report = ScanReport_c();
        MidiScan_c::midiFilesScan(*rig.engine, library, report);
    }
    void file(const std::string& relative) {
        // Parent folders are made first, so "Rock/Straight (120).mid" lands in a style sub-folder,
        // while a path without a slash lands in the MIDI folder itself.
        fs::create_directories(fs::path(midi() + "/" + relative).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any scan; its four bytes are only a MIDI header tag, since the scan never reads them.
        std::ofstream(midi() + "/" + relative) << "MThd";
    }
    // Each groove as "name|style|tempo", where style is the index of its folder among the sorted
    // styles: "Bossa|1|88" is the second style, "Latin (88)".
    std::vector<std::string> grooves() const {
        std::vector<std::string> out;
        for (const auto& item : library.getInput())
            out.push_back(std::string(item->name) + "|" + std::to_string(item->style) + "|" +
                          std::to_string(item->tempo));
        return out;
    }

    // Built like the maker's rig, an engine without an editor, so opening it runs no content scan
    // of its own.
    ScanRig rig{true, false};
    MidiEngine_c library{1};
    ScanReport_c report;
};

// Traced from the cases: only the last parenthesised group of the whole path counts, so a file's
// group overrides its folder's; a group of two to four characters gives its number (sign and
// leading space allowed), "fast" gives 0, and any other length, an unclosed group or no group
// gives 100.
TEST(MidiTempo, IsReadFromTheLastShortGroupInParentheses) {
    const struct {
        const char* path;
        int tempo;
    } cases[] = {
        {"/m/Funk/Groove (96).mid", 96},
        {"/m/Funk/Groove (1200).mid", 1200},
        {"/m/Funk/Groove (72 bpm).mid", 100},  // six characters
        {"/m/Funk/Groove (fast).mid", 0},      // no digits
        {"/m/Funk/Groove (12345).mid", 100},   // five characters
        {"/m/Funk/Groove ( 90).mid", 90},
        {"/m/Funk/Groove (9).mid", 100},  // one character
        {"/m/Latin (88)/Groove.mid", 88},
        {"/m/Latin (88)/Groove (96).mid", 96},
        {"/m/Funk/Groove.mid", 100},
        {"/m/Funk/Groove (96) take 2.mid", 96},
        {"/m/Funk/Groove (96.mid", 100},
        {"/m/Funk/Groove 96).mid", 100},
        {"/m/Funk/Groove (96).v2.mid", 96},
        {"/m/Funk/Groove (-80).mid", -80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiScan_c::tempoOf(Path(c.path)), c.tempo) << c.path;
}

// Styles run jazz, Latin (88), Rock, with case ignored; only .mid, .MID and .mi4 files become
// grooves, hidden entries and loose files do not, and names lose the extension but keep their
// tempo group.
TEST_F(MidiScanTest, StylesAreSortedWithoutRegardToCaseAndHiddenFoldersAreNone) {
    file("Rock/Straight (120).mid");
    file("Rock/Half Time.MID");
    file("Rock/Notes.txt");
    file("jazz/Swing (140).mi4");
    file(".hidden/Secret (99).mid");
    file("Rock/.Hidden Groove.mid");
    file("Loose (95).mid");  // lies in the MIDI folder itself
    fs::create_directories(midi() + "/Latin (88)");
    file("Latin (88)/Bossa.mid");
    scan();
    EXPECT_EQ(grooves(), (std::vector<std::string>{"Swing (140)|0|140", "Bossa|1|88", "Half Time|2|100",
                                                   "Straight (120)|2|120"}));
    // The path keeps the file's real extension, not the groove's name.
    EXPECT_EQ(library.getInput()[0]->path, Path(midi() + "/jazz/Swing (140).mi4"));
    // The style names run on without separators, each padded with spaces, here to ten characters;
    // the second list puts "Not Set" before them.
    EXPECT_EQ(rig.engine->getGroovePlayer().getStyleText(), "jazz      Latin (88)Rock      ");
    EXPECT_EQ(rig.engine->getGroovePlayer().getSStyleText(), "Not Set   jazz      Latin (88)Rock      ");
    EXPECT_TRUE(report.empty());
}

TEST_F(MidiScanTest, AnEmptyFolderOrOneOfFilesOnlyGivesNoGroovesAndKeepsTheStyles) {
    const std::string before = rig.engine->getGroovePlayer().getStyleText();
    scan();
    EXPECT_TRUE(library.getInput().empty());
    file("Loose (95).mid");
    file("Other.mid");
    scan();
    EXPECT_TRUE(library.getInput().empty());
    // With no style folder, the player keeps the style text the engine opened with.
    EXPECT_EQ(rig.engine->getGroovePlayer().getStyleText(), before);
    EXPECT_TRUE(report.empty());
    // An empty style folder is a style all the same.
    fs::create_directories(midi() + "/Empty");
    scan();
    EXPECT_TRUE(library.getInput().empty());
    // A single empty style replaces the earlier style text even though it gives no grooves.
    EXPECT_EQ(rig.engine->getGroovePlayer().getStyleText(), "Empty  ");
}

TEST_F(MidiScanTest, EveryScanStartsAfreshAndTheSurplusIsLeftOut) {
    for (int s = 0; s < 3; ++s)
        file("Style " + std::to_string(s) + "/Groove.mid");
    scan();
    EXPECT_EQ(library.getInput().size(), 3u);
    fs::remove_all(midi() + "/Style 1");
    scan();
    // The styles that remain, "Style 0" and "Style 2", are numbered 0 and 1 afresh, and no record
    // of the removed style survives.
    EXPECT_EQ(grooves(), (std::vector<std::string>{"Groove|0|100", "Groove|1|100"}));

    // At most 1536 grooves of one style.
    for (int g = 0; g < MidiScan_c::MostFilesPerStyle + 4; ++g)
        file("Many/g" + std::to_string(g) + ".mid");
    scan();
    // Two grooves of the other styles plus the most "Many" may hold; its four surplus files are
    // dropped.
    EXPECT_EQ(library.getInput().size(), 2u + MidiScan_c::MostFilesPerStyle);
}

TEST_F(MidiScanTest, NoMidiFileIsOpened) {
    for (const char* style : {"Funk", "Rock"})
        for (int g = 0; g < 20; ++g)
            file(std::string(style) + "/Groove " + std::to_string(g) + " (9" + std::to_string(g % 10) + ").mid");
    // Non-blocking, so the read below returns no more data once the queue is empty instead of
    // waiting for events.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const char* style : {"/Funk", "/Rock"})
        ASSERT_GE(inotify_add_watch(watch, (midi() + style).c_str(), IN_OPEN | IN_ACCESS), 0);
    scan();
    EXPECT_EQ(library.getInput().size(), 40u);
    int fileEvents = 0, folderOpens = 0;
    // Aligned so that the cast of each event's start to inotify_event is valid.
    alignas(inotify_event) char buffer[1 << 14];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            ((event->mask & IN_ISDIR) != 0 ? folderOpens : fileEvents) += 1;
            // Each event is its fixed header followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    EXPECT_EQ(fileEvents, 0);
    // Folder listings must show up, proving the watch saw activity at all, so zero file events
    // means that no file was opened.
    EXPECT_GT(folderOpens, 0) << "the watch saw the folders listed";
}

TEST_F(MidiScanTest, AFolderThatCannotBeMadeIsToldAtEveryScan) {
    fs::remove_all(midi());
    // The MIDI folder becomes a link to a path that does not exist, so the scan can neither find
    // the folder nor create it.
    fs::create_symlink(dir.path() + "/nowhere/at/all", midi());
    const std::string text = "Librarian Midi Directory:\n" + midi() +
                             "\ndoes not exist, and I can't create one. Midi importing functionality will be "
                             "disabled!\n";
    scan();
    EXPECT_EQ(report.text(), text);
    scan();
    EXPECT_EQ(report.text(), text);
    EXPECT_TRUE(library.getInput().empty());

    // Through the content scan, one box at every engine open.
    { ScanRig first; }
    { ScanRig later; }
    // The two rigs, opened one after the other, each show a box; messages() leaves out the REX and
    // factory-kit notices.
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, text);
}

} // namespace
