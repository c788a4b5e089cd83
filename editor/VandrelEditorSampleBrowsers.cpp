// The product editor's two sample-browser pages: the pad and the loop
// browser, each a folder list of the user's sample folders beside a file
// list of the folder opened, with the path label and the page buttons; and
// the engine's commands on them (switch to a pad's or loop's slot, go to
// the parent or the quick folder, hand over the selected files).
#include "editor/VandrelEditor_c.h"

#include "editor/SampleBrowserSetup_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "engine/Vandrel_c.h"
#include "engine/VandrelCmdCodes.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CTextLabel.h"

using namespace VSTGUI;
using Tool::Disk::Path_c;

namespace {

// Row pictures: background, selected background, file icon, selected icon.
constexpr int RowBack = 70, RowSelectedBack = 71, FileIcon = 72, SelectedFileIcon = 75;
// The buttons send to the edited instrument.
constexpr int EditedInstrument = -1;
// The quick-folder commands' values.
constexpr int PadsValue = 1, LoopsValue = 0;

// A list rectangle as x, y, width and height, passed in that order to the list constructors and
// createTouchControl.
struct Place {
    int x, y, width, height;
};
// A button sends command with value to the edited instrument under edit index `index`.
struct BrowserButton {
    int index, command, value;
    Place place;
};

// One page's layout.
struct BrowserPage {
    // Slots goes to setSlotsNumber of both the file and the folder list; buttons and buttonCount
    // describe one page's button row.
    Place fileList, folderList;
    CRect label;
    int slots;
    const BrowserButton* buttons;
    int buttonCount;
};

// The quick-folder commands carry PadsValue here and LoopsValue on the loop page, so one command
// code serves both pages.
constexpr BrowserButton PadButtons[] = {
    {5555, VandrelCmd::QuickSampleFolder, PadsValue, {21, 78, 68, 15}},
    {5556, VandrelCmd::SetupQuickSampleFolder, PadsValue, {89, 78, 16, 15}},
    {5526, VandrelCmd::PadBrowserParent, 0, {116, 78, 15, 15}},
    {5528, VandrelCmd::PadBrowserToPads, 0, {264, 78, 39, 15}},
    {5527, VandrelCmd::PadBrowserToLayers, 0, {306, 78, 39, 15}},
    {5529, VandrelCmd::CloseSampleBrowsers, 0, {360, 78, 39, 15}},
};
constexpr BrowserButton LoopButtons[] = {
    {5557, VandrelCmd::QuickSampleFolder, LoopsValue, {18, 42, 68, 14}},
    {5558, VandrelCmd::SetupQuickSampleFolder, LoopsValue, {86, 42, 16, 14}},
    {5530, VandrelCmd::LoopBrowserParent, 0, {113, 43, 13, 13}},
    {5531, VandrelCmd::LoopBrowserToLoop, 0, {304, 43, 36, 11}},
    {5532, VandrelCmd::CloseSampleBrowsers, 0, {367, 43, 36, 11}},
};

// The folder list ends where the file list begins: 12 + 106 = 118, next to 119. On the loop page,
// 5 + 110 = 115 meets the file list at 115.
const BrowserPage PadPage{{119, 92, 287, 481}, {12, 92, 106, 481}, CRect(21, 63, 421, 78),
                          GUI::SampleBrowser_c::SlotCount, PadButtons, int(std::size(PadButtons))};
const BrowserPage LoopPage{{115, 57, 288, 221}, {5, 57, 110, 221}, CRect(18, 27, 404, 42), 6, LoopButtons,
                           int(std::size(LoopButtons))};

} // namespace

// The two lists are built once and kept in the member holders; later calls re-add the same views
// to the given frame, make new buttons and a new path label.
void VandrelEditor_c::createSampleBrowserPage(CModulFrameKx* frame, bool pads) {
    if (!frame || !engine)
        return;
    const BrowserPage& page = pads ? PadPage : LoopPage;
    // References, so the views created below stay in the members after the call.
    Placed_t<GUI::SampleBrowser_c>& files = pads ? padSampleList : loopSampleList;
    Placed_t<GUI::SampleDirBrowser_c>& folders = pads ? padFolderList : loopFolderList;
    // The folders as the file holds them when the page is shown.
    followSampleFolders();
    // Only the first call creates both lists; the folder list is made together with its file list.
    if (!files.view) {
        auto* list = new GUI::SampleBrowser_c(page.fileList.x, page.fileList.y, page.fileList.width,
                                              page.fileList.height, this->frame, nullptr, this, ListViewTag,
                                              pads ? GUI::PadSampleBrowserIdString : GUI::LoopSampleBrowserIdString);
        // The loop list takes one file: a loop holds one sample.
        if (!pads)
            list->disableMultiSelect();
        list->setBitmaps(picture(RowBack), picture(RowSelectedBack), picture(FileIcon), picture(SelectedFileIcon));
        list->setScrollBarColor(ScrollBarColour);
        // The same slot count on both lists, so a slot number switches both.
        list->setSlotsNumber(page.slots);
        list->setExtensions(engine->getSampleMemory().getSupportedFileTypes());
        list->setDefaultDirectory(engine->getFirstSamplePath());
        // Starts on slot 0.
        list->switchSlot(0, false);
        files.view = list;

        auto* dirs = new GUI::SampleDirBrowser_c(page.folderList.x, page.folderList.y, page.folderList.width,
                                                 page.folderList.height, this->frame, nullptr, this, ListViewTag);
        dirs->setSlotsNumber(page.slots);
        dirs->setScrollBarColor(ScrollBarColour);
        // Ties the folder list to its file list.
        dirs->setFileList(list);
        dirs->setBitmaps(picture(RowBack), picture(RowSelectedBack));
        dirs->setDirList(engine->getUserSampleFolders());
        folders.view = dirs;
    }
    // Updated on every call, also when the views already exist.
    files.frame = frame;
    folders.frame = frame;
    for (int b = 0; b < page.buttonCount; ++b) {
        const BrowserButton& button = page.buttons[b];
        createTouchControl(frame, button.index, button.command, EditedInstrument, button.value, button.place.x,
                           button.place.y, button.place.width, button.place.height, false, nullptr, 0);
    }
    frame->addView(files.view);
    frame->addView(folders.view);
    // Starts with empty text and is handed to the file list with setPathLabel.
    auto* label = new CTextLabel(page.label, "", nullptr, CParamDisplay::kNoDrawStyle);
    label->setHoriAlign(kLeftText);
    label->setFont(kNormalFontVerySmall);
    label->setTransparency(true);
    label->setFontColor(LabelColour);
    files.view->setPathLabel(label);
    frame->addView(label);
}

