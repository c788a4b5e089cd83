#pragma once
// A sample browser's file list: the sub-folders and the sample files of a
// folder, folders first, each group ordered without regard to letter case.
// A click on a file's icon auditions the file through the engine, a click
// on another file's name stops the audition; a double click on a folder
// opens it, on a file's name it asks the engine to load the selected files
// into the pad or loop (command 132 with the list's name), on the icon it
// only auditions. The parent operation goes up one folder but never above
// the slot's base folder.
//
// One list serves a slot per pad (48) or per loop (6), each with its own
// base folder, current folder, scroll offset and selection; switchSlot
// shows another. Rows are only ever appended: a shorter listing hides the rows
// it does not need, so a row's own event never runs on a freed row.

#include "editor/BrowserSlots.h"
#include "base/Path_c.h"
#include "base/String_c.h"

#include <set>
#include <vector>

class Synth;

namespace VSTGUI {
class CTextLabel;
} // namespace VSTGUI

namespace GUI {

// The names of the two file lists, which the load command carries.
inline constexpr const char* PadSampleBrowserIdString = "PadSampleBrowser";
inline constexpr const char* LoopSampleBrowserIdString = "LoopSampleBrowser";

class SampleGUIItem_c;

// What one slot of a file list shows.
struct SampleBrowserSlot_t {
    int lastClickedRow = -1;
    int savedScroll = 0;
    Tool::Disk::Path_c currentFolder;
    Tool::Disk::Path_c baseFolder;  // empty: the slot has no folder
    std::set<int> savedSelection;
};

class SampleBrowser_c : public SlotBrowser_c<SampleBrowserSlot_t> {
public:
    static constexpr int MaxFolders = 64;
    static constexpr int MaxFiles = 4096;
    static constexpr int RowX = 1;
    static constexpr int RowY = 1;
    // The rows leave this much beside the scroll bar.
    static constexpr int RowMargin = 5;
    // The editor command that loads the selection into the slot's pad or loop.
    static constexpr int LoadSelectionCommand = 132;

    // Several rows may be selected; slot 0 shown, no folder.
    SampleBrowser_c(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                    CControlListenerKx* listener, int tag, const Kel::String_c& name);
    ~SampleBrowser_c() override;

    // Row background, selected row background, file icon, selected file
    // icon (not owned; the list holds a reference to each while set), for
    // the rows made later.
    void setBitmaps(VSTGUI::CBitmap* row, VSTGUI::CBitmap* selectedRow, VSTGUI::CBitmap* icon,
                    VSTGUI::CBitmap* selectedIcon);
    // The file types listed ("wav aif ...", case ignored).
    void setExtensions(const Tool::Disk::Extension_c& extensions) { this->extensions = extensions; }
    const Tool::Disk::Extension_c& getExtensions() const { return extensions; }
    // The label that shows the folder last opened or set as base (not
    // owned); null for none.
    void setPathLabel(VSTGUI::CTextLabel* label) { pathLabel = label; }
    VSTGUI::CTextLabel* getPathLabel() const { return pathLabel; }

    // Every slot's base and current folder, then the shown slot's base.
    void setDefaultDirectory(const Tool::Disk::Path_c& folder);
    // Makes the folder the shown slot's base: a folder that does not exist
    // empties the list and the slot. Without keepCurrent it also becomes
    // the current folder, listed at its top; with it the caller lists the
    // current folder and refreshes.
    void setBaseDirectory(const Tool::Disk::Path_c& folder, bool keepCurrent);
    // Opens a folder: absolute, ".." (the parent) or a name below the
    // current folder. With reset the list goes to its top with nothing
    // selected and is rebuilt; without it the caller refreshes.
    void changeDir(const Tool::Disk::Path_c& folder, bool reset);
    // Opens the parent of the current folder when it lies at or below the
    // base folder.
    void gotoParentDir();
    // Shows another slot (one in use; others are ignored), with its
    // folder, scroll offset and selection; force shows the shown slot
    // again.
    void switchSlot(unsigned slot, bool force);
    // The selected files (not folders), in row order, as full paths.
    std::vector<Tool::Disk::Path_c> getSelectedSamplePaths() const;

    void refresh() override;
    bool onClick(int row, int buttons) override;
    void onDoubleClick(int row, int buttons) override;

    const Kel::String_c& getName() const { return name; }
    const std::vector<Tool::Disk::Path_c>& getFolderEntries() const { return folderEntries; }
    const std::vector<Tool::Disk::Path_c>& getFileEntries() const { return fileEntries; }
    SampleGUIItem_c* getSampleRow(int index) const;

    // The folder's sub-folders (the first 64 the system returns, not
    // hidden) and its sample files (the first 4096 regular files of the
    // extensions), each group as full paths ordered by their lower-cased
    // text, names differing only in case once. A path that is no folder
    // lists the folders of the folder that holds it and no files.
    static void listFolder(const Tool::Disk::Path_c& folder, const Tool::Disk::Extension_c& extensions,
                           std::vector<Tool::Disk::Path_c>& folders, std::vector<Tool::Disk::Path_c>& files);

private:
    BrowserSlot& shown() { return slots.shown(); }
    int entryCount() const { return int(folderEntries.size() + fileEntries.size()); }
    // The shown slot at its top with nothing selected.
    void resetPlace();
    void populateData();
    void showPath(const Tool::Disk::Path_c& folder);
    void sendPreview(const Tool::Disk::Path_c& file);
    void holdBitmaps(bool hold);

    Tool::Disk::Extension_c extensions;
    std::vector<Tool::Disk::Path_c> folderEntries;
    std::vector<Tool::Disk::Path_c> fileEntries;
    Kel::String_c name;
    VSTGUI::CBitmap* rowBitmap = nullptr;
    VSTGUI::CBitmap* selectedRowBitmap = nullptr;
    VSTGUI::CBitmap* iconBitmap = nullptr;
    VSTGUI::CBitmap* selectedIconBitmap = nullptr;
    VSTGUI::CTextLabel* pathLabel = nullptr;
    bool previewing = false;
};

} // namespace GUI
