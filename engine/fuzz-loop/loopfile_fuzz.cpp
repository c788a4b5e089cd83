// Feeds arbitrary bytes to the engine's loop reader as a file. The first
// byte picks the loop (0..5); the rest is the file. One engine serves every
// input: it starts each in its known state (FuzzEngine.h). A refused file
// must leave the loop byte for byte as it was (its slicer's block and its 64
// slices); an accepted one must keep the slice list's starts rising, and,
// written and read back, play the same slices and notes, and be the same
// loop byte for byte when written and read a second time; the known loop
// loaded again must then bring the loop back whole.
//
// The run's data folder holds a loop sample, LoopSampleName: a loop file
// that names a sample of that name anywhere is read with its sample loaded
// (the sample memory finds it there), so its slices are restored and
// written as users' loops are.

#include "engine/Vandrel_c.h"
#include "engine/tests/FuzzEngine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* LoopSampleName = "fuzz-loop.wav";
constexpr int LoopFrames = 44100, LoopHits = 4, LoopRate = 44100;

// Four stereo hits a quarter second apart, each dying away into silence
// well before the next, as 16-bit WAV bytes.
std::vector<uint8_t> loopSample() {
    std::vector<uint8_t> out;
    const auto text = [&](const char* t) {
        for (; *t != 0; ++t)
            out.push_back(static_cast<uint8_t>(*t));
    };
    const auto word = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t dataBytes = LoopFrames * 2 * 2;
    text("RIFF");
    word(36 + dataBytes, 4);
    text("WAVEfmt ");
    word(16, 4);
    word(1, 2);  // PCM
    word(2, 2);
    word(LoopRate, 4);
    word(LoopRate * 4, 4);
    word(4, 2);
    word(16, 2);
    text("data");
    word(dataBytes, 4);
    uint32_t noise = 1;
    for (int i = 0; i < LoopFrames; ++i) {
        const int at = i % (LoopFrames / LoopHits);
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double hit = 0.7 * std::exp(-at / 300.0) * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
            word(static_cast<uint16_t>(static_cast<int16_t>(std::lround((at < 2000 ? hit : 0.0) * 32767.0))), 2);
        }
    }
    return out;
}

// What a loop plays: each slice's range in the list and the pattern.
std::vector<int> layout(Vandrel_c& engine, int loop) {
    std::vector<int> out;
    WaveSlicer_c& slicer = engine.getSlicer(loop);
    for (int i = 0; i < slicer.getSliceCount(); ++i)
        out.insert(out.end(), {slicer.getSlice(i)->start, slicer.getSlice(i)->end});
    const MIDIEventTable_c& events = engine.getLoopPlayer(loop).getEvents();
    for (int i = 0; i < events.count; ++i)
        out.insert(out.end(), {static_cast<int>(events.events[i].time), static_cast<int>(events.events[i].status),
                               static_cast<int>(events.events[i].data1)});
    return out;
}

struct Rig : fuzzengine::FuzzFolder {
    std::unique_ptr<Vandrel_c> engine = fuzzengine::makeEngine();
    fuzzengine::KnownState known{folder};
    std::string baseline[Vandrel_c::Loops];

    // Preferences and the data folder stay in a folder of this run.
    Rig() : FuzzFolder("qdv-loopfuzz") {
        const Tool::Disk::Path_c main = engine->getMainDataFolder();
        if (!Tool::Disk::createDirTree(main))
            std::abort();
        const std::vector<uint8_t> sample = loopSample();
        fuzzengine::writeInput(std::string((main / Tool::Disk::Path_c(LoopSampleName)).c_str()), sample.data(),
                               sample.size());
        if (!known.restoreAll(*engine))
            __builtin_trap();
        for (int l = 0; l < Vandrel_c::Loops; ++l)
            baseline[l] = fuzzengine::loopState(*engine, l);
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
    const int loop = data[0] % Vandrel_c::Loops;
    const std::string path = r.folder + "/input.QD_V_Loop";
    fuzzengine::writeInput(path, data + 1, size - 1);

    const bool accepted = r.engine->importLoop(loop, Tool::Disk::Path_c(path));
    if (!accepted && fuzzengine::loopState(*r.engine, loop) != r.baseline[loop])
        __builtin_trap();  // a refused loop file changed the loop
    WaveSlicer_c& slicer = r.engine->getSlicer(loop);
    for (int i = 1; i < slicer.getSliceCount(); ++i)
        if (slicer.getSlice(i)->start < slicer.getSlice(i - 1)->start)
            __builtin_trap();  // slices out of order
    if (accepted) {
        // Written and read back, the loop plays as it did; written and read
        // once more, it is the same loop.
        const std::vector<int> played = layout(*r.engine, loop);
        const Tool::Disk::Path_c saved(r.folder + "/saved.QD_V_Loop");
        if (r.engine->exportLoop(loop, saved, false, false)) {
            if (!r.engine->importLoop(loop, saved) || layout(*r.engine, loop) != played)
                __builtin_trap();  // a written loop read back plays other slices
            const std::string written = fuzzengine::loopState(*r.engine, loop);
            if (!r.engine->exportLoop(loop, saved, false, false) || !r.engine->importLoop(loop, saved) ||
                fuzzengine::loopState(*r.engine, loop) != written)
                __builtin_trap();  // a loop changed by being written and read
        }
        if (!r.known.restoreLoop(*r.engine, loop) || fuzzengine::loopState(*r.engine, loop) != r.baseline[loop])
            __builtin_trap();  // the next loop file did not replace all of this one
    }
    fuzzengine::endInput(*r.engine, r.responder);
    return 0;
}
