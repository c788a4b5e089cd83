// Program lists, program selection (also by the host, through the ring and
// its guard after a restore), program file dialogs and start-up programs.
// A library folder holds two banks: BankA with a.fxp and b.fxp, BankB with
// c.fxp; each file's program has its own "Level".

#include "Source/Synth/tests/ChunkTestSupport.h"
#include "base/OsLib_c.h"
#include "base/ScriptedResponder_c.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace chunktest;
using Tool::Disk::Path_c;

namespace {

// Builds a library folder on disk before each test and checks how a second engine finds, selects
// and loads programs from it. SetUp exports three programs from a separate maker engine, changing
// only the level of its instrument 0 before each export, so each file carries its own entry of
// levels. The tests then drive the fixture's engine by refresh, selection, host calls and dialogs,
// and tell which file was loaded by reading back the module A level. Each engine here uses a 44100
// Hz sample rate.
class ProgramLists : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() + "/lib/BankA");
        std::filesystem::create_directories(dir.path() + "/lib/BankB");
        ChunkEngine maker;
        maker.setSampleRate(44100.0f);
        const char* files[] = {"BankA/a.fxp", "BankA/b.fxp", "BankB/c.fxp"};
        for (int f = 0; f < 3; ++f) {
            // The maker's instrument 0 gets the file's level before each export, so a.fxp holds
            // 111, b.fxp 222 and c.fxp 333.
            maker.setA()->setParaVal(0, StoreModule::pLevel, levels[f]);
            ASSERT_TRUE(maker.exportPatch(0, path(files[f])));
        }
        engine.setSampleRate(44100.0f);
        // A restore time of 0 stands for no recent restore, so host program changes go through
        // until setChunk records a newer time.
        engine.setRestoreTimeForTest(0);
    }
    Path_c path(const char* inLibrary) const { return Path_c(dir.path() + "/lib/" + inLibrary); }
    int level(int instrument) { return engine.setA()->getParaVal(instrument, StoreModule::pLevel); }
    int param(int instrument, int parameter) { return engine.synGloInsParaSet()->getParaVal(instrument, parameter); }

    const int levels[3] = {111, 222, 333};
    qdvtest::TempDir dir;
    ChunkEngine engine;
};

TEST_F(ProgramLists, RefreshFindsTheBankAndTheProgram) {
    struct Case {
        const char* file;
        int bank, program;
    };
    const Case cases[] = {
        {"BankA/b.fxp", 0, 1},
        {"BankB/c.fxp", 1, 0},
        {"BankA/a.fxp", 0, 0},
        // A bank that is not there: the first bank, and a path outside it
        // selects the list's first entry.
        {"Missing/q.fxp", 0, 0},
    };
    for (const Case& c : cases) {
        // Program 99 is planted first, so a matching program proves refreshPrgList wrote it and
        // did not leave an earlier value.
        engine.synGloInsParaSet()->setParaVal(2, SynGloIns_c::pProgram, 99);
        engine.refreshPrgList(2, path(c.file));
        EXPECT_EQ(param(2, SynGloIns_c::pBank), c.bank) << c.file;
        EXPECT_EQ(param(2, SynGloIns_c::pProgram), c.program) << c.file;
    }
}

TEST_F(ProgramLists, SelectingAProgramLoadsItsFile) {
    engine.setEditIns(1);
    engine.refreshPrgList(1, path("BankA/a.fxp"));
    // Instrument 1 is the edited one, so program 1 of BankA is b.fxp and the level becomes 222.
    engine.setInsPrg(1, 1);
    EXPECT_EQ(level(1), levels[1]);
    EXPECT_EQ(param(1, SynGloIns_c::pProgram), 1);
    EXPECT_EQ(engine.getLastLoadedPreset(1), path("BankA/b.fxp"));
    EXPECT_EQ(engine.hostProgram(), 1);

    // Passing false steps back one entry, from b.fxp to a.fxp; at entry 0 the next step keeps
    // program 0.
    engine.nextPatchFile(1, false);
    EXPECT_EQ(level(1), levels[0]);
    engine.nextPatchFile(1, false);  // already the first
    EXPECT_EQ(param(1, SynGloIns_c::pProgram), 0);

    // Only the edited instrument selects.
    engine.refreshPrgList(3, path("BankA/a.fxp"));
    engine.setInsPrg(3, 1);
    // Level 0 shows that no file was loaded for an instrument that is not being edited.
    EXPECT_EQ(level(3), 0);
}

