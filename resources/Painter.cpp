// Drawing helpers over Cairo: fonts from files, surfaces of our palette,
// text and glyphs.

#include "resources/Painter.h"

#include "resources/Palette.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qdvres {

namespace p = palette;

// Wraps the FreeType library handle that Fonts owns through library_. The handle stays null until
// load starts FreeType, and the destructor closes it only when it was set.
struct Fonts::Library {
    FT_Library freetype = nullptr;
};

namespace {

// Key under which each FreeType face is attached to its Cairo face. Cairo uses only the key's
// address, so its value is never read.
const cairo_user_data_key_t FaceKey{};

// Cairo calls this with the attached face when it finally frees the Cairo face. The FreeType face
// therefore closes then, not when Fonts lets go of its pointer.
void releaseFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// A Cairo face over a FreeType face that Cairo releases when it drops the
// face (it may keep it in its caches after we let go of it).
cairo_font_face_t* openFace(FT_Library library, const std::string& file, std::string& error) {
    // Opens face index 0 of the file. Any non-zero FreeType result is reported with the file name
    // and yields null, leaving error set for load to return.
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        error = "cannot read the font file " + file;
        return nullptr;
    }
    // The Cairo face only borrows the FreeType face until the user data below ties the face's
    // release to the Cairo face's lifetime.
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // If creation failed or the callback could not be attached, the Cairo face is dropped and the
    // FreeType face closed here directly. No destroy callback is registered in that case to close
    // it later.
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &FaceKey, face, releaseFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        error = "cannot use the font file " + file;
        return nullptr;
    }
    // The caller holds one reference to the returned face and must drop it with
    // cairo_font_face_destroy, as the destructor does.
    return cairoFace;
}

// Maps a 0–255 channel to Cairo's 0–1 range: 255 gives 1.0, and 128 gives about 0.502.
constexpr double channel(int value) { return value / 255.0; }

// The capital height of DejaVu Sans, per em: text is centred on it.
constexpr double CapHeight = 0.73;

} // namespace

// FreeType is not started here; load starts it on its first call.
Fonts::Fonts() : library_(new Library) {}

// Fonts is the last Cairo user of the program: after letting go of its
// faces it empties Cairo's caches, which releases the FreeType faces, and
// only then closes FreeType.
Fonts::~Fonts() {
    if (regular_)
        cairo_font_face_destroy(regular_);
    if (bold_)
        cairo_font_face_destroy(bold_);
    // This must follow both destroy calls above. While Fonts still held its references, the reset
    // could not release those faces.
    cairo_debug_reset_static_data();
    if (library_->freetype)
        FT_Done_FreeType(library_->freetype);
    delete library_;
}

bool Fonts::load(const std::string& regularFile, const std::string& boldFile, std::string& error) {
    // FreeType starts only once, and later calls reuse the handle. A failed start leaves the
    // handle null, so the destructor skips FT_Done_FreeType.
    if (!library_->freetype && FT_Init_FreeType(&library_->freetype) != 0) {
        library_->freetype = nullptr;
        error = "cannot start FreeType";
        return false;
    }
    // If the regular face fails, the bold file is never tried. The result is true only when both
    // open; on a bold failure regular_ stays set and is freed by the destructor.
    regular_ = openFace(library_->freetype, regularFile, error);
    if (!regular_)
        return false;
    bold_ = openFace(library_->freetype, boldFile, error);
    return bold_ != nullptr;
}

// Grey antialiasing with hinting and metric hinting off places text by unrounded outlines. Cairo
// copies the options into the context, so the options object can be destroyed at once.
Painter::Painter(cairo_t* cr, const Fonts& fonts) : cr_(cr), fonts_(fonts) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

// Sets the source for the next fill or stroke. alpha is passed through as given, on Cairo's 0–1
// scale.
void Painter::setColour(Colour c, double alpha) {
    cairo_set_source_rgba(cr_, channel(c.r), channel(c.g), channel(c.b), alpha);
}

// The radius is capped at half the shorter side: w=10, h=4, radius=3 gives r=2, so the short ends
// become semicircles. The quarter arcs run clockwise in y-down space from the top-right corner,
// and cairo_arc adds the straight edges between them. new_sub_path stops a line from joining any
// earlier current point.
void Painter::roundedRect(double x, double y, double w, double h, double radius) {
    const double r = std::min({radius, w / 2.0, h / 2.0});
    constexpr double quarter = std::numbers::pi / 2.0;
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -quarter, 0.0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0.0, quarter);
    cairo_arc(cr_, x + r, y + h - r, r, quarter, 2.0 * quarter);
    cairo_arc(cr_, x + r, y + r, r, 2.0 * quarter, 3.0 * quarter);
    cairo_close_path(cr_);
}

