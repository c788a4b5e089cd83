// The product editor: construction, its pictures, open and close, and what
// it refines of the editor base (full redraws of selectors, the matrices'
// semitone display, the slice strip following the edited slice, the setup
// page, the loop tempo field).
#include "editor/VandrelEditor_c.h"

#include "editor/CModDepthDisp.h"
#include "editor/InstanceScope.h"
#include "editor/VandrelFrames.h"
#include "engine/Vandrel_c.h"
#include "engine/VandrelIds.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace VSTGUI;

const std::array<int, VandrelEditor_c::PictureCount> VandrelEditor_c::PictureIds = {
    // Page and frame backgrounds.
    2, 3, 50, 53, 56, 57, 7, 58, 79, 11, 12, 106, 14, 92, 93, 97, 98, 99, 94, 100, 96, 91, 90, 95, 62, 61, 60, 63,
    65, 78, 80, 81, 82, 83, 84, 85, 86, 87, 88, 59, 66, 104, 110, 112, 114, 116, 118, 128, 124,
    // Knob film strips.
    41, 40, 43, 54, 55, 42, 5, 51, 52,
    // Slider handles.
    28, 29, 30,
    // Radio groups.
    44, 9, 45, 33, 47, 34, 35, 16, 18, 32,
    // On/off buttons.
    25, 8, 15, 19, 20, 21, 22, 23, 24, 26, 27, 4, 13, 37, 38, 39, 67, 101, 102, 108, 109,
    // Other controls.
    6, 17, 31, 36, 46, 48, 64, 105, 107, 70, 127, 71,
    // The library pages'.
    68, 69, 72, 73, 74, 75, 76, 77, 111, 113, 121};

