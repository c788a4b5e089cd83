// Names every Linux file system allows, whatever other systems keep out of
// theirs (":", "?", "*", "|", '"', "\\"): a kit in a folder "Set 12:30"
// whose samples are named so plays every pad (its own sample, at the level
// the same kit plays under plain names), loaded from its kit file, from a
// state, and copied with its samples elsewhere and into the library; pads,
// loops and performance sets saved and read back with such names in their
// folders and files keep them.
#include "engine/tests/EngineRig.h"
#include "engine/tests/PlayedTone.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace enginetest;
namespace fs = std::filesystem;
using W = WaveRAM2_c;
using Tool::Disk::Path_c;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int SineFrames = 22050;
// The pads 0..3 play notes 35..38; pad k's sample is a sine of its own
// frequency, so what a pad plays tells which sample it holds.
constexpr int Pads = 4;
constexpr int FirstNote = 35;
constexpr double SineAmplitude = 0.5;
double sineHz(int pad) { return 220.0 * (pad + 1); }
const char* const SampleNames[Pads] = {"what?.wav", "take*2.wav", "a|b.wav", "say \"hi\".wav"};
const char* const SetFolder = "Set 12:30";

std::string layerPath(Vandrel_c& e, int pad, int layer = 0, int field = W::Filename) {
    Path_c p;
    e.getSampleMemory().getParaPath(pad, W::layerPara(layer, field), &p);
    return p;
}

// Pad k holds its sample in `folder`, under `names[k]`.
void buildKit(Vandrel_c& e, const std::string& folder, const char* const* names = SampleNames) {
    fs::create_directories(folder);
    for (int k = 0; k < Pads; ++k) {
        const double hz = sineHz(k);
        const std::string file = folder + "/" + names[k];
        sampletest::writeWav(file, SineFrames, 1, 44100,
                             [hz](int, int i) { return SineAmplitude * std::sin(2.0 * Pi * hz * i / 44100.0); });
        e.getSampleMemory().setParaPath(k, W::layerPara(0, W::CmdLoadFilename), Path_c(file));
    }
    playableAlike(e);
}

using Played = PlayedTone;
Played play(EngineRig& rig, int pad) { return playTone(rig, FirstNote + pad, 100, 40); }

// What each pad of the same kit plays with its samples under plain names.
const std::vector<Played>& plainKit() {
    static const std::vector<Played> played = [] {
        qdvtest::TempDir plain;
        const char* const names[Pads] = {"0.wav", "1.wav", "2.wav", "3.wav"};
        EngineRig rig;
        buildKit(*rig.engine, plain.path(), names);
        std::vector<Played> out;
        for (int k = 0; k < Pads; ++k)
            out.push_back(play(rig, k));
        return out;
    }();
    return played;
}

// Every pad sounds its own sample, at the level it has under a plain name.
void expectEveryPadSounds(EngineRig& rig) {
    for (int k = 0; k < Pads; ++k) {
        const Played p = play(rig, k);
        EXPECT_GT(p.levelDb, -30.0) << SampleNames[k] << " sounds";
        EXPECT_NEAR(p.levelDb, plainKit()[static_cast<size_t>(k)].levelDb, 0.01) << SampleNames[k];
        EXPECT_NEAR(p.hz, sineHz(k), 0.01 * sineHz(k)) << SampleNames[k] << " is its sample";
    }
}

class FileNames : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    std::string set = dir.file(SetFolder);
};

TEST_F(FileNames, AKitInAFolderOfSuchNamesPlaysEveryPadFromItsFileAndFromAState) {
    const std::string kitFile = set + "/Kit?*|\"1\".QD_V_Kit";
    std::string state;
    {
        EngineRig rig;
        buildKit(*rig.engine, set);
        for (int k = 0; k < Pads; ++k)
            EXPECT_EQ(layerPath(*rig.engine, k), set + "/" + SampleNames[k]);
        expectEveryPadSounds(rig);
        ASSERT_TRUE(rig.engine->exportKit(Path_c(kitFile), false, true));
        void* data = nullptr;
        const int size = rig.engine->getChunk(&data, false);
        ASSERT_GT(size, 0);
        state.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    }
    {
        SCOPED_TRACE("the kit file");
        EngineRig rig;
        ASSERT_EQ(rig.engine->importKit(Path_c(kitFile)), 1);
        EXPECT_TRUE(rig.responder.messages().empty());
        for (int k = 0; k < Pads; ++k)
            EXPECT_EQ(layerPath(*rig.engine, k), set + "/" + SampleNames[k]);
        expectEveryPadSounds(rig);
    }
    {
        SCOPED_TRACE("the host's state");
        EngineRig rig;
        ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
        for (int k = 0; k < Pads; ++k)
            EXPECT_EQ(layerPath(*rig.engine, k), set + "/" + SampleNames[k]);
        expectEveryPadSounds(rig);
    }
}

