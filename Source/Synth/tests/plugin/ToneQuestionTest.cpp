// Questions, messages and panels while the gallery's window is open: they
// go to the dialog program (a stand-in of ours that answers as scripted,
// and the real zenity), not to the responder the window replaced. A drum
// engine's "Clear Pads" returns with its question up; answered "No" it
// leaves its state byte for byte, "Yes" clears the kit, and once the window is closed the replaced
// responder answers again. The real zenity, raised during an idle of the
// window, shows a window found by its title; Escape answers "No", Return
// "Yes", and the editor's pixels, covered and uncovered meanwhile, come
// back while the question is up. Twenty questions in a row leave no child
// and no descriptor behind.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "base/OsLib_c.h"
#include "base/RunLoop_c.h"
#include "base/ProgramRun.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EngineRig.h"
#include "platform/gui/x11/X11WindowResponder.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace plugintest;
using x11test::TestServer;
using x11test::openDescriptors;
using x11test::windowHandle;

// A command's first line of output; empty when it fails.
std::string firstLine(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, p))
            out = line;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class ToneQuestions : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1); }
    void SetUp() override {
        setenv("QDV_STANDIN_LOG", dir.file("log").c_str(), 1);
        setenv("QDV_STANDIN_SCRIPT", dir.file("script").c_str(), 1);
        engine.open();
        editor = new ToneEditor(&engine);  // the engine owns it
        ERect* r = nullptr;
        editor->getRect(&r);
        width = r->right - r->left;
        height = r->bottom - r->top;
    }
    void TearDown() override {
        editor->close();
        windows().setDialogProgram(ZenityResponder_c::DefaultProgram);
        unsetenv("QDV_STANDIN_LOG");
        unsetenv("QDV_STANDIN_SCRIPT");
        if (server.connected())
            server.moveTo(server.root(), 4000, 4000);
    }
    static VSTGUI::X11WindowResponder& windows() { return VSTGUI::X11WindowResponder::instance(); }
    xcb_window_t openInHost() {
        const xcb_window_t host = server.topLevel(0, 0, width, height);
        if (!editor->open(windowHandle(host)))
            return 0;
        editor->idle();
        const auto kids = server.children(host);
        return kids.size() == 1 ? kids[0] : 0;
    }
    void answer(const std::string& action) {
        dir.write("script", action + "\n");
        dir.write("log", "");
    }
    std::string log() { return dir.read("log"); }
    int taps() { return engine.getParaVal(ToneControls_c::EntryTaps); }

    qdvtest::TempDir dir;
    ToneEngine engine{&quietHost};
    ToneEditor* editor = nullptr;
    TestServer server;
    int width = 0, height = 0;
};

