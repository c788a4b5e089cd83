// Samples whose folder is away when a state, kit, pad or loop is read (a
// drive not mounted, a folder renamed) keep their place: the states and
// files written meanwhile name them as they were named, with what the pad
// recorded of them, and they play again, at their own level, once the
// folder is back. Where no window is open to ask in, nothing is asked: the
// samples missing are told in one message that waits for the first window,
// and the layer's line says the sample is missing. An export that copies
// samples keeps a missing one's name and tells it. A kit whose sample paths
// were written on another system finds its samples beside it. A Battery
// patch's samples that are not beside it are kept and told alike.
#include "engine/tests/EngineRig.h"
#include "engine/tests/PlayedTone.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/LateResponder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace enginetest;
namespace fs = std::filesystem;
using W = WaveRAM2_c;
using Tool::Disk::Path_c;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int SineFrames = 22050;
constexpr double SineAmplitude = 0.5;
constexpr int FirstNote = 35;
// Pad 0 holds two velocity layers, pad 1 one: three files.
const char* const Files[] = {"kick soft.wav", "kick hard.wav", "snare.wav"};
struct Layer_t {
    int pad, layer;
    const char* file;
    double hz;
};
const Layer_t Layers[] = {{0, 0, Files[0], 220.0}, {0, 1, Files[1], 330.0}, {1, 0, Files[2], 440.0}};
constexpr const char* MissingHeading = "Kelvara QDV Samples Missing";
constexpr const char* NotCopiedHeading = "Kelvara QDV Samples Not Copied";

std::string layerPath(Vandrel_c& e, int pad, int layer, int field = W::Filename) {
    Path_c p;
    e.getSampleMemory().getParaPath(pad, W::layerPara(layer, field), &p);
    return p;
}

// The layers' samples in folder, loaded; pad 0's layers split the
// velocities (1..63 soft, 64..127 hard).
void buildKit(Vandrel_c& e, const std::string& folder) {
    fs::create_directories(folder);
    WaveRAM2_c& m = e.getSampleMemory();
    for (const Layer_t& l : Layers) {
        const double hz = l.hz;
        const std::string file = folder + "/" + l.file;
        sampletest::writeWav(file, SineFrames, 1, 44100,
                             [hz](int, int i) { return SineAmplitude * std::sin(2.0 * Pi * hz * i / 44100.0); });
        m.setParaPath(l.pad, W::layerPara(l.layer, W::CmdLoadFilename), Path_c(file));
    }
    m.setParaVal(0, W::layerPara(0, W::VeloHi), 63);
    m.setParaVal(0, W::layerPara(1, W::VeloLo), 64);
    playableAlike(e);
}

// One note of a pad; a sample plays to its end, so the next note starts
// in silence.
using Played = PlayedTone;
Played play(EngineRig& rig, int pad, int velocity) {
    return playTone(rig, FirstNote + pad, velocity, SineFrames / EngineRig::Block);
}

// What each layer plays: the soft and the hard kick, the snare.
std::vector<Played> playEach(EngineRig& rig) {
    playableAlike(*rig.engine);
    return {play(rig, 0, 40), play(rig, 0, 120), play(rig, 1, 100)};
}

// Every layer sounds its own sample at the level it had before.
void expectPlaysAsBefore(EngineRig& rig, const std::vector<Played>& before) {
    const std::vector<Played> now = playEach(rig);
    for (size_t k = 0; k < now.size(); ++k) {
        EXPECT_GT(now[k].levelDb, -30.0) << Layers[k].file << " sounds";
        EXPECT_NEAR(now[k].levelDb, before[k].levelDb, 0.01) << Layers[k].file;
        EXPECT_NEAR(now[k].hz, Layers[k].hz, 0.01 * Layers[k].hz) << Layers[k].file << " is its sample";
    }
}

void expectSilent(EngineRig& rig) {
    for (const Played& p : playEach(rig))
        EXPECT_LT(p.levelDb, -120.0);
}

std::string chunkOf(Vandrel_c& e, bool program) {
    void* data = nullptr;
    const int size = e.getChunk(&data, program);
    return size > 0 && data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                                       : std::string();
}

bool names(const std::string& bytes, const std::string& text) { return bytes.find(text) != std::string::npos; }

// What the pad recorded of its samples.
std::vector<int> padInfo(Vandrel_c& e, int pad) {
    std::vector<int> info;
    for (int p : {VandrelGloIns_c::pSampleRate, VandrelGloIns_c::pBitDepth, VandrelGloIns_c::pChannels,
                  VandrelGloIns_c::pSoundLength})
        info.push_back(e.getInsSet().getParaVal(pad, p));
    return info;
}

