#pragma once
// The performance-set list: the engine's 128 kits as numbered rows. A row
// dragged to another position asks the engine to move its entry there; a
// kit row of the kit librarian dragged onto the list selects the entry
// under the pointer and, dropped, asks the engine to put the kit there.
// The list never changes the set itself: the engine changes it and the
// editor hands the list the new set (setKitsList).
//
// Threads: the user-interface thread only.

#include "base/Path_c.h"
#include "editor/BrowserContainer_i.h"
#include "editor/DropListener.h"

#include <vector>

namespace GUI {

class PerfSet;

class PerformanceSet_c : public BrowserContainer_i, public DropListener {
public:
    static constexpr int Entries = 128;
    static constexpr int RowHeight = 13;
    // Where the rows start, and the room a row leaves at the list's right
    // edge besides the scroll bar.
    static constexpr int RowX = 1, RowY = 1, RowMargin = 5;

    // An empty set of 128 entries with no rows yet; single selection.
    PerformanceSet_c(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                     CControlListenerKx* listener, int tag);
    ~PerformanceSet_c() override;

    // The pictures of rows made later (not owned; the list holds a
    // reference while it keeps them).
    void setBitmaps(VSTGUI::CBitmap* row, VSTGUI::CBitmap* selectedRow);
    void setInserterBitmaps(VSTGUI::CBitmap* up, VSTGUI::CBitmap* down);
    VSTGUI::CBitmap* getUpMarker() const { return upMarker; }
    VSTGUI::CBitmap* getDownMarker() const { return downMarker; }

    // A copy of the engine's set; deselect first forgets the selection.
    void setKitsList(const PerfSet& set, bool deselect);
    const Tool::Disk::Path_c& getEntry(int n) const;
    // Moves the selection by n rows, staying within the entries; with no
    // selection, n = 1 selects entry 0.
    void advancePosition(int n);
    // Makes the rows once and writes every row's text: its number right
    // aligned in three characters, ".  " and the entry's kit.
    void refresh() override;

    // Set while the performance-set view is shown; kit drags are taken
    // only then.
    void setShown(bool state) { shown = state; }
    bool isShown() const { return shown; }

    // ---- Drop target of the kit librarian's rows ----
    // The entry under the pointer becomes the selected one (the last entry
    // for the list's bottom edge).
    void dragMoveListen(DropListener::DragDropData& data) override;
    // Asks the engine to put the kit librarian's selected kit into the
    // selected entry; nothing without one.
    void dragDropListen(DropListener::DragDropData& data) override;
    VSTGUI::CRect getObjectRect() override;

    // Sends the engine a move of entry `from` to `to` (from = to: the kit
    // librarian's kit into the selected entry); nothing without an engine.
    void sendMove(int from, int to);

    bool isTypeOf(const char* name) const override;

private:
    void holdBitmaps(bool hold);

    std::vector<Tool::Disk::Path_c> entries;
    VSTGUI::CBitmap* rowBitmap = nullptr;
    VSTGUI::CBitmap* selectedRowBitmap = nullptr;
    VSTGUI::CBitmap* upMarker = nullptr;
    VSTGUI::CBitmap* downMarker = nullptr;
    bool shown = false;
};

} // namespace GUI
