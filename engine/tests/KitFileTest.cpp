// Kit and pad files: the kit file's layout, the checks that refuse a bad
// kit before anything changes, kits and pads with their samples exported
// into the library and elsewhere and read back into a fresh engine, saves
// that fail, the start-up kit and the factory kits of a fresh installation;
// an engine without a library, and a relative stored data root.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/SynGlo_c.h"
#include "base/Preferences_c.h"
#include "dsp/DrumBlocks.h"
#include "dsp/Random_c.h"
#include "engine/InfoBlock_c.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EngineRig.h"
#include "engine/tests/UnknownBlocks.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace enginetest;
namespace fs = std::filesystem;
using W = WaveRAM2_c;

namespace {

constexpr int KickPad = 1, SnarePad = 3, HatPad = 5;  // notes 36, 38, 40
constexpr int KickType = 1;                          // library "Type" "Kick"
constexpr uint64_t RandomStart = 4242;
// The reasons a refused kit's message gives.
constexpr const char* Broken = "Its length or its blocks do not hold together.";
constexpr const char* Foreign =
    "It holds blocks of other instruments or settings than the kit's 48 pads and its effect units.";
constexpr const char* Unopenable = "It cannot be opened, or it is no regular file.";
constexpr const char* Values = "A block holds values the instrument does not take.";

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

int32_t wordAt(const std::string& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void putWord(std::string& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

std::string stateOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// The pad as the engine keeps it: its program chunk.
std::string padChunk(Vandrel_c& e, int pad) {
    void* data = nullptr;
    const int size = e.getChunkPreset(pad, &data);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// A decaying noise burst of our own, 4000 frames.
std::string writeSample(const std::string& path, int seed) {
    uint32_t state = 12345u + static_cast<uint32_t>(seed);
    sampletest::writeWav(path, 4000, 1, 44100, [&](int, int i) {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * std::exp(-i / 800.0);
    });
    return path;
}

Tool::Disk::Path_c layerPath(Vandrel_c& e, int pad, int layer) {
    Tool::Disk::Path_c p;
    e.getSampleMemory().getParaPath(pad, W::layerPara(layer, W::CmdLoadFilename), &p);
    return p;
}

// Pads of every kind: a sampler kick with two layers, a drum-model snare,
// a sampler hat whose layer already lies in `sameFolder` (spelt in other
// case), and empty pads.
void buildKit(Vandrel_c& e, const std::string& sampleFolder, const std::string& sameFolder = "") {
    VandrelGloIns_c& set = e.getInsSet();
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
        e.getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, 16);
    W& memory = e.getSampleMemory();
    set.setParaVal(KickPad, VandrelGloIns_c::pType, KickType);
    // No humanising: each engine's voices draw their own numbers for it.
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
        set.setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
        e.postprocessParaChange(pad, &set, VandrelGloIns_c::pHumanOnOff);
    }
    for (int layer = 0; layer < 2; ++layer)
        memory.setParaPath(KickPad, W::layerPara(layer, W::CmdLoadFilename),
                           Tool::Disk::Path_c(writeSample(sampleFolder + "/kick" + std::to_string(layer) + ".wav", layer)));
    set.setParaVal(SnarePad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenSnare2);
    e.postprocessParaChange(SnarePad, &set, VandrelGloIns_c::pGen0Type);
    if (!sameFolder.empty())
        memory.setParaPath(HatPad, W::layerPara(0, W::CmdLoadFilename),
                           Tool::Disk::Path_c(writeSample(sameFolder + "/hat.wav", 7)));
}

// The main pair of `blocks` blocks after one note.
// The random draws of the modules start from one place, so two engines
// that hold the same pad play it sample for sample alike.
std::vector<float> renderNote(EngineRig& rig, int key, int blocks = 40) {
    std::vector<float> out;
    Random_c::rewind(RandomStart);
    drum::seedNoteRandom(static_cast<uint32_t>(RandomStart));
    rig.noteOn(0, key, 110);
    for (int b = 0; b < blocks; ++b) {
        rig.render();
        for (int c = 0; c < 2; ++c)
            out.insert(out.end(), rig.channels[static_cast<size_t>(c)].begin(),
                       rig.channels[static_cast<size_t>(c)].begin() + EngineRig::Block);
    }
    return out;
}

double energy(const std::vector<float>& v) {
    double e = 0;
    for (float x : v)
        e += double{x} * x;
    return e;
}

class KitFile : public ::testing::Test {
protected:
    // Each test starts without a stored pad channel: a test that sets the
    // kit's channel stores it machine-wide, as a user's choice is.
    void SetUp() override { Preferences_c::shared().remove("QDVMidiPad"); }
    void TearDown() override { Preferences_c::shared().remove("QDVMidiPad"); }

    // A folder of the kits shipped beside the plug-in: one kit,
    // "Factory.QD_V_Kit", written by an engine of its own.
    std::string shipFactoryKit(const std::string& name) {
        const std::string shipped = dir.file(name);
        fs::create_directories(shipped);
        EngineRig source;
        buildKit(*source.engine, dir.path());
        EXPECT_TRUE(source.engine->exportKit(Tool::Disk::Path_c(shipped + "/Factory.QD_V_Kit"), false, true));
        return shipped;
    }

    qdvtest::TempDir dir;
};

TEST_F(KitFile, LayoutIsLengthInfoBlockBankChainAndKitBlock) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string path = dir.file("layout.QD_V_Kit");
    ASSERT_TRUE(e.exportKit(Tool::Disk::Path_c(path), false, true));
    const std::string bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 12u);
    const int32_t length = wordAt(bytes, 0);
    EXPECT_EQ(static_cast<size_t>(length), bytes.size() - 4);
    EXPECT_EQ(bytes.substr(4, 8), std::string("\x02\0\0\0\x08\0\0\0", 8));

