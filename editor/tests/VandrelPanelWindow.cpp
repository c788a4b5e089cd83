// The product editor in a real X window with its panels and boxes shown by
// the dialog program (a stand-in of zenity that records its arguments and
// answers as scripted): the performance set's LOAD and SAVE panels return
// at once and take their answer when the program ends; a panel whose
// window closes or is hidden, or whose instance goes, ends unanswered and
// changes nothing; a second instance's questions and panels go with its
// own window, and two instances asking at once each get theirs shown,
// each transient for its own instance's top-level window (the real
// zenity); a scan's message about a damaged cache, told while no window
// was open, shows in the first window of the process, once.
#include "base/OsLib_c.h"
#include "base/ProgramRun.h"
#include "base/RunLoop_c.h"
#include "base/ZenityResponder_c.h"
#include "base/tests/StandInScript.h"
#include "editor/CRadioButtonKx.h"
#include "editor/VandrelEditor_c.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EngineRig.h"
#include "library/ContentScan.h"
#include "library/ScanReport.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/X11Frame.h"
#include "platform/gui/x11/X11WindowResponder.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VSTGUI;
using x11test::TestServer;
using x11test::windowHandle;

bool noChildLeft() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class VandrelPanelWindow : public testing::Test {
protected:
    static constexpr int FarCorner = 4000;

    static void SetUpTestSuite() {
        setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
        VSTGUI::installX11WindowLayer();
    }
    void SetUp() override {
        CBitmap::setSource(pngFolderSource(QDV_RESOURCE_FOLDER));
        windows().setDialogProgram(QDV_DIALOG_STANDIN);
        // Nothing another test left for the next window.
        Responder_c::takeKeptMessages();
        editor = new VandrelEditor_c(rig.engine.get());
        rig.engine->setVandrelEditor(editor);
    }
    void TearDown() override {
        if (rig.engine)
            editor->close();
        windows().setDialogProgram(ZenityResponder_c::DefaultProgram);
        if (server.connected())
            server.moveTo(server.root(), FarCorner, FarCorner);
    }
    static X11WindowResponder& windows() { return X11WindowResponder::instance(); }
    void start() {
        Vandrel_c& e = *rig.engine;
        e.open();
        e.setSampleRate(enginetest::EngineRig::Rate);
        e.setBlockSize(enginetest::EngineRig::Block);
        e.resume();
    }
    // The editor in a fresh top-level window of the host.
    bool openWindow() {
        ERect* r = nullptr;
        if (!editor->getRect(&r))
            return false;
        host = server.topLevel(0, 0, r->right - r->left, r->bottom - r->top);
        if (!editor->open(windowHandle(host)))
            return false;
        editor->idle();
        return true;
    }
    // Idles the editor until the condition holds (ten seconds at most: the
    // stand-in answers in its own time).
    bool idleUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            editor->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    // The ways a panel's or question's window, or its instance, goes while
    // it is up.
    struct GoingAway {
        const char* what;
        std::function<void()> goAway;
    };
    std::vector<GoingAway> waysToGoAway() {
        return {
            {"the editor closed", [this] { editor->close(); }},
            {"the host hid its window",
             [this] {
                 xcb_unmap_window(server.connection(), host);
                 server.sync();
                 editor->idle();
             }},
            {"the instance went", [this] { rig.engine.reset(); }},
        };
    }
    // The stand-in's next answer: an action, then what it writes.
    void answer(const std::string& action, const std::string& output = "") { standIn.answer(action, output); }
    bool shown() { return standIn.started(); }
    std::vector<std::string> arguments() { return standIn.arguments(); }
    GUI::PerfSet& set() { return rig.engine->getPerfSet(); }
    // A set file whose entry 3 is the kit given.
    std::string setFile(const std::string& kit) {
        GUI::PerfSet written;
        written.setEntry(3, Tool::Disk::Path_c(kit));
        const std::string file = dir.file(kit + ".QD_V_Set");
        dir.write(kit + ".QD_V_Set", written.toText());
        return file;
    }

    qdvtest::TempDir dir;
    dialogtest::StandInScript standIn{dir};
    enginetest::EngineRig rig{VandrelLayoutVST, nullptr, false};
    VandrelEditor_c* editor = nullptr;
    TestServer server;
    xcb_window_t host = 0;
};

