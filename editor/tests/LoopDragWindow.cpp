// The product editor in a real X window: loop 0's drag source on its loop
// page dragged onto an XDND target of another program (qdv-xdnd-peer)
// delivers the URI of a temporary MIDI file that reads back as loop 0's
// slice pattern, event for event.
#include "editor/CDragSource.h"
#include "editor/InstanceScope.h"
#include "editor/VandrelEditor_c.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"
#include "engine/tests/EngineRig.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/x11/UriList.h"
#include "platform/gui/x11/X11Frame.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "platform/gui/x11/tests/XdndPeerProcess.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

namespace {

using namespace VSTGUI;
using x11test::TestServer;
using x11test::windowHandle;

// LoopDrag0 is the edit index whose record must hold loop 0's CDragSource, LoopPage0 is the
// EditPage value set before the window opens, and FarCorner is where TearDown parks the pointer.
constexpr int LoopDrag0 = 5222, LoopPage0 = 3, FarCorner = 4000;

class LoopDragWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The overwrite flag of 1 makes the build's QDV_RESOURCE_FOLDER replace any value already
        // in the environment; it is set once, before any editor of the suite is made.
        setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
        installX11WindowLayer();
    }
    void TearDown() override {
        // A test skipped for want of a display made no editor.
        if (editor != nullptr)
            editor->close();
        // The pointer is moved onto the root at FarCorner so the next test, whose host window also
        // starts at 0,0, does not begin with the pointer over its window.
        if (server.connected())
            server.moveTo(server.root(), FarCorner, FarCorner);
    }
    // Idles the editor until the condition holds.
    bool idleUntil(const std::function<bool()>& condition) {
        // The editor's idle is the step repeated between checks of the condition; the result tells
        // whether the condition came true.
        return x11test::idleUntil([this] { editor->idle(); }, condition);
    }
    void button(xcb_window_t w, int x, int y, uint8_t type) {
        // The fake event carries no position (root XCB_NONE, 0,0), so button 1 is pressed or
        // released wherever the pointer is, which is why the move comes first.
        server.moveTo(w, x, y);
        xcb_test_fake_input(server.connection(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        server.sync();
    }

    qdvtest::TempDir dir;
    enginetest::EngineRig rig{VandrelLayoutVST, nullptr, false};
    // Stays null when the test is skipped before creating it, which TearDown relies on.
    VandrelEditor_c* editor = nullptr;
    TestServer server;
};

TEST_F(LoopDragWindow, LoopZerosSourceDeliversItsSlicePatternAsAMidiFile) {
    QDV_NEED_DISPLAY(server);
    Vandrel_c& engine = *rig.engine;
    editor = new VandrelEditor_c(&engine);  // the engine owns it
    engine.setVandrelEditor(editor);
    engine.open();
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(256);
    engine.resume();
    // The slice count is not assumed; the test only needs at least one event (asserted below) and
    // compares the file with whatever pattern the slicer made.
    const std::string loop =
        sampletest::writeHits(dir.file("loop.wav"), 88200, {0, 11025, 22050, 33075, 44100, 66150}, 44100);
    {
        // The load runs while this engine's InstanceScope is held; the scope ends at the brace,
        // before the pattern is read.
        InstanceScope held(&engine);
        engine.getSlicer(0).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, loop.c_str());
    }
    // A reference into the engine, read again after the drop, so the file is compared with the
    // engine's pattern as it then stands.
    const MIDIPlayer_c& pattern = engine.getLoopPlayer(0);
    ASSERT_GT(pattern.getEventCount(), 0);
    // Set before the editor opens, so the loop page's drag source exists and is attached when
    // looked up below.
    engine.setParaVal(VandrelId::EditPage, LoopPage0);

    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    const int width = r->right - r->left, height = r->bottom - r->top;
    const xcb_window_t host = server.topLevel(0, 0, width, height);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    editor->idle();
    // The editor opens one child window inside the host, and that child receives the fake press.
    const auto kids = server.children(host);
    ASSERT_EQ(kids.size(), 1u);
    const xcb_window_t window = kids[0];

    auto* source = dynamic_cast<CDragSource*>(editor->getEditRecord(LoopDrag0).control);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->isAttached());
    CRect place = source->getViewSize();
    CPoint corner = place.getTopLeft();
    source->localToFrame(corner);

    // The peer's window is placed at x = width + 20, past the host's right edge, so the drop lands
    // outside the editor.
    x11test::Peer target({"target", std::to_string(width + 20), "20", "120", "120"});
    // Ends when the peer reports its window or exits (status >= 0); a failure prints what the peer
    // said.
    ASSERT_TRUE(idleUntil([&] { return target.readyWindow() != 0 || target.status() >= 0; })) << target.said();
    const xcb_window_t drop = target.readyWindow();

    // Presses at the source's centre, e.g. a 40 x 20 source whose frame corner is 100,50 is
    // pressed at 120,60.
    button(window, int(corner.x) + int(place.width()) / 2, int(corner.y) + int(place.height()) / 2,
           XCB_BUTTON_PRESS);
    // One idle lets the editor act on the press before the pointer leaves its window.
    editor->idle();
    // With the button still down, moving over the peer's window should bring XDND enter, then
    // position messages.
    server.moveTo(drop, 60, 60);
    ASSERT_TRUE(idleUntil([&] { return target.saidLine("position") || target.status() >= 0; })) << target.said();
    EXPECT_TRUE(target.saidLine("enter"));
    button(drop, 60, 60, XCB_BUTTON_RELEASE);
    ASSERT_TRUE(idleUntil([&] { return target.status() >= 0; })) << target.said();
    EXPECT_EQ(target.status(), 0) << target.said();

    // "drop file:///...midiXXXXXX.mid\r\n": one URI of a file that reads
    // back as the pattern.
    const std::string& said = target.said();
    const size_t at = said.find("drop ");
    ASSERT_NE(at, std::string::npos) << said;
    std::string uri = said.substr(at + 5);
    uri = uri.substr(0, uri.find('\n'));
    ASSERT_GE(uri.size(), 4u);
    // Drops the four characters of the line end that, as the comment above shows, follow the URI;
    // the ASSERT_GE keeps resize from wrapping.
    uri.resize(uri.size() - 4);
    std::string path;
    ASSERT_TRUE(filePathOfUri(uri, path)) << uri;
    MIDIPlayer_c reader;
    reader.getParaSetPtr(nullptr, 1);
    reader.setParaCharPtr(0, MIDIPlayer_c::pFilename, path.c_str());
    // Equal counts first, so the index below stays inside both event arrays.
    ASSERT_EQ(reader.getEventCount(), pattern.getEventCount());
    for (int i = 0; i < reader.getEventCount(); ++i) {
        const MIDIEvent_c& a = reader.getEvents().events[i];
        const MIDIEvent_c& b = pattern.getEvents().events[i];
        // The five fields are compared as one tuple; a failure prints the event's index.
        EXPECT_EQ(std::tie(a.time, a.status, a.channel, a.data1, a.data2),
                  std::tie(b.time, b.status, b.channel, b.data1, b.data2))
            << i;
    }
    ::unlink(path.c_str());
}

} // namespace
