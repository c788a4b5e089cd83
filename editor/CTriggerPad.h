#pragma once
// Pads that play an instrument from the editor. A trigger pad plays the
// instrument its tag designates (the engine's trigger entries) while it is
// held, with a velocity from where it was pressed: 1 at its left edge,
// 127 at its right; the release ends the note. Its picture holds the unlit
// look above the lit one, and it lights while the instrument sounds (its
// displayed value, the engine's lamp). A trigger drop pad is also a target
// of rows dragged from the pad librarian's list: a row dropped on it loads
// the list's selected pad into the pad it plays.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"
#include "editor/DropListener.h"

class Synth;

class CTriggerPad : public CControlKx {
public:
    // The key sent with the note; the engine plays the instrument's own
    // trigger note instead.
    static constexpr int SentKey = 60;
    static constexpr int MaxVelocity = 127;
    // A displayed value above this lights the pad.
    static constexpr float LitAbove = 0.0001f;
    // The pixels at the pad's right edge that all play the highest velocity.
    static constexpr int EdgePixels = 2;

    // The picture (may be null) is held; the engine is not owned.
    CTriggerPad(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* picture,
                Synth* synth);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // The velocity of a press at a point (in the parent's coordinates).
    int velocityAt(const VSTGUI::CPoint& where) const;
    bool isLit() const { return DispValue() > LitAbove; }

protected:
    // Sends the note (velocity 0: the release) to the engine.
    void play(int velocity);

    ControlParts::HeldBitmap_c padBitmap;
    Synth* synth;
};

class CTriggerDropPad : public CTriggerPad, public DropListener {
public:
    // The tag of pad 0's drop pad: pad p's is FirstPadTag + p.
    static constexpr int FirstPadTag = 4875;
    static constexpr int PadCount = 48;

    using CTriggerPad::CTriggerPad;

    // Asks the engine's editor to load the pad librarian's selected item
    // into this pad; the drop data are not looked at.
    void dragDropListen(DropListener::DragDropData& data) override;
    VSTGUI::CRect getObjectRect() override;
};