TEST_F(VandrelPanelWindow, TheSetPanelsReturnAtOnceAndTakeTheirAnswerWhenTheyEnd) {
    QDV_NEED_DISPLAY(server);
    start();
    ASSERT_TRUE(openWindow());
    Vandrel_c& e = *rig.engine;

    // LOAD: the command returns with the panel up and the set as it was.
    const std::string file = setFile("Rock Kit");
    answer("await " + dir.file("user answered"), file + "\n");
    EXPECT_TRUE(e.processGUICmd(VandrelCmd::LoadPerfSet, -1, 0, nullptr));
    EXPECT_EQ(windows().dialogsUp(), 1);
    ASSERT_TRUE(idleUntil([&] { return shown(); }));
    EXPECT_EQ(arguments().at(1), "--title=Load Performance Set");
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [this] { editor->idle(); }));
    EXPECT_TRUE(set().entry(3).empty()) << "taken before the panel ended";
    dir.write("user answered", "");
    ASSERT_TRUE(idleUntil([&] { return !set().entry(3).empty(); }));
    EXPECT_EQ(set().entry(3), Tool::Disk::Path_c("Rock Kit"));

    // SAVE: the set written under the name chosen, with its type added.
    answer("exit 0", dir.file("live") + "\n");
    EXPECT_TRUE(e.processGUICmd(VandrelCmd::SavePerfSet, -1, 0, nullptr));
    ASSERT_TRUE(idleUntil([&] { return windows().dialogsUp() == 0; }));
    EXPECT_EQ(dir.read("live.QD_V_Set"), set().toText());
    EXPECT_TRUE(noChildLeft());
}

// Whatever the user answers after the panel's window closed, or was hidden
// by its host, or its instance went, nothing of it is taken.
TEST_F(VandrelPanelWindow, APanelEndsUnansweredWhenItsWindowOrInstanceGoes) {
    QDV_NEED_DISPLAY(server);
    start();
    for (const GoingAway& c : waysToGoAway()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rig.engine);
        set().clear();
        ASSERT_TRUE(openWindow());
        const std::string ends = dir.file("ends");
        ::unlink(ends.c_str());
        answer("await " + ends, setFile("Jazz Kit") + "\n");
        EXPECT_TRUE(rig.engine->processGUICmd(VandrelCmd::LoadPerfSet, -1, 0, nullptr));
        ASSERT_TRUE(idleUntil([&] { return shown(); }));
        ASSERT_EQ(windows().dialogsUp(), 1);
        c.goAway();
        EXPECT_EQ(windows().dialogsUp(), 0) << "the panel is still up";
        EXPECT_TRUE(noChildLeft()) << "the panel's program was not ended";
        ASSERT_TRUE(standIn.answerLate(QDV_DIALOG_STANDIN, "ends", [] { RunLoop_c::pump(); },
                                       [] { return windows().dialogsUp() == 0; }));
        if (rig.engine) {
            EXPECT_TRUE(set().entry(3).empty()) << "the answer was taken";
            editor->close();
        }
    }
}

// The librarian's SAVE of a pad whose file is there asks whether to
// overwrite it from the editor's idle. The idle returns with the question
// up, the file untouched; another instance's editor takes clicks
// meanwhile. An answer in time is applied: "Yes" writes the pad, "No"
// writes nothing. Once the question's window closed or was hidden, or its
// instance went, the question is gone and a late "Yes" writes nothing.
class OverwriteQuestion : public VandrelPanelWindow {
protected:
    static constexpr const char* Question = "Pad file with that name already exists. Overwrite?";
    static constexpr const char* Kept = "the file as the user left it";

