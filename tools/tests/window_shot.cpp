// qdv-window-shot WINDOW OUT.png [X Y W H]: writes the pixels of an X window
// (its id in decimal or 0x hex), or of a rectangle of it, as read back from
// the server, to a PNG file; the window test scripts compare them with the
// editor's own pictures, or watch a part of a host's window change.
#include "platform/gui/cairo/HeadlessRender.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Takes an X window id and an optional X Y W H rectangle from the arguments, checks them, then
// asks the X server for the window's geometry and reads its pixels back as a Z pixmap. The rows
// are copied into a cairo RGB24 surface, written as PNG, and the size is printed. Exit 0 on
// success, 1 for bad arguments, an unknown window or unreadable pixels, 3 when the PNG cannot be
// written, 4 with no X display.
int main(int argc, char** argv) {
    constexpr const char* usage =
        "usage: qdv-window-shot WINDOW OUT.png [X Y W H]   (WINDOW: an X window id, decimal or 0x hex)\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3 && argc != 7) {
        std::fputs(usage, stderr);
        return 1;
    }
    // The rectangle, when given: whole numbers, the size at least 1.
    long part[4] = {0, 0, 0, 0};
    for (int i = 0; argc == 7 && i < 4; ++i) {
        char* stop = nullptr;
        part[i] = std::strtol(argv[3 + i], &stop, 10);
        // Rejects empty text, trailing characters (for example "12px"), negatives and values above
        // 0x7FFF, since they are later cast to int16_t and uint16_t for the request.
        if (!*argv[3 + i] || *stop || part[i] < 0 || part[i] > 0x7FFF || (i >= 2 && part[i] < 1)) {
            std::fprintf(stderr, "qdv-window-shot: %s is no place or size\n", argv[3 + i]);
            return 1;
        }
    }
    char* end = nullptr;
    // Base 0 accepts decimal and 0x hex, and also reads a leading 0 as octal.
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    // Zero and anything wider than 32 bits cannot be an xcb_window_t.
    if (!*argv[1] || *end || id == 0 || id > 0xFFFFFFFFul) {
        std::fprintf(stderr, "qdv-window-shot: %s is no window id\n", argv[1]);
        return 1;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "qdv-window-shot: no X display\n");
        // xcb_connect hands back a connection object even on failure, and it still has to be
        // freed.
        xcb_disconnect(c);
        return 4;
    }
    const auto window = xcb_window_t(id);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g) {
        std::fprintf(stderr, "qdv-window-shot: %s is no window\n", argv[1]);
        xcb_disconnect(c);
        return 1;
    }
    int left = 0, top = 0, width = g->width, height = g->height;
    std::free(g);
    if (argc == 7) {
        // With a 100 x 50 window, X 90 and W 20 reach 110, so they are rejected.
        if (part[0] + part[2] > width || part[1] + part[3] > height) {
            std::fprintf(stderr, "qdv-window-shot: the rectangle reaches outside the window's %d x %d\n", width,
                         height);
            xcb_disconnect(c);
            return 1;
        }
        left = int(part[0]);
        top = int(part[1]);
        width = int(part[2]);
        height = int(part[3]);
    }
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(left), int16_t(top), uint16_t(width),
                      uint16_t(height), ~0u),
        nullptr);
    // Depth 24 is taken as 4 bytes a pixel, and the length check keeps the row copies inside the
    // reply.
    if (!image || image->depth != 24 || xcb_get_image_data_length(image) < width * height * 4) {
        std::fprintf(stderr, "qdv-window-shot: cannot read the pixels of %s\n", argv[1]);
        std::free(image);
        xcb_disconnect(c);
        return 1;
    }
    cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const int stride = cairo_image_surface_get_stride(shot);
    // Rows are copied one at a time because cairo's stride may be wider than width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(cairo_image_surface_get_data(shot) + size_t(y) * size_t(stride),
                    xcb_get_image_data(image) + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    // Tells cairo its pixel data was changed directly before it is written.
    cairo_surface_mark_dirty(shot);
    std::free(image);
    xcb_disconnect(c);
    std::string error;
    const bool written = VSTGUI::writeSurfacePng(shot, argv[2], error);
    cairo_surface_destroy(shot);
    if (!written) {
        std::fprintf(stderr, "qdv-window-shot: %s\n", error.c_str());
        return 3;
    }
    std::printf("%d x %d\n", width, height);
    return 0;
}
