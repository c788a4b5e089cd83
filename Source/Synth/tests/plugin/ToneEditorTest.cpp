// The test instrument's editor in a real X window: picture 1 gives its size;
// after the first idle the window shows exactly the headless picture of the
// same frame; a click on the label steps the gain and the label follows; a
// bad window id opens nothing; a hundred opens and closes leave no windows
// or descriptors behind.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/x11/tests/X11TestServer.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>

namespace {

using namespace plugintest;
using x11test::TestServer;

void* windowHandle(xcb_window_t w) { return reinterpret_cast<void*>(uintptr_t(w)); }

int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

class ToneEditorWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1); }
    void SetUp() override {
        engine.open();
        editor = new ToneEditor(&engine);  // the engine owns it
    }
    void TearDown() override { editor->close(); }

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
