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
// window's title. Questions: --question, the first button as the OK label,
// the last as the Cancel label, any between as extra buttons. Messages:
// --info, or --error for a heading that speaks of an error. Panels: --file-selection, --save --confirm-overwrite for a
// save panel, --directory for a folder, a filter of the allowed types and
// the start folder (with the suggested name).
//
// When the program cannot be found or started, is killed or writes more
// than MaxOutputBytes, nothing is shown: a question gets its last button
// ("No": nothing destructive runs unasked), a message goes to standard
// error as the default responder writes it, a panel is cancelled; the
// reason is written to standard error once (per kind of failure). A chosen
// path that is not valid UTF-8 or holds a line end counts as cancelled.
// A save panel's name that ends in none of the allowed types gets the first
// of them, as a panel that hides the extension adds it; when a file of that
// full name exists, a question asks before it is replaced.
// Drags are refused.

#include "base/ProgramRun.h"
#include "base/Responder_c.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

class ZenityResponder_c : public Responder_c {
public:
    static constexpr const char* DefaultProgram = "zenity";
    // A path and its line end fit many times over.
    static constexpr size_t MaxOutputBytes = 8192;

    ZenityResponder_c() = default;

    // The program started (tests name a stand-in); a name without "/" is
    // looked for in PATH.
    void setProgram(const std::string& program);
    // The display the program opens its window on (DISPLAY); empty: this
    // process's own.
    void setDisplay(const std::string& display);
    // What the wait keeps serving; null for nothing.
    void setWaiter(Tool::Program::Waiter_i* waiter);

    int showMessage(const MessageBox_t& box) override;
    std::string runFileDialog(const FileDialogRequest_t& request) override;
    bool startDrag(const DragRequest_t& request) override;

    // The arguments a box or a panel is shown with (without the program).
    static std::vector<std::string> messageArguments(const MessageBox_t& box);
    // A box's body: its heading in bold, then its text, as zenity's markup.
    static std::string bodyOf(const MessageBox_t& box);
    // A text as zenity's markup shows it: markup characters and
    // backslashes escaped, control characters but line ends and tabs
    // blanked, text that is not UTF-8 read as ISO Latin-1.
    static std::string markupOf(const std::string& text);
    static std::vector<std::string> panelArguments(const FileDialogRequest_t& request);

private:
    Tool::Program::Result_t run(const std::vector<std::string>& arguments);
    // Asks whether the file at path may be replaced; true for Replace.
    bool confirmReplace(const std::string& path);
    // Writes the reason once per kind of failure.
    void tellFailure(const Tool::Program::Result_t& result);

    std::mutex mutex;
    std::string program = DefaultProgram;
    std::string display;
    Tool::Program::Waiter_i* waiter = nullptr;
    std::set<int> told;
};
