// The look of each kind of bitmap: frames with their decorations, dial
// film strips with a value arc and a pointer, switches, radio cells, pads,
// steps, markers, overlays, list rows and icons.

#include "resources/DrawBitmap.h"

#include "resources/Decorations.h"
#include "resources/Palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace qdvres {

namespace {

namespace p = palette;

// A full circle in radians, used as the end angle wherever a whole circle is drawn with cairo_arc.
constexpr double Tau = 2.0 * std::numbers::pi;

// Caption sizes in pixels per em.
constexpr double CaptionSize = 6.5;
constexpr double TitleSize = 9.0;
constexpr double PanelTitleSize = 7.5;
constexpr double FaceSize = 6.5;
// The wordmark's font size follows its box: a rect 20 px tall gets a size of 16.
constexpr double WordmarkPerPixel = 0.8;   // of the wordmark's box height

// Converts an angle measured clockwise from straight up into cairo's radians, where 0 points right
// and angles grow clockwise because y points down: 0 becomes -π/2 (up) and 90 becomes 0 (right).
double radians(double degreesFromUp) { return (degreesFromUp - 90.0) * std::numbers::pi / 180.0; }

// Blends each channel linearly and rounds, so t = 0 gives a and t = 1 gives b; for example a red
// of 100 and 200 at t = 0.3 gives 130.
Colour mix(Colour a, Colour b, double t) {
    auto one = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

// Splits on '|' and keeps empty pieces, so "A||B" gives three parts and "A|" gives "A" and "".
// Empty text gives one empty string, so the result is never empty, and callers may always read
// element 0.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('|', start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Only the first "%d" is replaced; text without one comes back unchanged.
std::string numbered(std::string_view text, int number) {
    std::string out(text);
    const size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, std::to_string(number));
    return out;
}

// ---- frames ----

void drawDecoration(const Decoration& d, Rect r, const std::string& text, Colour accent, Painter& painter) {
    // r is this copy's rect after the repeat offsets are applied, and text is already numbered;
    // the accent is the frame's.
    switch (d.kind) {
    case DecorationKind::Panel:
        painter.panel(r);
        // The panel's title sits in a 10 px strip that starts 3 px below the top and is inset 6 px
        // from each side.
        painter.text(text, r.x + 6, r.y + 3, r.w - 12, 10,
                     {.size = PanelTitleSize, .colour = accent, .align = Align::Left});
        break;
    case DecorationKind::Title:
        painter.text(text, r.x, r.y, r.w, r.h, {.size = TitleSize, .colour = accent, .align = d.align});
        break;
    case DecorationKind::Wordmark:
        painter.text(text, r.x, r.y, r.w, r.h, {.size = r.h * WordmarkPerPixel, .colour = p::Ink, .align = d.align});
        break;
    case DecorationKind::Caption:
        painter.text(text, r.x, r.y, r.w, r.h, {.size = CaptionSize, .colour = p::Caption, .align = d.align});
        break;
    case DecorationKind::KnobCaption: {
        // A dial id that is not found gives a height of 0, so the caption then sits 1 px off the
        // given centre.
        const BitmapRow* dial = findBitmap(d.dial);
        const int h = dial ? dial->pictureHeight : 0;
        // The dial's rectangle as the pages place it round its centre.
        const int top = r.y - h / 2, bottom = r.y + h - h / 2;
        // The caption box is 60 x 8 and is centred on the dial's x. For a centre x of 100 it spans
        // 70 to 130. For a 31 px dial, top is y - 15 and bottom is y + 16, so an odd height puts
        // the spare pixel below.
        constexpr int boxWidth = 60, boxHeight = 8;
        // Over the dial, the box ends 1 px above its top edge. Under it, the box starts 1 px below
        // its bottom edge.
        const int y = d.above ? top - boxHeight - 1 : bottom + 1;
        painter.text(text, r.x - boxWidth / 2, y, boxWidth, boxHeight,
                     {.size = CaptionSize, .colour = p::Caption, .align = Align::Centre});
        break;
    }
    case DecorationKind::Well:
        painter.well(r);
        break;
    case DecorationKind::LightWell:
        painter.lightWell(r);
        break;
    case DecorationKind::Button:
        // This is the same face call the radio cells use, with the same radius and in the
        // unselected state, so these buttons match the unselected cells.
        painter.face(r.x, r.y, r.w, r.h, 2.0, false, accent);
        painter.text(text, r.x, r.y, r.w, r.h, {.size = FaceSize, .colour = p::Ink, .align = Align::Centre});
        break;
    case DecorationKind::Track:
        painter.track(r);
        break;
    case DecorationKind::Scroll:
        painter.scroll(r);
        break;
    case DecorationKind::Rule:
        painter.rule(r);
        break;
    }
}

// A frame is a single picture. The background, outline and accent bands come first, and then every
// decoration assigned to this bitmap's id is painted over them.
void drawFrame(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double w = bitmap.width, h = bitmap.pictureHeight;
    // drawHandle and drawTrigger save their outline before calling fillGradient, which shows that
    // the gradient call uses up the current path. This rectangle is the area it paints, from
    // PageTop at the top to Page at the bottom.
    cairo_rectangle(cr, 0, 0, w, h);
    painter.fillGradient(0, h, p::PageTop, p::Page);
    // Outline, a light line inside the top edge and the section's accent
    // along the top.
    cairo_set_line_width(cr, 1.0);
    // Half-pixel coordinates centre a 1 px stroke on a pixel row and column, so the outline stays
    // one crisp pixel wide.
    cairo_rectangle(cr, 0.5, 0.5, w - 1.0, h - 1.0);
    painter.setColour(p::Edge);
    cairo_stroke(cr);
    // The accent band covers rows 1 and 2, and a faint highlight covers row 3, all inside the
    // outline's 1 px border.
    painter.fillRect(1, 1, w - 2, 2, bitmap.accent, 0.75);
    painter.fillRect(1, 3, w - 2, 1, p::Highlight, 0.35);

    // The table order is the painting order, so later entries cover earlier ones. A frame with no
    // entries gets only its background.
    for (const Decoration& d : decorationTable()) {
        if (d.on != bitmap.id)
            continue;
        // The inner loop lays out one row of count copies. The outer loop repeats that row count2
        // times, shifted by (dx2, dy2) each time.
        for (int j = 0; j < d.repeat.count2; ++j) {
            for (int i = 0; i < d.repeat.count; ++i) {
                const Rect r{d.rect.x + i * d.repeat.dx + j * d.repeat.dx2,
                             d.rect.y + i * d.repeat.dy + j * d.repeat.dy2, d.rect.w, d.rect.h};
                // Numbers run along a row first. With count 4, count2 2 and firstNumber 1, the
                // first copy of the second row (j = 1, i = 0) is numbered 5.
                const int number = d.repeat.firstNumber + j * d.repeat.count + i;
                drawDecoration(d, r, numbered(d.text, number), bitmap.accent, painter);
            }
        }
    }
}

// ---- dials ----

struct DialGeometry {
    // cx and cy give the centre, ring is the radius of the arc's centre line, ringWidth is its
    // stroke width, and cap is the radius of the knob cap.
    double cx, cy, ring, ringWidth, cap;
};

// Everything scales from the side length. For side 40: ringWidth = 3.6, ring = 20 - 1.8 - 1 =
// 17.2, and cap = 17.2 - 1.8 - 2 = 13.4. The ring's outer edge at 19 then stays 1 px inside the
// picture.
DialGeometry dialGeometry(double side) {
    DialGeometry g{};
    g.cx = side / 2.0;
    g.cy = side / 2.0;
    g.ringWidth = std::max(2.0, side * 0.09);
    g.ring = side / 2.0 - g.ringWidth / 2.0 - 1.0;
    // This leaves a gap of at least 1.5 px between the ring's inner edge and the cap, so the arc
    // and cap never touch.
    g.cap = g.ring - g.ringWidth / 2.0 - std::max(1.5, side * 0.05);
    return g;
}

void dialCap(Painter& painter, const DialGeometry& g) {
    cairo_t* cr = painter.context();
    // A radial gradient runs from a small light spot up and to the left of the centre out to the
    // cap's edge, which shades the cap as if lit from the top left.
    cairo_pattern_t* shade = cairo_pattern_create_radial(g.cx - g.cap * 0.4, g.cy - g.cap * 0.5, g.cap * 0.1, g.cx,
                                                         g.cy, g.cap);
    cairo_pattern_add_color_stop_rgb(shade, 0.0, p::CapLight.r / 255.0, p::CapLight.g / 255.0, p::CapLight.b / 255.0);
    cairo_pattern_add_color_stop_rgb(shade, 1.0, p::CapDark.r / 255.0, p::CapDark.g / 255.0, p::CapDark.b / 255.0);
    cairo_arc(cr, g.cx, g.cy, g.cap, 0.0, Tau);
    cairo_set_source(cr, shade);
    // fill_preserve keeps the circle as the path for the outline stroke. cairo holds its own
    // reference to the source pattern, so releasing it here does not disturb the fill already
    // done.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    cairo_set_line_width(cr, 1.0);
    painter.setColour(p::Edge);
    cairo_stroke(cr);
}

// The pointer stays on the cap, inside the ring, so it never hides the arc.
void dialPointer(Painter& painter, const DialGeometry& g, double degrees) {
    cairo_t* cr = painter.context();
    const double a = radians(degrees);
    // The pointer runs from 30% to 85% of the cap radius, so it starts clear of the centre and
    // ends short of the rim.
    const double inner = g.cap * 0.3, outer = g.cap * 0.85;
    // The stroke width grows with the cap but never drops below 1.4 px.
    cairo_set_line_width(cr, std::max(1.4, g.cap * 0.2));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, g.cx + inner * std::cos(a), g.cy + inner * std::sin(a));
    cairo_line_to(cr, g.cx + outer * std::cos(a), g.cy + outer * std::sin(a));
    painter.setColour(p::Pointer);
    cairo_stroke(cr);
}

