// The test instrument's editor in a real X window: picture 1 gives its size;
// after the first idle the window shows exactly the headless picture of the
// same frame; a click on the label steps the gain and the label follows; a
// click on the wave's menu pops it up and a choice in one of its sub-menus
// reaches the engine; a drag on the gallery's knob turns its setting and
// its picture; a bad window id opens nothing; a hundred opens and closes
// (some with the pop-up up) leave no windows or descriptors behind.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "editor/CLabelKx.h"
#include "editor/CMenuWithSub.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/x11/tests/X11TestServer.h"

#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>

namespace {

using namespace plugintest;
using x11test::TestServer;
using x11test::openDescriptors;
using x11test::windowHandle;

class ToneEditorWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1); }
    void SetUp() override {
        engine.open();
        editor = new ToneEditor(&engine);  // the engine owns it
    }
    void TearDown() override {
        editor->close();
        // The pointer goes to the screen's far corner, where no test puts a
        // window, so the next window test starts with no pointer inside.
        if (server.connected())
            server.moveTo(server.root(), FarCorner, FarCorner);
    }
    static constexpr int FarCorner = 4000;

    int width() {
        ERect* r = nullptr;
        return editor->getRect(&r) ? r->right - r->left : 0;
    }
    int height() {
        ERect* r = nullptr;
        return editor->getRect(&r) ? r->bottom - r->top : 0;
    }
    xcb_window_t child(xcb_window_t host) {
        const auto kids = server.children(host);
        return kids.size() == 1 ? kids[0] : 0;
    }

    ToneEngine engine{&quietHost};
    ToneEditor* editor = nullptr;
    TestServer server;
};

TEST_F(ToneEditorWindow, TheWindowShowsTheHeadlessPictureAndAClickReachesTheLabel) {
    QDV_NEED_DISPLAY(server);
    auto* picture = new VSTGUI::CBitmap(ToneEditor::BackgroundId);
    ASSERT_TRUE(picture->isLoaded());
    EXPECT_EQ(width(), picture->getWidth());
    EXPECT_EQ(height(), picture->getHeight());
    picture->forget();
    const int w = width(), h = height();

    // Headless first: the picture of the frame.
    ASSERT_TRUE(editor->open(nullptr));
    cairo_surface_t* headless = VSTGUI::renderFrame(*editor->getFrame());
    ASSERT_NE(headless, nullptr);
    std::vector<uint32_t> want;
    const auto* data = cairo_image_surface_get_data(headless);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            want.push_back(reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(headless))[x] &
                           0xFFFFFFu);
    cairo_surface_destroy(headless);
    editor->close();

    const xcb_window_t host = server.topLevel(0, 0, w, h);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    const xcb_window_t window = child(host);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(server.size(window), std::make_pair(w, h));
    editor->idle();
    EXPECT_TRUE(TestServer::eventually([&] { return server.pixels(window, w, h) == want; }))
        << "the window's pixels after the first idle are the headless picture";

    const float before = engine.getParameter(ToneEngine::EntryGain);
    server.click(window, ToneEditor::LabelRect.left + 10, ToneEditor::LabelRect.top + 8);
    EXPECT_TRUE(TestServer::eventually([&] {
        editor->idle();
        return engine.getParameter(ToneEngine::EntryGain) != before;
    }));
    EXPECT_NEAR(engine.getParameter(ToneEngine::EntryGain), std::min(1.0f, before + ToneEditor::GainStep), 0.01f);
    editor->idle();
    EXPECT_TRUE(TestServer::eventually([&] { return server.pixels(window, w, h) != want; }))
        << "the label shows the new gain";
    editor->close();
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
}

// The pop-up menus on the screen, the last opened last.
std::vector<xcb_window_t> popups(TestServer& server) {
    std::vector<xcb_window_t> found;
    for (xcb_window_t w : server.children(server.root()))
        if (server.name(w) == "QDV Menu")
            found.push_back(w);
    return found;
}

// Pop-up rows are 18 pixels high below a 1-pixel edge.
int rowMiddle(int row) { return 1 + 18 * row + 9; }

