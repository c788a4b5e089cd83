// Fuzz target of the PNG bitmap reader: any bytes give a picture or a
// reason, never a crash, a hang or an overrun. Only our wrapper is
// instrumented; the system's decoder runs uninstrumented.
#include "platform/gui/cairo/PngBitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VSTGUI::CBitmap::Image_t image;
    std::string why;
    if (VSTGUI::decodePng(data, size, image, why)) {
        // A decoded picture holds exactly its pixels.
        if (image.pixels.size() != size_t(image.width) * size_t(image.height))
            __builtin_trap();
    }
    return 0;
}
