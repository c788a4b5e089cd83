#include "base/Responder_c.h"

#include <cstdio>

std::atomic<Responder_c*> Responder_c::installed{nullptr};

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

void Responder_c::cancelDialogs(const void*) {}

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
