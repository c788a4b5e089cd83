// Boxes as the real zenity shows them on an X display: whatever their text,
// a box fits a screen of 1280 x 720 pixels, so that its button is on it. A
// name or path of hundreds of characters without a blank, a typed name of
// 5,000 characters after "Pad file name too long:", Chinese characters
// without a blank, a text of words and a text of many lines. zenity wraps
// its text at blanks only: without break points such a box is wider than
// any screen, and at about 4 KB it is not drawn at all.
#include "base/ZenityResponder_c.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/ChildPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

} // namespace