    void SetUp() override {
        VandrelPanelWindow::SetUp();
        start();
        rig.engine->setParaString(VandrelId::PadName, "Kick Under Test");
        file = std::string(rig.engine->getPadFolder().c_str()) + "/Kick Under Test.QD_V_Pad";
    }
    // The pad saved once, then the file changed by hand: a save that
    // writes shows. The file of an earlier case is removed first, so this
    // save asks nothing (a question of its own would still be up, or its
    // answer due, when the case's own save asks).
    void saveFirst() {
        std::filesystem::remove(file);
        ASSERT_TRUE(rig.engine->processGUICmd(VandrelCmd::SavePadToLibrary, 0, 0, nullptr));
        ASSERT_TRUE(std::filesystem::exists(file));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Kept;
    }
    std::string onDisk() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // SAVE clicked: the command comes to the engine's idle, as the
    // editor's buttons send it, and the idle returns.
    void clickSave() {
        rig.engine->holdCmdtoGUI(VandrelCmd::SavePadToLibrary, 0, 0);
        editor->idle();
    }

    std::string file;
};

TEST_F(OverwriteQuestion, TheIdleReturnsWithTheQuestionUpAndAnotherEditorTakesClicks) {
    QDV_NEED_DISPLAY(server);
    // A second instance, its editor in a window of its own over part of
    // the first.
    enginetest::EngineRig other{VandrelLayoutVST, nullptr, true};
    auto* otherEditor = new VandrelEditor_c(other.engine.get());
    other.engine->setVandrelEditor(otherEditor);
    ASSERT_TRUE(openWindow());
    saveFirst();
    ERect* r = nullptr;
    ASSERT_TRUE(otherEditor->getRect(&r));
    const xcb_window_t otherHost = server.topLevel(0, 200, r->right - r->left, r->bottom - r->top);
    ASSERT_TRUE(otherEditor->open(windowHandle(otherHost)));
    otherEditor->idle();

    answer("await " + dir.file("user answered"));
    clickSave();
    EXPECT_EQ(windows().dialogsUp(), 1) << "the idle returned without the question up";
    ASSERT_TRUE(idleUntil([&] { return shown(); }));
    const std::vector<std::string> args = arguments();
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[0], "--question");
    EXPECT_NE(args[2].find(ZenityResponder_c::markupOf(Question)), std::string::npos) << args[2];
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [this] { editor->idle(); }));
    EXPECT_EQ(windows().dialogsUp(), 1);
    EXPECT_EQ(onDisk(), Kept) << "written before the user answered";

    // A click on another page of the second editor is taken.
    const auto* pages = dynamic_cast<CRadioButtonKx*>(otherEditor->getEditRecord(VandrelId::EditPage).control);
    ASSERT_NE(pages, nullptr);
    const int page = other.engine->getParaVal(VandrelId::EditPage) == 5 ? 6 : 5;
    const CRect cell = pages->cellRect(page);
    CPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    pages->localToFrame(at);
    const auto otherKids = server.children(otherHost);
    ASSERT_EQ(otherKids.size(), 1u);
    server.click(otherKids[0], int(at.x), int(at.y));
    bool taken = false;
    for (int i = 0; i < 400 && !taken; ++i) {
        otherEditor->idle();
        editor->idle();
        taken = other.engine->getParaVal(VandrelId::EditPage) == page;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(taken) << "the second editor lost the click";
    EXPECT_EQ(windows().dialogsUp(), 1);

    // The user answers "Yes": the pad is written.
    dir.write("user answered", "");
    ASSERT_TRUE(idleUntil([&] { return windows().dialogsUp() == 0; }));
    EXPECT_NE(onDisk(), Kept) << "answered Yes, the pad was not written";
    EXPECT_FALSE(onDisk().empty());
    otherEditor->close();
    EXPECT_TRUE(noChildLeft());
}

TEST_F(OverwriteQuestion, AnswerInTimeIsAppliedYesWritesNoDoesNot) {
    QDV_NEED_DISPLAY(server);
    ASSERT_TRUE(openWindow());
    saveFirst();
    answer("exit 1");
    clickSave();
    ASSERT_TRUE(idleUntil([&] { return shown() && windows().dialogsUp() == 0; }));
    EXPECT_EQ(onDisk(), Kept) << "answered No, the pad was written";

    answer("exit 0");
    clickSave();
    ASSERT_TRUE(idleUntil([&] { return shown() && windows().dialogsUp() == 0; }));
    EXPECT_NE(onDisk(), Kept) << "answered Yes, the pad was not written";
    EXPECT_TRUE(noChildLeft());
}

