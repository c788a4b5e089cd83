// The drum engine's loops: the slicers bound to their loops, loop files
// ("QD_V_Loop") written and read, the loops' format parameters, slices
// inserted and deleted by the slice editor, slice edits of the loop page,
// REX slice tables, files dropped on the loop page, the loop commands and
// the loop librarian's loads and previews.
// User-interface thread only.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/SafeFile.h"
#include "Source/Synth/SynGlo_c.h"
#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "base/ScopeExit.h"
#include "engine/InfoBlock_c.h"
#include "engine/FileWords.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelEditor_i.h"
#include "engine/Vandrel_c.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using VandrelFiles::appendWord;
using VandrelFiles::DialogKind_t;
using VandrelFiles::fileMessage;
using VandrelFiles::readWord;
using VandrelFiles::systemReason;

using S = WaveSlicer_c;

constexpr const char* IOErrorTitle = "Kelvara QDV IO Error!";
constexpr const char* LoopFolderErrorText = "Could not save loop file. Can't access/create directory:\n";
constexpr const char* LoopWriteErrorText = "Could not write the loop file:\n";
constexpr const char* LoopTooLargeReason = "The loop is larger than a loop file may be.";
constexpr const char* LoopLoadErrorTitle = "Kelvara QDV Error loading loop";
constexpr const char* LoopReadErrorText = "This file is no loop the instrument can read:\n";
constexpr const char* LoopForeignBlocksReason =
    "It holds blocks of other instruments or settings than the loop's 64 slices and its effect units.";
constexpr const char* ClearLoopTitle = "Clear Loop";
constexpr const char* ClearLoopText = "Do you want to unload the loop ?";
constexpr const char* LoopExtension = "QD_V_Loop";
constexpr const char* TempLoopStem = "temp_loop";
// Names tried for a temporary file before giving up.
constexpr int TempNameTries = 29;
constexpr mode_t TempFileMode = 0600;

// The loop file: the length word, then the info block, the slicer block
// and the bank chain. A slicer block is its 12-byte header and records.
constexpr int LengthBytes = 4;
constexpr int SlicerBlockHeader = ParaSet_c::BlockHeaderBytes;
// The most bytes after the length word: the framework's largest bank
// chain, the info block and a slicer block far below 64 KiB.
constexpr int MaxLoopBytes = 3999999 + InfoBlock_c::HeadBytes + (1 << 16);

constexpr DialogKind_t LoopImportDialog{"Loop import", "Loops", "*.QD_V_Loop", FileDialog_c::OpenFile};
constexpr DialogKind_t LoopExportDialog{"Loop export", "Loops", "*.QD_V_Loop", FileDialog_c::SaveFile};

