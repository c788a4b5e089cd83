#pragma once
// The test instrument's editor window: picture 1 of the plug-in's bitmap
// folder as its background (its size is the window's) and a label with the
// display text of parameter 0 (the first instrument's gain). A click on the
// label steps the gain a quarter of its range on (from the top back to 0),
// as one edit gesture (which the engine passes to the host only for entries
// it publishes); the label follows at the next idle.
// Without its picture the editor has no size and does not open.

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CControl.h"

#include <string>

namespace VSTGUI {
class CBitmap;
class CTextLabel;
} // namespace VSTGUI

class ToneEngine;

class ToneEditor : public VSTGUI::AEffGUIEditor, public VSTGUI::CControlListener {
public:
    static constexpr int BackgroundId = 1;
    static constexpr VSTGUI::CRect LabelRect{16, 16, 216, 40};
    static constexpr float GainStep = 0.25f;

    explicit ToneEditor(ToneEngine* engine);
    ~ToneEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* systemWindow) override;
    void close() override;
    void idle() override;
    void valueChanged(VSTGUI::CControl* control) override;

private:
    // Loads the background on first use; false when there is none.
    bool loadBackground();
    std::string labelText();

    ToneEngine* engine;
    VSTGUI::CBitmap* background = nullptr;
    VSTGUI::CTextLabel* label = nullptr;
};
