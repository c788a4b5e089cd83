#pragma once
// The Cocoa view of the drum machine's unit, and its factory (the class the
// unit's CocoaUI property names). The view is a rectangle of the host's
// window that opens the unit's editor into it, takes the editor window's
// size and follows it when the editor resizes.
//
// Threads: the user-interface thread.

#include "platform/au/AUCocoaView.h"

class KVAUView;

class KVAUCocoaView_QDV : public AUView {
public:
    // The companion made (init).
    KVAUCocoaView_QDV();
    // The unit to show (setAudioUnit:).
    void setAudioUnit(AudioUnit unit);
    // Opens the unit's editor into the view; false (an empty view) when there
    // is no editor or it has no size or no window.
    bool createUI();
    // The editor's native view changed its size (subviewDidResize:).
    void subviewDidResize(void* object);

    KVAUView* companion() const { return auView; }

protected:
    // dealloc: the companion closes and lets go of the editor.
    ~KVAUCocoaView_QDV() override;

private:
    static void frameChanged(void* observer, void* object);

    KVAUView* auView = nullptr;
};

class KVAUCocoaViewFactory_QDV : public AUCocoaUIBase {
public:
    uint32_t interfaceVersion() override { return 0; }
    AUText* description() override;
    // A new view for the unit (the host releases it); the preferred size is
    // not used, and the view comes back even when it cannot show the editor.
    AUView* uiViewForAudioUnit(AudioUnit unit, AUSize preferredSize) override;
};
