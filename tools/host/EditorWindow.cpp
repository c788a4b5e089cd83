/*
 * Shows a plug-in's editor in a real top-level X window through XCB and drives it as a user would.
 * EditorWindow::run asks the editor's size, connects to the display, makes and maps a window of
 * that size, and hands its id to the editor's open. It then idles the editor at a fixed interval
 * while fake clicks and keys go through XTEST, and keys that fall through to the host's window are
 * forwarded back to the plug-in. A Server holds the connection, window and key-symbol table of one
 * run, and frees them when it is replaced or when the EditorWindow is destroyed.
 */
#include "tools/host/EditorWindow.h"

#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/x11/X11Keys.h"

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace qdvhost {

namespace {

// Set as the window's WM_NAME, the title a window manager shows for it.
constexpr const char* HostWindowName = "qdv-host";
// Idles after each click, so the editor sees it and redraws.
constexpr int IdlesAfterClick = 3;
// How long the window manager (if any) may take to map the window.
constexpr int MapWaitMs = 2000;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Key symbols of the named keys (printable ASCII characters are their own).
struct NamedKey {
    const char* name;
    uint32_t keysym;
};
// Looked up both ways: by name when a key is parsed, and by keysym when a key is reported; a name
// that is neither here nor a single printable character is refused.
constexpr NamedKey NamedKeys[] = {
    {"space", 0x0020}, {"BackSpace", 0xff08}, {"Tab", 0xff09},  {"Return", 0xff0d}, {"Escape", 0xff1b},
    {"Left", 0xff51},  {"Up", 0xff52},        {"Right", 0xff53}, {"Down", 0xff54},   {"Delete", 0xffff},
};
// The printable range starts just above the space character, which is reached only through its
// name "space" in the table.
constexpr uint32_t FirstPrintable = 0x21, LastPrintable = 0x7e;
constexpr uint32_t ShiftLeftKeysym = 0xffe1;

// Gives a keysym's report text: the table's name first, then the character itself for the
// printable range, and otherwise the keysym as lowercase hex with a 0x prefix.
std::string keyNameOf(uint32_t keysym) {
    for (const NamedKey& k : NamedKeys)
        if (k.keysym == keysym)
            return k.name;
    if (keysym >= FirstPrintable && keysym <= LastPrintable)
        return std::string(1, char(keysym));
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", keysym);
    return hex;
}

} // namespace

// Owns one X connection and what was made on it; the destructor frees the key symbols, then
// destroys the window, then disconnects, and skips the window when the connection was never made.
struct EditorWindow::Server {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_key_symbols_t* symbols = nullptr;

    ~Server() {
        if (symbols)
            xcb_key_symbols_free(symbols);
        if (c) {
            if (window)
                xcb_destroy_window(c, window);
            xcb_disconnect(c);
        }
    }
    // A round trip: once the reply to an input-focus query arrives, the server has handled every
    // request sent before it, so fake input and window changes have taken effect before the code
    // goes on; the reply is freed unread.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

// Parses into a copy and writes click only on success, so a failed parse leaves the caller's click
// unchanged. "12,34" gives x 12, y 34 and the default button 1; "12,34,3" gives button 3;
// "12,34,8" and "-1,5" are refused.
bool parseWindowClick(const std::string& text, WindowClick& click) {
    std::istringstream in(text);
    char comma = 0;
    WindowClick c;
    if (!(in >> c.x >> comma) || comma != ',' || !(in >> c.y))
        return false;
    if (in.peek() == ',') {
        in.get();
        if (!(in >> c.button) || c.button < 1 || c.button > 7)
            return false;
    }
    // Anything left after the numbers fails the parse, even a trailing space, because >> does not
    // skip blanks after the last number.
    if (!in.eof() && in.peek() != std::char_traits<char>::eof())
        return false;
    if (c.x < 0 || c.y < 0)
        return false;
    click = c;
    return true;
}

// Asks the rectangle afresh on each call, so the lines written after open, after a refused open
// and after close show whether the plug-in changed it.
void reportEditorSize(PluginHost& host, std::ostream& report, const char* when) {
    ERect rect{};
    report << "editor" << when << ": ";
    if (host.editorRect(rect))
        report << (rect.right - rect.left) << " x " << (rect.bottom - rect.top) << "\n";
    else
        report << "none\n";
}

// Names are tried before single characters; a lone " " lies below the printable range and is
// refused, so space is typed only as "space".
bool parseWindowKey(const std::string& text, WindowKey& key) {
    for (const NamedKey& k : NamedKeys)
        if (text == k.name) {
            key = {text, k.keysym};
            return true;
        }
    // A text of any length other than one gets code 0, which lies outside the printable range.
    const uint32_t code = text.size() == 1 ? uint32_t(uint8_t(text[0])) : 0;
    if (code >= FirstPrintable && code <= LastPrintable) {
        key = {text, code};
        return true;
    }
    return false;
}

// Frees the Server of the last run, which closes its window and connection if run left them open.
EditorWindow::~EditorWindow() { delete server; }

bool EditorWindow::run(PluginHost& host, const WindowSession& session, std::ostream& report, std::string* why) {
    // A host asks the size first, to make its window.
    ERect rect{};
    // The size is checked before any connection is made, so a plug-in without an editor size fails
    // without touching the display.
    if (!host.editorRect(rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
        *why = "the plug-in gives no editor size";
        return false;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    report << "editor: " << width << " x " << height << "\n";
    // A second run drops the previous run's window and connection before it makes new ones.
    delete server;
    server = new Server;
    int screenNumber = 0;
    // A null display name makes xcb use DISPLAY and report which screen it names; the loop below
    // walks the screen list to that screen.
    server->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(server->c)) {
        *why = "no X display to show the editor on (DISPLAY is not set or the server refused us)";
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(server->c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    server->screen = screens.data;
    // XTEST is required only when there are clicks or keys, so a session that only shows the
    // editor and takes its picture runs without it.
    if (!session.actions.empty()) {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(server->c, &xcb_test_id);
        if (!xtest || !xtest->present) {
            *why = "the X server has no XTEST extension to click and type with";
            return false;
        }
    }
    // The key-symbol table maps keysyms to keycodes for typing, and keycodes back to keysyms for
    // the keys that are forwarded.
    server->symbols = xcb_key_symbols_alloc(server->c);

    // A top-level window as a host makes it, mapped before the editor opens.
    xcb_connection_t* c = server->c;
    server->window = xcb_generate_id(c);
    // Keys the editor leaves to the host reach this window.
    const uint32_t values[] = {server->screen->black_pixel,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, server->window, server->screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, server->screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, server->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(HostWindowName)), HostWindowName);
    // Waits up to MapWaitMs in 10 ms steps for the MapNotify and drains every other event on the
    // way; if none arrives, the code goes on after the wait anyway.
    xcb_map_window(c, server->window);
    xcb_flush(c);
    for (int waited = 0; waited < MapWaitMs; waited += 10) {
        bool mapped = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The mask clears the bit X sets on events sent by another client, so such a MapNotify
            // counts as well.
            mapped = mapped || (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(e);
        }
        if (mapped)
            break;
        sleepMs(10);
    }
    // The host's window has the keyboard, as a window manager gives it to a
    // window the user works in.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, server->window, XCB_CURRENT_TIME);
    server->sync();

    // The window id is passed as the open's pointer argument, the way an X11 host hands its parent
    // window to a plug-in editor.
    const bool opened = host.editorOpen(reinterpret_cast<void*>(uintptr_t(server->window)));
    report << "editor open: " << opened << "\n";
    if (!opened) {
        reportEditorSize(host, report, " after a refused open");
        *why = "the editor refused to open in the window";
        return false;
    }
    reportEditorSize(host, report, " after open");
    // Lists the sizes of the windows directly inside the host's window; a child whose geometry
    // cannot be read counts as 0 x 0, and a failed tree query gives an empty list.
    auto children = [&] {
        std::vector<std::pair<int, int>> sizes;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, server->window), nullptr);
        if (!tree)
            return sizes;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
            sizes.emplace_back(g ? g->width : 0, g ? g->height : 0);
            std::free(g);
        }
        std::free(tree);
        return sizes;
    };
    const auto opening = children();
    report << "editor windows: " << opening.size() << "\n";
    for (const auto& [w, h] : opening)
        report << "editor window: " << w << " x " << h << "\n";

    // Keys that reached the host's window: reported and offered to the
    // plug-in, as a host that forwards keys does.
    auto hostKeys = [&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const uint8_t code = e->response_type & 0x7F;
            if (code == XCB_KEY_PRESS || code == XCB_KEY_RELEASE) {
                const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
                const bool down = code == XCB_KEY_PRESS;
                // The Shift bit selects the keysym's second column, so a shifted key is reported
                // and forwarded as its shifted character.
                const bool shifted = (k->state & VSTGUI::X11ShiftMask) != 0;
                const uint32_t keysym = xcb_key_symbols_get_keysym(server->symbols, k->detail, shifted ? 1 : 0);
                VstKeyCode key{};
                // Only keys that keyCodeOfKeysym can translate are forwarded; a press is reported
                // together with the plug-in's answer, while a release is forwarded without a
                // report line.
                if (down && VSTGUI::keyCodeOfKeysym(keysym, k->state, key)) {
                    const VstIntPtr used =
                        host.dispatch(effEditKeyDown, key.character, key.virt, nullptr, float(key.modifier));
                    report << "host key: " << keyNameOf(keysym) << " (plug-in used it: " << used << ")\n";
                } else if (!down && VSTGUI::keyCodeOfKeysym(keysym, k->state, key)) {
                    host.dispatch(effEditKeyUp, key.character, key.virt, nullptr, float(key.modifier));
                }
            }
            std::free(e);
        }
    };
    // elapsed is never reset: the wait for startWhen and the final wait draw from one idleMs
    // budget, and the idles after each action also count against it. With idleMs 400 and 40 ms
    // idles there are about ten idles in all, but the idles after actions always run, even past
    // the budget.
    int elapsed = 0;
    auto idle = [&] {
        hostKeys();
        host.editorIdle();
        sleepMs(IdleIntervalMs);
        elapsed += IdleIntervalMs;
    };
    // The first idle always runs, so the editor gets one idle before startWhen is asked or any
    // action is made.
    idle();
    while (session.startWhen && elapsed < session.idleMs && !session.startWhen())
        idle();
    if (!session.actions.empty()) {
        // The window the user works in is on top and has the keyboard, so
        // the clicks and keys reach it where another program's window (a
        // second qdv-host) lies over the same place.
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, server->window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, server->window, XCB_CURRENT_TIME);
        // The sync makes the raise and the focus take effect before the first fake event is sent.
        server->sync();
        idle();
    }
    for (const WindowAction& action : session.actions) {
        if (action.isKey) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(server->symbols, action.key.keysym);
            // Only the first keycode the table gives for the keysym is used; when there is none,
            // the editor is closed before false is returned, so it is not left open.
            const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
            std::free(codes);
            if (code == XCB_NO_SYMBOL) {
                *why = "the X keyboard has no key for " + action.key.name;
                host.editorClose();
                return false;
            }
            // A character on the key's shifted level needs Shift held.
            const bool shift = xcb_key_symbols_get_keysym(server->symbols, code, 0) != action.key.keysym;
            xcb_keycode_t* shiftCodes = shift ? xcb_key_symbols_get_keycode(server->symbols, ShiftLeftKeysym) : nullptr;
            const xcb_keycode_t shiftCode = shiftCodes ? shiftCodes[0] : XCB_NO_SYMBOL;
            std::free(shiftCodes);
            if (shiftCode != XCB_NO_SYMBOL)
                xcb_test_fake_input(c, XCB_KEY_PRESS, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            if (shiftCode != XCB_NO_SYMBOL)
                xcb_test_fake_input(c, XCB_KEY_RELEASE, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            server->sync();
            report << "key: " << action.key.name << "\n";
        } else {
            const WindowClick& click = action.click;
            // The click is given in window coordinates and translated to root coordinates, because
            // the pointer motion is sent relative to the root; if the translation fails, no input
            // is sent, but the click is still reported.
            xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
                c,
                xcb_translate_coordinates(c, server->window, server->screen->root, int16_t(click.x), int16_t(click.y)),
                nullptr);
            if (at) {
                xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, server->screen->root, at->dst_x,
                                    at->dst_y, 0);
                xcb_test_fake_input(c, XCB_BUTTON_PRESS, uint8_t(click.button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(click.button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                    0);
                std::free(at);
            }
            server->sync();
            report << "click: " << click.x << "," << click.y << " button " << click.button << "\n";
        }
        for (int i = 0; i < IdlesAfterClick; ++i)
            idle();
    }
    // Ends at idleMs or as soon as until gives true; without until, it runs out the rest of the
    // budget.
    while (elapsed < session.idleMs && !(session.until && session.until()))
        idle();

    bool shotWritten = true;
    if (!session.shotPath.empty()) {
        // The sync lets pending drawing finish before the pixels are read back.
        server->sync();
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, server->window, 0, 0, uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        // The picture needs a depth-24 Z-pixmap at 4 bytes a pixel; a shorter reply or another
        // depth gives no picture. A 200 x 100 window needs at least 80000 bytes.
        if (!image || xcb_get_image_data_length(image) < width * height * 4 || image->depth != 24) {
            *why = "cannot read the window's pixels back from the X server";
            shotWritten = false;
        } else {
            cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
            unsigned char* out = cairo_image_surface_get_data(shot);
            const int stride = cairo_image_surface_get_stride(shot);
            const uint8_t* in = xcb_get_image_data(image);
            // Copied row by row because cairo's stride may be wider than width * 4, while the X
            // image rows are read as packed.
            for (int y = 0; y < height; ++y)
                std::memcpy(out + size_t(y) * size_t(stride), in + size_t(y) * size_t(width) * 4, size_t(width) * 4);
            cairo_surface_mark_dirty(shot);
            std::string error;
            shotWritten = VSTGUI::writeSurfacePng(shot, session.shotPath, error);
            if (!shotWritten)
                *why = error;
            cairo_surface_destroy(shot);
        }
        std::free(image);
    }

    // The editor is closed whatever happened to the picture, and the child count after close shows
    // whether the editor left its windows behind.
    host.editorClose();
    server->sync();
    report << "editor windows after close: " << children().size() << "\n";
    reportEditorSize(host, report, " after close");
    // Only a failed picture can make the result false here; every earlier failure has already
    // returned.
    return shotWritten;
}

} // namespace qdvhost
