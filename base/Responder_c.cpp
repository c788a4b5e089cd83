// The process's replaceable responder, the messages kept for windows, and
// the default answers of a process without a screen.
#include "base/Responder_c.h"

#include "base/OsLib_c.h"
#include "base/String_c.h"
#include "base/ToldOnMachine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace {

// A message kept for a window: the instance it waits for (null: the first
// window on the screen).
struct Kept_t {
    MessageBox_t box;
    const void* instance = nullptr;
};

// What waits for windows, and the windows on the screen.
struct Windows_t {
    std::mutex lock;
    std::vector<Kept_t> kept;
    size_t untold = 0;  // kept no more: MaxKept were
    std::vector<const void*> shown;
};

Windows_t& windows() {
    static Windows_t one;
    return one;
}

// What a machine-wide fact is claimed by: its words.
std::string factOf(const MessageBox_t& box) { return box.heading + "\n" + box.text; }

} // namespace

std::atomic<Responder_c*> Responder_c::installed{nullptr};

bool isPanelPath(const std::string& answer) {
    // An absolute path of UTF-8 text on one line.
    return !answer.empty() && answer.front() == '/' &&
           answer.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos &&
           Kel::String_c(answer).isUTF8Compliant();
}

namespace {

// One instance at work on one thread. A place is taken by a compare and
// swap of its thread from 0; only that thread writes the rest of it and
// gives it back, so a thread reads its own places without a lock.
struct Asker_t {
    std::atomic<int64_t> thread{0};
    std::atomic<const void*> instance{nullptr};
    std::atomic<uint64_t> since{0};  // when it began: the latest asks
};

Asker_t askers[Responder_c::MaxAskers];
std::atomic<uint64_t> askingCount{0};

} // namespace

const void* Responder_c::asking() {
    const int64_t self = OsLib_c::getCurrentThreadID();
    const void* latest = nullptr;
    uint64_t latestSince = 0;
    for (Asker_t& a : askers)
        if (a.thread.load(std::memory_order_acquire) == self) {
            const uint64_t since = a.since.load(std::memory_order_relaxed);
            if (since > latestSince) {
                latestSince = since;
                latest = a.instance.load(std::memory_order_relaxed);
            }
        }
    return latest;
}

void Responder_c::beginAsking(const void* instance) {
    if (!instance)
        return;
    const int64_t self = OsLib_c::getCurrentThreadID();
    for (Asker_t& a : askers) {
        int64_t free = 0;
        if (a.thread.compare_exchange_strong(free, self, std::memory_order_acq_rel)) {
            a.instance.store(instance, std::memory_order_relaxed);
            a.since.store(askingCount.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
    }
}

void Responder_c::endAsking(const void* instance) {
    if (!instance)
        return;
    const int64_t self = OsLib_c::getCurrentThreadID();
    for (Asker_t& a : askers)
        if (a.thread.load(std::memory_order_acquire) == self && a.instance.load(std::memory_order_relaxed) == instance) {
            a.instance.store(nullptr, std::memory_order_relaxed);
            a.since.store(0, std::memory_order_relaxed);
            a.thread.store(0, std::memory_order_release);
            return;
        }
}

Responder_c& Responder_c::current() {
    static DefaultResponder_c fallback;
    Responder_c* responder = installed.load(std::memory_order_acquire);
    return responder ? *responder : fallback;
}

Responder_c* Responder_c::install(Responder_c* responder) {
    return installed.exchange(responder, std::memory_order_acq_rel);
}

void Responder_c::startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer) {
    const std::string chosen = runFileDialog(request);
    if (answer)
        answer(chosen);
}

void Responder_c::startQuestion(const MessageBox_t& box, QuestionAnswer_t answer) {
    const int button = showMessage(box);
    if (answer)
        answer(button);
}

void Responder_c::cancelDialogs(const void*) {}

std::string Responder_c::windowTitleOf(const void*) const { return {}; }

MessageBox_t Responder_c::namingWindow(const MessageBox_t& box, const std::string& title) {
    MessageBox_t named = box;
    if (title.empty() || box.namesInstance.empty())
        return named;
    const size_t at = named.text.find(box.namesInstance);
    if (at != std::string::npos)
        named.text.insert(at + box.namesInstance.size(), " in the window \"" + title + "\"");
    named.namesInstance.clear();
    return named;
}

void Responder_c::tellKeepingForWindow(const MessageBox_t& box) {
    MessageBox_t told = box;
    told.owner = askerOf(box.owner);
    Responder_c& responder = current();
    if (responder.showsNow()) {
        // Shown, whoever showed it before (a failure met again, at the
        // user's hand): what waits for windows elsewhere is not shown again.
        if (told.machineWide)
            ToldOnMachine::claim(factOf(told));
        if (!told.namesInstance.empty())
            told = namingWindow(told, responder.windowTitleOf(told.owner));
        responder.showMessage(told);
        return;
    }
    DefaultResponder_c::writeToStandardError(told);
    Windows_t& w = windows();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.kept.size() < MaxKept)
        w.kept.push_back(Kept_t{told, told.machineWide ? nullptr : told.owner});
    else
        ++w.untold;
}

