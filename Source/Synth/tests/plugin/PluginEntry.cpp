// The library entry of the engine test plug-in.
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "platform/vst2/PluginMain.h"

#include <new>

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) ToneEngine(audioMaster);
}