TEST_F(ToneQuestions, ClearPadsOfADrumEngineIsAskedThroughTheDialogProgram) {
    QDV_NEED_DISPLAY(server);
    enginetest::RecordingEditor recording;
    enginetest::EngineRig rig(VandrelLayoutVST, &recording);
    Vandrel_c& drums = *rig.engine;
    drums.setParaString(VandrelId::PadName, "Kick Under Test");
    auto state = [&] {
        void* data = nullptr;
        const int size = drums.getChunk(&data, false);
        return std::string(static_cast<const char*>(data), size_t(size > 0 ? size : 0));
    };
    auto padName = [&] {
        Kel::String_c name;
        drums.getParaString(VandrelId::PadName, &name);
        return std::string(name);
    };
    const std::string before = state();
    ASSERT_FALSE(before.empty());
    // What the engine told on its way up went to the rig's responder.
    const size_t toldBefore = rig.responder.messages().size();

    ASSERT_NE(openInHost(), 0u);
    EXPECT_EQ(&Responder_c::current(), &windows());
    windows().setDialogProgram(QDV_DIALOG_STANDIN);

    // The command returns with the question up; the answer is taken at a
    // pump of the run loop once the program ended.
    const auto answered = [&] {
        for (int i = 0; i < 2000 && windows().dialogsUp() > 0; ++i) {
            RunLoop_c::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return windows().dialogsUp() == 0;
    };
    answer("exit 1");
    EXPECT_TRUE(drums.processGUICmd(VandrelCmd::ClearPads, -1, 0, nullptr));
    ASSERT_TRUE(answered());
    EXPECT_NE(log().find(std::string("--text=<b>Clear Pads</b>\n\nDo you want to unload all pads ?") + '\0'),
              std::string::npos)
        << log();
    EXPECT_EQ(state(), before) << "answered No, the kit stays byte for byte";
    EXPECT_EQ(padName(), "Kick Under Test");

    answer("exit 0");
    EXPECT_TRUE(drums.processGUICmd(VandrelCmd::ClearPads, -1, 0, nullptr));
    ASSERT_TRUE(answered());
    EXPECT_NE(padName(), "Kick Under Test") << "answered Yes, the kit is cleared";
    EXPECT_NE(state(), before);
    EXPECT_EQ(rig.responder.messages().size(), toldBefore) << "the replaced responder was not asked";

    // The window closed: the replaced responder answers again.
    editor->close();
    EXPECT_EQ(&Responder_c::current(), &rig.responder);
    drums.processGUICmd(VandrelCmd::ClearPads, -1, 0, nullptr);
    ASSERT_EQ(rig.responder.messages().size(), toldBefore + 1);
    EXPECT_EQ(rig.responder.messages().back().heading, "Clear Pads");
}

TEST_F(ToneQuestions, TwentyQuestionsLeaveNoChildAndNoDescriptorBehind) {
    QDV_NEED_DISPLAY(server);
    ASSERT_NE(openInHost(), 0u);
    windows().setDialogProgram(QDV_DIALOG_STANDIN);
    answer("exit 1");
    OsLib_c::askUser("Warm Up", "Is this the first question ?");
    const int descriptors = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        answer(i % 2 ? "exit 0" : "exit 1");
        EXPECT_EQ(OsLib_c::askUser("Clear Taps", "Do you want to clear the taps ?"), i % 2 == 1) << i;
        editor->idle();
    }
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a dialog program was left unreaped";
    EXPECT_EQ(openDescriptors(), descriptors);
}

// The real zenity: found by its title; the editor draws again what a
// window that came and went over it uncovered, while the question is up.
TEST_F(ToneQuestions, TheRealZenityAsksDuringAnIdleWhileTheEditorDrawsItself) {
    QDV_NEED_DISPLAY(server);
    if (Tool::Program::findProgram("zenity").empty() || Tool::Program::findProgram("xdotool").empty()) {
        if (std::getenv("CI"))
            FAIL() << "zenity and xdotool are needed in CI (scripts/deps.sh test)";
        GTEST_SKIP() << "no zenity or xdotool";
    }
    const xcb_window_t window = openInHost();
    ASSERT_NE(window, 0u);
    for (int i = 0; i < 3; ++i)
        engine.processGUICmd(ToneControls_c::TapCommand, 0, 0, nullptr);
    ASSERT_EQ(taps(), 3);
    editor->idle();
    // The part of the window a test window will cover, clear of where
    // zenity puts its question.
    const int coverW = 320, coverH = 200;
    auto region = [&](TestServer& s) {
        std::vector<uint32_t> all = s.pixels(window, coverW, coverH);
        return all;
    };
    const std::vector<uint32_t> want = region(server);
    ASSERT_EQ(want.size(), size_t(coverW * coverH));

    struct Round {
        const char* key;
        int taps;
    } rounds[] = {{"Escape", 3}, {"Return", 0}};
    for (const Round& round : rounds) {
        std::atomic<bool> found{false}, redrawn{false};
        std::thread user([&] {
            const std::string id = firstLine(
                "timeout 30 xdotool search --sync --onlyvisible --name '^Clear Taps$' 2>/dev/null");
            if (id.empty())
                return;
            found = true;
            TestServer mine;
            const xcb_window_t cover = mine.topLevel(10, 10, coverW, coverH);
            xcb_destroy_window(mine.connection(), cover);
            mine.sync();
            redrawn = TestServer::eventually([&] { return region(mine) == want; });
            (void)std::system(("xdotool windowfocus --sync " + id + " key " + round.key + " >/dev/null 2>&1").c_str());
        });
        // The question comes from the engine's command at the idle.
        engine.holdCmdtoGUI(ToneControls_c::ClearTapsCommand, 0, 0);
        editor->idle();
        user.join();
        EXPECT_TRUE(found) << round.key << ": no question window titled as the question's title";
        EXPECT_TRUE(redrawn) << round.key << ": the covered pixels did not come back";
        EXPECT_EQ(taps(), round.taps) << round.key;
        editor->idle();
    }
}

} // namespace
