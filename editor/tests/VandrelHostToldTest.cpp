// The host hears of every edit made in the product editor's window that
// changes what a save holds: a host callback of our own counts the display
// notices (audioMasterUpdateDisplay) the plug-in sends while the window is
// driven headless, one kind of edit after another (a knob dragged, a name
// typed, a setting turned, a sample and a loop dropped, a kit and a groove
// loaded from the library, the pads cleared), against what changes only the view (a page
// chosen, a pad played). A knob dragged over many mouse steps, on a page or
// on a pad strip, follows every step and tells the host once at its end,
// not at every step, its edit opened and closed once, even when its section
// leaves the window during the drag.
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CTextEdit.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;

// The display notices the host received, and the edits it was told begin
// and end.
std::atomic<int> displayNotices{0}, editsBegun{0}, editsEnded{0};

VstIntPtr noticeCountingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* pointer,
                             float option) {
    if (opcode == audioMasterUpdateDisplay)
        displayNotices.fetch_add(1);
    else if (opcode == audioMasterBeginEdit)
        editsBegun.fetch_add(1);
    else if (opcode == audioMasterEndEdit)
        editsEnded.fetch_add(1);
    return plugintest::quietHost(effect, opcode, index, value, pointer, option);
}

// Idle passes after an edit: a host idles its editors many times a second.
constexpr int IdlesAfterEdit = 6;
constexpr int GeneratorType = 5230, Sampler = 0, DiroRaver = 12, SetupPage = 9, LoopPage0 = 3;
// A plain knob of the Diro Raver's page.
constexpr int DiroKnob = 862;
// EQUAL POWER PAN's switch on the setup page, where the window shows it.
const CPoint PanLawSwitch(199, 309);
constexpr int KitName = 5007, NextKit = 5199, NextGroove = 5212, ClearPads = 5214, KitMidiChannel = 5513;
constexpr int LoopDisplay0 = VandrelId::LoopDisplaySets;
constexpr int PadLevel = VandrelId::PadStrip + VandrelId::PadLevelRow;
constexpr int PadTune = VandrelId::PadStrip + VandrelId::PadTuneRow;

struct ToldRig {
    ProductEditorRig rig{true, resourceFolder(), ProductEditorRig::productEditor, &noticeCountingHost};
    qdvtest::TempDir dir;

    Vandrel_c& engine() { return rig.engine(); }
    CView* view(int index) { return viewAt(*rig.editor, index); }
    CPoint centreOf(int index) {
        CView* v = view(index);
        EXPECT_NE(v, nullptr) << index;
        return v ? middleOf(inWindow(*v)) : CPoint(0, 0);
    }
    void idles(int count = IdlesAfterEdit) {
        for (int k = 0; k < count; ++k)
            rig.idle();
    }
    void clickAndSettle(int index) {
        rig.driver.click(centreOf(index));
        idles();
    }
    std::string wav(const std::string& name, int frames) {
        const std::string path = dir.file(name);
        sampletest::writeWav(path, frames, 1, 44100, sampletest::sine100);
        return path;
    }
    bool drop(int index, const std::string& file) {
        CDragContainer drag;
        drag.addItem(CDragContainer::kFile, file);
        return rig.driver.drop(drag, centreOf(index));
    }
    std::string text(int index) {
        Kel::String_c t;
        engine().getParaDispStr(index, t);
        return t.c_str();
    }
    // The edited pad's generator page with the Diro Raver, whose knobs
    // are dragged.
    void showDiroRaver() {
        rig.set(VandrelId::EditPage, 0);
        rig.set(GeneratorType, DiroRaver);
        idles();
    }
    // The knob dragged over `steps` mouse steps, the pointer `offset(step)`
    // pixels below the press; with msPerStep above 0 the host idles the
    // editor every msPerStep of the run loop's clock between the steps. The
    // notices received before the release.
    int drag(int index, int steps, int64_t msPerStep, int (*offset)(int)) {
        const CPoint centre = centreOf(index);
        rig.driver.press(centre);
        for (int step = 1; step <= steps; ++step) {
            rig.driver.move(CPoint(centre.x, centre.y + offset(step)));
            if (msPerStep > 0)
                rig.driver.runUntil(GuiTestDriver::now() + msPerStep, msPerStep);
        }
        const int duringDrag = displayNotices.load();
        rig.driver.release(CPoint(centre.x, centre.y + offset(steps)));
        return duringDrag;
    }
    int drag(int index, int steps, int64_t msPerStep) { return drag(index, steps, msPerStep, upAndDown); }
    // Up and down over 40 pixels around the press.
    static int upAndDown(int step) { return (step % 40) - 20; }
    // Down one pixel a step: every step moves the value on.
    static int downward(int step) { return step; }
};

