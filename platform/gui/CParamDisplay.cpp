/*
 * Setters here mark the display dirty only when the new value differs from the stored one, so
 * repeating a value costs no redraw. draw paints the background and frame through drawBack, then
 * the text that displayText returns through drawText, and then clears the dirty flag.
 */
#include "platform/gui/CParamDisplay.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <cstring>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap, long bits)
    : CControl(rect, l, t, bitmap), style(bits) {
    // setFont takes a reference on the font, and the destructor drops it. If kNormalFont were
    // null, font would stay null, and the destructor checks for that.
    setFont(kNormalFont);
}

CParamDisplay::~CParamDisplay() {
    if (font)
        font->forget();
}

void CParamDisplay::setFont(CFontDesc* newFont) {
    if (!newFont || newFont == font)
        return;
    // The new font is held before the old one is let go. Since an equal font returns early, each
    // display holds exactly one reference on its current font.
    newFont->remember();
    if (font)
        font->forget();
    font = newFont;
    setDirty(true);
}

void CParamDisplay::setTxtFace(CTxtFace f) {
    if (f != face)
        setDirty(true);
    face = f;
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align) {
    if (align != horiAlign)
        setDirty(true);
    horiAlign = align;
}

void CParamDisplay::setFontColor(const CColor& c) {
    if (c != fontColor)
        setDirty(true);
    fontColor = c;
}

void CParamDisplay::setBackColor(const CColor& c) {
    if (c != backColor)
        setDirty(true);
    backColor = c;
}

void CParamDisplay::setFrameColor(const CColor& c) {
    if (c != frameColor)
        setDirty(true);
    frameColor = c;
}

void CParamDisplay::setStyle(long bits) {
    if (bits != style)
        setDirty(true);
    style = bits;
}

void CParamDisplay::setBackOffset(const CPoint& offset) {
    if (offset != backOffset)
        setDirty(true);
    backOffset = offset;
}

void CParamDisplay::drawBack(CDrawContext* context, CBitmap* bitmap) {
    if (style & kNoDrawStyle)
        return;
    if (bitmap) {
        // A transparent display draws its bitmap with drawTransparent. Without a bitmap, a
        // transparent display paints nothing behind the frame.
        if (getTransparency())
            bitmap->drawTransparent(context, size, backOffset);
        else
            bitmap->draw(context, size, backOffset);
    } else if (!getTransparency()) {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    if (!(style & kNoFrame)) {
        context->setFrameColor(frameColor);
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        context->drawRect(size, kDrawStroked);
    }
}

void CParamDisplay::drawText(CDrawContext* context, const std::string& text) {
    // Empty text skips the font and colour setup.
    if ((style & kNoTextStyle) || text.empty())
        return;
    context->setFont(font, 0, face);
    context->setFontColor(fontColor);
    context->drawString(text.c_str(), size, false, horiAlign);
}

void CParamDisplay::draw(CDrawContext* context) {
    drawBack(context, getBackground());
    drawText(context, displayText());
    // Cleared after painting, so a setter's change marks it again for the next redraw.
    setDirty(false);
}

bool CParamDisplay::isTypeOf(const char* name) const {
    // Matches its own name, else asks CControl; a null name never matches here.
    return (name && std::strcmp(name, "CParamDisplay") == 0) || CControl::isTypeOf(name);
}

} // namespace VSTGUI
