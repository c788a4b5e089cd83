#pragma once
// Keys of the X keyboard as the kit takes them: a key symbol (already chosen
// for the Shift and Num Lock state by the caller) and the modifier state of
// an X key event become a VstKeyCode: characters by their Unicode code point
// (X11KeysymText.h), other keys by their VST 2 virtual key number, the
// modifiers by their bits.
// Mouse modifier and button bits of X events become the kit's button bits.

#include "platform/vst2/VstInterface.h"

#include <cstdint>

namespace VSTGUI {

// X modifier state bits (the core protocol's).
enum X11State : uint16_t {
    X11ShiftMask = 1 << 0,
    X11LockMask = 1 << 1,
    X11ControlMask = 1 << 2,
    X11Mod1Mask = 1 << 3,  // Alt
    X11Mod2Mask = 1 << 4,  // Num Lock
    X11Button1Mask = 1 << 8,
    X11Button2Mask = 1 << 9,
    X11Button3Mask = 1 << 10,
};

// The key code of a key symbol; false for keys the kit has no use for
// (dead keys, keys of input methods, ...).
bool keyCodeOfKeysym(uint32_t keysym, uint16_t state, VstKeyCode& key);

// The VST 2 modifier bits of an X state.
unsigned char modifiersOfState(uint16_t state);

// The kit's modifier bits (kShift, kControl, kAlt) and held buttons
// (kLButton, kMButton, kRButton) of an X state.
long buttonsOfState(uint16_t state);

// The kit's button bit of an X button number (1 left, 2 middle, 3 right);
// 0 for the others.
long buttonOfNumber(int number);

} // namespace VSTGUI
