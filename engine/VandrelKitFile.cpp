// The drum engine's kit and pad files: writing a kit ("QD_V_Kit") and a
// pad ("QD_V_Pad") with their samples copied into the library or beside
// the file, reading a kit back after checking all of it (foreign kits go to
// their importers), clearing the kit,
// the start-up kit and the factory kits of a fresh installation.
// User-interface thread only.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/SafeFile.h"
#include "base/ScopeExit.h"
#include "base/WriteFailure.h"
#include "engine/FileWords.h"
#include "engine/ForeignKitText.h"
#include "engine/InfoBlock_c.h"
#include "engine/Vandrel_c.h"
#include "resources/ResourceFolder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Tool::Disk::folderOf;
using VandrelFiles::appendWord;
using VandrelFiles::fileMessage;
using VandrelFiles::KitSaveErrorTitle;
using VandrelFiles::PadSaveErrorTitle;
using VandrelFiles::readWord;
using VandrelFiles::systemReason;

constexpr const char* FactoryKitNotCopiedTitle = "Could not copy the QDV factory kit into the library!";
// A fresh instance that finds no kit anywhere starts with empty pads: told
// once in a process, since it sounds like a plug-in that does not work.
constexpr const char* NoFactoryKitTitle = "Could not find the QDV factory kit!";
constexpr const char* NoResourceFolderReason =
    "The folder is not there: the plug-in file was copied without the folder QDV-resources beside it.";
constexpr const char* NoShippedKitReason = "The folder holds no kit.";
constexpr const char* NoFactoryKitOutcome =
    "QDV starts with empty pads and plays nothing until a kit is loaded (a saved project, or a kit from the kit "
    "librarian). The factory kit and the editor's pictures come in the folder QDV-resources: keep it beside the "
    "plug-in file.";
constexpr const char* KitFolderErrorText = "Could not create kits directory:\n";
constexpr const char* KitWriteErrorText = "Could not write the kit file:\n";
constexpr const char* KitTooLargeReason = "The kit is larger than a kit file may be.";
constexpr const char* SampleFolderErrorText = "Could not create samples directory:\n";
constexpr const char* PadWriteErrorText = "Could not write the pad file:\n";
constexpr const char* PadHasNoProgramReason = "The pad holds no program to write.";
constexpr const char* KitLoadErrorTitle = "Kelvara QDV Error loading kit";
constexpr const char* KitReadErrorText = "This file is no kit the instrument can read:\n";
constexpr const char* KitForeignBlocksReason =
    "It holds blocks of other instruments or settings than the kit's 48 pads and its effect units.";
constexpr const char* PadLoadErrorTitle = "Kelvara QDV Error loading pad";
constexpr const char* PadReadErrorText = "This file is no pad the instrument can read:\n";
constexpr const char* PadForeignReason = "It was written by another plug-in.";
constexpr const char* PadShortReason = "It is shorter than its header says.";
constexpr const char* UnloadedKitName = "Unloaded";
constexpr const char* EmptyProgramName = "Empty";
// Foreign kits by extension.
constexpr const char* LM4Extension = "txt";
constexpr const char* BatteryExtension = "kit";
constexpr int SamplerGenerator = 0;
// Instruments a kit load resets: the pads and the auxiliary instruments.
constexpr int KitInstruments = Vandrel_c::FirstSlice;
// The pads' own start-up trigger notes: instrument i answers 35 + i.
constexpr int FirstTrigger = 35;
// The kit's send units.
constexpr int FirstKitSend = 0, LastKitSend = 2;

// The first kit shipped beside the plug-in; false when there is none.
bool firstShippedKit(Tool::Disk::Path_c& first) {
    const std::string shipped = qdvres::resourceFolder();
    return !shipped.empty() && Disk_c::getFirstKit(Tool::Disk::Path_c(shipped), first, Vandrel_c::FactoryKitLimit);
}

// Tells, once in the process, that a fresh instance found no kit to start
// with, naming the folder where the shipped kits belong and why.
void tellNoFactoryKit() {
    const std::string shipped = qdvres::resourceFolder();
    const std::string folder = shipped.empty() ? std::string(qdvres::ResourceFolderName) : shipped;
    const bool there = !shipped.empty() && Tool::Disk::isDirectory(Tool::Disk::Path_c(shipped));
    WriteFailure::tellOnce(NoFactoryKitTitle, folder, there ? NoShippedKitReason : NoResourceFolderReason,
                           NoFactoryKitOutcome);
}

