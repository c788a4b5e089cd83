// Trigger pads, drop pads and the pad arranger: the velocity across a pad
// (and pads too narrow to divide by their width), the lit look, a list row
// dropped on a drop pad, the arranger's cell numbering, swaps and clicks,
// its switched-off mode and the presses outside its grid.
#include "editor/CPadArranger.h"
#include "editor/CTriggerPad.h"
#include "editor/tests/PadTestEngine.h"
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;

// The rig with the arranger and the texts an idle draws.
struct ArrangerRig : PadRig {
    // An arranger over all 48 note entries, at the top-left corner.
    CPadArranger* arranger(int w, int h, int tag = PadNote0) {
        // The arranger takes its mode from PadMode and lays out PadCells cells.
        // createGeneralKxMult registers it over PadCells entries from tag on, so with PadNote0
        // cell n edits entry PadNote0 + n, as the swap test's changed list shows.
        auto* a = new CPadArranger(CRect(0, 0, w, h), editor, tag, PadMode, picture(w, h), engine.get(), PadCells,
                                   CColor{255, 255, 255});
        editor->createGeneralKxMult(a, tag, PadCells, main);
        return a;
    }
    // The texts an idle drew for a view, with their rectangles.
    std::vector<std::pair<std::string, CRect>> textsOf(CView* view) {
        // Clearing first leaves only this pass's records. setDirty makes the view draw even when
        // nothing changed since the last idle.
        driver.clearDraws();
        view->setDirty(true);
        driver.idle();
        std::vector<std::pair<std::string, CRect>> out;
        // Texts come back in draw order, which the tests index by cell number; for example,
        // texts[17] sits in cell 17's rectangle.
        for (const auto* r : driver.draws().recordsOf(view))
            if (r->op.kind == CDrawContext::DrawOp::Kind::Text)
                out.emplace_back(r->text, r->op.area);
        return out;
    }
};

// The cases fit velocity = x * 127 / (width - 2), kept within 1..127, with the divisor never below
// one pixel: width 102 and x 101 give 128, kept at 127, while x 0 gives 0, raised to 1.
TEST(TriggerPad, ThePressPlacePicksTheVelocityAndTheReleaseEndsTheNote) {
    struct Case {
        int width;
        int x;  // from the pad's left edge
        int velocity;
    } cases[] = {
        {102, 0, 1},     // the left edge
        {102, 101, 127}, // the right edge
        {102, 50, 63},   // the middle: 50 x 127 / 100
        {102, 100, 127},
        {102, 1, 1},     // 127 / 100 rounds down to 1
        {2, 0, 1},       // 2 pixels or less: the divisor is one pixel
        {2, 1, 127},
        {1, 0, 1},
    };
    for (const Case& c : cases) {
        PadRig rig;
        // The picture is null, so only the note matters. A press at y 25 falls inside the 16-pixel
        // pad that starts at y 20.
        auto* pad = new CTriggerPad(CRect::at(CPoint(10, 20), c.width, 16), rig.editor, PadLampEntry, nullptr,
                                    rig.engine.get());
        rig.editor->createGeneralKx(pad, PadLampEntry, rig.main);
        EXPECT_EQ(rig.driver.press(CPoint(10 + c.x, 25)), kMouseEventHandled);
        // The move in between adds nothing to played. Only the press's note-on and the release's
        // note-off, with velocity 0, are counted.
        EXPECT_EQ(rig.driver.move(CPoint(10 + c.x, 26)), kMouseEventHandled);
        EXPECT_EQ(rig.driver.release(CPoint(10 + c.x, 26)), kMouseEventHandled);
        ASSERT_EQ(rig.engine->played.size(), 2u) << c.width << " " << c.x;
        EXPECT_EQ(rig.engine->played[0].entry, PadLampEntry);
        EXPECT_EQ(rig.engine->played[0].key, CTriggerPad::SentKey);
        EXPECT_EQ(rig.engine->played[0].velocity, c.velocity) << c.width << " " << c.x;
        EXPECT_EQ(rig.engine->played[1].velocity, 0);
    }
}

