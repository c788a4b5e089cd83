#pragma once
// What the deliverable tests make with the engine library, as a host would
// have stored it: an engine of the deliverables' sources opened in process
// (its chunks taken as a host takes them), and the program chunk of pad 0
// (the program the host has selected) with the pad turned into a kick drum
// model, which the tests hand the plug-in so that it sounds on the pad's
// trigger note.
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
inline constexpr int BankChunk = 0;

// An engine made and opened as a host makes one, closed with the object;
// its messages (the report of the REX library missing here) are answered.
class OpenedEngine {
public:
    OpenedEngine() {
        effect = createVandrelInstance(&plugintest::quietHost, VandrelLayoutVST);
        if (effect != nullptr) {
            record = effect->getAeffect();
            record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
        }
    }
    ~OpenedEngine() {
        if (record != nullptr)
            record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    }
    OpenedEngine(const OpenedEngine&) = delete;
    OpenedEngine& operator=(const OpenedEngine&) = delete;

    // Null when the engine could not be made.
    Vandrel_c* engine() const { return static_cast<Vandrel_c*>(effect); }
    // The bank or program chunk as effGetChunk hands it out; empty when
    // there is none.
    std::vector<uint8_t> chunk(int index) const {
        std::vector<uint8_t> out;
        void* data = nullptr;
        const VstIntPtr size = record != nullptr ? record->dispatcher(record, effGetChunk, index, 0, &data, 0.0f) : 0;
        if (size > 0 && data)
            out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        return out;
    }

private:
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    AudioEffect* effect = nullptr;
    AEffect* record = nullptr;
};

inline std::vector<uint8_t> kickProgram() {
    OpenedEngine made;
    if (made.engine() == nullptr)
        return {};
    made.engine()->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    return made.chunk(ProgramChunk);
}

} // namespace vsttest
