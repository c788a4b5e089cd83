// Boxes, questions and panels through a stand-in of zenity that records its
// arguments and answers as scripted: the buttons from its exit status (and
// an extra button's label), the last button or a cancelled panel and one
// reason on standard error when it is missing, killed or writes too much;
// every text one argument of its own that no shell reads; the chosen path
// byte for byte, and what is no path as it came; the panels' flags; the
// display passed and the window the dialog belongs to; the wait serving
// its waiter; every program reaped.
#include "base/ZenityResponder_c.h"

#include "base/RunLoop_c.h"
#include "base/String_c.h"
#include "base/tests/StandInScript.h"

#include "tests/support/Descriptors.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

using qdvtest::openDescriptors;

bool noChildLeft() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

int lines(const std::string& text) {
    int n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}

class Zenity : public testing::Test {
protected:
    void SetUp() override { responder.setProgram(QDV_DIALOG_STANDIN); }
    // The stand-in's next answer: an action, then bytes on its output.
    void answer(const std::string& action, const std::string& output = "") { standIn.answer(action, output); }
    // What the stand-in was started with: the display, then its arguments.
    std::vector<std::string> started() { return standIn.startedWith(); }
    std::vector<std::string> arguments() { return standIn.arguments(); }
    // A question as the engine asks it: its title as the heading, the
    // question beneath it.
    static MessageBox_t question(const std::string& heading = "Clear Pads") {
        MessageBox_t box;
        box.heading = heading;
        box.text = "Do you want to unload all pads ?";
        box.buttons = {"Yes", "No"};
        box.informational = true;
        return box;
    }

    qdvtest::TempDir dir;
    dialogtest::StandInScript standIn{dir};
    ZenityResponder_c responder;
};

TEST_F(Zenity, TheAnswerOfAQuestionComesFromHowTheProgramEnds) {
    struct Case {
        const char* action;
        const char* output;
        bool missing;
        int button;
        int messages;  // lines on standard error
    } cases[] = {
        {"exit 0", "", false, 0, 0},
        {"exit 1", "", false, 1, 0},
        {"kill", "", false, 1, 1},
        {"flood", "", false, 1, 1},
        {"exit 5", "", false, 1, 1},
        {"exit 0", "", true, 1, 1},
    };
    for (const Case& c : cases) {
        ZenityResponder_c fresh;
        fresh.setProgram(c.missing ? dir.file("no-such-program") : QDV_DIALOG_STANDIN);
        answer(c.action, c.output);
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.showMessage(question()), c.button) << c.action << (c.missing ? " missing" : "");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(said), c.messages) << c.action << ": " << said;
    }
    // A missing program is told once, not at every question.
    ZenityResponder_c missing;
    missing.setProgram("qdv-no-such-dialog-program");
    testing::internal::CaptureStderr();
    EXPECT_EQ(missing.showMessage(question()), 1);
    EXPECT_EQ(missing.showMessage(question()), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_NE(said.find("qdv-no-such-dialog-program was not found"), std::string::npos) << said;
}

TEST_F(Zenity, AQuestionIsShownWithItsHeadingTextAndButtons) {
    answer("exit 1", "");
    responder.setDisplay(":77");
    responder.showMessage(question());
    // The heading leads the body in bold, the question below it; the
    // window's title is the heading.
    EXPECT_EQ(started(), (std::vector<std::string>{"DISPLAY=:77", "--question", "--title=Clear Pads",
                                                   "--text=<b>Clear Pads</b>\n\nDo you want to unload all pads ?",
                                                   "--ok-label=Yes", "--cancel-label=No"}));
    // Three buttons: the middle one is an extra button, which answers with
    // its label.
    MessageBox_t three = question();
    three.buttons = {"Save", "Don't Save", "Cancel"};
    answer("exit 1", "Don't Save\n");
    EXPECT_EQ(responder.showMessage(three), 1);
    EXPECT_EQ(arguments().back(), "--extra-button=Don't Save");
    answer("exit 1", "");
    EXPECT_EQ(responder.showMessage(three), 2);
}

// A text of any length is asked: one program argument holds at most 128 KiB
// on Linux, and a question that cannot start would get its last button
// unseen. What a box shows of a long heading or text is its start, cut at
// a whole character, and says that it goes on.
TEST_F(Zenity, AQuestionWithAnyLongTextIsAskedAndShowsItsStart) {
    std::string name;
    while (name.size() < 400000)
        name += "Kit \xe6\xbc\xa2 <name> ";
    for (const bool inHeading : {false, true}) {
        MessageBox_t box = question();
        (inHeading ? box.heading : box.text) = name;
        answer("exit 0", "");
        EXPECT_EQ(responder.showMessage(box), 0) << "asked, and answered Yes";
        const std::vector<std::string> args = arguments();
        ASSERT_GE(args.size(), 3u);
        const std::string& text = args[2];
        EXPECT_EQ(text.rfind("--text=", 0), 0u);
        EXPECT_LE(text.size(), ZenityResponder_c::MaxShownBytes * 6 + 200) << "each text cut, its markup counted";
        EXPECT_NE(text.find("Kit \xe6\xbc\xa2 &lt;name&gt;"), std::string::npos);
        EXPECT_NE(text.find("\xe2\x80\xa6"), std::string::npos) << "the cut is shown";
        EXPECT_TRUE(Kel::String_c(text).isUTF8Compliant()) << "no character cut in two";
        for (const std::string& arg : args)
            EXPECT_LT(arg.size(), size_t(128 * 1024)) << "an argument the system takes";
    }
}

