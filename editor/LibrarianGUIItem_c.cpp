// A librarian row: buttons, drawing, presses and the drag onto drop targets.
#include "editor/LibrarianGUIItem_c.h"

#include "editor/BrowserContainer_i.h"
#include "editor/DropListener.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <cstring>
#include <vector>

using namespace VSTGUI;

namespace GUI {

namespace {

int widthOf(const CBitmap* b) { return b ? b->getWidth() : 0; }
int heightOf(const CBitmap* b) { return b ? b->getHeight() : 0; }

} // namespace

LibrarianGUIItem_c::LibrarianGUIItem_c(BrowserContainer_i* owner, int i, int x, int y, int width,
                                       CControlListenerKx* l, int t)
    : BrowserItem_i(owner, i, x, y, width, RowHeight, l, t) {
    setColors(kBlackCColor, NameColour, kBlackCColor, SelectedNameColour);
    // A row that shows no entry draws nothing: what lies behind it shows.
    setTransparency(true);
    placeButtons();
}

LibrarianGUIItem_c::~LibrarianGUIItem_c() = default;

bool LibrarianGUIItem_c::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "LibrarianGUIItem_c") == 0) || BrowserItem_i::isTypeOf(name);
}

// ---------------------------------------------------------------- buttons

void LibrarianGUIItem_c::storePictures(CBitmap** look, CBitmap* background, CBitmap* firstButton,
                                       CBitmap* thirdButton, CBitmap* secondButton) {
    look[PictureBackground] = background;
    look[PictureButton1] = firstButton;
    look[PictureButton2] = secondButton;
    look[PictureButton3] = thirdButton;
    setDirty(true);
}

void LibrarianGUIItem_c::setBitmaps(CBitmap* background, CBitmap* firstButton, CBitmap* thirdButton,
                                    CBitmap* secondButton) {
    storePictures(normal, background, firstButton, thirdButton, secondButton);
    placeButtons();
}

void LibrarianGUIItem_c::setSelBitmaps(CBitmap* background, CBitmap* firstButton, CBitmap* thirdButton,
                                       CBitmap* secondButton) {
    storePictures(chosen, background, firstButton, thirdButton, secondButton);
}

void LibrarianGUIItem_c::setButtonsVisibility(bool first, bool second) {
    firstButtonShown = first;
    secondButtonShown = second;
    setDirty(true);
}

const CRect& LibrarianGUIItem_c::getButtonRect(int button) const {
    return buttonRects[button <= 1 ? 0 : (button >= 3 ? 2 : 1)];
}

void LibrarianGUIItem_c::placeButtons() {
    const CRect& row = getViewSize();
    const CBitmap* b1 = normal[PictureButton1];
    const CBitmap* b2 = normal[PictureButton2];
    const CBitmap* b3 = normal[PictureButton3];
    CRect& r1 = buttonRects[0];
    r1.left = row.left + Button1Left;
    r1.right = r1.left + widthOf(b1);
    r1.top = row.top + ButtonTop;
    r1.bottom = r1.top + heightOf(b1);
    CRect& r3 = buttonRects[2];
    r3.right = row.right - Button3RightInset;
    r3.left = r3.right - widthOf(b3);
    r3.top = row.top + ButtonTop;
    r3.bottom = r3.top + heightOf(b3);
    CRect& r2 = buttonRects[1];
    r2.right = r3.left - Button2Gap;
    r2.left = r2.right - widthOf(b2);
    r2.top = row.top + ButtonTop;
    r2.bottom = r2.top + heightOf(b2);
}

void LibrarianGUIItem_c::setPosition(int x, int y) {
    BrowserItem_i::setPosition(x, y);
    placeButtons();
}

int LibrarianGUIItem_c::areaAt(const CPoint& where) const {
    if (firstButtonShown && within(buttonRects[0], where))
        return AreaButton1;
    if (secondButtonShown && within(buttonRects[1], where))
        return AreaButton2;
    if (within(buttonRects[2], where))
        return AreaButton3;
    return AreaRow;
}

// ---------------------------------------------------------------- drawing

