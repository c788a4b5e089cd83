// Loops in the engine: the loop file's layout, the checks that refuse a bad
// loop file before anything changes, loops exported with their sample and
// read back into a fresh engine, failed exports, host restores, slices
// inserted and deleted, slice edits, REX tables, the loop commands and the
// loop librarian's previews.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/SynGlo_c.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/tests/EngineRig.h"
#include "engine/tests/UnknownBlocks.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/Sanitized.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <tuple>

using namespace enginetest;
namespace fs = std::filesystem;
using W = WaveRAM2_c;
using S = WaveSlicer_c;

namespace {

constexpr int Rate = 44100;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int32_t wordAt(const std::string& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void putWord(std::string& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

int first(int loop) { return Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop; }
int layerValue(Vandrel_c& e, int instrument, int offset) {
    return e.getSampleMemory().getParaVal(instrument, W::layerPara(0, offset));
}

// What a loop holds: its slicer's block and its slices' programs.
std::string loopState(Vandrel_c& e, int loop) {
    std::string out;
    ParaSet_c* set = e.getSlicer(loop).getParaSet();
    std::vector<int> block(static_cast<size_t>(set->getChunkSize(0) / 4 + 1));
    const int size = set->getChunk(block.data(), 0);
    out.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(size));
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k) {
        void* chunk = nullptr;
        const int n = e.getChunkPreset(first(loop) + k, &chunk);
        if (n > 0)
            out.append(static_cast<const char*>(chunk), static_cast<size_t>(n));
    }
    return out;
}

// The pattern's note-ons of a loop as (tick, key).
std::vector<std::pair<int, int>> pattern(Vandrel_c& e, int loop) {
    std::vector<std::pair<int, int>> out;
    const MIDIEventTable_c& t = e.getLoopPlayer(loop).getEvents();
    for (int i = 0; i < t.count; ++i)
        if ((t.events[i].status & 0xF0) == 0x90)
            out.emplace_back(t.events[i].time, t.events[i].data1);
    return out;
}

std::vector<int> sliceStarts(Vandrel_c& e, int loop) {
    std::vector<int> out;
    for (int k = 0; k < e.getSlicer(loop).getSliceCount(); ++k)
        out.push_back(layerValue(e, first(loop) + k, W::StartFrame));
    return out;
}

// What a loop plays: each slice's range in the slicer's list and in its
// instrument, and the pattern's notes (tick, status, key), note-offs too.
struct SliceLayout {
    std::vector<std::pair<int, int>> listed, played;
    std::vector<std::tuple<int, int, int>> notes;
    bool operator==(const SliceLayout&) const = default;
};

SliceLayout layoutOf(Vandrel_c& e, int loop) {
    SliceLayout out;
    S& slicer = e.getSlicer(loop);
    for (int k = 0; k < slicer.getSliceCount(); ++k) {
        out.listed.emplace_back(slicer.getSlice(k)->start, slicer.getSlice(k)->end);
        out.played.emplace_back(layerValue(e, first(loop) + k, W::StartFrame),
                                layerValue(e, first(loop) + k, W::EndFrame));
    }
    const MIDIEventTable_c& t = e.getLoopPlayer(loop).getEvents();
    for (int i = 0; i < t.count; ++i)
        out.notes.emplace_back(t.events[i].time, t.events[i].status & 0xF0, t.events[i].data1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const SliceLayout& l) {
    for (size_t k = 0; k < l.listed.size(); ++k)
        out << "[" << l.listed[k].first << "," << l.listed[k].second << " plays " << l.played[k].first << ","
            << l.played[k].second << "]";
    return out << " " << l.notes.size() << " notes";
}

class LoopFile : public ::testing::Test {
protected:
    qdvtest::TempDir dir;

    // A loop of four hits a half second apart, loaded through the slicer's
    // load command.
    void loadHits(Vandrel_c& e, int loop, const std::string& name = "hits.wav") {
        const std::string file = sampletest::writeHits(dir.file(name), 2 * Rate, {1000, 23050, 45100, 67150});
        e.getSlicer(loop).setParaCharPtr(0, S::pCmdLoadFilename, file.c_str());
        ASSERT_TRUE(e.getSlicer(loop).isLoopLoaded());
        ASSERT_EQ(e.getSlicer(loop).getSliceCount(), 4);
    }
    // A silent loop cut by a table into `count` slices of 1000 frames.
    void loadTable(Vandrel_c& e, int loop, int count) {
        const std::string file = dir.file("table" + std::to_string(count) + ".wav");
        sampletest::writeWav(file, 1000 * count, 1, Rate, [](int, int) { return 0.0; });
        S& slicer = e.getSlicer(loop);
        ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(file)));
        Tool::Rex::Info_c info(first(loop));
        for (int k = 1; k <= count; ++k)
            info.sliceEnds.push_back(1000 * k);
        slicer.setRexData(info);
        slicer.sliceLoop();
        ASSERT_EQ(slicer.getSliceCount(), count);
    }
};

