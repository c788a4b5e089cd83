#pragma once
// The responder of a process while at least one editor window of it is
// open on X11: installed when the first window opens, the responder it
// replaced put back when the last one closes (unless another was installed
// over it meanwhile, which then stays). A file drag asked for from a view
// of one of those windows (the request's view is the view's frame) runs as
// an XDND drag of the file's URI from that window; every other request
// goes on to the replaced responder (the default one when there was none).

#include "base/Responder_c.h"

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
};

class X11WindowResponder : public Responder_c {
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

    int showMessage(const MessageBox_t& box) override;
    std::string runFileDialog(const FileDialogRequest_t& request) override;
    bool startDrag(const DragRequest_t& request) override;

private:
    X11WindowResponder() = default;

    mutable std::mutex mutex;
    std::vector<X11Window_i*> windows;
    Responder_c* previous = nullptr;
    DefaultResponder_c fallback;
};

} // namespace VSTGUI
