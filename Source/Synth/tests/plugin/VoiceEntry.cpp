// The library entry of the voice test plug-in.
#include "Source/Synth/tests/plugin/VoiceEngine.h"
#include "platform/vst2/PluginMain.h"

#include <new>

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) VoiceEngine(audioMaster);
}
