#pragma once
// A page section of the editor: a named view container with a background
// bitmap. The editor keeps its sections by frame id and shows one child of
// a section or another as engine values pick them (SynthEditor_c).

#include "platform/gui/CViewContainer.h"

class CModulFrameKx : public VSTGUI::CViewContainer {
public:
    // At (x, y) of the section that will hold it, width by height; the name
    // is not copied (callers pass literals).
    CModulFrameKx(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                  const char* name);

    // A null view is ignored; otherwise as the kit adds it.
    bool addView(VSTGUI::CView* view) override;
    // The walk from this section up through its parents reaches view (each
    // parent holding the child the walk came from).
    virtual bool isAttached(VSTGUI::CView* view) const;
    using VSTGUI::CViewContainer::onWheel;
    // To the child under the point, with the point made relative to the
    // section; false when no child lies there.
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    bool isTypeOf(const char* name) const override;

    const char* getName() const { return name; }

private:
    const char* name;
};