TEST_F(Zenity, MessagesAreInfoOrErrorAndGoToStandardErrorWhenTheyCannotBeShown) {
    MessageBox_t box;
    box.heading = "Kelvara QDV Error!";
    box.text = "Could not save loop file.";
    box.buttons = {"OK"};
    answer("exit 0", "");
    EXPECT_EQ(responder.showMessage(box), 0);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--error", "--title=Kelvara QDV Error!",
                                                     "--text=<b>Kelvara QDV Error!</b>\n\nCould not save loop file.",
                                                     "--ok-label=OK"}));
    box.heading = "Kelvara QDV";
    answer("exit 0", "");
    responder.showMessage(box);
    EXPECT_EQ(arguments().front(), "--info");
    answer("kill", "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(responder.showMessage(box), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Kelvara QDV: Could not save loop file."), std::string::npos) << said;
}

// zenity refuses its whole command line for one argument that is no UTF-8
// it can read: the box would never be shown, the question would get the
// answer that changes nothing. Texts that pass the UTF-8 check yet hold no
// character (over-long forms, surrogates, codes above U+10FFFF: names of
// files made elsewhere) reach it with U+FFFD in their place, in the title,
// the body, the buttons and a panel's title; Latin-1 is read as Latin-1.
TEST_F(Zenity, EveryTextReachesTheProgramAsUtf8ItCanRead) {
    const std::string r = "\xEF\xBF\xBD";
    MessageBox_t box;
    box.heading = "Kick\xC0\xAF.wav";
    box.text = "Snare\xED\xA0\x80 \xF4\x90\x80\x80";
    box.buttons = {"Keep\xE0\x80\xAF", "Skip\xF8\x88\x80\x80\x80", "No"};
    answer("exit 1", "Skip" + r + r + r + r + r + "\n");
    EXPECT_EQ(responder.showMessage(box), 1) << "the extra button's label as it was shown";
    EXPECT_EQ(arguments(),
              (std::vector<std::string>{"--question", "--title=Kick" + r + r + ".wav",
                                        "--text=<b>Kick" + r + r + ".wav</b>\n\nSnare" + r + r + r + " " + r + r + r + r,
                                        "--ok-label=Keep" + r + r + r, "--cancel-label=No",
                                        "--extra-button=Skip" + r + r + r + r + r}));
    FileDialogRequest_t panel;
    panel.title = "Load Kit \xE0\x80\xAF";
    EXPECT_EQ(ZenityResponder_c::panelArguments(panel)[1], "--title=Load Kit " + r + r + r);
    panel.title = "Caf\xE9";
    EXPECT_EQ(ZenityResponder_c::panelArguments(panel)[1], "--title=Caf\xC3\xA9");
}

// A heading no shell may read: it reaches the program as one argument, and
// nothing it names runs.
TEST_F(Zenity, EveryTextIsOneArgumentThatNoShellReads) {
    const std::string witness = dir.file("x");
    const std::string heading = "He said \"no\"; it's 'quoted' $(touch " + witness + ") `touch " + witness +
                                "` & | > " + witness + "\nsecond line";
    answer("exit 0", "");
    EXPECT_EQ(responder.showMessage(question(heading)), 0);
    const std::vector<std::string> args = arguments();
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[1], "--title=" + heading);
    struct stat info {};
    EXPECT_NE(::stat(witness.c_str(), &info), 0) << "the heading ran as a command";
}

// zenity refuses its whole command line when an argument is no text of its
// locale's character type: a host started in the "C" locale would have
// every box or question holding a name outside ASCII never shown. The
// program gets UTF-8 characters whatever the host's locale, its language
// kept where it can be; a UTF-8 locale is passed on untouched.
TEST_F(Zenity, TheProgramReadsItsTextsAsUtf8WhateverTheHostsLocale) {
    const std::string log = dir.file("locale");
    const std::string program = dir.file("locale-dialog");
    dir.write("locale-dialog", "#!/bin/sh\nprintf '%s|%s|%s' \"${LC_ALL-}\" \"${LC_CTYPE-}\" \"${LANG-}\" > '" +
                                   log + "'\n");
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    responder.setProgram(program);
    struct Case {
        const char* all;  // null: unset
        const char* ctype;
        const char* lang;
        const char* seen;  // LC_ALL|LC_CTYPE|LANG of the program
    } cases[] = {
        {nullptr, nullptr, "C", "|C.UTF-8|C"},
        {nullptr, nullptr, nullptr, "|C.UTF-8|"},
        {"", "", "de_DE.ISO-8859-1", "|C.UTF-8|de_DE.ISO-8859-1"},
        {nullptr, "POSIX", "en_US.UTF-8", "|C.UTF-8|en_US.UTF-8"},
        {"POSIX", nullptr, "en_US.UTF-8", "C.UTF-8||en_US.UTF-8"},
        {"C", "C.UTF-8", nullptr, "C.UTF-8|C.UTF-8|"},
        {nullptr, nullptr, "en_US.UTF-8", "||en_US.UTF-8"},
        {nullptr, "de_DE.utf8", "C", "|de_DE.utf8|C"},
        {"C.UTF-8", nullptr, "C", "C.UTF-8||C"},
    };
    std::vector<std::pair<const char*, std::string>> kept;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable))
            kept.emplace_back(variable, value);
    auto put = [](const char* variable, const char* value) {
        if (value)
            ::setenv(variable, value, 1);
        else
            ::unsetenv(variable);
    };
    for (const Case& c : cases) {
        put("LC_ALL", c.all);
        put("LC_CTYPE", c.ctype);
        put("LANG", c.lang);
        ::unlink(log.c_str());
        MessageBox_t box = question("Caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97");
        EXPECT_EQ(responder.showMessage(box), 0);
        EXPECT_EQ(dir.read("locale"), c.seen)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        ::unsetenv(variable);
    for (const auto& [variable, value] : kept)
        ::setenv(variable, value.c_str(), 1);
}

