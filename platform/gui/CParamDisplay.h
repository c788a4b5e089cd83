#pragma once
// The base of controls that show a text in a box: font, face, alignment and
// the colours of text, background and frame. It draws, in this order, the
// background bitmap (or, without one and unless transparent, the background
// colour), the frame, and the text, each unless a style bit leaves it out.

#include "platform/gui/CControl.h"

#include <string>

namespace VSTGUI {

class CFontDesc;

class CParamDisplay : public CControl {
public:
    // Style bits.
    enum Style : long {
        kNoTextStyle = 1 << 3,  // no text
        kNoDrawStyle = 1 << 4,  // no background and no frame
        kNoFrame = 1 << 6       // no frame
    };

    CParamDisplay(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
                  CBitmap* background = nullptr, long style = 0);
    ~CParamDisplay() override;

    // The font is held while set; null keeps the current one.
    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font; }
    void setTxtFace(CTxtFace face);
    CTxtFace getTxtFace() const { return face; }
    void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    void setFontColor(const CColor& colour);
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& colour);
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& colour);
    CColor getFrameColor() const { return frameColor; }
    void setStyle(long bits);
    long getStyle() const { return style; }
    // Where in the background bitmap the display's top-left corner lies
    // (a display over part of a page's picture); (0, 0) at first.
    void setBackOffset(const CPoint& offset);
    CPoint getBackOffset() const { return backOffset; }

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

protected:
    // The text shown; empty in the base.
    virtual std::string displayText() const { return std::string(); }
    void drawBack(CDrawContext* context, CBitmap* bitmap);
    void drawText(CDrawContext* context, const std::string& text);

    CFontDesc* font = nullptr;
    CTxtFace face = kNormalFace;
    CHoriTxtAlign horiAlign = kCenterText;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CPoint backOffset;
    long style;
};

} // namespace VSTGUI
