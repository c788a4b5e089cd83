// The sampler generator's pages: the layer table (velocity zone, automatic
// velocity setting and six layer rows, each with its sample drop area),
// the waveform page's header row of the shown layer with its range
// displays and layer steps, and the waveform display with its zoom and
// scroll bar, which the loop pages reuse.
#include "editor/VandrelEditor_c.h"

#include "editor/SampleDropArea.h"
#include "editor/VandrelFrames.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelGlo_c.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

enum Picture : int { VelZoneRadio = 35, ReverseOnOff = 37, SuppressXCross = 38, DropMark = 71 };

// Positions inside a layer row's fourteen entries (VandrelId::layerRow).
enum RowPosition : int {
    RowFile = 0, RowLibrary = 1, RowPrevious = 2, RowNext = 3, RowClear = 4, RowVeloLo = 5, RowVeloHi = 6,
    RowDelay = 7, RowVolume = 11, RowReverse = 12
};
// The table's rows and the waveform page's row (the seventh group).
constexpr int TableRows = 6, HeaderRow = 6;
constexpr int RowTop = 17, RowStep = 16;
// Entries of the table and of the waveform page header.
enum TableIndex : int {
    AutoVelSetting = 5095, ExternalEditor0 = 5568, ShowLayer0 = 5393, StartFrame = 5188, EndFrame = 5189,
    SuppressAutoXCross = 5193, BackToTable = 5401, FirstLayer = 5090, PreviousLayer = 5091, NextLayer = 5092,
    LastLayer = 5093
};
// Commands go to the edited instrument, but the library button's, which
// the engine takes only for instrument 0.
constexpr int EditedInstrument = -1, LibraryInstrument = 0;
// The layer row buttons: 13 x 16; the table's small buttons 12 x 12; the
// header's layer steps 13 x 13.
constexpr int RowButtonWidth = 13, RowButtonHeight = 16, SmallButton = 12, StepButton = 13;
// The drop area runs from x 68 to 223, two pixels under the row's top to
// fifteen.
constexpr int DropLeft = 68, DropRight = 223, DropTop = 2, DropBottom = 15;

// The waveform display's zoom, scroll and scroll size after its 19 entries.
constexpr int ZoomDisplay = 5258, ScrollPosition = 5259, ScrollSize = 5260;
constexpr int ZoomWidth = 49, ZoomValueLeft = 37, ZoomValueRight = 12, ZoomMinusRight = 38, ZoomPlusLeft = 11;
constexpr int ZoomHeight = 13, ScrollHeight = 11;
// The pad's zoom and scroll bar sit a pixel higher than the loops', its
// scroll bar two pixels wider.
constexpr int PadZoomGap = 1, LoopZoomGap = 2, PadScrollGap = 2, LoopScrollGap = 3;
constexpr int PadScrollCut = 50, LoopScrollCut = 52;

// The pad's waveform display.
constexpr int PadWaveX = 30, PadWaveY = 32, PadWaveHeight = 71;

} // namespace

void VandrelEditor_c::createGenSam() {
    createGenSamTable(getExchFrame(F::SampleTable), false);
    createGenSamDisplay(getExchFrame(F::SampleDisplay), PadWaveX, PadWaveY, Vandrel_c::getSampleWindowSize(0),
                        PadWaveHeight, 0);
    createGenSamTable(getExchFrame(F::SampleDisplay), true);
}

