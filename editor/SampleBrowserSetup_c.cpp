// The sample-folder setup list: rows, name edits, drops, removal and the
// way every change goes to the engine.
#include "editor/SampleBrowserSetup_c.h"

#include "base/Disk.h"
#include "editor/DroppedFiles.h"
#include "editor/SampleDirBrowser_c.h"
#include "editor/SampleGUIItem_c.h"
#include "editor/VScrollBar_c.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CTextEdit.h"

#include <algorithm>
#include <cstring>

using namespace VSTGUI;
using Tool::Disk::Path_c;

namespace GUI {

// ---------------------------------------------------------------- rows

SampleBrowserSetupItem_c::SampleBrowserSetupItem_c(BrowserContainer_i* owner, int i, int x, int y, int width,
                                                   CControlListenerKx* l, int t, CBitmap* back, CBitmap* secondBack,
                                                   CBitmap* remove)
    : BrowserItem_i(owner, i, x, y, width, RowHeight, l, t), background(back), secondBackground(secondBack),
      removeIcon(remove) {
    // Both colour pairs come from SampleRowLook. draw uses only the unselected name colour
    // (colors[1]).
    setColors(kBlackCColor, SampleRowLook::NameColour, kBlackCColor, SampleRowLook::SelectedNameColour);
    setTransparency(true);
    placeIcon();
}

SampleBrowserSetupItem_c::~SampleBrowserSetupItem_c() = default;

bool SampleBrowserSetupItem_c::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "SampleBrowserSetupItem_c") == 0) || BrowserItem_i::isTypeOf(name);
}

// The remove icon sits RemoveRightInset from the row's right edge and RemoveTop below its top.
// Without an icon, its rectangle has no width or height.
void SampleBrowserSetupItem_c::placeIcon() {
    const CRect& r = getViewSize();
    const CCoord right = r.right - RemoveRightInset;
    const CCoord top = r.top + RemoveTop;
    removeRect = CRect(right - (removeIcon ? removeIcon->getWidth() : 0), top, right,
                       top + (removeIcon ? removeIcon->getHeight() : 0));
}

// The icon's rectangle is in the list's coordinates, so it must move with the row.
void SampleBrowserSetupItem_c::setPosition(int x, int y) {
    BrowserItem_i::setPosition(x, y);
    placeIcon();
}

// Only a left press inside the icon counts. The list's onClick reads the answer through
// wasRemoveHit.
CMouseEventResult SampleBrowserSetupItem_c::onMouseDown(CPoint& where, const long& buttons) {
    removeHit = (buttons & kLButton) != 0 && within(removeRect, where);
    return BrowserItem_i::onMouseDown(where, buttons);
}

// A drop on a row is handled as one on the list. The point within the row plays no part.
bool SampleBrowserSetupItem_c::onDrop(CDragContainer* drag, const CPoint&) {
    static_cast<SampleBrowserSetup_c*>(container)->handleOnDrop(drag);
    return true;
}

void SampleBrowserSetupItem_c::draw(CDrawContext* context) {
    if (emptyRow)
        return;
    CControlKx::draw(context);
    const CRect& r = getViewSize();
    if (background)
        background->draw(context, r);
    // The font, size, style and colour are saved and put back afterwards, so later drawing in the
    // same context is unaffected.
    CFontDesc* previousFont = context->getFont();
    const int previousSize = context->getFontSize();
    const int previousStyle = context->getFontStyle();
    const CColor previousColour = context->getFontColor();
    context->setFont(kNormalFontVerySmall, SampleRowLook::NameSize, SampleRowLook::NameStyle);
    context->setFontColor(colors[1]);
    context->drawString(displayString.c_str(), CRect(r.left + TextLeft, r.top, r.right - TextRightInset, r.bottom),
                        false, kLeftText);
    context->setFont(previousFont, previousSize, previousStyle);
    context->setFontColor(previousColour);
    // The icon is drawn last, over any name text that runs under it.
    if (removeIcon)
        removeIcon->drawTransparent(context, removeRect);
}

// ---------------------------------------------------------------- the list

void SampleBrowserSetup_c::ChangeListener::valueChanged(CControl*) {
    // After detach the list pointer is null, so an edit that ends during teardown reaches nothing.
    if (list != nullptr)
        list->namesChanged();
}

// One listener serves every name edit. Each change of any edit runs namesChanged over all the
// names.
SampleBrowserSetup_c::SampleBrowserSetup_c(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                                           CControlListenerKx* l, int t)
    : BrowserContainer_i(x, y, width, height, frame, background, l, t),
      changeListener(std::make_unique<ChangeListener>(this)) {
    disableMultiSelect();
}

