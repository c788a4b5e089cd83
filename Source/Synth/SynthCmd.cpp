// The engine's side of the command rings: posting records and executing
// them on the audio thread and on the user-interface thread.
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthEditor_i.h"
#include "base/OsLib_c.h"

bool Synth::holdRecord(CmdBuffer_c& ring, const HoldData_c& record, tHD_RemoveDouble mode) {
    // The audio thread never waits for another producer of a ring: it
    // gives the record up instead.
    if (onAudioThread())
        return ring.holdEventRT(&record, mode);
    return ring.holdEvent(&record, mode);
}

bool Synth::holdCmdtoRT(int code, int instrument, int value, uint64_t first, uint64_t second,
                        tHD_RemoveDouble mode) {
    // A controller echo is not queued before any samples have been counted; the caller gets false
    // as if the ring had refused it.
    if (code == ToAudio::ControllerEcho && getSampleCounter() == 0)
        return false;
    // The code is stored in one byte, so the record carries only its low eight bits.
    return holdRecord(ringToRT, HoldData_c(static_cast<uint8_t>(code), instrument, value, first, second), mode);
}

bool Synth::holdCmdtoGUI(int code, int instrument, int value, uint64_t first, uint64_t second,
                         tHD_RemoveDouble mode) {
    if (code == ToAudio::ControllerEcho && getSampleCounter() == 0)
        return false;
    return holdRecord(ringToGUI, HoldData_c(static_cast<uint8_t>(code), instrument, value, first, second), mode);
}

bool Synth::postMessageToGUI(const char* title, const char* text) {
    char* copy = HoldData_c::makeText(text);
    // When the text cannot be copied, no record is built and nothing needs freeing.
    if (copy == nullptr)
        return false;
    HoldData_c record(ToEditor::Text, 0, 0);
    record.setFirstPtr(copy);
    record.setSecondPtr(title);
    // A record that is not queued has its text freed by the ring.
    return ringToGUI.holdTextEvent(&record, HD_RemoveDouble);
}

// Works on a copy of the waiting notes, and empties the list before replaying them. processRTCmd
// may put a still-blocked note back into deferredNotes, and that note then waits for the next
// block instead of being replayed again in this loop. Notes are replayed in the order they
// arrived.
void Synth::retryDeferredNotes() {
    HoldData_c pending[MaxDeferredNotes];
    const int n = deferredNoteCount;
    for (int k = 0; k < n; ++k)
        pending[k] = deferredNotes[k];
    deferredNoteCount = 0;
    for (int k = 0; k < n; ++k)
        processRTCmd(pending[k]);
}

