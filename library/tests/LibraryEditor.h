#pragma once
// The product editor as the scan's tests and benchmark see it: its library
// members (the four search engines, the three cache paths, the six search
// helpers, what its last scan did) opened to them, and its full redraws
// counted. An engine with it opens headless, as a host's instance whose
// window is never shown.

#include "editor/VandrelEditor_c.h"
#include "engine/Vandrel_c.h"
#include "library/HelperValues.h"
#include "library/MidiScan.h"
#include "Source/Synth/tests/plugin/QuietHost.h"

#include <memory>

namespace scantest {

using namespace Tool::Search;
using Path = Tool::Disk::Path_c;

class LibraryEditor : public VandrelEditor_c {
public:
    explicit LibraryEditor(Vandrel_c& e) : VandrelEditor_c(&e) {}

    using VandrelEditor_c::padCachePath;
    using VandrelEditor_c::loopCachePath;
    using VandrelEditor_c::kitCachePath;
    using VandrelEditor_c::padEngine;
    using VandrelEditor_c::loopEngine;
    using VandrelEditor_c::midiEngine;
    using VandrelEditor_c::kitEngine;
    using VandrelEditor_c::padDescriptionHelper;
    using VandrelEditor_c::padUser1Helper;
    using VandrelEditor_c::loopDescriptionHelper;
    using VandrelEditor_c::loopUser1Helper;
    using VandrelEditor_c::kitStyleHelper;
    using VandrelEditor_c::kitUser1Helper;
    using VandrelEditor_c::lastScan;

    // Whole-window redraws asked of the editor since the last clear.
    int fullRedraws = 0;
    void setDirty() override {
        ++fullRedraws;
        VandrelEditor_c::setDirty();
    }
    using VandrelEditor_c::setDirty;
    void clear() { fullRedraws = 0; }
};

// An engine (opened unless told) with the product editor (unless told).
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
