#include "platform/gui/x11/X11Frame.h"

#include "base/OsLib_c.h"
#include "base/ScopeExit.h"
#include "base/Utf8Cut.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/cairo/CairoDrawContext.h"
#include "platform/gui/cairo/KeepLoaded.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/X11Compose.h"
#include "platform/gui/x11/X11Dnd.h"
#include "platform/gui/x11/X11Keys.h"
#include "platform/gui/x11/UriList.h"
#include "platform/gui/x11/X11WindowResponder.h"

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace VSTGUI {

namespace {

constexpr const char* WindowName = "QDV Editor";

// What the editor's window always selects, and the keys it selects only
// while a text is edited.
constexpr uint32_t WindowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                  XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                  XCB_EVENT_MASK_FOCUS_CHANGE;
constexpr uint32_t KeyEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;

// Window trees are walked no deeper than this (a loop in a broken tree
// ends).
constexpr int MaxTreeDepth = 64;

// X event codes beyond the core set that matter here.
constexpr uint8_t X11ErrorResponse = 0;
constexpr uint8_t X11EventCodeMask = 0x7F;  // the top bit marks events sent by clients
// The wheel's buttons: up, down, left, right.
constexpr int WheelUp = 4, WheelDown = 5, WheelLeft = 6, WheelRight = 7;
// The depth and pixel size of the back buffer's pixels on the server.
constexpr uint8_t BufferDepth = 24;
constexpr uint8_t BufferBitsPerPixel = 32;

// Pop-up menus: rows, margins and colours.
constexpr CCoord MenuRowHeight = 18;
constexpr CCoord MenuSeparatorHeight = 7;
constexpr CCoord MenuTextInset = 20;    // room for the check mark
constexpr CCoord MenuArrowRoom = 18;    // room for the sub-menu arrow
// How far the pointer must go between the press that opened a menu and its
// release for that release to choose (a hand's jitter is no movement).
constexpr int MenuDragSlop = 3;
constexpr CCoord MenuMinWidth = 60;
constexpr CColor MenuBack{40, 42, 48};
constexpr CColor MenuEdge{110, 112, 120};
constexpr CColor MenuText{228, 228, 232};
constexpr CColor MenuHoverBack{74, 110, 176};
constexpr CColor MenuRule{84, 86, 94};
constexpr const char* CheckMark = "\xe2\x9c\x93";    // U+2713
constexpr const char* SubMenuArrow = "\xe2\x96\xb8";  // U+25B8

// The atoms of the properties a dialog's window is found and tied by.
struct DialogAtoms {
    xcb_atom_t wmState = XCB_NONE;       // set by a window manager on the windows it manages
    xcb_atom_t wmPid = XCB_NONE;         // _NET_WM_PID: the process that made a window
    xcb_atom_t clientLeader = XCB_NONE;  // WM_CLIENT_LEADER: a toolkit's hidden leader names itself
    xcb_atom_t netName = XCB_NONE;       // _NET_WM_NAME: a window's title in UTF-8
    xcb_atom_t utf8 = XCB_NONE;          // UTF8_STRING, its type
};

DialogAtoms internDialogAtoms(xcb_connection_t* connection) {
    constexpr int Count = 5;
    const char* names[Count] = {"WM_STATE", "_NET_WM_PID", "WM_CLIENT_LEADER", "_NET_WM_NAME", "UTF8_STRING"};
    xcb_intern_atom_cookie_t cookies[Count];
    for (int i = 0; i < Count; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[Count] = {XCB_NONE, XCB_NONE, XCB_NONE, XCB_NONE, XCB_NONE};
    for (int i = 0; i < Count; ++i)
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr)) {
            atoms[i] = reply->atom;
            std::free(reply);
        }
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

// The most of a window's title taken: a line of a box's worth.
constexpr uint32_t MaxTitleBytes = 256;

// A window's text property of the type given (at most MaxTitleBytes);
// false when it has none of that type.
bool textOf(xcb_connection_t* connection, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::string& text) {
    if (property == XCB_NONE || type == XCB_NONE)
        return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, w, property, type, 0, MaxTitleBytes / 4),
                               nullptr);
    const bool found = reply != nullptr && reply->format == 8 && reply->type == type;
    if (found)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return found;
}

// The first 32-bit word of a window's property of any type; false when it
// has none.
bool wordOf(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, uint32_t& word) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool found = reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4;
    if (found)
        std::memcpy(&word, xcb_get_property_value(reply), sizeof word);
    std::free(reply);
    return found;
}

