// The library entry of QDV-VST: 8 stereo and 20 mono outputs.
#include "platform/vst2/PluginMain.h"
#include "shells/vst/VandrelFactory.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return createVandrelInstance(audioMaster, VandrelLayoutVST);
}