SampleBrowserSetup_c::~SampleBrowserSetup_c() {
    // An edit that ends as it is taken out renames nothing any more.
    changeListener->detach();
    // Only edits still inside this list are taken out.
    for (CTextEdit* edit : nameEdits)
        if (edit->getParentView() == this)
            removeView(edit, true);
    nameEdits.clear();
    destroyAllItems();
    holdBitmaps(false);
}

void SampleBrowserSetup_c::holdBitmaps(bool hold) {
    holdPictures({rowBitmap, secondRowBitmap, removeBitmap}, hold);
}

void SampleBrowserSetup_c::setBitmaps(CBitmap* row, CBitmap* secondRow, CBitmap* removeIcon) {
    holdBitmaps(false);
    rowBitmap = row;
    secondRowBitmap = secondRow;
    removeBitmap = removeIcon;
    holdBitmaps(true);
}

CTextEdit* SampleBrowserSetup_c::getNameEdit(int index) const {
    return index >= 0 && index < int(nameEdits.size()) ? nameEdits[size_t(index)] : nullptr;
}

// A new set of folders also clears the selection and returns the list to its top.
void SampleBrowserSetup_c::setSamplePaths(const std::vector<UserSamplePath_c>& folders) {
    deSelectAll();
    scrollOffset = 0;
    folderList = folders;
    refresh();
}

// Rows and their edits are only ever added. After a removal the surplus rows stay and populateData
// makes them empty, so a row whose press led here still exists.
void SampleBrowserSetup_c::refresh() {
    const int wanted = int(folderList.size());
    const int widest = int(getWidth()) - RowReserve - ScrollBarWidth;
    const int rowWidth = rowBitmap ? std::min(rowBitmap->getWidth(), widest) : widest;
    // Only appended: a drop or a click on a row may be what grew the list,
    // and its row and the edits beside it must outlive the answer.
    for (int i = getRowCount(); i < wanted; ++i) {
        const int top = RowY + SampleBrowserSetupItem_c::RowHeight * i;
        appendRow(new SampleBrowserSetupItem_c(this, i, RowX, top, rowWidth, listener, tag, rowBitmap,
                                               secondRowBitmap, removeBitmap));
        // Each edit lies between EditLeft and EditRight at its row's height and starts with the
        // folder's name.
        auto* edit = new CTextEdit(CRect(EditLeft, top, EditRight, top + SampleBrowserSetupItem_c::RowHeight),
                                   changeListener.get(), tag, folderList[size_t(i)].name.c_str());
        edit->setTransparency(true);
        edit->setStyle(CParamDisplay::kNoDrawStyle);
        edit->setFont(kNormalFontVerySmall);
        edit->setFontColor(NameColour);
        edit->setHoriAlign(kLeftText);
        addView(edit);
        nameEdits.push_back(edit);
    }
    populateData();
    deSelectAll();
    // The scroll height follows the folders, not the rows, so empty rows left after removals add
    // no room.
    scrollBar->setContainerHeight(SampleBrowserSetupItem_c::RowHeight * wanted);
    handleVScroll();
}

// Row i shows folder i's path and edit i its name. Rows past the folders are empty, with blank
// edits that take no clicks.
void SampleBrowserSetup_c::populateData() {
    for (size_t i = 0; i < rows.size(); ++i) {
        BrowserItem_i* row = rows[i];
        CTextEdit* edit = i < nameEdits.size() ? nameEdits[i] : nullptr;
        if (i < folderList.size()) {
            row->setEmptyRow(false);
            row->setDisplayString(folderList[i].path);
            if (edit) {
                edit->setMouseEnabled(true);
                edit->setText(folderList[i].name.c_str());
            }
        } else {
            row->setEmptyRow(true);
            if (edit) {
                edit->setText("");
                edit->setMouseEnabled(false);
            }
        }
        row->setDirty(true);
    }
}

// Edit i keeps its x and moves to y = scrollOffset + 13 × i, with its clickable area following.
// With offset -26, edit 3 sits at y 13.
void SampleBrowserSetup_c::handleVScroll() {
    for (size_t i = 0; i < nameEdits.size(); ++i) {
        CTextEdit* edit = nameEdits[i];
        const CRect& r = edit->getViewSize();
        const CRect moved = CRect::at(CPoint(r.left, scrollOffset + SampleBrowserSetupItem_c::RowHeight * int(i)),
                                      r.width(), r.height());
        edit->setViewSize(moved, true);
        edit->setMouseableArea(moved);
        edit->setDirty(true);
    }
    // The edits move first, then the base class scrolls the rows.
    BrowserContainer_i::handleVScroll();
}

