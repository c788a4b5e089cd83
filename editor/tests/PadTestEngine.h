#pragma once
// An engine for the tests of the pad controls: a mode selector, 48 note
// numbers (pad n plays 36 + n), 48 pad names and a lamp, each at its own
// directory entry; it records the notes the editor plays (command 61) with
// the time they came and the parameters the editor sets. A groove player
// may be bound to its player slot 0. The rig opens the engine's editor
// headless.

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/Note_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/tests/SynthTestSupport.h"
#include "editor/tests/ControlTestEngine.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

inline constexpr int PadCells = 48;
inline constexpr int FirstPadNote = 36;

enum PadEntry_t : int {
    PadMode = 0,                      // -1 .. 3: negative switches the arranger off
    PadNote0 = 1,                     // the note of pad n: PadNote0 + n
    PadName0 = PadNote0 + PadCells,   // the name of pad n: "Pad n"
    PadLampEntry = PadName0 + PadCells,
    PadEntryCount
};

class PadPart : public Part_c {
public:
    int getChunkId() override { return ('T' << 24) | ('P' << 16) | ('A' << 8) | 'D'; }
    void getParaSetPtr(ParaSet_c** shared, int) override {
        createParaSet(shared, 1, PadEntryCount + 1);
        if (paraSet == nullptr || paraSet->getParaDefined())
            return;
        Parameter_c* p = paraSet->getParaPtr(0);
        p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        p[1 + PadMode].createNum("Mode", "", 0.0f, -1, 3, 0, 0);
        for (int n = 0; n < PadCells; ++n) {
            names[n] = "Pad " + std::to_string(n);
            p[1 + PadNote0 + n].createNum("Note", "", 0.0f, 0, 127, 0, FirstPadNote + n);
            p[1 + PadName0 + n].createCharPtr("Name", false, false, names[n].c_str());
        }
        p[1 + PadLampEntry].createOnOff("Lamp", 0);
        paraSet->spreadPara();
    }
    using Part_c::getParaSetPtr;

private:
    std::string names[PadCells];
};

class PadEngine : public synthtest::TestEngine {
public:
    using Clock = std::chrono::steady_clock;
    struct Played {
        int entry, key, velocity;
        Clock::time_point at;
    };

    // With a player, it is bound to slot 0 before the engine opens, as a
    // groove engine binds its own.
    explicit PadEngine(MIDIPlayer_c* player = nullptr) : TestEngine(entryCounts(PadEntryCount)) {
        if (player) {
            player->create(this, true, false);
            setMIDIPlayerPtr(0, player);
        }
        open();
        int record = -1;
        registry.registerFirstModul(&record, &part, 0, 1, ModuleRegistry_c::Global);
        EPASTable_c& t = getEPASTable();
        for (int i = 0; i < PadEntryCount; ++i)
            t.getEntry(i)->set(i, "Pad Entry", true, 1000, 0, &part, i + 1, false);
    }
    ~PadEngine() override {
        deleteEditor();
        setMIDIPlayerPtr(0, nullptr);
        closeShutdown();
    }

    bool processGUICmd(int command, int instrument, int value, void* data) override {
        if (command == EditorCmd::TriggerNote && data) {
            const auto* note = static_cast<const Note_c*>(data);
            played.push_back({instrument, note->key, note->velocity, Clock::now()});
        }
        return TestEngine::processGUICmd(command, instrument, value, data);
    }
    void setParameterAutomated(VstInt32 id, float value) override {
        changed.push_back(id);
        TestEngine::setParameterAutomated(id, value);
    }
    int note(int pad) { return getParaVal(PadNote0 + pad); }

    PadPart part;
    std::vector<Played> played;
    std::vector<int> changed;
};

// The pad engine (with the groove player given, if any) and its editor
// open headless over a 400 x 300 background; pictures made by the test
// are forgotten with the rig.
struct PadRig {
    explicit PadRig(MIDIPlayer_c* player = nullptr) {
        pictures.setSize(TestEditor::BackgroundId, 400, 300);
        engine = std::make_unique<PadEngine>(player);
        editor = new TestEditor(engine.get(), TestEditor::BackgroundId, -1, PadEntryCount);  // the engine owns it
        driver.attach(editor);
        editor->open(nullptr);
        main = editor->getMainFrame();
    }
    ~PadRig() {
        engine.reset();
        for (VSTGUI::CBitmap* b : held)
            b->forget();
    }
    PadRig(const PadRig&) = delete;
    PadRig& operator=(const PadRig&) = delete;
    VSTGUI::CBitmap* picture(int w, int h) {
        held.push_back(placePicture(w, h));
        return held.back();
    }

    TestPictures pictures;
    VSTGUI::GuiTestDriver driver;
    std::unique_ptr<PadEngine> engine;
    TestEditor* editor = nullptr;
    CModulFrameKx* main = nullptr;
    std::vector<VSTGUI::CBitmap*> held;
};

} // namespace editortest
