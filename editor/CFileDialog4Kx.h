#pragma once
// A file-dialog button: a press shows its file panel (FileDialog_c, set up
// by the editor's file-control factory, through Synth::askForFile) and,
// when the panel ends, sends the chosen path as its text, which the editor
// sets as the string parameter of its edit index; a cancelled panel, or
// one that ends after the button went, changes nothing. With an
// alternative command set, a press with Alt and Shift runs that command in
// the engine instead. The button shows lit (the lower half of its
// two-frame picture) while the panel is up, and for 750 ms after an
// alternative command.

#include "base/FileDialog_c.h"
#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

#include <memory>

class Synth;

class CFileDialog4Kx : public CControlKx {
public:
    static constexpr int LitMs = 750;

    // The picture (may be null) is held. The panel belongs to the button.
    CFileDialog4Kx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, Synth* synth,
                   VSTGUI::CBitmap* picture);

    // The command a press with Alt and Shift runs at once.
    virtual void setAlt(int command, int instrument, int value);
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;

    FileDialog_c& getDialog() { return dialog; }
    bool isLit() const { return lit; }

private:
    FileDialog_c dialog;
    Synth* synth;
    ControlParts::HeldBitmap_c picture;
    ControlParts::OwnTimer_c pressTimer;
    bool hasAlt = false;
    int32_t altCommand = 0;
    int32_t altInstrument = 0;
    int32_t altValue = 0;
    bool lit = false;
    // Gone with the button: a panel's answer that comes later sees it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
