#pragma once
// The editor base: the window of an engine over the GUI kit. Every control
// sits at one or more edit indices (entries of the engine's parameter
// directory); the editor keeps per edit index the controls that show it
// and how values travel (the edit kind), sends the user's changes to the
// engine as automated parameter changes (with a group update for a
// right-button gesture) and refreshes the controls the engine marks dirty
// at its next idle. Every event of its window runs as the user's edit
// (Synth::WindowEdit_c); what such edits changed of the saved state is told
// to the host at the end of an idle pass, once, and not while a control's
// gesture (a drag) is still open. Page sections (CModulFrameKx) sit in a table of frame
// ids; dependency rows show one child section or another as the value of
// an engine parameter picks it. Bitmaps are shared by every editor of the
// process. The product editor derives from it, builds its pages in open
// and then sets windowOpen.
//
// Threads: the editor works on the thread that holds its engine's instance
// lock (Synth::enterInstance): host dispatcher calls hold it, idle only
// tries it and skips a pass while another thread holds it. Dirty marks
// come from any thread, the audio thread included: a mark made without the
// lock goes into a fixed lock-free queue that idle drains first; only a
// mark made under the lock refreshes at once when asked to. Marks that find
// the queue or the dirty list full set the overflow flag, which the next
// pass to start takes as one full refresh: unlike a full refresh asked for
// during a pass, which ends with that pass, an overflow that comes during a
// pass survives it, so no mark is lost. Each pass first takes the
// machine-wide settings another instance stored meanwhile
// (Synth::followMachineSettings), so an open window shows them as the
// preferences hold them.

#include "Source/Synth/Note_c.h"
#include "Source/Synth/SynthEditor_i.h"
#include "base/Lock_c.h"
#include "base/String_c.h"
#include "editor/CControlListenerKx.h"
#include "editor/CModulFrameKx.h"
#include "editor/MarkQueue_c.h"
#include "platform/gui/AEffGUIEditor.h"

#include <atomic>
#include <cstdint>
#include <string>

class CControlKx;
class CDragSource;
class CFileDialog4Kx;
class CLabelKx;
class CMenuWithSub;
class CModDepthDisp;
class COnOffBar;
class COnOffButtonKx;
class CPlusMinusDisplay;
class CRadioButtonKx;
class CSliderKx;
class CTouchAreaKx;
class CVarDisplay;
class Synth;
namespace Tool::Disk {
class Extension_c;
} // namespace Tool::Disk
// What a file panel asks for: FileDialog_c::OpenFile, SaveFile, or any
// other value for a folder.
using tOpenMode = int;

namespace VSTGUI {
class CBitmap;
class CFontDesc;
class CTextEdit;
} // namespace VSTGUI

class SynthEditor_c : public VSTGUI::AEffGUIEditor, public CControlListenerKx, public SynthEditor_i {
public:
    // ---- Sizes ----
    static constexpr int MaxEditCount = 8192;
    static constexpr int DirtyListSize = 64;
    static constexpr int MarkQueueSize = 256;
    static constexpr int FrameCount = 768;     // ids 1..767; slot 0 unused
    static constexpr int MaxDepModRows = 256;
    static constexpr int BitmapCount = 601;    // resource ids 0..600
    // The window of an editor whose background's size nothing tells: room
    // for the line that says its pictures are missing.
    static constexpr int MessageWidth = 640;
    static constexpr int MessageHeight = 48;
    static constexpr int KeyboardSlots = 3;
    // A gesture held open this long (run-loop milliseconds) since the host
    // was last told has its edits told all the same.
    static constexpr int64_t HeldGestureToldMs = 1000;

    // ---- Edit kinds ----
    enum EditKind_t : int32_t {
        KindPlain = 0,
        KindKnob = 2,
        KindRectSlider = 4,
        KindOnOff = 5,
        KindRadio = 7,
        KindMenu = 9,
        KindVarDisplay = 11,
        KindPMDisplay = 12,
        KindDepth = 13,
        KindText = 18,
        KindCustomText = 19,
    };

    // One entry of the control table.
    struct EditRecord {
        CControlKx* control = nullptr;
        VSTGUI::CControl* kitControl = nullptr;
        int32_t kind = 0;
    };

    // The editor of effect (an engine, Synth); editCount edit indices (at
    // most MaxEditCount), the background's resource id and the setup
    // section's (-1: none).
    SynthEditor_c(AudioEffect* effect, int editCount, int backgroundId, int setupBitmapId);
    // Closes the window first (waiting for a pass on another thread), then
    // gives its hold on the bitmaps up.
    ~SynthEditor_c() override;

