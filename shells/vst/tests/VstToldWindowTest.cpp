// What the drum machine tells before its editor window opens, as the user
// sees it: boxes of the real zenity on an X display (scripts/xvfb.sh), over
// the windows of our hosts. A bank state cut in half, given by qdv-host
// before the editor opens, is refused, and its box comes up with the
// editor's window, transient for the host's window. The preferences file
// that cannot be written as the plug-ins start (its lock file unusable) is
// a fact of the machine: QDV and QDV 32 loaded into one process, or two
// qdv-host processes, show it once, not once for each; the second process
// is looked at once its window has shown what was kept for it.
#include "engine/tests/RexSeen.h"
#include "base/Preferences_c.h"
#include "base/ZenityResponder_c.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/ChildPrograms.h"
#include "tests/support/TempDir.h"
#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// How long a test waits for what a host and its dialogs do.
constexpr int WaitMs = 30000;

// True once `done` holds, within the wait.
bool waitFor(const std::function<bool()>& done) {
    for (int waited = 0; waited < WaitMs; waited += 50) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

using qdvtest::StartedProgram;

// The boxes titled `title` that the dialog programs started by `parent`
// show.
std::vector<xcb_window_t> boxesOf(x11test::TestServer& server, const std::string& title, int parent) {
    return server.shownNamedBy(title, parent, qdvtest::parentOf);
}

int dialogsOf(int parent) {
    return int(qdvtest::childrenNamed(parent, ZenityResponder_c::DefaultProgram).size());
}

// The arguments a process was started with, each ended by a zero byte.
std::string argumentsOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bank state of an instance of QDV, cut in half, in a file: a state
// every instance refuses, and tells with its window.
std::string halfBank(const qdvtest::TempDir& dir) {
    qdvhost::PluginHost host;
    std::string error;
    EXPECT_TRUE(host.load(QDV_VST_PLUGIN, &error)) << error;
    host.start();
    const std::vector<uint8_t> bank = host.getChunk(false);
    EXPECT_GT(bank.size(), 1000u);
    const std::string file = dir.file("half.bin");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size() / 2));
    return file;
}

class VstToldWindow : public testing::Test {
protected:
    void SetUp() override {
        QDV_NEED_DISPLAY(server);
        QDV_NEED_PROGRAM(ZenityResponder_c::DefaultProgram);
        // Not a fresh machine without the REX library, whose message every
        // start would tell.
        ASSERT_TRUE(enginetest::rexMessageSeen());
    }
    void TearDown() override { std::filesystem::remove(lock()); }
    static std::string lock() { return Preferences_c::shared().filePath() + ".lock"; }
    // The preferences cannot be written from now on: a folder in the place
    // of their lock file.
    static void lockUnusable() {
        std::filesystem::remove(lock());
        std::filesystem::create_directory(lock());
    }
    x11test::TestServer server;
    qdvtest::TempDir dir;
};

TEST_F(VstToldWindow, ABankStateRefusedBeforeTheWindowOpensComesUpWithIt) {
    const std::string half = halfBank(dir);
    StartedProgram host({QDV_HOST_TOOL, QDV_VST_PLUGIN, "--chunk-in", half, "--window", "--idle",
                  std::to_string(2 * WaitMs), "--until", dir.file("quit")});
    ASSERT_GT(host.id(), 0);
    std::vector<xcb_window_t> boxes;
    ASSERT_TRUE(waitFor([&] {
        boxes = boxesOf(server, "Saved Sound Load Error", host.id());
        return !boxes.empty();
    })) << "no box came up";
    EXPECT_EQ(boxes.size(), 1u);
    const xcb_window_t over = server.transientFor(boxes[0]);
    EXPECT_EQ(server.name(over), "qdv-host") << "the box goes with the host's window";
    EXPECT_EQ(dialogsOf(host.id()), 1) << "one box";
    std::ofstream(dir.file("quit")).flush();
    EXPECT_TRUE(waitFor([&] { return !host.running(); }));
}

// QDV and QDV 32 in one process, as one host plays both: each starts with
// the preferences it cannot write, and tells it; the first window shows it,
// and the second shows nothing more.
TEST_F(VstToldWindow, TwoDeliverablesInOneProcessShowAFactOfTheMachineOnce) {
    lockUnusable();
    std::vector<std::unique_ptr<qdvhost::PluginHost>> plugins;
    for (const char* file : {QDV_VST_PLUGIN, QDV_VST32_PLUGIN}) {
        plugins.push_back(std::make_unique<qdvhost::PluginHost>());
        std::string error;
        ASSERT_TRUE(plugins.back()->load(file, &error)) << error;
        plugins.back()->start();
    }
    EXPECT_EQ(dialogsOf(::getpid()), 0) << "a box came up with no window";
    const std::string title = "Could not save QDV preferences file!";
    const auto session = [&](qdvhost::PluginHost& host, const std::function<bool()>& until) {
        qdvhost::WindowSession s;
        s.idleMs = WaitMs;
        s.until = until;
        std::ostringstream report;
        std::string why;
        qdvhost::EditorWindow window;
        EXPECT_TRUE(window.run(host, s, report, &why)) << why << "\n" << report.str();
    };
    // QDV's window: its box comes up with it.
    session(*plugins[0], [&] { return !boxesOf(server, title, ::getpid()).empty(); });
    ASSERT_EQ(boxesOf(server, title, ::getpid()).size(), 1u);
    // QDV 32's window, after a few idles: no second box.
    int idles = 0;
    session(*plugins[1], [&] { return ++idles > 10; });
    EXPECT_EQ(dialogsOf(::getpid()), 1) << "the fact was shown twice";
    EXPECT_EQ(boxesOf(server, title, ::getpid()).size(), 1u);
    plugins.clear();
}

// Two qdv-host processes start with the preferences they cannot write: the
// first one's window shows it; the second's, opened while that box is up,
// shows nothing more. The second's instance also refuses a bank state cut
// in half: the box of that refusal, which comes up with its window, shows
// that the window showed what was kept for it, the fact left out.
TEST_F(VstToldWindow, TwoProcessesShowAFactOfTheMachineOnce) {
    const std::string half = halfBank(dir);
    lockUnusable();
    const std::string title = "Could not save QDV preferences file!";
    StartedProgram first({QDV_HOST_TOOL, QDV_VST_PLUGIN, "--window", "--idle", std::to_string(2 * WaitMs), "--until",
                   dir.file("quit")});
    ASSERT_GT(first.id(), 0);
    ASSERT_TRUE(waitFor([&] { return !boxesOf(server, title, first.id()).empty(); })) << "no box came up";
    StartedProgram second({QDV_HOST_TOOL, QDV_VST32_PLUGIN, "--chunk-in", half, "--window", "--idle",
                           std::to_string(2 * WaitMs), "--until", dir.file("quit")});
    ASSERT_GT(second.id(), 0);
    std::vector<int> dialogs;
    ASSERT_TRUE(waitFor([&] {
        dialogs = qdvtest::childrenNamed(second.id(), ZenityResponder_c::DefaultProgram);
        return !dialogs.empty();
    })) << "the second window showed nothing of what was kept for it";
    EXPECT_EQ(dialogs.size(), 1u) << "one box";
    const std::string shown = argumentsOf(dialogs.front());
    EXPECT_EQ(shown.find("preferences file"), std::string::npos) << "the second process showed the fact again:\n"
                                                                 << shown;
    EXPECT_EQ(boxesOf(server, title, first.id()).size(), 1u);
    std::ofstream(dir.file("quit")).flush();
    EXPECT_TRUE(waitFor([&] { return !first.running() && !second.running(); }));
}

} // namespace
