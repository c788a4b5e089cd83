#pragma once
// Everything that waits for the user goes through one replaceable
// responder: message boxes, yes/no questions, the open, save and
// choose-folder panels and dragging a file out of a window. Panels and
// questions may be asked for without waiting (startFileDialog,
// startQuestion): a responder with windows on the screen then leaves the
// host running while they are up.
//
// Without a screen the default responder answers as the user would by
// default: a message goes to standard error, a question is answered with
// its default button, a panel is cancelled and a drag is refused. An editor
// with a window, or a test, installs its own responder.
//
// Hosts start the plug-in and restore its state before any window is open:
// what is told meanwhile is kept, and shown once a window of the process is
// on the screen, in one box (tellKeepingForWindow, windowShown).

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// A modal box: a heading, a text below it and its buttons, the default
// button first. Texts are UTF-8.
struct MessageBox_t {
    std::string heading;
    std::string text;
    std::vector<std::string> buttons;
    bool informational = false;  // the yes/no box; the message box is plain
    // Who asked (an instance): Responder_c::cancelDialogs ends its
    // questions asked without waiting. A message names the instance it is
    // about: kept while no window shows it, it waits for that instance's
    // window (Responder_c::tellKeepingForWindow).
    const void* owner = nullptr;
    // A fact of the whole machine (a file every instance shares): told once
    // however many instances, plug-in libraries and processes tell it
    // (ToldOnMachine), and shown in the first window on the screen, whatever
    // instance told it.
    bool machineWide = false;
    // The words of `text` that name the instance the message is about
    // ("this QDV"). Shown with that instance's own window, whose title the
    // host gave, the first of them also name the window ("this QDV in the
    // window "Drums: QDV""): the host's title is what tells the user
    // which of its plug-ins (which track's) is meant. Empty: the text names
    // no window.
    std::string namesInstance;
};

// A modal file panel.
struct FileDialogRequest_t {
    enum Mode_t { Open = 0, Save = 1, ChooseFolder = 2 };
    Mode_t mode = Open;
    std::string title;
    std::vector<std::string> allowedTypes;  // extensions without dot; empty: no filter
    std::string startFolder;                // may be empty
    std::string suggestedName;              // save panel only
    bool canCreateFolders = false;          // save panel only
    bool hidesExtension = false;            // save panel only
    bool executablesOnly = false;           // open panel: programs the user may run
    // Who asked (an instance): Responder_c::cancelDialogs ends its panels.
    const void* owner = nullptr;
};

// What a panel answers: the chosen path, or the empty text when the user
// cancelled it. A panel that could not make a path of the name chosen (a
// name that is not UTF-8, one with a line break) hands over what it got
// as it came: only an answer that isPanelPath is taken (FileDialog_c
// refuses the rest and tells the user why).
bool isPanelPath(const std::string& answer);

// How a panel that leaves its caller running hands over its answer (above).
// False when
// the answer cannot be taken now (its instance is busy on another thread):
// it is handed again at a later pump of the run loop.
using PanelAnswer_t = std::function<bool(const std::string& chosen)>;
// How a question that leaves its caller running hands over its answer: the
// index of the button pressed. False when the answer cannot be taken now:
// it is handed again at a later pump of the run loop.
using QuestionAnswer_t = std::function<bool(int button)>;

// A point in a view's coordinates.
struct ViewPoint_t {
    int x = 0;
    int y = 0;
    bool operator==(const ViewPoint_t&) const = default;
};

// Dragging one file out of a view.
struct DragRequest_t {
    void* view = nullptr;
    ViewPoint_t point;       // where the drag starts
    ViewPoint_t imagePoint;  // where the file's icon is placed
    std::string path;        // UTF-8
};

class Responder_c {
public:
    virtual ~Responder_c() = default;

    // Shows a box and returns the index of the button pressed (0 is the
    // default button).
    virtual int showMessage(const MessageBox_t& box) = 0;
    // Shows a panel and returns its answer (above): the chosen path, or the
    // empty text when the panel was cancelled.
    virtual std::string runFileDialog(const FileDialogRequest_t& request) = 0;
    // Starts a drag; false when it was refused.
    virtual bool startDrag(const DragRequest_t& request) = 0;

