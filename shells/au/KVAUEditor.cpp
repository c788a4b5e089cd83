// The Audio Unit editor: the product editor with its own idle timer, its
// parent view and its holders.
#include "shells/au/KVAUEditor.h"

#include "Source/Synth/Synth.h"
#include "platform/au/AUCocoaView.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/x11/X11Frame.h"
#include "shells/au/KVAUView.h"

namespace {

// What the stand-in product editor is made with: the engine's directory,
// the window background, no second picture.
constexpr int kEditIndices = 5576;
constexpr int kBackgroundBitmap = 1;
constexpr int kNoSetupBitmap = -1;

} // namespace

KVAUEditor::KVAUEditor(AudioEffect* effect)
    : KVAUEditorBase(effect, kEditIndices, kBackgroundBitmap, kNoSetupBitmap) {
    // Views show the window in the host's X11 windows.
    VSTGUI::installX11WindowLayer();
}

KVAUEditor::~KVAUEditor() {
    idleTimer.stopTimerAndWait();
    close();
}

void KVAUEditor::setParentView(KVAUView* view) { parentView = view; }

KVAUView* KVAUEditor::getParentView() { return parentView; }

void KVAUEditor::doIdle() {
    ++idlePasses;
    KVAUEditorBase::idle();
}

void KVAUEditor::editorIdleProc(void* user) {
    if (user != nullptr)
        static_cast<KVAUEditor*>(user)->doIdle();
}

bool KVAUEditor::open(void* parent) {
    const bool opened = KVAUEditorBase::open(parent);
    if (opened)
        idleTimer.startTimer(editorIdleProc, IdleMilliseconds, this);
    return opened;
}

void KVAUEditor::close() {
    if (idleTimer.running.load())
        idleTimer.stopTimer();
    KVAUEditorBase::close();
}

bool KVAUEditor::beginEdit(long index) {
    if (parentView != nullptr)
        parentView->startEditGesture(static_cast<int>(index));
    return KVAUEditorBase::beginEdit(index);
}

bool KVAUEditor::endEdit(long index) {
    if (parentView != nullptr)
        parentView->endEditGesture(static_cast<int>(index));
    return KVAUEditorBase::endEdit(index);
}

void KVAUEditor::setSize(int width, int height) {
    KVAUEditorBase::setSize(width, height);
    if (VSTGUI::CFrame* window = getFrame())
        AUNotificationCenter::PostFrameChanged(window);
}

void KVAUEditor::retain() { refCount.fetch_add(1); }

void KVAUEditor::release() {
    if (refCount.fetch_sub(1) == 1)
        delete this;
}
