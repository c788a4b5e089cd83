#pragma once
// The drum machine's editor window: the editor base over the drum engine
// with every page of the window. Each open builds the whole frame tree
// anew (the frames, their dependency rows and their controls, VandrelFrames.h)
// and each close tears it down; which page, browser, generator and effect
// page shows follows engine parameters, so a reopened window shows what was
// shown before. The pictures are taken from the shared store at the first
// open and read when a page first shows them: an instance whose window is
// never shown reads none.
//
// It is also the engine's VandrelEditor_i. It owns the library of its
// instance for the instance's whole life: the pad, loop, kit and MIDI search
// engines with the three cache paths, and the six search helper menus. The
// content scan fills them at the engine's open, whether or not the window
// is ever shown. The librarian pages, their searches, loads and saves are
// in VandrelEditorLibrarians.cpp, the sample-browser pages in
// VandrelEditorSampleBrowsers.cpp and the performance-set page in
// VandrelEditorPerfSet.cpp.
//
// Made by the VST deliverables for their engine (shells/vst); another shell
// may derive its own editor from it. Threads: the user-interface thread,
// but for the marks of SynthEditor_i that the engine also makes on the
// audio thread.

#include "editor/LibrarianBrowser_c.h"
#include "editor/SearchHelperListener.h"
#include "editor/SynthEditor_c.h"
#include "engine/VandrelEditor_i.h"
#include "library/ContentScan.h"
#include "library/SearchEngine.h"

#include <array>

class CMIKnob;
class CMenuWithSub;
class CSampleDisplayQD_c;
class CScrollbarKx;
class CSliceSelector;
class CSliderRect;
class Vandrel_c;
namespace VSTGUI {
class CTextLabel;
} // namespace VSTGUI
namespace GUI {
class PerformanceSet_c;
class SampleBrowser_c;
class SampleBrowserSetup_c;
class SampleDirBrowser_c;
} // namespace GUI

class VandrelEditor_c : public SynthEditor_c, public VandrelEditor_i {
public:
    static constexpr int EditIndices = 5576;
    static constexpr int BackgroundId = 1;
    // Edit indices from the pad pages' voice controls to the same controls
    // on the loop pages.
    static constexpr int LoopEditOffset = 80;
    // The machine-wide circular or linear knob setting.
    static constexpr int KnobModeIndex = 5197;
    // The semitone mode of a modulation amount whose destination is a pitch.
    static constexpr int SemitoneMode = 48;
    // The slice strip stays within these left edges while it follows the
    // edited slice.
    static constexpr int SliceStripMinX = 8, SliceStripMaxX = 632;
    // (The selector reports its pixels from its left edge, 15 pixels into
    // the loop main frame.)
    static constexpr int SliceStripTop = 2, SliceStripShift = 15;

    // The text colour of menus, displays and text fields; the pad
    // arranger's; the global displays'; the scroll bars'; the setup page's
    // label; the library pages'.
    static constexpr VSTGUI::CColor TextColour{241, 234, 220, 255};
    static constexpr VSTGUI::CColor SecondColour{236, 230, 40, 255};
    static constexpr VSTGUI::CColor DisplayColour{219, 209, 6, 255};
    static constexpr VSTGUI::CColor ScrollBarColour{203, 195, 4, 255};
    static constexpr VSTGUI::CColor LabelColour{195, 180, 3, 255};
    static constexpr VSTGUI::CColor AccentColour{245, 230, 40, 255};
    // The tag of every list view the pages make.
    static constexpr int ListViewTag = 5564;

    // The bitmap ids the pages use (the window's background, 1, is the
    // base's).
    static constexpr int PictureCount = 115;
    static const std::array<int, PictureCount> PictureIds;

    // The editor of an engine; one that is no drum engine opens nothing.
    explicit VandrelEditor_c(AudioEffect* effect);
    ~VandrelEditor_c() override;
    VandrelEditor_c(const VandrelEditor_c&) = delete;
    VandrelEditor_c& operator=(const VandrelEditor_c&) = delete;

