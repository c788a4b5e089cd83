// The editor's window on an X server: a named child of the host's window at
// the frame's size whose pixels after the first idle are the frame's
// headless picture; clicks, the wheel and keys reach the views at the next
// idle; a click leaves the keyboard with the host unless it starts a text
// edit, which takes it until Return or Escape (its dead keys compose), and
// a window closed or hidden during the edit leaves it on a window that is
// there; pop-up menus stay up across idles and give their choice, or go on
// Escape and a press outside; a menu that opens over its field at the
// screen's bottom takes no choice from the click or double click that
// opened it, and a sub-menu with no room to the right opens to its
// parent's left; a bad window id or no display leaves nothing behind; open
// and close leave no windows or descriptors behind.
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/x11/X11Frame.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace VSTGUI;
using namespace guitest;
using x11test::TestServer;
using x11test::openDescriptors;
using x11test::windowHandle;

class X11Window : public testing::Test {
protected:
    void SetUp() override { installX11WindowLayer(); }
    // The next window test starts with the pointer in the screen's far
    // corner, where no test puts a window, and the keyboard following it.
    void TearDown() override {
        if (!server.connected())
            return;
        server.moveTo(server.root(), FarCorner, FarCorner);
        xcb_set_input_focus(server.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        server.sync();
    }
    static constexpr int FarCorner = 4000;

    // A frame of 300 x 200 in a fresh top-level window (at (40, 40) of the
    // screen unless told), with a section painted in bands and a label.
    CFrame* openFrame(int x = 40, int y = 40) {
        host = server.topLevel(x, y, 300, 200);
        auto* f = new CFrame(CRect(0, 0, 300, 200), windowHandle(host), nullptr);
        f->setBackgroundColor(CColor(30, 34, 40));
        for (int band = 0; band < 4; ++band) {
            auto* v = new ProbeView(CRect::at(CPoint(10 + band * 70, 120), 60, 60), &log);
            v->colour = CColor(uint8_t(60 * band), 200, uint8_t(250 - 60 * band));
            v->name = "band" + std::to_string(band);
            f->addView(v);
            bands.push_back(v);
        }
        auto* label = new CTextLabel(CRect(10, 10, 290, 40), "Snare 2: 12.5 dB");
        label->setBackColor(CColor(240, 240, 236));
        label->setFontColor(kBlackCColor);
        f->addView(label);
        return f;
    }
    xcb_window_t child() {
        const auto kids = server.children(host);
        return kids.size() == 1 ? kids[0] : 0;
    }
    // Idles until the condition holds (a second at most).
    template <class F>
    bool idleUntil(CFrame* f, F condition) {
        return TestServer::eventually([&] {
            f->processEvents();
            f->idle();
            return condition();
        });
    }

    TestServer server;
    xcb_window_t host = 0;
    std::vector<Logged> log;
    std::vector<ProbeView*> bands;
};

TEST_F(X11Window, AChildAtTheFramesSizeShowsTheHeadlessPictureAfterTheFirstIdle) {
    QDV_NEED_DISPLAY(server);
    CFrame* frame = openFrame();
    ASSERT_TRUE(frame->isValid());
    const xcb_window_t w = child();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(server.size(w), std::make_pair(300, 200));
    EXPECT_EQ(server.name(w), "QDV Editor");

    frame->idle();
    cairo_surface_t* picture = renderFrame(*frame);
    ASSERT_NE(picture, nullptr);
    const auto* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    std::vector<uint32_t> want;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            want.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu);
    cairo_surface_destroy(picture);
    std::vector<uint32_t> got;
    EXPECT_TRUE(TestServer::eventually([&] { return (got = server.pixels(w, 300, 200)) == want; }))
        << "the window's pixels differ from the headless picture";
    frame->forget();
    server.sync();
    EXPECT_TRUE(server.children(host).empty()) << "the window goes with the frame";
}

