// The platform services as a unit library meets them in a host: the host's
// identity from the symbols the host program exports, the unit's own
// bundle found by its identifier among the loaded libraries, the view
// factory found by its class name, a headless view idled by the unit's run
// loop, and the frame-size notice that reaches the host.
#include "platform/au/AUBundle.h"
#include "platform/au/AUCocoaView.h"
#include "platform/au/AUHostServices.h"
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/tests/AUTestUnit.h"
#include "platform/au/tests/SineView.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// What this test program tells units about itself.
const char* gIdentifier = nullptr;
// Both values stay null except inside the test that sets them, so every other test runs as a host
// that exports no identity.
const char* gVersion = nullptr;

} // namespace

// These exports are what AUBundle::Main reads as the host's identity. Each call returns whatever
// the globals hold at that moment, so a test can change the answers between lookups.
QDV_AU_HOST_SERVICE const char* QDVAUHostBundleIdentifier() { return gIdentifier; }
QDV_AU_HOST_SERVICE const char* QDVAUHostBundleShortVersion() { return gVersion; }

namespace {

// A good text fills every field. Each bad text must be refused with its exact message, and it must
// leave the target it was parsed into untouched.
TEST(AUBundle, InfoFilesAreReadStrictly) {
    // A line starting with '#' is skipped. A value may itself contain ": ", as the name here does.
    const std::string good =
        "# a unit\nidentifier: org.example.u\nshort-version: 2.1\nexecutable: U.so\nentry: UEntry\n"
        "type: aumu\nsubtype: Abcd\nmanufacturer: Exmp\nname: Example: U\n";
    AUBundleInfo info;
    std::string error;
    ASSERT_TRUE(AUParseBundleInfo(good, info, &error)) << error;
    EXPECT_EQ(info.identifier, "org.example.u");
    EXPECT_EQ(info.shortVersion, "2.1");
    EXPECT_EQ(info.entry, "UEntry");
    EXPECT_EQ(info.description.componentSubType, fourCharCode("Abcd"));
    const std::string required = "identifier: i\nexecutable: U.so\nentry: E\ntype: aumu\nsubtype: Abcd\nmanufacturer: Exmp\n";
    // Line faults are reported even when required keys are also missing, as the short texts show.
    // Only a text with no faulty line gets the line-free "no ..." message. The "\x01" is closed
    // off before "b" because "\x01b" would be read as the single hex escape 0x1b.
    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {required + "colour: red\n", "line 7: unknown key \"colour\""},
        {required + "identifier: j\n", "line 7: \"identifier\" given twice"},
        {"identifier: i\nexecutable: ../U.so\n", "line 2: \"executable\" must be a plain name"},
        {"type: aumux\n", "line 1: \"type\" takes four characters"},
        {"\nname\n", "line 2: no \"key: value\""},
        {"name:   \n", "line 1: \"name\" has no value"},
        {std::string("name: a\x01" "b\n"), "line 1: a control character"},
        {"identifier: i\n", "no \"executable\""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        // Each bad parse goes into a copy of the good result. The identifier surviving the refusal
        // shows that a failed parse writes nothing.
        AUBundleInfo kept = info;
        EXPECT_FALSE(AUParseBundleInfo(b.text, kept, &error));
        EXPECT_EQ(error, b.error);
        EXPECT_EQ(kept.identifier, "org.example.u");
    }
}

TEST(AUBundle, TheHostsIdentityIsWhatItExports) {
    // With both exports null, Main has no identifier or version, but it still has a folder.
    gIdentifier = nullptr;
    gVersion = nullptr;
    AUBundle main = AUBundle::Main();
    EXPECT_EQ(main.Identifier(), nullptr);
    EXPECT_EQ(main.ShortVersion(), nullptr);
    EXPECT_FALSE(main.Folder().empty());
    gIdentifier = "com.example.host";
    gVersion = "7.0.1";
    // Main is asked again, so the new exports are read.
    main = AUBundle::Main();
    ASSERT_NE(main.Identifier(), nullptr);
    EXPECT_EQ(*main.Identifier(), "com.example.host");
    EXPECT_EQ(*main.ShortVersion(), "7.0.1");
    // A unit made now sees it.
    {
        // A unit made after the exports change sees the new identifier and version through its
        // device.
        autest::SineUnit u;
        EXPECT_EQ(u.device().HostIdentifier(), "com.example.host");
        EXPECT_EQ(u.device().HostVersion(), "7.0.1");
    }
    // With the version export null, the unit reports an empty version string while its identifier
    // stays as before.
    gVersion = nullptr;
    autest::SineUnit u;
    EXPECT_EQ(u.device().HostIdentifier(), "com.example.host");
    EXPECT_EQ(u.device().HostVersion(), "");
    // This reset keeps later tests running as a host with no identity.
    gIdentifier = nullptr;
}

// The sine device's library loaded as a host loads it, and one unit of it.
class LoadedSine {
public:
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols out
    // of the global namespace. On failure the constructor reports through EXPECT and returns,
    // leaving entry, pump and unit null.
    LoadedSine() {
        library = ::dlopen(QDV_AU_SINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << ::dlerror();
        if (!library)
            return;
        // The entry and the run-loop pump are found by name. If the library does not export the
        // pump, it stays null, and the headless test checks for that.
        entry = reinterpret_cast<ComponentEntryProc>(::dlsym(library, "QDVSineEntry"));
        pump = reinterpret_cast<QDVAUPumpRunLoop_t>(::dlsym(library, kQDVAUPumpRunLoopName));
        EXPECT_EQ(AudioComponentInstanceOpen(entry, autest::sineDescription(), &unit), noErr);
    }
    ~LoadedSine() {
        // The unit is freed before dlclose, because its code lives in the library.
        AudioComponentInstanceFree(unit);
        if (library)
            ::dlclose(library);
    }
    // The report property hands back an AUText that the AURef releases. When no text comes back,
    // the report is an empty string.
    std::string report() {
        AUText* text = nullptr;
        UInt32 size = sizeof text;
        EXPECT_EQ(AudioUnitGetProperty(unit, kSineProperty_Report, kAudioUnitScope_Global, 0, &text, &size), noErr);
        AURef<AUText> held(text);
        return held ? std::string(held->text()) : std::string();
    }
    void* library = nullptr;
    ComponentEntryProc entry = nullptr;
    QDVAUPumpRunLoop_t pump = nullptr;
    AudioUnit unit = nullptr;
};

TEST(AUBundle, AUnitFindsItsOwnBundleByIdentifier) {
    AUBundle found;
    // Bundles are found only among loaded libraries, so the lookup fails until LoadedSine opens
    // the library.
    EXPECT_FALSE(AUBundle::WithIdentifier(kSineBundleIdentifier, found)) << "not loaded yet";
    LoadedSine sine;
    ASSERT_TRUE(AUBundle::WithIdentifier(kSineBundleIdentifier, found));
    const std::string library = QDV_AU_SINE_LIBRARY;
    // The folder is the library path up to its last '/'. For example, "/a/b/libsine.so" gives
    // "/a/b".
    EXPECT_EQ(found.Folder(), library.substr(0, library.rfind('/')));
    EXPECT_EQ(*found.ShortVersion(), "1.0.2");
    EXPECT_EQ(found.Info().entry, "QDVSineEntry");
    // The resource path is the folder, "/", the name, "." and the extension. A missing file gives
    // null, and so does a name that climbs out with "../".
    AURef<AUURL> icon(found.CopyResourceURL("Icon", "icns"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->path(), found.Folder() + "/Icon.icns");
    EXPECT_FALSE(AURef<AUURL>(found.CopyResourceURL("Missing", "icns")));
    EXPECT_FALSE(AURef<AUURL>(found.CopyResourceURL("../Icon", "icns")));
    EXPECT_FALSE(AUBundle::WithIdentifier("org.qdv.test.nothing", found));
    // The unit's icon property answers the same resource.
    AUURL* location = nullptr;
    // The unit's icon property must point at the same file the bundle lookup found.
    UInt32 size = sizeof location;
    ASSERT_EQ(AudioUnitGetProperty(sine.unit, kAudioUnitProperty_IconLocation, kAudioUnitScope_Global, 0, &location, &size),
              noErr);
    AURef<AUURL> held(location);
    EXPECT_EQ(held->path(), icon->path());
}

// Counts frame-observer calls and keeps the frame from the latest one.
struct FrameSeen {
    int calls = 0;
    AURect frame;
};

// The user pointer is the FrameSeen passed to setFrameObserver.
void frameObserver(void* user, AUView* view) {
    auto* seen = static_cast<FrameSeen*>(user);
    ++seen->calls;
    seen->frame = view->frame();
}

// Reads the bundle location and view class from the unit's CocoaUI property and loads the factory.
// It then makes one view and releases the factory, so the view outlives its factory. *library
// receives the handle of the loaded view library, which the caller closes only after the view is
// released.
AUView* openView(LoadedSine& sine, void** library) {
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    EXPECT_EQ(AudioUnitGetProperty(sine.unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size), noErr);
    AURef<AUURL> bundle(info.mCocoaAUViewBundleLocation);
    AURef<AUText> className(info.mCocoaAUViewClass[0]);
    EXPECT_EQ(className->text(), kSineViewFactoryClass);
    std::string error;
    AUCocoaUIBase* factory =
        AULoadViewFactory(std::string(bundle->path()), std::string(className->text()), library, &error);
    EXPECT_NE(factory, nullptr) << error;
    if (!factory)
        return nullptr;
    EXPECT_EQ(factory->interfaceVersion(), 0u);
    AURef<AUText> description(factory->description());
    EXPECT_EQ(description->text(), "QDV Sine Test View");
    AUView* view = factory->uiViewForAudioUnit(sine.unit, {100, 100});
    factory->release();
    return view;
}

TEST(AUBundle, AHeadlessViewIdlesOnTheUnitsRunLoopAndTellsItsSize) {
    LoadedSine sine;
    ASSERT_NE(sine.pump, nullptr);
    void* library = nullptr;
    AUView* view = openView(sine, &library);
    ASSERT_NE(view, nullptr);
    // A parent of 0 means the view sits in no window; the view is headless.
    EXPECT_EQ(view->nativeParent(), 0u);
    EXPECT_EQ(view->frame().width, kSineDefaultViewWidth);
    EXPECT_EQ(view->frame().height, kSineDefaultViewHeight);
    EXPECT_NE(sine.report().find("views-open=1\n"), std::string::npos);
    // A started timer fires at the next pump, then once every 50 ms.
    int64_t next = -2;
    // next starts at -2 so the test can see the pump write it. The first pump fires the one view
    // timer (return 1) and reports about 50 ms until the next firing.
    EXPECT_EQ(sine.pump(&next), 1);
    EXPECT_NEAR(next, SineView::kIdleMs, 1);
    EXPECT_NE(sine.report().find("view-idles=1\n"), std::string::npos);

    FrameSeen seen;
    view->setFrameObserver(frameObserver, &seen);
    const SineViewSize bigger{400, 300};
    // Changing the unit's view size reaches the view's frame observer exactly once, before the set
    // call returns.
    ASSERT_EQ(AudioUnitSetProperty(sine.unit, kSineProperty_ViewSize, kAudioUnitScope_Global, 0, &bigger, sizeof bigger),
              noErr);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.frame.width, 400);
    EXPECT_EQ(seen.frame.height, 300);
    // Releasing the view closes it in the unit's report and stops its timer. After that, the pump
    // fires nothing and reports -1, meaning no timer is pending.
    view->release();
    EXPECT_NE(sine.report().find("views-open=0\n"), std::string::npos);
    EXPECT_EQ(sine.pump(&next), 0);
    EXPECT_EQ(next, -1) << "the view's timer stopped with it";
    // The view library is closed last, after the view that runs its code is gone.
    if (library)
        ::dlclose(library);
}

TEST(AUBundle, AViewOutlivesItsUnitSafely) {
    LoadedSine sine;
    void* library = nullptr;
    AUView* view = openView(sine, &library);
    ASSERT_NE(view, nullptr);
    // The unit closes first: its closing notice makes the view let go.
    EXPECT_EQ(AudioComponentInstanceClose(sine.unit), noErr);
    // The unit is closed while the view still exists. The pump's result is not checked; it only
    // gives pending work a turn with the unit gone.
    int64_t next = 0;
    sine.pump(&next);
    view->release();
    // Once the view is released after its unit, no timer is left to fire.
    EXPECT_EQ(sine.pump(&next), 0);
    if (library)
        ::dlclose(library);
}

// Observers are registered per object. b watches both objects, and RemoveObserver(&b) takes it off
// both, so the post to objectB counts nothing. a is removed at the end so that the center keeps no
// pointer to this test's stack.
TEST(AUBundle, ANotificationReachesEachObserverOfItsObject) {
    int a = 0, b = 0;
    int objectA = 0, objectB = 0;
    auto count = [](void* observer, void*) { ++*static_cast<int*>(observer); };
    AUNotificationCenter::AddFrameObserver(&a, &objectA, count);
    AUNotificationCenter::AddFrameObserver(&b, &objectA, count);
    AUNotificationCenter::AddFrameObserver(&b, &objectB, count);
    AUNotificationCenter::PostFrameChanged(&objectA);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    AUNotificationCenter::RemoveObserver(&b);
    AUNotificationCenter::PostFrameChanged(&objectA);
    AUNotificationCenter::PostFrameChanged(&objectB);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    AUNotificationCenter::RemoveObserver(&a);
}

} // namespace
