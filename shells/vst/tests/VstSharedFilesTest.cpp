// The machine-wide files as the deliverables use them, through their setup
// pages in X windows as a user clicks and types there: QDV-VST.so and
// QDV-VST32.so loaded into one process (one host with QDV on one track and
// QDV 32 on another), and the two in two qdv-host processes. A sample
// folder added in one ("MoreHits"), one removed in the other ("Bells") and
// one renamed ("Others" to "Misc", in one process typed while the other
// window removes "Bells"), EQUAL POWER PAN unticked in one and KNOB MODE
// switched in the other: "Samples.cfg" and the preferences' block of
// settings hold every change after both are gone, in either order, and
// each instance's list shows the file's list meanwhile, its switches the
// file's settings (a window left open shows those the other changed).
#include "Source/Synth/SysGlo_c.h"
#include "base/Preferences_c.h"
#include "engine/UserSamplePath_c.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/ChildPrograms.h"
#include "tests/support/TempDir.h"
#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

using qdvhost::WindowAction;
using qdvhost::WindowClick;

// Places of the editor's window (953 x 612): the page selector's tenth
// cell shows the setup page, whose frame sits at 73, 24 of the window.
constexpr WindowClick SetupPageButton{547, 10};
// The setup page's ADD button (17, 384), the switches EQUAL POWER PAN and
// KNOB MODE (120, 279 and 315; 12 pixels a side).
constexpr WindowClick AddFolderButton{108, 413};
constexpr WindowClick PanLawSwitch{199, 309};
constexpr WindowClick KnobModeSwitch{199, 345};
// The two switches' pictures in the window: 12 pixels a side from their
// places on the page (120, 279 and 120, 315).
constexpr int SwitchSide = 12, SwitchLeft = 193, PanLawTop = 303, KnobModeTop = 339;
// The folder list (10, 400): row i 13 pixels high from y 1; its name edit
// from x 4 to 75, its remove icon 9 pixels wide ending 5 left of the row's
// end (the row 372 wide from x 71).
WindowClick removeIcon(int row) { return {516, 432 + 13 * row}; }
WindowClick nameEdit(int row) { return {122, 430 + 13 * row}; }

// The defaults a first start writes: "Others" first, "Bells" tenth.
constexpr int OthersRow = 0, BellsRow = 9;
// How long a test waits for what a plug-in does at its idles.
constexpr int WaitMs = 60000;

