#pragma once
// What the drum engine asks of its editor beyond the framework's editor
// interface: the library content scan that runs once while the engine
// opens (the first instance in the process scans the disk, later ones read
// the caches), what the edited instrument and the page panels need of the
// librarians and browsers, and what the editor commands and update events
// ask of them: loads and saves through the librarians, searches, the
// sample browsers and the performance-set list. Without an editor none of
// it is asked.
//
// Threads: the user-interface thread.

#include "Source/Synth/SynthEditor_i.h"
#include "base/Path_c.h"

#include <vector>

class VandrelEditor_i : public SynthEditor_i {
public:
    // Scans (or reads the caches of) the library folders; runs with sample
    // loading switched off.
    virtual void contentScan() = 0;
    // The pad librarian follows the edited pad; sampleBrowser: the pad
    // sample browser is open ("SampleBrowser").
    virtual void updatePadLibrarian(int pad, bool sampleBrowser) = 0;
    // The loop librarian follows the loop of the edited slice.
    virtual void updateLoopLibrarian(int loop, bool sampleBrowser) = 0;
    // The two loop search menus are linked to the loop on screen.
    virtual void updateLoopHelpersLinks(int loop) = 0;
    // The performance-set list is drawn again.
    virtual void updatePerfSet() = 0;
    // Highlights (or clears) the drop area of a layer row (0..5), the
    // control at the row's "Filename" id.
    virtual void markSampleDropArea(int row, bool marked) = 0;
    virtual void hideLoopSampleBrowser() = 0;
    // Marks the editor's whole frame for redraw.
    virtual void invalidateFrame() = 0;

    // ---- Librarians ----
    // Imports a pad or kit file (absolute, or relative to the pad or kit
    // folder) through the engine, updates the pad's attributes and keeps
    // the librarian's search state. The engine's import reports errors.
    virtual void loadPad(int pad, const Tool::Disk::Path_c& file) = 0;
    virtual void loadKit(const Tool::Disk::Path_c& file) = 0;
    // Asks before an existing file is overwritten, exports through the
    // engine and puts the file into the library.
    virtual void savePad(int pad, const Tool::Disk::Path_c& file) = 0;
    virtual void saveKit(const Tool::Disk::Path_c& file) = 0;
    // Loops (0..5): imported through the engine (a file absolute or
    // relative to the loop folder), or saved after asking before an
    // existing file is overwritten.
    virtual void loadLoop(int loop, const Tool::Disk::Path_c& file) = 0;
    virtual void saveLoop(int loop, const Tool::Disk::Path_c& file) = 0;
    // A row of the pad librarian's list was dropped on pad's trigger pad:
    // the list's selected item is loaded into the pad. An editor without a
    // pad librarian loads nothing.
    virtual void dropLoadPad(int pad) { (void)pad; }
    // A librarian searches with its search fields as they stand (perform)
    // or clears them and lists everything (reset...), and refills its
    // result list; reset true also clears the list's selection.
    virtual void performPadSearch(int pad, bool reset) = 0;
    virtual void resetPadSearch(int pad) = 0;
    virtual void performLoopSearch(int loop, bool reset) = 0;
    virtual void resetLoopSearch(int loop) = 0;
    virtual void performKitSearch() = 0;
    virtual void resetKitSearch() = 0;
    virtual void performMidiSearch() = 0;
    virtual void resetMidiSearch() = 0;
    // Loads the next (or previous) item of the kit or groove result list
    // after the one named, wrapping; the first item when the named one is
    // not listed; nothing for an empty list.
    virtual void loadNeighbourKit(const Tool::Disk::Path_c& name, bool next) = 0;
    virtual void loadNeighbourMidi(const Tool::Disk::Path_c& file, bool next) = 0;
    // The librarian open in this "Browser State" (1 kits, 2 pads and loops,
    // 3 grooves) leaves its preview mode.
    virtual void closeLibrarian(int state) = 0;

    // ---- Sample browsers ----
    // Shows or hides a sample browser with its folder list, switched to the
    // instrument's or the loop's slot.
    virtual void showPadSampleBrowser(int instrument, bool show) = 0;
    virtual void showLoopSampleBrowser(int loop, bool show) = 0;
    // The files selected in the pad sample browser, in list order.
    virtual std::vector<Tool::Disk::Path_c> getSelectedPSD() = 0;
    // The files selected in the loop sample browser, in list order.
    virtual std::vector<Tool::Disk::Path_c> getSelectedLSD() = 0;
    // The pad or loop sample browser goes up one folder.
    virtual void gotoParentPSD() = 0;
    virtual void gotoParentLSD() = 0;

    // ---- Performance set, edited from the kit browser's selection ----
    // Every selected kit from the selected entry on; the selected kit into
    // the selected entry (advance: the selection moves on); all entries
    // emptied; the selected entry emptied.
    virtual void addMultipleToPerfSet() = 0;
    virtual void addSingleToPerfSet(bool advance) = 0;
    virtual void clearPerfSetAll() = 0;
    virtual void clearPerfSet() = 0;

    // ---- Sample folders and the external editor ----
    // The folder setup list and both folder browsers take the engine's
    // user sample folders again.
    virtual void updateSamplePaths() = 0;
    // The label of the external sample editor shows its name again.
    virtual void updateExternalEditor() = 0;
    // The pad (true) or loop (false) sample browser shows the engine's
    // quick sample folder.
    virtual void goToQuickDir(bool pad) = 0;
};
