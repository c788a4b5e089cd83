// Update events and the editor-side queue: the typed reports of the sample
// memory, the editor and the library pages (ProductSpecificUpdate), and the
// records the audio side leaves for the editor side
// (processGuiHoldBufferCmd). The sample browser's preview, the pad
// audition and the groove preview live here. Everything runs on the
// user-interface thread under the editor-work counter.

#include "Source/Synth/CmdCodes.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelEditor_i.h"
#include "base/OsLib_c.h"
#include "engine/Vandrel_c.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Previews and auditions play this note.
constexpr int PreviewKey = 108;
constexpr int PreviewVelocity = 100;
// Seconds to the stored "Sound Length" in thousandths.
constexpr float SoundLengthUnits = 1000.0f;
constexpr int ProgramMask = 127;
constexpr const char* KitExtension = "QD_V_Kit";
// A pad preview's backup: names tried, and the file's access (the user's
// own).
constexpr int TempNameTries = 29;
constexpr mode_t TempFileMode = 0600;

// Two files differ when their texts differ, ignoring case, or one is
// absolute and the other not.
bool differs(const Tool::Disk::Path_c& a, const Tool::Disk::Path_c& b) {
    return a.compare(b, false) != 0 || a.isAbsolute() != b.isAbsolute();
}

bool validInstrument(int instrument) { return instrument >= 0 && instrument < Vandrel_c::Instruments; }

} // namespace

// ---------------------------------------------------------------------------
// Update events

void Vandrel_c::ProductSpecificUpdate(int entry, PSUData_i* data) {
    Busy_c busy(guiBusy);
    // The sample memory's reports: headless too, so program loads and
    // restores keep their pads' sample formats.
    if (entry < 0) {
        if (const auto* info = dynamic_cast<const InstrumentSamplesInfo_c*>(data)) {
            takeSamplesInfo(*info);
            return;
        }
        // A loop's sample that its load met missing takes the loop's
        // restored slices once it is found.
        if (const auto* found = dynamic_cast<const MissingSampleFound_c*>(data)) {
            if (found->instrument >= FirstSlice && found->layer == 0 &&
                (found->instrument - FirstSlice) % SlicesPerLoop == 0)
                loopSampleFound((found->instrument - FirstSlice) / SlicesPerLoop);
            return;
        }
        // A folder where the user located a missing sample serves the rest
        // of that load alone, which the sample memory keeps: a later load,
        // another track's or another instance's, never takes a file of the
        // same name from it unasked.
        if (dynamic_cast<const SearchPathInfo_c*>(data) != nullptr)
            return;
        if (const auto* rexInfo = dynamic_cast<const Tool::Rex::Info_c*>(data)) {
            takeRexSlices(*rexInfo);
            return;
        }
    }
    // Everything else comes from the editor and the library pages.
    if (vandrelEditor == nullptr)
        return;
    if (entry >= 0) {
        // The loop page's slice edits (VandrelLoops.cpp).
        if (sliceEdit(entry, data))
            return;
        // An edit of a directory entry: its group's members follow.
        if (getGroupType(entry) >= 0)
            groupEdit(entry, getEditIns(), dynamic_cast<GroupDeltaValue_c*>(data));
        return;
    }
    if (data == nullptr)
        return;
    if (const auto* preview = dynamic_cast<const GUI::SamplePreviewItem_c*>(data)) {
        previewSample(preview->file);
    } else if (const auto* drop = dynamic_cast<const DraggedFilePath_c*>(data)) {
        if (drop->sourceName.compare(DraggedFilePath_c::LayerDropArea, false) == 0)
            dropOnLayerRow(*drop);
        else if (drop->sourceName.compare(DraggedFilePath_c::SampleDisplay, false) == 0 &&
                 drop->targetEntry >= VandrelId::DisplaySets && drop->targetEntry < VandrelId::LoopDisplaySets)
            dropOnPadDisplay(*drop);
        else if (drop->sourceName.compare(DraggedFilePath_c::SampleDisplay, false) == 0)
            dropOnLoopDisplay(*drop);
    } else if (const auto* pad = dynamic_cast<const GUI::LibrarianPadEvent*>(data)) {
        padLibrarianEvent(*pad);
    } else if (const auto* loop = dynamic_cast<const GUI::LibrarianLoopEvent*>(data)) {
        loopLibrarianEvent(*loop);
    } else if (const auto* midi = dynamic_cast<const GUI::LibrarianMidiEvent*>(data)) {
        midiLibrarianEvent(*midi);
    } else if (const auto* move = dynamic_cast<const GUI::MovePerfSetItem*>(data)) {
        movePerfSetItem(move->from, move->to);
    } else if (const auto* kit = dynamic_cast<const GUI::LibrarianKitEvent*>(data)) {
        if (kit->action == GUI::LibrarianLoad)
            vandrelEditor->loadKit(kit->item.path);
    }
}

