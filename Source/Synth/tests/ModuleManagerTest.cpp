// Module files, module copy and paste between engines, and the dialogs.

#include "Source/Synth/tests/ModuleTestSupport.h"
#include "base/OsLib_c.h"
#include "base/ScriptedResponder_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using modtest::fourCC;
using modtest::ModEngine;
using modtest::NumberModule;
using modtest::setValues;
using modtest::valuesOf;

namespace {

// Reinterprets the words' memory as bytes, four per word in host byte order, so a block of 3 words
// becomes a 12-byte string that can be written as, or compared with, a module file.
std::string wordsToBytes(const std::vector<int32_t>& words) {
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

// Two engines in one process, each with a filter module of four instances
// (one per instrument) and an envelope module.
class ModuleManagerTest : public ::testing::Test {
protected:
    // Both sides are set up the same way, so whatever one engine writes the other must read
    // unchanged. The tests read pasted or loaded values through instance 0 even when another
    // instance was passed, because the instances of a module share one set.
    ModuleManagerTest() {
        for (Side* s : {&a, &b}) {
            s->engine.open();
            s->engine.setSampleRate(44100.0f);
            s->engine.setSynthEditor(&s->editor);
            s->engine.registerModule(s->filters, 2);
            s->engine.registerModule(s->envelopes, 3);
        }
        // The copy buffers are static members of ModuleManager_c, shared by every engine in the
        // process and kept from one test to the next. They are zeroed here so that no block left
        // by an earlier test can be pasted.
        std::memset(ModuleManager_c::CopyBuffer0, 0, sizeof ModuleManager_c::CopyBuffer0);
        std::memset(ModuleManager_c::CopyBuffer1, 0, sizeof ModuleManager_c::CopyBuffer1);
    }

    // The editor is declared before the engine that is given its address, so it is built before
    // that engine and destroyed after it.
    struct Side {
        synthtest::RecordingEditor editor;
        ModEngine engine;
        std::vector<NumberModule> filters = std::vector<NumberModule>(4);
        std::vector<modtest::EnvelopeModule> envelopes = std::vector<modtest::EnvelopeModule>(4);
    };

    // Writes a file and tries to load it into b's filter for instrument 1.
    bool loadBytes(const std::string& bytes) {
        // Each call writes the same file name, so it replaces the previous call's bytes.
        dir.write("x.MOD", bytes);
        Tool::Disk::Path_c path(dir.file("x.MOD"));
        return b.engine.manager.importModule(&b.filters[0], path, 1);
    }
    // The block of a's filter for instrument 1.
    std::vector<int32_t> filterBlock() {
        // 64 words give writeChunk a 256-byte buffer, and it returns the bytes written; a 24-byte
        // block, for example, leaves 6 words. Word 0 is the module's id and word 1 its size, the
        // words the tests below alter.
        std::vector<int32_t> words(64);
        const int n = a.filters[0].getParaSet()->writeChunk(words.data(), 256, 1);
        words.resize(static_cast<size_t>(n) / 4);
        return words;
    }

    // The host and the responder are declared before the sides, so they exist while the engines
    // are opened and outlive them. useScript follows script, so it is built from a responder that
    // is already constructed.
    synthtest::FakeHost host;
    qdvtest::TempDir dir;
    ScriptedResponder_c script;
    ScopedResponder_c useScript{script};
    Side a, b;
};

TEST_F(ModuleManagerTest, CopyAndPasteCarryAModuleBetweenEngines) {
    struct Case {
        int copy, paste;
    };
    // Each case pairs a copy mode with the paste mode of the same buffer. The first value includes
    // the mode, so the two cases copy different blocks.
    for (Case c : {Case{ModuleManager_c::ModeCopyFirst, ModuleManager_c::ModePasteFirst},
                   Case{ModuleManager_c::ModeCopySecond, ModuleManager_c::ModePasteSecond}}) {
        SCOPED_TRACE(c.copy);
        const std::vector<int> values{111 + c.copy, 222, 333};
        setValues(a.filters[0], 1, values);
        a.engine.manager.handlePartFileIO(&a.filters[0], 1, c.copy, "Filter");
        b.engine.madeSure.clear();
        const int refreshes = b.editor.dirtyAll;
        // The paste goes through instance 2 into set 3, yet the result is read through instance 0,
        // because the paste works on the shared set. It must report set 3 as the only set made
        // sure of and refresh the editor exactly once.
        b.engine.manager.handlePartFileIO(&b.filters[2], 3, c.paste, "Filter");
        EXPECT_EQ(valuesOf(b.filters[0], 3), values);
        EXPECT_EQ(b.engine.madeSure, std::vector<int>{3});
        EXPECT_EQ(b.editor.dirtyAll, refreshes + 1);
        EXPECT_NE(valuesOf(b.filters[0], 1), values);  // other instruments keep theirs
    }
    // The two buffers are independent.
    b.engine.manager.handlePartFileIO(&b.filters[0], 0, ModuleManager_c::ModePasteFirst, "Filter");
    // 113 is 111 plus ModeCopyFirst, the first case's value: the second case's copy into the other
    // buffer left this buffer as it was.
    EXPECT_EQ(valuesOf(b.filters[0], 0), (std::vector<int>{113, 222, 333}));
}

// serve(2) makes instance 1 serve instrument 2, so pasting into set 2 must reach its cache.
// Instance 3 was not made to serve instrument 2 and must get no cache call.
TEST_F(ModuleManagerTest, PastedValuesReachTheInstancesServingTheInstrument) {
    setValues(a.filters[0], 0, {5, 6, 7});
    a.engine.manager.handlePartFileIO(&a.filters[0], 0, ModuleManager_c::ModeCopyFirst, "Filter");
    b.filters[1].serve(2);
    b.filters[1].caches.clear();
    b.filters[3].caches.clear();
    b.engine.manager.handlePartFileIO(&b.filters[0], 2, ModuleManager_c::ModePasteFirst, "Filter");
    ASSERT_FALSE(b.filters[1].caches.empty());
    EXPECT_EQ(b.filters[1].caches.back().set, 2);
    EXPECT_TRUE(b.filters[3].caches.empty());
}

TEST_F(ModuleManagerTest, PastingAnotherModulesBlockOnlyRefreshesTheEditor) {
    setValues(a.envelopes[0], 0, {1, 2, 3});
    a.engine.manager.handlePartFileIO(&a.envelopes[0], 0, ModuleManager_c::ModeCopyFirst, "Envelope");
    // The envelope's block carries its own id, so the filter's paste then finds a foreign id in
    // the buffer.
    ASSERT_EQ(ModuleManager_c::CopyBuffer0[0], fourCC("AENV"));

    const std::vector<int> before = valuesOf(b.filters[0], 0);
    const int refreshes = b.editor.dirtyAll;
    b.engine.manager.handlePartFileIO(&b.filters[0], 0, ModuleManager_c::ModePasteFirst, "Filter");
    EXPECT_EQ(valuesOf(b.filters[0], 0), before);
    EXPECT_TRUE(b.engine.madeSure.empty());
    EXPECT_EQ(b.editor.dirtyAll, refreshes + 1);
}

TEST_F(ModuleManagerTest, PasteBoundsTheSizeWordByTheCopyBuffer) {
    const std::vector<int> before = valuesOf(b.filters[0], 0);
    // 0 and 11 are below the 12-byte header, -12 is negative, CopyBufferBytes + 4 runs past the
    // buffer and 0x7ffffff0 is close to the largest int32. Each of these must leave b's values and
    // madeSure untouched.
    for (int32_t size : {0, 11, -12, ModuleManager_c::CopyBufferBytes + 4, 0x7ffffff0}) {
        SCOPED_TRACE(size);
        // A plausible block whose size word lies.
        std::vector<int32_t> block = filterBlock();
        block[1] = size;
        // Only the block's own words are copied, so the rest of the buffer keeps the zeros written
        // by the fixture.
        std::memcpy(ModuleManager_c::CopyBuffer0, block.data(), block.size() * 4);
        b.engine.manager.handlePartFileIO(&b.filters[0], 0, ModuleManager_c::ModePasteFirst, "Filter");
        EXPECT_EQ(valuesOf(b.filters[0], 0), before);
        EXPECT_TRUE(b.engine.madeSure.empty());
    }
    // A size word of the whole buffer is read, the rest of it as zeros.
    std::vector<int32_t> block = filterBlock();
    block[1] = ModuleManager_c::CopyBufferBytes;
    std::memcpy(ModuleManager_c::CopyBuffer0, block.data(), block.size() * 4);
    b.engine.manager.handlePartFileIO(&b.filters[0], 0, ModuleManager_c::ModePasteFirst, "Filter");
    // A size equal to the whole buffer passes the bound, so this paste goes through and set 0 is
    // made sure of.
    EXPECT_EQ(b.engine.madeSure, std::vector<int>{0});
}

// 16412 bytes exceed CopyBufferBytes, as the ASSERT checks. The copy of big must be skipped, so
// the paste that follows still gets a's earlier block 9, 8, 7.
TEST_F(ModuleManagerTest, ABlockTooLongForTheCopyBufferIsNotCopied) {
    // 4100 numbers make a block of 12 + 16400 bytes.
    NumberModule big(fourCC("FILT"), 4100);
    ParaSet_c* shared = nullptr;
    // big is registered nowhere; this call gives it the set its block is written from.
    big.getParaSetPtr(&shared, 1);
    ASSERT_GT(big.getParaSet()->getChunkSize(0), ModuleManager_c::CopyBufferBytes);
    setValues(a.filters[0], 1, {9, 8, 7});
    a.engine.manager.handlePartFileIO(&a.filters[0], 1, ModuleManager_c::ModeCopyFirst, "Filter");
    a.engine.manager.handlePartFileIO(&big, 0, ModuleManager_c::ModeCopyFirst, "Filter");
    b.engine.manager.handlePartFileIO(&b.filters[0], 2, ModuleManager_c::ModePasteFirst, "Filter");
    EXPECT_EQ(valuesOf(b.filters[0], 2), (std::vector<int>{9, 8, 7}));
}

TEST_F(ModuleManagerTest, ResetTouchesOnlyTheGivenSet) {
    setValues(a.filters[0], 1, {1, 2, 3});
    setValues(a.filters[0], 2, {4, 5, 6});
    a.engine.manager.handlePartFileIO(&a.filters[0], 1, ModuleManager_c::ModeReset, "Filter");
    // 10, 20, 30 are the values a reset restores, the same values an untouched set holds in the
    // later tests.
    EXPECT_EQ(valuesOf(a.filters[0], 1), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(valuesOf(a.filters[0], 2), (std::vector<int>{4, 5, 6}));
}

TEST_F(ModuleManagerTest, AModuleFileWrittenByOneEngineIsReadByTheOther) {
    setValues(a.filters[0], 1, {400, 500, 600});
    Tool::Disk::Path_c path(dir.file("Filter.MOD"));
    ASSERT_TRUE(a.engine.manager.exportModule(&a.filters[0], path, 1));
    // The exported file holds exactly the bytes writeChunk produces for the same set.
    EXPECT_EQ(dir.read("Filter.MOD"), wordsToBytes(filterBlock()));

    b.engine.madeSure.clear();
    // The import goes through instance 1 into set 2, so it changes the shared set, and every
    // hard-off call must name set 2 and no other.
    ASSERT_TRUE(b.engine.manager.importModule(&b.filters[1], path, 2));
    EXPECT_EQ(valuesOf(b.filters[0], 2), (std::vector<int>{400, 500, 600}));
    ASSERT_FALSE(b.engine.hardOffs.empty());
    for (int off : b.engine.hardOffs)
        EXPECT_EQ(off, 2);
    EXPECT_EQ(b.engine.madeSure, std::vector<int>{2});
}

TEST_F(ModuleManagerTest, ScrambledBlocksOfSettingsPartsRoundTrip) {
    // Both modules are built with the third argument true and get sets outside any registry. The
    // block written from set 0 must come back whole in set 3 through a file, and in set 1 through
    // the second copy buffer.
    NumberModule writer(fourCC("SYGX"), 4, true);
    NumberModule reader(fourCC("SYGX"), 4, true);
    ParaSet_c* writerSet = nullptr;
    ParaSet_c* readerSet = nullptr;
    writer.getParaSetPtr(&writerSet, 4);
    reader.getParaSetPtr(&readerSet, 4);
    setValues(writer, 0, {42, 43, 44});
    Tool::Disk::Path_c path(dir.file("Global.MOD"));
    ASSERT_TRUE(a.engine.manager.exportModule(&writer, path, 0));
    ASSERT_TRUE(b.engine.manager.importModule(&reader, path, 3));
    EXPECT_EQ(valuesOf(reader, 3), (std::vector<int>{42, 43, 44}));

    a.engine.manager.handlePartFileIO(&writer, 0, ModuleManager_c::ModeCopySecond, "Global");
    b.engine.manager.handlePartFileIO(&reader, 1, ModuleManager_c::ModePasteSecond, "Global");
    EXPECT_EQ(valuesOf(reader, 1), (std::vector<int>{42, 43, 44}));
}

TEST_F(ModuleManagerTest, BadModuleFilesAreRefusedAndChangeNothing) {
    // good is the block of a's filter set 1. Each bad case changes one word or cuts the bytes: 11
    // bytes stop inside the 12-byte header, size 8 is below it, good.size() * 4 + 4 claims 4 bytes
    // more than the file holds, and the last case drops 2 bytes of the body.
    const std::vector<int32_t> good = filterBlock();
    // Returns the good block with one word replaced, as file bytes.
    auto with = [&](int word, int32_t value) {
        std::vector<int32_t> w = good;
        w[static_cast<size_t>(word)] = value;
        return wordsToBytes(w);
    };
    const std::string goodBytes = wordsToBytes(good);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"another module's id", with(0, fourCC("AENV"))},
        {"empty file", ""},
        {"header cut short", goodBytes.substr(0, 11)},
        {"size 0", with(1, 0)},
        {"size below the header", with(1, 8)},
        {"negative size", with(1, -40)},
        {"size beyond the file", with(1, static_cast<int32_t>(good.size() * 4 + 4))},
        {"huge size", with(1, 0x7ffffffc)},
        {"body cut short", goodBytes.substr(0, goodBytes.size() - 2)},
    };
    // Known values, so any partial load would show.
    setValues(b.filters[0], 1, {1, 2, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(loadBytes(c.bytes));
        EXPECT_EQ(valuesOf(b.filters[0], 1), (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(b.engine.hardOffs.empty());
    }
    // The good file does load, and a file longer than its block is fine.
    EXPECT_TRUE(loadBytes(goodBytes + "trailing"));
    // a's filter set 1 was never set, so the good block carries the defaults 10, 20, 30, which
    // replace 1, 2, 3.
    EXPECT_EQ(valuesOf(b.filters[0], 1), (std::vector<int>{10, 20, 30}));
}

// Export fails without a part, with an empty path, for a part without a set, and for a path naming
// a folder. Import fails without a part or a path, and for a missing file.
TEST_F(ModuleManagerTest, LoadAndSaveNeedWhatTheyWorkOn) {
    Tool::Disk::Path_c path(dir.file("Filter.MOD"));
    Tool::Disk::Path_c none;
    ASSERT_TRUE(a.engine.manager.exportModule(&a.filters[0], path, 0));
    EXPECT_FALSE(a.engine.manager.exportModule(nullptr, path, 0));
    EXPECT_FALSE(a.engine.manager.exportModule(&a.filters[0], none, 0));
    NumberModule withoutSet;
    EXPECT_FALSE(a.engine.manager.exportModule(&withoutSet, path, 0));
    Tool::Disk::Path_c intoFolder(dir.path());
    EXPECT_FALSE(a.engine.manager.exportModule(&a.filters[0], intoFolder, 0));

    EXPECT_FALSE(b.engine.manager.importModule(nullptr, path, 0));
    EXPECT_FALSE(b.engine.manager.importModule(&b.filters[0], none, 0));
    Tool::Disk::Path_c missing(dir.file("missing.MOD"));
    EXPECT_FALSE(b.engine.manager.importModule(&b.filters[0], missing, 0));
    // -1 and 4 lie just outside the four rows of the filter set and 500 far outside; 3 is the last
    // row, and that load succeeds.
    for (int set : {-1, 4, 500})
        EXPECT_FALSE(b.engine.manager.importModule(&b.filters[0], path, set)) << set;
    EXPECT_TRUE(b.engine.manager.importModule(&b.filters[0], path, 3));
}

TEST_F(ModuleManagerTest, DialogsSaveAndLoadThroughTheChosenFile) {
    const std::string file = dir.file("Chosen.MOD");
    setValues(a.filters[0], 0, {700, 800, 900});
    // Each chooseFile scripts the answer to the next dialog only.
    script.chooseFile(file);
    a.engine.manager.handlePartFileIO(&a.filters[0], 0, ModuleManager_c::ModeSave, "Filter");
    script.chooseFile(file);
    b.engine.manager.handlePartFileIO(&b.filters[0], 2, ModuleManager_c::ModeLoad, "Filter");
    EXPECT_EQ(valuesOf(b.filters[0], 2), (std::vector<int>{700, 800, 900}));

    const auto shown = script.dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].mode, FileDialogRequest_t::Save);
    EXPECT_EQ(shown[1].mode, FileDialogRequest_t::Open);
    for (const auto& d : shown) {
        // Both dialogs are titled from the module name and limited to MOD files, and the dialog
        // key is QDV_MOD_ followed by that name.
        EXPECT_EQ(d.title, "Filter Module Parameters");
        EXPECT_EQ(d.allowedTypes, std::vector<std::string>{"MOD"});
    }
    EXPECT_STREQ(b.engine.manager.getFileDialog().key, "QDV_MOD_Filter");

    // A cancelled load changes nothing but still refreshes the editor.
    const int refreshes = b.editor.dirtyAll;
    // No answer is scripted this time, so this Open dialog is cancelled.
    b.engine.manager.handlePartFileIO(&b.filters[0], 1, ModuleManager_c::ModeLoad, "Filter");
    EXPECT_EQ(b.editor.dirtyAll, refreshes + 1);
    EXPECT_EQ(valuesOf(b.filters[0], 1), (std::vector<int>{10, 20, 30}));
}

TEST_F(ModuleManagerTest, LoadDialogStartsInTheEnginesModuleFolder) {
    // A name no other test uses, so nothing is remembered under its key yet.
    const char* const key = "QDV_MOD_Seeded";
    Tool::Disk::Path_c remembered;
    // recallPathCore reads the folder remembered under the key. Nothing is there before the first
    // dialog, and that dialog sets it even when it is cancelled.
    ASSERT_FALSE(OsLib_c::recallPathCore(key, &remembered));
    b.engine.manager.handlePartFileIO(&b.filters[0], 1, ModuleManager_c::ModeLoad, "Seeded");  // cancelled
    // The folder is the engine's, the one its program dialogs seed under the
    // same key: whichever dialog comes first, the module folder is the same.
    ASSERT_TRUE(OsLib_c::recallPathCore(key, &remembered));
    ASSERT_FALSE(b.engine.getMyPath().empty());
    // The expected folder is the engine's path, then QDV Banks, Modules and the module name.
    const Tool::Disk::Path_c modules =
        b.engine.getMyPath() / Tool::Disk::Path_c("QDV Banks") / Tool::Disk::Path_c("Modules");
    EXPECT_EQ(std::string(remembered.c_str()), std::string((modules / Tool::Disk::Path_c("Seeded")).c_str()));
}

TEST_F(ModuleManagerTest, UnknownModesAndMissingArgumentsDoNothing) {
    setValues(a.filters[0], 0, {1, 2, 3});
    // -1, 7 and 99 are not modes, and a null module name or a null part is ignored as well.
    // Nothing may change, the editor is not refreshed and no dialog is shown.
    for (int mode : {-1, 7, 99})
        a.engine.manager.handlePartFileIO(&a.filters[0], 0, mode, "Filter");
    a.engine.manager.handlePartFileIO(&a.filters[0], 0, ModuleManager_c::ModeReset, nullptr);
    a.engine.manager.handlePartFileIO(nullptr, 0, ModuleManager_c::ModeReset, "Filter");
    EXPECT_EQ(valuesOf(a.filters[0], 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.editor.dirtyAll, 0);
    EXPECT_TRUE(script.dialogs().empty());
}

} // namespace