TEST_F(LoopFile, LayoutIsLengthInfoBlockSlicerBlockAndBankChain) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    loadHits(e, 1);
    const std::string path = dir.file("out/layout.QD_V_Loop");
    ASSERT_TRUE(e.exportLoop(1, Tool::Disk::Path_c(path), true, false));
    const std::string bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(static_cast<size_t>(wordAt(bytes, 0)), bytes.size() - 4);
    EXPECT_EQ(bytes.substr(4, 8), std::string("\x01\0\0\0\x08\0\0\0", 8));
    // The slicer block: its id, then its size in the scrambled form.
    EXPECT_EQ(wordAt(bytes, 12), e.getSlicer(1).getChunkId());
    const int slicerSize = ParaSetMCFACT_c::decodeInt32(wordAt(bytes, 16));
    EXPECT_GT(slicerSize, 12);
    EXPECT_LT(static_cast<size_t>(12 + slicerSize), bytes.size());
    // The sample was copied beside the file and the slicer names the copy.
    Tool::Disk::Path_c named;
    e.getSlicer(1).getParaPath(0, S::pFilename, &named);
    EXPECT_EQ(std::string(named.getParent().c_str()), dir.file("out"));
    EXPECT_TRUE(fs::exists(named.c_str()));
    Tool::Disk::Path_c saved;
    e.getSlicer(1).getParaPath(0, S::pSavePath, &saved);
    EXPECT_EQ(std::string(saved.c_str()), path);
    EXPECT_FALSE(e.getSlicer(1).getExportInProgress());
}

TEST_F(LoopFile, ExportedWithItsSampleItReadsBackIntoAFreshEngine) {
    const std::string path = dir.file("lib/round.QD_V_Loop");
    std::vector<int> starts;
    std::vector<std::pair<int, int>> notes;
    {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        loadHits(e, 2);
        // An edit of its own: the second slice starts later.
        e.getSampleMemory().setParaVal(first(2) + 1, W::layerPara(0, W::StartFrame), 23500);
        e.getSlicer(2).restoreSlicePoints();
        starts = sliceStarts(e, 2);
        notes = pattern(e, 2);
        ASSERT_TRUE(e.exportLoop(2, Tool::Disk::Path_c(path), true, false));
    }
    fs::remove(dir.file("hits.wav"));  // only the copy beside the file is left

    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    ASSERT_TRUE(e.importLoop(2, Tool::Disk::Path_c(path)));
    EXPECT_TRUE(e.getSlicer(2).isLoopLoaded());
    EXPECT_EQ(e.getSlicer(2).getSliceCount(), 4);
    EXPECT_EQ(sliceStarts(e, 2), starts);
    EXPECT_EQ(starts[1], 23500);
    EXPECT_EQ(pattern(e, 2), notes);
    EXPECT_TRUE(e.getSlicer(2).getAskBeforeReslicing());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.getSampleMemory().getSample(first(2) + k, 0)->frames, 2 * Rate) << k;
    EXPECT_EQ(e.getEditIns(), first(2));
    Tool::Disk::Path_c imported;
    e.getEngineSet().getParaPath(0, VandrelGlo_c::importLoopPath(2), &imported);
    EXPECT_EQ(std::string(imported.c_str()), path);
}