WindowAction click(WindowClick at) {
    WindowAction action;
    action.click = at;
    return action;
}
// The keys of a text; Return after it unless the typing is left open.
std::vector<WindowAction> typed(const std::string& text, bool enter = true) {
    std::vector<WindowAction> keys;
    for (char c : text) {
        WindowAction key;
        key.isKey = true;
        EXPECT_TRUE(qdvhost::parseWindowKey(std::string(1, c), key.key)) << c;
        keys.push_back(key);
    }
    if (enter) {
        WindowAction end;
        end.isKey = true;
        EXPECT_TRUE(qdvhost::parseWindowKey("Return", end.key));
        keys.push_back(end);
    }
    return keys;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folders of a folder list file.
std::vector<UserSamplePath_c> foldersOf(const std::string& path) {
    const std::string text = readAll(path);
    return UserSamplePath_c::readList(text.data(), text.size(), Vandrel_c::MaxSamplesConfigLine);
}
bool holds(const std::vector<UserSamplePath_c>& folders, const char* name) {
    for (const UserSamplePath_c& f : folders)
        if (f.name == name)
            return true;
    return false;
}

// One machine: its own preferences and data folders, a folder to add, and
// zenity's stand-in (qdv-dialog-standin by that name first in PATH), whose
// file panel answers the folder.
struct Machine {
    qdvtest::TempDir dir;
    std::string config = dir.file("config"), data = dir.file("data"), bin = dir.file("bin");
    std::string moreHits = dir.file("Samples/MoreHits");
    std::string prefsFile = config + "/Kelvara/com.kelvara.qdv.prefs";
    std::string samplesConfig = data + "/Kelvara/QD V Groove Harvest/Samples.cfg";

    Machine() {
        for (const std::string& folder : {config, data, bin, moreHits})
            std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(QDV_DIALOG_STANDIN, bin + "/zenity");
        dir.write("panel.txt", "exit 0\n" + moreHits + "\n");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("QDV_STANDIN_SCRIPT", dir.file("panel.txt").c_str(), 1);
        const char* path = std::getenv("PATH");
        if (path == nullptr || std::string(path).rfind(bin, 0) != 0)
            setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        // No report of the missing REX library: its box would be the
        // window's one panel when the folder panel is asked for.
        EXPECT_TRUE(Preferences_c(prefsFile).setInteger("QDV REX Error Suppress", 100));
        // Not a fresh machine: settings an earlier session stored, which
        // every instance reads when it opens.
        SysGlo_c part("QDV");
        ParaSet_c* set = nullptr;
        part.getParaSetPtr(&set, 1);
        std::vector<int> block(static_cast<size_t>(set->getChunkSize(0) + 3) / 4);
        const int size = set->getChunk(block.data(), 0);
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        std::string text;
        for (int i = 0; i < size; ++i) {
            static const char* digits = "0123456789ABCDEF";
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 15];
        }
        EXPECT_TRUE(Preferences_c(prefsFile).setText("QDVSysGlo", text));
    }

    // Two settings of the stored block ("QDVSysGlo"), -1 each when none is
    // stored.
    struct Settings {
        int panMode = -1;
        int knobMovement = -1;
    };
    Settings settings() const {
        Settings read;
        std::string text;
        if (!Preferences_c(prefsFile).getText("QDVSysGlo", &text))
            return read;
        std::vector<unsigned char> bytes(text.size() / 2);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
        SysGlo_c part("QDV");
        ParaSet_c* set = nullptr;
        part.getParaSetPtr(&set, 1);
        if (set == nullptr || set->setChunk(bytes.data(), int(bytes.size()), 0) <= 0)
            return read;
        read.panMode = set->getParaVal(0, SysGlo_c::pPanMode);
        read.knobMovement = set->getParaVal(0, SysGlo_c::pKnobMovement);
        return read;
    }
};

// A plug-in loaded and started as a host does, its editor shown in a
// window for one session of clicks and keys at a time.
struct Plugin {
    qdvhost::PluginHost host;
    explicit Plugin(const char* file) {
        std::string error;
        EXPECT_TRUE(host.load(file, &error)) << error;
        host.start();
    }
    // The engine behind the plug-in's record: what its setup list shows,
    // and the settings its switches show.
    Vandrel_c& engine() { return *static_cast<Vandrel_c*>(static_cast<AudioEffect*>(host.effect()->object)); }
    const std::vector<UserSamplePath_c>& folders() { return engine().getUserSampleFolders(); }
    Machine::Settings shown() {
        SysGlo_c& settings = engine().getSysGlo();
        return {settings.getParaVal(0, SysGlo_c::pPanMode), settings.getParaVal(0, SysGlo_c::pKnobMovement)};
    }
    void session(std::vector<WindowAction> actions, std::function<bool()> until = {}) {
        qdvhost::WindowSession s;
        s.actions.push_back(click(SetupPageButton));
        s.actions.insert(s.actions.end(), actions.begin(), actions.end());
        s.idleMs = until ? WaitMs : 0;
        s.until = until;
        std::ostringstream report;
        std::string why;
        qdvhost::EditorWindow window;
        EXPECT_TRUE(window.run(host, s, report, &why)) << why << "\n" << report.str();
    }
};

// The test holds a connection to the display for its whole run: an X
// server that resets when its last client goes (Xvfb as xvfb-run starts
// it) would otherwise reset between the windows the test shows, and drop
// the connection a host is making meanwhile.
class VstSharedFiles : public testing::Test {
protected:
    void SetUp() override { QDV_NEED_DISPLAY(display); }

    x11test::TestServer display;
};

