/*
 * Runs a kit editor for its effect: it registers with the effect on construction and on
 * destruction withdraws only its own registration, drops its frame through forget on close or
 * destruction, and in idle handles events, one run-loop pump and drawing before telling
 * Responder_c whether the owner's window is on the screen. Keys and the wheel go to the frame, and
 * edit gestures go to the effect when it is an AudioEffectX.
 */
#include "platform/gui/AEffGUIEditor.h"

#include "base/Responder_c.h"
#include "base/RunLoop_c.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/vst2/AudioEffectX.h"

namespace VSTGUI {

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner) {
    if (effect)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {
    if (const void* owner = dialogOwner())
        Responder_c::windowHidden(owner);
    if (frame) {
        // The member is cleared before forget, so anything reached during the release finds no
        // frame.
        CFrame* f = frame;
        frame = nullptr;
        f->forget();
    }
    CVSTGUITimer::editorGone(this);
    if (effect && effect->getEditor() == this)
        effect->setEditor(nullptr);
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out)
        return false;
    *out = &rect;
    // The pointer is handed out even when the result is false; the zero rectangle from
    // construction gives false.
    return rect.right > rect.left && rect.bottom > rect.top;
}

bool AEffGUIEditor::open(void* systemWindow) { return AEffEditor::open(systemWindow); }

void AEffGUIEditor::close() {
    if (const void* owner = dialogOwner())
        Responder_c::windowHidden(owner);
    if (frame) {
        CFrame* f = frame;
        frame = nullptr;
        f->forget();
    }
    AEffEditor::close();
}

void AEffGUIEditor::idle() {
    CFrame* f = frame;
    if (f) {
        // Held across the events and the pump, since either may close the editor and release its
        // frame.
        f->remember();
        f->processEvents();
    }
    RunLoop_c::pump();
    if (f) {
        // An event or a timer may have closed the window meanwhile.
        if (f == frame)
            f->idle();
        f->forget();
    }
    // Drawn: what was told while no window was on the screen comes now,
    // over this window, if it is on the screen.
    if (const void* owner = dialogOwner()) {
        if (frame && frame->onScreen())
            Responder_c::windowShown(owner);
        else
            Responder_c::windowHidden(owner);
    }
}

void AEffGUIEditor::doIdleStuff() {
    if (frame)
        frame->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) { return frame && frame->handleKeyDown(key) != kKeyNotTaken; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& key) { return frame && frame->handleKeyUp(key) != kKeyNotTaken; }

bool AEffGUIEditor::onWheel(float distance) {
    return frame && frame->handleWheel(frame->getLastPointer(), kMouseWheelAxisY, distance, 0);
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode = mode;
    return true;
}

void AEffGUIEditor::setParameter(VstInt32, float) {}

bool AEffGUIEditor::beginEdit(long index) {
    // A plain AudioEffect fails the cast, and the gesture then returns false.
    auto* fx = dynamic_cast<AudioEffectX*>(effect);
    return fx && fx->beginEdit(VstInt32(index));
}

bool AEffGUIEditor::endEdit(long index) {
    auto* fx = dynamic_cast<AudioEffectX*>(effect);
    return fx && fx->endEdit(VstInt32(index));
}

} // namespace VSTGUI
