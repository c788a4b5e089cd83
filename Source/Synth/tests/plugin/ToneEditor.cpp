#include "Source/Synth/tests/plugin/ToneEditor.h"

#include "Source/Synth/tests/plugin/ToneEngine.h"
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
    return true;
}

void ToneEditor::close() {
    label = nullptr;
    AEffGUIEditor::close();
}

void ToneEditor::idle() {
    if (label) {
        const std::string text = labelText();
        if (text != label->getText())
            label->setText(text.c_str());
    }
    AEffGUIEditor::idle();
}

void ToneEditor::valueChanged(CControl*) {
    const float now = engine->getParameter(ToneEngine::EntryGain);
    const float next = now >= 1.0f - TopTolerance ? 0.0f : std::min(1.0f, now + GainStep);
    beginEdit(ToneEngine::EntryGain);
    engine->vendorSpecific(ToneEngine::EditorWriteTag, ToneEngine::EntryGain, nullptr, next);
    endEdit(ToneEngine::EntryGain);
}
