/*
 * Moves one parameter set's row of a part as a block: to and from module files chosen in the
 * engine's file panel, and to and from two copy buffers shared behind one static mutex.
 * handlePartFileIO dispatches by mode: load and save hand the panel a callback that later runs
 * importModule or exportModule, while copy, paste and reset act at once. A block opens with three
 * 32-bit words: the chunk id, which must match the part's getChunkId, a size, and a word whose
 * negative value marks the size as encoded. Rows are rewritten under the render lock of the
 * instrument or send unit that reads them, and pasteWords stages blocks so the copy mutex is never
 * held during setChunk.
 */
#include "Source/Synth/ModuleManager_c.h"

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/SafeFile.h"
#include "base/Disk.h"
#include "base/Lock_c.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <memory>

// Static, so every manager handed these shares them; reads and writes go through copyBufferLock.
int32_t ModuleManager_c::CopyBuffer0[CopyBufferWords] = {};
int32_t ModuleManager_c::CopyBuffer1[CopyBufferWords] = {};

// A function-local static: built on first call, and one mutex for every manager and both buffers.
std::mutex& ModuleManager_c::copyBufferLock() {
    static std::mutex lock;
    return lock;
}

ModuleManager_c::ModuleManager_c(Synth* synth, int32_t* copyBuffer0, int32_t* copyBuffer1)
    : engine(synth), copyBuffers{copyBuffer0, copyBuffer1}, dialog(synth) {}

// A size of 0 or less drops the buffer, and a null buffer gives 0 bytes; exportModule uses it only
// when it holds the whole row.
void ModuleManager_c::setScratch(void* buffer, int bytes) {
    scratch = bytes > 0 ? buffer : nullptr;
    scratchBytes = scratch != nullptr ? bytes : 0;
}

// Returns -1 when fewer than BlockHeaderBytes are at hand. The header is copied out, so it needs
// no alignment; e.g. words {id, 200, 5} give 200, while a negative third word sends 200 through
// decodeInt32.
int ModuleManager_c::blockSize(const void* header, int available) {
    if (header == nullptr || available < BlockHeaderBytes)
        return -1;
    int32_t words[3];
    std::memcpy(words, header, sizeof words);
    return words[2] < 0 ? ParaSetMCFACT_c::decodeInt32(words[1]) : words[1];
}

// ---------------------------------------------------------------------------
// Dialogs, copy and paste

bool ModuleManager_c::prepareDialog(const char* name) {
    // Without a product string the key starts with "_MOD_"; a name "X" gives the title "X Module
    // Parameters".
    if (!engine->getProductString(productName))
        productName[0] = 0;
    std::snprintf(title, sizeof title, "%s Module Parameters", name);
    std::snprintf(key, sizeof key, "%s_MOD_%s", productName, name);
    dialog.title = title;
    dialog.setExt("*.MOD");
    dialog.setRegKey(key);
    return true;
}

void ModuleManager_c::handlePartFileIO(Part_c* part, int set, int mode, const char* name) {
    if (engine == nullptr || part == nullptr || name == nullptr)
        return;
    switch (mode) {
    case ModeLoad: {
        prepareDialog(name);
        // The engine seeds the module folder, the same one whichever dialog
        // asks first.
        engine->checkRegForModPath(name);
        dialog.mode = 0;
        // Taken when the panel ends, into the part and set asked for.
        engine->askForFile(dialog, [this, part, set](const Tool::Disk::Path_c& chosen) {
            // A copy, since importModule takes a non-const path.
            Tool::Disk::Path_c file = chosen;
            importModule(part, file, set);
            engine->updateEditor();
        });
        break;
    }
    case ModeSave: {
        prepareDialog(name);
        dialog.mode = 1;
        engine->askForFile(dialog, [this, part, set](const Tool::Disk::Path_c& chosen) {
            Tool::Disk::Path_c file = chosen;
            exportModule(part, file, set);
        });
        break;
    }
    // First and second copy modes use buffers 0 and 1; paste below reads the same pair.
    case ModeCopyFirst:
    case ModeCopySecond:
        copyToBuffer(part, set, copyBuffers[mode == ModeCopyFirst ? 0 : 1]);
        break;
    case ModePasteFirst:
    case ModePasteSecond:
        pasteFromBuffer(part, set, copyBuffers[mode == ModePasteFirst ? 0 : 1]);
        engine->updateEditor();
        break;
    case ModeReset:
        // The range [set, set + 1) resets this one set only.
        part->resetPara(set, set + 1);
        engine->updateEditor();
        break;
    default:
        break;
    }
}

void ModuleManager_c::copyToBuffer(Part_c* part, int set, int32_t* buffer) {
    ParaSet_c* paraSet = part->getParaSet();
    if (paraSet == nullptr || buffer == nullptr)
        return;
    // Written here first: a block that does not fit leaves the shared
    // buffer as it was.
    const int length = paraSet->writeChunk(pasteWords, CopyBufferBytes - 1, set);
    if (length < BlockHeaderBytes)
        return;
    std::lock_guard<std::mutex> guard(copyBufferLock());
    std::memcpy(buffer, pasteWords, static_cast<size_t>(length));
}

// Null for a set out of range or a group other than instruments and send units; callers then write
// the row without a render lock.
Instrument_c* ModuleManager_c::renderOwner(const ParaSet_c* paraSet, int set) const {
    if (engine == nullptr || set < 0)
        return nullptr;
    switch (engine->getRegModGroup(paraSet)) {
    case ModuleRegistry_c::PerInstrument:
        return set < engine->getInstrumentCount() ? engine->getInstPtr(set) : nullptr;
    case ModuleRegistry_c::PerSendUnit:
        return set < engine->getSendCount() ? engine->getFxsPtr(set) : nullptr;
    default:
        return nullptr;
    }
}

