// XDND drops into the editor's window and drags out of it.
#include "platform/gui/x11/X11Dnd.h"

#include "platform/gui/CDragContainer.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/x11/UriList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VSTGUI {

namespace {

// Clears the bit X sets on events sent by another client, so client messages from a drag source
// match their codes.
constexpr uint8_t EventCodeMask = 0x7F;
constexpr xcb_atom_t NoAtom = XCB_ATOM_NONE;
// Bits of XdndEnter's second word: more than three types (in
// XdndTypeList), and the version in the top byte.
constexpr uint32_t MoreTypes = 1;
// Version 5, for example, sits in the top byte as 5 << 24 = 0x05000000.
constexpr int VersionShift = 24;
// Bits of XdndStatus's second word.
constexpr uint32_t WillAccept = 1;
constexpr uint32_t WantPositions = 2;
// Bit of XdndFinished's second word.
constexpr uint32_t DropTaken = 1;
// The types read from a source's XdndTypeList.
constexpr uint32_t MaxTypes = 64;
// Window levels looked through for a target.
constexpr int MaxDepth = 32;

// Frees an XCB reply when it goes.
template <class T>
struct Reply {
    // Holds a reply from an xcb_*_reply call, which may be null when the request failed; XCB
    // replies are released with free.
    T* p;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Packs root coordinates the way XDND expects, x in the high 16 bits: (10, 20) gives 0x000A0014,
// and x = -1 gives 0xFFFF0014.
uint32_t packPoint(int16_t x, int16_t y) { return (uint32_t(uint16_t(x)) << 16) | uint16_t(y); }

// One 32-bit window or atom property, or 0.
uint32_t readWord(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    // Asks for one 32-bit unit at offset 0; a missing property, another format or an empty value
    // all read as 0, so 0 also means "no window".
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.p));
}

// to is the window the event is delivered to and about is the window named inside it; the two
// differ when a proxy receives messages for a target.
void sendMessage(xcb_connection_t* c, xcb_window_t to, xcb_window_t about, xcb_atom_t type,
                 const uint32_t (&data)[5]) {
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = about;
    e.type = type;
    std::memcpy(e.data.data32, data, sizeof data);
    // With an empty event mask, the event goes to the client that created the destination window.
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

} // namespace

// Sends all fourteen InternAtom requests first and only then collects the replies, taking one
// round trip instead of fourteen.
bool XdndAtoms::intern(xcb_connection_t* c) {
    struct Name {
        xcb_atom_t* atom;
        const char* text;
    } names[] = {
        {&aware, "XdndAware"},       {&proxy, "XdndProxy"},         {&enter, "XdndEnter"},
        {&position, "XdndPosition"}, {&status, "XdndStatus"},       {&leave, "XdndLeave"},
        {&drop, "XdndDrop"},         {&finished, "XdndFinished"},   {&selection, "XdndSelection"},
        {&typeList, "XdndTypeList"}, {&actionCopy, "XdndActionCopy"}, {&uriList, "text/uri-list"},
        {&targets, "TARGETS"},       {&data, "QDV_XDND_DATA"},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Name& n : names)
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(std::strlen(n.text)), n.text));
    bool all = true;
    for (size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        *names[i].atom = reply ? reply->atom : NoAtom;
        all = all && *names[i].atom != XCB_ATOM_NONE;
    }
    return all;
}

// ---------------------------------------------------------------- drops in

XdndTarget::XdndTarget(xcb_connection_t* c, xcb_window_t w, xcb_window_t r, const XdndAtoms& a)
    : connection(c), window(w), root(r), atoms(a) {}

XdndTarget::~XdndTarget() { reset(); }

// Puts XdndAware on the window so drag sources see that it takes drops, along with the version
// they cap theirs at.
void XdndTarget::announce() {
    const uint32_t version = XdndVersion;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.aware, XCB_ATOM_ATOM, 32, 1, &version);
}