// zenity reads the body as markup after it has turned backslash escapes
// into characters: every text comes through as the user wrote it, and
// nothing in it can make the body markup that zenity refuses (a box that
// shows nothing).
TEST(ZenityMarkup, TheBodyShowsHeadingAndTextAsWritten) {
    struct Case {
        std::string heading;
        std::string text;
        std::string body;
    } cases[] = {
        {"Clear Loop", "Do you want to unload the loop ?", "<b>Clear Loop</b>\n\nDo you want to unload the loop ?"},
        {"Kelvara QDV", "", "<b>Kelvara QDV</b>"},
        {"A <b>bold</b> & \"quoted\" 'name'", "x < y > z",
         "<b>A &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; &apos;name&apos;</b>\n\nx &lt; y &gt; z"},
        {"C:\\new\\table", "\\n stays \\t too", "<b>C:\\\\new\\\\table</b>\n\n\\\\n stays \\\\t too"},
        {"Two\nlines", "tab\there", "<b>Two\nlines</b>\n\ntab\there"},
        {std::string("bell\x07 and \x1b escape"), "del\x7f", "<b>bell  and   escape</b>\n\ndel "},
        {"caf\xe9", "\xc3\xa9t\xc3\xa9", "<b>caf\xc3\xa9</b>\n\n\xc3\xa9t\xc3\xa9"},
    };
    for (const Case& c : cases) {
        MessageBox_t box;
        box.heading = c.heading;
        box.text = c.text;
        box.buttons = {"Yes", "No"};
        EXPECT_EQ(ZenityResponder_c::bodyOf(box), c.body) << c.heading;
        const std::vector<std::string> args = ZenityResponder_c::messageArguments(box);
        EXPECT_NE(std::find(args.begin(), args.end(), "--text=" + c.body), args.end()) << c.heading;
        EXPECT_EQ(std::find(args.begin(), args.end(), "--no-markup"), args.end()) << c.heading;
    }
}

// zenity wraps a box's text at blanks and after slashes only: a run of
// characters without either gets a break point (a zero-width space) after
// every RunBreakCharacters characters, between whole characters, and a
// text shows no more lines than fit a small screen, cut with an ellipsis.
// Text of words, and a path of short folder names, is shown as written.
TEST(ZenityMarkup, LongRunsGetBreakPointsAndATextShowsTheLinesThatFit) {
    const std::string breakPoint = "\xE2\x80\x8B";
    const int run = ZenityResponder_c::RunBreakCharacters;
    const auto withoutBreaks = [&breakPoint](std::string text) {
        for (size_t at; (at = text.find(breakPoint)) != std::string::npos;)
            text.erase(at, breakPoint.size());
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string piece;  // one character of the run
    } cases[] = {
        {"letters", std::string(100, 'a'), "a"},
        {"two-byte letters", [] {
             std::string t;
             for (int k = 0; k < 100; ++k)
                 t += "\xC3\xA9";
             return t;
         }(), "\xC3\xA9"},
        {"Chinese", [] {
             std::string t;
             for (int k = 0; k < 30; ++k)
                 t += "\xE9\xBC\x93";
             return t;
         }(), "\xE9\xBC\x93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fitted = ZenityResponder_c::fittedText(c.text);
        EXPECT_EQ(withoutBreaks(fitted), c.text) << "only break points added";
        EXPECT_TRUE(Kel::String_c(fitted).isUTF8Compliant()) << "no character cut in two";
        // Each stretch between break points holds `run` characters, the
        // last what is left.
        size_t start = 0, stretches = 0;
        const size_t total = c.text.size() / c.piece.size();
        for (size_t at; (at = fitted.find(breakPoint, start)) != std::string::npos; start = at + breakPoint.size()) {
            EXPECT_EQ(at - start, run * c.piece.size()) << "stretch " << stretches;
            ++stretches;
        }
        EXPECT_EQ(stretches, (total - 1) / run);
    }
    // Words shorter than a run, line ends, and the folders of a path need
    // no break point.
    const std::string words = "The sample file could not be read.\nIt is kept as it stands.";
    EXPECT_EQ(ZenityResponder_c::fittedText(words), words);
    std::string path;
    for (int k = 0; k < 20; ++k)
        path += "/" + std::string(size_t(run), char('a' + k));
    EXPECT_EQ(ZenityResponder_c::fittedText(path, 100), path);
    EXPECT_EQ(ZenityResponder_c::markupOf("a & b"), "a &amp; b");

    // Lines: as many as a text shows, the rest cut with an ellipsis; a
    // long line counts as the lines it wraps into.
    std::string lines;
    for (int k = 0; k < 100; ++k)
        lines += "line " + std::to_string(k) + "\n";
    const std::string shownLines = ZenityResponder_c::fittedText(lines, 10);
    EXPECT_EQ(shownLines, lines.substr(0, lines.find("\nline 10")) + "\xE2\x80\xA6");
    const std::string wide(ZenityResponder_c::BoxLineColumns * 20, 'w');
    const std::string shownWide = withoutBreaks(ZenityResponder_c::fittedText(wide, 10));
    EXPECT_EQ(shownWide, wide.substr(0, ZenityResponder_c::BoxLineColumns * 10) + "\xE2\x80\xA6");
    // The body: heading and text each within their lines.
    MessageBox_t box;
    box.heading = std::string(5000, 'h');
    box.text = "Pad file name too long:\n" + std::string(5000, 'p');
    const std::string body = withoutBreaks(ZenityResponder_c::bodyOf(box));
    EXPECT_EQ(body, "<b>" + std::string(ZenityResponder_c::BoxLineColumns * ZenityResponder_c::HeadingLines, 'h') +
                        "\xE2\x80\xA6</b>\n\nPad file name too long:\n" +
                        std::string(ZenityResponder_c::BoxLineColumns * (ZenityResponder_c::TextLines - 1), 'p') +
                        "\xE2\x80\xA6");
}

TEST_F(Zenity, PanelsGetTheirFlagsFilterAndStartFolder) {
    FileDialogRequest_t open;
    open.title = "Kit import";
    open.allowedTypes = {"QD_V_Kit", "txt", "bad|type"};
    open.startFolder = "/music/kits";
    answer("exit 1", "");
    EXPECT_EQ(responder.runFileDialog(open), "");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--title=Kit import",
                                                     "--file-filter=QD_V_Kit txt | *.QD_V_Kit *.qd_v_kit *.QD_V_KIT *.txt *.TXT",
                                                     "--filename=/music/kits/"}));
    FileDialogRequest_t save = open;
    save.mode = FileDialogRequest_t::Save;
    save.allowedTypes = {"QD_V_Pad"};
    save.suggestedName = "Untitled";
    answer("exit 1", "");
    responder.runFileDialog(save);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--title=Kit import", "--save",
                                                     "--confirm-overwrite",
                                                     "--file-filter=QD_V_Pad | *.QD_V_Pad *.qd_v_pad *.QD_V_PAD",
                                                     "--filename=/music/kits/Untitled"}));
    FileDialogRequest_t folder;
    folder.title = "Quick Sample Dir";
    folder.mode = FileDialogRequest_t::ChooseFolder;
    answer("exit 1", "");
    responder.runFileDialog(folder);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--title=Quick Sample Dir", "--directory"}));
}

