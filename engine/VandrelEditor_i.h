#pragma once
// What the drum engine asks of its editor beyond the framework's editor
// interface: the library content scan that runs once while the engine
// opens (the first instance in the process scans the disk, later ones read
// the caches), and what the edited instrument and the page panels need of
// the librarians and browsers. Without an editor none of it is asked.
//
// Threads: the user-interface thread.

#include "Source/Synth/SynthEditor_i.h"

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
};
