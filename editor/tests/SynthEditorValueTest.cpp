// The editor base's value flow: what a control's change sends to the
// engine (values, texts, menu choices, group updates, touches), how dirty
// marks turn into refreshes at idle (once each, 64 at most, newest first,
// marks of other threads through the queue), the knob mode and keys.
#include "editor/CMenuWithSub.h"
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/SynthEditorTestSupport.h"
#include "platform/gui/CTextEdit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace editortest {
namespace {

// Reports the values a test gives its records, as a gesture would.
class RawControl : public CControlKx {
public:
    RawControl(CControlListenerKx* l, int tag, int count) : CControlKx(CRect(0, 0, 10, 10), l, tag, count) {}
    void report(const std::vector<float>& values) {
        for (size_t k = 0; k < values.size(); ++k)
            records[k].userValue = values[k];
        valueChanged();
    }
    void setFlags(bool isGroup, bool isReset) {
        group = isGroup;
        reset = isReset;
    }
    void setSteps(bool up, bool down) {
        stepUp = up;
        stepDown = down;
    }
};

class EditorValues : public testing::Test {
protected:
    void SetUp() override {
        editor = new TestEditor(&engine);
        driver.attach(editor);
        ASSERT_TRUE(editor->open(nullptr));
        main = editor->getMainFrame();
    }
    // Engine and pictures outlive the editor (the engine deletes it).
    TestPictures pictures;
    EditorEngine engine;
    GuiTestDriver driver;
    TestEditor* editor = nullptr;
    CModulFrameKx* main = nullptr;
};

TEST_F(EditorValues, ValuesAreClampedAndEveryChangedRecordIsSentInRecordOrder) {
    struct Case {
        std::vector<float> reported;
        std::vector<float> sent;
    } cases[] = {
        {{1.3f}, {1.0f}},
        {{-0.2f}, {0.0f}},
        {{0.25f, 0.75f}, {0.25f, 0.75f}},
    };
    for (const Case& c : cases) {
        auto* control = new RawControl(editor, 2, int(c.reported.size()));
        editor->createGeneralKxMult(control, 2, int(c.reported.size()), main);
        engine.sent.clear();
        engine.calls.clear();
        control->report(c.reported);
        EXPECT_EQ(engine.sent, c.sent);
        std::vector<std::string> expected;
        for (size_t k = 0; k < c.sent.size(); ++k)
            expected.push_back("set " + std::to_string(2 + k));
        EXPECT_EQ(engine.calls, expected);
        EXPECT_FLOAT_EQ(engine.value(2), c.sent[0]);
        main->removeView(control, true);
    }
}

TEST_F(EditorValues, GroupGesturesSendTheChangeThenTheDifferenceOrNoPayloadForAReset) {
    auto* knob = new SliderControl(CRect(0, 0, 100, 20), editor, 3);
    editor->createKnobControl(knob, 3, main);
    EXPECT_EQ(editor->getEditRecord(3).kind, SynthEditor_c::KindKnob);
    // A right-button drag: every move sends the value, then the group
    // update with the difference of that move.
    driver.press(CPoint(50, 10), kRButton);
    engine.calls.clear();
    engine.updates.clear();
    const float before = engine.value(3);
    driver.move(CPoint(80, 10), kRButton);
    const float after = engine.value(3);
    driver.move(CPoint(20, 10), kRButton);
    driver.release(CPoint(20, 10), kRButton);
    ASSERT_GE(engine.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(engine.calls.begin(), engine.calls.begin() + 4),
              (std::vector<std::string>{"set 3", "group 3", "set 3", "group 3"}));
    ASSERT_GE(engine.updates.size(), 2u);
    EXPECT_TRUE(engine.updates[0].payload);
    EXPECT_NEAR(engine.updates[0].delta, after - before, 1e-6f);
    EXPECT_NEAR(engine.updates[1].delta, engine.value(3) - after, 1e-6f);
    // A reset under a right-button gesture: the group update carries none.
    auto* raw = new RawControl(editor, 4, 1);
    editor->createGeneralKx(raw, 4, main);
    engine.updates.clear();
    raw->setFlags(true, true);
    raw->report({0.9f});
    ASSERT_EQ(engine.updates.size(), 1u);
    EXPECT_FALSE(engine.updates[0].payload);
    EXPECT_EQ(engine.updates[0].entry, 4);
    // A left-button gesture makes no group update.
    engine.updates.clear();
    raw->setFlags(false, false);
    raw->report({0.1f});
    EXPECT_TRUE(engine.updates.empty());
}

TEST_F(EditorValues, StepsTextsMenusAndTouchesReachTheEngine) {
    // Steps move by one of the parameter's own steps.
    auto* raw = new RawControl(editor, 5, 1);
    editor->createGeneralKx(raw, 5, main);
    const float start = engine.value(5);
    raw->setSteps(true, false);
    raw->report({0.0f});
    EXPECT_NEAR(engine.value(5), start + 0.01f, 1e-4f);
    raw->setSteps(false, true);
    raw->report({0.0f});
    EXPECT_NEAR(engine.value(5), start, 1e-4f);

    // Text fields: the string parameter, or the custom parser.
    auto* field = new CTextEdit(CRect(0, 30, 100, 46), editor, EntryText);
    editor->createKitControl(field, EntryText, SynthEditor_c::KindText, main);
    field->setText("snare top");
    editor->valueChanged(field);
    Kel::String_c shown;
    engine.getParaDispStr(EntryText, shown);
    EXPECT_EQ(shown, "snare top");
    auto* custom = new CTextEdit(CRect(0, 50, 100, 66), editor, 20);
    editor->createKitControl(custom, 20, SynthEditor_c::KindCustomText, main);
    custom->setText("128.5");
    editor->valueChanged(custom);
    ASSERT_EQ(editor->customTexts.size(), 1u);
    EXPECT_EQ(editor->customTexts[0], (std::pair<int, std::string>{20, "128.5"}));

    // A menu choice: its value, and with the right button a group update
    // without payload.
    auto* menu = new CMenuWithSub(CRect(0, 70, 100, 86), editor, EntryMenu, &engine, CColor(255, 255, 255), true,
                                  nullptr, nullptr, 0, false, kLeftText);
    editor->createKitControl(menu, EntryMenu, SynthEditor_c::KindMenu, main);
    engine.calls.clear();
    driver.press(CPoint(10, 75), kRButton);
    driver.answerPopup({2});
    driver.idle();
    EXPECT_EQ(engine.getParaVal(EntryMenu), 2);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"set 10", "group 10"}));

    // Touches name the parameter and the button.
    engine.touches.clear();
    driver.press(CPoint(10, 75), kLButton);
    driver.dismissPopup();
    driver.idle();
    ASSERT_FALSE(engine.touches.empty());
    EXPECT_EQ(engine.touches.back(), (std::pair<int, int>{EntryMenu, 0}));
}