TEST_F(X11Window, ClicksWheelAndCrossingReachTheViewsAtTheNextIdle) {
    QDV_NEED_DISPLAY(server);
    CFrame* frame = openFrame();
    ASSERT_TRUE(frame->isValid());
    frame->idle();
    const xcb_window_t w = child();
    server.click(w, 85, 130);  // band 1 at (80, 120): local (5, 10)
    EXPECT_TRUE(log.empty()) << "nothing before the idle";
    ASSERT_TRUE(idleUntil(frame, [&] { return log.size() >= 3; }));
    std::vector<std::string> names;
    for (const Logged& l : log)
        names.push_back(l.what);
    EXPECT_EQ(names, (std::vector<std::string>{"band1:entered", "band1:down", "band1:up"}));
    EXPECT_EQ(log[1].where, CPoint(85, 130)) << "frame coordinates of the view's parent";
    EXPECT_EQ(log[1].buttons & kAnyMouseButton, kLButton);

    log.clear();
    server.click(w, 155, 150, 3);  // right button on band 2
    server.click(w, 155, 150, 4);  // the wheel up
    ASSERT_TRUE(idleUntil(frame, [&] { return log.size() >= 5; }));
    names.clear();
    for (const Logged& l : log)
        names.push_back(l.what);
    EXPECT_EQ(names,
              (std::vector<std::string>{"band1:exited", "band2:entered", "band2:down", "band2:up", "band2:wheel"}));
    EXPECT_EQ(log[2].buttons & kAnyMouseButton, kRButton);
    EXPECT_EQ(bands[2]->lastDistance, 1.0f);
    frame->forget();
}

// The host's top-level window has the keyboard and listens for keys, as a
// host's window does.
class X11Keyboard : public X11Window {
protected:
    void hostHasTheKeyboard() {
        const uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS};
        xcb_change_window_attributes(server.connection(), host, XCB_CW_EVENT_MASK, events);
        xcb_set_input_focus(server.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, host, XCB_CURRENT_TIME);
        server.sync();
    }
    xcb_window_t focus() {
        xcb_get_input_focus_reply_t* r =
            xcb_get_input_focus_reply(server.connection(), xcb_get_input_focus(server.connection()), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        std::free(r);
        return w;
    }
    // Each of `symbols` on a spare key of its own, so no Shift or keyboard
    // layout is needed to type it; the keys in the order of the symbols,
    // empty when the server's map has no room for them all.
    std::vector<xcb_keycode_t> mapSymbols(const std::vector<xcb_keysym_t>& symbols) {
        std::vector<xcb_keycode_t> keys = server.spareKeys(symbols.size());
        if (keys.size() != symbols.size())
            return {};
        for (size_t i = 0; i < keys.size(); ++i)
            server.mapKey(keys[i], symbols[i]);
        return keys;
    }
    void unmapKeys(const std::vector<xcb_keycode_t>& keys) {
        for (const xcb_keycode_t key : keys)
            server.mapKey(key, XCB_NO_SYMBOL);
    }
    // A text field of `frame` clicked into, the host holding the keyboard
    // before; null when the field did not start its edit.
    CTextEdit* editField(CFrame* frame, ProbeListener& listener) {
        auto* field = new CTextEdit(CRect(10, 60, 200, 84), &listener, 7, "Kit");
        frame->addView(field);
        frame->idle();
        hostHasTheKeyboard();
        server.click(child(), 50, 70);
        return idleUntil(frame, [&] { return field->isEditing(); }) ? field : nullptr;
    }
    // Key presses the host's window received since the last call.
    int hostKeys() {
        server.sync();
        int n = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(server.connection())) {
            if ((e->response_type & 0x7F) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(e)->event == host)
                ++n;
            std::free(e);
        }
        return n;
    }
};

TEST_F(X11Keyboard, AClickOnAViewThatIsNoTextLeavesTheKeysWithTheHost) {
    QDV_NEED_DISPLAY(server);
    CFrame* frame = openFrame();
    // A view that takes the frame's focus on a press, as own controls do,
    // and would take every key.
    ProbeView* eager = bands[0];
    eager->onPress = [&] { frame->setFocusView(eager); };
    frame->idle();
    hostHasTheKeyboard();
    hostKeys();
    server.click(child(), 30, 130);
    ASSERT_TRUE(idleUntil(frame, [&] { return frame->getFocusView() == eager; }));
    EXPECT_EQ(focus(), host) << "the click took the keyboard from the host";
    server.key(XK_space);
    server.key(XK_a);
    EXPECT_EQ(hostKeys(), 2) << "keys typed over the window reach the host";
    frame->processEvents();
    for (const Logged& l : log)
        EXPECT_NE(l.what, "band0:key");
    frame->forget();
    server.sync();
    EXPECT_EQ(focus(), host);
}