std::string hexId(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

void complain(const std::string& what) { std::fprintf(stderr, "QDV editor: %s\n", what.c_str()); }

// One level of an open pop-up menu: its window, its menu and the rows.
struct MenuLevel {
    xcb_window_t window = 0;
    COptionMenu* menu = nullptr;
    CRect place;                  // root coordinates
    std::vector<CRect> rows;      // per entry position, in the window
    long hover = -1;              // the entry under the pointer
    cairo_surface_t* image = nullptr;
};

class X11Frame : public PlatformFrame_i, public X11Window_i {
public:
    X11Frame() = default;
    ~X11Frame() override { release(); }

    bool open(CFrame& frame, xcb_window_t parent);

    void processEvents(CFrame& frame) override;
    CDrawContext* beginDraw(CFrame& frame) override;
    void endDraw(CFrame& frame, const std::vector<CRect>& drawn) override;
    void setSize(CFrame& frame, CCoord width, CCoord height) override;
    bool showPopup(CFrame& frame, COptionMenu& menu, const CRect& anchor) override;
    void closePopup(CFrame& frame) override;
    void focusChanged(CFrame& frame, CView* focus) override;
    void frameGone(CFrame&) override { release(); }

    // X11Window_i.
    const CFrame* kitFrame() const override { return kit; }
    const void* dialogOwner() const override { return owner; }
    bool onScreen() const override { return viewable.load(std::memory_order_relaxed); }
    bool dragFile(const std::string& path) override;
    std::string displayName() const override { return display; }
    int descriptor() const override { return alive() ? xcb_get_file_descriptor(connection) : -1; }
    uint32_t dialogParent() override;
    bool tieWindowsOf(int process, uint32_t parent) override;
    std::string hostTitle() override;
    void beforeDialog() override;
    void serveWhileWaiting() override;
    // What the server asks to be shown again: a menu's at once, the
    // window's with the next copy of the picture.
    void takeExpose(const xcb_expose_event_t& e);

private:
    bool alive() const { return connection && !broken; }
    void release();
    bool makeBuffer(CCoord width, CCoord height);
    void putImage(xcb_window_t target, cairo_surface_t* image, const CRect& rect);
    void flushPending();
    void handle(CFrame& frame, xcb_generic_event_t* event);
    void handleMain(CFrame& frame, xcb_generic_event_t* event);
    void handleKey(CFrame& frame, const xcb_key_press_event_t* event, bool down);
    // A key to the view that takes keys, else to the editor's key handling.
    void deliverKey(CFrame& frame, VstKeyCode key, bool down);
    uint32_t keysymOf(const xcb_key_press_event_t* event);
    // The keyboard during a text edit: selected and focused on our window,
    // then handed back to the window that had it.
    void takeKeyboard();
    void giveKeyboardBack();
    void selectKeys(bool on);
    // Where the keyboard goes back to: the window that had it while it is
    // viewable, else the host's top-level window, else the window that one
    // is transient for, else the pointer's window (PointerRoot).
    xcb_window_t keyboardHome();
    bool canFocus(xcb_window_t w);
    xcb_window_t parentOf(xcb_window_t w);
    // The window is ours or inside ours.
    bool withinOurs(xcb_window_t w);

    // Pop-ups.
    MenuLevel* levelOf(xcb_window_t window);
    // A level at (rootX, rootY) of the screen; one that does not fit to the
    // right of rootX ends at otherSide when that is given (a sub-menu goes
    // to its parent's left then), else it is moved left.
    static constexpr CCoord NoOtherSide = -1;
    bool openLevel(COptionMenu& menu, CCoord rootX, CCoord rootY, CCoord minWidth, CCoord otherSide = NoOtherSide);
    void drawLevel(MenuLevel& level);
    void closeLevelsFrom(size_t first);
    void closeMenus();
    void handleMenu(CFrame& frame, xcb_generic_event_t* event);
    long entryAt(const MenuLevel& level, CCoord x, CCoord y) const;
    void hoverEntry(size_t levelIndex, long position);
    // The press falls where the click that opened the menu did, within the
    // user's double-click time of its last press.
    bool continuesOpeningClick(const xcb_button_press_event_t& e) const;
    void choose(CFrame& frame, size_t levelIndex, long position);
    void dismiss(CFrame& frame);

    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_window_t hostWindow = 0;
    xcb_gcontext_t gc = 0;
    xcb_key_symbols_t* keySymbols = nullptr;
    uint32_t maxRequestBytes = 0;
    bool broken = false;
    bool reportedError = false;
    // While a text is edited: the focus we took and what to give back, and
    // the keys' compose sequences (made at the first edit).
    bool holdsKeyboard = false;
    std::unique_ptr<X11Compose> compose;
    xcb_window_t previousFocus = XCB_NONE;
    uint8_t previousRevert = XCB_INPUT_FOCUS_PARENT;

    cairo_surface_t* buffer = nullptr;
    std::unique_ptr<CairoDrawContext> context;
    std::vector<CRect> pending;
    std::vector<uint8_t> strip;

    std::vector<MenuLevel> levels;
    // The button press that went to the window last, while it is held: where
    // on the screen it was. A menu it opened takes its release as a choice
    // only when the pointer went somewhere between the two.
    bool pressHeld = false;
    int16_t pressRootX = 0, pressRootY = 0;
    bool openingPressHeld = false;
    // The click that opened the menu: when and where its last press fell.
    // A press there within the double-click time is that click's next one,
    // whatever level of the menu now lies under it.
    bool openedByClick = false;
    uint32_t openingTime = 0;
    int16_t openingRootX = 0, openingRootY = 0;

    // Drag and drop with other programs, and what the responder knows.
    CFrame* kit = nullptr;
    XdndAtoms atoms;
    DialogAtoms dialogAtoms;
    std::unique_ptr<XdndTarget> dropTarget;
    std::unique_ptr<XdndSource> dragSource;
    uint32_t lastPressTime = XCB_CURRENT_TIME;
    bool counted = false;
    // Whose questions and panels go with this window, and whether the
    // window was viewable at its last idle (read by threads that ask).
    const void* owner = nullptr;
    std::atomic<bool> viewable{true};
    // The display the window is on, and events that came while a dialog
    // waited, handed to the frame at the next idle.
    std::string display;
    std::vector<xcb_generic_event_t*> deferred;
};

// ---------------------------------------------------------------- open and close

bool X11Frame::open(CFrame& frame, xcb_window_t parent) {
    int screenNumber = 0;
    if (const char* name = std::getenv("DISPLAY"))
        display = name;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        const char* display = std::getenv("DISPLAY");
        complain(std::string("no X display to open the window on") +
                 (display && *display ? std::string(" (DISPLAY is ") + display + ")" : std::string(" (DISPLAY is not set)")));
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    screen = screens.rem ? screens.data : nullptr;
    if (!screen) {
        complain("the X display has no screen");
        return false;
    }

    // The host's window must be a window of this display.
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, parent), &error);
    if (!geometry) {
        complain("the host's window " + hexId(parent) + " is no window of this display");
        std::free(error);
        return false;
    }
    std::free(geometry);
    hostWindow = parent;

    // The back buffer goes to the server as 32-bit pixels of depth 24, in
    // our byte order.
    bool formatFound = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == BufferDepth && f.data->bits_per_pixel == BufferBitsPerPixel)
            formatFound = true;
    if (!formatFound || screen->root_depth != BufferDepth || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        complain("the X screen shows no 24-bit true colour in 32-bit pixels of this byte order");
        return false;
    }

    const CRect size = frame.getViewSize();
    window = xcb_generate_id(connection);
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
    // No keys: a key typed over the window goes on to the host's windows
    // (X hands an event nobody below selects to the window's parents).
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, WindowEvents, screen->default_colormap};
    error = xcb_request_check(
        connection, xcb_create_window_checked(connection, BufferDepth, window, parent, 0, 0,
                                              uint16_t(std::max(1, size.width())), uint16_t(std::max(1, size.height())),
                                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values));
    if (error) {
        complain("cannot make the window in the host's window " + hexId(parent) + " (X error " +
                 std::to_string(error->error_code) + ")");
        std::free(error);
        window = 0;
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(WindowName)), WindowName);
    xcb_intern_atom_reply_t* netName =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 12, "_NET_WM_NAME"), nullptr);
    xcb_intern_atom_reply_t* utf8 =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 11, "UTF8_STRING"), nullptr);
    if (netName && utf8)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netName->atom, utf8->atom, 8,
                            uint32_t(std::strlen(WindowName)), WindowName);
    std::free(netName);
    std::free(utf8);

    gc = xcb_generate_id(connection);
    const uint32_t gcValues[] = {0};
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    keySymbols = xcb_key_symbols_alloc(connection);
    maxRequestBytes = xcb_get_maximum_request_length(connection) * 4;
    if (!makeBuffer(size.width(), size.height())) {
        complain("cannot make the window's picture buffer");
        return false;
    }
    dialogAtoms = internDialogAtoms(connection);
    // Drops of files from other programs, and files dragged out.
    if (atoms.intern(connection)) {
        dropTarget = std::make_unique<XdndTarget>(connection, window, screen->root, atoms);
        dropTarget->announce();
        dragSource = std::make_unique<XdndSource>(connection, window, screen->root, atoms);
    }
    xcb_map_window(connection, window);
    xcb_flush(connection);
    if (xcb_connection_has_error(connection))
        return false;
    kit = &frame;
    owner = frame.getEditor() ? frame.getEditor()->dialogOwner() : nullptr;
    X11WindowResponder::instance().opened(this);
    counted = true;
    return true;
}