// What the program wrote is handed over byte for byte up to its line end:
// a path, or what zenity writes for a name it cannot hand over ("(null)"
// for one that is not UTF-8; a name with a line break, whole), for the
// dialog to refuse and tell (FileDialog_c). Output without a line end, and
// a program that failed, answer nothing.
TEST_F(Zenity, TheChosenPathComesBackByteForByteAndWhatIsNoPathAsItCame) {
    struct Case {
        const char* action;
        std::string output;
        std::string chosen;
        int messages;
    } cases[] = {
        {"exit 0", "/tmp/my kits/caf\xc3\xa9 \xe2\x99\xab.QD_V_Kit\n", "/tmp/my kits/caf\xc3\xa9 \xe2\x99\xab.QD_V_Kit", 0},
        {"exit 0", "(null)\n", "(null)", 0},
        {"exit 0", "/tmp/bad\xff\xfe.wav\n", "/tmp/bad\xff\xfe.wav", 0},
        {"exit 0", "/tmp/two\nlines.wav\n", "/tmp/two\nlines.wav", 0},
        {"exit 0", "/tmp/no-line-end.wav", "", 0},
        {"exit 0", std::string("/tmp/zero\0byte.wav\n", 19), std::string("/tmp/zero\0byte.wav", 18), 0},
        // As long as the system's longest path: read whole.
        {"exit 0", "/" + std::string(PATH_MAX - 2, 'p') + "\n", "/" + std::string(PATH_MAX - 2, 'p'), 0},
        {"exit 1", "", "", 0},
        {"kill", "/tmp/half", "", 1},
        {"flood", "", "", 1},
    };
    for (const Case& c : cases) {
        ZenityResponder_c fresh;
        fresh.setProgram(QDV_DIALOG_STANDIN);
        answer(c.action, c.output);
        FileDialogRequest_t request;
        request.title = "Load";
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.runFileDialog(request), c.chosen) << c.action << " " << c.output;
        EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), c.messages) << c.action;
    }
    ZenityResponder_c missing;
    missing.setProgram(dir.file("gone"));
    testing::internal::CaptureStderr();
    FileDialogRequest_t request;
    EXPECT_EQ(missing.runFileDialog(request), "");
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 1);
}

// A save panel hides the extension: a name typed without one of the allowed
// types gets the first, so the open panel of the same filter shows the file;
// a file of the full name is replaced only when the question says so (zenity
// asked about the name typed).
TEST_F(Zenity, ASavedNameGetsItsTypeAndAnExistingFileOfThatNameIsAskedFor) {
    struct Asking : ZenityResponder_c {
        int answer = 0;
        std::vector<std::string> asked;
        int showMessage(const MessageBox_t& box) override {
            asked.push_back(box.heading + ": " + box.text);
            return answer;
        }
    };
    dir.write("taken.QD_V_Set", "entries\n");
    const std::string folder = dir.file("");
    struct Case {
        std::string typed;
        int answer;
        std::string chosen;
        size_t questions;
    } cases[] = {
        {"myset", 0, "myset.QD_V_Set", 0},
        {"myset.qd_v_set", 0, "myset.qd_v_set", 0},
        {"live.QD_V_SET", 0, "live.QD_V_SET", 0},
        {"my.set", 0, "my.set.QD_V_Set", 0},
        {"taken", 0, "taken.QD_V_Set", 1},
        {"taken", 1, "", 1},
    };
    for (const Case& c : cases) {
        Asking asking;
        asking.setProgram(QDV_DIALOG_STANDIN);
        asking.answer = c.answer;
        answer("exit 0", folder + c.typed + "\n");
        FileDialogRequest_t save;
        save.mode = FileDialogRequest_t::Save;
        save.title = "Save Performance Set";
        save.allowedTypes = {"bad|type", "QD_V_Set", "txt"};
        EXPECT_EQ(asking.runFileDialog(save), c.chosen.empty() ? "" : folder + c.chosen) << c.typed;
        ASSERT_EQ(asking.asked.size(), c.questions) << c.typed;
        for (const std::string& question : asking.asked)
            EXPECT_EQ(question, "Replace File: \"taken.QD_V_Set\" already exists. Do you want to replace it?");
    }
    // An answer that is no path gets no type and asks nothing: the dialog
    // refuses it.
    dir.write("(null).QD_V_Set", "entries\n");
    {
        Asking asking;
        asking.setProgram(QDV_DIALOG_STANDIN);
        answer("exit 0", "(null)\n");
        FileDialogRequest_t save;
        save.mode = FileDialogRequest_t::Save;
        save.allowedTypes = {"QD_V_Set"};
        const std::filesystem::path working = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        EXPECT_EQ(asking.runFileDialog(save), "(null)");
        std::filesystem::current_path(working);
        EXPECT_TRUE(asking.asked.empty());
    }
    // Open panels and panels without a usable type take the name as it is.
    for (const auto& [mode, types] : {std::pair{FileDialogRequest_t::Open, std::vector<std::string>{"QD_V_Set"}},
                                      std::pair{FileDialogRequest_t::Save, std::vector<std::string>{"a/b"}}}) {
        answer("exit 0", folder + "myset\n");
        FileDialogRequest_t request;
        request.mode = mode;
        request.allowedTypes = types;
        EXPECT_EQ(responder.runFileDialog(request), folder + "myset");
    }
}

