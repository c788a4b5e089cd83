// The edited instrument and the editor pages: what a change of the edited
// instrument sets off (with and without an editor), the page follow-up and
// each page's last edited instrument, the sample display's focus on a
// slice's markers, the pad page's panel and closing the sample browsers.

#include "Source/Synth/CmdCodes.h"
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

constexpr int SlicesPerLoop = 64;
constexpr int slice(int loop, int k) { return 51 + SlicesPerLoop * loop + k; }

// A mono sample of `frames` frames in layer 0 of an instrument, with its
// start and end markers.
void giveSample(Vandrel_c& e, int instrument, int frames, int start, int end, int layer = 0) {
    WaveSample_c* s = e.getSampleMemory().getSample(instrument, layer);
    ASSERT_NE(s, nullptr);
    float* left = nullptr;
    float* right = nullptr;
    ASSERT_TRUE(s->getBufferFor(frames, 1, &left, &right));
    s->start = start;
    s->end = end;
}

std::vector<HoldData_c> editorRecords(Vandrel_c& e) {
    std::vector<HoldData_c> out;
    HoldData_c r;
    while (e.getRingToGUI().unholdEvent(&r))
        out.push_back(r);
    return out;
}

class EditedInstrument : public ::testing::Test {
protected:
    EditedInstrument() : rig(VandrelLayoutVST, &editor) {}
    Vandrel_c& engine() { return *rig.engine; }
    int editPage() { return engine().getSynGlo().getParaVal(0, SynGlo_c::pEditPage); }
    void showPage(int page) {
        engine().getSynGlo().setParaVal(0, SynGlo_c::pEditPage, page);
        engine().postprocessPageChange();
    }
    int lastEdited(int page) { return engine().getEngineSet().getParaVal(0, VandrelGlo_c::lastEditedIns(page)); }
    void setZoomChoice(int instrument, int choice) {
        engine().getInsSet().setParaVal(instrument, VandrelGloIns_c::pSDZoom, choice);
    }
    float slider(int instrument) { return engine().getInsSet().getPara01(instrument, VandrelGloIns_c::pSDSlider); }
    // The first frame the display shows at a zoom factor.
    double leftFrame(int instrument, int frames, int zoom) {
        return slider(instrument) * scrollable(instrument, frames, zoom);
    }
    static double scrollable(int instrument, int frames, int zoom) {
        return frames - Vandrel_c::getSampleWindowSize(instrument) * zoom;
    }
    // The frames one step of "SD Slider" (five decimals) moves the display.
    static double sliderStep(int instrument, int frames, int zoom) {
        return scrollable(instrument, frames, zoom) * 1e-5;
    }

    RecordingEditor editor;
    EngineRig rig;
};

// ---------------------------------------------------------------------------
// setEditIns

TEST_F(EditedInstrument, APadBringsItsKitPageUpButNotOverALoopPage) {
    Vandrel_c& e = engine();
    e.getSynGlo().setParaVal(0, SynGlo_c::pEditPage, 0);
    editor.clear();
    e.setEditIns(20);
    EXPECT_EQ(e.getEditIns(), 20);
    EXPECT_EQ(editPage(), 1);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pEditedPad), 21);
    EXPECT_EQ(e.getSynGloIns().getParaVal(20, SynGloIns_c::pEdited), 1);
    EXPECT_EQ(e.getSynGloIns().getParaVal(0, SynGloIns_c::pEdited), 0);
    EXPECT_EQ(editor.lastEditIns, 20);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"updatePadLibrarian 20 0"});

    e.getSynGlo().setParaVal(0, SynGlo_c::pEditPage, 4);
    e.getEngineSet().setParaVal(0, VandrelGlo_c::pSampleBrowser, 1);
    editor.clear();
    e.setEditIns(33);
    EXPECT_EQ(e.getEditIns(), 33);
    EXPECT_EQ(editPage(), 4);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"updatePadLibrarian 33 1"});
}

