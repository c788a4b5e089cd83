#pragma once
// An editor that keeps the library members as the product editor does
// (the four search engines, the three cache paths, the six search helpers)
// and runs the product's content scan when the engine opens; everything
// else of the engine's editor interface it only records. For the scan's
// tests and benchmark; an engine with it opens headless, as a host's
// instance whose window is never shown.

#include "editor/SearchHelperListener.h"
#include "engine/tests/EngineRig.h"
#include "library/ContentScan.h"
#include "library/HelperValues.h"
#include "library/MidiScan.h"

#include <memory>

namespace scantest {

using namespace Tool::Search;
using Path = Tool::Disk::Path_c;

// The library members of the product editor, and its content scan.
class LibraryEditor : public enginetest::RecordingEditor {
public:
    explicit LibraryEditor(Vandrel_c& e)
        : padDescriptionHelper(&e), padUser1Helper(&e), loopDescriptionHelper(&e), loopUser1Helper(&e),
          kitStyleHelper(&e), kitUser1Helper(&e) {
        engine = &e;
        padCachePath = e.getPadFolder() / Path(Cache::FileName);
        loopCachePath = e.getLoopFolder() / Path(Cache::FileName);
        kitCachePath = e.getKitFolder() / Path(Cache::FileName);
    }

    void contentScan() override {
        RecordingEditor::contentScan();
        ScanLibraries_t libraries{padEngine, loopEngine, kitEngine, padCachePath, loopCachePath, kitCachePath};
        summary = ContentScan_c::contentScan(*engine, libraries, midiEngine, [this] { initializeHelpers(); });
    }

    void initializeHelpers() {
        const HelperValues_t values = collectHelperValues(padEngine, loopEngine, kitEngine);
        padDescriptionHelper.setStyleStrings(values.padDescriptions);
        padUser1Helper.setStyleStrings(values.padUser1);
        loopDescriptionHelper.setStyleStrings(values.loopDescriptions);
        loopUser1Helper.setStyleStrings(values.loopUser1);
        kitStyleHelper.setStyleStrings(values.kitStyles);
        kitUser1Helper.setStyleStrings(values.kitUser1);
    }

    PadEngine_c padEngine{51};
    LoopEngine_c loopEngine{6};
    MidiEngine_c midiEngine{1};
    KitEngine_c kitEngine{1};
    Path padCachePath;
    Path loopCachePath;
    Path kitCachePath;
    SearchHelperListener padDescriptionHelper;
    SearchHelperListener padUser1Helper;
    SearchHelperListener loopDescriptionHelper;
    SearchHelperListener loopUser1Helper;
    SearchHelperListener kitStyleHelper;
    SearchHelperListener kitUser1Helper;
    ScanSummary_t summary;
};

// An engine (opened unless told) with a library editor (unless told).
struct ScanRig {
    std::unique_ptr<Vandrel_c> engine;
    std::unique_ptr<LibraryEditor> editor;

    // made: an engine of a derived kind (null: a plain one).
    explicit ScanRig(bool opened = true, bool withEditor = true, std::unique_ptr<Vandrel_c> made = {}) {
        engine = made ? std::move(made) : std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        if (withEditor) {
            editor = std::make_unique<LibraryEditor>(*engine);
            engine->setVandrelEditor(editor.get());
        }
        if (opened)
            engine->open();
    }
    ~ScanRig() {
        engine->setVandrelEditor(nullptr);
        engine->close();
        editor.reset();
        engine.reset();
    }
    ScanRig(const ScanRig&) = delete;
    ScanRig& operator=(const ScanRig&) = delete;
};

} // namespace scantest