// The wait serves the waiter's descriptors while the program runs: the
// stand-in ends only once the waiter has been called.
TEST_F(Zenity, TheWaitServesItsWaiterUntilTheProgramEnds) {
    struct Waiter : Tool::Program::Waiter_i {
        int pipe[2] = {-1, -1};
        std::string mark;
        int calls = 0;
        std::vector<int> descriptors() override { return {pipe[0]}; }
        void ready(int d) override {
            char byte = 0;
            if (::read(d, &byte, 1) == 1)
                ::close(::open(mark.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            ++calls;
        }
    } waiter;
    ASSERT_EQ(::pipe2(waiter.pipe, O_CLOEXEC), 0);
    waiter.mark = dir.file("served");
    ASSERT_EQ(::write(waiter.pipe[1], "x", 1), 1);
    responder.setWaiter(&waiter);
    answer("await " + waiter.mark, "");
    EXPECT_EQ(responder.showMessage(question()), 0);
    EXPECT_EQ(waiter.calls, 1);
    responder.setWaiter(nullptr);
    ::close(waiter.pipe[0]);
    ::close(waiter.pipe[1]);
}

TEST_F(Zenity, TwentyQuestionsLeaveNoChildAndNoDescriptor) {
    const int descriptors = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        answer(i % 4 == 3 ? "kill" : (i % 2 ? "exit 1" : "exit 0"), "");
        testing::internal::CaptureStderr();
        EXPECT_EQ(responder.showMessage(question()), i % 2 ? 1 : 0) << i;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(noChildLeft());
    EXPECT_EQ(openDescriptors(), descriptors);
}

// Panels shown without waiting: the call returns while the program is up,
// and the answer comes at a pump of the run loop once the program ended.

// Pumps the run loop until the condition holds (ten seconds at most: the
// stand-in ends in its own time).
bool pumpUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) {
        RunLoop_c::pump();
        ::usleep(5000);
    }
    return condition();
}

// What a caller of a panel that leaves it running gets.
struct Answers {
    std::vector<std::string> chosen;
    int refusals = 0;  // answers to refuse before one is taken
    PanelAnswer_t take() {
        return [this](const std::string& path) {
            if (refusals > 0) {
                --refusals;
                return false;
            }
            chosen.push_back(path);
            return true;
        };
    }
};

TEST_F(Zenity, APanelShownWithoutWaitingAnswersWhenItsProgramEnds) {
    const std::string chosenPath = dir.file("live.QD_V_Set");
    const std::string ends = dir.file("user answered");
    answer("await " + ends, chosenPath + "\n");
    FileDialogRequest_t load;
    load.title = "Load Performance Set";
    load.allowedTypes = {"QD_V_Set"};
    Answers got;
    got.refusals = 1;  // its instance busy at the first pump after the end
    const int shown = 7;
    responder.startPanelFor(load, got.take(), &shown, ":77");
    // Returned at once: the program is up, nothing answered yet.
    EXPECT_EQ(responder.dialogsUp(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); }));
    EXPECT_EQ(started().front(), "DISPLAY=:77");
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [] { RunLoop_c::pump(); }));
    EXPECT_TRUE(got.chosen.empty()) << "answered before the user did";
    dir.write("user answered", "");
    ASSERT_TRUE(pumpUntil([&] { return !got.chosen.empty(); }));
    EXPECT_EQ(got.chosen, std::vector<std::string>{chosenPath}) << "the refused answer came again, once";
    EXPECT_EQ(got.refusals, 0);
    EXPECT_EQ(responder.dialogsUp(), 0);
    EXPECT_TRUE(noChildLeft());
}