    // ---- Kit operations ----
    using VSTGUI::AEffGUIEditor::beginEdit;
    using VSTGUI::AEffGUIEditor::endEdit;
    bool open(void* systemWindow) override;
    void close() override;
    void idle() override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool setKnobMode(VstInt32 mode) override;
    bool onWheel(float distance) override;
    // The kit's entry guard: its timers' calls try the instance lock. What
    // a control's timer does (a repeat, a click) is the user's edit.
    bool tryEnter() override;
    void leave() override;
    // Every event of the window is the user's edit (Synth::WindowEdit_c).
    void userEventBegins() override;
    void userEventEnds() override;
    // Edit gestures of the window's controls: counted, then handed to the
    // effect (and so to the host). While one is open the host is not told
    // of the edits it makes, but at its end (the next idle pass), or once
    // every HeldGestureToldMs while it stays open.
    bool beginEdit(long index) override;
    bool endEdit(long index) override;
    // The engine, as it names itself when it asks (Synth::askQuestion).
    const void* dialogOwner() const override { return synth; }

    // ---- Window, bitmaps, open and close ----
    virtual void reInit();
    virtual void unloadBitmaps();
    virtual void closeCore();
    virtual void switchResolution();
    virtual void loadScaleBitmaps() {}
    virtual int getResolutionIdx() { return 0; }
    virtual void setSize(int width, int height);
    // The shared bitmap of a resource id (0..600), loaded on first use;
    // null outside the range.
    VSTGUI::CBitmap* loadBitmap(int id);
    // The background's picture could not be loaded: the open window shows,
    // at the editor's size, one line saying where the pictures were looked
    // for, and the product editor's open builds nothing more into it.
    bool picturesMissing() const { return missingPictures; }

    // ---- Page sections and dependency rows ----
    virtual void updateDepModStatic() {}
    virtual void selectMod(CModulFrameKx* parent, CModulFrameKx** children, int value);
    virtual void selectMod(CModulFrameKx* parent, const int* childIds, int value, bool& changed);
    virtual void selectModStatic(int parentId, int childId);
    virtual void forgetRec(CModulFrameKx** slot);
    virtual void RemoveFrames(int count);
    virtual void recurseRemoveFrames(int id, int count);
    void createExchFrame(int id, int x, int y, VSTGUI::CBitmap* background, const char* name);
    CModulFrameKx* getExchFrame(int id) const;
    // The next row from 24 values (controlling index, parent id, child ids
    // ending at the first one below 1); ignored once MaxDepModRows exist.
    void defineDepMod(const int (&values)[DepMod_c::Count]);
    // Switches the rows controlled by index (-1: all of them).
    void updateDepMod(int index);

    // ---- Values ----
    virtual void setFont(int index, VSTGUI::CFontDesc* font);
    virtual void setHoriAlign(int index, VSTGUI::CHoriTxtAlign align);
    virtual void setFont(VSTGUI::CFontDesc* font);
    virtual void setFontColorRGB(int r, int g, int b, int a);
    virtual int EditIdx2MPDIdx(int) { return -1; }
    virtual void beginEdit(int index);
    virtual void endEdit(int index);
    virtual void prgChanged(int) { setDirty(); }
    virtual void prgNameChanged(int, char*) {}
    virtual void setDirtyCore(int index, bool now);
    virtual void updateAllEdits();
    virtual void updateEdit(int index, bool withDependencies);
    virtual void handleCustomTextEdit(int, const Kel::String_c&) {}
    virtual void updateCirLinMode();
    void setMouseEnabled(int index, bool on);

    // ---- The engine's editor interface (SynthEditor_i) ----
    void setDirty(int index, bool now) override;
    void setDirty() override;
    void setEditIns(int) override {}
    // No keyboard controls are registered here: nothing to light.
    void noteOn(bool, NoteC_c) override {}
    void allNotesOff() override {}
    // Applies the stored text colour again; the argument is not used.
    void setFontColor(uint32_t) override;
    void mouseUpAllControls() override;
    void switchSetup() override;
    void showMore(bool) override {}

    // ---- The listener part ----
    void valueChanged(VSTGUI::CControl* control) override;
    void touched(VSTGUI::CControl* control, bool rightButton) override;
    void tracedMouseOver(CControlKx* control, VSTGUI::CPoint& where) override;

    // ---- Registration (the control factories build on it) ----
    // The control shows index; its default is the engine's; refreshed once;
    // the section adds it last. Indices are clamped into the edit indices.
    void createGeneralKx(CControlKx* control, int index, CModulFrameKx* section);
    void createGeneralKxMult(CControlKx* control, int first, int count, CModulFrameKx* section);
    void createGeneralKxCore(CControlKx* control, const int* indices, int count, CModulFrameKx* section);
    void createKnobControl(CControlKx* control, int index, CModulFrameKx* section);
    // A kit control (option menu or text field) of the given kind at index,
    // refreshed once and added to the section.
    void createKitControl(VSTGUI::CControl* control, int index, int kind, CModulFrameKx* section);

