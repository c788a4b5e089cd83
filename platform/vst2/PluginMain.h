#pragma once
// The entry of a VST 2 plug-in library. A plug-in links the target
// qdv_vst2_entry (or adds qdv_vst2_plugin in CMake), which exports
// VSTPluginMain and, for older Linux hosts, the same entry under the name
// main; the plug-in itself defines createEffectInstance.
//
// VSTPluginMain asks the host for its interface version first: a host that
// answers 0 gets no instance. Then it calls createEffectInstance and hands
// the new instance's AEffect record to the host, which owns it from then on
// and ends it with effClose. Nothing thrown inside reaches the host: a
// failure gives null.

#include "platform/vst2/AudioEffect.h"

// Defined by each plug-in: one new instance per call, null on failure.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

extern "C" {
__attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster);
}
