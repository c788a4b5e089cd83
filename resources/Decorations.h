#pragma once
// The decoration table: what the generator draws into the frame
// backgrounds besides the panel itself. Captions name the controls placed
// on a frame, wells lie under its text fields, menus, lists and displays,
// tracks under its sliders, and button faces stand where the pages place
// command buttons that have no picture of their own (the kit bar, the layer
// table, the loop pages, the librarians and browsers).

#include <span>

namespace qdvres {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class DecorationKind {
    Panel,        // raised panel; the text is its title
    Title,        // large accent text
    Wordmark,     // the product's name, as tall as the rect
    Caption,      // small caption
    KnobCaption,  // caption under (or over) a dial; rect x, y is the dial's centre
    Well,         // sunken field
    LightWell,    // light sunken field under a control that writes black text
    Button,       // button face with a word or a glyph ('@' name)
    Track,        // slider groove
    Scroll,       // sunken scroll track with its two arrow ends
    Rule,         // separating line
};

enum class Align { Left, Centre, Right };

// Draws the row count x count2 times, stepping (dx, dy) and (dx2, dy2); a
// "%d" in the text becomes firstNumber plus the running index.
struct Repeat {
    int count = 1, dx = 0, dy = 0;
    int count2 = 1, dx2 = 0, dy2 = 0;
    int firstNumber = 1;
};

struct Decoration {
    int on = 0;                  // bitmap id
    DecorationKind kind = DecorationKind::Caption;
    Rect rect{};
    const char* text = "";
    Align align = Align::Centre;
    int dial = 0;                // KnobCaption: the dial's bitmap id
    bool above = false;          // KnobCaption: over the dial instead of under it
    Repeat repeat{};
};

// Every decoration, in drawing order.
std::span<const Decoration> decorationTable();

} // namespace qdvres
