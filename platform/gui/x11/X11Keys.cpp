/*
 * Turns the key symbols and modifier state of X key events, and the state and button numbers of
 * pointer events, into the kit's key codes and button bits. keyCodeOfKeysym tries its cases in a
 * fixed order and the first that matches wins: the space, then any character the key symbol types,
 * then the keypad digits and F1 to F12 as ranges, then the table of other keys. Control maps to
 * the command modifier and Mod1 to alternate, while Lock and Num Lock bits are ignored.
 */
#include "platform/gui/x11/X11Keys.h"

#include "platform/gui/GuiTypes.h"
#include "platform/gui/x11/X11KeysymText.h"

namespace VSTGUI {

namespace {

// Key symbols of the core protocol's function key set, and the space.
enum Keysym : uint32_t {
    XK_space = 0x20,
    XK_ISO_Left_Tab = 0xFE20,
    XK_BackSpace = 0xFF08,
    XK_Tab = 0xFF09,
    XK_Clear = 0xFF0B,
    XK_Return = 0xFF0D,
    XK_Pause = 0xFF13,
    XK_Scroll_Lock = 0xFF14,
    XK_Escape = 0xFF1B,
    XK_Home = 0xFF50,
    XK_Left = 0xFF51,
    XK_Up = 0xFF52,
    XK_Right = 0xFF53,
    XK_Down = 0xFF54,
    XK_Prior = 0xFF55,
    XK_Next = 0xFF56,
    XK_End = 0xFF57,
    XK_Select = 0xFF60,
    XK_Print = 0xFF61,
    XK_Insert = 0xFF63,
    XK_Help = 0xFF6A,
    XK_Num_Lock = 0xFF7F,
    XK_KP_Enter = 0xFF8D,
    XK_KP_Home = 0xFF95,
    XK_KP_Left = 0xFF96,
    XK_KP_Up = 0xFF97,
    XK_KP_Right = 0xFF98,
    XK_KP_Down = 0xFF99,
    XK_KP_Prior = 0xFF9A,
    XK_KP_Next = 0xFF9B,
    XK_KP_End = 0xFF9C,
    XK_KP_Insert = 0xFF9E,
    XK_KP_Delete = 0xFF9F,
    XK_KP_Equal = 0xFFBD,
    XK_KP_Multiply = 0xFFAA,
    XK_KP_Add = 0xFFAB,
    XK_KP_Separator = 0xFFAC,
    XK_KP_Subtract = 0xFFAD,
    XK_KP_Decimal = 0xFFAE,
    XK_KP_Divide = 0xFFAF,
    XK_KP_0 = 0xFFB0,
    // Only the ends of the keypad digit range are named; keyCodeOfKeysym counts the digits between
    // them by offset.
    XK_KP_9 = 0xFFB9,
    XK_F1 = 0xFFBE,
    // F1 to F12 are contiguous, so F13 (one past this) falls through to the table, matches nothing
    // and is refused.
    XK_F12 = 0xFFC9,
    XK_Shift_L = 0xFFE1,
    XK_Shift_R = 0xFFE2,
    XK_Control_L = 0xFFE3,
    XK_Control_R = 0xFFE4,
    XK_Alt_L = 0xFFE9,
    XK_Alt_R = 0xFFEA,
    XK_Delete = 0xFFFF,
};

struct VirtualKey_t {
    uint32_t keysym;
    unsigned char virt;
};

// Searched linearly, so the order does not matter. Several key symbols share one virtual key: both
// Tab forms, left and right modifiers, and the keypad's navigation keys with their main
// counterparts.
constexpr VirtualKey_t VirtualKeys[] = {
    {XK_BackSpace, VKEY_BACK},       {XK_Tab, VKEY_TAB},           {XK_ISO_Left_Tab, VKEY_TAB},
    {XK_Clear, VKEY_CLEAR},          {XK_Return, VKEY_RETURN},     {XK_Pause, VKEY_PAUSE},
    {XK_Escape, VKEY_ESCAPE},        {XK_Next, VKEY_NEXT},         {XK_End, VKEY_END},
    {XK_Home, VKEY_HOME},            {XK_Left, VKEY_LEFT},         {XK_Up, VKEY_UP},
    {XK_Right, VKEY_RIGHT},          {XK_Down, VKEY_DOWN},         {XK_Prior, VKEY_PAGEUP},
    {XK_Select, VKEY_SELECT},        {XK_Print, VKEY_PRINT},       {XK_KP_Enter, VKEY_ENTER},
    {XK_Insert, VKEY_INSERT},        {XK_Delete, VKEY_DELETE},     {XK_Help, VKEY_HELP},
    {XK_KP_Multiply, VKEY_MULTIPLY}, {XK_KP_Add, VKEY_ADD},        {XK_KP_Separator, VKEY_SEPARATOR},
    {XK_KP_Subtract, VKEY_SUBTRACT}, {XK_KP_Decimal, VKEY_DECIMAL}, {XK_KP_Divide, VKEY_DIVIDE},
    {XK_Num_Lock, VKEY_NUMLOCK},     {XK_Scroll_Lock, VKEY_SCROLL}, {XK_Shift_L, VKEY_SHIFT},
    {XK_Shift_R, VKEY_SHIFT},        {XK_Control_L, VKEY_CONTROL}, {XK_Control_R, VKEY_CONTROL},
    {XK_Alt_L, VKEY_ALT},            {XK_Alt_R, VKEY_ALT},         {XK_KP_Equal, VKEY_EQUALS},
    // The keypad without Num Lock: its navigation keys.
    {XK_KP_Home, VKEY_HOME},         {XK_KP_Left, VKEY_LEFT},      {XK_KP_Up, VKEY_UP},
    {XK_KP_Right, VKEY_RIGHT},       {XK_KP_Down, VKEY_DOWN},      {XK_KP_Prior, VKEY_PAGEUP},
    {XK_KP_Next, VKEY_NEXT},         {XK_KP_End, VKEY_END},        {XK_KP_Insert, VKEY_INSERT},
    {XK_KP_Delete, VKEY_DELETE},
};

} // namespace

// Control becomes MODIFIER_COMMAND, the kit's command modifier.
unsigned char modifiersOfState(uint16_t state) {
    unsigned char m = 0;
    if (state & X11ShiftMask)
        m |= MODIFIER_SHIFT;
    if (state & X11Mod1Mask)
        m |= MODIFIER_ALTERNATE;
    if (state & X11ControlMask)
        m |= MODIFIER_COMMAND;
    return m;
}

// Modifiers and held buttons share one bit set, so a left drag with Shift gives kShift | kLButton.
long buttonsOfState(uint16_t state) {
    long b = 0;
    if (state & X11ShiftMask)
        b |= kShift;
    if (state & X11ControlMask)
        b |= kControl;
    if (state & X11Mod1Mask)
        b |= kAlt;
    if (state & X11Button1Mask)
        b |= kLButton;
    if (state & X11Button2Mask)
        b |= kMButton;
    if (state & X11Button3Mask)
        b |= kRButton;
    return b;
}

long buttonOfNumber(int number) {
    switch (number) {
    case 1: return kLButton;
    case 2: return kMButton;
    case 3: return kRButton;
    default: return 0;
    }
}

// The key is reset before any test, so on a false return it still holds no character, no virtual
// key and the event's modifiers.
bool keyCodeOfKeysym(uint32_t keysym, uint16_t state, VstKeyCode& key) {
    key = VstKeyCode{0, 0, modifiersOfState(state)};
    // Checked before characterOfKeysym so the space gets both its character and VKEY_SPACE, where
    // other characters get no virtual key.
    if (keysym == XK_space) {
        key.character = ' ';
        key.virt = VKEY_SPACE;
        return true;
    }
    if (const char32_t character = characterOfKeysym(keysym)) {
        key.character = VstInt32(character);
        return true;
    }
    // Keypad 3 is 0xFFB3, three past XK_KP_0, so it becomes VKEY_NUMPAD0 + 3.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        key.virt = static_cast<unsigned char>(VKEY_NUMPAD0 + (keysym - XK_KP_0));
        return true;
    }
    // F3 is 0xFFC0, two past XK_F1 at 0xFFBE, so it becomes VKEY_F1 + 2.
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        key.virt = static_cast<unsigned char>(VKEY_F1 + (keysym - XK_F1));
        return true;
    }
    for (const VirtualKey_t& v : VirtualKeys)
        if (v.keysym == keysym) {
            key.virt = v.virt;
            return true;
        }
    return false;
}

} // namespace VSTGUI
