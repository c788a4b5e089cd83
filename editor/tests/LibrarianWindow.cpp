// The pad librarian's list in a real X window with the plug-in's own
// pictures (the pad librarian's page, the list rows and their buttons):
// after the first idle the window shows exactly the headless picture of
// the same frame; the pointer previews with button 2, loads with a double
// click, scrolls with the wheel and drags a row onto a drop target, which
// takes one drop; a hundred opens, scrolls and closes, some in the middle
// of a drag, leave no window or descriptor behind.
#include "editor/DropListener.h"
#include "editor/tests/LibrarianTestSupport.h"
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/x11/X11Frame.h"
#include "platform/gui/x11/tests/X11TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace editortest;
using x11test::TestServer;
using x11test::openDescriptors;
using x11test::windowHandle;
using Pad = Tool::Search::LibrarianPadItem_c;

// The art's ids: the pad librarian's page, then the row pictures.
constexpr int kPageId = 110;
constexpr int kRowId = 70, kSelectedRowId = 71, kButton1Id = 72, kButton2Id = 73, kButton3Id = 74,
              kSelectedButton1Id = 75, kSelectedButton2Id = 76, kSelectedButton3Id = 77;
constexpr int kWheelDown = 5;

class DropBox : public CView, public DropListener {
public:
    explicit DropBox(const CRect& r) : CView(r) {}
    void dragMoveListen(DragDropData&) override { ++moves; }
    void dragDropListen(DragDropData& data) override { drops.push_back(CPoint(data.x, data.y)); }
    CRect getObjectRect() override { return getViewSize(); }
    int moves = 0;
    std::vector<CPoint> drops;
};

// Builds the list at its place on the pad librarian's page and a drop
// target above it on every open, as the librarian page does.
class ListEditor : public TestEditor {
public:
    explicit ListEditor(Synth* engine) : TestEditor(engine, kPageId, -1, 50) {}
    bool open(void* window) override {
        if (!TestEditor::open(window))
            return false;
        GUI::LibrarianRowBitmaps_t b;
        b.background = loadBitmap(kRowId);
        b.selectedBackground = loadBitmap(kSelectedRowId);
        b.button1 = loadBitmap(kButton1Id);
        b.button2 = loadBitmap(kButton2Id);
        b.button3 = loadBitmap(kButton3Id);
        b.selectedButton1 = loadBitmap(kSelectedButton1Id);
        b.selectedButton2 = loadBitmap(kSelectedButton2Id);
        b.selectedButton3 = loadBitmap(kSelectedButton3Id);
        list = new GUI::PadLibrarianBrowser_c(11, 292, 395, 234, frame, nullptr, this, 5564);
        list->setRowBitmaps(b);
        list->setButtonsShown(true, true);
        getMainFrame()->addView(list);
        box = new DropBox(CRect(20, 60, 120, 120));
        getMainFrame()->addView(box);
        list->addDropTarget(box);
        list->setData(7, results, false);
        return true;
    }
    void close() override {
        list = nullptr;
        box = nullptr;
        TestEditor::close();
    }
    // A row's button (0: its name) in the window's coordinates.
    CPoint onRow(int row, int button) const { return LibrarianRig::onRow(list, row, button); }

    Tool::Search::Results_c<Pad> results = madeResults<Pad>(40, "Pad");
    GUI::PadLibrarianBrowser_c* list = nullptr;
    DropBox* box = nullptr;
};

class ListWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
        VSTGUI::installX11WindowLayer();
    }
    void SetUp() override {
        engine = std::make_unique<LibrarianEngine>();
        editor = new ListEditor(engine.get());  // the engine's
    }
    void TearDown() override {
        editor->close();
        if (server.connected())
            server.moveTo(server.root(), 4000, 4000);
        engine.reset();
    }
    ERect size() {
        ERect* r = nullptr;
        return editor->getRect(&r) ? *r : ERect{0, 0, 0, 0};
    }
    xcb_window_t child(xcb_window_t host) {
        const auto kids = server.children(host);
        return kids.size() == 1 ? kids[0] : 0;
    }
    void button(int number, bool down) {
        xcb_test_fake_input(server.connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(number),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        server.sync();
    }
    // Idles until the condition holds (a second at most).
    template <class F>
    bool until(F condition) {
        return TestServer::eventually([&] {
            editor->idle();
            return condition();
        });
    }

    std::unique_ptr<LibrarianEngine> engine;
    ListEditor* editor = nullptr;
    TestServer server;
};