// The rectangle path is consumed by the fill, so nothing is left over for the next shape.
void Painter::fillRect(double x, double y, double w, double h, Colour c, double alpha) {
    cairo_rectangle(cr_, x, y, w, h);
    setColour(c, alpha);
    cairo_fill(cr_);
}

// Fills whatever path is current, so callers must build it first. The fill consumes that path,
// which is why panel and face copy their outline beforehand. The gradient runs from top at y0 to
// bottom at y1; x plays no part because both ends sit at x=0.
void Painter::fillGradient(double y0, double y1, Colour top, Colour bottom) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0.0, y0, 0.0, y1);
    cairo_pattern_add_color_stop_rgb(gradient, 0.0, channel(top.r), channel(top.g), channel(top.b));
    cairo_pattern_add_color_stop_rgb(gradient, 1.0, channel(bottom.r), channel(bottom.g), channel(bottom.b));
    cairo_set_source(cr_, gradient);
    cairo_fill(cr_);
    cairo_pattern_destroy(gradient);
}

// The outline is inset half a pixel so its 1-pixel stroke covers whole pixels. A panel at x=10
// strokes along 10.5, covering 10 to 11 instead of blurring across two columns.
void Painter::panel(Rect r) {
    roundedRect(r.x + 0.5, r.y + 0.5, r.w - 1.0, r.h - 1.0, 3.0);
    // The copy is needed because the gradient fill clears the path. It is appended again for the
    // border stroke and then freed.
    cairo_path_t* outline = cairo_copy_path(cr_);
    fillGradient(r.y, r.y + r.h, p::PanelTop, p::Panel);
    cairo_append_path(cr_, outline);
    cairo_path_destroy(outline);
    cairo_set_line_width(cr_, 1.0);
    setColour(p::Edge, 0.9);
    cairo_stroke(cr_);
    // A light line along the top edge, inside the outline.
    cairo_move_to(cr_, r.x + 3.0, r.y + 1.5);
    cairo_line_to(cr_, r.x + r.w - 3.0, r.y + 1.5);
    setColour(p::Highlight, 0.45);
    cairo_stroke(cr_);
}

// One path on pixel centres runs from the bottom-left up and across to the top-right. Keeping both
// edges in one path gives the two sides a shared corner join.
void Painter::shadowTopLeft(Rect r) {
    cairo_set_line_width(cr_, 1.0);
    cairo_move_to(cr_, r.x + 0.5, r.y + r.h);
    cairo_line_to(cr_, r.x + 0.5, r.y + 0.5);
    cairo_line_to(cr_, r.x + r.w, r.y + 0.5);
    setColour(p::Edge);
    cairo_stroke(cr_);
}

void Painter::well(Rect r) {
    fillRect(r.x, r.y, r.w, r.h, p::Well);
    // Shadow on the top and left edges, light on the bottom and right ones.
    shadowTopLeft(r);
    // The light edges start one pixel in from the left and end one pixel below the top. This keeps
    // them off the pixels the shadow already covers.
    cairo_move_to(cr_, r.x + 1.0, r.y + r.h - 0.5);
    cairo_line_to(cr_, r.x + r.w - 0.5, r.y + r.h - 0.5);
    cairo_line_to(cr_, r.x + r.w - 0.5, r.y + 1.0);
    setColour(p::Highlight, 0.55);
    cairo_stroke(cr_);
}

// Unlike well, this has no light bottom and right edges. The rectangle path is consumed by the
// gradient fill before the shadow is stroked.
void Painter::lightWell(Rect r) {
    cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
    fillGradient(r.y, r.y + r.h, p::Paper, p::PaperLow);
    shadowTopLeft(r);
}

