#pragma once
// A host callback for driving a test engine directly on the test's thread:
// it gives its version and the time information below, answers 0 to
// everything else and allocates nothing itself, so allocation checks of
// the audio path count only the engine's own.

#include "platform/vst2/VstInterface.h"

namespace plugintest {

inline VstTimeInfo quietTime{};

inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&quietTime);
    default:
        return 0;
    }
}

} // namespace plugintest
