// The editor's control factories: the rectangle each control gets from its
// pictures and arguments, its edit kind, the fonts and colours they choose,
// the indices a control is registered at (clamped, two for a colour label),
// the order construct, register, refresh, add, and the cases that make
// nothing.
#include "editor/CFileDialog4Kx.h"
#include "editor/CLabelKx.h"
#include "editor/CMenuWithSub.h"
#include "editor/CModDepthDisp.h"
#include "editor/COnOffBar.h"
#include "editor/COnOffButtonKx.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CRadioButtonKx.h"
#include "editor/CSliderKx.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CVarDisplay.h"
#include "editor/tests/ControlTestEngine.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CTextEdit.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest {
namespace {

using namespace VSTGUI;

// The count of edit indices each fixture's rig is built with; one test reopens the rig with 5576
// instead.
constexpr int kEdits = 50;

// A section that notes, for every view added, whether it was registered and
// refreshed by then.
class NotingSection : public CModulFrameKx {
public:
    // A 400 by 300 section at the origin over the given background; it keeps the editor so addView
    // can look up its records.
    NotingSection(CBitmap* background, SynthEditor_c* editor)
        : CModulFrameKx(0, 0, 400, 300, nullptr, background, "Noting"), editor(editor) {}
    // Only views that are CControlKx are noted. The tag is looked up in the editor's records: a
    // factory that adds before registering notes false here. DispValue at this moment shows
    // whether the control was refreshed from the engine before the add. The view is still passed
    // on to the base, so it is added as usual.
    bool addView(CView* view) override {
        if (auto* own = dynamic_cast<CControlKx*>(view)) {
            const int index = int(own->getTag());
            registered.push_back(editor->getEditRecord(index).control == own);
            shown.push_back(own->DispValue());
        }
        return CModulFrameKx::addView(view);
    }
    SynthEditor_c* editor;
    // One entry per noted control, in the order the views were added; the ordering test indexes
    // both vectors by the order of its factory calls.
    std::vector<bool> registered;
    std::vector<float> shown;
};

// Each test starts from its own rig; the cached pointers all point into it, so they must be
// refreshed whenever the rig is replaced.
class Factories : public testing::Test {
protected:
    void SetUp() override { open(kEdits); }
    void open(int edits) {
        // The old rig is destroyed before the new one is built, so the two never exist at the same
        // time.
        rig.reset();
        rig = std::make_unique<ControlRig>(edits);
        engine = rig->engine.get();
        editor = rig->editor;
        main = rig->main;
        // An assertion in a helper only returns from the helper, not from the test that called it.
        ASSERT_NE(main, nullptr);
    }
    CBitmap* picture(int w, int h) { return rig->picture(w, h); }

    std::unique_ptr<ControlRig> rig;
    ControlEngine* engine = nullptr;
    TestEditor* editor = nullptr;
    CModulFrameKx* main = nullptr;
};

// The button's height is the picture's height divided by the parameter's states, for example 60 /
// 3 = 20, 60 / 4 = 15 and 60 / 1 = 60; its width is the picture's 24, giving a right edge of 10 +
// 24 = 34.
TEST_F(Factories, AnOnOffButtonIsOnePictureHighPerStateOfItsParameter) {
    struct Case {
        int index;
        int states;
        int height;
    } cases[] = {{CtlThree, 3, 20}, {CtlShape, 4, 15}, {CtlSingle, 1, 60}};
    CBitmap* stack = picture(24, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        COnOffButtonKx* button = editor->createOnOff(main, c.index, 10, 20, stack, true);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getViewSize(), CRect(10, 20, 34, 20 + c.height));
        EXPECT_EQ(button->getStates(), c.states);
        EXPECT_EQ(button->getType(), COnOffButtonKx::TypeOnOff);
        EXPECT_TRUE(button->getTransparency());
        EXPECT_EQ(editor->getEditRecord(c.index).control, button);
        EXPECT_EQ(editor->getEditRecord(c.index).kind, SynthEditor_c::KindOnOff);
    }
    // Without a picture the factory makes nothing.
    EXPECT_EQ(editor->createOnOff(main, CtlThree, 0, 0, nullptr, false), nullptr);
}

