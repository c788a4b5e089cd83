// The test instrument's gallery of the editor's own controls, each made by
// its factory (or, for the classes the product's page builders make, as
// they make it) at its entry of ToneControls_c.
#include "Source/Synth/tests/plugin/ToneEditor.h"

#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "base/Path_c.h"
#include "editor/CDragSource.h"
#include "editor/CFileDialog4Kx.h"
#include "editor/CMIKnob.h"
#include "editor/CPadArranger.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CScrollbarKx.h"
#include "editor/CSliderRect.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CTriggerPad.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <vector>

using namespace VSTGUI;

namespace {

using Controls = ToneControls_c;

// Text colour for the gallery's displays, menus and filename.
constexpr CColor GalleryText{230, 230, 236};
// Face, pressed face and sign colours for the drawn plus/minus step buttons.
constexpr CColor ButtonFace{70, 76, 90};
constexpr CColor ButtonPressed{130, 140, 165};
constexpr CColor ButtonGlyph{240, 240, 250};
// End colours of the rectangle slider.
constexpr CColor ThresholdLow{215, 219, 219};
constexpr CColor ThresholdHigh{175, 33, 31};
constexpr CColor ScrollThumb{150, 160, 180};
// Sweep in degrees handed to the drive knob with its KnobPictures frames.
constexpr int KnobDegrees = 330;
constexpr int ThresholdInset = 1;
// The shape radio row has four cells in one row, and the step row has sixteen steps.
constexpr int ShapeCells = 4;
constexpr int Steps = 16;
constexpr CColor ArrangerText{240, 240, 250};
// Ground when idle, ground while marked, edge and text colours of the drop area.
constexpr CColor DropBack{34, 38, 50};
constexpr CColor DropMarked{60, 96, 150};
constexpr CColor DropEdge{120, 130, 150};
constexpr CColor DropText{230, 230, 236};
constexpr int DropTextInset = 6;

// A step button's picture: its unpressed look above its pressed look, each
// a plus or a minus sign on a face as large as the button's area.
CBitmap* stepButtonPicture(const CRect& area, bool plus) {
    // For an 11 by 14 button, the bar takes rows 6 and 7 at x 2..8, and the plus stem takes x 5 at
    // y 3..10; the minus picture has no stem.
    const int w = area.width(), h = area.height();
    std::vector<uint32_t> pixels;
    // Faces run in this order, so the unpressed block comes first and ends up on top in the
    // doubled-height bitmap.
    for (const CColor& face : {ButtonFace, ButtonPressed}) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool bar = (y == h / 2 || y == h / 2 - 1) && x >= 2 && x < w - 2;
                const bool stem = plus && (x == w / 2) && y >= 3 && y < h - 3;
                pixels.push_back(CBitmap::pixelOf(bar || stem ? ButtonGlyph : face));
            }
        }
    }
    return new CBitmap(w, 2 * h, std::move(pixels));
}

} // namespace

// Made once in the constructor from the two button rectangles, so each picture matches its
// button's size.
void ToneEditor::createControlPictures() {
    plusPicture = stepButtonPicture(BarsPlusRect, true);
    minusPicture = stepButtonPicture(BarsMinusRect, false);
}

// Each picture is given up at most once, and nulling makes later calls do nothing.
void ToneEditor::forgetControlPictures() {
    for (CBitmap** picture : {&plusPicture, &minusPicture}) {
        if (*picture)
            (*picture)->forget();
        *picture = nullptr;
    }
}