bool XdndTarget::handle(CFrame& frame, const xcb_generic_event_t* event) {
    const uint8_t code = event->response_type & EventCodeMask;
    // The list arrives as a SelectionNotify for XdndSelection on this window; other selections
    // return false and are left to other handlers.
    if (code == XCB_SELECTION_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (e->requestor != window || e->selection != atoms.selection)
            return false;
        onSelection(frame, *e);
        return true;
    }
    if (code != XCB_CLIENT_MESSAGE)
        return false;
    const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (e->format != 32)
        return false;
    // A new Enter while a drag is still under way ends the old one first: the frame hears a leave,
    // and a drop that was waiting is refused.
    if (e->type == atoms.enter) {
        if (source != 0)
            abandon(frame);
        onEnter(*e);
    } else if (e->type == atoms.position) {
        onPosition(frame, *e);
    } else if (e->type == atoms.leave) {
        onLeave(frame, *e);
    } else if (e->type == atoms.drop) {
        onDrop(frame, *e);
    } else {
        // Messages of other types return false, so the caller can pass them on.
        return false;
    }
    return true;
}

void XdndTarget::onEnter(const xcb_client_message_event_t& e) {
    const uint32_t* l = e.data.data32;
    // Sources below XdndLowestVersion are ignored and source stays 0, so their later Position,
    // Leave and Drop messages are dropped too.
    const uint32_t v = l[1] >> VersionShift;
    if (v < XdndLowestVersion)
        return;
    source = l[0];
    std::vector<xcb_atom_t> types;
    // With more than three types, the list is read from the source's XdndTypeList, at most
    // MaxTypes atoms; otherwise words 2 to 4 hold up to three types, with NONE in unused slots.
    if (l[1] & MoreTypes) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, source, atoms.typeList, XCB_ATOM_ATOM, 0, MaxTypes), nullptr));
        if (reply && reply->format == 32) {
            const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.p));
            types.assign(list, list + xcb_get_property_value_length(reply.p) / 4);
        }
    } else {
        types.assign(l + 2, l + 5);
    }
    // Only text/uri-list counts; a drag that does not offer it is never accepted.
    offersUris = std::find(types.begin(), types.end(), atoms.uriList) != types.end();
}

void XdndTarget::onPosition(CFrame& frame, const xcb_client_message_event_t& e) {
    const uint32_t* l = e.data.data32;
    // Messages from any window other than the current source are ignored, here as in onLeave and
    // onDrop.
    if (source == 0 || l[0] != source)
        return;
    // Word 2 holds root x in its high half and y in its low half, as packPoint builds it.
    const auto rootX = int16_t(l[2] >> 16);
    const auto rootY = int16_t(l[2] & 0xFFFF);
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, root, window, rootX, rootY), nullptr));
    // If the translation fails, the last point is kept.
    if (at)
        point = CPoint(at->dst_x, at->dst_y);
    // The list is asked for once, on the first Position, using that message's time in word 3.
    if (offersUris && !requested)
        request(l[3]);
    // The frame hears of the drag only after the list is read and holds at least one file: an
    // enter the first time, moves after that.
    if (listRead && hasFiles()) {
        if (!entered)
            frame.handleDragEnter(drag, point);
        else
            frame.handleDragMove(drag, point);
        entered = true;
    }
    // The answer waits for the list while it is on its way.
    statusOwed = true;
    // While the list is on its way, the status stays owed until onSelection or endOfPass sends it.
    if (!offersUris || listRead)
        sendStatus();
}

void XdndTarget::onLeave(CFrame& frame, const xcb_client_message_event_t& e) {
    if (source == 0 || e.data.data32[0] != source)
        return;
    if (entered)
        frame.handleDragLeave(drag, point);
    // Clears all drag state, so the next Enter starts afresh.
    reset();
}

void XdndTarget::onDrop(CFrame& frame, const xcb_client_message_event_t& e) {
    const uint32_t* l = e.data.data32;
    if (source == 0 || l[0] != source)
        return;
    // With the list already read, or never offered, the drop is settled at once; otherwise it
    // waits for onSelection, and a drop that came before any Position asks for the list with the
    // drop's time in word 2.
    if (listRead || !offersUris) {
        deliverDrop(frame);
        return;
    }
    if (!requested)
        request(l[2]);
    dropPending = true;
}