    void* chain = nullptr;
    const int b = e.getBlockChunk(&chain, 0, Vandrel_c::Pads - 1, 0, 2, false, false, false);
    ASSERT_GT(b, 0);
    EXPECT_EQ(bytes.substr(12, static_cast<size_t>(b)), std::string(static_cast<const char*>(chain), static_cast<size_t>(b)));
    std::vector<int> kitBlock(static_cast<size_t>(e.getKitSet().getChunkSize(0)) / 4 + 1);
    const int k = e.getKitSet().getChunk(kitBlock.data(), 0);
    EXPECT_EQ(length, b + 8 + k);
    EXPECT_EQ(bytes.substr(12 + static_cast<size_t>(b)),
              std::string(reinterpret_cast<const char*>(kitBlock.data()), static_cast<size_t>(k)));
    // Exported elsewhere: not in the library; the kit path names the file.
    EXPECT_EQ(e.getKitSet().getParaVal(0, KitGlo_c::pSavedToLibrary), 0);
    Tool::Disk::Path_c kitPath;
    e.getParaPath(VandrelId::KitPath, &kitPath);
    EXPECT_EQ(std::string(kitPath), path);
}

TEST_F(KitFile, TypeOneAndOldKitsAreReadAsKits) {
    EngineRig source;
    buildKit(*source.engine, dir.path());
    const std::string good = dir.file("good.QD_V_Kit");
    ASSERT_TRUE(source.engine->exportKit(Tool::Disk::Path_c(good), false, true));
    const std::string bytes = fileBytes(good);

    std::string typeOne = bytes;
    putWord(typeOne, 4, InfoBlock_c::LoopFile);
    writeBytes(dir.file("one.QD_V_Kit"), typeOne);
    // An old kit: the chain straight after its length.
    std::string old = bytes.substr(12);
    std::string oldFile(4, '\0');
    putWord(oldFile, 0, static_cast<int32_t>(old.size()));
    writeBytes(dir.file("old.ze4"), oldFile + old);

    for (const char* name : {"one.QD_V_Kit", "old.ze4"}) {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        // The kit's pads listened on every channel; here they take the
        // instance's channel (10).
        e.getEngineSet().setParaVal(0, VandrelGlo_c::pMidiChannelKit, 9);
        EXPECT_EQ(e.importKit(Tool::Disk::Path_c(dir.file(name))), 1) << name;
        EXPECT_EQ(e.getInsSet().getParaVal(SnarePad, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenSnare2) << name;
        EXPECT_EQ(e.getInsSet().getParaVal(KickPad, VandrelGloIns_c::pType), KickType) << name;
        for (const int pad : {0, KickPad, 47})
            EXPECT_EQ(e.getSynGloIns().getParaVal(pad, SynGloIns_c::pInsChIdx), 9) << name;
        EXPECT_FALSE(e.loadFlags().kitLoading);
        EXPECT_FALSE(e.loadFlags().oldKit);
    }
}

TEST_F(KitFile, ABadKitIsRefusedWithTheEngineUnchanged) {
    EngineRig source;
    buildKit(*source.engine, dir.path());
    constexpr const char* Marked = "The snare's own description";
    source.engine->getInsSet().setParaCharPtr(SnarePad, VandrelGloIns_c::pDescription, Marked);
    const std::string good = dir.file("good.QD_V_Kit");
    ASSERT_TRUE(source.engine->exportKit(Tool::Disk::Path_c(good), false, true));
    const std::string bytes = fileBytes(good);
    // A kit whose blocks hold together, but whose snare program holds a
    // text longer than its block: the values check finds it, so nothing of
    // the kit is read.
    std::string textPastBlock = bytes;
    const size_t marked = bytes.find(Marked);
    ASSERT_NE(marked, std::string::npos);
    putWord(textPastBlock, marked - 4, 0x00100000);
    // Kits whose chains name more than the pads and the kit's send units:
    // loop 0's slices, send units of the loops, the system settings.
    source.engine->getSlicer(0).setParaCharPtr(
        0, WaveSlicer_c::pCmdLoadFilename, sampletest::writeHits(dir.file("loop.wav"), 44100, {100, 20000}).c_str());
    ASSERT_GE(source.engine->getSlicer(0).getSliceCount(), 1);
    const auto kitWithChain = [&](int last, int lastSend, bool system) {
        void* chain = nullptr;
        const int size = source.engine->getBlockChunk(&chain, 0, last, 0, lastSend, system, false, false);
        EXPECT_GT(size, 0);
        std::string out = bytes.substr(0, 12) + std::string(static_cast<const char*>(chain), static_cast<size_t>(size));
        // The kit block as the good file has it, after its chain.
        void* padChain = nullptr;
        const int padBytes = source.engine->getBlockChunk(&padChain, 0, Vandrel_c::Pads - 1, 0, 2, false, false, false);
        out += bytes.substr(12 + static_cast<size_t>(padBytes));
        putWord(out, 0, static_cast<int32_t>(out.size() - 4));
        return out;
    };

    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    e.getInsSet().setParaVal(7, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick2);
    e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Mine");
    const std::string before = stateOf(e);

    struct Case {
        const char* name;
        std::string content;  // written as a regular file unless special
        const char* why = Broken;
    };
    std::string lengthZero = bytes, pastEnd = bytes, infoFour = bytes, infoPastL = bytes, cut = bytes.substr(0, bytes.size() - 7),
                hugeLength = bytes;
    putWord(lengthZero, 0, 0);
    putWord(pastEnd, 0, static_cast<int32_t>(bytes.size() - 3));
    putWord(infoFour, 8, 4);
    putWord(infoPastL, 8, static_cast<int32_t>(bytes.size()));
    putWord(cut, 0, static_cast<int32_t>(cut.size() - 4));
    putWord(hugeLength, 0, 0x7fffffff);
    // The info block, then more empty groove blocks than a chain may hold.
    std::string tinyBlocks = bytes.substr(0, 4 + static_cast<size_t>(wordAt(bytes, 8)));
    for (int b = 0; b <= ChunkChain_c::MaxBlocks; ++b)
        tinyBlocks += std::string("1DIM\x0c\0\0\0\0\0\0\0", 12);
    putWord(tinyBlocks, 0, static_cast<int32_t>(tinyBlocks.size() - 4));
    const Case cases[] = {
        {"L 0", lengthZero},
        {"L past the end", pastEnd},
        {"L far past the end", hugeLength},
        {"info size 4", infoFour},
        {"info size > L", infoPastL},
        {"cut chain", cut},
        {"three bytes", "abc"},
        {"empty", ""},
        {"thousands of tiny blocks", tinyBlocks},
        {"a text past its block", textPastBlock, Values},
        {"blocks of loop 0's slices", kitWithChain(Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop - 1, 2, false),
         Foreign},
        {"a loop's send units", kitWithChain(Vandrel_c::Pads - 1, 5, false), Foreign},
        {"the system settings", kitWithChain(Vandrel_c::Pads - 1, 2, true), Foreign},
    };
    ScriptedResponder_c& script = rig.responder;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".QD_V_Kit");
        writeBytes(path, c.content);
        script.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(e.importKit(Tool::Disk::Path_c(path)), 0) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
        EXPECT_EQ(stateOf(e), before) << c.name;
        ASSERT_EQ(script.messages().size(), 1u) << c.name;
        EXPECT_EQ(script.messages()[0].text, "This file is no kit the instrument can read:\n" + path + "\n" + c.why);
    }
    // A block no part takes, of the chain or of a pad's program in it
    // (a newer version's, or damage): the bank reader would stop there with
    // the kit half read, so the file is refused whole with its message.
    struct Unknown {
        std::string name;
        std::string content;
        const char* heading;
        const char* text;
    };
    std::vector<Unknown> unknowns;
    for (const BlockPlace where : {BlockPlace::First, BlockPlace::Middle, BlockPlace::Last})
        unknowns.push_back({std::string("an unknown block ") + placeName(where), withUnknownBlock(bytes, 12, where),
                            "Bank Load Error", "format mismatch ZZZZ Order 0 Size 16"});
    unknowns.push_back({"an unknown block in a pad's program", withUnknownBlockInProgram(bytes, 12),
                        "Kelvara Load Error", "format mismatch ZZZZ (ZZZZ) Order 0"});
    for (const Unknown& u : unknowns) {
        ASSERT_FALSE(u.content.empty()) << u.name;
        const std::string path = dir.file(u.name + ".QD_V_Kit");
        writeBytes(path, u.content);
        script.clear();
        EXPECT_EQ(e.importKit(Tool::Disk::Path_c(path)), 0) << u.name;
        EXPECT_EQ(stateOf(e), before) << u.name;
        ASSERT_EQ(script.messages().size(), 1u) << u.name;
        EXPECT_EQ(script.messages()[0].heading, u.heading) << u.name;
        EXPECT_EQ(script.messages()[0].text, u.text) << u.name;
    }
    // A FIFO, a folder and a missing file: refused at once.
    const std::string fifo = dir.file("pipe.QD_V_Kit");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(dir.file("folder.QD_V_Kit"));
    for (const std::string& path : {fifo, dir.file("folder.QD_V_Kit"), dir.file("missing.QD_V_Kit")}) {
        script.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(e.importKit(Tool::Disk::Path_c(path)), 0) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
        EXPECT_EQ(stateOf(e), before) << path;
        ASSERT_EQ(script.messages().size(), 1u) << path;
        EXPECT_EQ(script.messages()[0].text,
                  "This file is no kit the instrument can read:\n" + path + "\n" + Unopenable);
    }
    // A host's state with the same text past its block is refused whole too.
    std::string state = stateOf(*source.engine);
    const size_t inState = state.find(Marked);
    ASSERT_NE(inState, std::string::npos);
    putWord(state, inState - 4, 0x00100000);
    EXPECT_EQ(e.setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    // The host's next save gets that state back as it came; the engine's
    // own is as it was.
    EXPECT_TRUE(stateOf(e) == state);
    void* own = nullptr;
    const int ownSize = e.getBlockChunk(&own, 0, Vandrel_c::Instruments - 1, 0, Vandrel_c::SendUnits - 1, true, true,
                                        true);
    EXPECT_TRUE(std::string(static_cast<const char*>(own), static_cast<size_t>(std::max(ownSize, 0))) == before);
    // The good kit still loads.
    EXPECT_EQ(e.importKit(Tool::Disk::Path_c(good)), 1);
    EXPECT_NE(stateOf(e), before);
}