std::vector<MessageBox_t> headed(const std::vector<MessageBox_t>& boxes, const std::string& heading) {
    std::vector<MessageBox_t> out;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(out),
                 [&](const MessageBox_t& b) { return b.heading == heading; });
    return out;
}

// An engine as a host restores it before any window is open: what it
// tells waits for a window.
struct HeadlessRig : EngineRig {
    HeadlessRig() {
        responder.showOnlyInWindows(true);
        Responder_c::takeKeptMessages();
    }
    ~HeadlessRig() { Responder_c::forgetInstance(engine.get()); }
};

class MissingSamples : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    std::string kit = dir.file("My Kit");
    std::string away = dir.file("My Kit (away)");

    void goAway() { fs::rename(kit, away); }
    void comeBack() { fs::rename(away, kit); }
    // The state of a fresh engine with the kit of the user's samples.
    std::string kitState() {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        return chunkOf(*rig.engine, false);
    }

    // Loop `loop` of a fresh engine cut from four hits in the kit's
    // "break.wav": the whole state, and each slice's start and end.
    static constexpr int LoopSlices = 4;
    using Ranges = std::vector<std::pair<int, int>>;
    static int firstSliceOf(int loop) { return Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop; }
    static Ranges rangesOf(Vandrel_c& e, int loop) {
        Ranges r;
        for (int k = 0; k < LoopSlices; ++k)
            r.emplace_back(e.getSampleMemory().getParaVal(firstSliceOf(loop) + k, W::layerPara(0, W::StartFrame)),
                           e.getSampleMemory().getParaVal(firstSliceOf(loop) + k, W::layerPara(0, W::EndFrame)));
        return r;
    }
    std::string cutLoop(int loop, Ranges& ranges) {
        EngineRig rig;
        fs::create_directories(kit);
        const std::string sample = sampletest::writeHits(kit + "/break.wav", 2 * 44100, {1000, 23050, 45100, 67150});
        WaveSlicer_c& slicer = rig.engine->getSlicer(loop);
        slicer.setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, sample.c_str());
        EXPECT_TRUE(slicer.isLoopLoaded());
        EXPECT_EQ(slicer.getSliceCount(), LoopSlices);
        ranges = rangesOf(*rig.engine, loop);
        return chunkOf(*rig.engine, false);
    }
};

// The host's whole state: saved while the folder is away it names every
// sample; restored once the folder is back, every layer plays as at first.
// The restore without a window asked nothing, and told one message, kept
// for the first window.
TEST_F(MissingSamples, AStateSavedWhileTheFolderIsAwayNamesEverySampleAndPlaysOnceItIsBack) {
    std::string first, second;
    std::vector<Played> before;
    std::vector<int> info;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        before = playEach(rig);
        info = padInfo(*rig.engine, 0);
        first = chunkOf(*rig.engine, false);
    }
    goAway();
    {
        HeadlessRig rig;
        ASSERT_GT(rig.engine->setChunk(first.data(), static_cast<VstInt32>(first.size()), false), 0);
        expectSilent(rig);
        for (const Layer_t& l : Layers) {
            EXPECT_EQ(layerPath(*rig.engine, l.pad, l.layer), kit + "/" + l.file);
            EXPECT_EQ(rig.engine->getSampleMemory().getTrouble(l.pad, l.layer), W::NotFound) << l.file;
        }
        // What the pad recorded of its samples stays as it was.
        EXPECT_EQ(padInfo(*rig.engine, 0), info);
        // Nothing was asked: no one could have answered.
        EXPECT_TRUE(rig.responder.messages().empty());
        EXPECT_TRUE(rig.responder.dialogs().empty());
        const std::vector<MessageBox_t> kept = headed(Responder_c::takeKeptMessages(), MissingHeading);
        ASSERT_EQ(kept.size(), 1u);
        for (const Layer_t& l : Layers)
            EXPECT_TRUE(names(kept[0].text, kit + "/" + l.file)) << kept[0].text;
        EXPECT_TRUE(names(kept[0].text, "pad 1 layer 1")) << kept[0].text;
        EXPECT_TRUE(names(kept[0].text, "pad 1 layer 2")) << kept[0].text;
        EXPECT_TRUE(names(kept[0].text, "pad 2 layer 1")) << kept[0].text;
        EXPECT_TRUE(names(kept[0].text, std::string(rig.engine->getMainDataFolder()))) << kept[0].text;
        second = chunkOf(*rig.engine, false);
    }
    for (const Layer_t& l : Layers)
        EXPECT_TRUE(names(second, kit + "/" + l.file)) << "the state saved meanwhile names " << l.file;
    comeBack();
    EngineRig rig;
    ASSERT_GT(rig.engine->setChunk(second.data(), static_cast<VstInt32>(second.size()), false), 0);
    expectPlaysAsBefore(rig, before);
    EXPECT_EQ(padInfo(*rig.engine, 0), info);
    EXPECT_TRUE(rig.responder.messages().empty());
}

