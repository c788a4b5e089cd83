#pragma once
// A machine whose user has seen the message of the missing REX library:
// the next starts are quiet about it, so no box of it comes over a window
// a test looks at.
#include "base/Preferences_c.h"
#include "engine/VandrelRex.h"

namespace enginetest {

inline bool rexMessageSeen() {
    return Preferences_c::shared().setInteger(VandrelRex_c::SuppressKey, VandrelRex_c::SuppressStarts);
}

} // namespace enginetest
