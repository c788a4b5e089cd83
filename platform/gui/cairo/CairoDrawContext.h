#pragma once
// The kit's painting context: renders every call of CDrawContext into a Cairo
// image surface (the back buffer of a frame or a headless picture), changing
// pixels only inside each call's clipped rectangle. Shapes follow the pixel
// rules of CDrawContext exactly (no antialiasing); text is "DejaVu Sans" (a
// fitted text "DejaVu Sans Condensed") at the font's size, with antialiasing and hinting fixed here rather than taken
// from the machine's font settings, so every machine draws the same text.

#include "platform/gui/CDrawContext.h"

#include <cairo.h>

namespace VSTGUI {

class CairoDrawContext : public CDrawContext {
public:
    // Draws into the surface (an image surface of format ARGB32 or RGB24),
    // which it holds a reference to.
    explicit CairoDrawContext(cairo_surface_t* surface);
    ~CairoDrawContext() override;

    cairo_surface_t* getSurface() const { return surface; }
    // The Cairo context the calls draw with now (a fresh one replaces it
    // after a failure).
    cairo_t* getCairo() const { return cr; }
    // The fixed font options of all text the kit draws.
    static void applyFontOptions(cairo_t* cr);
    // Selects the font of a state (family, face bits, size) on a Cairo context.
    static void selectFont(cairo_t* cr, const State_t& state);
    // The advance of the text in pixels, rounded up, in the state's font; 0
    // on a context in error. Text that is no UTF-8 is measured repaired.
    static CCoord textWidth(cairo_t* cr, const char* text, const State_t& state);

protected:
    void render(const DrawOp& op) override;
    CCoord measureText(const char* text, const State_t& state) override;

private:
    // A fresh Cairo context on the surface, with the kit's settings.
    void renew();
    // Renews the context when Cairo put it in error.
    void keepUsable();
    void fillArea(const CRect& area, const CColor& colour);
    void strokeRing(const CRect& area, CCoord width, const CColor& colour);
    void drawLineOp(const DrawOp& op);
    void drawTextOp(const DrawOp& op);
    void drawBitmapOp(const DrawOp& op);

    cairo_surface_t* surface;
    cairo_t* cr;
};

// A Cairo source colour of a kit colour.
void setSourceColour(cairo_t* cr, const CColor& colour);

} // namespace VSTGUI
