// The library entry of the groove test plug-in, with the gallery editor
// (which shows the groove drag source).
#include "Source/Synth/tests/plugin/GrooveEngine.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "platform/vst2/PluginMain.h"

#include <new>

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    auto* engine = new (std::nothrow) GrooveEngine(audioMaster);
    if (engine)
        new (std::nothrow) ToneEditor(engine);  // registers itself with the engine, which owns it
    return engine;
}