// The arc from one picture's angle to another's, as the union of the
// steps between the pictures' angles: every step is the same path in every
// picture, so a picture's lit arc covers all of a smaller one's.
void dialArc(Painter& painter, const DialGeometry& g, const BitmapRow& bitmap, int fromPicture, int toPicture,
             Colour c) {
    // An empty or reversed range draws nothing. For example, the first picture of a plain dial
    // shows no lit arc.
    if (toPicture <= fromPicture)
        return;
    cairo_t* cr = painter.context();
    // This is the angle between adjacent pictures. A sweep of 270 over 101 pictures gives 2.7° per
    // step. A single picture gives 0.
    const double step = bitmap.pictures > 1 ? bitmap.sweepDegrees / (bitmap.pictures - 1) : 0.0;
    cairo_set_line_width(cr, g.ringWidth);
    // Butt caps make the segments meet end to end and stop the lit arc exactly at a picture's
    // angle, rather than half a stroke width past it.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int k = fromPicture; k < toPicture; ++k) {
        // cairo_arc joins a new arc to the current point with a line, so each segment starts a
        // fresh sub-path. All the segments are then stroked at once.
        cairo_new_sub_path(cr);
        cairo_arc(cr, g.cx, g.cy, g.ring, radians(bitmap.startDegrees + step * k),
                  radians(bitmap.startDegrees + step * (k + 1)));
    }
    painter.setColour(c);
    cairo_stroke(cr);
}