TEST_F(OverwriteQuestion, TheQuestionEndsWithItsWindowOrInstanceAndALateYesWritesNothing) {
    QDV_NEED_DISPLAY(server);
    for (const GoingAway& c : waysToGoAway()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rig.engine);
        ASSERT_TRUE(openWindow());
        saveFirst();
        const std::string late = dir.file("late");
        ::unlink(late.c_str());
        // The user would answer "Yes" once the file "late" is there.
        answer("await " + late);
        clickSave();
        ASSERT_TRUE(idleUntil([&] { return shown(); }));
        ASSERT_EQ(windows().dialogsUp(), 1);
        c.goAway();
        EXPECT_EQ(windows().dialogsUp(), 0) << "the question is still up";
        EXPECT_TRUE(noChildLeft()) << "the question's program was not ended";
        ASSERT_TRUE(standIn.answerLate(QDV_DIALOG_STANDIN, "late", [] { RunLoop_c::pump(); },
                                       [] { return windows().dialogsUp() == 0; }));
        EXPECT_EQ(onDisk(), Kept) << "a late Yes wrote the pad";
        if (rig.engine)
            editor->close();
    }
}

// Two instances, each with its editor in a window of its own, opened in
// this order: the rig's ("Drums") first, then the second's. Whatever an
// instance asks goes with its own window: the question or panel of the
// second is shown for the second's window whether the first's window is
// shown, hidden by its host, closed, or closed and its host window
// destroyed; it ends when the second's window is hidden, and a late
// answer changes nothing. Both asking at once, each question is shown
// for its own window and ends with it alone.
class SecondInstance : public VandrelPanelWindow {
protected:
    static constexpr const char* Kept = "the file as the user left it";
    static constexpr const char* SecondPad = "Second Kick Under Test";
    static constexpr const char* ImportedPad = "Imported Kick";

