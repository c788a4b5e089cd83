#pragma once
// The responder of a process while at least one editor window of it is
// open on X11: installed when the first window opens, the responder it
// replaced put back when the last one closes (unless another was installed
// over it meanwhile, which then stays).
//
// - Boxes, questions and file panels are shown by zenity
//   (ZenityResponder_c) on the editor's display.
// - Every box, question and panel goes with the window of the instance
//   that asked for it: the window of its owner's editor (the request's
//   owner, else the instance whose work runs on the asking thread,
//   Responder_c::asking). When that instance has no window on the screen,
//   it goes with the window whose events are being handled, else with the
//   first window of the process on the screen, else the first one open.
//   Its own window is transient for the host's top-level window that holds
//   that editor window (the window a window manager stacks and moves), so
//   it stays above that window and is told apart from the boxes of other
//   instances; a file panel shown without waiting is tied to it once its
//   window is up, since zenity ties no panel itself.
// - File panels and questions asked for without waiting (startFileDialog,
//   startQuestion) and boxes with one button leave the host running: the
//   call returns at once, the host and the editor go on, and the answer is
//   handed over at a pump of the run loop after the user answered. A panel
//   or question ends unanswered when its window closes or is hidden, or
//   when its owner ends it (cancelDialogs). A window shows one panel or
//   question at a time; one asked for it meanwhile waits and is shown when
//   that one ends. A box with one button waits for nothing, and stays up
//   until the user closes it.
// - Questions and panels asked for by a caller that waits (showMessage,
//   runFileDialog) wait on the calling thread as a modal dialog does;
//   meanwhile every open editor
//   window draws again what is uncovered (from its picture as it stands),
//   and nothing else of the editor or the host runs: input to the windows
//   is dropped, other events wait for the next idle.
// - A message told while none of the windows is on the screen is kept
//   (Responder_c::tellKeepingForWindow), and shown once a window it
//   waits for is on the screen (at that window's idle,
//   Responder_c::windowShown), transient for that window.
// - A file drag asked for from a view of one of those windows (the
//   request's view is the view's frame) runs as an XDND drag of the file's
//   URI from that window; any other drag goes on to the replaced responder
//   (the default one when there was none).

#include "base/ProgramRun.h"
#include "base/Responder_c.h"
#include "base/ZenityResponder_c.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

// What the responder needs of an open editor window.
class X11Window_i {
public:
    virtual ~X11Window_i() = default;
    // The frame whose views the window shows.
    virtual const CFrame* kitFrame() const = 0;
    // The owner the questions and panels of the window's editor name
    // (AEffGUIEditor::dialogOwner); null for a window without an editor.
    // It stays the same while the window is open.
    virtual const void* dialogOwner() const = 0;
    // The window was viewable at its last idle (a host hides a plug-in
    // window it closes): a dialog shown for it now is seen.
    virtual bool onScreen() const = 0;
    // Starts dragging the file at an absolute path out of the window while
    // the button that pressed it is held; false when it cannot start.
    virtual bool dragFile(const std::string& path) = 0;
    // The display the window is on (DISPLAY).
    virtual std::string displayName() const = 0;
    // The X window a dialog shown for this window is transient for: the
    // host's top-level window that holds it (the one a window manager
    // manages, else the one below the root); 0 when there is none.
    virtual uint32_t dialogParent() = 0;
    // Makes the shown top-level windows of the process given transient for
    // `parent`; true once one was.
    virtual bool tieWindowsOf(int process, uint32_t parent) = 0;
    // The title (UTF-8) the host gave the window a dialog of this window is
    // transient for (dialogParent); empty when it has none.
    virtual std::string hostTitle() = 0;
    // The descriptor of its connection; -1 when it has none that works.
    virtual int descriptor() const = 0;
    // A dialog is about to wait: a pop-up menu closes and a drag out ends,
    // so the pointer and the keyboard are free for the dialog.
    virtual void beforeDialog() = 0;
    // While a dialog waits: what was uncovered is drawn again from the
    // window's picture, input is dropped, and every other event waits for
    // the next idle.
    virtual void serveWhileWaiting() = 0;
};

class X11WindowResponder : public Responder_c, private Tool::Program::Waiter_i {
public:
    static X11WindowResponder& instance();
    ~X11WindowResponder() override;

    // A window opened or closed: the first installs the responder, the
    // last puts back the one it replaced.
    void opened(X11Window_i* window);
    void closed(X11Window_i* window);
    int openWindows() const;
    // The responder that answers what no window takes.
    Responder_c& replaced() const;
    // The dialog program started in zenity's place (tests name a stand-in).
    void setDialogProgram(const std::string& program);
    // The window whose events are being handled (null: none): dialogs
    // asked for meanwhile belong to it. Gives the one it replaces.
    X11Window_i* setActing(X11Window_i* window);
    // A window has dialogs up (or waiting); it ends its panels and
    // questions when it is closed or hidden.
    bool hasDialogs(X11Window_i* window) const { return zenity.dialogsShownFor(window) > 0; }
    // The dialogs up or waiting for the window that shows the frame.
    int dialogsFor(const CFrame* frame) const;
    // Those of them waiting for their window's turn.
    int dialogsWaiting() const { return zenity.dialogsWaiting(); }
    // The window was hidden (a host closes its plug-in window by hiding
    // it): its panels and questions end as when it closes.
    void hidden(X11Window_i* window) { zenity.cancelShownFor(window); }
    // Dialogs up that leave the host running.
    int dialogsUp() const { return zenity.dialogsUp(); }

    int showMessage(const MessageBox_t& box) override;
    std::string runFileDialog(const FileDialogRequest_t& request) override;
    bool startDrag(const DragRequest_t& request) override;
    void startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer) override;
    void startQuestion(const MessageBox_t& box, QuestionAnswer_t answer) override;
    void cancelDialogs(const void* owner) override;
    // The host's title of the owner's own window, while it is open.
    std::string windowTitleOf(const void* owner) const override;
    bool showsUser() const override;
    // Boxes are seen now: a window of the process is on the screen (as
    // its last idle found it).
    bool showsNow() const override;

private:
    X11WindowResponder();
    // Waiter_i: the windows' connections.
    std::vector<int> descriptors() override;
    void ready(int descriptor) override;
    // A dialog that waits is shown on the display of its window; every
    // window lets the pointer and the keyboard go.
    void prepareDialog(X11Window_i* window);
    // The window a dialog of the owner given (null: none named) goes
    // with; null when none is open.
    X11Window_i* dialogWindow(const void* owner) const;
    // Where a dialog for the window goes: its display and its parent.
    static ZenityResponder_c::Place_t placeOf(X11Window_i& window);
    // The tie of a panel's window (ZenityResponder_c::Tie_t).
    bool tie(int process, const void* shownFor, uint32_t parent);

    mutable std::mutex mutex;
    std::vector<X11Window_i*> windows;
    X11Window_i* acting = nullptr;
    Responder_c* previous = nullptr;
    DefaultResponder_c fallback;
    ZenityResponder_c zenity;
};

} // namespace VSTGUI
