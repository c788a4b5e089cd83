#pragma once
// A row of a sample browser's folder list: a user sample folder's display
// name, 13 pixels high, drawn like a folder row of the file list.

#include "editor/SampleGUIItem_c.h"

namespace GUI {

class DirGUIItem_c : public BrowserItem_i {
public:
    // Row `index` of the list at (x, y); the two backgrounds (not owned,
    // either null) as the list holds them.
    DirGUIItem_c(BrowserContainer_i* container, int index, int x, int y, int width, CControlListenerKx* listener,
                 int tag, VSTGUI::CBitmap* background, VSTGUI::CBitmap* selectedBackground);
    ~DirGUIItem_c() override;

    void draw(VSTGUI::CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

private:
    VSTGUI::CBitmap* background;
    VSTGUI::CBitmap* selectedBackground;
};

} // namespace GUI
