// What the drum machine tells before its editor window opens, as the user
// sees it: boxes of the real zenity on an X display (scripts/xvfb.sh), over
// the windows of our hosts. A bank state cut in half, given by qdv-host
// before the editor opens, is refused, and its box comes up with the
// editor's window, transient for the host's window. The preferences file
// that cannot be written as the plug-ins start (its lock file unusable) is
// a fact of the machine: QDV and QDV 32 loaded into one process, or two
// qdv-host processes, show it once, not once for each.
#include "engine/tests/RexSeen.h"
#include "base/Preferences_c.h"
#include "base/ZenityResponder_c.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/ChildPrograms.h"
#include "tests/support/TempDir.h"
#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The bank state of an instance, cut in half.
    {
        qdvhost::PluginHost host;
        std::string error;
        ASSERT_TRUE(host.load(QDV_VST_PLUGIN, &error)) << error;
        host.start();
        const std::vector<uint8_t> bank = host.getChunk(false);
        ASSERT_GT(bank.size(), 1000u);
        std::ofstream(dir.file("half.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size() / 2));
    }
    StartedProgram host({QDV_HOST_TOOL, QDV_VST_PLUGIN, "--chunk-in", dir.file("half.bin"), "--window", "--idle",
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
// shows nothing more.
TEST_F(VstToldWindow, TwoProcessesShowAFactOfTheMachineOnce) {
    lockUnusable();
    const std::string title = "Could not save QDV preferences file!";
    StartedProgram first({QDV_HOST_TOOL, QDV_VST_PLUGIN, "--window", "--idle", std::to_string(2 * WaitMs), "--until",
                   dir.file("quit")});
    ASSERT_GT(first.id(), 0);
    ASSERT_TRUE(waitFor([&] { return !boxesOf(server, title, first.id()).empty(); })) << "no box came up";
    // The second, with its window up for a second and a half, is watched
    // throughout for a dialog of its own.
    StartedProgram second({QDV_HOST_TOOL, QDV_VST32_PLUGIN, "--window", "--idle", "1500"});
    ASSERT_GT(second.id(), 0);
    int dialogs = 0;
    EXPECT_TRUE(waitFor([&] {
        dialogs = std::max(dialogs, dialogsOf(second.id()));
        return !second.running();
    })) << "the second process did not end";
    EXPECT_EQ(dialogs, 0) << "the second process showed the fact again";
    EXPECT_EQ(boxesOf(server, title, first.id()).size(), 1u);
    std::ofstream(dir.file("quit")).flush();
    EXPECT_TRUE(waitFor([&] { return !first.running(); }));
}

} // namespace
