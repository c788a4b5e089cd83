#pragma once
// A control that shows a text it is given.

#include "platform/gui/CParamDisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay {
public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr, long style = 0);

    // Null is the empty text; a new text redraws.
    void setText(const char* text);
    const char* getText() const { return text.c_str(); }
    bool isTypeOf(const char* name) const override;

protected:
    std::string displayText() const override { return text; }

private:
    std::string text;
};

} // namespace VSTGUI
