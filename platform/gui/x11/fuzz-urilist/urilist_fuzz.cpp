// Dropped URI lists as another program may send them: every path read is
// absolute and holds no zero byte, and written back as a URI it reads as
// the same path.
#include "platform/gui/x11/UriList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : VSTGUI::filePathsOfUriList(list)) {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
            __builtin_trap();
        std::string again;
        if (!VSTGUI::filePathOfUri(VSTGUI::fileUriOfPath(path), again) || again != path)
            __builtin_trap();
    }
    return 0;
}
