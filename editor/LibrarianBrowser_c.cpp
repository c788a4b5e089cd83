// The librarian result lists: slots, rows and the events of their clicks.
#include "editor/LibrarianBrowser_c.h"

#include "Source/Synth/Synth.h"
#include "editor/LibrarianGUIItem_c.h"
#include "editor/VScrollBar_c.h"
#include "platform/gui/CBitmap.h"

using namespace VSTGUI;

namespace GUI {

template <class T>
LibrarianBrowser_c<T>::LibrarianBrowser_c(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                                          CControlListenerKx* l, int t)
    : BrowserContainer_i(x, y, width, height, frame, background, l, t) {
    // The list starts with no selected row, scrolled to the top.
    lastSelected = -1;
    scrollOffset = 0;
    disableMultiSelect();
}

template <class T>
LibrarianBrowser_c<T>::~LibrarianBrowser_c() {
    // The rows go first: they draw with the bitmaps.
    destroyAllItems();
    // This gives up the references setRowBitmaps took.
    holdBitmaps(false);
}

template <class T>
void LibrarianBrowser_c<T>::holdBitmaps(bool hold) {
    // All eight pictures go to holdPictures together, taken or given up as hold says.
    holdPictures({bitmaps.background, bitmaps.button1, bitmaps.button2, bitmaps.button3, bitmaps.selectedBackground,
                  bitmaps.selectedButton1, bitmaps.selectedButton2, bitmaps.selectedButton3},
                 hold);
}

template <class T>
void LibrarianBrowser_c<T>::setRowBitmaps(const RowBitmaps_t& b) {
    // The old set is given up before the new one is taken, so the list holds each set while it is
    // the current one.
    holdBitmaps(false);
    bitmaps = b;
    holdBitmaps(true);
}

template <class T>
void LibrarianBrowser_c<T>::setButtonsShown(bool first, bool second) {
    // Only rows made after this call get these settings, because refresh sets button visibility on
    // new rows alone.
    firstButtonShown = first;
    secondButtonShown = second;
}

template <class T>
LibrarianGUIItem_c* LibrarianBrowser_c<T>::getLibrarianRow(int index) const {
    // Every row of this list is one of its own.
    return static_cast<LibrarianGUIItem_c*>(getRow(index));
}

// ---------------------------------------------------------------- engine

template <class T>
void LibrarianBrowser_c<T>::send(int slot, const T& item, int action) {
    Synth* synth = engine();
    if (synth == nullptr)
        return;
    // The event carries the slot, the record and the action. An empty list or one outside an
    // editor sends nothing.
    Event event(slot, item, action);
    synth->ProductSpecificUpdate(-1, &event);
}

template <class T>
void LibrarianBrowser_c<T>::exitPreload() {
    // The end of preview goes for the shown slot with a default-made record.
    if (engine() != nullptr)
        send(slots.shownSlot(), T(), LibrarianExitPreview);
}

// ---------------------------------------------------------------- slots and rows

template <class T>
void LibrarianBrowser_c<T>::setData(int slot, const Results& results, bool reset) {
    // A slot outside the slots' range is ignored without storing anything.
    if (!slots.inUse(slot))
        return;
    slots[slot].results = results;
    if (reset) {
        scrollOffset = 0;
        slots[slot].selectedRow = -1;
        deSelectAll();
    }
    // The preview is ended while the old slot is still shown, so the end goes to the slot being
    // left.
    if (slot != slots.shownSlot())
        exitPreload();
    // The selection is the slot's selected row, kept as clicks set it.
    scrollOffset = slots.show(slot, scrollOffset, selection);
    refresh();
    const BrowserSlot& shown = slots.shown();
    // refresh cleared the selection, so the slot's saved row is selected again, but only while it
    // lies within the stored result.
    if (shown.selectedRow >= 0 && size_t(shown.selectedRow) < shown.results.size())
        select(shown.selectedRow);
}

template <class T>
void LibrarianBrowser_c<T>::refresh() {
    const size_t wanted = shownResults().size();
    // Rows take the background picture's width, or without one the list's width less the scroll
    // bar and the left inset.
    const int rowWidth = bitmaps.background ? bitmaps.background->getWidth()
                                            : int(getWidth()) - ScrollBarWidth - RowX;
    // Rows are only ever added: one whose event is running may be the
    // caller.
    for (size_t i = rows.size(); i < wanted; ++i) {
        // Row i sits at y = RowY + RowHeight * i, below the rows already made.
        auto* row = new LibrarianGUIItem_c(this, int(i), RowX, RowY + LibrarianGUIItem_c::RowHeight * int(i),
                                           rowWidth, listener, tag);
        row->setBitmaps(bitmaps.background, bitmaps.button1, bitmaps.button3, bitmaps.button2);
        row->setSelBitmaps(bitmaps.selectedBackground, bitmaps.selectedButton1, bitmaps.selectedButton3,
                           bitmaps.selectedButton2);
        row->setButtonsVisibility(firstButtonShown, secondButtonShown);
        appendRow(row);
    }
    populateData();
    deSelectAll();
    // The scroll height counts only the shown result's rows, not every row made, so hidden rows
    // cannot be scrolled to.
    const int rowHeight = rows.empty() ? 0 : int(rows.front()->getHeight());
    scrollBar->setContainerHeight(int(wanted) * rowHeight);
    handleVScroll();
}

template <class T>
void LibrarianBrowser_c<T>::populateData() {
    const Results& results = shownResults();
    const size_t count = results.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        BrowserItem_i* row = rows[i];
        // Rows past the result are hidden and keep their old labels, and a null record shows an
        // empty name.
        row->setEmptyRow(i >= count);
        if (i < count)
            row->setDisplayString(results[i] ? results[i]->getItemName() : Kel::String_c());
        row->setDirty(true);
    }
}

