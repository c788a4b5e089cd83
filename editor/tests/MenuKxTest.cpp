// The menus of enumerated parameters: filling from the enumeration text,
// "$" groups as sub-menus, the values they report and select, check marks,
// the wheel, and enumerations longer than the menu's tables or than their
// own text.
#include "editor/CMenuWithSub.h"
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/MenuTestEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace editortest {
namespace {

// Every menu sits at kMenuRect; kOnMenu lies inside it, so presses and wheel turns land on the
// menu; kGreen is the font colour given at construction and expected on the sub-menus.
const CRect kMenuRect(20, 30, 120, 46);
const CPoint kOnMenu(40, 35);
const CColor kGreen(0, 200, 0);

// The names padded to the width, one after the other, in a block of
// exactly their length and the terminating zero (so a read past the text
// is an overrun AddressSanitizer sees).
std::unique_ptr<char[]> enumText(const std::vector<std::string>& names, int width) {
    // Each name is padded with spaces to width, e.g. {"Off", "Snare"} at width 5 gives "Off
    // Snare"; no name may be longer than width, or size_t(width) - n.size() wraps around.
    std::string text;
    for (const std::string& n : names)
        text += n + std::string(size_t(width) - n.size(), ' ');
    auto block = std::make_unique<char[]>(text.size() + 1);
    // The copy includes the terminating zero, filling the block exactly.
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    return block;
}

std::vector<std::string> titles(const COptionMenu& m) {
    std::vector<std::string> t;
    for (long i = 0; i < m.getNbEntries(); ++i)
        t.push_back(m.getEntry(i));
    return t;
}

// Positions of every checked entry of the menu and its sub-menus, as
// "menu/position" with the top menu as "top" and sub-menus by their title.
std::vector<std::string> checks(const COptionMenu& m, const std::string& name = "top") {
    std::vector<std::string> found;
    // Recursion names a sub-menu by its entry's title in the parent, so "Kick/1" is the second
    // entry of the sub-menu titled Kick.
    for (long p = 0; p < m.getNbEntries(); ++p) {
        if (m.isCheckEntry(p))
            found.push_back(name + "/" + std::to_string(p));
        if (COptionMenu* sub = m.getSubMenu(p))
            for (const std::string& s : checks(*sub, m.getEntry(p)))
                found.push_back(s);
    }
    return found;
}

// One editor with one menu of one enumeration.
class MenuOnScreen : public testing::Test {
protected:
    void SetUp() override {
        editor.open(nullptr);
        driver.attach(&editor);
    }
    void TearDown() override {
        // The editor closes before the engine goes, since every menu was given the engine pointer.
        editor.close();
        engine.reset();
    }
    void makeEngine(const std::vector<std::string>& names, int width, int def = 0, int low = 0, int high = -1) {
        // Kept in the fixture because the engine holds only a pointer to the names text.
        text = enumText(names, width);
        // A high below low asks for one value per name, e.g. kDrums with low 0 gives 0..3; an
        // explicit range such as 3..3 stays as given.
        if (high < low)
            high = low + int(names.size()) - 1;
        engine = std::make_unique<MenuEngine>(
            std::vector<Enumeration>{{"Choice", low, high, width, text.get(), def}});
    }
    CMenuWithSub* addGrouped(bool strip, bool showText = true) {
        // Tag 0 is the engine's entry 0, the enumeration; strip decides whether grouped entries
        // drop the group prefix, and showText whether the menu draws its choice.
        auto* menu = new CMenuWithSub(kMenuRect, &listener, 0, engine.get(), kGreen, showText, nullptr, nullptr,
                                      COptionMenu::kCheckStyle, strip, kLeftText);
        editor.getFrame()->addView(menu);
        return menu;
    }
    CMenuSimple* addSimple() {
        auto* menu = new CMenuSimple(kMenuRect, &listener, 0, engine.get(), kGreen, true, nullptr, nullptr,
                                     COptionMenu::kCheckStyle, true, kLeftText);
        editor.getFrame()->addView(menu);
        return menu;
    }
    // Shows the menu and picks the entry at the path of positions.
    void choose(std::vector<long> path, long buttons = kLButton) {
        // The press must be handled without wanting move or up events; the path then answers the
        // popup, e.g. {2, 1} is the third top entry, then the second entry of its sub-menu.
        ASSERT_EQ(driver.press(kOnMenu, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        driver.answerPopup(std::move(path));
        driver.idle();
    }
    // The texts the menu drew in the last idle.
    std::vector<std::string> drawnTexts(const CView* menu) {
        // Clearing first keeps only this idle's draws; only text operations of this menu are kept.
        driver.clearDraws();
        driver.idle();
        std::vector<std::string> texts;
        for (const auto* r : driver.draws().recordsOf(menu))
            if (r->op.kind == CDrawContext::DrawOp::Kind::Text)
                texts.push_back(r->text);
        return texts;
    }

    GuiTestDriver driver;
    GestureEditor editor;
    RecordingListener listener;
    std::unique_ptr<char[]> text;
    std::unique_ptr<MenuEngine> engine;
};

const std::vector<std::string> kDrums = {"Off", "Kick$Hard", "Kick$Soft", "Snare"};

TEST_F(MenuOnScreen, DollarGroupsBecomeSubMenusAfterTheSingleChoices) {
    struct Case {
        bool strip;
        std::vector<std::string> sub;
    };
    // Stripped entries keep the part after "$"; whole names show the "$" as a space.
    const Case cases[] = {{true, {"Hard", "Soft"}}, {false, {"Kick Hard", "Kick Soft"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip ? "stripped" : "whole names");
        makeEngine(kDrums, 9);
        CMenuWithSub* menu = addGrouped(c.strip);
        // Single choices come first, in enumeration order, then the group's title "Kick".
        EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Off", "Snare", "Kick"}));
        ASSERT_EQ(menu->getSubMenuCount(), 1);
        const CSubMenuKx* sub = menu->getSubMenu(0);
        // The first sub-menu by count is the one at top position 2.
        EXPECT_EQ(menu->COptionMenu::getSubMenu(2), sub);
        EXPECT_EQ(titles(*sub), c.sub);
        // Kick$Hard is choice 1 of the enumeration.
        EXPECT_EQ(sub->getFirstItem(), 1);
        EXPECT_EQ(sub->getTag(), menu->getTag());
        EXPECT_EQ(sub->getFontColor(), kGreen);
        EXPECT_FALSE(menu->getStyle() & COptionMenu::kCheckStyle);
        // Removed so the next case can add a new menu at the same place.
        editor.getFrame()->removeView(menu);
    }
}

TEST_F(MenuOnScreen, ASubMenuChoiceReportsTheSubMenuWithItsValueAndSelectingItDrawsIt) {
    makeEngine(kDrums, 9);
    CMenuWithSub* menu = addGrouped(true);
    choose({2, 1});  // Kick > Soft
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].control, menu->getSubMenu(0));
    EXPECT_EQ(listener.reports[0].index, 0);
    // The value is choice over high: the sub-menu's first item 1 plus position 1 gives choice 2,
    // and 2 / 3.
    EXPECT_FLOAT_EQ(listener.reports[0].value, (1.0f + 1.0f) / 3.0f);
    EXPECT_FALSE(listener.reports[0].group);
    EXPECT_EQ(listener.touches.size(), 1u);

    // The editor answers with the engine's new value.
    menu->setKxValue(2.0f / 3.0f);
    EXPECT_EQ(menu->getCurrentItem(), 2);
    EXPECT_EQ(menu->getSubMenu(0)->getCurrentIndex(), 1);
    EXPECT_EQ(drawnTexts(menu), (std::vector<std::string>{"Soft"}));
    EXPECT_EQ(checks(*menu), (std::vector<std::string>{"Kick/1"}));

    // A single choice with the right button: the top menu reports, as a group
    // edit.
    choose({1}, kRButton);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[1].control, menu);
    // Snare is choice 3 of 0..3, so 3 / 3; its check sits on top position 1, after Off, not on
    // position 3.
    EXPECT_FLOAT_EQ(listener.reports[1].value, 1.0f);  // Snare, choice 3 of 0..3
    EXPECT_TRUE(listener.reports[1].group);
    EXPECT_TRUE(listener.touches[1].right);
    menu->setKxValue(1.0f);
    EXPECT_EQ(drawnTexts(menu), (std::vector<std::string>{"Snare"}));
    EXPECT_EQ(checks(*menu), (std::vector<std::string>{"top/1"}));
}

TEST_F(MenuOnScreen, APlainListReportsIndexOverCountLessOne) {
    // No name has a "$", so there are no sub-menus and choice i reports i / 4.
    makeEngine({"Sine", "Triangle", "Saw", "Square", "Noise"}, 8);
    CMenuWithSub* grouped = addGrouped(true);
    EXPECT_EQ(grouped->getSubMenuCount(), 0);
    for (long i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        choose({i});
        EXPECT_FLOAT_EQ(listener.reports.back().value, float(i) / 4.0f);
        grouped->setKxValue(float(i) / 4.0f);
        EXPECT_EQ(grouped->getCurrentIndex(), i);
    }
    // The simple menu reports the same.
    editor.getFrame()->removeView(grouped);
    CMenuSimple* simple = addSimple();
    EXPECT_EQ(titles(*simple), (std::vector<std::string>{"Sine", "Triangle", "Saw", "Square", "Noise"}));
    choose({3});
    EXPECT_FLOAT_EQ(listener.reports.back().value, 0.75f);
    simple->setKxValue(0.25f);
    EXPECT_EQ(simple->getCurrentIndex(), 1);
    EXPECT_EQ(checks(*simple), (std::vector<std::string>{"top/1"}));
    // 7.0 maps past choice 4, so the current index stays 1.
    simple->setKxValue(7.0f);  // no such choice: kept
    EXPECT_EQ(simple->getCurrentIndex(), 1);
}

TEST_F(MenuOnScreen, ASingleValueReportsZero) {
    // Range 3..3 has one value, so only the first name shows and "Ghost" is never reached.
    makeEngine({"Only", "Ghost"}, 5, 3, 3, 3);
    CMenuWithSub* menu = addGrouped(true);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Only"}));
    choose({0});
    ASSERT_EQ(listener.reports.size(), 1u);
    // With one value, reports are 0 rather than a division by high - low, which is 0; setting 1.0
    // still selects item 0.
    EXPECT_EQ(listener.reports[0].value, 0.0f);
    menu->setKxValue(1.0f);
    EXPECT_EQ(menu->getCurrentItem(), 0);
    editor.getFrame()->removeView(menu);
    CMenuSimple* simple = addSimple();
    choose({0});
    EXPECT_EQ(listener.reports.back().value, 0.0f);
    EXPECT_EQ(simple->getValue(), 0.0f);
}

TEST_F(MenuOnScreen, ANameSharingTheGroupPrefixWithoutDollarJoinsTheGroup) {
    // "Kicker" starts with the group prefix "Kick", so it joins the group without a "$" and keeps
    // its whole name.
    makeEngine({"Kick$Hard", "Kicker", "Snare"}, 9);
    CMenuWithSub* menu = addGrouped(false);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Snare", "Kick"}));
    EXPECT_EQ(titles(*menu->getSubMenu(0)), (std::vector<std::string>{"Kick Hard", "Kicker"}));
}

TEST_F(MenuOnScreen, TheWheelChangesNothing) {
    // Default 3 gives a current index other than 0; both wheel turns are taken (true), yet nothing
    // changes and the listener is never called.
    makeEngine(kDrums, 9, 3);
    CMenuWithSub* menu = addGrouped(true);
    const long before = menu->getCurrentIndex();
    EXPECT_TRUE(driver.wheel(kOnMenu, 1.0f));
    EXPECT_TRUE(driver.wheel(kOnMenu, -3.0f));
    EXPECT_EQ(menu->getCurrentIndex(), before);
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(MenuOnScreen, ExactlyTheCurrentChoiceCarriesTheCheckMark) {
    struct Case {
        int value;  // the engine's choice when the menu fills
        std::vector<std::string> checked;
        long current;
    };
    // Each value is the engine's choice when the menu fills; a choice in a group checks only its
    // sub-menu entry.
    const Case cases[] = {
        {3, {"top/1"}, 1},   // Snare: its entry, not the fourth
        {2, {"Kick/1"}, 0},  // Kick$Soft: the sub-menu's entry, and no top entry
        {0, {"top/0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        makeEngine(kDrums, 9, c.value);
        CMenuWithSub* menu = addGrouped(true);
        EXPECT_EQ(checks(*menu), c.checked);
        EXPECT_EQ(menu->getCurrentItem(), c.value);
        EXPECT_EQ(menu->getCurrentIndex(), c.current);
        editor.getFrame()->removeView(menu);
    }
    // The simple menu too.
    makeEngine(kDrums, 9, 2);
    CMenuSimple* simple = addSimple();
    // The simple menu has no groups, so choice 2 is checked at its own position.
    EXPECT_EQ(checks(*simple), (std::vector<std::string>{"top/2"}));
}

TEST_F(MenuOnScreen, TheFontColourAndAlignmentReachTheSubMenus) {
    makeEngine(kDrums, 9);
    CMenuWithSub* menu = addGrouped(true);
    // Set after the menu has filled, so the sub-menu already made must take the colour and
    // alignment too.
    menu->setFontColor(CColor(9, 8, 7));
    menu->setHoriAlign(kRightText);
    EXPECT_EQ(menu->getFontColor(), CColor(9, 8, 7));
    EXPECT_EQ(menu->getSubMenu(0)->getFontColor(), CColor(9, 8, 7));
    EXPECT_EQ(menu->getSubMenu(0)->getHoriAlign(), kRightText);
    EXPECT_EQ(menu->getHoriAlign(), kRightText);
}

TEST_F(MenuOnScreen, WithoutTextAMenuDrawsNothingAndAMenuWithoutEngineStaysEmpty) {
    makeEngine(kDrums, 9, 3);
    CMenuWithSub* hidden = addGrouped(true, false);
    EXPECT_TRUE(drawnTexts(hidden).empty());
    EXPECT_FALSE(hidden->isDirty());
    editor.getFrame()->removeView(hidden);

    // Without an engine the menu has no entries and value 0, and setKxValue must still be
    // accepted.
    CMenuWithSub orphan(kMenuRect, &listener, 0, nullptr, kGreen, true, nullptr, nullptr, 0, true, kLeftText);
    EXPECT_EQ(orphan.getNbEntries(), 0);
    EXPECT_EQ(orphan.getValue(), 0.0f);
    orphan.setKxValue(0.5f);
    // An index with no parameter behind it: no width, no names.
    CMenuWithSub nothing(kMenuRect, &listener, 9, engine.get(), kGreen, true, nullptr, nullptr, 0, true,
                         kLeftText);
    EXPECT_EQ(nothing.getNbEntries(), 0);
    EXPECT_EQ(nothing.getValue(), 0.0f);
}

// ---------------------------------------------------------------- limits

TEST_F(MenuOnScreen, ThreeHundredNamesInFortyGroupsStayWithinTheTables) {
    // 40 groups of 7 names ("G00$a" .. "G39$g"), then 20 single names.
    std::vector<std::string> names;
    char name[16];
    for (int g = 0; g < 40; ++g)
        for (char k = 'a'; k < 'h'; ++k) {
            // g runs 0..39 and k 'a'..'g', so 7 names per group; choice c is group c / 7, position
            // c % 7.
            std::snprintf(name, sizeof name, "G%02d$%c", g, k);
            names.push_back(name);
        }
    for (int s = 0; s < 20; ++s) {
        std::snprintf(name, sizeof name, "Single%d", s);
        names.push_back(name);
    }
    ASSERT_EQ(names.size(), 300u);
    // Width 12 holds the longest name, "Single19"; default 299 is the last single.
    makeEngine(names, 12, 299);
    CMenuWithSub* menu = addGrouped(true);
    // The first 256 choices: 36 groups would begin there, 32 fit.
    EXPECT_EQ(menu->getSubMenuCount(), CMenuWithSub::MaxSubMenus);
    EXPECT_EQ(menu->getNbEntries(), 32);
    EXPECT_EQ(std::string(menu->getEntry(31)), "G31");
    EXPECT_EQ(titles(*menu->getSubMenu(31)).size(), 7u);
    // The engine's choice lies beyond the tables: nothing is current.
    EXPECT_TRUE(checks(*menu).empty());

    // 10 / 299 is choice 10: group 10 / 7 = 1, position 10 % 7 = 3, i.e. "d".
    menu->setKxValue(10.0f / 299.0f);  // G01$d
    EXPECT_EQ(menu->getCurrentItem(), 10);
    EXPECT_EQ(checks(*menu), (std::vector<std::string>{"G01/3"}));
    struct Left {
        const char* name;
        int choice;
    };
    // 33 * 7 + 2 = 233 is G33$c, below 256 but past the 32nd group; 280 is Single0, past the 256th
    // choice.
    const Left leftOut[] = {{"a group past the 32nd", 33 * 7 + 2}, {"a choice past the 256th", 280}};
    for (const Left& l : leftOut) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(menu->menuOfChoice(l.choice), nullptr);
        menu->setKxValue(float(l.choice) / 299.0f);
        EXPECT_EQ(menu->getCurrentItem(), 10);
        EXPECT_EQ(checks(*menu), (std::vector<std::string>{"G01/3"}));
    }
    // Position 6 of G05 is choice 5 * 7 + 6 = 41, reported as 41 / 299.
    choose({5, 6});  // G05$g: choice 41
    EXPECT_FLOAT_EQ(listener.reports.back().value, 41.0f / 299.0f);
}

TEST_F(MenuOnScreen, ATextShorterThanItsValuesGivesBlankEntries) {
    // Three names of width 5 fill 15 characters but the range 0..4 has five values; entries 3 and
    // 4 are blank, and a read past the exact 16-byte block would be seen.
    text = enumText({"Off", "Kick", "Snare"}, 5);
    engine = std::make_unique<MenuEngine>(std::vector<Enumeration>{{"Choice", 0, 4, 5, text.get(), 0}});
    CMenuWithSub* menu = addGrouped(true);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Off", "Kick", "Snare", "", ""}));
    choose({4});
    // Choice 4 of 0..4 reports 4 / 4 = 1.
    EXPECT_FLOAT_EQ(listener.reports.back().value, 1.0f);
    editor.getFrame()->removeView(menu);
    CMenuSimple* simple = addSimple();
    EXPECT_EQ(titles(*simple), (std::vector<std::string>{"Off", "Kick", "Snare", "", ""}));
}

} // namespace
} // namespace editortest
