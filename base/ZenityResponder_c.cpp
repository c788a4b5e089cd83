// Boxes, questions and file panels shown with zenity.
#include "base/ZenityResponder_c.h"

#include "base/OsLib_c.h"
#include "base/String_c.h"
#include "base/Utf8Cut.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <sys/stat.h>

namespace {

using Tool::Program::Result_t;

// zenity's answers: OK, and Cancel (or an extra button, or the window
// closed).
constexpr int ExitOk = 0;
constexpr int ExitCancel = 1;
// A program that exits with another status failed: its own reason.
constexpr int FailedToAnswer = 1000;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A pattern of a filter: types that hold what a pattern list cannot are
// left out.
bool usableType(const std::string& type) {
    if (type.empty())
        return false;
    for (const unsigned char c : type)
        if (c <= ' ' || c == '|' || c == '/' || c == '*' || c == '?' || c == '[' || c == 0x7F)
            return false;
    return true;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The type a save panel adds to a name that ends in none of its types (a
// panel that hides the extension adds it, so files show in the open panel
// of the same filter); empty when the name already has one, or when no type
// is usable.
std::string missingType(const std::string& path, const std::vector<std::string>& types) {
    const size_t slash = path.rfind('/');
    const std::string leaf = lower(slash == std::string::npos ? path : path.substr(slash + 1));
    std::string first;
    for (const std::string& type : types) {
        if (!usableType(type))
            continue;
        std::string ending = lower(type);
        ending.insert(ending.begin(), '.');
        if (leaf.size() > ending.size() && leaf.compare(leaf.size() - ending.size(), ending.size(), ending) == 0)
            return {};
        if (first.empty())
            first = type;
    }
    return first;
}

// The character type a program started now reads its arguments in: the
// locale named by LC_ALL, else LC_CTYPE, else LANG (empty: "C").
bool inheritsUtf8Characters() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    const std::string locale = lower(name ? name : "");
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

// The character type every text reaches zenity in. It refuses the whole
// command line when an argument is no text of its locale's character type:
// started from a host in the "C" locale, any box or question holding a
// character outside ASCII (a file's name, a kit's name) would never be
// shown and would get the answer that changes nothing.
constexpr const char* Utf8Locale = "C.UTF-8";

// A text as zenity takes it: UTF-8 that it can read. A text that is no
// UTF-8 is read as Latin-1; what the UTF-8 check lets through yet is no
// character (an over-long form, a surrogate, a code above U+10FFFF)
// becomes U+FFFD. zenity refuses its whole command line for one such
// argument, and the box would never be shown.
std::string readableText(const std::string& text) {
    return Kel::wellFormedUtf8(std::string(OsLib_c::toDisplayText(text.c_str())));
}

// A text as a dialog shows it: readable, and of a longer one its start, cut
// at a whole character, with an ellipsis that says it goes on.
constexpr const char* Ellipsis = "\xE2\x80\xA6";

std::string shownText(const std::string& text) {
    std::string shown = readableText(text);
    if (shown.size() <= ZenityResponder_c::MaxShownBytes)
        return shown;
    shown.resize(Kel::utf8CutLength(shown.data(), shown.size(), ZenityResponder_c::MaxShownBytes));
    return shown + Ellipsis;
}

// The zero-width space: a break point that shows nothing.
constexpr const char* BreakPoint = "\xE2\x80\x8B";
constexpr uint32_t BreakPointCode = 0x200B;

// The box's columns a character takes: the wide characters of East Asian
// scripts (from U+1100 on, roughly) two, every other one.
int columnsOf(uint32_t code) { return code >= 0x1100 ? 2 : 1; }

// A text as a box's body shows it (see ZenityResponder_c::fittedText).
std::string fitted(const std::string& text, int maxLines) {
    const std::string shown = shownText(text);
    std::string out;
    out.reserve(shown.size() + shown.size() / 8);
    int lines = 1, column = 0, run = 0;
    for (size_t at = 0; at < shown.size();) {
        const Kel::Utf8Sequence_t c = Kel::utf8SequenceAt(shown, at);
        const std::string_view bytes(shown.data() + at, c.length);
        at += c.length;
        if (c.code == '\n') {
            column = run = 0;
            if (++lines > maxLines)
                return out + Ellipsis;
            out += '\n';
            continue;
        }
        const int width = columnsOf(c.code);
        column += width;
        if (column > ZenityResponder_c::BoxLineColumns) {
            column = width;
            if (++lines > maxLines)
                return out + Ellipsis;
        }
        // zenity breaks a line after a slash too: a path's folders need no
        // break points of their own.
        if (c.code == ' ' || c.code == '\t' || c.code == '/' || c.code == BreakPointCode) {
            run = 0;
        } else if (++run > ZenityResponder_c::RunBreakCharacters) {
            out += BreakPoint;
            run = 1;
        }
        out.append(bytes);
    }
    return out;
}

// Escaped as zenity's markup.
std::string markupEscaped(const std::string& shown) {
    std::string out;
    out.reserve(shown.size() + shown.size() / 8);
    for (const char c : shown) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // zenity reads backslashes as escapes before the markup.
        case '\\': out += "\\\\"; break;
        case '\n':
        case '\t': out += c; break;
        default:
            // Control characters are no markup at all: the whole text would
            // be refused and the box would show nothing.
            out += (static_cast<unsigned char>(c) < ' ' || c == 0x7F) ? ' ' : c;
        }
    }
    return out;
}

} // namespace