// Frames of a layer's loaded sample; 0 for none.
int framesOf(Vandrel_c& e, int pad, int layer) {
    const WaveSample_c* sample = e.getSampleMemory().getSample(pad, layer);
    return sample != nullptr ? sample->frames : 0;
}

TEST_F(KitFile, ASampleThatIsAFifoIsNeverWaitedFor) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    buildKit(e, dir.path());
    const std::string kit = dir.file("fifo.QD_V_Kit");
    ASSERT_TRUE(e.exportKit(Tool::Disk::Path_c(kit), false, true));
    const std::string state = stateOf(e);
    // The kick's first layer now names a pipe nobody writes to: a load that
    // opened it would wait for a writer for ever.
    const std::string first = dir.file("kick0.wav");
    fs::remove(first);
    ASSERT_EQ(::mkfifo(first.c_str(), 0644), 0);

    EXPECT_EQ(e.importKit(Tool::Disk::Path_c(kit)), 1);
    EXPECT_EQ(framesOf(e, KickPad, 0), 0);
    EXPECT_EQ(framesOf(e, KickPad, 1), 4000);
    // A project restored by its host.
    EXPECT_GT(e.setChunk(const_cast<char*>(state.data()), static_cast<VstInt32>(state.size()), false), 0);
    EXPECT_EQ(framesOf(e, KickPad, 0), 0);
    EXPECT_EQ(framesOf(e, KickPad, 1), 4000);
}