void ToneEditor::createControlGallery(CModulFrameKx* main) {
    createOnOff(main, Controls::EntrySwitch, SwitchPlace.x, SwitchPlace.y, loadBitmap(SwitchBitmapId), true);

    // The pointer is kept for getDriveKnob.
    driveKnob = new CMIKnob(KnobRect, this, Controls::EntryDrive, backgroundBitmap, loadBitmap(KnobBitmapId),
                            KnobPictures, float(KnobDegrees), 0.0f, true);
    createKnobControl(driveKnob, Controls::EntryDrive, main);

    // The whole slider area and the narrower track inside it are passed as separate rectangles.
    createSlider(Controls::EntryLevel, LevelArea.left, LevelArea.top, LevelArea.width(), LevelArea.height(),
                 LevelTrack.left, LevelTrack.top, LevelTrack.width(), LevelTrack.height(), backgroundBitmap,
                 loadBitmap(HandleBitmapId), main);
    createVarDisplay(main, Controls::EntryTune, TuneRect.left, TuneRect.top, TuneRect.width(), TuneRect.height(),
                     GalleryText);
    createRadio(main, Controls::EntryShape, ShapePlace.x, ShapePlace.y, ShapeCells, 1, loadBitmap(ShapeBitmapId),
                false);
    createMenuS(main, GalleryText, Controls::EntryMode, nullptr, ModeRect.left, ModeRect.top, ModeRect.width(),
                ModeRect.height(), kLeftText, true, false, true);

    // The same step picture is passed for both picture arguments.
    CBitmap* step = loadBitmap(StepBitmapId);
    createGatorSteps(main, Controls::EntrySteps, Steps, StepsPlace.x, StepsPlace.y, step, step, true);
    // The plus/minus pictures belong to the editor, not the display, and stay valid across window
    // opens.
    barsDisplay = createPMDisplay(main, Controls::EntryBars, BarsRect, BarsTextRect, BarsMinusRect, BarsPlusRect,
                                  GalleryText, plusPicture, minusPicture);
    createDepth(main, Controls::EntryDepth, DepthRect.left, DepthRect.top, DepthRect.width(), DepthRect.height());
    createDepth(main, Controls::EntryPitch, PitchRect.left, PitchRect.top, PitchRect.width(), PitchRect.height());
    // Of the two depth displays, only the second is switched to semitone mode, with 12 semitones.
    setSemitoneMode(Controls::EntryPitch, PitchSemitones);

    auto* rating = new AniSliderH(RatingRect, this, Controls::EntryRating, backgroundBitmap,
                                  loadBitmap(RatingBitmapId), RatingPictures);
    // The rating's pictures start RatingMargin pixels in from its left edge.
    rating->setLeftMargin(RatingMargin);
    createGeneralKx(rating, Controls::EntryRating, main);
    // As the product's page builders make it: drawn inverted, a slider.
    auto* threshold = new CSliderRect(ThresholdRect, this, Controls::EntryThreshold, backgroundBitmap, ThresholdInset);
    threshold->setColours(ThresholdLow, ThresholdHigh);
    threshold->setInverted(true);
    createGeneralKx(threshold, Controls::EntryThreshold, main);
    // Set after registration, so the table lists the threshold as a rectangle slider.
    controlTable[Controls::EntryThreshold].kind = KindRectSlider;
    auto* scroll = new CScrollbarKx(ScrollRect, this, Controls::EntryScroll, backgroundBitmap, ScrollArrows,
                                    ScrollThumb);
    // The scroll bar drives two entries at once, position and size, hence the count of 2.
    const int scrollEntries[] = {Controls::EntryScroll, Controls::EntryScrollSize};
    createGeneralKxCore(scroll, scrollEntries, 2, main);

    // The button and the display of what it counts share the entry: the
    // display, registered last, follows the count.
    tapButton = createTouchControl(main, Controls::EntryTaps, Controls::TapCommand, 0, 0, TapRect.left, TapRect.top,
                                   TapRect.width(), TapRect.height(), true, loadBitmap(TapBitmapId), 0);
    // Uses the same entry as the tap button, so it shows the count the button raises.
    createVarDisplay(main, Controls::EntryTaps, TapsRect.left, TapsRect.top, TapsRect.width(), TapsRect.height(),
                     GalleryText);

    // The clear button: an icon with the button over it.
    auto* clearIcon = new CView(ClearTapsRect);
    clearIcon->setBackground(loadBitmap(ClearTapsBitmapId));
    clearIcon->setMouseEnabled(false);
    main->addView(clearIcon);
    createTouchControl(main, Controls::EntryClearTaps, Controls::ClearTapsCommand, 0, 0, ClearTapsRect.left,
                       ClearTapsRect.top, ClearTapsRect.width(), ClearTapsRect.height(), false, nullptr, 0);

    // The file button has no picture of its own: an icon lies under it.
    auto* icon = new CView(FileRect);
    icon->setBackground(loadBitmap(FileIconBitmapId));
    icon->setMouseEnabled(false);
    main->addView(icon);
    // The dialog filters to the listed sound extensions, keeps its folder under the given key, and
    // opens one file.
    fileButton = createFileControl(main, Controls::EntrySample, "Choose a Sample", "Sample files",
                                   Tool::Disk::Extension_c("*.wav *.aif *.aiff"), "QDVSynthTestSampleDir",
                                   FileDialog_c::OpenFile, FileRect.left, FileRect.top, FileRect.width(),
                                   FileRect.height());
    // Shows the chosen file's name under the same EntrySample entry as the button.
    createFilename(main, Controls::EntrySample, SampleRect.left, SampleRect.top, SampleRect.width(),
                   SampleRect.height(), GalleryText);

    createCharDisp(main, Controls::EntryName, NameRect.left, NameRect.top, NameRect.width(), NameRect.height(),
                   GalleryText, kNormalFace, kLeftText, false, false);
}

