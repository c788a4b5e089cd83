// The unit object's base and the lock its opens run under.
#include "platform/au/ComponentBase.h"

#include "base/Lock_c.h"

// A null instance gives a zero-filled description.
ComponentBase::ComponentBase(ComponentInstance ci)
    : instance(ci), description(ci ? ci->description : AudioComponentDescription{}) {}

ComponentBase::~ComponentBase() = default;

OSStatus ComponentBase::ComponentEntryDispatch(ComponentParameters* params) {
    switch (params->what) {
    case kComponentVersionSelect:
        return Version();
    case kComponentCanDoSelect:
        // The bool from CanDo becomes the status 1 or 0.
        return CanDo(ComponentArgs::arg<int32_t>(params, 0)) ? 1 : 0;
    default:
        // Selectors that no subclass override handles end here.
        return kAudio_UnimplementedError;
    }
}

bool ComponentBase::CanDo(int32_t selector) const {
    return selector == kComponentOpenSelect || selector == kComponentCloseSelect || selector == kComponentCanDoSelect ||
           selector == kComponentVersionSelect;
}

Lock_c& ComponentBase::OpenLock() {
    // The function-local static is built once, on first call, with thread-safe initialization.
    static Lock_c lock;
    return lock;
}
