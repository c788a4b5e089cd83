// The test plug-in's editor window as qdv-host --window shows it: with its
// bitmap folder copied beside it, a child window at picture 1's size that a
// click on the label changes and that is gone after close; the size the
// host gets before open, after open and after close, with the folder and
// without it (the window then shows one line naming the folder); keys typed
// over the window reach the host unless a text is being edited; without a
// display the editor does not open (exit 4) and says why.
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "resources/BitmapTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPlugin = QDV_SYNTH_PLUGIN;
const std::string kTool = QDV_HOST_TOOL;
const std::string kResources = QDV_RESOURCE_FOLDER;

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

ToolRun run(const qdvtest::TempDir& dir, const std::string& arguments, const std::string& environment = "") {
    const std::string line = environment + " '" + kTool + "' " + arguments + " >'" + dir.file("out.txt") + "' 2>'" +
                             dir.file("err.txt") + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("out.txt"), dir.read("err.txt")};
}

// The plug-in copied into a folder of its own, with or without its bitmaps.
std::string install(const qdvtest::TempDir& dir, bool withResources) {
    const std::string folder = dir.file(withResources ? "with" : "without");
    if (fs::exists(folder + "/QDVSynthTest.so"))
        return folder + "/QDVSynthTest.so";
    fs::create_directories(folder);
    fs::copy_file(kPlugin, folder + "/QDVSynthTest.so");
    if (withResources)
        fs::copy(kResources, folder + "/QDV-resources", fs::copy_options::recursive);
    return folder + "/QDVSynthTest.so";
}

TEST(ToneWindowHost, TheEditorOpensAtPictureOnesSizeAndAClickOnTheLabelChangesIt) {
    x11test::TestServer server;
    QDV_NEED_DISPLAY(server);
    qdvtest::TempDir dir;
    const std::string plugin = install(dir, true);
    VSTGUI::CBitmap::Image_t picture;
    std::string why;
    ASSERT_TRUE(VSTGUI::loadPngFile(kResources + "/bmp00001.png", picture, why)) << why;
    const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);

    const ToolRun plain = run(dir, "'" + plugin + "' --window --seconds 0.05 --shot '" + dir.file("plain.png") + "'",
                          "env -u QDV_RESOURCES");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    for (const std::string& line : std::vector<std::string>{"editor: " + size, "editor open: 1", "editor windows: 1",
                                   "editor window: " + size, "editor windows after close: 0"})
        EXPECT_NE(plain.out.find(line + "\n"), std::string::npos) << line << "\n" << plain.out;

    const ToolRun clicked = run(dir, "'" + plugin + "' --window --seconds 0.05 --click 30,25 --shot '" +
                                     dir.file("clicked.png") + "'",
                            "env -u QDV_RESOURCES");
    ASSERT_EQ(clicked.exitCode, 0) << clicked.err;
    EXPECT_NE(clicked.out.find("click: 30,25 button 1\n"), std::string::npos);

    VSTGUI::CBitmap::Image_t before, after;
    ASSERT_TRUE(VSTGUI::loadPngFile(dir.file("plain.png"), before, why)) << why;
    ASSERT_TRUE(VSTGUI::loadPngFile(dir.file("clicked.png"), after, why)) << why;
    ASSERT_EQ(before.width, picture.width);
    ASSERT_EQ(after.height, picture.height);
    // Only the label changed: its text shows the new gain.
    int changed = 0, outside = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (before.pixels[size_t(y * before.width + x)] != after.pixels[size_t(y * before.width + x)]) {
                ++changed;
                outside += !(x >= 16 && x < 216 && y >= 16 && y < 40);
            }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