void Responder_c::windowShown(const void* owner) {
    Windows_t& w = windows();
    {
        std::lock_guard<std::mutex> hold(w.lock);
        if (std::find(w.shown.begin(), w.shown.end(), owner) == w.shown.end())
            w.shown.push_back(owner);
        if (w.kept.empty())
            return;
    }
    // Asked without the lock: a responder asks for the windows shown.
    if (!current().showsNow())
        return;
    std::vector<MessageBox_t> showing;
    size_t untold = 0;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        for (const Kept_t& k : w.kept)
            if (k.instance == nullptr || k.instance == owner)
                showing.push_back(k.box);
        std::erase_if(w.kept, [owner](const Kept_t& k) { return k.instance == nullptr || k.instance == owner; });
        untold = w.untold;
        w.untold = 0;
    }
    // A message about this window's instance names the window (its title
    // asked without the lock).
    if (std::any_of(showing.begin(), showing.end(), [owner](const MessageBox_t& b) {
            return b.owner == owner && !b.namesInstance.empty();
        })) {
        const std::string title = current().windowTitleOf(owner);
        for (MessageBox_t& b : showing)
            if (b.owner == owner)
                b = namingWindow(b, title);
    }
    // Each once: a fact another library or process showed meanwhile, and a
    // message told twice, are left out.
    std::vector<MessageBox_t> once;
    for (const MessageBox_t& box : showing) {
        const bool twice = std::any_of(once.begin(), once.end(), [&box](const MessageBox_t& b) {
            return b.heading == box.heading && b.text == box.text;
        });
        if (!twice && (!box.machineWide || ToldOnMachine::claim(factOf(box))))
            once.push_back(box);
    }
    if (once.empty() && untold == 0)
        return;
    MessageBox_t box = gathered(once, untold);
    box.owner = owner;
    box.machineWide = false;
    current().showMessage(box);
}

void Responder_c::windowHidden(const void* owner) {
    Windows_t& w = windows();
    std::lock_guard<std::mutex> hold(w.lock);
    std::erase(w.shown, owner);
}

int Responder_c::windowsShown() {
    Windows_t& w = windows();
    std::lock_guard<std::mutex> hold(w.lock);
    return int(w.shown.size());
}

void Responder_c::forgetInstance(const void* instance) {
    if (instance == nullptr)
        return;
    Windows_t& w = windows();
    std::lock_guard<std::mutex> hold(w.lock);
    std::erase_if(w.kept, [instance](const Kept_t& k) { return k.instance == instance; });
    std::erase(w.shown, instance);
}

MessageBox_t Responder_c::gathered(const std::vector<MessageBox_t>& boxes, size_t untold) {
    if (boxes.size() == 1 && untold == 0)
        return boxes.front();
    MessageBox_t box;
    box.buttons = {"OK"};
    bool error = false;
    for (const MessageBox_t& b : boxes) {
        std::string heading = b.heading;
        std::transform(heading.begin(), heading.end(), heading.begin(),
                       [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        error = error || heading.find("error") != std::string::npos;
        if (!box.text.empty())
            box.text += "\n\n";
        box.text += b.heading;
        if (!b.text.empty())
            box.text += "\n" + b.text;
    }
    if (untold > 0) {
        if (!box.text.empty())
            box.text += "\n\n";
        box.text += std::to_string(untold) + (untold == 1 ? " message more is" : " messages more are") +
                    " on the host's standard error.";
    }
    box.heading = error ? "Kelvara QDV Error Messages" : "Kelvara QDV Messages";
    return box;
}

std::vector<MessageBox_t> Responder_c::takeKeptMessages() {
    Windows_t& w = windows();
    std::lock_guard<std::mutex> hold(w.lock);
    std::vector<MessageBox_t> out;
    for (Kept_t& k : w.kept)
        out.push_back(std::move(k.box));
    w.kept.clear();
    w.untold = 0;
    w.shown.clear();
    return out;
}

int DefaultResponder_c::showMessage(const MessageBox_t& box) {
    writeToStandardError(box);
    return 0;
}

void DefaultResponder_c::writeToStandardError(const MessageBox_t& box) {
    // Written as plain bytes: a "%" in a message is not a format.
    std::string line = "[Kelvara] " + box.heading;
    if (!box.text.empty())
        line += ": " + box.text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string DefaultResponder_c::runFileDialog(const FileDialogRequest_t&) { return {}; }

bool DefaultResponder_c::startDrag(const DragRequest_t&) { return false; }
