// The state chunk: bank and program forms, instrument offsets, oversize
// chains, and chains that do not hold together or hold a block no part
// takes (which must leave the engine exactly as it was).

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/tests/ChunkTestSupport.h"
#include "base/Utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace chunktest;

namespace {

constexpr int kPROG = fourCC("PROG");

// A parameterised case's test name: its name with every character but a
// letter or digit made '_'.
constexpr auto caseName = [](const auto& param) {
    std::string n = param.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
};

struct Blocks {
    struct Entry {
        int id, size, order, offset;
    };
    std::vector<Entry> list;
};

// The blocks of a chain, as a reader sees them.
Blocks blocksOf(const std::vector<uint8_t>& chain) {
    Blocks b;
    ChunkChain_c c(chain.data(), static_cast<int>(chain.size()));
    ChunkBlock_t block;
    while (c.next(block))
        b.list.push_back({block.id, block.size, block.order, static_cast<int>(block.start - chain.data())});
    return b;
}

std::vector<uint8_t> hostChunk(ChunkEngine& e, bool preset) {
    void* data = nullptr;
    const int n = e.getChunk(&data, preset);
    if (n <= 0 || data == nullptr)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
}

// What a refusal told: the readers' own words, which end a refused bank
// state's message in brackets (its title the refused state's) and are the
// whole text of a program's.
std::string readersWords(const chunktest::Message& m) {
    if (m.title != Synth::RefusedStateTitle)
        return m.text;
    const size_t open = m.text.rfind("\n\n(");
    if (open == std::string::npos || m.text.empty() || m.text.back() != ')')
        return "(no readers' words in: " + m.text + ")";
    return m.text.substr(open + 3, m.text.size() - open - 4);
}

int restore(ChunkEngine& e, std::vector<uint8_t> bytes, bool preset) {
    return e.setChunk(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), preset);
}

class Chunk : public ::testing::Test {
protected:
    void SetUp() override {
        source.setSampleRate(44100.0f);
        target.setSampleRate(44100.0f);
    }
    ChunkEngine source;
    ChunkEngine target;
};

TEST_F(Chunk, BankRoundTripsEveryModuleTheEditedInstrumentProgramAndSolo) {
    scramble(source, 7);
    source.setEditIns(2);
    source.synGloInsParaSet()->setParaVal(2, SynGloIns_c::pProgram, 9);
    source.synGloInsParaSet()->setParaVal(1, SynGloIns_c::pSolo, 1);
    source.synGloInsParaSet()->setParaVal(3, SynGloIns_c::pSolo, 1);
    const std::vector<uint8_t> bank = hostChunk(source, false);
    ASSERT_FALSE(bank.empty());

    EXPECT_EQ(restore(target, bank, false), static_cast<int>(bank.size()));
    EXPECT_TRUE(target.messages.empty());
    EXPECT_EQ(target.getEditIns(), 2);
    EXPECT_EQ(target.hostProgram(), 9);
    EXPECT_EQ(target.getSoloCount(false), 2);
    EXPECT_EQ(target.setA()->getParaVal(3, StoreModule::pLevel), source.setA()->getParaVal(3, StoreModule::pLevel));
    char a[64], b[64];
    source.setSend()->getParaCharPtr(1, StoreModule::pName, a, sizeof a);
    target.setSend()->getParaCharPtr(1, StoreModule::pName, b, sizeof b);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(target.setGlobal()->getParaFl(0, StoreModule::pCurve), source.setGlobal()->getParaFl(0, StoreModule::pCurve));
    // Everything stored comes back: the restored engine writes the same bank.
    EXPECT_EQ(bankOf(target), bankOf(source));
    EXPECT_FALSE(target.isRestoreRunning());
}