    // ---- Window ----
    // False, with nothing built, before the engine is initialised; true
    // with the message alone when the pictures are missing.
    bool open(void* systemWindow) override;
    // Nothing unless open; tears the pages down once.
    void close() override;
    void updateDepModStatic() override;
    // Selector changes (matrix screen, velocity zone, pad map, shown layer,
    // knob mode) redraw the whole window.
    void setDirty(int index, bool now) override;
    void setDirty() override;
    // A slice becomes the edited instrument: the slice strip moves over it.
    void setEditIns(int instrument) override;
    // A modulation destination switches its row's amounts between
    // semitones and plain values.
    void updateEdit(int index, bool withDependencies) override;
    // Shows the setup page (the last page).
    void switchSetup() override;
    // The loop tempo field: a number, clamped to its range, stored in
    // hundredths; a text that is no finite number changes nothing.
    void handleCustomTextEdit(int index, const Kel::String_c& text) override;

    // ---- The rest of the engine's editor interface, as the base has it ----
    void noteOn(bool all, NoteC_c note) override { SynthEditor_c::noteOn(all, note); }
    void allNotesOff() override { SynthEditor_c::allNotesOff(); }
    void setFontColor(uint32_t rgba) override { SynthEditor_c::setFontColor(rgba); }
    void mouseUpAllControls() override { SynthEditor_c::mouseUpAllControls(); }
    void showMore(bool more) override { SynthEditor_c::showMore(more); }
    bool onWheel(float distance) override { return SynthEditor_c::onWheel(distance); }

    // ---- VandrelEditor_i ----
    void invalidateFrame() override;
    void updateExternalEditor() override;
    // The library content scan (run by the engine's open): the pad, loop
    // and kit libraries from the disk or the caches, then the search
    // helpers, then the MIDI library.
    void contentScan() override;
    // ---- Librarian pages (VandrelEditorLibrarians.cpp) ----
    // A pad's or loop's stored search shown in its list (and, with
    // switchBrowsers, the sample browsers switched to it); nothing while
    // the window is closed.
    void updatePadLibrarian(int pad, bool switchBrowsers) override;
    void updateLoopLibrarian(int loop, bool switchBrowsers) override;
    // The two loop search helpers write into loop `loop`'s fields.
    void updateLoopHelpersLinks(int loop) override;
    // ---- Performance-set page (VandrelEditorPerfSet.cpp) ----
    // The list shows the engine's set while the performance-set view is
    // on, and keeps its old copy (shown false) while it is off.
    void updatePerfSet() override;
    // Marks the drop area of layer-table row `row` (0..5), as the pad
    // sample browser's target, or clears its mark.
    void markSampleDropArea(int row, bool marked) override;
    // (The engine closes the sample browsers itself.)
    void hideLoopSampleBrowser() override {}
    // Loads keep the search fields of what they load into; a relative
    // path is read from the kind's folder.
    void loadPad(int pad, const Tool::Disk::Path_c& path) override { loadPadFile(pad, path); }
    void loadKit(const Tool::Disk::Path_c& path) override;
    void loadLoop(int loop, const Tool::Disk::Path_c& path) override;
    // The engine's import result of a pad load.
    int loadPadFile(int pad, const Tool::Disk::Path_c& path);
    // Saves into the library: asks before an existing file is replaced,
    // and changes the library only when the export wrote the file.
    void savePad(int pad, const Tool::Disk::Path_c& path) override;
    void saveKit(const Tool::Disk::Path_c& path) override;
    void saveLoop(int loop, const Tool::Disk::Path_c& path) override;
    void dropLoadPad(int pad) override;
    // Searches with the fields as they stand; reset clears the selection.
    void performPadSearch(int pad, bool reset) override;
    void resetPadSearch(int pad) override;
    void performLoopSearch(int loop, bool reset) override;
    void resetLoopSearch(int loop) override;
    void performKitSearch() override;
    void resetKitSearch() override;
    void performMidiSearch() override;
    void resetMidiSearch() override;
    void loadNeighbourKit(const Tool::Disk::Path_c& current, bool next) override;
    void loadNeighbourMidi(const Tool::Disk::Path_c& current, bool next) override;
    // Ends the preview of the lists of the librarian in this browser state.
    void closeLibrarian(int browserState) override;

