#pragma once
// A responder that shows boxes, questions and file panels with zenity (the
// Debian package zenity), a separate program: nothing of a toolkit is
// loaded into the host. Every text goes to it as one argument of its own,
// never through a shell, and it gets the display given (the editor's).
// The call waits on the calling thread until the user answers, while the
// waiter given keeps serving (the editor's windows draw themselves again).
//
// Boxes show their heading in bold at the top of the body, their text
// below it (zenity's markup, every text escaped), and the heading as the
// window's title. The body fits a small screen: a long run of characters
// without a blank gets break points, and what does not fit is cut.
// Questions: --question, the first button as the OK label, the last as the
// Cancel label, any between as extra buttons. Messages: --info, or --error
// for a heading that speaks of an error. Panels: --file-selection, --save
// --confirm-overwrite for a save panel, --directory for a folder, a filter
// of the allowed types and the start folder (with the suggested name).
//
// When the program cannot be found or started, is killed or writes more
// than MaxOutputBytes, nothing is shown: a question gets its last button
// ("No": nothing destructive runs unasked), a message goes to standard
// error as the default responder writes it, a panel is cancelled; the
// reason is written to standard error once (per kind of failure). An
// answer that is no absolute path of UTF-8 on one line ("(null)", which
// zenity writes for a name that is not UTF-8, or a name with a line break)
// is handed over as it came, for the dialog to refuse and tell.
// A save panel's name that ends in none of the allowed types gets the first
// of them, as a panel that hides the extension adds it; when a file of that
// full name exists, a question asks before it is replaced.
// Drags are refused.
//
// Panels, questions and messages may also be shown without waiting
// (startFileDialog, startPanelFor, startQuestion, startQuestionFor,
// startMessage): the program is started and the call returns; a timer of
// the run loop looks for its end at every pump, and the answer is handed
// over then, on the pumping thread. A panel or question shown for a window
// (a tag of the caller's) ends unanswered when that window goes
// (cancelShownFor), and one asked for by an owner when the owner goes
// (cancelDialogs); a message stays until the user closes it. A save panel's question about replacing a file comes
// the same way, after the panel. A window shows one panel or question at
// a time: one asked for it while another is up waits, unseen, and is shown
// at the first pump after that one ended (in the order they were asked
// for); a waiting one ends with its window or owner as a shown one does.
// A question whose program does not start gets its last button, a panel
// is cancelled.
//
// A dialog shown for a window goes with it: given the X window it belongs
// to (Place_t::parent), zenity makes its box or question transient for
// that window (--attach), so a window manager keeps it above that window
// and with it, and no two instances' boxes are taken for each other. zenity
// makes no file panel transient for the window given: a panel shown
// without waiting is tied by the tie given (setTie), asked at each look
// while the panel is up until its window is tied.

