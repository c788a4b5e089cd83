#pragma once
// What the engine's file fuzz targets share: a folder of the run that holds
// the preferences and the data folder, a scripted responder answering the
// engine's questions, opened engines, the input written as a file, and the
// known state a target's one engine comes back to after every input that
// changed it.

#include "base/ScriptedResponder_c.h"
#include "engine/InfoBlock_c.h"
#include "engine/Vandrel_c.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fuzzengine {

inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// An engine as a host opens it.
inline std::unique_ptr<Vandrel_c> makeEngine() {
    auto e = std::make_unique<Vandrel_c>(quietHost, VandrelLayoutVST);
    e->open();
    e->setSampleRate(44100.0f);
    e->setBlockSize(256);
    return e;
}

// The run's folder ("name-XXXXXX" in shared memory where the system has
// it, else in /tmp) as the preferences and data folder, and the responder
// in place; engines are made by the target once its files are there. Every
// input is written there and the engine writes its files with their data
// forced to disk: in memory that costs no disk wait. The folder goes with
// the run.
struct FuzzFolder {
    std::string folder;
    ScriptedResponder_c responder;
    std::unique_ptr<ScopedResponder_c> use;

    explicit FuzzFolder(const std::string& name) {
        for (const char* base : {"/dev/shm/", "/tmp/"}) {
            std::string pattern = base + name + "-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                folder = pattern;
                break;
            }
        }
        if (folder.empty())
            std::abort();
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        use = std::make_unique<ScopedResponder_c>(responder);
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
};

// What a host does between two calls of a target: the engine's idle takes
// the editor's messages out of their ring (a load's error message, with
// its text), and the questions and notices of the input are forgotten.
// Without the idle, messages of up to a ring's capacity of inputs stay
// allocated, and libFuzzer, seeing more allocations than releases, runs
// each such input a second time under a leak search.
inline void endInput(Vandrel_c& e, ScriptedResponder_c& responder) {
    e.SynthIdle();
    responder.clear();
}

// Writes `size` bytes as the file `path`.
inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size))
        std::abort();
    std::fclose(f);
}

// Everything a kit load may reach, as the bytes of its blocks: the pads and
// the auxiliary instruments, the kit's send units and every engine-wide
// block.
inline std::string kitState(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getBlockChunk(&data, 0, Vandrel_c::FirstSlice - 1, 0, 2, true, true, true);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// What a load of loop `loop` may reach: its slicer's block and each of its
// slices' programs as they stand.
inline std::string loopState(Vandrel_c& e, int loop) {
    std::string out;
    ParaSet_c* set = e.getSlicer(loop).getParaSet();
    std::vector<int> block(static_cast<size_t>(set->getChunkSize(0) / 4 + 1));
    const int bytes = set->getChunk(block.data(), 0);
    out.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(bytes > 0 ? bytes : 0));
    const int first = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop;
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k) {
        void* data = nullptr;
        const int size = e.getChunkPreset(first + k, &data);
        if (size > 0)
            out.append(static_cast<const char*>(data), static_cast<size_t>(size));
    }
    return out;
}

// Writes everything a kit file may hold of `e` as a kit file at `path`:
// its length, an info block of the kit type without data, the chain of the
// pads and the kit's send units, and the kit block, as a kit file is laid
// out (a kit naming other instruments or settings is refused).
inline void writeReachableKit(Vandrel_c& e, const std::string& path) {
    void* chain = nullptr;
    const int chainBytes =
        e.getBlockChunk(&chain, 0, Vandrel_c::Pads - 1, 0, Vandrel_c::SendsPerGroup - 1, false, false, false);
    if (chainBytes <= 0)
        std::abort();
    const std::string blocks(static_cast<const char*>(chain), static_cast<size_t>(chainBytes));
    ParaSet_c* kitSet = e.getKitSet().getParaSet();
    std::vector<int> kitBlock(static_cast<size_t>(kitSet->getChunkSize(0) / 4 + 1));
    const int kitBytes = kitSet->getChunk(kitBlock.data(), 0);
    if (kitBytes <= 0)
        std::abort();
    const int32_t head[3] = {static_cast<int32_t>(InfoBlock_c::HeadBytes + chainBytes + kitBytes),
                             InfoBlock_c::KitFile, InfoBlock_c::HeadBytes};
    std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
    bytes += blocks;
    bytes.append(reinterpret_cast<const char*>(kitBlock.data()), static_cast<size_t>(kitBytes));
    writeInput(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The known state of a target's engine, and the way back to it: a kit file
// of every block a kit load may reach and a loop file of each loop, all as
// a freshly opened engine holds them (one made to write them: writing a
// loop file leaves its path with the writer). A target loads them once at
// its start and again after every input the engine took; an engine that
// loaded other kits and loops before then holds what a fresh engine holds
// after loading them (a test checks that against a fresh engine), so each
// input meets the same engine and a finding replays from its input alone.
class KnownState {
public:
    explicit KnownState(const std::string& folder) : kit(folder + "/known.QD_V_Kit") {
        const std::unique_ptr<Vandrel_c> writer = makeEngine();
        for (int l = 0; l < Vandrel_c::Loops; ++l) {
            loops[l] = folder + "/known-" + std::to_string(l) + ".QD_V_Loop";
            if (!writer->exportLoop(l, Tool::Disk::Path_c(loops[l]), false, false))
                std::abort();
        }
        // The loops' blocks are engine-wide blocks of the kit file too: it
        // is written last, so both name the loop files as their own.
        writeReachableKit(*writer, kit);
        // A foreign kit's import also sets engine-wide values (the kit's
        // volume in the engine's set), which no kit file holds: that set's
        // block is kept, to be put back as a host restore puts it back.
        ParaSet_c* engineSet = writer->getEngineSet().getParaSet();
        std::vector<int> block(static_cast<size_t>(engineSet->getChunkSize(0) / 4 + 1));
        const int bytes = engineSet->getChunk(block.data(), 0);
        if (bytes <= 0)
            std::abort();
        engineBlock.assign(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(bytes));
    }

    // Each ends on the first pad as the edited instrument (a loop load
    // leaves its first slice edited).
    bool restoreKit(Vandrel_c& e) const {
        const bool loaded = e.importKit(Tool::Disk::Path_c(kit)) != 0;
        e.getEngineSet().getParaSet()->setChunk(engineBlock.data(), static_cast<int>(engineBlock.size()), 0);
        e.setEditIns(0);
        return loaded;
    }
    // A loop file brings the programs of the slices it holds: the loop is
    // unloaded first, which gives its 64 slices their start-up programs.
    bool restoreLoop(Vandrel_c& e, int loop) const {
        e.getSlicer(loop).freeLoop();
        const bool loaded = e.importLoop(loop, Tool::Disk::Path_c(loops[loop]));
        e.setEditIns(0);
        return loaded;
    }
    // The kit last: its engine-wide blocks hold what the loops' loads and
    // the edited instrument leave there.
    bool restoreAll(Vandrel_c& e) const {
        bool ok = true;
        for (int l = 0; l < Vandrel_c::Loops; ++l)
            ok = restoreLoop(e, l) && ok;
        return restoreKit(e) && ok;
    }

private:
    std::string kit;
    std::string engineBlock;  // the engine's own engine-wide set
    std::string loops[Vandrel_c::Loops];
};

} // namespace fuzzengine