// With a null engine the pad still handles both mouse events, but it sends no note and reports no
// value to its listener.
TEST(TriggerPad, WithoutAnEngineItTakesTheClickAndPlaysNothing) {
    GestureEditor editor;
    editor.open(nullptr);
    GuiTestDriver driver;
    driver.attach(&editor);
    RecordingListener listener;
    // The pad is added straight to the frame rather than registered through the editor, since
    // there is no engine to register it with.
    auto* pad = new CTriggerPad(CRect(10, 10, 60, 30), &listener, 4875, nullptr, nullptr);
    editor.getFrame()->addView(pad);
    EXPECT_EQ(driver.press(CPoint(20, 20)), kMouseEventHandled);
    EXPECT_EQ(driver.release(CPoint(20, 20)), kMouseEventHandled);
    EXPECT_TRUE(listener.reports.empty());
    editor.close();
}

TEST(TriggerPad, ALitPadDrawsTheLowerHalfOfItsPicture) {
    PadRig rig;
    auto* pad = new CTriggerPad(CRect::at(CPoint(10, 20), 40, 16), rig.editor, PadLampEntry, rig.picture(40, 32),
                                rig.engine.get());
    rig.editor->createGeneralKx(pad, PadLampEntry, rig.main);
    // The picture is 32 high over a 16-high pad, so lit means source y 16. A value of 0.00005
    // still counts as unlit.
    for (const auto& [value, source] : {std::pair{1.0f, 16}, std::pair{0.0f, 0}, std::pair{0.00005f, 0}}) {
        pad->setValue(PadLampEntry, value);
        pad->setDirty(true);
        rig.driver.clearDraws();
        rig.driver.idle();
        CPoint drawn(-1, -1);
        for (const auto* r : rig.driver.draws().recordsOf(pad))
            if (r->op.kind == CDrawContext::DrawOp::Kind::Bitmap)
                drawn = r->op.source;
        // drawn stays (-1, -1) if no bitmap was drawn, so a pad that draws nothing fails here.
        EXPECT_EQ(drawn, CPoint(0, source)) << value;
        EXPECT_EQ(pad->isLit(), source > 0);
    }
}

// Tags 4875 to 4922 name pads 0 to 47, so 4880 asks for pad 5. Tags outside that range make no
// call, and moving over the pad makes none either.
TEST(TriggerDropPad, ARowDroppedOnPadFiveAsksTheEditorToLoadPadFive) {
    PadEngine engine;
    enginetest::RecordingEditor recording;
    engine.setSynthEditor(&recording);
    RecordingListener listener;
    const CRect place(6, 90, 44, 106);
    struct Case {
        int tag;
        std::vector<std::string> calls;
    } cases[] = {
        {4880, {"dropLoadPad 5"}},
        {4875, {"dropLoadPad 0"}},
        {4922, {"dropLoadPad 47"}},
        {4489, {}},  // the edited instrument's pad is no drop target of a pad
        {4923, {}},
    };
    for (const Case& c : cases) {
        recording.calls.clear();
        // The pad lives on the stack and is used only through its DropListener side, with no
        // frame.
        CTriggerDropPad pad(place, &listener, c.tag, nullptr, &engine);
        DropListener& target = pad;
        DropListener::DragDropData at{20, 95};
        target.dragMoveListen(at);
        EXPECT_TRUE(recording.calls.empty());
        target.dragDropListen(at);
        EXPECT_EQ(recording.calls, c.calls) << c.tag;
        EXPECT_EQ(target.getObjectRect(), place);
        EXPECT_TRUE(engine.played.empty());
    }
    // This clears the engine's pointer before recording, which was declared after the engine, is
    // destroyed.
    engine.setSynthEditor(nullptr);
}