// The pictures of the film strip are stacked downward, one every pictureHeight, and the dial
// geometry is taken from the width alone.
void drawDial(const BitmapRow& bitmap, Painter& painter, bool bipolar) {
    cairo_t* cr = painter.context();
    const DialGeometry g = dialGeometry(bitmap.width);
    const int last = bitmap.pictures - 1;
    // The middle is found by integer division. With 101 pictures it is 50. With 100 pictures it is
    // 49, one step before the true centre.
    const int middle = last / 2;
    for (int k = 0; k < bitmap.pictures; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 0, k * bitmap.pictureHeight);
        // value runs from 0 in the first picture to 1 in the last. A strip with only one picture
        // uses 0.
        const double value = last > 0 ? static_cast<double>(k) / last : 0.0;
        const double angle = bitmap.startDegrees + bitmap.sweepDegrees * value;
        // The whole unlit track is drawn in every picture, and the lit arc goes over it.
        dialArc(painter, g, bitmap, 0, last, p::Track);
        if (bipolar)
            dialArc(painter, g, bitmap, std::min(k, middle), std::max(k, middle), bitmap.accent);
        else
            dialArc(painter, g, bitmap, 0, k, bitmap.accent);
        dialCap(painter, g);
        if (bipolar) {
            // The centre of the range, marked on the cap's rim.
            const double a = radians(bitmap.startDegrees + bitmap.sweepDegrees / 2.0);
            // The centre mark is a 1 px radius dot placed 1.5 px inside the cap's rim, at the
            // angle halfway through the sweep.
            cairo_arc(cr, g.cx + (g.cap - 1.5) * std::cos(a), g.cy + (g.cap - 1.5) * std::sin(a), 1.0, 0.0, Tau);
            painter.setColour(p::CaptionDim);
            cairo_fill(cr);
        }
        // The pointer is drawn last so it lies over the cap and the centre mark.
        dialPointer(painter, g, angle);
        // Restoring undoes the translate, so each picture is offset from the strip's origin and
        // not from the previous picture.
        cairo_restore(cr);
    }
}