void ZenityResponder_c::setProgram(const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex);
    if (name != program)
        told.clear();
    program = name;
}

void ZenityResponder_c::setDisplay(const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex);
    display = name;
}

void ZenityResponder_c::setParent(uint32_t window) {
    std::lock_guard<std::mutex> hold(mutex);
    parent = window;
}

void ZenityResponder_c::setWaiter(Tool::Program::Waiter_i* w) {
    std::lock_guard<std::mutex> hold(mutex);
    waiter = w;
}

void ZenityResponder_c::setTie(Tie_t t) {
    std::lock_guard<std::mutex> hold(mutex);
    tie = std::move(t);
}

std::string ZenityResponder_c::attachArgument(uint32_t window) { return "--attach=" + std::to_string(window); }

std::string ZenityResponder_c::fittedText(const std::string& text, int lines) { return fitted(text, lines); }

std::string ZenityResponder_c::markupOf(const std::string& text, int lines) {
    return markupEscaped(fitted(text, lines));
}

std::string ZenityResponder_c::bodyOf(const MessageBox_t& box) {
    std::string body = "<b>" + markupOf(box.heading, HeadingLines) + "</b>";
    if (!box.text.empty())
        body += "\n\n" + markupOf(box.text, TextLines);
    return body;
}

std::vector<std::string> ZenityResponder_c::messageArguments(const MessageBox_t& box) {
    std::vector<std::string> buttons = box.buttons;
    if (buttons.empty())
        buttons.push_back("OK");
    for (std::string& button : buttons)
        button = shownText(button);
    const std::string title = shownText(box.heading);
    // The heading leads the body in bold, the text below it, as a box shows
    // them; the window's title repeats the heading.
    const std::string text = bodyOf(box);
    std::vector<std::string> args;
    if (buttons.size() == 1) {
        const bool error = lower(box.heading).find("error") != std::string::npos;
        args = {error ? "--error" : "--info", "--title=" + title, "--text=" + text,
                "--ok-label=" + buttons.front()};
        return args;
    }
    args = {"--question", "--title=" + title, "--text=" + text, "--ok-label=" + buttons.front(),
            "--cancel-label=" + buttons.back()};
    for (size_t i = 1; i + 1 < buttons.size(); ++i)
        args.push_back("--extra-button=" + buttons[i]);
    return args;
}