// Each pad is skipped when its prerequisite is missing; its pointer then stays null.
void ToneEditor::createPads(CModulFrameKx* main) {
    // The trigger pad shows the upper or lower half of its picture.
    CBitmap* padPicture = loadBitmap(PadBitmapId);
    // A missing or empty picture leaves no trigger pad; otherwise the pad is half the picture's
    // height, so a 64-pixel picture gives a 32-pixel pad.
    if (padPicture && padPicture->getHeight() > 0) {
        triggerPad = new CTriggerPad(CRect::at(PadPlace, padPicture->getWidth(), padPicture->getHeight() / 2), this,
                                     Controls::EntryLamp, padPicture, engine);
        createGeneralKx(triggerPad, Controls::EntryLamp, main);
    }

    // Not registered at any entry; it sets the engine's Sample itself on a drop.
    dropArea = new FileDropArea(DropRect, engine);
    main->addView(dropArea);

    // The groove drag source, over an icon, when there is a groove to drag.
    if (engine->getMIDIPlayerPtr(0)) {
        // An 11 by 11 icon, offset 3 and 2 inside the 18 by 16 groove rectangle.
        auto* icon = new CView(CRect::at(CPoint(GrooveRect.left + 3, GrooveRect.top + 2), 11, 11));
        icon->setBackground(loadBitmap(GrooveIconBitmapId));
        icon->setMouseEnabled(false);
        main->addView(icon);
        grooveSource = createDragControl(main, Controls::EntryGrooveDrag, GrooveRect.left, GrooveRect.top,
                                         GrooveRect.width(), GrooveRect.height(), 0);
    }

    CBitmap* grid = loadBitmap(ArrangerBitmapId);
    // Built only when the grid picture loaded with a width; it is registered over all PadNotes
    // entries from EntryPadNote0 on.
    if (grid && grid->getWidth() > 0) {
        arranger = new CPadArranger(CRect::at(ArrangerPlace, grid->getWidth(), grid->getHeight()), this,
                                    Controls::EntryPadNote0, Controls::EntryArranger, grid, engine,
                                    Controls::PadNotes, ArrangerText);
        createGeneralKxMult(arranger, Controls::EntryPadNote0, Controls::PadNotes, main);
    }
}

// Only nulls the pointers; nothing is released here.
void ToneEditor::forgetControlGallery() {
    triggerPad = nullptr;
    arranger = nullptr;
    grooveSource = nullptr;
    dropArea = nullptr;
    driveKnob = nullptr;
    tapButton = nullptr;
    fileButton = nullptr;
    barsDisplay = nullptr;
}

FileDropArea::FileDropArea(const CRect& rect, ToneEngine* owner) : CView(rect), engine(owner) {}

// With files, the text is the count and the first path's last part: two files starting with
// "a/kick.wav" show "2 files: kick.wav"; a path with no '/' shows whole, since rfind's npos plus
// one is 0.
void FileDropArea::draw(CDrawContext* context) {
    context->setFillColor(marked ? DropMarked : DropBack);
    context->fillRect(size);
    context->setFrameColor(DropEdge);
    context->drawRect(size);
    std::string line = "Drop files here";
    if (!files.empty()) {
        const std::string& first = files.front();
        line = std::to_string(files.size()) + (files.size() == 1 ? " file: " : " files: ") +
               first.substr(first.rfind('/') + 1);
    }
    context->setFont(kNormalFontSmall);
    context->setFontColor(DropText);
    context->drawString(line.c_str(), CRect(size.left + DropTextInset, size.top, size.right - DropTextInset, size.bottom),
                        false, kLeftText);
    // Marks the view as drawn.
    setDirty(false);
}

// Any drag entering marks the area; its contents are not checked here.
void FileDropArea::onDragEnter(CDragContainer*, const CPoint&) {
    marked = true;
    setDirty(true);
}

void FileDropArea::onDragLeave(CDragContainer*, const CPoint&) {
    marked = false;
    setDirty(true);
}

// The mark clears even if the drop is refused. Only file items are kept, with length as the path's
// byte count. With none, the last drop's paths and the count stay unchanged; otherwise they are
// replaced and counted.
bool FileDropArea::onDrop(CDragContainer* drag, const CPoint&) {
    marked = false;
    setDirty(true);
    std::vector<std::string> paths;
    long length = 0, type = 0;
    for (const void* item = drag->first(length, type); item; item = drag->next(length, type))
        if (type == CDragContainer::kFile)
            paths.emplace_back(static_cast<const char*>(item), size_t(length));
    if (paths.empty())
        return false;
    files = std::move(paths);
    ++dropCount;
    // The first path becomes the Sample; updateEditor then refreshes that entry so the filename
    // display follows.
    engine->setParaString(Controls::EntrySample, Kel::String_c(files.front()));
    engine->updateEditor(Controls::EntrySample, false);
    return true;
}