// ---------------------------------------------------------------- changes

bool SampleBrowserSetup_c::giveToEngine(const SampleFolderEdit_t& edit) {
    // Without an engine, or with one that is not a Vandrel_c, this answers false, and each caller
    // applies the change to its own copy of the list.
    auto* synth = dynamic_cast<Vandrel_c*>(engine());
    if (synth == nullptr)
        return false;
    // The engine answers with setSamplePaths on this list: the edit is a
    // copy.
    const SampleFolderEdit_t change = edit;
    synth->editUserSampleFolders(change);
    return true;
}

// Each dropped folder becomes one Add, named after its last path element. Dropped items that are
// not folders are skipped.
void SampleBrowserSetup_c::handleOnDrop(CDragContainer* drag) {
    if (drag == nullptr)
        return;
    bool engineShowed = false;
    for (const Path_c& folder : droppedFiles(*drag)) {
        // A folder whose path no line of the folder list file can hold
        // ("|", a line end) goes to the engine all the same, which refuses
        // it and says why.
        if (!Tool::Disk::isDirectory(folder))
            continue;
        SampleFolderEdit_t edit;
        edit.kind = SampleFolderEdit_t::Add;
        edit.folder = UserSamplePath_c(folder, folder.getLeaf());
        if (giveToEngine(edit))
            engineShowed = true;
        else
            folderList.push_back(edit.folder);
    }
    // When the engine took any of the folders, its answer has already rebuilt the list. Only
    // without an engine must the added folders be shown here.
    if (!engineShowed)
        refresh();
}

void SampleBrowserSetup_c::namesChanged() {
    // A rename sent to the engine can replace folderList while the loop runs. That is why each
    // index is checked again inside the loop.
    const size_t count = std::min(folderList.size(), nameEdits.size());
    for (size_t i = 0; i < count; ++i) {
        // Names are compared after cleanName, so an edit whose cleaned text equals the stored name
        // sends nothing.
        const Kel::String_c name = UserSamplePath_c::cleanName(nameEdits[i]->getText());
        if (i >= folderList.size() || name == folderList[i].name)
            continue;
        SampleFolderEdit_t edit;
        edit.kind = SampleFolderEdit_t::Rename;
        edit.folder = folderList[i];
        edit.row = int(i);
        edit.name = name;
        // Without an engine the new name is kept locally.
        if (!giveToEngine(edit))
            folderList[i].name = name;
    }
    // The names as the list now holds them (an edit that renamed nothing
    // shows its folder's name again).
    populateData();
}

bool SampleBrowserSetup_c::onDrop(CDragContainer* drag, const CPoint& where) {
    // A drop the base list handles goes no further. Any other is read for folders, and the list
    // always answers that it took the drop.
    if (BrowserContainer_i::onDrop(drag, where))
        return true;
    handleOnDrop(drag);
    return true;
}

bool SampleBrowserSetup_c::onClick(int row, int) {
    const auto* item = dynamic_cast<const SampleBrowserSetupItem_c*>(getRow(row));
    // Only a press on a row's remove icon, on a row that holds a folder, counts as a removal.
    // Every other click answers false.
    if (item == nullptr || !item->wasRemoveHit() || size_t(row) >= folderList.size())
        return false;
    SampleFolderEdit_t edit;
    edit.kind = SampleFolderEdit_t::Remove;
    edit.folder = folderList[size_t(row)];
    edit.row = row;
    // Without an engine the folder is removed locally. refresh keeps the row count, so the last
    // row becomes empty.
    if (!giveToEngine(edit)) {
        folderList.erase(folderList.begin() + row);
        refresh();
    }
    return true;
}

bool SampleBrowserSetup_c::isEditingName() const {
    // True while any edit is open, the empty row edits included.
    return std::any_of(nameEdits.begin(), nameEdits.end(), [](const CTextEdit* edit) { return edit->isEditing(); });
}

void SampleBrowserSetup_c::onDoubleClick(int, int) {}

// ---------------------------------------------------------------- the editor's part

void updateSamplePaths(const Vandrel_c& engine, SampleBrowserSetup_c* setupList, SampleDirBrowser_c* padFolders,
                       SampleDirBrowser_c* loopFolders) {
    // One copy of the engine's folders feeds all three lists. A null list is skipped, and the
    // setup list also loses its selection and scroll position.
    const std::vector<UserSamplePath_c> folders = engine.getUserSampleFolders();
    if (setupList != nullptr)
        setupList->setSamplePaths(folders);
    if (padFolders != nullptr)
        padFolders->setDirList(folders);
    if (loopFolders != nullptr)
        loopFolders->setDirList(folders);
}

} // namespace GUI
