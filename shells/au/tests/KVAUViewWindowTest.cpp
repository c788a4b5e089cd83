// The unit's view in a real X window (under scripts/xvfb.sh): the host's
// window gets one child, the editor's window at the editor's size, whose
// pixels after the editor's idle passes are the editor's picture, and that
// picture is the product editor's stored first page for a fresh user with
// the factory kit; the window goes with the view. And qdv-auhost shows the
// view in its own window at that size, again and again, and a second view
// opened over the first leaves one editor window; a state it gave the unit
// before the view, which the unit refused, comes up with the view as a box
// of the real zenity, transient for the host's window.
#include "engine/tests/RexSeen.h"
#include "base/Preferences_c.h"
#include "base/RunLoop_c.h"
#include "base/ZenityResponder_c.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "shells/au/KVAUCocoaView_QDV.h"
#include "shells/au/KVAUEditor.h"
#include "shells/au/KVAUView.h"
#include "shells/au/tests/AUQDVTestUnit.h"
#include "tests/support/ChildPrograms.h"
#include "tests/support/PictureCompare.h"
#include "tools/auhost/StateFile.h"
#include "tools/auhost/tests/AuHostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using auqdvtest::OpenUnit;
using x11test::TestServer;

// The picture of a frame as the X server shows it (0x00RRGGBB).
std::vector<uint32_t> pictureOf(VSTGUI::CFrame& frame) {
    cairo_surface_t* picture = VSTGUI::renderFrame(frame);
    std::vector<uint32_t> pixels;
    if (picture == nullptr)
        return pixels;
    const auto* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < cairo_image_surface_get_height(picture); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(picture); ++x)
            pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu);
    cairo_surface_destroy(picture);
    return pixels;
}

// qdv-auhost playing a script to the unit, its views in the host's window;
// the script is written into dir.
auhosttest::ToolRun showInWindow(const std::string& script, const qdvtest::TempDir& dir) {
    dir.write("s.txt", script);
    return auhosttest::runTool(
        QDV_AUHOST_TOOL, auhosttest::quote(QDV_AU_BUNDLE) + " --window --script " + auhosttest::quote(dir.file("s.txt")),
        dir);
}

TEST(KVAUViewWindow, TheViewShowsTheEditorsFirstPageInTheHostsWindow) {
    TestServer server;
    QDV_NEED_DISPLAY(server);
    // Not a fresh machine without the REX library, whose message would
    // come over the window looked at.
    ASSERT_TRUE(enginetest::rexMessageSeen());
    ::setenv("QDV_RESOURCES", QDV_AU_RESOURCES, 1);
    // A host window that holds the whole editor, as a host sizes it to the
    // view's frame.
    const xcb_window_t host = server.topLevel(0, 0, 1200, 900);
    auqdvtest::setHostViewParent(host);
    {
        OpenUnit u;
        ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        KVAUCocoaViewFactory_QDV factory;
        AUView* view = factory.uiViewForAudioUnit(u.get(), AUSize{400, 300});
        KVAUEditor* editor = u.unit().GetAUEditor();
        ASSERT_NE(editor->getFrame(), nullptr);
        ERect* r = nullptr;
        ASSERT_TRUE(editor->getRect(&r));
        const int width = r->right - r->left, height = r->bottom - r->top;
        EXPECT_EQ(view->frame().width, width);
        EXPECT_EQ(view->frame().height, height);
        const auto children = server.children(host);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(server.size(children[0]), std::make_pair(width, height));
        EXPECT_EQ(u.unit().getParaVal(4497), 0) << "the first page";

        // The editor idles on the run loop, as the host pumps it.
        std::vector<uint32_t> got;
        EXPECT_TRUE(TestServer::eventually([&] {
            RunLoop_c::pump();
            return (got = server.pixels(children[0], width, height)) == pictureOf(*editor->getFrame());
        })) << "the window does not show the editor's picture";
        // The first page as the product editor's page references hold it.
        VSTGUI::CBitmap::Image_t firstPage;
        std::string why;
        ASSERT_TRUE(VSTGUI::loadPngFile(QDV_FIRST_PAGE_REFERENCE, firstPage, why)) << why;
        const qdvtest::PictureDifference difference = qdvtest::comparePictures(
            got.data(), width, height, firstPage.pixels.data(), firstPage.width, firstPage.height);
        EXPECT_TRUE(difference.matches()) << difference.describe();
        view->release();
        server.sync();
        EXPECT_TRUE(server.children(host).empty()) << "the window goes with the view";
    }
    auqdvtest::setHostViewParent(0);
    ::unsetenv("QDV_RESOURCES");
}

