// The responder of a process with editor windows open.
#include "platform/gui/x11/X11WindowResponder.h"

#include <algorithm>

namespace VSTGUI {

X11WindowResponder& X11WindowResponder::instance() {
    // In the library's own storage: a plug-in unloaded by its host leaves
    // nothing of it on the heap.
    static X11WindowResponder one;
    return one;
}

X11WindowResponder::~X11WindowResponder() {
    // Unloaded with a window still counted: the process's responder must
    // not point here.
    if (&Responder_c::current() == this)
        Responder_c::install(previous);
}

X11WindowResponder::X11WindowResponder() {
    zenity.setWaiter(this);
    zenity.setTie([this](int process, const void* shownFor, uint32_t parent) { return tie(process, shownFor, parent); });
}

ZenityResponder_c::Place_t X11WindowResponder::placeOf(X11Window_i& window) {
    return ZenityResponder_c::Place_t(window.displayName(), window.dialogParent());
}

bool X11WindowResponder::tie(int process, const void* shownFor, uint32_t parent) {
    X11Window_i* window = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (X11Window_i* w : windows)
            if (w == shownFor)
                window = w;
    }
    // A window that closes meanwhile waits for this dialog's look to end
    // (its panels end with it), so it stays while it is asked.
    return window != nullptr && window->tieWindowsOf(process, parent);
}

void X11WindowResponder::opened(X11Window_i* window) {
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (std::find(windows.begin(), windows.end(), window) != windows.end())
            return;
        windows.push_back(window);
        if (windows.size() == 1)
            previous = Responder_c::install(this);
    }
}

void X11WindowResponder::closed(X11Window_i* window) {
    {
        std::lock_guard<std::mutex> hold(mutex);
        const auto it = std::find(windows.begin(), windows.end(), window);
        if (it == windows.end())
            return;
        windows.erase(it);
        if (acting == window)
            acting = nullptr;
        // Put back only while still installed: a responder installed over
        // this one (a test's, say) stays, and puts this one back when it
        // goes, when this one forwards everything.
        if (windows.empty() && &Responder_c::current() == this)
            Responder_c::install(previous);
    }
    // Its panels and questions close with it; their answers never come.
    zenity.windowGone(window);
}

X11Window_i* X11WindowResponder::setActing(X11Window_i* window) {
    std::lock_guard<std::mutex> hold(mutex);
    X11Window_i* before = acting;
    acting = window;
    return before;
}

X11Window_i* X11WindowResponder::dialogWindow(const void* owner) const {
    const void* asker = Responder_c::askerOf(owner);
    std::lock_guard<std::mutex> hold(mutex);
    if (windows.empty())
        return nullptr;
    X11Window_i* own = nullptr;
    if (asker)
        for (X11Window_i* w : windows)
            if (w->dialogOwner() == asker)
                own = w;
    if (own && own->onScreen())
        return own;
    // The instance has no window of its own on the screen: the window
    // whose events are being handled, else one the user sees.
    const bool actingOpen = acting && std::find(windows.begin(), windows.end(), acting) != windows.end();
    if (actingOpen && acting->onScreen())
        return acting;
    for (X11Window_i* w : windows)
        if (w->onScreen())
            return w;
    if (own)
        return own;
    return actingOpen ? acting : windows.front();
}

std::string X11WindowResponder::windowTitleOf(const void* owner) const {
    if (owner == nullptr)
        return {};
    // Asked with the list held: a window leaves it before it goes.
    std::lock_guard<std::mutex> hold(mutex);
    for (X11Window_i* w : windows)
        if (w->dialogOwner() == owner)
            return w->hostTitle();
    return {};
}

int X11WindowResponder::dialogsFor(const CFrame* frame) const {
    X11Window_i* window = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (X11Window_i* w : windows)
            if (w->kitFrame() == frame)
                window = w;
    }
    return window ? zenity.dialogsShownFor(window) : 0;
}

bool X11WindowResponder::showsUser() const { return openWindows() > 0 || replaced().showsUser(); }

bool X11WindowResponder::showsNow() const { return Responder_c::windowsShown() > 0 || replaced().showsNow(); }

int X11WindowResponder::openWindows() const {
    std::lock_guard<std::mutex> hold(mutex);
    return int(windows.size());
}

Responder_c& X11WindowResponder::replaced() const {
    std::lock_guard<std::mutex> hold(mutex);
    Responder_c* other = previous && previous != this ? previous : nullptr;
    return other ? *other : const_cast<DefaultResponder_c&>(fallback);
}

void X11WindowResponder::setDialogProgram(const std::string& program) { zenity.setProgram(program); }

void X11WindowResponder::prepareDialog(X11Window_i* window) {
    std::vector<X11Window_i*> open;
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = windows;
    }
    for (X11Window_i* w : open)
        w->beforeDialog();
    zenity.setDisplay(window ? window->displayName() : std::string());
    zenity.setParent(window ? window->dialogParent() : 0);
}

int X11WindowResponder::showMessage(const MessageBox_t& box) {
    X11Window_i* window = dialogWindow(box.owner);
    if (!window)
        return replaced().showMessage(box);
    // Nobody waits for the answer of a box with one button.
    if (box.buttons.size() <= 1) {
        zenity.startMessage(box, placeOf(*window), window);
        return 0;
    }
    prepareDialog(window);
    return zenity.showMessage(box);
}

void X11WindowResponder::startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer) {
    X11Window_i* window = dialogWindow(request.owner);
    if (!window) {
        replaced().startFileDialog(request, std::move(answer));
        return;
    }
    // A menu or a drag of the window lets the pointer and keyboard go.
    window->beforeDialog();
    zenity.startPanelFor(request, std::move(answer), window, placeOf(*window));
}

void X11WindowResponder::startQuestion(const MessageBox_t& box, QuestionAnswer_t answer) {
    X11Window_i* window = dialogWindow(box.owner);
    if (!window) {
        replaced().startQuestion(box, std::move(answer));
        return;
    }
    window->beforeDialog();
    zenity.startQuestionFor(box, std::move(answer), window, placeOf(*window));
}

void X11WindowResponder::cancelDialogs(const void* owner) {
    zenity.cancelDialogs(owner);
    Responder_c& other = replaced();
    if (&other != this)
        other.cancelDialogs(owner);
}

std::string X11WindowResponder::runFileDialog(const FileDialogRequest_t& request) {
    X11Window_i* window = dialogWindow(request.owner);
    if (!window)
        return replaced().runFileDialog(request);
    prepareDialog(window);
    return zenity.runFileDialog(request);
}

bool X11WindowResponder::startDrag(const DragRequest_t& request) {
    X11Window_i* from = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (X11Window_i* w : windows)
            if (request.view && w->kitFrame() == static_cast<const CFrame*>(request.view))
                from = w;
    }
    if (!from)
        return replaced().startDrag(request);
    return from->dragFile(request.path);
}

std::vector<int> X11WindowResponder::descriptors() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<int> out;
    for (X11Window_i* w : windows)
        if (const int d = w->descriptor(); d >= 0)
            out.push_back(d);
    return out;
}

void X11WindowResponder::ready(int descriptor) {
    std::vector<X11Window_i*> open;
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = windows;
    }
    for (X11Window_i* w : open)
        if (w->descriptor() == descriptor)
            w->serveWhileWaiting();
}

} // namespace VSTGUI