// A refresh gives a text field the whole text, however long and whatever
// its bytes (an edit writes back what the field holds), and sets menus.
TEST_F(EditorValues, RefreshGivesTextFieldsTheirWholeTextAndSetsMenus) {
    auto* field = new CTextEdit(CRect(0, 30, 100, 46), editor, EntryText);
    editor->createKitControl(field, EntryText, SynthEditor_c::KindText, main);
    const std::string head(317, 'x');
    for (const std::string& text : {std::string(400, 'x'), head + "\xC3\xA9" + "tail", head + "\xE2\x82\xAC" + "tail",
                                    head + "\xF0\x9D\x84\x9E" + "tail", head + "\xE9\xE9", std::string(5000, 'y')}) {
        engine.setParaString(EntryText, Kel::String_c(text));
        editor->updateEdit(EntryText, false);
        EXPECT_EQ(std::string(field->getText()), text) << text.substr(317, 12);
    }

    auto* menu = new CMenuWithSub(CRect(0, 70, 100, 86), editor, EntryMenu, &engine, CColor(255, 255, 255), true,
                                  nullptr, nullptr, 0, false, kLeftText);
    editor->createKitControl(menu, EntryMenu, SynthEditor_c::KindMenu, main);
    engine.setParaVal(EntryMenu, 1);
    editor->updateEdit(EntryMenu, false);
    EXPECT_EQ(menu->getCurrentItem(), 1);
}