    void SetUp() override {
        VandrelPanelWindow::SetUp();
        start();
        secondEditor = new VandrelEditor_c(second.engine.get());
        second.engine->setVandrelEditor(secondEditor);
    }
    void TearDown() override {
        if (second.engine)
            secondEditor->close();
        VandrelPanelWindow::TearDown();
    }
    // The second editor in a host window of its own, below the first's.
    bool openSecond() {
        ERect* r = nullptr;
        if (!secondEditor->getRect(&r))
            return false;
        secondHost = server.topLevel(0, 200, r->right - r->left, r->bottom - r->top);
        if (!secondEditor->open(windowHandle(secondHost)))
            return false;
        secondEditor->idle();
        return true;
    }
    void idleBoth() {
        if (editor->getFrame())
            editor->idle();
        secondEditor->idle();
    }
    bool idleBothUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            idleBoth();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    // A host hides a plug-in window it closes, and shows it again; the
    // editor sees it at its next idle.
    void hide(xcb_window_t hostWindow, VandrelEditor_c* which) {
        xcb_unmap_window(server.connection(), hostWindow);
        server.sync();
        which->idle();
    }
    void show(xcb_window_t hostWindow, VandrelEditor_c* which) {
        xcb_map_window(server.connection(), hostWindow);
        server.sync();
        which->idle();
    }
    std::string padName(Vandrel_c& engine) {
        Kel::String_c name;
        engine.getParaString(VandrelId::PadName, &name);
        return std::string(name);
    }
    std::string padFile(Vandrel_c& engine, const std::string& name) {
        return std::string(engine.getPadFolder().c_str()) + "/" + name + ".QD_V_Pad";
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The pad of `engine` saved under its name as a fresh file, then the
    // file changed by hand: a save that writes it again shows.
    void savedAndChanged(Vandrel_c& engine, const std::string& name) {
        engine.setParaString(VandrelId::PadName, name.c_str());
        const std::string file = padFile(engine, name);
        std::filesystem::remove(file);
        ASSERT_TRUE(engine.processGUICmd(VandrelCmd::SavePadToLibrary, 0, 0, nullptr));
        ASSERT_TRUE(std::filesystem::exists(file));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Kept;
    }
    // What the second instance asks from its editor's idle, as its
    // buttons send it: how the case is made ready, the command, what the
    // stand-in answers with, and whether an answer was taken.
    struct Ask {
        const char* what;
        std::function<void()> prepare;
        int command;
        int instrument;
        std::function<std::string()> output;
        std::function<bool()> answerTaken;
    };
    std::vector<Ask> asks() {
        Vandrel_c& e = *second.engine;
        return {
            {"SAVE over its pad's file", [this, &e] { savedAndChanged(e, SecondPad); },
             VandrelCmd::SavePadToLibrary, 0, [] { return std::string(); },
             [this, &e] { return read(padFile(e, SecondPad)) != Kept; }},
            {"Clear Pads", [&e] { e.setParaString(VandrelId::PadName, SecondPad); }, VandrelCmd::ClearPads, -1,
             [] { return std::string(); }, [this, &e] { return padName(e) != SecondPad; }},
            {"the pad librarian's IMPORT panel",
             [this, &e] {
                 // A pad file to import, its name another than the pad's.
                 e.setParaString(VandrelId::PadName, ImportedPad);
                 std::filesystem::remove(padFile(e, ImportedPad));
                 ASSERT_TRUE(e.processGUICmd(VandrelCmd::SavePadToLibrary, 0, 0, nullptr));
                 e.setParaString(VandrelId::PadName, SecondPad);
             },
             VandrelCmd::ImportPad, 0, [this, &e] { return padFile(e, ImportedPad) + "\n"; },
             [this, &e] { return padName(e) == ImportedPad; }},
        };
    }
    void ask(const Ask& a) {
        second.engine->holdCmdtoGUI(a.command, a.instrument, 0);
        secondEditor->idle();
    }

    enginetest::EngineRig second{VandrelLayoutVST, nullptr, true};
    VandrelEditor_c* secondEditor = nullptr;
    xcb_window_t secondHost = 0;
};

TEST_F(SecondInstance, ItsQuestionsAndPanelsGoWithItsOwnWindowWhateverTheFirstWindowDoes) {
    QDV_NEED_DISPLAY(server);
    struct FirstWindow {
        const char* what;
        std::function<void()> apply;
        bool open;
    };
    const FirstWindow onScreen{"shown", [] {}, true};
    const FirstWindow hidden{"hidden by its host", [this] { hide(host, editor); }, true};
    const FirstWindow closed{"closed", [this] { editor->close(); }, false};
    const FirstWindow destroyed{"closed and its host window destroyed",
                                [this] {
                                    editor->close();
                                    xcb_destroy_window(server.connection(), host);
                                    server.sync();
                                },
                                false};
    // Every kind of dialog while the first window is hidden (a host's
    // "close"), and each other state of that window with one of them.
    const std::vector<Ask> kinds = asks();
    const std::pair<const Ask*, const FirstWindow*> cases[] = {
        {&kinds[0], &hidden}, {&kinds[0], &closed}, {&kinds[1], &hidden},
        {&kinds[1], &destroyed}, {&kinds[2], &hidden}, {&kinds[2], &onScreen},
    };
    for (const auto& [kind, state] : cases) {
        const Ask& a = *kind;
        const FirstWindow& first = *state;
        {
            SCOPED_TRACE(std::string(a.what) + ", the first window " + first.what);
            // The first window opened before the second's, which stays
            // open from case to case and is shown again.
            if (!editor->getFrame()) {
                secondEditor->close();
                ASSERT_TRUE(openWindow());
            }
            if (!secondEditor->getFrame()) {
                ASSERT_TRUE(openSecond());
            }
            show(host, editor);
            show(secondHost, secondEditor);
            a.prepare();
            first.apply();
            const std::string late = dir.file("late");
            ::unlink(late.c_str());
            answer("await " + late, a.output());
            ask(a);
            EXPECT_EQ(windows().dialogsUp(), 1) << "the idle returned without the dialog up";
            ASSERT_TRUE(idleBothUntil([&] { return shown(); })) << "nothing was shown";
            // Both editors idle on: the dialog stays up, for the second's
            // window alone.
            ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [this] { idleBoth(); }));
            EXPECT_EQ(windows().dialogsUp(), 1) << "the dialog ended with the other window";
            EXPECT_EQ(windows().dialogsFor(secondEditor->getFrame()), 1);
            if (first.open) {
                EXPECT_EQ(windows().dialogsFor(editor->getFrame()), 0);
            }
            EXPECT_FALSE(a.answerTaken()) << "taken before the user answered";

            // The second's window hidden: the dialog ends, and the user's
            // late answer changes nothing.
            hide(secondHost, secondEditor);
            EXPECT_EQ(windows().dialogsUp(), 0) << "the dialog stayed up after its window went";
            EXPECT_TRUE(noChildLeft()) << "the dialog's program was not ended";
            ASSERT_TRUE(standIn.answerLate(QDV_DIALOG_STANDIN, "late", [this] { idleBoth(); },
                                           [] { return windows().dialogsUp() == 0; }));
            EXPECT_FALSE(a.answerTaken()) << "a late answer was taken";
        }
    }
}

