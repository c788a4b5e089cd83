#pragma once
// What the window tests need of the X server: a connection of the test's
// own (as a host has), and one held for the whole test program; a mapped
// top-level window to put the editor in, clicks and keys through XTEST (on
// keys the test may map to key symbols of its own), the window tree, a
// window's title and the window it is transient for, and the pixels of a
// window read back. Without a display the tests skip, unless CI is set:
// there a missing display fails them.

#include "tests/support/Descriptors.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace x11test {

// A window id as the host hands it to an editor's open.
inline void* windowHandle(xcb_window_t w) { return reinterpret_cast<void*>(uintptr_t(w)); }

// The descriptors this process holds open: a window layer that closes
// cleanly gives back every one it opened.
using qdvtest::openDescriptors;

#define QDV_NEED_DISPLAY(server)                                                         \
    do {                                                                                 \
        if (!(server).connected()) {                                                     \
            if (std::getenv("CI"))                                                       \
                FAIL() << "no X display in CI: window tests run under scripts/xvfb.sh";  \
            GTEST_SKIP() << "no X display (run under scripts/xvfb.sh)";                  \
        }                                                                                \
    } while (0)

// A connection of the test program's own, held from its first window test
// to its end: an X server that resets when its last client goes (Xvfb as
// xvfb-run starts it) then never resets between two tests of the program,
// where it would refuse the next test's connection, or a host's made
// meanwhile.
inline void holdTheDisplayForTheProgram() {
    static xcb_connection_t* held = nullptr;
    if (held)
        return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    held = c;
}