// A negative layout makes a film strip of count times |layout| frames, 120 / (4 * 3) = 10 high. A
// positive layout halves the picture, 120 / 2 = 60, whatever the count; the cell count is count
// times |layout| either way.
TEST_F(Factories, ARadioGroupDividesItsPictureByItsLayoutAndNeedsCellsAndALayout) {
    struct Case {
        int count, layout;
        int height;  // 0: nothing made
        bool filmStrip;
    } cases[] = {
        {4, -3, 10, true},   // 12 pictures of the whole group
        {4, 1, 60, false},   // unselected above selected
        {1, 5, 60, false},   // one column of five
        {0, 1, 0, false},
        {4, 0, 0, false},
    };
    // Its 68-pixel width becomes the control's width, so the right edge is 5 + 68 = 73.
    CBitmap* strip = picture(68, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " by " << c.layout);
        CRadioButtonKx* radio = editor->createRadio(main, CtlShape, 5, 6, c.count, c.layout, strip, false);
        // A height of 0 marks the cases with no cells or no layout, which must make nothing.
        if (c.height == 0) {
            EXPECT_EQ(radio, nullptr);
            continue;
        }
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->getViewSize(), CRect(5, 6, 73, 6 + c.height));
        EXPECT_EQ(radio->isFilmStrip(), c.filmStrip);
        EXPECT_EQ(radio->cells(), c.count * std::abs(c.layout));
        EXPECT_EQ(editor->getEditRecord(CtlShape).kind, SynthEditor_c::KindRadio);
    }
    // A radio group also needs its picture.
    EXPECT_EQ(editor->createRadio(main, CtlShape, 0, 0, 4, 1, nullptr, false), nullptr);
}

