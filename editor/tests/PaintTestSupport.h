#pragma once
// A frame over a plain background picture for tests that look at pixels:
// painted whole with the Cairo context a window uses, then only what became
// dirty painted again into the same picture, as an idle does.

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/CairoDrawContext.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <vector>

namespace editortest {

inline uint32_t rgb(const VSTGUI::CColor& c) {
    return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

class PaintedFrame : public testing::Test {
protected:
    PaintedFrame(VSTGUI::CCoord width, VSTGUI::CCoord height, VSTGUI::CColor back)
        : width(width), height(height), back(back) {}

    void SetUp() override {
        using namespace VSTGUI;
        background = new CBitmap(width, height, std::vector<uint32_t>(size_t(width * height), CBitmap::pixelOf(back)));
        frame = new CFrame(CRect(0, 0, width, height), nullptr, nullptr);
        section = new CViewContainer(CRect(0, 0, width, height), frame, background);
        frame->addView(section);
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        context = std::make_unique<CairoDrawContext>(surface);
    }
    void TearDown() override {
        context.reset();
        cairo_surface_destroy(surface);
        frame->forget();
        background->forget();
    }

    // The picture, row after row, as 0x00RRGGBB.
    std::vector<uint32_t> pixels() {
        cairo_surface_flush(surface);
        std::vector<uint32_t> out;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu);
        return out;
    }
    uint32_t at(const std::vector<uint32_t>& p, int x, int y) const { return p[size_t(y * width + x)]; }
    void paintAll() { frame->drawAll(context.get()); }
    // What an idle paints: the dirty views. The rectangles painted.
    std::vector<VSTGUI::CRect> paintDirty() {
        std::vector<VSTGUI::CRect> drawn;
        frame->drawDirty(context.get(), drawn);
        return drawn;
    }
    // The places where two pictures differ, as one enclosing rectangle;
    // empty when they are equal.
    VSTGUI::CRect changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) const {
        VSTGUI::CRect box;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (a[size_t(y * width + x)] != b[size_t(y * width + x)])
                    box.unite(VSTGUI::CRect(x, y, x + 1, y + 1));
        return box;
    }

    const VSTGUI::CCoord width;
    const VSTGUI::CCoord height;
    const VSTGUI::CColor back;
    VSTGUI::CBitmap* background = nullptr;
    VSTGUI::CFrame* frame = nullptr;
    VSTGUI::CViewContainer* section = nullptr;
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<VSTGUI::CairoDrawContext> context;
};

} // namespace editortest