// A curve from the bottom-left to the top-right corner, bending from slow
// (first picture) to fast (last picture).
void drawCurveKnob(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double s = bitmap.width;
    for (int k = 0; k < bitmap.pictures; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 0, k * bitmap.pictureHeight);
        painter.face(0, 0, s, s, 3.0, false, bitmap.accent);
        const double value = static_cast<double>(k) / (bitmap.pictures - 1);
        // The exponent goes from 4 in the first picture, through 1 (a straight line) halfway, to
        // 0.25 in the last. The curve therefore changes from rising late to rising early.
        const double exponent = std::pow(4.0, 1.0 - 2.0 * value);
        // The 3.5 px inset keeps the curve and its round caps inside the face.
        const double inset = 3.5, span = s - 2.0 * inset;
        cairo_set_line_width(cr, 1.3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The curve is drawn as a polyline of 24 segments.
        constexpr int steps = 24;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            // Screen y points down, so the curve starts at the bottom-left (t = 0 gives y = inset
            // + span) and ends at the top-right (t = 1 gives y = inset).
            const double x = inset + span * t, y = inset + span * (1.0 - std::pow(t, exponent));
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        painter.setColour(bitmap.accent);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// "-" and the numbers 1 to pictures - 1 in a small lozenge.
void drawCounter(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    for (int k = 0; k < bitmap.pictures; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 0, k * bitmap.pictureHeight);
        painter.roundedRect(0.5, 0.5, bitmap.width - 1.0, bitmap.pictureHeight - 1.0, 3.0);
        painter.setColour(p::Well);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.0);
        // The "-" picture gets a plain outline in the Rule colour. The numbered pictures get an
        // accent outline at 0.8 alpha.
        painter.setColour(k == 0 ? p::Rule : bitmap.accent, k == 0 ? 1.0 : 0.8);
        cairo_stroke(cr);
        // Picture k shows the number k, so the picture index and the shown count agree.
        const std::string label = k == 0 ? "-" : std::to_string(k);
        painter.text(label, 0, 0, bitmap.width, bitmap.pictureHeight,
                     {.size = 7.5, .colour = k == 0 ? p::CaptionDim : bitmap.accent});
        cairo_restore(cr);
    }
}

