// Program files (".fxp"), accepted identifiers, program copy and paste, and
// the program panels of an instrument's file menu.

#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/tests/ChunkTestSupport.h"

#include "base/ScriptedResponder_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace chunktest;

namespace {

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so damaged bytes replace the file whole.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override {
        engine.setSampleRate(44100.0f);
        scramble(engine, 12);
    }
    // Every path lives in the fixture's temporary directory.
    std::string file(const char* name) const { return dir.path() + "/" + name; }

    qdvtest::TempDir dir;
    ChunkEngine engine;
};

// Expected layout: the tag at byte 0, a byte size of zero at 4, a second tag at 8, the value 1 at
// 12, the identifier at 16, the values 1 at 20 and 24, a 28-byte name at 28, the chunk size at 56
// and the chunk itself from 60.
TEST_F(ProgramFile, WrittenFileHasTheHeaderAndZeroByteSize) {
    const std::string path = file("Pad.fxp");
    ASSERT_TRUE(engine.exportPatch(1, Tool::Disk::Path_c(path)));
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    EXPECT_EQ(ProgramFile_c::readBigEndian(&bytes[4]), 0) << "byte size written as zero";
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FPCh");
    EXPECT_EQ(ProgramFile_c::readBigEndian(&bytes[12]), 1);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "QDct");
    EXPECT_EQ(ProgramFile_c::readBigEndian(&bytes[20]), 1);
    EXPECT_EQ(ProgramFile_c::readBigEndian(&bytes[24]), 1);
    // Byte 55 is the last byte of the name field starting at 28.
    EXPECT_EQ(bytes[28 + 27], 0) << "the name ends inside its 28 bytes";
    void* memory = nullptr;
    const int n = engine.getChunkPreset(1, &memory);
    EXPECT_EQ(ProgramFile_c::readBigEndian(&bytes[56]), n);
    ASSERT_EQ(bytes.size(), 60u + static_cast<size_t>(n));
    EXPECT_EQ(std::memcmp(bytes.data() + 60, memory, static_cast<size_t>(n)), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// importPatch returns the chunk byte count, which is the file size minus the 60 header bytes.
TEST_F(ProgramFile, LoadsIntoAnyInstrument) {
    const std::string path = file("Pad.fxp");
    ASSERT_TRUE(engine.exportPatch(0, Tool::Disk::Path_c(path)));
    ChunkEngine other;
    other.setSampleRate(44100.0f);
    for (int target : {0, 3}) {
        const int loaded = other.importPatch(target, Tool::Disk::Path_c(path));
        EXPECT_EQ(loaded, static_cast<int>(readFile(path).size()) - 60);
        EXPECT_EQ(other.setA()->getParaVal(target, StoreModule::pLevel), engine.setA()->getParaVal(0, StoreModule::pLevel));
        EXPECT_EQ(other.setB()->getParaVal(target, StoreModule::pMode), engine.setB()->getParaVal(0, StoreModule::pMode));
    }
    // The fresh engine's instrument 1 was never a target, so it keeps 0.
    EXPECT_EQ(other.setA()->getParaVal(1, StoreModule::pLevel), 0);
}

// A deliverable that shows its host an id of its own writes its program
// files under the product's identifier (the first accepted one), so every
// deliverable of the product reads them.
TEST_F(ProgramFile, AnEngineShowingAnotherIdWritesTheProductsOwn) {
    // Even with this id shown, the file carries "QDct" at offset 16, and a fresh engine reads it.
    engine.setUniqueID(fourCC("QDcx"));
    const std::string path = file("Pad.fxp");
    ASSERT_TRUE(engine.exportPatch(0, Tool::Disk::Path_c(path)));
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "QDct");
    ChunkEngine other;
    other.setSampleRate(44100.0f);
    EXPECT_EQ(other.importPatch(0, Tool::Disk::Path_c(path)), static_cast<int>(bytes.size()) - 60);
}

struct BadFile {
    const char* name;
    // Edits a good file's bytes in place before they are parsed and written back.
    void (*damage)(std::vector<uint8_t>& bytes);
    int result;  // of ProgramFile_c::parse and ProgramFile_c::read
};