TEST_F(X11Keyboard, ATextFieldTakesTheKeyboardForItsEditAndGivesItBackAtReturnOrEscape) {
    QDV_NEED_DISPLAY(server);
    CFrame* frame = openFrame();
    ProbeListener listener;
    auto* field = new CTextEdit(CRect(10, 60, 200, 84), &listener, 7, "Kit");
    frame->addView(field);
    frame->idle();
    hostHasTheKeyboard();
    // Return commits "Kit" as "tom "; Escape then ends a second edit
    // keeping "tom ".
    for (const xcb_keysym_t end : {xcb_keysym_t(XK_Return), xcb_keysym_t(XK_Escape)}) {
        SCOPED_TRACE(end == XK_Return ? "Return" : "Escape");
        hostKeys();
        server.click(child(), 50, 70);
        ASSERT_TRUE(idleUntil(frame, [&] { return field->isEditing(); }));
        EXPECT_EQ(focus(), child()) << "the edit has the keyboard";
        for (xcb_keysym_t k : {xcb_keysym_t(XK_t), xcb_keysym_t(XK_o), xcb_keysym_t(XK_m), xcb_keysym_t(XK_space)})
            server.key(k);
        ASSERT_TRUE(idleUntil(frame, [&] { return field->getEditText() == "tom "; })) << field->getEditText();
        server.key(end);
        ASSERT_TRUE(idleUntil(frame, [&] { return !field->isEditing(); }));
        EXPECT_EQ(focus(), host) << "the edit gave the keyboard back";
        EXPECT_EQ(hostKeys(), 0) << "the edit's keys stayed with it";
        server.key(XK_space);
        EXPECT_EQ(hostKeys(), 1) << "after the edit keys reach the host again";
        EXPECT_STREQ(field->getText(), "tom ");
    }
    EXPECT_EQ(listener.reports.size(), 1u) << "Return committed once, Escape kept the text";
    frame->forget();
}

// Keys of any script type their characters into a text field as UTF-8:
// Latin-1 key symbols, the legacy sets' (the euro sign, Cyrillic, Greek) and
// Unicode key symbols (0x01000000 + code point) alike.
TEST_F(X11Keyboard, KeysOfAnyScriptTypeTheirCharacters) {
    QDV_NEED_DISPLAY(server);
    constexpr xcb_keysym_t UnicodeU = 0x1000443, UnicodeOmega = 0x10003A9;
    const xcb_keysym_t typed[] = {XK_A,         XK_EuroSign, XK_5, XK_space, XK_Cyrillic_ZHE,
                                  UnicodeU,     XK_Cyrillic_ka, XK_space, UnicodeOmega, XK_m,
                                  XK_e,         XK_g,        XK_a, XK_space, XK_eacute};
    const std::string expected = "A\xE2\x82\xAC" "5 \xD0\x96\xD1\x83\xD0\xBA \xCE\xA9mega \xC3\xA9";
    std::vector<xcb_keysym_t> symbols;
    for (const xcb_keysym_t k : typed)
        if (std::find(symbols.begin(), symbols.end(), k) == symbols.end())
            symbols.push_back(k);
    const std::vector<xcb_keycode_t> keys = mapSymbols(symbols);
    ASSERT_FALSE(keys.empty()) << "the server's keyboard map has no room for the test's keys";
    CFrame* frame = openFrame();
    ProbeListener listener;
    CTextEdit* field = editField(frame, listener);
    ASSERT_NE(field, nullptr);
    for (const xcb_keysym_t k : typed)
        server.pressKey(keys[size_t(std::find(symbols.begin(), symbols.end(), k) - symbols.begin())]);
    EXPECT_TRUE(idleUntil(frame, [&] { return field->getEditText() == expected; })) << field->getEditText();
    server.key(XK_Return);
    ASSERT_TRUE(idleUntil(frame, [&] { return !field->isEditing(); }));
    EXPECT_EQ(std::string(field->getText()), expected);
    frame->forget();
    unmapKeys(keys);
}