TEST_F(KitFile, KitsWithSamplesIntoTheLibraryAndElsewhereReadBackFresh) {
    const std::string sources = dir.file("sources");
    fs::create_directories(sources);
    const std::string kitDir = dir.file("kits/Out");
    fs::create_directories(kitDir);
    // The hat's layer already lies in the kit's folder, spelt in other case.
    const std::string sameFolder = dir.file("kits/OUT");
    fs::create_directories(sameFolder);

    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "elsewhere" : "library");
        EngineRig a;
        Vandrel_c& e = *a.engine;
        buildKit(e, sources, sameFolder);
        const std::string path = kitDir + (elsewhere ? "/else.QD_V_Kit" : "/lib.QD_V_Kit");
        ASSERT_TRUE(e.exportKit(Tool::Disk::Path_c(path), true, elsewhere));
        // A zone the import puts back on the trigger note (after the export,
        // so both engines play the kick alike).
        EngineRig zoned;
        buildKit(*zoned.engine, sources);
        zoned.engine->getSampleMemory().setParaVal(KickPad, W::layerPara(0, W::ZoneLo), 60);
        const std::string zonedPath = dir.file(elsewhere ? "zoned-else.QD_V_Kit" : "zoned.QD_V_Kit");
        ASSERT_TRUE(zoned.engine->exportKit(Tool::Disk::Path_c(zonedPath), false, true));
        const std::string padType = std::string(e.getPadFolder()) + "/" + std::to_string(KickType);
        for (int layer = 0; layer < 2; ++layer) {
            const std::string leaf = "kick" + std::to_string(layer) + ".wav";
            const std::string expected = elsewhere ? kitDir + "/" + leaf : "QD V Pads/1/" + leaf;
            EXPECT_EQ(std::string(layerPath(e, KickPad, layer)), expected);
            const std::string copy = elsewhere ? kitDir + "/" + leaf : padType + "/" + leaf;
            EXPECT_EQ(fileBytes(copy), fileBytes(sources + "/" + leaf));
        }
        // Not copied: the model pad, the empty pads, and beside the kit the
        // layer already there.
        if (elsewhere) {
            EXPECT_EQ(std::string(layerPath(e, HatPad, 0)), sameFolder + "/hat.wav");
            EXPECT_FALSE(fs::exists(kitDir + "/hat.wav"));
        } else {
            EXPECT_EQ(std::string(layerPath(e, HatPad, 0)), "QD V Pads/0/hat.wav");
        }
        for (const int pad : {SnarePad, 0, 2, 47})
            for (int layer = 0; layer < 2; ++layer)
                EXPECT_TRUE(layerPath(e, pad, layer).empty()) << pad;
        EXPECT_EQ(e.getKitSet().getParaVal(0, KitGlo_c::pSavedToLibrary), elsewhere ? 0 : 1);

        EngineRig b;
        Vandrel_c& fresh = *b.engine;
        ASSERT_EQ(fresh.importKit(Tool::Disk::Path_c(path)), 1);
        EXPECT_TRUE(fresh.getSampleMemory().InsHasSamples(KickPad));
        EXPECT_EQ(std::string(layerPath(fresh, KickPad, 0)), std::string(layerPath(e, KickPad, 0)));
        // Every layer of the kit sits on its pad's trigger note again.
        ASSERT_EQ(fresh.importKit(Tool::Disk::Path_c(zonedPath)), 1);
        for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
            for (int layer = 0; layer < W::Layers; layer += 7) {
                const int trigger = fresh.getSynGloIns().getParaVal(i, SynGloIns_c::pTrigger);
                ASSERT_EQ(fresh.getSampleMemory().getParaVal(i, W::layerPara(layer, W::ZoneLo)), trigger);
                ASSERT_EQ(fresh.getSampleMemory().getParaVal(i, W::layerPara(layer, W::ZoneHi)), trigger);
            }
        // The sampler kick and the model snare play alike in both engines,
        // and every pad holds what it held when the kit was written.
        ASSERT_EQ(fresh.importKit(Tool::Disk::Path_c(path)), 1);
        for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
            EXPECT_TRUE(padChunk(fresh, pad) == padChunk(e, pad)) << pad;
        const std::vector<float> kickA = renderNote(a, 36), kickB = renderNote(b, 36);
        const std::vector<float> snareA = renderNote(a, 38), snareB = renderNote(b, 38);
        EXPECT_GT(energy(kickB), 1e-3);
        EXPECT_GT(energy(snareB), 1e-3);
        EXPECT_EQ(kickA, kickB);
        EXPECT_EQ(snareA, snareB);
    }
}

