// The library entry of the groove test plug-in.
#include "Source/Synth/tests/plugin/GrooveEngine.h"
#include "platform/vst2/PluginMain.h"

#include <new>

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) GrooveEngine(audioMaster);
}