#include "base/ProgramRun.h"
#include "base/Responder_c.h"
#include "base/Timer_c.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ZenityResponder_c : public Responder_c {
public:
    static constexpr const char* DefaultProgram = "zenity";
    // A path and its line end fit many times over.
    static constexpr size_t MaxOutputBytes = 8192;
    // The most of a heading, a text or a title a dialog shows: a box's worth
    // of reading. Every argument of a program must stay below 128 KiB, or
    // the program cannot start and a question would be answered unseen.
    static constexpr size_t MaxShownBytes = 4096;
    // A box's body fits a small screen (1280 x 720) with its button on it:
    // zenity wraps its text at blanks and after slashes only, in lines of
    // about 50 characters, so a run of characters without either (a long
    // name) gets a break point, a zero-width space, after every
    // RunBreakCharacters characters, and the body shows no more lines than
    // HeadingLines of its heading and TextLines of its text (lines of
    // BoxLineColumns columns counted as zenity wraps them, at most), cut at
    // a whole character with an ellipsis.
    static constexpr int RunBreakCharacters = 32;
    static constexpr int BoxLineColumns = 48;
    static constexpr int HeadingLines = 3;
    static constexpr int TextLines = 24;
    // The most of a suggested file name a save panel is given: no file
    // name is longer.
    static constexpr size_t MaxSuggestedNameBytes = 255;

    // How often the run loop's timer looks for the end of a dialog shown
    // without waiting.
    static constexpr int PollMs = 40;

    // Where a dialog is shown: the display its program opens its window on
    // (DISPLAY; empty: this responder's) and the X window it belongs to (0:
    // none).
    struct Place_t {
        std::string display;
        uint32_t parent = 0;
        Place_t() = default;
        Place_t(std::string onDisplay, uint32_t parentWindow = 0)
            : display(std::move(onDisplay)), parent(parentWindow) {}
        Place_t(const char* onDisplay) : display(onDisplay ? onDisplay : "") {}
    };
    // Ties the window of a panel's program (its process id) to the window
    // it belongs to, for the window `shownFor`; true once it is tied.
    using Tie_t = std::function<bool(int process, const void* shownFor, uint32_t parent)>;

    ZenityResponder_c() = default;
    // Ends every dialog still up; no answer comes.
    ~ZenityResponder_c() override;
    ZenityResponder_c(const ZenityResponder_c&) = delete;
    ZenityResponder_c& operator=(const ZenityResponder_c&) = delete;

    // The program started (tests name a stand-in); a name without "/" is
    // looked for in PATH.
    void setProgram(const std::string& program);
    // The display the program opens its window on (DISPLAY); empty: this
    // process's own.
    void setDisplay(const std::string& display);
    // The X window the dialogs shown with waiting belong to (0: none).
    void setParent(uint32_t window);
    // What the wait keeps serving; null for nothing.
    void setWaiter(Tool::Program::Waiter_i* waiter);
    // What ties a panel shown without waiting to its window (null: nothing).
    void setTie(Tie_t tie);

    int showMessage(const MessageBox_t& box) override;
    std::string runFileDialog(const FileDialogRequest_t& request) override;
    bool startDrag(const DragRequest_t& request) override;

    // A panel shown without waiting, on this responder's display.
    void startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer) override;
    // A panel shown without waiting at the place given, for the window
    // `shownFor` (a tag; null for none); while a panel or question of that
    // window is up, it waits for its turn.
    void startPanelFor(const FileDialogRequest_t& request, PanelAnswer_t answer, const void* shownFor,
                       const Place_t& place);
    // A question shown without waiting, on this responder's display.
    void startQuestion(const MessageBox_t& box, QuestionAnswer_t answer) override;
    // A question shown without waiting at the place given, for the
    // window `shownFor` (a tag; null for none), owned by the box's owner;
    // while a panel or question of that window is up, it waits for its
    // turn.
    void startQuestionFor(const MessageBox_t& box, QuestionAnswer_t answer, const void* shownFor,
                          const Place_t& place);
    // A box with one button shown without waiting (nobody waits for its
    // answer), for the window `shownFor` (a tag; null for none): counted
    // among its dialogs, it neither waits for that window's panel or
    // question nor ends with the window. A box that cannot be shown goes
    // to standard error.
    void startMessage(const MessageBox_t& box, const Place_t& place, const void* shownFor = nullptr);
    void cancelDialogs(const void* owner) override;
    // Ends the panels and questions shown for the window (and those
    // waiting for it), unanswered.
    void cancelShownFor(const void* window);
    // The window went: its panels and questions end, and its messages
    // stay up, counted for no window (its tag may come again).
    void windowGone(const void* window);
    // Dialogs shown without waiting that are still up, waiting for their
    // turn or being answered; those shown for a window.
    int dialogsUp() const;
    int dialogsShownFor(const void* window) const;
    // Those waiting for their window's turn.
    int dialogsWaiting() const;

    // The arguments a box or a panel is shown with (without the program).
    static std::vector<std::string> messageArguments(const MessageBox_t& box);
    // The argument that makes a dialog transient for the X window given.
    static std::string attachArgument(uint32_t parent);
    // A box's body: its heading in bold, then its text, as zenity's markup.
    static std::string bodyOf(const MessageBox_t& box);
    // A text as a box's body shows it (before its markup): readable, with
    // its break points, no more than `lines` lines.
    static std::string fittedText(const std::string& text, int lines = TextLines);
    // A text as zenity's markup shows it: fitted (above), markup characters
    // and backslashes escaped, control characters but line ends and tabs
    // blanked, text that is not UTF-8 read as ISO Latin-1.
    static std::string markupOf(const std::string& text, int lines = TextLines);
    static std::vector<std::string> panelArguments(const FileDialogRequest_t& request);

