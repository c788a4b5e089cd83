// The editor's page section: a named container with a background.
#include "editor/CModulFrameKx.h"

#include <cstring>

using namespace VSTGUI;

// A null name is stored as an empty string, so getName never returns null; the rectangle runs from
// (x, y) to (x + width, y + height).
CModulFrameKx::CModulFrameKx(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                             const char* n)
    : CViewContainer(CRect(x, y, x + width, y + height), frame, background), name(n ? n : "") {}

bool CModulFrameKx::addView(CView* view) {
    if (view == nullptr)
        return false;
    return CViewContainer::addView(view);
}

bool CModulFrameKx::isAttached(CView* view) const {
    const CView* child = this;
    // The walk starts at this section itself, so isAttached(this) is true and any ancestor reached
    // through parents that really list their child is true. A parent that is null, is not a
    // container, or does not hold the child ends the walk with false.
    for (;;) {
        if (child == view)
            return true;
        CView* parent = child->getParentView();
        if (parent == nullptr || !parent->isContainer() || !static_cast<CViewContainer*>(parent)->isChild(child))
            return false;
        child = parent;
    }
}

bool CModulFrameKx::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                            const long& buttons) {
    CView* child = getViewAt(where, false);
    if (child == nullptr)
        return false;
    // The child gets the point relative to the section's top-left: a section with left 100 passes
    // a wheel at x 130 on as x 30.
    const CPoint local(where.x - size.left, where.y - size.top);
    return child->onWheel(local, axis, distance, buttons);
}

bool CModulFrameKx::isTypeOf(const char* n) const {
    // With a null name only the base class test decides.
    return (n && std::strcmp(n, "CModulFrameKx") == 0) || CViewContainer::isTypeOf(n);
}
