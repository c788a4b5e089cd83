// The pad pages' own controls: the strip of each of the 48 pads, the pad
// edit header that names the edited pad and its generator, and the kit and
// groove bar shared by the three strip pages.
#include "editor/VandrelEditor_c.h"

#include "editor/CMenuWithSub.h"
#include "editor/COnOffButtonKx.h"
#include "editor/CTriggerPad.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelIds.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CTextEdit.h"

using namespace VSTGUI;

namespace {

// Pictures of the strips and the kit bar.
enum Picture : int {
    PadEdited = 24, PadMute = 22, PadSolo = 23, PanHandle = 28, PadTrigger = 6, GrooveOn = 39, KitHostStartStop = 101,
    StandardKnob = 41, SmallKnob = 40
};
constexpr int KnobPictures = 91;

// Rows of a pad's strip in the directory: PadStrip + 12 x pad + row.
enum StripRow : int {
    RowPan = 0, RowOut, RowTrigger, RowTune, RowLevel, RowMute, RowSolo, RowGroup, RowSend1, RowSend2, RowRoute1,
    RowRoute2
};
// Per-pad blocks of 48 entries: block + pad.
enum PadBlock : int {
    FileMenus = 4683, LibrarianButtons = 4731, GlobalDisplays = VandrelId::PadGlobalDisplay,
    Names = VandrelId::PadName, TriggerPads = VandrelId::PadLamp, EditedFlags = VandrelId::PadEdited
};
// The pad edit header.
enum HeaderIndex : int { EditedPadNumber = VandrelId::EditedPad, GeneratorMenu = 5230, ChokeMenu = 5232,
                         VoicesMenu = 5233 };
// The kit and groove bar.
enum KitBarIndex : int {
    KitName = 5007, PreviousKit = 5198, KitLibrarian = 5517, NextKit = 5199, ClearPads = 5214,
    GrooveFile = VandrelId::GrooveFilename, PreviousMidi = 5210, MidiLibrarian = 5518, NextMidi = 5212,
    GrooveOnIndex = 5409, KitStartStop = 5412, GrooveDrag = 5221, ClearGroove = 5213
};
// "Browser State" values the librarian buttons ask for.
constexpr int KitLibrarianState = 1, PadLibrarianState = 2, MidiLibrarianState = 3;
// Buttons send to the edited instrument unless they name their own.
constexpr int EditedInstrument = -1;
// The engine's groove player (the loops' players follow it).
constexpr int GroovePlayer = 0;

} // namespace

