/*
 * Turns each drawing call into a DrawOp. begin snapshots the state, the drawing view and the clip.
 * Each call moves its coordinates by the offset and sets the area it covers. finish cuts that area
 * by the clip and hands the op to render. Text is cut to length, repaired as UTF-8 and fitted
 * before it is stored, and the local strings that own it stay alive until render returns.
 */
#include "platform/gui/CDrawContext.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/TextFit.h"
#include "platform/gui/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace VSTGUI {

CDrawContext::CDrawContext(CCoord width, CCoord height)
    : surface(0, 0, std::max(width, 0), std::max(height, 0)), baseClip(surface), clip(surface) {
    setFont(kNormalFont);
}

CDrawContext::~CDrawContext() {
    if (font)
        font->forget();
}

void CDrawContext::setFont(CFontDesc* newFont, int size, int style) {
    if (!newFont)
        return;
    // The new font is remembered before the old one is forgotten, so setting the same font again
    // never lets its count reach zero in between.
    newFont->remember();
    if (font)
        font->forget();
    font = newFont;
    state.font = font;
    state.fontSize = size > 0 ? size : font->getSize();
    state.fontStyle = style >= 0 ? style : font->getStyle();
}

void CDrawContext::setBaseClip(const CRect& device) {
    // Also resets the clip, so a clip narrowed for the previous view never carries over.
    baseClip = intersection(device, surface);
    clip = baseClip;
}

void CDrawContext::setClipRect(const CRect& local) {
    CRect device = local;
    // The clip is stored in device coordinates; getClipRect converts it back by subtracting the
    // offset.
    device.offset(offset);
    clip = device.bound(baseClip);
}

CRect& CDrawContext::getClipRect(CRect& local) const {
    local = clip;
    local.offset(-offset.x, -offset.y);
    return local;
}

CDrawContext::DrawOp CDrawContext::begin(DrawOp::Kind kind) const {
    DrawOp op;
    op.kind = kind;
    // A copy, so later setters do not change an op already made.
    op.state = state;
    op.view = drawingView;
    op.clip = clip;
    return op;
}

void CDrawContext::finish(DrawOp& op) {
    // render is called even when nothing remains inside the clip.
    op.clipped = intersection(op.area, op.clip);
    render(op);
}

void CDrawContext::lineTo(const CPoint& p) {
    drawLine(pen, p);
    pen = p;
}

void CDrawContext::drawLine(const CPoint& a, const CPoint& b) {
    DrawOp op = begin(DrawOp::Kind::Line);
    op.from = a + offset;
    op.to = b + offset;
    // Pixels whose centres lie within half the width of the segment.
    const CCoord reach = state.lineWidth / 2;
    // For example, width 4 from (2, 3) to (10, 3) gives reach 2 and area (0, 1, 13, 6); the +1
    // takes in the end pixels themselves.
    op.area = CRect(std::min(op.from.x, op.to.x) - reach, std::min(op.from.y, op.to.y) - reach,
                    std::max(op.from.x, op.to.x) + 1 + reach, std::max(op.from.y, op.to.y) + 1 + reach);
    finish(op);
}

void CDrawContext::drawPoint(const CPoint& p, const CColor& colour) {
    DrawOp op = begin(DrawOp::Kind::Point);
    op.from = op.to = p + offset;
    op.colour = colour;
    op.area = CRect(op.from.x, op.from.y, op.from.x + 1, op.from.y + 1);
    finish(op);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    DrawOp op = begin(DrawOp::Kind::Rect);
    op.style = style;
    op.area = rect;
    // Normalizing first means a rectangle given right-to-left or bottom-to-top still covers its
    // pixels.
    op.area.normalize().offset(offset);
    finish(op);
}

void CDrawContext::drawString(const char* text, const CRect& rect, bool opaque, CHoriTxtAlign align) {
    // Empty opaque text still goes on, to fill the rectangle.
    if (!text || (!*text && !opaque))
        return;
    DrawOp op = begin(DrawOp::Kind::Text);
    // A text to be fitted is fitted from its first MaxFittedBytes bytes.
    std::string head;
    if (textFitting) {
        const size_t length = std::strlen(text);
        if (length > MaxFittedBytes) {
            // The cut length comes from Kel::utf8CutLength for the byte limit; head owns the
            // shortened copy.
            head.assign(text, Kel::utf8CutLength(text, length, MaxFittedBytes));
            text = head.c_str();
        }
    }
    // A text that is no UTF-8 is drawn repaired: a context never sees it.
    std::string repaired;
    if (!isDrawableUtf8(text)) {
        repaired = drawableUtf8(text);
        text = repaired.c_str();
    }
    op.text = text;
    op.opaque = opaque;
    op.area = rect;
    op.area.normalize().offset(offset);
    // The text is measured in the current state first; fitting runs only when it is too wide.
    bool fits = measureText(text, state) <= op.area.width();
    std::string fitted;
    if (!fits && textFitting) {
        const State_t asked = state;
        // The measure callback keeps the asked colours, font and style and varies only the size
        // and the narrow face, as fitText tries them.
        FittedText f = fitText(text, op.area.width(), state.fontSize, [&](const std::string& t, int size, bool narrow) {
            State_t s = asked;
            s.fontSize = size;
            s.narrow = narrow;
            return measureText(t.c_str(), s);
        });
        // fitted owns the text that op.text points to until render, called from finish, returns.
        fitted = std::move(f.look.text);
        op.text = fitted.c_str();
        op.state.fontSize = f.look.size;
        op.state.narrow = f.look.narrow;
        fits = f.fits;
    }
    // A text that is still too wide starts at the left edge.
    op.align = fits ? align : kLeftText;
    finish(op);
}

CCoord CDrawContext::getStringWidth(const char* text) {
    if (!text || !*text)
        return 0;
    // Repaired as drawString repairs it, but neither cut nor fitted.
    if (!isDrawableUtf8(text))
        return measureText(drawableUtf8(text).c_str(), state);
    return measureText(text, state);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& rect, const CPoint& source, BitmapBlend blend,
                              unsigned char alpha) {
    // isLoaded reads a deferred picture first; a 0 by 0 bitmap makes no op.
    if (!bitmap.isLoaded())
        return;
    DrawOp op = begin(DrawOp::Kind::Bitmap);
    op.bitmap = &bitmap;
    op.source = source;
    op.blend = blend;
    op.alpha = alpha;
    CRect dest = rect;
    dest.normalize().offset(offset);
    // Where the whole picture would lie, cut to the rectangle.
    op.pictureOrigin = CPoint(dest.left - source.x, dest.top - source.y);
    const CRect picture = CRect::at(op.pictureOrigin, bitmap.getWidth(), bitmap.getHeight());
    op.area = intersection(dest, picture);
    finish(op);
}

} // namespace VSTGUI
