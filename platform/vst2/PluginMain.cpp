#include "platform/vst2/PluginMain.h"

extern "C" {

AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    if (!audioMaster)
        return nullptr;
    try {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Older Linux hosts look the entry up as "main". A C++ function cannot be
// called main with this signature, so the symbol gets that name here.
__attribute__((visibility("default"))) AEffect* qdvVst2MainEntry(audioMasterCallback audioMaster) __asm__("main");

AEffect* qdvVst2MainEntry(audioMasterCallback audioMaster) {
    return VSTPluginMain(audioMaster);
}

} // extern "C"
