#pragma once
// Drag and drop between the editor's window and other programs over the
// XDND protocol (version 5), on the window's own XCB connection. All work
// runs in the window's event handling, at the host's idle; nothing waits
// for the other program.
//
// Drops in (XdndTarget): the window is XDND-aware. A drag that offers
// "text/uri-list" is asked for its list when it first moves over the
// window; the list's file URIs (UriList.h) become the file items of one
// drag container, which the frame's drag handlers get, so the views under
// the pointer show their hover marks and take the drop. A drag without a
// file item is refused and never reaches the views.
//
// Drags out (XdndSource): a file's URI dragged from the window while the
// button that pressed it is held. The pointer is grabbed; the target is the
// deepest XDND-aware window under the pointer (a source that looks only at
// top-level windows never finds windows inside a host's window), reached
// through its XdndProxy when it names one. The window owns the XDND
// selection and answers "text/uri-list" with the URI until another drag
// starts or the window closes.

#include "platform/gui/GuiTypes.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

namespace VSTGUI {

class CDragContainer;
class CFrame;

struct XdndAtoms {
    xcb_atom_t aware = 0, proxy = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0;
    xcb_atom_t selection = 0, typeList = 0, actionCopy = 0, uriList = 0, targets = 0, data = 0;
    // Interns every atom; false when the server answered none.
    bool intern(xcb_connection_t* connection);
};

// The protocol version spoken, and the lowest one taken from the other side.
inline constexpr uint32_t XdndVersion = 5;
inline constexpr uint32_t XdndLowestVersion = 3;
// The longest URI list read from a source.
inline constexpr uint32_t MaxUriListBytes = 1u << 20;

class XdndTarget {
public:
    XdndTarget(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root, const XdndAtoms& atoms);
    ~XdndTarget();
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    // Marks the window XDND-aware.
    void announce();
    // A client message or selection answer of a drag over the window;
    // false for any other event.
    bool handle(CFrame& frame, const xcb_generic_event_t* event);
    // The end of an event pass: a status still owed is sent (refusing
    // while the list has not come).
    void endOfPass();
    // A drag over the window ends without a drop: the frame hears it leave.
    void abandon(CFrame& frame);
    // The window closes with its frame: a drop waiting for its list is
    // refused, and the frame hears nothing.
    void refuse();
    bool dragging() const { return source != 0; }

private:
    void onEnter(const xcb_client_message_event_t& e);
    void onPosition(CFrame& frame, const xcb_client_message_event_t& e);
    void onLeave(CFrame& frame, const xcb_client_message_event_t& e);
    void onDrop(CFrame& frame, const xcb_client_message_event_t& e);
    void onSelection(CFrame& frame, const xcb_selection_notify_event_t& e);
    void request(uint32_t time);
    void sendStatus();
    void deliverDrop(CFrame& frame);
    bool hasFiles() const;
    void reset();
    void send(xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5]);

    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_window_t root;
    const XdndAtoms& atoms;

    xcb_window_t source = 0;
    bool offersUris = false;
    bool requested = false;
    bool listRead = false;
    bool entered = false;
    bool statusOwed = false;
    bool dropPending = false;
    CPoint point;
    CDragContainer* drag = nullptr;
};

class XdndSource {
public:
    XdndSource(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root, const XdndAtoms& atoms);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Starts dragging the URI while a button is held (time: the press's);
    // false when the pointer cannot be had.
    bool start(const std::string& uri, uint32_t time);
    // Pointer events while dragging, the target's answers and the requests
    // for the data; false for any other event.
    bool handle(const xcb_generic_event_t* event);
    // The drag ends where it is: the target is left, the pointer let go.
    void cancel();
    bool dragging() const { return active; }
    // The window the drag is over now, if any.
    xcb_window_t currentTarget() const { return target; }

private:
    void moveTo(int16_t rootX, int16_t rootY, uint32_t time);
    void release(uint32_t time);
    void onStatus(const xcb_client_message_event_t& e);
    void answer(const xcb_selection_request_event_t& e);
    // The deepest XDND-aware window at a point of the screen, other than
    // ours; its version and the window its messages go to.
    xcb_window_t findTarget(int16_t rootX, int16_t rootY, uint32_t& targetVersion, xcb_window_t& proxy);
    void sendPosition();
    void sendTo(xcb_atom_t type, const uint32_t (&data)[5]);
    void finish();

    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_window_t root;
    const XdndAtoms& atoms;

    std::string uri;
    bool active = false;
    bool released = false;
    bool dropSent = false;
    xcb_window_t target = 0;
    xcb_window_t deliverTo = 0;
    uint32_t targetVersion = 0;
    bool statusPending = false;
    bool positionWaiting = false;
    bool accepted = false;
    int16_t lastX = 0, lastY = 0;
    uint32_t lastTime = 0;
};

} // namespace VSTGUI