// The pad's own state, as a host's preset stores it: it names the pad's
// missing samples and brings them back onto a pad once they are there.
TEST_F(MissingSamples, APadsProgramSavedWhileTheFolderIsAwayNamesItsSamples) {
    std::string state, program;
    std::vector<Played> before;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        before = playEach(rig);
        state = chunkOf(*rig.engine, false);
    }
    goAway();
    {
        HeadlessRig rig;
        ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
        rig.engine->setEditIns(0);
        program = chunkOf(*rig.engine, true);
        Responder_c::takeKeptMessages();
    }
    ASSERT_FALSE(program.empty()) << "the pad's program was given as nothing";
    EXPECT_TRUE(names(program, kit + "/" + Files[0]));
    EXPECT_TRUE(names(program, kit + "/" + Files[1]));
    comeBack();
    EngineRig rig;
    rig.engine->setEditIns(0);
    ASSERT_GT(rig.engine->setChunk(program.data(), static_cast<VstInt32>(program.size()), true), 0);
    playableAlike(*rig.engine);
    EXPECT_NEAR(play(rig, 0, 40).levelDb, before[0].levelDb, 0.01);
    EXPECT_NEAR(play(rig, 0, 120).levelDb, before[1].levelDb, 0.01);
}

// A kit file and a pad file written while the samples are away name them;
// copying the samples with them (into the library, or beside the file)
// copies those that are there, keeps the others' names and tells them.
TEST_F(MissingSamples, KitAndPadFilesSavedWhileSamplesAreAwayNameThemAndTellWhatWasNotCopied) {
    std::string state;
    std::vector<Played> before;
    std::vector<int> info;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        before = playEach(rig);
        info = padInfo(*rig.engine, 0);
        state = chunkOf(*rig.engine, false);
    }
    // The snare stays where it is; the kicks go.
    const std::string snareFolder = dir.file("Snares");
    fs::create_directories(snareFolder);
    goAway();
    fs::create_directories(kit);
    fs::rename(away + "/" + Files[2], kit + "/" + Files[2]);
    const std::string kitFile = dir.file("Saved/My Kit.QD_V_Kit");
    const std::string padFile = dir.file("Saved/Kick.QD_V_Pad");
    std::string libraryKit, libraryCopy;
    {
        HeadlessRig rig;
        Vandrel_c& e = *rig.engine;
        ASSERT_GT(e.setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
        Responder_c::takeKeptMessages();
        ASSERT_TRUE(e.exportKit(Path_c(kitFile), true, true));
        ASSERT_TRUE(e.exportPad(0, Path_c(padFile), true, false, true));
        // The pad file records its samples as the pad knew them.
        EXPECT_EQ(padInfo(e, 0), info);
        libraryKit = std::string(e.getKitFolder()) + "/Library Kit.QD_V_Kit";
        ASSERT_TRUE(e.exportKit(Path_c(libraryKit), true, false));
        libraryCopy = std::string(e.getPadFolder()) + "/0/" + Files[2];
        // The snare was copied each time, the kicks keep their names.
        EXPECT_TRUE(fs::exists(dir.file("Saved") + "/" + Files[2]));
        EXPECT_TRUE(fs::exists(libraryCopy));
        EXPECT_EQ(layerPath(e, 0, 0), kit + "/" + Files[0]);
        EXPECT_EQ(layerPath(e, 0, 1), kit + "/" + Files[1]);
        const std::vector<MessageBox_t> told = headed(Responder_c::takeKeptMessages(), NotCopiedHeading);
        ASSERT_EQ(told.size(), 3u) << "the kit, the pad and the library kit each tell theirs";
        for (const MessageBox_t& box : told) {
            EXPECT_TRUE(names(box.text, kit + "/" + Files[0] + " (pad 1 layer 1): not found")) << box.text;
            EXPECT_TRUE(names(box.text, kit + "/" + Files[1] + " (pad 1 layer 2): not found")) << box.text;
            EXPECT_FALSE(names(box.text, Files[2])) << box.text;
        }
        EXPECT_TRUE(names(told[0].text, "copied with the kit")) << told[0].text;
        EXPECT_TRUE(names(told[1].text, "copied with the pad")) << told[1].text;
    }
    fs::remove_all(kit);
    comeBack();
    for (const std::string& file : {kitFile, libraryKit}) {
        SCOPED_TRACE(file);
        EngineRig rig;
        ASSERT_EQ(rig.engine->importKit(Path_c(file)), 1);
        expectPlaysAsBefore(rig, before);
    }
    EngineRig rig;
    ASSERT_GT(rig.engine->importPatch(0, Path_c(padFile)), 0);
    playableAlike(*rig.engine);
    EXPECT_NEAR(play(rig, 0, 40).levelDb, before[0].levelDb, 0.01);
    EXPECT_NEAR(play(rig, 0, 120).levelDb, before[1].levelDb, 0.01);
    fs::remove(libraryCopy);
    fs::remove(libraryKit);
}

