#pragma once
// The window layer of the kit on X11: a frame's window is a child of the
// window the host hands to the editor's open, made on the frame's own XCB
// connection, so X errors come back to our requests and never reach the
// host's error handler. All X work runs in open, idle and close, on the
// host's thread that makes those calls; nothing runs between them.
//
// - The frame draws into a back buffer (an RGB24 image) through the Cairo
//   painting context; the rectangles drawn in an idle, and those the server
//   asked to be shown again (expose), go to the window at the end of that
//   idle, in pieces each within the server's request size limit.
// - Buttons 1 to 3, the wheel (buttons 4 and 5; 6 and 7 sideways), motion,
//   crossing, focus and keys become the kit's events at the start of each
//   idle.
// - The keyboard stays with the host: the window selects no keys and never
//   takes the X input focus, so keys typed over it reach the host's windows
//   (the host may hand them to the editor through effEditKeyDown). Only
//   while a text field edits (CView::editsText) does the window select keys
//   and take the focus; at the end of the edit (Return, Escape, a click
//   elsewhere, the window closed or hidden) it gives the focus back to the
//   window that had it, when that one is still there and shown, else to
//   the host's top-level window (or, while the host hides that one, to the
//   window it is transient for), never leaving it nowhere. Dead keys and
//   compose sequences typed meanwhile make their characters through the
//   system's compose tables (X11Compose.h). Keys the field leaves go to the
//   editor's key handling, as a host's would. When the window loses the
//   focus meanwhile, the field loses its focus.
// - Pop-up menus are override-redirect windows with the pointer and the
//   keyboard grabbed while they are up; they stay up across idles and the
//   choice reaches the frame at the idle that sees it. Escape, a press
//   outside the menu or the removal of the menu's view takes them down. A
//   menu that opens over its field (at the screen's bottom) takes no choice
//   from the click that opened it, nor from the second press of a double
//   click there.
// - Files are dropped in and dragged out over XDND (X11Dnd.h); while any
//   window is open its responder (X11WindowResponder.h) shows questions,
//   messages and file panels with zenity, and the windows draw again what
//   is uncovered while a dialog waits.

#include "platform/gui/PlatformFrame.h"

#include <memory>

namespace VSTGUI {

// The window of a frame in the host window (an X window id in the pointer);
// null, with the reason on standard error, when there is no X server or the
// id is no window. Nothing is left behind then: no window, no connection.
std::unique_ptr<PlatformFrame_i> makeX11Frame(CFrame& frame, void* hostWindow);

// Installs the X11 window layer as the kit's window factory, and the PNG
// loader of the plug-in's bitmap folder. Plug-ins with an editor call it
// before their first frame is made; later calls do nothing.
void installX11WindowLayer();

} // namespace VSTGUI
