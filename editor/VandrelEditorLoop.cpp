// The loop pages: each loop's main frame (librarian and sample-browser
// buttons, name and file, clear, external editor, player and host-start
// switches, the groove drag source, slice threshold and length, the slice
// selector with its group switch and mode menu, the waveform page) and the
// slice strip that edits the edited slice over the selector.
#include "editor/VandrelEditor_c.h"

#include "editor/CMenuWithSub.h"
#include "editor/CTriggerPad.h"
#include "editor/VandrelFrames.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

enum Picture : int {
    LoopPlayerOn = 67, LoopHostStartStop = 102, AllSlicesOneGroup = 4, SliceEdited = 13, PanHandle = 28,
    SliceTrigger = 17, StandardKnob = 41, SmallKnob = 40
};
constexpr int KnobPictures = 91;

// Loop l's rows of nine (VandrelId::LoopRows + 9l + offset) and its single
// entries (first + l).
enum LoopRow : int { RowPlayer = 0, RowFilename = 1, RowThreshold = 3, RowSelector = 4, RowLength = 5,
                     RowLibrarian = 7, RowSampleBrowser = 8 };
enum LoopEntry : int {
    LoopName0 = 5001, ClearLoop0 = 5215, LoopDrag0 = 5222, LoopHostStart0 = 5413, SelectorMode0 = 4502,
    AllInOneGroup0 = 4508
};
// The one entry of the loop pages' external-editor menus.
constexpr int LoopExtEditor = 5574;
constexpr CColor ExtEditorText{0, 0, 0, 255};

// The slice strip's entries.
enum SliceIndex : int {
    SliceEditedFlag = 4478, SliceGroup = 4479, SlicePan = 4480, SliceTriggerNote = 4481, SliceOutput = 4482,
    SliceTuning = 4483, SliceLevel = 4484, SliceSend1 = 4485, SliceSend2 = 4486, SliceRoute1 = 4487,
    SliceRoute2 = 4488, SliceFileMenu = 5575
};

// "Browser State" of the loop librarian; the loop sample browser's "on".
constexpr int LoopLibrarianState = 2, SampleBrowserOn = 1, ClearAsked = 1;
constexpr int EditedInstrument = -1;

// The waveform page: at (14, 47), 168 high, as wide as the engine's slice
// display (asked for with a slice); each loop's 22 entries after the pad
// page's.
constexpr int WaveX = 14, WaveY = 47, WaveHeight = 168, SliceDisplayAsk = 64;

} // namespace

void VandrelEditor_c::createLoop(CModulFrameKx* frame, int loop) {
    if (!frame || loop < 0 || loop >= F::Loops)
        return;
    const int row = VandrelId::LoopRows + VandrelId::LoopRowIds * loop;
    createTouchControl(frame, row + RowLibrarian, VandrelCmd::LibrarianPage, EditedInstrument, LoopLibrarianState,
                       9, 29, 16, 16, false, nullptr, 0);
    createCharDisp(frame, LoopName0 + loop, 26, 32, 165, 12, fontColour, kNormalFace, kLeftText, false, false);
    createTouchControl(frame, row + RowSampleBrowser, VandrelCmd::OpenLoopSampleBrowser, EditedInstrument,
                       SampleBrowserOn, 209, 29, 16, 16, false, nullptr, 0);
    createFilename(frame, row + RowFilename, 232, 32, 165, 12, fontColour);
    createTouchControl(frame, ClearLoop0 + loop, VandrelCmd::ClearLoop, loop, ClearAsked, 407, 29, 20, 14, false,
                       nullptr, 0);
    loopEditorMenus[size_t(loop)] =
        createMenu(frame, ExtEditorText, LoopExtEditor, 393, 32, 12, 11, false, true, kCenterText);
    createOnOff(frame, row + RowPlayer, 431, 26, picture(LoopPlayerOn), false);
    createOnOff(frame, LoopHostStart0 + loop, 474, 30, picture(LoopHostStartStop), false);
    // Loop l's groove plays on player l + 1 (0 is the groove player's).
    createDragControl(frame, LoopDrag0 + loop, 491, 27, 24, 18, loop + 1);
    createSliderRectH(frame, row + RowThreshold, 591, 33);
    createPMDisplay(frame, row + RowLength, CRect(518, 31, 578, 43), CRect(518, 31, 552, 43),
                    CRect(552, 31, 564, 43), CRect(566, 31, 578, 43), fontColour, nullptr, nullptr);
    createSliceSelector(frame, row + RowSelector, 15, 233);
    createOnOff(frame, AllInOneGroup0 + loop, 791, 231, picture(AllSlicesOneGroup), false);
    createMenu(frame, fontColour, SelectorMode0 + loop, 790, 265, 50, 10, false, true, kCenterText);
    createGenSamDisplay(frame, WaveX, WaveY, Vandrel_c::getSampleWindowSize(SliceDisplayAsk), WaveHeight,
                        VandrelId::DisplaySetIds * (loop + 1));
}

void VandrelEditor_c::createSliceIns(CModulFrameKx* frame) {
    if (!frame)
        return;
    createOnOff(frame, SliceEditedFlag, 53, 3, picture(SliceEdited), false);
    createMenu(frame, fontColour, SliceFileMenu, 65, 3, 13, 7, false, true, kCenterText);
    // Seven pixels high: the smallest font shows most of its choice.
    setFont(SliceFileMenu, kNormalFontVerySmall);
    createGroupSel(frame, SliceGroup, 101, 6);
    createCharDisp(frame, VandrelId::EditedGlobalDisplay, 53, 12, 54, 10, fontColour, kNormalFace, kCenterText,
                   false, true);
    setMouseEnabled(VandrelId::EditedGlobalDisplay, false);
    createSlider(SlicePan, 57, 21, 45, 12, 61, 26, 39, 2, frame->getBackground(), picture(PanHandle), frame);
    createVarDisplay(frame, SliceTriggerNote, 59, 50, 20, 10, DisplayColour);
    createMenu(frame, fontColour, SliceOutput, 87, 50, 20, 10, false, true, kCenterText);
    createDial(frame, StandardKnob, SliceTuning, 137, 34, KnobPictures);
    createDial(frame, StandardKnob, SliceLevel, 24, 34, KnobPictures);
    createDial(frame, SmallKnob, SliceSend1, 178, 18, KnobPictures);
    createDial(frame, SmallKnob, SliceSend2, 200, 18, KnobPictures);
    for (int route : {SliceRoute1, SliceRoute2}) {
        createMenu(frame, fontColour, route, route == SliceRoute1 ? 168 : 190, 28, 22, 10, false, true,
                   kCenterText);
        setFont(route, kNormalFontVerySmall);
    }
    // The trigger pad: its picture's width, half its height (unlit above lit).
    if (CBitmap* look = picture(SliceTrigger); look && look->isLoaded()) {
        auto* trigger = new CTriggerPad(CRect::at(CPoint(169, 39), look->getWidth(), look->getHeight() / 2), this,
                                        clampIndex(VandrelId::EditedTriggerPad), look, synth);
        createGeneralKx(trigger, VandrelId::EditedTriggerPad, frame);
    }
}

void VandrelEditor_c::updateLoopEditorMenus() {
    if (!synth)
        return;
    const float value = synth->getParameterKx(int(getParaIndex(LoopExtEditor)));
    for (CMenuWithSub* menu : loopEditorMenus)
        if (menu) {
            menu->setKxValue(value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
            menu->setDirty(true);
        }
}
