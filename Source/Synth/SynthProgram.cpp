// Programs around the program memories: the host's program interface, the
// edited instrument, program files (".fxp") and their dialogs, program copy
// and paste, the per-instrument program lists, start-up programs and the
// remembered default paths. Everything here runs on the user-interface
// side; host program changes reach it through the audio-to-editor ring.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/ProgramList_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthEditor_i.h"
#include "base/Disk.h"
#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "base/Utf8Cut.h"
#include "base/Utilities.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Host program changes are ignored this long after a state restore (the
// host replays its program after restoring) and, in FL Studio, after open.
constexpr int64_t kRestoreGuardMs = 1000;
// FL Studio only: for this long after the instance opens, a host program change refreshes the host
// display instead of loading a program.
constexpr int64_t kFruityOpenGuardMs = 1500;
// Host program indices run from 0 to 127; indices outside that range are rejected by the name
// query and by setInsPrg.
constexpr int kHostPrograms = 128;
// Upper bound handed to Disk_c::getFirstKit when it searches the start-up folder for a kit.
constexpr int kFirstKitSearchLimit = 512;

// The last copied program, shared by every engine of the process.
struct CopyBuffer {
    // Guards both bytes and kind, because every engine in the process reads and writes this one
    // buffer.
    std::mutex lock;
    std::vector<uint8_t> bytes;
    // Zero means nothing has been copied; getClipboardKind reports 0 whenever bytes is empty,
    // whatever kind holds.
    int kind = 0;
};
// A function-local static is built on first use, and C++ makes that first construction
// thread-safe, so the shared buffer needs no set-up order between engines.
CopyBuffer& copyBuffer() {
    static CopyBuffer buffer;
    return buffer;
}

// Switches editor refreshes off for a scope and back to what they were.
class EditorUpdatesOff {
public:
    // The value put back is the wasOn argument, not one read from the engine, so callers pass the
    // current editorUpdates to get it unchanged after the scope.
    explicit EditorUpdatesOff(Synth& engine, bool wasOn) : engine(engine), wasOn(wasOn) {
        engine.setEditorUpdates(false);
    }
    ~EditorUpdatesOff() { engine.setEditorUpdates(wasOn); }
    EditorUpdatesOff(const EditorUpdatesOff&) = delete;
    EditorUpdatesOff& operator=(const EditorUpdatesOff&) = delete;

private:
    Synth& engine;
    bool wasOn;
};

} // namespace

// ---------------------------------------------------------------------------
// Host program interface

void Synth::setProgram(VstInt32 program) {
    // Only queues the request for the editor side; nothing changes on the calling thread.
    holdCmdtoGUI(ToEditor::HostProgram, 0, program, 0, 0, HD_RemoveDouble);
}

// Example: a restore at 10000 ms followed by a host change at 10600 ms is dropped, since 600 <
// 1000. A restoreTime of 0 means no restore has been recorded, so the guard is off.
void Synth::setProgramCore(int program) {
    const int64_t now = OsLib_c::getMilliseconds();
    if (restoreTime != 0 && now - restoreTime < kRestoreGuardMs)
        return;
    if (hostId == HostFruity && now - openTime < kFruityOpenGuardMs) {
        // Static, so one flag serves every instance; a call that arrives while updateHostDisplay
        // is still running skips the refresh instead of re-entering it.
        static std::atomic<bool> refreshing{false};
        if (!refreshing.exchange(true)) {
            updateHostDisplay();
            refreshing.store(false);
        }
        return;
    }
    // Loads only on an open instance, and only when the program differs from the edited
    // instrument's current one, so a repeated host call does not reload the same file.
    if (openFlag && program != getCurPrgIdx(editIns))
        hostChoseProgram(program);
}

void Synth::hostChoseProgram(int program) { setInsPrg(editIns, program); }

void Synth::getProgramName(char* name) {
    if (name == nullptr)
        return;
    // Cleared first, so the host gets an empty name whenever the instance is not open.
    name[0] = 0;
    if (!openFlag)
        return;
    Busy_c busy(guiBusy);
    if (hostId == HostKore)
        SynthIdle();
    // The first argument is ignored by getProgramNameIndexed; only the index chooses the name.
    getProgramNameIndexed(0, getCurPrgIdx(editIns), name);
}

