#pragma once
// Module files (".MOD") and module copy and paste.
//
// A module file holds exactly one parameter-set block of one module for one
// instrument: the module's chunk id, the block size (header included), the
// order word and the parameter records, all words in host byte order. The
// two copy buffers hold the same bytes; they are shared by every engine of
// the process, so a module copied in one plug-in instance can be pasted in
// another.
//
// Everything here runs on the user-interface thread. A load switches the
// instrument's MIDI reception off and holds its render lock while the
// parameters are replaced, so the audio thread skips the instrument.

#include "Source/Synth/Synth.h"
#include "base/FileDialog_c.h"
#include "base/Path_c.h"

#include <cstdint>
#include <functional>
#include <mutex>

class Part_c;

class ModuleManager_c {
public:
    static constexpr int CopyBufferBytes = 16384;
    static constexpr int CopyBufferWords = CopyBufferBytes / 4;
    static constexpr int BlockHeaderBytes = 12;
    // The largest module file read: a block larger than the engine's whole
    // state chunk cannot have been written by an engine.
    static constexpr int MaxModuleFileBytes = 3999999;

    // The process-wide copy buffers and the lock that keeps two engines
    // from copying into and pasting from one buffer at the same moment.
    static int32_t CopyBuffer0[CopyBufferWords];
    static int32_t CopyBuffer1[CopyBufferWords];
    static std::mutex& copyBufferLock();

    // What handlePartFileIO does.
    enum Mode_t : int {
        ModeLoad = 0,
        ModeSave = 1,
        ModeCopyFirst = 2,
        ModePasteFirst = 3,
        ModeReset = 4,
        ModeCopySecond = 5,
        ModePasteSecond = 6
    };

    explicit ModuleManager_c(Synth* engine, int32_t* copyBuffer0 = CopyBuffer0, int32_t* copyBuffer1 = CopyBuffer1);
    virtual ~ModuleManager_c() = default;
    ModuleManager_c(const ModuleManager_c&) = delete;
    ModuleManager_c& operator=(const ModuleManager_c&) = delete;

    // Loads, saves, copies, pastes or resets the parameters of `part` for
    // instrument `set`; `name` names the module in the dialog and its
    // remembered folder. Needs an engine, a part and a name.
    virtual void handlePartFileIO(Part_c* part, int set, int mode, const char* name);
    // Reads a module file into the part's set; true when every step passed.
    virtual bool importModule(Part_c* part, Tool::Disk::Path_c& path, int set);
    // Writes the part's block for `set` as a module file; true on success.
    virtual bool exportModule(Part_c* part, Tool::Disk::Path_c& path, int set);

    // The engine's chunk buffer, used as room for writing when it is large
    // enough; without one a buffer of the block's size is made per write.
    void setScratch(void* buffer, int bytes);
    // Re-runs the engine's value copies after a module file was read.
    void setValueCopyHook(std::function<void()> hook) { valueCopy = std::move(hook); }

    // The plain block size from a block header of `available` bytes: a
    // negative order word marks a scrambled size word. -1 when the header
    // is not all there.
    static int blockSize(const void* header, int available);

    FileDialog_c& getFileDialog() { return dialog; }

protected:
    void copyToBuffer(Part_c* part, int set, int32_t* buffer);
    void pasteFromBuffer(Part_c* part, int set, const int32_t* buffer);

private:
    // The channel whose render reads row `set` of the module: the instrument
    // for per-instrument modules, the send unit for send modules; none for
    // engine-wide ones.
    Instrument_c* renderOwner(const ParaSet_c* paraSet, int set) const;

    bool prepareDialog(const char* name);

    Synth* engine;
    int32_t* copyBuffers[2];
    FileDialog_c dialog;
    char title[160] = {};
    char key[160] = {};
    char productName[kVstMaxProductStrLen + 1] = {};
    void* scratch = nullptr;
    int scratchBytes = 0;
    std::function<void()> valueCopy;
    int32_t pasteWords[CopyBufferWords] = {};
};