TEST_F(ListWindow, TheWindowShowsTheHeadlessPictureAndTheListAnswersThePointer) {
    QDV_NEED_DISPLAY(server);
    const ERect r = size();
    const int w = r.right - r.left, h = r.bottom - r.top;
    ASSERT_GT(w, 0);
    ASSERT_TRUE(editor->open(nullptr));
    editor->list->select(2);
    cairo_surface_t* headless = VSTGUI::renderFrame(*editor->getFrame());
    ASSERT_NE(headless, nullptr);
    const std::vector<uint32_t> want = wavetest::pixelsOf(headless);
    cairo_surface_destroy(headless);
    editor->close();

    const xcb_window_t host = server.topLevel(0, 0, w, h);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    const xcb_window_t window = child(host);
    ASSERT_NE(window, 0u);
    editor->list->select(2);
    editor->idle();
    EXPECT_TRUE(TestServer::eventually([&] { return server.pixels(window, w, h) == want; }))
        << "the window's pixels after the first idle are the headless picture";

    // Button 2 of row 3 previews the pad.
    engine->events.clear();  // the list's start at slot 0 ended its preview
    CPoint at = editor->onRow(3, 2);
    server.click(window, at.x, at.y);
    EXPECT_TRUE(until([&] { return !engine->events.empty(); }));
    EXPECT_EQ(engine->events, (std::vector<SentEvent>{{"pad", 7, "Pad 03", GUI::LibrarianPreview, 1}}));

    // A double click on row 5's name loads it.
    engine->events.clear();
    at = editor->onRow(5, 0);
    server.click(window, at.x, at.y);
    server.click(window, at.x, at.y);
    EXPECT_TRUE(until([&] { return engine->events.size() >= 2; }));
    EXPECT_EQ(engine->events, (std::vector<SentEvent>{{"pad", 7, "", GUI::LibrarianExitPreview, 0},
                                                      {"pad", 7, "Pad 05", GUI::LibrarianLoad, 1}}));

    // One notch of the wheel: two lines.
    server.click(window, at.x, at.y, kWheelDown);
    EXPECT_TRUE(until([&] { return editor->list->getScrollOffset() == -26; }));

    // Row 4 (now at the top but two) dragged onto the target: one drop, in
    // the target's parent's coordinates.
    engine->events.clear();
    const CPoint row = editor->onRow(4, 0);
    const CRect target = editor->box->getViewSize();
    server.moveTo(window, row.x, row.y);
    button(1, true);
    server.moveTo(window, row.x, row.y + 100);
    server.moveTo(window, target.left + 30, target.top + 20);
    EXPECT_TRUE(until([&] { return editor->box->moves > 0; }));
    button(1, false);
    EXPECT_TRUE(until([&] { return !editor->box->drops.empty(); }));
    EXPECT_EQ(editor->box->drops, (std::vector<CPoint>{CPoint(target.left + 30, target.top + 20)}));
    EXPECT_EQ(editor->list->getLastSelected(), 4);
    editor->close();
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
}

TEST_F(ListWindow, AHundredOpenScrollCloseCyclesSomeDuringADragLeaveNothingBehind) {
    QDV_NEED_DISPLAY(server);
    const ERect r = size();
    const xcb_window_t host = server.topLevel(0, 0, r.right - r.left, r.bottom - r.top);
    ASSERT_TRUE(editor->open(windowHandle(host)));  // the first open loads what stays loaded
    editor->idle();
    editor->close();
    server.sync();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(editor->open(windowHandle(host)));
        const xcb_window_t window = child(host);
        editor->idle();
        const CPoint at = editor->onRow(1 + i % 5, 0);
        server.click(window, at.x, at.y, kWheelDown);
        if (i % 10 == 0) {
            // Closed with a row held by the pointer on its way out.
            EXPECT_TRUE(until([&] { return editor->list->getScrollOffset() < 0; })) << "cycle " << i;
            const CPoint row = editor->onRow(3, 0);
            const CRect target = editor->box->getViewSize();
            server.moveTo(window, row.x, row.y);
            button(1, true);
            server.moveTo(window, target.left + 10, target.top + 10);
            EXPECT_TRUE(until([&] { return editor->box->moves > 0; })) << "cycle " << i;
            editor->close();
            button(1, false);
            continue;
        }
        editor->idle();
        editor->close();
    }
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

} // namespace