std::vector<std::string> ZenityResponder_c::panelArguments(const FileDialogRequest_t& request) {
    std::vector<std::string> args = {"--file-selection", "--title=" + shownText(request.title)};
    if (request.mode == FileDialogRequest_t::Save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    } else if (request.mode == FileDialogRequest_t::ChooseFolder) {
        args.push_back("--directory");
    }
    if (request.mode != FileDialogRequest_t::ChooseFolder) {
        std::string names, patterns;
        for (const std::string& type : request.allowedTypes) {
            if (!usableType(type))
                continue;
            names += (names.empty() ? "" : " ") + type;
            // The type as given (the patterns match case for case, and our
            // own files are written with it), and both cases: names of files
            // from other systems are often in capitals.
            for (const std::string& form : {type, lower(type), upper(type)})
                if (patterns.find("*." + form + " ") == std::string::npos)
                    patterns += "*." + form + " ";
        }
        if (!patterns.empty()) {
            patterns.pop_back();
            args.push_back("--file-filter=" + names + " | " + patterns);
        }
    }
    if (!request.startFolder.empty()) {
        std::string start = request.startFolder;
        if (start.back() != '/')
            start += '/';
        if (request.mode == FileDialogRequest_t::Save)
            start += request.suggestedName.substr(
                0, Kel::utf8CutLength(request.suggestedName.data(), request.suggestedName.size(),
                                      MaxSuggestedNameBytes));
        args.push_back("--filename=" + start);
    }
    return args;
}

ZenityResponder_c::~ZenityResponder_c() {
    poller.stopTimerAndWait();
    std::lock_guard<std::mutex> hold(mutex);
    // Their programs are killed and reaped as they go.
    pending.clear();
}

void ZenityResponder_c::commandOf(const std::vector<std::string>& arguments, const Place_t& place,
                                  std::string& name, std::vector<std::string>& args,
                                  std::vector<std::string>& environment) {
    name = program;
    const std::string screen = place.display.empty() ? display : place.display;
    args = {name};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The window it belongs to: a window manager keeps it above that window.
    if (place.parent != 0)
        args.push_back(attachArgument(place.parent));
    environment.clear();
    if (!screen.empty())
        environment.push_back("DISPLAY=" + screen);
    // Our texts are UTF-8 (names that are not were made so for showing):
    // a locale of another character type gets UTF-8 for its characters
    // only, its language stays; LC_ALL, which would win over that, gives
    // way to it as a whole.
    if (!inheritsUtf8Characters()) {
        const char* all = std::getenv("LC_ALL");
        environment.push_back(std::string(all && *all ? "LC_ALL=" : "LC_CTYPE=") + Utf8Locale);
    }
}

Result_t ZenityResponder_c::run(const std::vector<std::string>& arguments) {
    std::string name;
    std::vector<std::string> args, environment;
    Tool::Program::Waiter_i* serving = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex);
        commandOf(arguments, Place_t(std::string(), parent), name, args, environment);
        serving = waiter;
    }
    return Tool::Program::run(name, args, environment, MaxOutputBytes, serving);
}

void ZenityResponder_c::tellFailure(const Result_t& result) {
    int kind = result.outcome;
    std::string reason = result.reason;
    if (result.outcome == Result_t::Exited) {
        kind = FailedToAnswer;
        reason = "the dialog program failed (exit status " + std::to_string(result.exitCode) + ")";
    }
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!told.insert(kind).second)
            return;
    }
    const std::string line = "[Kelvara] questions, messages and file panels cannot be shown: " + reason +
                             " (install zenity); questions get their last answer, panels are cancelled\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int ZenityResponder_c::showMessage(const MessageBox_t& box) { return buttonOf(run(messageArguments(box)), box); }