// One kind of edit: what is set up first (outside the window, or settled
// before the count starts), the edit in the window, whether it changes
// what a save holds, and what it changes, seen before and after.
struct EditKind {
    const char* name;
    std::function<void(ToldRig&)> prepare;
    std::function<void(ToldRig&)> edit;
    bool changesState;
    std::function<std::string(ToldRig&)> observe;
};

const EditKind EditKinds[] = {
    {"a knob of the generator page dragged",
     [](ToldRig& t) { t.showDiroRaver(); },
     [](ToldRig& t) { t.drag(DiroKnob, 12, 10); },
     true, [](ToldRig& t) { return std::to_string(t.engine().getParameterKx(DiroKnob)); }},
    {"a knob of the pad strip turned by the wheel",
     [](ToldRig&) {},
     [](ToldRig& t) { t.rig.driver.wheel(t.centreOf(PadLevel), -1.0f); },
     true, [](ToldRig& t) { return std::to_string(t.engine().getParameterKx(PadLevel)); }},
    {"the kit renamed in its field",
     [](ToldRig&) {},
     [](ToldRig& t) {
         t.rig.driver.click(t.centreOf(KitName));
         t.rig.driver.keyDown(0, VKEY_END);
         t.rig.driver.type(" Told");
         t.rig.driver.keyDown(0, VKEY_RETURN);
     },
     true, [](ToldRig& t) { return t.text(KitName); }},
    {"the kit's MIDI channel turned on the setup page",
     [](ToldRig& t) { t.rig.set(VandrelId::EditPage, SetupPage); },
     [](ToldRig& t) { t.rig.driver.wheel(t.centreOf(KitMidiChannel), 1.0f); },
     true, [](ToldRig& t) { return std::to_string(t.engine().getParaVal(KitMidiChannel)); }},
    {"a sample dropped on a layer row",
     [](ToldRig& t) {
         t.rig.set(VandrelId::EditPage, 0);
         t.rig.set(GeneratorType, Sampler);
     },
     [](ToldRig& t) { EXPECT_TRUE(t.drop(VandrelId::layerRow(0, 0), t.wav("layer.wav", 2000))); },
     true, [](ToldRig& t) { return t.text(VandrelId::layerRow(0, 0)); }},
    {"a loop dropped on loop 1's display",
     [](ToldRig& t) { t.rig.set(VandrelId::EditPage, LoopPage0); },
     [](ToldRig& t) { EXPECT_TRUE(t.drop(LoopDisplay0, t.wav("loop.wav", 44100))); },
     true, [](ToldRig& t) {
         Tool::Disk::Path_c file;
         t.engine().getSlicer(0).getParaPath(0, WaveSlicer_c::pFilename, &file);
         return std::string(file.c_str());
     }},
    {"the next kit of the library loaded into the kit",
     [](ToldRig& t) {
         Vandrel_c& e = t.engine();
         const std::string kits = e.getKitFolder().c_str();
         std::filesystem::create_directories(kits);
         e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Told Kit");
         ASSERT_TRUE(e.exportKit(Tool::Disk::Path_c((kits + "/Told Kit.QD_V_Kit").c_str()), false, false));
         e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Before");
     },
     [](ToldRig& t) { t.rig.driver.click(t.centreOf(NextKit)); },
     true, [](ToldRig& t) { return t.text(KitName); }},
    {"the next groove of the library loaded into the groove player",
     [](ToldRig& t) {
         const std::string folder = t.engine().getMidiFolder().c_str();
         std::filesystem::create_directories(folder);
         // One note, then the track's end.
         const std::string groove("MThd\0\0\0\6\0\0\0\1\0\x60"
                                  "MTrk\0\0\0\x0c\0\x90\x24\x64\x60\x80\x24\0\0\xff\x2f\0",
                                  34);
         std::ofstream(folder + "/Told Groove.mid", std::ios::binary) << groove;
         // The library lists it, and only it.
         VandrelEditor_c& editor = *t.rig.editor;
         Tool::Search::MidiEngine_c& grooves = editor.getMidiEngine();
         grooves.emptyEngine();
         Tool::Search::LibrarianMidiItem_c item;
         item.name = "Told Groove";
         item.tempo = 100;
         item.path = Tool::Disk::Path_c("Told Groove.mid");
         grooves.addInputItem(item, true);
         editor.initializeHelpers();
         editor.takeLibrariesAsListedForTests();
         editor.performMidiSearch();
     },
     [](ToldRig& t) { t.rig.driver.click(t.centreOf(NextGroove)); },
     true, [](ToldRig& t) {
         Tool::Disk::Path_c file;
         t.engine().getGroovePlayer().getParaPath(0, MIDIPlayer_c::pFilename, &file);
         return std::string(file.c_str());
     }},
    {"the pads cleared",
     [](ToldRig& t) { t.rig.rig.responder.pressButton("Yes"); },
     [](ToldRig& t) { t.rig.driver.click(t.centreOf(ClearPads)); },
     true, [](ToldRig& t) { return t.text(VandrelId::PadName); }},
    // A machine-wide setting is kept in the preferences, not in the
    // project: the session has nothing new to save.
    {"EQUAL POWER PAN switched on the setup page",
     [](ToldRig& t) { t.rig.set(VandrelId::EditPage, SetupPage); },
     [](ToldRig& t) { t.rig.driver.click(PanLawSwitch); },
     false, [](ToldRig& t) { return std::to_string(t.engine().getSysGlo().getParaVal(0, SysGlo_c::pPanMode)); }},
    {"the setup page chosen and the edited pad played",
     [](ToldRig&) {},
     [](ToldRig& t) {
         CView* pages = t.view(VandrelId::EditPage);
         ASSERT_NE(pages, nullptr);
         const CRect r = inWindow(*pages);
         // The last of the page buttons along the top.
         t.rig.driver.click(CPoint(r.right - 3, (r.top + r.bottom) / 2));
         t.rig.driver.click(t.centreOf(VandrelId::triggerEntry(t.engine().getEditIns())));
     },
     false, [](ToldRig& t) { return std::to_string(t.engine().getParaVal(VandrelId::EditPage)); }},
};

