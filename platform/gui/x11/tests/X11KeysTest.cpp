// Keys and buttons of X events as the kit takes them.
#include "platform/gui/GuiTypes.h"
#include "platform/gui/x11/X11Keys.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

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
    EXPECT_FALSE(keyCodeOfKeysym(0x10020AC, 0, key)) << "the euro sign lies beyond Latin-1";
    EXPECT_FALSE(keyCodeOfKeysym(XK_dead_acute, 0, key));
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
