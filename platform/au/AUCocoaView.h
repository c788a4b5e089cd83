#pragma once
// A unit's view as a host gets it. The unit's CocoaUI property names a
// bundle and a factory class; the factory is found as an exported symbol of
// that name in the bundle's library (AUExportViewFactory below) and makes
// views for a unit:
//
//   interfaceVersion()                  the view protocol's version
//   description()                       a new text naming the view
//   uiViewForAudioUnit(unit, size)      a new view (count 1, the host releases it)
//
// A view (AUView) is a rectangle in the host's window. It is shown in the
// view parent the host named when the view was made: an X11 window, or
// none (a headless view that still runs, draws nowhere and may be resized).
// A change of a view's frame is told to the host's frame observer and
// posted as a frame-size notice of the view.
//
// The default notification centre carries frame-size notices of any object
// between the objects of one unit library (a view and the window it hosts).
// Everything here runs on the user-interface thread.

#include "platform/au/AUTypes.h"
#include "platform/au/AUValues.h"

#include <atomic>
#include <cstdint>
#include <string>

struct AUSize {
    double width = 0;
    double height = 0;
};

struct AURect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class AUView {
public:
    // Takes the host's view parent of this moment (AUViewParent()).
    AUView();
    AUView(const AUView&) = delete;
    AUView& operator=(const AUView&) = delete;

    virtual void retain();
    // The last release deletes the view.
    virtual void release();

    virtual AURect frame() const;
    // Takes the frame; a change is told to the frame observer and posted.
    virtual void setFrame(const AURect& rect);
    // Keeps the origin.
    virtual void setFrameSize(const AUSize& size);
    // The X11 window the view shows in; 0 when headless.
    virtual uintptr_t nativeParent() const;

    // The host's observer of this view's frame (one; null proc: none).
    using FrameObserver_t = void (*)(void* user, AUView* view);
    virtual void setFrameObserver(FrameObserver_t proc, void* user);

protected:
    virtual ~AUView();

private:
    std::atomic<int32_t> holders{1};
    AURect rect;
    uintptr_t parent = 0;
    FrameObserver_t observer = nullptr;
    void* observerUser = nullptr;
};

// The view protocol of a factory.
class AUCocoaUIBase {
public:
    virtual uint32_t interfaceVersion() = 0;
    virtual AUText* description() = 0;
    // The preferred size is a wish; the view takes its own.
    virtual AUView* uiViewForAudioUnit(AudioUnit unit, AUSize preferredSize) = 0;
    // Ends the factory (the host calls it when done).
    virtual void release() { delete this; }

protected:
    virtual ~AUCocoaUIBase() = default;
};

// What the exported factory symbol is: a function making a new factory.
using AUCocoaUIFactoryMaker_t = AUCocoaUIBase* (*)();

// Exports ClassName's factory from a unit library under the symbol
// "ClassName" (the class needs a constructor without arguments).
#define AUExportViewFactory(ClassName)                                                              \
    extern "C" __attribute__((visibility("default"))) AUCocoaUIBase* ClassName##_Make() __asm__(#ClassName); \
    AUCocoaUIBase* ClassName##_Make() { return new ClassName(); }

// The view parent new views get now, from the host (AUHostServices.h);
// 0 when the host names none.
uintptr_t AUViewParent();

// The default notification centre: frame-size notices of objects.
namespace AUNotificationCenter {
using FrameChanged_t = void (*)(void* observer, void* object);
// proc(observer, object) is called for each notice of object.
void AddFrameObserver(void* observer, void* object, FrameChanged_t proc);
// Removes every registration of the observer.
void RemoveObserver(void* observer);
// Calls the observers of object (registrations made during the call wait
// for the next notice).
void PostFrameChanged(void* object);
} // namespace AUNotificationCenter

// A message for the developer's log (standard error), one line.
void AULog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The host's side: the factory class of a unit's CocoaUI property, from the
// library its bundle names. handle gets the library (dlopen, kept loaded by
// the caller until its views are gone). Null with the reason.
AUCocoaUIBase* AULoadViewFactory(const std::string& bundleFolder, const std::string& className, void** handle,
                                 std::string* error);