bool X11Frame::dragFile(const std::string& path) {
    if (!alive() || !dragSource || path.empty() || path.front() != '/')
        return false;
    return dragSource->start(fileUriOfPath(path), lastPressTime);
}

void X11Frame::release() {
    for (xcb_generic_event_t* event : deferred)
        std::free(event);
    deferred.clear();
    if (counted) {
        counted = false;
        X11WindowResponder::instance().closed(this);
    }
    kit = nullptr;
    // A drag out leaves its target; one coming in is refused (the frame
    // goes, so its views hear nothing more).
    if (dragSource && alive())
        dragSource->cancel();
    if (dropTarget && alive())
        dropTarget->refuse();
    dragSource.reset();
    dropTarget.reset();
    closeMenus();
    if (holdsKeyboard && alive())
        giveKeyboardBack();
    context.reset();
    if (buffer) {
        cairo_surface_destroy(buffer);
        buffer = nullptr;
    }
    if (!connection)
        return;
    if (keySymbols)
        xcb_key_symbols_free(keySymbols);
    keySymbols = nullptr;
    if (!xcb_connection_has_error(connection)) {
        if (gc)
            xcb_free_gc(connection, gc);
        if (window)
            xcb_destroy_window(connection, window);
        // A round trip: the window is gone before the call returns to the host.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
    connection = nullptr;
    window = 0;
    gc = 0;
}

bool X11Frame::makeBuffer(CCoord width, CCoord height) {
    context.reset();
    if (buffer)
        cairo_surface_destroy(buffer);
    buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, height));
    if (cairo_surface_status(buffer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(buffer);
        buffer = nullptr;
        return false;
    }
    context = std::make_unique<CairoDrawContext>(buffer);
    return true;
}

// ---------------------------------------------------------------- drawing

CDrawContext* X11Frame::beginDraw(CFrame&) { return alive() ? context.get() : nullptr; }

void X11Frame::endDraw(CFrame&, const std::vector<CRect>& drawn) {
    pending.insert(pending.end(), drawn.begin(), drawn.end());
    flushPending();
}

void X11Frame::putImage(xcb_window_t target, cairo_surface_t* image, const CRect& wanted) {
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const CRect rect = intersection(wanted, CRect(0, 0, width, height));
    if (rect.isEmpty())
        return;
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const size_t rowBytes = size_t(rect.width()) * 4;
    // As many rows as fit in one request beside its header.
    const size_t room = maxRequestBytes > sizeof(xcb_put_image_request_t) ? maxRequestBytes - sizeof(xcb_put_image_request_t) : 0;
    const int rowsPerPiece = int(std::max<size_t>(1, room / rowBytes));
    for (int top = rect.top; top < rect.bottom; top += rowsPerPiece) {
        const int rows = std::min(rowsPerPiece, rect.bottom - top);
        strip.resize(rowBytes * size_t(rows));
        for (int r = 0; r < rows; ++r)
            std::memcpy(strip.data() + size_t(r) * rowBytes, data + size_t(top + r) * size_t(stride) + size_t(rect.left) * 4,
                        rowBytes);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, uint16_t(rect.width()), uint16_t(rows),
                      int16_t(rect.left), int16_t(top), 0, BufferDepth, uint32_t(strip.size()), strip.data());
    }
}

