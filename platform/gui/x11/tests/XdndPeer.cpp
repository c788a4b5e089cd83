// qdv-xdnd-peer: the other program of the drag-and-drop window tests, a
// small XDND source or target of our own.
//
//   qdv-xdnd-peer source X Y URI...   drops the URIs at (X, Y) of the screen
//   qdv-xdnd-peer target X Y W H      a drop target window at (X, Y), W x H
//
// The source looks for the deepest XDND-aware window at the point (as a
// source must to reach a window inside a host's window), enters it, moves
// to the point until the target accepts (or refuses ten times), then drops
// and answers the target's request for "text/uri-list" with the URIs, one a
// line ending in CR LF. It prints "target 0x<id>", "status <0|1>" for each
// answer and "finished <0|1>", and exits 0 when the drop was taken, 1 when
// it was refused or the target had no XDND window, 2 after ten seconds.
// With --leave before "source" it leaves after the first accepting answer
// instead of dropping; with --wait it reads a line from its standard input
// after that answer, before it drops or leaves; with --top it looks only at
// the top-level window at the point, as GTK's sources (a file manager's)
// do, and so never finds a window inside another program's window.
//
// The target maps an override-redirect window marked XDND-aware, prints
// "ready 0x<id>", accepts every position ("enter", "position X Y"), and on
// the drop asks for "text/uri-list" and prints "drop " with the list's
// bytes (CR and LF written as \r and \n), then answers that it took it and
// exits 0; a leave prints "leave" and exits 3; ten seconds without either
// exit 2.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Deadline = std::chrono::seconds(10);
constexpr uint32_t Version = 5;
constexpr int MaxRefusals = 10;

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

struct Atoms {
    xcb_atom_t aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
               status = atom("XdndStatus"), leave = atom("XdndLeave"), drop = atom("XdndDrop"),
               finished = atom("XdndFinished"), selection = atom("XdndSelection"), copy = atom("XdndActionCopy"),
               uriList = atom("text/uri-list"), data = atom("QDV_PEER_DATA");
};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string hex(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

void message(xcb_window_t to, xcb_atom_t type, uint32_t a, uint32_t b, uint32_t d, uint32_t e, uint32_t f) {
    xcb_client_message_event_t m;
    std::memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = to;
    m.type = type;
    const uint32_t data[5] = {a, b, d, e, f};
    std::memcpy(m.data.data32, data, sizeof data);
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

// The next event, or null once the deadline passed.
xcb_generic_event_t* nextEvent(Clock::time_point until) {
    for (;;) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c))
            return e;
        if (xcb_connection_has_error(c) || Clock::now() >= until)
            return nullptr;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, 20);
    }
}

uint32_t awareVersion(xcb_window_t w, const Atoms& a) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, a.aware, XCB_ATOM_ATOM, 0, 1), nullptr);
    uint32_t v = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        v = *static_cast<const uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return v;
}

int runSource(int16_t x, int16_t y, const std::vector<std::string>& uris, bool leaveOnly, bool wait, bool top) {
    const Atoms a;
    std::string list;
    for (const std::string& u : uris)
        list += u + "\r\n";
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, 0, own, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    xcb_set_selection_owner(c, own, a.selection, XCB_CURRENT_TIME);

    // The deepest aware window at the point.
    xcb_window_t target = 0, w = screen->root;
    uint32_t version = 0;
    for (int depth = 0; depth < 32; ++depth) {
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, screen->root, w, x, y), nullptr);
        const xcb_window_t child = t ? t->child : xcb_window_t(XCB_NONE);
        std::free(t);
        if (child == XCB_NONE)
            break;
        w = child;
        if (const uint32_t v = awareVersion(w, a); v >= 3) {
            target = w;
            version = v < Version ? v : Version;
        }
        if (top)
            break;
    }
    if (target == 0) {
        say("no target");
        return 1;
    }
    say("target " + hex(target));
    const uint32_t point = (uint32_t(uint16_t(x)) << 16) | uint16_t(y);
    message(target, a.enter, own, version << 24, a.uriList, 0, 0);
    message(target, a.position, own, 0, point, XCB_CURRENT_TIME, a.copy);
    const Clock::time_point until = Clock::now() + Deadline;
    int refusals = 0;
    bool dropped = false;
    while (xcb_generic_event_t* e = nextEvent(until)) {
        const uint8_t code = e->response_type & 0x7F;
        if (code == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->type == a.status && !dropped) {
                const bool accepted = (m->data.data32[1] & 1) != 0;
                say(std::string("status ") + (accepted ? "1" : "0"));
                if (accepted && wait) {
                    char line[16];
                    if (!std::fgets(line, sizeof line, stdin))
                        line[0] = 0;
                }
                if (accepted && leaveOnly) {
                    message(target, a.leave, own, 0, 0, 0, 0);
                    std::free(e);
                    return 0;
                }
                if (accepted) {
                    message(target, a.drop, own, 0, XCB_CURRENT_TIME, 0, 0);
                    dropped = true;
                } else if (++refusals >= MaxRefusals) {
                    message(target, a.leave, own, 0, 0, 0, 0);
                    std::free(e);
                    return 1;
                } else {
                    message(target, a.position, own, 0, point, XCB_CURRENT_TIME, a.copy);
                }
            } else if (m->type == a.finished) {
                const bool taken = (m->data.data32[1] & 1) != 0;
                say(std::string("finished ") + (taken ? "1" : "0"));
                std::free(e);
                return taken ? 0 : 1;
            }
        } else if (code == XCB_SELECTION_REQUEST) {
            const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(e);
            xcb_selection_notify_event_t n;
            std::memset(&n, 0, sizeof n);
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = r->time;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.property = XCB_NONE;
            if (r->target == a.uriList) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, a.uriList, 8,
                                    uint32_t(list.size()), list.data());
                n.property = r->property;
            }
            xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
            xcb_flush(c);
        }
        std::free(e);
    }
    say("timeout");
    return 2;
}