void Vandrel_c::takeSamplesInfo(const InstrumentSamplesInfo_c& info) {
    const int i = info.instrument;
    if (!validInstrument(i))
        return;
    // What an instrument's samples are like stays as it was stored while
    // one of them is missing: the state and files written meanwhile keep
    // it.
    if (sampleMemory.InsMissesSamples(i))
        return;
    insSet.setParaVal(i, VandrelGloIns_c::pSampleRate, info.maxSampleRate);
    insSet.setParaVal(i, VandrelGloIns_c::pBitDepth, info.maxBits);
    insSet.setParaVal(i, VandrelGloIns_c::pChannels, info.maxChannels - 1);
    // Converted within the parameter's range: a length beyond it is no
    // integer to truncate.
    const float length = info.longestLength * SoundLengthUnits;
    const Parameter_c* para = insSet.getParaPtr(i, VandrelGloIns_c::pSoundLength);
    const int limit = para != nullptr ? para->getHighValue() : 0;
    const int stored = length >= static_cast<float>(limit) ? limit : (length > 0.0f ? static_cast<int>(length) : 0);
    insSet.setParaVal(i, VandrelGloIns_c::pSoundLength, stored);
}

void Vandrel_c::previewSample(const Tool::Disk::Path_c& file) {
    if (file.empty()) {
        hardNoteOff(PreviewInstrument);
        return;
    }
    // The preview instrument takes over the edited pad's sound once. The
    // preview's own changes below are no change of the pad: the flag is
    // raised after them.
    if (!session.previewPrepared) {
        void* chunk = nullptr;
        const int size = getChunkPreset(getEditIns(), &chunk);
        if (size > 0 && chunk != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(chunk);
            const std::vector<uint8_t> copy(bytes, bytes + size);
            {
                AudioHeld_c held(*this);
                setChunkPreset(getCurPrgIdx(PreviewInstrument), copy.data(), size, nullptr);
            }
            checkSetFlagReady();
        }
    }
    const int command = WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename);
    Tool::Disk::Path_c loaded;
    sampleMemory.getParaPath(PreviewInstrument, command, &loaded);
    if (differs(file, loaded)) {
        sampleMemory.setParaPath(PreviewInstrument, command, file);
        insSet.setParaVal(PreviewInstrument, VandrelGloIns_c::pVoices, 1);
        postprocessParaChange(PreviewInstrument, &insSet, VandrelGloIns_c::pVoices);
        synGloIns.setParaVal(PreviewInstrument, SynGloIns_c::pChoke, 1);
        postprocessParaChange(PreviewInstrument, &synGloIns, SynGloIns_c::pChoke);
    }
    Note_c note(PreviewKey, PreviewVelocity);
    synGloIns.setParaVal(PreviewInstrument, SynGloIns_c::pTrigger, note.key);
    postprocessParaChange(PreviewInstrument, &synGloIns, SynGloIns_c::pTrigger);
    sampleMemory.setParaVal(PreviewInstrument, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneLo), note.key);
    sampleMemory.setParaVal(PreviewInstrument, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneHi), note.key);
    session.previewPrepared = true;
    processGUICmd(EditorCmd::TriggerNote, VandrelId::triggerEntry(PreviewInstrument), 0, &note);
}

void Vandrel_c::dropOnLayerRow(const DraggedFilePath_c& drop) {
    const int offset = drop.targetEntry - VandrelId::LayerRows;
    if (offset < 0 || offset >= LayerPageRows * VandrelId::LayerRowIds)
        return;
    const int row = offset / VandrelId::LayerRowIds;
    const int pad = getEditIns();
    int layer = LayerPageRows * getParaVal(VandrelId::VelZone) + row;
    bool any = false;
    for (const Tool::Disk::Path_c& file : drop.files) {
        if (!WaveRAM2_c::validLayer(layer))
            break;
        if (!sampleMemory.isExtSupported(file.getExt()))
            continue;
        sampleMemory.setParaPath(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::CmdLoadFilename), file);
        ++layer;
        any = true;
    }
    if (any) {
        updatePadAttributes(pad);
        updateEditor();
    }
}

