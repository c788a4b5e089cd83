// The unit's Cocoa view and its factory.
#include "shells/au/KVAUCocoaView_QDV.h"

#include "platform/gui/CFrame.h"
#include "shells/au/KVAUEditor.h"
#include "shells/au/KVAUView.h"

#include <cstdint>

namespace {

constexpr const char* kViewDescription = "Kelvara: QD V Editor";

AUSize sizeOf(const VSTGUI::CFrame& window) { return {double(window.getWidth()), double(window.getHeight())}; }

} // namespace

KVAUCocoaView_QDV::KVAUCocoaView_QDV() : auView(new KVAUView) {}

// Deleting the companion closes it and lets go of the editor it showed; removing the observer
// afterwards keeps frameChanged from reaching this view once it is gone.
KVAUCocoaView_QDV::~KVAUCocoaView_QDV() {
    delete auView;
    auView = nullptr;
    AUNotificationCenter::RemoveObserver(this);
}

void KVAUCocoaView_QDV::setAudioUnit(AudioUnit unit) {
    if (auView != nullptr)
        auView->setAudioUnit(unit);
}

// The view first takes the size of the editor's rect, then opens the editor into the host's native
// parent. The window can come out at another size than the rect, so the view takes the window's
// size after opening and then follows it through the frame observer.
bool KVAUCocoaView_QDV::createUI() {
    KVAUEditor* editor = auView != nullptr ? auView->getEditor() : nullptr;
    if (editor == nullptr)
        return false;
    ERect* bounds = nullptr;
    if (!editor->getRect(&bounds) || bounds == nullptr) {
        AULog("Kelvara: Unable to retrieve editor boundaries.");
        return false;
    }
    setFrame({double(bounds->left), double(bounds->top), double(bounds->right), double(bounds->bottom)});
    editor->open(reinterpret_cast<void*>(nativeParent()));
    VSTGUI::CFrame* window = editor->getFrame();
    if (window == nullptr)
        return false;
    const AURect now = frame();
    const AUSize shown = sizeOf(*window);
    if (shown.width != now.width || shown.height != now.height)
        setFrameSize(shown);
    AUNotificationCenter::AddFrameObserver(this, window, frameChanged);
    return true;
}

void KVAUCocoaView_QDV::subviewDidResize(void* object) {
    setFrameSize(sizeOf(*static_cast<const VSTGUI::CFrame*>(object)));
}

// Static trampoline for the notification center: observer is the view registered in createUI, and
// object is the editor's frame whose size changed.
void KVAUCocoaView_QDV::frameChanged(void* observer, void* object) {
    static_cast<KVAUCocoaView_QDV*>(observer)->subviewDidResize(object);
}

AUText* KVAUCocoaViewFactory_QDV::description() { return AUText::Create(kViewDescription); }

// The createUI result is ignored, so a view that could not open the editor still goes back to the
// host, empty.
AUView* KVAUCocoaViewFactory_QDV::uiViewForAudioUnit(AudioUnit unit, AUSize) {
    auto* view = new KVAUCocoaView_QDV;
    view->setAudioUnit(unit);
    view->createUI();
    return view;
}