// The table pins the font thresholds (9 very small, 12 small, 14 normal, 20 big). Light text gets
// the dark back colour and dark text the light one. The last two cases put the switch between a
// channel sum of 333 and 334.
TEST_F(Factories, ATextFieldTakesItsFontFromItsHeightAndABackColourAgainstItsTextColour) {
    struct Case {
        int height;
        CFontDesc* font;
        CColor text;
        CColor back;
    } cases[] = {
        {9, kNormalFontVerySmall, kWhiteCColor, CColor(20, 20, 40)},
        {12, kNormalFontSmall, kWhiteCColor, CColor(20, 20, 40)},
        {14, kNormalFont, kBlackCColor, CColor(240, 240, 255)},
        {20, kNormalFontBig, kBlackCColor, CColor(240, 240, 255)},
        {12, kNormalFontSmall, CColor(111, 111, 111), CColor(240, 240, 255)},  // 333: not above
        {12, kNormalFontSmall, CColor(112, 111, 111), CColor(20, 20, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // With both trailing flags false the field is a plain text kind and draws over the
        // section's background.
        CTextEdit* field = editor->createCharDisp(main, CtlPath, 30, 40, 100, c.height, c.text, kBoldFace,
                                                  kRightText, false, false);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getFont(), c.font);
        EXPECT_EQ(field->getFontColor(), c.text);
        EXPECT_EQ(field->getBackColor(), c.back);
        EXPECT_EQ(field->getTxtFace(), kBoldFace);
        EXPECT_EQ(field->getHoriAlign(), kRightText);
        // Over the part of the section's background behind it.
        EXPECT_EQ(field->getBackground(), main->getBackground());
        // The offset equals the field's position, so the field shows the part of the section
        // picture that lies behind it.
        EXPECT_EQ(field->getBackOffset(), CPoint(30, 40));
        // Text fields are registered as kit controls, not in the record's control slot.
        EXPECT_EQ(editor->getEditRecord(CtlPath).kitControl, field);
        EXPECT_EQ(editor->getEditRecord(CtlPath).kind, SynthEditor_c::KindText);
    }
    // With both trailing flags true the field is a custom text kind, transparent and without a
    // background.
    CTextEdit* custom = editor->createCharDisp(main, CtlPath, 0, 0, 50, 12, kWhiteCColor, kNormalFace, kLeftText,
                                               true, true);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(editor->getEditRecord(CtlPath).kind, SynthEditor_c::KindCustomText);
    EXPECT_EQ(custom->getBackground(), nullptr);
    EXPECT_TRUE(custom->getTransparency());
    // A zero width makes nothing.
    EXPECT_EQ(editor->createCharDisp(main, CtlPath, 0, 0, 0, 12, kWhiteCColor, kNormalFace, kLeftText, false, false),
              nullptr);
}

// A text far wider than its field, of characters of one to four bytes, is
// held whole: the field edits what it holds.
TEST_F(Factories, ATextFieldHoldsTheEnginesWholeText) {
    // Each group is 1 + 2 + 3 + 4 = 10 bytes in four characters, so 100 groups make 1000 bytes,
    // far wider than a 100-pixel field.
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "x\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";  // x, e acute, euro, G clef
    engine->setParaString(CtlPath, Kel::String_c(longText));
    CTextEdit* field = editor->createCharDisp(main, CtlPath, 0, 0, 100, 12, kWhiteCColor, kNormalFace, kLeftText,
                                              false, false);
    ASSERT_NE(field, nullptr);
    // The comparison is byte for byte, so any cut or re-encoding fails it.
    EXPECT_EQ(std::string(field->getText()), longText);
}

TEST_F(Factories, AColourLabelHoldsItsIndexAndTheNextAndAPlainOneOnlyItsOwn) {
    const CColor colours[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    // The label takes a second record at the next index, so it is registered twice.
    CLabelKx* multi = editor->createFilenameMultiColor(main, CtlLevel, 0, 10, 10, 80, 14, colours);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(editor->getEditRecord(CtlLevel).control, multi);
    EXPECT_EQ(editor->getEditRecord(CtlLevel2).control, multi);
    EXPECT_EQ(multi->getEditIdx(1), CtlLevel2);
    EXPECT_EQ(multi->getFont(), kNormalFontSmall);
    EXPECT_EQ(multi->getHoriAlign(), kLeftText);
    // The label only displays; it takes no presses.
    EXPECT_FALSE(multi->getMouseEnabled());
    // The engine's text; record 1 at the engine's value of the next index
    // (25 of 0..100) picks colour 0.
    EXPECT_EQ(multi->getDispText(), "50");
    EXPECT_EQ(multi->textColour(), colours[0]);

    // A plain label has one record, and the index after its own stays empty.
    CLabelKx* plain = editor->createFilename(main, CtlShape, 10, 30, 80, 14, CColor(9, 9, 9));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getRecordCount(), 1);
    EXPECT_EQ(editor->getEditRecord(CtlShape).control, plain);
    EXPECT_EQ(editor->getEditRecord(CtlSingle).control, nullptr);
    EXPECT_EQ(plain->textColour(), CColor(9, 9, 9));
    // A label needs a size and the section's background.
    EXPECT_EQ(editor->createFilename(main, CtlShape, 0, 0, 0, 14, kWhiteCColor), nullptr);
    // A section without a background, added to the main one so the label has a real parent.
    auto* bare = new CModulFrameKx(0, 0, 50, 50, nullptr, nullptr, "Bare");
    main->addView(bare);
    EXPECT_EQ(editor->createFilename(bare, CtlShape, 0, 0, 40, 14, kWhiteCColor), nullptr);
}

TEST_F(Factories, AnIndexBeyondTheEditIndicesLandsOnTheLastOne) {
    // Edit indices 0 to 5575; 9000 lands on 5575.
    open(5576);
    CVarDisplay* display = editor->createVarDisplay(main, 9000, 0, 0, 40, 12, kBlackCColor);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getTag(), 5575);
    EXPECT_EQ(editor->getEditRecord(5575).control, display);
    EXPECT_EQ(editor->getEditRecord(5575).kind, SynthEditor_c::KindVarDisplay);
    // -7 lands on 0, and the label's second record takes the next index, 1.
    CLabelKx* label = editor->createFilenameMultiColor(main, -7, 0, 0, 20, 40, 12, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTag(), 0);
    EXPECT_EQ(editor->getEditRecord(1).control, label);
}