TEST(KVAUViewWindow, TheTestHostShowsTheViewInItsWindow) {
    TestServer server;
    QDV_NEED_DISPLAY(server);
    // Not a fresh machine without the REX library, whose message would
    // come over the window looked at.
    ASSERT_TRUE(enginetest::rexMessageSeen());
    qdvtest::TempDir dir;
    const auhosttest::ToolRun r = showInWindow("initialize\nview open\npump 60\nview close\nclose\n", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = auhosttest::lines(r.out);
    const std::string opened = auhosttest::answer(report, "view open");
    EXPECT_EQ(opened.rfind("class KVAUCocoaViewFactory_QDV \"Kelvara: QD V Editor\" version 0, ", 0), 0u) << opened;
    EXPECT_NE(opened.find(" in the window"), std::string::npos) << opened;
    // The host's window holds the editor's window, at the view's size.
    const std::string size = opened.substr(opened.rfind(", ") + 2, opened.find(" in the window") - opened.rfind(", ") - 2);
    EXPECT_NE(std::find(report.begin(), report.end(), "view windows: 1, " + size), report.end()) << r.out;
    EXPECT_EQ(auhosttest::answer(report, "view close"), "done");
}

// Views opened and closed one after another in the host's window, each
// with the editor whole (its pictures, its pages built anew at each open):
// each shows one window at the editor's size, and each close takes it away;
// the sanitizer builds see every cycle's memory.
TEST(KVAUViewWindow, ViewsOpenedAndClosedInTurnEachShowTheEditorOnce) {
    TestServer server;
    QDV_NEED_DISPLAY(server);
    // Not a fresh machine without the REX library, whose message would
    // come over the window looked at.
    ASSERT_TRUE(enginetest::rexMessageSeen());
    constexpr int Cycles = 10;
    std::string script = "initialize\n";
    for (int i = 0; i < Cycles; ++i)
        script += "view open\npump 0\nview close\n";
    script += "close\n";
    qdvtest::TempDir dir;
    const auhosttest::ToolRun r = showInWindow(script, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = auhosttest::lines(r.out);
    size_t at = 0;
    for (int i = 0; i < Cycles; ++i) {
        SCOPED_TRACE(i);
        size_t opened = at, closed = at;
        const std::string view = auhosttest::answer(report, "view open", at, &opened);
        ASSERT_NE(view.find(" in the window"), std::string::npos) << view;
        const std::string size = view.substr(view.rfind(", ") + 2, view.find(" in the window") - view.rfind(", ") - 2);
        EXPECT_EQ(size, "953 x 612");
        ASSERT_GT(report.size(), opened + 1);
        EXPECT_EQ(report[opened + 1], "view windows: 1, " + size);
        EXPECT_EQ(auhosttest::answer(report, "view close", opened, &closed), "done");
        at = closed + 1;
    }
    EXPECT_EQ(auhosttest::answer(report, "close", at), "0");
}

// A host that opens a second view of the unit while the first is open (the
// one editor moves into it, through its own close): the host's window holds
// one editor window, idle passes run on it, and after the views close a
// new one opens as before.
TEST(KVAUViewWindow, ASecondViewOverTheFirstLeavesOneEditorWindow) {
    TestServer server;
    QDV_NEED_DISPLAY(server);
    // Not a fresh machine without the REX library, whose message would
    // come over the window looked at.
    ASSERT_TRUE(enginetest::rexMessageSeen());
    qdvtest::TempDir dir;
    const auhosttest::ToolRun r = showInWindow(
        "initialize\nview open\nview open\npump 200\nview close\nview open\npump 50\nview close\nclose\n", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = auhosttest::lines(r.out);
    size_t at = 0;
    for (const char* step : {"first view", "second view", "view after the close"}) {
        SCOPED_TRACE(step);
        size_t opened = at;
        const std::string view = auhosttest::answer(report, "view open", at, &opened);
        ASSERT_NE(view.find("953 x 612 in the window"), std::string::npos) << view;
        ASSERT_GT(report.size(), opened + 1);
        EXPECT_EQ(report[opened + 1], "view windows: 1, 953 x 612");
        at = opened + 1;
    }
    EXPECT_EQ(auhosttest::answer(report, "close", at), "0");
}

// A host restoring a project gives the unit its state before it asks for
// the view: the state's chunk cut in half is refused (the host goes on),
// and the box that tells it comes up with the view, over the host's
// window.
TEST(KVAUViewWindow, AStateRefusedBeforeTheViewComesUpWithItInABox) {
    TestServer server;
    QDV_NEED_DISPLAY(server);
    QDV_NEED_PROGRAM(ZenityResponder_c::DefaultProgram);
    // Not a fresh machine without the REX library, whose message every
    // start would tell.
    ASSERT_TRUE(enginetest::rexMessageSeen());
    qdvtest::TempDir dir;
    {
        // The unit's state as a host saves it, its chunk cut in half.
        ::setenv("QDV_RESOURCES", QDV_AU_RESOURCES, 1);
        OpenUnit u;
        AUValue* saved = nullptr;
        ASSERT_EQ(u.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved), noErr);
        AURef<AUValue> state(saved);
        auto* dictionary = AUValueAs<AUDictionary>(state.get());
        const AUData* chunk = AUValueAs<AUData>(dictionary->get("vstdata"));
        ASSERT_NE(chunk, nullptr);
        const std::vector<uint8_t> half(chunk->bytes(), chunk->bytes() + chunk->size() / 2);
        dictionary->set("vstdata", AURef<AUData>(AUData::Create(half.data(), half.size())).get());
        const std::vector<uint8_t> bytes = auhost::writeState(*state);
        dir.write("half.austate", std::string(bytes.begin(), bytes.end()));
        ::unsetenv("QDV_RESOURCES");
    }
    dir.write("s.txt", "on-refusal go-on\nrestore-state " + dir.file("half.austate") +
                           "\ninitialize\nview open\npump 60000\n");
    qdvtest::StartedProgram host({QDV_AUHOST_TOOL, QDV_AU_BUNDLE, "--window", "--script", dir.file("s.txt")});
    ASSERT_GT(host.id(), 0);
    std::vector<xcb_window_t> boxes;
    for (int waited = 0; waited < 30000 && boxes.empty(); waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        boxes = server.shownNamedBy("Saved Sound Load Error", host.id(), qdvtest::parentOf);
    }
    ASSERT_EQ(boxes.size(), 1u) << "no box came up";
    EXPECT_EQ(server.name(server.transientFor(boxes[0])), "qdv-auhost") << "the box goes with the host's window";
    EXPECT_EQ(qdvtest::childrenNamed(host.id(), ZenityResponder_c::DefaultProgram).size(), 1u) << "one box";
}

} // namespace
