#pragma once
// The result list of a librarian page, one class per kind of library
// record: it shows a search result as rows of names with up to three
// buttons and turns clicks into librarian events for the engine:
//
//   button 3, or a double click on the row   load     {slot, item, 0}
//   button 1                                 audition {-1, item, 1}
//   button 2                                 preview  {slot, item, 2}
//   exitPreload                              end of preview {slot, cleared, 3}
//
// A click that moves the slot's selection to another row (other than on
// button 2) first ends a running preview.
//
// One list serves 48 browser slots (the pad list one per pad, the loop list
// one per loop, the kit and groove lists slot 0), each with its own result,
// selected row and scroll offset; the editor shows the slot of the pad or
// loop being edited with setData. A slot's result is a shared, unchanging
// result list of the library: showing or switching slots copies no records.
//
// Rows are made only when a result is longer than any before, appended to
// those there are; a shorter result relabels and hides rows. No row is
// deleted while the list lives, so an event of a row that refreshes the
// list (a load the engine answers with a new result, a drop) never runs on
// a freed row.

#include "editor/BrowserSlots.h"
#include "engine/EditorPayloads.h"
#include "library/SearchEngine.h"

#include <type_traits>
#include <vector>

class Synth;

namespace GUI {

class LibrarianGUIItem_c;

// The pictures every row of a librarian list is drawn with; not owned (the
// list holds a reference to each while set).
struct LibrarianRowBitmaps_t {
    VSTGUI::CBitmap* background = nullptr;
    VSTGUI::CBitmap* button1 = nullptr;
    VSTGUI::CBitmap* button2 = nullptr;
    VSTGUI::CBitmap* button3 = nullptr;
    VSTGUI::CBitmap* selectedBackground = nullptr;
    VSTGUI::CBitmap* selectedButton1 = nullptr;
    VSTGUI::CBitmap* selectedButton2 = nullptr;
    VSTGUI::CBitmap* selectedButton3 = nullptr;
};

template <class T>
class LibrarianBrowser_c : public BrowserContainer_i {
public:
    using Results = Tool::Search::Results_c<T>;
    using Event = LibrarianEvent<T>;

    static constexpr int SlotCount = BrowserSlotRecords;
    static constexpr int RowX = 1;
    static constexpr int RowY = 1;
    // The slot of an audition: none.
    static constexpr int AuditionSlot = -1;

    using RowBitmaps_t = LibrarianRowBitmaps_t;

    // One place the list shows.
    struct BrowserSlot {
        int selectedRow = -1;  // the row last clicked
        int savedScroll = 0;   // the scroll offset while another slot is shown
        Results results;
    };

    // Single selection, slot 0 shown, no rows, no bitmaps, buttons 1 and
    // 2 hidden.
    LibrarianBrowser_c(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                       CControlListenerKx* listener, int tag);
    ~LibrarianBrowser_c() override;

    // Which buttons rows of this kind show beside button 3 (load): pads
    // also audition (1) and preview (2), loops and grooves preview, kits
    // only load.
    struct Buttons_t {
        bool first;
        bool second;
    };
    static constexpr Buttons_t kindButtons();

    // Set before the first refresh (rows take them as they are made).
    void setRowBitmaps(const RowBitmaps_t& bitmaps);
    void setButtonsShown(bool first, bool second);

    // Stores the result for the slot and shows the slot: with reset the
    // list goes to its top and forgets its selection; a switch to another
    // slot ends the preview of the slot left and brings the new slot's
    // scroll offset and selected row back. A slot outside 0..47 is
    // ignored.
    void setData(int slot, const Results& results, bool reset);
    // Makes the rows the shown result lacks and fills them.
    void refresh() override;
    // Labels the rows from the shown result and hides the rest.
    void populateData();
    // Sends the end of preview for the shown slot (only from a list in an
    // editor's window).
    void exitPreload();

    // Clicks on the rows of the shown result; other rows are ignored.
    bool onClick(int row, int buttons) override;
    void onDoubleClick(int row, int buttons) override;

    int getCurrentSlot() const { return slots.shownSlot(); }
    // A slot's record; the shown one's for a slot outside 0..47.
    const BrowserSlot& getSlot(int slot) const { return slots[slot]; }
    const Results& shownResults() const { return slots.shown().results; }
    bool isFirstButtonShown() const { return firstButtonShown; }
    bool isSecondButtonShown() const { return secondButtonShown; }
    const RowBitmaps_t& getRowBitmaps() const { return bitmaps; }
    LibrarianGUIItem_c* getLibrarianRow(int index) const;

private:
    void send(int slot, const T& item, int action);
    void holdBitmaps(bool hold);

    RowBitmaps_t bitmaps;
    BrowserSlots_c<BrowserSlot> slots;
    bool secondButtonShown = false;
    bool firstButtonShown = false;
    bool buttonClicked = false;
};

template <class T>
constexpr typename LibrarianBrowser_c<T>::Buttons_t LibrarianBrowser_c<T>::kindButtons() {
    if constexpr (std::is_same_v<T, Tool::Search::LibrarianPadItem_c>)
        return {true, true};
    else if constexpr (std::is_same_v<T, Tool::Search::LibrarianKitItem_c>)
        return {false, false};
    else
        return {false, true};
}

extern template class LibrarianBrowser_c<Tool::Search::LibrarianPadItem_c>;
extern template class LibrarianBrowser_c<Tool::Search::LibrarianLoopItem_c>;
extern template class LibrarianBrowser_c<Tool::Search::LibrarianKitItem_c>;
extern template class LibrarianBrowser_c<Tool::Search::LibrarianMidiItem_c>;

using PadLibrarianBrowser_c = LibrarianBrowser_c<Tool::Search::LibrarianPadItem_c>;
using LoopLibrarianBrowser_c = LibrarianBrowser_c<Tool::Search::LibrarianLoopItem_c>;
using KitLibrarianBrowser_c = LibrarianBrowser_c<Tool::Search::LibrarianKitItem_c>;
using MidiLibrarianBrowser_c = LibrarianBrowser_c<Tool::Search::LibrarianMidiItem_c>;

} // namespace GUI