    // ---- Control factories (SynthEditorFactories.cpp) ----
    // Each builds its control at a rectangle of the section (x, y, width,
    // height), with this editor as listener and the edit index (clamped
    // into the edit indices) as tag, registers it with its kind and the
    // engine's default, refreshes it from the engine and adds it to the
    // section last. Nothing is made (null) without engine or section, or
    // without a picture the control needs.
    //
    // A bitmap slider: the background picture over (x, y, w, h), the handle
    // moving along the track (tx, ty, tw, th); horizontal when w > h.
    CSliderKx* createSlider(int index, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                            VSTGUI::CBitmap* background, VSTGUI::CBitmap* handle, CModulFrameKx* section);
    // A source from which the groove of the engine's groove player
    // `player` is dragged out of the window; a source without that player
    // handles no press.
    CDragSource* createDragControl(CModulFrameKx* section, int index, int x, int y, int w, int h, int player);
    // A command button sending (command, value, extra); picture optional.
    CTouchAreaKx* createTouchControl(CModulFrameKx* section, int index, int command, int value, int extra, int x,
                                     int y, int w, int h, bool repeat, VSTGUI::CBitmap* bitmap, int pictures);
    // A file-dialog button without picture whose panel has the title, the
    // message (both kept, not copied), the extensions, the mode and, when
    // key is given, the preference key of its last folder.
    CFileDialog4Kx* createFileControl(CModulFrameKx* section, int index, const char* title, const char* message,
                                      const Tool::Disk::Extension_c& extensions, const char* key, tOpenMode mode,
                                      int x, int y, int w, int h);
    // A label of the engine's display text in one colour.
    CLabelKx* createFilename(CModulFrameKx* section, int index, int x, int y, int w, int h, VSTGUI::CColor colour);
    // A label over the section's background; with colourFlag >= 0 it also
    // holds index + 1, whose value picks one of the four colours.
    CLabelKx* createFilenameMultiColor(CModulFrameKx* section, int index, int colourFlag, int x, int y, int w, int h,
                                       const VSTGUI::CColor* colours);
    // A text field (kind 18, or 19 for custom parsing): over the section's
    // background, or transparent; its font by its height.
    VSTGUI::CTextEdit* createCharDisp(CModulFrameKx* section, int index, int x, int y, int w, int h,
                                      VSTGUI::CColor colour, VSTGUI::CTxtFace face, VSTGUI::CHoriTxtAlign align,
                                      bool custom, bool transparent);
    // Option menus of an enumeration, with "$" groups as sub-menus.
    // menuFlag has no effect.
    CMenuWithSub* createMenuS(CModulFrameKx* section, VSTGUI::CColor colour, int index, VSTGUI::CBitmap* bitmap,
                              int x, int y, int w, int h, VSTGUI::CHoriTxtAlign align, bool stripPrefix,
                              bool menuFlag, bool showText);
    CMenuWithSub* createMenu(CModulFrameKx* section, VSTGUI::CColor colour, int index, int x, int y, int w, int h,
                             bool menuFlag, bool showText, VSTGUI::CHoriTxtAlign align);
    // A button of one picture per value of the parameter, stacked in bitmap.
    COnOffButtonKx* createOnOff(CModulFrameKx* section, int index, int x, int y, VSTGUI::CBitmap* bitmap,
                                bool transparent);
    // count columns of radio buttons in layout rows (layout < 0: a film
    // strip of count x -layout pictures); flag hides the selection.
    CRadioButtonKx* createRadio(CModulFrameKx* section, int index, int x, int y, int count, int layout,
                                VSTGUI::CBitmap* bitmap, bool flag);
    // A row of steps (1 to 16) editing the text of "0" and "1" at index.
    COnOffBar* createGatorSteps(CModulFrameKx* section, int index, int steps, int x, int y, VSTGUI::CBitmap* on,
                                VSTGUI::CBitmap* off, bool transparent);
    // A value text (area r2) with a minus button (r3, picture b2) and a plus
    // button (r4, picture b1); pictures optional.
    CPlusMinusDisplay* createPMDisplay(CModulFrameKx* section, int index, VSTGUI::CRect size, VSTGUI::CRect r2,
                                       VSTGUI::CRect r3, VSTGUI::CRect r4, VSTGUI::CColor colour,
                                       VSTGUI::CBitmap* b1, VSTGUI::CBitmap* b2);
    virtual CModDepthDisp* createDepth(CModulFrameKx* section, int index, int x, int y, int w, int h);
    CVarDisplay* createVarDisplay(CModulFrameKx* section, int index, int x, int y, int w, int h,
                                  VSTGUI::CColor colour);
    // The depth display of index shows +/- mode semitones (0: the depth).
    void setSemitoneMode(int index, int mode);