class TestServer {
public:
    TestServer() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        holdTheDisplayForTheProgram();
        int number = 0;
        c = xcb_connect(nullptr, &number);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < number; ++i)
            xcb_screen_next(&it);
        screen = it.data;
        symbols = xcb_key_symbols_alloc(c);
    }
    ~TestServer() {
        for (xcb_window_t w : made)
            xcb_destroy_window(c, w);
        if (symbols)
            xcb_key_symbols_free(symbols);
        if (c)
            xcb_disconnect(c);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool connected() const { return c != nullptr; }
    xcb_connection_t* connection() const { return c; }
    xcb_window_t root() const { return screen->root; }

    // A mapped top-level window of the size, at (x, y) of the screen.
    xcb_window_t topLevel(int x, int y, int w, int h) {
        const xcb_window_t win = xcb_generate_id(c);
        const uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, int16_t(x), int16_t(y), uint16_t(w),
                          uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, win);
        sync();
        made.push_back(win);
        return win;
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    // A mapped window of the size at (x, y) of its parent (gone with it).
    xcb_window_t childOf(xcb_window_t parent, int x, int y, int w, int h) {
        const xcb_window_t win = xcb_generate_id(c);
        const uint32_t values[] = {screen->black_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, parent, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c, win);
        sync();
        return win;
    }
    // Marks a window as a window manager marks the windows it manages
    // (WM_STATE, normal).
    void markManaged(xcb_window_t w) {
        const xcb_atom_t state = atom("WM_STATE");
        const uint32_t value[] = {1, XCB_NONE};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, state, 32, 2, value);
        sync();
    }
    xcb_atom_t atom(const std::string& name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_NONE);
        std::free(r);
        return a;
    }
    // The windows below the root titled `title` (WM_NAME) and shown.
    std::vector<xcb_window_t> shownNamed(const std::string& title) {
        std::vector<xcb_window_t> out;
        for (const xcb_window_t w : children(root())) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (viewable && name(w) == title)
                out.push_back(w);
        }
        return out;
    }
    // The window a window is transient for (WM_TRANSIENT_FOR); none: 0.
    xcb_window_t transientFor(xcb_window_t w) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t owner = 0;
        if (p && p->format == 32 && xcb_get_property_value_length(p) >= 4)
            std::memcpy(&owner, xcb_get_property_value(p), sizeof owner);
        std::free(p);
        return owner;
    }

    // The windows titled `title` and shown by processes whose parent is
    // `parent` (the dialogs a host started), as `parentOf` finds a
    // process's parent.
    template <class ParentOf>
    std::vector<xcb_window_t> shownNamedBy(const std::string& title, int parent, ParentOf parentOf) {
        std::vector<xcb_window_t> out;
        for (const xcb_window_t w : shownNamed(title))
            if (const int shower = processOf(w); shower > 0 && parentOf(shower) == parent)
                out.push_back(w);
        return out;
    }
    // The process that shows a window, as its toolkit names it
    // (_NET_WM_PID); 0 when none is named.
    int processOf(xcb_window_t w) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (p && p->format == 32 && xcb_get_property_value_length(p) >= 4)
            std::memcpy(&pid, xcb_get_property_value(p), sizeof pid);
        std::free(p);
        return int(pid);
    }

    std::vector<xcb_window_t> children(xcb_window_t w) {
        std::vector<xcb_window_t> out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return out;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        out.assign(kids, kids + xcb_query_tree_children_length(tree));
        std::free(tree);
        return out;
    }
    // Width and height of a window; 0 x 0 when it is none.
    std::pair<int, int> size(xcb_window_t w) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g)
            return {0, 0};
        std::pair<int, int> s{g->width, g->height};
        std::free(g);
        return s;
    }
    std::string name(xcb_window_t w) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
        if (!p)
            return {};
        std::string n(static_cast<const char*>(xcb_get_property_value(p)), size_t(xcb_get_property_value_length(p)));
        std::free(p);
        return n;
    }
    // The pixels of a window (0x00RRGGBB), row after row.
    std::vector<uint32_t> pixels(xcb_window_t w, int width, int height) {
        std::vector<uint32_t> out;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
        if (!image)
            return out;
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        out.assign(data, data + size_t(width) * size_t(height));
        for (uint32_t& p : out)
            p &= 0xFFFFFFu;
        std::free(image);
        return out;
    }

    // The pointer to a point of a window, then a press and a release.
    void click(xcb_window_t w, int x, int y, int button = 1) {
        moveTo(w, x, y);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // A press or a release alone, where the pointer is; the server makes
    // a press delayed by the milliseconds given that much after the last
    // event.
    void press(int button = 1, uint32_t delayMs = 0) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, uint8_t(button), delayMs, XCB_NONE, 0, 0, 0);
        sync();
    }
    void release(int button = 1) {
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // Where a window's top-left corner lies on the screen.
    std::pair<int, int> placeOnScreen(xcb_window_t w) {
        xcb_translate_coordinates_reply_t* at =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr);
        if (!at)
            return {0, 0};
        std::pair<int, int> p{at->dst_x, at->dst_y};
        std::free(at);
        return p;
    }
    void moveTo(xcb_window_t w, int x, int y) {
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, w, screen->root, int16_t(x), int16_t(y)), nullptr);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, at->dst_x, at->dst_y, 0);
        std::free(at);
        sync();
    }
    // Presses and releases the key of a key symbol.
    void key(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        ASSERT_TRUE(codes && codes[0] != XCB_NO_SYMBOL) << "no key for " << sym;
        xcb_test_fake_input(c, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(codes);
        sync();
    }

    // Key codes the keyboard map leaves without a key symbol: keys a test
    // may map to key symbols of its own (mapKey), and unmap again.
    std::vector<xcb_keycode_t> spareKeys(size_t count) {
        std::vector<xcb_keycode_t> spare;
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int first = setup->min_keycode, n = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(n)), nullptr);
        if (!map)
            return spare;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        for (int k = n - 1; k >= 0 && spare.size() < count; --k) {
            bool none = true;
            for (int i = 0; i < per; ++i)
                none = none && syms[k * per + i] == XCB_NO_SYMBOL;
            if (none)
                spare.push_back(xcb_keycode_t(first + k));
        }
        std::free(map);
        return spare;
    }
    // The key code types the key symbol, shifted or not; XCB_NO_SYMBOL
    // leaves it without one.
    void mapKey(xcb_keycode_t code, xcb_keysym_t sym) {
        const xcb_keysym_t syms[2] = {sym, sym};
        xcb_change_keyboard_mapping(c, 1, code, 2, syms);
        sync();
    }
    // Presses and releases the key of a key code.
    void pressKey(xcb_keycode_t code) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    // Waits (a second at most) until the condition holds; its last answer.
    template <class F>
    static bool eventually(F condition) {
        for (int i = 0; i < 100; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return condition();
    }

private:
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_key_symbols_t* symbols = nullptr;
    std::vector<xcb_window_t> made;
};

} // namespace x11test
