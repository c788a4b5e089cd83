// Page sections, exchange frames and dependency rows: which child a row
// shows for a value, the changes a pass reports, parents not on screen,
// the row and frame limits, what a switch redraws, and taking the tree
// apart at close.
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/SynthEditorTestSupport.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

// Rows are given as controlling index, parent and children.
void defineRow(SynthEditor_c& editor, int index, int parent, std::initializer_list<int> children) {
    int values[DepMod_c::Count];
    std::fill(std::begin(values), std::end(values), -1);
    values[0] = index;
    values[1] = parent;
    int k = 2;
    for (int c : children)
        values[k++] = c;
    editor.defineDepMod(values);
}

class EditorFrames : public testing::Test {
protected:
    static constexpr int Parent = 10;
    static constexpr int First = 12;
    static constexpr int Second = 13;
    static constexpr int Third = 14;

    void SetUp() override {
        pictures.setSize(20, 100, 60);
        pictures.setSize(21, 40, 30);
        editor = new TestEditor(&engine);
        driver.attach(editor);
        ASSERT_TRUE(editor->open(nullptr));
        CBitmap* parentPicture = editor->loadBitmap(20);
        CBitmap* childPicture = editor->loadBitmap(21);
        editor->createExchFrame(Parent, 50, 40, parentPicture, "Parent");
        for (int id : {First, Second, Third})
            editor->createExchFrame(id, 10, 10, childPicture, "Child");
        editor->getMainFrame()->addView(editor->getExchFrame(Parent));
        defineRow(*editor, EntryPage, Parent, {First, Second, Third});
    }
    CModulFrameKx* shown() const {
        CModulFrameKx* parent = editor->getExchFrame(Parent);
        return parent->getNbViews() == 1 ? static_cast<CModulFrameKx*>(parent->getView(0)) : nullptr;
    }

    TestPictures pictures;
    EditorEngine engine;
    GuiTestDriver driver;
    TestEditor* editor = nullptr;
};

TEST_F(EditorFrames, TheValuePicksTheChildClampedToTheList) {
    struct Case {
        int page;
        int id;
    } cases[] = {{0, First}, {1, Second}, {2, Third}, {3, Third}};
    for (const Case& c : cases) {
        engine.setParaVal(EntryPage, c.page);
        editor->updateDepMod(EntryPage);
        EXPECT_EQ(shown(), editor->getExchFrame(c.id)) << c.page;
    }
    // A negative value (a row whose lowest value lies above the value
    // read) shows the first child.
    bool changed = false;
    int ids[] = {First, Second, Third, -1};
    editor->selectMod(editor->getExchFrame(Parent), ids, -4, changed);
    EXPECT_EQ(shown(), editor->getExchFrame(First));
    EXPECT_TRUE(changed);
}

TEST_F(EditorFrames, SwitchingBackAndForthReportsEachChangeAndARepeatChangesNothing) {
    CModulFrameKx* parent = editor->getExchFrame(Parent);
    int pair[] = {First, Second, -1};
    for (int round = 0; round < 3; ++round) {
        for (int value : {1, 0}) {
            bool changed = false;
            editor->selectMod(parent, pair, value, changed);
            EXPECT_TRUE(changed) << round << " " << value;
            EXPECT_EQ(shown(), editor->getExchFrame(value == 1 ? Second : First));
        }
    }
    // Through the row: a pass that switched runs the static hook; the same
    // value again changes nothing.
    engine.setParaVal(EntryPage, 1);
    editor->staticCalls = 0;
    editor->updateDepMod(-1);
    EXPECT_EQ(editor->staticCalls, 1);
    editor->updateDepMod(-1);
    EXPECT_EQ(editor->staticCalls, 1);
    EXPECT_EQ(shown(), editor->getExchFrame(Second));
    // An index no row is controlled by switches nothing.
    engine.setParaVal(EntryPage, 0);
    editor->updateDepMod(3);
    EXPECT_EQ(shown(), editor->getExchFrame(Second));
}

TEST_F(EditorFrames, AParentOffScreenLosesItsChildAndGetsItsNewOneWhenItComesBack) {
    engine.setParaVal(EntryPage, 0);
    editor->updateDepMod(-1);
    CModulFrameKx* parent = editor->getExchFrame(Parent);
    editor->getMainFrame()->removeView(parent, false);
    engine.setParaVal(EntryPage, 2);
    editor->updateDepMod(-1);
    EXPECT_EQ(parent->getNbViews(), 0);
    editor->getMainFrame()->addView(parent);
    editor->updateDepMod(-1);
    EXPECT_EQ(shown(), editor->getExchFrame(Third));
}