int ZenityResponder_c::buttonOf(const Result_t& result, const MessageBox_t& box) {
    const int last = std::max<int>(0, int(box.buttons.size()) - 1);
    if (result.outcome == Result_t::Exited && result.exitCode == ExitOk)
        return 0;
    if (result.outcome == Result_t::Exited && result.exitCode == ExitCancel) {
        // An extra button writes its label.
        std::string label = result.output;
        if (!label.empty() && label.back() == '\n')
            label.pop_back();
        // The label as it was shown.
        for (int i = 1; i < last; ++i)
            if (shownText(box.buttons[size_t(i)]) == label)
                return i;
        return last;
    }
    tellFailure(result);
    if (box.buttons.size() <= 1)
        DefaultResponder_c().showMessage(box);
    return last;
}

std::string ZenityResponder_c::panelAnswer(const Result_t& result, const FileDialogRequest_t& request,
                                           bool& replaces) {
    replaces = false;
    if (result.outcome != Result_t::Exited || (result.exitCode != ExitOk && result.exitCode != ExitCancel)) {
        tellFailure(result);
        return {};
    }
    if (result.exitCode != ExitOk)
        return {};
    // What the program wrote, up to its line end: one path, or what it
    // wrote for a name it could not hand over ("(null)" for one that is not
    // UTF-8), or a name with a line break in it. Anything but an absolute
    // path of UTF-8 on one line is handed over as it came, for the dialog
    // to refuse and tell (FileDialog_c); output without a line end is no
    // answer.
    std::string chosen = result.output;
    if (chosen.empty() || chosen.back() != '\n')
        return {};
    chosen.pop_back();
    if (!isPanelPath(chosen))
        return chosen;
    if (request.mode == FileDialogRequest_t::Save) {
        const std::string type = missingType(chosen, request.allowedTypes);
        if (!type.empty()) {
            // zenity asked about the name typed: a file of the full name
            // is only replaced when the user says so.
            chosen += "." + type;
            struct stat info {};
            replaces = ::lstat(chosen.c_str(), &info) == 0;
        }
    }
    return chosen;
}

std::string ZenityResponder_c::runFileDialog(const FileDialogRequest_t& request) {
    bool replaces = false;
    const std::string chosen = panelAnswer(run(panelArguments(request)), request, replaces);
    if (replaces && !confirmReplace(chosen))
        return {};
    return chosen;
}

MessageBox_t ZenityResponder_c::replaceBox(const std::string& path) {
    const size_t slash = path.rfind('/');
    MessageBox_t box;
    box.heading = "Replace File";
    static const std::string Exists = "\" already exists. Do you want to replace it?";
    box.text = path.substr(slash == std::string::npos ? 0 : slash + 1);
    box.text.insert(box.text.begin(), '"');
    box.text.append(Exists);
    box.buttons = {"Replace", "Cancel"};
    box.informational = true;
    return box;
}

bool ZenityResponder_c::confirmReplace(const std::string& path) { return showMessage(replaceBox(path)) == 0; }

bool ZenityResponder_c::startDrag(const DragRequest_t&) { return false; }

// ---------------------------------------------------------------- without waiting

bool ZenityResponder_c::startProgram(Pending_t& dialog, const std::vector<std::string>& arguments) {
    std::string name;
    std::vector<std::string> args, environment;
    try {
        {
            std::lock_guard<std::mutex> hold(mutex);
            commandOf(arguments, dialog.place, name, args, environment);
        }
        if (dialog.program.start(name, args, environment, MaxOutputBytes))
            return true;
    } catch (const std::bad_alloc&) {
        // No memory for its command: a dialog that cannot be shown, as one
        // whose program cannot start (and its caller's marks on it are
        // given back by the caller as for that one).
        dialog.program.stop();
        return false;
    }
    tellFailure(dialog.program.result());
    return false;
}

void ZenityResponder_c::addPending(std::unique_ptr<Pending_t> dialog) {
    std::lock_guard<std::mutex> hold(mutex);
    pending.push_back(std::move(dialog));
    // Started and stopped under the lock: a dialog added while the last
    // one goes is looked at all the same.
    if (!poller.running.load())
        poller.startTimer(&ZenityResponder_c::pollPending, PollMs, this);
}