// Every kind of edit tells the host within a few idle passes; what only
// moves the view tells nothing.
TEST(HostTold, EveryEditOfTheSavedStateInTheWindowTellsTheHost) {
    for (const EditKind& kind : EditKinds) {
        SCOPED_TRACE(kind.name);
        ToldRig t;
        ASSERT_TRUE(t.rig.open());
        t.idles();
        kind.prepare(t);
        t.idles();
        const std::string before = kind.observe(t);
        displayNotices.store(0);
        kind.edit(t);
        t.idles();
        EXPECT_NE(kind.observe(t), before) << "the edit reached the engine";
        if (kind.changesState)
            EXPECT_GE(displayNotices.load(), 1) << "the host was told";
        else
            EXPECT_EQ(displayNotices.load(), 0) << "a view-only change told the host";
        EXPECT_EQ(t.rig.editor->getOpenGestures(), 0);
        // Told once: idling on tells nothing more.
        const int told = displayNotices.load();
        t.idles();
        EXPECT_EQ(displayNotices.load(), told);
        t.rig.close();
    }
}

// A knob dragged over many mouse steps: the knob, what happens before,
// the steps, the run loop's milliseconds between them, the pointer's path,
// and how many notices the host may receive while the button is held.
struct KnobDrag {
    const char* name;
    std::function<void(ToldRig&)> prepare;
    int knob;
    int steps;
    int64_t msPerStep;
    int (*offset)(int);
    int toldDuringMin, toldDuringMax;
};

const KnobDrag KnobDrags[] = {
    {"a generator knob, 80 steps in 800 ms", [](ToldRig& t) { t.showDiroRaver(); }, DiroKnob, 80, 10,
     ToldRig::upAndDown, 0, 0},
    {"a generator knob, 310 steps in 6.2 s", [](ToldRig& t) { t.showDiroRaver(); }, DiroKnob, 310, 20,
     ToldRig::upAndDown, 4, 7},
    // The first change of a strip knob refreshes the whole window, its
    // sections switched again as their settings say.
    {"the pad strip's LEVEL, 60 steps in 600 ms", [](ToldRig&) {}, PadLevel, 60, 10, ToldRig::downward, 0, 0},
    {"the pad strip's TUNE, 60 steps in 600 ms", [](ToldRig&) {}, PadTune, 60, 10, ToldRig::downward, 0, 0},
    {"the pad strip's LEVEL, 120 steps in 2.4 s", [](ToldRig&) {}, PadLevel, 120, 20, ToldRig::downward, 1, 3},
};