TEST_F(KitFile, PadsExportWithTheirSamplesAndReadBack) {
    EngineRig a;
    Vandrel_c& e = *a.engine;
    buildKit(e, dir.path());
    const std::string library = dir.file("pads/Library");
    fs::create_directories(library);
    // Library paths of pads are found below the folder of the pad folders.
    e.getSampleMemory().addSearchPath(Tool::Disk::Path_c(dir.file("pads")));
    ASSERT_TRUE(e.exportPad(KickPad, Tool::Disk::Path_c(library + "/kick.QD_V_Pad"), true, false, false));
    EXPECT_EQ(std::string(layerPath(e, KickPad, 0)), "Library/1/kick0.wav");
    EXPECT_TRUE(fs::exists(library + "/1/kick1.wav"));
    ASSERT_TRUE(e.exportPad(SnarePad, Tool::Disk::Path_c(dir.file("snare.QD_V_Pad")), true, false, true));

    EngineRig b;
    Vandrel_c& fresh = *b.engine;
    fresh.getSampleMemory().addSearchPath(Tool::Disk::Path_c(dir.file("pads")));
    EXPECT_GT(fresh.importPatch(KickPad, Tool::Disk::Path_c(library + "/kick.QD_V_Pad")), 0);
    EXPECT_GT(fresh.importPatch(SnarePad, Tool::Disk::Path_c(dir.file("snare.QD_V_Pad"))), 0);
    EXPECT_TRUE(fresh.getSampleMemory().InsHasSamples(KickPad));
    EXPECT_EQ(fresh.getInsSet().getParaVal(SnarePad, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenSnare2);
    EXPECT_EQ(renderNote(a, 38), renderNote(b, 38));
}

// Sets a voice module's parameter of a pad as the editor does: the module's
// own setter with its follow-up.
void setModule(Vandrel_c& e, Part_c& (*part)(VandrelTone_c&), int pad, int parameter, int value) {
    part(e.getVandrelVoice(0)).setParaVal(pad, parameter, value);
}

Part_c& diroRaver(VandrelTone_c& v) { return v.diroRaver; }
Part_c& voiceFilter(VandrelTone_c& v) { return v.filter; }
Part_c& filterEnvelope(VandrelTone_c& v) { return v.filterEnv; }
Part_c& ampEnvelope(VandrelTone_c& v) { return v.ampEnv; }
Part_c& firstLfo(VandrelTone_c& v) { return v.lfo[0]; }

TEST_F(KitFile, EveryKindOfPadComesBackWholeFromItsPadFile) {
    using G = GenDrumSynth_c;
    struct Kind {
        const char* name;
        int pad;  // plays note 35 + pad
        int generator;
        bool samples;
        bool library;
        bool edited;
    };
    const Kind kinds[] = {
        {"sampler, samples beside the file", 2, VandrelGloIns_c::GenSampler, true, false, false},
        {"sampler, samples into the library", 4, VandrelGloIns_c::GenSampler, true, true, false},
        {"drum model", 6, VandrelGloIns_c::GenSnare2, false, false, false},
        {"Diro Raver as it starts", 8, VandrelGloIns_c::GenDiroRaver, false, false, false},
        {"Diro Raver, envelopes, filters and LFO at their tops", 10, VandrelGloIns_c::GenDiroRaver, false, false, true},
        {"sampler, envelopes, filters and LFO at their tops", 12, VandrelGloIns_c::GenSampler, true, false, true},
    };
    const std::string folder = dir.file("pads");
    fs::create_directories(folder + "/Library");
    EngineRig a, b;
    Vandrel_c& e = *a.engine;
    Vandrel_c& fresh = *b.engine;
    e.getSampleMemory().addSearchPath(Tool::Disk::Path_c(folder));
    fresh.getSampleMemory().addSearchPath(Tool::Disk::Path_c(folder));
    VandrelGloIns_c& set = e.getInsSet();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int pad = kind.pad;
        set.setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
        e.postprocessParaChange(pad, &set, VandrelGloIns_c::pHumanOnOff);
        set.setParaVal(pad, VandrelGloIns_c::pGen0Type, kind.generator);
        e.postprocessParaChange(pad, &set, VandrelGloIns_c::pGen0Type);
        if (kind.samples)
            for (int layer = 0; layer < 2; ++layer) {
                const std::string name = "/hit" + std::to_string(pad) + "_" + std::to_string(layer) + ".wav";
                e.getSampleMemory().setParaPath(pad, W::layerPara(layer, W::CmdLoadFilename),
                                                Tool::Disk::Path_c(writeSample(folder + name, pad + layer)));
            }
        if (kind.edited) {
            setModule(e, diroRaver, pad, G::OscDecayTime, 10000);
            setModule(e, diroRaver, pad, G::NoiseDecayTime, 10000);
            setModule(e, diroRaver, pad, G::NoiseFilterCutoff, 22000);
            setModule(e, diroRaver, pad, G::NoiseFilterQ, 120);
            setModule(e, diroRaver, pad, G::MixNoise, 50);
            setModule(e, voiceFilter, pad, FilterSV3_c::ParaCutoff, 20000);
            setModule(e, voiceFilter, pad, FilterSV3_c::ParaResonance, 100);
            setModule(e, filterEnvelope, pad, EnvAHDSR_c::ParaDTime, 2000);
            setModule(e, ampEnvelope, pad, EnvAHDSR_c::ParaSTime, 10000);
            setModule(e, firstLfo, pad, LFOSimp_c::ParaFrequency, 3200);
        }
        // What the Diro Raver's own settings say its envelopes and noise
        // filter hold: its decays and cutoff (1.000 s and 8000 Hz unless
        // edited), in a fresh engine as after any load.
        VandrelTone_c& voice = e.getVandrelVoice(0);
        const int decay = kind.edited ? 10000 : 1000, cutoff = kind.edited ? 22000 : 8000;
        EXPECT_EQ(voice.dadEnv1.getParaVal(pad, EnvDAD_c::ParaDecay), decay);
        EXPECT_EQ(voice.dadEnv2.getParaVal(pad, EnvDAD_c::ParaDecay), decay);
        EXPECT_EQ(voice.diroFilter.getParaVal(pad, FilterXM_c::ParaCutoff), cutoff);

        const std::string file = folder + (kind.library ? "/Library/" : "/") + std::to_string(pad) + ".QD_V_Pad";
        ASSERT_TRUE(e.exportPad(pad, Tool::Disk::Path_c(file), kind.samples, false, !kind.library));
        const std::string exported = padChunk(e, pad);
        ASSERT_FALSE(exported.empty());

        ASSERT_GT(fresh.importPatch(pad, Tool::Disk::Path_c(file)), 0);
        EXPECT_TRUE(padChunk(fresh, pad) == exported);
        VandrelTone_c& freshVoice = fresh.getVandrelVoice(0);
        EXPECT_EQ(freshVoice.dadEnv1.getParaVal(pad, EnvDAD_c::ParaDecay), decay);
        EXPECT_EQ(freshVoice.diroFilter.getParaVal(pad, FilterXM_c::ParaCutoff), cutoff);
        EXPECT_EQ(fresh.getSampleMemory().InsHasSamples(pad), kind.samples);
        const std::vector<float> original = renderNote(a, 35 + pad, 20), loaded = renderNote(b, 35 + pad, 20);
        EXPECT_GT(energy(loaded), 1e-3);
        EXPECT_TRUE(original == loaded);
    }
}

// A pad file the engine refuses leaves the pad as it was and is told once,
// with the file and the reason.
TEST_F(KitFile, ARefusedPadFileSaysWhy) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    e.getInsSet().setParaVal(SnarePad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenSnare2);
    const std::string good = dir.file("good.QD_V_Pad");
    ASSERT_TRUE(e.exportPad(SnarePad, Tool::Disk::Path_c(good), false, false, true));
    const std::string bytes = fileBytes(good);
    ASSERT_GT(bytes.size(), 80u);
    std::string foreign = bytes, cut = bytes.substr(0, bytes.size() - 20), broken = bytes;
    foreign[16] ^= 0x20;              // another plug-in's identifier
    putWord(broken, 60 + 4, 0);       // the first program block's size word
    const std::string before = padChunk(e, HatPad);
    struct Case {
        const char* name;
        std::string content;  // none: the name is a folder, or missing
        const char* why;
    } const cases[] = {
        {"three bytes", "abc", "It is shorter than its header says."},
        {"another plug-in's", foreign, "It was written by another plug-in."},
        {"cut", cut, "It is shorter than its header says."},
        {"broken blocks", broken, Values},
        {"missing", "", Unopenable},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".QD_V_Pad");
        if (!c.content.empty())
            writeBytes(path, c.content);
        rig.responder.clear();
        EXPECT_EQ(e.importPatch(HatPad, Tool::Disk::Path_c(path)), 0) << c.name;
        EXPECT_EQ(padChunk(e, HatPad), before) << c.name;
        ASSERT_EQ(rig.responder.messages().size(), 1u) << c.name;
        EXPECT_EQ(rig.responder.messages()[0].heading, "Kelvara QDV Error loading pad");
        EXPECT_EQ(rig.responder.messages()[0].text,
                  "This file is no pad the instrument can read:\n" + path + "\n" + c.why);
    }
    // A block no module takes, anywhere in the program: the pad stays as it
    // was and the program reader's message says which block.
    for (const BlockPlace where : {BlockPlace::First, BlockPlace::Middle, BlockPlace::Last}) {
        const std::string path = dir.file(std::string("unknown ") + placeName(where) + ".QD_V_Pad");
        writeBytes(path, withUnknownBlock(bytes, ProgramFile_c::HeaderBytes, where, 56, true));
        rig.responder.clear();
        const std::string engineBefore = stateOf(e);
        EXPECT_EQ(e.importPatch(HatPad, Tool::Disk::Path_c(path)), 0) << placeName(where);
        EXPECT_EQ(stateOf(e), engineBefore) << placeName(where);
        ASSERT_EQ(rig.responder.messages().size(), 1u) << placeName(where);
        EXPECT_EQ(rig.responder.messages()[0].heading, "Kelvara Load Error");
        EXPECT_EQ(rig.responder.messages()[0].text, "format mismatch ZZZZ (ZZZZ) Order 0");
    }
    rig.responder.clear();
    EXPECT_GT(e.importPatch(HatPad, Tool::Disk::Path_c(good)), 0);
    EXPECT_TRUE(rig.responder.messages().empty());
}

