// Keys and buttons of X events as the kit takes them, and the text the
// keys of any script type into a field.
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "platform/gui/x11/X11Keys.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

namespace {

using namespace VSTGUI;

TEST(X11Keys, KeySymbolsBecomeCharactersOrVirtualKeys) {
    struct Case {
        uint32_t keysym;
        uint16_t state;
        VstInt32 character;
        unsigned char virt;
        unsigned char modifier;
    };
    const Case cases[] = {
        {XK_a, 0, 'a', 0, 0},
        {XK_A, X11ShiftMask, 'A', 0, MODIFIER_SHIFT},
        {XK_eacute, 0, 0xE9, 0, 0},  // Latin-1 by its code
        {XK_space, 0, ' ', VKEY_SPACE, 0},
        {XK_Return, 0, 0, VKEY_RETURN, 0},
        {XK_KP_Enter, 0, 0, VKEY_ENTER, 0},
        {XK_BackSpace, 0, 0, VKEY_BACK, 0},
        {XK_Delete, X11ControlMask, 0, VKEY_DELETE, MODIFIER_COMMAND},
        {XK_Escape, 0, 0, VKEY_ESCAPE, 0},
        {XK_Left, X11Mod1Mask, 0, VKEY_LEFT, MODIFIER_ALTERNATE},
        {XK_Prior, 0, 0, VKEY_PAGEUP, 0},
        {XK_Next, 0, 0, VKEY_NEXT, 0},
        {XK_KP_7, 0, 0, VKEY_NUMPAD7, 0},
        {XK_KP_Home, 0, 0, VKEY_HOME, 0},
        {XK_KP_Add, 0, 0, VKEY_ADD, 0},
        {XK_F1, 0, 0, VKEY_F1, 0},
        {XK_F12, 0, 0, VKEY_F12, 0},
        {XK_Shift_L, 0, 0, VKEY_SHIFT, 0},
        {XK_ISO_Left_Tab, X11ShiftMask, 0, VKEY_TAB, MODIFIER_SHIFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        VstKeyCode key{};
        ASSERT_TRUE(keyCodeOfKeysym(c.keysym, c.state, key));
        EXPECT_EQ(key.character, c.character);
        EXPECT_EQ(key.virt, c.virt);
        EXPECT_EQ(key.modifier, c.modifier);
    }
    VstKeyCode key{};
    EXPECT_FALSE(keyCodeOfKeysym(XK_dead_acute, 0, key));
}

// Characters beyond Latin-1: the legacy sets' key symbols and Unicode key
// symbols (0x01000000 + code point) give the character's code point; key
// symbols of no character give none.
TEST(X11Keys, LegacyAndUnicodeKeySymbolsTypeTheirCodePoints) {
    struct Case {
        const char* what;
        uint32_t keysym;
        VstInt32 character;
    };
    const Case cases[] = {
        {"Latin-2 L with stroke", XK_Lstroke, 0x141},
        {"Latin-3 g with circumflex", XK_gcircumflex, 0x11D},
        {"Latin-4 e with macron", XK_emacron, 0x113},
        {"Latin-9 OE", XK_OE, 0x152},
        {"Cyrillic capital zhe", XK_Cyrillic_ZHE, 0x416},
        {"Cyrillic small u", XK_Cyrillic_u, 0x443},
        {"Greek capital omega", XK_Greek_OMEGA, 0x3A9},
        {"Greek small alpha with accent", XK_Greek_alphaaccent, 0x3AC},
        {"Hebrew alef", XK_hebrew_aleph, 0x5D0},
        {"Arabic comma", XK_Arabic_comma, 0x60C},
        {"Katakana a", XK_kana_A, 0x30A2},
        {"Thai ko kai", XK_Thai_kokai, 0xE01},
        {"en dash (publishing)", 0xAAA, 0x2013},
        {"the euro sign", XK_EuroSign, 0x20AC},
        {"the euro sign as Unicode key symbol", 0x10020AC, 0x20AC},
        {"A as Unicode key symbol", 0x1000041, 'A'},
        {"a character beyond the first plane", 0x101D11E, 0x1D11E},
        {"the last code point", 0x110FFFF, 0x10FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VstKeyCode key{};
        ASSERT_TRUE(keyCodeOfKeysym(c.keysym, X11ShiftMask, key));
        EXPECT_EQ(key.character, c.character);
        EXPECT_EQ(key.virt, 0);
        EXPECT_EQ(key.modifier, MODIFIER_SHIFT);
    }
    const Case none[] = {
        {"a legacy symbol with no exact character (publishing blank)", 0xAAC, 0},
        {"a code no set defines", 0x6A0, 0},
        {"a Unicode control character", 0x1000085, 0},
        {"a surrogate", 0x100D800, 0},
        {"beyond the last code point", 0x1110000, 0},
        {"a dead key", XK_dead_grave, 0},
    };
    for (const Case& c : none) {
        VstKeyCode key{};
        EXPECT_FALSE(keyCodeOfKeysym(c.keysym, 0, key)) << c.what;
    }
}

// What the keys type reaches a text field as UTF-8, one character per key,
// and Backspace and the caret keys take a character of several bytes whole.
TEST(X11Keys, KeysOfAnyScriptTypeTheirTextIntoAField) {
    GuiTestDriver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 400, 60), nullptr, nullptr);
    driver.attach(frame);
    auto* field = new CTextEdit(CRect(10, 10, 390, 30), nullptr, 1, "Kit");
    frame->addView(field);
    auto press = [&](uint32_t keysym) {
        VstKeyCode key{};
        ASSERT_TRUE(keyCodeOfKeysym(keysym, 0, key)) << keysym;
        EXPECT_EQ(frame->handleKeyDown(key), 1) << keysym;
    };
    driver.click(CPoint(100, 20));
    ASSERT_TRUE(field->isEditing());
    const uint32_t typed[] = {XK_A, XK_EuroSign, XK_5,          XK_space, 0x1000416, XK_Cyrillic_u, XK_Cyrillic_ka,
                              XK_space, XK_Greek_OMEGA, XK_m, XK_e, XK_g, XK_a, XK_space, XK_eacute};
    for (const uint32_t k : typed)
        press(k);
    const std::string text = "A\xE2\x82\xAC" "5 \xD0\x96\xD1\x83\xD0\xBA \xCE\xA9mega \xC3\xA9";
    EXPECT_EQ(field->getEditText(), text);
    // A four-byte character typed after the euro sign, then taken away and
    // stepped over whole.
    struct Step {
        const char* what;
        uint32_t keysym;
        std::string after;
        size_t caret;
    };
    const Step steps[] = {
        {"Home", XK_Home, text, 0},
        {"Right over A", XK_Right, text, 1},
        {"Right over the euro sign", XK_Right, text, 4},
        {"a G clef typed", 0x101D11E, "A\xE2\x82\xAC\xF0\x9D\x84\x9E" + text.substr(4), 8},
        {"Left over the clef", XK_Left, "A\xE2\x82\xAC\xF0\x9D\x84\x9E" + text.substr(4), 4},
        {"Delete takes the clef", XK_Delete, text, 4},
        {"Backspace takes the euro sign", XK_BackSpace, "A" + text.substr(4), 1},
        {"End", XK_End, "A" + text.substr(4), text.size() - 3},
        {"Backspace takes the e acute", XK_BackSpace, "A" + text.substr(4, text.size() - 6), text.size() - 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        press(s.keysym);
        EXPECT_EQ(field->getEditText(), s.after);
        EXPECT_EQ(field->getCaret(), s.caret);
    }
    press(XK_Return);
    EXPECT_EQ(std::string(field->getText()), "A" + text.substr(4, text.size() - 6));
    frame->forget();
}

TEST(X11Keys, VirtualKeyNumbersAreTheVst2Ones) {
    EXPECT_EQ(VKEY_BACK, 1);
    EXPECT_EQ(VKEY_RETURN, 4);
    EXPECT_EQ(VKEY_ESCAPE, 6);
    EXPECT_EQ(VKEY_LEFT, 11);
    EXPECT_EQ(VKEY_DELETE, 22);
    EXPECT_EQ(VKEY_NUMPAD0, 24);
    EXPECT_EQ(VKEY_F1, 40);
    EXPECT_EQ(VKEY_EQUALS, 57);
}

TEST(X11Keys, StateBitsBecomeTheKitsButtonsAndModifiers) {
    EXPECT_EQ(buttonsOfState(X11ShiftMask | X11Button1Mask), kShift | kLButton);
    EXPECT_EQ(buttonsOfState(X11ControlMask | X11Mod1Mask | X11Button3Mask), kControl | kAlt | kRButton);
    EXPECT_EQ(buttonsOfState(X11Mod2Mask | X11LockMask), 0) << "Num Lock and Caps Lock are no modifiers";
    EXPECT_EQ(buttonOfNumber(2), kMButton);
    EXPECT_EQ(buttonOfNumber(4), 0) << "the wheel is no button";
}

} // namespace