    // The search fields (engine parameters) as criteria, and back.
    Tool::Search::LibrarianPadCriteria_c fetchPadSearchData(int pad);
    Tool::Search::LibrarianLoopCriteria_c fetchLoopSearchData(int loop);
    Tool::Search::LibrarianKitCriteria_c fetchKitSearchData();
    Tool::Search::LibrarianMidiCriteria_c fetchMidiSearchData();
    void setPadSearchData(int pad, const Tool::Search::LibrarianPadCriteria_c& criteria);
    void setLoopSearchData(int loop, const Tool::Search::LibrarianLoopCriteria_c& criteria);
    void setKitSearchData(const Tool::Search::LibrarianKitCriteria_c& criteria);
    void setMidiSearchData(const Tool::Search::LibrarianMidiCriteria_c& criteria);

    // The result lists while the pages are built; null otherwise.
    GUI::PadLibrarianBrowser_c* getPadList() const { return padList.view; }
    GUI::LoopLibrarianBrowser_c* getLoopList() const { return loopList.view; }
    GUI::KitLibrarianBrowser_c* getKitList() const { return kitList.view; }
    GUI::MidiLibrarianBrowser_c* getMidiList() const { return midiList.view; }
    Tool::Search::PadEngine_c& getPadEngine() { return padEngine; }
    Tool::Search::LoopEngine_c& getLoopEngine() { return loopEngine; }
    Tool::Search::KitEngine_c& getKitEngine() { return kitEngine; }
    Tool::Search::MidiEngine_c& getMidiEngine() { return midiEngine; }
    // ---- Sample-browser pages (VandrelEditorSampleBrowsers.cpp); each
    // does nothing for a view the window does not have ----
    // Shown, the pair switches to the pad's or loop's slot, even when that
    // slot shows already.
    void showPadSampleBrowser(int pad, bool show) override;
    void showLoopSampleBrowser(int loop, bool show) override;
    // The selected files of the pad or loop file list; none without the
    // list.
    std::vector<Tool::Disk::Path_c> getSelectedPSD() override;
    std::vector<Tool::Disk::Path_c> getSelectedLSD() override;
    void gotoParentPSD() override;
    void gotoParentLSD() override;
    // The pad (or loop) file list shows the engine's quick folder and its
    // folder list marks no folder.
    void goToQuickDir(bool pad) override;
    GUI::SampleBrowser_c* getPadSampleList() const { return padSampleList.view; }
    GUI::SampleDirBrowser_c* getPadFolderList() const { return padFolderList.view; }
    GUI::SampleBrowser_c* getLoopSampleList() const { return loopSampleList.view; }
    GUI::SampleDirBrowser_c* getLoopFolderList() const { return loopFolderList.view; }
    // Every kit of the kit result from the selected entry on (from entry 0
    // without one), up to entry 127; the selection moves behind the last.
    void addMultipleToPerfSet() override;
    // The kit list's selected kit into the selected entry; nothing without
    // both selections or for a kit row beyond the kit result.
    void addSingleToPerfSet(bool advance) override;
    void clearPerfSetAll() override;
    // Empties the selected entry and selects the next.
    void clearPerfSet() override;
    // The performance-set list while the pages are built; null otherwise.
    GUI::PerformanceSet_c* getPerfSetList() const { return perfSetList.view; }
    // The engine's user sample folders to the setup list and both folder
    // lists.
    void updateSamplePaths() override;
    // The user sample folders as "Samples.cfg" holds them now: when another
    // instance (of either plug-in, in any process) changed the file, the
    // setup list and both folder lists show the new list; not while a
    // folder's name is being typed (a later idle shows it).
    void followSampleFolders();
    // The editor's idle pass, then followSampleFolders while the window is
    // open.
    void idle() override;