// ---------------------------------------------------------------- clicks

template <class T>
bool LibrarianBrowser_c<T>::onClick(int row, int) {
    const Results& results = shownResults();
    LibrarianGUIItem_c* item = getLibrarianRow(row);
    // A row past the shown result, or one that is not a row, is ignored.
    if (item == nullptr || size_t(row) >= results.size())
        return false;
    const int area = item->getClickedArea();
    // This is kept for the double click that follows: a double click whose click hit a button
    // loads nothing more.
    buttonClicked = area != LibrarianGUIItem_c::AreaRow;
    BrowserSlot& slot = slots.shown();
    // A preview click selects its row without ending the running preview, and so does any click on
    // the row already selected.
    if (area != LibrarianGUIItem_c::AreaButton2 && row != slot.selectedRow) {
        slot.selectedRow = row;
        exitPreload();
    }
    // The preview's end may have led the engine to show another result:
    // the row stands for what the list shows now.
    BrowserSlot& shown = slots.shown();
    shown.selectedRow = row;
    // The result may have shrunk while the preview ended, so the row is checked again.
    if (size_t(row) >= shown.results.size())
        return false;
    // Held for the call: the engine may replace the result meanwhile.
    const typename Results::ItemRef record = shown.results[size_t(row)];
    Synth::GuiBusy_c busy(engine());
    if (record) {
        switch (area) {
        case LibrarianGUIItem_c::AreaButton3:
            // A click on the row itself (AreaRow) only selects it and sends nothing.
            send(slots.shownSlot(), *record, LibrarianLoad);
            break;
        case LibrarianGUIItem_c::AreaButton2:
            send(slots.shownSlot(), *record, LibrarianPreview);
            break;
        case LibrarianGUIItem_c::AreaButton1:
            send(AuditionSlot, *record, LibrarianAudition);
            break;
        default:
            break;
        }
    }
    return false;
}

template <class T>
void LibrarianBrowser_c<T>::onDoubleClick(int row, int) {
    // A double click that began on a button was already handled by onClick.
    if (buttonClicked)
        return;
    const Results& results = shownResults();
    if (row < 0 || size_t(row) >= results.size())
        return;
    const typename Results::ItemRef record = results[size_t(row)];
    if (!record)
        return;
    Synth::GuiBusy_c busy(engine());
    send(slots.shownSlot(), *record, LibrarianLoad);
}

// These instantiations match the extern declarations in the header, so the members of the four
// list kinds are compiled only here.
template class LibrarianBrowser_c<Tool::Search::LibrarianPadItem_c>;
template class LibrarianBrowser_c<Tool::Search::LibrarianLoopItem_c>;
template class LibrarianBrowser_c<Tool::Search::LibrarianKitItem_c>;
template class LibrarianBrowser_c<Tool::Search::LibrarianMidiItem_c>;

} // namespace GUI