// A kit exported with its samples copies them under their own names: next
// to a kit file in a folder of such a name, and into the library's pad
// folders; the copies play once the originals are gone.
TEST_F(FileNames, AKitExportedWithItsSamplesKeepsTheirNames) {
    for (const bool elsewhere : {true, false}) {
        SCOPED_TRACE(elsewhere ? "elsewhere" : "into the library");
        std::string kitFile;
        std::vector<std::string> copies;
        {
            EngineRig rig;
            Vandrel_c& e = *rig.engine;
            buildKit(e, set);
            const std::string folder = elsewhere ? dir.file("Kit 12:30 \"copies\"") : std::string(e.getKitFolder());
            fs::create_directories(folder);
            kitFile = folder + "/What|Kit?.QD_V_Kit";
            ASSERT_TRUE(e.exportKit(Path_c(kitFile), true, elsewhere));
            const std::string padType0 = std::string(e.getPadFolder()) + "/0";
            for (int k = 0; k < Pads; ++k) {
                const std::string copy = (elsewhere ? folder : padType0) + "/" + SampleNames[k];
                EXPECT_TRUE(fs::exists(copy)) << copy;
                EXPECT_EQ(layerPath(e, k, 0, W::CmdLoadFilename),
                          elsewhere ? copy : std::string("QD V Pads/0/") + SampleNames[k]);
                copies.push_back(copy);
            }
        }
        fs::remove_all(set);
        EngineRig rig;
        ASSERT_EQ(rig.engine->importKit(Path_c(kitFile)), 1);
        for (int k = 0; k < Pads; ++k)
            EXPECT_TRUE(rig.engine->getSampleMemory().getSample(k, 0)->frames == SineFrames) << SampleNames[k];
        expectEveryPadSounds(rig);
        for (const std::string& copy : copies)
            fs::remove(copy);
        fs::remove(kitFile);
    }
}

// A pad file saved with its sample into a folder of such a name, read back
// into a fresh engine: the copy keeps its name and plays at the sample's
// level.
TEST_F(FileNames, APadFileKeepsItsSamplesName) {
    const std::string padFile = dir.file("Pads 12:30") + "/Pad|\"3\"?.QD_V_Pad";
    Played before;
    {
        EngineRig rig;
        buildKit(*rig.engine, set);
        before = play(rig, 3);
        fs::create_directories(dir.file("Pads 12:30"));
        ASSERT_TRUE(rig.engine->exportPad(3, Path_c(padFile), true, false, true));
    }
    fs::remove_all(set);
    EngineRig rig;
    ASSERT_GT(rig.engine->importPatch(3, Path_c(padFile)), 0);
    EXPECT_EQ(layerPath(*rig.engine, 3), dir.file("Pads 12:30") + "/" + SampleNames[3]);
    playableAlike(*rig.engine);
    const Played after = play(rig, 3);
    EXPECT_GT(after.levelDb, -30.0);
    EXPECT_NEAR(after.levelDb, before.levelDb, 0.01);
    EXPECT_NEAR(after.hz, sineHz(3), 0.01 * sineHz(3));
}

// A loop whose sample and file are named so: exported with its sample, the
// original gone, it reads back into a fresh engine whole.
TEST_F(FileNames, ALoopFileKeepsItsSamplesName) {
    const std::string loopFolder = dir.file("Loops 12:30");
    const std::string loopFile = loopFolder + "/Loop|\"1\"?.QD_V_Loop";
    const std::string sampleName = "take*2 \"loop\"?.wav";
    {
        EngineRig rig;
        fs::create_directories(set);
        const std::string sample =
            sampletest::writeHits(set + "/" + sampleName, 2 * 44100, {1000, 23050, 45100, 67150});
        WaveSlicer_c& slicer = rig.engine->getSlicer(1);
        slicer.setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, sample.c_str());
        ASSERT_TRUE(slicer.isLoopLoaded());
        ASSERT_EQ(slicer.getSliceCount(), 4);
        fs::create_directories(loopFolder);
        ASSERT_TRUE(rig.engine->exportLoop(1, Path_c(loopFile), true, false));
    }
    fs::remove_all(set);
    EngineRig rig;
    ASSERT_TRUE(rig.engine->importLoop(1, Path_c(loopFile)));
    WaveSlicer_c& slicer = rig.engine->getSlicer(1);
    EXPECT_TRUE(slicer.isLoopLoaded());
    EXPECT_EQ(slicer.getSliceCount(), 4);
    Path_c named;
    slicer.getParaPath(0, WaveSlicer_c::pFilename, &named);
    EXPECT_EQ(std::string(named), loopFolder + "/" + sampleName);
    const int firstSlice = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop;
    EXPECT_EQ(rig.engine->getSampleMemory().getSample(firstSlice, 0)->frames, 2 * 44100);
}

// A performance set saved in a folder of such a name, naming kits of such
// names, reads back byte for byte.
TEST_F(FileNames, APerformanceSetKeepsItsKitsNames) {
    const std::string setFile = dir.file("Sets 12:30") + "/Live|Set?.QD_V_Set";
    fs::create_directories(dir.file("Sets 12:30"));
    const std::string kit = set + "/Kit?*|\"1\".QD_V_Kit";
    {
        EngineRig rig;
        ASSERT_TRUE(rig.engine->getPerfSet().setEntry(7, Path_c(kit)));
        ASSERT_TRUE(rig.engine->exportPerfSet(Path_c(setFile)));
    }
    EngineRig rig;
    ASSERT_TRUE(rig.engine->importPerfSet(Path_c(setFile)));
    EXPECT_EQ(std::string(rig.engine->getPerfSet().entry(7)), kit);
}

} // namespace