TEST_F(EditorValues, MarksRefreshOnceEachAtIdleAndMoreThan64BecomeOneFullRefresh) {
    // The same index twice: once.
    editor->markLocked(7, false);
    editor->markLocked(7, false);
    editor->refreshed.clear();
    editor->idle();
    EXPECT_EQ(editor->refreshed, (std::vector<int>{7}));

    // 65 different indices: everything once.
    for (int i = 0; i < 65; ++i)
        editor->markLocked(i, false);
    editor->refreshed.clear();
    editor->idle();
    EXPECT_EQ(int(editor->refreshed.size()), TestEditor::Edits);
    std::vector<int> sorted = editor->refreshed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // A steady state with nothing marked refreshes nothing.
    editor->refreshed.clear();
    editor->idle();
    EXPECT_TRUE(editor->refreshed.empty());
}

TEST_F(EditorValues, NowRefreshesAtOnceOnlyUnderTheLockAndMarksOfOtherThreadsWaitForIdle) {
    editor->refreshed.clear();
    editor->markLocked(3, true);
    EXPECT_EQ(editor->refreshed, (std::vector<int>{3}));
    editor->idle();
    EXPECT_EQ(editor->refreshed, (std::vector<int>{3, 3}));

    // Without the lock (as the audio thread marks): queued, not refreshed.
    editor->refreshed.clear();
    editor->setDirty(4, true);
    editor->setDirty(5, false);
    EXPECT_TRUE(editor->refreshed.empty());
    EXPECT_EQ(editor->getDirtyCount(), 0);
    editor->idle();
    std::vector<int> got = editor->refreshed;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{4, 5}));

    // A full queue turns into a full refresh, nothing lost.
    for (int i = 0; i < SynthEditor_c::MarkQueueSize + 10; ++i)
        editor->setDirty(i % TestEditor::Edits, false);
    EXPECT_TRUE(editor->isFullRefreshPending());
    editor->refreshed.clear();
    editor->idle();
    EXPECT_EQ(int(editor->refreshed.size()), TestEditor::Edits);

    // Closed, or below 0, or beyond the edit count: nothing is marked.
    editor->refreshed.clear();
    editor->markLocked(-1, true);
    editor->markLocked(TestEditor::Edits, true);
    editor->idle();
    EXPECT_TRUE(editor->refreshed.empty());
}

TEST_F(EditorValues, MarksMadeDuringAPassAreTakenInItNewestFirstAndAFullRequestEndsWithIt) {
    editor->onRefresh = [&](int index) {
        if (index == 1) {
            editor->markLocked(10, false);
            editor->markLocked(11, false);
            editor->setDirty();  // as a section switch asks
        }
    };
    editor->markLocked(1, false);
    editor->refreshed.clear();
    editor->idle();
    EXPECT_EQ(editor->refreshed, (std::vector<int>{1, 11, 10}));
    EXPECT_FALSE(editor->isFullRefreshPending());
    editor->onRefresh = nullptr;
    editor->refreshed.clear();
    editor->idle();
    EXPECT_TRUE(editor->refreshed.empty());
}

TEST_F(EditorValues, UnchangedValuesDrawNothing) {
    auto* knob = new SliderControl(CRect(0, 0, 100, 20), editor, 3);
    editor->createKnobControl(knob, 3, main);
    driver.idle();
    const int drawn = knob->draws;
    editor->markLocked(3, false);
    driver.clearDraws();
    driver.idle();
    EXPECT_EQ(knob->draws, drawn);
    EXPECT_TRUE(driver.viewsDrawn().empty());
    engine.setParameter(3, 0.9f);
    editor->markLocked(3, false);
    driver.idle();
    EXPECT_EQ(knob->draws, drawn + 1);
}

TEST_F(EditorValues, HostKnobModeSetsTheParameterAndTheDraggingOfUnlockedControls) {
    auto* a = new SliderControl(CRect(0, 0, 100, 20), editor, 1);
    auto* locked = new SliderControl(CRect(0, 30, 100, 50), editor, 2);
    editor->createKnobControl(a, 1, main);
    editor->createKnobControl(locked, 2, main);
    locked->lockCirLinMode(true);
    struct Case {
        int mode;
        int parameter;
        bool circular;
    } cases[] = {{2, 1, false}, {0, 0, true}, {1, 0, true}, {2, 1, false}};
    editor->setKnobModeIndexForTest(EntryKnobMode);
    for (const Case& c : cases) {
        EXPECT_TRUE(editor->setKnobMode(c.mode));
        EXPECT_EQ(engine.getParaVal(EntryKnobMode), c.parameter) << c.mode;
        EXPECT_EQ(a->isCircular(), c.circular) << c.mode;
        EXPECT_TRUE(locked->isCircular()) << c.mode;
    }
}