TEST_F(Chunk, BankLayoutOrdersAndIds) {
    const std::vector<uint8_t> bank = bankOf(source);
    const Blocks b = blocksOf(bank);
    std::vector<int> ids;
    for (const auto& e : b.list)
        ids.push_back(e.id);
    // SYG0, four SYG1, the global module, the tuning table, four PROG, two FXPG.
    const std::vector<int> expected = {fourCC("SYG0"), fourCC("SYG1"), fourCC("SYG1"), fourCC("SYG1"),
                                       fourCC("SYG1"), fourCC("TGLB"), fourCC("TUN0"), kPROG,
                                       kPROG,          kPROG,          kPROG,          fourCC("FXPG"),
                                       fourCC("FXPG")};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(b.list[3].order, 2) << "SYG1 order = instrument";
    EXPECT_EQ(b.list[5].order, ChunkEngine::GlobalOrder);
    EXPECT_EQ(b.list[6].order, 0) << "TUN0 order is always 0";
    EXPECT_EQ(b.list[9].order, 2) << "PROG order = instrument";
    EXPECT_EQ(b.list[12].order, 1) << "FXPG order = send unit";
    // "PROG" is stored in host byte order: "GORP" on this machine.
    EXPECT_EQ(std::memcmp(bank.data() + b.list[7].offset, "GORP", 4), 0);
    // Every block is whole words long and the chain has no gap.
    int end = 0;
    for (const auto& e : b.list) {
        EXPECT_EQ(e.offset, end);
        EXPECT_EQ(e.size % 4, 0);
        end = e.offset + e.size;
    }
    EXPECT_EQ(end, static_cast<int>(bank.size()));
}

TEST_F(Chunk, ProgramFormCarriesTheEditedInstrumentOnly) {
    scramble(source, 3);
    source.setEditIns(1);
    const std::vector<uint8_t> program = hostChunk(source, true);
    ASSERT_FALSE(program.empty());
    for (const auto& e : blocksOf(program).list)
        EXPECT_TRUE(e.id == fourCC("TMDA") || e.id == fourCC("TMDB"));

    scramble(target, 50);
    target.setEditIns(3);
    const int before0 = target.setA()->getParaVal(0, StoreModule::pLevel);
    EXPECT_EQ(restore(target, program, true), static_cast<int>(program.size()));
    EXPECT_EQ(target.setA()->getParaVal(3, StoreModule::pLevel), source.setA()->getParaVal(1, StoreModule::pLevel));
    EXPECT_EQ(target.setB()->getParaVal(3, StoreModule::pMode), source.setB()->getParaVal(1, StoreModule::pMode));
    EXPECT_EQ(target.setA()->getParaVal(0, StoreModule::pLevel), before0);
    // The module serving instrument 3 recomputed for the program change.
    EXPECT_EQ(target.moduleA(3).programCaches, std::vector<int>{3});
    EXPECT_TRUE(target.moduleA(0).programCaches.empty());
}

TEST_F(Chunk, InstrumentOffsetPlacesOrdersOnLaterInstruments) {
    scramble(source, 11);
    void* data = nullptr;
    const int n = source.getBlockChunk(&data, 0, 1, 0, -1, false, false, false);
    ASSERT_GT(n, 0);
    const std::vector<uint8_t> chain(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    for (const auto& e : blocksOf(chain).list)
        EXPECT_TRUE(e.id == fourCC("SYG1") || e.id == kPROG);

    const int untouched = target.setA()->getParaVal(0, StoreModule::pLevel);
    EXPECT_EQ(target.setChunkBank(chain.data(), n, 2, 0, true), n);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(target.setA()->getParaVal(i + 2, StoreModule::pLevel), source.setA()->getParaVal(i, StoreModule::pLevel));
        EXPECT_EQ(target.synGloInsParaSet()->getParaVal(i + 2, SynGloIns_c::pInsChIdx),
                  source.synGloInsParaSet()->getParaVal(i, SynGloIns_c::pInsChIdx));
    }
    EXPECT_EQ(target.setA()->getParaVal(0, StoreModule::pLevel), untouched);
}