// A panel whose window closed, or whose owner went, ends at once: its
// program is killed and reaped, and its answer never comes, whatever the
// program would have said.
TEST_F(Zenity, APanelWhoseWindowOrOwnerWentNeverAnswers) {
    const int window = 1, otherWindow = 2;
    const int owner = 3, otherOwner = 4;
    struct Case {
        const char* what;
        std::function<void(ZenityResponder_c&)> goAway;
    } cases[] = {
        {"window closed", [&](ZenityResponder_c& r) { r.cancelShownFor(&window); }},
        {"owner gone", [&](ZenityResponder_c& r) { r.cancelDialogs(&owner); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ends = dir.file("ends");
        ::unlink(ends.c_str());
        answer("await " + ends, "/tmp/chosen.QD_V_Set\n");
        Answers got, other;
        FileDialogRequest_t mine;
        mine.owner = &owner;
        FileDialogRequest_t theirs;
        theirs.owner = &otherOwner;
        responder.startPanelFor(mine, got.take(), &window, {});
        responder.startPanelFor(theirs, other.take(), &otherWindow, {});
        ASSERT_EQ(responder.dialogsUp(), 2);
        c.goAway(responder);
        EXPECT_EQ(responder.dialogsUp(), 1) << "only the panel that lost its window or owner ended";
        // The other panel's answer comes once its program saw the file;
        // one left up would have answered too by the time nothing is up.
        dir.write("ends", "");
        ASSERT_TRUE(pumpUntil([&] { return !other.chosen.empty() && responder.dialogsUp() == 0; }));
        EXPECT_TRUE(got.chosen.empty());
        EXPECT_EQ(other.chosen, std::vector<std::string>{"/tmp/chosen.QD_V_Set"});
        EXPECT_TRUE(noChildLeft());
    }
}

// A window shows one panel or question at a time: those asked for it
// meanwhile wait unseen and unanswered, and are shown one after the other
// in the order asked for as each one before ends; another window's are
// shown at once. A waiting one ends with its owner or its window as a
// shown one does, and its answer never comes.
TEST_F(Zenity, DialogsAskedForABusyWindowWaitTheirTurn) {
    const int window = 1, otherWindow = 2, owner = 3;
    answer("await " + dir.file("first ends"), "/tmp/first.QD_V_Set\n");
    Answers first, second;
    std::vector<int> pressed, otherPressed;
    responder.startPanelFor(FileDialogRequest_t(), first.take(), &window, {});
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); }));
    MessageBox_t owned = question();
    owned.owner = &owner;
    responder.startQuestionFor(owned, [&](int b) { pressed.push_back(b); return true; }, &window, {});
    FileDialogRequest_t load;
    load.title = "Load Performance Set";
    responder.startPanelFor(load, second.take(), &window, {});
    EXPECT_EQ(responder.dialogsUp(), 3);
    EXPECT_EQ(responder.dialogsWaiting(), 2);
    EXPECT_EQ(responder.dialogsShownFor(&window), 3);
    EXPECT_TRUE(pressed.empty()) << "a waiting question was answered unseen";
    EXPECT_TRUE(second.chosen.empty()) << "a waiting panel was answered unseen";

    // Another window's question is shown at once.
    answer("exit 1");
    responder.startQuestionFor(question("Clear Loop"), [&](int b) { otherPressed.push_back(b); return true; },
                               &otherWindow, {});
    ASSERT_TRUE(pumpUntil([&] { return !otherPressed.empty(); }));
    EXPECT_EQ(arguments().at(1), "--title=Clear Loop");
    EXPECT_EQ(otherPressed, std::vector<int>{1});

    // The question's owner goes while it waits: it is never shown.
    responder.cancelDialogs(&owner);
    EXPECT_EQ(responder.dialogsUp(), 2);
    EXPECT_EQ(responder.dialogsWaiting(), 1);

    // The first panel ends: its answer comes, and the panel that waited is
    // shown next.
    answer("await " + dir.file("second ends"), "/tmp/second.QD_V_Set\n");
    dir.write("first ends", "");
    ASSERT_TRUE(pumpUntil([&] { return !first.chosen.empty() && standIn.started(); }));
    EXPECT_EQ(first.chosen, std::vector<std::string>{"/tmp/first.QD_V_Set"});
    EXPECT_EQ(arguments().at(1), "--title=Load Performance Set");
    EXPECT_EQ(responder.dialogsWaiting(), 0);
    EXPECT_EQ(responder.dialogsUp(), 1);

    // Its window closes: it ends unanswered, however late the user says.
    responder.cancelShownFor(&window);
    EXPECT_EQ(responder.dialogsUp(), 0);
    EXPECT_TRUE(noChildLeft());
    ASSERT_TRUE(standIn.answerLate(QDV_DIALOG_STANDIN, "second ends", [] { RunLoop_c::pump(); },
                                   [&] { return responder.dialogsUp() == 0; }));
    EXPECT_TRUE(second.chosen.empty()) << "a panel whose window closed answered";
    EXPECT_TRUE(pressed.empty()) << "a question whose owner went answered";
    EXPECT_TRUE(noChildLeft());
}

// A dialog that waited and then cannot be shown (its program went) gets
// the answer that changes nothing when its turn comes.
TEST_F(Zenity, AWaitingQuestionWhoseProgramCannotStartGetsItsLastButton) {
    const int window = 1;
    answer("await " + dir.file("ends"));
    std::vector<int> pressed;
    responder.startQuestionFor(question(), [&](int b) { pressed.push_back(b); return true; }, &window, {});
    responder.startQuestionFor(question("Clear Loop"), [&](int b) { pressed.push_back(b); return true; }, &window,
                               {});
    EXPECT_EQ(responder.dialogsWaiting(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); }));
    responder.setProgram(dir.file("gone"));
    testing::internal::CaptureStderr();
    dir.write("ends", "");
    ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 2; }));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(pressed, (std::vector<int>{0, 1})) << "the first said Yes, the second could not be asked";
    EXPECT_EQ(responder.dialogsUp(), 0);
}