TEST_F(ProgramLists, BankSelectionLoadsTheBanksFirstProgram) {
    engine.refreshPrgList(0, path("BankA/b.fxp"));
    engine.setInsBnk(0, 1, false);
    EXPECT_EQ(param(0, SynGloIns_c::pBank), 1);
    EXPECT_EQ(param(0, SynGloIns_c::pProgram), 0);
    EXPECT_EQ(level(0), levels[2]);
    // BankA and BankB give indexes 0 and 1, so index 2 is out of range and bank 1 stays.
    engine.setInsBnk(0, 2, false);  // no third bank
    EXPECT_EQ(param(0, SynGloIns_c::pBank), 1);
}

TEST_F(ProgramLists, HostSeesProgramNamesOfTheEditedInstrument) {
    engine.refreshPrgList(0, path("BankA/a.fxp"));
    char name[kVstMaxProgNameLen] = {};
    EXPECT_TRUE(engine.getProgramNameIndexed(0, 1, name));
    EXPECT_STREQ(name, "b");
    // The name comes from the file name without its extension; an index past the list's end still
    // returns true with "unknown", and 128 returns false.
    EXPECT_TRUE(engine.getProgramNameIndexed(0, 5, name));
    EXPECT_STREQ(name, "unknown");
    EXPECT_FALSE(engine.getProgramNameIndexed(0, 128, name));
    EXPECT_FALSE(engine.getProgramNameIndexed(0, 0, nullptr));
}

TEST_F(ProgramLists, HostProgramChangeGoesThroughTheRingAndWaitsAfterARestore) {
    engine.refreshPrgList(0, path("BankA/a.fxp"));
    engine.setProgram(1);
    engine.SynthIdle();
    EXPECT_EQ(level(0), levels[1]);

    // Right after a restore the host's replayed program change is ignored.
    void* data = nullptr;
    // The engine's own bank is restored into itself only to make setChunk record a restore time.
    const int n = engine.getChunk(&data, false);
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    ASSERT_EQ(engine.setChunk(bank.data(), n, false), n);
    const int program = param(0, SynGloIns_c::pProgram);
    // The chosen program differs from the current one, so an ignored change can be seen.
    engine.setProgram(program == 0 ? 1 : 0);
    engine.SynthIdle();
    EXPECT_EQ(param(0, SynGloIns_c::pProgram), program);

    // A second later it is carried out.
    engine.setRestoreTimeForTest(OsLib_c::getMilliseconds() - 1001);
    engine.setProgram(program == 0 ? 1 : 0);
    engine.SynthIdle();
    EXPECT_NE(param(0, SynGloIns_c::pProgram), program);
}

TEST_F(ProgramLists, DialogsSaveAndLoadPrograms) {
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    engine.setA()->setParaVal(2, StoreModule::pLevel, 444);
    // The scripted responder answers the next file dialog with this path.
    script.chooseFile(path("BankB/d.fxp"));
    engine.handleInstFileIO(2, Synth::FileIO_t::Save, "DrumPad");
    ASSERT_TRUE(std::filesystem::exists(std::string(path("BankB/d.fxp").c_str())));
    script.chooseFile(path("BankB/d.fxp"));
    engine.handleInstFileIO(3, Synth::FileIO_t::Load, "DrumPad");
    EXPECT_EQ(level(3), 444);
    EXPECT_EQ(engine.getEditIns(), 3);
    const auto dialogs = script.dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "DrumPad Parameters");
    EXPECT_EQ(dialogs[0].mode, FileDialogRequest_t::Save);
    EXPECT_EQ(dialogs[1].mode, FileDialogRequest_t::Open);

    // A save that fails is told, and what was there stays.
    std::filesystem::create_directories(dir.path() + "/lib/BankB/Folder.fxp/inside");
    script.chooseFile(path("BankB/Folder.fxp"));
    engine.handleInstFileIO(2, Synth::FileIO_t::Save, "DrumPad");
    ASSERT_EQ(engine.messages.size(), 1u);
    EXPECT_EQ(engine.messages[0].title, "Kelvara Save Error");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/lib/BankB/Folder.fxp/inside"));

    // A cancelled dialog changes nothing.
    script.chooseFile("");
    engine.handleInstFileIO(1, Synth::FileIO_t::Load, "DrumPad");
    EXPECT_EQ(level(1), 0);
}

TEST_F(ProgramLists, StartUpLoadsTheFirstProgramOfTheFolderIntoEveryInstrument) {
    EXPECT_FALSE(engine.isStateLoaded());
    // The first program of BankA is a.fxp, so every instrument gets level 111, and the library
    // path becomes the folder that holds the bank.
    engine.loadStartupPatchesFrom(Path_c(dir.path() + "/lib/BankA"), false);
    EXPECT_TRUE(engine.isStateLoaded());
    for (int i = 0; i < engine.getInstrumentCount(); ++i)
        EXPECT_EQ(level(i), levels[0]) << i;
    Path_c library;
    engine.getLibPath(&library);
    EXPECT_EQ(library, Path_c(dir.path() + "/lib"));
}

} // namespace
