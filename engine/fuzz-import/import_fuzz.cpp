// Feeds arbitrary input to the engine's kit reader. The first byte picks
// the kind: 0 an LM4 kit text, 1 a Battery patch (both the rest of the
// input as the file, with two samples of our own beside it), 2 an old
// "ZE4" kit that a second engine writes from the rest: per pad a trigger,
// a layer count and per layer a key and one of the samples. One engine
// serves every input: it starts each in its known state (FuzzEngine.h). A
// refused file must leave the engine's state byte for byte as it was; after
// an import every pad's trigger lies in 0..127, no load flag is left up,
// and the known kit loaded again brings the engine back.

#include "engine/Vandrel_c.h"
#include "engine/tests/FuzzEngine.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int OldPads = 18;
constexpr int FirstTrigger = 35;  // a pad's start-up trigger is 35 + its number
constexpr int MaxOldLayers = 6;
constexpr int Samples = 2;

// A short sine as a 16-bit mono WAV.
void writeSample(const std::string& path, double step) {
    constexpr int Frames = 200;
    std::string bytes = "RIFF";
    auto word = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    word(36 + 2 * Frames, 4);
    bytes += "WAVEfmt ";
    word(16, 4);
    word(1, 2);
    word(1, 2);
    word(44100, 4);
    word(88200, 4);
    word(2, 2);
    word(16, 2);
    bytes += "data";
    word(2 * Frames, 4);
    for (int i = 0; i < Frames; ++i)
        word(static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(step * i))), 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

struct Rig : fuzzengine::FuzzFolder {
    std::unique_ptr<Vandrel_c> engine;
    std::unique_ptr<Vandrel_c> writer;  // writes the old kits
    std::unique_ptr<fuzzengine::KnownState> known;
    std::string baseline;

    Rig() : FuzzFolder("qdv-importfuzz") {
        ::mkdir((folder + "/input samples").c_str(), 0755);
        for (int s = 0; s < Samples; ++s) {
            writeSample(sample(s), 0.05 + 0.05 * s);
            writeSample(folder + "/input samples/" + std::to_string(s) + ".wav", 0.05 + 0.05 * s);
        }
        engine = fuzzengine::makeEngine();
        writer = fuzzengine::makeEngine();
        known = std::make_unique<fuzzengine::KnownState>(folder);
        if (!known->restoreAll(*engine))
            __builtin_trap();
        baseline = state();
    }
    std::string sample(int s) const { return folder + "/" + std::to_string(s) + ".wav"; }
    std::string state() { return fuzzengine::kitState(*engine); }

    // The old kit of the input's bytes, written as `path`.
    // The writer's pads it writes go back to their start-up programs and
    // triggers first, so the file depends on the input alone.
    void writeOldKit(const uint8_t* data, size_t size, const std::string& path) {
        Vandrel_c& w = *writer;
        for (int p = 0; p < OldPads; ++p) {
            w.initPresetUni(p, ModuleRegistry_c::PerInstrument);
            w.getSynGloIns().setParaVal(p, SynGloIns_c::pTrigger, FirstTrigger + p);
        }
        size_t at = 0;
        auto next = [&]() { return at < size ? data[at++] : uint8_t{0}; };
        WaveRAM2_c& memory = w.getSampleMemory();
        for (int p = 0; p < OldPads && at < size; ++p) {
            w.getSynGloIns().setParaVal(p, SynGloIns_c::pTrigger, next() & 0x7f);
            w.getInsSet().setParaVal(p, VandrelGloIns_c::pGen0Type, (next() & 0x80) != 0 ? 1 : 0);
            const int layers = next() % (MaxOldLayers + 1);
            for (int n = 0; n < layers; ++n) {
                const int key = next() & 0x7f;
                memory.setParaPath(p, WaveRAM2_c::layerPara(n, WaveRAM2_c::CmdLoadFilename),
                                   Tool::Disk::Path_c(sample(next() % Samples)));
                memory.setParaVal(p, WaveRAM2_c::layerPara(n, WaveRAM2_c::ZoneLo), key);
                memory.setParaVal(p, WaveRAM2_c::layerPara(n, WaveRAM2_c::ZoneHi), key);
            }
        }
        w.setParaPath(VandrelId::KitPath, Tool::Disk::Path_c(path));
        void* chain = nullptr;
        const int bytes = w.getBlockChunk(&chain, 0, OldPads - 1, 0, 2, false, false, false);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || bytes <= 0 || std::fwrite(&bytes, 4, 1, f) != 1 ||
            std::fwrite(chain, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes))
            std::abort();
        std::fclose(f);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    Rig& r = rig();
    const int kind = data[0] % 3;
    const char* const names[] = {"/input.txt", "/input.kit", "/input.ze4"};
    const std::string path = r.folder + names[kind];
    if (kind == 2) {
        r.writeOldKit(data + 1, size - 1, path);
    } else {
        fuzzengine::writeInput(path, data + 1, size - 1);
    }

    const int accepted = r.engine->importKit(Tool::Disk::Path_c(path));
    if (accepted == 0 && r.state() != r.baseline)
        __builtin_trap();  // a refused kit changed the engine
    for (int p = 0; p < Vandrel_c::Pads; ++p) {
        const int trigger = r.engine->getSynGloIns().getParaVal(p, SynGloIns_c::pTrigger);
        if (trigger < 0 || trigger > 127)
            __builtin_trap();
    }
    const VandrelLoadFlags_t& flags = r.engine->loadFlags();
    if (flags.kitLoading || flags.oldKit || flags.chunkLoading || flags.loopLoading)
        __builtin_trap();
    if (accepted != 0 && (!r.known->restoreKit(*r.engine) || r.state() != r.baseline))
        __builtin_trap();  // the next kit did not replace all of this one
    fuzzengine::endInput(*r.engine, r.responder);
    return 0;
}
