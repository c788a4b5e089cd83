// A sample browser's file list: listing, slots, rows and the clicks that
// audition and load.
#include "editor/SampleBrowser_c.h"

#include "Source/Synth/Synth.h"
#include "base/Disk.h"
#include "base/FileList_c.h"
#include "editor/SampleGUIItem_c.h"
#include "editor/VScrollBar_c.h"
#include "engine/EditorPayloads.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CTextLabel.h"

#include <algorithm>

using namespace VSTGUI;
using Tool::Disk::Path_c;

namespace GUI {

namespace {

// changeDir compares a folder against this text with compare(..., false) and opens the current
// folder's parent when they match.
constexpr const char* ParentFolderText = "..";

using ScanSet = std::set<Tool::Disk::Path4Scan_c, Tool::Disk::Path4Scan_c::LessFunctor>;

// The list's entries joined with its folder, into the scan set and out of
// it in the set's order.
void takeOrdered(FileList_c& list, std::vector<Path_c>& out) {
    // The set's ordering decides the output order, and entries it counts as equal are kept once;
    // the output vector is cleared first, so it holds only this listing.
    ScanSet set;
    for (unsigned i = 0; i < list.size(); ++i)
        set.emplace(list.getFilename(i, true));
    out.clear();
    out.reserve(set.size());
    for (const Tool::Disk::Path4Scan_c& entry : set)
        out.emplace_back(static_cast<const Path_c&>(entry));
}

} // namespace

SampleBrowser_c::SampleBrowser_c(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                                 CControlListenerKx* l, int t, const Kel::String_c& browserName)
    : SlotBrowser_c(x, y, width, height, frame, background, l, t), name(browserName) {
    // Several rows can be selected, unlike the folder list, which disables multi-select.
    multiSelect = true;
}

SampleBrowser_c::~SampleBrowser_c() {
    // The rows go first: they draw with the bitmaps.
    destroyAllItems();
    // Releases the references taken by the last setBitmaps.
    holdBitmaps(false);
}

void SampleBrowser_c::holdBitmaps(bool hold) {
    holdPictures({rowBitmap, selectedRowBitmap, iconBitmap, selectedIconBitmap}, hold);
}

void SampleBrowser_c::setBitmaps(CBitmap* row, CBitmap* selectedRow, CBitmap* icon, CBitmap* selectedIcon) {
    // The pictures held so far are released before the new ones are held; the row constructor in
    // refresh receives whatever is set at that time.
    holdBitmaps(false);
    rowBitmap = row;
    selectedRowBitmap = selectedRow;
    iconBitmap = icon;
    selectedIconBitmap = selectedIcon;
    holdBitmaps(true);
}

SampleGUIItem_c* SampleBrowser_c::getSampleRow(int index) const {
    // Every row of this list is one of its own.
    return static_cast<SampleGUIItem_c*>(getRow(index));
}

// ---------------------------------------------------------------- listing

void SampleBrowser_c::listFolder(const Path_c& folder, const Tool::Disk::Extension_c& extensions,
                                 std::vector<Path_c>& folders, std::vector<Path_c>& files) {
    FileList_c subFolders;
    // The first listing has no extension filter and stops at MaxFolders; the second uses the given
    // extensions and stops at MaxFiles. Both go through takeOrdered, which replaces the caller's
    // vectors.
    subFolders.create(Tool::Disk::Extension_c(), MaxFolders, false);
    subFolders.refresh(folder, true);
    takeOrdered(subFolders, folders);
    FileList_c sampleFiles;
    sampleFiles.create(extensions, MaxFiles, false);
    sampleFiles.refreshFromDir(folder, false);
    takeOrdered(sampleFiles, files);
}

void SampleBrowser_c::showPath(const Path_c& folder) {
    if (pathLabel != nullptr)
        pathLabel->setText(folder.c_str());
}

// ---------------------------------------------------------------- folders

void SampleBrowser_c::resetPlace() {
    // Clears both the slot's saved place and the live scroll offset and selection, so switching
    // back to this slot also starts at the top.
    BrowserSlot& slot = shown();
    slot.savedScroll = 0;
    slot.lastClickedRow = -1;
    slot.savedSelection.clear();
    scrollOffset = 0;
    lastSelected = -1;
    selection.clear();
}

void SampleBrowser_c::setDefaultDirectory(const Path_c& folder) {
    for (BrowserSlot& slot : slots.all()) {
        slot.baseFolder = folder;
        slot.currentFolder = folder;
    }
    // keepCurrent is false here, so the shown slot's base is listed at once.
    setBaseDirectory(folder, false);
}

void SampleBrowser_c::setBaseDirectory(const Path_c& folder, bool keepCurrent) {
    BrowserSlot& slot = shown();
    // A missing folder clears the entries and both of the slot's folders; the label still shows
    // the given path at the end.
    if (folder.empty() || Tool::Disk::exists(folder) != Tool::Disk::Exists) {
        folderEntries.clear();
        fileEntries.clear();
        slot.baseFolder = Path_c();
        slot.currentFolder = Path_c();
        resetPlace();
        refresh();
    } else {
        slot.baseFolder = folder;
        // With keepCurrent the caller lists the current folder at once: the
        // base's own listing would be replaced unseen.
        if (!keepCurrent) {
            listFolder(folder, extensions, folderEntries, fileEntries);
            slot.currentFolder = folder;
            resetPlace();
            refresh();
        }
    }
    showPath(folder);
}

void SampleBrowser_c::changeDir(const Path_c& folder, bool reset) {
    BrowserSlot& slot = shown();
    Path_c opened;
    // With current folder "/s/drums": "kicks" opens "/s/drums/kicks", ".." opens "/s", and an
    // absolute path opens itself.
    if (folder.isAbsolute()) {
        opened = folder;
    } else if (folder.compare(ParentFolderText, false) == 0) {
        opened = slot.currentFolder.getParent();
    } else {
        opened = slot.currentFolder;
        opened /= folder;
    }
    // The entries are replaced here; without reset the rows keep their old text until the caller
    // refreshes.
    listFolder(opened, extensions, folderEntries, fileEntries);
    slot.currentFolder = opened;
    if (reset) {
        resetPlace();
        refresh();
    }
    showPath(opened);
}

void SampleBrowser_c::gotoParentDir() {
    const BrowserSlot& slot = shown();
    const Path_c parent = slot.currentFolder.getParent();
    // Only path lengths are compared. With base "/s", current "/s/drums" has parent "/s" (same
    // length), which opens; current "/s" has parent "/", which is shorter and ignored. An empty
    // base opens nothing.
    if (!slot.baseFolder.empty() && parent.size() >= slot.baseFolder.size())
        changeDir(parent, true);
}

void SampleBrowser_c::switchSlot(unsigned slot, bool force) {
    if (!slots.inUse(slot) || (int(slot) == slots.shownSlot() && !force))
        return;
    // slots.show receives the live scroll offset and selection, and the scroll offset it returns
    // becomes the live one.
    scrollOffset = slots.show(int(slot), scrollOffset, selection);
    // Copied, because a vanished base runs resetPlace, which clears savedSelection.
    const std::set<int> restored = shown().savedSelection;
    if (shown().baseFolder.empty()) {
        folderEntries.clear();
        fileEntries.clear();
    } else {
        // Copied, because setBaseDirectory takes a reference and clears the slot's baseFolder when
        // the folder is missing.
        const Path_c base = shown().baseFolder;
        setBaseDirectory(base, true);
        // A base folder that vanished emptied the slot and the list.
        if (!shown().baseFolder.empty())
            changeDir(shown().currentFolder.empty() ? base : shown().currentFolder, false);
    }
    // refresh deselects everything. The saved rows are then selected again, skipping any at or
    // past the new entry count.
    refresh();
    const int count = entryCount();
    for (int row : restored)
        if (row < count)
            select(row);
}

// ---------------------------------------------------------------- rows

void SampleBrowser_c::refresh() {
    // Example: a list 200 wide gives rows 195 minus the scroll bar width, or the row bitmap's
    // width if that is narrower.
    deSelectAll();
    const int wanted = entryCount();
    const int widest = int(getWidth()) - RowMargin - ScrollBarWidth;
    const int rowWidth = rowBitmap ? std::min(rowBitmap->getWidth(), widest) : widest;
    // Rows are only ever added: one whose event is running may be the caller.
    rows.reserve(size_t(wanted));
    // Only rows from the current row count up to the wanted count are made, each placed RowHeight
    // below the one before; extra rows are left for populateData to blank.
    for (int i = getRowCount(); i < wanted; ++i)
        appendRow(new SampleGUIItem_c(this, i, RowX, RowY + SampleRowLook::RowHeight * i, rowWidth, listener, tag,
                                      rowBitmap, selectedRowBitmap, iconBitmap, selectedIconBitmap));
    populateData();
    // Uses the entry count rather than the row count, so blank rows past the listing cannot be
    // scrolled to.
    scrollBar->setContainerHeight(SampleRowLook::RowHeight * wanted);
    handleVScroll();
}

void SampleBrowser_c::populateData() {
    // With 2 folders, 3 files and 7 rows: rows 0–1 show folders, rows 2–4 show fileEntries[0..2],
    // rows 5–6 are marked empty. Every row is marked dirty.
    const size_t folders = folderEntries.size();
    const size_t count = folders + fileEntries.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = static_cast<SampleGUIItem_c*>(rows[i]);
        if (i < count) {
            row->setEmptyRow(false);
            row->setFolder(i < folders);
            row->setDisplayString(i < folders ? folderEntries[i].getLeaf() : fileEntries[i - folders].getLeaf());
        } else {
            row->setEmptyRow(true);
        }
        row->setDirty(true);
    }
}