TEST_F(Factories, EveryFactoryRegistersAndRefreshesItsControlBeforeTheSectionTakesIt) {
    // The section reuses the main background, so factories that need a background find one.
    auto* section = new NotingSection(main->getBackground(), editor);
    main->addView(section);
    // Set before the slider exists, so the value noted at the add can only have come from the
    // engine.
    engine->setParameter(CtlLevel, 0.3f);
    CBitmap* handle = picture(16, 12);
    CBitmap* stack = picture(24, 60);
    ASSERT_NE(editor->createSlider(CtlLevel, 0, 0, 100, 20, 10, 5, 80, 4, main->getBackground(), handle, section),
              nullptr);
    ASSERT_NE(editor->createOnOff(section, CtlThree, 0, 30, stack, false), nullptr);
    ASSERT_NE(editor->createVarDisplay(section, CtlCents, 0, 80, 40, 12, kBlackCColor), nullptr);
    ASSERT_NE(editor->createDepth(section, CtlLevel2, 0, 100, 40, 12), nullptr);
    ASSERT_NE(editor->createTouchControl(section, CtlShape, 100, -1, 2, 60, 0, 20, 20, false, nullptr, 0), nullptr);
    // One true for each of the five controls, in the order they were added.
    EXPECT_EQ(section->registered, std::vector<bool>(5, true));
    ASSERT_EQ(section->shown.size(), 5u);
    EXPECT_NEAR(section->shown[0], 0.3f, 1e-6f);
    // The display of CtlCents is the one noted third.
    EXPECT_NEAR(section->shown[2], 0.5f, 1e-6f);   // 0.00 of -12.00 .. 12.00
    EXPECT_NEAR(section->shown[3], 0.25f, 1e-6f);
}

TEST_F(Factories, ASliderIsItsTrackWidenedByTheHandleAndTakesTheHandleAndBackground) {
    struct Case {
        // x to h is the background area, tx to th is the track, and the handle's size widens the
        // track into the view.
        int x, y, w, h, tx, ty, tw, th;
        int handleW, handleH;
        CRect rect;
        bool horizontal;
    } cases[] = {
        // Horizontal: 7 = (16 - 2) / 2 either side, (12 - 4) / 2 above and below.
        {0, 0, 100, 20, 10, 8, 80, 4, 16, 12, CRect(3, 4, 97, 16), true},
        // Vertical, as the master volume: (16 - 2) / 2 and (12 - 2) / 2.
        {17, 63, 18, 64, 24, 43, 2, 52, 16, 12, CRect(17, 38, 33, 100), false},
        // Odd halves round toward zero: (7 - 2) / 2 = 2, (10 - 3) / 2 = 3.
        {0, 0, 50, 10, 5, 4, 40, 3, 7, 10, CRect(3, 1, 47, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.left);
        CSliderKx* slider = editor->createSlider(CtlLevel, c.x, c.y, c.w, c.h, c.tx, c.ty, c.tw, c.th,
                                                 main->getBackground(), picture(c.handleW, c.handleH), main);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->getViewSize(), c.rect);
        // The background area is the first four arguments, unchanged by the handle.
        EXPECT_EQ(slider->getBackgroundArea(), CRect::at(CPoint(c.x, c.y), c.w, c.h));
        EXPECT_EQ(slider->isHorizontal(), c.horizontal);
        EXPECT_EQ(slider->getType(), CSliderKx::TypeSlider);
        // A slider is registered as the plain kind.
        EXPECT_EQ(editor->getEditRecord(CtlLevel).kind, SynthEditor_c::KindPlain);
    }
    // Without a handle the factory makes nothing.
    EXPECT_EQ(editor->createSlider(CtlLevel, 0, 0, 100, 20, 10, 8, 80, 4, main->getBackground(), nullptr, main),
              nullptr);
}