// A slice's display shows the value it showed when its loop was saved,
// also where another value reads alike (a slice's two send amounts at their
// start): after the loop file is read it follows that one, not the first
// entry whose value reads as the stored text.
TEST_F(LoopFile, ASlicesDisplayFollowsTheValueItShowedWhereAnotherReadsAlike) {
    // The edited slice's send amounts in the parameter directory.
    constexpr int SliceSend1 = 4485, SliceSend2 = 4486;
    struct Value_t {
        Part_c* part = nullptr;
        int parameter = -1, set = -1;
        std::string text() const {
            Kel::String_c out;
            part->getDisplay(set, parameter, out);
            return out.c_str();
        }
    };
    auto valueOf = [](Vandrel_c& e, int id) {
        Value_t v;
        EXPECT_TRUE(e.getPartParaIdx(id, &v.part, &v.parameter, &v.set));
        return v;
    };
    auto shown = [](Vandrel_c& e, int slice) {
        Kel::String_c out;
        EXPECT_TRUE(e.globalDisplayTextOf(slice, out));
        return std::string(out.c_str());
    };
    const std::string path = dir.file("display.QD_V_Loop");
    const int slice = first(1) + 2;
    {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        loadHits(e, 1);
        e.setEditIns(slice);
        const Value_t one = valueOf(e, SliceSend1), two = valueOf(e, SliceSend2);
        ASSERT_EQ(two.set, slice);
        // Send 2 turned to where send 1 stands, in the editor: the display
        // shows it.
        e.setParameterAutomated(SliceSend2, one.part->getPara01(one.set, one.parameter));
        ASSERT_EQ(one.text(), two.text()) << "the slice's sends read alike";
        ASSERT_EQ(shown(e, slice).rfind(two.text(), 0), 0u) << shown(e, slice);
        ASSERT_TRUE(e.exportLoop(1, Tool::Disk::Path_c(path), true, false));
    }
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    ASSERT_TRUE(e.importLoop(1, Tool::Disk::Path_c(path)));
    e.setEditIns(slice);
    const Value_t one = valueOf(e, SliceSend1), two = valueOf(e, SliceSend2);
    const std::string before = shown(e, slice);
    // Send 2 moves (as the host's automation or a controller moves it): the
    // display follows it.
    const int was = two.part->getParaVal(two.set, two.parameter);
    two.part->setParaVal(two.set, two.parameter, was + 40);
    ASSERT_NE(one.text(), two.text());
    EXPECT_NE(shown(e, slice), before);
    EXPECT_EQ(shown(e, slice).rfind(two.text(), 0), 0u) << shown(e, slice) << " where send 2 reads " << two.text();
}

// The file keeps the "Edited" flags of the instance that wrote it; after
// the import only the instrument edited here is marked, also when the
// editor was on the loop's first slice already.
TEST_F(LoopFile, AnImportMarksOnlyTheEditedInstrument) {
    const std::string path = dir.file("edited.QD_V_Loop");
    {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        loadHits(e, 0);
        e.setEditIns(first(0) + 2);
        ASSERT_TRUE(e.exportLoop(0, Tool::Disk::Path_c(path), true, false));
    }
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (const int edited : {3, first(0)}) {
        e.setEditIns(edited);
        ASSERT_TRUE(e.importLoop(0, Tool::Disk::Path_c(path)));
        for (int i = 0; i < Vandrel_c::Instruments; ++i)
            EXPECT_EQ(e.getSynGloIns().getParaVal(i, SynGloIns_c::pEdited), i == first(0) ? 1 : 0)
                << "instrument " << i << ", edited before " << edited;
    }
}

