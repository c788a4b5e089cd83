#pragma once
// The test instrument's editor: a gallery of the editor base and of every
// own control built so far, each at an entry of the engine's directory.
// Picture 1 of the plug-in's bitmap folder is the background (its size is
// the window's).
// - a text label with the display text of parameter 0 (the first
//   instrument's gain): a click on it steps the gain a quarter of its range
//   on (from the top back to 0), as one edit gesture (which the engine
//   passes to the host only for entries it publishes); the label follows at
//   the next idle;
// - the engine's "Wave" setting: a label with its display text ("Wave: "
//   and the name, "$" read as a blank) and a grouped menu (its saw and
//   pulse forms in sub-menus) whose choice goes to the engine as an
//   automated change;
// - a label showing the master level, and the controller output mode as a
//   plain menu;
// - a text field with the first instrument's transpose: a click starts an
//   edit, and a whole number typed and committed (Return) sets it;
// - a section whose child a dependency row on "Wave" picks: one picture of
//   each wave, drawn by the editor.
// Its size is picture 1's in the art's table; without its pictures the
// window shows, at that size, the base's line naming the folder it looked
// in.

#include "editor/SynthEditor_c.h"

namespace VSTGUI {
class CBitmap;
class CTextEdit;
} // namespace VSTGUI

class ToneEngine;
class CLabelKx;
class CMenuWithSub;

class ToneEditor : public SynthEditor_c {
public:
    static constexpr int BackgroundId = 1;
    // The sample table's picture holds the wave pictures.
    static constexpr int WaveFrameBitmapId = 12;
    static constexpr VSTGUI::CRect LabelRect{16, 16, 216, 40};
    static constexpr VSTGUI::CRect WaveLabelRect{16, 48, 216, 66};
    static constexpr VSTGUI::CRect WaveMenuRect{16, 72, 216, 92};
    static constexpr VSTGUI::CRect MasterRect{240, 16, 400, 34};
    static constexpr VSTGUI::CRect ModeMenuRect{240, 48, 400, 66};
    static constexpr VSTGUI::CRect TransposeFieldRect{240, 72, 400, 92};
    static constexpr VSTGUI::CPoint WaveFramePlace{16, 100};
    static constexpr VSTGUI::CPoint WavePicturePlace{12, 12};
    static constexpr int WavePictureWidth = 240;
    static constexpr int WavePictureHeight = 80;
    static constexpr float GainStep = 0.25f;
    // Frame ids: the section, then one child per wave.
    static constexpr int WaveFrameId = 1;
    static constexpr int FirstWavePictureId = 2;

    explicit ToneEditor(ToneEngine* engine);
    ~ToneEditor() override;

    bool open(void* systemWindow) override;
    void close() override;
    // The transpose field's text: a whole number of semitones, clamped to
    // the setting's range; anything else changes nothing, and the field
    // shows the setting again.
    void handleCustomTextEdit(int index, const Kel::String_c& text) override;

    CLabelKx* getWaveLabel() const { return waveLabel; }
    CMenuWithSub* getWaveMenu() const { return waveMenu; }
    VSTGUI::CTextEdit* getTransposeField() const { return transposeField; }

private:
    ToneEngine* engine;
    VSTGUI::CBitmap* wavePictures[6] = {};
    CLabelKx* waveLabel = nullptr;
    CMenuWithSub* waveMenu = nullptr;
    VSTGUI::CTextEdit* transposeField = nullptr;
};