    // ---- Library ----
    // The search slots: one per instrument 0 to 50, one per loop, one each
    // for the MIDI grooves and the kits.
    static constexpr int PadSlots = 51, LoopSlots = 6, MidiSlots = 1, KitSlots = 1;
    // Fills the six search helpers with the values the pad, loop and kit
    // libraries hold.
    void initializeHelpers();
    // Brings the kind's library up to date with its folder when the folder
    // changed since it was last listed for this editor (what any instance or
    // process saved or removed there); the search helpers follow a change.
    // Every search, reset and kit step runs it first.
    void refreshLibrary(Tool::Search::ContentScan_c::Kind_t kind);
    // Tests only: the pad, loop and kit libraries as they stand are taken
    // as their folders' listing, with no change since; records of files not
    // on disk stay until a folder changes.
    void takeLibrariesAsListedForTests();

    // ---- Queries ----
    // A page picture taken at the first open; null before it and for ids
    // the pages do not use.
    VSTGUI::CBitmap* picture(int id) const;
    bool picturesTaken() const { return taken; }

protected:
    // ---- The window's pages (VandrelEditorPages.cpp) ----
    // Every frame, dependency row and control, in the order of building.
    virtual void createAllEdits();
    // The main frame's left column: master volume, controller assignment,
    // note selects pad, edit mode, kit and loop volumes, tunings, mutes
    // and solos.
    virtual void createLeftEdits(CModulFrameKx* frame);
    // The generator frames of the pad edit header and the sampler's two
    // sub-pages.
    virtual void createPadModules();
    // The seven send pages (VandrelEditorFx.cpp): each unit's three slots
    // (switch, type menu, the nine effect pages), volume, routing, pan and
    // equaliser.
    virtual void createFxSends();
    // Insert slot i (0..2 the edited pad's, 3..5 the edited slice's) in its
    // slot frame (VandrelEditorFx.cpp): switch, type menu, effect pages.
    virtual void createFxInserts(CModulFrameKx* slotFrame, int slot);
    // The insert-slot selector and the three insert switches of a filter
    // frame (base 0: the pad's, LoopEditOffset: the loop's).
    virtual void createInsertSelector(CModulFrameKx* frame, int base);
    // The 96 dependency rows.
    void defineRows();

    // ---- Effect pages (VandrelEditorFx.cpp) ----
    // The page of effect type t (0 "Delay" .. 8 "Crusher") of effect slot
    // q (3 x unit + slot for the send units, 63 + insert slot) in its frame.
    virtual void createFxPage(CModulFrameKx* frame, int type, int slot);

    // ---- Loop pages and slice strip (VandrelEditorLoop.cpp) ----
    // The main frame of loop l: its buttons, names, player switches, drag
    // source, threshold, length, slice selector and waveform page.
    virtual void createLoop(CModulFrameKx* frame, int loop);
    // The slice strip of the edited slice.
    virtual void createSliceIns(CModulFrameKx* frame);
    // The loop pages' external-editor menus all show the one entry: each
    // follows its change (the base keeps only the last one).
    void updateLoopEditorMenus();

    // ---- Librarian pages (VandrelEditorLibrarians.cpp) ----
    // Each builds its page into its frame: the list (made once), the
    // page's controls, then the list above them.
    virtual void createPadLibrarian(CModulFrameKx* frame);
    virtual void createLoopLibrarian(CModulFrameKx* frame);
    virtual void createKitLibrarian(CModulFrameKx* frame);
    virtual void createMidiLibrarian(CModulFrameKx* frame);
    // The pad and loop sample-browser pages: the folder and file lists
    // (made once a window), the page's buttons, the path label.
    virtual void createPadSampleBrowser(CModulFrameKx* frame);
    virtual void createLoopSampleBrowser(CModulFrameKx* frame);
    void createSampleBrowserPage(CModulFrameKx* frame, bool pads);
    // The pad's (or loop's) browser pair switched to a slot, unforced, as
    // a change of the edited pad or loop does.
    void switchSampleBrowsers(bool pads, int slot);
    // The performance-set page: its list (made once) and its buttons.
    virtual void createPerformanceSetup(CModulFrameKx* frame);
    // The list shows the engine's set when the view is on; its shown flag
    // follows the view.
    void refreshPerfSetView();
    // The controls of a page table (count rows from tableStart) and their
    // helper menus.
    void createPageControls(CModulFrameKx* frame, const void* tableStart, int count);
    // Helper menu `which` (1..6: pad description, pad user 1, loop
    // description, loop user 1, kit style, kit user 1) at (x, y), linked.
    void createHelperMenu(CModulFrameKx* frame, int which, int x, int y);
    // At open: the kit and groove lists show their searches, and the pad
    // or loop list the edited instrument's.
    void showFirstSearches();
    // Destroys the librarian lists (and the other list views there are).
    void removeLibrarians();