void Painter::face(double x, double y, double w, double h, double radius, bool lit, Colour accent) {
    roundedRect(x + 0.5, y + 0.5, w - 1.0, h - 1.0, radius);
    cairo_path_t* outline = cairo_copy_path(cr_);
    if (lit) {
        // The lit top is 24 brighter per channel, capped at 255, and the bottom is three quarters
        // of the accent by integer division. Accent (200,100,40) gives top (224,124,64) and bottom
        // (150,75,30).
        const Colour top{std::min(255, accent.r + 24), std::min(255, accent.g + 24), std::min(255, accent.b + 24)};
        const Colour bottom{accent.r * 3 / 4, accent.g * 3 / 4, accent.b * 3 / 4};
        fillGradient(y, y + h, top, bottom);
    } else {
        fillGradient(y, y + h, p::Face, p::FaceLow);
    }
    cairo_append_path(cr_, outline);
    cairo_path_destroy(outline);
    cairo_set_line_width(cr_, 1.0);
    setColour(p::Edge);
    cairo_stroke(cr_);
    // The inner highlight needs room below the top stroke, so faces lower than 6 skip it. It runs
    // between the corner arcs, inset by the radius.
    if (h >= 6.0) {
        cairo_move_to(cr_, x + radius + 0.5, y + 1.5);
        cairo_line_to(cr_, x + w - radius - 0.5, y + 1.5);
        // The highlight is stronger on lit faces.
        setColour(p::White, lit ? 0.35 : 0.12);
        cairo_stroke(cr_);
    }
}

// A dark bar gets a paler 1-pixel line beside it: below when it is wider than tall, to its right
// otherwise. A 40×1 rule gets its line at y+1, and a square rule is treated as vertical.
void Painter::rule(Rect r) {
    fillRect(r.x, r.y, r.w, r.h, p::Edge, 0.8);
    if (r.w > r.h)
        fillRect(r.x, r.y + r.h, r.w, 1.0, p::Rule, 0.6);
    else
        fillRect(r.x + r.w, r.y, 1.0, r.h, p::Rule, 0.6);
}

void Painter::track(Rect r) {
    // A radius of half the shorter side makes both ends fully round. The light line inside is
    // inset 2 pixels from each end.
    roundedRect(r.x, r.y, r.w, r.h, std::min(r.w, r.h) / 2.0);
    setColour(p::Edge);
    cairo_fill(cr_);
    // A thin line of light down the middle of the groove.
    if (r.w > r.h)
        fillRect(r.x + 2.0, r.y + r.h / 2.0 - 0.5, r.w - 4.0, 1.0, p::Track);
    else
        fillRect(r.x + r.w / 2.0 - 0.5, r.y + 2.0, 1.0, r.h - 4.0, p::Track);
}

void Painter::scroll(Rect r) {
    well(r);
    // Orientation follows the longer side, and the arrow boxes at each end are squares of the
    // shorter side. A 100×12 bar gets 12×12 boxes at x and at x+88.
    const bool horizontal = r.w > r.h;
    const double end = horizontal ? r.h : r.w;
    if (horizontal) {
        glyph("@prev", r.x, r.y, end, r.h, p::CaptionDim);
        glyph("@next", r.x + r.w - end, r.y, end, r.h, p::CaptionDim);
    } else {
        glyph("@up", r.x, r.y, r.w, end, p::CaptionDim);
        glyph("@down", r.x, r.y + r.h - end, r.w, end, p::CaptionDim);
    }
}

// The copy supplies the NUL-terminated string Cairo needs. The result is the advance rather than
// the ink width, so trailing spaces count. Selecting the face and size is a side effect that text
// relies on for cairo_show_text.
double Painter::textWidth(std::string_view text, double size, bool bold) {
    const std::string s(text);
    cairo_set_font_face(cr_, bold ? fonts_.bold() : fonts_.regular());
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, s.c_str(), &extents);
    return extents.x_advance;
}

void Painter::text(std::string_view text, double x, double y, double w, double h, const TextStyle& style) {
    if (text.empty())
        return;
    // A leading @ names a glyph: "@play" draws the play triangle in the style colour, ignoring
    // size, bold and alignment.
    if (text.front() == '@') {
        glyph(text, x, y, w, h, style.colour);
        return;
    }
    const double width = textWidth(text, style.size, style.bold);
    double left = x;
    if (style.align == Align::Centre)
        left = x + (w - width) / 2.0;
    else if (style.align == Align::Right)
        left = x + w - width;
    // Whole-pixel baselines keep the capitals' tops and bottoms sharp.
    const double baseline = std::round(y + h / 2.0 + CapHeight * style.size / 2.0);
    // With h=20 at y=0 and size 12, the baseline is round(10 + 0.73·12/2) = round(14.38) = 14. The
    // left edge is rounded too, so text starts on a whole pixel.
    cairo_move_to(cr_, std::round(left), baseline);
    setColour(style.colour);
    const std::string s(text);
    cairo_show_text(cr_, s.c_str());
    // show_text leaves a current point; clearing the path keeps it from joining the next shape.
    cairo_new_path(cr_);
}