// A bank load on loop 2's page goes to loop 0's page with loop 0 attached
// whole: its slice records show, its lamps light, the slicer controls edit
// its slicer and the page's helpers link to it.
TEST_F(KitFile, ABankLoadOnALoopPageGoesToTheFirstLoopPage) {
    EngineRig source;
    const std::string good = dir.file("page.QD_V_Kit");
    ASSERT_TRUE(source.engine->exportKit(Tool::Disk::Path_c(good), false, true));
    RecordingEditor editor;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    for (const int loop : {0, 2}) {
        const std::string file = sampletest::writeHits(dir.file("loop" + std::to_string(loop) + ".wav"), 44100,
                                                       {100, 11000 + 3000 * loop, 30000});
        e.getSlicer(loop).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, file.c_str());
        ASSERT_GE(e.getSlicer(loop).getSliceCount(), 3);
    }
    e.getSynGlo().setParaVal(0, SynGlo_c::pEditPage, 5);
    e.postprocessPageChange();
    e.getEngineSet().setParaVal(0, VandrelGlo_c::editedSlice(0), 9);
    ASSERT_TRUE(e.getSliceDisplayData().holds(2));
    editor.clear();

    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(good)), 1);
    EXPECT_EQ(e.getSynGlo().getParaVal(0, SynGlo_c::pEditPage), 3);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::editedSlice(0)), 0);
    EXPECT_FALSE(e.loadFlags().chunkLoading);
    EXPECT_FALSE(e.loadFlags().loopLoading);
    ASSERT_TRUE(e.getSliceDisplayData().holds(0));
    EXPECT_EQ(e.getSliceDisplayData().record(1), e.getSlicer(0).getSlice(1));
    for (int k = 0; k < VandrelId::SlicerControlCount; ++k)
        EXPECT_EQ(e.getEPASTable().getEntry(VandrelId::SlicerControls + k)->getPart(), &e.getSlicer(0)) << k;
    EXPECT_NE(std::find(editor.calls.begin(), editor.calls.end(), "updateLoopHelpersLinks 0"), editor.calls.end());
    // A slice of loop 0 that sounds lights its lamp.
    e.holdCmdtoGUI(ToEditor::SliceLamp, Vandrel_c::FirstSlice + 1, 37);
    e.SynthIdle();
    EXPECT_TRUE(e.getSlicer(0).getSlice(1)->lamp);
}

TEST_F(KitFile, ASaveThatCannotBeWrittenKeepsTheOldKit) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string folder = dir.file("limited");
    fs::create_directories(folder);
    const std::string path = folder + "/kit.QD_V_Kit";
    writeBytes(path, "the user's old kit");

    // Under a file-size limit the write fails with EFBIG.
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &was);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    rig.responder.clear();
    const bool written = e.exportKit(Tool::Disk::Path_c(path), false, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &was, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(path), "the user's old kit");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    ASSERT_EQ(rig.responder.messages().size(), 1u);
}

// The data folder of a fresh user for one test; the factory kits come from
// `shipped`.
class FreshUser {
public:
    explicit FreshUser(const std::string& shipped) {
        const char* was = std::getenv("XDG_DATA_HOME");
        oldData = was != nullptr ? was : "";
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ::setenv("QDV_RESOURCES", shipped.c_str(), 1);
    }
    ~FreshUser() {
        ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        ::unsetenv("QDV_RESOURCES");
    }
    FreshUser(const FreshUser&) = delete;
    FreshUser& operator=(const FreshUser&) = delete;

private:
    qdvtest::TempDir data;
    std::string oldData;
};

TEST_F(KitFile, AFreshUserGetsTheShippedKitAndItLoadsAtTheFirstResume) {
    const std::string shipped = shipFactoryKit("shipped");
    FreshUser user(shipped);
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string installed = std::string(e.getKitFolder()) + "/Factory.QD_V_Kit";
    EXPECT_EQ(fileBytes(installed), fileBytes(shipped + "/Factory.QD_V_Kit"));
    EXPECT_EQ(e.getInsSet().getParaVal(SnarePad, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenSnare2);
    EXPECT_GT(energy(renderNote(rig, 38)), 1e-3);

    // A user's own kit under the same name stays as it is at the next start.
    writeBytes(installed, "edited by the user");
    EngineRig again;
    EXPECT_EQ(fileBytes(installed), "edited by the user");
}

// A factory kit that cannot be copied into the library (a file where its
// folder belongs, a full disk) is told once, naming the copy and why;
// nothing half-written is left.
TEST_F(KitFile, AFactoryKitThatCannotBeCopiedIsToldNamingTheCopy) {
    const std::string shipped = shipFactoryKit("shipped3");
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "disk full" : "a file in the folder's place");
        FreshUser user(shipped);
        EngineRig rig(VandrelLayoutVST, nullptr, false);
        const std::string kits = rig.engine->getKitFolder().c_str();
        std::string why;
        std::string named = kits + "/Factory.QD_V_Kit";
        std::unique_ptr<qdvtest::FileSizeLimit> full;
        if (diskFull) {
            fs::create_directories(kits);
            full = std::make_unique<qdvtest::FileSizeLimit>(1024);
            why = "File too large.";
        } else {
            // The engine made its folders as it was made.
            fs::remove_all(kits);
            std::ofstream(kits) << "a file where the kits folder belongs";
            named = kits;
            why = "The folder cannot be made: Not a directory.";
        }
        rig.engine->open();
        full.reset();
        std::vector<MessageBox_t> told;
        for (const MessageBox_t& box : rig.responder.messages())
            if (box.heading == "Could not copy the QDV factory kit into the library!")
                told.push_back(box);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, named + "\n" + why);
        if (diskFull) {
            EXPECT_TRUE(fs::is_empty(kits)) << "a part of the copy was left";
        }
    }
}