TEST_F(Factories, TheDisplaysGetTheirFontsColoursAndKinds) {
    struct Case {
        int height;
        CFontDesc* font;
    } cases[] = {{10, kNormalFontVerySmall}, {11, kNormalFontSmall}, {13, kNormalFontSmall}, {14, kNormalFont},
                 {9, kNormalFont}};
    for (const Case& c : cases) {
        CVarDisplay* display = editor->createVarDisplay(main, CtlCents, 0, 0, 40, c.height, CColor(1, 2, 3));
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->getFont(), c.font) << c.height;
        EXPECT_EQ(display->getDrawColor(), CColor(1, 2, 3));
        EXPECT_EQ(display->getHoriAlign(), kCenterText);
    }
    // A zero width makes nothing.
    EXPECT_EQ(editor->createVarDisplay(main, CtlCents, 0, 0, 0, 12, kBlackCColor), nullptr);

    // The depth display takes its colour from the editor's font colour set before it is made, not
    // from an argument.
    editor->setFontColorRGB(7, 8, 9, 255);
    CModDepthDisp* depth = editor->createDepth(main, CtlLevel, 0, 0, 40, 12);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getFont(), kNormalFontSmall);
    EXPECT_EQ(depth->getDrawColor(), CColor(7, 8, 9));
    EXPECT_EQ(depth->getHoriAlign(), kCenterText);
    EXPECT_EQ(depth->getType(), CModDepthDisp::TypeDepth);
    EXPECT_EQ(editor->getEditRecord(CtlLevel).kind, SynthEditor_c::KindDepth);

    // Semitone mode only reaches a depth display.
    editor->setSemitoneMode(CtlLevel, 12);
    EXPECT_EQ(depth->getSemitoneRange(), 12);
    // The new range marks the display for redrawing.
    EXPECT_TRUE(depth->isDirty());
    editor->setSemitoneMode(CtlShape, 12);  // no control there: nothing
    CVarDisplay* other = editor->createVarDisplay(main, CtlShape, 0, 0, 40, 12, kBlackCColor);
    editor->setSemitoneMode(CtlShape, 12);  // not a depth display: nothing
    // The record still holds the var display, so the last call left it alone.
    EXPECT_EQ(editor->getEditRecord(CtlShape).control, other);
}

TEST_F(Factories, APlusMinusDisplayTakesItsAreasInTheBasesOrder) {
    // The first area lies left of the value area and the second to its right; the factory gives
    // them to minus and plus in that order.
    const CRect control(100, 50, 149, 63), value(112, 50, 137, 63), first(100, 50, 111, 63),
        second(138, 50, 149, 63);
    // Both pictures are 11 wide, the width of each button area.
    CBitmap* plus = picture(11, 26);
    CBitmap* minus = picture(11, 26);
    CPlusMinusDisplay* display =
        editor->createPMDisplay(main, CtlShape, control, value, first, second, CColor(5, 5, 5), plus, minus);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getViewSize(), control);
    EXPECT_EQ(display->getTextRect(), value);
    EXPECT_EQ(display->getMinusRect(), first);
    EXPECT_EQ(display->getPlusRect(), second);
    EXPECT_EQ(display->getFont(), kNormalFontSmall);
    EXPECT_EQ(display->getDrawColor(), CColor(5, 5, 5));
    EXPECT_EQ(editor->getEditRecord(CtlShape).kind, SynthEditor_c::KindPMDisplay);
}