bool Synth::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (text == nullptr || index < 0 || index >= kHostPrograms)
        return false;
    // A name query can be the host's first call, so it opens the instance and loads the start-up
    // state if neither has happened yet. The load runs with editor refreshes off.
    if (!openFlag)
        open();
    if (!stateLoaded) {
        EditorUpdatesOff quiet(*this, editorUpdates.load());
        Busy_c busy(guiBusy);
        loadStartupState();
    }
    // The host's buffer holds kVstMaxProgNameLen bytes: a longer name is
    // cut before the character that does not fit.
    const Kel::String_c* name = nullptr;
    if (programLists && editIns >= 0 && editIns < instrumentCount)
        name = &programLists[editIns].programs.getFilenameDisplay(static_cast<unsigned>(index));
    // Falls back to "unknown" when the instrument has no list or the list has no name at that
    // index.
    const char* shown = name != nullptr && !name->empty() ? name->c_str() : "unknown";
    Kel::copyUtf8Bounded(text, kVstMaxProgNameLen, shown);
    return true;
}

void Synth::setProgramName(char* name) {
    Busy_c busy(guiBusy);
    setInsPrgName(editIns, name);
}

void Synth::setInsPrgName(int instrument, const char* name) {
    // The name is parameter 1 of the third registered set, so fewer than three records, or a
    // missing set, leaves it unchanged.
    if (regModCount < 3 || regMod[2].set == nullptr || name == nullptr)
        return;
    regMod[2].set->setParaCharPtr(instrument, 1, name);
    if (regMod[2].parts != nullptr && regMod[2].count > 0)
        updateEditor(regMod[2].parts[0], 1, instrument, true);
}

void Synth::setEditIns(int instrument) {
    // The instrument is clamped, so with no instruments at all it becomes 0.
    instrument = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
    // Returns early only when both the member and the stored global parameter already agree, so a
    // stale parameter is still rewritten.
    if (instrument == editIns && synGloSet != nullptr && synGloSet->getParaVal(0, SynGlo_c::pEditIns) == instrument)
        return;
    editIns = instrument;
    if (synGloSet != nullptr)
        synGloSet->setParaVal(0, SynGlo_c::pEditIns, editIns);
    if (synthEditor != nullptr)
        synthEditor->setEditIns(editIns);
    curProgram = getCurPrgIdx(editIns);
    // Only the flags that move are written: a kit's clear moves the edited
    // instrument through every pad, where two flags change each time.
    for (int i = 0; i < instrumentCount && synGloInsSet != nullptr; ++i) {
        Parameter_c* edited = synGloInsSet->getPara(i, SynGloIns_c::pEdited);
        const int flag = i == editIns ? 1 : 0;
        if (edited != nullptr && edited->getVal() != flag)
            edited->setVal(flag);
    }
    updateEditor();
    // While the instance is still opening, the host display is not refreshed.
    if (!opening)
        updateHostDisplay();
}

int Synth::getCurPrgIdx(int instrument) {
    if (synGloInsSet == nullptr || instrumentCount < 1)
        return 0;
    // An out-of-range instrument reads the nearest one: with 4 instruments, instrument 9 reads
    // instrument 3.
    return synGloInsSet->getParaVal(std::clamp(instrument, 0, instrumentCount - 1), SynGloIns_c::pProgram);
}

int Synth::getCurProgramIdx(bool multi) {
    if (multi)
        return synGloSet != nullptr ? synGloSet->getParaVal(0, SynGlo_c::pProgram) : 0;
    return getCurPrgIdx(editIns);
}

// ---------------------------------------------------------------------------
// Program lists