// The layer's line on the sampler page says the sample is missing, and
// says it no more once the sample plays.
TEST_F(MissingSamples, TheLayersLineShowsTheSampleMissing) {
    std::string state = kitState();
    goAway();
    HeadlessRig rig;
    ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    Responder_c::takeKeptMessages();
    // The first line of the pad's layer table, as the editor reads it.
    Vandrel_c& e = *rig.engine;
    e.setEditIns(1);
    const int line = VandrelId::layerRow(0, 0) + e.getIdStride() * e.getEditIns();
    Kel::String_c shown;
    e.getParaDispStr(line, shown);
    EXPECT_EQ(std::string(shown), std::string("missing: ") + Files[2]);
    comeBack();
    e.getSampleMemory().loadSamples(1, 1);
    e.getParaDispStr(line, shown);
    EXPECT_EQ(std::string(shown), Files[2]);
}

// The restore's one message comes with the first window of the instance,
// once.
TEST_F(MissingSamples, TheMissingSamplesAreToldOnceWithTheFirstWindow) {
    std::string state = kitState();
    goAway();
    HeadlessRig rig;
    ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    EXPECT_TRUE(rig.responder.messages().empty());
    Responder_c::windowShown(rig.engine.get());
    ASSERT_EQ(rig.responder.messages().size(), 1u);
    EXPECT_EQ(rig.responder.messages()[0].heading, MissingHeading);
    Responder_c::windowHidden(rig.engine.get());
    Responder_c::windowShown(rig.engine.get());
    EXPECT_EQ(rig.responder.messages().size(), 1u);
    Responder_c::windowHidden(rig.engine.get());
}

// A loop whose sample is away keeps its slices in the state; with the
// sample back they play as they were cut.
TEST_F(MissingSamples, ALoopSavedWhileItsSampleIsAwayKeepsItsSlices) {
    Ranges ranges;
    std::string first = cutLoop(1, ranges);
    std::string second;
    goAway();
    {
        HeadlessRig rig;
        ASSERT_GT(rig.engine->setChunk(first.data(), static_cast<VstInt32>(first.size()), false), 0);
        EXPECT_FALSE(rig.engine->getSlicer(1).isLoopLoaded());
        // The loop page names the loop's sample as missing.
        Kel::String_c shown;
        rig.engine->getSlicer(1).getDisplay(0, WaveSlicer_c::pFilename, shown);
        EXPECT_EQ(std::string(shown), "missing: break.wav");
        const std::vector<MessageBox_t> kept = headed(Responder_c::takeKeptMessages(), MissingHeading);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(names(kept[0].text, kit + "/break.wav (loop 2)\n")) << kept[0].text;
        second = chunkOf(*rig.engine, false);
    }
    comeBack();
    EngineRig rig;
    ASSERT_GT(rig.engine->setChunk(second.data(), static_cast<VstInt32>(second.size()), false), 0);
    WaveSlicer_c& slicer = rig.engine->getSlicer(1);
    EXPECT_TRUE(slicer.isLoopLoaded());
    EXPECT_EQ(slicer.getSliceCount(), LoopSlices);
    EXPECT_EQ(rangesOf(*rig.engine, 1), ranges);
    for (int k = 0; k < LoopSlices; ++k)
        EXPECT_EQ(rig.engine->getSampleMemory().getSample(firstSliceOf(1) + k, 0)->frames, 2 * 44100) << "slice " << k;
}

// The title a host gives a track's plug-in window.
constexpr const char* WindowTitle = "Drums: QDV (by Kelvara) [LXVST]";
constexpr const char* FoundElsewhereHeading = "Kelvara QDV Samples Found Elsewhere";
constexpr const char* UnreadableHeading = "File Error - Load failed";