void XdndTarget::onSelection(CFrame& frame, const xcb_selection_notify_event_t& e) {
    // A reply that comes after a reset, a second reply, or one that was never asked for is
    // ignored.
    if (source == 0 || !requested || listRead)
        return;
    listRead = true;
    // A new container is made even when the conversion failed, so hasFiles then just reports no
    // files.
    drag = new CDragContainer;
    // NONE means the source refused the conversion.
    if (e.property != XCB_NONE) {
        // A delete flag of 1 has the server remove the property after reading, which it does only
        // when no bytes are left over; the else branch deletes it in the other cases.
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 1, window, e.property, XCB_GET_PROPERTY_TYPE_ANY, 0, MaxUriListBytes / 4),
            nullptr));
        // A list too long to read whole (or sent in pieces) names no file.
        if (reply && reply->format == 8 && reply->bytes_after == 0) {
            const std::string_view list(static_cast<const char*>(xcb_get_property_value(reply.p)),
                                        size_t(xcb_get_property_value_length(reply.p)));
            // filePathsOfUriList drops non-file and remote URIs, so a list holding only those
            // leaves the container empty.
            for (std::string& path : filePathsOfUriList(list))
                drag->addItem(CDragContainer::kFile, std::move(path));
        } else {
            xcb_delete_property(connection, window, e.property);
        }
    }
    // A drop that arrived before the list is settled now, with no separate status sent first.
    if (dropPending) {
        deliverDrop(frame);
        return;
    }
    // The frame enters here, at the last known point, because positions seen before the list was
    // read could not enter.
    if (hasFiles()) {
        frame.handleDragEnter(drag, point);
        entered = true;
    }
    if (statusOwed)
        sendStatus();
}

// Asks the source to convert XdndSelection to text/uri-list into QDV_XDND_DATA on this window; the
// answer comes back as a SelectionNotify that onSelection handles.
void XdndTarget::request(uint32_t time) {
    requested = true;
    xcb_convert_selection(connection, window, atoms.selection, atoms.uriList, atoms.data, time);
    xcb_flush(connection);
}

bool XdndTarget::hasFiles() const { return drag && drag->getCount() > 0; }

// Accepts, offering copy, only once files have been read; WantPositions asks for a Position on
// every move, since the rectangle sent is empty.
void XdndTarget::sendStatus() {
    statusOwed = false;
    const bool accept = listRead && hasFiles();
    send(source, atoms.status,
         {window, (accept ? WillAccept : 0) | WantPositions, 0, 0, accept ? atoms.actionCopy : NoAtom});
}

// Sends a status that is still owed because the list has not arrived; since listRead is false,
// that status refuses.
void XdndTarget::endOfPass() {
    if (source != 0 && statusOwed)
        sendStatus();
}

// A frame that never saw an enter gets one just before the drop, and an entered frame with no
// files gets a leave instead; Finished then reports whether the frame took the drop.
void XdndTarget::deliverDrop(CFrame& frame) {
    bool taken = false;
    if (hasFiles()) {
        if (!entered)
            frame.handleDragEnter(drag, point);
        taken = frame.handleDrop(drag, point);
    } else if (entered) {
        frame.handleDragLeave(drag, point);
    }
    entered = false;
    send(source, atoms.finished, {window, taken ? DropTaken : 0, taken ? atoms.actionCopy : NoAtom, 0, 0});
    reset();
}

void XdndTarget::abandon(CFrame& frame) {
    if (source == 0)
        return;
    if (entered)
        frame.handleDragLeave(drag, point);
    // A source that is waiting on its drop is told the drop was not taken.
    if (dropPending)
        send(source, atoms.finished, {window, 0, XCB_ATOM_NONE, 0, 0});
    reset();
}

// Like abandon but without calling the frame: ends the drag and refuses a drop that is waiting.
void XdndTarget::refuse() {
    if (source != 0 && dropPending)
        send(source, atoms.finished, {window, 0, XCB_ATOM_NONE, 0, 0});
    reset();
}

// After this, hasFiles is false until a new list is read.
void XdndTarget::reset() {
    source = 0;
    offersUris = requested = listRead = entered = statusOwed = dropPending = false;
    if (drag)
        drag->forget();
    drag = nullptr;
}

// Messages to the source go straight to the source window, which is also the window named in them.
void XdndTarget::send(xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5]) {
    sendMessage(connection, to, to, type, data);
}