void VandrelEditor_c::createInstEdits(CModulFrameKx* frame, int pad, int base, int x, int y) {
    if (!frame)
        return;
    const int strip = VandrelId::PadStrip + base;
    if (COnOffButtonKx* edited = createOnOff(frame, EditedFlags + pad, x + 3, y + 2, picture(PadEdited), false))
        edited->setMouseableArea(CRect(x + 6, y + 5, x + 19, y + 12));
    createMenu(frame, fontColour, FileMenus + pad, x + 19, y + 5, 13, 7, false, true, kCenterText);
    // Seven pixels high: the smallest font shows most of its choice.
    setFont(FileMenus + pad, kNormalFontVerySmall);
    createTouchControl(frame, LibrarianButtons + pad, VandrelCmd::LibrarianPage, pad, PadLibrarianState, x + 32,
                       y + 5, 13, 7, false, nullptr, 0);
    createGroupSel(frame, strip + RowGroup, x + 54, y + 8);
    createCharDisp(frame, Names + pad, x + 8, y + 16, 52, 12, fontColour, kNormalFace, kCenterText, false, true);
    createCharDisp(frame, GlobalDisplays + pad, x + 8, y + 29, 52, 12, DisplayColour, kNormalFace, kCenterText, false,
                   true);
    setMouseEnabled(GlobalDisplays + pad, false);
    createSlider(strip + RowPan, x + 10, y + 41, 45, 12, x + 14, y + 46, 39, 2, frame->getBackground(),
                 picture(PanHandle), frame);
    createVarDisplay(frame, strip + RowTrigger, x + 13, y + 67, 20, 12, fontColour);
    createMenu(frame, fontColour, strip + RowOut, x + 39, y + 67, 20, 12, false, true, kCenterText);
    createDial(frame, StandardKnob, strip + RowTune, x + 87, y + 19, KnobPictures);
    createDial(frame, StandardKnob, strip + RowLevel, x + 87, y + 62, KnobPictures);
    createDial(frame, SmallKnob, strip + RowSend1, x + 76, y + 93, KnobPictures);
    createDial(frame, SmallKnob, strip + RowSend2, x + 98, y + 93, KnobPictures);
    for (int route : {RowRoute1, RowRoute2}) {
        createMenu(frame, fontColour, strip + route, x + (route == RowRoute1 ? 66 : 88), y + 104, 22, 10, false, true,
                   kCenterText);
        setFont(strip + route, kNormalFontVerySmall);
    }
    // The trigger pad: its picture's width, half its height (unlit above lit).
    if (CBitmap* look = picture(PadTrigger); look && look->isLoaded()) {
        auto* trigger = new CTriggerDropPad(CRect::at(CPoint(x + 6, y + 90), look->getWidth(), look->getHeight() / 2),
                                            this, clampIndex(TriggerPads + pad), look, synth);
        createGeneralKx(trigger, TriggerPads + pad, frame);
    }
    createOnOff(frame, strip + RowMute, x + 45, y + 87, picture(PadMute), false);
    createOnOff(frame, strip + RowSolo, x + 45, y + 101, picture(PadSolo), false);
}

void VandrelEditor_c::createPadHeader(CModulFrameKx* frame) {
    if (!frame)
        return;
    createVarDisplay(frame, EditedPadNumber, 33, 13, 36, 13, fontColour);
    createMenu(frame, fontColour, GeneratorMenu, 127, 13, 60, 13, false, true, kCenterText);
    createMenu(frame, fontColour, ChokeMenu, 234, 13, 60, 13, false, true, kCenterText);
    createMenu(frame, fontColour, VoicesMenu, 353, 13, 38, 13, false, true, kCenterText);
}

void VandrelEditor_c::createExpImpEdits(CModulFrameKx* frame) {
    if (!frame)
        return;
    auto button = [&](int index, int command, int value, int x, int y, int w, int h) {
        createTouchControl(frame, index, command, EditedInstrument, value, x, y, w, h, false, nullptr, 0);
    };
    createCharDisp(frame, KitName, 6, 17, 100, 15, fontColour, kNormalFace, kLeftText, false, false);
    button(PreviousKit, VandrelCmd::PreviousKitAlt, 0, 1, 36, 18, 16);
    button(KitLibrarian, VandrelCmd::LibrarianPage, KitLibrarianState, 19, 38, 18, 16);
    button(NextKit, VandrelCmd::NextKitAlt, 0, 37, 36, 18, 16);
    button(ClearPads, VandrelCmd::ClearPads, 0, 110, 12, 14, 13);
    createFilename(frame, GrooveFile, 156, 17, 115, 15, fontColour);
    button(PreviousMidi, VandrelCmd::PreviousGroove, 0, 152, 36, 18, 16);
    button(MidiLibrarian, VandrelCmd::LibrarianPage, MidiLibrarianState, 170, 36, 18, 16);
    button(NextMidi, VandrelCmd::NextGroove, 0, 188, 36, 18, 16);
    createOnOff(frame, GrooveOnIndex, 207, 38, picture(GrooveOn), false);
    createOnOff(frame, KitStartStop, 242, 37, picture(KitHostStartStop), false);
    createDragControl(frame, GrooveDrag, 260, 36, 18, 16, GroovePlayer);
    button(ClearGroove, VandrelCmd::ClearGroove, 0, 277, 12, 14, 13);
}