// A 240 x 80 arranger has 20-pixel cells in three banks of four by four. cell = bank * 16 + row *
// 4 + column, so (100, 25) is bank 1, row 1, column 1, which is cell 21.
TEST(PadArranger, CellsCountFourToARowInBanksOfSixteen) {
    ArrangerRig rig;
    CPadArranger* a = rig.arranger(240, 80);
    EXPECT_EQ(a->getCellSize(), 20);
    struct Case {
        int x, y, cell;
    } cases[] = {
        {0, 0, 0},     {19, 19, 0},   {20, 0, 1},    {79, 0, 3},    {0, 20, 4},   {79, 79, 15},
        {80, 0, 16},   {99, 5, 16},   {100, 5, 17},  {119, 5, 17},  {120, 5, 18}, {100, 25, 21},
        {160, 0, 32},  {239, 79, 47}, {240, 0, -1},  {0, 80, -1},   {-1, 0, -1},
    };
    // x 240, y 80 and negative coordinates fall outside the grid and give -1.
    for (const Case& c : cases)
        EXPECT_EQ(a->cellAt(CPoint(c.x, c.y)), c.cell) << c.x << "," << c.y;
    // Pad 17's cell: bank 1, row 0, column 1.
    EXPECT_EQ(a->cellRect(17), CRect(100, 0, 120, 20));
    EXPECT_EQ(a->cellRect(47), CRect(220, 60, 240, 80));
}

// Notes start at 36 + cell, so cell 17 reads 53. A press on cell 0 and a release at x 45, which is
// cell 2, swap the two entries and play nothing.
TEST(PadArranger, DraggingTheCellShowing36OntoTheOneShowing38SwapsTheirNotes) {
    ArrangerRig rig;
    CPadArranger* a = rig.arranger(240, 80);
    rig.driver.idle();
    ASSERT_EQ(a->noteOf(0), 36);
    ASSERT_EQ(a->noteOf(2), 38);
    rig.engine->changed.clear();
    EXPECT_EQ(rig.driver.press(CPoint(5, 5)), kMouseEventHandled);
    EXPECT_EQ(rig.driver.move(CPoint(45, 5)), kMouseEventHandled);
    EXPECT_EQ(rig.driver.release(CPoint(45, 5)), kMouseEventHandled);
    EXPECT_EQ(rig.engine->changed, (std::vector<int>{PadNote0 + 0, PadNote0 + 2}));
    EXPECT_EQ(rig.engine->note(0), 38);
    EXPECT_EQ(rig.engine->note(2), 36);
    EXPECT_TRUE(rig.engine->played.empty());
    // The shown notes are checked after an idle pass, once the engine's new values have reached
    // the arranger.
    rig.driver.idle();
    EXPECT_EQ(a->noteOf(0), 38);
    EXPECT_EQ(a->noteOf(2), 36);
    const auto texts = rig.textsOf(a);
    ASSERT_EQ(texts.size(), size_t(PadCells));
    EXPECT_EQ(texts[0], std::make_pair(std::string("38"), CRect(0, 0, 20, 20)));
    EXPECT_EQ(texts[2], std::make_pair(std::string("36"), CRect(40, 0, 60, 20)));
    EXPECT_EQ(texts[17], std::make_pair(std::string("53"), CRect(100, 0, 120, 20)));
    EXPECT_EQ(a->getPressedCell(), 0);
    EXPECT_EQ(a->getReleasedCell(), 2);
}