void Painter::glyph(std::string_view name, double x, double y, double w, double h, Colour c) {
    if (!name.empty() && name.front() == '@')
        name.remove_prefix(1);
    // The shorter side sets the glyph size, so glyphs stay square in any box. Names that match no
    // branch draw nothing, and the final new_path discards anything left.
    const double s = std::min(w, h);
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    const double a = s * 0.22;   // half the size of a small triangle
    setColour(c);
    cairo_set_line_width(cr_, std::max(1.0, s * 0.1));
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);

    // The tip lies a along (dx, dy) from the centre, and the base lies a behind it, spanning ±a
    // across. For (1,0) at (0,0) with a=2: tip (2,0), base corners (-2,2) and (-2,-2). Every call
    // passes a unit axis direction.
    auto triangle = [&](double tx, double ty, double dx, double dy) {
        // Points along (dx, dy), its base across it.
        cairo_move_to(cr_, tx + dx * a, ty + dy * a);
        cairo_line_to(cr_, tx - dx * a - dy * a, ty - dy * a + dx * a);
        cairo_line_to(cr_, tx - dx * a + dy * a, ty - dy * a - dx * a);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    };
    // Each segment is stroked at once, so each gets its own round caps.
    auto line = [&](double x0, double y0, double x1, double y1) {
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    };

    if (name == "prev" || name == "next" || name == "up" || name == "down") {
        const double dx = name == "prev" ? -1.0 : name == "next" ? 1.0 : 0.0;
        const double dy = name == "up" ? -1.0 : name == "down" ? 1.0 : 0.0;
        triangle(cx, cy, dx, dy);
    } else if (name == "first" || name == "last") {
        // For "last" the bar spans cx+0.75a to cx+0.75a+1.5. For "first" it is shifted a further
        // 1.5 left, so it mirrors that span on the other side of the centre.
        const double side = name == "first" ? -1.0 : 1.0;
        triangle(cx - side * a * 0.4, cy, side, 0.0);
        cairo_rectangle(cr_, cx + side * a * 0.75 - (side > 0 ? 0.0 : 1.5), cy - a, 1.5, 2.0 * a);
        cairo_fill(cr_);
    } else if (name == "reverse") {
        triangle(cx - a * 0.3, cy, -1.0, 0.0);
        cairo_rectangle(cr_, cx + a * 0.8, cy - a, 1.5, 2.0 * a);
        cairo_fill(cr_);
    } else if (name == "play") {
        triangle(cx + a * 0.2, cy, 1.0, 0.0);
    } else if (name == "clear" || name == "remove") {
        const double d = s * 0.2;
        line(cx - d, cy - d, cx + d, cy + d);
        line(cx - d, cy + d, cx + d, cy - d);
    } else if (name == "plus" || name == "minus") {
        const double d = s * 0.24;
        line(cx - d, cy, cx + d, cy);
        if (name == "plus")
            line(cx, cy - d, cx, cy + d);
    } else if (name == "more") {
        // Three dots sit at -0.24s, 0 and +0.24s, slightly below the centre, each with a radius of
        // at least 0.7.
        for (int k = -1; k <= 1; ++k) {
            cairo_arc(cr_, cx + k * s * 0.24, cy + s * 0.1, std::max(0.7, s * 0.07), 0.0, 2.0 * std::numbers::pi);
            cairo_fill(cr_);
        }
    } else if (name == "menu") {
        const double d = s * 0.2;
        cairo_move_to(cr_, cx - d, cy - d * 0.5);
        cairo_line_to(cr_, cx + d, cy - d * 0.5);
        cairo_line_to(cr_, cx, cy + d * 0.6);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    } else if (name == "show") {
        const double d = s * 0.16;
        for (int k = 0; k < 2; ++k) {
            // The two chevrons are centred at cx−0.9d and cx+0.7d.
            const double ox = cx - d * 0.9 + k * d * 1.6;
            cairo_move_to(cr_, ox - d * 0.5, cy - d);
            cairo_line_to(cr_, ox + d * 0.5, cy);
            cairo_line_to(cr_, ox - d * 0.5, cy + d);
            cairo_stroke(cr_);
        }
    } else if (name == "table") {
        cairo_set_line_width(cr_, 1.0);
        const double d = s * 0.25;
        // Rows are rounded and then offset by half a pixel, so each 1-pixel line fills exactly one
        // pixel row.
        for (int k = -1; k <= 1; ++k)
            line(cx - d, std::round(cy + k * d * 0.9) + 0.5, cx + d, std::round(cy + k * d * 0.9) + 0.5);
    } else if (name == "library") {
        // Three books on a shelf.
        const double bw = std::max(1.0, std::round(s * 0.13));
        // Heights and widths are rounded so the book edges land on whole pixels. The middle book
        // starts one pixel lower and is one pixel shorter.
        const double bh = std::round(s * 0.5);
        const double left = std::round(cx - 1.5 * bw - 1.0);
        for (int k = 0; k < 3; ++k)
            cairo_rectangle(cr_, left + k * (bw + 1.0), std::round(cy - bh / 2.0) + (k == 1 ? 1.0 : 0.0), bw,
                            bh - (k == 1 ? 1.0 : 0.0));
        cairo_fill(cr_);
    } else if (name == "folder") {
        const double fw = s * 0.6, fh = s * 0.42;
        // The half-pixel offset keeps the 1-pixel outline crisp. The tab on the left rises 1.5
        // above the body's top.
        const double fx = std::round(cx - fw / 2.0) + 0.5, fy = std::round(cy - fh / 2.0) + 0.5;
        cairo_set_line_width(cr_, 1.0);
        cairo_move_to(cr_, fx, fy + fh);
        cairo_line_to(cr_, fx, fy - 1.5);
        cairo_line_to(cr_, fx + fw * 0.4, fy - 1.5);
        cairo_line_to(cr_, fx + fw * 0.5, fy);
        cairo_line_to(cr_, fx + fw, fy);
        cairo_line_to(cr_, fx + fw, fy + fh);
        cairo_close_path(cr_);
        cairo_stroke(cr_);
    } else if (name == "drag") {
        // A note: head, stem and flag.
        const double r = s * 0.14;
        // The circle path is built in the scaled space but filled after restore. Because Cairo
        // keeps the path in device space, the note head stays 1.3 times wider than tall.
        cairo_save(cr_);
        cairo_translate(cr_, cx - r * 0.6, cy + s * 0.18);
        cairo_scale(cr_, 1.3, 1.0);
        cairo_arc(cr_, 0.0, 0.0, r, 0.0, 2.0 * std::numbers::pi);
        cairo_restore(cr_);
        cairo_fill(cr_);
        cairo_set_line_width(cr_, 1.2);
        line(cx + r * 0.6, cy + s * 0.18, cx + r * 0.6, cy - s * 0.3);
        line(cx + r * 0.6, cy - s * 0.3, cx + r * 0.6 + s * 0.2, cy - s * 0.12);
    } else if (name == "preview") {
        cairo_set_line_width(cr_, 1.0);
        cairo_arc(cr_, cx, cy, s * 0.3, 0.0, 2.0 * std::numbers::pi);
        cairo_stroke(cr_);
        cairo_arc(cr_, cx, cy, s * 0.12, 0.0, 2.0 * std::numbers::pi);
        cairo_fill(cr_);
    } else if (name == "load") {
        cairo_set_line_width(cr_, 1.2);
        line(cx, cy - s * 0.3, cx, cy + s * 0.08);
        triangle(cx, cy + s * 0.08, 0.0, 1.0);
        line(cx - s * 0.3, cy + s * 0.32, cx + s * 0.3, cy + s * 0.32);
    } else if (name == "dot") {
        cairo_arc(cr_, cx, cy, s * 0.2, 0.0, 2.0 * std::numbers::pi);
        cairo_fill(cr_);
    } else if (name == "sync") {
        // An arrow going round.
        const double r = s * 0.27;
        cairo_set_line_width(cr_, 1.3);
        // The arc leaves a gap of 0.3π at the top. The arrowhead is drawn at the arc's start
        // point, computed below.
        cairo_arc(cr_, cx, cy, r, -std::numbers::pi * 0.35, std::numbers::pi * 1.35);
        cairo_stroke(cr_);
        const double ex = cx + r * std::cos(-std::numbers::pi * 0.35);
        const double ey = cy + r * std::sin(-std::numbers::pi * 0.35);
        cairo_move_to(cr_, ex + s * 0.15, ey - s * 0.02);
        cairo_line_to(cr_, ex - s * 0.02, ey - s * 0.17);
        cairo_line_to(cr_, ex - s * 0.06, ey + s * 0.08);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    } else if (name == "zerocross") {
        cairo_set_line_width(cr_, 1.0);
        const double d = s * 0.34;
        cairo_move_to(cr_, cx - d, cy);
        // Sixteen segments trace one sine cycle across 2d with a peak of 0.7d. The dot marks the
        // centre, where t=0.5 crosses zero.
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0;
            cairo_line_to(cr_, cx - d + 2.0 * d * t, cy - std::sin(t * 2.0 * std::numbers::pi) * d * 0.7);
        }
        cairo_stroke(cr_);
        cairo_arc(cr_, cx, cy, 1.3, 0.0, 2.0 * std::numbers::pi);
        cairo_fill(cr_);
    } else if (name == "sine" || name == "triangle" || name == "saw" || name == "square") {
        // Both curve helpers get the whole box rather than the square of side s.
        waveform(name, x, y, w, h);
    } else if (name == "lowpass" || name == "highpass" || name == "bandpass" || name == "notch") {
        response(name, x, y, w, h);
    }
    cairo_new_path(cr_);
}