// Dead keys of the server's keyboard compose with the letter after them
// through the compose table (a table of the test's own, named by
// XCOMPOSEFILE as a user names theirs): dead_acute then e types "é", and
// dead_acute then q types nothing. Outside the edit the keys are the host's.
TEST_F(X11Keyboard, ADeadKeyAndALetterTypeTheCharacterTheyMake) {
    QDV_NEED_DISPLAY(server);
    qdvtest::TempDir folder;
    folder.write("Compose", "<dead_acute> <e> : \"\xC3\xA9\" eacute\n"
                            "<dead_grave> <a> : \"\xC3\xA0\" agrave\n");
    const qdvtest::ScopedEnv composeFile("XCOMPOSEFILE", folder.file("Compose").c_str());
    const std::vector<xcb_keysym_t> symbols = {XK_dead_acute, XK_dead_grave, XK_C, XK_a, XK_f, XK_e, XK_q, XK_space};
    const std::vector<xcb_keycode_t> keys = mapSymbols(symbols);
    ASSERT_FALSE(keys.empty()) << "the server's keyboard map has no room for the test's keys";
    auto keyOf = [&](xcb_keysym_t sym) {
        return keys[size_t(std::find(symbols.begin(), symbols.end(), sym) - symbols.begin())];
    };
    CFrame* frame = openFrame();
    ProbeListener listener;
    CTextEdit* field = editField(frame, listener);
    ASSERT_NE(field, nullptr);
    for (const xcb_keysym_t k : {XK_C, XK_a, XK_f, XK_dead_acute, XK_e, XK_space, XK_dead_acute, XK_q, XK_dead_grave,
                                 XK_a})
        server.pressKey(keyOf(k));
    const std::string expected = "Caf\xC3\xA9 \xC3\xA0";
    EXPECT_TRUE(idleUntil(frame, [&] { return field->getEditText() == expected; })) << field->getEditText();
    server.key(XK_Return);
    ASSERT_TRUE(idleUntil(frame, [&] { return !field->isEditing(); }));
    EXPECT_EQ(std::string(field->getText()), expected);
    hostKeys();
    server.pressKey(keyOf(XK_dead_acute));
    server.pressKey(keyOf(XK_e));
    EXPECT_EQ(hostKeys(), 2) << "after the edit the keys, dead or not, reach the host";
    frame->forget();
    unmapKeys(keys);
}

