// The product editor in a real X window with its panels and boxes shown by
// the dialog program (a stand-in of zenity that records its arguments and
// answers as scripted): the performance set's LOAD and SAVE panels return
// at once and take their answer when the program ends; a panel whose
// window closes or is hidden, or whose instance goes, ends unanswered and
// changes nothing; a scan's message about a damaged cache, told while no
// window was open, shows in the first window of the process, once.
#include "base/RunLoop_c.h"
#include "base/ZenityResponder_c.h"
#include "base/tests/StandInScript.h"
#include "editor/VandrelEditor_c.h"
#include "engine/VandrelCmdCodes.h"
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
    for (int i = 0; i < 5; ++i)
        editor->idle();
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
    struct Case {
        const char* what;
        std::function<void()> goAway;
    } cases[] = {
        {"the editor closed", [&] { editor->close(); }},
        {"the host hid its window",
         [&] {
             xcb_unmap_window(server.connection(), host);
             server.sync();
             editor->idle();
         }},
        {"the instance went", [&] { rig.engine.reset(); }},
    };
    start();
    for (const Case& c : cases) {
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
        dir.write("ends", "");
        for (int i = 0; i < 20; ++i)
            RunLoop_c::pump();
        if (rig.engine) {
            EXPECT_TRUE(set().entry(3).empty()) << "the answer was taken";
            editor->close();
        }
    }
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
    for (int i = 0; i < 10; ++i)
        editor->idle();
    EXPECT_FALSE(shown()) << "the scan's message came a second time";
    Responder_c::install(scripted);
}

} // namespace