TEST_F(LoopFile, ABadLoopFileLeavesTheLoopAsItWas) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    loadHits(e, 0);
    constexpr const char* Marked = "The second slice's own description";
    e.getInsSet().setParaCharPtr(first(0) + 1, VandrelGloIns_c::pDescription, Marked);
    const std::string good = dir.file("good.QD_V_Loop");
    ASSERT_TRUE(e.exportLoop(0, Tool::Disk::Path_c(good), false, false));
    const std::string bytes = fileBytes(good);
    loadTable(e, 0, 7);
    const std::string before = loopState(e, 0);

    const int32_t length = wordAt(bytes, 0);
    const int slicerSize = ParaSetMCFACT_c::decodeInt32(wordAt(bytes, 16));
    std::vector<std::pair<const char*, std::string>> cases;
    std::string twelve = bytes.substr(0, 16);
    putWord(twelve, 0, 12);
    cases.emplace_back("L of 12", twelve);
    std::string shortFile = bytes.substr(0, bytes.size() - 10);
    cases.emplace_back("shorter than L", shortFile);
    std::string info = bytes;
    putWord(info, 8, length + 100);
    cases.emplace_back("info beyond L", info);
    std::string infoSmall = bytes;
    putWord(infoSmall, 8, 4);
    cases.emplace_back("info below 8", infoSmall);
    std::string slicer = bytes;
    putWord(slicer, 16, ParaSetMCFACT_c::encodeInt32(length));
    cases.emplace_back("slicer block beyond L", slicer);
    std::string slicerSmall = bytes;
    putWord(slicerSmall, 16, ParaSetMCFACT_c::encodeInt32(8));
    cases.emplace_back("slicer block below its header", slicerSmall);
    std::string chain = bytes;
    putWord(chain, 12 + static_cast<size_t>(slicerSize) + 4, 0x7FFFFFF0);
    cases.emplace_back("bank block beyond the file", chain);
    std::string negative = bytes;
    putWord(negative, 0, -5);
    cases.emplace_back("negative L", negative);
    // The slicer block, then more empty groove blocks than a chain may hold.
    std::string tinyBlocks = bytes.substr(0, 12 + static_cast<size_t>(slicerSize));
    for (int b = 0; b <= ChunkChain_c::MaxBlocks; ++b)
        tinyBlocks += std::string("1DIM\x0c\0\0\0\0\0\0\0", 12);
    putWord(tinyBlocks, 0, static_cast<int32_t>(tinyBlocks.size() - 4));
    cases.emplace_back("thousands of tiny blocks", tinyBlocks);
    // The blocks hold together, but a slice's program holds a text longer
    // than its block: the values check finds it before anything is read.
    std::string textPastBlock = bytes;
    const size_t marked = bytes.find(Marked);
    ASSERT_NE(marked, std::string::npos);
    putWord(textPastBlock, marked - 4, 0x00100000);
    const size_t valuesAt = cases.size();
    cases.emplace_back("a text past its block", textPastBlock);
    // Chains that name more than the loop's 64 slices and three send units:
    // 71 slices (the last seven those of loop 1), the send units of the
    // next loop, the kit's block.
    loadTable(e, 1, 7);
    const auto loopWithChain = [&](int firstIns, int lastIns, int firstSend, int lastSend, const std::string& tail) {
        void* blocks = nullptr;
        const int size = e.getBlockChunk(&blocks, firstIns, lastIns, firstSend, lastSend, false, false, false);
        EXPECT_GT(size, 0);
        std::string out = bytes.substr(0, 12 + static_cast<size_t>(slicerSize)) +
                          std::string(static_cast<const char*>(blocks), static_cast<size_t>(size)) + tail;
        putWord(out, 0, static_cast<int32_t>(out.size() - 4));
        return out;
    };
    std::vector<int> kitBlock(static_cast<size_t>(e.getKitSet().getChunkSize(0) / 4 + 1));
    const std::string kit(reinterpret_cast<const char*>(kitBlock.data()),
                          static_cast<size_t>(e.getKitSet().getChunk(kitBlock.data(), 0)));
    const size_t foreignFrom = cases.size();
    cases.emplace_back("71 slices", loopWithChain(first(0), first(1) + 6, 3, 5, ""));
    cases.emplace_back("the next loop's send units", loopWithChain(first(0), first(0) + 63, 3, 8, ""));
    cases.emplace_back("the kit block", loopWithChain(first(0), first(0) + 63, 3, 5, kit));
    const std::string others = loopState(e, 1);
    const std::string Broken = "Its length or its blocks do not hold together.";
    const std::string Foreign =
        "It holds blocks of other instruments or settings than the loop's 64 slices and its effect units.";
    const std::string Values = "A block holds values the instrument does not take.";

    for (size_t k = 0; k < cases.size(); ++k) {
        const auto& [name, content] = cases[k];
        const std::string path = dir.file("bad.QD_V_Loop");
        writeBytes(path, content);
        e.setEditIns(3);
        rig.responder.clear();
        EXPECT_FALSE(e.importLoop(0, Tool::Disk::Path_c(path))) << name;
        EXPECT_EQ(loopState(e, 0), before) << name;
        EXPECT_EQ(loopState(e, 1), others) << name;
        EXPECT_EQ(e.getSlicer(0).getSliceCount(), 7) << name;
        // The editor still goes to the loop's first slice.
        EXPECT_EQ(e.getEditIns(), first(0)) << name;
        const std::vector<MessageBox_t> told = rig.responder.messages();
        ASSERT_EQ(told.size(), 1u) << name;
        EXPECT_EQ(told[0].heading, "Kelvara QDV Error loading loop");
        EXPECT_EQ(told[0].text, "This file is no loop the instrument can read:\n" + path + "\n" +
                                    (k >= foreignFrom ? Foreign : k == valuesAt ? Values : Broken))
            << name;
    }
    // A block no part takes, of the chain or of a slice's program in it:
    // refused whole with the bank reader's own message.
    const size_t chainAt = 12 + static_cast<size_t>(slicerSize);
    std::vector<std::tuple<std::string, std::string, const char*, const char*>> unknowns;
    for (const BlockPlace where : {BlockPlace::First, BlockPlace::Middle, BlockPlace::Last})
        unknowns.emplace_back(std::string("an unknown block ") + placeName(where), withUnknownBlock(bytes, chainAt, where),
                              "Bank Load Error", "format mismatch ZZZZ Order 0 Size 16");
    unknowns.emplace_back("an unknown block in a slice's program", withUnknownBlockInProgram(bytes, chainAt),
                          "Kelvara Load Error", "format mismatch ZZZZ (ZZZZ) Order 0");
    for (const auto& [name, content, heading, text] : unknowns) {
        ASSERT_FALSE(content.empty()) << name;
        const std::string path = dir.file("unknown.QD_V_Loop");
        writeBytes(path, content);
        rig.responder.clear();
        EXPECT_FALSE(e.importLoop(0, Tool::Disk::Path_c(path))) << name;
        EXPECT_EQ(loopState(e, 0), before) << name;
        EXPECT_EQ(loopState(e, 1), others) << name;
        EXPECT_EQ(e.getSlicer(0).getSliceCount(), 7) << name;
        const std::vector<MessageBox_t> told = rig.responder.messages();
        ASSERT_EQ(told.size(), 1u) << name;
        EXPECT_EQ(told[0].heading, heading) << name;
        EXPECT_EQ(told[0].text, text) << name;
    }
    // A folder is no loop file.
    rig.responder.clear();
    EXPECT_FALSE(e.importLoop(0, Tool::Disk::Path_c(dir.path())));
    EXPECT_EQ(loopState(e, 0), before);
    EXPECT_FALSE(e.loadFlags().loopLoading);
    ASSERT_EQ(rig.responder.messages().size(), 1u);
    EXPECT_EQ(rig.responder.messages()[0].text, "This file is no loop the instrument can read:\n" + dir.path() +
                                                    "\nIt cannot be opened, or it is no regular file.");
}