// A tuning block whose table no note can sound through (all zeros), in a
// chain read at an instrument offset as kits and pads are: the table falls
// back to equal temperament, and the engine's state restores to itself.
TEST_F(Chunk, AChainsTuningTableOfZerosFallsBackToEqualTemperament) {
    float* values = source.getTuningParaSet()->getParaPtr(0)[NoteFreqTable_c::pFrequencies].getFloatArrayPtr();
    ASSERT_NE(values, nullptr);
    std::fill(values, values + NoteFreqTable_c::NumNotes, 0.0f);
    void* data = nullptr;
    const int n = source.getBlockChunk(&data, 0, -1, 0, -1, false, false, true);
    ASSERT_GT(n, 0);
    std::vector<uint8_t> chain(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    ASSERT_EQ(blocksOf(chain).list.front().id, fourCC("TUN0"));

    EXPECT_EQ(target.setChunkBank(chain.data(), n, 0, 0, false), n);
    EXPECT_FLOAT_EQ(target.getTuningTable().get(69.0f), 440.0f);
    EXPECT_FLOAT_EQ(target.getTuningTable().get(81.0f), 880.0f);
    const std::vector<uint8_t> state = bankOf(target);
    EXPECT_EQ(restore(target, state, false), static_cast<int>(state.size()));
    EXPECT_EQ(bankOf(target), state);
}

// A block of 16 bytes with an id no part takes, put in at a byte offset.
constexpr int kUnknownBlockBytes = 16;
std::vector<uint8_t> withUnknownAt(const std::vector<uint8_t>& chain, int offset) {
    std::vector<uint8_t> out = chain;
    uint8_t block[kUnknownBlockBytes] = {};
    ChunkChain_c::writeWord(block, fourCC("ZZZZ"));
    ChunkChain_c::writeWord(block + 4, kUnknownBlockBytes);
    ChunkChain_c::writeWord(block + 8, 0);
    out.insert(out.begin() + offset, block, block + kUnknownBlockBytes);
    return out;
}

// The offset of the first block with the id.
int firstOf(const std::vector<uint8_t>& chain, int id) {
    for (const auto& e : blocksOf(chain).list)
        if (e.id == id)
            return e.offset;
    return -1;
}

// A host state with a block no part takes: where it sits, which form the
// host hands over, and what the user is told.
struct UnknownBlock {
    const char* name;
    bool program;  // handed over as the program form
    std::vector<uint8_t> (*make)(const std::vector<uint8_t>& bank, const std::vector<uint8_t>& program);
    const char* title;
    const char* text;  // the start of the message
};

const UnknownBlock kUnknownBlocks[] = {
    {"bank, first", false, [](const auto& bank, const auto&) { return withUnknownAt(bank, 0); }, "Bank Load Error",
     "format mismatch ZZZZ Order 0 Size 16"},
    {"bank, after the first block", false,
     [](const auto& bank, const auto&) { return withUnknownAt(bank, blocksOf(bank).list[1].offset); },
     "Bank Load Error", "format mismatch ZZZZ Order 0 Size 16"},
    {"bank, before the first program", false,
     [](const auto& bank, const auto&) { return withUnknownAt(bank, firstOf(bank, kPROG)); }, "Bank Load Error",
     "format mismatch ZZZZ Order 0 Size 16"},
    {"bank, last", false,
     [](const auto& bank, const auto&) { return withUnknownAt(bank, static_cast<int>(bank.size())); },
     "Bank Load Error", "format mismatch ZZZZ Order 0 Size 16"},
    {"bank, inside the first program", false,
     [](const auto& bank, const auto&) {
         const int prog = firstOf(bank, kPROG);
         std::vector<uint8_t> out = withUnknownAt(bank, prog + 12);
         ChunkChain_c::writeWord(out.data() + prog + 4, ChunkChain_c::readWord(out.data() + prog + 4) + kUnknownBlockBytes);
         return out;
     },
     "Kelvara Load Error", "format mismatch ZZZZ (ZZZZ) Order 0"},
    {"bank, a module block of an unregistered order", false,
     [](const auto& bank, const auto&) {
         std::vector<uint8_t> out = bank;
         // The global module's block, its (scrambled) order word set to 6.
         const int global = firstOf(bank, fourCC("TGLB"));
         const bool scrambled = ChunkChain_c::readWord(out.data() + global + 8) < 0;
         ChunkChain_c::writeWord(out.data() + global + 8, scrambled ? ~6 : 6);
         return out;
     },
     "Bank Load Error", "format mismatch TGLB Order 6"},
    {"program, first", true, [](const auto&, const auto& program) { return withUnknownAt(program, 0); },
     "Kelvara Load Error", "format mismatch ZZZZ (ZZZZ) Order 0"},
    {"program, last", true,
     [](const auto&, const auto& program) { return withUnknownAt(program, static_cast<int>(program.size())); },
     "Kelvara Load Error", "format mismatch ZZZZ (ZZZZ) Order 0"},
    {"program, a bank handed over as one", true, [](const auto& bank, const auto&) { return bank; },
     "Kelvara Load Error", "format mismatch SYG0"},
    // Its blocks are those of the pad's modules, which a bank holds only
    // inside a program block: read as a bank they would reset the engine
    // and leave every pad empty.
    {"bank, a program handed over as one", false, [](const auto&, const auto& program) { return program; },
     "Bank Load Error", "format mismatch TMDA Order 0"},
};

void PrintTo(const UnknownBlock& u, std::ostream* out) { *out << u.name; }

class UnknownBlockChunk : public Chunk, public ::testing::WithParamInterface<UnknownBlock> {};

TEST_P(UnknownBlockChunk, IsRefusedWholeWithTheReadersMessageAndTheEngineStaysAsItWas) {
    scramble(source, 21);
    source.synGloParaSet()->setParaVal(0, SynGlo_c::pGloTune, 4500);
    source.setEditIns(3);
    const std::vector<uint8_t> given = GetParam().make(bankOf(source), hostChunk(source, true));

    scramble(target, 77);
    target.setEditIns(1);
    const std::vector<uint8_t> bankBefore = bankOf(target);
    const std::vector<uint8_t> programBefore = hostChunk(target, true);
    ASSERT_FALSE(programBefore.empty());
    EXPECT_EQ(restore(target, given, GetParam().program), 0);
    EXPECT_EQ(bankOf(target), bankBefore);
    EXPECT_EQ(hostChunk(target, true), programBefore);
    // A refused bank is the host's next save, as it came.
    EXPECT_TRUE(hostChunk(target, false) == (GetParam().program ? bankBefore : given));
    EXPECT_EQ(target.getEditIns(), 1);
    EXPECT_EQ(target.getRestoreTime(), 0) << "a refused chunk is no restore";
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].title, GetParam().program ? GetParam().title : Synth::RefusedStateTitle);
    EXPECT_EQ(readersWords(target.messages[0]).rfind(GetParam().text, 0), 0u) << target.messages[0].text;
}

