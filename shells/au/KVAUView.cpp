// The view side's reach into the unit: its object, its editor and its
// closing notice.
#include "shells/au/KVAUView.h"

#include "platform/au/AudioUnitCalls.h"
#include "shells/au/KVAUEditor.h"
#include "shells/au/KVAUSynth.h"

KVAUView::KVAUView() = default;

// Removes the same listener, with this view as its user data, that setupListeners added, so no
// closing notice reaches a view that is gone.
KVAUView::~KVAUView() {
    if (audioUnit != nullptr)
        AudioUnitRemovePropertyListenerWithUserData(audioUnit, kKVAUProperty_PlugClosing, KVAUViewPropertyListenerProc,
                                                    this);
    if (plug != nullptr) {
        // Another view may show the editor now: only its parent view closes it.
        if (editor != nullptr && editor->getParentView() == this)
            plug->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        plug = nullptr;
    }
    // Gives back the editor reference only after the editor has been closed.
    releaseEditor();
}

int KVAUView::startEditGesture(int) { return 0; }

int KVAUView::endEditGesture(int) { return 0; }

void KVAUView::releaseEditor() {
    // The field is cleared before the reference is given back, so the view never keeps a pointer
    // to an editor it has let go of.
    KVAUEditor* held = editor;
    editor = nullptr;
    if (held == nullptr)
        return;
    // Only the parent view detaches itself, so a view that took the editor later stays its parent.
    if (held->getParentView() == this)
        held->setParentView(nullptr);
    held->release();
}

void KVAUView::handlePropertyChange(AudioUnit, AudioUnitPropertyID property, AudioUnitScope, AudioUnitElement) {
    if (property != kKVAUProperty_PlugClosing)
        return;
    // The unit is going: neither it nor its editor is touched again.
    plug = nullptr;
    audioUnit = nullptr;
    releaseEditor();
}

void KVAUView::setAudioUnit(AudioUnit unit) {
    // The unit is stored before the lookup, so getAudioUnit reports it even when the lookup fails.
    audioUnit = unit;
    if (unit == nullptr)
        return;
    KVAUSynth* found = nullptr;
    UInt32 size = sizeof found;
    // The answer must be exactly one pointer; an answer of another size, or a null one, counts as
    // not ours.
    if (AudioUnitGetProperty(unit, kKVAUProperty_Plug, kAudioUnitScope_Global, 0, &found, &size) != noErr ||
        size != sizeof found || found == nullptr)
        return;
    plug = found;
    // Lets go of any editor taken from an earlier unit before taking this one's.
    releaseEditor();
    if (KVAUEditor* shown = plug->GetAUEditor()) {
        editor = shown;
        // Holds one counted reference until releaseEditor gives it back.
        editor->retain();
        editor->setParentView(this);
    }
    setupListeners();
}

AudioUnit KVAUView::getAudioUnit() { return audioUnit; }

KVAUSynth* KVAUView::getPlug() { return plug; }

KVAUEditor* KVAUView::getEditor() { return editor; }

void KVAUView::setupListeners() {
    if (audioUnit != nullptr)
        AudioUnitAddPropertyListener(audioUnit, kKVAUProperty_PlugClosing, KVAUViewPropertyListenerProc, this);
}

void KVAUView::KVAUViewPropertyListenerProc(void* user, AudioUnit unit, AudioUnitPropertyID property,
                                            AudioUnitScope scope, AudioUnitElement element) {
    // user is the view pointer given when the listener was added.
    if (user != nullptr)
        static_cast<KVAUView*>(user)->handlePropertyChange(unit, property, scope, element);
}
