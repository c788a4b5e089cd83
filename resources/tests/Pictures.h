/*
 * readPng lets cairo decode a PNG file, then unpacks each 32-bit pixel into a Pixel and divides
 * out the premultiplied alpha. A file cairo cannot decode leaves the Image at width 0, which is
 * what loaded() reports. picturesDiffer reads a loaded Image as pictures stacked top to bottom,
 * each pictureHeight rows high, and reaches pixels through at(), so both pictures it is given must
 * lie inside the image.
 */
#pragma once
// Reading the generated PNG files back for the tests: pixels as straight
// (not premultiplied) colour and alpha, and the pictures of a film strip.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace restest {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;

    bool loaded() const { return width > 0; }
    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Image readPng(const std::string& file) {
    Image image;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        image.width = cairo_image_surface_get_width(surface);
        image.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Surfaces in any other format carry no alpha, and their pixels are read as opaque, alpha
        // 255.
        const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
        image.pixels.resize(static_cast<size_t>(image.width) * image.height);
        Pixel* out = image.pixels.data();
        for (int y = 0; y < image.height; ++y) {
            // Rows lie stride bytes apart, which may be more than four times the width, so each
            // row starts from its own offset.
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < image.width; ++x) {
                const uint32_t v = row[x];
                const uint32_t a = alpha ? v >> 24 : 255;
                // Rounds to the nearest value: alpha 128 and stored 64 give (64*255+64)/128 = 128.
                // Fully transparent pixels get colour 0 instead of a division by zero.
                auto straight = [a](uint32_t c) { return static_cast<uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a); };
                *out++ = {straight((v >> 16) & 0xff), straight((v >> 8) & 0xff), straight(v & 0xff),
                          static_cast<uint8_t>(a)};
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

// Whether two pictures of one bitmap (each pictureHeight high) differ.
inline bool picturesDiffer(const Image& image, int pictureHeight, int first, int second) {
    // Picture n covers rows n*pictureHeight up to (n+1)*pictureHeight-1; the scan stops at the
    // first pixel that differs.
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!(image.at(x, first * pictureHeight + y) == image.at(x, second * pictureHeight + y)))
                return true;
    return false;
}

} // namespace restest