void VandrelEditor_c::createPadSampleBrowser(CModulFrameKx* frame) { createSampleBrowserPage(frame, true); }

void VandrelEditor_c::createLoopSampleBrowser(CModulFrameKx* frame) { createSampleBrowserPage(frame, false); }

// Acts only when showing; a negative pad is ignored. It passes true to switchSlot where
// switchSampleBrowsers passes false.
void VandrelEditor_c::showPadSampleBrowser(int pad, bool show) {
    if (!show || pad < 0)
        return;
    if (padFolderList.view)
        padFolderList.view->switchSlot(unsigned(pad), true);
    if (padSampleList.view)
        padSampleList.view->switchSlot(unsigned(pad), true);
}

// The file list is switched before the folder list here, the reverse of the pad order.
void VandrelEditor_c::showLoopSampleBrowser(int loop, bool show) {
    if (!show || loop < 0)
        return;
    if (loopSampleList.view)
        loopSampleList.view->switchSlot(unsigned(loop), true);
    if (loopFolderList.view)
        loopFolderList.view->switchSlot(unsigned(loop), true);
}

// A negative slot does nothing. For loops the folder list reloads the engine's user sample folders
// before switching; the pad lists switch without a reload.
void VandrelEditor_c::switchSampleBrowsers(bool pads, int slot) {
    if (slot < 0)
        return;
    if (pads) {
        if (padFolderList.view)
            padFolderList.view->switchSlot(unsigned(slot), false);
        if (padSampleList.view)
            padSampleList.view->switchSlot(unsigned(slot), false);
        return;
    }
    if (loopSampleList.view)
        loopSampleList.view->switchSlot(unsigned(slot), false);
    if (loopFolderList.view) {
        if (engine)
            loopFolderList.view->setDirList(engine->getUserSampleFolders());
        loopFolderList.view->switchSlot(unsigned(slot), false);
    }
}

// Yields an empty vector when no pad file list exists.
std::vector<Path_c> VandrelEditor_c::getSelectedPSD() {
    // A command queued before the window closed finds no list: no files.
    return padSampleList.view ? padSampleList.view->getSelectedSamplePaths() : std::vector<Path_c>();
}

// Yields an empty vector when no loop file list exists.
std::vector<Path_c> VandrelEditor_c::getSelectedLSD() {
    return loopSampleList.view ? loopSampleList.view->getSelectedSamplePaths() : std::vector<Path_c>();
}

// Does nothing when the list does not exist.
void VandrelEditor_c::gotoParentPSD() {
    if (padSampleList.view)
        padSampleList.view->gotoParentDir();
}

void VandrelEditor_c::gotoParentLSD() {
    if (loopSampleList.view)
        loopSampleList.view->gotoParentDir();
}

// The quick folder is read from the engine on every call; a missing list is skipped.
void VandrelEditor_c::goToQuickDir(bool pad) {
    if (!engine)
        return;
    const Path_c quick = engine->quickSampleFolder();
    // The quick folder is none of the user sample folders: no folder is
    // marked while it shows.
    if (pad) {
        if (padSampleList.view)
            padSampleList.view->setBaseDirectory(quick, false);
        if (padFolderList.view)
            padFolderList.view->setSlotActivity(false);
    } else {
        if (loopFolderList.view)
            loopFolderList.view->setSlotActivity(false);
        if (loopSampleList.view)
            loopSampleList.view->setBaseDirectory(quick, false);
    }
}

// Either folder list may still be null when this runs.
void VandrelEditor_c::updateSamplePaths() {
    if (engine)
        GUI::updateSamplePaths(*engine, folderSetupList, padFolderList.view, loopFolderList.view);
}

// Skipped while a folder name is being edited in the setup list. The lists are updated only when
// refreshUserSampleFolders returns true.
void VandrelEditor_c::followSampleFolders() {
    if (!engine || (folderSetupList && folderSetupList->isEditingName()))
        return;
    if (engine->refreshUserSampleFolders())
        updateSamplePaths();
}

// The base idle runs first; the folders are followed only while the window is open.
void VandrelEditor_c::idle() {
    SynthEditor_c::idle();
    if (isWindowOpen())
        followSampleFolders();
}