    // ---- Setup page (VandrelEditorSetup.cpp) ----
    virtual void createSetup(CModulFrameKx* frame);
    // The pad arranger and its map selector.
    virtual void createPadSetup(CModulFrameKx* frame);
    // The setup page's list of user sample folders: made when there is
    // none and added to the frame; deleted at close.
    void createSampleFolderList(CModulFrameKx* frame);
    void removeSampleFolderList();

    // Forgets the views of the pages, then tears the window down.
    void closeCore() override;

    // ---- Pad strips, pad header and kit bar (VandrelEditorPads.cpp) ----
    // The strip of pad `pad` at (x, y) of its strip page; base = 12 x pad.
    virtual void createInstEdits(CModulFrameKx* frame, int pad, int base, int x, int y);
    virtual void createPadHeader(CModulFrameKx* frame);
    virtual void createExpImpEdits(CModulFrameKx* frame);

    // ---- Generator pages (VandrelEditorPadGenerators.cpp) ----
    // The controls of the eleven drum-model pages and the Diro Raver page,
    // then the sampler's (createGenSam); createPadModules calls it once its
    // frames are made.
    virtual void createGeneratorControls();
    // The sampler's layer table, waveform page header and pad waveform
    // display in frames 53 and 54.
    virtual void createGenSam();

    // ---- Sampler pages (VandrelEditorPadSampler.cpp) ----
    // The layer table (velocity zone, auto-velocity menu and six layer
    // rows) or, with header set, the waveform page's one row of the shown
    // layer with its range displays and layer steps.
    virtual void createGenSamTable(CModulFrameKx* frame, bool header);
    // The waveform display filling (x, y, width, height) with its zoom
    // display and scroll bar under it: offset 0 for the pad page,
    // 22 x (loop + 1) for a loop page.
    void createGenSamDisplay(CModulFrameKx* frame, int x, int y, int width, int height, int offset);

    // ---- Voice pages (VandrelEditorVoice.cpp); base 0 the edited pad's,
    // LoopEditOffset the edited slice's ----
    // Envelopes, matrix with its LFO pages, filter frame with equaliser
    // and hum, into the pad's or the loop's frames.
    virtual void createVoicePages(int base);
    virtual void createEnvEdits(CModulFrameKx* frame, int base);
    // The matrix screen, velocity-to-volume switch, four matrix rows and
    // the LFO page selector.
    virtual void createMatrixEdits(CModulFrameKx* frame, int base);
    // One LFO page: base is the voice's base + 5 x LFO.
    virtual void createLFOEdits(CModulFrameKx* frame, int base);
    // Filter, its envelope, drive, crush and hum.
    virtual void createFilterEdits(CModulFrameKx* frame, int base);
    // The equaliser with its on/off at (x, y): mode -2 the pad's, -1 the
    // loop's, 0..20 send unit `mode` (its switch 25 pixels left).
    void createEQEdits(CModulFrameKx* frame, int base, int x, int y, int mode);