// A loop restored while its sample is away, whose sample the user locates
// in its new folder: the loop plays its restored slices from there.
TEST_F(MissingSamples, ALoopWhoseSampleIsLocatedTakesItsRestoredSlices) {
    Ranges ranges;
    std::string state = cutLoop(0, ranges);
    goAway();
    EngineRig rig;
    LateResponder late;
    ScopedResponder_c useLate(late);
    ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    WaveSlicer_c& slicer = rig.engine->getSlicer(0);
    EXPECT_FALSE(slicer.isLoopLoaded());
    ASSERT_EQ(late.questions.size(), 1u) << "one question for the loop's sample";
    QuestionAnswer_t yes = std::move(late.questions.front());
    late.questions.clear();
    yes(0);
    ASSERT_EQ(late.panels.size(), 1u);
    PanelAnswer_t chosen = std::move(late.panels.front());
    late.panels.clear();
    chosen(away + "/break.wav");
    EXPECT_TRUE(slicer.isLoopLoaded());
    EXPECT_EQ(slicer.getSliceCount(), LoopSlices);
    EXPECT_EQ(rangesOf(*rig.engine, 0), ranges);
    for (int k = 0; k < LoopSlices; ++k)
        EXPECT_EQ(rig.engine->getSampleMemory().getSample(firstSliceOf(0) + k, 0)->frames, 2 * 44100) << "slice " << k;
    EXPECT_TRUE(late.questions.empty()) << "the loop's other slices were asked about";
}

// A kit file of the instrument's own format whose sample paths were
// written on another system ("D:\Drums\My Kit\kick soft.wav") finds its
// samples beside it.
TEST_F(MissingSamples, AKitWrittenOnAnotherSystemFindsItsSamplesBesideIt) {
    const std::string kitFile = kit + "/My Kit.QD_V_Kit";
    std::vector<Played> before;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        before = playEach(rig);
        // The paths as that system wrote them.
        WaveRAM2_c& m = rig.engine->getSampleMemory();
        m.setFlagLoadEnabled(false);
        for (const Layer_t& l : Layers)
            m.setParaPath(l.pad, W::layerPara(l.layer, W::Filename),
                          Path_c(std::string("D:\\Drums\\My Kit\\") + l.file));
        m.setFlagLoadEnabled(true);
        ASSERT_TRUE(rig.engine->exportKit(Path_c(kitFile), false, true));
    }
    EngineRig rig;
    rig.engine->getSampleMemory().setSearchPath(Path_c(kit));
    ASSERT_EQ(rig.engine->importKit(Path_c(kitFile)), 1);
    for (const Layer_t& l : Layers)
        EXPECT_EQ(layerPath(*rig.engine, l.pad, l.layer), kit + "/" + l.file);
    expectPlaysAsBefore(rig, before);
    EXPECT_TRUE(rig.responder.messages().empty());
}

// A Battery patch names its samples in the folder "<patch> samples" beside
// it. Those that are not there keep their layers named as the patch wrote
// them, in that folder: the import tells them as missing, kit files saved
// meanwhile, beside them or in the library, name them, and once they are
// there (as the patch's system meant the name) the saved kits play them.
TEST_F(MissingSamples, ABatteryPatchKeepsTheSamplesItDoesNotFindAndTellsThem) {
    const std::string samples = dir.file("Box samples");
    fs::create_directories(samples);
    const auto sine = [](double hz) {
        return [hz](int, int i) { return SineAmplitude * std::sin(2.0 * Pi * hz * i / 44100.0); };
    };
    sampletest::writeWav(samples + "/kick.wav", SineFrames, 1, 44100, sine(220.0));
    std::ofstream(dir.file("Box.kit"), std::ios::binary)
        << "<BatteryPatch name=\"Box\">\n"
           "<SampleSlot index=\"0\" label=\"Kick\"><Sample file=\"kick.wav\"/></SampleSlot>\n"
           "<SampleSlot index=\"1\" label=\"Snare\"><Sample file=\"Snares\\snare.wav\"/></SampleSlot>\n"
           "<SampleSlot index=\"2\" label=\"Tom\"><Sample file=\"tom.wav\"/></SampleSlot>\n"
           "</BatteryPatch>\n";
    const struct {
        int pad;
        std::string named;  // as the patch wrote it, in its folder
        std::string comes;  // where the file comes back
        double hz;
    } gone[] = {{1, samples + "/Snares\\snare.wav", samples + "/Snares/snare.wav", 440.0},
                {2, samples + "/tom.wav", samples + "/tom.wav", 330.0}};
    const std::string kitFile = dir.file("Saved/Box.QD_V_Kit");
    std::string libraryKit, libraryCopy;
    {
        HeadlessRig rig;
        Vandrel_c& e = *rig.engine;
        ASSERT_EQ(e.importKit(Path_c(dir.file("Box.kit"))), 1);
        EXPECT_EQ(layerPath(e, 0, 0), samples + "/kick.wav");
        for (const auto& g : gone) {
            EXPECT_EQ(layerPath(e, g.pad, 0), g.named);
            EXPECT_EQ(e.getSampleMemory().getTrouble(g.pad, 0), W::NotFound) << g.named;
        }
        // Told in the load's one message, which waits for a window.
        const std::vector<MessageBox_t> told = headed(Responder_c::takeKeptMessages(), MissingHeading);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(names(told[0].text, gone[0].named + " (pad 2 layer 1)")) << told[0].text;
        EXPECT_TRUE(names(told[0].text, gone[1].named + " (pad 3 layer 1)")) << told[0].text;
        EXPECT_FALSE(names(told[0].text, "kick.wav")) << told[0].text;
        ASSERT_TRUE(e.exportKit(Path_c(kitFile), true, true));
        libraryKit = std::string(e.getKitFolder()) + "/Box.QD_V_Kit";
        ASSERT_TRUE(e.exportKit(Path_c(libraryKit), true, false));
        libraryCopy = std::string(e.getPadFolder()) + "/0/kick.wav";
        EXPECT_TRUE(fs::exists(libraryCopy));
        for (const auto& g : gone)
            EXPECT_EQ(layerPath(e, g.pad, 0), g.named);
        Responder_c::takeKeptMessages();
    }
    for (const auto& g : gone) {
        fs::create_directories(fs::path(g.comes).parent_path());
        sampletest::writeWav(g.comes, SineFrames, 1, 44100, sine(g.hz));
    }
    for (const std::string& file : {kitFile, libraryKit}) {
        SCOPED_TRACE(file);
        EngineRig rig;
        ASSERT_EQ(rig.engine->importKit(Path_c(file)), 1);
        playableAlike(*rig.engine);
        EXPECT_NEAR(play(rig, 0, 100).hz, 220.0, 2.2);
        for (const auto& g : gone) {
            const Played p = play(rig, g.pad, 100);
            EXPECT_GT(p.levelDb, -30.0) << g.named;
            EXPECT_NEAR(p.hz, g.hz, 0.01 * g.hz) << g.named;
        }
    }
    fs::remove(libraryKit);
    fs::remove(libraryCopy);
}