TEST_F(SecondInstance, BothAskingAtOnceEachQuestionIsShownForItsOwnWindowAndEndsWithIt) {
    QDV_NEED_DISPLAY(server);
    Vandrel_c& drums = *rig.engine;
    Vandrel_c& other = *second.engine;
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(openSecond());
    const std::string drumsPad = "Drums Kick Under Test";
    savedAndChanged(drums, drumsPad);
    other.setParaString(VandrelId::PadName, SecondPad);

    // The first asks whether to overwrite its pad's file.
    answer("await " + dir.file("drums late"));
    drums.holdCmdtoGUI(VandrelCmd::SavePadToLibrary, 0, 0);
    editor->idle();
    ASSERT_TRUE(idleBothUntil([&] { return shown(); }));
    // The second asks to clear its pads while the first's question is up:
    // shown too, not answered unseen.
    answer("await " + dir.file("second answers"));
    other.holdCmdtoGUI(VandrelCmd::ClearPads, -1, 0);
    secondEditor->idle();
    ASSERT_TRUE(idleBothUntil([&] { return shown(); })) << "the second question was not shown";
    EXPECT_EQ(arguments().at(1), "--title=Clear Pads");
    EXPECT_EQ(windows().dialogsUp(), 2);
    EXPECT_EQ(windows().dialogsWaiting(), 0);
    EXPECT_EQ(windows().dialogsFor(editor->getFrame()), 1);
    EXPECT_EQ(windows().dialogsFor(secondEditor->getFrame()), 1);
    EXPECT_EQ(padName(other), SecondPad) << "the second question was answered unseen";

    // The first's window hidden: its question alone ends.
    hide(host, editor);
    EXPECT_EQ(windows().dialogsUp(), 1);
    EXPECT_EQ(windows().dialogsFor(secondEditor->getFrame()), 1);
    // The second's answered "Yes" in time: its pads are cleared.
    dir.write("second answers", "");
    ASSERT_TRUE(idleBothUntil([&] { return windows().dialogsUp() == 0; }));
    EXPECT_NE(padName(other), SecondPad) << "answered Yes, the second's pads were not cleared";
    // The first's late "Yes" writes nothing.
    answer("await " + dir.file("drums late"));
    ASSERT_TRUE(standIn.answerLate(QDV_DIALOG_STANDIN, "drums late", [this] { idleBoth(); },
                                   [] { return windows().dialogsUp() == 0; }));
    EXPECT_EQ(read(padFile(drums, drumsPad)), Kept) << "a late Yes wrote the first's pad";
    EXPECT_EQ(padName(drums), drumsPad);
    EXPECT_TRUE(noChildLeft());
}

