// Keys and buttons of X events as the kit takes them, the text the keys of
// any script type into a field, and the dead keys and compose sequences of
// a text edit.
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "platform/gui/x11/X11Compose.h"
#include "platform/gui/x11/X11Keys.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------- compose sequences

// A compose table of the test's own, named by XCOMPOSEFILE while the test
// runs: dead keys and a Compose key sequence as the system's tables hold
// them, and a sequence whose text has two characters.
constexpr const char* TestComposeTable =
    "<dead_acute> <e> : \"\xC3\xA9\" eacute\n"
    "<dead_acute> <E> : \"\xC3\x89\" Eacute\n"
    "<dead_grave> <a> : \"\xC3\xA0\" agrave\n"
    "<Multi_key> <o> <c> : \"\xC2\xA9\" copyright\n"
    "<Multi_key> <l> <a> : \"l\xC3\xA0\"\n";

class ComposeTable : public testing::Test {
protected:
    void SetUp() override {
        folder.write("Compose", TestComposeTable);
        setenv("XCOMPOSEFILE", folder.file("Compose").c_str(), 1);
    }
    void TearDown() override { unsetenv("XCOMPOSEFILE"); }
    qdvtest::TempDir folder;
};

// Each key as the edit sees it: a dead key holds, the letter after it
// types the character they make, a key no sequence goes on with drops the
// sequence and itself, a modifier leaves a sequence as it is, and keys
// outside a sequence type as they are.
TEST_F(ComposeTable, DeadKeysAndComposeSequencesTypeTheCharactersTheyMake) {
    using Outcome = X11Compose::Outcome;
    X11Compose compose;
    const struct Step {
        const char* what;
        uint32_t keysym;
        Outcome outcome;
        std::u32string typed;
    } steps[] = {
        {"a letter", XK_e, Outcome::Plain, U""},
        {"acute", XK_dead_acute, Outcome::Held, U""},
        {"then e", XK_e, Outcome::Composed, U"\u00E9"},
        {"e again", XK_e, Outcome::Plain, U""},
        {"acute", XK_dead_acute, Outcome::Held, U""},
        {"Shift on the way to a capital", XK_Shift_L, Outcome::Plain, U""},
        {"then E", XK_E, Outcome::Composed, U"\u00C9"},
        {"grave", XK_dead_grave, Outcome::Held, U""},
        {"then q, which no sequence takes", XK_q, Outcome::Dropped, U""},
        {"q again", XK_q, Outcome::Plain, U""},
        {"Compose", XK_Multi_key, Outcome::Held, U""},
        {"o", XK_o, Outcome::Held, U""},
        {"c", XK_c, Outcome::Composed, U"\u00A9"},
        {"Compose", XK_Multi_key, Outcome::Held, U""},
        {"l", XK_l, Outcome::Held, U""},
        {"a: two characters", XK_a, Outcome::Composed, U"l\u00E0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::u32string typed = U"stale";
        EXPECT_EQ(compose.feed(step.keysym, typed), step.outcome);
        EXPECT_EQ(typed, step.typed);
    }
    EXPECT_FALSE(compose.tableLocale().empty());
    // An edit that ends between a dead key and its letter leaves nothing
    // for the next one.
    std::u32string typed;
    EXPECT_EQ(compose.feed(XK_dead_acute, typed), Outcome::Held);
    compose.reset();
    EXPECT_EQ(compose.feed(XK_e, typed), Outcome::Plain);
}

// The table's locale: the user's own when it is a UTF-8 one, then C.UTF-8
// and en_US.UTF-8, whatever locale the host runs in.
TEST(X11Compose, TheUsersUtf8LocaleComesFirstThenCUtf8AndEnUsUtf8) {
    const struct Case {
        const char* what;
        const char *lcAll, *lcCtype, *lang, *process;
        std::vector<std::string> tried;
    } cases[] = {
        {"LANG, the host in C", nullptr, nullptr, "de_DE.UTF-8", "C", {"de_DE.UTF-8", "C.UTF-8", "en_US.UTF-8"}},
        {"nothing set, the host in C", "", "", "", "C", {"C.UTF-8", "en_US.UTF-8"}},
        {"LC_CTYPE before LANG", nullptr, "pt_BR.utf8", "en_GB.UTF-8", "C", {"pt_BR.utf8", "C.UTF-8", "en_US.UTF-8"}},
        {"LC_ALL before both", "C", "pt_BR.UTF-8", "en_GB.UTF-8", "C", {"C.UTF-8", "en_US.UTF-8"}},
        {"a Latin-1 session, the host's own UTF-8 locale", nullptr, nullptr, "de_DE.ISO-8859-1", "fr_FR.UTF-8",
         {"fr_FR.UTF-8", "C.UTF-8", "en_US.UTF-8"}},
        {"en_US.UTF-8 once", nullptr, nullptr, "en_US.UTF-8", "en_US.UTF-8", {"en_US.UTF-8", "C.UTF-8"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11Compose::localesToTry(c.lcAll, c.lcCtype, c.lang, c.process), c.tried) << c.what;
    for (const char* name : {"C.UTF-8", "de_DE.utf8", "sr_RS.UTF-8@latin", "C.utf-8"})
        EXPECT_TRUE(X11Compose::isUtf8Locale(name)) << name;
    for (const char* name : {"C", "POSIX", "de_DE", "ja_JP.eucJP", "de_DE.ISO-8859-1", "utf8"})
        EXPECT_FALSE(X11Compose::isUtf8Locale(name)) << name;
}

// A host that runs in the "C" locale with no locale in its environment:
// the system's UTF-8 table (C.UTF-8's) composes the dead keys.
TEST(X11Compose, AHostInTheCLocaleComposesWithTheSystemsUtf8Table) {
    if (!std::filesystem::exists("/usr/share/X11/locale/en_US.UTF-8/Compose"))
        GTEST_SKIP() << "the system has no X compose tables (package libx11-data)";
    struct Kept {
        const char* name;
        std::optional<std::string> value;
    } kept[] = {{"LC_ALL", {}}, {"LC_CTYPE", {}}, {"LANG", {}}, {"XCOMPOSEFILE", {}}};
    for (Kept& k : kept) {
        if (const char* v = std::getenv(k.name))
            k.value = v;
        unsetenv(k.name);
    }
    {
        X11Compose compose;
        std::u32string typed;
        EXPECT_EQ(compose.feed(XK_dead_acute, typed), X11Compose::Outcome::Held);
        EXPECT_EQ(compose.feed(XK_e, typed), X11Compose::Outcome::Composed);
        EXPECT_EQ(typed, U"\u00E9");
        EXPECT_EQ(compose.tableLocale(), "C.UTF-8");
    }
    for (const Kept& k : kept)
        if (k.value)
            setenv(k.name, k.value->c_str(), 1);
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