// Builds a ten-point star path that alternates between the outer radius and 0.45 of it, every 36°,
// starting straight up. The caller fills the path.
void star(cairo_t* cr, double cx, double cy, double outer) {
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = radians(i * 36.0);
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Five stars filled in half steps; a left margin first holds "ANY", lit in
// the first picture, which stands for no rating asked for.
void drawRating(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double margin = bitmap.leftMargin;
    const double cell = (bitmap.width - margin) / 5.0;
    const double h = bitmap.pictureHeight;
    // With a margin, picture 0 is "ANY" and picture 1 is zero stars. Without a margin, picture 0
    // is zero stars.
    const int firstRated = margin > 0 ? 1 : 0;
    for (int k = 0; k < bitmap.pictures; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 0, k * h);
        if (margin > 0)
            painter.text("ANY", 0, 0, margin, h,
                         {.size = 5.5, .colour = k == 0 ? bitmap.accent : p::CaptionDim, .align = Align::Left});
        // halves is the number of lit half stars. With a margin, picture 4 gives 3, which is one
        // and a half stars.
        const int halves = std::max(0, k - firstRated);
        for (int s = 0; s < 5; ++s) {
            // The star's radius is half the smaller of the cell width and the picture height, so
            // each star fits its cell.
            const double cx = margin + cell * (s + 0.5), cy = h / 2.0 + 0.3, r = std::min(cell, h) * 0.5;
            star(cr, cx, cy, r);
            // Every star is first filled in the track colour, and any lit part is painted over it.
            painter.setColour(p::Track);
            cairo_fill(cr);
            // Each star takes up to two halves. With halves = 3, star 0 gets 2, star 1 gets 1, and
            // star 2 gets 0 because -1 clamps to 0.
            const int lit = std::clamp(halves - 2 * s, 0, 2);
            if (lit > 0) {
                cairo_save(cr);
                // The clip covers the left half of the star for one half, or its full width for
                // two, over the picture's whole height.
                cairo_rectangle(cr, cx - r, 0, lit == 2 ? 2.0 * r : r, h);
                cairo_clip(cr);
                star(cr, cx, cy, r);
                painter.setColour(bitmap.accent);
                cairo_fill(cr);
                // Restoring drops the clip so the next star is not cut off.
                cairo_restore(cr);
            }
        }
        cairo_restore(cr);
    }
}

// ---- switches and cells ----

void drawHandle(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double w = bitmap.width, h = bitmap.pictureHeight;
    painter.roundedRect(0.5, 0.5, w - 1.0, h - 1.0, 1.5);
    // The outline is copied because the gradient call uses up the path. It is appended again
    // afterwards so the same shape can be stroked, and then the copy is freed.
    cairo_path_t* outline = cairo_copy_path(cr);
    painter.fillGradient(0, h, p::HandleTop, p::HandleBottom);
    cairo_append_path(cr, outline);
    cairo_path_destroy(outline);
    cairo_set_line_width(cr, 1.0);
    painter.setColour(p::Edge);
    cairo_stroke(cr);
    // An accent line across the handle marks where its value reads: across
    // a fader cap, along a narrow thumb.
    if (w >= h)
        painter.fillRect(2, std::floor(h / 2.0) - 0.5, w - 4, 1, bitmap.accent);
    else
        painter.fillRect(std::floor(w / 2.0) - 0.5, 2, 1, h - 4, bitmap.accent);
}

// There are two pictures: in the first every cell is unselected, and in the second every cell is
// selected. The captions are the same in both, with dark ink in the second.
void drawRadio(const BitmapRow& bitmap, Painter& painter) {
    const std::vector<std::string> captions = split(bitmap.text);
    // Integer division can leave spare pixels. A width of 100 over 3 columns gives 33 px cells and
    // leaves 1 px undrawn at the right.
    const int cellWidth = bitmap.width / bitmap.columns, cellHeight = bitmap.pictureHeight / bitmap.rows;
    for (int selected = 0; selected < 2; ++selected) {
        for (int row = 0; row < bitmap.rows; ++row) {
            for (int column = 0; column < bitmap.columns; ++column) {
                const double x = column * cellWidth;
                const double y = selected * bitmap.pictureHeight + row * cellHeight;
                painter.face(x, y, cellWidth, cellHeight, 2.0, selected == 1, bitmap.accent);
                // Captions are assigned row by row. Row 1, column 2 of a 3-column grid is caption
                // 5. Cells without a caption get a blank face.
                const size_t cell = static_cast<size_t>(row * bitmap.columns + column);
                if (cell < captions.size())
                    painter.text(captions[cell], x, y, cellWidth, cellHeight,
                                 {.size = FaceSize, .colour = selected ? p::InkDark : p::Caption});
            }
        }
    }
}