// The last three components of a path joined by "/": the library form of a
// sample copied into the pads folder ("QD V Pads/1/kick.wav").
Tool::Disk::Path_c libraryForm(const Tool::Disk::Path_c& copy) {
    const Tool::Disk::Path_c folder = copy.getParent();
    const Tool::Disk::Path_c top = folder.getParent();
    Tool::Disk::Path_c rel(std::string(top.getLeaf()) + "/" + std::string(folder.getLeaf()) + "/" +
                           std::string(copy.getLeaf()));
    rel.convertToRelative();
    return rel;
}

// Reads the whole of a regular file that is at most limit bytes after its
// length word; why it is not one, or null.
const char* readKitBytes(const Tool::Disk::Path_c& path, std::vector<uint8_t>& body) {
    SafeFile::File_t file = SafeFile::openRegular(path.c_str());
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0)
        return VandrelFiles::CannotOpenReason;
    uint8_t head[KitFile::LengthBytes];
    if (info.st_size < KitFile::LengthBytes || std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return VandrelFiles::BrokenReason;
    const int32_t length = readWord(head);
    if (length <= 0 || length > KitFile::MaxKitBytes || length > info.st_size - KitFile::LengthBytes)
        return VandrelFiles::BrokenReason;
    body.resize(static_cast<size_t>(length));
    if (std::fread(body.data(), 1, body.size(), file.get()) != body.size())
        return VandrelFiles::CannotOpenReason;
    return nullptr;
}