void Synth::refreshPrgList(int instrument, const Tool::Disk::Path_c& given) {
    if (!programLists || synGloInsSet == nullptr || instrumentCount < 1 || given.empty())
        return;
    instrument = std::clamp(instrument, 0, instrumentCount - 1);
    ProgramListPair_c& lists = programLists[instrument];
    // The bank list holds the folders of the library folder (the folder
    // above the program's bank folder); the program's bank is found by name.
    const Tool::Disk::Path_c ownBank = given.getParent();
    // Example: given /Lib/Drums/Kick.fxp, the bank list is read from /Lib and the bank named Drums
    // is looked up. If no bank matches, bank 0 is used.
    lists.banks.refreshFromDir(ownBank.getParent(), true);
    int bank = 0;
    const Tool::Disk::Path_c bankName = ownBank.getLeaf();
    const auto& banks = lists.banks.getEntries();
    for (size_t i = 0; i < banks.size(); ++i)
        if (banks[i].compare(bankName, false) == 0) {
            bank = static_cast<int>(i);
            break;
        }
    const Tool::Disk::Path_c bankFolder = lists.banks.getFilename(static_cast<unsigned>(bank), true);
    Tool::Disk::Path_c path = given;
    // When the file is not inside the chosen bank folder, a name that is not there stands in for
    // it, so the program list is still read from that folder and the program falls back to 0.
    if (!path.isAtOrBelowPath(bankFolder))
        path = bankFolder / Tool::Disk::Path_c("NotExistentPreset.FXP");
    int program = lists.programs.refresh(path, false);
    if (program < 0)
        program = 0;
    synGloInsSet->setParaVal(instrument, SynGloIns_c::pBank, bank);
    synGloInsSet->setParaVal(instrument, SynGloIns_c::pProgram, program);
    if (instrument == editIns)
        curProgram = program;
    // With editor refreshes off, only the parameters move; the editor and host are refreshed later
    // by whoever turned refreshes back on.
    if (editorUpdates.load()) {
        updateEditor();
        updateHostDisplay();
    }
}

void Synth::setInsBnk(int instrument, int bank, bool) {
    // Acts only on the edited instrument and on a bank index inside the current bank list.
    if (!programLists || synGloInsSet == nullptr || instrument != editIns || instrument < 0 ||
        instrument >= instrumentCount)
        return;
    ProgramListPair_c& lists = programLists[instrument];
    if (bank < 0 || static_cast<size_t>(bank) >= lists.banks.size())
        return;
    synGloInsSet->setParaVal(instrument, SynGloIns_c::pBank, bank);
    // Reset before the program list is reread; an empty bank leaves program 0 selected and loads
    // nothing, so the instrument keeps its sound.
    synGloInsSet->setParaVal(instrument, SynGloIns_c::pProgram, 0);
    lists.programs.refreshFromDir(lists.banks.getFilename(static_cast<unsigned>(bank), true), false);
    if (!lists.programs.empty()) {
        const Tool::Disk::Path_c first = lists.programs.getFilename(0, true);
        synGloInsSet->setParaPath(instrument, SynGloIns_c::pPresetLoadPath, first);
        postprocessParaChange(instrument, &synGloIns, SynGloIns_c::pPresetLoadPath);
        // Written again after postprocessParaChange, so the list position is 0 whatever the load
        // left there.
        synGloInsSet->setParaVal(instrument, SynGloIns_c::pProgram, 0);
        curProgram = 0;
    }
    updateEditor();
}

void Synth::setInsPrg(int instrument, int program) {
    if (!programLists || synGloInsSet == nullptr || instrument != editIns || instrument < 0 ||
        instrument >= instrumentCount || program < 0 || program >= kHostPrograms)
        return;
    ProgramListPair_c& lists = programLists[instrument];
    if (static_cast<size_t>(program) >= lists.programs.size())
        return;
    const bool refresh = editorUpdates.load();
    {
        // The load runs with editor refreshes off; the scope ends, restoring them, before the host
        // display is refreshed.
        EditorUpdatesOff quiet(*this, refresh);
        synGloInsSet->setParaVal(instrument, SynGloIns_c::pProgram, program);
        const Tool::Disk::Path_c file = lists.programs.getFilename(static_cast<unsigned>(program), true);
        synGloInsSet->setParaPath(instrument, SynGloIns_c::pPresetLoadPath, file);
        postprocessParaChange(instrument, &synGloIns, SynGloIns_c::pPresetLoadPath);
        curProgram = program;
    }
    // The host display is not refreshed under Reaper.
    if (refresh && hostId != HostReaper)
        updateHostDisplay();
}