void ModuleManager_c::pasteFromBuffer(Part_c* part, int set, const int32_t* buffer) {
    ParaSet_c* paraSet = part->getParaSet();
    if (paraSet == nullptr || buffer == nullptr)
        return;
    int size = 0;
    {
        // Another engine may copy into the buffer meanwhile: read a copy.
        std::lock_guard<std::mutex> guard(copyBufferLock());
        // A block of another part's id is refused before its size is trusted.
        if (buffer[0] != part->getChunkId())
            return;
        size = blockSize(buffer, CopyBufferBytes);
        if (size < BlockHeaderBytes || size > CopyBufferBytes)
            return;
        std::memcpy(pasteWords, buffer, static_cast<size_t>(size));
    }
    // The audio thread skips the channel while its row is rewritten.
    if (Instrument_c* owner = renderOwner(paraSet, set)) {
        LockGuard_c hold(owner->getRenderLock());
        paraSet->setChunk(pasteWords, size, set);
    } else {
        paraSet->setChunk(pasteWords, size, set);
    }
    part->postprocessParaChange(set, -1);
    engine->makeSure(set);
}

// ---------------------------------------------------------------------------
// Module files

bool ModuleManager_c::importModule(Part_c* part, Tool::Disk::Path_c& path, int set) {
    if (part == nullptr || engine == nullptr || path.empty())
        return false;
    if (set < 0 || set >= engine->getInstrumentCount())
        return false;
    Instrument_c* instrument = engine->getInstPtr(set);
    ParaSet_c* paraSet = part->getParaSet();
    if (instrument == nullptr || paraSet == nullptr || !engine->getProductString(productName))
        return false;
    // The instrument or send unit whose render reads the row: a send-unit
    // module's row is read by that send unit, not by the instrument.
    Instrument_c* owner = renderOwner(paraSet, set);

    SafeFile::File_t file = SafeFile::openRegular(path.c_str());
    if (!file)
        return false;
    FILE* f = file.get();
    // The file's length comes from seeking to its end; anything shorter than a block header is
    // refused.
    if (std::fseek(f, 0, SEEK_END) != 0)
        return false;
    const long fileBytes = std::ftell(f);
    if (fileBytes < BlockHeaderBytes || std::fseek(f, 0, SEEK_SET) != 0)
        return false;

    int32_t header[3];
    if (std::fread(header, 1, sizeof header, f) != sizeof header || header[0] != part->getChunkId())
        return false;
    // The block must hold its header, lie within the file and be of a size
    // an engine writes.
    const int size = blockSize(header, sizeof header);
    if (size < BlockHeaderBytes || size > fileBytes || size > MaxModuleFileBytes)
        return false;

    // Rounded up to whole words: a size of 13 bytes takes 4 words.
    std::unique_ptr<int32_t[]> block(new (std::nothrow) int32_t[(static_cast<size_t>(size) + 3) / 4]);
    if (!block || std::fseek(f, 0, SEEK_SET) != 0)
        return false;
    if (std::fread(block.get(), 1, static_cast<size_t>(size), f) != static_cast<size_t>(size))
        return false;  // a short read
    // The file closes before the engine is touched.
    file.reset();
    // A damaged record refuses the file before anything is touched.
    if (!paraSet->checkChunk(block.get(), size, set))
        return false;

    // MIDI intake stops and the set's notes end before the row changes, and intake resumes only
    // after postprocessing, the valueCopy callback and makeSure; no return lies between, so intake
    // is always switched back on.
    instrument->ReceiveMIDI(false);
    engine->hardNoteOff(set);
    if (owner != nullptr) {
        LockGuard_c hold(owner->getRenderLock());
        paraSet->setChunk(block.get(), size, set);
    } else {
        paraSet->setChunk(block.get(), size, set);
    }
    part->postprocessParaChange(set, -1);
    if (valueCopy)
        valueCopy();
    engine->makeSure(set);
    instrument->ReceiveMIDI(true);
    return true;
}

bool ModuleManager_c::exportModule(Part_c* part, Tool::Disk::Path_c& path, int set) {
    if (part == nullptr || path.empty())
        return false;
    ParaSet_c* paraSet = part->getParaSet();
    if (paraSet == nullptr)
        return false;
    const int room = paraSet->getChunkSize(set);
    if (room < BlockHeaderBytes)
        return false;

    std::unique_ptr<int32_t[]> own;
    void* buffer = scratch;
    int capacity = scratchBytes;
    // Scratch serves only when it holds room bytes; otherwise room is rounded up to words, e.g. 10
    // bytes become 3 words, a capacity of 12.
    if (buffer == nullptr || capacity < room) {
        const size_t words = (static_cast<size_t>(room) + 3) / 4;
        own.reset(new (std::nothrow) int32_t[words]);
        if (!own)
            return false;
        buffer = own.get();
        capacity = static_cast<int>(words * 4);
    }
    const int length = paraSet->writeChunk(buffer, capacity, set);
    // Nothing written refuses the export, leaving any existing file alone.
    if (length < 1)
        return false;

    // A failed write keeps the file that was there.
    return SafeFile::replace(path.c_str(), buffer, static_cast<size_t>(length));
}