// The pad arranger's grid: 12 x 4 cells in three banks of four columns.
void drawGrid(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const int cellWidth = bitmap.width / bitmap.columns, cellHeight = bitmap.pictureHeight / bitmap.rows;
    // The well colour fills the whole picture first and shows through the gutters between the
    // cells.
    painter.fillRect(0, 0, bitmap.width, bitmap.pictureHeight, p::Well);
    for (int row = 0; row < bitmap.rows; ++row) {
        for (int column = 0; column < bitmap.columns; ++column) {
            // Columns 0 to 3 form bank 0 and columns 4 to 7 form bank 1. Alternate banks use the
            // alternate cell colour.
            const int bank = column / 4;
            // Insetting each cell by 1.5 px leaves a 3 px gutter and puts the 1 px outline on
            // whole pixels.
            painter.roundedRect(column * cellWidth + 1.5, row * cellHeight + 1.5, cellWidth - 3.0, cellHeight - 3.0,
                                3.0);
            painter.setColour(bank % 2 == 0 ? p::Cell : p::CellAlternate);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.0);
            painter.setColour(p::Edge);
            cairo_stroke(cr);
        }
    }
    // A 2 px accent bar is centred on each bank boundary. Twelve columns give bars at the starts
    // of columns 4 and 8. The count uses integer division, so a partial last bank gets no bar.
    for (int bank = 1; bank < bitmap.columns / 4; ++bank)
        painter.fillRect(bank * 4 * cellWidth - 1, 2, 2, bitmap.pictureHeight - 4, bitmap.accent, 0.8);
}

// The off picture comes first and the on picture second, the on picture offset by one
// pictureHeight.
void drawOnOff(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const std::vector<std::string> faces = split(bitmap.text);
    const double w = bitmap.width, h = bitmap.pictureHeight;
    for (int state = 0; state < 2; ++state) {
        cairo_save(cr);
        cairo_translate(cr, 0, state * h);
        const bool on = state == 1;
        // Empty text draws a lamp. Any other text draws a face with a word.
        if (bitmap.text[0] == '\0') {
            // A lamp: dark when off, lit with a glow when on.
            painter.face(0, 0, w, h, 2.0, false, bitmap.accent);
            // The lamp's radius is 26% of the smaller side. When on, a glow of 1.9 times that
            // radius fades from 0.8 alpha to clear.
            const double r = std::min(w, h) * 0.26;
            if (on) {
                cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, r * 1.9);
                cairo_pattern_add_color_stop_rgba(glow, 0.0, bitmap.accent.r / 255.0, bitmap.accent.g / 255.0,
                                                  bitmap.accent.b / 255.0, 0.8);
                cairo_pattern_add_color_stop_rgba(glow, 1.0, bitmap.accent.r / 255.0, bitmap.accent.g / 255.0,
                                                  bitmap.accent.b / 255.0, 0.0);
                cairo_arc(cr, w / 2, h / 2, r * 1.9, 0, Tau);
                cairo_set_source(cr, glow);
                cairo_fill(cr);
                cairo_pattern_destroy(glow);
            }
            cairo_arc(cr, w / 2, h / 2, r, 0, Tau);
            // When off, the lamp is the well colour tinted 18% toward the accent, so it still
            // hints at its colour.
            painter.setColour(on ? bitmap.accent : mix(p::Well, bitmap.accent, 0.18));
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.0);
            painter.setColour(p::Edge);
            cairo_stroke(cr);
        } else {
            painter.face(0, 0, w, h, 2.0, on, bitmap.accent);
            // "OFF|ON" gives each state its own word, and a single word serves both states. split
            // never returns an empty list, so faces[0] always exists.
            const std::string& face = faces.size() > 1 ? faces[static_cast<size_t>(state)] : faces[0];
            painter.text(face, 0, 0, w, h, {.size = FaceSize, .colour = on ? p::InkDark : p::Caption});
        }
        cairo_restore(cr);
    }
}

