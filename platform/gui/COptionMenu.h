#pragma once
// A control that shows its current entry and pops up a list of entries:
// titles, separators and sub-menus, each entry with a check mark or none.
// Entries are numbered in two ways: among all entries (positions, what
// addEntry and the platform use) and among the entries that are not
// separators (the current index, the value, what the listener reads).
//
// A left or right press asks the frame to show the menu; the platform
// reports the user's choice later (the frame's popupChosen). The entry then
// becomes the current entry of the menu or sub-menu that holds it, which is
// reported to the listener of the menu that was shown. With kCheckStyle the
// chosen entry becomes the only checked entry of the whole menu and its
// sub-menus.

#include "platform/gui/CParamDisplay.h"

#include <string>
#include <vector>

namespace VSTGUI {

class COptionMenu : public CParamDisplay {
public:
    enum MenuStyle : long { kCheckStyle = 1 << 10 };

    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenShown = nullptr, long style = 0);
    ~COptionMenu() override;

    // Inserts before the entry at the position (counting all entries), or
    // appends when there is none there (or the position is negative). The
    // title "-" makes a separator. False for a null title.
    bool addEntry(const char* title, long position = -1);
    // Appends an entry that opens the sub-menu, which the menu holds (and
    // forgets when the entry goes). False for a null menu, the menu itself
    // or a menu that holds this one.
    bool addEntry(COptionMenu* subMenu, const char* title);
    bool addSeparator();
    bool removeEntry(long position);
    bool removeAllEntry();

    // All entries, separators included.
    long getNbEntries() const { return long(entries.size()); }
    // Entries that are not separators.
    long getNbRealEntries() const;
    // Title at a position; null beyond the entries.
    const char* getEntry(long position) const;
    bool isSeparator(long position) const;
    COptionMenu* getSubMenu(long position) const;
    // The position of the index-th entry that is not a separator; -1 when
    // there is none.
    long positionOf(long index) const;
    // The index among non-separators of the entry at a position; -1 for a
    // separator or beyond.
    long indexOf(long position) const;

    // The current entry; counted with or without separators. -1 when the
    // menu is empty.
    long getCurrentIndex(bool countSeparator = false) const;
    // False (nothing changes) for a separator or a place beyond the entries.
    bool setCurrent(long index, bool countSeparator = false);

    bool checkEntry(long position, bool state);
    // Checks the entry and unchecks every other entry of this menu.
    bool checkEntryAlone(long position);
    bool isCheckEntry(long position) const;

    // The value is the current index without separators; setValue makes
    // the entry at the whole part of the value current.
    void setValue(float value) override;
    float getValue() override;

    // The last choice: the index (without separators) in the menu that held
    // it, and that menu.
    long getLastResult() const { return lastResult; }
    COptionMenu* getLastItemMenu(long& index) const;

    // True for the menu itself and the sub-menus of its tree.
    bool holds(const COptionMenu* menu) const;
    // The platform's choice, through the frame: an entry (position among
    // all entries) of this menu or of a sub-menu in its tree. Nothing
    // happens for another menu, a separator, a sub-menu entry or a position
    // beyond the entries.
    void deliverChoice(COptionMenu* holder, long position);

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

protected:
    std::string displayText() const override;

private:
    struct Entry {
        std::string title;
        COptionMenu* subMenu = nullptr;  // held
        bool separator = false;
        bool checked = false;
    };
    void uncheckTree();

    std::vector<Entry> entries;
    long current = -1;  // position of the current entry
    CBitmap* backgroundWhenShown = nullptr;
    long lastResult = -1;
    COptionMenu* lastMenu = nullptr;
};

} // namespace VSTGUI
