// The menu base and the sub-menu of a grouped menu.
#include "editor/CMenuBase.h"

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"

#include <algorithm>

using namespace VSTGUI;

CMenuBase::CMenuBase(const CRect& rect, CControlListenerKx* l, int t, CBitmap* background, CBitmap* pressed,
                     long bits)
    : COptionMenu(rect, l, t, background, pressed, bits),
      listenerKx(l),
      backgroundBitmap(background),
      pressedBitmap(pressed) {
    // Without a background the kit must not paint one.
    setTransparency(background == nullptr);
}

CMouseEventResult CMenuBase::onMouseDown(CPoint& where, const long& buttons) {
    const bool right = (buttons & kRButton) != 0;
    // Set before the kit's press runs, so isGroup already reflects this press while the kit
    // handles it.
    group = right;
    const CMouseEventResult result = COptionMenu::onMouseDown(where, buttons);
    // Reported only after the kit's handler has returned.
    if (listenerKx)
        listenerKx->touched(this, right);
    // The kit's idle: the menu drawn as shown.
    if (CFrame* frame = getFrame())
        if (AEffGUIEditor* editor = frame->getEditor())
            editor->doIdleStuff();
    return result;
}

CSubMenuKx::CSubMenuKx(const CRect& rect, CControlListenerKx* l, int t, CBitmap* background, CBitmap* pressed,
                       CColor colour, long bits, int first, int r, CHoriTxtAlign)
    : CMenuBase(rect, l, t, background, pressed, bits), range(r) {
    firstItem = first;
    setFont(kNormalFontSmall);
    setFontColor(colour);
}

float CSubMenuKx::getValue() {
    if (range <= 0)
        return 0.0f;
    const long index = getCurrentIndex();
    // With first 4, range 10 and entry 2, the value is 0.6. No current entry (a negative index)
    // counts as entry 0.
    return float(std::max(index, 0L) + firstItem) / float(range);
}
