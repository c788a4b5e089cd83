#pragma once
// The groove drag source: a small control from which the user drags the
// current groove of a groove player out of the window as a standard MIDI
// file, for instance into the host's arrangement. A left press writes the
// groove into a new temporary file ("midiXXXXXX.mid", the six X made
// unique) and starts the window system's drag of that file; the receiving
// application reads it from the temporary folder, so it is not removed
// after the drag. Without a groove, or when the file cannot be written,
// the press is not handled and nothing is dragged.

#include "editor/CControlKx.h"

class MIDIPlayer_c;

class CDragSource : public CControlKx {
public:
    static constexpr const char* NameTemplate = "midiXXXXXX.mid";

    // The player is not owned; null makes a source that never drags.
    CDragSource(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, MIDIPlayer_c* player);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;

    MIDIPlayer_c* getPlayer() const { return player; }

private:
    MIDIPlayer_c* player;
};