// For "chunk size beyond the file", a file of 60+n bytes gets size n+1, one byte more than remains
// after the header. "program blocks broken" still parses Ok, yet the import test still expects
// nothing to be loaded.
const BadFile kBadFiles[] = {
    {"foreign identifier", [](std::vector<uint8_t>& b) { std::memcpy(&b[16], "ABCD", 4); },
     ProgramFile_c::RefusedIdentifier},
    {"chunk size beyond the file", [](std::vector<uint8_t>& b) {
         ProgramFile_c::writeBigEndian(&b[56], static_cast<int>(b.size()) - 59);
     },
     ProgramFile_c::ShortChunk},
    {"huge chunk size", [](std::vector<uint8_t>& b) { ProgramFile_c::writeBigEndian(&b[56], 0x7ffffff0); },
     ProgramFile_c::BadChunkSize},
    {"negative chunk size", [](std::vector<uint8_t>& b) { ProgramFile_c::writeBigEndian(&b[56], -5); },
     ProgramFile_c::BadChunkSize},
    {"zero chunk size", [](std::vector<uint8_t>& b) { ProgramFile_c::writeBigEndian(&b[56], 0); },
     ProgramFile_c::BadChunkSize},
    {"header cut", [](std::vector<uint8_t>& b) { b.resize(40); }, ProgramFile_c::ShortHeader},
    {"program blocks broken", [](std::vector<uint8_t>& b) { ProgramFile_c::writeBigEndian(&b[60 + 4], 0); },
     ProgramFile_c::Ok},
};

class BadProgramFile : public ProgramFile, public ::testing::WithParamInterface<BadFile> {};

// The good file comes from a fresh engine, so a partial import into the varied engine would show
// as a bank change.
TEST_P(BadProgramFile, IsRefusedWithoutTouchingTheInstrument) {
    const std::string path = file("Bad.fxp");
    ChunkEngine other;
    other.setSampleRate(44100.0f);
    ASSERT_TRUE(other.exportPatch(2, Tool::Disk::Path_c(path)));
    std::vector<uint8_t> bytes = readFile(path);
    GetParam().damage(bytes);
    writeFile(path, bytes);

    std::vector<uint8_t> chunk;
    // The accepted identifiers are those of the engine that imports.
    auto accept = [&](int id) { return engine.ChunkIdValid(id); };
    EXPECT_EQ(ProgramFile_c::parse(bytes.data(), bytes.size(), accept, chunk), GetParam().result);
    // The file on disk gives the same answer as its bytes in memory.
    EXPECT_EQ(ProgramFile_c::read(Tool::Disk::Path_c(path), accept, chunk), GetParam().result);
    const std::vector<uint8_t> before = bankOf(engine);
    // Every case, including the one that parses Ok, must load nothing and leave the bank
    // byte-for-byte the same.
    EXPECT_EQ(engine.importPatch(2, Tool::Disk::Path_c(path)), 0);
    EXPECT_EQ(bankOf(engine), before);
}

// Test names may not contain spaces, so these become underscores.
INSTANTIATE_TEST_SUITE_P(ProgramFile, BadProgramFile, ::testing::ValuesIn(kBadFiles), [](const auto& param) {
    std::string n = param.param.name;
    for (char& ch : n)
        if (ch == ' ')
            ch = '_';
    return n;
});

// An empty path and a missing file both load 0 bytes, and exporting to an empty path fails.
TEST_F(ProgramFile, MissingFileAndEmptyPathLoadNothing) {
    EXPECT_EQ(engine.importPatch(0, Tool::Disk::Path_c()), 0);
    EXPECT_EQ(engine.importPatch(0, Tool::Disk::Path_c(file("none.fxp"))), 0);
    EXPECT_FALSE(engine.exportPatch(0, Tool::Disk::Path_c()));
}

TEST_F(ProgramFile, FailedExportKeepsWhatWasThere) {
    // The target is a folder with content: the rename over it fails, and
    // neither the folder nor a temporary file is left changed.
    const std::string target = file("Taken.fxp");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    writeFile(target + "/inside", {1, 2, 3});
    EXPECT_FALSE(engine.exportPatch(0, Tool::Disk::Path_c(target)));
    EXPECT_EQ(readFile(target + "/inside"), (std::vector<uint8_t>{1, 2, 3}));
    int entries = 0;
    // Only the folder itself may remain in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file left behind";

    // An existing file is replaced whole.
    const std::string existing = file("Old.fxp");
    // A 5000-byte file is longer than any export, so a shorter result shows the old file was
    // replaced, not overwritten in place.
    writeFile(existing, std::vector<uint8_t>(5000, 0xEE));
    EXPECT_TRUE(engine.exportPatch(0, Tool::Disk::Path_c(existing)));
    const std::vector<uint8_t> now = readFile(existing);
    EXPECT_EQ(std::string(now.begin(), now.begin() + 4), "CcnK");
    EXPECT_LT(now.size(), 5000u);
}

// "tcDQ" is "QDct" with its bytes reversed and is accepted; "QDcv" is not in the list in either
// order.
TEST(ProgramFileIds, AcceptedIdentifiersEitherWayRound) {
    ChunkEngine engine;  // accepts "QDct,QDcu,"
    struct Case {
        const char* id;
        bool reversed;
        bool accepted;
    };
    const Case cases[] = {{"QDct", false, true}, {"QDcu", false, true}, {"QDct", true, true},
                          {"QDcu", true, true},  {"QDcv", false, false}, {"tcDQ", false, true},
                          {"ABCD", false, false}};
    for (const Case& c : cases) {
        // Views the literal as a char[5] reference, the form fourCC takes.
        int id = fourCC(*reinterpret_cast<const char(*)[5]>(c.id));
        if (c.reversed)
            id = static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(id)));
        EXPECT_EQ(engine.ChunkIdValid(id), c.accepted) << c.id << (c.reversed ? " reversed" : "");
    }
}

