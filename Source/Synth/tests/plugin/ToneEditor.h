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
//   each wave, drawn by the editor;
// - right of and below it, the editor's own controls, each made by its
//   factory at its entry of ToneControls_c (ToneEditorControls.cpp): an
//   on/off switch, a knob, a bitmap slider, value displays, a radio row, a
//   grouped menu, a step row, a plus/minus display, depth displays in depth
//   and semitone mode, a film-strip slider, a rectangle slider, a scroll
//   bar, a repeating command button that counts "Taps" up (with a display
//   of the count and a button that asks before it clears them), a file
//   button with the chosen file's name, and a text
//   field;
// - below them the pads: a trigger pad playing the first instrument (lit
//   while held), an area taking files dropped from other programs (marked
//   while a drag is over it; the first file dropped becomes the "Sample"),
//   a groove drag source when the engine has a groove player (player 0),
//   and the pad arranger over the 48 "Pad Note" entries.
// Its size is picture 1's in the art's table; without its pictures the
// window shows, at that size, the base's line naming the folder it looked
// in.

#include "editor/SynthEditor_c.h"
#include "platform/gui/CView.h"

#include <string>
#include <vector>

namespace VSTGUI {
class CBitmap;
class CDragContainer;
class CTextEdit;
} // namespace VSTGUI

class ToneEngine;
class CLabelKx;
class CMenuWithSub;
class CMIKnob;
class CTouchAreaKx;
class CFileDialog4Kx;
class CPlusMinusDisplay;
class CDragSource;
class CPadArranger;
class CTriggerPad;
class FileDropArea;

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

    // The own controls' places (main frame coordinates) and pictures.
    static constexpr int SwitchBitmapId = 21;
    static constexpr int KnobBitmapId = 41;
    static constexpr int KnobPictures = 91;
    static constexpr int HandleBitmapId = 29;
    static constexpr int ShapeBitmapId = 34;
    static constexpr int StepBitmapId = 36;
    static constexpr int RatingBitmapId = 113;
    static constexpr int RatingPictures = 12;
    static constexpr int RatingMargin = 20;
    static constexpr int TapBitmapId = 39;
    static constexpr int FileIconBitmapId = 74;
    static constexpr VSTGUI::CPoint SwitchPlace{460, 40};
    static constexpr VSTGUI::CRect KnobRect{500, 34, 526, 60};
    static constexpr VSTGUI::CRect LevelArea{540, 36, 660, 56};
    static constexpr VSTGUI::CRect LevelTrack{550, 44, 650, 48};
    static constexpr VSTGUI::CRect TuneRect{670, 38, 740, 54};
    static constexpr VSTGUI::CPoint ShapePlace{760, 40};
    static constexpr VSTGUI::CRect ModeRect{840, 40, 930, 56};
    static constexpr VSTGUI::CPoint StepsPlace{460, 84};
    static constexpr VSTGUI::CRect BarsRect{640, 80, 700, 94};
    static constexpr VSTGUI::CRect BarsMinusRect{640, 80, 651, 94};
    static constexpr VSTGUI::CRect BarsTextRect{652, 80, 688, 94};
    static constexpr VSTGUI::CRect BarsPlusRect{689, 80, 700, 94};
    static constexpr VSTGUI::CRect DepthRect{720, 80, 780, 94};
    static constexpr VSTGUI::CRect PitchRect{800, 80, 860, 94};
    static constexpr int PitchSemitones = 12;
    static constexpr VSTGUI::CRect RatingRect{460, 122, 540, 133};
    static constexpr VSTGUI::CRect ThresholdRect{560, 123, 632, 133};
    static constexpr VSTGUI::CRect ScrollRect{650, 122, 850, 133};
    static constexpr int ScrollArrows = 10;
    static constexpr VSTGUI::CRect TapRect{460, 150, 492, 164};
    static constexpr VSTGUI::CRect TapsRect{500, 150, 550, 164};
    static constexpr int ClearTapsBitmapId = 127;
    static constexpr VSTGUI::CRect ClearTapsRect{554, 152, 563, 161};
    static constexpr VSTGUI::CRect FileRect{570, 151, 581, 162};
    static constexpr VSTGUI::CRect SampleRect{590, 150, 780, 164};
    static constexpr VSTGUI::CRect NameRect{800, 150, 920, 164};
    // The pads.
    static constexpr int PadBitmapId = 6;
    static constexpr int ArrangerBitmapId = 31;
    static constexpr int GrooveIconBitmapId = 121;
    static constexpr VSTGUI::CPoint PadPlace{460, 180};
    static constexpr VSTGUI::CRect GrooveRect{510, 180, 528, 196};
    static constexpr VSTGUI::CRect DropRect{540, 178, 920, 198};
    static constexpr VSTGUI::CPoint ArrangerPlace{460, 214};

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
    CMIKnob* getDriveKnob() const { return driveKnob; }
    CTouchAreaKx* getTapButton() const { return tapButton; }
    CPlusMinusDisplay* getBarsDisplay() const { return barsDisplay; }
    CTriggerPad* getTriggerPad() const { return triggerPad; }
    CPadArranger* getArranger() const { return arranger; }
    // Null without a groove player.
    CDragSource* getGrooveSource() const { return grooveSource; }
    FileDropArea* getDropArea() const { return dropArea; }

private:
    // The own controls' pictures of the editor's own (made and given up
    // with the editor), the controls into the main frame, and the
    // pointers to them forgotten when the window closes.
    void createControlPictures();
    void forgetControlPictures();
    void createControlGallery(CModulFrameKx* main);
    void forgetControlGallery();
    void createPads(CModulFrameKx* main);

    ToneEngine* engine;
    VSTGUI::CBitmap* wavePictures[6] = {};
    // The plus/minus display's pictures: unpressed above pressed.
    VSTGUI::CBitmap* plusPicture = nullptr;
    VSTGUI::CBitmap* minusPicture = nullptr;
    CLabelKx* waveLabel = nullptr;
    CMenuWithSub* waveMenu = nullptr;
    VSTGUI::CTextEdit* transposeField = nullptr;
    CMIKnob* driveKnob = nullptr;
    CTouchAreaKx* tapButton = nullptr;
    CFileDialog4Kx* fileButton = nullptr;
    CPlusMinusDisplay* barsDisplay = nullptr;
    CTriggerPad* triggerPad = nullptr;
    CPadArranger* arranger = nullptr;
    CDragSource* grooveSource = nullptr;
    FileDropArea* dropArea = nullptr;
};

// The gallery's area for files dropped from other programs: it shows how
// many came (and is marked while a drag with files is over it); the paths
// of the last drop stay for tests, and the first becomes the engine's
// "Sample".
class FileDropArea : public VSTGUI::CView {
public:
    FileDropArea(const VSTGUI::CRect& size, ToneEngine* engine);
    void draw(VSTGUI::CDrawContext* context) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragLeave(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;

    bool isMarked() const { return marked; }
    const std::vector<std::string>& dropped() const { return files; }
    int drops() const { return dropCount; }

private:
    ToneEngine* engine;
    bool marked = false;
    std::vector<std::string> files;
    int dropCount = 0;
};
