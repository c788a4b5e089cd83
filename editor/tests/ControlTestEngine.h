#pragma once
// Doubles for the tests of the editor's own controls and their factories:
// an engine with one parameter of every kind those controls show (a
// three-state number, a volume, a number with two decimals, step and path
// texts, plain numbers, a single-value number) that records the editor
// commands it runs with the fake clock's time; the engine with an editor
// open over it; a picture whose pixels tell where in the picture they come
// from; and a plain frame whose controls report to a recording listener.

#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/tests/SynthTestSupport.h"
#include "editor/SynthEditor_c.h"
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/SynthEditorTestSupport.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editortest {

enum ControlEntry_t : int {
    CtlThree = 0,    // 0..2
    CtlVolume,       // a volume, -oo and -60 .. +6 dB
    CtlCents,        // -1200 .. 1200 with 2 decimals
    CtlSteps,        // a text of 16 steps
    CtlPath,         // a file path
    CtlLevel,        // 0 .. 100, default 50
    CtlLevel2,       // 0 .. 100, default 25
    CtlShape,        // 0 .. 3
    CtlSingle,       // 5 .. 5: one value only
    CtlChoice,       // Off, Kick$Hard, Kick$Soft, Snare
    CtlCount
};

inline constexpr const char* kInitialSteps = "1000100010001000";
inline constexpr const char* kChoiceNames = "Off      Kick$HardKick$SoftSnare    ";

class ControlPart : public Part_c {
public:
    int getChunkId() override { return ('T' << 24) | ('C' << 16) | ('T' << 8) | 'L'; }
    void getParaSetPtr(ParaSet_c** shared, int) override {
        createParaSet(shared, 1, CtlCount + 1);
        if (paraSet == nullptr || paraSet->getParaDefined())
            return;
        Parameter_c* p = paraSet->getParaPtr(0);
        p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        p[1 + CtlThree].createNum("Three", "", 0.0f, 0, 2, 0, 0);
        p[1 + CtlVolume].createVolume("Volume", -60, 6, 0, true);
        p[1 + CtlCents].createNum("Cents", "", 0.0f, -1200, 1200, 2, 0);
        p[1 + CtlSteps].createCharPtr("Steps", false, false, kInitialSteps);
        p[1 + CtlPath].createString("Path", false, false);
        p[1 + CtlLevel].createNum("Level", "", 0.0f, 0, 100, 0, 50);
        p[1 + CtlLevel2].createNum("Level2", "", 0.0f, 0, 100, 0, 25);
        p[1 + CtlShape].createNum("Shape", "", 0.0f, 0, 3, 0, 0);
        p[1 + CtlSingle].createNum("Single", "", 0.0f, 5, 5, 0, 5);
        p[1 + CtlChoice].createEnu("Choice", "", 0, 3, 9, 0, kChoiceNames);
        paraSet->spreadPara();
    }
    using Part_c::getParaSetPtr;
};

class ControlEngine : public synthtest::TestEngine {
public:
    ControlEngine() : TestEngine(entryCounts(CtlCount)) {
        open();
        int record = -1;
        registry.registerFirstModul(&record, &part, 0, 1, ModuleRegistry_c::Global);
        EPASTable_c& t = getEPASTable();
        static const char* const names[CtlCount] = {"Three", "Volume", "Cents", "Steps", "Path",
                                                    "Level", "Level2", "Shape", "Single", "Choice"};
        for (int i = 0; i < CtlCount; ++i)
            t.getEntry(i)->set(i, names[i], true, 1000, 0, &part, i + 1, false);
    }
    ~ControlEngine() override {
        deleteEditor();
        closeShutdown();
    }

    struct Command {
        int command, instrument, value;
        int64_t time;
        bool operator==(const Command&) const = default;
    };
    bool processGUICmd(int command, int instrument, int value, void* data) override {
        commands.push_back({command, instrument, value, VSTGUI::GuiTestDriver::now()});
        return TestEngine::processGUICmd(command, instrument, value, data);
    }
    void setParaString(int id, const Kel::String_c& text) override {
        strings.push_back({id, text});
        TestEngine::setParaString(id, text);
    }
    float value(int entry) { return getParameterKx(entry); }
    std::string text(int entry) {
        Kel::String_c t;
        getParaString(entry, &t);
        return t;
    }

    ControlPart part;
    std::vector<Command> commands;
    std::vector<std::pair<int, std::string>> strings;
};

// A picture whose pixel (x, y) is opaque with red x, green y and blue
// `tag`, so a drawn pixel tells which picture and which place it came from.
inline VSTGUI::CBitmap* placePicture(int width, int height, int tag = 0) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                VSTGUI::CBitmap::pixelOf(VSTGUI::CColor((unsigned char)x, (unsigned char)y, (unsigned char)tag));
    return new VSTGUI::CBitmap(width, height, std::move(pixels));
}

// The engine with its editor of `edits` edit indices open headless (a
// 400 x 300 background), the test driver on it and pictures the test
// makes, forgotten at the end.
struct ControlRig {
    explicit ControlRig(int edits = 50) {
        pictures.setSize(TestEditor::BackgroundId, 400, 300);
        engine = std::make_unique<ControlEngine>();
        editor = new TestEditor(engine.get(), TestEditor::BackgroundId, -1, edits);  // the engine owns it
        driver.attach(editor);
        editor->open(nullptr);
        main = editor->getMainFrame();
    }
    ~ControlRig() {
        engine.reset();
        for (VSTGUI::CBitmap* b : held)
            b->forget();
    }
    ControlRig(const ControlRig&) = delete;
    ControlRig& operator=(const ControlRig&) = delete;

    // Runs what the engine queued for its user-interface side.
    void runQueued() { engine->SynthIdle(); }
    // A place picture, forgotten with the rig.
    VSTGUI::CBitmap* picture(int width, int height, int tag = 0) {
        held.push_back(placePicture(width, height, tag));
        return held.back();
    }

    TestPictures pictures;
    VSTGUI::GuiTestDriver driver;
    std::unique_ptr<ControlEngine> engine;
    TestEditor* editor = nullptr;
    CModulFrameKx* main = nullptr;
    std::vector<VSTGUI::CBitmap*> held;
};

// Controls in a plain headless frame, reporting to a recording listener.
class ControlsOnScreen : public testing::Test {
protected:
    void SetUp() override {
        editor.open(nullptr);
        driver.attach(&editor);
    }
    void TearDown() override { editor.close(); }
    void add(CControlKx* control) { editor.getFrame()->addView(control); }
    void remove(CControlKx* control) { editor.getFrame()->removeView(control); }
    // The value the last report carried; -1 without one.
    float last() const { return listener.reports.empty() ? -1.0f : listener.reports.back().value; }
    // A press and a release at a point, after the reports so far are
    // forgotten; the value the last report carried.
    float click(VSTGUI::CPoint at, long buttons = VSTGUI::kLButton) {
        listener.reports.clear();
        driver.press(at, buttons);
        driver.release(at, buttons);
        return last();
    }
    // The same for a press, one move and the release.
    float drag(VSTGUI::CPoint from, VSTGUI::CPoint to, long buttons = VSTGUI::kLButton) {
        listener.reports.clear();
        driver.press(from);
        driver.move(to, buttons);
        driver.release(to);
        return last();
    }

    VSTGUI::GuiTestDriver driver;
    GestureEditor editor{400, 300};
    RecordingListener listener;
};

} // namespace editortest
