// The views' top-level X window, on its own XCB connection.
#include "tools/auhost/ViewWindow.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace auhost {

namespace {

// Set as the window's WM_NAME.
constexpr const char* kWindowName = "qdv-auhost";
// How long the window manager (if any) may take to map the window.
constexpr int kMapWaitMs = 2000;
// Poll step of the map wait: at most 2000 / 10 = 200 rounds.
constexpr int kMapPollMs = 10;

} // namespace

ViewWindow::~ViewWindow() { close(); }

// A round trip: waiting for the input-focus reply means the server has handled every request sent
// before it; the reply itself is not used.
void ViewWindow::sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

bool ViewWindow::open(int width, int height, std::string* why) {
    // Any earlier window and connection are torn down first, so a second open replaces the first.
    close();
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns a connection object even when it fails, and that object still has to
        // be disconnected.
        xcb_disconnect(c);
        c = nullptr;
        *why = "no X display to show the view on (DISPLAY is not set or the server refused us)";
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;
    window = xcb_generate_id(c);
    // Values follow the order of the mask bits: back pixel, then event mask; STRUCTURE_NOTIFY is
    // what brings the MapNotify the loop below waits for.
    const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(kWindowName)), kWindowName);
    xcb_map_window(c, window);
    xcb_flush(c);
    // Waits up to kMapWaitMs for MapNotify, then returns true whether or not the window was
    // mapped.
    for (int waited = 0; waited < kMapWaitMs; waited += kMapPollMs) {
        bool mapped = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // 0x7F drops the bit that marks events sent with SendEvent.
            mapped = mapped || (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(e);
        }
        if (mapped)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kMapPollMs));
    }
    return true;
}

void ViewWindow::close() {
    if (c == nullptr)
        return;
    if (window)
        xcb_destroy_window(c, window);
    // Syncs so the destroy has been handled before the connection goes away.
    sync();
    xcb_disconnect(c);
    c = nullptr;
    window = 0;
}

void ViewWindow::resize(int width, int height) {
    if (c == nullptr || width <= 0 || height <= 0)
        return;
    const uint32_t values[] = {uint32_t(width), uint32_t(height)};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    sync();
}

// Syncs first so this connection's earlier requests, such as a resize, are done before the tree is
// read; a child whose geometry cannot be read counts as 0 by 0.
std::vector<std::pair<int, int>> ViewWindow::children() {
    std::vector<std::pair<int, int>> sizes;
    if (c == nullptr)
        return sizes;
    sync();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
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
}

} // namespace auhost