// ---------------------------------------------------------------- drags out

XdndSource::XdndSource(xcb_connection_t* c, xcb_window_t w, xcb_window_t r, const XdndAtoms& a)
    : connection(c), window(w), root(r), atoms(a) {}

XdndSource::~XdndSource() = default;

// Cancels any drag under way first; returns false, with the selection owned but no drag active,
// when the pointer cannot be grabbed.
bool XdndSource::start(const std::string& fileUri, uint32_t time) {
    cancel();
    // The selection with the press's time; a press older than the
    // selection's last change takes the server's time instead.
    xcb_set_selection_owner(connection, window, atoms.selection, time);
    // Checks whether the first claim took: the server does not give ownership for a time older
    // than the selection's last change.
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atoms.selection), nullptr));
    if (!owner || owner->owner != window)
        xcb_set_selection_owner(connection, window, atoms.selection, XCB_CURRENT_TIME);
    // The grab routes motion and release here wherever the pointer goes, so a drag can leave the
    // window.
    Reply<xcb_grab_pointer_reply_t> grab(xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, window, XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS)
        return false;
    uri = fileUri;
    active = true;
    released = false;
    dropSent = false;
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    // An immediate move finds the window under the pointer and sends it Enter and Position if it
    // is aware.
    if (pointer)
        moveTo(pointer->root_x, pointer->root_y, time);
    xcb_flush(connection);
    return true;
}

bool XdndSource::handle(const xcb_generic_event_t* event) {
    switch (event->response_type & EventCodeMask) {
    case XCB_MOTION_NOTIFY: {
        if (!active || released)
            return false;
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        moveTo(e->root_x, e->root_y, e->time);
        return true;
    }
    // Presses during an active drag are swallowed.
    case XCB_BUTTON_PRESS:
        return active && !released;
    case XCB_BUTTON_RELEASE: {
        if (!active || released)
            return false;
        const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        moveTo(e->root_x, e->root_y, e->time);
        release(e->time);
        return true;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // Status and Finished messages are claimed even when stale, so nothing else acts on them;
        // only those from the current target change state.
        if (e->format != 32 || (e->type != atoms.status && e->type != atoms.finished))
            return false;
        if (active && target != 0 && e->data.data32[0] == target) {
            if (e->type == atoms.status)
                onStatus(*e);
            else
                finish();
        }
        return true;
    }
    case XCB_SELECTION_REQUEST: {
        const auto* e = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (e->owner != window || e->selection != atoms.selection)
            return false;
        answer(*e);
        return true;
    }
    case XCB_SELECTION_CLEAR: {
        const auto* e = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        // Losing the selection is claimed but changes nothing.
        return e->owner == window && e->selection == atoms.selection;
    }
    default:
        return false;
    }
}

// Walks down from the root through the child under the point, keeping the deepest XdndAware
// window, up to MaxDepth levels; returns 0, with version and proxy 0, when it finds none.
xcb_window_t XdndSource::findTarget(int16_t rootX, int16_t rootY, uint32_t& foundVersion, xcb_window_t& proxy) {
    xcb_window_t found = 0;
    foundVersion = 0;
    proxy = 0;
    xcb_window_t w = root;
    for (int depth = 0; depth < MaxDepth; ++depth) {
        Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, root, w, rootX, rootY), nullptr));
        if (!at || at->child == XCB_NONE)
            break;
        w = at->child;
        // Our own window takes no drag of its own.
        if (w == window)
            break;
        // A proxy that names itself speaks for the window.
        xcb_window_t via = w;
        // A proxy is used only when the proxy window's own XdndProxy names itself.
        if (const xcb_window_t p = readWord(connection, w, atoms.proxy, XCB_ATOM_WINDOW);
            p != 0 && readWord(connection, p, atoms.proxy, XCB_ATOM_WINDOW) == p)
            via = p;
        const uint32_t v = readWord(connection, via, atoms.aware, XCB_ATOM_ATOM);
        if (v >= XdndLowestVersion) {
            found = w;
            // Uses the lower of the two versions: a target at 3 with ours at 5 is spoken to at 3.
            foundVersion = std::min(v, XdndVersion);
            proxy = via;
        }
    }
    return found;
}