TEST_F(KitFile, ARestoredStateIsNotReplacedByTheStartupKit) {
    const std::string shipped = shipFactoryKit("shipped2");
    FreshUser user(shipped);
    EngineRig blank(VandrelLayoutVST, nullptr, false);
    blank.engine->open();
    void* data = nullptr;
    const int size = blank.engine->getChunk(&data, false);
    const std::string state(static_cast<const char*>(data), static_cast<size_t>(size));

    EngineRig rig(VandrelLayoutVST, nullptr, false);
    Vandrel_c& e = *rig.engine;
    e.open();
    ASSERT_GT(e.setChunk(const_cast<char*>(state.data()), static_cast<VstInt32>(state.size()), false), 0);
    e.setSampleRate(EngineRig::Rate);
    e.resume();
    EXPECT_EQ(e.getInsSet().getParaVal(SnarePad, VandrelGloIns_c::pGen0Type), 0);
}

// ---------------------------------------------------------------------------
// Without a library

// The names in a folder, sorted, one a line.
std::string namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

// A user who chose no start-up kit and stored no data root: the start
// finds both for want of them.
void forgetStartupKitAndDataRoot() {
    Preferences_c::shared().remove("QDVSysGlo");
    Preferences_c::shared().remove("QDVData");
}

// What an engine whose library cannot be had does, in a child process of
// its own (the telling is once in a process) that runs in an empty folder
// of its own and gave up root's privileges (so a folder's mode binds): its
// folders, whether the shipped kit's snare sounds, a sample folder added,
// the three saves into the library, a copy for the external editor, a
// sample the host's folder holds opened, and a second instance; then every
// box told and the names left in the folder it ran in.
std::string withoutALibrary(const std::string& shipped, const std::string& data, const std::string& storedRoot,
                            const std::string& sample) {
    qdvtest::TempDir here;
    forgetStartupKitAndDataRoot();
    const std::string result = qdvtest::inChild(
        [&] {
            if (::chdir(here.path().c_str()) != 0)
                return std::string("no folder to run in");
            // A sample the host's folder holds is no library sample.
            std::ofstream("-x.wav") << "not a library sample";
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            ::setenv("QDV_RESOURCES", shipped.c_str(), 1);
            Preferences_c::shared().setText("QDVExEditor", "/bin/true");
            if (!storedRoot.empty())
                Preferences_c::shared().setText("QDVData", storedRoot);
            Vandrel_c::forgetProcessSampleFolders();
            std::string report;
            RecordingEditor editor;
            {
                EngineRig rig(VandrelLayoutVST, &editor);
                Vandrel_c& e = *rig.engine;
                std::string folders;
                for (const Tool::Disk::Path_c& folder :
                     {e.getDataRoot(), e.getPadFolder(), e.getKitFolder(), e.getLoopFolder(), e.getMidiFolder(),
                      e.getTempFolder(), e.getSamplesConfigPath(), e.getMainDataFolder()})
                    folders += folder.c_str();
                report += std::string("library: ") + (e.hasLibrary() ? "yes" : "no") + ", folders: [" + folders +
                          "], search folders: " + std::to_string(e.getSearchFolders().size()) + "\n";
                report += std::string("snare: ") + (energy(renderNote(rig, 38)) > 1e-3 ? "sounds" : "silent") + "\n";
                e.addUserSampleFolder(Tool::Disk::Path_c(data));
                report += "sample folders: " + std::to_string(e.getUserSampleFolders().size()) + "\n";
                e.getInsSet().setParaString(KickPad, VandrelGloIns_c::pPrgName, Kel::String_c("kick"));
                e.getKitSet().setParaString(0, KitGlo_c::pKitName, Kel::String_c("kit"));
                e.getSlicer(0).setParaString(0, WaveSlicer_c::pName, Kel::String_c("loop"));
                e.getSampleMemory().setParaPath(KickPad, W::layerPara(0, W::CmdLoadFilename),
                                                Tool::Disk::Path_c(sample));
                e.setEditIns(KickPad);
                e.processGUICmd(VandrelCmd::SavePadToLibrary, KickPad, 0, nullptr);
                e.processGUICmd(VandrelCmd::SaveKitToLibrary, KickPad, 0, nullptr);
                e.processGUICmd(VandrelCmd::SaveLoopToLibrary, Vandrel_c::FirstSlice, 0, nullptr);
                e.getEngineSet().setParaVal(0, VandrelGlo_c::extEditor(0), VandrelGlo_c::ExtEditorCopyEdit);
                report += std::string("copy for the external editor: ") +
                          (e.extEditor(0) == Vandrel_c::ExtEditorCopyFailed ? "refused" : "made") + "\n";
                e.getSlicer(0).setParaPath(0, WaveSlicer_c::pCmdLoadFilename, Tool::Disk::Path_c(sample));
                e.setEditIns(Vandrel_c::FirstSlice);
                report += std::string("loop's copy for the external editor: ") +
                          (e.extEditor(0) == Vandrel_c::ExtEditorCopyFailed ? "refused" : "made") + "\n";
                report += std::string("external editor: ") +
                          (e.openExtSample(Tool::Disk::Path_c("-x.wav")) ? "started" : "not started") + "\n";
                report += std::string("kit into the library: ") +
                          (e.exportKit(Tool::Disk::Path_c(here.file("k.QD_V_Kit")), true, false) ? "saved" : "refused") +
                          "\n";
                for (const std::string& call : editor.calls)
                    if (call.rfind("save", 0) == 0)
                        report += "editor: " + call + "\n";
                EngineRig second;
                for (const MessageBox_t& box : rig.responder.messages())
                    report += "told: " + box.heading + "\n" + box.text + "\n";
                for (const MessageBox_t& box : second.responder.messages())
                    report += "told again: " + box.heading + "\n" + box.text + "\n";
            }
            return report + "left in the folder it ran in:\n" + namesIn(here.path());
        },
        true);
    forgetStartupKitAndDataRoot();
    Preferences_c::shared().remove("QDVExEditor");
    return result;
}