// With the real zenity: the first's question (SAVE over its pad's file,
// "Warning") and the second's ("Clear Pads") up at once, each is transient
// for the top-level window that holds its own instance's editor: the
// first's host window below the root; for the second, whose host window
// lies in a top-level window a window manager manages (WM_STATE) inside
// the manager's frame, that managed window, not the frame. The second's
// IMPORT panel, which zenity ties to no window, is tied to it once up.
TEST_F(SecondInstance, EachDialogIsTransientForTheTopLevelWindowOfItsOwnInstance) {
    QDV_NEED_DISPLAY(server);
    if (Tool::Program::findProgram(ZenityResponder_c::DefaultProgram).empty()) {
        if (std::getenv("CI"))
            FAIL() << "zenity is needed in CI (scripts/deps.sh test)";
        GTEST_SKIP() << "no zenity";
    }
    windows().setDialogProgram(ZenityResponder_c::DefaultProgram);
    Vandrel_c& drums = *rig.engine;
    Vandrel_c& other = *second.engine;
    ASSERT_TRUE(openWindow());
    ERect* r = nullptr;
    ASSERT_TRUE(secondEditor->getRect(&r));
    const int width = r->right - r->left, height = r->bottom - r->top;
    const xcb_window_t frame = server.topLevel(0, 200, width + 20, height + 40);
    const xcb_window_t managed = server.childOf(frame, 10, 30, width, height);
    server.markManaged(managed);
    secondHost = server.childOf(managed, 0, 0, width, height);
    ASSERT_TRUE(secondEditor->open(windowHandle(secondHost)));
    secondEditor->idle();

    savedAndChanged(drums, "Drums Kick Under Test");
    drums.holdCmdtoGUI(VandrelCmd::SavePadToLibrary, 0, 0);
    editor->idle();
    other.holdCmdtoGUI(VandrelCmd::ClearPads, -1, 0);
    secondEditor->idle();
    std::vector<xcb_window_t> warning, clear;
    ASSERT_TRUE(idleBothUntil([&] {
        warning = server.shownNamed("Warning");
        clear = server.shownNamed("Clear Pads");
        return warning.size() == 1 && clear.size() == 1;
    })) << warning.size() << " \"Warning\" and " << clear.size() << " \"Clear Pads\" windows shown";
    EXPECT_EQ(windows().dialogsUp(), 2);
    EXPECT_EQ(server.transientFor(warning[0]), host) << "the first's question";
    EXPECT_EQ(server.transientFor(clear[0]), managed) << "the second's question";
    hide(host, editor);
    hide(managed, secondEditor);
    ASSERT_TRUE(idleBothUntil([&] { return windows().dialogsUp() == 0; }));

    show(managed, secondEditor);
    other.holdCmdtoGUI(VandrelCmd::ImportPad, 0, 0);
    secondEditor->idle();
    std::vector<xcb_window_t> panel;
    xcb_window_t tiedTo = 0;
    EXPECT_TRUE(idleBothUntil([&] {
        panel = server.shownNamed("Pad import");
        tiedTo = panel.size() == 1 ? server.transientFor(panel[0]) : 0;
        return tiedTo == managed;
    })) << panel.size() << " panels shown, the panel tied to " << tiedTo << " where " << managed << " was expected";
    hide(managed, secondEditor);
    ASSERT_TRUE(idleBothUntil([&] { return windows().dialogsUp() == 0; }));
    EXPECT_TRUE(noChildLeft());
}