void Synth::nextPatchFile(int instrument, bool up) {
    if (!programLists || instrumentCount < 1)
        return;
    instrument = std::clamp(instrument, 0, instrumentCount - 1);
    const int count = static_cast<int>(programLists[instrument].programs.size());
    const int current = getCurPrgIdx(instrument);
    // Clamped, not wrapped: with 5 programs, up from 4 stays at 4 and down from 0 stays at 0, and
    // then nothing is loaded.
    const int next = std::clamp(current + (up ? 1 : -1), 0, std::max(count - 1, 0));
    if (next != current) {
        setInsPrg(instrument, next);
        // Stepping ends any browse in progress, so a later cancel cannot put back the program that
        // was left.
        initPresetSelection(instrument);
    }
}

void Synth::startPresetSelection(int instrument) {
    if (!programLists || synGloInsSet == nullptr || instrument < 0 || instrument >= instrumentCount)
        return;
    ProgramListPair_c& lists = programLists[instrument];
    // Saves the bank and program so that cancelPresetSelection can restore them.
    lists.selectedBank = synGloInsSet->getParaVal(instrument, SynGloIns_c::pBank);
    lists.selectedProgram = synGloInsSet->getParaVal(instrument, SynGloIns_c::pProgram);
    lists.selecting = true;
}

void Synth::cancelPresetSelection(int instrument) {
    if (!programLists || synGloInsSet == nullptr || instrument < 0 || instrument >= instrumentCount)
        return;
    ProgramListPair_c& lists = programLists[instrument];
    if (!lists.selecting)
        return;
    // The program list is reread only when the bank moved; in either case only the parameters are
    // restored and no file is reloaded.
    if (synGloInsSet->getParaVal(instrument, SynGloIns_c::pBank) != lists.selectedBank) {
        synGloInsSet->setParaVal(instrument, SynGloIns_c::pBank, lists.selectedBank);
        lists.programs.refreshFromDir(lists.banks.getFilename(static_cast<unsigned>(lists.selectedBank), true), false);
    }
    synGloInsSet->setParaVal(instrument, SynGloIns_c::pProgram, lists.selectedProgram);
}

void Synth::initPresetSelection(int instrument) {
    if (!programLists || instrument < 0 || instrument >= instrumentCount)
        return;
    ProgramListPair_c& lists = programLists[instrument];
    // -1 marks that nothing is saved; with selecting false, a cancel does nothing.
    lists.selectedBank = -1;
    lists.selectedProgram = -1;
    lists.selecting = false;
}

// ---------------------------------------------------------------------------
// Remembered paths and start-up programs

const Tool::Disk::Path_c& Synth::getLastLoadedPreset(int instrument) {
    // One static is shared by every instance and every call, and each call overwrites it, so
    // callers must copy the result before calling again.
    static Tool::Disk::Path_c last;
    last = Tool::Disk::Path_c();
    if (synGloInsSet != nullptr && instrumentCount > 0)
        synGloInsSet->getParaPath(std::clamp(instrument, 0, instrumentCount - 1), SynGloIns_c::pPresetLoadPath, &last);
    return last;
}

void Synth::ForceLibPath(Tool::Disk::Path_c& path) {
    Tool::Disk::Path_c library;
    getLibPath(&library);
    if (library.empty() || path.empty())
        return;
    // Keeps the bank folder and file names and moves them under the library: /Old/Drums/Kick.fxp
    // with library /Lib becomes /Lib/Drums/Kick.fxp. The path is unchanged when either one is
    // empty.
    path = library / path.getParent().getLeaf() / path.getLeaf();
}

void Synth::getLibPath(Tool::Disk::Path_c* path) {
    if (path == nullptr)
        return;
    // The system globals are recalled on first use, so the stored library path is read instead of
    // an empty one.
    if (!sysGlo.wasRecalled())
        sysGlo.recall();
    *path = Tool::Disk::Path_c();
    if (sysGloSet != nullptr)
        sysGloSet->getParaPath(0, SysGlo_c::pDefaultLibraryPath, path);
}

