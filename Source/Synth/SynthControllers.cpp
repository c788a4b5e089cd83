// The engine's MIDI controllers beyond the fixed ones of its instruments:
// NRPN program and bank steps, controllers setting the parameters they are
// assigned to (absolutely or in steps), and parameter values sent back to
// the host as control changes. All of it runs on the audio thread except
// learnControllerFor.
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/NRPN_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// NRPN numbers that step the edited instrument's program and bank (with a
// value of StepThreshold or more).
constexpr int kNRPNProgramDown = 1024;
constexpr int kNRPNProgramUp = 1025;
constexpr int kNRPNBankDown = 1026;
constexpr int kNRPNBankUp = 1027;
constexpr int kStepThreshold = 64;

// "MIDI CC Mode" value that sends controllers.
constexpr int kCCModeReceiveSend = 1;

// A relative controller moves at least one step of a parameter with this
// many steps, even when the parameter has more.
constexpr int kMaxRelativeSteps = 512;
// The step of a fully accelerated relative controller.
constexpr float kAcceleratedStep = 0.05f;
// 1 / range, a hair more, so the step always crosses a whole value.
constexpr float kWholeStep = 1.00001f;

constexpr uint8_t kStatusControlChange = 0xB0;
constexpr int kMaxDataByte = 127;
// An NRPN value goes out as three control changes: 99, 98, 6.
constexpr int kNRPNMessages = 3;

float clamp01(float x) { return x >= 0.0f ? std::min(x, 1.0f) : 0.0f; }

} // namespace

// ---------------------------------------------------------------------------
// In

void Synth::processMidiCC(const uint8_t* bytes) {
    if (bytes == nullptr)
        return;
    const int channel = bytes[0] & 15;
    int number = bytes[1];
    int value = bytes[2];
    if (nrpn.decode(channel, number, value)) {
        if (value < kStepThreshold || synGloInsSet == nullptr)
            return;
        const int ins = editedInstrument();
        switch (number) {
        case kNRPNProgramDown:
        case kNRPNProgramUp: {
            const int program = synGloInsSet->getParaVal(ins, SynGloIns_c::pProgram);
            holdCmdtoGUI(ToEditor::MidiProgram, ins, program + (number == kNRPNProgramUp ? 1 : -1), 0, 0, HD_RemoveDouble);
            break;
        }
        case kNRPNBankDown:
        case kNRPNBankUp: {
            // The current bank is the edited instrument's: banks are only
            // ever selected for it.
            const int bank = synGloInsSet->getParaVal(ins, SynGloIns_c::pBank);
            holdCmdtoGUI(ToEditor::MidiBank, ins, bank + (number == kNRPNBankUp ? 1 : -1), 0, 0, HD_RemoveDouble);
            break;
        }
        default:
            break;
        }
        return;
    }
    if (ecs.isLearning())
        ecs.processCC(channel, bytes[1], bytes[2]);
    CCsetParameter(channel, bytes[1], bytes[2]);
}

void Synth::CCsetParameter(int channel, int controller, int value) {
    ECSMatch_t match;
    while (ecs.requestCC(channel, controller, value, match) != 0) {
        if (match.use == ECS2_c::UseNone)
            continue;
        Part_c* part = nullptr;
        int parameter = -1;
        int set = -1;
        // An assignment whose entry no longer resolves is passed over; the
        // assignments after it still apply.
        if (!getECSPartParaIdx(match.editId, &part, &parameter, &set) || part == nullptr)
            continue;
        float x = 0.0f;
        if (match.use == ECS2_c::UseAbsolute) {
            x = ecs.requestFl01(match.slot, value);
        } else {
            const Parameter_c* p = part->getParaPtr(set, parameter);
            if (p == nullptr)
                continue;
            const int64_t r = std::clamp<int64_t>(int64_t{p->getHighValue()} - p->getLowValue(), 1, kMaxRelativeSteps);
            const float minimum = kWholeStep / static_cast<float>(r);
            const float a = match.acceleration;
            const float step = a * kAcceleratedStep + minimum * (1.0f - a);
            const float increment = minimum > step ? minimum : std::min(step, 1.0f);
            // The step starts from the value of the set the assignment
            // writes, which for an entry of the edited instrument need not
            // be the edited one. It moves the value's place within the
            // slot's range by a step of that range, and by at least one of
            // the parameter's own steps, and keeps it within the range.
            const float current = part->getPara01(match.instrument, parameter);
            const float own = std::fabs(part->getParaStepChangeFl(match.instrument, parameter));
            const float sign = match.use == ECS2_c::UseIncrement ? 1.0f : -1.0f;
            const ECS2_c::Range_t range = ecs.requestRange(match.slot);
            const float width = range.maxPar - range.minPar;
            if (width == 0.0f) {
                x = range.minPar;
            } else {
                const float place = clamp01((current - range.minPar) / width);
                const float ownInRange = own / std::fabs(width);
                x = ecs.requestFl01(match.slot, clamp01(place + sign * std::max(ownInRange, increment)));
            }
        }
        CCsetParameterCore(match.editId, part, match.instrument, parameter, x, match.negative);
    }
}