TEST_F(EditorValues, KeysGoToTheEngineFirstAsCommands5And6) {
    VstKeyCode key{'a', 3, 2};
    engine.takeKeys = true;
    EXPECT_TRUE(editor->onKeyDown(key));
    EXPECT_TRUE(editor->onKeyUp(key));
    ASSERT_EQ(engine.commands.size(), 2u);
    EXPECT_EQ(engine.commands[0].command, 5);
    EXPECT_EQ(engine.commands[1].command, 6);
    EXPECT_EQ(engine.commands[0].instrument, 'a');
    EXPECT_EQ(engine.commands[0].value, 3 + 256 * 2);
    // Not taken by the engine: the kit's handling (no focus view: not taken).
    engine.takeKeys = false;
    EXPECT_FALSE(editor->onKeyDown(key));
}

// While a text is edited the keys a host hands in (effEditKeyDown) are the
// edit's: the arrows the engine takes for stepping program files move its
// caret, typed characters go into it, Escape ends it. After the edit the
// engine has the keys first again.
TEST_F(EditorValues, KeysOfATextBeingEditedGoToTheEditBeforeTheEngine) {
    auto* field = new CTextEdit(CRect(0, 0, 100, 20), nullptr, 3, "Kick");
    main->addView(field);
    CFrame* frame = editor->getFrame();
    ASSERT_NE(frame, nullptr);
    frame->setFocusView(field);
    ASSERT_TRUE(field->isEditing());
    engine.takeKeys = true;
    VstKeyCode left{0, VKEY_LEFT, 0}, right{0, VKEY_RIGHT, 0}, x{'x', 0, 0}, escape{0, VKEY_ESCAPE, 0};
    for (VstKeyCode* key : {&right, &left, &left, &right, &x}) {
        EXPECT_TRUE(editor->onKeyDown(*key));
        EXPECT_TRUE(editor->onKeyUp(*key));
    }
    EXPECT_EQ(field->getEditText(), "Kicxk") << "the arrows put the caret before the last k";
    EXPECT_TRUE(engine.commands.empty()) << "no key of the edit reached the engine";
    EXPECT_TRUE(editor->onKeyDown(escape));
    EXPECT_FALSE(field->isEditing());
    EXPECT_STREQ(field->getText(), "Kick");
    EXPECT_TRUE(engine.commands.empty());
    EXPECT_TRUE(editor->onKeyDown(right));
    ASSERT_EQ(engine.commands.size(), 1u) << "after the edit the engine has the keys first";
    EXPECT_EQ(engine.commands[0].command, 5);
    EXPECT_EQ(engine.commands[0].value, VKEY_RIGHT);
}

TEST_F(EditorValues, FontColourReachesEveryControlAndSurvivesAClose) {
    auto* a = new SliderControl(CRect(0, 0, 100, 20), editor, 1);
    editor->createKnobControl(a, 1, main);
    editor->setFontColorRGB(10, 20, 30, 255);
    EXPECT_EQ(a->getDrawColor(), CColor(10, 20, 30, 255));
    editor->close();
    ASSERT_TRUE(editor->open(nullptr));
    auto* b = new SliderControl(CRect(0, 0, 100, 20), editor, 1);
    editor->createKnobControl(b, 1, editor->getMainFrame());
    editor->setFontColor(0);
    EXPECT_EQ(b->getDrawColor(), CColor(10, 20, 30, 255));
}

TEST_F(EditorValues, TracedPointerReachesTheEngine) {
    auto* a = new SliderControl(CRect(0, 0, 100, 20), editor, 1);
    editor->createKnobControl(a, 1, main);
    CPoint where(12, 7);
    editor->tracedMouseOver(a, where);
    ASSERT_EQ(engine.traced.size(), 1u);
    EXPECT_EQ(engine.traced[0], where);
}

} // namespace
} // namespace editortest
