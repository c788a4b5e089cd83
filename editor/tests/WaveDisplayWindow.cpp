// The test window of the waveform controls in a real X window, with the
// plug-in's own pictures: after the first idle the window shows exactly
// the headless picture of the same frame (the pad's display, the loop's
// display and the slice selector); a click on a slice plays it and its
// release stops it; a boundary dragged with the pointer moves in the
// engine's slice list; a hundred opens and closes, some while a boundary
// is being dragged, leave no window or descriptor behind.
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/x11/X11Frame.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace wavetest;
using x11test::TestServer;
using x11test::openDescriptors;
using x11test::windowHandle;

constexpr int kRate = 44100;

// Button 1 held down or let go where the pointer stands.
void button(TestServer& server, bool down) {
    xcb_test_fake_input(server.connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    server.sync();
}

class WaveWindow : public testing::Test {
protected:
    // The plug-in's pictures, and frames in windows of the X server.
    static void SetUpTestSuite() {
        setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
        VSTGUI::installX11WindowLayer();
    }
    void SetUp() override {
        const std::string pad = dir.file("pad.wav");
        sampletest::writeWav(pad, kRate / 2, 1, kRate, sampletest::sine100);
        rig.loadPad(0, pad);
        rig.loadLoop(writeLoop(dir.file("loop.wav"), kRate, 2756));
        rig.cutLoop(16);
        rig.engine->takeUpdates();
    }
    void TearDown() override {
        rig.editor->close();
        // The pointer goes to the screen's far corner, where no test puts a
        // window, so the next window test starts with no pointer inside.
        if (server.connected())
            server.moveTo(server.root(), FarCorner, FarCorner);
    }
    static constexpr int FarCorner = 4000;

    int width() {
        ERect* r = nullptr;
        return rig.editor->getRect(&r) ? r->right - r->left : 0;
    }
    int height() {
        ERect* r = nullptr;
        return rig.editor->getRect(&r) ? r->bottom - r->top : 0;
    }
    xcb_window_t child(xcb_window_t host) {
        const auto kids = server.children(host);
        return kids.size() == 1 ? kids[0] : 0;
    }
    // A point of the selector's handle strip at one of its pixels.
    CPoint strip(int pixel) const {
        const CRect r = rig.editor->selector->getViewSize();
        return CPoint(r.left + pixel, r.bottom - 2);
    }

    qdvtest::TempDir dir;
    WaveRig rig;
    TestServer server;
};

TEST_F(WaveWindow, TheWindowShowsTheHeadlessPictureAndTheSelectorAnswersThePointer) {
    QDV_NEED_DISPLAY(server);
    const int w = width(), h = height();
    ASSERT_GT(w, 0);
    ASSERT_TRUE(rig.editor->open(nullptr));
    cairo_surface_t* headless = VSTGUI::renderFrame(*rig.editor->getFrame());
    ASSERT_NE(headless, nullptr);
    const std::vector<uint32_t> want = pixelsOf(headless);
    cairo_surface_destroy(headless);
    rig.editor->close();

    const xcb_window_t host = server.topLevel(0, 0, w, h);
    ASSERT_TRUE(rig.editor->open(windowHandle(host)));
    const xcb_window_t window = child(host);
    ASSERT_NE(window, 0u);
    rig.editor->idle();
    EXPECT_TRUE(TestServer::eventually([&] { return server.pixels(window, w, h) == want; }))
        << "the window's pixels after the first idle are the headless picture";

    // A click on slice 6 plays it; the release stops it.
    CSliceSelector* s = rig.editor->selector;
    const CRect r = s->getViewSize();
    server.click(window, r.left + s->getSliceMidPos(6), r.top + 5);
    std::vector<SpyEngine::Click> clicks;
    EXPECT_TRUE(TestServer::eventually([&] {
        rig.editor->idle();
        for (const auto& c : rig.engine->takeClicks())
            clicks.push_back(c);
        return clicks.size() >= 2;
    }));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].slice, 6);
    EXPECT_GT(clicks[0].velocity, 100);
    EXPECT_EQ(clicks[1].velocity, 0);

    // Slice 9's start dragged to the left stops at slice 8's start and
    // two pixels' worth of frames.
    const int perPixel = s->getFramesPerPixel();
    const CPoint handle = strip(s->getFirstPixel(9));
    server.moveTo(window, handle.x, handle.y);
    button(server, true);
    server.moveTo(window, handle.x - 150, handle.y);
    button(server, false);
    EXPECT_TRUE(TestServer::eventually([&] {
        rig.editor->idle();
        InstanceScope held(rig.engine.get());
        return rig.slice(9).start == rig.slice(8).start + 2 * perPixel && s->getDragSlice() < 0;
    }));
    EXPECT_FALSE(rig.engine->takeUpdates().empty());
    rig.editor->close();
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
}

TEST_F(WaveWindow, AHundredOpenIdleCloseCyclesSomeDuringABoundaryDragLeaveNothingBehind) {
    QDV_NEED_DISPLAY(server);
    const xcb_window_t host = server.topLevel(0, 0, width(), height());
    ASSERT_TRUE(rig.editor->open(windowHandle(host)));  // the first open loads what stays loaded
    rig.editor->idle();
    rig.editor->close();
    server.sync();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(rig.editor->open(windowHandle(host)));
        rig.editor->idle();
        if (i % 5 == 0) {
            // The window closes with a boundary held by the pointer.
            const xcb_window_t window = child(host);
            CSliceSelector* s = rig.editor->selector;
            const CPoint handle = strip(s->getFirstPixel(4 + i % 10));
            server.moveTo(window, handle.x, handle.y);
            button(server, true);
            server.moveTo(window, handle.x + 12, handle.y);
            EXPECT_TRUE(TestServer::eventually([&] {
                rig.editor->idle();
                return s->getDragSlice() > 0;
            })) << "cycle " << i;
            rig.editor->close();
            button(server, false);
            continue;
        }
        rig.editor->close();
    }
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
    InstanceScope held(rig.engine.get());
    ASSERT_EQ(rig.sliceCount(), 16);
    for (int i = 0; i + 1 < 16; ++i)
        EXPECT_LT(rig.slice(i).end, rig.slice(i + 1).start) << i;
}

} // namespace