TEST_F(Factories, MenusAreKitControlsOfTheEnumerationWithTheEnginesDefault) {
    // With grouping on, entries sharing a prefix go into a sub menu with the prefix stripped, so
    // the first entry shows as "Hard".
    CMenuWithSub* grouped = editor->createMenuS(main, CColor(1, 1, 1), CtlChoice, nullptr, 0, 0, 80, 14, kRightText,
                                                true, false, true);
    ASSERT_NE(grouped, nullptr);
    // Menus are registered as kit controls.
    EXPECT_EQ(editor->getEditRecord(CtlChoice).kitControl, grouped);
    EXPECT_EQ(editor->getEditRecord(CtlChoice).kind, SynthEditor_c::KindMenu);
    EXPECT_EQ(grouped->getHoriAlign(), kRightText);
    ASSERT_EQ(grouped->getSubMenuCount(), 1);
    EXPECT_STREQ(grouped->getSubMenu(0)->getEntry(0), "Hard");  // the prefix stripped
    // The plain form takes the alignment last, and its entry keeps the whole name.
    CMenuWithSub* plain = editor->createMenu(main, CColor(1, 1, 1), CtlChoice, 0, 20, 80, 14, false, true, kLeftText);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->getSubMenuCount(), 1);
    EXPECT_STREQ(plain->getSubMenu(0)->getEntry(0), "Kick Hard");
    EXPECT_EQ(plain->getHoriAlign(), kLeftText);
}

TEST_F(Factories, AFileButtonsPanelIsSetUpAndAStepRowNeedsItsPictures) {
    const Tool::Disk::Extension_c kits("*.QD_V_Kit");
    CFileDialog4Kx* button = editor->createFileControl(main, CtlPath, "Set Startup Kit", "QD V format", kits,
                                                       "QDVDefKit", FileDialog_c::OpenFile, 10, 10, 12, 12);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getDialog().title, "Set Startup Kit");
    EXPECT_STREQ(button->getDialog().message, "QD V format");
    EXPECT_STREQ(button->getDialog().key, "QDVDefKit");
    EXPECT_EQ(button->getDialog().mode, FileDialog_c::OpenFile);
    EXPECT_EQ(button->getDialog().extensions.getSource(), "*.QD_V_Kit");
    EXPECT_TRUE(button->isTextControl());
    // A null key falls back to the dialog's default key; the mode is passed here as a plain
    // integer.
    CFileDialog4Kx* folder = editor->createFileControl(main, CtlPath, "Folder", "Any", kits, nullptr, 2, 0, 0, 9, 9);
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder->getDialog().key, FileDialog_c::DefaultKey);

    CBitmap* step = picture(10, 24);
    // 16 steps of the 10-pixel picture are 160 wide, 5 to 165, and half its 24-pixel height is 12,
    // giving 5 to 17.
    COnOffBar* bar = editor->createGatorSteps(main, CtlSteps, 16, 5, 5, step, step, true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getViewSize(), CRect(5, 5, 165, 17));
    EXPECT_TRUE(bar->getTransparency());
    EXPECT_EQ(bar->getDispText(), kInitialSteps);
    struct Missing {
        int steps;
        CBitmap* on;
        CBitmap* off;
    } missing[] = {{17, step, step}, {0, step, step}, {16, nullptr, step}, {16, step, nullptr},
                   {16, picture(0, 0), step}};
    for (const Missing& m : missing)
        EXPECT_EQ(editor->createGatorSteps(main, CtlSteps, m.steps, 0, 0, m.on, m.off, false), nullptr) << m.steps;
}

// Each factory fails without a section and leaves its record empty, as the last two checks show.
TEST_F(Factories, NothingIsMadeWithoutASection) {
    CBitmap* stack = picture(24, 60);
    EXPECT_EQ(editor->createOnOff(nullptr, CtlThree, 0, 0, stack, false), nullptr);
    EXPECT_EQ(editor->createVarDisplay(nullptr, CtlCents, 0, 0, 40, 12, kBlackCColor), nullptr);
    EXPECT_EQ(editor->createDepth(nullptr, CtlLevel, 0, 0, 40, 12), nullptr);
    EXPECT_EQ(editor->createTouchControl(nullptr, CtlShape, 1, 0, 0, 0, 0, 9, 9, false, nullptr, 0), nullptr);
    EXPECT_EQ(editor->createMenu(nullptr, kWhiteCColor, CtlChoice, 0, 0, 9, 9, false, true, kLeftText), nullptr);
    EXPECT_EQ(editor->getEditRecord(CtlThree).control, nullptr);
    EXPECT_EQ(editor->getEditRecord(CtlChoice).kitControl, nullptr);
}

} // namespace
} // namespace editortest
