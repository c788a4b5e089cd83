// Feeds arbitrary bytes to the state chunk readers and the program file
// reader. The first byte picks the reader:
//   0  host restore, bank form          1  host restore, program form
//   2  block chain at an instrument offset (byte 1: offset, globals skipped
//      when its high bit is set)        3  program file into an instrument
// The engine starts every input from the same state. Whatever the input,
// the engine must end either exactly as it was (refused input) or in a
// state whose own bank chunk restores to itself; never in between. An
// accepted input read a second time changes nothing more.

#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/tests/ChunkTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct World {
    World() : engine(3, 2, 4) {
        // As in the drum engine: a restore then takes "Program" from the
        // chunk, not from a program list built from a stored path.
        engine.setProgramListsOff(true);
        engine.setSampleRate(44100.0f);
        chunktest::scramble(engine, 1);
        engine.setEditIns(1);
        baseline = chunktest::bankOf(engine);
        if (baseline.empty())
            std::abort();
    }

    // Back to the starting state, and nothing left in the rings.
    void rewind() {
        if (chunktest::bankOf(engine) != baseline || engine.getEditIns() != 1) {
            std::vector<uint8_t> copy = baseline;
            if (engine.setChunk(copy.data(), static_cast<int>(copy.size()), false) == 0)
                std::abort();
            engine.setEditIns(1);
        }
        drain();
        engine.messages.clear();
    }
    void drain() {
        HoldData_c record;
        while (engine.getRingToGUI().unholdEvent(&record))
            if (record.code == ToEditor::Text)
                HoldData_c::freeText(record.firstPtr());
        while (engine.getRingToRT().unholdEvent(&record)) {
        }
    }

    chunktest::ChunkEngine engine;
    std::vector<uint8_t> baseline;
};

// A state the engine reached must be one it can store and restore whole.
void checkRestorable(World& w) {
    std::vector<uint8_t> state = chunktest::bankOf(w.engine);
    if (state.empty())
        std::abort();
    const int edited = w.engine.getEditIns();
    if (w.engine.setChunk(state.data(), static_cast<int>(state.size()), false) != static_cast<int>(state.size()))
        std::abort();
    if (chunktest::bankOf(w.engine) != state || w.engine.getEditIns() != edited)
        std::abort();
}

void checkUnchanged(World& w) {
    if (chunktest::bankOf(w.engine) != w.baseline || w.engine.getEditIns() != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 2 || size > 1u << 20)
        return 0;
    world.rewind();
    chunktest::ChunkEngine& e = world.engine;
    const int mode = data[0] % 4;
    const int parameter = data[1];
    const std::vector<uint8_t> bytes(data + 2, data + size);
    const int n = static_cast<int>(bytes.size());

    // The readers get their own copy each time, as from a host or a file.
    auto read = [&]() {
        std::vector<uint8_t> copy = bytes;
        uint8_t* c = copy.empty() ? nullptr : copy.data();
        switch (mode) {
        case 0:
            return e.setChunk(c, n, false);
        case 1:
            return e.setChunk(c, n, true);
        case 2:
            return e.setChunkBank(c, n, parameter % 5 - 1, parameter / 16 % 3 - 1, (parameter & 0x80) != 0);
        default: {
            std::vector<uint8_t> chunk;
            auto accept = [&](int id) { return e.ChunkIdValid(id); };
            if (ProgramFile_c::parse(c, copy.size(), accept, chunk) == ProgramFile_c::Ok)
                return e.setChunkPreset(parameter % 4, chunk.data(), static_cast<int>(chunk.size()), nullptr);
            return 0;
        }
        }
    };
    const int result = read();
    if (result > 0) {
        world.drain();
        const std::vector<uint8_t> once = chunktest::bankOf(e);
        const int edited = e.getEditIns();
        if (read() != result || chunktest::bankOf(e) != once || e.getEditIns() != edited)
            std::abort();
    }
    world.drain();
    if (result <= 0)
        checkUnchanged(world);
    else
        checkRestorable(world);
    return 0;
}
