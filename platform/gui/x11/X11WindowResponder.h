#pragma once
// The responder of a process while at least one editor window of it is
// open on X11: installed when the first window opens, the responder it
// replaced put back when the last one closes (unless another was installed
// over it meanwhile, which then stays).
//
// - Boxes, questions and file panels are shown by zenity
//   (ZenityResponder_c) on the editor's display.
// - File panels and questions asked for without waiting (startFileDialog,
//   startQuestion) and boxes with one button leave the host running: the
//   call returns at once, the host and the editor go on, and the answer is
//   handed over at a pump of the run loop after the user answered. A panel
//   or question belongs to the window whose events were being handled when
//   it was asked for (else to the first window open) and ends unanswered
//   when that window closes or is hidden, or when its owner ends it
//   (cancelDialogs); one panel or question per window at a time.
// - Questions and panels asked for by a caller that waits (showMessage,
//   runFileDialog) wait on the calling thread as a modal dialog does;
//   meanwhile every open editor
//   window draws again what is uncovered (from its picture as it stands),
//   and nothing else of the editor or the host runs: input to the windows
//   is dropped, other events wait for the next idle.
// - Messages kept while no window could show them
//   (Responder_c::tellKeepingForWindow) are shown when the next window
//   opens, once.
// - A file drag asked for from a view of one of those windows (the
//   request's view is the view's frame) runs as an XDND drag of the file's
//   URI from that window; any other drag goes on to the replaced responder
//   (the default one when there was none).

#include "base/ProgramRun.h"
#include "base/Responder_c.h"
#include "base/ZenityResponder_c.h"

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
    // Starts dragging the file at an absolute path out of the window while
    // the button that pressed it is held; false when it cannot start.
    virtual bool dragFile(const std::string& path) = 0;
    // The display the window is on (DISPLAY).
    virtual std::string displayName() const = 0;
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
    // A window has dialogs up that it ends when it is closed or hidden.
    bool hasDialogs(X11Window_i* window) const { return zenity.dialogsShownFor(window) > 0; }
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
    bool showsUser() const override;

private:
    X11WindowResponder();
    // Waiter_i: the windows' connections.
    std::vector<int> descriptors() override;
    void ready(int descriptor) override;
    // The dialogs go to the display of the first window; the windows let
    // the pointer and the keyboard go.
    void prepareDialog();
    // The window a dialog asked for now belongs to: the acting one, else
    // the first; null when none is open.
    X11Window_i* dialogWindow() const;

    mutable std::mutex mutex;
    std::vector<X11Window_i*> windows;
    X11Window_i* acting = nullptr;
    Responder_c* previous = nullptr;
    DefaultResponder_c fallback;
    ZenityResponder_c zenity;
};

} // namespace VSTGUI