void appendBytes(std::vector<uint8_t>& out, const void* data, int size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

bool validLoop(int loop) { return loop >= 0 && loop < Vandrel_c::Loops; }
int firstSliceOf(int loop) { return Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop; }

// The loop whose slice selector is `entry`, -1 for any other entry.
int loopOfSelector(int entry) {
    for (int loop = 0; loop < Vandrel_c::Loops; ++loop)
        if (entry == VandrelId::sliceSelector(loop))
            return loop;
    return -1;
}

// The loop page's sample display of each loop and the Start and End Frame
// of its edited slice.
constexpr int LoopDisplayBase = 5261, LoopDisplayStride = 22;
constexpr int SliceStartOffset = 17, SliceEndOffset = 18;
// Each loop's "Slice Selector Mode" entry.
constexpr int SliceSelectorModeBase = 4502;
// The slicers' "Save Path" entries and the loops' "Import Loop Path".
constexpr int SavePathBase = 4973, ImportPathBase = 4979;

// The whole of a regular loop file after its length word, checked against
// what is there: why it is not one, or null.
const char* readLoopBytes(const Tool::Disk::Path_c& path, std::vector<uint8_t>& body) {
    SafeFile::File_t file = SafeFile::openRegular(path.c_str());
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0)
        return VandrelFiles::CannotOpenReason;
    uint8_t head[LengthBytes];
    if (info.st_size < LengthBytes || std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return VandrelFiles::BrokenReason;
    const int32_t length = readWord(head);
    if (length < InfoBlock_c::HeadBytes + SlicerBlockHeader || length > MaxLoopBytes ||
        length > info.st_size - LengthBytes)
        return VandrelFiles::BrokenReason;
    body.resize(static_cast<size_t>(length));
    if (std::fread(body.data(), 1, body.size(), file.get()) != body.size())
        return VandrelFiles::CannotOpenReason;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The slicers

void Vandrel_c::createSlicers() {
    for (int k = 0; k < Loops; ++k) {
        slicers[k].create(firstSliceOf(k), &sampleMemory, &sliceDisplay, &loopPlayers[k], FirstLoopChannel + k);
        slicers[k].setHooks({[this, k] { resetSliceGroups(k); }, [this] { updateEditor(); }});
    }
}

void Vandrel_c::updateLoopAttributes(int loop) {
    if (!validLoop(loop) || !slicers[loop].isLoopLoaded())
        return;
    const int first = firstSliceOf(loop);
    WaveSlicer_c& slicer = slicers[loop];
    slicer.setParaVal(0, S::pBitDepth, sampleMemory.getMaxResolution(first));
    slicer.setParaVal(0, S::pSampleRate, sampleMemory.getMaxSampleRate(first));
    slicer.setParaVal(0, S::pChannels, sampleMemory.getMaxChannels(first) >= 2 ? 1 : 0);
}

void Vandrel_c::takeRexSlices(const Tool::Rex::Info_c& info) {
    // A table that a loop file or a restored state brings is theirs: the
    // slices they hold stay.
    if (flags.loopLoading || flags.chunkLoading || flags.stateRestore || flags.loadInProgress)
        return;
    if (info.instrument < FirstSlice || info.instrument >= Instruments)
        return;
    WaveSlicer_c& slicer = slicers[(info.instrument - FirstSlice) / SlicesPerLoop];
    slicer.setRexData(info);
    slicer.setAskBeforeReslicing(true);
}

// ---------------------------------------------------------------------------
// Loop files

bool Vandrel_c::exportLoop(int loop, const Tool::Disk::Path_c& path, bool withSample, bool asFloatFormat) {
    if (!validLoop(loop))
        return false;
    Busy_c busy(guiBusy);
    WaveSlicer_c& slicer = slicers[loop];
    const int first = firstSliceOf(loop);
    slicer.setExportInProgress(true);
    slicer.setParaPath(0, S::pSavePath, path);
    const InfoBlock_c info(InfoBlock_c::LoopFile, 0);
    bool written = false;
    const Tool::Disk::Path_c folder = Tool::Disk::folderOf(path);
    if (path.empty()) {
        // Nothing to write.
    } else if (!folder.empty() && Tool::Disk::exists(folder) != Tool::Disk::Exists &&
               !Tool::Disk::createDirTree(folder)) {
        tellUserSafe(IOErrorTitle, (Kel::String_c(LoopFolderErrorText) + folder.c_str()).c_str());
    } else {
        for (int k = 0; k < SlicesPerLoop; ++k)
            if (Instrument_c* ins = getInstPtr(first + k))
                ins->ReceiveMIDI(false);
        if (withSample && !sampleMemory.getSampleFilename(first, 0).empty()) {
            // A loop sample that cannot be copied (one missing) stays named
            // as it was.
            std::vector<NotCopied_t> notCopied;
            const Tool::Disk::Path_c copy = copySample(first, 0, folder, asFloatFormat, notCopied);
            tellNotCopied("loop", notCopied);
            if (!copy.empty()) {
                slicer.setParaPath(0, S::pFilename, copy);
                if (ParaSet_c* memorySet = sampleMemory.getParaSet())
                    memorySet->setParaPath(first, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename), copy);
            }
        }
        updateLoopAttributes(loop);

        ParaSet_c* slicerSet = slicer.getParaSet();
        const int room = slicerSet != nullptr ? slicerSet->getChunkSize(0) : 0;
        std::vector<int> block(static_cast<size_t>(room > 0 ? (room + 3) / 4 : 0));
        const int slicerBytes = room > 0 ? slicerSet->getChunk(block.data(), 0) : 0;
        void* chain = nullptr;
        const int chainBytes = getBlockChunk(&chain, first, first + SlicesPerLoop - 1, SendsPerGroup * (1 + loop),
                                             SendsPerGroup * (1 + loop) + SendsPerGroup - 1, false, false, false);
        const int64_t length = int64_t{slicerBytes} + info.getSize() + chainBytes;
        std::string why = LoopTooLargeReason;
        if (slicerBytes > 0 && chainBytes > 0 && chain != nullptr && length <= MaxLoopBytes) {
            std::vector<uint8_t> file;
            file.reserve(static_cast<size_t>(length) + LengthBytes);
            appendWord(file, static_cast<int32_t>(length));
            appendWord(file, info.getType());
            appendWord(file, info.getSize());
            appendBytes(file, block.data(), slicerBytes);
            appendBytes(file, chain, chainBytes);
            // Beside, then renamed over the old file: a failed write keeps it.
            int error = 0;
            written = SafeFile::replace(path.c_str(), file.data(), file.size(), &error);
            why = systemReason(error);
        }
        for (int k = 0; k < SlicesPerLoop; ++k)
            if (Instrument_c* ins = getInstPtr(first + k))
                ins->ReceiveMIDI(true);
        if (!written)
            tellUserSafe(IOErrorTitle, fileMessage(LoopWriteErrorText, path, why).c_str());
    }
    slicer.setExportInProgress(false);
    updateEditor();
    return written;
}

bool Vandrel_c::importLoop(int loop, const Tool::Disk::Path_c& path) {
    if (!validLoop(loop) || path.empty())
        return false;
    Busy_c busy(guiBusy);
    const MissingReport_c report(*this);
    WaveSlicer_c& slicer = slicers[loop];
    ParaSet_c* slicerSet = slicer.getParaSet();
    const int first = firstSliceOf(loop);
    const int firstSend = SendsPerGroup * (1 + loop);
    flags.loopLoading = true;
    // A load thrown out of (memory that runs out) leaves the engine taking
    // loads and slice tables as one that ends does.
    ScopeExit_c unwound([this, loadEnabled = sampleMemory.getFlagLoadEnabled(), loading = flags.loadInProgress] {
        flags.loopLoading = false;
        flags.loadInProgress = loading;
        sampleMemory.setFlagLoadEnabled(loadEnabled);
    });

    // Everything is checked before the first value moves.
    std::vector<uint8_t> body;
    const char* why = slicerSet != nullptr ? readLoopBytes(path, body) : VandrelFiles::CannotOpenReason;
    const int length = static_cast<int>(body.size());
    int infoSize = 0, slicerSize = 0;
    if (why == nullptr) {
        infoSize = readWord(body.data() + 4);
        if (infoSize < InfoBlock_c::HeadBytes || infoSize > length - SlicerBlockHeader)
            why = VandrelFiles::BrokenReason;
    }
    if (why == nullptr) {
        slicerSize = ParaSetMCFACT_c::decodeInt32(readWord(body.data() + infoSize + 4));
        if (slicerSize < SlicerBlockHeader || slicerSize > length - infoSize)
            why = VandrelFiles::BrokenReason;
    }
    const uint8_t* block = why == nullptr ? body.data() + infoSize : nullptr;
    const uint8_t* chain = why == nullptr ? block + slicerSize : nullptr;
    const int chainBytes = why == nullptr ? length - infoSize - slicerSize : 0;
    if (why == nullptr && !ChunkChain_c::isWellFormed(chain, chainBytes, true))
        why = VandrelFiles::BrokenReason;
    // A loop file holds its slicer's block, then its 64 slices and three
    // send units.
    if (why == nullptr && !chainHoldsOnly(chain, chainBytes, SlicesPerLoop, SendsPerGroup, 0))
        why = LoopForeignBlocksReason;
    // A block no part takes: refused with the bank reader's own message.
    const bool unknownBlock = why == nullptr && refusedForUnknownBlock(chain, chainBytes);
    if (why == nullptr && !unknownBlock &&
        (!slicerSet->checkChunk(block, slicerSize, 0) || !checkChunkBank(chain, chainBytes, first, firstSend, false)))
        why = VandrelFiles::ValuesReason;
    const bool readable = why == nullptr && !unknownBlock;
    if (why != nullptr)
        tellUserSafe(LoopLoadErrorTitle, fileMessage(LoopReadErrorText, path, why).c_str());

    if (readable) {
        const bool loadInProgress = flags.loadInProgress;
        flags.loadInProgress = true;
        slicerSet->setChunk(block, slicerSize, 0);
        sampleMemory.setFlagLoadEnabled(false);
        // The loop that was there goes first: what the slices' follow-up
        // derives while the file is applied (the sample display's slider
        // and its size) never comes from the old loop's sample, so a file
        // reads the same whatever the loop held before.
        sampleMemory.freeSamples(first, first + SlicesPerLoop - 1, WaveRAM2_c::Layers);
        for (int k = 0; k < SlicesPerLoop; ++k)
            sampleMemory.clearAllSampleLimits(first + k);
        bankIsChecked();
        Synth::setChunkBank(chain, chainBytes, first, firstSend, false);
        // The slices' "Edited" flags are those of the instance that wrote
        // the file: they follow this instance's edited instrument again.
        if (ParaSet_c* channelSet = synGloIns.getParaSet())
            for (int k = 0; k < SlicesPerLoop; ++k)
                channelSet->setParaVal(first + k, SynGloIns_c::pEdited, first + k == getEditIns() ? 1 : 0);
        MidiReset();
        Tool::Disk::Path_c saved;
        slicerSet->getParaPath(0, S::pSavePath, &saved);
        updateWaveRAM(saved, path, loop);
        setParaPath(ImportPathBase + loop, path);
        slicer.restoreSlicePoints();
        slicer.setAskBeforeReslicing(true);
        flags.loadInProgress = loadInProgress;
    }
    flags.loopLoading = false;
    unwound.dismiss();
    if (!flags.libraryScan)
        sampleMemory.setFlagAskForMissing(true);
    setEditIns(first);
    return readable;
}

// ---------------------------------------------------------------------------
// Slice editor

void Vandrel_c::addSlice(int entry, int s) {
    const int loop = loopOfSelector(entry);
    if (loop < 0 || s < 0 || s >= SlicesPerLoop)
        return;
    const int first = firstSliceOf(loop);
    // The slices that hold a program (those below the slice count) move up
    // one from s; s takes a copy of s - 1 (slice 0 is kept as it is).
    const int top = std::min(slicers[loop].getSliceCount(), SlicesPerLoop - 1);
    {
        setEditorUpdates(false);
        const ScopeExit_c updates([this] { setEditorUpdates(true); });
        for (int d = top; d >= std::max(s, 1); --d) {
            void* chunk = nullptr;
            const int size = getChunkPreset(first + d - 1, &chunk);
            if (size < 1 || chunk == nullptr)
                break;
            const auto* bytes = static_cast<const uint8_t*>(chunk);
            const std::vector<uint8_t> copy(bytes, bytes + size);
            setChunkPreset(first + d, copy.data(), size, nullptr);
        }
    }
    updateEditor();
}

void Vandrel_c::delSlice(int entry, int s) {
    const int loop = loopOfSelector(entry);
    if (loop < 0 || s < 0 || s >= SlicesPerLoop)
        return;
    const int first = firstSliceOf(loop);
    {
        setEditorUpdates(false);
        const ScopeExit_c updates([this] { setEditorUpdates(true); });
        sampleMemory.setFlagLoadEnabled(true);
        for (int d = s; d < SlicesPerLoop - 1; ++d) {
            void* chunk = nullptr;
            const int size = getChunkPreset(first + d + 1, &chunk);
            if (size < 1 || chunk == nullptr)
                break;
            const auto* bytes = static_cast<const uint8_t*>(chunk);
            const std::vector<uint8_t> copy(bytes, bytes + size);
            setChunkPreset(first + d, copy.data(), size, nullptr);
        }
    }
    updateEditor();
}

bool Vandrel_c::sliceEdit(int entry, PSUData_i* data) {
    for (int loop = 0; loop < Loops; ++loop) {
        const int first = firstSliceOf(loop);
        const int edited = getEditIns();
        // Only while a slice of this loop is edited and its records show.
        const bool editing = edited >= first && edited < first + SlicesPerLoop && sliceDisplay.holds(loop);
        const int display = LoopDisplayBase + LoopDisplayStride * loop;
        if (entry == VandrelId::sliceSelector(loop)) {
            if (!editing)
                return true;
            if (const auto* slice = dynamic_cast<const SliceInfo_c*>(data)) {
                if (slice->action == SliceInfo_c::Add)
                    addSlice(entry, slice->position);
                else if (slice->action == SliceInfo_c::Delete)
                    delSlice(entry, slice->position);
            }
            slicers[loop].edited();
            updateEditor(display, true);
            return true;
        }
        const bool start = entry == display + SliceStartOffset;
        const bool end = entry == display + SliceEndOffset;
        if (!start && !end)
            continue;
        if (!editing)
            return true;
        const int s = edited - first;
        SliceData_c* record = sliceDisplay.record(s);
        if (record == nullptr)
            return true;
        if (start) {
            const int v = sampleMemory.getParaVal(edited, WaveRAM2_c::layerPara(0, WaveRAM2_c::StartFrame));
            record->start = v;
            if (s > 0) {
                SliceData_c* previous = sliceDisplay.record(s - 1);
                const int m = std::max(v - 1, 0);
                if (previous->start < m)
                    previous->end = m;
                else
                    record->start = previous->start + 2;
            }
        } else {
            const int v = sampleMemory.getParaVal(edited, WaveRAM2_c::layerPara(0, WaveRAM2_c::EndFrame));
            record->end = v;
            if (s < SlicesPerLoop - 1) {
                SliceData_c* next = sliceDisplay.record(s + 1);
                if (next->end > v + 1)
                    next->start = v + 1;
                else
                    record->end = next->end - 2;
            }
        }
        slicers[loop].edited();
        updateEditor(VandrelId::sliceSelector(loop), true);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Drops and the loop librarian

void Vandrel_c::dropOnLoopDisplay(const DraggedFilePath_c& drop) {
    const int loop = (drop.targetEntry - LoopDisplayBase) / LoopDisplayStride;
    if (drop.targetEntry < LoopDisplayBase || !validLoop(loop))
        return;
    for (const Tool::Disk::Path_c& file : drop.files) {
        if (!sampleMemory.isExtSupported(Kel::String_c(file.getExt().c_str())))
            continue;
        slicers[loop].setParaPath(0, S::pCmdLoadFilename, file);
        updateLoopAttributes(loop);
        updateEditor();
        return;
    }
}

Tool::Disk::Path_c Vandrel_c::takeTempFile(const char* stem) {
    if (tempFolder.empty() ||
        (Tool::Disk::exists(tempFolder) != Tool::Disk::Exists && !Tool::Disk::createDirTree(tempFolder)))
        return Tool::Disk::Path_c();
    for (int attempt = 0; attempt < TempNameTries; ++attempt) {
        const Tool::Disk::Path_c file = tempFolder / Tool::Disk::Path_c(stem + std::to_string(::random()));
        // Taken by exclusive creation: a name another instance or process
        // holds is never written over.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, TempFileMode);
        if (fd >= 0) {
            ::close(fd);
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    return Tool::Disk::Path_c();
}

void Vandrel_c::loopLibrarianEvent(const GUI::LibrarianLoopEvent& event) {
    const int loop = event.slot;
    if (!validLoop(loop) || vandrelEditor == nullptr)
        return;
    MIDIPlayer_c& player = loopPlayers[loop];
    const auto clearLamps = [&] {
        if (sliceDisplay.holds(loop))
            for (int k = 0; k < SlicesPerLoop; ++k)
                sliceDisplay.record(k)->lamp = false;
        updateEditor(SliceSelectorModeBase + loop, true);
    };
    switch (event.action) {
    case GUI::LibrarianLoad:
        // While a preview runs, the previewed loop stays.
        if (!tempLoop.empty()) {
            Tool::Disk::deleteFile(tempLoop);
            tempLoop = Tool::Disk::Path_c();
            return;
        }
        {
            const bool playing = groovePlayer.getParaOn(0, MIDIPlayer_c::pOnOff);
            if (playing)
                groovePlayer.setParaVal(0, MIDIPlayer_c::pOnOff, 0);
            vandrelEditor->loadLoop(loop, event.item.path);
            if (playing)
                groovePlayer.setParaVal(0, MIDIPlayer_c::pOnOff, 1);
        }
        return;
    case GUI::LibrarianPreview: {
        if (session.loopPreviewCapture)
            session.previewGroovePlaying = groovePlayer.getParaOn(0, MIDIPlayer_c::pOnOff);
        Kel::String_c name;
        slicers[loop].getParaString(0, S::pName, &name);
        name.trim();
        if (!name.empty()) {
            if (!tempLoop.empty() &&
                name.compare(event.item.path.getExtStripped().getLeaf().c_str(), false) == 0) {
                // The same loop again: play or stop it.
                player.setParaVal(0, MIDIPlayer_c::pOnOff, player.getParaOn(0, MIDIPlayer_c::pOnOff) ? 0 : 1);
                return;
            }
            if (tempLoop.empty()) {
                // The backup is written before anything of the loop moves;
                // without one the preview goes on and exit restores nothing.
                const Tool::Disk::Path_c file = takeTempFile(TempLoopStem);
                if (!file.empty()) {
                    if (exportLoop(loop, file, false, false))
                        tempLoop = file;
                    else
                        Tool::Disk::deleteFile(file);
                }
            }
        }
        if (player.getParaOn(0, MIDIPlayer_c::pOnOff)) {
            player.setParaVal(0, MIDIPlayer_c::pOnOff, 0);
            clearLamps();
        }
        vandrelEditor->loadLoop(loop, event.item.path);
        player.setParaVal(0, MIDIPlayer_c::pOnOff, 1);
        session.loopPreviewCapture = false;
        return;
    }
    case GUI::LibrarianExitPreview:
        if (tempLoop.empty())
            return;
        player.setParaVal(0, MIDIPlayer_c::pOnOff, 0);
        clearLamps();
        vandrelEditor->loadLoop(loop, tempLoop);
        if (session.previewGroovePlaying) {
            player.setParaVal(0, MIDIPlayer_c::pOnOff, 1);
            session.previewGroovePlaying = false;
        }
        Tool::Disk::deleteFile(tempLoop);
        tempLoop = Tool::Disk::Path_c();
        session.loopPreviewCapture = true;
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Commands

float Vandrel_c::loopCommand(int command, int instrument, int value, void* data) {
    if (vandrelEditor == nullptr)
        return CommandNotTaken;
    VandrelEditor_i& editor = *vandrelEditor;
    const int pad = instrument == -1 ? getEditIns() : instrument;
    // The target instrument's loop, truncated toward zero: the pads count
    // as loop 0.
    const int loop = pad >= 0 && pad < Instruments ? (pad - FirstSlice) / SlicesPerLoop : -1;
    switch (command) {
    case VandrelCmd::ClearLoop:
        // The instrument is the loop itself here.
        if (validLoop(instrument))
            askQuestion(ClearLoopTitle, ClearLoopText, [this, instrument](bool yes) {
                if (!yes)
                    return;
                engineSet.setParaCharPtr(0, VandrelGlo_c::importLoopPath(instrument), "");
                slicers[instrument].freeLoop();
                loopPlayers[instrument].clear();
                // Its slices' waveform views go home, as a loop never loaded has them.
                for (int slice = 0; slice < SlicesPerLoop; ++slice)
                    for (int view :
                         {VandrelGloIns_c::pSDZoom, VandrelGloIns_c::pSDSlider, VandrelGloIns_c::pSDSliderSize})
                        if (Parameter_c* p = insSet.getParaPtr(FirstSlice + SlicesPerLoop * instrument + slice, view))
                            p->reset();
                updateEditor();
            });
        return CommandTaken;
    case VandrelCmd::SaveLoopToLibrary: {
        if (!validLoop(loop))
            return CommandTaken;
        Kel::String_c typed;
        slicers[loop].getParaString(0, S::pName, &typed);
        const Kel::String_c name = VandrelFiles::cleanLibraryName(typed);
        if (name.empty())
            tellUserSafe(VandrelFiles::LoopSaveErrorTitle, VandrelFiles::unnamedSaveText("loop", typed).c_str());
        else if (!hasLibrary())
            tellNoLibrary(LoopNotSavedText);
        else
            editor.saveLoop(loop, loopFolder / Tool::Disk::Path_c(std::string(name.c_str()) + "." + LoopExtension));
        return CommandTaken;
    }
    case VandrelCmd::ImportLoop:
        if (validLoop(loop))
            VandrelFiles::askForFile(this, LoopImportDialog, [this, loop](const Tool::Disk::Path_c& file) {
                if (vandrelEditor != nullptr)
                    vandrelEditor->loadLoop(loop, file);
            });
        return CommandTaken;
    case VandrelCmd::ExportLoop:
        if (validLoop(loop))
            VandrelFiles::askForFile(this, LoopExportDialog,
                                     [this, loop](const Tool::Disk::Path_c& file) { exportLoop(loop, file, true, false); });
        return CommandTaken;
    case VandrelCmd::LoopBrowserToLoop: {
        if (!validLoop(loop))
            return CommandTaken;
        const std::vector<Tool::Disk::Path_c> files = editor.getSelectedLSD();
        if (!files.empty()) {
            slicers[loop].setParaPath(0, S::pCmdLoadFilename, files.front());
            updateLoopAttributes(loop);
            updateEditor();
        }
        return CommandTaken;
    }
    case VandrelCmd::BrowserDoubleClick: {
        const auto* id = static_cast<const Kel::String_c*>(data);
        if (id != nullptr && id->compare(VandrelCmd::LoopSampleBrowserId, false) == 0 && validLoop(instrument))
            processGUICmd(VandrelCmd::LoopBrowserToLoop, firstSliceOf(instrument), value, data);
        return CommandTaken;
    }
    default:
        return CommandNotTaken;
    }
}

bool Vandrel_c::loopPathText(int id, const Kel::String_c& text) {
    const bool save = id >= SavePathBase && id < SavePathBase + Loops;
    const bool import = id >= ImportPathBase && id < ImportPathBase + Loops;
    if (!save && !import)
        return false;
    Synth::setParaString(id, text);
    if (text.empty())
        return true;
    if (save)
        exportLoop(id - SavePathBase, Tool::Disk::Path_c(text.c_str()), true, false);
    else
        importLoop(id - ImportPathBase, Tool::Disk::Path_c(text.c_str()));
    return true;
}