void X11Frame::flushPending() {
    if (!alive() || !buffer) {
        pending.clear();
        return;
    }
    // A rectangle inside another one goes out once.
    std::vector<CRect> out;
    for (const CRect& r : pending) {
        bool covered = false;
        for (const CRect& o : out)
            covered = covered || (intersection(r, o) == r);
        if (!covered && !r.isEmpty())
            out.push_back(r);
    }
    pending.clear();
    for (const CRect& r : out)
        putImage(window, buffer, r);
    xcb_flush(connection);
}

void X11Frame::setSize(CFrame&, CCoord width, CCoord height) {
    if (!alive())
        return;
    const uint32_t values[] = {uint32_t(std::max(1, width)), uint32_t(std::max(1, height))};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    if (!makeBuffer(width, height))
        complain("cannot make the window's picture buffer at its new size");
    xcb_flush(connection);
}

// ---------------------------------------------------------------- events

void X11Frame::processEvents(CFrame& frame) {
    if (!connection || broken)
        return;
    if (xcb_connection_has_error(connection)) {
        broken = true;
        complain("the connection to the X server broke; the window shows nothing more");
        return;
    }
    // A panel asked for by what the events do belongs to this window.
    X11WindowResponder& responder = X11WindowResponder::instance();
    X11Window_i* const before = responder.setActing(this);
    const ScopeExit_c acting([&responder, before] { responder.setActing(before); });
    // What came while a dialog waited goes first, in its order.
    std::vector<xcb_generic_event_t*> waiting;
    waiting.swap(deferred);
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (connection)
            handle(frame, waiting[i]);
        std::free(waiting[i]);
    }
    if (!connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        handle(frame, event);
        std::free(event);
        // A handler may have closed the window (the frame's platform went).
        if (!connection)
            return;
    }
    if (dropTarget)
        dropTarget->endOfPass();
    // A host closes its plug-in window by hiding it, the editor left open:
    // the panels and questions of this window end then, and those asked
    // for while it stays hidden go with a window the user sees.
    const bool shown = canFocus(window);
    viewable.store(shown, std::memory_order_relaxed);
    if (!shown && X11WindowResponder::instance().hasDialogs(this))
        X11WindowResponder::instance().hidden(this);
}

void X11Frame::takeExpose(const xcb_expose_event_t& e) {
    const CRect area = CRect::at(CPoint(e.x, e.y), e.width, e.height);
    if (MenuLevel* level = levelOf(e.window))
        putImage(level->window, level->image, area);
    else if (e.window == window)
        pending.push_back(area);
}

void X11Frame::beforeDialog() {
    if (!alive())
        return;
    if (!levels.empty() && kit)
        dismiss(*kit);
    if (dragSource)
        dragSource->cancel();
    xcb_flush(connection);
}

void X11Frame::serveWhileWaiting() {
    if (!alive())
        return;
    if (xcb_connection_has_error(connection)) {
        broken = true;
        complain("the connection to the X server broke; the window shows nothing more");
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        switch (event->response_type & X11EventCodeMask) {
        case XCB_EXPOSE:
            // Drawn again from the picture as it stands.
            takeExpose(*reinterpret_cast<const xcb_expose_event_t*>(event));
            std::free(event);
            break;
        case XCB_BUTTON_PRESS:
        case XCB_MOTION_NOTIFY:
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            // The dialog is modal: what the user does to the window meanwhile
            // is not taken (a release still ends its press later).
            std::free(event);
            break;
        default:
            deferred.push_back(event);
            break;
        }
    }
    flushPending();
    xcb_flush(connection);
}