TEST_F(EditedInstrument, AuxiliaryAndUnknownInstrumentsAreNeverEdited) {
    Vandrel_c& e = engine();
    e.setEditIns(7);
    editor.clear();
    const int changes = editor.editInsChanges;
    for (int i : {48, 49, 50, 435, -1, 100000}) {
        e.setEditIns(i);
        EXPECT_EQ(e.getEditIns(), 7) << i;
    }
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pEditedPad), 8);
    EXPECT_EQ(editor.editInsChanges, changes);
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(EditedInstrument, TheSampleDisplayStartsAtLayer0WithItsSliderSize) {
    Vandrel_c& e = engine();
    VandrelGloIns_c& ins = e.getInsSet();
    giveSample(e, 4, 10000, 0, 9999);
    ins.setParaVal(4, VandrelGloIns_c::pSDSample, 7);
    setZoomChoice(4, 2);  // 4 frames a pixel
    editor.clear();
    e.setEditIns(4);
    EXPECT_EQ(ins.getParaVal(4, VandrelGloIns_c::pSDSample), 0);
    EXPECT_EQ(e.sessionState().shownSample, 0);
    EXPECT_EQ(e.sessionState().displayedSample, e.getSampleMemory().getSample(4, 0));
    // 362 pixels of 4 frames show 1448 of 10000 frames.
    EXPECT_NEAR(ins.getPara01(4, VandrelGloIns_c::pSDSliderSize), 0.1448f, 1.0f / 990);
    EXPECT_TRUE(editor.wasDirty(VandrelId::ScrollbarSize));

    // A layer past the last one has no sample to size the slider by.
    ins.setPara01(4, VandrelGloIns_c::pSDSliderSize, 1.0f);
    ins.setParaVal(4, VandrelGloIns_c::pSDSample, 45);
    e.setSliderSize(4);
    EXPECT_FLOAT_EQ(ins.getPara01(4, VandrelGloIns_c::pSDSliderSize), 1.0f);
}

TEST_F(EditedInstrument, ASliceIsFocusedAndItsLoopLibrarianFollows) {
    Vandrel_c& e = engine();
    const int s = slice(1, 5);
    giveSample(e, s, 200000, 50000, 60000);
    editor.clear();
    e.setEditIns(s);
    EXPECT_EQ(e.getEditIns(), s);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::editedSlice(1)), 5);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pEditedPad), 48);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"updateLoopLibrarian 1 0"});
    for (int id : {VandrelId::EditedTriggerPad, VandrelId::sliceSelector(1), VandrelId::SDSlider})
        EXPECT_TRUE(editor.wasDirty(id)) << id;
    EXPECT_GT(slider(s), 0.0f);

    // While a loop or bank is read the slice is not focused.
    const int other = slice(1, 9);
    e.loadFlags().loadInProgress = true;
    editor.clear();
    e.setEditIns(other);
    EXPECT_EQ(e.getEditIns(), other);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::editedSlice(1)), 5);
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_TRUE(editor.wasDirty(VandrelId::EditedTriggerPad));
}

TEST(EditedInstrumentWithoutEditor, ANoteSelectedInstrumentIsStillEdited) {
    EngineRig rig;  // no editor
    Vandrel_c& e = *rig.engine;
    e.getInsSet().setParaVal(9, VandrelGloIns_c::pSDSample, 3);
    // "Note Selects Pad" hands the played pad to the editor side.
    e.holdCmdtoGUI(ToEditor::EditIns, 9, 0, 0, 0, HD_RemoveDouble);
    e.SynthIdle();
    EXPECT_EQ(e.getEditIns(), 9);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pEditedPad), 10);
    EXPECT_EQ(e.getInsSet().getParaVal(9, VandrelGloIns_c::pSDSample), 0);
    EXPECT_EQ(e.getSynGloIns().getParaVal(9, SynGloIns_c::pEdited), 1);
    // Ids of the edited instrument now address pad 9.
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    ASSERT_TRUE(e.getPartParaIdx(VandrelId::PadSoundPage, &part, &parameter, &set));
    EXPECT_EQ(set, 9);

    const int s = slice(2, 3);
    WaveSample_c* sample = e.getSampleMemory().getSample(s, 0);
    float* left = nullptr;
    float* right = nullptr;
    ASSERT_TRUE(sample->getBufferFor(1000, 1, &left, &right));
    e.holdCmdtoGUI(ToEditor::EditIns, s, 0, 0, 0, HD_RemoveDouble);
    e.SynthIdle();
    EXPECT_EQ(e.getEditIns(), s);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::editedSlice(2)), 3);

    // The page follow-up needs the editor.
    e.getSynGlo().setParaVal(0, SynGlo_c::pEditPage, 5);
    e.postprocessPageChange();
    EXPECT_EQ(e.sessionState().rememberedPage, -1);
    HoldData_c r;
    EXPECT_FALSE(e.getRingToGUI().unholdEvent(&r));
}

// ---------------------------------------------------------------------------
// Pages

TEST_F(EditedInstrument, TheFirstPageChangeStoresNothing) {
    Vandrel_c& e = engine();
    e.setEditIns(5);
    std::vector<int> before;
    for (int p = 0; p < Vandrel_c::Pages; ++p)
        before.push_back(lastEdited(p));
    editorRecords(e);
    showPage(1);
    for (int p = 0; p < Vandrel_c::Pages; ++p)
        EXPECT_EQ(lastEdited(p), before[static_cast<size_t>(p)]) << p;
    const std::vector<HoldData_c> records = editorRecords(e);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, ToEditor::EditIns);
    EXPECT_EQ(records[0].instrument, 16);  // page 1's first pad
    EXPECT_EQ(e.sessionState().rememberedPage, 1);
}

