// The performance set: its file (written beside and renamed, read only
// whole), moves in the list and the kits MIDI program changes load.
#include "engine/tests/EditorCommandsTestSupport.h"

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace commandtest;

namespace {

// Builds count lines "stem0" to "stem(count-1)", each ended by a line feed except the last when
// lastLineEnd is false; lines(2, "/a", false) gives "/a0\n/a1".
std::string lines(int count, const std::string& stem = "/kits/k", bool lastLineEnd = true) {
    std::string text;
    for (int n = 0; n < count; ++n) {
        text += stem + std::to_string(n);
        if (lastLineEnd || n + 1 < count)
            text += "\n";
    }
    return text;
}

// mark() fills every entry with a known pattern and marked() checks that pattern, so a refused
// read, entry or move can be seen to have left the whole set as it was.
class PerfSets : public EditorCommands {
protected:
    GUI::PerfSet& set() { return engine().getPerfSet(); }
    // Entries n of a marked set: "/mark/n".
    void mark() {
        for (int n = 0; n < GUI::PerfSet::Entries; ++n)
            set().setEntry(n, Tool::Disk::Path_c("/mark/" + std::to_string(n)));
    }
    // True only while every entry n still equals "/mark/n"; a single changed, shifted or cleared
    // entry makes it false.
    bool marked() {
        for (int n = 0; n < GUI::PerfSet::Entries; ++n)
            if (set().entry(n) != Tool::Disk::Path_c("/mark/" + std::to_string(n)))
                return false;
        return true;
    }
    // The entry's text as a std::string, so each comparison is byte for byte, carriage returns
    // included.
    std::string entry(int n) { return set().entry(n).c_str(); }
};

// Even with nothing set, the file holds one line feed per entry, so its line count still gives all
// 128 entries.
TEST_F(PerfSets, AFreshSetIs128EmptyLines) {
    ASSERT_TRUE(engine().exportPerfSet(Tool::Disk::Path_c(files.file("fresh.QD_V_Set"))));
    EXPECT_EQ(files.read("fresh.QD_V_Set"), std::string(128, '\n'));
}

// The cases test line counts at the edge: 127 lines are refused, while 128 or 130 are taken and
// lines past the 128th are ignored. They also test a missing final line feed, lines one byte over
// MaxLineBytes, and bytes that other systems treat specially. A carriage return before a line feed
// stays part of its entry.
TEST_F(PerfSets, ReadingTakesOnlyAWholeSet) {
    const std::string longLine(GUI::PerfSet::MaxLineBytes + 1, 'x');
    const char* const few = "It holds fewer than 128 lines.";
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        const char* entry0;  // accepted: the first and last entries; refused: why
        const char* entry127;
    } cases[] = {
        {"128 lines", lines(128), true, "/kits/k0", "/kits/k127"},
        {"no final line feed", lines(128, "/kits/k", false), true, "/kits/k0", "/kits/k127"},
        {"130 lines", lines(130), true, "/kits/k0", "/kits/k127"},
        {"127 lines", lines(127), false, few, nullptr},
        {"empty file", "", false, few, nullptr},
        {"a line too long", longLine + "\n" + lines(127), false, "One of its lines is longer than 4095 bytes.", nullptr},
        {"a long line after the set", lines(128) + longLine, true, "/kits/k0", "/kits/k127"},
        {"a name other systems could not hold", "/kits/Set 12:30/K|it \"1\"?*\\a\n" + lines(127), true,
         "/kits/Set 12:30/K|it \"1\"?*\\a", "/kits/k126"},
        {"carriage return", "/kits/a\r\n" + lines(127), true, "/kits/a\r", "/kits/k126"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pattern is marked again for every case, so each refusal is checked against an
        // untouched set.
        mark();
        files.write("set.QD_V_Set", c.text);
        // Old messages are cleared so the count of one below holds only this import's error.
        responder().clear();
        EXPECT_EQ(engine().importPerfSet(Tool::Disk::Path_c(files.file("set.QD_V_Set"))), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(marked());
            ASSERT_EQ(responder().messages().size(), 1u);
            EXPECT_EQ(responder().messages()[0].heading, "Kelvara QDV Error loading performance set");
            // The message is a fixed line, then the path, then the reason from entry0.
            EXPECT_EQ(responder().messages()[0].text, "This file is no performance set the instrument can read:\n" +
                                                          files.file("set.QD_V_Set") + "\n" + c.entry0);
            continue;
        }
        EXPECT_TRUE(responder().messages().empty());
        EXPECT_EQ(entry(0), c.entry0);
        // In the carriage return case, "/kits/a\r" takes entry 0 and lines(127) fills entries 1 to
        // 127 with k0 to k126, so entry 127 is "/kits/k126".
        EXPECT_EQ(entry(127), c.entry127);
    }
    // Written again, every entry keeps its text byte for byte.
    ASSERT_TRUE(engine().exportPerfSet(Tool::Disk::Path_c(files.file("again.QD_V_Set"))));
    // The set still holds the last accepted case, so its first 10 bytes show the stored "\r"
    // written back just before the line feed.
    EXPECT_EQ(files.read("again.QD_V_Set").substr(0, 10), "/kits/a\r\n/");

    // Not a set file at all: missing, a folder, a FIFO.
    ASSERT_EQ(::mkfifo(files.file("fifo").c_str(), 0644), 0);
    // Opening a FIFO to read blocks until a writer opens it, so the FIFO case returns only if the
    // import turns it down without waiting.
    for (const std::string& name : {files.file("missing"), files.path(), files.file("fifo")}) {
        mark();
        responder().clear();
        EXPECT_FALSE(engine().importPerfSet(Tool::Disk::Path_c(name))) << name;
        EXPECT_TRUE(marked()) << name;
        ASSERT_EQ(responder().messages().size(), 1u) << name;
        EXPECT_EQ(responder().messages()[0].text, "This file is no performance set the instrument can read:\n" + name +
                                                      "\nIt cannot be opened, or it is no regular file.");
    }
}

// An entry that the file could not give back is refused where it is set:
// a line feed would end it early and move every later entry up a line,
// losing the last. A carriage return goes into the file and comes back.
TEST_F(PerfSets, AnEntryThatWouldBreakItsLineIsRefused) {
    mark();
    // One slash plus MaxLineBytes letters: one byte over the limit.
    const std::string longName = "/" + std::string(GUI::PerfSet::MaxLineBytes, 'k');
    for (const std::string& name : {std::string("/kits/two\nlines"), std::string("\n"), longName}) {
        // Each refusal must leave entry 5 as "/mark/5", which marked() checks.
        EXPECT_FALSE(set().setEntry(5, Tool::Disk::Path_c(name)));
        EXPECT_TRUE(marked());
    }
    EXPECT_TRUE(set().setEntry(5, Tool::Disk::Path_c("/kits/dos\r")));
    ASSERT_TRUE(engine().exportPerfSet(Tool::Disk::Path_c(files.file("cr.QD_V_Set"))));
    set().clear();
    ASSERT_TRUE(engine().importPerfSet(Tool::Disk::Path_c(files.file("cr.QD_V_Set"))));
    EXPECT_EQ(entry(5), "/kits/dos\r");
    // The last entry is unchanged, so the carriage return neither split its line nor moved later
    // entries up.
    EXPECT_EQ(entry(127), "/mark/127");
}

// RLIMIT_FSIZE is lowered to 64 bytes, far below 128 "/mark/n" lines. SIGXFSZ is ignored because
// its default action ends the process. With it ignored, a write past the limit fails instead. The
// old file's "old" must survive the failed save.
TEST_F(PerfSets, AFailedSaveKeepsTheOldFile) {
    files.write("old.QD_V_Set", "old");
    mark();
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = engine().exportPerfSet(Tool::Disk::Path_c(files.file("old.QD_V_Set")));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(files.read("old.QD_V_Set"), "old");
    // A path whose folder does not exist fails as well.
    EXPECT_FALSE(engine().exportPerfSet(Tool::Disk::Path_c(files.file("no/such/folder/x.QD_V_Set"))));
}

TEST_F(PerfSets, SaveAndLoadCommands) {
    mark();
    responder().chooseFile(files.file("round.QD_V_Set"));
    // chooseFile answers the save dialog that the command opens.
    EXPECT_TRUE(command(VandrelCmd::SavePerfSet));
    set().clear();
    // The editor's calls are cleared, so the one updatePerfSet below comes from the load alone.
    editor.clear();
    responder().chooseFile(files.file("round.QD_V_Set"));
    EXPECT_TRUE(command(VandrelCmd::LoadPerfSet));
    EXPECT_TRUE(marked());
    EXPECT_EQ(editor.calls, std::vector<std::string>{"updatePerfSet"});
    const std::vector<FileDialogRequest_t> shown = responder().dialogs();
    // Each command showed one dialog, and the load dialog filters on the set's extension.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Save Performance Set");
    EXPECT_EQ(shown[1].title, "Load Performance Set");
    EXPECT_EQ(shown[1].allowedTypes, std::vector<std::string>{"QD_V_Set"});
}

// Moving from 5 to 2 takes entry 5 out and puts it in at 2, shifting old 2 to 4 down one:
// 0,1,5,2,3,4,6. Moving 0 to 127 shifts every entry up and puts old 0 last. A from or to outside 0
// to 127 changes nothing and sends no update.
TEST_F(PerfSets, Moves) {
    struct Case {
        int from, to;
        std::vector<int> expected;  // entries 0..6 afterwards, by their old numbers
        int last;                   // entry 127 afterwards
        bool moved;
    } cases[] = {
        {5, 2, {0, 1, 5, 2, 3, 4, 6}, 127, true},
        {2, 5, {0, 1, 3, 4, 5, 2, 6}, 127, true},
        {0, 127, {1, 2, 3, 4, 5, 6, 7}, 0, true},
        {127, 0, {127, 0, 1, 2, 3, 4, 5}, 126, true},
        {5, 128, {0, 1, 2, 3, 4, 5, 6}, 127, false},
        {-1, 3, {0, 1, 2, 3, 4, 5, 6}, 127, false},
        {128, 3, {0, 1, 2, 3, 4, 5, 6}, 127, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        mark();
        editor.clear();
        GUI::MovePerfSetItem move;
        move.from = c.from;
        move.to = c.to;
        // The move reaches the engine as ProductSpecificUpdate's second argument.
        engine().ProductSpecificUpdate(-1, &move);
        for (int n = 0; n < 7; ++n)
            EXPECT_EQ(entry(n), "/mark/" + std::to_string(c.expected[n])) << n;
        EXPECT_EQ(entry(127), "/mark/" + std::to_string(c.last));
        EXPECT_EQ(editor.calls, c.moved ? std::vector<std::string>{"updatePerfSet"} : std::vector<std::string>{});
    }
    // The same entry twice: the kit browser's kit goes into the selection.
    editor.clear();
    GUI::MovePerfSetItem same;
    // A default MovePerfSetItem is passed without setting from or to.
    engine().ProductSpecificUpdate(-1, &same);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"addSingleToPerfSet 0"});
}