// ---------------------------------------------------------------- clicks

void SampleBrowser_c::sendPreview(const Path_c& file) {
    Synth* synth = engine();
    // Nothing is sent without an engine. onClick sends an empty path to stop an audition.
    if (synth == nullptr)
        return;
    SamplePreviewItem_c preview;
    preview.file = file;
    synth->ProductSpecificUpdate(-1, &preview);
}

bool SampleBrowser_c::onClick(int row, int) {
    Synth::GuiBusy_c busy(engine());
    BrowserSlot& slot = shown();
    // The last clicked row is updated before the row checks, so a click on a folder row also
    // counts for the next comparison.
    const int previous = slot.lastClickedRow;
    slot.lastClickedRow = row;
    const int folders = int(folderEntries.size());
    SampleGUIItem_c* item = getSampleRow(row);
    // Folder rows and out-of-range rows return here, leaving previewing as it was.
    if (item == nullptr || row < folders || row >= entryCount())
        return false;
    // Only an icon hit sets previewing. onDoubleClick reads it, so a double click on the icon
    // auditions without loading.
    previewing = false;
    if (item->wasIconHit()) {
        // The entry is a full path: joined with the folder it stays itself.
        const Path_c file = slot.currentFolder / fileEntries[size_t(row - folders)];
        sendPreview(file);
        previewing = true;
    } else if (row != previous) {
        sendPreview(Path_c());
    }
    return false;
}

void SampleBrowser_c::onDoubleClick(int row, int) {
    const int folders = int(folderEntries.size());
    if (row < 0 || row >= entryCount())
        return;
    if (row < folders) {
        // Copied, because changeDir replaces folderEntries while it reads this path.
        const Path_c folder = folderEntries[size_t(row)];
        changeDir(folder, false);
        resetPlace();
        refresh();
        return;
    }
    if (previewing)
        return;
    if (Synth* synth = engine())
        synth->processGUICmd(LoadSelectionCommand, slots.shownSlot(), 0, &name);
}

std::vector<Path_c> SampleBrowser_c::getSelectedSamplePaths() const {
    std::vector<Path_c> out;
    const int folders = int(folderEntries.size());
    const BrowserSlot& slot = slots.shown();
    // The selection set is walked in row order; folder rows and rows past the entries are skipped.
    for (int row : selection)
        if (row >= folders && row < entryCount())
            out.push_back(slot.currentFolder / fileEntries[size_t(row - folders)]);
    return out;
}

} // namespace GUI