void Synth::setDefPreset(const Tool::Disk::Path_c& path) {
    if (sysGloSet == nullptr)
        return;
    sysGloSet->setParaPath(0, SysGlo_c::pDefaultPresetPath, path);
    if (!path.empty())
        sysGloSet->setParaPath(0, SysGlo_c::pDefaultLibraryPath, path.getParent().getParent());
    // The start's choice, made for want of a stored one.
    SysGlo_c::StoringDefaults_c asDefault(sysGlo);
    sysGlo.postprocessParaChange(0, SysGlo_c::pDefaultPresetPath);
}

const Tool::Disk::Path_c& Synth::getDefPreset(const Tool::Disk::Path_c& path, bool keep) {
    // The cached value is read from the stored parameter only while it is empty; the stored
    // default then wins if keep is set.
    if (defaultPreset.empty() && sysGloSet != nullptr)
        sysGloSet->getParaPath(0, SysGlo_c::pDefaultPresetPath, &defaultPreset);
    if (defaultPreset.empty() || !keep) {
        setDefPreset(path);
        defaultPreset = path;
    }
    // The library path is rederived from the result on every call, including when keep returns the
    // stored default.
    if (sysGloSet != nullptr && !defaultPreset.empty())
        sysGloSet->setParaPath(0, SysGlo_c::pDefaultLibraryPath, defaultPreset.getParent().getParent());
    return defaultPreset;
}

const Tool::Disk::Path_c& Synth::getMyPath() {
    // Resolved once; later calls return the cached path and the failure recorded with it.
    if (!myPathKnown) {
        myPath = Disk_c::getPlugDir(&myPathFailure);
        myPathKnown = true;
    }
    return myPath;
}

const Tool::Disk::FolderFailure_t& Synth::getMyPathFailure() {
    // Called for its side effect, so the failure is filled in even if this is the first query.
    getMyPath();
    return myPathFailure;
}

// Loads nothing; it only records that the start-up state is in place.
void Synth::loadStartupPatches() { stateLoaded = true; }

void Synth::loadStartupPatchesFrom(const Tool::Disk::Path_c& path, bool keep) {
    if (!sysGlo.wasRecalled())
        sysGlo.recall();
    Tool::Disk::Path_c folder = path;
    // A relative path is taken from the plug-in folder. If that folder is unknown, the call
    // returns without setting stateLoaded.
    if (!folder.isAbsolute()) {
        if (getMyPath().empty())
            return;
        folder = getMyPath() / path;
    }
    loadStartupPatchesPerInst(folder, keep);
    stateLoaded = true;
}

void Synth::loadStartupPatchesPerInst(const Tool::Disk::Path_c& path, bool keep) {
    // Runs through setProgramCore, so its restore and FL Studio guards apply here too.
    setProgramCore(0);
    if (!programLists)
        return;
    for (int i = 0; i < instrumentCount; ++i) {
        FileList_c& programs = programLists[i].programs;
        programs.refreshFromDir(path, false);
        const Tool::Disk::Path_c first = programs.empty() ? Tool::Disk::Path_c() : programs.getFilename(0, true);
        // Each instrument offers the first file of the folder as its default; with keep, a stored
        // default preset is used instead.
        const Tool::Disk::Path_c preset = getDefPreset(first, keep);
        if (!preset.empty()) {
            refreshPrgList(i, preset);
            importPatch(i, preset);
        }
    }
}

void Synth::loadStartupKitFrom(const Tool::Disk::Path_c& path) {
    if (!sysGlo.wasRecalled())
        sysGlo.recall();
    if (!getMyPath().empty()) {
        const Tool::Disk::Path_c folder = path.isAbsolute() ? path : getMyPath() / path;
        Tool::Disk::Path_c kit;
        // Takes the first kit found within the search limit, then lets a stored default replace
        // it.
        if (Disk_c::getFirstKit(folder, kit, kFirstKitSearchLimit)) {
            const Tool::Disk::Path_c chosen = getDefPreset(kit, true);
            importKit(chosen);
        }
    }
    // Set even when the plug-in folder is unknown or no kit is found, unlike
    // loadStartupPatchesFrom.
    stateLoaded = true;
}

