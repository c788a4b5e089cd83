// Loads held to the plain way: two engines given the same kits, loops,
// foreign kits and host state, one loading them the engine's way and one
// running every follow-up where it falls (the reference), hold the same state
// chunk after every load, the same samples in the same layers, the same
// edited instrument, and play the same notes sample for sample.
#include "dsp/DrumBlocks.h"
#include "dsp/Random_c.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EngineRig.h"
#include "engine/tests/StateDiff.h"
#include "samples/RexInfo_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace enginetest;
using W = WaveRAM2_c;

namespace {

constexpr uint64_t RandomStart = 977;
constexpr int LoadedLoops[] = {1, 4};

std::string stateOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// Every layer's frames and whether it holds, lends or borrows its data,
// and each loop's slices.
std::vector<int> layersOf(Vandrel_c& e) {
    std::vector<int> out;
    for (int i = 0; i < Vandrel_c::Instruments; ++i)
        for (int layer = 0; layer < W::Layers; ++layer) {
            const WaveSample_c* s = e.getSampleMemory().getSample(i, layer);
            out.push_back(s->frames);
            out.push_back(s->info.getType());
        }
    for (int l = 0; l < Vandrel_c::Loops; ++l)
        out.push_back(e.getSlicer(l).getSliceCount());
    return out;
}

// A decaying noise burst of our own.
std::string writeBurst(const std::string& path, int frames, int seed) {
    uint32_t state = 777u + static_cast<uint32_t>(seed);
    sampletest::writeWav(path, frames, 1, 44100, [&](int, int i) {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * std::exp(-i / 900.0);
    });
    return path;
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files every engine of the test loads, written by an engine of their
// own: a kit of sampler pads (two sharing one file), drum models, moved
// triggers, routes, insert effects and voice limits; the same kit as an old
// "ZE4" kit; a loop of 16 slices with settings of their own; an LM4 kit.
struct Files {
    qdvtest::TempDir dir;
    std::string kit = dir.file("full.QD_V_Kit");
    std::string oldKit = dir.file("full.ze4");
    std::string loop = dir.file("cut.QD_V_Loop");
    std::string lm4 = dir.file("rust.txt");

    Files() {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        W& memory = e.getSampleMemory();
        VandrelGloIns_c& set = e.getInsSet();
        const std::string shared = writeBurst(dir.file("shared.wav"), 3000, 1);
        for (int pad : {0, 2, 9})
            memory.setParaPath(pad, W::layerPara(0, W::CmdLoadFilename), Tool::Disk::Path_c(shared));
        memory.setParaPath(2, W::layerPara(1, W::CmdLoadFilename),
                           Tool::Disk::Path_c(writeBurst(dir.file("second.wav"), 2000, 2)));
        for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
            set.setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
            e.postprocessParaChange(pad, &set, VandrelGloIns_c::pHumanOnOff);
        }
        const int models[][2] = {
            {3, VandrelGloIns_c::GenSnare2}, {5, VandrelGloIns_c::GenKick2}, {47, VandrelGloIns_c::GenSnare2}};
        for (const auto& m : models) {
            set.setParaVal(m[0], VandrelGloIns_c::pGen0Type, m[1]);
            e.postprocessParaChange(m[0], &set, VandrelGloIns_c::pGen0Type);
        }
        e.setEntryValue(VandrelId::padStrip(9, VandrelId::PadTriggerRow), 60);
        e.setEntryValue(VandrelId::padStrip(3, VandrelId::PadOutRow), 2);
        set.setParaVal(5, VandrelGloIns_c::effOn(0), 1);
        e.postprocessParaChange(5, &set, VandrelGloIns_c::effOn(0));
        set.setParaVal(2, VandrelGloIns_c::pVoices, 2);
        e.postprocessParaChange(2, &set, VandrelGloIns_c::pVoices);
        e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Full");
        if (!e.exportKit(Tool::Disk::Path_c(kit), false, true))
            ADD_FAILURE() << "kit not written";
        // The old kit: the chain straight after its length.
        const std::string chain = fileBytes(kit).substr(12);
        std::string old(4, '\0');
        const auto length = static_cast<int32_t>(chain.size());
        std::memcpy(old.data(), &length, 4);
        writeBytes(oldKit, old + chain);

        WaveSlicer_c& slicer = e.getSlicer(2);
        if (!slicer.setLoop(Tool::Disk::Path_c(writeBurst(dir.file("loop.wav"), 16000, 3))))
            ADD_FAILURE() << "loop sample not taken";
        const int first = Vandrel_c::FirstSlice + 2 * Vandrel_c::SlicesPerLoop;
        Tool::Rex::Info_c info(first);
        for (int k = 1; k <= 16; ++k)
            info.sliceEnds.push_back(1000 * k);
        slicer.setRexData(info);
        slicer.sliceLoop();
        for (int i = first; i < first + 16; ++i)
            set.setParaVal(i, VandrelGloIns_c::pVoices, 3);
        if (!e.exportLoop(2, Tool::Disk::Path_c(loop), false, false))
            ADD_FAILURE() << "loop not written";

        const std::string samples = dir.file("Rust Drums");
        std::filesystem::create_directories(samples);
        writeBurst(samples + "/a.wav", 2500, 4);
        std::string text = "Rust Drums kit\nversion 4\n" + samples + ",\nlayers\n";
        for (const auto& [note, file] : {std::pair{36, "a.wav"}, std::pair{38, "a.wav"}, std::pair{45, "a.wav"}})
            text += "0,0,0," + std::to_string(note) + ", Hit," + file + ",1,127,0,0,1.0,0.5,0,0,\n";
        writeBytes(lm4, text);
    }
};

// The reference engine and the engine under test, given the same steps.
struct Pair {
    EngineRig fast;
    EngineRig plain;
    Pair() { plain.engine->setPlainFollowUps(true); }

