#pragma once
// A drawing context that paints nothing and keeps every call: its kind, its
// geometry in device coordinates, the state at the call, the view being
// drawn and the rectangle of pixels the call may change. Tests read what a
// view drew, and where; the frame can draw into it headless.
//
// Text is measured with a fixed advance of six tenths of the font size per
// character (in the narrow face of a fitted text, nine tenths of that),
// rounded to whole pixels, so layouts that depend on text width come out
// the same everywhere.

#include "platform/gui/CDrawContext.h"

#include <string>
#include <vector>

namespace VSTGUI {

class RecordingDrawContext : public CDrawContext {
public:
    // A kept call: the op with its text and font name copied.
    struct Record_t {
        DrawOp op;
        std::string text;
        std::string fontName;
    };

    RecordingDrawContext(CCoord width, CCoord height) : CDrawContext(width, height) {}

    const std::vector<Record_t>& records() const { return kept; }
    void clear() {
        kept.clear();
        longest = 0;
        measures = 0;
        bytes = 0;
    }
    // The texts measured since the last clear, the most bytes of one, and
    // the bytes of all.
    size_t textsMeasured() const { return measures; }
    size_t longestMeasured() const { return longest; }
    size_t bytesMeasured() const { return bytes; }
    // The views that drew at least one call, in the order of their first.
    std::vector<const CView*> viewsDrawn() const;
    // The records of one view.
    std::vector<const Record_t*> recordsOf(const CView* view) const;

    static CCoord fixedTextWidth(const char* text, int fontSize, bool narrow = false);

protected:
    void render(const DrawOp& op) override;
    CCoord measureText(const char* text, const State_t& state) override;

private:
    std::vector<Record_t> kept;
    size_t longest = 0;
    size_t measures = 0;
    size_t bytes = 0;
};

} // namespace VSTGUI