namespace {

// The matrix rows: amount, source, destination of row r at base + 18 + 3r.
constexpr int MatrixRows = 4, MatrixFirstAmount = 18, MatrixDestination = 20, MatrixStride = 3;
// Destination values that move the pitch: "Pitch", "Pitch [c]",
// "Pitch Level 1[S]", "Pitch Level 2[S]".
constexpr int PitchDestinations[] = {0, 1, 10, 12};
// Edit indices whose change moves the parameters behind other indices (the
// matrix screen, the velocity zone, the pad map, the shown layer) or every
// knob's drag (the knob mode): the whole window is redrawn.
constexpr int SelectorIndices[] = {VandrelId::MatrixScreen, VandrelId::VelZone, VandrelId::ActiveMap,
                                   VandrelId::SDSample, VandrelEditor_c::KnobModeIndex};
// The tempo field of the loop on screen, in hundredths of a beat per minute.
constexpr int LoopTempoIndex = 5475;
constexpr double TempoScale = 100.0;
// The setup page: the page selector's value past its last page.
constexpr int SetupPageValue = 10;
// The version text.
constexpr int VersionIndex = VandrelId::VersionString;
// The loop pages' external-editor menus: one entry for all six.
constexpr int LoopExtEditorIndex = 5574;
// The picture of the slice strip.
constexpr int SliceStripPicture = 59;

bool isMatrixDestination(int index, int base) {
    for (int r = 0; r < MatrixRows; ++r)
        if (index == base + MatrixDestination + MatrixStride * r)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- construction

VandrelEditor_c::VandrelEditor_c(AudioEffect* effect)
    : SynthEditor_c(effect, EditIndices, BackgroundId, -1), padDescriptionHelper(synth), padUser1Helper(synth),
      loopDescriptionHelper(synth), loopUser1Helper(synth), kitStyleHelper(synth), kitUser1Helper(synth),
      engine(dynamic_cast<Vandrel_c*>(effect)) {
    reInit();
    setFontColorRGB(TextColour.red, TextColour.green, TextColour.blue, TextColour.alpha);
    knobModeIndex = KnobModeIndex;
    // Without a library the caches have no place (their paths stay empty).
    if (engine && engine->hasLibrary()) {
        const Tool::Disk::Path_c cacheFile(Tool::Search::Cache::FileName);
        padCachePath = engine->getPadFolder() / cacheFile;
        loopCachePath = engine->getLoopFolder() / cacheFile;
        kitCachePath = engine->getKitFolder() / cacheFile;
    }
}

VandrelEditor_c::~VandrelEditor_c() {
    close();
    removeLibrarians();
    // The label lives across closes and goes with the editor.
    if (externalEditorLabel) {
        externalEditorLabel->forget();
        externalEditorLabel = nullptr;
    }
    // The engine stops asking an editor that goes.
    if (engine && engine->getVandrelEditor() == static_cast<VandrelEditor_i*>(this))
        engine->setVandrelEditor(nullptr);
}

void VandrelEditor_c::takePictures() {
    if (taken)
        return;
    for (int id : PictureIds)
        pictures[size_t(id)] = loadBitmap(id);
    taken = true;
}

CBitmap* VandrelEditor_c::picture(int id) const {
    return id >= 0 && id < BitmapCount ? pictures[size_t(id)] : nullptr;
}

// ---------------------------------------------------------------- open and close

bool VandrelEditor_c::open(void* systemWindow) {
    if (!engine || !SynthEditor_c::open(systemWindow))
        return false;
    // Without its pictures the window holds the base's message alone.
    if (picturesMissing())
        return true;
    InstanceScope held(synth);
    Synth::GuiBusy_c busy(synth);
    takePictures();
    firstOpen = false;
    createAllEdits();
    windowOpen.store(true);
    updateCirLinMode();
    updateSemitoneModes(0);
    updateSemitoneModes(LoopEditOffset);
    setDirtyCore(VandrelId::EditPage, false);
    SynthEditor_c::setDirty();
    updateEdit(VersionIndex, false);
    showFirstSearches();
    updateAllEdits();
    return true;
}

void VandrelEditor_c::close() {
    if (!windowOpen.load() && !frame)
        return;
    // The helpers' menus go with the pages: a value added while the window
    // is closed reaches none of them.
    for (SearchHelperListener* helper : {&padDescriptionHelper, &padUser1Helper, &loopDescriptionHelper,
                                         &loopUser1Helper, &kitStyleHelper, &kitUser1Helper})
        helper->unlinkMenu();
    // The external editor's label outlives the pages: out of its frame
    // before the frames go, kept for the next open.
    if (externalEditorLabel)
        if (auto* holder = dynamic_cast<CViewContainer*>(externalEditorLabel->getParentView()))
            holder->removeView(externalEditorLabel, false);
    removeSampleFolderList();
    SynthEditor_c::close();
}

// ---------------------------------------------------------------- refinements

void VandrelEditor_c::setDirty(int index, bool now) {
    if (windowOpen.load())
        for (int selector : SelectorIndices)
            if (index == selector) {
                SynthEditor_c::setDirty();
                break;
            }
    SynthEditor_c::setDirty(index, now);
}

void VandrelEditor_c::setDirty() { SynthEditor_c::setDirty(); }

void VandrelEditor_c::updateSemitoneModes(int base) {
    if (!synth)
        return;
    for (int r = 0; r < MatrixRows; ++r) {
        const int destination = synth->getParaVal(base + MatrixDestination + MatrixStride * r);
        const bool pitch = std::find(std::begin(PitchDestinations), std::end(PitchDestinations), destination) !=
                           std::end(PitchDestinations);
        setSemitoneMode(base + MatrixFirstAmount + MatrixStride * r, pitch ? SemitoneMode : 0);
    }
}

void VandrelEditor_c::updateEdit(int index, bool withDependencies) {
    // Each matrix follows its own destinations.
    if (windowOpen.load()) {
        if (isMatrixDestination(index, 0))
            updateSemitoneModes(0);
        else if (isMatrixDestination(index, LoopEditOffset))
            updateSemitoneModes(LoopEditOffset);
    }
    SynthEditor_c::updateEdit(index, withDependencies);
    if (index == LoopExtEditorIndex)
        updateLoopEditorMenus();
}

void VandrelEditor_c::setEditIns(int instrument) {
    if (!engine || instrument < Vandrel_c::FirstSlice || instrument >= Vandrel_c::Instruments)
        return;
    const int loop = (instrument - Vandrel_c::FirstSlice) / Vandrel_c::SlicesPerLoop;
    const int slice = (instrument - Vandrel_c::FirstSlice) % Vandrel_c::SlicesPerLoop;
    CModulFrameKx* strip = getExchFrame(VandrelFrame::SliceStrip);
    if (!strip)
        return;
    const int middle = sliceMiddle(loop, slice);
    if (middle < 0)
        return;
    const CBitmap* background = picture(SliceStripPicture);
    const int width = background ? background->getWidth() : int(strip->getWidth());
    const int left = std::clamp(middle - width / 2 + SliceStripShift, int(SliceStripMinX), int(SliceStripMaxX));
    CRect place = strip->getViewSize();
    place.moveTo(left, SliceStripTop);
    strip->setViewSize(place);
    strip->setMouseableArea(place);
    for (int l = 0; l < VandrelFrame::Loops; ++l)
        if (CModulFrameKx* edit = getExchFrame(VandrelFrame::LoopEdit0 + l))
            edit->setDirty(true);
}

void VandrelEditor_c::switchSetup() {
    if (!synth)
        return;
    InstanceScope held(synth);
    Synth::GuiBusy_c busy(synth);
    synth->setParaVal(VandrelId::EditPage, SetupPageValue);
    if (windowOpen.load())
        updateEdit(VandrelId::EditPage, true);
}

void VandrelEditor_c::handleCustomTextEdit(int index, const Kel::String_c& text) {
    if (index != LoopTempoIndex || !synth)
        return;
    Kel::String_c typed = text;
    typed.trim();
    if (typed.empty())
        return;
    char* end = nullptr;
    const double number = std::strtod(typed.c_str(), &end);
    // Only a whole text of a finite number is a tempo ("nan", "inf" and
    // overflowing exponents are none).
    if (end == typed.c_str() || *end != '\0' || !std::isfinite(number))
        return;
    InstanceScope held(synth);
    Synth::GuiBusy_c busy(synth);
    const double low = synth->getParaLowValue(index), high = synth->getParaHighValue(index);
    // In single precision as the field reads it, kept within the
    // parameter's range before it becomes an integer (a huge number would
    // overflow the float and the integer alike).
    const double bounded = std::clamp(number, low / TempoScale - 1.0, high / TempoScale + 1.0);
    const double hundredths = std::clamp(double(float(bounded)) * TempoScale, low, high);
    synth->setParaVal(index, int(std::trunc(hundredths)));
    updateEdit(index, false);
}

void VandrelEditor_c::invalidateFrame() {
    if (frame)
        frame->setDirty(true);
    SynthEditor_c::setDirty();
}

void VandrelEditor_c::updateExternalEditor() {
    if (!externalEditorLabel || !engine)
        return;
    externalEditorLabel->setText(engine->getExternalEditor().getLeaf().c_str());
    externalEditorLabel->setDirty(true);
}
