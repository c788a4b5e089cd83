// Restores from hostile data and what follows a restore: a bank, a program
// file or a module file with one damaged record is refused whole; files
// that are no regular files are never opened for reading; a failed module
// save keeps the old file; and a restored bank brings every value the
// engine derives from its settings (master tune, note fade, receive flags,
// the tuning table) to where the source engine had them.

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/tests/ChunkTestSupport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace chunktest;

namespace {

constexpr int kPROG = fourCC("PROG");
constexpr int kTMDA = fourCC("TMDA");
// The length word of "Mode" inside a "TMDA" block: after the header and the
// "Version" and "Level" records.
constexpr int kModeLengthOffset = 20;
constexpr int32_t kHugeLength = 0x7ffffff0;

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Offset of the first block with `id` in the chain of [from, from + size),
// after skipping `skip` such blocks; -1 when there is none.
int findBlock(const std::vector<uint8_t>& bytes, int from, int size, int id, int skip = 0) {
    ChunkChain_c chain(bytes.data() + from, size);
    ChunkBlock_t b;
    while (chain.next(b))
        if (b.id == id && skip-- == 0)
            return static_cast<int>(b.start - bytes.data());
    return -1;
}

// Damages the "Mode" record of the "TMDA" block in the program chain at
// [from, from + size).
void damageMode(std::vector<uint8_t>& bytes, int from, int size) {
    const int block = findBlock(bytes, from, size, kTMDA);
    ASSERT_GE(block, 0);
    ChunkChain_c::writeWord(bytes.data() + block + kModeLengthOffset, kHugeLength);
}

// Holds a lock on a thread of its own until the object goes.
class HeldElsewhere {
public:
    explicit HeldElsewhere(Lock_c& lock)
        : holder([this, &lock] {
              lock.getWritePermission();
              held.set_value();
              release.get_future().wait();
              lock.releaseWritePermission();
          }) {
        held.get_future().wait();
    }
    ~HeldElsewhere() {
        release.set_value();
        holder.join();
    }

private:
    std::promise<void> held, release;
    std::thread holder;
};

// An instrument that shows the receive flags and the note offset the engine
// gave it.
class ProbeInstrument : public Instrument_c {
public:
    ProbeInstrument() : Instrument_c(2) {}
    bool sustain() const { return receiveSustain; }
    bool modWheel() const { return receiveModWheel; }
    bool aftertouch() const { return receiveAftertouch; }
};

class ProbeEngine : public ChunkEngine {
public:
    std::unique_ptr<Instrument_c> makeInstrument() override { return std::make_unique<ProbeInstrument>(); }
    ProbeInstrument& probe(int i) { return *static_cast<ProbeInstrument*>(getInstPtr(i)); }
};

class Restore : public ::testing::Test {
protected:
    void SetUp() override {
        source.setSampleRate(44100.0f);
        target.setSampleRate(44100.0f);
        scramble(source, 21);
        scramble(target, 64);
        target.setEditIns(1);
        before = bankOf(target);
        ASSERT_FALSE(before.empty());
    }
    std::string file(const char* name) const { return dir.path() + "/" + name; }

