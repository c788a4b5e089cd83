// The gallery editor in a real X window trading files with other programs
// over XDND, through a small XDND source and target of our own
// (qdv-xdnd-peer): two WAV files and a text file dropped onto the drop area
// arrive as one list of their three paths in order, with the URIs that name
// no file of this host left out, and the area is marked while the drag is
// over it; a drag that carries no file is refused and never reaches the
// views; the groove dragged out of the drag source reaches the target as
// the URI of a temporary MIDI file of the groove; an editor closed in the
// middle of that drag leaves the target and leaves no window, no grab and
// no descriptor behind, also over a hundred cycles.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "Source/Synth/tests/plugin/GrooveEngine.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "base/ScriptedResponder_c.h"
#include "editor/CDragSource.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/x11/UriList.h"
#include "platform/gui/x11/X11WindowResponder.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "platform/gui/x11/tests/XdndPeerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace plugintest;
using x11test::TestServer;
using x11test::openDescriptors;
using x11test::windowHandle;

using x11test::Peer;

// A mono 16-bit WAV file of a few samples.
std::string wavBytes() {
    auto word = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    const uint32_t frames = 8;
    std::string s = "RIFF";
    word(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    word(s, 16, 4);
    word(s, 1, 2);
    word(s, 1, 2);
    word(s, 44100, 4);
    word(s, 88200, 4);
    word(s, 2, 2);
    word(s, 16, 2);
    s += "data";
    word(s, frames * 2, 4);
    s.append(frames * 2, '\0');
    return s;
}

class ToneDragDrop : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1); }
    void SetUp() override {
        engine.dispatcher(effOpen, 0, 0, nullptr, 0.0f);
        editor = new ToneEditor(&engine);  // the engine owns it
        ERect* r = nullptr;
        editor->getRect(&r);
        width = r->right - r->left;
        height = r->bottom - r->top;
    }
    void TearDown() override {
        editor->close();
        if (server.connected())
            server.moveTo(server.root(), FarCorner, FarCorner);
    }
    static constexpr int FarCorner = 4000;
    // Idles the editor until the condition holds (ten seconds at most: the
    // other program answers in its own time).
    bool idleUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 2000; ++i) {
            editor->idle();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    xcb_window_t openInHost() {
        host = server.topLevel(0, 0, width, height);
        if (!editor->open(windowHandle(host)))
            return 0;
        editor->idle();
        const auto kids = server.children(host);
        return kids.size() == 1 ? kids[0] : 0;
    }
    // The middle of a rectangle of the window, as "X" and "Y" of the screen
    // (the host window sits at the screen's corner).
    static std::vector<std::string> middle(const VSTGUI::CRect& r) {
        return {std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)};
    }
    void loadGroove() {
        using namespace miditest;
        Track drums;
        drums.on(0, 9, 36, 100).off(480, 9, 36).on(480, 9, 42, 80).off(480, 9, 42).end();
        dir.write("groove.mid", asText(midiFile(0, 960, {drums})));
        engine.getGroovePlayer().setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
        engine.setGrooveFile(dir.file("groove.mid").c_str());
        ASSERT_GT(engine.getGroovePlayer().getEventCount(), 0);
    }
    void buttonAt(xcb_window_t w, const VSTGUI::CRect& r, uint8_t type) {
        server.moveTo(w, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        xcb_test_fake_input(server.connection(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        server.sync();
    }

    qdvtest::TempDir dir;
    GrooveEngine engine{&quietHost};
    ToneEditor* editor = nullptr;
    TestServer server;
    xcb_window_t host = 0;
    int width = 0, height = 0;
};

TEST_F(ToneDragDrop, TwoWavFilesAndATextFileDroppedArriveAsOneListInOrder) {
    QDV_NEED_DISPLAY(server);
    const xcb_window_t window = openInHost();
    ASSERT_NE(window, 0u);
    dir.write("kick one.wav", wavBytes());
    dir.write("snare\xc3\xa9.wav", wavBytes());
    dir.write("notes.txt", "a text");
    const std::vector<std::string> files = {dir.file("kick one.wav"), dir.file("snare\xc3\xa9.wav"),
                                            dir.file("notes.txt")};
    std::vector<std::string> args = {"--wait", "source"};
    for (const std::string& at : middle(ToneEditor::DropRect))
        args.push_back(at);
    args.insert(args.end(), {VSTGUI::fileUriOfPath(files[0]), "http://example.org/loop.wav",
                             "file://otherhost" + files[1], VSTGUI::fileUriOfPath(files[1]),
                             "file:///bad%zzname.wav", VSTGUI::fileUriOfPath(files[2])});
    Peer source(args);
    FileDropArea* area = editor->getDropArea();
    ASSERT_NE(area, nullptr);
    // The area is marked once the source hears that the drop would be taken.
    ASSERT_TRUE(idleUntil([&] { return source.saidLine("status 1") || source.status() >= 0; })) << source.said();
    EXPECT_TRUE(source.saidLine("target 0x")) << source.said();
    EXPECT_TRUE(area->isMarked());
    source.go();
    ASSERT_TRUE(idleUntil([&] { return source.status() >= 0; })) << source.said();
    EXPECT_EQ(source.status(), 0) << source.said();
    EXPECT_TRUE(source.saidLine("finished 1")) << source.said();
    EXPECT_EQ(area->drops(), 1);
    EXPECT_EQ(area->dropped(), files);
    EXPECT_FALSE(area->isMarked());
    Kel::String_c sample;
    engine.getParaString(ToneControls_c::EntrySample, &sample);
    EXPECT_EQ(std::string(sample), files[0]);
}

TEST_F(ToneDragDrop, ADragLeavingTheAreaTakesItsMarkAway) {
    QDV_NEED_DISPLAY(server);
    ASSERT_NE(openInHost(), 0u);
    dir.write("kick.wav", wavBytes());
    std::vector<std::string> args = {"--leave", "--wait", "source"};
    for (const std::string& at : middle(ToneEditor::DropRect))
        args.push_back(at);
    args.push_back(VSTGUI::fileUriOfPath(dir.file("kick.wav")));
    Peer source(args);
    FileDropArea* area = editor->getDropArea();
    ASSERT_TRUE(idleUntil([&] { return source.saidLine("status 1") || source.status() >= 0; })) << source.said();
    EXPECT_TRUE(area->isMarked());
    source.go();
    ASSERT_TRUE(idleUntil([&] { return source.status() >= 0 && !area->isMarked(); }))
        << source.said();
    EXPECT_EQ(area->drops(), 0);
}

// Nothing but URIs that name no file of this host: every answer refuses,
// and the views hear of no drag at all.
TEST_F(ToneDragDrop, ADragWithoutAFileIsRefusedAndNeverReachesTheViews) {
    QDV_NEED_DISPLAY(server);
    ASSERT_NE(openInHost(), 0u);
    std::vector<std::string> args = {"source"};
    for (const std::string& at : middle(ToneEditor::DropRect))
        args.push_back(at);
    args.insert(args.end(), {"http://example.org/a.wav", "file://otherhost/b.wav", "file:///bad%zz.wav"});
    Peer source(args);
    FileDropArea* area = editor->getDropArea();
    bool marked = false;
    ASSERT_TRUE(idleUntil([&] {
        marked = marked || area->isMarked();
        return source.status() >= 0;
    })) << source.said();
    EXPECT_EQ(source.status(), 1) << source.said();
    EXPECT_FALSE(source.saidLine("status 1")) << source.said();
    EXPECT_FALSE(marked);
    EXPECT_EQ(area->drops(), 0);
}

TEST_F(ToneDragDrop, TheGrooveDraggedOutReachesTheTargetAsATemporaryMidiFile) {
    QDV_NEED_DISPLAY(server);
    loadGroove();
    const xcb_window_t window = openInHost();
    ASSERT_NE(window, 0u);
    ASSERT_NE(editor->getGrooveSource(), nullptr);
    EXPECT_EQ(VSTGUI::X11WindowResponder::instance().openWindows(), 1);
    Peer target({"target", std::to_string(width + 20), "20", "120", "120"});
    ASSERT_TRUE(idleUntil([&] { return target.readyWindow() != 0 || target.status() >= 0; })) << target.said();
    const xcb_window_t drop = target.readyWindow();

    buttonAt(window, ToneEditor::GrooveRect, XCB_BUTTON_PRESS);
    editor->idle();
    server.moveTo(drop, 60, 60);
    ASSERT_TRUE(idleUntil([&] { return target.saidLine("position") || target.status() >= 0; })) << target.said();
    EXPECT_TRUE(target.saidLine("enter"));
    buttonAt(drop, VSTGUI::CRect(50, 50, 70, 70), XCB_BUTTON_RELEASE);
    ASSERT_TRUE(idleUntil([&] { return target.status() >= 0; })) << target.said();
    EXPECT_EQ(target.status(), 0) << target.said();

    // "drop file:///...midiXXXXXX.mid\r\n": one URI naming a file that
    // reads back as the groove.
    const std::string& said = target.said();
    const size_t at = said.find("drop ");
    ASSERT_NE(at, std::string::npos) << said;
    std::string uri = said.substr(at + 5);
    uri = uri.substr(0, uri.find('\n'));
    ASSERT_GE(uri.size(), 4u);
    EXPECT_EQ(uri.substr(uri.size() - 4), "\\r\\n") << uri;
    uri.resize(uri.size() - 4);
    std::string path;
    ASSERT_TRUE(VSTGUI::filePathOfUri(uri, path)) << uri;
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(name.rfind("midi", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(CDragSource::NameTemplate).size()) << name;
    MIDIPlayer_c reader;
    reader.getParaSetPtr(nullptr, 1);
    reader.setParaCharPtr(0, MIDIPlayer_c::pFilename, path.c_str());
    ASSERT_EQ(reader.getEventCount(), engine.getGroovePlayer().getEventCount());
    for (int i = 0; i < reader.getEventCount(); ++i) {
        const MIDIEvent_c& a = reader.getEvents().events[i];
        const MIDIEvent_c& b = engine.getGroovePlayer().getEvents().events[i];
        EXPECT_EQ(std::tie(a.time, a.status, a.channel, a.data1, a.data2),
                  std::tie(b.time, b.status, b.channel, b.data1, b.data2));
    }
    ::unlink(path.c_str());
}

TEST_F(ToneDragDrop, AnEditorClosedMidDragLeavesTheTargetAndNothingBehind) {
    QDV_NEED_DISPLAY(server);
    loadGroove();
    ASSERT_NE(openInHost(), 0u);
    editor->close();
    server.sync();
    Peer target({"target", std::to_string(width + 20), "20", "120", "120"});
    const int descriptors = openDescriptors();
    ASSERT_TRUE(TestServer::eventually([&] { return target.readyWindow() != 0 || target.status() >= 0; }))
        << target.said();
    const xcb_window_t drop = target.readyWindow();

    const xcb_window_t window = openInHost();
    ASSERT_NE(window, 0u);
    buttonAt(window, ToneEditor::GrooveRect, XCB_BUTTON_PRESS);
    editor->idle();
    server.moveTo(drop, 60, 60);
    ASSERT_TRUE(idleUntil([&] { return target.saidLine("position") || target.status() >= 0; })) << target.said();
    editor->close();
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(VSTGUI::X11WindowResponder::instance().openWindows(), 0);
    // The target hears the drag leave; the pointer is nobody's.
    ASSERT_TRUE(TestServer::eventually([&] { return target.status() >= 0; })) << target.said();
    EXPECT_EQ(target.status(), 3) << target.said();
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
        server.connection(),
        xcb_grab_pointer(server.connection(), 0, server.root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    xcb_ungrab_pointer(server.connection(), XCB_CURRENT_TIME);
    buttonAt(server.root(), VSTGUI::CRect(width + 70, 70, width + 71, 71), XCB_BUTTON_RELEASE);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(ToneDragDrop, TheWindowResponderStaysWhileAnyWindowIsOpen) {
    QDV_NEED_DISPLAY(server);
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    auto& windows = VSTGUI::X11WindowResponder::instance();
    ASSERT_NE(openInHost(), 0u);
    EXPECT_EQ(&Responder_c::current(), &windows);
    GrooveEngine second{&quietHost};
    second.dispatcher(effOpen, 0, 0, nullptr, 0.0f);
    auto* other = new ToneEditor(&second);  // the engine owns it
    ASSERT_TRUE(other->open(windowHandle(server.topLevel(0, 0, width, height))));
    EXPECT_EQ(windows.openWindows(), 2);
    editor->close();
    EXPECT_EQ(&Responder_c::current(), &windows);
    // A drag from a view of no open window goes on to the replaced
    // responder.
    DragRequest_t elsewhere;
    elsewhere.view = &script;
    elsewhere.path = "/tmp/x.mid";
    script.answerDrag(true);
    EXPECT_TRUE(Responder_c::current().startDrag(elsewhere));
    EXPECT_EQ(script.drags().size(), 1u);
    other->close();
    EXPECT_EQ(windows.openWindows(), 0);
    EXPECT_EQ(&Responder_c::current(), &script);
}

// A hundred cycles, every tenth closed while the groove is dragged out.
TEST_F(ToneDragDrop, AHundredCyclesSomeClosedMidDragLeaveNothingBehind) {
    QDV_NEED_DISPLAY(server);
    loadGroove();
    ASSERT_NE(openInHost(), 0u);
    editor->close();
    server.sync();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(editor->open(windowHandle(host))) << i;
        editor->idle();
        if (i % 10 == 4) {
            const auto kids = server.children(host);
            ASSERT_EQ(kids.size(), 1u);
            buttonAt(kids[0], ToneEditor::GrooveRect, XCB_BUTTON_PRESS);
            editor->idle();
            server.moveTo(server.root(), width + 40, 40);
            editor->idle();
        }
        editor->close();
        if (i % 10 == 4)
            buttonAt(server.root(), VSTGUI::CRect(width + 40, 40, width + 41, 41), XCB_BUTTON_RELEASE);
    }
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(VSTGUI::X11WindowResponder::instance().openWindows(), 0);
}

} // namespace
