#include "platform/gui/cairo/KeepLoaded.h"

#include <cairo.h>
#include <dlfcn.h>

#include <mutex>

namespace VSTGUI {

bool keepLibraryOf(const void* symbol) {
    Dl_info info{};
    if (::dladdr(symbol, &info) == 0 || !info.dli_fname)
        return false;
    // Already loaded: RTLD_NOLOAD only marks it never to be unloaded. The
    // handle's reference is kept on purpose.
    return ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

void keepDrawingLibrariesLoaded() {
    static std::once_flag once;
    std::call_once(once, [] { keepLibraryOf(reinterpret_cast<const void*>(&cairo_create)); });
}

} // namespace VSTGUI
