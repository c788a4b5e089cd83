#pragma once
// The program chunk of pad 0 (the program the host has selected) with the
// pad turned into a kick drum model, made by the engine library as a host
// would have stored it: what the deliverable tests hand the plug-in so that
// it sounds on the pad's trigger note.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "base/ScriptedResponder_c.h"
#include "shells/vst/VandrelFactory.h"

#include <cstdint>
#include <vector>

namespace vsttest {

// Pad 0 answers note 35.
inline constexpr int KickKey = 35;
// effGetChunk's index: the current program, not the bank.
inline constexpr int ProgramChunk = 1;

inline std::vector<uint8_t> kickProgram() {
    ScriptedResponder_c script;  // answers the report of the REX library missing here
    ScopedResponder_c use(script);
    AudioEffect* effect = createVandrelInstance(&plugintest::quietHost, VandrelLayoutVST);
    if (!effect)
        return {};
    AEffect* record = effect->getAeffect();
    record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
    static_cast<Vandrel_c*>(effect)->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    void* data = nullptr;
    const VstIntPtr size = record->dispatcher(record, effGetChunk, ProgramChunk, 0, &data, 0.0f);
    std::vector<uint8_t> chunk;
    if (size > 0 && data)
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    return chunk;
}

} // namespace vsttest