    // Shows a panel and hands its answer to `answer` when it ends. This
    // default waits for runFileDialog and hands the answer before it
    // returns; a responder that leaves the host running meanwhile returns
    // at once and hands the answer later, on the thread that pumps the run
    // loop (RunLoop_c.h), unless the panel was cancelled first
    // (cancelDialogs, or the window it was shown for closed).
    virtual void startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer);
    // Shows a box and hands the index of the button pressed to `answer`
    // when the user answers. This default waits for showMessage and hands
    // the answer before it returns; a responder that leaves the host
    // running returns at once and hands the answer later, on the thread
    // that pumps the run loop, unless the question was ended first
    // (cancelDialogs with the box's owner, or the window it was shown for
    // closed): then no answer comes.
    virtual void startQuestion(const MessageBox_t& box, QuestionAnswer_t answer);
    // Ends every panel and question the owner asked for that is still up:
    // no answer of theirs comes any more. Returns once none of them is
    // being handed on another thread. The default shows none that stay up.
    virtual void cancelDialogs(const void* owner);
    // The title the host gave the window that holds the instance's own
    // editor window, while one is open; empty when there is none or the
    // host gave none. By default none.
    virtual std::string windowTitleOf(const void* owner) const;
    // The box as shown with the instance's window of that title: its words
    // that name the instance (namesInstance) name the window too. The box
    // as it is for an empty title.
    static MessageBox_t namingWindow(const MessageBox_t& box, const std::string& title);
    // True when boxes reach the user's eyes; false for standard error.
    virtual bool showsUser() const { return true; }
    // True when a box shown now is seen: a responder that shows boxes in
    // windows says whether one of them is on the screen. By default as
    // showsUser.
    virtual bool showsNow() const { return showsUser(); }

    // A message that must not be lost where nothing can show it. Shown now
    // when the responder in use shows it to the user now (showsNow).
    // Otherwise it goes to standard error as the default responder writes
    // it, and is kept for a window: a message about an instance (the box's
    // owner, else the instance at work on this thread, asking) for that
    // instance's window, a message of no instance or of the whole machine
    // for the first window of the process. A machine-wide fact shown now
    // counts as told on the machine (ToldOnMachine): kept elsewhere, by
    // another plug-in library or process, it is not shown again. At most
    // MaxKept are kept; the rest are counted, and the box that shows the
    // kept ones says how many more standard error holds.
    static void tellKeepingForWindow(const MessageBox_t& box);
    static constexpr size_t MaxKept = 64;

    // An editor window of the instance `owner` is on the screen (said at
    // each of its idles): what was kept for that instance, and what was
    // kept for the first window, is shown in it now, once, gathered in one
    // box (gathered) that names the window's instance as its owner. A fact
    // of the machine told elsewhere meanwhile is left out. Nothing is shown
    // when the responder in use does not show boxes now.
    static void windowShown(const void* owner);
    // The window of the instance is hidden or closed.
    static void windowHidden(const void* owner);
    // The windows on the screen now, as their idles said.
    static int windowsShown();
    // The instance is gone: what was kept for it goes too (a new instance
    // made at its address must not show it).
    static void forgetInstance(const void* instance);
    // The box of several messages: the heading "Kelvara QDV Messages" (with
    // "Error" in it when one of them is an error), and each message's
    // heading and text, one message after the other with an empty line
    // between. One message stays as it is. `untold` messages more are said
    // to be on standard error.
    static MessageBox_t gathered(const std::vector<MessageBox_t>& boxes, size_t untold = 0);
    // The messages kept so far, forgotten as they are handed out, the
    // windows forgotten too (tests start afresh).
    static std::vector<MessageBox_t> takeKeptMessages();

    // The instance whose work runs on this thread now (null: none): the
    // one that began asking on it last (Synth marks itself while it holds
    // its instance lock). What is asked for meanwhile without an owner of
    // its own is shown where that instance's own questions are (its editor
    // window); the mark does not make it the owner that cancelDialogs
    // ends. The marks live in a fixed table, not in thread-local storage,
    // whose first use on a new thread allocates in a library opened with
    // dlopen: marking allocates nothing on any thread. While every one of
    // the table's MaxAskers places is taken, a new mark is not kept.
    static const void* asking();
    // The instance's work runs on this thread from now, and ends (an
    // instance marked on this thread alone is taken off).
    static void beginAsking(const void* instance);
    static void endAsking(const void* instance);
    static constexpr int MaxAskers = 64;
    // The instance a box or panel belongs to for where it is shown: its
    // owner, else the one whose work runs on this thread.
    static const void* askerOf(const void* owner) { return owner ? owner : asking(); }

    // The responder in use: the installed one, or the default one.
    static Responder_c& current();
    // Installs a responder (null: the default one again) and returns the one
    // it replaces. The caller keeps ownership and keeps it alive while it is
    // installed.
    static Responder_c* install(Responder_c* responder);

private:
    static std::atomic<Responder_c*> installed;
};

// The answers of a process without a screen.
class DefaultResponder_c : public Responder_c {
public:
    int showMessage(const MessageBox_t& box) override;
    std::string runFileDialog(const FileDialogRequest_t& request) override;
    bool startDrag(const DragRequest_t& request) override;
    bool showsUser() const override { return false; }
    // A box as standard error shows it: "[Kelvara] heading: text".
    static void writeToStandardError(const MessageBox_t& box);
};

// Installs a responder for a scope and puts the previous one back after.
class ScopedResponder_c {
public:
    explicit ScopedResponder_c(Responder_c& responder) : previous(Responder_c::install(&responder)) {}
    ~ScopedResponder_c() { Responder_c::install(previous); }
    ScopedResponder_c(const ScopedResponder_c&) = delete;
    ScopedResponder_c& operator=(const ScopedResponder_c&) = delete;

private:
    Responder_c* previous;
};
