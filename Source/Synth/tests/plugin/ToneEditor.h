#pragma once
// The test instrument's editor window: picture 1 of the plug-in's bitmap
// folder as its background (its size is the window's) and a label with the
// display text of parameter 0 (the first instrument's gain). A click on the
// label steps the gain a quarter of its range on (from the top back to 0),
// as one edit gesture (which the engine passes to the host only for entries
// it publishes); the label follows at the next idle.
// Below it the engine's "Wave" setting: an own label with its display text
// and a grouped menu (its saw and pulse forms in sub-menus) whose choice
// goes to the engine as an automated change; both follow the engine at
// every idle.
// Without its picture the editor has no size and does not open.

#include "editor/CControlListenerKx.h"
#include "platform/gui/AEffGUIEditor.h"

#include <string>

namespace VSTGUI {
class CBitmap;
class CTextLabel;
} // namespace VSTGUI

class CLabelKx;
class CMenuWithSub;
class ToneEngine;

class ToneEditor : public VSTGUI::AEffGUIEditor, public CControlListenerKx {
public:
    static constexpr int BackgroundId = 1;
    static constexpr VSTGUI::CRect LabelRect{16, 16, 216, 40};
    static constexpr VSTGUI::CRect WaveLabelRect{90, 48, 290, 66};
    static constexpr VSTGUI::CRect WaveMenuRect{90, 72, 290, 92};
    static constexpr float GainStep = 0.25f;

    explicit ToneEditor(ToneEngine* engine);
    ~ToneEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* systemWindow) override;
    void close() override;
    void idle() override;
    void valueChanged(VSTGUI::CControl* control) override;

    CLabelKx* getWaveLabel() const { return waveLabel; }
    CMenuWithSub* getWaveMenu() const { return waveMenu; }

private:
    // The wave's label and menu follow the engine.
    void refreshWave();
    // Loads the background on first use; false when there is none.
    bool loadBackground();
    std::string labelText();

    ToneEngine* engine;
    VSTGUI::CBitmap* background = nullptr;
    VSTGUI::CTextLabel* label = nullptr;
    CLabelKx* waveLabel = nullptr;
    CMenuWithSub* waveMenu = nullptr;
    float waveShown = -1.0f;  // the value the menu shows; none yet
};
