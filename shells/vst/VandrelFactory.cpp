// The instance factory of the VST 2 deliverables.
#include "shells/vst/VandrelFactory.h"

#include <new>

AudioEffect* createVandrelInstance(audioMasterCallback audioMaster, VandrelLayout_t layout) {
    // A constructor that throws has its storage released by the new
    // expression; the host then gets no instance.
    try {
        return new (std::nothrow) Vandrel_c(audioMaster, layout);
    } catch (...) {
        return nullptr;
    }
}