// Why the program file reader refused a pad file.
const char* padReadReason(int result) {
    switch (result) {
    case ProgramFile_c::CannotOpen:
        return VandrelFiles::CannotOpenReason;
    case ProgramFile_c::RefusedIdentifier:
        return PadForeignReason;
    case ProgramFile_c::ShortHeader:
    case ProgramFile_c::BadChunkSize:
    case ProgramFile_c::ShortChunk:
        return PadShortReason;
    default:
        return VandrelFiles::ValuesReason;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Writing

void Vandrel_c::exportKitSamples(const Tool::Disk::Path_c& folder) {
    // A sample that cannot be copied (one missing) stays named as it was.
    std::vector<NotCopied_t> notCopied;
    for (int p = 0; p < Pads; ++p) {
        if (insSet.getParaVal(p, VandrelGloIns_c::pGen0Type) != SamplerGenerator ||
            (!sampleMemory.InsHasSamples(p) && !sampleMemory.InsNamesSamples(p)))
            continue;
        const Tool::Disk::Path_c target =
            !folder.empty() ? folder
                            : padFolder / Tool::Disk::Path_c(std::to_string(insSet.getParaVal(p, VandrelGloIns_c::pType)));
        if (Tool::Disk::exists(target) != Tool::Disk::Exists && !Tool::Disk::createDirTree(target)) {
            tellUserSafe(PadSaveErrorTitle, (Kel::String_c(SampleFolderErrorText) + target.c_str()).c_str());
            break;
        }
        for (int n = 0; n < WaveRAM2_c::Layers; ++n) {
            Tool::Disk::Path_c current;
            sampleMemory.getParaPath(p, WaveRAM2_c::layerPara(n, WaveRAM2_c::CmdLoadFilename), &current);
            if (!current.empty() && folderOf(current).compare(target, false) == 0)
                continue;
            const Tool::Disk::Path_c copy = copySample(p, n, target, false, notCopied);
            if (copy.empty())
                continue;
            sampleMemory.setParaPath(p, WaveRAM2_c::layerPara(n, WaveRAM2_c::CmdLoadFilename),
                                     folder.empty() ? libraryForm(copy) : copy);
        }
    }
    tellNotCopied("kit", notCopied);
}

bool Vandrel_c::exportKit(const Tool::Disk::Path_c& path, bool withSamples, bool elsewhere) {
    // A save into the library needs one.
    if (!elsewhere && !hasLibrary()) {
        tellNoLibrary(KitNotSavedText);
        return false;
    }
    Busy_c busy(guiBusy);
    kitSet.setParaVal(0, KitGlo_c::pSavedToLibrary, elsewhere ? 0 : 1);
    const Tool::Disk::Path_c folder = folderOf(path);
    if (!folder.empty() && Tool::Disk::exists(folder) != Tool::Disk::Exists && !Tool::Disk::createDirTree(folder)) {
        tellUserSafe(KitSaveErrorTitle, (Kel::String_c(KitFolderErrorText) + folder.c_str()).c_str());
        return false;
    }
    setParaPath(VandrelId::KitPath, path);
    const InfoBlock_c info(InfoBlock_c::KitFile, 0);
    if (path.empty())
        return false;
    if (withSamples)
        exportKitSamples(elsewhere ? folder : Tool::Disk::Path_c());

    void* chain = nullptr;
    const int chainBytes = getBlockChunk(&chain, 0, Pads - 1, FirstKitSend, LastKitSend, false, false, false);
    const int kitRoom = kitSet.getChunkSize(0);
    std::vector<int> kitBlock(static_cast<size_t>(kitRoom > 0 ? (kitRoom + 3) / 4 : 0));
    const int kitBytes = kitRoom > 0 ? kitSet.getChunk(kitBlock.data(), 0) : 0;
    const int64_t length = int64_t{chainBytes} + info.getSize() + kitBytes;
    bool written = false;
    std::string why = KitTooLargeReason;
    if (chainBytes > 0 && chain != nullptr && kitBytes > 0 && length <= KitFile::MaxKitBytes) {
        std::vector<uint8_t> file;
        file.reserve(static_cast<size_t>(length) + KitFile::LengthBytes);
        appendWord(file, static_cast<int32_t>(length));
        appendWord(file, info.getType());
        appendWord(file, info.getSize());
        const auto* c = static_cast<const uint8_t*>(chain);
        file.insert(file.end(), c, c + chainBytes);
        const auto* k = reinterpret_cast<const uint8_t*>(kitBlock.data());
        file.insert(file.end(), k, k + kitBytes);
        // Beside, then renamed over the old kit: a failed write keeps it.
        int error = 0;
        written = SafeFile::replace(path.c_str(), file.data(), file.size(), &error);
        why = systemReason(error);
    }
    if (!written)
        tellUserSafe(KitSaveErrorTitle, fileMessage(KitWriteErrorText, path, why).c_str());
    return written;
}

bool Vandrel_c::exportPad(int pad, const Tool::Disk::Path_c& path, bool withSamples, bool asFloatFormat,
                          bool elsewhere) {
    if (pad < 0 || pad >= Pads)
        return false;
    Busy_c busy(guiBusy);
    if (withSamples && insSet.getParaVal(pad, VandrelGloIns_c::pGen0Type) == SamplerGenerator &&
        (sampleMemory.InsHasSamples(pad) || sampleMemory.InsNamesSamples(pad))) {
        Tool::Disk::Path_c dir = folderOf(path);
        if (!elsewhere)
            dir = dir / Tool::Disk::Path_c(std::to_string(insSet.getParaVal(pad, VandrelGloIns_c::pType)));
        if (Tool::Disk::exists(dir) != Tool::Disk::Exists && !Tool::Disk::createDirTree(dir)) {
            tellUserSafe(PadSaveErrorTitle, (Kel::String_c(SampleFolderErrorText) + dir.c_str()).c_str());
            return false;
        }
        // A sample that cannot be copied (one missing) stays named as it was.
        std::vector<NotCopied_t> notCopied;
        for (int n = 0; n < WaveRAM2_c::Layers; ++n) {
            const Tool::Disk::Path_c copy = copySample(pad, n, dir, asFloatFormat, notCopied);
            if (!copy.empty())
                sampleMemory.setParaPath(pad, WaveRAM2_c::layerPara(n, WaveRAM2_c::CmdLoadFilename),
                                         elsewhere ? copy : libraryForm(copy));
        }
        tellNotCopied("pad", notCopied);
    }
    // The library searches pads by these.
    updatePadAttributes(pad);
    // The program file writer leaves the system's error number.
    errno = 0;
    if (exportPatch(pad, path))
        return true;
    const int error = errno;
    tellUserSafe(PadSaveErrorTitle,
                 fileMessage(PadWriteErrorText, path, error != 0 ? systemReason(error) : PadHasNoProgramReason).c_str());
    return false;
}

int Vandrel_c::importPatch(int instrument, const Tool::Disk::Path_c& path) {
    const MissingReport_c report(*this);
    const int result = Synth::importPatch(instrument, path);
    if (result > 0 || path.empty() || instrument < 0 || instrument >= Instruments)
        return result;
    // Read once more for the reason: a refused file costs no more than
    // its reading.
    std::vector<uint8_t> chunk;
    const int read = ProgramFile_c::read(path, [this](int id) { return ChunkIdValid(id); }, chunk);
    std::string title, text;
    if (read == ProgramFile_c::Ok &&
        findUnknownProgramBlock(ModuleRegistry_c::PerInstrument, chunk.data(), static_cast<int>(chunk.size()), title,
                                text))
        tellUserSafe(title.c_str(), text.c_str());
    else
        tellUserSafe(PadLoadErrorTitle, fileMessage(PadReadErrorText, path, padReadReason(read)).c_str());
    return result;
}

// ---------------------------------------------------------------------------
// Reading

void Vandrel_c::clearKit() {
    kitSet.setParaString(0, KitGlo_c::pKitName, UnloadedKitName);
    // The directory's callbacks (the group volumes, and the automatic
    // velocity zones of the edited pad, which has just lost its samples and
    // so takes none) read no pad's values: they run once, after the last
    // pad, as each pad's program change would have run them.
    holdDirectoryCallbacks();
    // The drum-note map depends on the pads' samples and triggers alone:
    // it is made once, from the cleared kit. Each pad's program change
    // follows up its start-up values once (initPresetUni's own follow-up
    // would run all of it a second time).
    const bool plain = getPlainFollowUps();
    gmMapHeld = !plain;
    gmMapDue = false;
    for (int p = 0; p < Pads; ++p) {
        sampleMemory.freeAllSamples(p);
        insSet.setParaVal(p, VandrelGloIns_c::pGen0Type, SamplerGenerator);
        Synth::setEditIns(p);
        const int program = getCurPrgIdx(p);
        if (plain) {
            initPresetUni(program, ModuleRegistry_c::PerInstrument);
        } else {
            resetPresetUni(program, ModuleRegistry_c::PerInstrument);
            zonesFollowedUpLater = program == p;
            makeSure(program);
            zonesFollowedUpLater = false;
        }
        handlePrgChanged(p);
    }
    gmMapHeld = false;
    if (gmMapDue)
        mapGM();
    releaseDirectoryCallbacks();
    setEditIns(0);
    // The pads' display texts show the cleared pads' levels, as after a
    // kit load; the editor and a state saved now hold those texts.
    setGlobalDisplayTo(VandrelId::KitLoadedDisplay);
    updateEditor();
}

void Vandrel_c::resetKitInstruments() {
    wavetables.resetPara(0, KitInstruments);
    kitSet.resetPara();
    for (int i = 0; i < KitInstruments; ++i) {
        sampleMemory.freeAllSamples(i);
        sampleMemory.resetPara(i, i + 1);
        sampleMemory.setAllZones(i, FirstTrigger + i, FirstTrigger + i);
        synGloIns.setParaVal(i, SynGloIns_c::pTrigger, FirstTrigger + i);
        setInsPrgName(i, EmptyProgramName);
    }
}

int Vandrel_c::importKit(const Tool::Disk::Path_c& path) {
    if (path.empty())
        return 0;
    Busy_c busy(guiBusy);
    const MissingReport_c report(*this);
    const Kel::String_c extension = path.getExt();
    if (extension.compare(LM4Extension, false) == 0 || extension.compare(BatteryExtension, false) == 0)
        return importForeignKit(path, extension.compare(BatteryExtension, false) == 0);
    // Everything is checked before the first value moves.
    const bool oldKit = isOldKit(path);
    std::vector<uint8_t> body;
    int infoSize = 0;
    const char* why = readKitBytes(path, body);
    if (why == nullptr && !oldKit) {
        infoSize = body.size() >= InfoBlock_c::HeadBytes ? readWord(body.data() + 4) : 0;
        if (infoSize < InfoBlock_c::HeadBytes || static_cast<size_t>(infoSize) >= body.size())
            why = VandrelFiles::BrokenReason;
    }
    const uint8_t* chain = why == nullptr ? body.data() + infoSize : nullptr;
    const int chainBytes = why == nullptr ? static_cast<int>(body.size()) - infoSize : 0;
    if (why == nullptr && !ChunkChain_c::isWellFormed(chain, chainBytes, true))
        why = VandrelFiles::BrokenReason;
    // A kit holds the pads, the kit's send units and the kit block.
    if (why == nullptr && !chainHoldsOnly(chain, chainBytes, Pads, SendsPerGroup, kitSet.getChunkId()))
        why = KitForeignBlocksReason;
    if (why == nullptr && refusedForUnknownBlock(chain, chainBytes))
        return 0;
    if (why == nullptr && !checkChunkBank(chain, chainBytes, 0, 0, false))
        why = VandrelFiles::ValuesReason;
    if (why != nullptr) {
        tellUserSafe(KitLoadErrorTitle, fileMessage(KitReadErrorText, path, why).c_str());
        return 0;
    }
    std::unique_ptr<InfoBlock_c> info;
    if (!oldKit) {
        info = std::make_unique<InfoBlock_c>(readWord(body.data()), infoSize, true);
        info->setData(body.data() + InfoBlock_c::HeadBytes);
    }

    // A load thrown out of (memory that runs out) leaves the engine taking
    // loads, mappings and edits as one that ends does.
    ScopeExit_c unwound([this, loadEnabled = sampleMemory.getFlagLoadEnabled()] {
        flags.oldKit = false;
        flags.kitLoading = false;
        sampleMemory.setFlagLoadEnabled(loadEnabled);
    });
    {
        // The pads and send units are cleared and read while the audio
        // thread renders silence, as for a host's bank restore: the send
        // units' output selections and every row the follow-ups write reach
        // it whole.
        AudioHeld_c held(*this);
        clearKit();
        flags.kitLoading = true;
        resetKitInstruments();
        flags.oldKit = oldKit;
        sampleMemory.setFlagLoadEnabled(false);
        bankIsChecked();
        setChunkBank(chain, chainBytes, 0, 0, false);
    }
    checkSetFlagReady();
    importKitCore(path);
    // Every layer of a kit instrument sits on its trigger note.
    for (int i = 0; i < KitInstruments; ++i) {
        const int trigger = synGloIns.getParaVal(i, SynGloIns_c::pTrigger);
        sampleMemory.setAllZones(i, trigger, trigger);
    }
    // A kit carries no MIDI channel: its pads answer the instance's own,
    // and the load leaves the stored preference alone.
    updateMIDICh(-1);
    flags.oldKit = false;
    flags.kitLoading = false;
    unwound.dismiss();
    if (!flags.libraryScan)
        sampleMemory.setFlagAskForMissing(true);
    mapGM();
    return 1;
}

bool Vandrel_c::refusedForUnknownBlock(const uint8_t* chain, int bytes) {
    // The bank reader would stop at such a block with the kit or loop half
    // read: the file is refused whole, with the reader's own message.
    std::string title, text;
    if (!findUnknownBankBlock(chain, bytes, title, text))
        return false;
    tellUserSafe(title.c_str(), text.c_str());
    return true;
}

bool Vandrel_c::chainHoldsOnly(const uint8_t* chain, int bytes, int instruments, int sendUnits, int ownBlock) const {
    ChunkChain_c walk(chain, bytes);
    ChunkBlock_t b;
    while (walk.next(b)) {
        switch (bankBlockKind(b)) {
        case BankInstrumentSettings:
        case BankInstrumentProgram:
            if (b.order < 0 || b.order >= instruments)
                return false;
            break;
        case BankSendProgram:
            if (b.order < 0 || b.order >= sendUnits)
                return false;
            break;
        case BankGroove:
        case BankUnknown:  // for refusedForUnknownBlock
            break;
        case BankTuning:
        case BankControllers:
            return false;
        case BankGlobalModule:
            // Any engine-wide block but the file's own would be applied
            // elsewhere: the system settings, say, or another module's.
            if (b.id != ownBlock)
                return false;
            break;
        }
    }
    return true;
}

void Vandrel_c::importKitCore(const Tool::Disk::Path_c& path) {
    MidiReset();
    Tool::Disk::Path_c oldFile;
    getParaPath(VandrelId::KitPath, &oldFile);
    updateWaveRAM(oldFile, path, -1);
    if (flags.oldKit)
        convertV4Kit();
    remapPads(true);
    setGlobalDisplayTo(VandrelId::KitLoadedDisplay);
    updateEditor();
}

void Vandrel_c::updateWaveRAM(const Tool::Disk::Path_c& oldFile, const Tool::Disk::Path_c& newFile, int loop) {
    sampleMemory.setFlagLoadEnabled(true);
    if (flags.oldKit) {
        updateWaveRAMOld(oldFile, newFile, loop);
        return;
    }
    if (loop < 0)
        sampleMemory.loadSamples(0, KitInstruments - 1);
    else if (loop < Loops)
        sampleMemory.loadSamples(FirstSlice + SlicesPerLoop * loop, FirstSlice + SlicesPerLoop * loop);
}

void Vandrel_c::updateWaveRAMOld(const Tool::Disk::Path_c& oldFile, const Tool::Disk::Path_c& newFile, int loop) {
    if (oldFile.empty() || newFile.empty())
        return;
    // The samples lay beside the kit where it was written (a library kit's
    // one folder higher): they move with it. The old kit's paths are texts
    // of the system that wrote it, each taken as written where its file is
    // on this disk, else as that system meant it.
    const bool inLibrary = loop < 0 && kitSet.getParaVal(0, KitGlo_c::pSavedToLibrary) != 0;
    const auto samplesFolderOf = [inLibrary](const Tool::Disk::Path_c& file) {
        return inLibrary ? file.getParent().getParent() : file.getParent();
    };
    const Tool::Disk::Path_c oldDir = samplesFolderOf(oldFile);
    const Tool::Disk::Path_c oldDirAsMeant = samplesFolderOf(Tool::Disk::separatorsRead(oldFile));
    const Tool::Disk::Path_c newDir = samplesFolderOf(newFile);
    sampleMemory.setFlagLoadEnabled(true);
    if (loop < 0) {
        sampleMemory.swapDirectoryDrum(oldDir, newDir, 0, KitInstruments - 1, Tool::Disk::separatorsRead,
                                       oldDirAsMeant);
    } else if (loop < Loops) {
        const int first = FirstSlice + SlicesPerLoop * loop;
        sampleMemory.swapDirectoryDrum(oldDir, newDir, first, first + SlicesPerLoop - 1, Tool::Disk::separatorsRead,
                                       oldDirAsMeant);
    }
}

// ---------------------------------------------------------------------------
// Start-up kit and factory kits

void Vandrel_c::loadStartupPatches() {
    flags.startupLoad = true;
    loadStartupKit();
    flags.startupLoad = false;
}

void Vandrel_c::loadStartupKit() {
    Tool::Disk::Path_c first;
    if (hasLibrary()) {
        // An empty kits folder beside a shipped kit means its copy failed,
        // which was told; without a shipped kit nothing has been told yet.
        if (!Disk_c::getFirstKit(kitFolder, first, FactoryKitLimit) && !firstShippedKit(first))
            tellNoFactoryKit();
        loadStartupKitFrom(kitFolder);
        return;
    }
    // Without a library: the start-up kit the user chose, wherever it
    // lies, else (or when it cannot be read) the first kit shipped beside
    // the plug-in, which does not become the start-up kit.
    if (!sysGlo.wasRecalled())
        sysGlo.recall();
    Tool::Disk::Path_c chosen;
    if (sysGloSet != nullptr)
        sysGloSet->getParaPath(0, SysGlo_c::pDefaultPresetPath, &chosen);
    if (!chosen.isAbsolute() || importKit(chosen) <= 0) {
        if (firstShippedKit(first))
            importKit(first);
        else
            tellNoFactoryKit();
    }
    stateLoaded = true;
}

void Vandrel_c::installFactoryKits() {
    if (kitFolder.empty())
        return;
    Tool::Disk::Path_c first;
    if (Disk_c::getFirstKit(kitFolder, first, FactoryKitLimit))
        return;
    const std::string shipped = qdvres::resourceFolder();
    if (shipped.empty())
        return;
    std::vector<Tool::Disk::Path_c> kits;
    Tool::Disk::listFilesWithExt(Tool::Disk::Path_c(shipped), Tool::Disk::Extension_c(Disk_c::KitExtensions), kits,
                                 FactoryKitLimit);
    if (kits.empty())
        return;
    // A copy that cannot be made is told once in the process (the library
    // then holds no factory kit, and the start loads none).
    errno = 0;
    if (!Tool::Disk::isDirectory(kitFolder) && !Tool::Disk::createDirTree(kitFolder)) {
        WriteFailure::tellOnce(FactoryKitNotCopiedTitle, kitFolder.c_str(),
                               "The folder cannot be made: " + WriteFailure::reasonOf(errno != 0 ? errno : ENOTDIR));
        return;
    }
    for (const Tool::Disk::Path_c& kit : kits) {
        const Tool::Disk::Path_c copy = kitFolder / kit.getLeaf();
        if (!Tool::Disk::copy(kit, copy))
            WriteFailure::tellOnce(FactoryKitNotCopiedTitle, copy.c_str(),
                                   WriteFailure::reasonOf(errno != 0 ? errno : EIO));
    }
}