CRect LibrarianGUIItem_c::nameRect() const {
    const CRect& row = getViewSize();
    // Counted from the row's left edge to button 1's right edge in the
    // list: rows at x 1 start their names 13 pixels plus button 1's width
    // from the list's left edge. The name ends before the buttons at the
    // right, shown or not, so a long one never runs under them.
    return CRect(row.left + buttonRects[0].right + NameGap, row.top, buttonRects[1].left - NameGap, row.bottom);
}

void LibrarianGUIItem_c::draw(CDrawContext* context) {
    if (emptyRow) {
        CControlKx::draw(context);
        return;
    }
    CControlKx::draw(context);
    CBitmap* const* pictures = selected ? chosen : normal;
    const CRect& row = getViewSize();
    if (CBitmap* background = pictures[PictureBackground])
        background->draw(context, row);

    CFontDesc* previousFont = context->getFont();
    const int previousSize = context->getFontSize();
    const int previousStyle = context->getFontStyle();
    context->setFont(kNormalFontVerySmall, selected ? SelectedNameSize : NameSize, NameStyle);
    context->setFontColor(selected ? colors[3] : colors[1]);
    context->drawString(displayString.c_str(), nameRect(), false, kLeftText);
    context->setFont(previousFont, previousSize, previousStyle);

    const bool shown[3] = {firstButtonShown, secondButtonShown, true};
    for (int b = 0; b < 3; ++b) {
        if (!shown[b])
            continue;
        if (CBitmap* button = pictures[PictureButton1 + b])
            button->drawTransparent(context, buttonRects[b]);
    }
}

// ---------------------------------------------------------------- mouse

CMouseEventResult LibrarianGUIItem_c::onMouseDown(CPoint& where, const long& buttons) {
    clickedArea = buttons == kLButton ? areaAt(where) : AreaRow;
    dragArmed = (buttons & kLButton) != 0;
    BrowserItem_i::onMouseDown(where, buttons);
    // Handled with moves and release: a left press may become a drag.
    return onMouseMoved(where, buttons);
}

CMouseEventResult LibrarianGUIItem_c::onMouseMoved(CPoint& where, const long& buttons) {
    if ((buttons & kLButton) == 0 || !dragArmed || getViewSize().pointInside(where))
        return kMouseEventHandled;
    dragOver(where);
    return kMouseEventHandled;
}

CMouseEventResult LibrarianGUIItem_c::onMouseUp(CPoint& where, const long& buttons) {
    const bool armed = dragArmed;
    dragArmed = false;
    if (armed && (buttons & kLButton) != 0 && !getViewSize().pointInside(where))
        dropAt(where);
    return kMouseEventHandled;
}

void LibrarianGUIItem_c::forceMouseUp() { dragArmed = false; }

// ---------------------------------------------------------------- dragging

namespace {

// The drag's pointer, given in the list's coordinates, in those of the
// target's parent view, where its rectangle lies. Only a view shown in the
// list's window takes part: a target on a page not shown is no target.
bool pointFor(const BrowserContainer_i& list, DropListener* target, const CPoint& where,
              DropListener::DragDropData& data) {
    const auto* view = dynamic_cast<const CView*>(target);
    if (view == nullptr || view->getFrame() == nullptr || view->getFrame() != list.getFrame())
        return false;
    const CView* parent = view->getParentView();
    if (parent == nullptr)
        return false;
    CPoint point = where;
    list.localToFrame(point);
    parent->frameToLocal(point);
    data.x = point.x;
    data.y = point.y;
    return within(target->getObjectRect(), point);
}

} // namespace

void LibrarianGUIItem_c::dragOver(const CPoint& where) {
    // A target's answer may change the list's targets: the pass goes over
    // those there were when it began, each still registered.
    const std::set<DropListener*>& registered = container->getDropTargets();
    const std::vector<DropListener*> targets(registered.begin(), registered.end());
    for (DropListener* target : targets) {
        if (registered.count(target) == 0)
            continue;
        DropListener::DragDropData data;
        if (pointFor(*container, target, where, data))
            target->dragMoveListen(data);
    }
}

void LibrarianGUIItem_c::dropAt(const CPoint& where) {
    for (DropListener* target : container->getDropTargets()) {
        DropListener::DragDropData data;
        if (pointFor(*container, target, where, data)) {
            // One drop, on one target: the answer may change the list.
            target->dragDropListen(data);
            return;
        }
    }
}

} // namespace GUI