// With no library folder to be had (a file in the data folder's path or in
// the maker folder's place, a data folder the user may not write, a library
// folder that cannot be made below the data root or a stored one) the
// engine makes and writes nothing anywhere, the folder it runs in included:
// every folder is empty, the user is told once in the process, naming the
// folder and why; the shipped kit plays; a sample folder added, the saves
// into the library and a copy for the external editor are refused with a
// message, and a sample named by a relative path is not looked for in the
// folder the host runs in.
TEST_F(KitFile, WithoutALibraryNothingIsWrittenAnywhereTheUserIsToldAndTheShippedKitPlays) {
    const std::string shipped = shipFactoryKit("shipped-nolibrary");
    const std::string sample = writeSample(dir.file("kick.wav"), 3);
    const std::string library = "/Kelvara/QD V Groove Harvest";
    fs::create_directories(dir.file("share"));
    writeBytes(dir.file("blocker"), "a file");
    writeBytes(dir.file("share/Kelvara"), "a file in the maker folder's place");
    fs::create_directories(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    fs::create_directories(dir.file("lib/Kelvara"));
    writeBytes(dir.file("lib/Kelvara/QD V Groove Harvest"), "a file in the library folder's place");
    fs::create_directories(dir.file("root"));
    writeBytes(dir.file("root/QD V Groove Harvest"), "a file in the library folder's place");
    const struct {
        const char* name;
        std::string data;
        std::string storedRoot;
        std::string folder;
        std::string unmade;
        const char* why;
    } cases[] = {
        {"a file in the data folder's path", dir.file("blocker/share"), "", dir.file("blocker/share") + library,
         dir.file("blocker/share"), "Not a directory."},
        {"a file in the maker folder's place", dir.file("share"), "", dir.file("share") + library,
         dir.file("share/Kelvara"), "Not a directory."},
        {"a data folder the user may not write", dir.file("locked"), "", dir.file("locked") + library,
         dir.file("locked/Kelvara"), "Permission denied."},
        {"a library folder that cannot be made", dir.file("lib"), "", dir.file("lib") + library,
         dir.file("lib") + library, "Not a directory."},
        {"a stored data root whose library cannot be made", dir.file("data"), dir.file("root"),
         dir.file("root/QD V Groove Harvest"), dir.file("root/QD V Groove Harvest"), "Not a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = "The folder " + c.unmade + " cannot be made: " + c.why;
        const std::string told =
            "told: " + std::string(Vandrel_c::NoLibraryTitle) + "\n" + c.folder + "\n" + reason + "\n";
        EXPECT_EQ(withoutALibrary(shipped, c.data, c.storedRoot, sample),
                  "library: no, folders: [], search folders: 0\n"
                  "snare: sounds\n"
                  "sample folders: 0\n"
                  "copy for the external editor: refused\n"
                  "loop's copy for the external editor: refused\n"
                  "external editor: not started\n"
                  "kit into the library: refused\n" +
                      told +
                      "QDV plays (the factory kit beside the plug-in, states, programs), but keeps nothing in the "
                      "library: no kit, pad or loop saved to it, no sample folder change, no library cache, until it "
                      "starts with a library folder it can make.\n"
                      "told: Could not save QDV samples config file!\n" +
                      c.folder + "/Samples.cfg\nThere is no library folder to keep it in. " + reason +
                      "\nThe sample folders stay as they were.\n" + told +
                      "The pad is not saved into the library.\n" + told + "The kit is not saved into the library.\n" +
                      told + "The loop is not saved into the library.\n" + told +
                      "The sample is not copied for the external editor.\n" + told +
                      "The sample is not copied for the external editor.\n" + told +
                      "The kit is not saved into the library.\n"
                      "left in the folder it ran in:\n-x.wav\n");
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

// A data root stored by a relative path (a hand edit) is told once and not
// used: the library goes into the user's data folder, never below the
// folder the host runs in, and the line stays as written (the start's
// choice of a start-up kit writes no root over it).
TEST_F(KitFile, ARelativeStoredDataRootIsToldAndNotUsed) {
    const std::string shipped = shipFactoryKit("shipped-relative");
    const std::string data = dir.file("data");
    qdvtest::TempDir here;
    forgetStartupKitAndDataRoot();
    const std::string report = qdvtest::inChild([&] {
        if (::chdir(here.path().c_str()) != 0)
            return std::string("no folder to run in");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("QDV_RESOURCES", shipped.c_str(), 1);
        Preferences_c::shared().setText("QDVData", "relative/root");
        Vandrel_c::forgetProcessSampleFolders();
        std::string text;
        {
            EngineRig first;
            EngineRig second;
            text += "root: " + std::string(first.engine->getDataRoot()) + "\n";
            text += std::string("snare: ") + (energy(renderNote(first, 38)) > 1e-3 ? "sounds" : "silent") + "\n";
            for (EngineRig* rig : {&first, &second})
                for (const MessageBox_t& box : rig->responder.messages())
                    text += "told: " + box.heading + "\n" + box.text + "\n";
        }
        std::string stored;
        Preferences_c::shared().getText("QDVData", &stored);
        return text + "stored: " + stored + "\nleft in the folder it ran in:\n" + namesIn(here.path());
    });
    forgetStartupKitAndDataRoot();
    EXPECT_EQ(report, "root: " + data + "/Kelvara\n"
                      "snare: sounds\n"
                      "told: Could not use the stored QDV library folder!\n"
                      "relative/root\n"
                      "The preferences name it (QDVData) by a relative path, which would put the library into "
                      "whatever folder the host runs in.\n"
                      "QDV keeps its library in the user's data folder instead.\n"
                      "stored: relative/root\n"
                      "left in the folder it ran in:\n");
}

} // namespace