    // ---- Queries ----
    Synth* getSynth() const { return synth; }
    int getEditCount() const { return editCount; }
    const EditRecord& getEditRecord(int index) const { return controlTable[clampIndex(index)]; }
    uint32_t getParaIndex(int index) const { return paraTable[clampIndex(index)]; }
    bool isWindowOpen() const { return windowOpen.load(); }
    bool isFirstOpen() const { return firstOpen; }
    // A full refresh is asked for, or marks overflowed.
    bool isFullRefreshPending() const { return fullRefresh.load() || overflowed.load(); }
    int getDirtyCount() const { return dirtyCount; }
    // Edit gestures open now.
    int getOpenGestures() const { return openGestures; }
    int getDepModCount() const { return depModCount; }
    CModulFrameKx* getMainFrame() const { return mainFrame; }
    VSTGUI::CBitmap* getBackgroundBitmap() const { return backgroundBitmap; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Editors holding the shared bitmaps in this process.
    static int64_t editorInstanceCount() { return sEditorInstanceCount.load(); }

protected:
    int clampIndex(int index) const { return index < 0 ? 0 : (index >= editCount ? editCount - 1 : index); }
    bool validFrameId(int id) const { return id >= 1 && id < FrameCount; }
    // A changed own control sends its values (step, text or value records).
    void handleUserInput(CControlKx* control);
    void handleUserInputGroup(CControlKx* control, int index, float old);
    // Moves the marks queued by other threads into the dirty list.
    void drainMarks();
    // Adds to the dirty list (or sets the overflow flag when it is full).
    void markListed(int index);
    // Tells the host of the engine's marked edits, unless a gesture is open
    // and was told of less than HeldGestureToldMs ago; on the thread that
    // holds the instance lock.
    void tellEdits();
    void clearTables();
    // width, height and the kit rectangle from the background's designed
    // size (the picture source's table), else its picture, else the
    // message's size: never 0 x 0.
    void takeBackgroundSize();
    std::string missingPicturesLine() const;

    // Fields of the value flow.
    Synth* synth;
    int32_t editCount;
    EditRecord controlTable[MaxEditCount];
    uint32_t paraTable[MaxEditCount];
    std::atomic<bool> windowOpen{false};
    int32_t dirtyList[DirtyListSize] = {};
    int32_t dirtyCount = 0;
    std::atomic<bool> fullRefresh{false};
    std::atomic<bool> idleRefresh{false};
    // Marks were lost to a full list or queue: the next pass refreshes all.
    std::atomic<bool> overflowed{false};
    int32_t knobModeIndex = -1;
    VSTGUI::CColor fontColour{255, 255, 255, 255};
    CControlKx* keyboards[KeyboardSlots] = {};
    MarkQueue_c<MarkQueueSize> markQueue;

    // Page sections and rows.
    CModulFrameKx* exchangeFrames[FrameCount] = {};
    CModulFrameKx* mainFrame = nullptr;
    CModulFrameKx* setupFrame = nullptr;
    DepMod_c depModRows[MaxDepModRows];
    int32_t depModCount = 0;
    bool setupShown = false;

    // Window and bitmaps.
    VSTGUI::CBitmap* backgroundBitmap = nullptr;
    VSTGUI::CBitmap* setupBitmap = nullptr;
    int32_t backgroundId;
    int32_t setupBitmapId;
    int32_t width = 0;
    int32_t height = 0;
    bool firstOpen = true;
    bool missingPictures = false;
    // This editor counts in sEditorInstanceCount; given up once.
    bool holdsBitmaps = false;
    // An idle pass of this editor runs (on the thread holding the lock),
    // and a close asked for during it waits for its end.
    bool inIdlePass = false;
    bool closePending = false;
    // Open edit gestures, and since when (run-loop milliseconds) the host
    // has not been told while one is open.
    int32_t openGestures = 0;
    int64_t untoldSince = 0;

    static VSTGUI::CBitmap* sBitmapSharedStore[BitmapCount];
    static Lock_c* const sSharedLock;
    static std::atomic<int64_t> sEditorInstanceCount;

private:
    // A text being edited takes a key first (Escape, Return, the arrows
    // moving its caret), and every release while it edits: true when it
    // took the key.
    bool textEditTakes(VstKeyCode& key, bool down);
    // Takes this editor's hold on the store (the first holder of the
    // process starts from an empty store). Under the shared lock.
    void holdStore();
};