private:
    // One dialog shown without waiting.
    struct Pending_t {
        enum Stage_t { Panel, ReplaceQuestion, Question, Message, Answered };
        Stage_t stage = Panel;
        Tool::Program::Running_c program;
        FileDialogRequest_t request;
        MessageBox_t box;
        Place_t place;
        // The panel's window is tied to its parent (or needs no tie).
        bool tied = false;
        std::string chosen;  // the panel's path, asked about or to hand over
        PanelAnswer_t answer;
        QuestionAnswer_t question;  // a question's: the button pressed
        int button = 0;
        const void* owner = nullptr;
        const void* shownFor = nullptr;
        // Not started yet: another panel or question of its window is up.
        bool waiting = false;
        // Written under the lock; read without it while this dialog is
        // being handed over.
        std::atomic<bool> cancelled{false};
        bool handing = false;
        std::thread::id handingThread;
    };

    Tool::Program::Result_t run(const std::vector<std::string>& arguments);
    // The program, its arguments and its environment for a dialog at the
    // place given (an empty display: this responder's).
    void commandOf(const std::vector<std::string>& arguments, const Place_t& place, std::string& name,
                   std::vector<std::string>& args, std::vector<std::string>& environment);
    // Starts a dialog's program; false (the failure told) when it cannot.
    bool startProgram(Pending_t& dialog, const std::vector<std::string>& arguments);
    // What a panel's program answered: the chosen path, or empty. Sets
    // `replaces` when a file of the name with its added type exists, which
    // is replaced only when the user says so.
    std::string panelAnswer(const Tool::Program::Result_t& result, const FileDialogRequest_t& request,
                            bool& replaces);
    static MessageBox_t replaceBox(const std::string& path);
    // Asks whether the file at path may be replaced; true for Replace.
    bool confirmReplace(const std::string& path);
    // Writes the reason once per kind of failure.
    void tellFailure(const Tool::Program::Result_t& result);
    // The button a question's program answered (its last when it failed,
    // the failure told).
    int buttonOf(const Tool::Program::Result_t& result, const MessageBox_t& box);
    // A panel or question of the window is up (not a message, nor one
    // waiting); the lock is held.
    bool windowBusyLocked(const void* shownFor) const;
    // Shows a panel or question now, or keeps it waiting for its window.
    void showOrWait(std::unique_ptr<Pending_t> dialog);
    // The arguments a panel or question is shown with.
    static std::vector<std::string> argumentsOf(const Pending_t& dialog);
    // The answer that changes nothing (the last button, a cancelled panel)
    // of a dialog that cannot be shown, its answer taken out to hand it.
    static std::function<void()> refusalOf(Pending_t& dialog);
    // Starts the waiting dialogs whose window is free now, the first asked
    // for of each; one that cannot start is answered as refused at the
    // next pump.
    void startWaiting();
    void addPending(std::unique_ptr<Pending_t> dialog);
    // The run loop's look at the dialogs: ended ones move on, answers are
    // handed over.
    static void pollPending(void* self);
    void pollPending();
    // A panel up whose window is still to be tied; the lock is held.
    bool needsTieLocked(const Pending_t& dialog) const;
    // Moves a dialog whose program ended to its next stage.
    void advance(Pending_t& dialog);
    template <class Match>
    void cancelWhere(Match match);

    mutable std::mutex mutex;
    std::string program = DefaultProgram;
    std::string display;
    uint32_t parent = 0;
    Tool::Program::Waiter_i* waiter = nullptr;
    Tie_t tie;
    std::set<int> told;
    std::vector<std::unique_ptr<Pending_t>> pending;
    std::condition_variable handed;
    Timer_c poller;
};
