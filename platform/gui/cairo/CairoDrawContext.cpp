#include "platform/gui/cairo/CairoDrawContext.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/Utf8Text.h"

#include <cmath>
#include <string>

namespace VSTGUI {

namespace {

// The dashes of kLineOnOffDash: this many line widths on, as many off.
constexpr double DashWidths = 3.0;

// Pixel centres lie at half-pixel positions.
constexpr double PixelCentre = 0.5;

void rectanglePath(cairo_t* cr, const CRect& r) { cairo_rectangle(cr, r.left, r.top, r.width(), r.height()); }

} // namespace

void setSourceColour(cairo_t* cr, const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

CairoDrawContext::CairoDrawContext(cairo_surface_t* target)
    : CDrawContext(cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)),
      surface(cairo_surface_reference(target)), cr(nullptr) {
    renew();
}

void CairoDrawContext::renew() {
    if (cr)
        cairo_destroy(cr);
    cr = cairo_create(surface);
    // Shapes cover whole pixels by the kit's rules; only text is smoothed.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    applyFontOptions(cr);
}

void CairoDrawContext::keepUsable() {
    // Cairo keeps the first error of a context for good and ignores every
    // later call: a context in error is replaced by a fresh one on the same
    // surface (each call sets all the state it draws with).
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        renew();
}

CairoDrawContext::~CairoDrawContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CairoDrawContext::applyFontOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void CairoDrawContext::selectFont(cairo_t* cr, const State_t& state) {
    const char* named = state.font && *state.font->getName() ? state.font->getName() : CFontDesc::SharedFamily;
    const std::string family = state.narrow ? CFontDesc::narrowFamilyOf(named) : std::string(named);
    cairo_select_font_face(cr, family.c_str(), (state.fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (state.fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, state.fontSize > 0 ? state.fontSize : 1);
}

CCoord CairoDrawContext::textWidth(cairo_t* cr, const char* text, const State_t& state) {
    if (!text || !*text || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return 0;
    std::string repaired;
    if (!isDrawableUtf8(text)) {
        repaired = drawableUtf8(text);
        text = repaired.c_str();
    }
    cairo_save(cr);
    selectFont(cr, state);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text, &extents);
    cairo_restore(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return 0;
    return CCoord(std::ceil(extents.x_advance));
}

CCoord CairoDrawContext::measureText(const char* text, const State_t& state) {
    keepUsable();
    const CCoord width = textWidth(cr, text, state);
    keepUsable();
    return width;
}

void CairoDrawContext::render(const DrawOp& op) {
    if (op.clipped.isEmpty())
        return;
    keepUsable();
    cairo_save(cr);
    rectanglePath(cr, op.clipped);
    cairo_clip(cr);
    switch (op.kind) {
    case DrawOp::Kind::Rect:
        if (op.style != kDrawStroked)
            fillArea(op.area, op.state.fillColor);
        if (op.style != kDrawFilled)
            strokeRing(op.area, op.state.lineWidth, op.state.frameColor);
        break;
    case DrawOp::Kind::Point:
        fillArea(op.area, op.colour);
        break;
    case DrawOp::Kind::Line:
        drawLineOp(op);
        break;
    case DrawOp::Kind::Text:
        drawTextOp(op);
        break;
    case DrawOp::Kind::Bitmap:
        drawBitmapOp(op);
        break;
    }
    cairo_restore(cr);
    keepUsable();
}

void CairoDrawContext::fillArea(const CRect& area, const CColor& colour) {
    setSourceColour(cr, colour);
    rectanglePath(cr, area);
    cairo_fill(cr);
}

void CairoDrawContext::strokeRing(const CRect& area, CCoord width, const CColor& colour) {
    // The rectangle less its inside: a ring `width` pixels wide within the edge.
    setSourceColour(cr, colour);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    rectanglePath(cr, area);
    CRect inner = area;
    inner.inset(width, width);
    if (!inner.isEmpty())
        rectanglePath(cr, inner);
    cairo_fill(cr);
}

void CairoDrawContext::drawLineOp(const DrawOp& op) {
    // Round ends and the given width: the pixels whose centres lie within
    // half the width of the segment between the end pixels' centres.
    const double width = op.state.lineWidth;
    setSourceColour(cr, op.state.frameColor);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (op.state.lineStyle == kLineOnOffDash) {
        const double dash = DashWidths * width;
        cairo_set_dash(cr, &dash, 1, 0.0);
    }
    cairo_move_to(cr, op.from.x + PixelCentre, op.from.y + PixelCentre);
    cairo_line_to(cr, op.to.x + PixelCentre, op.to.y + PixelCentre);
    if (op.from == op.to) {
        // A zero-length segment draws nothing in Cairo: its one pixel.
        cairo_new_path(cr);
        rectanglePath(cr, CRect(op.from.x, op.from.y, op.from.x + 1, op.from.y + 1));
        cairo_fill(cr);
        return;
    }
    cairo_stroke(cr);
}

void CairoDrawContext::drawTextOp(const DrawOp& op) {
    if (op.opaque)
        fillArea(op.area, op.state.fillColor);
    if (!op.text || !*op.text)
        return;
    selectFont(cr, op.state);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, op.text, &extents);
    const double advance = extents.x_advance;
    double x = op.area.left;
    if (op.align == kCenterText)
        x = op.area.left + (op.area.width() - advance) / 2.0;
    else if (op.align == kRightText)
        x = op.area.right - advance;
    // The line's height centred in the rectangle, its baseline on a whole pixel.
    const double baseline =
        std::round(op.area.top + (op.area.height() - (font.ascent + font.descent)) / 2.0 + font.ascent);
    x = std::round(x);
    setSourceColour(cr, op.state.fontColor);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, op.text);
    if (op.state.fontStyle & kUnderlineFace) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        const double under = baseline + std::max(1.0, std::round(font.descent / 3.0));
        cairo_rectangle(cr, x, under, std::ceil(advance), 1.0);
        cairo_fill(cr);
    }
}

void CairoDrawContext::drawBitmapOp(const DrawOp& op) {
    const CBitmap& bitmap = *op.bitmap;
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    // The bitmap's pixels are laid out as a Cairo ARGB32 image: wrapped, not copied.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.getPixels())), CAIRO_FORMAT_ARGB32, width,
        height, width * 4);
    cairo_set_source_surface(cr, picture, op.pictureOrigin.x, op.pictureOrigin.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    rectanglePath(cr, op.area);
    if (op.blend == BitmapBlend::Copy) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, op.alpha / 255.0);
    }
    cairo_surface_destroy(picture);
}

} // namespace VSTGUI

// Programs built with LeakSanitizer that draw text: fontconfig's process-wide
// cache (made by the first text drawn) is never freed, and is not ours to
// free. Our own allocations stay checked.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