void X11Frame::handle(CFrame& frame, xcb_generic_event_t* event) {
    const uint8_t code = event->response_type & X11EventCodeMask;
    if (code == X11ErrorResponse) {
        // An error of a request of ours: told once, then left to the requests' own checks.
        if (!reportedError) {
            const auto* e = reinterpret_cast<const xcb_generic_error_t*>(event);
            complain("X error " + std::to_string(e->error_code) + " on request " + std::to_string(e->major_code));
            reportedError = true;
        }
        return;
    }
    // Drags first: a drag out owns the pointer, and drops come whatever
    // else is up.
    if (dragSource && dragSource->handle(event))
        return;
    if (dropTarget && dropTarget->handle(frame, event))
        return;
    if (code == XCB_MAPPING_NOTIFY) {
        if (keySymbols)
            xcb_refresh_keyboard_mapping(keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        return;
    }
    if (!levels.empty()) {
        handleMenu(frame, event);
        return;
    }
    handleMain(frame, event);
}

void X11Frame::handleMain(CFrame& frame, xcb_generic_event_t* event) {
    switch (event->response_type & X11EventCodeMask) {
    case XCB_EXPOSE: {
        const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (e->window == window)
            pending.push_back(CRect::at(CPoint(e->x, e->y), e->width, e->height));
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        lastPressTime = e->time;
        const CPoint where(e->event_x, e->event_y);
        const long modifiers = buttonsOfState(e->state) & ~kAnyMouseButton;
        switch (e->detail) {
        case WheelUp: frame.handleWheel(where, kMouseWheelAxisY, 1.0f, modifiers); break;
        case WheelDown: frame.handleWheel(where, kMouseWheelAxisY, -1.0f, modifiers); break;
        case WheelLeft: frame.handleWheel(where, kMouseWheelAxisX, -1.0f, modifiers); break;
        case WheelRight: frame.handleWheel(where, kMouseWheelAxisX, 1.0f, modifiers); break;
        default:
            if (const long button = buttonOfNumber(e->detail)) {
                pressHeld = true;
                pressRootX = e->root_x;
                pressRootY = e->root_y;
                frame.handleMouseDown(where, buttonsOfState(e->state) | button, int64_t(e->time));
            }
        }
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        if (const long button = buttonOfNumber(e->detail)) {
            pressHeld = false;
            frame.handleMouseUp(CPoint(e->event_x, e->event_y), (buttonsOfState(e->state) & ~kAnyMouseButton) | button);
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        frame.handleMouseMoved(CPoint(e->event_x, e->event_y), buttonsOfState(e->state));
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        frame.handleMouseMoved(CPoint(e->event_x, e->event_y), buttonsOfState(e->state));
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
        if (e->mode == XCB_NOTIFY_MODE_NORMAL && e->detail != XCB_NOTIFY_DETAIL_INFERIOR)
            frame.handleMouseLeft();
        break;
    }
    case XCB_FOCUS_OUT: {
        const auto* e = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        // The keyboard went elsewhere (not to a grab of ours): the view that
        // took the keys lets them go.
        if (e->mode == XCB_NOTIFY_MODE_NORMAL && e->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            e->detail != XCB_NOTIFY_DETAIL_POINTER)
            frame.setFocusView(nullptr);
        break;
    }
    case XCB_KEY_PRESS:
        handleKey(frame, reinterpret_cast<const xcb_key_press_event_t*>(event), true);
        break;
    case XCB_KEY_RELEASE:
        handleKey(frame, reinterpret_cast<const xcb_key_press_event_t*>(event), false);
        break;
    default:
        break;
    }
}

uint32_t X11Frame::keysymOf(const xcb_key_press_event_t* e) {
    if (!keySymbols)
        return 0;
    const xcb_keysym_t plain = xcb_key_symbols_get_keysym(keySymbols, e->detail, 0);
    const xcb_keysym_t shifted = xcb_key_symbols_get_keysym(keySymbols, e->detail, 1);
    const bool keypad = xcb_is_keypad_key(shifted) || xcb_is_keypad_key(plain);
    bool shift = (e->state & X11ShiftMask) != 0;
    if (keypad && (e->state & X11Mod2Mask))
        shift = !shift;  // Num Lock turns the keypad's digits on
    xcb_keysym_t sym = shift && shifted != XCB_NO_SYMBOL ? shifted : plain;
    // Caps Lock shifts letters.
    if ((e->state & X11LockMask) && !keypad) {
        if (sym >= 'a' && sym <= 'z' && !shift)
            sym = sym - 'a' + 'A';
        else if (sym >= 'A' && sym <= 'Z' && shift)
            sym = sym - 'A' + 'a';
    }
    return sym;
}

void X11Frame::handleKey(CFrame& frame, const xcb_key_press_event_t* e, bool down) {
    const uint32_t keysym = keysymOf(e);
    // Keys come here only while a text is edited: dead keys and compose
    // sequences type the character they make.
    if (down && holdsKeyboard && compose) {
        std::u32string typed;
        switch (compose->feed(keysym, typed)) {
        case X11Compose::Outcome::Held:
        case X11Compose::Outcome::Dropped:
            return;
        case X11Compose::Outcome::Composed:
            for (const char32_t character : typed)
                deliverKey(frame, VstKeyCode{VstInt32(character), 0, modifiersOfState(e->state)}, true);
            return;
        case X11Compose::Outcome::Plain:
            break;
        }
    }
    VstKeyCode key{};
    if (keyCodeOfKeysym(keysym, e->state, key))
        deliverKey(frame, key, down);
}

void X11Frame::deliverKey(CFrame& frame, VstKeyCode key, bool down) {
    // The text being edited first; a key it leaves goes the way a host's
    // key would (effEditKeyDown): the editor's own key handling.
    const long taken = down ? frame.handleKeyDown(key) : frame.handleKeyUp(key);
    if (taken != kKeyNotTaken)
        return;
    if (AEffGUIEditor* editor = frame.getEditor()) {
        if (down)
            editor->onKeyDown(key);
        else
            editor->onKeyUp(key);
    }
}

void X11Frame::selectKeys(bool on) {
    const uint32_t events[] = {on ? WindowEvents | KeyEvents : WindowEvents};
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, events);
}

void X11Frame::takeKeyboard() {
    xcb_get_input_focus_reply_t* now = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    previousFocus = now ? now->focus : XCB_NONE;
    previousRevert = now ? now->revert_to : uint8_t(XCB_INPUT_FOCUS_PARENT);
    std::free(now);
    holdsKeyboard = true;
    if (!compose)
        compose = std::make_unique<X11Compose>();
    compose->reset();
    selectKeys(true);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

bool X11Frame::canFocus(xcb_window_t w) {
    if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
}

xcb_window_t X11Frame::parentOf(xcb_window_t w) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, w), nullptr);
    const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_NONE);
    std::free(tree);
    return parent;
}

bool X11Frame::withinOurs(xcb_window_t w) {
    for (int depth = 0; w != XCB_NONE && w != screen->root && depth < MaxTreeDepth; ++depth, w = parentOf(w))
        if (w == window)
            return true;
    return false;
}

uint32_t X11Frame::dialogParent() {
    if (!alive() || hostWindow == XCB_NONE)
        return 0;
    // The host's window, or the nearest of its ancestors a window manager
    // manages; without one, the host's window below the root.
    xcb_window_t w = hostWindow;
    for (int depth = 0; depth < MaxTreeDepth; ++depth) {
        uint32_t state = 0;
        if (dialogAtoms.wmState != XCB_NONE &&
            wordOf(connection,
                   xcb_get_property(connection, 0, w, dialogAtoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), state))
            return w;
        const xcb_window_t parent = parentOf(w);
        if (parent == XCB_NONE)
            return 0;
        if (parent == screen->root)
            return w;
        w = parent;
    }
    return 0;
}

