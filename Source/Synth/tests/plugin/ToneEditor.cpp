// The test instrument's gallery editor.
#include "Source/Synth/tests/plugin/ToneEditor.h"

#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "editor/CLabelKx.h"
#include "editor/CMenuWithSub.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/x11/X11Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace VSTGUI;

namespace {

// Light ground and dark text shared by the gain label and the transpose field, so the two read as
// the same kind of box.
constexpr CColor LabelBack{236, 236, 230};
constexpr CColor LabelText{20, 20, 24};
constexpr CColor MenuText{240, 240, 250};
constexpr CColor WaveText{250, 240, 200};
// Colours of the drawn wave pictures; WaveText also colours the wave label and the wave menu's
// text.
constexpr CColor WaveBack{18, 22, 34};
constexpr CColor WaveLine{120, 220, 160};
// A gain this close to the top counts as the top.
constexpr float TopTolerance = 1e-4f;
// Each column is painted from the higher to the lower of two neighbouring y values plus this many
// rows minus one, so a flat stretch is two pixels tall.
constexpr int WaveLineThickness = 2;
// The transpose setting's range in semitones.
constexpr int TransposeLowest = -24, TransposeHighest = 24;
// Rows left free above and below the wave: with a height of 80, middle is 39.5 and amplitude
// 0.5*79 - 6 = 33.5, so a wave value of 1 lands on row 6 and -1 on row 73.
constexpr int WaveMargin = 6;

// wavePictures is declared with six slots, and the loops over it run to WaveCount, so the build
// stops here if the two differ.
static_assert(ToneSettings_c::WaveCount == 6, "one picture per wave");

// The gain label: a click steps the gain on, as one edit gesture.
class GainLabel : public CLabelKx {
public:
    // The colour goes straight to the base's setDrawColor because this class's own override drops
    // every colour; the label has no bitmap, and mouse input is switched on so onMouseDown is
    // reached.
    GainLabel(const CRect& size, CControlListenerKx* listener, ToneEngine* engine)
        : CLabelKx(size, listener, ToneEngine::EntryGain, -1, nullptr, nullptr, nullptr, kLeftText), engine(engine) {
        CColor text = LabelText;
        CLabelKx::setDrawColor(text);
        setMouseEnabled(true);
    }
    // With no background bitmap, the label fills its own rectangle before the base draws the text.
    void draw(CDrawContext* context) override {
        context->setFillColor(LabelBack);
        context->fillRect(size);
        CLabelKx::draw(context);
    }
    // The editor's text colour does not reach this label.
    void setDrawColor(CColor) override {}
    // Only the left button acts; the press is handled at once and asks for no move or up events,
    // so dragging over the label changes nothing further.
    CMouseEventResult onMouseDown(CPoint&, const long& buttons) override {
        if (!(buttons & kLButton))
            return kMouseEventNotHandled;
        if (listenerKx)
            listenerKx->touched(this, false);
        const float now = engine->getParameterKx(ToneEngine::EntryGain);
        // Steps up by GainStep, capped at 1, and wraps from the top to 0: 0.5 gives 0.75, 0.8
        // gives 1.0, and 0.99995 counts as the top and gives 0.
        const float next = now >= 1.0f - TopTolerance ? 0.0f : std::min(1.0f, now + ToneEditor::GainStep);
        // beginEdit and endEdit bracket the single newUserVal01 change so it goes out as one
        // gesture.
        beginEdit(ToneEngine::EntryGain);
        newUserVal01(0, next);
        endEdit(ToneEngine::EntryGain);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

private:
    // Not owned; read on each click for the current gain.
    ToneEngine* engine;
};

// The wave's label: "Wave: " and the display text, "$" read as a blank
// ("Pulse$Wide" reads "Pulse Wide", as in the menu).
class WaveLabel : public CLabelKx {
public:
    using CLabelKx::CLabelKx;
    // Trimming comes before the prefix is added, so the display text's outer blanks never sit
    // between "Wave: " and the name.
    void setText(int index, const Kel::String_c& text) override {
        Kel::String_c name = text;
        CLabelKx::setText(index, Kel::String_c("Wave: ") + name.trim().replace('$', ' '));
    }
};

// One period of a wave, drawn as a line over a dark ground.
CBitmap* wavePicture(int wave) {
    // The bitmap returned is kept in wavePictures and given up with forget in the destructor.
    const int w = ToneEditor::WavePictureWidth, h = ToneEditor::WavePictureHeight;
    // Row-major pixels, all set to the ground colour before the line is drawn.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), CBitmap::pixelOf(WaveBack));
    const uint32_t line = CBitmap::pixelOf(WaveLine);
    const double middle = 0.5 * (h - 1), amplitude = 0.5 * (h - 1) - WaveMargin;
    auto yAt = [&](int x) {
        // Phase runs from 0 up to (w-1)/w (239/240 here), so exactly one period is drawn without
        // repeating its start.
        const double phase = double(x) / double(w);
        return int(std::lround(middle - amplitude * ToneInstrument::waveAt(wave, phase)));
    };
    // Starting from column 0's own y makes the first column draw just its point.
    int previous = yAt(0);
    for (int x = 0; x < w; ++x) {
        const int y = yAt(x);
        // Joined to the previous column, so steps stay lines.
        const int top = std::min(y, previous), bottom = std::max(y, previous) + WaveLineThickness - 1;
        for (int yy = std::max(0, top); yy <= std::min(h - 1, bottom); ++yy)
            pixels[size_t(yy) * size_t(w) + size_t(x)] = line;
        previous = y;
    }
    return new CBitmap(w, h, std::move(pixels));
}

// Runs as the base constructor's argument, so installX11WindowLayer is called before
// SynthEditor_c's constructor; the engine is passed through unchanged.
AudioEffect* withWindowLayer(ToneEngine* engine) {
    // The bitmaps load from the plug-in's folder from the first one on.
    installX11WindowLayer();
    return engine;
}

} // namespace

// The wave and control pictures are made once per editor and outlive any number of window opens
// and closes.
ToneEditor::ToneEditor(ToneEngine* owner)
    : SynthEditor_c(withWindowLayer(owner), ToneEngine::DirectoryEntries, BackgroundId, -1), engine(owner) {
    for (int w = 0; w < ToneSettings_c::WaveCount; ++w)
        wavePictures[w] = wavePicture(w);
    createControlPictures();
}

// close runs first, so the window and the control pointers are dealt with before the pictures are
// given up.
ToneEditor::~ToneEditor() {
    close();
    for (CBitmap*& picture : wavePictures) {
        picture->forget();
        picture = nullptr;
    }
    forgetControlPictures();
}

// If the base fails to open, nothing is built and the failure is passed on.
bool ToneEditor::open(void* systemWindow) {
    if (!SynthEditor_c::open(systemWindow))
        return false;
    // Without its pictures the window shows the base's message alone.
    if (picturesMissing())
        return true;
    // busy lives until open returns, so it spans the whole build of the views.
    Synth::GuiBusy_c busy(engine);
    firstOpen = false;
    CModulFrameKx* main = mainFrame;

    createGeneralKx(new GainLabel(LabelRect, this, engine), ToneEngine::EntryGain, main);
    CColor masterColour = MenuText;
    createGeneralKx(new CLabelKx(MasterRect, this, ToneEngine::EntryMaster, -1, backgroundBitmap, nullptr,
                                 &masterColour, kLeftText),
                    ToneEngine::EntryMaster, main);
    CColor waveColour = WaveText;
    waveLabel = new WaveLabel(WaveLabelRect, this, ToneEngine::EntryWave, -1, backgroundBitmap, kNormalFont,
                              &waveColour, kLeftText);
    createGeneralKx(waveLabel, ToneEngine::EntryWave, main);
    // The menu and the label above share EntryWave, so a choice in the menu shows in the label
    // too.
    waveMenu = new CMenuWithSub(WaveMenuRect, this, ToneEngine::EntryWave, engine, WaveText, true, nullptr, nullptr,
                                COptionMenu::kCheckStyle, true, kLeftText);
    waveMenu->setStyle(waveMenu->getStyle() | CParamDisplay::kNoFrame);
    createKitControl(waveMenu, ToneEngine::EntryWave, KindMenu, main);
    createKitControl(new CMenuSimple(ModeMenuRect, this, ToneEngine::EntryCCMode, engine, MenuText, true, nullptr,
                                     nullptr, 0, true, kLeftText),
                     ToneEngine::EntryCCMode, KindMenu, main);
    // Registered as custom text; handleCustomTextEdit acts only on this entry.
    transposeField = new CTextEdit(TransposeFieldRect, this, ToneEngine::EntryTranspose);
    transposeField->setBackColor(LabelBack);
    transposeField->setFontColor(LabelText);
    transposeField->setFont(kNormalFont);
    transposeField->setHoriAlign(kLeftText);
    createKitControl(transposeField, ToneEngine::EntryTranspose, KindCustomText, main);

    // The wave section and its row: "Wave" picks the picture shown.
    createExchFrame(WaveFrameId, int(WaveFramePlace.x), int(WaveFramePlace.y), loadBitmap(WaveFrameBitmapId),
                    "WaveFrame");
    main->addView(getExchFrame(WaveFrameId));
    // Slots left at -1 are unused: slot 0 holds the entry that picks, slot 1 the section, and wave
    // w's picture sits at slot 2+w, so wave 5 lands in slot 7.
    int row[DepMod_c::Count];
    std::fill(std::begin(row), std::end(row), -1);
    row[0] = ToneEngine::EntryWave;
    row[1] = WaveFrameId;
    for (int w = 0; w < ToneSettings_c::WaveCount; ++w) {
        createExchFrame(FirstWavePictureId + w, int(WavePicturePlace.x), int(WavePicturePlace.y), wavePictures[w],
                        "WavePicture");
        row[2 + w] = FirstWavePictureId + w;
    }
    defineDepMod(row);

    createControlGallery(main);
    createPads(main);

    // Set only after the whole view tree is built.
    windowOpen.store(true);
    // The whole tree stands before the first idle.
    updateAllEdits();
    return true;
}

// The pointers are cleared only once the base has no frame left; if a frame remains, they are
// kept.
void ToneEditor::close() {
    SynthEditor_c::close();
    if (!frame) {
        waveLabel = nullptr;
        waveMenu = nullptr;
        transposeField = nullptr;
        forgetControlGallery();
    }
}

// Uses base-10 strtol: "7" gives 7, "-30" clamps to -24, and "12abc" gives 12, since parsing stops
// at the first non-digit.
void ToneEditor::handleCustomTextEdit(int index, const Kel::String_c& text) {
    if (index != ToneEngine::EntryTranspose)
        return;
    const char* start = text.c_str();
    char* end = nullptr;
    const long semitones = std::strtol(start, &end, 10);
    if (end == start) {
        // No number: the field shows the setting again.
        updateEdit(index, false);
        return;
    }
    const long clamped = std::clamp(semitones, long(TransposeLowest), long(TransposeHighest));
    // Maps the range onto 0..1: -24 gives 0, 0 gives 0.5, and 12 gives 36/48 = 0.75.
    const float value = float(clamped - TransposeLowest) / float(TransposeHighest - TransposeLowest);
    // Sent as an automated change, which goes through the engine's setParameterAutomated rather
    // than a direct set.
    engine->setParameterAutomated(ToneEngine::EntryTranspose, value);
}