// ---------------------------------------------------------------------------
// Program files

bool Synth::ChunkIdValid(int id) const {
    // acceptedIds holds 4-character ids, each followed by one separator character, so the scan
    // steps by 5. A null list, or a trailing part shorter than 4 characters, matches nothing.
    const auto value = static_cast<uint32_t>(id);
    const char* list = acceptedIds != nullptr ? acceptedIds : "";
    for (;;) {
        if (std::strlen(list) < 4)
            return false;
        uint32_t first = 0;
        uint32_t last = 0;
        for (int i = 0; i < 4; ++i) {
            first = (first << 8) | static_cast<uint8_t>(list[i]);
            // Each id is matched in both byte orders: for "ABCD", first is 0x41424344 and last is
            // 0x44434241.
            last |= uint32_t{static_cast<uint8_t>(list[i])} << (8 * i);
        }
        if (value == first || value == last)
            return true;
        if (list[4] == 0)
            return false;
        list += 5;
    }
}

int Synth::programFileId() const {
    const char* list = acceptedIds != nullptr ? acceptedIds : "";
    // With no full id in the list, the effect's unique ID is written instead.
    if (std::strlen(list) < 4)
        return cEffect.uniqueID;
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<uint8_t>(list[i]);
    return static_cast<int>(id);
}

void Synth::tellPresetSaveFailed(const Tool::Disk::Path_c& path) {
    // The file that was there (if any) is still there.
    const Kel::String_c text = Kel::String_c("This preset could not be saved!\n") + path.c_str();
    tellUserSafe("Kelvara Save Error", text.c_str());
}

bool Synth::exportPatch(int instrument, const Tool::Disk::Path_c& path) {
    void* data = nullptr;
    const int size = getChunkPreset(instrument, &data);
    if (size <= 0 || data == nullptr || path.empty())
        return false;
    // One byte larger than the host name length and zeroed, so the name is always terminated.
    char name[kVstMaxProgNameLen + 1] = {};
    getProgramName(name);
    const int result = ProgramFile_c::write(path, programFileId(), name, data, size);
    if (result != ProgramFile_c::Ok)
        return false;
    if (!programListsOff)
        refreshPrgList(instrument, getLastLoadedPreset(instrument));
    const int signal = epasTable.presetChangeId;
    if (signal >= 0) {
        AudioEffect::setParameterAutomated(signal, 1.0f);
        // Set to 1 and then to a random value in [0, 1): the mask keeps 31 bits and 0x1p-31f
        // scales them below 1.
        AudioEffect::setParameterAutomated(signal, static_cast<float>(std::rand() & 0x7FFFFFFF) * 0x1p-31f);
    }
    return true;
}

int Synth::importPatch(int instrument, const Tool::Disk::Path_c& path) {
    if (path.empty())
        return 0;
    const int signal = epasTable.presetChangeId;
    // Raised to 1 before the read and dropped to 0 after it, whether or not the load succeeds.
    if (signal >= 0)
        AudioEffect::setParameterAutomated(signal, 1.0f);
    std::vector<uint8_t> chunk;
    int result = 0;
    std::string unknownTitle, unknownText;
    // A file is read whole or not at all: one that holds a block no module
    // takes would be read up to it.
    if (ProgramFile_c::read(path, [this](int id) { return ChunkIdValid(id); }, chunk) == ProgramFile_c::Ok &&
        !findUnknownProgramBlock(ModuleRegistry_c::PerInstrument, chunk.data(), static_cast<int>(chunk.size()),
                                 unknownTitle, unknownText)) {
        // Negative results count as 0. Only a result of at least 1 records the path and rereads
        // the lists.
        result = std::max(setChunkPreset(instrument, chunk.data(), static_cast<int>(chunk.size()), &path), 0);
        if (result >= 1 && !programListsOff && synGloInsSet != nullptr && instrument >= 0 &&
            instrument < instrumentCount) {
            synGloInsSet->setParaPath(instrument, SynGloIns_c::pPresetLoadPath, path);
            refreshPrgList(instrument, path);
        }
    }
    if (signal >= 0)
        AudioEffect::setParameterAutomated(signal, 0.0f);
    return result;
}

