#pragma once
// The sine device's view, made by the factory class QDVSineViewFactory (its
// class name is the symbol the host looks up):
// finds the device through its kSineProperty_Self property, shows a plain
// coloured window of the device's view size in the view parent (none when
// headless), idles every 50 ms on the run loop while open, follows changes
// of the view size (its window resizes and posts a frame-size notice, on
// which the view takes the window's size) and lets go of the device when
// the device announces that it closes.

#include "base/Timer_c.h"
#include "platform/au/AUCocoaView.h"

#include <memory>

class SineDevice;

class SineView : public AUView {
public:
    static constexpr int kIdleMs = 50;

    SineView();
    // Finds the device and listens to it; a unit that is not a sine device
    // leaves the view without one.
    void setAudioUnit(AudioUnit unit);
    // Shows the window; false when there is no device.
    bool createUI();

    SineDevice* device() const { return sine; }
    // The X window shown (0 when headless).
    uint32_t window() const;

protected:
    ~SineView() override;

private:
    class Surface;
    static void propertyChanged(void* user, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                AudioUnitElement element);
    static void surfaceResized(void* observer, void* object);
    static void idle(void* user);

    AudioUnit unit = nullptr;
    SineDevice* sine = nullptr;
    std::unique_ptr<Surface> surface;
    Timer_c idleTimer;
};

class QDVSineViewFactory : public AUCocoaUIBase {
public:
    uint32_t interfaceVersion() override { return 0; }
    AUText* description() override;
    AUView* uiViewForAudioUnit(AudioUnit unit, AUSize preferredSize) override;
};
