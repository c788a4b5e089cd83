// Views, the notification centre, the log and the host's factory loader.
#include "platform/au/AUCocoaView.h"

#include "platform/au/AUBundle.h"
#include "platform/au/AUHostServices.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

// The host's view parent is read once here, so a later change on the host's side does not move an
// existing view.
AUView::AUView() : parent(AUViewParent()) {}

AUView::~AUView() = default;

// The count starts at 1, the creator's hold.
void AUView::retain() { holders.fetch_add(1, std::memory_order_relaxed); }

void AUView::release() {
    // fetch_sub returns the value before the decrement, so 1 means this call dropped the last
    // hold.
    if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

AURect AUView::frame() const { return rect; }

void AUView::setFrame(const AURect& r) {
    // The coordinates are compared exactly, and the rect is stored either way. The observer and
    // the notice fire only on a real change.
    const bool changed = r.x != rect.x || r.y != rect.y || r.width != rect.width || r.height != rect.height;
    rect = r;
    if (!changed)
        return;
    // The host's observer is told before the notice is posted to the centre.
    if (observer)
        observer(observerUser, this);
    AUNotificationCenter::PostFrameChanged(this);
}

void AUView::setFrameSize(const AUSize& size) { setFrame({rect.x, rect.y, size.width, size.height}); }

uintptr_t AUView::nativeParent() const { return parent; }

void AUView::setFrameObserver(FrameObserver_t proc, void* user) {
    observer = proc;
    // The user pointer is cleared along with a null proc, so no stale pointer is kept.
    observerUser = proc ? user : nullptr;
}

uintptr_t AUViewParent() {
    const auto parent = reinterpret_cast<QDVAUHostViewParent_t>(AUFindHostService(kQDVAUHostViewParentName));
    // The host is asked on each call, and 0 means no parent or no such service.
    return parent ? parent() : 0;
}

namespace AUNotificationCenter {

namespace {

struct Registration {
    void* observer;
    void* object;
    FrameChanged_t proc;
};

std::mutex& centreLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}

} // namespace

// Duplicates are not merged, so a registration added twice is called twice for each notice.
void AddFrameObserver(void* observer, void* object, FrameChanged_t proc) {
    if (proc == nullptr)
        return;
    std::lock_guard<std::mutex> guard(centreLock());
    registrations().push_back({observer, object, proc});
}

void RemoveObserver(void* observer) {
    std::lock_guard<std::mutex> guard(centreLock());
    auto& list = registrations();
    // Removes the observer's registrations for every object at once.
    std::erase_if(list, [&](const Registration& r) { return r.observer == observer; });
}

void PostFrameChanged(void* object) {
    // The matching registrations are copied under the lock and called without it, so a proc can
    // add or remove registrations without deadlock.
    std::vector<Registration> called;
    {
        std::lock_guard<std::mutex> guard(centreLock());
        for (const Registration& r : registrations())
            if (r.object == object)
                called.push_back(r);
    }
    for (const Registration& r : called) {
        // An observer removed by an earlier call of this notice is not called.
        bool stillThere = false;
        {
            // Matched by observer, object and proc together, so a registration removed and then
            // added again with the same three values is still called.
            std::lock_guard<std::mutex> guard(centreLock());
            for (const Registration& now : registrations())
                stillThere = stillThere || (now.observer == r.observer && now.object == r.object && now.proc == r.proc);
        }
        if (stillThere)
            r.proc(r.observer, object);
    }
}

} // namespace AUNotificationCenter

void AULog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Messages longer than 1023 characters are cut short.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
}

AUCocoaUIBase* AULoadViewFactory(const std::string& bundleFolder, const std::string& className, void** handle,
                                 std::string* error) {
    auto fail = [&](const std::string& why) -> AUCocoaUIBase* {
        if (error)
            *error = why;
        return nullptr;
    };
    // Cleared first, so every failure path leaves the handle null.
    if (handle)
        *handle = nullptr;
    if (className.empty())
        return fail("the view's class has no name");
    AUBundle bundle;
    std::string why;
    if (!AUBundle::AtFolder(bundleFolder, bundle, &why))
        return fail(why);
    AURef<AUURL> library(bundle.CopyExecutableURL());
    const std::string path(library->path());
    // RTLD_NOW resolves all symbols at load time, so unresolved ones fail here. RTLD_LOCAL keeps
    // the library's symbols out of the global scope.
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* e = ::dlerror();
        return fail(e ? e : "the bundle's library does not load");
    }
    // The symbol is the class name itself, matching the assembler name that AUExportViewFactory
    // gives its maker.
    const auto make = reinterpret_cast<AUCocoaUIFactoryMaker_t>(::dlsym(lib, className.c_str()));
    if (make == nullptr) {
        ::dlclose(lib);
        return fail("the bundle's library has no view class \"" + className + "\"");
    }
    AUCocoaUIBase* factory = make();
    if (factory == nullptr) {
        ::dlclose(lib);
        return fail("the view class \"" + className + "\" made no factory");
    }
    if (handle)
        *handle = lib;
    return factory;
}