INSTANTIATE_TEST_SUITE_P(Chunk, UnknownBlockChunk, ::testing::ValuesIn(kUnknownBlocks),
                         caseName);

TEST_F(Chunk, GrooveAndUnownedSettingsBlocksAreSkippedSilently) {
    scramble(source, 5);
    const std::vector<uint8_t> bank = bankOf(source);
    const Blocks b = blocksOf(bank);
    // "MID1" and "ECS1" (read into the controller assignment part, which
    // the bank never holds)
    // in front of the instrument programs.
    std::vector<uint8_t> chain(bank.begin(), bank.begin() + b.list[6].offset);
    for (const char* id : {"MID1", "ECS1"}) {
        uint8_t block[16] = {};
        ChunkChain_c::writeWord(block, fourCC(*reinterpret_cast<const char(*)[5]>(id)));
        ChunkChain_c::writeWord(block + 4, 16);
        chain.insert(chain.end(), block, block + 16);
    }
    chain.insert(chain.end(), bank.begin() + b.list[6].offset, bank.end());
    EXPECT_EQ(restore(target, chain, false), static_cast<int>(chain.size()));
    EXPECT_TRUE(target.messages.empty());
    EXPECT_EQ(bankOf(target), bank);
}

TEST(ChunkLimits, AChainOverTheBufferIsWrittenWholeAndOneOverTheLimitGivesNoChunk) {
    // 435 instruments of two modules with 5,000 floats each: about 17 MB,
    // more than the chunk buffer holds, written into a buffer of its own.
    ChunkEngine big(435, 1, 5000);
    big.open();
    void* data = nullptr;
    const VstInt32 size = big.getChunk(&data, false);
    EXPECT_GT(size, 17000000);
    EXPECT_LT(size, Synth::MaxStateBytes);
    ChunkEngine target(435, 1, 5000);
    target.open();
    EXPECT_EQ(target.setChunk(data, size, false), size) << "the long chain reads back";

    // With 10,000 floats, about 35 MB: more than any state is read back.
    ChunkEngine over(435, 1, 10000);
    over.open();
    EXPECT_EQ(over.getChunk(&data, false), 0);
    EXPECT_GT(over.getChunk(&data, true), 0) << "one instrument's program still fits";
}