TEST_F(LoopFile, AFailedExportKeepsTheOldFileAndClearsItsFlag) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    loadHits(e, 0);
    // A folder that cannot be made.
    writeBytes(dir.file("plain"), "x");
    rig.responder.clear();
    EXPECT_FALSE(e.exportLoop(0, Tool::Disk::Path_c(dir.file("plain/sub/a.QD_V_Loop")), false, false));
    EXPECT_FALSE(e.getSlicer(0).getExportInProgress());
    ASSERT_EQ(rig.responder.messages().size(), 1u);
    EXPECT_EQ(rig.responder.messages()[0].heading, "Kelvara QDV IO Error!");
    EXPECT_EQ(rig.responder.messages()[0].text,
              "Could not save loop file. Can't access/create directory:\n" + dir.file("plain/sub"));

    // A write that fails (file-size limit): the user's old file stays.
    const std::string path = dir.file("old.QD_V_Loop");
    writeBytes(path, "the user's old loop");
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &was);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    rig.responder.clear();
    const bool written = e.exportLoop(0, Tool::Disk::Path_c(path), false, false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &was, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(path), "the user's old loop");
    EXPECT_FALSE(e.getSlicer(0).getExportInProgress());
    ASSERT_EQ(rig.responder.messages().size(), 1u);
    EXPECT_EQ(rig.responder.messages()[0].heading, "Kelvara QDV IO Error!");
    // The next load is sliced again.
    loadHits(e, 0, "again.wav");
}

TEST_F(LoopFile, SlicesInsertAndDeleteAsTheSliceEditorExpects) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const int entry = VandrelId::sliceSelector(0);
    loadTable(e, 0, 20);
    e.addSlice(entry, 10);
    for (int d = 0; d <= 20; ++d) {
        const int from = d <= 10 ? (d == 10 ? 9 : d) : d - 1;
        EXPECT_EQ(layerValue(e, first(0) + d, W::StartFrame), 1000 * from) << d;
    }
    // At 0: slice 0 stays, 1 becomes a copy of it.
    loadTable(e, 1, 20);
    e.addSlice(VandrelId::sliceSelector(1), 0);
    EXPECT_EQ(layerValue(e, first(1), W::StartFrame), 0);
    EXPECT_EQ(layerValue(e, first(1) + 1, W::StartFrame), 0);
    EXPECT_EQ(layerValue(e, first(1) + 2, W::StartFrame), 1000);

    loadTable(e, 2, 64);
    e.delSlice(VandrelId::sliceSelector(2), 10);
    for (int d = 10; d < 63; ++d)
        EXPECT_EQ(layerValue(e, first(2) + d, W::StartFrame), 1000 * (d + 1)) << d;
    EXPECT_EQ(layerValue(e, first(2) + 62, W::StartFrame), layerValue(e, first(2) + 63, W::StartFrame));
    // Entries and positions out of range change nothing.
    const std::string before = loopState(e, 2);
    e.delSlice(entry + 1, 3);
    e.delSlice(VandrelId::sliceSelector(2), 64);
    e.addSlice(VandrelId::sliceSelector(2), -1);
    EXPECT_EQ(loopState(e, 2), before);
}

