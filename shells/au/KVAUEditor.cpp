// The Audio Unit editor: the product editor with its own idle timer, its
// parent view and its holders.
#include "shells/au/KVAUEditor.h"

#include "Source/Synth/Synth.h"
#include "platform/au/AUCocoaView.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/x11/X11Frame.h"
#include "shells/au/KVAUView.h"

namespace {

// Views show the window in the host's X11 windows; the layer goes in before
// the editor base is made, which takes its size from the art's table.
AudioEffect* withWindowLayer(AudioEffect* effect) {
    VSTGUI::installX11WindowLayer();
    return effect;
}

} // namespace

KVAUEditor::KVAUEditor(AudioEffect* effect) : VandrelEditor_c(withWindowLayer(effect)) {}

KVAUEditor::~KVAUEditor() {
    idleTimer.stopTimerAndWait();
    close();
}

void KVAUEditor::setParentView(KVAUView* view) { parentView = view; }

KVAUView* KVAUEditor::getParentView() { return parentView; }

void KVAUEditor::doIdle() {
    ++idlePasses;
    VandrelEditor_c::idle();
}

void KVAUEditor::editorIdleProc(void* user) {
    if (user != nullptr)
        static_cast<KVAUEditor*>(user)->doIdle();
}

bool KVAUEditor::open(void* parent) {
    const bool opened = VandrelEditor_c::open(parent);
    if (opened)
        idleTimer.startTimer(editorIdleProc, IdleMilliseconds, this);
    return opened;
}

void KVAUEditor::close() {
    if (idleTimer.running.load())
        idleTimer.stopTimer();
    VandrelEditor_c::close();
}

bool KVAUEditor::beginEdit(long index) {
    if (parentView != nullptr)
        parentView->startEditGesture(static_cast<int>(index));
    return VandrelEditor_c::beginEdit(index);
}

bool KVAUEditor::endEdit(long index) {
    if (parentView != nullptr)
        parentView->endEditGesture(static_cast<int>(index));
    return VandrelEditor_c::endEdit(index);
}

void KVAUEditor::setSize(int width, int height) {
    VandrelEditor_c::setSize(width, height);
    if (VSTGUI::CFrame* window = getFrame())
        AUNotificationCenter::PostFrameChanged(window);
}

void KVAUEditor::retain() { refCount.fetch_add(1); }

void KVAUEditor::release() {
    if (refCount.fetch_sub(1) == 1)
        delete this;
}