// The program copied from instrument 2 and pasted into the other engine's instrument 1 must match
// it and make 1 the edited instrument, while instrument 0 stays untouched.
TEST_F(ProgramFile, CopyAndPasteMoveTheProgramNamedByProgram) {
    ChunkEngine other;
    other.setSampleRate(44100.0f);
    // Each instrument's "Program" is its own number after a reset.
    engine.handleInstFileIO(2, Synth::FileIO_t::Copy, "DrumPad");
    other.handleInstFileIO(1, Synth::FileIO_t::Paste, "DrumPad");
    EXPECT_EQ(other.setA()->getParaVal(1, StoreModule::pLevel), engine.setA()->getParaVal(2, StoreModule::pLevel));
    EXPECT_EQ(other.getEditIns(), 1);
    EXPECT_EQ(other.setA()->getParaVal(0, StoreModule::pLevel), 0);
}

// A responder that keeps a panel up until the test answers it, as one with
// windows on the screen does.
class HeldPanels : public ScriptedResponder_c {
public:
    // Keeps the answer callback pending instead of answering, as a panel on screen would.
    void startFileDialog(const FileDialogRequest_t& request, PanelAnswer_t answer) override {
        shown.push_back(request);
        up.push_back({request.owner, std::move(answer)});
    }
    // Drops every pending panel of that owner, so a cancelled answer can no longer be called.
    void cancelDialogs(const void* owner) override {
        cancelled.push_back(owner);
        std::erase_if(up, [owner](const Up& p) { return p.owner == owner; });
    }
    struct Up {
        const void* owner;
        PanelAnswer_t answer;
    };
    std::vector<FileDialogRequest_t> shown;
    std::vector<Up> up;
    std::vector<const void*> cancelled;
};

// The program panel of an instrument's file menu returns at once; its
// answer is taken inside the instance when the panel ends (handed again
// later while another thread works on the instance), into the instrument
// asked for; an instance that goes ends its panels first.
TEST_F(ProgramFile, AProgramPanelIsTakenWhenItEndsAndEndsWithItsInstance) {
    const std::string path = file("Pad.fxp");
    ASSERT_TRUE(engine.exportPatch(0, Tool::Disk::Path_c(path)));
    HeldPanels panels;
    ScopedResponder_c use(panels);
    auto other = std::make_unique<ChunkEngine>();
    other->setSampleRate(44100.0f);
    other->handleInstFileIO(3, Synth::FileIO_t::Load, "DrumPad");
    ASSERT_EQ(panels.up.size(), 1u);
    // The owner is the instance seen as its Synth base.
    EXPECT_EQ(panels.shown.back().owner, static_cast<const void*>(static_cast<Synth*>(other.get())));
    // Moving the edited instrument shows the answer goes into instrument 3, the one asked for.
    other->setEditIns(1);
    EXPECT_EQ(other->setA()->getParaVal(3, StoreModule::pLevel), 0) << "loaded before the panel ended";

    // Another thread works on the instance: the answer waits.
    std::atomic<bool> holding{false}, release{false};
    // Holds the instance from another thread until `release` is set.
    std::thread worker([&] {
        other->enterInstance();
        holding = true;
        while (!release)
            std::this_thread::yield();
        other->leaveInstance();
    });
    while (!holding)
        std::this_thread::yield();
    // While the instance is held, the answer returns false and loads nothing.
    EXPECT_FALSE(panels.up.front().answer(path));
    release = true;
    worker.join();
    EXPECT_EQ(other->setA()->getParaVal(3, StoreModule::pLevel), 0);
    // The same answer, handed again once the instance is free, is taken.
    EXPECT_TRUE(panels.up.front().answer(path));
    EXPECT_EQ(other->setA()->getParaVal(3, StoreModule::pLevel), engine.setA()->getParaVal(0, StoreModule::pLevel));
    EXPECT_EQ(other->getGuiBusy(), 0);

    // A panel still up when the instance goes is ended with it.
    other->handleInstFileIO(2, Synth::FileIO_t::Save, "DrumPad");
    ASSERT_EQ(panels.up.size(), 2u);
    const void* gone = static_cast<const void*>(static_cast<Synth*>(other.get()));
    // Destroying the instance must cancel its Save panel, which empties `up` through
    // cancelDialogs.
    other.reset();
    EXPECT_NE(std::find(panels.cancelled.begin(), panels.cancelled.end(), gone), panels.cancelled.end());
    EXPECT_TRUE(panels.up.empty());
}

} // namespace
