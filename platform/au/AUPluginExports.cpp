// What every unit library exports for its host beside its entry: the pump
// of the library's main run loop.
#include "base/RunLoop_c.h"
#include "platform/au/AUHostServices.h"

extern "C" __attribute__((visibility("default"))) int QDVAUPumpRunLoop(int64_t* msUntilNextTimer) {
    const int called = RunLoop_c::pump();
    if (msUntilNextTimer)
        *msUntilNextTimer = RunLoop_c::msUntilNextTimer();
    return called;
}
