// Boxes and panels as the real zenity shows them on an X display. Whatever
// their text, a box fits a screen of 1280 x 720 pixels, so that its button
// is on it: a name or path of hundreds of characters without a blank, a
// typed name of 5,000 characters after "Pad file name too long:", Chinese
// characters without a blank, a text of words and a text of many lines.
// zenity wraps its text at blanks only: without break points such a box is
// wider than any screen, and at about 4 KB it is not drawn at all. A folder
// chosen in its panel whose name is not UTF-8 (zenity answers "(null)") or
// holds a line break is refused, and the user told; a plain one is taken.
#include "base/FileDialog_c.h"
#include "base/ZenityResponder_c.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/ChildPrograms.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The smallest screen a box is to fit.
constexpr int ScreenWidth = 1280, ScreenHeight = 720;

std::string repeated(const std::string& piece, size_t count) {
    std::string out;
    for (size_t k = 0; k < count; ++k)
        out += piece;
    return out;
}

TEST(ZenityBoxWindow, EveryBoxFitsASmallScreenWithItsButtonOnIt) {
    x11test::TestServer server;
    QDV_NEED_DISPLAY(server);
    QDV_NEED_PROGRAM(ZenityResponder_c::DefaultProgram);
    const struct {
        const char* title;
        std::string text;
    } cases[] = {
        {"A name of 230 characters", "Kit file name too long:\n" + std::string(230, 'k') + ".QD_V_Kit"},
        {"A typed name of 5000 characters", "Pad file name too long:\n" + std::string(5000, 'p')},
        {"A path without blanks", "/" + repeated("Folder_of_samples_number_7/", 40) + "kick.wav is cut short."},
        {"Chinese characters", repeated("\xE9\xBC\x93\xE7\xBB\x84", 400)},
        {"A text of words", repeated("The sample file could not be read. ", 120)},
        {"Many lines", repeated("line kept as it stands\n", 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ZenityResponder_c zenity;
        MessageBox_t box;
        box.heading = c.title;
        box.text = c.text;
        box.buttons = {"OK"};
        zenity.startMessage(box, ZenityResponder_c::Place_t(std::getenv("DISPLAY")));
        // Shown within ten seconds, and at its size once two looks a tenth
        // of a second apart agree.
        std::vector<xcb_window_t> shown;
        std::pair<int, int> size{0, 0}, before{-1, -1};
        for (int k = 0; k < 100 && (shown.size() != 1 || size != before || size.first == 0); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shown = server.shownNamed(c.title);
            before = size;
            size = shown.size() == 1 ? server.size(shown[0]) : std::pair<int, int>{0, 0};
        }
        ASSERT_EQ(shown.size(), 1u) << "the box was not shown";
        EXPECT_LE(size.first, ScreenWidth) << "wider than the screen";
        EXPECT_LE(size.second, ScreenHeight) << "taller than the screen";
        EXPECT_GT(size.first, 100);
        EXPECT_GT(size.second, 60);
        // The display is larger than the screen the box is to fit: it
        // shows the box whole, its button with it.
        const auto [x, y] = server.placeOnScreen(shown[0]);
        const auto [rootWidth, rootHeight] = server.size(server.root());
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + size.first, rootWidth);
        EXPECT_LE(y + size.second, rootHeight);
    }
}

// The user chooses a folder as zenity's folder panel opens it: Return.
TEST(ZenityPanelWindow, AFolderWhoseNameZenityCannotHandOverIsRefusedAndTold) {
    x11test::TestServer server;
    QDV_NEED_DISPLAY(server);
    QDV_NEED_PROGRAM(ZenityResponder_c::DefaultProgram);
    // Records what is told; the panels are zenity's own.
    struct Telling : ZenityResponder_c {
        std::vector<MessageBox_t> told;
        int showMessage(const MessageBox_t& box) override {
            told.push_back(box);
            return 0;
        }
    } zenity;
    zenity.setDisplay(std::getenv("DISPLAY"));
    ScopedResponder_c use(zenity);
    qdvtest::TempDir dir;
    const std::string title = "Add new Samples path";
    const struct {
        std::string folder;
        bool taken;
        std::string told;  // the message's text
    } cases[] = {
        {"Plain Drums", true, ""},
        {"Latin \xe9", false,
         std::string(FileDialog_c::NotHandedOverText) + "(null)" + FileDialog_c::NotHandedOverAdvice},
        {"two\nlines", false,
         FileDialog_c::LineBreakText + dir.file("two\\x0Alines") + FileDialog_c::LineBreakAdvice},
    };
    int engineStandIn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        zenity.told.clear();
        const std::string folder = dir.file(c.folder);
        std::filesystem::create_directory(folder);
        FileDialog_c dialog(reinterpret_cast<Synth*>(&engineStandIn));
        dialog.title = title.c_str();
        dialog.mode = FileDialog_c::ChooseFolder;
        dialog.setPath(Tool::Disk::Path_c(folder));
        // The user: Return over the panel once it is up, again while it
        // stays up (keys before its field takes them are lost).
        std::atomic<bool> answered{false};
        bool shown = false;
        std::thread user([&] {
            for (int look = 0; look < 300 && !answered; ++look) {
                const std::vector<xcb_window_t> panels = server.shownNamed(title);
                if (!panels.empty()) {
                    shown = true;
                    server.moveTo(panels[0], 60, 60);
                    server.key(XK_Return);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const Tool::Disk::Path_c chosen = dialog.run();
        answered = true;
        user.join();
        ASSERT_TRUE(shown) << "the panel never came up";
        if (c.taken) {
            EXPECT_EQ(chosen, Tool::Disk::Path_c(folder));
            EXPECT_TRUE(zenity.told.empty());
        } else {
            EXPECT_TRUE(chosen.empty());
            ASSERT_EQ(zenity.told.size(), 1u);
            EXPECT_EQ(zenity.told[0].heading, title);
            EXPECT_EQ(zenity.told[0].text, c.told);
        }
    }
}

} // namespace
