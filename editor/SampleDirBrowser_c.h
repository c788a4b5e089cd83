#pragma once
// A sample browser's folder list: the user sample folders by their display
// names. A click on a folder makes it the base folder of the file list of
// the same pair. Like the file list it keeps a slot per pad or loop, each
// with its scroll offset, its selection and whether that selection still
// stands for the folder the file list shows (a folder set from elsewhere,
// such as the quick folder, takes it away). Rows are only ever appended.

#include "editor/BrowserSlots.h"
#include "engine/UserSamplePath_c.h"

#include <set>
#include <vector>

namespace GUI {

class SampleBrowser_c;

// What one slot of a folder list keeps: its scroll offset, its selection
// and whether that selection stands.
struct SampleDirBrowserSlot_t {
    int savedScroll = 0;
    std::set<int> savedSelection;
    bool active = false;
};

class SampleDirBrowser_c : public SlotBrowser_c<SampleDirBrowserSlot_t> {
public:
    // Single selection, slot 0 shown, no folders.
    SampleDirBrowser_c(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                       CControlListenerKx* listener, int tag);
    ~SampleDirBrowser_c() override;

    // Row background and selected row background (not owned; held while
    // set), for the rows made later.
    void setBitmaps(VSTGUI::CBitmap* row, VSTGUI::CBitmap* selectedRow);
    // The file list the folders are opened in (not owned).
    void setFileList(SampleBrowser_c* list) { fileList = list; }
    SampleBrowser_c* getFileList() const { return fileList; }
    // Shows a new folder list; one equal to the shown one (names and paths
    // compared without regard to case) changes nothing, not even the
    // selection.
    void setDirList(const std::vector<UserSamplePath_c>& folders);
    const std::vector<UserSamplePath_c>& getDirList() const { return folderList; }
    // Shows another slot (one in use; others are ignored); force shows the
    // shown slot again.
    void switchSlot(unsigned slot, bool force);
    // Whether the shown slot's selection stands; false also takes it away.
    void setSlotActivity(bool active);

    void refresh() override;
    bool onClick(int row, int buttons) override;
    void onDoubleClick(int row, int buttons) override;

private:
    void holdBitmaps(bool hold);

    SampleBrowser_c* fileList = nullptr;
    std::vector<UserSamplePath_c> folderList;
    VSTGUI::CBitmap* rowBitmap = nullptr;
    VSTGUI::CBitmap* selectedRowBitmap = nullptr;
};

// Whether two folder lists show the same: as many entries, each pair with
// equal names and path texts (case ignored) and equal absolute flags.
bool sameFolderList(const std::vector<UserSamplePath_c>& a, const std::vector<UserSamplePath_c>& b);

} // namespace GUI