// QDV and QDV 32 in one process, each changing the files from its own
// copy, quit in either order.
TEST_F(VstSharedFiles, TheTwoPlugInsOfOneProcessKeepEachOthersChanges) {
    for (const bool qdvQuitsFirst : {true, false}) {
        SCOPED_TRACE(qdvQuitsFirst ? "QDV quits first" : "QDV 32 quits first");
        Machine machine;
        auto qdv = std::make_unique<Plugin>(QDV_VST_PLUGIN);
        auto qdv32 = std::make_unique<Plugin>(QDV_VST32_PLUGIN);
        ASSERT_TRUE(holds(foldersOf(machine.samplesConfig), "Bells"));
        const size_t defaults = foldersOf(machine.samplesConfig).size();

        // EQUAL POWER PAN unticked and ADD in QDV: the panel's folder is in
        // the file at once.
        const Machine::Settings before = machine.settings();
        qdv->session({click(PanLawSwitch), click(AddFolderButton)},
                     [&] { return holds(foldersOf(machine.samplesConfig), "MoreHits"); });
        ASSERT_TRUE(holds(foldersOf(machine.samplesConfig), "MoreHits"));
        // "Others" renamed "Misc" in QDV, the name typed while the user
        // goes to QDV 32's window and clicks KNOB MODE and the remove icon
        // of "Bells" there: QDV's window, left open, shows the switch QDV
        // 32 changed, but its list, left alone while a name is typed, still
        // shows "Bells" when the window closes and the name is taken. The
        // rename is made to the file's list, not to that copy.
        std::vector<WindowAction> rename = {click(nameEdit(OthersRow))};
        const std::vector<WindowAction> keys = typed("Misc", false);
        rename.insert(rename.end(), keys.begin(), keys.end());
        bool elsewhere = false;
        qdv->session(rename, [&] {
            if (!elsewhere)
                qdv32->session({click(KnobModeSwitch), click(removeIcon(BellsRow))});
            elsewhere = true;
            return qdv->shown().knobMovement == machine.settings().knobMovement;
        });

        const std::vector<UserSamplePath_c> file = foldersOf(machine.samplesConfig);
        EXPECT_TRUE(holds(file, "MoreHits"));
        EXPECT_FALSE(holds(file, "Bells"));
        EXPECT_TRUE(holds(file, "Misc"));
        EXPECT_EQ(file.size(), defaults);
        // Each instance's list is the file's once its window looked, and
        // so are its switches.
        qdv32->session({});
        EXPECT_EQ(qdv->folders(), file);
        EXPECT_EQ(qdv32->folders(), file);
        const Machine::Settings both = machine.settings();
        EXPECT_EQ(both.panMode, 0) << "EQUAL POWER PAN unticked in QDV";
        EXPECT_NE(both.knobMovement, before.knobMovement) << "KNOB MODE switched in QDV 32";
        for (Plugin* p : {qdv.get(), qdv32.get()}) {
            SCOPED_TRACE(p == qdv.get() ? "QDV's switches" : "QDV 32's switches");
            EXPECT_EQ(p->shown().panMode, both.panMode);
            EXPECT_EQ(p->shown().knobMovement, both.knobMovement);
        }

        if (qdvQuitsFirst)
            qdv.reset();
        qdv32.reset();
        qdv.reset();
        EXPECT_EQ(foldersOf(machine.samplesConfig), file) << readAll(machine.samplesConfig);
        const Machine::Settings after = machine.settings();
        EXPECT_EQ(after.panMode, both.panMode);
        EXPECT_EQ(after.knobMovement, both.knobMovement);
    }
}

// qdv-host with a plug-in in a window of its own: it opens, clicks and
// types once `after` exists, and closes once `until` exists (at once after
// the actions when none is given).
pid_t startHost(const char* plugin, const std::vector<WindowClick>& clicks, const std::vector<std::string>& keys,
                const std::string& after, const std::string& until, const std::string& shot) {
    std::vector<std::string> args = {QDV_HOST_TOOL, plugin, "--window", "--idle", std::to_string(10 * WaitMs),
                                     "--shot", shot, "--after", after, "--click",
                                     std::to_string(SetupPageButton.x) + "," + std::to_string(SetupPageButton.y)};
    for (const WindowClick& c : clicks) {
        args.push_back("--click");
        args.push_back(std::to_string(c.x) + "," + std::to_string(c.y));
    }
    for (const std::string& k : keys) {
        args.push_back("--key");
        args.push_back(k);
    }
    // Without a file to wait for, the window closes after the actions.
    args.insert(args.end(), {"--until", until.empty() ? after : until});
    // Its report is not wanted; its messages are.
    return qdvtest::spawnWithoutOutput(std::move(args));
}