TEST_F(EditedInstrument, LeavingAKitPageForALoopPageRemembersThePadAndSelectsTheLoopsSlice) {
    Vandrel_c& e = engine();
    showPage(1);
    e.SynthIdle();
    e.setEditIns(20);
    e.getEngineSet().setParaVal(0, VandrelGlo_c::lastEditedIns(4), slice(1, 7));
    editorRecords(e);
    showPage(4);
    EXPECT_EQ(lastEdited(1), 20);
    const std::vector<HoldData_c> records = editorRecords(e);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, ToEditor::EditIns);
    EXPECT_EQ(records[0].instrument, slice(1, 7));
    // The editor side makes it the edited instrument at its next idle.
    e.processGuiHoldBufferCmd(records[0]);
    EXPECT_EQ(e.getEditIns(), slice(1, 7));
    EXPECT_EQ(editPage(), 4);

    // Back to page 1: page 4 keeps its slice, page 1 hands back its pad.
    showPage(1);
    EXPECT_EQ(lastEdited(4), slice(1, 7));
    const std::vector<HoldData_c> back = editorRecords(e);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].instrument, 20);
}

TEST_F(EditedInstrument, APageKeepsOnlyInstrumentsThatLieOnIt) {
    Vandrel_c& e = engine();
    showPage(1);
    e.setEditIns(20);
    showPage(2);
    EXPECT_EQ(lastEdited(1), 20);
    // A slice played while a kit page is shown becomes the edited
    // instrument; the kit page does not take it.
    e.setEditIns(40);
    e.setEditIns(slice(0, 2));
    showPage(0);
    EXPECT_EQ(lastEdited(2), 32);  // unchanged from its start value
    showPage(1);
    EXPECT_EQ(lastEdited(1), 20);

    // Stored values one past a page (the ranges admit them) select the
    // page's first instrument.
    e.getEngineSet().setParaVal(0, VandrelGlo_c::lastEditedIns(0), 16);
    e.getEngineSet().setParaVal(0, VandrelGlo_c::lastEditedIns(3), 115);
    EXPECT_EQ(e.lastEditedOfPage(0), 0);
    EXPECT_EQ(e.lastEditedOfPage(3), slice(0, 0));
    editorRecords(e);
    showPage(3);
    const std::vector<HoldData_c> records = editorRecords(e);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].instrument, slice(0, 0));
}

TEST(EditorPages, PagesAndTheirInstruments) {
    const std::pair<int, int> cases[] = {{0, 0},   {15, 0},  {16, 1}, {47, 2},  {48, -1}, {50, -1},
                                         {51, 3}, {114, 3}, {115, 4}, {434, 8}, {435, -1}, {-1, -1}};
    for (const auto& [instrument, page] : cases)
        EXPECT_EQ(Vandrel_c::pageOf(instrument), page) << instrument;
    const int first[] = {0, 16, 32, 51, 115, 179, 243, 307, 371};
    for (int p = 0; p < Vandrel_c::Pages; ++p)
        EXPECT_EQ(Vandrel_c::firstOfPage(p), first[p]) << p;
    EXPECT_EQ(Vandrel_c::firstOfPage(9), -1);
}

// ---------------------------------------------------------------------------
// The sample display

TEST_F(EditedInstrument, FocusPutsTheStartMarkerSixtyPixelsIn) {
    Vandrel_c& e = engine();
    const int s = slice(0, 1);
    constexpr int frames = 100000, zoom = 64;
    EXPECT_EQ(Vandrel_c::getSampleWindowSize(s), 827);
    EXPECT_EQ(Vandrel_c::getSampleWindowSize(47), 362);
    setZoomChoice(s, 6);

    giveSample(e, s, frames, 10000, 90000);
    e.focusTo(s);
    // 60 pixels of 64 frames: the display starts 3840 frames before the
    // marker (to a step of the slider, which keeps five decimals).
    EXPECT_NEAR(leftFrame(s, frames, zoom), 10000 - 3840, sliderStep(s, frames, zoom));

    giveSample(e, s, frames, 3000, 90000);
    e.focusTo(s);
    EXPECT_EQ(slider(s), 0.0f);

    // 20000 frames fit into 827 pixels of 64 frames.
    e.getInsSet().setPara01(s, VandrelGloIns_c::pSDSlider, 0.5f);
    giveSample(e, s, 20000, 15000, 19000);
    e.focusTo(s);
    EXPECT_EQ(slider(s), 0.0f);
    EXPECT_TRUE(std::isfinite(slider(s)));
}