std::string escaped(const std::string& bytes) {
    std::string out;
    for (const char ch : bytes) {
        if (ch == '\r')
            out += "\\r";
        else if (ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out;
}

int runTarget(int16_t x, int16_t y, uint16_t w, uint16_t h) {
    const Atoms a;
    const xcb_window_t own = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, screen->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, a.aware, XCB_ATOM_ATOM, 32, 1, &Version);
    xcb_map_window(c, own);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    say("ready " + hex(own));
    const Clock::time_point until = Clock::now() + Deadline;
    xcb_window_t source = 0;
    while (xcb_generic_event_t* e = nextEvent(until)) {
        const uint8_t code = e->response_type & 0x7F;
        if (code == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            const uint32_t* l = m->data.data32;
            if (m->type == a.enter) {
                source = l[0];
                say("enter");
            } else if (m->type == a.position && l[0] == source) {
                say("position " + std::to_string(int16_t(l[2] >> 16)) + " " + std::to_string(int16_t(l[2] & 0xFFFF)));
                message(source, a.status, own, 3, 0, 0, a.copy);
            } else if (m->type == a.leave && l[0] == source) {
                say("leave");
                std::free(e);
                return 3;
            } else if (m->type == a.drop && l[0] == source) {
                xcb_convert_selection(c, own, a.selection, a.uriList, a.data, l[2]);
                xcb_flush(c);
            }
        } else if (code == XCB_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            std::string bytes;
            if (n->property != XCB_NONE) {
                xcb_get_property_reply_t* r = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, own, n->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
                if (r)
                    bytes.assign(static_cast<const char*>(xcb_get_property_value(r)),
                                 size_t(xcb_get_property_value_length(r)));
                std::free(r);
            }
            say("drop " + escaped(bytes));
            message(source, a.finished, own, bytes.empty() ? 0 : 1, bytes.empty() ? 0 : a.copy, 0, 0);
            std::free(e);
            return 0;
        }
        std::free(e);
    }
    say("timeout");
    return 2;
}

constexpr const char* kUsage = "usage: qdv-xdnd-peer [--leave] [--wait] [--top] source X Y URI...\n"
                               "       qdv-xdnd-peer target X Y W H\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool leaveOnly = false, wait = false, top = false;
    for (; argc > first && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-h") == 0 || std::strcmp(argv[first], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 64;
        }
        if (std::strcmp(argv[first], "--leave") == 0)
            leaveOnly = true;
        else if (std::strcmp(argv[first], "--wait") == 0)
            wait = true;
        else if (std::strcmp(argv[first], "--top") == 0)
            top = true;
        else
            return usage();
    }
    if (argc - first < 3)
        return usage();
    const std::string mode = argv[first];
    int number = 0;
    c = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(c)) {
        std::fputs("qdv-xdnd-peer: no X display\n", stderr);
        return 69;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number; ++i)
        xcb_screen_next(&it);
    screen = it.data;
    const auto x = int16_t(std::atoi(argv[first + 1]));
    const auto y = int16_t(std::atoi(argv[first + 2]));
    int result = 64;
    if (mode == "source" && argc - first >= 4) {
        result = runSource(x, y, std::vector<std::string>(argv + first + 3, argv + argc), leaveOnly, wait, top);
    } else if (mode == "target" && argc - first == 5) {
        result = runTarget(x, y, uint16_t(std::atoi(argv[first + 3])), uint16_t(std::atoi(argv[first + 4])));
    } else {
        result = usage();
    }
    // A round trip: what was sent is taken before the connection goes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return result;
}