// True once `done` holds, within the wait.
template <class Done>
bool waitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int exitOf(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The top-level windows qdv-host shows on the display (each shows one once
// its plug-in has opened and started), seen through the test's connection.
// `look` is given each of them.
int hostWindows(const x11test::TestServer& display,
                const std::function<void(xcb_connection_t*, xcb_window_t)>& look = {}) {
    xcb_connection_t* c = display.connection();
    const xcb_window_t root = display.root();
    int count = 0;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* windows = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                c, xcb_get_property(c, 0, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
            if (name != nullptr && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                               size_t(xcb_get_property_value_length(name))) == "qdv-host") {
                ++count;
                if (look)
                    look(c, windows[i]);
            }
            std::free(name);
        }
        std::free(tree);
    }
    return count;
}

// Every qdv-host window shown draws something at the square of the
// switches (black where a window that covered it went and it has not
// drawn again yet).
bool hostWindowsDrawn(const x11test::TestServer& display) {
    bool drawn = true;
    hostWindows(display, [&](xcb_connection_t* c, xcb_window_t w) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, SwitchLeft, PanLawTop, SwitchSide,
                          uint16_t(KnobModeTop + SwitchSide - PanLawTop), ~0u),
            nullptr);
        bool any = false;
        if (image != nullptr) {
            const uint8_t* data = xcb_get_image_data(image);
            for (int k = 0; k < xcb_get_image_data_length(image); ++k)
                any = any || data[k] != 0;
        }
        std::free(image);
        drawn = drawn && any;
    });
    return drawn;
}

