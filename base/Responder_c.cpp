// The process's replaceable responder, the messages kept for the first
// window, and the default answers of a process without a screen.
#include "base/Responder_c.h"

#include "base/OsLib_c.h"

#include <cstdint>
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
