// The product editor's own control helpers: film-strip knobs centred on a
// point, the small curve knobs, the group selector, the horizontal
// film-strip slider, the rectangle slider, the scroll bar, the slice
// selector and the sample display. Each makes its control at an edit index
// of a frame and registers it with the editor base; a null frame or a
// missing picture makes nothing.
#include "editor/VandrelEditor_c.h"

#include "editor/CMIKnob.h"
#include "editor/CSampleDisplayQD_c.h"
#include "editor/CScrollbarKx.h"
#include "editor/CSliceSelector.h"
#include "editor/CSliderRect.h"
#include "editor/InstanceScope.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/CBitmap.h"

using namespace VSTGUI;

namespace {

// Dials turn over 330 degrees, the group selector over 300 and the curve
// knobs over 270 from 15 degrees before the dials' start.
constexpr float DialDegrees = 330.0f, SelectorDegrees = 300.0f, CurveDegrees = 270.0f;
constexpr float DialStart = 0.0f, CurveStart = -15.0f;
constexpr int LargeCurve = 51, SmallCurve = 52, GroupSelector = 5, GroupSelectorPictures = 11;
// The rectangle slider: 72 x 10, its bar inset by one pixel, the colour
// running from a pale grey to red.
constexpr int RectSliderWidth = 72, RectSliderHeight = 10, RectSliderInset = 1;
constexpr CColor RectSliderLow{215, 219, 219, 255}, RectSliderHigh{175, 33, 31, 255};
// The scroll bar's arrow areas and the pixel it leaves free on every side.
constexpr int ScrollArrows = 10, ScrollMargin = 1;
// The slice selector's picture (its size and boundary handle) and the
// waveform markers; the overlays of the pad's and the loops' displays.
constexpr int SliceSelectorPicture = 64, StartMarker = 46, EndMarker = 48, PadOverlay = 107, LoopOverlay = 105;
// The sample display's 19 entries: the pad page's from 5239, each loop
// page's 22 further on.
constexpr int SampleDisplayFirst = VandrelId::DisplaySets;
constexpr CColor SampleAmpEnvColour{63, 71, 20, 255}, SampleWaveColour{224, 244, 244, 255},
    SampleFilEnvColour{50, 50, 170, 255};

// A picture of `pictures` frames stacked downwards, centred on (x, y):
// halves rounded toward zero, the odd pixel to the right and below.
CRect centred(const CBitmap& strip, int pictures, int x, int y) {
    const int w = strip.getWidth(), h = strip.getHeight() / pictures;
    return CRect(x - w / 2, y - h / 2, x + w - w / 2, y + h - h / 2);
}

} // namespace

CMIKnob* VandrelEditor_c::createDial(CModulFrameKx* frame, int bitmap, int index, int x, int y, int pictures) {
    CBitmap* strip = picture(bitmap);
    if (!frame || !strip || !strip->isLoaded() || pictures < 1)
        return nullptr;
    auto* knob = new CMIKnob(centred(*strip, pictures, x, y), this, clampIndex(index), frame->getBackground(), strip,
                             pictures, DialDegrees, DialStart, true);
    createGeneralKx(knob, index, frame);
    return knob;
}

CMIKnob* VandrelEditor_c::createGSL(CModulFrameKx* frame, int index, int x, int y, bool large) {
    CBitmap* strip = picture(large ? LargeCurve : SmallCurve);
    if (!frame || !strip || !strip->isLoaded())
        return nullptr;
    const int side = strip->getWidth();
    const int pictures = strip->getHeight() / side;
    const CRect rect = CRect::at(CPoint(x + 3 - side / 2, y + 1 - side / 2), side, side);
    auto* knob = new CMIKnob(rect, this, clampIndex(index), frame->getBackground(), strip, pictures, CurveDegrees,
                             CurveStart, true);
    createKnobControl(knob, index, frame);
    knob->setCirLinMode(false);
    knob->lockCirLinMode(true);
    return knob;
}