TEST_F(EditedInstrument, ZoomingKeepsTheMarkerThatWasInView) {
    Vandrel_c& e = engine();
    const int s = slice(2, 0);
    constexpr int frames = 400000, start = 1000, end = 300000;
    giveSample(e, s, frames, start, end);

    // The first refocus only takes the zoom.
    setZoomChoice(s, 7);  // 128 frames a pixel
    e.getInsSet().setPara01(s, VandrelGloIns_c::pSDSlider, 0.9f);
    e.refocus(s);
    EXPECT_FLOAT_EQ(slider(s), 0.9f);
    EXPECT_EQ(e.sessionState().refocusValue, 128);
    // The end marker is in view, the start marker is not.
    const double left = 0.9 * (frames - 827 * 128);
    ASSERT_LT(start, left);
    ASSERT_GE(end, left);
    ASSERT_LT(end, left + 827 * 128);

    setZoomChoice(s, 6);
    e.refocus(s);
    // The end marker stands 60 pixels of 64 frames from the right edge.
    const double right = leftFrame(s, frames, 64) + 827 * 64;
    EXPECT_NEAR(right - end, 60 * 64, sliderStep(s, frames, 64));
    EXPECT_EQ(e.sessionState().refocusValue, 64);

    // Zooming out with the start marker in view keeps it 60 pixels in.
    e.getInsSet().setPara01(s, VandrelGloIns_c::pSDSlider, 0.0f);
    giveSample(e, s, frames, 10000, 300000);
    setZoomChoice(s, 5);
    e.refocus(s);
    EXPECT_NEAR(leftFrame(s, frames, 32), 10000 - 60 * 32, sliderStep(s, frames, 32));

    // A sample that fits the window at the new zoom is shown from its start.
    giveSample(e, s, 20000, 100, 19000);
    setZoomChoice(s, 6);
    e.refocus(s);
    EXPECT_EQ(slider(s), 0.0f);
}

// ---------------------------------------------------------------------------
// Panels and browsers

TEST_F(EditedInstrument, ThePadPanelShowsTheBrowserThenThePerformanceSet) {
    Vandrel_c& e = engine();
    VandrelGlo_c& set = e.getEngineSet();
    const struct {
        int browser, perfSet, panel;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 2}};
    for (const auto& c : cases) {
        set.setParaVal(0, VandrelGlo_c::pSampleBrowser, c.browser);
        set.setParaVal(0, VandrelGlo_c::pPerfSetViewState, c.perfSet);
        editor.clear();
        e.setPadDisplay();
        EXPECT_EQ(set.getParaVal(0, VandrelGlo_c::pPadDisplayState), c.panel);
        EXPECT_EQ(editor.calls, std::vector<std::string>{"updatePerfSet"});
        EXPECT_TRUE(editor.wasDirty(VandrelId::PadDisplayState));
    }
}

TEST_F(EditedInstrument, ClosingTheBrowsersSilencesThePreview) {
    Vandrel_c& e = engine();
    VandrelGlo_c& set = e.getEngineSet();
    WaveRAM2_c& memory = e.getSampleMemory();
    set.setParaVal(0, VandrelGlo_c::pSampleBrowser, 1);
    set.setParaVal(0, VandrelGlo_c::pPerfSetViewState, 1);
    e.sessionState().padBrowserRow = 3;
    editor.clear();
    e.closeSampleBrowsers();
    EXPECT_EQ(set.getParaVal(0, VandrelGlo_c::pSampleBrowser), 0);
    EXPECT_EQ(set.getParaVal(0, VandrelGlo_c::pPadDisplayState), 2);
    EXPECT_EQ(e.sessionState().padBrowserRow, -1);
    EXPECT_EQ(e.getSynGloIns().getParaVal(Vandrel_c::PreviewInstrument, SynGloIns_c::pTrigger), 0);
    EXPECT_EQ(memory.getParaVal(50, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneLo)), 127);
    EXPECT_EQ(memory.getParaVal(50, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneHi)), 127);
    const std::vector<std::string> calls = {"markSampleDropArea 3 0", "updatePerfSet", "hideLoopSampleBrowser",
                                            "invalidateFrame"};
    EXPECT_EQ(editor.calls, calls);
    EXPECT_GE(editor.fullRedraws, 1);

    // Closed already: no drop area to clear.
    editor.clear();
    e.closeSampleBrowsers();
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"updatePerfSet", "hideLoopSampleBrowser", "invalidateFrame"}));
}

TEST(EditedInstrumentWithoutEditor, PanelsAndBrowsersNeedTheEditor) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    VandrelGlo_c& set = e.getEngineSet();
    set.setParaVal(0, VandrelGlo_c::pSampleBrowser, 1);
    e.setPadDisplay();
    EXPECT_EQ(set.getParaVal(0, VandrelGlo_c::pPadDisplayState), 0);
    e.closeSampleBrowsers();
    EXPECT_EQ(set.getParaVal(0, VandrelGlo_c::pSampleBrowser), 1);
}

} // namespace
