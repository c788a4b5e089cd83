#pragma once
// The geometry table of the editor's bitmaps: one row per resource id with
// its size, its pictures and how they stack, its kind and what the generator
// needs to draw it. The editor reads the geometry back from the files (a
// film strip's picture height is the bitmap height divided by its pictures,
// a frame is as large as its background), so every size here is what the
// pages that place the picture rely on.

#include <span>
#include <string_view>

namespace qdvres {

// A colour as 8-bit channel values.
struct Colour {
    int r = 0, g = 0, b = 0;
};

enum class Kind {
    Frame,        // page or frame background, sized to hold what is placed in it
    Knob,         // dial film strip: a value arc from the start and a pointer
    BipolarKnob,  // dial film strip whose arc grows from the middle either way
    CurveKnob,    // square pictures of a curve bending from slow to fast
    Counter,      // film strip of numbers, "-" first (the group selector)
    Rating,       // film strip of star ratings in half stars
    Handle,       // slider handle
    Radio,        // radio cells: the unselected row image above the selected one
    Grid,         // cell grid drawn under a control's cell texts
    OnOff,        // one picture per state, off above on
    Trigger,      // play pad: unlit above lit
    Step,         // gate step cell: off above on
    Overlay,      // frame drawn over a waveform, transparent inside
    Marker,       // start or end marker standing on a waveform's bottom edge
    SliceHandle,  // the slice selector's size, its boundary handle in the top-left corner
    ListRow,      // row background of a list
    RowMarker,    // drop marker that stands in for a row's background
    Icon,         // small button face or icon
};

struct BitmapRow {
    int id = 0;
    const char* role = "";
    Kind kind = Kind::Frame;
    int width = 0;
    int pictureHeight = 0;   // one picture; the bitmap is pictures of it stacked downwards
    int pictures = 1;
    Colour accent;           // the section's or the control's accent

    // Radio and grid: the cells of one row image.
    int columns = 1;
    int rows = 1;

    // Dials: where picture 0 points and how far the last one has turned,
    // degrees clockwise from straight up; they match the angles the
    // editor's knobs turn the pointer position into a value with.
    double startDegrees = 0.0;
    double sweepDegrees = 0.0;

    // Cell captions separated by '|' (radio cells), the face text of a
    // button, or a glyph name starting with '@' (see Painter.h).
    const char* text = "";

    // Rating: pixels at the left that read as "any rating".
    int leftMargin = 0;

    // Drawn in its selected look (selected rows and row buttons).
    bool lit = false;

    int height() const { return pictureHeight * pictures; }
};

// Every bitmap the editor loads, ordered by id.
std::span<const BitmapRow> bitmapTable();

// The row of an id, or null.
const BitmapRow* findBitmap(int id);

} // namespace qdvres