TEST_F(ToneEditorWindow, AClickOpensTheGroupedWaveMenuAndASubMenuChoiceReachesTheSetting) {
    QDV_NEED_DISPLAY(server);
    const xcb_window_t host = server.topLevel(0, 0, width(), height());
    ASSERT_TRUE(editor->open(windowHandle(host)));
    const xcb_window_t window = child(host);
    editor->idle();
    EXPECT_EQ(editor->getWaveLabel()->getDispText(), "Wave: Sine");
    CMenuWithSub* menu = editor->getWaveMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNbEntries(), 4);  // Sine, Triangle, then the Saw and Pulse sub-menus
    EXPECT_STREQ(menu->getEntry(3), "Pulse");

    const VSTGUI::CRect& at = ToneEditor::WaveMenuRect;
    server.click(window, at.left + 10, at.top + 8);
    ASSERT_TRUE(TestServer::eventually([&] {
        editor->idle();
        return popups(server).size() == 1;
    }));
    const xcb_window_t top = popups(server)[0];
    // The pointer over "Pulse" opens its sub-menu beside it.
    server.moveTo(top, 30, rowMiddle(3));
    ASSERT_TRUE(TestServer::eventually([&] {
        editor->idle();
        return popups(server).size() == 2;
    }));
    xcb_window_t sub = 0;
    for (xcb_window_t w : popups(server))
        if (w != top)
            sub = w;
    server.click(sub, 30, rowMiddle(1));  // "Wide"
    ASSERT_TRUE(TestServer::eventually([&] {
        editor->idle();
        return engine.getParaVal(ToneEngine::EntryWave) == ToneSettings_c::WavePulseWide;
    }));
    EXPECT_TRUE(TestServer::eventually([&] { return popups(server).empty(); }));
    editor->idle();
    EXPECT_EQ(editor->getWaveLabel()->getDispText(), "Wave: Pulse Wide");
    EXPECT_EQ(menu->getCurrentItem(), ToneSettings_c::WavePulseWide);
    editor->close();
}

TEST_F(ToneEditorWindow, ADragOnTheGallerysKnobTurnsItsSettingAndItsPicture) {
    QDV_NEED_DISPLAY(server);
    const int w = width(), h = height();
    const xcb_window_t host = server.topLevel(0, 0, w, h);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    const xcb_window_t window = child(host);
    editor->idle();
    const VSTGUI::CRect& knob = ToneEditor::KnobRect;
    auto knobPixels = [&] {
        const std::vector<uint32_t> all = server.pixels(window, w, h);
        std::vector<uint32_t> inside;
        for (int y = knob.top; y < knob.bottom; ++y)
            for (int x = knob.left; x < knob.right; ++x)
                inside.push_back(all.empty() ? 0 : all[size_t(y * w + x)]);
        return inside;
    };
    std::vector<uint32_t> before;
    ASSERT_TRUE(TestServer::eventually([&] {
        editor->idle();
        before = knobPixels();
        return engine.getParameterKx(ToneControls_c::EntryDrive) > 0.0f && !before.empty();
    }));
    const float drive = engine.getParameterKx(ToneControls_c::EntryDrive);

    // Pressed at the knob's right, dragged to straight above its centre.
    const int cx = (knob.left + knob.right) / 2, cy = (knob.top + knob.bottom) / 2;
    server.moveTo(window, knob.right - 2, cy);
    xcb_test_fake_input(server.connection(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    server.sync();
    for (int step = 1; step <= 4; ++step) {
        server.moveTo(window, knob.right - 2 - step * (knob.right - 2 - cx) / 4, cy - step * (cy - knob.top) / 4);
        editor->idle();
    }
    xcb_test_fake_input(server.connection(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    server.sync();
    EXPECT_TRUE(TestServer::eventually([&] {
        editor->idle();
        return std::fabs(engine.getParameterKx(ToneControls_c::EntryDrive) - 150.0f / 330.0f) < 0.02f;
    })) << "from " << drive << " to " << engine.getParameterKx(ToneControls_c::EntryDrive);
    EXPECT_TRUE(TestServer::eventually([&] {
        editor->idle();
        return knobPixels() != before;
    })) << "the knob shows its new value";
    editor->close();
}

TEST_F(ToneEditorWindow, AHundredOpenIdleCloseCyclesSomeClosedWithThePopUpShown) {
    QDV_NEED_DISPLAY(server);
    const xcb_window_t host = server.topLevel(0, 0, width(), height());
    ASSERT_TRUE(editor->open(windowHandle(host)));
    editor->idle();
    editor->close();
    server.sync();
    const int descriptors = openDescriptors();
    const VSTGUI::CRect& at = ToneEditor::WaveMenuRect;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(editor->open(windowHandle(host)));
        editor->idle();
        if (i % 5 == 0) {
            server.click(child(host), at.left + 10, at.top + 8);
            ASSERT_TRUE(TestServer::eventually([&] {
                editor->idle();
                return popups(server).size() == 1;
            }));
            if (i % 10 == 0) {
                server.moveTo(popups(server)[0], 30, rowMiddle(2));  // the Saw sub-menu up too
                TestServer::eventually([&] {
                    editor->idle();
                    return popups(server).size() == 2;
                });
            }
        }
        editor->close();
        server.sync();
        ASSERT_TRUE(TestServer::eventually([&] { return popups(server).empty(); })) << "cycle " << i;
    }
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(ToneEditorWindow, ABadWindowIdOpensNothing) {
    QDV_NEED_DISPLAY(server);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(editor->open(windowHandle(0x7FFFFF)));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST_F(ToneEditorWindow, AHundredOpenIdleCloseCyclesLeaveNothingBehind) {
    QDV_NEED_DISPLAY(server);
    const xcb_window_t host = server.topLevel(0, 0, width(), height());
    ASSERT_TRUE(editor->open(windowHandle(host)));  // the first open loads what stays loaded
    editor->idle();
    editor->close();
    server.sync();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(editor->open(windowHandle(host)));
        editor->idle();
        editor->close();
    }
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

} // namespace