void XdndSource::moveTo(int16_t rootX, int16_t rootY, uint32_t time) {
    lastX = rootX;
    lastY = rootY;
    lastTime = time;
    uint32_t v = 0;
    xcb_window_t via = 0;
    const xcb_window_t under = findTarget(rootX, rootY, v, via);
    // On crossing to another window, the old one gets Leave, the state is cleared, and the new one
    // gets Enter offering text/uri-list alone.
    if (under != target) {
        if (target != 0)
            sendTo(atoms.leave, {window, 0, 0, 0, 0});
        target = under;
        deliverTo = via;
        targetVersion = v;
        statusPending = positionWaiting = accepted = false;
        if (target != 0)
            sendTo(atoms.enter, {window, targetVersion << VersionShift, atoms.uriList, XCB_ATOM_NONE, XCB_ATOM_NONE});
    }
    if (target == 0)
        return;
    // Only one Position is out at a time: while a status is awaited, the newest point waits and
    // goes out when the status arrives.
    if (statusPending)
        positionWaiting = true;
    else
        sendPosition();
}

void XdndSource::sendPosition() {
    sendTo(atoms.position, {window, 0, packPoint(lastX, lastY), lastTime, atoms.actionCopy});
    statusPending = true;
    positionWaiting = false;
}

void XdndSource::onStatus(const xcb_client_message_event_t& e) {
    statusPending = false;
    accepted = (e.data.data32[1] & WillAccept) != 0;
    // Before release, a status only frees the next waiting position.
    if (!released) {
        if (positionWaiting)
            sendPosition();
        return;
    }
    // After the drop is sent, further statuses are ignored and the drag ends on Finished.
    if (dropSent)
        return;
    // A release that waited on this status drops when the target accepted, and leaves otherwise.
    if (accepted) {
        sendTo(atoms.drop, {window, 0, lastTime, 0, 0});
        dropSent = true;
    } else {
        sendTo(atoms.leave, {window, 0, 0, 0, 0});
        finish();
    }
}

void XdndSource::release(uint32_t time) {
    released = true;
    lastTime = time;
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    // Released over no aware window, there is no one to tell.
    if (target == 0) {
        finish();
    } else if (statusPending) {
        // The answer to the last position decides.
    } else if (accepted) {
        sendTo(atoms.drop, {window, 0, lastTime, 0, 0});
        dropSent = true;
    } else {
        sendTo(atoms.leave, {window, 0, 0, 0, 0});
        finish();
    }
}

void XdndSource::cancel() {
    if (!active)
        return;
    if (target != 0 && !dropSent)
        sendTo(atoms.leave, {window, 0, 0, 0, 0});
    if (!released)
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    finish();
}

void XdndSource::finish() {
    active = released = dropSent = false;
    target = deliverTo = 0;
    targetVersion = 0;
    statusPending = positionWaiting = accepted = false;
}

// Answers conversions of XdndSelection: text/uri-list gets the URI followed by CR LF, TARGETS gets
// the two offered targets, and anything else gets a notify with property NONE, which refuses.
void XdndSource::answer(const xcb_selection_request_event_t& e) {
    xcb_selection_notify_event_t n;
    std::memset(&n, 0, sizeof n);
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = e.time;
    n.requestor = e.requestor;
    n.selection = e.selection;
    n.target = e.target;
    n.property = XCB_NONE;
    // A requestor that names no property gets the answer in a property named after the target.
    const xcb_atom_t property = e.property != XCB_NONE ? e.property : e.target;
    if (e.target == atoms.uriList && !uri.empty()) {
        const std::string list = uri + "\r\n";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, e.requestor, property, atoms.uriList, 8,
                            uint32_t(list.size()), list.data());
        n.property = property;
    } else if (e.target == atoms.targets) {
        const xcb_atom_t offered[] = {atoms.targets, atoms.uriList};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, e.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
        n.property = property;
    }
    xcb_send_event(connection, 0, e.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(connection);
}

// With a proxy, messages are delivered to the proxy but still name the target window.
void XdndSource::sendTo(xcb_atom_t type, const uint32_t (&data)[5]) {
    sendMessage(connection, deliverTo != 0 ? deliverTo : target, target, type, data);
}

} // namespace VSTGUI
