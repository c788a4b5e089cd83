#pragma once
// Drawing helpers over Cairo for the bitmap generator: the caption fonts,
// panels, wells, button faces, text and the small glyphs that stand for a
// word on buttons and radio cells.
//
// Glyph names (a text starting with '@'): prev, next, first, last, up,
// down, clear, more, menu, show, table, library, folder, drag, minus, plus,
// play, preview, load, dot, remove, sync, reverse, zerocross, sine,
// triangle, saw, square, lowpass, highpass, bandpass, notch.

#include "resources/BitmapTable.h"
#include "resources/Decorations.h"

#include <cairo.h>

#include <string>
#include <string_view>

namespace qdvres {

// The two faces of the captions, read from font files rather than found
// through the machine's font configuration, and drawn without hinting, so
// that every machine with the same files draws the same pixels.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Loads both faces; on failure says why in error and answers false.
    bool load(const std::string& regularFile, const std::string& boldFile, std::string& error);

    cairo_font_face_t* regular() const { return regular_; }
    cairo_font_face_t* bold() const { return bold_; }

private:
    struct Library;
    Library* library_ = nullptr;
    cairo_font_face_t* regular_ = nullptr;
    cairo_font_face_t* bold_ = nullptr;
};

struct TextStyle {
    double size = 7.0;   // pixels per em
    bool bold = true;
    Colour colour;
    Align align = Align::Centre;
};

class Painter {
public:
    Painter(cairo_t* cr, const Fonts& fonts);

    cairo_t* context() const { return cr_; }

    void setColour(Colour c, double alpha = 1.0);
    void roundedRect(double x, double y, double w, double h, double radius);
    void fillRect(double x, double y, double w, double h, Colour c, double alpha = 1.0);

    // A vertical gradient from top to bottom over the current path, which it uses up.
    void fillGradient(double y0, double y1, Colour top, Colour bottom);

    void panel(Rect r);
    void well(Rect r);
    // A light sunken field, for controls that write black text.
    void lightWell(Rect r);
    // A raised face; lit draws it in the accent.
    void face(double x, double y, double w, double h, double radius, bool lit, Colour accent);
    void rule(Rect r);
    void track(Rect r);
    void scroll(Rect r);

    // Text in a box, vertically centred on its capitals; a '@' name draws
    // the glyph instead.
    void text(std::string_view text, double x, double y, double w, double h, const TextStyle& style);
    double textWidth(std::string_view text, double size, bool bold);

    void glyph(std::string_view name, double x, double y, double w, double h, Colour c);

private:
    // A one-pixel shadow along the rectangle's top and left edges.
    void shadowTopLeft(Rect r);
    void waveform(std::string_view name, double x, double y, double w, double h);
    void response(std::string_view name, double x, double y, double w, double h);

    cairo_t* cr_;
    const Fonts& fonts_;
};

} // namespace qdvres