    qdvtest::TempDir dir;
    ProbeEngine source;
    ProbeEngine target;
    std::vector<uint8_t> before;
};

// ---------------------------------------------------------------------------
// One damaged record refuses the whole input

TEST_F(Restore, BankWithADamagedRecordInsideAProgramChangesNothing) {
    std::vector<uint8_t> bank = bankOf(source);
    const int prog = findBlock(bank, 0, static_cast<int>(bank.size()), kPROG, 2);
    ASSERT_GE(prog, 0);
    damageMode(bank, prog + 12, ChunkChain_c::readWord(bank.data() + prog + 4) - 12);
    ASSERT_TRUE(ChunkChain_c::isWellFormed(bank.data(), static_cast<int>(bank.size()), true))
        << "the chain itself holds together; only the record inside is damaged";

    std::vector<uint8_t> copy = bank;
    EXPECT_EQ(target.setChunk(copy.data(), static_cast<int>(copy.size()), false), 0);
    EXPECT_EQ(bankOf(target), before);
    EXPECT_EQ(target.getEditIns(), 1);
    EXPECT_EQ(target.setChunkBank(bank.data(), static_cast<int>(bank.size()), 0, 0, false), 0);
    EXPECT_EQ(bankOf(target), before);
}

TEST_F(Restore, ProgramFormWithADamagedRecordChangesNothing) {
    void* data = nullptr;
    const int n = source.getChunkPreset(2, &data);
    ASSERT_GT(n, 0);
    std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    damageMode(program, 0, n);
    EXPECT_EQ(target.setChunk(program.data(), n, true), 0);
    EXPECT_EQ(target.setChunkPreset(2, program.data(), n, nullptr), 0);
    EXPECT_EQ(bankOf(target), before);
}

TEST_F(Restore, ProgramFileWithADamagedRecordChangesNothing) {
    const std::string path = file("Damaged.fxp");
    ASSERT_TRUE(source.exportPatch(2, Tool::Disk::Path_c(path)));
    std::vector<uint8_t> bytes = readFile(path);
    damageMode(bytes, ProgramFile_c::HeaderBytes, static_cast<int>(bytes.size()) - ProgramFile_c::HeaderBytes);
    writeFile(path, bytes);
    EXPECT_EQ(target.importPatch(2, Tool::Disk::Path_c(path)), 0);
    EXPECT_EQ(bankOf(target), before);
}

TEST_F(Restore, ModuleFileWithADamagedRecordChangesNothing) {
    Tool::Disk::Path_c path(file("Damaged.MOD"));
    ASSERT_TRUE(source.getModuleManager()->exportModule(&source.moduleA(2), path, 2));
    std::vector<uint8_t> bytes = readFile(path);
    ChunkChain_c::writeWord(bytes.data() + kModeLengthOffset, kHugeLength);
    writeFile(path, bytes);
    EXPECT_FALSE(target.getModuleManager()->importModule(&target.moduleA(2), path, 2));
    EXPECT_EQ(bankOf(target), before);
}

// ---------------------------------------------------------------------------
// Files that are no regular files, failed saves

TEST_F(Restore, ReadersRefuseAFifoWithoutWaitingForAWriter) {
    const std::string fifo = file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading the ordinary way waits for a writer: a
    // reader that did so would hang here.
    EXPECT_EQ(target.importPatch(1, Tool::Disk::Path_c(fifo)), 0);
    Tool::Disk::Path_c path(fifo);
    EXPECT_FALSE(target.getModuleManager()->importModule(&target.moduleA(1), path, 1));
    std::vector<uint8_t> chunk;
    EXPECT_EQ(ProgramFile_c::read(Tool::Disk::Path_c(fifo), [](int) { return true; }, chunk),
              ProgramFile_c::CannotOpen);
    EXPECT_EQ(bankOf(target), before);
}

TEST_F(Restore, FailedModuleSaveKeepsTheFileThatWasThere) {
    Tool::Disk::Path_c path(file("Kept.MOD"));
    const std::vector<uint8_t> old(8, 0x5A);
    writeFile(path.c_str(), old);

    // A file size limit below the block makes the write itself fail.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool saved_ok = source.getModuleManager()->exportModule(&source.moduleA(0), path, 0);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(readFile(path.c_str()), old);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

// The first part of the registry record that holds `set`.
Part_c* partOf(Synth& e, const ParaSet_c* set) {
    for (int r = 0; const RegMod_t* rec = e.getRegMod(r); ++r)
        if (rec->set == set && rec->count > 0)
            return rec->parts[0];
    return nullptr;
}

TEST_F(Restore, SendUnitModuleLoadsUnderTheSendUnitsLock) {
    Tool::Disk::Path_c path(file("Send.MOD"));
    Part_c* sourcePart = partOf(source, source.setSend());
    Part_c* targetPart = partOf(target, target.setSend());
    ASSERT_NE(sourcePart, nullptr);
    ASSERT_NE(targetPart, nullptr);
    ASSERT_TRUE(source.getModuleManager()->exportModule(sourcePart, path, 1));

    // Instrument 1 is busy elsewhere (a load of its own, say). A send-unit
    // module's row is read by the send unit, so the load does not wait for
    // the instrument.
    std::future<bool> loaded;
    {
        HeldElsewhere busy(target.getInstPtr(1)->getRenderLock());
        loaded = std::async(std::launch::async, [&] {
            return target.getModuleManager()->importModule(targetPart, path, 1);
        });
        EXPECT_EQ(loaded.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << "the load waited for the instrument's lock";
    }
    EXPECT_TRUE(loaded.get());
    EXPECT_EQ(target.setSend()->getParaVal(1, StoreModule::pLevel), source.setSend()->getParaVal(1, StoreModule::pLevel));
}

// ---------------------------------------------------------------------------
// Derived values follow a restore

TEST_F(Restore, RestoredBankBringsEveryDerivedValueAlong) {
    // A tuning that moves note 69 to 452.893 Hz.
    const std::string tun = file("Sharp.tun");
    writeFile(tun, [] {
        const std::string text = "[Tuning]\nnote 69=6948.5\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    source.getTuningTable().runLoadCommand(tun);
    ASSERT_NEAR(source.getTuningTable().at(69), 440.0 * std::pow(2.0, 48.5 / 1200.0), 0.01);

    Part_c* glo = nullptr;
    for (int r = 0; const RegMod_t* rec = source.getRegMod(r); ++r)
        if (rec->set == source.synGloParaSet())
            glo = rec->parts[0];
    ASSERT_NE(glo, nullptr);
    source.synGloParaSet()->setParaVal(0, SynGlo_c::pGloTune, 4500);
    source.postprocessParaChange(0, glo, SynGlo_c::pGloTune);
    ASSERT_NE(source.getMasterTune(), 0.0f);
    for (int i = 0; i < source.getInstrumentCount(); ++i) {
        source.synGloInsParaSet()->setParaVal(i, SynGloIns_c::pNoteFade, 7 + i);
        source.synGloInsParaSet()->setParaVal(i, SynGloIns_c::pReceiveSustain, i & 1);
        source.synGloInsParaSet()->setParaVal(i, SynGloIns_c::pReceiveModWheel, (i >> 1) & 1);
        source.synGloInsParaSet()->setParaVal(i, SynGloIns_c::pReceiveAftertouch, 0);
    }
    std::vector<uint8_t> bank = bankOf(source);

    ProbeEngine fresh;
    fresh.setSampleRate(44100.0f);
    ASSERT_EQ(fresh.setChunk(bank.data(), static_cast<int>(bank.size()), false), static_cast<int>(bank.size()));
    EXPECT_FLOAT_EQ(fresh.getMasterTune(), source.getMasterTune());
    EXPECT_FLOAT_EQ(fresh.getMasterTuneRatio(), source.getMasterTuneRatio());
    for (int i = 0; i < fresh.getInstrumentCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fresh.getInstPtr(i)->getNoteOffset(), 7 + i);
        EXPECT_EQ(fresh.probe(i).sustain(), (i & 1) != 0);
        EXPECT_EQ(fresh.probe(i).modWheel(), ((i >> 1) & 1) != 0);
        EXPECT_FALSE(fresh.probe(i).aftertouch());
    }
    for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
        ASSERT_EQ(fresh.getTuningTable().at(n), source.getTuningTable().at(n)) << n;
    EXPECT_EQ(fresh.getTuningTable().getTuningSource(), tun);
    EXPECT_FLOAT_EQ(fresh.getTuningTable().getSemiScale(), source.getTuningTable().getSemiScale());

    // The stored table holds even when the file is gone.
    std::remove(tun.c_str());
    ProbeEngine later;
    later.setSampleRate(44100.0f);
    ASSERT_EQ(later.setChunk(bank.data(), static_cast<int>(bank.size()), false), static_cast<int>(bank.size()));
    EXPECT_EQ(later.getTuningTable().at(69), source.getTuningTable().at(69));
}

} // namespace