void Synth::processRTCmd(HoldData_c record) {
    switch (record.code) {
    case 0:
        return;
    case ToAudio::EditorNote:
    case ToAudio::EditorNoteUnfiltered:
        // A note for an instrument outside 0..instrumentCount-1 is dropped without notice.
        if (record.instrument >= 0 && record.instrument < instrumentCount)
            if (Instrument_c* ins = getInstPtr(record.instrument)) {
                // A note starts from the parameters a write of the
                // user-interface side changes: while one is under way (or a
                // note of the instrument waits already) it waits for the
                // next block.
                bool waiting = false;
                // Once one note of an instrument waits, every later note of that instrument waits
                // behind it, even if the lock is free now. This keeps that instrument's notes in
                // order.
                for (int k = 0; k < deferredNoteCount && !waiting; ++k)
                    waiting = deferredNotes[k].instrument == record.instrument;
                if (waiting || !ins->getParaLock().getImmediateReadPermission()) {
                    // When MaxDeferredNotes notes already wait, the note is lost.
                    if (deferredNoteCount < MaxDeferredNotes)
                        deferredNotes[deferredNoteCount++] = record;
                    return;
                }
                // Only EditorNote passes true; EditorNoteUnfiltered passes false.
                ins->processMidi(record.midi, record.code == ToAudio::EditorNote);
                // Gives back the read permission that the successful getImmediateReadPermission
                // call took.
                ins->getParaLock().releaseReadPermission();
            }
        return;
    case ToAudio::MidiReset:
        MidiReset();
        return;
    case ToAudio::AllNotesOff:
        if (record.instrument == ToAudio::AllInstruments)
            AllNotesOff();
        else
            AllNotesOff(record.instrument);
        return;
    case ToAudio::ControllerEcho:
        if (record.value == ToAudio::AllControllers)
            sendParameterCC();
        else
            sendParameterCC(record.instrument, record.value);
        return;
    // Any other code is forwarded to the user-interface ring with the real-time push, appended,
    // and with its second word cleared.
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
    case ToEditor::Meter: {
        // The meter record carries the part in its first pointer and the level as a double in its
        // second; both must be non-null.
        auto* part = static_cast<Part_c*>(record.firstPtr());
        const auto* level = static_cast<const double*>(record.secondPtr());
        if (part != nullptr && level != nullptr) {
            part->setPara01(record.instrument, record.value, static_cast<float>(*level));
            updateEditor(part, record.value, record.instrument, false);
        }
        return;
    }
    case ToEditor::DirectoryWrite: {
        Part_c* part = nullptr;
        int parameter = 0;
        int set = 0;
        // Here the record's instrument field holds the directory id, and value holds the new raw
        // parameter value.
        if (getPartParaIdx(record.instrument, &part, &parameter, &set)) {
            if (part != nullptr)
                part->setParaVal(set, parameter, record.value);
            postprocessParaChange(set, part, parameter);
            updateEditor(record.instrument, false);
        }
        return;
    }
    case ToEditor::HostProgram:
        // A host program change is applied only while the global pAllowHostProgram parameter is
        // nonzero.
        if (synGlo.getParaVal(0, SynGlo_c::pAllowHostProgram) != 0)
            setProgramCore(record.value);
        return;
    case ToEditor::InsProgram:
    case ToEditor::MidiProgram:
        setInsPrg(record.instrument, record.value);
        return;
    case ToEditor::InsBank:
        setInsBnk(record.instrument, record.value, false);
        return;
    case ToEditor::ControllerAssignment:
        ecs.executeRecord(record);
        return;
    case ToEditor::MidiBank:
        setInsBnk(record.instrument, record.value, true);
        return;
    case ToEditor::FollowUp: {
        // Carried out here, whichever thread this is: never handed over again.
        followUpThread.store(OsLib_c::getCurrentThreadID());
        // The second word selects the kind of follow-up. For a send unit or a plain part,
        // instrument is the set and value the parameter. A system part gets value through
        // storeHandedOver.
        if (record.second == ToEditor::FollowUpOfSendUnit)
            postprocessParaChangeFxs(record.instrument, static_cast<Part_c*>(record.firstPtr()), record.value);
        else if (record.second == ToEditor::FollowUpOfSystemPart)
            static_cast<SysGloBase_c*>(record.firstPtr())->storeHandedOver(record.value);
        else
            postprocessParaChange(record.instrument, static_cast<Part_c*>(record.firstPtr()), record.value);
        followUpThread.store(0);
        return;
    }
    case ToEditor::EditIns:
        setEditIns(record.instrument);
        return;
    case ToEditor::Text: {
        const auto* title = static_cast<const char*>(record.secondPtr());
        // A null title is shown as an empty string. The text is freed after it is shown, which
        // pairs with makeText in postMessageToGUI.
        tellUserSafe(title ? title : "", static_cast<const char*>(record.firstPtr()));
        HoldData_c::freeText(record.firstPtr());
        return;
    }
    default: {
        // For the length of the command, WindowEdit_c receives this engine only when the record
        // came from the window (second is FromWindow); otherwise it receives null.
        const WindowEdit_c edit(record.second == ToEditor::FromWindow ? this : nullptr);
        processGUICmd(record.code, record.instrument, record.value, record.firstPtr());
        return;
    }
    }
}

bool Synth::processGUICmd(int command, int instrument, int value, void* data) {
    // guiBusy stays marked for the whole command, including nested parameter writes.
    Busy_c busy(guiBusy);
    // -1 stands for the edited instrument, except for TriggerNote, which receives -1 unchanged.
    if (instrument == -1 && command != EditorCmd::TriggerNote)
        instrument = editIns;
    switch (command) {
    case EditorCmd::Key:
        // Only the low byte of the key value is used: 300 becomes 44.
        return handleKey(value % 256);
    case EditorCmd::ProgramPathToEntry: {
        // The edited instrument's last loaded program path goes into the
        // path parameter of the directory entry named by `instrument`.
        Part_c* part = nullptr;
        int parameter = -1;
        int set = -1;
        const Tool::Disk::Path_c last = getLastLoadedPreset(editIns);
        // Fails when nothing has been loaded for the edited instrument, or when the entry named by
        // instrument resolves to no part.
        if (last.empty() || !getPartParaIdx(instrument, &part, &parameter, &set) || part == nullptr)
            return false;
        setParaPath(instrument, last);
        return true;
    }
    case EditorCmd::NextProgramFile:
    case EditorCmd::PreviousProgramFile:
        nextPatchFile(instrument, command == EditorCmd::NextProgramFile);
        return true;
    case EditorCmd::SwitchSetup:
        if (synthEditor != nullptr)
            synthEditor->switchSetup();
        return true;
    case EditorCmd::TriggerNote:
        triggerNote(instrument, static_cast<Note_c*>(data));
        return true;
    case EditorCmd::NoAction:
    case EditorCmd::ModWheel:
        // These commands have nothing to do but still count as handled.
        return true;
    case EditorCmd::ShowMore:
    case EditorCmd::ShowLess:
        if (synthEditor != nullptr)
            synthEditor->showMore(command == EditorCmd::ShowMore);
        return true;
    default:
        // An unknown command returns false, so the caller can treat it as unhandled.
        return false;
    }
}
