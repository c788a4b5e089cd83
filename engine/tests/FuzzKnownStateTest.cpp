// The known state of the engine-reaching fuzz targets: one engine that
// loaded kits and loops of every kind (and refused a damaged kit), brought
// back to its known state after each, holds what a freshly opened engine
// holds after loading the known kit and loops: its whole state chunk, its
// loaded samples, its slices and its edited instrument.
#include "Source/Synth/ChunkChain.h"
#include "engine/tests/FuzzEngine.h"
#include "samples/RexInfo_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using fuzzengine::KnownState;

// The blocks in which two chains differ, as "id order" (program blocks
// opened), or their counts when they hold different numbers of blocks.
std::vector<std::string> differingBlocks(const std::string& a, const std::string& b) {
    auto blocks = [](const std::string& bytes) {
        std::vector<std::pair<std::string, std::string>> out;
        ChunkChain_c chain(bytes.data(), static_cast<int>(bytes.size()));
        ChunkBlock_t block;
        while (chain.next(block)) {
            char id[5];
            ChunkChain_c::idText(block.id, id);
            const std::string name = std::string(id) + " " + std::to_string(block.order);
            if (block.id == chunkFourCC('P', 'R', 'O', 'G')) {
                ChunkChain_c inner(block.body(), block.bodySize());
                ChunkBlock_t module;
                while (inner.next(module)) {
                    char innerId[5];
                    ChunkChain_c::idText(module.id, innerId);
                    out.emplace_back(name + "/" + innerId + " " + std::to_string(module.order),
                                     std::string(reinterpret_cast<const char*>(module.start),
                                                 static_cast<size_t>(module.size)));
                }
            } else {
                out.emplace_back(name, std::string(reinterpret_cast<const char*>(block.start), static_cast<size_t>(block.size)));
            }
        }
        return out;
    };
    const auto x = blocks(a);
    const auto y = blocks(b);
    std::vector<std::string> out;
    if (x.size() != y.size())
        out.push_back(std::to_string(x.size()) + " blocks against " + std::to_string(y.size()));
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i])
            out.push_back(x[i].first == y[i].first ? x[i].first : x[i].first + " against " + y[i].first);
    return out;
}

std::string wholeState(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// What is loaded: the frames of every layer of every instrument, and each
// loop's slice count.
std::vector<int> loaded(Vandrel_c& e) {
    std::vector<int> out;
    for (int i = 0; i < Vandrel_c::Instruments; ++i)
        for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer)
            out.push_back(e.getSampleMemory().getSample(i, layer)->frames);
    for (int l = 0; l < Vandrel_c::Loops; ++l)
        out.push_back(e.getSlicer(l).getSliceCount());
    return out;
}

TEST(FuzzKnownState, AnEngineThatLoadedKitsAndLoopsComesBackToWhatAFreshOneHolds) {
    qdvtest::TempDir dir;
    ScriptedResponder_c responder;
    ScopedResponder_c use(responder);

    // Inputs of every kind, written by an engine of their own: a kit of a
    // drum-model pad, a sampled pad and changed engine-wide settings; the
    // same with its chain cut (refused); a loop cut into 16 slices with
    // settings of their own.
    const std::string hit = dir.file("hit.wav");
    sampletest::writeWav(hit, 2000, 1, 44100, sampletest::sine100);
    const std::string table = dir.file("table.wav");
    sampletest::writeWav(table, 16000, 1, 44100, sampletest::sine100);
    const std::string kit = dir.file("input.QD_V_Kit");
    const std::string cut = dir.file("cut.QD_V_Kit");
    const std::string loop = dir.file("input.QD_V_Loop");
    {
        auto source = fuzzengine::makeEngine();
        Vandrel_c& e = *source;
        e.getInsSet().setParaVal(3, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick2);
        e.setInsPrgName(3, "Deep");
        e.getSampleMemory().setSample(5, 0, Tool::Disk::Path_c(hit));
        e.getSynGloIns().setParaVal(5, SynGloIns_c::pNoteFade, 4);
        e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Input");
        fuzzengine::writeReachableKit(e, kit);
        std::ifstream in(kit, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() - 6);
        const int32_t length = static_cast<int32_t>(bytes.size() - 4);
        bytes.replace(0, 4, reinterpret_cast<const char*>(&length), 4);
        fuzzengine::writeInput(cut, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

        WaveSlicer_c& slicer = e.getSlicer(3);
        ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(table)));
        const int first = Vandrel_c::FirstSlice + 3 * Vandrel_c::SlicesPerLoop;
        Tool::Rex::Info_c info(first);
        for (int k = 1; k <= 16; ++k)
            info.sliceEnds.push_back(1000 * k);
        slicer.setRexData(info);
        slicer.sliceLoop();
        ASSERT_EQ(slicer.getSliceCount(), 16);
        for (int i = first; i < first + 16; ++i)
            e.getInsSet().setParaVal(i, VandrelGloIns_c::pVoices, 3);
        ASSERT_TRUE(e.exportLoop(3, Tool::Disk::Path_c(loop), false, false));
    }

    // The known state, and a fresh engine that loads it.
    const KnownState known(dir.path());
    auto fresh = fuzzengine::makeEngine();
    ASSERT_TRUE(known.restoreAll(*fresh));

    auto used = fuzzengine::makeEngine();
    ASSERT_TRUE(known.restoreAll(*used));

    // The kit target: a kit taken, then the known kit; a damaged kit
    // refused without a change.
    ASSERT_EQ(used->importKit(Tool::Disk::Path_c(kit)), 1);
    ASSERT_EQ(used->getSynGloIns().getParaVal(5, SynGloIns_c::pNoteFade), 4);
    ASSERT_GT(used->getSampleMemory().getSample(5, 0)->frames, 0);
    ASSERT_TRUE(known.restoreKit(*used));
    EXPECT_TRUE(fuzzengine::kitState(*used) == fuzzengine::kitState(*fresh));
    EXPECT_EQ(used->importKit(Tool::Disk::Path_c(cut)), 0);
    EXPECT_TRUE(fuzzengine::kitState(*used) == fuzzengine::kitState(*fresh));
    EXPECT_EQ(loaded(*used), loaded(*fresh));

    // The loop target: a loop of 16 slices into loops 3 and 0, then the
    // known loop.
    for (int l : {3, 0}) {
        ASSERT_TRUE(used->importLoop(l, Tool::Disk::Path_c(loop)));
        ASSERT_EQ(used->getSlicer(l).getSliceCount(), 16);
        ASSERT_TRUE(known.restoreLoop(*used, l));
        EXPECT_TRUE(fuzzengine::loopState(*used, l) == fuzzengine::loopState(*fresh, l)) << "loop " << l;
    }
    EXPECT_EQ(loaded(*used), loaded(*fresh));

    // The whole known state, loaded again, leaves nothing of what came
    // before: the whole state chunk, the loaded samples and slices, the
    // edited instrument.
    ASSERT_TRUE(known.restoreAll(*used));
    EXPECT_EQ(differingBlocks(wholeState(*used), wholeState(*fresh)), std::vector<std::string>{});
    EXPECT_EQ(loaded(*used), loaded(*fresh));
    EXPECT_EQ(used->getEditIns(), fresh->getEditIns());
}

} // namespace