// A chain holds at most MaxBlocks blocks: a walk through thousands of tiny
// blocks ends there, however many more the bytes would hold.
TEST(ChunkLimits, AChainHoldsAtMostMaxBlocks) {
    for (const int n : {ChunkChain_c::MaxBlocks, ChunkChain_c::MaxBlocks + 1}) {
        std::vector<uint8_t> chain(12 * static_cast<size_t>(n));
        for (size_t at = 0; at < chain.size(); at += 12) {
            ChunkChain_c::writeWord(chain.data() + at, fourCC("MID1"));
            ChunkChain_c::writeWord(chain.data() + at + 4, 12);
        }
        EXPECT_EQ(ChunkChain_c::isWellFormed(chain.data(), static_cast<int>(chain.size()), true),
                  n <= ChunkChain_c::MaxBlocks)
            << n << " blocks";
    }
}

TEST(ChunkLimits, EditedInstrumentAndProgramReachEveryInstrument) {
    ChunkEngine source(435, 1, 1);
    ChunkEngine target(435, 1, 1);
    source.open();
    target.open();
    source.setEditIns(434);
    source.synGloInsParaSet()->setParaVal(434, SynGloIns_c::pProgram, 434);
    void* data = nullptr;
    const int n = source.getChunk(&data, false);
    ASSERT_GT(n, 0);
    EXPECT_EQ(target.setChunk(data, n, false), n);
    EXPECT_EQ(target.getEditIns(), 434);
    EXPECT_EQ(target.hostProgram(), 434);
}

// ---------------------------------------------------------------------------
// Chains that do not hold together

// The start of every message of a refused chunk that does not hold together.
constexpr const char* DamagedText = "damaged chunk: ";

struct Damage {
    const char* name;
    // Changes a valid bank chunk; blocks are the chunk's blocks.
    void (*apply)(std::vector<uint8_t>& chunk, const Blocks& blocks);
};

void setSizeWord(std::vector<uint8_t>& c, int offset, int plain) {
    const bool scrambled = ChunkChain_c::readWord(c.data() + offset + 8) < 0;
    ChunkChain_c::writeWord(c.data() + offset + 4, scrambled ? ParaSetMCFACT_c::encodeInt32(plain) : plain);
}

const Damage kDamages[] = {
    {"last block cut short", [](std::vector<uint8_t>& c, const Blocks&) { c.resize(c.size() - 4); }},
    {"size below a header", [](std::vector<uint8_t>& c, const Blocks& b) { setSizeWord(c, b.list[3].offset, 8); }},
    {"size zero mid-chain", [](std::vector<uint8_t>& c, const Blocks& b) { setSizeWord(c, b.list[2].offset, 0); }},
    {"size beyond the end", [](std::vector<uint8_t>& c, const Blocks& b) {
         setSizeWord(c, b.list[4].offset, static_cast<int>(c.size()));
     }},
    {"negative size", [](std::vector<uint8_t>& c, const Blocks& b) { setSizeWord(c, b.list[1].offset, -400); }},
    {"scrambled size that decodes huge", [](std::vector<uint8_t>& c, const Blocks& b) {
         ChunkChain_c::writeWord(c.data() + b.list[0].offset + 4, 0x7fffffff);
     }},
    {"program block whose inner chain is cut", [](std::vector<uint8_t>& c, const Blocks& b) {
         // The first block inside the third "PROG" claims more than its program.
         setSizeWord(c, b.list[9].offset + 12, b.list[9].size);
     }},
    {"more blocks than a chain may hold", [](std::vector<uint8_t>& c, const Blocks&) {
         // Empty groove blocks, each of which alone a restore passes over.
         std::vector<uint8_t> many(12 * static_cast<size_t>(ChunkChain_c::MaxBlocks));
         for (size_t at = 0; at < many.size(); at += 12) {
             ChunkChain_c::writeWord(many.data() + at, fourCC("MID1"));
             ChunkChain_c::writeWord(many.data() + at + 4, 12);
         }
         c.insert(c.begin(), many.begin(), many.end());
     }},
    {"garbage after the last block", [](std::vector<uint8_t>& c, const Blocks&) {
         const uint8_t tail[16] = {'X', 'X', 'X', 'X', 99, 0, 0, 0, 1, 0, 0, 0, 7, 7, 7, 7};
         c.insert(c.end(), tail, tail + 16);
     }},
};

class DamagedChunk : public Chunk, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedChunk, IsRefusedAndTheEngineStaysAsItWas) {
    scramble(source, 13);
    std::vector<uint8_t> chunk = bankOf(source);
    GetParam().apply(chunk, blocksOf(chunk));