void Vandrel_c::dropOnPadDisplay(const DraggedFilePath_c& drop) {
    const int pad = getEditIns();
    // The layer the display shows, as its row's commands take it.
    const int layer = getParaVal(VandrelId::SDSample);
    if (!validInstrument(pad) || !WaveRAM2_c::validLayer(layer))
        return;
    for (const Tool::Disk::Path_c& file : drop.files) {
        if (!sampleMemory.isExtSupported(file.getExt()))
            continue;
        sampleMemory.setParaPath(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::CmdLoadFilename), file);
        updatePadAttributes(pad);
        // The display's scroll bar follows the new sample's length.
        setSliderSize(pad);
        updateEditor();
        return;
    }
}

void Vandrel_c::padLibrarianEvent(const GUI::LibrarianPadEvent& event) {
    switch (event.action) {
    case GUI::LibrarianLoad:
        // A load during a preview keeps the previewed pad.
        if (!tempPad.empty()) {
            Tool::Disk::deleteFile(tempPad);
            tempPad = Tool::Disk::Path_c();
        } else if (validInstrument(event.slot)) {
            vandrelEditor->loadPad(event.slot, event.item.path);
        }
        return;
    case GUI::LibrarianPreview:
        // The pad is replaced only once its backup is on disk: a preview
        // without one could never be undone.
        if (event.slot < 0 || event.slot >= Pads || (tempPad.empty() && !backupPreviewedPad(event.slot)))
            return;
        vandrelEditor->loadPad(event.slot, event.item.path);
        return;
    case GUI::LibrarianExitPreview:
        if (!tempPad.empty())
            restorePreviewedPad(event.slot);
        return;
    case GUI::LibrarianAudition: {
        if (differs(event.item.path, previewPadFile)) {
            vandrelEditor->loadPad(ScratchPad, event.item.path);
            previewPadFile = event.item.path;
        }
        Note_c note(PreviewKey, PreviewVelocity);
        processGUICmd(EditorCmd::TriggerNote, VandrelId::triggerEntry(ScratchPad), 0, &note);
        return;
    }
    default:
        return;
    }
}

bool Vandrel_c::backupPreviewedPad(int pad) {
    if (tempFolder.empty() ||
        (Tool::Disk::exists(tempFolder) != Tool::Disk::Exists && !Tool::Disk::createDirTree(tempFolder)))
        return false;
    for (int attempt = 0; attempt < TempNameTries; ++attempt) {
        const Tool::Disk::Path_c file = tempFolder / Tool::Disk::Path_c("temp_pad" + std::to_string(::random()));
        // Taken by exclusive creation: a name another instance or process
        // holds is never written over.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, TempFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::close(fd);
        if (needToSave(pad) && !exportPad(pad, file, false, false, false)) {
            Tool::Disk::deleteFile(file);
            return false;
        }
        tempPad = file;
        return true;
    }
    return false;
}