// There are two pictures: the idle pad and, below it, the struck pad.
void drawTrigger(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double w = bitmap.width, h = bitmap.pictureHeight;
    for (int state = 0; state < 2; ++state) {
        cairo_save(cr);
        cairo_translate(cr, 0, state * h);
        painter.roundedRect(0.5, 0.5, w - 1.0, h - 1.0, 4.0);
        cairo_path_t* outline = cairo_copy_path(cr);
        // The struck pad's gradient runs from the accent lightened 30% toward white at the top to
        // the accent darkened 25% toward Edge at the bottom.
        if (state == 0)
            painter.fillGradient(0, h, p::Pad, p::PadLow);
        else
            painter.fillGradient(0, h, mix(bitmap.accent, p::White, 0.3), mix(bitmap.accent, p::Edge, 0.25));
        cairo_append_path(cr, outline);
        cairo_path_destroy(outline);
        cairo_set_line_width(cr, 1.0);
        painter.setColour(p::Edge);
        cairo_stroke(cr);
        // The rubber's inner edge.
        painter.roundedRect(3.5, 3.5, w - 7.0, h - 7.0, 2.5);
        // The inner edge is fainter on the idle pad and brighter and whiter on the struck one.
        painter.setColour(state == 0 ? p::Highlight : p::White, state == 0 ? 0.35 : 0.45);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void drawStep(const BitmapRow& bitmap, Painter& painter) {
    const double w = bitmap.width, h = bitmap.pictureHeight;
    // One pixel free at the right and bottom keeps neighbouring steps apart.
    painter.face(0, 0, w - 1, h - 1, 1.5, false, bitmap.accent);
    // The second picture starts at y = h and is the same face in its pressed state.
    painter.face(0, h, w - 1, h - 1, 1.5, true, bitmap.accent);
}

// ---- waveform pictures ----

void drawOverlay(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double w = bitmap.width, h = bitmap.pictureHeight;
    cairo_set_line_width(cr, 1.0);
    // There are three nested 1 px rings: the dark edge outermost, then the highlight, then the row
    // colour.
    const Colour rings[] = {p::Edge, p::Highlight, p::Row};
    for (int i = 0; i < 3; ++i) {
        // Ring i is inset by i px on every side. The half-pixel offset keeps each ring on whole
        // pixels.
        cairo_rectangle(cr, i + 0.5, i + 0.5, w - 2.0 * i - 1.0, h - 2.0 * i - 1.0);
        painter.setColour(rings[i]);
        cairo_stroke(cr);
    }
    // Corner marks in the accent, on the middle ring.
    constexpr double mark = 12.0;
    cairo_set_line_width(cr, 1.0);
    painter.setColour(bitmap.accent);
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of corner picks the right side and bit 1 picks the bottom, so 0 is top-left and 3
        // is bottom-right. dx and dy always point inward along the edges.
        const double x = corner % 2 == 0 ? 1.5 : w - 1.5;
        const double y = corner / 2 == 0 ? 1.5 : h - 1.5;
        const double dx = corner % 2 == 0 ? mark : -mark;
        const double dy = corner / 2 == 0 ? mark : -mark;
        // Each mark is an L of two 12 px arms meeting at the corner of the middle ring.
        cairo_move_to(cr, x + dx, y);
        cairo_line_to(cr, x, y);
        cairo_line_to(cr, x, y + dy);
        cairo_stroke(cr);
    }
}

// A pole at the left edge with a flag: a pennant for the start, a square
// for the end.
void drawMarker(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double w = bitmap.width, h = bitmap.pictureHeight;
    // The pole is 2 px wide and runs the full height.
    painter.fillRect(0, 0, 2, h, p::Pointer);
    // Only the text "start" gives the pennant. Any other text gives the square flag.
    if (std::string_view(bitmap.text) == "start") {
        // The pennant is a triangle 7 px tall, running from the pole to a tip at the right edge,
        // 3.5 px down.
        cairo_move_to(cr, 2, 0);
        cairo_line_to(cr, w, 3.5);
        cairo_line_to(cr, 2, 7);
        cairo_close_path(cr);
    } else {
        // The square flag spans from the pole to the right edge and is 6 px tall.
        cairo_rectangle(cr, 2, 0, w - 2, 6);
    }
    painter.setColour(bitmap.accent);
    cairo_fill(cr);
}

// Transparent but for the 5 x 5 boundary handle in the top-left corner.
void drawSliceHandle(const BitmapRow& bitmap, Painter& painter) {
    constexpr int side = 5;
    // A Pointer-coloured border 1 px wide surrounds a 3 x 3 accent centre. The rest of the bitmap
    // is left untouched.
    painter.fillRect(0, 0, side, side, p::Pointer);
    painter.fillRect(1, 1, side - 2, side - 2, bitmap.accent);
}

// ---- lists ----

void drawListRow(const BitmapRow& bitmap, Painter& painter) {
    const double w = bitmap.width, h = bitmap.pictureHeight;
    // A lit row is the panel colour tinted 28% toward the accent, with a 2 px accent stripe at its
    // left edge.
    if (bitmap.lit) {
        painter.fillRect(0, 0, w, h, mix(p::Panel, bitmap.accent, 0.28));
        painter.fillRect(0, 0, 2, h, bitmap.accent);
    } else {
        painter.fillRect(0, 0, w, h, p::Row);
    }
    // Every row, lit or not, ends with a 1 px divider on its last pixel row.
    painter.fillRect(0, h - 1, w, 1, p::Edge, 0.9);
}

// A row background with the insertion line above (up) or below (down) it.
void drawRowMarker(const BitmapRow& bitmap, Painter& painter) {
    cairo_t* cr = painter.context();
    const double w = bitmap.width, h = bitmap.pictureHeight;
    painter.fillRect(0, 0, w, h, p::Row);
    // Only "@up" puts the line at the top. Any other text puts it at the bottom.
    const bool up = std::string_view(bitmap.text) == "@up";
    const double y = up ? 0.0 : h - 2.0;
    painter.fillRect(0, y, w, 2, bitmap.accent);
    // The arrow is a triangle 10 px wide and 5 px tall at the left, with its tip on the insertion
    // line. For "@up" the tip is at y = 2 and the base at y = 7.
    const double tip = up ? 2.0 : h - 2.0, base = up ? 7.0 : h - 7.0;
    cairo_move_to(cr, 1, base);
    cairo_line_to(cr, 6, tip);
    cairo_line_to(cr, 11, base);
    cairo_close_path(cr);
    painter.setColour(bitmap.accent);
    cairo_fill(cr);
}

void drawIcon(const BitmapRow& bitmap, Painter& painter) {
    const double w = bitmap.width, h = bitmap.pictureHeight;
    const std::string_view glyph(bitmap.text);
    // "@remove" gets an accent disc with the glyph in Ink instead of a button face, and returns
    // early.
    if (glyph == "@remove") {
        cairo_t* cr = painter.context();
        cairo_arc(cr, w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 0.5, 0.0, Tau);
        painter.setColour(bitmap.accent);
        cairo_fill(cr);
        painter.glyph(glyph, 0, 0, w, h, p::Ink);
        return;
    }
    // Every other icon sits on a face that is pressed when lit. The glyph is dark ink when lit and
    // the accent colour otherwise.
    painter.face(0, 0, w, h, 2.0, bitmap.lit, bitmap.accent);
    painter.glyph(glyph, 0, 0, w, h, bitmap.lit ? p::InkDark : bitmap.accent);
}

} // namespace