std::string X11Frame::hostTitle() {
    const uint32_t parent = dialogParent();
    if (parent == XCB_NONE)
        return {};
    std::string title;
    // The UTF-8 title a toolkit sets, else the older one of Latin-1 text,
    // taken where it is ASCII (its other bytes are no UTF-8).
    if (!textOf(connection, parent, dialogAtoms.netName, dialogAtoms.utf8, title)) {
        title.clear();
        if (!textOf(connection, parent, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title) ||
            std::any_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            title.clear();
    }
    // One line of text: controls (a line end) become blanks.
    title = Kel::wellFormedUtf8(title);
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    title.resize(Kel::utf8CutLength(title.data(), title.size(), MaxTitleBytes));
    return title;
}

bool X11Frame::tieWindowsOf(int process, uint32_t parent) {
    if (!alive() || process <= 0 || parent == XCB_NONE || dialogAtoms.wmPid == XCB_NONE)
        return false;
    // The windows below the root, and within those that name no process
    // (a window manager's frames) the windows they hold.
    std::vector<xcb_window_t> level = {screen->root};
    bool tied = false;
    for (int depth = 0; depth < 2 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const xcb_window_t w : level)
            trees.push_back(xcb_query_tree(connection, w));
        std::vector<xcb_window_t> windows;
        for (const xcb_query_tree_cookie_t& cookie : trees)
            if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, cookie, nullptr)) {
                const xcb_window_t* kids = xcb_query_tree_children(tree);
                windows.insert(windows.end(), kids, kids + xcb_query_tree_children_length(tree));
                std::free(tree);
            }
        std::vector<xcb_get_property_cookie_t> pids, leaders;
        for (const xcb_window_t w : windows) {
            pids.push_back(xcb_get_property(connection, 0, w, dialogAtoms.wmPid, XCB_ATOM_CARDINAL, 0, 1));
            leaders.push_back(xcb_get_property(connection, 0, w, dialogAtoms.clientLeader, XCB_ATOM_WINDOW, 0, 1));
        }
        level.clear();
        for (size_t i = 0; i < windows.size(); ++i) {
            uint32_t pid = 0, leader = 0;
            const bool named = wordOf(connection, pids[i], pid);
            const bool led = wordOf(connection, leaders[i], leader);
            if (!named) {
                level.push_back(windows[i]);
                continue;
            }
            // The toolkit's hidden leader window is none of the dialog's.
            if (int64_t(pid) != process || (led && leader == windows[i]))
                continue;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windows[i], XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &parent);
            tied = true;
        }
    }
    xcb_flush(connection);
    return tied;
}

xcb_window_t X11Frame::keyboardHome() {
    // The window that had it, while it is there to take it.
    if (previousFocus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return previousFocus;
    if (previousFocus != screen->root && !withinOurs(previousFocus) && canFocus(previousFocus))
        return previousFocus;
    // Else the host's top-level window, or, while that one is hidden (a
    // plug-in window the host closed), the window it stands over.
    xcb_window_t top = hostWindow;
    for (int depth = 0; depth < MaxTreeDepth; ++depth) {
        const xcb_window_t parent = parentOf(top);
        if (parent == XCB_NONE || parent == screen->root)
            break;
        top = parent;
    }
    if (canFocus(top))
        return top;
    uint32_t stands = XCB_NONE;
    wordOf(connection, xcb_get_property(connection, 0, top, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), stands);
    if (canFocus(stands))
        return stands;
    // Keys follow the pointer then, to whatever window is under it.
    return XCB_INPUT_FOCUS_POINTER_ROOT;
}

void X11Frame::giveKeyboardBack() {
    holdsKeyboard = false;
    if (compose)
        compose->reset();
    selectKeys(false);
    // A focus the user moved to another window stays there. One still
    // ours, or one left nowhere (none, the root, a window hidden or gone:
    // the host closed the window that held ours) goes back.
    xcb_get_input_focus_reply_t* now = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = now ? now->focus : xcb_window_t(XCB_NONE);
    std::free(now);
    const bool lost = focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
                      (focus == XCB_NONE || focus == screen->root || withinOurs(focus) || !canFocus(focus));
    if (lost) {
        const xcb_window_t home = keyboardHome();
        const uint8_t revert = home == previousFocus ? previousRevert : uint8_t(XCB_INPUT_FOCUS_PARENT);
        const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(connection, revert, home, XCB_CURRENT_TIME);
        // Gone between the look and the request: the keys follow the pointer.
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            std::free(error);
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        }
    }
    xcb_flush(connection);
}

void X11Frame::focusChanged(CFrame&, CView* focus) {
    if (!alive())
        return;
    // The keyboard only for a text being edited: a click on any other view
    // leaves the host's keys (its transport's Space, say) with the host.
    const bool text = focus && focus->editsText();
    if (text && !holdsKeyboard)
        takeKeyboard();
    else if (!text && holdsKeyboard)
        giveKeyboardBack();
}

// ---------------------------------------------------------------- pop-up menus

