// The test plug-in's editor window as qdv-host --window shows it: with its
// bitmap folder copied beside it, a child window at picture 1's size that a
// click on the label changes and that is gone after close; copied without
// the folder, or without a display, the editor does not open (exit 4) and
// says why.
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/tests/X11TestServer.h"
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

TEST(ToneWindowHost, WithoutItsBitmapsOrADisplayTheEditorDoesNotOpen) {
    qdvtest::TempDir dir;
    const std::string bare = install(dir, false);
    const ToolRun noPictures = run(dir, "'" + bare + "' --window --seconds 0.05", "env -u QDV_RESOURCES");
    EXPECT_EQ(noPictures.exitCode, 4);
    EXPECT_NE(noPictures.err.find("bmp00001.png"), std::string::npos) << noPictures.err;

    const std::string plugin = install(dir, true);
    const ToolRun noDisplay = run(dir, "'" + plugin + "' --window --seconds 0.05", "env -u DISPLAY -u QDV_RESOURCES");
    EXPECT_EQ(noDisplay.exitCode, 4);
    EXPECT_NE(noDisplay.err.find("no X display"), std::string::npos) << noDisplay.err;
}

} // namespace
