// The sine device's view and its window.
#include "platform/au/tests/SineView.h"

#include "platform/au/AudioUnitCalls.h"
#include "platform/au/tests/SineDevice.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The window's background pixel, handed to the X server as the XCB_CW_BACK_PIXEL value when the
// window is made.
constexpr uint32_t kViewColour = 0x3366CC;

} // namespace

// The window the view shows, a child of the view parent, on its own
// connection to the X server.
class SineView::Surface {
public:
    // A parent of 0 means headless: the connection stays null, so resize and the destructor make
    // no X calls, yet width and height are kept for the frame notices.
    Surface(uintptr_t parent, uint32_t w, uint32_t h) : width(w), height(h) {
        if (parent == 0)
            return;
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        // xcb_connect hands back a connection object even when it fails, so it is still
        // disconnected to free it before the view goes on without a window.
        if (xcb_connection_has_error(c)) {
            AULog("QDV Sine: no X display for the view; it runs without a window.");
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        id = xcb_generate_id(c);
        const uint32_t values[] = {kViewColour};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, static_cast<xcb_window_t>(parent), 0, 0, uint16_t(w),
                          uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                          values);
        xcb_map_window(c, id);
        sync();
    }
    ~Surface() {
        if (c != nullptr) {
            // Flushed with sync so the destroy request reaches the server before the connection
            // closes.
            xcb_destroy_window(c, id);
            sync();
            xcb_disconnect(c);
        }
    }
    // An unchanged size returns early and posts nothing; otherwise the notice is posted even when
    // headless, so the view still takes the size through surfaceResized.
    void resize(uint32_t w, uint32_t h) {
        if (w == width && h == height)
            return;
        width = w;
        height = h;
        if (c != nullptr) {
            const uint32_t values[] = {w, h};
            xcb_configure_window(c, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            sync();
        }
        AUNotificationCenter::PostFrameChanged(this);
    }
    // A round trip: asking for the input focus and discarding the reply returns only after the
    // server has handled every earlier request.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    uint32_t width, height;
    xcb_connection_t* c = nullptr;
    xcb_window_t id = 0;
};

SineView::SineView() = default;

SineView::~SineView() {
    // The timer is stopped and waited for first, so idle never runs on a view being torn down;
    // then the listeners go, then the device's count, which is skipped once Closing has cleared
    // sine.
    idleTimer.stopTimerAndWait();
    if (unit != nullptr) {
        AudioUnitRemovePropertyListenerWithUserData(unit, kSineProperty_Closing, propertyChanged, this);
        AudioUnitRemovePropertyListenerWithUserData(unit, kSineProperty_ViewSize, propertyChanged, this);
    }
    if (sine != nullptr)
        --sine->viewsOpen;
    AUNotificationCenter::RemoveObserver(this);
}

uint32_t SineView::window() const { return surface ? surface->id : 0; }

void SineView::setAudioUnit(AudioUnit u) {
    unit = u;
    if (unit == nullptr)
        return;
    SineDevice* found = nullptr;
    UInt32 size = sizeof found;
    // The device answers with its own address in a pointer-sized value; a failure or a null answer
    // leaves the view without a device and without listeners.
    if (AudioUnitGetProperty(unit, kSineProperty_Self, kAudioUnitScope_Global, 0, &found, &size) != noErr ||
        found == nullptr)
        return;
    sine = found;
    ++sine->viewsOpen;
    AudioUnitAddPropertyListener(unit, kSineProperty_Closing, propertyChanged, this);
    AudioUnitAddPropertyListener(unit, kSineProperty_ViewSize, propertyChanged, this);
}

bool SineView::createUI() {
    if (sine == nullptr)
        return false;
    const SineViewSize size = sine->ViewSize();
    setFrame({0, 0, double(size.width), double(size.height)});
    surface = std::make_unique<Surface>(nativeParent(), size.width, size.height);
    AUNotificationCenter::AddFrameObserver(this, surface.get(), surfaceResized);
    idleTimer.startTimer(idle, kIdleMs, this);
    return true;
}

void SineView::propertyChanged(void* user, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    auto* view = static_cast<SineView*>(user);
    if (id == kSineProperty_Closing) {
        view->sine = nullptr;
    } else if (id == kSineProperty_ViewSize && view->sine != nullptr && view->surface) {
        const SineViewSize size = view->sine->ViewSize();
        // Resizing posts the frame notice and surfaceResized then sets the frame: a size set to
        // 640 by 480 gives both the window and the view 640 by 480.
        view->surface->resize(size.width, size.height);
    }
}

void SineView::surfaceResized(void* observer, void* object) {
    auto* view = static_cast<SineView*>(observer);
    const auto* surface = static_cast<const Surface*>(object);
    view->setFrameSize({double(surface->width), double(surface->height)});
}

void SineView::idle(void* user) {
    auto* view = static_cast<SineView*>(user);
    if (view->sine != nullptr)
        ++view->sine->viewIdles;
}

AUText* QDVSineViewFactory::description() { return AUText::Create("QDV Sine Test View"); }

AUView* QDVSineViewFactory::uiViewForAudioUnit(AudioUnit unit, AUSize) {
    // The view is returned even when createUI fails, as a view without a device or a window.
    auto* view = new SineView;
    view->setAudioUnit(unit);
    view->createUI();
    return view;
}