    // ---- Control helpers (VandrelEditorHelpers.cpp); each does nothing
    // for a null frame ----
    // A film-strip knob of `pictures` pictures centred on (x, y).
    CMIKnob* createDial(CModulFrameKx* frame, int bitmap, int index, int x, int y, int pictures);
    // A small curve knob (large: picture 51, else 52), linear and locked.
    CMIKnob* createGSL(CModulFrameKx* frame, int index, int x, int y, bool large);
    // The group selector knob (picture 5), linear and locked.
    CMIKnob* createGroupSel(CModulFrameKx* frame, int index, int x, int y);
    CMIKnob* createBitmapHSlider(CModulFrameKx* frame, int index, int x, int y, int bitmap, int pictures,
                                 int leftMargin);
    CSliderRect* createSliderRectH(CModulFrameKx* frame, int index, int x, int y);
    CScrollbarKx* createScroll(CModulFrameKx* frame, int index, int sizeIndex, int x, int y, int w, int h);
    // The slice selector of the loop on screen (picture 64's size) at
    // (x, y), over the engine's slice records.
    CSliceSelector* createSliceSelector(CModulFrameKx* frame, int index, int x, int y);
    // The sample display filling (x, y, w, h), bound to the 19 entries from
    // 5239 + offset (0 the pad page's, 22 x (loop + 1) a loop page's), over
    // the engine's display sample, with the pad's or the loops' overlay.
    CSampleDisplayQD_c* createSampleDisplay(CModulFrameKx* frame, int x, int y, int w, int h, int offset);
    // A frame of the table made at (x, y) with its background picture.
    CModulFrameKx* makeFrame(int id, int x, int y, int bitmap, const char* name);

    // The semitone modes of one matrix's four amounts from its own
    // destinations (base 0: the pad matrix, LoopEditOffset: the loop's).
    void updateSemitoneModes(int base);

    // The middle pixel of a slice, from the left edge of its loop's slice
    // selector, the selector's slice data read again; -1 without a
    // selector.
    int sliceMiddle(int loop, int slice);

    // ---- The library (for the instance's life) ----
    // The pad, loop and kit folders' cache files.
    Tool::Disk::Path_c padCachePath, loopCachePath, kitCachePath;
    Tool::Search::PadEngine_c padEngine{PadSlots};
    Tool::Search::LoopEngine_c loopEngine{LoopSlots};
    Tool::Search::MidiEngine_c midiEngine{MidiSlots};
    Tool::Search::KitEngine_c kitEngine{KitSlots};
    // The search helper menus of the library pages.
    SearchHelperListener padDescriptionHelper;
    SearchHelperListener padUser1Helper;
    SearchHelperListener loopDescriptionHelper;
    SearchHelperListener loopUser1Helper;
    SearchHelperListener kitStyleHelper;
    SearchHelperListener kitUser1Helper;
public:
    // A list view with the page frame it stands on.
    template <class View>
    struct Placed_t {
        View* view = nullptr;
        CModulFrameKx* frame = nullptr;
    };

protected:
    Placed_t<GUI::PadLibrarianBrowser_c> padList;
    Placed_t<GUI::LoopLibrarianBrowser_c> loopList;
    Placed_t<GUI::KitLibrarianBrowser_c> kitList;
    Placed_t<GUI::MidiLibrarianBrowser_c> midiList;
    Placed_t<GUI::PerformanceSet_c> perfSetList;
    Placed_t<GUI::SampleBrowser_c> padSampleList;
    Placed_t<GUI::SampleDirBrowser_c> padFolderList;
    Placed_t<GUI::SampleBrowser_c> loopSampleList;
    Placed_t<GUI::SampleDirBrowser_c> loopFolderList;

    // What the last content scan of this editor did.
    Tool::Search::ScanSummary_t lastScan;
    // Where the pad, loop and kit libraries stand with their folders.
    Tool::Search::FolderListing_t libraryListings[Tool::Search::ContentScan_c::Kinds];

    // The setup page's label of the external sample editor: made once by
    // the setup page, kept across closes (only taken out of its frame) and
    // released with the editor.
    VSTGUI::CTextLabel* externalEditorLabel = nullptr;
    // The setup page's list of user sample folders, while the window is
    // open: built with the page, deleted at each close.
    GUI::SampleBrowserSetup_c* folderSetupList = nullptr;
    // The six loop pages' external-editor menus, while the window is open.
    std::array<CMenuWithSub*, 6> loopEditorMenus{};

private:
    // Takes the pages' pictures from the shared store (once).
    void takePictures();

    Vandrel_c* engine;
    std::array<VSTGUI::CBitmap*, BitmapCount> pictures{};
    bool taken = false;
};