    template <class Step>
    void both(Step&& step) {
        step(*fast.engine);
        step(*plain.engine);
    }

    // Equal state chunks, layers and edited instruments.
    void expectSame(const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(statediff::differingBlocks(stateOf(*fast.engine), stateOf(*plain.engine)),
                  std::vector<std::string>{});
        EXPECT_EQ(layersOf(*fast.engine), layersOf(*plain.engine));
        EXPECT_EQ(fast.engine->getEditIns(), plain.engine->getEditIns());
    }

    // Every host channel while the pads' triggers and a loaded loop's keys
    // play, a block a note, the random draws starting alike.
    static std::vector<float> play(EngineRig& rig) {
        Vandrel_c& e = *rig.engine;
        Random_c::rewind(RandomStart);
        drum::seedNoteRandom(static_cast<uint32_t>(RandomStart));
        std::vector<float> out;
        auto note = [&](int channel, int key) {
            rig.noteOn(channel, key, 100);
            rig.render();
            for (const auto& c : rig.channels)
                out.insert(out.end(), c.begin(), c.begin() + EngineRig::Block);
            rig.noteOff(channel, key);
        };
        const int kitChannel = e.getEngineSet().getParaVal(0, VandrelGlo_c::pMidiChannelKit) % 16;
        for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
            note(kitChannel, e.getSynGloIns().getParaVal(pad, SynGloIns_c::pTrigger));
        for (int l : LoadedLoops)
            for (int key = 36; key < 36 + 16; key += 3)
                note(e.getEngineSet().getParaVal(0, VandrelGlo_c::midiChannelLoop(l)) % 16, key);
        return out;
    }
    void expectSameSound(const char* after) {
        SCOPED_TRACE(after);
        const std::vector<float> a = play(fast), b = play(plain);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
        double energy = 0;
        for (float x : a)
            energy += double{x} * x;
        EXPECT_GT(energy, 1.0);  // the notes were heard
    }
};

TEST(PlainLoads, KitsLoopsForeignKitsAndStatesLeaveWhatThePlainWayLeaves) {
    const Files files;
    Pair pair;
    pair.expectSame("start-up");

    // Loops with their sample, and engine-wide settings: volumes set
    // through the directory, one set where no follow-up ran, and the
    // automatic velocity zones on.
    pair.both([&](Vandrel_c& e) {
        for (int l : LoadedLoops)
            ASSERT_TRUE(e.importLoop(l, Tool::Disk::Path_c(files.loop)));
        e.setEntryValue(VandrelId::KitVolume, -20);
        e.getEngineSet().setParaVal(0, VandrelGlo_c::loopVolume(4), -40);
        e.getEngineSet().setParaVal(0, VandrelGlo_c::pAutoVelSetting, VandrelGlo_c::AutoVelUpLog);
    });
    pair.expectSame("loops and settings");

    const struct {
        const char* name;
        const std::string& file;
    } kits[] = {{"kit", files.kit}, {"old kit", files.oldKit}, {"LM4 kit", files.lm4}, {"kit again", files.kit}};
    std::string saved;  // the state a host keeps after the old kit
    for (const auto& k : kits) {
        pair.both([&](Vandrel_c& e) { ASSERT_EQ(e.importKit(Tool::Disk::Path_c(k.file)), 1); });
        pair.expectSame(k.name);
        if (&k.file == &files.oldKit)
            saved = stateOf(*pair.fast.engine);
    }
    pair.expectSameSound("kit");

    // The pads cleared by the editor's command, a loop's volume having
    // moved where no follow-up ran: the clear brings it to the loop.
    pair.both([&](Vandrel_c& e) {
        e.getEngineSet().setParaVal(0, VandrelGlo_c::loopVolume(4), -75);
        e.clearKit();
    });
    pair.expectSame("pads cleared");
    pair.expectSameSound("pads cleared");
    pair.both([&](Vandrel_c& e) { ASSERT_EQ(e.importKit(Tool::Disk::Path_c(files.kit)), 1); });

    // The host restores the state it kept.
    pair.both([&](Vandrel_c& e) {
        std::string copy = saved;
        e.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false);
    });
    pair.expectSame("host state");
    pair.expectSameSound("host state");
}

} // namespace