// A program change loads its entry's kit, adding ".QD_V_Kit" when the entry lacks it and not
// doubling it when present. A repeat of the last program loads nothing, and an empty entry loads
// nothing but still counts as the last program.
TEST_F(PerfSets, ProgramChangesLoadTheirKits) {
    set().setEntry(0, Tool::Disk::Path_c("/kits/first.QD_V_Kit"));
    set().setEntry(3, Tool::Disk::Path_c("/kits/third"));
    set().setEntry(5, Tool::Disk::Path_c("/kits/Set 12:30/say \"hi\" K|it*?"));
    struct Step {
        int program;
        std::vector<std::string> calls;
    } steps[] = {
        {0, {"loadKit /kits/first.QD_V_Kit"}},   // the first change loads program 0 too
        {0, {}},                                 // the program last acted on
        {3 + 128, {"loadKit /kits/third.QD_V_Kit"}},  // seven bits, the kit extension
        {7, {}},                                 // an empty entry loads nothing
        {7, {}},
        {0, {"loadKit /kits/first.QD_V_Kit"}},
        {5, {"loadKit /kits/Set 12:30/say \"hi\" K|it*?.QD_V_Kit"}},  // the name as the set holds it
    };
    for (const Step& s : steps) {
        editor.clear();
        // The change is only queued here. SynthIdle carries it out, so the load appears in the
        // editor's calls after the idle call.
        engine().holdCmdtoGUI(ToEditor::MidiProgram, 0, s.program);
        engine().SynthIdle();
        EXPECT_EQ(editor.calls, s.calls) << s.program;
        // Only the low seven bits are kept: 3 + 128 = 131 is stored as 3.
        EXPECT_EQ(engine().sessionState().lastPerfSetProgram, s.program & 127);
    }
}

} // namespace
