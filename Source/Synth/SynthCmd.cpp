// The engine's side of the command rings: posting records and executing
// them on the audio thread and on the user-interface thread.
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthEditor_i.h"
#include "base/OsLib_c.h"

namespace {

constexpr int kCodeMeter = 28;
constexpr int kCodeDirectoryWrite = 29;

} // namespace

bool Synth::holdRecord(CmdBuffer_c& ring, const HoldData_c& record, tHD_RemoveDouble mode) {
    // The audio thread never waits for another producer of a ring: it
    // gives the record up instead.
    if (onAudioThread())
        return ring.holdEventRT(&record, mode);
    return ring.holdEvent(&record, mode);
}

bool Synth::holdCmdtoRT(int code, int instrument, int value, uint64_t first, uint64_t second,
                        tHD_RemoveDouble mode) {
    if (code == HoldData_c::kCodeControllerEcho && getSampleCounter() == 0)
        return false;
    return holdRecord(ringToRT, HoldData_c(static_cast<uint8_t>(code), instrument, value, first, second), mode);
}

bool Synth::holdCmdtoGUI(int code, int instrument, int value, uint64_t first, uint64_t second,
                         tHD_RemoveDouble mode) {
    if (code == HoldData_c::kCodeControllerEcho && getSampleCounter() == 0)
        return false;
    return holdRecord(ringToGUI, HoldData_c(static_cast<uint8_t>(code), instrument, value, first, second), mode);
}

bool Synth::postMessageToGUI(const char* title, const char* text) {
    char* copy = HoldData_c::makeText(text);
    if (copy == nullptr)
        return false;
    HoldData_c record(HoldData_c::kCodeText, 0, 0);
    record.setFirstPtr(copy);
    record.setSecondPtr(title);
    // A record that is not queued has its text freed by the ring.
    return ringToGUI.holdTextEvent(&record, HD_RemoveDouble);
}

void Synth::processRTCmd(HoldData_c record) {
    switch (record.code) {
    case 0:
        return;
    case 'Q':
    case 'X':
        if (record.instrument >= 0 && record.instrument < instrumentCount)
            if (Instrument_c* ins = getInstPtr(record.instrument))
                ins->processMidi(record.midi, record.code == 'Q');
        return;
    case 'R':
        MidiReset();
        return;
    case HoldData_c::kCodeHardNoteOff:
        hardNoteOff(record.instrument);
        return;
    case 'S':
        if (record.instrument == 255)
            AllNotesOff();
        else
            AllNotesOff(record.instrument);
        return;
    case HoldData_c::kCodeControllerEcho:
        if (record.value == -1)
            sendParameterCC();
        else
            sendParameterCC(record.instrument, record.value);
        return;
    default: {
        const HoldData_c passed(record.code, record.instrument, record.value, record.first, 0);
        ringToGUI.holdEventRT(&passed, HD_Append);
        return;
    }
    }
}

void Synth::processGuiHoldBufferCmd(HoldData_c record) {
    switch (record.code) {
    case 0:
        return;
    case kCodeMeter: {
        auto* part = static_cast<Part_c*>(record.firstPtr());
        const auto* level = static_cast<const double*>(record.secondPtr());
        if (part != nullptr && level != nullptr) {
            part->setPara01(record.instrument, record.value, static_cast<float>(*level));
            updateEditor(part, record.value, record.instrument, false);
        }
        return;
    }
    case kCodeDirectoryWrite: {
        Part_c* part = nullptr;
        int parameter = 0;
        int set = 0;
        if (getPartParaIdx(record.instrument, &part, &parameter, &set)) {
            if (part != nullptr)
                part->setParaVal(set, parameter, record.value);
            postprocessParaChange(set, part, parameter);
            updateEditor(record.instrument, false);
        }
        return;
    }
    case 'I':
        if (synGlo.getParaVal(0, SynGlo_c::pAllowHostProgram) != 0)
            setProgramCore(record.value);
        return;
    case 'J':
    case 'M':
        setInsPrg(record.instrument, record.value);
        return;
    case 'K':
        setInsBnk(record.instrument, record.value, false);
        return;
    case ECS2_c::RecordCode:
        ecs.executeRecord(record);
        return;
    case 'N':
        setInsBnk(record.instrument, record.value, true);
        return;
    case HoldData_c::kCodeFollowUp:
        postprocessParaChange(record.instrument, static_cast<Part_c*>(record.firstPtr()), record.value);
        return;
    case 'O':
        setEditIns(record.instrument);
        return;
    case HoldData_c::kCodeText: {
        const auto* title = static_cast<const char*>(record.secondPtr());
        OsLib_c::tellUser(title ? title : "", static_cast<const char*>(record.firstPtr()));
        HoldData_c::freeText(record.firstPtr());
        return;
    }
    default:
        processGUICmd(record.code, record.instrument, record.value, record.firstPtr());
        return;
    }
}

bool Synth::processGUICmd(int command, int instrument, int value, void* data) {
    Busy_c busy(guiBusy);
    if (instrument == -1 && command != 61)
        instrument = editIns;
    switch (command) {
    case 5:
        return handleKey(value % 256);
    case 13:
        // The last loaded program path goes into the directory entry's path
        // parameter (completed with program files).
        return true;
    case 15:
    case 16:
        nextPatchFile(instrument, command == 15);
        return true;
    case 51:
        if (synthEditor != nullptr)
            synthEditor->switchSetup();
        return true;
    case 61:
        triggerNote(instrument, static_cast<Note_c*>(data));
        return true;
    case 62:
    case 91:
        return true;
    case 63:
    case 64:
        if (synthEditor != nullptr)
            synthEditor->showMore(command == 63);
        return true;
    default:
        return false;
    }
}