TEST_F(LoopFile, SliceEventsActOnlyWhileASliceOfTheirLoopIsEdited) {
    RecordingEditor editor;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    loadTable(e, 0, 8);
    loadTable(e, 1, 8);
    e.getSlicer(1).updateSDD();
    const int startEntry = 5261 + 22 * 1 + 17;
    // A pad is edited: the start edit of loop 1 changes nothing.
    e.setEditIns(0);
    e.getSampleMemory().setParaVal(first(1) + 3, W::layerPara(0, W::StartFrame), 3500);
    e.ProductSpecificUpdate(startEntry, nullptr);
    EXPECT_EQ(e.getSlicer(1).getSlice(3)->start, 3000);
    // Slice 3 of loop 1 edited: its start moves, the slice before ends there.
    e.setEditIns(first(1) + 3);
    e.getSlicer(1).updateSDD();
    e.getSampleMemory().setParaVal(first(1) + 3, W::layerPara(0, W::StartFrame), 3500);
    e.ProductSpecificUpdate(startEntry, nullptr);
    EXPECT_EQ(e.getSlicer(1).getSlice(3)->start, 3500);
    EXPECT_EQ(e.getSlicer(1).getSlice(2)->end, 3499);
    EXPECT_EQ(layerValue(e, first(1) + 2, W::EndFrame), 3499);
    // The slice selector adds a slice through the event.
    SliceInfo_c add(5, SliceInfo_c::Add);
    e.ProductSpecificUpdate(VandrelId::sliceSelector(1), &add);
    EXPECT_EQ(layerValue(e, first(1) + 6, W::ZoneLo), 36 + 6);
    // Loop 0's selector while loop 1 is edited: nothing moves.
    const std::string before = loopState(e, 0);
    SliceInfo_c del(2, SliceInfo_c::Delete);
    e.ProductSpecificUpdate(VandrelId::sliceSelector(0), &del);
    EXPECT_EQ(loopState(e, 0), before);
}

TEST_F(LoopFile, ARexTableArmsItsLoopButNotDuringAnImport) {
    RecordingEditor editor;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    Tool::Rex::Info_c info(179);
    info.sliceEnds = {100, 200};
    info.tempo = 98.0f;
    e.loadFlags().loopLoading = true;
    e.ProductSpecificUpdate(-1, &info);
    EXPECT_FALSE(e.getSlicer(2).getRexDataPending());
    e.loadFlags().loopLoading = false;
    e.ProductSpecificUpdate(-1, &info);
    EXPECT_TRUE(e.getSlicer(2).getRexDataPending());
    EXPECT_TRUE(e.getSlicer(2).getAskBeforeReslicing());
    for (int l : {0, 1, 3, 4, 5})
        EXPECT_FALSE(e.getSlicer(l).getRexDataPending()) << l;
    // A pad's table changes nothing.
    Tool::Rex::Info_c pad(5);
    pad.sliceEnds = {100};
    const int64_t busy = e.getGuiBusy();
    e.ProductSpecificUpdate(-1, &pad);
    EXPECT_EQ(e.getGuiBusy(), busy);
}