    scramble(target, 77);
    target.setEditIns(1);
    const std::vector<uint8_t> before = bankOf(target);
    EXPECT_EQ(restore(target, chunk, false), 0);
    EXPECT_EQ(bankOf(target), before);
    EXPECT_TRUE(hostChunk(target, false) == chunk) << "the host's next save gets the state it gave";
    EXPECT_EQ(target.getEditIns(), 1);
    EXPECT_EQ(target.getRestoreTime(), 0) << "a refused chunk is no restore";
    // Told once, as the bank's other refusals are.
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].title, Synth::RefusedStateTitle);
    EXPECT_EQ(readersWords(target.messages[0]).rfind(DamagedText, 0), 0u) << target.messages[0].text;
}

INSTANTIATE_TEST_SUITE_P(Chunk, DamagedChunk, ::testing::ValuesIn(kDamages),
                         caseName);

TEST_F(Chunk, EveryCutOfABankIsRefusedOrAWholeShorterBank) {
    scramble(source, 4);
    const std::vector<uint8_t> bank = bankOf(source);
    std::vector<int> boundaries;
    for (const auto& e : blocksOf(bank).list)
        boundaries.push_back(e.offset + e.size);
    scramble(target, 90);
    const std::vector<uint8_t> before = bankOf(target);
    // Every length, so that the cuts at block boundaries (whole words) are
    // among them.
    int shorterBanks = 0;
    for (size_t cut = 1; cut < bank.size(); ++cut) {
        std::vector<uint8_t> part(bank.begin(), bank.begin() + static_cast<long>(cut));
        const int result = restore(target, part, false);
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), static_cast<int>(cut)) != boundaries.end();
        // A cut at a block boundary is a whole shorter bank; every other cut
        // is refused whole.
        if (atBoundary) {
            ASSERT_EQ(result, static_cast<int>(cut)) << "a whole shorter bank ending at " << cut << " was refused";
            ++shorterBanks;
            ASSERT_EQ(restore(target, before, false), static_cast<int>(before.size()));
        } else {
            ASSERT_EQ(result, 0) << "cut at " << cut << " was read";
            ASSERT_EQ(bankOf(target), before) << "cut at " << cut;
            ASSERT_EQ(target.messages.size(), 1u) << "cut at " << cut;
            ASSERT_EQ(readersWords(target.messages[0]).rfind(DamagedText, 0), 0u) << target.messages[0].text;
            target.messages.clear();
        }
    }
    EXPECT_EQ(shorterBanks, static_cast<int>(boundaries.size()) - 1) << "every boundary but the end was tried";
}

TEST_F(Chunk, DamagedProgramFormIsRefusedWithoutTouchingTheInstrument) {
    scramble(source, 8);
    std::vector<uint8_t> program = hostChunk(source, true);
    ASSERT_GT(program.size(), 24u);
    setSizeWord(program, 0, static_cast<int>(program.size()) + 4);
    scramble(target, 31);
    const std::vector<uint8_t> before = bankOf(target);
    EXPECT_EQ(restore(target, program, true), 0);
    EXPECT_EQ(bankOf(target), before);
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].title, "Kelvara Load Error");
    EXPECT_EQ(target.messages[0].text, "damaged chunk: breaks off at byte 0 of " + std::to_string(program.size()));
}