// One cycle of a waveform across the box.
void Painter::waveform(std::string_view name, double x, double y, double w, double h) {
    // The curve spans the middle 60% of the width, with an amplitude of 28% of the height each
    // way. The triangle wave rises to 1 at t=0.25, falls to −1 at 0.75, and returns to 0 at t=1.
    // The saw falls linearly from 1 to −1.
    const double left = x + w * 0.2, width = w * 0.6;
    const double mid = y + h / 2.0, amp = h * 0.28;
    cairo_set_line_width(cr_, 1.2);
    constexpr int steps = 24;
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        double v = 0.0;
        if (name == "sine")
            v = std::sin(t * 2.0 * std::numbers::pi);
        else if (name == "triangle")
            v = t < 0.25 ? 4.0 * t : t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0;
        else if (name == "saw")
            v = 1.0 - 2.0 * t;
        else
            v = t < 0.5 ? 1.0 : -1.0;
        const double px = left + width * t, py = mid - v * amp;
        if (k == 0)
            cairo_move_to(cr_, px, py);
        else if (name == "square" && k == steps / 2) {
            cairo_line_to(cr_, px, mid - amp);
            cairo_line_to(cr_, px, mid + amp);
        } else
            cairo_line_to(cr_, px, py);
    }
    cairo_stroke(cr_);
}

