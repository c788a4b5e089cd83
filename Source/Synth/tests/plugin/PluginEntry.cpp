// The library entry of the engine test plug-in, with its editor window.
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "platform/vst2/PluginMain.h"

#include <new>

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    auto* engine = new (std::nothrow) ToneEngine(audioMaster);
    if (engine)
        new (std::nothrow) ToneEditor(engine);  // registers itself with the engine, which owns it
    return engine;
}