void Synth::learnControllerFor(int set, int id) { ecs.setEditIdx(set, id); }

// ---------------------------------------------------------------------------
// Out

namespace {

// The normalised value an assignment sends: its entry's parameter in the
// set the assignment writes; 0 when the entry does not resolve.
float assignedValue(Synth& engine, int entry, int set) {
    Part_c* part = nullptr;
    int parameter = -1;
    int resolved = -1;
    if (!engine.getECSPartParaIdx(entry, &part, &parameter, &resolved) || part == nullptr)
        return 0.0f;
    return part->getPara01(set, parameter);
}

} // namespace

void Synth::sendParameterCC() {
    if (!openFlag || synGlo.getParaVal(0, SynGlo_c::pCCMode) != kCCModeReceiveSend)
        return;
    ecs.acquire();
    ECSAddress_t a;
    for (int slot = 0; ecs.getByIdx(slot, a); ++slot)
        sendParameterCCCore(a.channel, a.number, ecs.requestCCVal(slot, assignedValue(*this, a.editId, a.instrument)));
}

void Synth::sendParameterCC(int set, int entry) {
    if (!openFlag || synGlo.getParaVal(0, SynGlo_c::pCCMode) != kCCModeReceiveSend)
        return;
    ecs.acquire();
    ECSAddress_t a;
    // An entry no controller is assigned to sends nothing: its parameter,
    // which the user-interface side may be writing, is not read.
    if (!ecs.getByEdit(set, entry, 0, a))
        return;
    float v = assignedValue(*this, entry, set);
    if (isInvMIDICC(entry))
        v = 1.0f - v;
    for (int k = 0; ecs.getByEdit(set, entry, k, a); ++k)
        sendParameterCCCore(a.channel, a.number, ecs.requestCCVal(a.slot, v));
}

void Synth::sendParameterCCCore(int channel, int controller, int value) {
    // A controller number goes out as one control change; an NRPN number
    // (an assignment learned on one) as its address and a data entry, in
    // one list. Numbers no message can carry are not sent.
    if (controller < 0 || controller > NRPN_c::MaxNumber)
        return;
    const bool nrpn = controller > kMaxDataByte;
    int messages[kNRPNMessages][2] = {{controller, value}};
    int count = 1;
    if (nrpn) {
        messages[0][0] = NRPN_c::ControllerNumberHigh;
        messages[0][1] = controller >> 7;
        messages[1][0] = NRPN_c::ControllerNumberLow;
        messages[1][1] = controller & kMaxDataByte;
        messages[2][0] = NRPN_c::ControllerDataEntry;
        messages[2][1] = value;
        count = kNRPNMessages;
    }
    // From the audio thread the messages go out where the piece being
    // rendered starts in the host's block (they are sent at its start);
    // from any other thread at the start of the host's next block.
    const int delta = onAudioThread() ? piece.start : 0;
    VstMidiEvent events[kNRPNMessages]{};
    alignas(VstEvents) uint8_t listBytes[vstEventsSize(kNRPNMessages)]{};
    auto* list = reinterpret_cast<VstEvents*>(listBytes);
    list->numEvents = count;
    for (int i = 0; i < count; ++i) {
        VstMidiEvent& e = events[i];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = delta;
        // Data bytes keep below 128: anything above would read as a status.
        e.midiData[0] = static_cast<char>(kStatusControlChange + (channel & 15));
        e.midiData[1] = static_cast<char>(messages[i][0] & kMaxDataByte);
        e.midiData[2] = static_cast<char>(messages[i][1] & kMaxDataByte);
        vstEventEntries(list)[i] = reinterpret_cast<VstEvent*>(&e);
    }
    sendVstEventsToHost(list);
}

int Synth::getParaHighValue(int entry) {
    const Parameter_c* p = getParaPtr(entry);
    return p != nullptr ? p->getHighValue() : 0;
}

int Synth::getParaLowValue(int entry) {
    const Parameter_c* p = getParaPtr(entry);
    return p != nullptr ? p->getLowValue() : 0;
}