// A save panel's name without the type, naming a file that exists: the
// question comes after the panel, also without waiting, and the path only
// with Replace.
TEST_F(Zenity, TheReplaceQuestionOfASavePanelComesWithoutWaitingToo) {
    dir.write("taken.QD_V_Set", "entries\n");
    answer("exit 0", dir.file("taken") + "\n");
    FileDialogRequest_t save;
    save.mode = FileDialogRequest_t::Save;
    save.allowedTypes = {"QD_V_Set"};
    Answers got;
    responder.startFileDialog(save, got.take());
    ASSERT_TRUE(pumpUntil([&] { return !got.chosen.empty(); }));
    EXPECT_EQ(got.chosen, std::vector<std::string>{dir.file("taken.QD_V_Set")});
    ASSERT_FALSE(arguments().empty());
    EXPECT_EQ(arguments().front(), "--question") << "the last program asked whether to replace the file";
    // The stand-in says Cancel to everything: the panel answers nothing.
    answer("exit 1", dir.file("taken") + "\n");
    responder.startFileDialog(save, got.take());
    ASSERT_TRUE(pumpUntil([&] { return got.chosen.size() == 2; }));
    EXPECT_EQ(got.chosen.back(), "");
}

// Every dialog of a window goes to the program with the X window it
// belongs to (--attach, after its own arguments), whichever way it is
// shown, and a save panel's question about replacing a file with the
// panel's; none without one. zenity ties no panel: the tie is asked, with
// the panel's process and parent, at each look while the panel is up,
// until it answers that the panel is tied.
TEST_F(Zenity, EveryDialogOfAWindowIsAttachedToItAndAPanelIsTiedOnce) {
    const std::string attached = ZenityResponder_c::attachArgument(42);
    EXPECT_EQ(attached, "--attach=42");
    const int window = 1;
    struct Case {
        const char* what;
        std::function<void()> show;
        uint32_t parent;
    } cases[] = {
        {"a question that waits", [&] { responder.showMessage(question()); }, 42},
        {"a question that waits, no parent",
         [&] {
             responder.setParent(0);
             responder.showMessage(question());
         },
         0},
        {"a question shown without waiting",
         [&] { responder.startQuestionFor(question(), [](int) { return true; }, &window, {":9", 43}); }, 43},
        {"a message",
         [&] {
             MessageBox_t box = question();
             box.buttons = {"OK"};
             responder.startMessage(box, {":9", 44}, &window);
         },
         44},
    };
    responder.setParent(42);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer("exit 1");
        c.show();
        ASSERT_TRUE(pumpUntil([&] { return !arguments().empty() && responder.dialogsUp() == 0; }));
        const std::vector<std::string> args = arguments();
        if (c.parent) {
            EXPECT_EQ(args.back(), ZenityResponder_c::attachArgument(c.parent));
        }
        EXPECT_EQ(std::count_if(args.begin(), args.end(),
                                [](const std::string& a) { return a.rfind("--attach", 0) == 0; }),
                  c.parent ? 1 : 0);
    }

    // A save panel over a file there: its replace question goes with the
    // panel's window.
    std::vector<std::pair<int, uint32_t>> asked;
    int untilTied = 3;
    responder.setTie([&](int process, const void* shownFor, uint32_t parent) {
        EXPECT_EQ(shownFor, &window);
        asked.emplace_back(process, parent);
        return --untilTied == 0;
    });
    dir.write("taken.QD_V_Set", "entries\n");
    answer("await " + dir.file("chosen"), dir.file("taken") + "\n");
    FileDialogRequest_t save;
    save.mode = FileDialogRequest_t::Save;
    save.allowedTypes = {"QD_V_Set"};
    Answers got;
    responder.startPanelFor(save, got.take(), &window, {":9", 45});
    ASSERT_TRUE(pumpUntil([&] { return untilTied == 0 && !arguments().empty(); })) << "the tie was never asked enough";
    // Several looks of the run loop's timer later.
    for (int i = 0; i < 10; ++i) {
        RunLoop_c::pump();
        ::usleep(ZenityResponder_c::PollMs * 1000);
    }
    EXPECT_EQ(asked.size(), 3u) << "asked again once tied";
    for (const auto& [process, parent] : asked) {
        EXPECT_GT(process, 0);
        EXPECT_EQ(parent, 45u);
    }
    EXPECT_EQ(arguments().back(), ZenityResponder_c::attachArgument(45)) << "the panel";
    answer("exit 0");
    dir.write("chosen", "");
    ASSERT_TRUE(pumpUntil([&] { return !got.chosen.empty(); }));
    EXPECT_EQ(arguments().front(), "--question");
    EXPECT_EQ(arguments().back(), ZenityResponder_c::attachArgument(45)) << "the replace question";
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(noChildLeft());
}

// A box with one button shown without waiting: the call returns with the
// program started; one that cannot be shown goes to standard error at once.
TEST_F(Zenity, AMessageShownWithoutWaitingLeavesNoChildBehind) {
    MessageBox_t box;
    box.heading = "Kelvara QDV Error!";
    box.text = "1 line of the Librarian Pad cache file was damaged.";
    box.buttons = {"OK"};
    const std::string ends = dir.file("ends");
    answer("await " + ends, "");
    responder.startMessage(box, ":5");
    EXPECT_EQ(responder.dialogsUp(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); }));
    EXPECT_EQ(started(), (std::vector<std::string>{"DISPLAY=:5", "--error", "--title=Kelvara QDV Error!",
                                                   "--text=<b>Kelvara QDV Error!</b>\n\n" + box.text,
                                                   "--ok-label=OK"}));
    dir.write("ends", "");
    ASSERT_TRUE(pumpUntil([&] { return responder.dialogsUp() == 0; }));
    EXPECT_TRUE(noChildLeft());

    ZenityResponder_c missing;
    missing.setProgram(dir.file("gone"));
    testing::internal::CaptureStderr();
    missing.startMessage(box, {});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Kelvara QDV Error!: " + box.text), std::string::npos) << said;
    EXPECT_EQ(missing.dialogsUp(), 0);
}

