// Feeds arbitrary bytes to the module file reader and to paste. The first
// byte picks the path (file or copy buffer), the set variant of the module
// and the instrument; the rest is the module file. A file that loads must
// also save and load again.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"
#include "base/Disk.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The engine has two instruments, so every module asks for two sets; the first input byte can
// still pick set 2, one past the last.
constexpr int Instruments = 2;
// The chunk id packs four characters with the first in the most significant byte.
constexpr int ModuleId = ('F' << 24) | ('M' << 16) | ('O' << 8) | 'D';

// Four type names, each padded to ten characters to match the width 10 given to createEnu below;
// the list of older names ends with nullptr.
const char* const Types = "Delay     PingPong  Flanger   Reverb    ";
const char* const OldTypes[] = {"Echo      ", nullptr};

// One module of every record type the block reader knows.
class FuzzModule : public Part_c {
public:
    // scrambled picks which of the two set-creation paths getParaSetPtr takes.
    explicit FuzzModule(bool scrambled) : scrambled(scrambled) {}
    // Only a set this module allocated itself is deleted; paraSet is cleared first, so the base
    // keeps no pointer to freed memory.
    ~FuzzModule() override {
        if (own != nullptr) {
            paraSet = nullptr;
            delete own;
        }
    }
    int getChunkId() override { return ModuleId; }
    // Scrambled modules allocate through allocPara and take ownership only when it reports a new
    // set; plain ones go through createParaSet.
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        if (scrambled) {
            if (allocPara(shared, sets, 8))
                own = *shared;
            paraSet = *shared;
        } else {
            createParaSet(shared, sets, 8);
        }
        // Rows are defined once per set: a set that already has them, or none at all, is left as
        // it is.
        if (paraSet == nullptr || paraSet->getParaDefined())
            return;
        // One row of each record kind the block reader handles, eight in all to match the 8 passed
        // when the set is made.
        Parameter_c* row = paraSet->getParaPtr(0);
        row[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        row[1].createNum("Cutoff", "Hz", 3.5f, 20, 20000, 0, 1000, 5);
        row[2].createOnOff("Power", 1);
        row[3].createEnu("Type", "", 0, 3, 10, 0, Types, OldTypes);
        row[4].createCharPtr("Name", false, false, "Init");
        row[5].createString("Path", true, true);
        row[6].createFloatArray("Table", 4);
        row[7].createSel("Page", 0, 5, 1);
        paraSet->spreadPara();
    }

private:
    bool scrambled;
    ParaSet_c* own = nullptr;
};

// A Synth with two instruments, one send unit and one stereo output, the smallest engine the
// module reader works against.
class FuzzEngine : public Synth {
public:
    FuzzEngine()
        : Synth(nullptr, {.instrumentPrograms = Instruments,
                          .sendPrograms = 1,
                          .programs = Instruments,
                          .directoryCapacity = 10,
                          .visibleEntries = 5,
                          .idStride = 100,
                          .instruments = Instruments,
                          .voices = 2,
                          .sendUnits = 1,
                          .stereoOutputs = 1,
                          .productName = "QDV",
                          .version = "1.0",
                          .prefPrefix = "QDVFuzz"}) {}
    ~FuzzEngine() override { closeShutdown(); }
    // The base open fills the instruments array with empty slots; each is given an Instrument_c
    // owned by own, and the loop is skipped if the array was not made.
    void open() override {
        Synth::open();
        for (int i = 0; instruments != nullptr && i < Instruments; ++i) {
            own[i] = std::make_unique<Instrument_c>(2);
            own[i]->create(this, i, 2, false);
            instruments[i] = own[i].get();
        }
    }

private:
    std::unique_ptr<Instrument_c> own[Instruments];
};

// State kept across every run: the engine opens once, the plain and the scrambled module each get
// their own shared set pointer, and the file paths carry the process id so parallel fuzz processes
// do not overwrite each other's files.
struct World {
    World() {
        engine.open();
        for (int v = 0; v < 2; ++v) {
            modules[v] = std::make_unique<FuzzModule>(v == 1);
            modules[v]->setSynthPtr(&engine);
            modules[v]->getParaSetPtr(&sets[v], Instruments);
        }
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp";
        input = folder + "/modfuzz-in-" + std::to_string(getpid()) + ".MOD";
        output = folder + "/modfuzz-out-" + std::to_string(getpid()) + ".MOD";
    }
    ~World() {
        std::remove(input.c_str());
        std::remove(output.c_str());
    }
    FuzzEngine engine;
    // Declared after engine, so the engine is built before the manager gets its pointer.
    ModuleManager_c manager{&engine};
    ParaSet_c* sets[2] = {nullptr, nullptr};
    std::unique_ptr<FuzzModule> modules[2];
    std::string input, output;
};

// Built on the first call, so the engine opens only when the first input arrives.
World& world() {
    static World w;
    return w;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose is checked too, since buffered bytes reach the file only when it is closed.
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    World& w = world();
    // The first byte is split into bits: bit 0 picks paste, bit 1 picks the module, the rest picks
    // the set modulo 3; for example 0x0E reads a file into the scrambled module's set 0, since 3 %
    // 3 is 0.
    const bool paste = (data[0] & 1) != 0;
    FuzzModule& module = *w.modules[(data[0] >> 1) & 1];
    const int set = (data[0] >> 2) % (Instruments + 1);  // one set past the last instrument too
    const uint8_t* file = data + 1;
    const size_t length = size - 1;

    if (paste) {
        // The buffer is cleared so bytes from an earlier, longer input are not left behind the new
        // ones; longer inputs are cut at CopyBufferBytes.
        std::memset(ModuleManager_c::CopyBuffer0, 0, sizeof ModuleManager_c::CopyBuffer0);
        std::memcpy(ModuleManager_c::CopyBuffer0, file, std::min<size_t>(length, ModuleManager_c::CopyBufferBytes));
        w.manager.handlePartFileIO(&module, set, ModuleManager_c::ModePasteFirst, "Fuzz");
        return 0;
    }

    if (!writeFile(w.input, file, length))
        return 0;
    Tool::Disk::Path_c in(w.input);
    // Refused files end the run; only a file that loaded is required to round-trip.
    if (!w.manager.importModule(&module, in, set))
        return 0;
    // What loaded saves, and the saved file loads again.
    Tool::Disk::Path_c out(w.output);
    if (!w.manager.exportModule(&module, out, set) || !w.manager.importModule(&module, out, set))
        __builtin_trap();
    return 0;
}