// With a sample missing and the window open, the user locates a file that
// cannot be read (a text file, a WAV of three channels): the panel opens
// again, and cancelled, the layer still names its own sample, the question
// whether to go on asking comes as for any sample not located, the next
// save names the sample, and with its folder back it plays. The question
// names the track's window.
TEST_F(MissingSamples, AFailedLocateKeepsTheSamplesNameAndItPlaysOnceItsFolderIsBack) {
    std::vector<Played> before;
    std::string state;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        before = playEach(rig);
        state = chunkOf(*rig.engine, false);
    }
    goAway();
    fs::create_directories(dir.file("Picks"));
    dir.write("Picks/notes.wav", "These are the notes of the session.\n");
    const std::string text = dir.file("Picks/notes.wav");
    const std::string threeChannels = dir.file("Picks/three.wav");
    sampletest::writeWav(threeChannels, SineFrames, 3, 44100, [](int, int i) { return 0.25 * std::sin(0.05 * i); });
    std::string saved;
    {
        EngineRig rig;
        LateResponder late;
        ScopedResponder_c useLate(late);
        late.setWindowTitle(rig.engine.get(), WindowTitle);
        ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
        ASSERT_EQ(late.asked.size(), 1u);
        EXPECT_EQ(late.asked[0].text, kit + "/" + Files[0] +
                                          " not found! Do you want to manually locate this sample?\n\nThis sample "
                                          "is used by the QDV in the window \"" + WindowTitle + "\".");
        late.press(0);
        for (const std::string& pick : {text, threeChannels}) {
            SCOPED_TRACE(pick);
            ASSERT_EQ(late.panels.size(), 1u) << "the panel opens again";
            late.choose(pick);
            EXPECT_EQ(layerPath(*rig.engine, 0, 0), kit + "/" + Files[0]);
        }
        ASSERT_EQ(late.panels.size(), 1u);
        late.choose("");
        ASSERT_EQ(late.asked.size(), 2u);
        EXPECT_EQ(late.asked[1].heading, "Sample Missing");
        late.press(1);
        EXPECT_TRUE(late.questions.empty());
        EXPECT_EQ(layerPath(*rig.engine, 0, 0), kit + "/" + Files[0]);
        EXPECT_EQ(rig.engine->getSampleMemory().getTrouble(0, 0), W::NotFound);
        saved = chunkOf(*rig.engine, false);
    }
    EXPECT_TRUE(names(saved, kit + "/" + Files[0]));
    EXPECT_FALSE(names(saved, "three.wav"));
    EXPECT_FALSE(names(saved, "notes.wav"));
    comeBack();
    EngineRig rig;
    ASSERT_GT(rig.engine->setChunk(saved.data(), static_cast<VstInt32>(saved.size()), false), 0);
    expectPlaysAsBefore(rig, before);
}