// Sends each bitmap to the drawer for its kind. Kinds with several pictures paint them down the
// strip, one every pictureHeight.
void drawBitmap(const BitmapRow& bitmap, Painter& painter) {
    switch (bitmap.kind) {
    case Kind::Frame: drawFrame(bitmap, painter); break;
    case Kind::Knob: drawDial(bitmap, painter, false); break;
    case Kind::BipolarKnob: drawDial(bitmap, painter, true); break;
    case Kind::CurveKnob: drawCurveKnob(bitmap, painter); break;
    case Kind::Counter: drawCounter(bitmap, painter); break;
    case Kind::Rating: drawRating(bitmap, painter); break;
    case Kind::Handle: drawHandle(bitmap, painter); break;
    case Kind::Radio: drawRadio(bitmap, painter); break;
    case Kind::Grid: drawGrid(bitmap, painter); break;
    case Kind::OnOff: drawOnOff(bitmap, painter); break;
    case Kind::Trigger: drawTrigger(bitmap, painter); break;
    case Kind::Step: drawStep(bitmap, painter); break;
    case Kind::Overlay: drawOverlay(bitmap, painter); break;
    case Kind::Marker: drawMarker(bitmap, painter); break;
    case Kind::SliceHandle: drawSliceHandle(bitmap, painter); break;
    case Kind::ListRow: drawListRow(bitmap, painter); break;
    case Kind::RowMarker: drawRowMarker(bitmap, painter); break;
    case Kind::Icon: drawIcon(bitmap, painter); break;
    }
}

} // namespace qdvres
