// qdv-picture-compare SEEN.png REFERENCE.png [DIFF.png]: holds a picture
// against a reference as the editor's page tests do (at most 0.5% of the
// pixels off by more than 8 levels in a channel, none by more than 64) and
// tells the counts; with DIFF.png it writes the difference picture when
// they do not match. Exit 0 when they match, 1 when they do not, 2 when a
// picture cannot be read or the difference picture cannot be written.
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "tests/support/PictureCompare.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: qdv-picture-compare SEEN.png REFERENCE.png [DIFF.png]\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        std::fputs("  exit 0: within 0.5% of the pixels off by more than 8 levels and none by more than 64;\n"
                   "  1: they differ (DIFF.png then shows where); 2: a picture could not be read or written\n",
                   stdout);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    VSTGUI::CBitmap::Image_t seen, reference;
    std::string why;
    for (auto [path, image] : {std::pair{argv[1], &seen}, std::pair{argv[2], &reference}})
        if (!VSTGUI::loadPngFile(path, *image, why)) {
            std::fprintf(stderr, "qdv-picture-compare: %s: %s\n", path, why.c_str());
            return 2;
        }
    qdvtest::PictureDifference d = qdvtest::comparePictures(seen.pixels.data(), seen.width, seen.height,
                                                            reference.pixels.data(), reference.width,
                                                            reference.height);
    std::printf("%s: %s\n", d.matches() ? "match" : "differ", d.describe().c_str());
    if (d.matches())
        return 0;
    if (argc == 4 && d.sameSize) {
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(d.marks.data()), CAIRO_FORMAT_RGB24, d.width, d.height, d.width * 4);
        const bool written = VSTGUI::writeSurfacePng(surface, argv[3], why);
        cairo_surface_destroy(surface);
        if (!written) {
            std::fprintf(stderr, "qdv-picture-compare: %s: %s\n", argv[3], why.c_str());
            return 2;
        }
    }
    return 1;
}