bool X11Frame::showPopup(CFrame& frame, COptionMenu& menu, const CRect& anchor) {
    closeMenus();
    if (!alive() || menu.getNbEntries() == 0)
        return false;
    (void)frame;
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, int16_t(anchor.left), int16_t(anchor.bottom)),
        nullptr);
    if (!at)
        return false;
    const CCoord x = at->dst_x, y = at->dst_y;
    std::free(at);
    if (!openLevel(menu, x, y, anchor.width()))
        return false;
    // Opened by a press still held: its release is no choice unless the
    // pointer moved (a menu moved up over its field lies under the pointer).
    openingPressHeld = pressHeld;
    openedByClick = pressHeld;
    openingTime = lastPressTime;
    openingRootX = pressRootX;
    openingRootY = pressRootY;
    // The pointer and keyboard come to the menu, so a press outside it and
    // Escape are seen.
    const MenuLevel& first = levels.front();
    std::free(xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 1, first.window,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    std::free(xcb_grab_keyboard_reply(connection,
                                 xcb_grab_keyboard(connection, 1, first.window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC),
                                 nullptr));
    xcb_flush(connection);
    return true;
}

void X11Frame::closePopup(CFrame&) { closeMenus(); }

bool X11Frame::openLevel(COptionMenu& menu, CCoord rootX, CCoord rootY, CCoord minWidth, CCoord otherSide) {
    MenuLevel level;
    level.menu = &menu;
    // Measure the entries in the menu's font.
    CDrawContext::State_t state;
    state.font = kNormalFont;
    state.fontSize = kNormalFont->getSize();
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    CairoDrawContext::applyFontOptions(cr);
    CCoord widest = 0;
    CCoord y = 1;
    for (long p = 0; p < menu.getNbEntries(); ++p) {
        const CCoord h = menu.isSeparator(p) ? MenuSeparatorHeight : MenuRowHeight;
        level.rows.push_back(CRect(1, y, 1, y + h));
        y += h;
        if (!menu.isSeparator(p))
            widest = std::max(widest, CairoDrawContext::textWidth(cr, menu.getEntry(p), state));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    const CCoord width = std::max({minWidth, MenuMinWidth, widest + MenuTextInset + MenuArrowRoom + 2});
    const CCoord height = y + 1;
    for (CRect& r : level.rows)
        r.right = width - 1;
    // Kept on the screen.
    CCoord x = rootX;
    if (x + width > screen->width_in_pixels)
        x = otherSide != NoOtherSide && otherSide - width >= 0 ? otherSide - width
                                                                : screen->width_in_pixels - width;
    CCoord top = rootY;
    if (top + height > screen->height_in_pixels)
        top = std::max<CCoord>(0, screen->height_in_pixels - height);
    x = std::max<CCoord>(0, x);
    level.place = CRect::at(CPoint(x, top), width, height);

    level.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    level.window = xcb_generate_id(connection);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS,
                               screen->default_colormap};
    xcb_create_window(connection, BufferDepth, level.window, screen->root, int16_t(x), int16_t(top), uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP,
                      values);
    static constexpr const char* MenuName = "QDV Menu";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, level.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(MenuName)), MenuName);
    xcb_map_window(connection, level.window);
    levels.push_back(level);
    drawLevel(levels.back());
    xcb_flush(connection);
    return true;
}

void X11Frame::drawLevel(MenuLevel& level) {
    {
        CairoDrawContext c(level.image);
        const CRect all(0, 0, level.place.width(), level.place.height());
        c.setFillColor(MenuBack);
        c.fillRect(all);
        c.setFrameColor(MenuEdge);
        c.drawRect(all);
        c.setFont(kNormalFont);
        for (long p = 0; p < long(level.rows.size()); ++p) {
            const CRect& row = level.rows[size_t(p)];
            if (level.menu->isSeparator(p)) {
                c.setFrameColor(MenuRule);
                const CCoord mid = (row.top + row.bottom) / 2;
                c.drawLine(CPoint(row.left + 4, mid), CPoint(row.right - 5, mid));
                continue;
            }
            if (p == level.hover) {
                c.setFillColor(MenuHoverBack);
                c.fillRect(row);
            }
            c.setFontColor(MenuText);
            if (level.menu->isCheckEntry(p))
                c.drawString(CheckMark, CRect(row.left, row.top, row.left + MenuTextInset, row.bottom));
            c.drawString(level.menu->getEntry(p), CRect(row.left + MenuTextInset, row.top, row.right - MenuArrowRoom, row.bottom),
                         false, kLeftText);
            if (level.menu->getSubMenu(p))
                c.drawString(SubMenuArrow, CRect(row.right - MenuArrowRoom, row.top, row.right, row.bottom));
        }
    }
    putImage(level.window, level.image, CRect(0, 0, level.place.width(), level.place.height()));
}

void X11Frame::closeLevelsFrom(size_t first) {
    while (levels.size() > first) {
        MenuLevel& level = levels.back();
        if (connection && !xcb_connection_has_error(connection))
            xcb_destroy_window(connection, level.window);
        cairo_surface_destroy(level.image);
        levels.pop_back();
    }
}

