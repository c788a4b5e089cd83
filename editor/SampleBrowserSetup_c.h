#pragma once
// The sample-folder setup list of the setup page: one row per user sample
// folder with a name edit at its left, the folder's path and a remove icon
// at its right. Folders dragged onto the list are added (named after their
// last path component), an edited name renames its folder, the remove
// icon deletes its folder. Every change goes to the engine at once as that
// one change (Vandrel_c::editUserSampleFolders: made to "Samples.cfg" as
// the file holds it, so what other instances changed meanwhile stays),
// and the engine hands the file's list back to this list and to both
// sample browsers' folder lists; without an engine the change stays in the
// list.
//
// Names cannot carry "|" or a line end in the folder list file: the list
// writes them as blanks. A folder whose path holds either is refused by
// the engine, which tells the user; paths are never changed. Rows and name
// edits are only ever appended, so a drop or a click whose answer grows
// the list never deletes the row it runs on.

#include "editor/BrowserContainer_i.h"
#include "editor/BrowserItem_i.h"
#include "engine/SampleFolderEdit.h"
#include "engine/UserSamplePath_c.h"

#include <memory>
#include <vector>

class Vandrel_c;

namespace VSTGUI {
class CDragContainer;
class CTextEdit;
} // namespace VSTGUI

namespace GUI {

class SampleDirBrowser_c;

// A row of the setup list: the folder's path and the remove icon.
class SampleBrowserSetupItem_c : public BrowserItem_i {
public:
    static constexpr int RowHeight = 13;
    // The remove icon's place: this far left of the row's right edge and
    // below its top.
    static constexpr int RemoveRightInset = 5;
    static constexpr int RemoveTop = 3;
    // The path's place from the row's left edge, and room kept at its right.
    static constexpr int TextLeft = 5;
    static constexpr int TextRightInset = 20;

    SampleBrowserSetupItem_c(BrowserContainer_i* container, int index, int x, int y, int width,
                             CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
                             VSTGUI::CBitmap* secondBackground, VSTGUI::CBitmap* removeIcon);
    ~SampleBrowserSetupItem_c() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void setPosition(int x, int y) override;

    bool wasRemoveHit() const { return removeHit; }
    const VSTGUI::CRect& getRemoveRect() const { return removeRect; }
    // The second row picture the row is given; it is not drawn.
    VSTGUI::CBitmap* getSecondBackground() const { return secondBackground; }
    bool isTypeOf(const char* name) const override;

private:
    void placeIcon();

    VSTGUI::CBitmap* background;
    VSTGUI::CBitmap* secondBackground;  // kept, not drawn
    VSTGUI::CBitmap* removeIcon;
    VSTGUI::CRect removeRect;
    bool removeHit = false;
};

class SampleBrowserSetup_c : public BrowserContainer_i {
public:
    static constexpr int RowX = 71;
    static constexpr int RowY = 1;
    // The rows leave this much of the list's width to the name edits and
    // the margin.
    static constexpr int RowReserve = 76;
    static constexpr int EditLeft = 4;
    static constexpr int EditRight = 75;
    static constexpr VSTGUI::CColor NameColour{223, 205, 4, 255};

    // The name edits' listener: an edited name renames its folder.
    class ChangeListener : public VSTGUI::CControlListener {
    public:
        explicit ChangeListener(SampleBrowserSetup_c* list) : list(list) {}
        void valueChanged(VSTGUI::CControl* control) override;
        // The list is going: later edits change nothing.
        void detach() { list = nullptr; }

    private:
        SampleBrowserSetup_c* list;
    };

    // Single selection, no folders.
    SampleBrowserSetup_c(int x, int y, int width, int height, VSTGUI::CFrame* frame, VSTGUI::CBitmap* background,
                         CControlListenerKx* listener, int tag);
    ~SampleBrowserSetup_c() override;

    // Row background, second row background and remove icon (not owned;
    // held while set), for the rows made later.
    void setBitmaps(VSTGUI::CBitmap* row, VSTGUI::CBitmap* secondRow, VSTGUI::CBitmap* removeIcon);
    // Shows a new list from its top with nothing selected.
    void setSamplePaths(const std::vector<UserSamplePath_c>& folders);
    const std::vector<UserSamplePath_c>& getSamplePaths() const { return folderList; }

    // Adds every dropped folder, in drop order, each as one change.
    // Files, other items and paths holding a line end are not taken.
    void handleOnDrop(VSTGUI::CDragContainer* drag);
    // Takes the names from the name edits ("|" and line ends as blanks,
    // trimmed): each name that differs from its folder's renames it.
    void namesChanged();
    // A name edit of the list is being typed into.
    bool isEditingName() const;

    // A drop on a row goes through the row; anywhere else on the list it
    // is the list's. Taken either way.
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    // A click on a row's remove icon removes its folder (true); any other
    // click only selects.
    bool onClick(int row, int buttons) override;
    void onDoubleClick(int row, int buttons) override;
    void refresh() override;
    void handleVScroll() override;

    VSTGUI::CTextEdit* getNameEdit(int index) const;
    int getNameEditCount() const { return int(nameEdits.size()); }

private:
    void holdBitmaps(bool hold);
    void populateData();
    // One change to the engine of the editor whose window shows the list;
    // false without one (the list then shows the change itself).
    bool giveToEngine(const SampleFolderEdit_t& edit);

    std::vector<UserSamplePath_c> folderList;
    std::vector<VSTGUI::CTextEdit*> nameEdits;
    VSTGUI::CBitmap* rowBitmap = nullptr;
    VSTGUI::CBitmap* secondRowBitmap = nullptr;
    VSTGUI::CBitmap* removeBitmap = nullptr;
    std::unique_ptr<ChangeListener> changeListener;
};

// The engine's user sample folders to the folder views that exist (the
// setup list and the pad and loop folder lists; null for none): the body
// of the editor's updateSamplePaths, which the engine calls after every
// change of the folders.
void updateSamplePaths(const Vandrel_c& engine, SampleBrowserSetup_c* setupList, SampleDirBrowser_c* padFolders,
                       SampleDirBrowser_c* loopFolders);

} // namespace GUI
