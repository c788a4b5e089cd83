#pragma once
// A row of the performance-set list. A left press selects it and starts a
// drag: while the button is held the row under the pointer shows where the
// entry would land (the up marker when it lies above the dragged row, the
// down marker below), the list scrolls a line every 8 ms while the pointer
// is above or below it, and the release asks the engine to move the entry
// to the marked row.

#include "editor/BrowserItem_i.h"

namespace VSTGUI {
class CVSTGUITimer;
} // namespace VSTGUI

namespace GUI {

class PerformanceSet_c;

class PerfGUIItem_c : public BrowserItem_i {
public:
    static constexpr int Height = 13;
    // The automatic scroll's step interval.
    static constexpr int ScrollMs = 8;
    // Text sizes of an unselected and a selected row; the text starts this
    // far right of the row's left edge.
    static constexpr int TextSize = 9, SelectedTextSize = 11, TextInset = 5;
    static constexpr VSTGUI::CColor TextColour{223, 205, 4, 255};
    static constexpr VSTGUI::CColor SelectedTextColour{240, 215, 4, 255};

    struct Bitmaps_t {
        VSTGUI::CBitmap* background = nullptr;
        VSTGUI::CBitmap* selectedBackground = nullptr;
        VSTGUI::CBitmap* downMarker = nullptr;
        VSTGUI::CBitmap* upMarker = nullptr;
    };

    // Row `index` of the list at (x, y), `width` wide; the pictures are
    // the list's (not owned).
    PerfGUIItem_c(PerformanceSet_c* list, int index, int x, int y, int width, CControlListenerKx* listener, int tag,
                  const Bitmaps_t& bitmaps);
    ~PerfGUIItem_c() override;

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    // Points in the list's coordinates.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    // Takes nothing dropped from outside (answers true).
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;

    // The marker shown in place of the background; null for none.
    void setMarker(VSTGUI::CBitmap* marker);
    VSTGUI::CBitmap* getMarker() const { return marker; }
    bool isScrolling() const { return timer != nullptr; }

    bool isTypeOf(const char* name) const override;

private:
    PerformanceSet_c* list() const;
    // Takes the marker off row `row` when it is a row of the list.
    void unmark(int row);
    void releaseScrollTimer();

    Bitmaps_t bitmaps;
    VSTGUI::CBitmap* marker = nullptr;
    int dropTarget = -1;
    int lastHovered = -1;
    bool scrollUp = false;
    VSTGUI::CVSTGUITimer* timer = nullptr;
};

} // namespace GUI