TEST_F(LoopFile, LoopCommandsAndTexts) {
    RecordingEditor editor;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    // The loop sample browser's double-click loads its selection into loop 2.
    editor.loopBrowserSelection = {Tool::Disk::Path_c(sampletest::writeHits(dir.file("b.wav"), Rate, {500, 20000}))};
    Kel::String_c id("LoopSampleBrowser");
    e.processGUICmd(VandrelCmd::BrowserDoubleClick, 2, 0, &id);
    EXPECT_TRUE(e.getSlicer(2).isLoopLoaded());
    EXPECT_EQ(e.getSlicer(2).getSliceCount(), 2);
    EXPECT_EQ(e.getSlicer(2).getParaVal(0, S::pSampleRate), Rate);

    // Exported and imported through the path texts.
    const std::string path = dir.file("texts/t.QD_V_Loop");
    e.setParaString(4973 + 2, Kel::String_c(path.c_str()));
    ASSERT_TRUE(fs::exists(path));
    e.setParaString(4979 + 5, Kel::String_c(path.c_str()));
    EXPECT_EQ(e.getSlicer(5).getSliceCount(), 2);

    // Clearing asks first.
    rig.responder.pressButton("No");
    e.processGUICmd(VandrelCmd::ClearLoop, 5, 0, nullptr);
    EXPECT_TRUE(e.getSlicer(5).isLoopLoaded());
    rig.responder.pressButton("Yes");
    e.processGUICmd(VandrelCmd::ClearLoop, 5, 0, nullptr);
    EXPECT_FALSE(e.getSlicer(5).isLoopLoaded());
    EXPECT_EQ(e.getLoopPlayer(5).getEventCount(), 0);
    // A loop outside 0..5 is no loop.
    rig.responder.clear();
    e.processGUICmd(VandrelCmd::ClearLoop, 6, 0, nullptr);
    EXPECT_TRUE(rig.responder.messages().empty());

    // The library save names the file after the loop.
    e.getSlicer(2).setParaCharPtr(0, S::pName, "Funk/Break?");
    e.processGUICmd(VandrelCmd::SaveLoopToLibrary, first(2), 0, nullptr);
    ASSERT_FALSE(editor.calls.empty());
    EXPECT_EQ(editor.calls.back(),
              "saveLoop 2 " + std::string((e.getLoopFolder() / Tool::Disk::Path_c("Funk Break.QD_V_Loop")).c_str()));
}

TEST_F(LoopFile, APreviewAnotherAndExitLeaveTheLoopAsBefore) {
    RecordingEditor editor;
    editor.importThroughEngine = true;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    // Two loops in the library.
    EngineRig maker;
    for (const char* name : {"one", "two"}) {
        Vandrel_c& m = *maker.engine;
        const std::string wav = sampletest::writeHits(dir.file(std::string(name) + ".wav"), Rate, {300, 11000, 22000});
        m.getSlicer(0).setParaCharPtr(0, S::pCmdLoadFilename, wav.c_str());
        m.getSlicer(0).setParaCharPtr(0, S::pName, name);
        ASSERT_TRUE(m.exportLoop(0, e.getLoopFolder() / Tool::Disk::Path_c(std::string(name) + ".QD_V_Loop"),
                                 true, false));
    }
    loadHits(e, 3);
    e.getSlicer(3).setParaCharPtr(0, S::pName, "mine");
    const std::string before = loopState(e, 3);
    const auto starts = sliceStarts(e, 3);
    const bool grooveOn = e.getGroovePlayer().getParaOn(0, MIDIPlayer_c::pOnOff);

    const auto event = [&](const char* name, int action) {
        Tool::Search::LibrarianLoopItem_c item;
        item.path = Tool::Disk::Path_c(std::string(name) + ".QD_V_Loop");
        GUI::LibrarianLoopEvent ev(3, item, action);
        e.ProductSpecificUpdate(-1, &ev);
    };
    event("one", GUI::LibrarianPreview);
    EXPECT_EQ(e.getSlicer(3).getSliceCount(), 3);
    EXPECT_TRUE(e.getLoopPlayer(3).getParaOn(0, MIDIPlayer_c::pOnOff));
    ASSERT_FALSE(e.tempLoopFile().empty());
    const std::string backup = e.tempLoopFile().c_str();
    EXPECT_TRUE(fs::exists(backup));
    event("two", GUI::LibrarianPreview);
    EXPECT_EQ(std::string(e.tempLoopFile().c_str()), backup);
    event("two", GUI::LibrarianExitPreview);

    EXPECT_EQ(sliceStarts(e, 3), starts);
    EXPECT_EQ(e.getSlicer(3).getSliceCount(), 4);
    EXPECT_FALSE(e.getLoopPlayer(3).getParaOn(0, MIDIPlayer_c::pOnOff));
    EXPECT_EQ(e.getGroovePlayer().getParaOn(0, MIDIPlayer_c::pOnOff), grooveOn);
    EXPECT_TRUE(e.tempLoopFile().empty());
    EXPECT_FALSE(fs::exists(backup));
    char name[32];
    e.getSlicer(3).getParaCharPtr(0, S::pName, name, sizeof name);
    EXPECT_STREQ(name, "mine");
    (void)before;
}