// Where the keyboard goes when the window goes away during an edit: never
// nowhere. The host's plug-in window stands over its main window
// (WM_TRANSIENT_FOR), as hosts' plug-in windows do; a host closes it by
// hiding it (the editor left open) or by closing the editor.
TEST_F(X11Keyboard, AWindowClosedDuringAnEditLeavesTheKeyboardOnAWindowThatIsThere) {
    QDV_NEED_DISPLAY(server);
    enum Home { HostWindow, MainWindow };
    struct Case {
        const char* what;
        bool focusOnOther;  // the keyboard came from a window of its own
        std::function<void(CFrame*, xcb_window_t other)> closing;
        Home home;
    } cases[] = {
        {"the editor closed", false, [](CFrame* f, xcb_window_t) { f->forget(); }, HostWindow},
        {"the window that had the keyboard destroyed, then the editor closed", true,
         [&](CFrame* f, xcb_window_t other) {
             xcb_destroy_window(server.connection(), other);
             server.sync();
             f->forget();
         },
         HostWindow},
        {"the host hid its window",
         false,
         [&](CFrame* f, xcb_window_t) {
             xcb_unmap_window(server.connection(), host);
             server.sync();
             idleUntil(f, [&] { return focus() != child(); });
             for (int i = 0; i < 5; ++i)
                 idleUntil(f, [] { return true; });
             f->forget();
         },
         MainWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t main = server.topLevel(400, 300, 200, 100);
        CFrame* frame = openFrame();
        xcb_change_property(server.connection(), XCB_PROP_MODE_REPLACE, host, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &main);
        ProbeListener listener;
        auto* field = new CTextEdit(CRect(10, 60, 200, 84), &listener, 7, "Kit");
        frame->addView(field);
        frame->idle();
        hostHasTheKeyboard();
        xcb_window_t other = XCB_NONE;
        if (c.focusOnOther) {
            other = server.topLevel(700, 300, 100, 100);
            xcb_set_input_focus(server.connection(), XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
            server.sync();
        }
        server.click(child(), 50, 70);
        ASSERT_TRUE(idleUntil(frame, [&] { return field->isEditing(); }));
        ASSERT_EQ(focus(), child()) << "the edit has the keyboard";
        c.closing(frame, other);
        server.sync();
        EXPECT_EQ(focus(), c.home == HostWindow ? host : main);
        EXPECT_NE(focus(), xcb_window_t(XCB_NONE)) << "the keyboard was left nowhere";
    }
}

class MenuListener : public CControlListener {
public:
    void valueChanged(CControl* control) override { chosen.push_back(long(control->getValue())); }
    std::vector<long> chosen;
};

TEST_F(X11Window, APopUpMenuStaysUpAcrossIdlesAndGivesItsChoice) {
    QDV_NEED_DISPLAY(server);
    CFrame* frame = openFrame();
    MenuListener listener;
    auto* menu = new COptionMenu(CRect(10, 60, 110, 80), &listener, 3);
    for (const char* entry : {"Kick", "Snare", "-", "Hi-Hat", "Tom"})
        menu->addEntry(entry);
    frame->addView(menu);
    frame->idle();

    auto popups = [&] {
        std::vector<xcb_window_t> found;
        for (xcb_window_t w : server.children(server.root()))
            if (server.name(w) == "QDV Menu")
                found.push_back(w);
        return found;
    };
    server.click(child(), 20, 70);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    for (int i = 0; i < 5; ++i)
        frame->idle();
    ASSERT_EQ(popups().size(), 1u) << "the menu stays up across idles";
    const xcb_window_t popup = popups()[0];
    // Rows of 18 pixels below a 1-pixel edge; the separator is 7 high:
    // "Hi-Hat" (the third real entry) lies at 1 + 18 + 18 + 7.
    server.click(popup, 30, 1 + 18 + 18 + 7 + 9);
    ASSERT_TRUE(idleUntil(frame, [&] { return !listener.chosen.empty(); }));
    EXPECT_EQ(listener.chosen, std::vector<long>{2});
    // The pop-up's teardown went out on the window's own connection; the
    // server serves this test's queries in their own order.
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));

    // Escape takes it down without a choice; so does a press outside.
    server.click(child(), 20, 70);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    server.key(XK_Escape);
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
    server.click(child(), 20, 70);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    server.click(child(), 250, 190);
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
    // Removing the menu's view takes its menu down.
    server.click(child(), 20, 70);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    frame->removeView(menu);
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
    EXPECT_EQ(listener.chosen, std::vector<long>{2});
    frame->forget();
}

// Menus at the screen's edges: one that does not fit below its field opens
// over it, under the pointer; a sub-menu that does not fit to the right of
// its entry opens to the left.
class X11MenuAtTheEdge : public X11Window {
protected:
    std::vector<xcb_window_t> popups() {
        std::vector<xcb_window_t> found;
        for (xcb_window_t w : server.children(server.root()))
            if (server.name(w) == "QDV Menu")
                found.push_back(w);
        return found;
    }
    MenuListener listener;
};