TEST_F(EditorFrames, RowsStopAt256AndAnExistingSectionStays) {
    for (int r = editor->getDepModCount(); r < SynthEditor_c::MaxDepModRows + 5; ++r)
        defineRow(*editor, EntryPage, Parent, {First});
    EXPECT_EQ(editor->getDepModCount(), SynthEditor_c::MaxDepModRows);
    CModulFrameKx* before = editor->getExchFrame(First);
    editor->createExchFrame(First, 0, 0, editor->loadBitmap(20), "Again");
    EXPECT_EQ(editor->getExchFrame(First), before);
    // Ids outside 1..767, negative places and missing or empty pictures
    // make no section.
    pictures.missing.insert(30);
    editor->createExchFrame(0, 0, 0, editor->loadBitmap(20), "Zero");
    editor->createExchFrame(768, 0, 0, editor->loadBitmap(20), "Beyond");
    editor->createExchFrame(40, -1, 0, editor->loadBitmap(20), "Left");
    editor->createExchFrame(41, 0, 0, editor->loadBitmap(30), "Empty");
    editor->createExchFrame(42, 0, 0, nullptr, "None");
    for (int id : {0, 768, 40, 41, 42})
        EXPECT_EQ(editor->getExchFrame(id), nullptr) << id;
}

TEST_F(EditorFrames, TheFruityHostEndsEveryDependencyUpdateWithAFullRefresh) {
    engine.setHostForTest(Synth::HostFruity);
    editor->updateDepMod(3);
    EXPECT_TRUE(editor->isFullRefreshPending());
}

TEST_F(EditorFrames, ASwitchRedrawsOnlyInsideItsParent) {
    engine.setParaVal(EntryPage, 0);
    editor->updateDepMod(-1);
    driver.idle();
    driver.clearDraws();
    driver.idle();
    EXPECT_TRUE(driver.lastPass().empty());  // nothing changed, nothing drawn
    engine.setParaVal(EntryPage, 1);
    editor->markLocked(EntryPage, false);
    driver.idle();
    const CRect parentArea(50, 40, 150, 100);
    ASSERT_FALSE(driver.lastPass().empty());
    for (const CRect& r : driver.lastPass())
        EXPECT_TRUE(intersection(r, parentArea) == r) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

TEST_F(EditorFrames, RemoveFramesDetachesEveryNestedSectionAndCloseForgetsEachOnce) {
    // A nested tree: main > 10 > 12 > 13, and 14 inside 13.
    editor->getExchFrame(Parent)->addView(editor->getExchFrame(First));
    editor->getExchFrame(First)->addView(editor->getExchFrame(Second));
    editor->getExchFrame(Second)->addView(editor->getExchFrame(Third));
    auto* knob = new SliderControl(CRect(0, 0, 10, 10), editor, 2);
    editor->createKnobControl(knob, 2, editor->getExchFrame(Third));
    editor->RemoveFrames(SynthEditor_c::FrameCount);
    for (int id : {Parent, First, Second, Third})
        EXPECT_EQ(editor->getExchFrame(id)->getParentView(), nullptr) << id;
    EXPECT_EQ(knob->getParentView(), editor->getExchFrame(Third));

    // Nested again, and closed without RemoveFrames first: each section
    // is forgotten once (a debug build stops at a forget too many).
    editor->getMainFrame()->addView(editor->getExchFrame(Parent));
    editor->getExchFrame(Parent)->addView(editor->getExchFrame(First));
    editor->getExchFrame(First)->addView(editor->getExchFrame(Second));
    editor->close();
    EXPECT_EQ(editor->getFrame(), nullptr);
    for (int id = 0; id < SynthEditor_c::FrameCount; ++id)
        ASSERT_EQ(editor->frames()[id], nullptr) << id;
    for (int i = 0; i < TestEditor::Edits; ++i)
        ASSERT_EQ(editor->getEditRecord(i).control, nullptr) << i;
    for (int i = 0; i < SynthEditor_c::MaxEditCount; ++i)
        ASSERT_EQ(editor->paraIndices()[i], uint32_t(i)) << i;
    EXPECT_EQ(editor->getDepModCount(), 0);
    EXPECT_TRUE(editor->isFirstOpen());
    EXPECT_FALSE(editor->isWindowOpen());
}

} // namespace
} // namespace editortest