CMIKnob* VandrelEditor_c::createGroupSel(CModulFrameKx* frame, int index, int x, int y) {
    CBitmap* strip = picture(GroupSelector);
    if (!frame || !strip || !strip->isLoaded())
        return nullptr;
    auto* knob = new CMIKnob(centred(*strip, GroupSelectorPictures, x, y), this, clampIndex(index),
                             frame->getBackground(), strip, GroupSelectorPictures, SelectorDegrees, DialStart, true);
    createGeneralKx(knob, index, frame);
    knob->setCirLinMode(false);
    knob->lockCirLinMode(true);
    return knob;
}

CMIKnob* VandrelEditor_c::createBitmapHSlider(CModulFrameKx* frame, int index, int x, int y, int bitmap,
                                              int pictures, int leftMargin) {
    CBitmap* strip = picture(bitmap);
    if (!frame || !strip || !strip->isLoaded() || pictures < 1)
        return nullptr;
    auto* slider = new AniSliderH(centred(*strip, pictures, x, y), this, clampIndex(index), frame->getBackground(),
                                  strip, pictures);
    slider->setLeftMargin(leftMargin);
    createGeneralKx(slider, index, frame);
    return slider;
}

CSliderRect* VandrelEditor_c::createSliderRectH(CModulFrameKx* frame, int index, int x, int y) {
    if (!frame)
        return nullptr;
    auto* slider = new CSliderRect(CRect::at(CPoint(x, y), RectSliderWidth, RectSliderHeight), this,
                                   clampIndex(index), frame->getBackground(), RectSliderInset);
    slider->setColours(RectSliderLow, RectSliderHigh);
    slider->setInverted(true);
    createGeneralKx(slider, index, frame);
    slider->setType(CSliderRect::TypeSlider);
    controlTable[clampIndex(index)].kind = KindRectSlider;
    return slider;
}

CScrollbarKx* VandrelEditor_c::createScroll(CModulFrameKx* frame, int index, int sizeIndex, int x, int y, int w,
                                            int h) {
    if (!frame || w <= 2 * ScrollMargin || h <= 2 * ScrollMargin)
        return nullptr;
    const CRect rect(x + ScrollMargin, y + ScrollMargin, x + w - ScrollMargin, y + h - ScrollMargin);
    auto* bar = new CScrollbarKx(rect, this, clampIndex(index), frame->getBackground(), ScrollArrows, ScrollBarColour);
    const int indices[] = {index, sizeIndex};
    createGeneralKxCore(bar, indices, 2, frame);
    return bar;
}

CSliceSelector* VandrelEditor_c::createSliceSelector(CModulFrameKx* frame, int index, int x, int y) {
    CBitmap* strip = picture(SliceSelectorPicture);
    if (!frame || !engine || !strip || !strip->isLoaded())
        return nullptr;
    auto* selector = new CSliceSelector(CRect::at(CPoint(x, y), strip->getWidth(), strip->getHeight()), this,
                                        clampIndex(index), strip, picture(StartMarker), CSliceSelector::MaxCapacity,
                                        &engine->getSliceDisplayData(), engine);
    createGeneralKx(selector, index, frame);
    return selector;
}

CSampleDisplayQD_c* VandrelEditor_c::createSampleDisplay(CModulFrameKx* frame, int x, int y, int w, int h,
                                                        int offset) {
    if (!frame || !engine || w < 1 || h < 1)
        return nullptr;
    const int first = SampleDisplayFirst + offset;
    auto* display = new CSampleDisplayQD_c(CRect::at(CPoint(x, y), w, h), this, clampIndex(first),
                                           picture(StartMarker), picture(EndMarker), engine);
    display->create(&engine->sessionState().displayedSample, SampleAmpEnvColour, SampleWaveColour,
                    SampleFilEnvColour, picture(offset == 0 ? PadOverlay : LoopOverlay));
    createGeneralKxMult(display, first, CSampleDisplayQD_c::RecordCount, frame);
    return display;
}

int VandrelEditor_c::sliceMiddle(int loop, int slice) {
    auto* selector = dynamic_cast<CSliceSelector*>(getEditRecord(VandrelId::sliceSelector(loop)).control);
    if (!selector)
        return -1;
    // The selector reads the loop's records under the instance lock.
    InstanceScope held(synth);
    selector->setSliceData();
    return selector->getSliceMidPos(slice);
}