// A filter's gain over frequency, low frequencies on the left.
void Painter::response(std::string_view name, double x, double y, double w, double h) {
    // The lowpass curve is flat to the middle, then falls to zero at t≈0.955. The bandpass curve
    // peaks at 0.5 and is zero beyond ±0.385. Any other name takes the notch curve, zero at 0.5
    // and back to full at ±1/3.
    const double left = x + w * 0.18, width = w * 0.64;
    const double top = y + h * 0.28, bottom = y + h * 0.74;
    cairo_set_line_width(cr_, 1.1);
    constexpr int steps = 20;
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        double gain = 0.0;
        if (name == "lowpass")
            gain = t < 0.5 ? 1.0 : std::max(0.0, 1.0 - (t - 0.5) * 2.2);
        else if (name == "highpass")
            gain = t > 0.5 ? 1.0 : std::max(0.0, 1.0 - (0.5 - t) * 2.2);
        else if (name == "bandpass")
            gain = std::max(0.0, 1.0 - std::abs(t - 0.5) * 2.6);
        else
            gain = std::min(1.0, std::abs(t - 0.5) * 3.0);
        // Full gain sits at 28% of the height and zero gain at 74%.
        const double px = left + width * t, py = bottom - gain * (bottom - top);
        if (k == 0)
            cairo_move_to(cr_, px, py);
        else
            cairo_line_to(cr_, px, py);
    }
    cairo_stroke(cr_);
}

} // namespace qdvres