// A knob dragged over many mouse steps, the host idling its editor between
// them, follows the pointer to its last step as it does with no idling,
// opens one edit with the host and closes it, and tells the host once as
// the drag ends; a drag held for seconds tells it about once a second while
// it lasts, never at every step.
TEST(HostTold, ADraggedKnobTellsTheHostAtItsEndNotAtEveryStep) {
    for (const KnobDrag& d : KnobDrags) {
        SCOPED_TRACE(d.name);
        ToldRig t;
        ASSERT_TRUE(t.rig.open());
        d.prepare(t);
        t.idles();
        Vandrel_c& e = t.engine();
        const float start = e.getParameterKx(d.knob);

        // Where the pointer's path takes the knob when nothing runs
        // between the steps.
        t.drag(d.knob, d.steps, 0, d.offset);
        t.idles();
        const float followed = e.getParameterKx(d.knob);
        ASSERT_NE(followed, start) << "the path moves the knob";
        e.setParameterAutomated(d.knob, start);
        t.idles();
        ASSERT_EQ(e.getParameterKx(d.knob), start);

        displayNotices.store(0);
        editsBegun.store(0);
        editsEnded.store(0);
        const int during = t.drag(d.knob, d.steps, d.msPerStep, d.offset);
        EXPECT_GE(during, d.toldDuringMin);
        EXPECT_LE(during, d.toldDuringMax);
        t.idles();
        EXPECT_EQ(e.getParameterKx(d.knob), followed) << "the knob followed every step";
        EXPECT_EQ(editsBegun.load(), 1);
        EXPECT_EQ(editsEnded.load(), 1);
        EXPECT_EQ(t.rig.editor->getOpenGestures(), 0);
        EXPECT_GE(displayNotices.load(), std::max(during, 1));
        EXPECT_LE(displayNotices.load(), during + 1);
        t.rig.close();
    }
}

// The host chooses another page while a strip knob is dragged: the strip
// leaves the window under the pointer, and the drag still ends with the
// host (its edit closed, the change told once).
TEST(HostTold, AKnobWhoseSectionLeavesTheWindowInItsDragClosesItsEdit) {
    ToldRig t;
    ASSERT_TRUE(t.rig.open());
    t.idles();
    Vandrel_c& e = t.engine();
    const float start = e.getParameterKx(PadLevel);
    displayNotices.store(0);
    editsBegun.store(0);
    editsEnded.store(0);
    const CPoint centre = t.centreOf(PadLevel);
    t.rig.driver.press(centre);
    for (int step = 1; step <= 10; ++step) {
        t.rig.driver.move(CPoint(centre.x, centre.y + step));
        t.idles(1);
    }
    t.rig.set(VandrelId::EditPage, SetupPage);
    t.idles();
    ASSERT_FALSE(t.view(PadLevel)->isAttached()) << "the strip left the window";
    EXPECT_EQ(editsEnded.load(), 1) << "the edit closed as the strip left";
    t.rig.driver.move(CPoint(centre.x, centre.y + 20));
    t.rig.driver.release(CPoint(centre.x, centre.y + 20));
    t.idles();
    EXPECT_NE(e.getParameterKx(PadLevel), start);
    EXPECT_EQ(editsBegun.load(), 1);
    EXPECT_EQ(editsEnded.load(), 1);
    EXPECT_EQ(t.rig.editor->getOpenGestures(), 0);
    EXPECT_EQ(displayNotices.load(), 1);
    t.rig.close();
}

// An edit made just before the window closes is told as it closes; a
// reopened window has nothing left to tell.
TEST(HostTold, AnEditJustBeforeTheWindowClosesIsToldAsItCloses) {
    ToldRig t;
    ASSERT_TRUE(t.rig.open());
    t.idles();
    displayNotices.store(0);
    t.rig.driver.wheel(t.centreOf(PadLevel), -1.0f);
    EXPECT_EQ(displayNotices.load(), 0) << "told at the next idle, not within the event";
    t.rig.close();
    EXPECT_EQ(displayNotices.load(), 1);
    ASSERT_TRUE(t.rig.open());
    t.idles();
    EXPECT_EQ(displayNotices.load(), 1);
    t.rig.close();
}

// What the host itself does, with the window open, is not told back to it
// as an edit: a parameter it set, a state it restored.
TEST(HostTold, WhatTheHostOrThePlayerChangesIsNotToldBack) {
    ToldRig t;
    ASSERT_TRUE(t.rig.open());
    t.idles();
    Vandrel_c& e = t.engine();
    void* chunk = nullptr;
    const VstIntPtr size = e.dispatcher(effGetChunk, 0, 0, &chunk, 0.0f);
    ASSERT_GT(size, 0);
    const std::vector<char> saved(static_cast<const char*>(chunk), static_cast<const char*>(chunk) + size);
    displayNotices.store(0);
    e.setParameter(PadLevel, 0.25f);
    t.idles();
    EXPECT_EQ(displayNotices.load(), 0);
    e.dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), const_cast<char*>(saved.data()), 0.0f);
    const int afterRestore = displayNotices.load();
    t.idles();
    EXPECT_EQ(displayNotices.load(), afterRestore) << "the restore's own changes are not told at the next idle";
    t.rig.close();
}

} // namespace
} // namespace editortest