// The pixels of a square of a window's shot.
std::vector<uint32_t> square(const VSTGUI::CBitmap::Image_t& shot, int left, int top, int side) {
    std::vector<uint32_t> out;
    for (int y = top; y < top + side && y < shot.height; ++y)
        for (int x = left; x < left + side && x < shot.width; ++x)
            out.push_back(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    return out;
}

// The same in two processes, both open before either changes anything
// (each holding its own copy): the first makes its changes, then the
// second makes its own and quits, then the first quits; each order of the
// plug-ins. The first's window, open all the while, shows the switches as
// the second left them.
TEST_F(VstSharedFiles, TwoProcessesKeepEachOthersChanges) {
    const int othersShown = hostWindows(display);
    for (const bool qdvFirst : {true, false}) {
        SCOPED_TRACE(qdvFirst ? "QDV changes first, quits last" : "QDV 32 changes first, quits last");
        Machine machine;
        const char* first = qdvFirst ? QDV_VST_PLUGIN : QDV_VST32_PLUGIN;
        const char* second = qdvFirst ? QDV_VST32_PLUGIN : QDV_VST_PLUGIN;
        const std::string goFirst = machine.dir.file("first"), goSecond = machine.dir.file("second"),
                          quit = machine.dir.file("quit");
        // The first: EQUAL POWER PAN and ADD, then its window stays up. The
        // second: KNOB MODE, "Bells" removed, "Others" renamed; it quits.
        const std::string firstShot = machine.dir.file("first.png"), secondShot = machine.dir.file("second.png");
        const pid_t one = startHost(first, {PanLawSwitch, AddFolderButton}, {}, goFirst, quit, firstShot);
        const pid_t two = startHost(second, {KnobModeSwitch, removeIcon(BellsRow), nameEdit(OthersRow)},
                                    {"M", "i", "s", "c", "Return"}, goSecond, "", secondShot);
        ASSERT_GT(one, 0);
        ASSERT_GT(two, 0);
        const auto end = [&] {
            for (const std::string& file : {goFirst, goSecond, quit})
                std::ofstream(file).flush();
            exitOf(one);
            exitOf(two);
        };
        if (!waitFor([&] { return hostWindows(display) == othersShown + 2; })) {
            end();
            FAIL() << "the two instances did not both open";
        }
        const int knobBefore = machine.settings().knobMovement;
        EXPECT_NE(knobBefore, -1) << "an instance opening stores the settings it finds";
        std::ofstream(goFirst).flush();
        if (!waitFor([&] { return holds(foldersOf(machine.samplesConfig), "MoreHits"); }) ||
            !waitFor([&] { return machine.settings().panMode == 0; })) {
            end();
            FAIL() << "the first instance's folder and setting never reached the files";
        }
        std::ofstream(goSecond).flush();
        EXPECT_EQ(exitOf(two), 0);
        // The first's window drawn again where the second's covered it.
        EXPECT_TRUE(waitFor([&] { return hostWindowsDrawn(display); }));
        std::ofstream(quit).flush();
        EXPECT_EQ(exitOf(one), 0);

        const std::vector<UserSamplePath_c> file = foldersOf(machine.samplesConfig);
        EXPECT_TRUE(holds(file, "MoreHits")) << readAll(machine.samplesConfig);
        EXPECT_FALSE(holds(file, "Bells")) << readAll(machine.samplesConfig);
        EXPECT_TRUE(holds(file, "Misc")) << readAll(machine.samplesConfig);
        EXPECT_FALSE(holds(file, "Others")) << readAll(machine.samplesConfig);
        const Machine::Settings after = machine.settings();
        EXPECT_EQ(after.panMode, 0);
        EXPECT_NE(after.knobMovement, knobBefore);

        // Both windows' last pictures show the same switches.
        VSTGUI::CBitmap::Image_t shots[2];
        std::string why;
        ASSERT_TRUE(VSTGUI::loadPngFile(firstShot, shots[0], why)) << why;
        ASSERT_TRUE(VSTGUI::loadPngFile(secondShot, shots[1], why)) << why;
        for (const auto& [name, top] : {std::pair{"EQUAL POWER PAN", PanLawTop}, std::pair{"KNOB MODE", KnobModeTop}})
            EXPECT_EQ(square(shots[0], SwitchLeft, top, SwitchSide), square(shots[1], SwitchLeft, top, SwitchSide))
                << name << " differs between the two windows";
    }
}

// EQUAL POWER PAN unticked in qdv-host's window while the preferences'
// lock cannot be used (a folder in the lock file's place): the file keeps
// its settings, and the failure is told in zenity's box, naming the file
// and why. Made unusable before the start (the start's own stores fail
// first, and the box comes up with the window), and after the window
// opened (the click's store is the first to fail).
TEST_F(VstSharedFiles, ASettingThatCannotBeStoredIsToldInTheWindow) {
    for (const bool beforeTheStart : {true, false}) {
        SCOPED_TRACE(beforeTheStart ? "lock unusable before the start" : "lock unusable once the window is up");
        Machine machine;
        const std::string log = machine.dir.file("zenity.log"), go = machine.dir.file("go");
        setenv("QDV_STANDIN_LOG", log.c_str(), 1);
        const int othersShown = hostWindows(display);
        ASSERT_GE(othersShown, 0);
        const int panBefore = machine.settings().panMode;
        ASSERT_EQ(panBefore, 1) << "equal power";
        const std::string lock = machine.prefsFile + ".lock";
        std::filesystem::remove(lock);
        if (beforeTheStart)
            std::filesystem::create_directory(lock);
        const pid_t host = startHost(QDV_VST_PLUGIN, {PanLawSwitch}, {}, go, "", machine.dir.file("shot.png"));
        ASSERT_GT(host, 0);
        if (!waitFor([&] { return hostWindows(display) == othersShown + 1; })) {
            std::ofstream(go).flush();
            exitOf(host);
            FAIL() << "the instance did not open";
        }
        // The lock file the start made goes; a folder takes its place.
        std::error_code made;
        if (!beforeTheStart && (!std::filesystem::remove(lock, made) || !std::filesystem::create_directory(lock, made)))
            ADD_FAILURE() << "the lock file could not be made unusable: " << made.message();
        std::ofstream(go).flush();
        EXPECT_EQ(exitOf(host), 0);
        unsetenv("QDV_STANDIN_LOG");
        std::filesystem::remove(lock);

        EXPECT_EQ(machine.settings().panMode, panBefore) << "the file changed";
        const std::string shown = readAll(log);
        for (const std::string& part : {std::string("Could not save QDV preferences file!"), machine.prefsFile,
                                        "Its lock file " + lock + " cannot be used: Is a directory.",
                                        std::string("Changed settings apply until QDV is closed, but are not kept.")})
            EXPECT_NE(shown.find(part), std::string::npos) << part << "\nnot in zenity's arguments:\n" << shown;
    }
}

} // namespace