// A message shown for a window is counted among its dialogs, yet it waits
// for no question of the window, and stays up when the window goes, until
// the user closes it.
TEST_F(Zenity, AMessageOfAWindowNeitherWaitsForItsQuestionNorEndsWithIt) {
    const int window = 1;
    answer("await " + dir.file("answered"));
    responder.startQuestionFor(question(), [](int) { return true; }, &window, {});
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); }));
    MessageBox_t box;
    box.heading = "Kelvara QDV Error!";
    box.text = "Could not save loop file.";
    box.buttons = {"OK"};
    answer("await " + dir.file("read"));
    responder.startMessage(box, {}, &window);
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); })) << "the message waited for the question";
    EXPECT_EQ(responder.dialogsWaiting(), 0);
    EXPECT_EQ(responder.dialogsShownFor(&window), 2);
    responder.cancelShownFor(&window);
    EXPECT_EQ(responder.dialogsUp(), 1) << "the message ended with its window";
    responder.windowGone(&window);
    EXPECT_EQ(responder.dialogsShownFor(&window), 0) << "a window that went still counts a message";
    EXPECT_EQ(responder.dialogsUp(), 1);
    dir.write("read", "");
    ASSERT_TRUE(pumpUntil([&] { return responder.dialogsUp() == 0; }));
    EXPECT_TRUE(noChildLeft());
}

// Questions shown without waiting: the call returns with the program up,
// the button pressed comes at a pump once it ended; a question whose
// window closed or whose owner went never answers, however late the user
// says; one whose program cannot start gets its last button ("No") at
// once.
TEST_F(Zenity, AQuestionShownWithoutWaitingAnswersAtAPumpOrNotAtAll) {
    const int window = 1, owner = 2;
    std::vector<int> pressed;
    int refusals = 0;
    auto take = [&](int button) {
        if (refusals > 0) {
            --refusals;
            return false;
        }
        pressed.push_back(button);
        return true;
    };
    MessageBox_t box = question();
    box.owner = &owner;
    const std::string ends = dir.file("ends");
    answer("await " + ends, "");
    responder.startQuestionFor(box, take, &window, ":9");
    EXPECT_EQ(responder.dialogsUp(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !started().empty(); }));
    EXPECT_EQ(started().at(1), "--question");
    refusals = 1;  // its instance busy at the first pump after the end
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [] { RunLoop_c::pump(); }));
    EXPECT_TRUE(pressed.empty()) << "answered before the user did";
    dir.write("ends", "");
    ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed.back(), 0) << "the stand-in said OK: Yes";
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(responder.dialogsUp(), 0);

    struct Case {
        const char* what;
        std::function<void()> goAway;
    } cases[] = {
        {"window closed", [&] { responder.cancelShownFor(&window); }},
        {"owner gone", [&] { responder.cancelDialogs(&owner); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(ends.c_str());
        answer("await " + ends, "");
        pressed.clear();
        responder.startQuestionFor(box, take, &window, {});
        ASSERT_EQ(responder.dialogsUp(), 1);
        c.goAway();
        EXPECT_EQ(responder.dialogsUp(), 0);
        EXPECT_TRUE(noChildLeft());
        ASSERT_TRUE(standIn.answerLate(QDV_DIALOG_STANDIN, "ends", [] { RunLoop_c::pump(); },
                                       [&] { return responder.dialogsUp() == 0; }));
        EXPECT_TRUE(pressed.empty()) << "a question that went answered";
    }

    ZenityResponder_c missing;
    missing.setProgram(dir.file("gone"));
    testing::internal::CaptureStderr();
    missing.startQuestion(box, take);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(pressed, std::vector<int>{1}) << "a question that cannot be asked changes nothing";
    EXPECT_EQ(missing.dialogsUp(), 0);
}

// The work an answer starts that throws (memory that runs out in a kit the
// answer loads, say): the pump hands the exception on only once the dialog
// is handed back and gone, so nothing waits for it (a cancel of its owner,
// or of its window, from another thread), and it is never handed again.
TEST_F(Zenity, AnAnswerWhoseWorkThrowsEndsItsDialogAndComesOnce) {
    const int window = 1, owner = 2;
    int handed = 0, thrown = 0;
    MessageBox_t box = question();
    box.owner = &owner;
    answer("exit 0", "");
    responder.startQuestionFor(box, [&](int) -> bool {
        ++handed;
        throw std::bad_alloc();
    }, &window, {});
    for (int i = 0; i < 2000 && handed == 0; ++i) {
        try {
            RunLoop_c::pump();
        } catch (const std::bad_alloc&) {
            ++thrown;
        }
        ::usleep(5000);
    }
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(thrown, 1);
    ASSERT_EQ(responder.dialogsUp(), 0) << "a dialog left being handed would hold every cancel for good";
    std::thread other([&] {
        responder.cancelDialogs(&owner);
        responder.cancelShownFor(&window);
    });
    other.join();
    RunLoop_c::pump();
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(noChildLeft());
}

TEST(ProgramRun, FindsProgramsAsExecvpDoes) {
    EXPECT_EQ(Tool::Program::findProgram("sh").empty(), false);
    EXPECT_EQ(Tool::Program::findProgram("qdv-no-such-program-anywhere"), "");
    EXPECT_EQ(Tool::Program::findProgram("/etc/passwd"), "");  // not executable
    EXPECT_EQ(Tool::Program::findProgram(""), "");
}

} // namespace