void Synth::checkRegDefPath(const Kel::String_c& key, const Tool::Disk::Path_c& path) {
    Tool::Disk::Path_c remembered;
    // A default is written only when nothing is remembered under the key, so a path the user chose
    // is kept.
    if (!OsLib_c::recallPathCore(key, &remembered))
        OsLib_c::remindDefaultString(key, Kel::String_c(path));
}

void Synth::checkRegForModPath(const char* name) {
    if (name == nullptr || name[0] == 0 || getMyPath().empty())
        return;
    // Example: product X and module Pad give key X_MOD_Pad, defaulting to the plug-in folder/QDV
    // Banks/Modules/Pad.
    const Kel::String_c key = Kel::String_c(productName) + "_MOD_" + name;
    checkRegDefPath(key, getMyPath() / Tool::Disk::Path_c("QDV Banks") / Tool::Disk::Path_c("Modules") /
                             Tool::Disk::Path_c(name));
}

int Synth::getClipboardKind() {
    CopyBuffer& copy = copyBuffer();
    std::lock_guard<std::mutex> hold(copy.lock);
    return copy.bytes.empty() ? 0 : copy.kind;
}

void Synth::handleInstFileIO(int instrument, FileIO_t mode, const char* name) {
    if (name == nullptr || name[0] == 0)
        return;
    switch (mode) {
    case FileIO_t::Load:
    case FileIO_t::Save: {
        const Kel::String_c title = Kel::String_c(name) + " Parameters";
        const Kel::String_c key = Kel::String_c(productName) + "_FXP_" + name;
        FileDialog_c dialog(this);
        dialog.title = title.c_str();
        dialog.message = "Program Files";
        dialog.setExt("*.fxp");
        dialog.setRegKey(key.c_str());
        dialog.mode = mode == FileIO_t::Load ? FileDialog_c::OpenFile : FileDialog_c::SaveFile;
        // Runs before the dialog opens, so a module folder is remembered even the first time.
        checkRegForModPath(name);
        // The instrument becomes the edited one before the dialog, so the program name written by
        // exportPatch is this instrument's.
        setEditIns(instrument);
        // Taken when the panel ends; the instrument is the one asked for.
        askForFile(dialog, [this, instrument, mode](const Tool::Disk::Path_c& chosen) {
            // An empty path means the panel was dismissed; nothing is loaded or saved.
            if (chosen.empty())
                return;
            if (mode == FileIO_t::Load) {
                importPatch(instrument, chosen);
            } else if (!exportPatch(instrument, chosen)) {
                tellPresetSaveFailed(chosen);
            }
        });
        return;
    }
    case FileIO_t::Copy: {
        setEditIns(instrument);
        void* data = nullptr;
        const int size = getChunkPreset(getCurPrgIdx(editIns), &data);
        CopyBuffer& copy = copyBuffer();
        std::lock_guard<std::mutex> hold(copy.lock);
        // Cleared first, so a failed read leaves an empty buffer with kind 0 rather than the
        // previous copy.
        copy.bytes.clear();
        copy.kind = 0;
        if (size > 0 && data != nullptr) {
            copy.bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            copy.kind = copyKindOf(editIns);
        }
        return;
    }
    case FileIO_t::Paste: {
        setEditIns(instrument);
        std::vector<uint8_t> pasted;
        {
            CopyBuffer& copy = copyBuffer();
            std::lock_guard<std::mutex> hold(copy.lock);
            // Copied out under the lock, then applied after the lock is released, so other engines
            // are not blocked during setChunkPreset.
            pasted = copy.bytes;
        }
        if (!pasted.empty())
            setChunkPreset(getCurPrgIdx(editIns), pasted.data(), static_cast<int>(pasted.size()), nullptr);
        updateEditor();
        return;
    }
    case FileIO_t::Refresh:
        // Redraws the editor only; no parameter changes.
        updateEditor();
        return;
    }
}