// A message an instance's work tells (the engine's own, shown at its
// idle) goes with that instance's window, and stays up until the user
// closes it; while that window is hidden, and for a message no instance
// tells, another window of the process that the user sees shows it.
TEST_F(SecondInstance, AMessageGoesWithTheWindowOfTheInstanceThatTellsIt) {
    QDV_NEED_DISPLAY(server);
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(openSecond());
    const CFrame* first = editor->getFrame();
    const CFrame* own = secondEditor->getFrame();
    struct Case {
        const char* what;
        std::function<void()> tell;
        const CFrame* shownWith;
    } cases[] = {
        {"the second's engine",
         [&] {
             second.engine->postMessageToGUI("Bank Load Error", "Unknown block");
             secondEditor->idle();
         },
         own},
        {"the first's engine",
         [&] {
             rig.engine->postMessageToGUI("Bank Load Error", "Unknown block");
             editor->idle();
         },
         first},
        {"no instance", [] { OsLib_c::tellUser("Kelvara QDV Error!", "Unknown block"); }, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer("await " + dir.file("read"));
        c.tell();
        ASSERT_TRUE(idleBothUntil([&] { return shown(); }));
        EXPECT_EQ(windows().dialogsFor(c.shownWith), 1);
        EXPECT_EQ(windows().dialogsUp(), 1);
        dir.write("read", "");
        ASSERT_TRUE(idleBothUntil([&] { return windows().dialogsUp() == 0; }));
        ::unlink(dir.file("read").c_str());
    }

    // The second's message stays up when its window is hidden; told while
    // its window stays hidden, the next one shows with the first's.
    answer("await " + dir.file("read"));
    second.engine->postMessageToGUI("Bank Load Error", "Unknown block");
    secondEditor->idle();
    ASSERT_EQ(windows().dialogsFor(own), 1);
    hide(secondHost, secondEditor);
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [this] { idleBoth(); }));
    EXPECT_EQ(windows().dialogsUp(), 1) << "a message closed with its window";
    second.engine->postMessageToGUI("Bank Load Error", "Unknown block");
    secondEditor->idle();
    EXPECT_EQ(windows().dialogsFor(first), 1);
    EXPECT_EQ(windows().dialogsUp(), 2);
    dir.write("read", "");
    ASSERT_TRUE(idleBothUntil([&] { return windows().dialogsUp() == 0; }));
    EXPECT_EQ(arguments().at(1), "--title=Bank Load Error");
    EXPECT_TRUE(noChildLeft());
}

// The first instance scans when the host starts it, with no window to show
// what the scan has to tell: standard error has it then, and the first
// window of the process shows it, once.
TEST_F(VandrelPanelWindow, AScanMessageOfADamagedCacheShowsInTheFirstWindowOnce) {
    QDV_NEED_DISPLAY(server);
    Vandrel_c& e = *rig.engine;
    Tool::Search::ContentScan_c::resetProcessStateForTests();
    std::filesystem::create_directories(e.getPadFolder().c_str());
    std::ofstream(std::string(e.getPadFolder().c_str()) + "/Cache.q5cf") << "not a record\n";
    // The host's process: no responder of a test, no window.
    Responder_c* scripted = Responder_c::install(nullptr);
    answer("exit 0");
    testing::internal::CaptureStderr();
    start();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string lead = std::string("[Kelvara] ") + Tool::Search::ScanReport_c::Title + ": ";
    const size_t at = said.find(lead);
    ASSERT_NE(at, std::string::npos) << "the scan told nothing: " << said;
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [] { RunLoop_c::pump(); }));
    EXPECT_FALSE(shown()) << "a box came up with no window open";

    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(idleUntil([&] { return shown() && windows().dialogsUp() == 0; }));
    const std::vector<std::string> args = arguments();
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[0], "--error");
    EXPECT_EQ(args[1], std::string("--title=") + Tool::Search::ScanReport_c::Title);
    // Its text as the scan wrote it (what follows it on standard error
    // may be other messages).
    const std::string body = "--text=<b>" + ZenityResponder_c::markupOf(Tool::Search::ScanReport_c::Title) + "</b>\n\n";
    ASSERT_EQ(args[2].rfind(body, 0), 0u) << args[2];
    const std::string text = args[2].substr(body.size());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(ZenityResponder_c::markupOf(said.substr(at + lead.size())).rfind(text, 0), 0u) << text;

    // Not again in the next window.
    editor->close();
    answer("exit 0");
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(windows().dialogsUp(), 0);
    ASSERT_TRUE(standIn.waitAStandInsTime(QDV_DIALOG_STANDIN, [this] { editor->idle(); }));
    EXPECT_FALSE(shown()) << "the scan's message came a second time";
    Responder_c::install(scripted);
}

} // namespace
