#pragma once
// The scrolling list base of every list view: a page section that owns its
// rows, lays them out from a scroll offset, shows only the rows that start
// inside its height, keeps a selection (single, or several with Shift
// ranges and Command toggles) and has a scroll bar at its right edge.
// Concrete lists make their rows in refresh and hear of clicks, double
// clicks and right clicks through the hooks.
//
// Rows are counted kit views: the list holds one reference to each, and
// the view tree another while the row is shown (a child view). Handlers
// that run inside a row's own event may refresh the list; a row is never
// deleted under its own feet, since the kit holds the view it calls for
// the length of the call and the list only forgets its references.

#include "editor/CModulFrameKx.h"

#include <initializer_list>
#include <set>
#include <vector>

class CControlListenerKx;
class Synth;
class DropListener;

namespace GUI {

class BrowserItem_i;

class BrowserContainer_i : public CModulFrameKx {
public:
    class VScrollBar_c;

    // The scroll bar's width at the list's right edge.
    static constexpr int ScrollBarWidth = 11;

    // At (x, y) of its section, width by height; without background the
    // list shows what lies behind it. The list wants the keyboard focus.
    BrowserContainer_i(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                       CControlListenerKx* listener, int tag);
    // Destroys the rows; the drop targets are not the list's.
    ~BrowserContainer_i() override;

    // A list takes no keys and passes none to its rows: -1 for every key.
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;

    // ---- Hooks of the concrete lists ----
    // After every left click on a row, once the selection has changed;
    // true forgets the selection (the list changed under it).
    virtual bool onClick(int index, int buttons);
    virtual void onRightClick(int index, int buttons);
    virtual void onDoubleClick(int index, int buttons);
    // Makes and fills the rows from the list's entries.
    virtual void refresh() = 0;
    // Wheel turns from a row or the scroll bar: n + 1 line steps, n the
    // distance's size rounded, towards the top for a positive distance.
    // Answers false.
    using CModulFrameKx::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    // A turn over a row or the scroll bar: a vertical one scrolls, its
    // sign flipped for a device that reports it reversed; a horizontal one
    // does nothing.
    void wheelFromChild(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                        const long& buttons);
    // Places the rows for the scroll offset and shows those that start
    // inside the list; the offset is first brought into the range the
    // content allows.
    virtual void handleVScroll();

    // ---- Selection ----
    // The selection rules of a left click on a row (called by the row);
    // an index outside the rows does nothing.
    void itemClicked(int index, int buttons);
    void select(int index);
    void deSelect(int index);
    void deSelectAll();
    void disableMultiSelect();
    void setMultiSelect(bool state) { multiSelect = state; }
    bool isMultiSelect() const { return multiSelect; }
    const std::set<int>& getSelection() const { return selection; }
    int getLastSelected() const { return lastSelected; }

    // ---- Rows ----
    // Takes the list's reference to the row (as made), at index getRowCount();
    // the row is shown by the next handleVScroll.
    void appendRow(BrowserItem_i* row);
    // Takes every row out and forgets it; the scroll offset stays.
    void destroyAllItems();
    int getRowCount() const { return int(rows.size()); }
    BrowserItem_i* getRow(int index) const;

    // ---- Scrolling ----
    int getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(int offset) { scrollOffset = offset; }
    // The lowest offset the content allows (0 when it fits).
    int lowestOffset() const;
    VScrollBar_c* getScrollBar() const { return scrollBar; }
    void setScrollBarColor(const VSTGUI::CColor& colour);

    // ---- Drop targets (not owned) ----
    void addDropTarget(DropListener* target) { dropTargets.insert(target); }
    void removeDropTarget(DropListener* target) { dropTargets.erase(target); }
    const std::set<DropListener*>& getDropTargets() const { return dropTargets; }

    int getTag() const { return tag; }

    bool isTypeOf(const char* name) const override;

protected:
    friend class VScrollBar_c;
    // The engine of the editor whose window shows the list; null outside
    // one.
    Synth* engine() const;

    // Takes (hold) or gives back a reference to each picture a list's rows
    // draw with; null ones are passed over.
    static void holdPictures(std::initializer_list<VSTGUI::CBitmap*> pictures, bool hold);

    int lastSelected = -1;  // anchor of Shift ranges; -1 for none
    int scrollOffset = 0;   // y of the first row; never positive
    CControlListenerKx* listener;
    int tag;
    bool multiSelect = false;
    std::set<int> selection;
    std::vector<BrowserItem_i*> rows;
    VScrollBar_c* scrollBar = nullptr;
    std::set<DropListener*> dropTargets;
};

} // namespace GUI