void Vandrel_c::restorePreviewedPad(int pad) {
    struct stat info {};
    const bool emptyPad = ::stat(tempPad.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
    if (emptyPad && pad >= 0 && pad < Pads) {
        // The pad was empty before the preview: it is emptied again.
        const int edited = getEditIns();
        hardNoteOff(pad);
        sampleMemory.freeAllSamples(pad);
        insSet.setParaVal(pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenSampler);
        Synth::setEditIns(pad);
        initPresetUni(getCurPrgIdx(pad), ModuleRegistry_c::PerInstrument);
        handlePrgChanged(pad);
        setEditIns(edited);
        updateEditor();
        mapGM();
    } else if (!emptyPad && pad >= 0 && pad < Pads) {
        vandrelEditor->loadPad(pad, tempPad);
    }
    Tool::Disk::deleteFile(tempPad);
    tempPad = Tool::Disk::Path_c();
}

// ---------------------------------------------------------------------------
// The groove preview

void Vandrel_c::setGrooveTo(const Tool::Search::LibrarianMidiItem_c& item, const Tool::Disk::Path_c& file) {
    groovePlayer.setParaPath(0, MIDIPlayer_c::pFilename, file);
    groovePlayer.setParaString(0, MIDIPlayer_c::pName, item.name);
    groovePlayer.setParaVal(0, MIDIPlayer_c::pStyle, item.style);
    groovePlayer.setParaVal(0, MIDIPlayer_c::pTempo, item.tempo);
    updateEditor();
}

void Vandrel_c::midiLibrarianEvent(const GUI::LibrarianMidiEvent& event) {
    Tool::Search::LibrarianMidiItem_c& backup = session.grooveBackup;
    switch (event.action) {
    case GUI::LibrarianLoad:
        // While a preview runs, the previewed groove stays.
        if (session.grooveBackupHeld) {
            backup.clear();
            session.grooveBackupHeld = false;
        } else {
            setGrooveTo(event.item, midiFolder / event.item.path);
        }
        return;
    case GUI::LibrarianPreview:
        if (session.midiPreviewCapture)
            session.previewGroovePlaying = groovePlayer.getParaOn(0, MIDIPlayer_c::pOnOff);
        if (!session.grooveBackupHeld) {
            groovePlayer.getParaPath(0, MIDIPlayer_c::pFilename, &backup.path);
            groovePlayer.getParaString(0, MIDIPlayer_c::pName, &backup.name);
            backup.style = groovePlayer.getParaVal(0, MIDIPlayer_c::pStyle);
            backup.tempo = groovePlayer.getParaVal(0, MIDIPlayer_c::pTempo);
            session.grooveBackupHeld = true;
        } else {
            Tool::Disk::Path_c playing;
            groovePlayer.getParaPath(0, MIDIPlayer_c::pFilename, &playing);
            if (playing.compare(midiFolder / event.item.path, false) == 0) {
                groovePlayer.setParaOn(0, MIDIPlayer_c::pOnOff, !groovePlayer.getParaOn(0, MIDIPlayer_c::pOnOff));
                return;
            }
        }
        setGrooveTo(event.item, midiFolder / event.item.path);
        groovePlayer.setParaOn(0, MIDIPlayer_c::pOnOff, true);
        session.midiPreviewCapture = false;
        return;
    case GUI::LibrarianExitPreview:
        if (!session.grooveBackupHeld)
            return;
        setGrooveTo(backup, backup.path);
        backup.clear();
        session.grooveBackupHeld = false;
        if (!session.previewGroovePlaying)
            groovePlayer.setParaOn(0, MIDIPlayer_c::pOnOff, false);
        session.midiPreviewCapture = true;
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// The editor-side queue

void Vandrel_c::processGuiHoldBufferCmd(HoldData_c record) {
    Busy_c busy(guiBusy);
    switch (record.code) {
    case ToEditor::SliceLamp:
        if (vandrelEditor != nullptr)
            sliceLamp(record.instrument, record.value);
        return;
    case GroupEditRecord:
        groupEditFromRecord(record);
        return;
    case ToEditor::MidiProgram:
        // The engine's: a kit of the performance set, never the framework's
        // program of the instrument.
        if (vandrelEditor != nullptr)
            midiProgramChange(record.value);
        return;
    default:
        Synth::processGuiHoldBufferCmd(record);
        return;
    }
}

void Vandrel_c::sliceLamp(int instrument, int note) {
    if (instrument < FirstSlice || instrument >= Instruments)
        return;
    const int loop = (instrument - FirstSlice) / SlicesPerLoop;
    // Only the loop whose page shows, and only its own records.
    if (synGlo.getParaVal(0, SynGlo_c::pEditPage) - KitPages != loop || !sliceDisplay.holds(loop))
        return;
    if (SliceData_c* record = sliceDisplay.record((instrument - FirstSlice) % SlicesPerLoop)) {
        record->lamp = note > 0;
        updateEditor(VandrelId::sliceSelector(loop), true);
    }
}

void Vandrel_c::midiProgramChange(int program) {
    const int n = program & ProgramMask;
    if (n == session.lastPerfSetProgram)
        return;
    session.lastPerfSetProgram = n;
    Tool::Disk::Path_c kit = perfSet.entry(n);
    if (kit.empty())
        return;
    kit.changeExtension(KitExtension);
    vandrelEditor->loadKit(kit);
}