TEST_F(LoopFile, AStateOfSampledPadsAndSixLoopsFitsAndRestoresItsSlicePoints) {
    std::string state;
    {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        const std::string pad = sampletest::writeHits(dir.file("pad.wav"), 4000, {0});
        for (int p = 0; p < Vandrel_c::Pads; ++p)
            e.getSampleMemory().setParaPath(p, W::layerPara(0, W::CmdLoadFilename), Tool::Disk::Path_c(pad));
        for (int l = 0; l < Vandrel_c::Loops; ++l)
            loadTable(e, l, 64);
        // Loop 4 is cut by hand: its slice 2 starts later, and it has 40
        // slices.
        e.getSampleMemory().setParaVal(first(4) + 2, W::layerPara(0, W::StartFrame), 2500);
        e.getSlicer(4).getParaSet()->setParaVal(0, S::pSlices, 40);
        e.getSlicer(4).restoreSlicePoints();
        ASSERT_EQ(e.getSlicer(4).getSliceCount(), 40);
        void* data = nullptr;
        const int size = e.getChunk(&data, false);
        ASSERT_GT(size, 0);
        EXPECT_LE(size, 3999999);
        state.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    }
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    ASSERT_GT(e.setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    // A host restore reads each loop's slice points back and asks before
    // slicing anew.
    for (int l = 0; l < Vandrel_c::Loops; ++l) {
        const int count = l == 4 ? 40 : 64;
        EXPECT_EQ(e.getSlicer(l).getSliceCount(), count) << l;
        EXPECT_EQ(layerValue(e, first(l) + count - 1, W::StartFrame), 1000 * (count - 1)) << l;
        EXPECT_EQ(pattern(e, l).size(), static_cast<size_t>(count)) << l;
        EXPECT_TRUE(e.getSlicer(l).getAskBeforeReslicing()) << l;
    }
    EXPECT_EQ(sliceStarts(e, 4)[2], 2500);
    // Only the slices in play are kept.
    EXPECT_TRUE(e.needToSave(first(4) + 39));
    EXPECT_FALSE(e.needToSave(first(4) + 40));
    EXPECT_TRUE(e.getSampleMemory().InsHasSamples(47));
}

// One bar at 132 BPM of eighth-note hits that die away into silence, in
// stereo: the slices' ends lie where no zero crossing is near, and with a
// DC offset none is anywhere in the tails. About a second: twenty host
// restores of the whole state and twenty loop files (three of each under
// the sanitizers, where each restore takes a second).
class LoopRoundTrip : public LoopFile, public ::testing::WithParamInterface<double> {};

TEST_P(LoopRoundTrip, RestoresAndLoopFilesKeepEverySliceAsItWas) {
    constexpr int Frames = 80182, Hits = 8, Restores = qdvtest::kSanitized ? 3 : 20;
    const double offset = GetParam();
    const std::string file = dir.file("loop.wav");
    sampletest::writeWav(file, Frames, 2, Rate, [&](int channel, int i) {
        const int at = i % (Frames / Hits);
        if (at > 3000)
            return offset;
        uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 31u * static_cast<uint32_t>(channel + 1);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        const double noise = static_cast<double>(x & 0xFFFF) / 32768.0 - 1.0;
        return offset + 0.6 * std::exp(-at / 400.0) * noise;
    });
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    e.getSlicer(1).setParaCharPtr(0, S::pCmdLoadFilename, file.c_str());
    ASSERT_GE(e.getSlicer(1).getSliceCount(), Hits);
    const SliceLayout sliced = layoutOf(e, 1);
    // The list holds what the instruments play.
    EXPECT_EQ(sliced.listed, sliced.played);

    for (int n = 0; n < Restores; ++n) {
        void* data = nullptr;
        const int size = e.getChunk(&data, false);
        const std::string state(static_cast<const char*>(data), static_cast<size_t>(size));
        ASSERT_GT(e.setChunk(const_cast<char*>(state.data()), size, false), 0);
        ASSERT_EQ(layoutOf(e, 1), sliced) << "restore " << n + 1;
    }
    const std::string path = dir.file("round.QD_V_Loop");
    for (int n = 0; n < Restores; ++n) {
        ASSERT_TRUE(e.exportLoop(1, Tool::Disk::Path_c(path), false, false));
        ASSERT_TRUE(e.importLoop(1, Tool::Disk::Path_c(path)));
        ASSERT_EQ(layoutOf(e, 1), sliced) << "loop file " << n + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, LoopRoundTrip, ::testing::Values(0.0, 0.25),
                         [](const ::testing::TestParamInfo<double>& tail) {
                             return tail.param == 0.0 ? std::string("Silent") : std::string("DCOffset");
                         });

} // namespace