void ZenityResponder_c::startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer) {
    startPanelFor(request, std::move(answer), nullptr, {});
}

bool ZenityResponder_c::windowBusyLocked(const void* shownFor) const {
    if (!shownFor)
        return false;
    // A dialog whose answer is being handed is no longer up: what its
    // answer asks next may be shown.
    for (const auto& d : pending)
        if (d->shownFor == shownFor && !d->cancelled && !d->waiting && d->stage != Pending_t::Message &&
            d->stage != Pending_t::Answered)
            return true;
    return false;
}

std::vector<std::string> ZenityResponder_c::argumentsOf(const Pending_t& dialog) {
    return dialog.stage == Pending_t::Question ? messageArguments(dialog.box) : panelArguments(dialog.request);
}

std::function<void()> ZenityResponder_c::refusalOf(Pending_t& dialog) {
    // A question that cannot be asked gets the answer that changes
    // nothing; a panel that cannot be shown is cancelled.
    if (dialog.stage == Pending_t::Question)
        return [question = std::move(dialog.question), last = std::max<int>(0, int(dialog.box.buttons.size()) - 1)] {
            if (question)
                question(last);
        };
    return [answer = std::move(dialog.answer)] {
        if (answer)
            answer({});
    };
}

void ZenityResponder_c::showOrWait(std::unique_ptr<Pending_t> dialog) {
    Pending_t* d = dialog.get();
    {
        std::lock_guard<std::mutex> hold(mutex);
        // Taken into the list before its program starts: a dialog asked for
        // the same window meanwhile, on another thread, finds it up.
        const bool busy = windowBusyLocked(d->shownFor);
        d->waiting = busy;
        d->handing = !busy;
        d->handingThread = std::this_thread::get_id();
        pending.push_back(std::move(dialog));
        if (!poller.running.load())
            poller.startTimer(&ZenityResponder_c::pollPending, PollMs, this);
        if (busy)
            return;
    }
    const bool started = startProgram(*d, argumentsOf(*d));
    std::function<void()> refusal;
    {
        std::lock_guard<std::mutex> hold(mutex);
        d->handing = false;
        if (!started) {
            // Ended meanwhile (its window or owner went): no answer at all.
            if (!d->cancelled)
                refusal = refusalOf(*d);
            d->cancelled = true;
            std::erase_if(pending, [](const std::unique_ptr<Pending_t>& p) { return p->cancelled && !p->handing; });
            if (pending.empty())
                poller.stopTimer();
        }
    }
    handed.notify_all();
    if (refusal)
        refusal();
}

void ZenityResponder_c::startPanelFor(const FileDialogRequest_t& request, PanelAnswer_t answer, const void* shownFor,
                                      const Place_t& place) {
    auto dialog = std::make_unique<Pending_t>();
    dialog->request = request;
    dialog->place = place;
    // zenity ties no file panel to the window given: the tie does.
    dialog->tied = place.parent == 0;
    dialog->owner = request.owner;
    dialog->shownFor = shownFor;
    dialog->answer = std::move(answer);
    showOrWait(std::move(dialog));
}

void ZenityResponder_c::startQuestion(const MessageBox_t& box, QuestionAnswer_t answer) {
    startQuestionFor(box, std::move(answer), nullptr, {});
}

void ZenityResponder_c::startQuestionFor(const MessageBox_t& box, QuestionAnswer_t answer, const void* shownFor,
                                         const Place_t& place) {
    auto dialog = std::make_unique<Pending_t>();
    dialog->stage = Pending_t::Question;
    dialog->box = box;
    dialog->place = place;
    dialog->tied = true;
    dialog->owner = box.owner;
    dialog->shownFor = shownFor;
    dialog->question = answer ? std::move(answer) : [](int) { return true; };
    showOrWait(std::move(dialog));
}

