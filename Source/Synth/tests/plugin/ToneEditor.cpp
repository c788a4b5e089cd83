#include "Source/Synth/tests/plugin/ToneEditor.h"

#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "editor/CLabelKx.h"
#include "editor/CMenuWithSub.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/x11/X11Frame.h"

#include <algorithm>
#include <cstdio>

using namespace VSTGUI;

namespace {

// A label that reports a press to its listener.
class PressLabel : public CTextLabel {
public:
    using CTextLabel::CTextLabel;
    CMouseEventResult onMouseDown(CPoint&, const long& buttons) override {
        if (!(buttons & kLButton) || !getListener())
            return kMouseEventNotHandled;
        getListener()->valueChanged(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
};

// A gain this close to the top counts as the top.
constexpr float TopTolerance = 1e-4f;
constexpr CColor LabelBack{236, 236, 230};
constexpr CColor LabelText{20, 20, 24};
constexpr CColor WaveText{250, 240, 200};

} // namespace

ToneEditor::ToneEditor(ToneEngine* owner) : AEffGUIEditor(owner), engine(owner) { installX11WindowLayer(); }

ToneEditor::~ToneEditor() {
    if (background)
        background->forget();
}

bool ToneEditor::loadBackground() {
    if (!background) {
        background = new CBitmap(BackgroundId);
        rect = {0, 0, VstInt16(background->getHeight()), VstInt16(background->getWidth())};
    }
    return background->isLoaded();
}

bool ToneEditor::getRect(ERect** out) {
    loadBackground();
    return AEffGUIEditor::getRect(out);
}

std::string ToneEditor::labelText() {
    // Hosts hand larger buffers than the interface's 8 characters; so do we.
    char display[64] = {};
    engine->getParameterDisplay(ToneEngine::EntryGain, display);
    return std::string("Gain: ") + display;
}

bool ToneEditor::open(void* systemWindow) {
    if (frame)
        close();
    if (!loadBackground()) {
        std::fprintf(stderr, "QDV Synth Test: the editor cannot open without its background picture (bitmap %d)\n",
                     BackgroundId);
        return false;
    }
    const CRect size(0, 0, background->getWidth(), background->getHeight());
    auto* window = new CFrame(size, systemWindow, this);
    if (!window->isValid()) {
        window->forget();
        return false;
    }
    AEffGUIEditor::open(systemWindow);
    frame = window;
    auto* main = new CViewContainer(size, frame, background);
    frame->addView(main);
    label = new PressLabel(LabelRect, labelText().c_str());
    label->setListener(this);
    label->setBackColor(LabelBack);
    label->setFontColor(LabelText);
    main->addView(label);

    CColor waveColour = WaveText;
    waveLabel = new CLabelKx(WaveLabelRect, this, ToneEngine::EntryWave, -1, background, kNormalFont, &waveColour,
                             kLeftText);
    main->addView(waveLabel);
    waveMenu = new CMenuWithSub(WaveMenuRect, this, ToneEngine::EntryWave, engine, WaveText, true, nullptr, nullptr,
                                COptionMenu::kCheckStyle, true, kLeftText);
    waveMenu->setStyle(waveMenu->getStyle() | CParamDisplay::kNoFrame);
    main->addView(waveMenu);
    refreshWave();
    return true;
}

void ToneEditor::close() {
    label = nullptr;
    waveLabel = nullptr;
    waveMenu = nullptr;
    waveShown = -1.0f;
    AEffGUIEditor::close();
}

void ToneEditor::refreshWave() {
    if (!waveLabel || !waveMenu)
        return;
    Kel::String_c text;
    engine->getParaDispStr(ToneEngine::EntryWave, text);
    // "Pulse$Wide" reads "Pulse Wide", as in the menu.
    waveLabel->setText(ToneEngine::EntryWave, Kel::String_c("Wave: ") + text.trim().replace('$', ' '));
    // Only a change redraws the menu.
    const float value = engine->getParameterKx(ToneEngine::EntryWave);
    if (value != waveShown) {
        waveShown = value;
        waveMenu->setKxValue(value);
    }
}

void ToneEditor::idle() {
    if (label) {
        const std::string text = labelText();
        if (text != label->getText())
            label->setText(text.c_str());
    }
    refreshWave();
    AEffGUIEditor::idle();
}

void ToneEditor::valueChanged(CControl* control) {
    if (control && control != label) {
        // The wave's menu or one of its sub-menus: the choice's value.
        if (control->getTag() == ToneEngine::EntryWave)
            engine->setParameterAutomated(ToneEngine::EntryWave, control->getValue());
        return;
    }
    const float now = engine->getParameter(ToneEngine::EntryGain);
    const float next = now >= 1.0f - TopTolerance ? 0.0f : std::min(1.0f, now + GainStep);
    beginEdit(ToneEngine::EntryGain);
    engine->vendorSpecific(ToneEngine::EditorWriteTag, ToneEngine::EntryGain, nullptr, next);
    endEdit(ToneEngine::EntryGain);
}
