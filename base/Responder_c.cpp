// The process's replaceable responder, the messages kept for the first
// window, and the default answers of a process without a screen.
#include "base/Responder_c.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& keptLock() {
    static std::mutex lock;
    return lock;
}

std::vector<MessageBox_t>& kept() {
    static std::vector<MessageBox_t> messages;
    return messages;
}

} // namespace

std::atomic<Responder_c*> Responder_c::installed{nullptr};

namespace {

// Per thread: a plain pointer, set and read by that thread alone.
thread_local const void* askingInstance = nullptr;

} // namespace

const void* Responder_c::asking() { return askingInstance; }

const void* Responder_c::setAsking(const void* instance) {
    const void* before = askingInstance;
    askingInstance = instance;
    return before;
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

void Responder_c::tellKeepingForWindow(const MessageBox_t& box) {
    Responder_c& responder = current();
    if (!responder.showsUser()) {
        std::lock_guard<std::mutex> hold(keptLock());
        kept().push_back(box);
    }
    responder.showMessage(box);
}

std::vector<MessageBox_t> Responder_c::takeKeptMessages() {
    std::lock_guard<std::mutex> hold(keptLock());
    std::vector<MessageBox_t> out;
    out.swap(kept());
    return out;
}

int DefaultResponder_c::showMessage(const MessageBox_t& box) {
    // Written as plain bytes: a "%" in a message is not a format.
    std::string line = "[Kelvara] " + box.heading;
    if (!box.text.empty())
        line += ": " + box.text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return 0;
}

std::string DefaultResponder_c::runFileDialog(const FileDialogRequest_t&) { return {}; }

bool DefaultResponder_c::startDrag(const DragRequest_t&) { return false; }