void X11Frame::closeMenus() {
    openedByClick = false;
    if (levels.empty())
        return;
    closeLevelsFrom(0);
    if (connection && !xcb_connection_has_error(connection)) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

MenuLevel* X11Frame::levelOf(xcb_window_t w) {
    for (MenuLevel& level : levels)
        if (level.window == w)
            return &level;
    return nullptr;
}

long X11Frame::entryAt(const MenuLevel& level, CCoord x, CCoord y) const {
    for (size_t p = 0; p < level.rows.size(); ++p)
        if (level.rows[p].pointInside(CPoint(x, y)))
            return long(p);
    return -1;
}

void X11Frame::hoverEntry(size_t index, long position) {
    MenuLevel& level = levels[index];
    if (position >= 0 && level.menu->isSeparator(position))
        position = -1;
    if (level.hover == position)
        return;
    level.hover = position;
    closeLevelsFrom(index + 1);
    drawLevel(levels[index]);
    // An entry that opens a sub-menu opens it beside the entry.
    if (position >= 0)
        if (COptionMenu* sub = levels[index].menu->getSubMenu(position)) {
            const MenuLevel& here = levels[index];
            const CRect& row = here.rows[size_t(position)];
            openLevel(*sub, here.place.right - 2, here.place.top + row.top - 1, 0, here.place.left + 2);
        }
    xcb_flush(connection);
}

bool X11Frame::continuesOpeningClick(const xcb_button_press_event_t& e) const {
    if (!openedByClick)
        return false;
    // Server times wrap around: the difference is taken in their own width.
    const uint32_t since = e.time - openingTime;
    return since <= uint32_t(std::max(0, OsLib_c::getDoubleClickTreshold())) &&
           std::abs(e.root_x - openingRootX) <= CFrame::DoubleClickDistance &&
           std::abs(e.root_y - openingRootY) <= CFrame::DoubleClickDistance;
}

void X11Frame::choose(CFrame& frame, size_t index, long position) {
    COptionMenu* holder = levels[index].menu;
    closeMenus();
    frame.popupChosen(holder, position);
}

void X11Frame::dismiss(CFrame& frame) {
    closeMenus();
    frame.popupDismissed();
}

void X11Frame::handleMenu(CFrame& frame, xcb_generic_event_t* event) {
    // Where a pointer event fell: the menu level under it, and the entry.
    auto locate = [&](int16_t rootX, int16_t rootY, size_t& index, long& position) {
        for (size_t i = levels.size(); i-- > 0;) {
            const MenuLevel& level = levels[i];
            if (level.place.pointInside(CPoint(rootX, rootY))) {
                index = i;
                position = entryAt(level, rootX - level.place.left, rootY - level.place.top);
                return true;
            }
        }
        return false;
    };
    switch (event->response_type & X11EventCodeMask) {
    case XCB_EXPOSE:
        takeExpose(*reinterpret_cast<const xcb_expose_event_t*>(event));
        xcb_flush(connection);
        break;
    case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        size_t index = 0;
        long position = -1;
        if (locate(e->root_x, e->root_y, index, position))
            hoverEntry(index, position);
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (buttonOfNumber(e->detail) != 0 && continuesOpeningClick(*e)) {
            // The second press of a double click on the field (a menu near
            // the screen's bottom opens over it): part of the click that
            // opened the menu, so its release chooses nothing either.
            openingPressHeld = true;
            pressRootX = openingRootX = e->root_x;
            pressRootY = openingRootY = e->root_y;
            openingTime = e->time;
            break;
        }
        size_t index = 0;
        long position = -1;
        openingPressHeld = false;  // a press of its own: its release chooses
        if (!locate(e->root_x, e->root_y, index, position))
            dismiss(frame);  // a press outside every level of the menu
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        if (e->event == window && !levelOf(e->event)) {
            // The release of the press that opened the menu reaches the view that had it.
            if (!levels.empty() && !levels.front().place.pointInside(CPoint(e->root_x, e->root_y)))
                if (const long button = buttonOfNumber(e->detail))
                    frame.handleMouseUp(CPoint(e->event_x, e->event_y), button);
        }
        // The release of the press that opened the menu, where that press
        // was: a plain click on the field, which leaves the menu up.
        const bool ownButton = buttonOfNumber(e->detail) != 0;
        const bool opening = openingPressHeld && ownButton;
        if (ownButton)
            openingPressHeld = pressHeld = false;
        if (opening && std::abs(e->root_x - pressRootX) <= MenuDragSlop &&
            std::abs(e->root_y - pressRootY) <= MenuDragSlop)
            break;
        size_t index = 0;
        long position = -1;
        if (locate(e->root_x, e->root_y, index, position) && position >= 0 &&
            !levels[index].menu->isSeparator(position) && !levels[index].menu->getSubMenu(position))
            choose(frame, index, position);
        break;
    }
    case XCB_KEY_PRESS: {
        const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        VstKeyCode key{};
        if (!keyCodeOfKeysym(keysymOf(e), e->state, key))
            break;
        if (key.virt == VKEY_ESCAPE) {
            dismiss(frame);
        } else if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER) {
            const size_t index = levels.size() - 1;
            const long hover = levels[index].hover;
            if (hover >= 0 && !levels[index].menu->getSubMenu(hover))
                choose(frame, index, hover);
        } else if (key.virt == VKEY_DOWN || key.virt == VKEY_UP) {
            const size_t index = levels.size() - 1;
            const long count = long(levels[index].rows.size());
            long p = levels[index].hover;
            for (long step = 0; step < count; ++step) {
                p = key.virt == VKEY_DOWN ? (p + 1) % count : (p <= 0 ? count - 1 : p - 1);
                if (!levels[index].menu->isSeparator(p))
                    break;
            }
            levels[index].hover = p;
            drawLevel(levels[index]);
            xcb_flush(connection);
        }
        break;
    }
    default:
        break;
    }
}

std::unique_ptr<PlatformFrame_i> makeFrameWindow(CFrame& frame, void* hostWindow) {
    return makeX11Frame(frame, hostWindow);
}

} // namespace

std::unique_ptr<PlatformFrame_i> makeX11Frame(CFrame& frame, void* hostWindow) {
    const auto parent = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(hostWindow));
    if (parent == 0)
        return nullptr;
    auto x11 = std::make_unique<X11Frame>();
    if (!x11->open(frame, parent))
        return nullptr;  // the destructor leaves nothing behind
    return x11;
}

void installX11WindowLayer() {
    static std::once_flag once;
    std::call_once(once, [] {
        // XCB keeps the extension data it learnt for the process.
        keepLibraryOf(reinterpret_cast<const void*>(&xcb_connect));
        installPngLoader();
        CFrame::setWindowFactory(makeFrameWindow);
    });
}

} // namespace VSTGUI