// A folder the user located one sample in serves the rest of that load:
// its other missing samples are loaded from there, and told, with the
// window, as found elsewhere than named. A later load of the instance
// (also while that load still asks about a sample the folder does not
// hold) and another instance (a duplicated track) take no file of the same
// name from it: they keep their samples' names, and ask.
TEST_F(MissingSamples, AFolderLocatedForOneLoadLendsNoFileToALaterLoadOrAnotherInstance) {
    std::string state = kitState();
    goAway();
    // Another pack holds files of the same names: other sounds.
    const std::string pack = dir.file("Other Pack");
    fs::create_directories(pack);
    for (const char* file : {Files[0], Files[1]})
        sampletest::writeWav(pack + "/" + file, SineFrames, 1, 44100,
                             [](int, int i) { return SineAmplitude * std::sin(2.0 * Pi * 880.0 * i / 44100.0); });
    const auto keepNames = [this](Vandrel_c& e) {
        for (const Layer_t& l : Layers)
            EXPECT_EQ(layerPath(e, l.pad, l.layer), kit + "/" + l.file) << l.file;
    };
    EngineRig rig;
    LateResponder late;
    ScopedResponder_c useLate(late);
    late.setWindowTitle(rig.engine.get(), WindowTitle);
    ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    late.press(0);
    late.choose(pack + "/" + Files[0]);
    for (const Layer_t& l : {Layers[0], Layers[1]})
        EXPECT_EQ(layerPath(*rig.engine, l.pad, l.layer), pack + "/" + l.file);
    const std::vector<MessageBox_t> told = headed(late.messages(), FoundElsewhereHeading);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(names(told[0].text, std::string("this QDV in the window \"") + WindowTitle + "\"")) << told[0].text;
    EXPECT_TRUE(names(told[0].text, kit + "/" + Files[1] + " (pad 1 layer 2): found as " + pack + "/" + Files[1]))
        << told[0].text;
    EXPECT_FALSE(names(told[0].text, Files[0])) << "the sample the user located is not told";
    // The snare, not in that folder, is asked about next.
    ASSERT_EQ(late.questions.size(), 1u);
    EXPECT_EQ(late.asked.back().text.rfind(kit + "/" + Files[2] + " not found!", 0), 0u);

    // The instance's next load, with that question still up, and again
    // once it is gone.
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
        keepNames(*rig.engine);
        EXPECT_EQ(late.questions.size(), 1u) << "the sample is asked about";
        late.questions.clear();
    }
    // A duplicated track (its rig answers its questions: Yes, then the
    // panel cancelled).
    EngineRig other;
    ASSERT_GT(other.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    keepNames(*other.engine);
    EXPECT_FALSE(headed(other.responder.messages(), "File error").empty()) << "the sample is asked about";
}

// A kit moved below the library, or below a sample folder of the setup
// page, however deep, is found there: it plays, and the samples are told
// as found elsewhere than named.
TEST_F(MissingSamples, AKitMovedBelowTheLibraryOrASampleFolderIsFoundThere) {
    std::vector<Played> before;
    std::string state;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        before = playEach(rig);
        state = chunkOf(*rig.engine, false);
    }
    const std::string userFolder = dir.file("My Samples");
    fs::create_directories(userFolder);
    struct Case_t {
        const char* what;
        std::string moved;
        bool setupPage;
    };
    std::string library;
    {
        EngineRig rig;
        library = rig.engine->getMainDataFolder();
    }
    const Case_t cases[] = {{"the library", library + "/Stuff/My Kit", false},
                            {"a sample folder", userFolder + "/Drums/Acoustic/My Kit", true}};
    for (const Case_t& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(fs::path(c.moved).parent_path());
        fs::rename(kit, c.moved);
        HeadlessRig rig;
        if (c.setupPage)
            rig.engine->addUserSampleFolder(Path_c(userFolder));
        ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
        for (const Layer_t& l : Layers)
            EXPECT_EQ(layerPath(*rig.engine, l.pad, l.layer), c.moved + "/" + l.file);
        const std::vector<MessageBox_t> kept = Responder_c::takeKeptMessages();
        EXPECT_TRUE(headed(kept, MissingHeading).empty());
        ASSERT_EQ(headed(kept, FoundElsewhereHeading).size(), 1u);
        EXPECT_TRUE(names(headed(kept, FoundElsewhereHeading)[0].text,
                          kit + "/" + Files[2] + " (pad 2 layer 1): found as " + c.moved + "/" + Files[2]));
        expectPlaysAsBefore(rig, before);
        fs::rename(c.moved, kit);
    }
}