void ZenityResponder_c::startMessage(const MessageBox_t& box, const Place_t& place, const void* shownFor) {
    auto dialog = std::make_unique<Pending_t>();
    dialog->stage = Pending_t::Message;
    dialog->box = box;
    dialog->place = place;
    dialog->tied = true;
    dialog->shownFor = shownFor;
    if (!startProgram(*dialog, messageArguments(box))) {
        DefaultResponder_c().showMessage(box);
        return;
    }
    addPending(std::move(dialog));
}

void ZenityResponder_c::advance(Pending_t& dialog) {
    const Result_t result = dialog.program.result();
    switch (dialog.stage) {
    case Pending_t::Panel: {
        bool replaces = false;
        dialog.chosen = panelAnswer(result, dialog.request, replaces);
        dialog.stage = Pending_t::Answered;
        if (replaces) {
            dialog.stage = Pending_t::ReplaceQuestion;
            const MessageBox_t box = replaceBox(dialog.chosen);
            // A question that cannot be asked replaces nothing.
            if (!startProgram(dialog, messageArguments(box))) {
                dialog.chosen.clear();
                dialog.stage = Pending_t::Answered;
            }
        }
        return;
    }
    case Pending_t::Question:
        dialog.button = buttonOf(result, dialog.box);
        dialog.stage = Pending_t::Answered;
        return;
    case Pending_t::ReplaceQuestion:
        if (!(result.outcome == Result_t::Exited && result.exitCode == ExitOk)) {
            if (result.outcome != Result_t::Exited || result.exitCode != ExitCancel)
                tellFailure(result);
            dialog.chosen.clear();
        }
        dialog.stage = Pending_t::Answered;
        return;
    case Pending_t::Message:
        if (result.outcome != Result_t::Exited || (result.exitCode != ExitOk && result.exitCode != ExitCancel)) {
            tellFailure(result);
            DefaultResponder_c().showMessage(dialog.box);
        }
        return;
    case Pending_t::Answered:
        return;
    }
}

void ZenityResponder_c::pollPending(void* self) { static_cast<ZenityResponder_c*>(self)->pollPending(); }

void ZenityResponder_c::pollPending() {
    // Dialogs whose program ended and answers to hand over, taken out under
    // the lock; the stages and answers run without it, since they may start
    // programs, tell failures and run the caller's work, which may show
    // dialogs of its own. Marked as handed by this call, they stay until it
    // is done with them.
    std::vector<Pending_t*> mine, ended, answers, tying;
    Tie_t tieing;
    {
        std::lock_guard<std::mutex> hold(mutex);
        tieing = tie;
        for (const auto& d : pending) {
            if (d->cancelled || d->handing || d->waiting)
                continue;
            const bool answered = d->stage == Pending_t::Answered;
            const bool over = !answered && d->program.poll();
            const bool untied = !answered && !over && tieing && needsTieLocked(*d);
            if (!answered && !over && !untied)
                continue;
            d->handing = true;
            d->handingThread = std::this_thread::get_id();
            mine.push_back(d.get());
            (answered ? answers : over ? ended : tying).push_back(d.get());
        }
    }
    // What a step throws (memory that runs out in the work an answer
    // starts, say) ends its dialog as one handed, its program stopped; the
    // first such exception goes on only once every dialog taken here is
    // handed back, so no cancel waits for one of them for good.
    std::vector<Pending_t*> done;
    std::exception_ptr thrown;
    const auto step = [&](Pending_t* d, const auto& work) {
        try {
            work();
        } catch (...) {
            d->program.stop();
            done.push_back(d);
            if (!thrown)
                thrown = std::current_exception();
        }
    };
    // Panels up whose windows are still to be tied to theirs.
    for (Pending_t* d : tying)
        step(d, [&] { d->tied = tieing(d->program.processId(), d->shownFor, d->place.parent); });
    for (Pending_t* d : ended)
        step(d, [&] {
            advance(*d);
            if (d->stage == Pending_t::Answered)
                answers.push_back(d);
            else if (d->stage == Pending_t::Message)
                done.push_back(d);
        });
    for (Pending_t* d : answers) {
        if (d->cancelled)
            done.push_back(d);
        else
            step(d, [&] {
                if (d->question ? d->question(d->button) : (!d->answer || d->answer(d->chosen)))
                    done.push_back(d);
            });
    }
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (Pending_t* d : mine)
            d->handing = false;
        for (Pending_t* d : done)
            d->cancelled = true;
        std::erase_if(pending, [](const std::unique_ptr<Pending_t>& d) { return d->cancelled && !d->handing; });
        if (pending.empty())
            poller.stopTimer();
    }
    handed.notify_all();
    // The windows whose dialog ended show the next one asked for them.
    startWaiting();
    if (thrown)
        std::rethrow_exception(thrown);
}

