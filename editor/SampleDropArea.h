#pragma once
// The line of the sampler page that names a layer's sample and takes sample
// files dropped onto it: it shows the engine's value text of its edit
// index, hands dropped files to the engine in one DraggedFilePath_c marked
// "SampleDropArea" with its tag (the engine loads them into the layer the
// line stands for and the layers after it), and shows its mark picture
// while a drag hovers over it (until the drag leaves or drops) or while
// the editor marks it as the pad sample browser's target. A click does
// nothing.

#include "editor/CControlKx.h"

namespace VSTGUI {
class CBitmap;
class CDragContainer;
class CFontDesc;
} // namespace VSTGUI

namespace GUI {

class SampleDropArea : public CControlKx {
public:
    // The source name the engine knows drop areas by.
    static constexpr const char* SourceName = "SampleDropArea";

    // font is not owned; the colour is the text's.
    SampleDropArea(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CFontDesc* font,
                   VSTGUI::CColor colour, VSTGUI::CHoriTxtAlign align);
    ~SampleDropArea() override;

    void draw(VSTGUI::CDrawContext* context) override;
    // The dropped file items, in order, go to the engine of the editor
    // that shows the area; true when there were any. The drag's mark goes
    // (a drop ends the drag; no leave follows); the browser's stays.
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragLeave(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    // Clicks are not taken.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* name) const override;

    // Dirty only when the mark changes.
    virtual void mark(bool on);
    bool isMarked() const { return marked; }
    // Held while set; null draws no mark.
    void setMarkBitmap(VSTGUI::CBitmap* bitmap);
    VSTGUI::CBitmap* getMarkBitmap() const { return markBitmap; }

private:
    // Takes the mark away if the hovering drag made it.
    void endDragMark();

    VSTGUI::CFontDesc* areaFont;
    VSTGUI::CBitmap* markBitmap = nullptr;
    bool marked = false;
    bool dragMarked = false;  // the mark is the hovering drag's
};

} // namespace GUI
