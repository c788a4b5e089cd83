// The library entry of QDV-VST32: 32 stereo outputs.
#include "platform/vst2/PluginMain.h"
#include "shells/vst/VandrelFactory.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return createVandrelInstance(audioMaster, VandrelLayoutVST32);
}