void ZenityResponder_c::startWaiting() {
    std::vector<Pending_t*> starting;
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (const auto& d : pending) {
            if (!d->waiting || d->cancelled || d->handing || windowBusyLocked(d->shownFor))
                continue;
            // Up from now on: the next one of its window waits on.
            d->waiting = false;
            d->handing = true;
            d->handingThread = std::this_thread::get_id();
            starting.push_back(d.get());
        }
    }
    if (starting.empty())
        return;
    std::vector<Pending_t*> refused;
    for (Pending_t* d : starting)
        if (!startProgram(*d, argumentsOf(*d)))
            refused.push_back(d);
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (Pending_t* d : starting)
            d->handing = false;
        // The answer that changes nothing, handed at the next pump as any
        // answer is (again there while the caller refuses it).
        for (Pending_t* d : refused) {
            d->button = std::max<int>(0, int(d->box.buttons.size()) - 1);
            d->chosen.clear();
            d->stage = Pending_t::Answered;
        }
    }
    handed.notify_all();
}

bool ZenityResponder_c::needsTieLocked(const Pending_t& dialog) const {
    return dialog.stage == Pending_t::Panel && !dialog.tied && dialog.place.parent != 0 && dialog.program.running();
}

template <class Match>
void ZenityResponder_c::cancelWhere(Match match) {
    std::unique_lock<std::mutex> hold(mutex);
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& d : pending)
        if (match(*d)) {
            d->cancelled = true;
            if (!d->handing)
                d->program.stop();
        }
    // An answer being handed on another thread ends before this returns.
    handed.wait(hold, [&] {
        for (const auto& d : pending)
            if (match(*d) && d->handing && d->handingThread != self)
                return false;
        return true;
    });
    std::erase_if(pending, [&](const std::unique_ptr<Pending_t>& d) { return match(*d) && !d->handing; });
    if (pending.empty())
        poller.stopTimer();
}

void ZenityResponder_c::cancelDialogs(const void* owner) {
    if (owner)
        cancelWhere([owner](const Pending_t& d) { return d.owner == owner; });
}

void ZenityResponder_c::cancelShownFor(const void* window) {
    // A message waits for no answer: it stays until the user closes it.
    if (window)
        cancelWhere([window](const Pending_t& d) { return d.shownFor == window && d.stage != Pending_t::Message; });
}

void ZenityResponder_c::windowGone(const void* window) {
    if (!window)
        return;
    cancelShownFor(window);
    std::lock_guard<std::mutex> hold(mutex);
    for (const auto& d : pending)
        if (d->shownFor == window)
            d->shownFor = nullptr;
}

int ZenityResponder_c::dialogsUp() const {
    std::lock_guard<std::mutex> hold(mutex);
    return int(pending.size());
}

int ZenityResponder_c::dialogsWaiting() const {
    std::lock_guard<std::mutex> hold(mutex);
    return int(std::count_if(pending.begin(), pending.end(), [](const std::unique_ptr<Pending_t>& d) { return d->waiting; }));
}

int ZenityResponder_c::dialogsShownFor(const void* window) const {
    std::lock_guard<std::mutex> hold(mutex);
    return int(std::count_if(pending.begin(), pending.end(),
                             [window](const std::unique_ptr<Pending_t>& d) { return d->shownFor == window; }));
}
