/*
 * A display with no listener and tag 0 that shows its own text. setText stores null as empty and
 * redraws only on change, and isTypeOf adds the class's name.
 */
#include "platform/gui/CTextLabel.h"

#include <cstring>

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& rect, const char* initial, CBitmap* bitmap, long bits)
    : CParamDisplay(rect, nullptr, 0, bitmap, bits), text(initial ? initial : "") {}

void CTextLabel::setText(const char* newText) {
    const char* t = newText ? newText : "";
    if (text != t) {
        text = t;
        setDirty(true);
    }
}

bool CTextLabel::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "CTextLabel") == 0) || CParamDisplay::isTypeOf(name);
}

} // namespace VSTGUI