// The press and the release both fall in cell 21, so this counts as a click rather than a swap.
// The note-off follows the note-on by at least ClickMs.
TEST(PadArranger, AReleaseOnTheCellWhereThePressBeganPlaysItsPadFor20Ms) {
    ArrangerRig rig;
    CPadArranger* a = rig.arranger(240, 80);
    rig.driver.idle();
    rig.driver.press(CPoint(105, 25));  // cell 21
    rig.driver.release(CPoint(110, 30));
    ASSERT_EQ(rig.engine->played.size(), 2u);
    const auto& on = rig.engine->played[0];
    const auto& off = rig.engine->played[1];
    EXPECT_EQ(on.entry, PadNote0 + 21);
    EXPECT_EQ(on.key, 36 + 21);
    EXPECT_EQ(on.velocity, CPadArranger::ClickVelocity);
    EXPECT_EQ(off.entry, PadNote0 + 21);
    EXPECT_EQ(off.velocity, 0);
    EXPECT_GE(off.at - on.at, std::chrono::milliseconds(CPadArranger::ClickMs));
    EXPECT_TRUE(rig.engine->changed.empty());
    // Cells outside the pads play nothing.
    rig.engine->played.clear();
    // Only cells 0 to PadCells - 1 play. Cell 47 plays its on and off pair.
    a->doTrigger(PadCells);
    a->doTrigger(-1);
    EXPECT_TRUE(rig.engine->played.empty());
    a->doTrigger(PadCells - 1);
    EXPECT_EQ(rig.engine->played.size(), 2u);
}

// With mode -1 every cell reads "--" and the press is refused, so the release that follows neither
// swaps nor plays. Setting mode 0 brings the numbers back.
TEST(PadArranger, WithTheModeNegativeEveryCellReadsDashesAndPressesAreRefused) {
    ArrangerRig rig;
    CPadArranger* a = rig.arranger(240, 80);
    rig.engine->setParaVal(PadMode, -1);
    const auto texts = rig.textsOf(a);
    ASSERT_EQ(texts.size(), size_t(PadCells));
    for (const auto& t : texts)
        EXPECT_EQ(t.first, "--");
    EXPECT_EQ(rig.driver.press(CPoint(5, 5)), kMouseEventNotHandled);
    rig.driver.release(CPoint(45, 5));
    EXPECT_TRUE(rig.engine->played.empty());
    EXPECT_EQ(rig.engine->note(0), 36);
    rig.engine->setParaVal(PadMode, 0);
    EXPECT_EQ(rig.textsOf(a)[0].first, "36");
}

// At width 480 the cells are 40 pixels wide. The name entries' texts are drawn as they stand.
TEST(PadArranger, CellsOfAnEntryWhoseTextIsNoNumberShowTheirOwnTexts) {
    ArrangerRig rig;
    // Cells of 40 pixels: wide enough for "Pad 47" in the small font.
    CPadArranger* a = rig.arranger(480, 80, PadName0);
    const auto texts = rig.textsOf(a);
    ASSERT_EQ(texts.size(), size_t(PadCells));
    EXPECT_EQ(texts[0].first, "Pad 0");
    EXPECT_EQ(texts[47].first, "Pad 47");
}

// Presses below the grid of a taller arranger, or on one too narrow for
// cells, change and play nothing; the narrow one draws no cells.
TEST(PadArranger, PressesOutsideTheGridDoNothing) {
    {
        // The extra height adds no rows: cells stay 20 pixels and the grid still ends at y 80, so
        // y 85 lies outside it.
        ArrangerRig rig;
        CPadArranger* a = rig.arranger(240, 120);
        EXPECT_EQ(a->cellAt(CPoint(5, 85)), -1);
        EXPECT_EQ(rig.driver.press(CPoint(5, 85)), kMouseEventNotHandled);
        rig.driver.release(CPoint(5, 85));
        // From a cell to below the grid: no swap.
        rig.driver.press(CPoint(5, 5));
        rig.driver.release(CPoint(5, 100));
        EXPECT_TRUE(rig.engine->played.empty());
        EXPECT_TRUE(rig.engine->changed.empty());
    }
    {
        ArrangerRig rig;
        // Width 11 leaves a cell size of 0, so no press is taken and no cell text is drawn.
        CPadArranger* a = rig.arranger(11, 40);
        EXPECT_EQ(a->getCellSize(), 0);
        EXPECT_EQ(rig.driver.press(CPoint(1, 1)), kMouseEventNotHandled);
        rig.driver.release(CPoint(1, 1));
        EXPECT_TRUE(rig.engine->played.empty());
        EXPECT_TRUE(rig.textsOf(a).empty());
    }
}

} // namespace
} // namespace editortest