TEST_F(X11MenuAtTheEdge, APlainClickOnAFieldItsMenuCoversChoosesNothingAndAClickOnAnEntryThenChooses) {
    QDV_NEED_DISPLAY(server);
    const int screenHeight = server.size(server.root()).second;
    // The window's bottom on the screen's bottom edge; the field 10 pixels
    // above it. The menu (5 entries, 81 high) goes up over the field, with
    // "Hi-Hat" under the pointer.
    CFrame* frame = openFrame(40, screenHeight - 200);
    auto* menu = new COptionMenu(CRect(10, 170, 110, 190), &listener, 3);
    for (const char* entry : {"Kick", "Snare", "-", "Hi-Hat", "Tom"})
        menu->addEntry(entry);
    frame->addView(menu);
    frame->idle();

    server.click(child(), 20, 180);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    const xcb_window_t popup = popups()[0];
    const int popupTop = server.placeOnScreen(popup).second;
    const int pointerY = server.placeOnScreen(child()).second + 180;
    ASSERT_LE(popupTop, pointerY) << "the menu lies under the pointer";
    ASSERT_GT(popupTop + server.size(popup).second, pointerY);
    for (int i = 0; i < 10; ++i) {
        frame->processEvents();
        frame->idle();
    }
    EXPECT_TRUE(listener.chosen.empty()) << "the opening click's release chose an entry";
    EXPECT_EQ(popups().size(), 1u) << "the menu stays up for a choice";
    EXPECT_EQ(menu->getCurrentIndex(), 0) << "the current entry stays the first";

    // "Snare" (the second row) is then chosen by a click on it.
    server.click(popup, 30, 1 + 18 + 9);
    ASSERT_TRUE(idleUntil(frame, [&] { return !listener.chosen.empty(); }));
    EXPECT_EQ(listener.chosen, std::vector<long>{1});
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));

    // A press on the field, a drag to an entry and the release there
    // chooses that entry, as it does on a menu below its field.
    server.moveTo(child(), 20, 180);
    server.press();
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    server.moveTo(popups()[0], 30, 9);  // "Kick"
    server.release();
    ASSERT_TRUE(idleUntil(frame, [&] { return listener.chosen.size() == 2; }));
    EXPECT_EQ(listener.chosen, (std::vector<long>{1, 0}));
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
    frame->forget();
}

// The user's double-click time, as the desktop stores it (the test run's
// own configuration folder).
void writeDoubleClickTime(int ms) {
    const std::filesystem::path dir = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "gtk-3.0";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.ini") << "[Settings]\ngtk-double-click-time=" << ms << "\n";
}