// A block whose chain holds together but one of whose records runs past
// the block (here the length of the "Mode" text, the third record): refused
// before anything changes, and told naming the block; in a bank, the block
// at its top that holds it.
TEST_F(Chunk, AValueRecordRunningPastItsBlockIsRefusedAndToldNamingTheBlock) {
    constexpr int ModeRecordWord = 5;  // after the header's three words, "Version" and "Level"
    auto damage = [](std::vector<uint8_t>& chain, int blockOffset) {
        ChunkChain_c::writeWord(chain.data() + blockOffset + 4 * ModeRecordWord, 1 << 20);
    };
    scramble(source, 12);
    std::vector<uint8_t> bank = bankOf(source);
    std::vector<uint8_t> inProgram = bank;
    std::vector<uint8_t> program = hostChunk(source, true);
    const Blocks bankBlocks = blocksOf(bank);
    const Blocks::Entry global = *std::find_if(bankBlocks.list.begin(), bankBlocks.list.end(),
                                               [](const Blocks::Entry& e) { return e.id == fourCC("TGLB"); });
    damage(bank, global.offset);
    const int prog = firstOf(inProgram, kPROG);
    damage(inProgram, prog + ChunkBlock_t::HeaderBytes);
    damage(program, 0);
    const Blocks programBlocks = blocksOf(program);
    const Blocks inProgramBlocks = blocksOf(inProgram);
    const Blocks::Entry progBlock = *std::find_if(inProgramBlocks.list.begin(), inProgramBlocks.list.end(),
                                                  [](const Blocks::Entry& e) { return e.id == kPROG; });
    struct Case {
        const char* name;
        const std::vector<uint8_t>* chunk;
        bool program;
        std::string title, text;
    } cases[] = {
        {"a global module's block", &bank, false, Synth::RefusedStateTitle,
         "damaged chunk: block TGLB Order 5 Size " + std::to_string(global.size) + " holds values no part takes"},
        {"a module's block inside a program block", &inProgram, false, Synth::RefusedStateTitle,
         "damaged chunk: block PROG Order " + std::to_string(progBlock.order) + " Size " +
             std::to_string(progBlock.size) + " holds values no part takes"},
        {"the program form", &program, true, "Kelvara Load Error",
         "damaged chunk: block TMDA Order 0 Size " + std::to_string(programBlocks.list[0].size) +
             " holds values no part takes"},
    };
    scramble(target, 60);
    const std::vector<uint8_t> before = bankOf(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.messages.clear();
        EXPECT_EQ(restore(target, *c.chunk, c.program), 0);
        EXPECT_EQ(bankOf(target), before);
        ASSERT_EQ(target.messages.size(), 1u);
        EXPECT_EQ(target.messages[0].title, c.title);
        EXPECT_EQ(readersWords(target.messages[0]), c.text);
    }
}

TEST_F(Chunk, UnknownModuleInsideAProgramTellsTheEditorUnlessIgnored) {
    scramble(source, 2);
    std::vector<uint8_t> program = hostChunk(source, true);
    const Blocks b = blocksOf(program);
    ASSERT_EQ(b.list.size(), 2u);
    // The second module block ("TMDB") gets an id no module has.
    ChunkChain_c::writeWord(program.data() + b.list[1].offset, fourCC("ZZZZ"));

    EXPECT_GT(target.setChunkPreset(0, program.data(), static_cast<int>(program.size()), nullptr), 0);
    EXPECT_EQ(target.setA()->getParaVal(0, StoreModule::pLevel), source.setA()->getParaVal(0, StoreModule::pLevel));
    HoldData_c record;
    ASSERT_TRUE(target.getRingToGUI().unholdEvent(&record));
    EXPECT_EQ(record.code, ToEditor::Text);
    EXPECT_STREQ(static_cast<const char*>(record.secondPtr()), "Kelvara Load Error");
    EXPECT_STREQ(static_cast<const char*>(record.firstPtr()), "format mismatch ZZZZ (ZZZZ) Order 0");
    HoldData_c::freeText(record.firstPtr());

    target.ignoredId = fourCC("ZZZZ");
    EXPECT_GT(target.setChunkPreset(1, program.data(), static_cast<int>(program.size()), nullptr), 0);
    EXPECT_FALSE(target.getRingToGUI().unholdEvent(&record));
}

TEST_F(Chunk, ProgramLoadsRefuseEmptyDataAndUnknownInstruments) {
    const std::vector<uint8_t> program = hostChunk(source, true);
    EXPECT_EQ(target.setChunkPreset(0, nullptr, 10, nullptr), -1);
    EXPECT_EQ(target.setChunkPreset(0, program.data(), 0, nullptr), -1);
    EXPECT_EQ(target.setChunkPreset(-1, program.data(), static_cast<int>(program.size()), nullptr), 0);
    EXPECT_EQ(target.setChunkPreset(4, program.data(), static_cast<int>(program.size()), nullptr), 0);
    void* data = nullptr;
    EXPECT_EQ(target.getChunkPreset(4, &data), -1);
    EXPECT_EQ(target.getChunkPreset(0, nullptr), -2);
    EXPECT_EQ(target.getChunkPresetFxs(2, &data), -1);
}

} // namespace
