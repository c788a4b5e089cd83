#pragma once
// The drawing surface of the kit. Views draw in the coordinates of their
// parent view; the context's offset takes those to the surface's own
// (device) coordinates, and its clip limits every call. The base class keeps
// the state (colours, font, line width and style, offset, clip) and turns
// every call into one DrawOp in device coordinates, with the rectangle of
// pixels the call may change: its bounds cut by the clip. A concrete context
// renders the ops: RecordingDrawContext keeps them, a painting context
// changes pixels, and never outside that rectangle.
//
// Pixel rules every context follows (x and y count pixel columns and rows):
// - a rectangle covers left <= x < right, top <= y < bottom; filled, all of
//   those pixels; stroked, the ring lineWidth pixels wide just inside that
//   edge;
// - a point covers the one pixel (x, y);
// - a line of width w covers the pixels whose centres lie within w / 2 of
//   the segment between the centres of its two end pixels, both ends
//   included;
// - text lies inside its rectangle, centred vertically, aligned left,
//   centred or right, and is cut at the rectangle's edges; opaque text fills
//   the rectangle with the fill colour first; a text too wide for its
//   rectangle is drawn fitted (TextFit.h) unless fitting is off;
// - a bitmap puts picture pixel (offset.x, offset.y) at the rectangle's
//   top-left corner and fills the rectangle as far as the picture reaches.
//
// The kit sets a base clip for each view it draws: setClipRect can narrow
// it, never widen it, and resetClipRect goes back to it.

#include "platform/gui/CFontDesc.h"
#include "platform/gui/GuiTypes.h"

namespace VSTGUI {

class CBitmap;
class CView;

class CDrawContext {
public:
    enum class BitmapBlend { Copy, Alpha };

    // What the state was at a call.
    struct State_t {
        CColor frameColor = kBlackCColor;
        CColor fillColor = kWhiteCColor;
        CColor fontColor = kBlackCColor;
        const CFontDesc* font = nullptr;
        int fontSize = 0;
        int fontStyle = kNormalFace;
        bool narrow = false;  // the font's narrow face (a fitted text)
        CCoord lineWidth = 1;
        CLineStyle lineStyle = kLineSolid;
    };

    // One call, in device coordinates.
    struct DrawOp {
        enum class Kind { Line, Point, Rect, Text, Bitmap };
        Kind kind = Kind::Rect;
        State_t state;
        const CView* view = nullptr;  // the view being drawn, if the kit knows it
        CRect clip;                   // the clip at the call
        CRect area;                   // what the call covers before clipping
        CRect clipped;                // area cut by the clip: the pixels it may change
        CPoint from, to;              // line ends; a point's pixel in `from`
        CColor colour;                // a point's colour
        CDrawStyle style = kDrawStroked;  // rectangles
        const char* text = nullptr;   // text, valid during render()
        CHoriTxtAlign align = kCenterText;
        bool opaque = false;
        const CBitmap* bitmap = nullptr;
        CPoint source;                // bitmap offset
        CPoint pictureOrigin;         // where the picture's pixel (0, 0) lies
        BitmapBlend blend = BitmapBlend::Copy;
        unsigned char alpha = 255;
    };

    // A surface of the given size in pixels, its whole area the clip.
    CDrawContext(CCoord width, CCoord height);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    CCoord getWidth() const { return surface.width(); }
    CCoord getHeight() const { return surface.height(); }

    void setFrameColor(const CColor& c) { state.frameColor = c; }
    CColor getFrameColor() const { return state.frameColor; }
    void setFillColor(const CColor& c) { state.fillColor = c; }
    CColor getFillColor() const { return state.fillColor; }
    void setFontColor(const CColor& c) { state.fontColor = c; }
    CColor getFontColor() const { return state.fontColor; }
    void setLineWidth(CCoord width) { state.lineWidth = width < 1 ? 1 : width; }
    CCoord getLineWidth() const { return state.lineWidth; }
    void setLineStyle(CLineStyle style) { state.lineStyle = style; }
    CLineStyle getLineStyle() const { return state.lineStyle; }
    // The font, held while set; a size above 0 and a style of 0 or more
    // replace the font's own. A null font changes nothing.
    void setFont(CFontDesc* font, int size = 0, int style = -1);
    CFontDesc* getFont() const { return font; }
    int getFontSize() const { return state.fontSize; }
    int getFontStyle() const { return state.fontStyle; }
    const State_t& getState() const { return state; }

    // Device position of the local origin.
    void setOffset(const CPoint& o) { offset = o; }
    CPoint getOffset() const { return offset; }
    // Clip in local coordinates, cut by the base clip.
    void setClipRect(const CRect& local);
    CRect& getClipRect(CRect& local) const;
    void resetClipRect() { clip = baseClip; }

    void moveTo(const CPoint& p) { pen = p; }
    // A line from the pen, which then stands at p.
    void lineTo(const CPoint& p);
    void drawLine(const CPoint& a, const CPoint& b);
    void drawPoint(const CPoint& p, const CColor& colour);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    // Null text draws nothing; empty text draws nothing unless opaque. Text
    // is UTF-8; what is not is drawn repaired (Utf8Text.h). A text wider
    // than the rectangle is fitted to it (TextFit.h: narrow face, fewer
    // decimals, a smaller size, an ellipsis) and keeps its alignment; one
    // that still does not fit, or any wide text while fitting is off,
    // starts at the rectangle's left edge whatever the alignment, so the
    // cut falls at its end, where a name is least missed.
    void drawString(const char* text, const CRect& rect, bool opaque = false, CHoriTxtAlign align = kCenterText);
    // Width in pixels of the text in the current font, repaired as drawn
    // and not fitted.
    CCoord getStringWidth(const char* text);
    // Fitting of wide texts, on unless switched off (a text being edited
    // is drawn as typed, where its caret was measured).
    void setTextFitting(bool on) { textFitting = on; }
    bool getTextFitting() const { return textFitting; }
    void drawBitmap(const CBitmap& bitmap, const CRect& rect, const CPoint& source, BitmapBlend blend,
                    unsigned char alpha);

    // Used by the kit while it draws a view: the clip in device coordinates
    // that the view's calls stay in, and the view they belong to.
    void setBaseClip(const CRect& device);
    const CRect& getBaseClip() const { return baseClip; }
    void setDrawingView(const CView* view) { drawingView = view; }
    const CView* getDrawingView() const { return drawingView; }

protected:
    virtual void render(const DrawOp& op) = 0;
    // Advance width of the text in pixels.
    virtual CCoord measureText(const char* text, const State_t& state) = 0;

private:
    DrawOp begin(DrawOp::Kind kind) const;
    void finish(DrawOp& op);

    CRect surface;
    CRect baseClip;
    CRect clip;
    CPoint offset;
    CPoint pen;
    State_t state;
    CFontDesc* font = nullptr;
    const CView* drawingView = nullptr;
    bool textFitting = true;
};

} // namespace VSTGUI