// A double click on a field whose menu opens over it (the 32 outputs of
// "QDV 32" at the screen's bottom): its second press falls on the menu,
// where the first one fell, within the user's double-click time, and
// chooses nothing, whether it reached the window before the menu was up or
// the menu after. The same press after the double-click time is a click
// of its own on the entry under it, and chooses that entry.
TEST_F(X11MenuAtTheEdge, ADoubleClickOnAFieldItsMenuCoversChoosesNothing) {
    QDV_NEED_DISPLAY(server);
    const int screenHeight = server.size(server.root()).second;
    CFrame* frame = openFrame(40, screenHeight - 200);
    auto* menu = new COptionMenu(CRect(10, 170, 110, 190), &listener, 3);
    for (int output = 1; output <= 32; ++output)
        menu->addEntry(("S" + std::string(output < 10 ? "0" : "") + std::to_string(output)).c_str());
    frame->addView(menu);
    frame->idle();
    const int pointerY = server.placeOnScreen(child()).second + 180;
    // The menu (32 rows of 18 between 1-pixel edges) ends at the screen's
    // bottom, over the field: the pointer is over the row it names.
    const int menuTop = screenHeight - (1 + 32 * 18 + 1);
    const long underPointer = (pointerY - menuTop - 1) / 18;
    auto settle = [&] {
        for (int i = 0; i < 10; ++i) {
            frame->processEvents();
            frame->idle();
        }
    };
    struct Case {
        const char* what;
        int doubleClickMs;
        bool idleBetween;     // the menu is up before the second press
        uint32_t secondDelay;  // ms between the first release and the second press
        bool chooses;          // the entry under the pointer
    } cases[] = {
        {"both clicks before the window's idle", 60000, false, 0, false},
        {"the second click on the menu already up", 60000, true, 0, false},
        {"the second press after the double-click time", 1, false, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeDoubleClickTime(c.doubleClickMs);
        listener.chosen.clear();
        server.click(child(), 20, 180);
        if (c.idleBetween) {
            ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
        }
        server.press(1, c.secondDelay);
        server.release();
        settle();
        if (!c.chooses) {
            EXPECT_TRUE(listener.chosen.empty()) << "the double click chose an entry";
            ASSERT_EQ(popups().size(), 1u) << "the menu stays up for a choice";
            ASSERT_EQ(server.placeOnScreen(popups()[0]).second, menuTop) << "the menu lies under the pointer";
            server.key(XK_Escape);
            ASSERT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
        } else {
            EXPECT_EQ(listener.chosen, std::vector<long>{underPointer});
            EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
        }
    }
    frame->forget();
}

TEST_F(X11MenuAtTheEdge, ASubMenuWithNoRoomToTheRightOpensToTheLeftNotUnderThePointer) {
    QDV_NEED_DISPLAY(server);
    const int screenWidth = server.size(server.root()).first;
    // The field's right edge 10 pixels from the screen's right edge.
    CFrame* frame = openFrame(screenWidth - 300, 40);
    auto* menu = new COptionMenu(CRect(190, 60, 290, 80), &listener, 3);
    auto* more = new COptionMenu(CRect(0, 0, 0, 0), nullptr, 0);
    for (const char* entry : {"Clap", "Rim"})
        more->addEntry(entry);
    menu->addEntry("Kick");
    menu->addEntry(more, "More");
    more->forget();
    frame->addView(menu);
    frame->idle();

    server.click(child(), 200, 70);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 1; }));
    const xcb_window_t top = popups()[0];
    // The pointer on "More" opens its sub-menu.
    server.moveTo(top, 30, 1 + 18 + 9);
    ASSERT_TRUE(idleUntil(frame, [&] { return popups().size() == 2; }));
    xcb_window_t sub = 0;
    for (xcb_window_t w : popups())
        if (w != top)
            sub = w;
    const int topLeft = server.placeOnScreen(top).first;
    const int subLeft = server.placeOnScreen(sub).first;
    EXPECT_LE(subLeft + server.size(sub).first, topLeft + 2) << "the sub-menu lies over its parent";

    // A click where the pointer is (the entry that holds the sub-menu)
    // chooses nothing; a click on "Rim" in the sub-menu chooses it.
    server.click(top, 30, 1 + 18 + 9);
    for (int i = 0; i < 10; ++i) {
        frame->processEvents();
        frame->idle();
    }
    EXPECT_TRUE(listener.chosen.empty());
    ASSERT_EQ(popups().size(), 2u);
    server.click(sub, 30, 1 + 18 + 9);
    ASSERT_TRUE(idleUntil(frame, [&] { return !listener.chosen.empty(); }));
    EXPECT_EQ(listener.chosen, std::vector<long>{1});
    EXPECT_TRUE(idleUntil(frame, [&] { return popups().empty(); }));
    frame->forget();
}

TEST_F(X11Window, ABadWindowIdOrNoDisplayOpensNothing) {
    const int descriptors = openDescriptors();
    testing::internal::CaptureStderr();
    auto* noWindow = new CFrame(CRect(0, 0, 100, 100), windowHandle(0x7FFFFF), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(noWindow->isValid());
    EXPECT_FALSE(said.empty());
    noWindow->forget();

    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    auto* noDisplay = new CFrame(CRect(0, 0, 100, 100), windowHandle(0x400001), nullptr);
    said = testing::internal::GetCapturedStderr();
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(noDisplay->isValid());
    EXPECT_NE(said.find("DISPLAY is not set"), std::string::npos) << said;
    noDisplay->forget();
    EXPECT_EQ(openDescriptors(), descriptors) << "no connection is left open";
}

TEST_F(X11Window, AHundredOpensAndClosesLeaveNoWindowsOrDescriptors) {
    QDV_NEED_DISPLAY(server);
    host = server.topLevel(0, 0, 200, 100);
    const int descriptors = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        auto* f = new CFrame(CRect(0, 0, 200, 100), windowHandle(host), nullptr);
        ASSERT_TRUE(f->isValid());
        f->setBackgroundColor(CColor(uint8_t(i), 0, 0));
        f->idle();
        f->forget();
    }
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

} // namespace
