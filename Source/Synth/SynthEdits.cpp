// The edits the user makes in the editor window, marked where a stored value
// changes and told to the host, which then knows its project changed.
//
// The window edit belongs to one thread of the instance: the one whose
// window events, queued commands or panel answers run inside it. The audio
// thread never opens one, so what a controller or a note changes while a
// control is dragged marks nothing.

#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"

void Synth::beginWindowEdit() {
    const int64_t self = OsLib_c::getCurrentThreadID();
    if (windowEditDepth.load(std::memory_order_relaxed) > 0 && windowEditThread.load() != self) {
        // Another thread's edit is open: this one counts within it, as the
        // instance lock keeps the two from working at once.
        windowEditDepth.fetch_add(1);
        return;
    }
    windowEditThread.store(self);
    windowEditDepth.fetch_add(1);
}

void Synth::endWindowEdit() {
    int depth = windowEditDepth.load();
    while (depth > 0 && !windowEditDepth.compare_exchange_weak(depth, depth - 1)) {
    }
    if (depth == 1)
        windowEditThread.store(0);
}

bool Synth::inWindowEdit() const {
    const int64_t owner = windowEditThread.load(std::memory_order_relaxed);
    return owner != 0 && owner == OsLib_c::getCurrentThreadID();
}

void Synth::noteWindowChange(Part_c* part, int set, int parameter) {
    if (!inWindowEdit())
        return;
    // A machine-wide setting lives in the preferences, not in the project.
    if (part != nullptr && !part->isSavedInProject())
        return;
    if (part != nullptr && parameter >= 0) {
        const Parameter_c* changed = part->getParaPtr(set, parameter);
        if (changed != nullptr && changed->isViewOnly())
            return;
    }
    markStateEdited();
}

bool Synth::tellHostOfEdits() {
    if (!stateEdited.exchange(false, std::memory_order_acq_rel))
        return false;
    tellHostStateChanged();
    return true;
}

void Synth::tellHostStateChanged() { updateDisplay(); }
