/*
 * Draws a frame into a new opaque RGB24 image surface through the same CairoDrawContext a window
 * uses, then hands the picture on as a PNG file or as a row-major list of pixel values.
 * renderFrame creates the surface and gives ownership to the caller. writeFramePng chains
 * renderFrame, writeSurfacePng and the surface's destruction, so a file write needs no cleanup by
 * its caller.
 */
#include "platform/gui/cairo/HeadlessRender.h"

#include "platform/gui/cairo/CairoDrawContext.h"

namespace VSTGUI {

cairo_surface_t* renderFrame(CFrame& frame) {
    const CRect size = frame.getViewSize();
    if (size.isEmpty())
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width(), size.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    {
        // The context sits in its own block, so it is destroyed and drops its reference to the
        // surface before the flush and the return.
        CairoDrawContext context(surface);
        frame.drawAll(&context);
    }
    // The flush makes all pending drawing land in the surface's memory before a caller reads or
    // writes it.
    cairo_surface_flush(surface);
    return surface;
}

bool writeSurfacePng(cairo_surface_t* surface, const std::string& path, std::string& error) {
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

std::vector<uint32_t> surfacePixels(cairo_surface_t* surface) {
    std::vector<uint32_t> out;
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return out;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return out;
    // Rows are stepped by the stride, which can exceed width times 4. Each value is masked to its
    // low 24 bits because RGB24 leaves the top byte undefined: 0xFF123456 becomes 0x123456.
    out.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x] & 0xFFFFFFu);
    return out;
}

bool writeFramePng(CFrame& frame, const std::string& path, std::string& error) {
    cairo_surface_t* surface = renderFrame(frame);
    if (!surface) {
        error = "the frame has no size";
        return false;
    }
    const bool written = writeSurfacePng(surface, path, error);
    cairo_surface_destroy(surface);
    return written;
}

} // namespace VSTGUI