// The samples a load cannot read are told in one message, each file once
// with where it is used and why: a loop's slices are one line.
TEST_F(MissingSamples, TheFilesOneLoadCannotReadAreToldInOneMessageWithWhy) {
    std::string state;
    {
        EngineRig rig;
        buildKit(*rig.engine, kit);
        const std::string loop = sampletest::writeHits(kit + "/break.wav", 2 * 44100, {1000, 23050, 45100, 67150});
        rig.engine->getSlicer(0).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, loop.c_str());
        ASSERT_TRUE(rig.engine->getSlicer(0).isLoopLoaded());
        state = chunkOf(*rig.engine, false);
    }
    struct Case_t {
        std::string file;
        std::string place;
        std::string why;
    };
    std::vector<Case_t> cases = {
        {kit + "/" + Files[0], "pad 1 layer 1", "not a WAV file"},
        {kit + "/" + Files[1], "pad 1 layer 2", "WAV channel count not supported (mono and stereo are)"},
        {kit + "/break.wav", "loop 1", "WAV chunk header cut short"},
    };
    dir.write("My Kit/" + std::string(Files[0]), "These are the notes of the session.\n");
    sampletest::writeWav(kit + "/" + Files[1], 1000, 3, 44100, [](int, int) { return 0.1; });
    dir.write("My Kit/break.wav", "RIFF....WAVEjunk");
    // A file the user may not read says so (root reads every file).
    if (::geteuid() != 0) {
        fs::permissions(kit + "/" + Files[2], fs::perms::none);
        cases.push_back({kit + "/" + Files[2], "pad 2 layer 1", "cannot be opened: Permission denied."});
    }
    EngineRig rig;
    ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    fs::permissions(kit + "/" + Files[2], fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<MessageBox_t> told = headed(rig.responder.messages(), UnreadableHeading);
    ASSERT_EQ(told.size(), 1u);
    for (const Case_t& c : cases)
        EXPECT_TRUE(names(told[0].text, "\n" + c.file + " (" + c.place + "): " + c.why + "\n")) << told[0].text;
    EXPECT_FALSE(names(told[0].text, "Corrupted file")) << told[0].text;
}

// The box of the samples missing names the window of its track once that
// shows, and keeps on the screen the count, the folders searched and what
// QDV keeps, however many samples are missing and however many layers use
// one: a box of more than about 23 lines is cut by the window that shows it.
TEST_F(MissingSamples, TheMissingSamplesBoxNamesItsWindowAndKeepsItsCount) {
    constexpr int PadsMissing = 20, LayersMissing = 2;
    constexpr std::ptrdiff_t ScreenLines = 20;
    constexpr int SharedPad = 30;
    std::string state;
    {
        EngineRig rig;
        WaveRAM2_c& m = rig.engine->getSampleMemory();
        m.setFlagLoadEnabled(false);
        for (int pad = 0; pad < PadsMissing; ++pad)
            for (int layer = 0; layer < LayersMissing; ++layer)
                m.setParaPath(pad, W::layerPara(layer, W::Filename),
                              Path_c(away + "/hit " + std::to_string(pad * LayersMissing + layer) + ".wav"));
        for (int layer = 0; layer < W::Layers; ++layer)
            m.setParaPath(SharedPad, W::layerPara(layer, W::Filename), Path_c(away + "/hit 0.wav"));
        m.setFlagLoadEnabled(true);
        state = chunkOf(*rig.engine, false);
    }
    HeadlessRig rig;
    ASSERT_GT(rig.engine->setChunk(state.data(), static_cast<VstInt32>(state.size()), false), 0);
    rig.responder.setWindowTitle(rig.engine.get(), WindowTitle);
    Responder_c::windowShown(rig.engine.get());
    const std::vector<MessageBox_t> shown = headed(rig.responder.messages(), MissingHeading);
    Responder_c::windowHidden(rig.engine.get());
    ASSERT_EQ(shown.size(), 1u);
    const std::string& text = shown[0].text;
    EXPECT_EQ(text.rfind(std::string("These samples were not found: this QDV in the window \"") + WindowTitle + "\"",
                         0),
              0u)
        << text;
    constexpr int Total = PadsMissing * LayersMissing;
    const size_t listed = Vandrel_c::MaxFilesListed;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(listed + 3)) << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '\n') + 1, ScreenLines) << text;
    EXPECT_TRUE(names(text, away + "/hit 0.wav (pad 1 layer 1, pad 31 layer 1, pad 31 layer 2 and " +
                                std::to_string(W::Layers + 1 - 3) + " more)\n"))
        << text;
    EXPECT_TRUE(names(text, "and " + std::to_string(Total - static_cast<int>(listed)) + " more (" +
                                std::to_string(Total) + " files in all)\n"))
        << text;
    EXPECT_TRUE(names(text, "Looked for where named, and in these folders and below them: ")) << text;
    EXPECT_TRUE(names(text, "A save still names each")) << text;
}

} // namespace