// The size a host gets through qdv-host, headless (--editor) and in a window
// (--window), with the bitmap folder beside the plug-in and without it:
// picture 1's size in the art's table (953 x 612) before open, after open
// and after close. Without the folder the window opens at that size and
// shows, on a plain background, one line; standard error names the folder.
TEST(ToneWindowHost, TheHostGetsTheTablesSizeWithOrWithoutTheBitmapFolder) {
    x11test::TestServer server;
    QDV_NEED_DISPLAY(server);
    const qdvres::BitmapRow* background = qdvres::findBitmap(1);
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->width, 953);
    ASSERT_EQ(background->height(), 612);
    const std::string size = std::to_string(background->width) + " x " + std::to_string(background->height());
    qdvtest::TempDir dir;
    struct Case {
        bool pictures;
        bool window;
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pictures ? "with" : "without") + " pictures, " + (c.window ? "window" : "headless"));
        const std::string plugin = install(dir, c.pictures);
        const std::string shot = dir.file("shot.png");
        const std::string mode = c.window ? "--window --idle 0 --shot '" + shot + "'" : "--editor";
        const ToolRun ran = run(dir, "'" + plugin + "' " + mode + " --seconds 0.05", "env -u QDV_RESOURCES");
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        std::vector<std::string> lines{"editor: " + size, "editor open: 1", "editor after open: " + size,
                                       "editor after close: " + size};
        if (c.window)
            lines.push_back("editor window: " + size);
        for (const std::string& line : lines)
            EXPECT_NE(ran.out.find(line + "\n"), std::string::npos) << line << "\n" << ran.out;
        if (c.pictures)
            continue;
        const std::string folder = fs::path(plugin).parent_path().string() + "/QDV-resources";
        EXPECT_NE(ran.err.find("bmp00001.png"), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("looked for in " + folder), std::string::npos) << ran.err;
        if (!c.window)
            continue;
        VSTGUI::CBitmap::Image_t seen;
        std::string why;
        ASSERT_TRUE(VSTGUI::loadPngFile(shot, seen, why)) << why;
        ASSERT_EQ(seen.width, background->width);
        // A plain background with one line of text near the top.
        const uint32_t plain = seen.pixels[0];
        int ink = 0, inkBelow = 0;
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x)
                if (seen.pixels[size_t(y * seen.width + x)] != plain)
                    (y < 40 ? ink : inkBelow) += 1;
        EXPECT_GT(ink, 200);
        EXPECT_EQ(inkBelow, 0);
    }
}

// Keys typed over the window after a click on the label reach the host's
// window (which offers them to the plug-in through effEditKeyDown; the
// engine has no use for Space); a click into the transpose field starts an
// edit that takes the keys until Return, after which they reach the host
// again; the field then shows the number typed. (Two runs of the host tool
// typing through the X server, each step followed by three idles at 25 Hz:
// about a second.)
TEST(ToneWindowHost, KeysReachTheHostUnlessATextIsEditedAndTheEditGetsItsKeys) {
    x11test::TestServer server;
    QDV_NEED_DISPLAY(server);
    qdvtest::TempDir dir;
    const std::string plugin = install(dir, true);
    const std::string field = std::to_string(int(ToneEditor::TransposeFieldRect.left) + 10) + "," +
                              std::to_string(int(ToneEditor::TransposeFieldRect.top) + 8);
    const std::string window = "'" + plugin + "' --window --idle 0 --seconds 0.05";
    const ToolRun typed = run(dir,
                              window + " --click 30,25 --key space --click " + field +
                                  " --key 7 --key Return --key space --shot '" + dir.file("typed.png") + "'",
                              "env -u QDV_RESOURCES");
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    const std::string hostSpace = "host key: space (plug-in used it: 0)";
    const std::vector<std::string> order{"click: 30,25 button 1", "key: space", hostSpace,
                                         "click: " + field + " button 1", "key: 7", "key: Return",
                                         "key: space", hostSpace};
    size_t at = 0;
    for (const std::string& line : order) {
        const size_t found = typed.out.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << typed.out;
        at = found + line.size();
    }
    EXPECT_EQ(typed.out.find("host key: 7"), std::string::npos) << typed.out;
    EXPECT_EQ(typed.out.find("host key: Return"), std::string::npos) << typed.out;

    // An edit ended without keys: besides the label the first run clicked,
    // only the field's pixels differ.
    const ToolRun plain =
        run(dir, window + " --click " + field + " --key Escape --shot '" + dir.file("plain.png") + "'",
            "env -u QDV_RESOURCES");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    VSTGUI::CBitmap::Image_t a, b;
    std::string why;
    ASSERT_TRUE(VSTGUI::loadPngFile(dir.file("typed.png"), a, why)) << why;
    ASSERT_TRUE(VSTGUI::loadPngFile(dir.file("plain.png"), b, why)) << why;
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int inField = 0, outside = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const VSTGUI::CPoint p(int(i) % a.width, int(i) / a.width);
        if (a.pixels[i] == b.pixels[i] || ToneEditor::LabelRect.pointInside(p))
            continue;
        (ToneEditor::TransposeFieldRect.pointInside(p) ? inField : outside) += 1;
    }
    EXPECT_GT(inField, 0);
    EXPECT_EQ(outside, 0);
}

TEST(ToneWindowHost, WithoutADisplayTheEditorDoesNotOpen) {
    qdvtest::TempDir dir;
    const std::string plugin = install(dir, true);
    const ToolRun noDisplay = run(dir, "'" + plugin + "' --window --seconds 0.05", "env -u DISPLAY -u QDV_RESOURCES");
    EXPECT_EQ(noDisplay.exitCode, 4);
    EXPECT_NE(noDisplay.err.find("no X display"), std::string::npos) << noDisplay.err;
}

} // namespace