void VandrelEditor_c::createGenSamTable(CModulFrameKx* frame, bool header) {
    if (!frame)
        return;
    // One layer row: its buttons and its drop area; value names the layer
    // (0..5 the table's row, 6 the shown layer).
    auto layerRow = [&](int row, int y) {
        const int value = row;
        auto button = [&](int position, int command, int instrument, int x) {
            createTouchControl(frame, VandrelId::layerRow(row, position), command, instrument, value, x, y,
                               RowButtonWidth, RowButtonHeight, false, nullptr, 0);
        };
        button(RowPrevious, VandrelCmd::PreviousSampleFile, EditedInstrument, 29);
        button(RowLibrary, VandrelCmd::SampleBrowserForLayer, LibraryInstrument, 42);
        button(RowNext, VandrelCmd::NextSampleFile, EditedInstrument, 55);
        const int file = VandrelId::layerRow(row, RowFile);
        auto* area = new GUI::SampleDropArea(CRect(DropLeft, y + DropTop, DropRight, y + DropBottom), this,
                                             clampIndex(file), kNormalFontSmall, fontColour, kLeftText);
        area->setMarkBitmap(picture(DropMark));
        createGeneralKx(area, file, frame);
        button(RowClear, VandrelCmd::ClearSample, EditedInstrument, DropRight);
    };

    if (header) {
        layerRow(HeaderRow, RowTop);
        createVarDisplay(frame, StartFrame, 243, 18, 50, 14, fontColour);
        createVarDisplay(frame, EndFrame, 298, 18, 50, 14, fontColour);
        createOnOff(frame, SuppressAutoXCross, 378, 19, picture(SuppressXCross), false);
        createTouchControl(frame, BackToTable, VandrelCmd::CloseSampleDisplay, EditedInstrument, 0, 396, RowTop,
                           SmallButton, SmallButton, false, nullptr, 0);
        struct Step {
            int index, command, y;
        };
        constexpr Step Steps[] = {{FirstLayer, VandrelCmd::ShowFirstLayer, 33},
                                  {PreviousLayer, VandrelCmd::ShowPreviousLayer, 52},
                                  {NextLayer, VandrelCmd::ShowNextLayer, 71},
                                  {LastLayer, VandrelCmd::ShowLastLayer, 90}};
        for (const Step& step : Steps)
            createTouchControl(frame, step.index, step.command, EditedInstrument, 0, 12, step.y, StepButton,
                               StepButton, false, nullptr, 0);
        return;
    }

    createRadio(frame, VandrelId::VelZone, 15, 25, 1, 5, picture(VelZoneRadio), false);
    createMenu(frame, kBlackCColor, AutoVelSetting, 245, 2, 40, 15, false, true, kCenterText);
    for (int r = 0; r < TableRows; ++r) {
        const int y = RowTop + RowStep * r;
        layerRow(r, y);
        createVarDisplay(frame, VandrelId::layerRow(r, RowVeloLo), 245, y + 2, 18, 12, fontColour);
        createVarDisplay(frame, VandrelId::layerRow(r, RowVeloHi), 267, y + 2, 18, 12, fontColour);
        createVarDisplay(frame, VandrelId::layerRow(r, RowDelay), 295, y + 2, 29, 12, fontColour);
        createVarDisplay(frame, VandrelId::layerRow(r, RowVolume), 332, y + 2, 18, 12, fontColour);
        createOnOff(frame, VandrelId::layerRow(r, RowReverse), 356, y + 1, picture(ReverseOnOff), false);
        createMenu(frame, fontColour, ExternalEditor0 + r, 376, y, SmallButton, SmallButton, false, false,
                   kCenterText);
        createTouchControl(frame, ShowLayer0 + r, VandrelCmd::ShowLayer, EditedInstrument, r, 396, y, SmallButton,
                           SmallButton, false, nullptr, 0);
    }
    // A window opened while the pad sample browser is open marks its row.
    if (engine && engine->getEngineSet().getParaVal(0, VandrelGlo_c::pSampleBrowser) != 0) {
        const int row = engine->sessionState().padBrowserRow;
        CControlKx* control = row >= 0 && row < TableRows ? getEditRecord(VandrelId::layerRow(row, RowFile)).control
                                                           : nullptr;
        if (auto* area = dynamic_cast<GUI::SampleDropArea*>(control))
            area->mark(true);
    }
}

void VandrelEditor_c::createGenSamDisplay(CModulFrameKx* frame, int x, int y, int width, int height, int offset) {
    if (!frame || !createSampleDisplay(frame, x, y, width, height, offset))
        return;
    const bool pad = offset == 0;
    const int top = y + height + (pad ? PadZoomGap : LoopZoomGap);
    const int right = x + width;
    const CRect control(right - ZoomWidth, top, right, top + ZoomHeight);
    const CRect value(right - ZoomValueLeft, top, right - ZoomValueRight, top + ZoomHeight);
    const CRect minus(right - ZoomWidth, top, right - ZoomMinusRight, top + ZoomHeight);
    const CRect plus(right - ZoomPlusLeft, top, right, top + ZoomHeight);
    createPMDisplay(frame, ZoomDisplay + offset, control, value, minus, plus, fontColour, nullptr, nullptr);
    createScroll(frame, ScrollPosition + offset, ScrollSize + offset, x,
                 y + height + (pad ? PadScrollGap : LoopScrollGap), width - (pad ? PadScrollCut : LoopScrollCut),
                 ScrollHeight);
}

void VandrelEditor_c::markSampleDropArea(int row, bool marked) {
    if (row < 0 || row >= TableRows || !windowOpen.load())
        return;
    if (auto* area = dynamic_cast<GUI::SampleDropArea*>(getEditRecord(VandrelId::layerRow(row, RowFile)).control))
        area->mark(marked);
}
