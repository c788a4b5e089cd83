// Kit preparation: the bank chunk made from a kit folder restores every pad
// (trigger note, every channel, pan, model or sample layers with their
// velocity zones, and the full chain) into a fresh engine, and an engine
// given only the chunk through its VST 2 interface plays the kit; a sample
// that does not load is told with its reason.
#include "Source/Synth/SynGlo_c.h"
#include "dsp/GloVolPan_c.h"
#include "dsp/VandrelFxSend_c.h"
#include "engine/Vandrel_c.h"
#include "samples/tests/SampleFileBuilder.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"
#include "tools/host/PluginHost.h"
#include "dsp/Compressor_c.h"
#include "tools/host/WavFile.h"
#include "tools/kit/KitChunk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>

#include <sys/stat.h>

namespace {

constexpr double kRate = 44100.0;

AEffect* engineEntry(audioMasterCallback host) {
    auto* engine = new (std::nothrow) Vandrel_c(host);
    return engine != nullptr ? engine->getAeffect() : nullptr;
}

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class KitChunk : public ::testing::Test {
protected:
    KitChunk() {
        // A square burst that sounds from its first frame, in two loudness
        // layers.
        for (const auto& [name, level] : {std::pair<const char*, float>{"soft.wav", 0.25f}, {"loud.wav", 0.75f}}) {
            std::vector<std::vector<float>> burst(2, std::vector<float>(4410));
            for (size_t f = 0; f < burst[0].size(); ++f)
                burst[0][f] = burst[1][f] = (f / 20) % 2 == 0 ? level : -level;
            qdvhost::writeWav(dir.file(name), burst, kRate, qdvhost::WavFormat::Pcm16);
        }
    }

    qdvkit::Kit readKit(const std::string& json) {
        dir.write("kit.json", json);
        qdvkit::Kit kit;
        std::string error;
        EXPECT_TRUE(qdvkit::readKit(dir.path(), kit, &error)) << error;
        return kit;
    }

    std::vector<uint8_t> chunkOf(const qdvkit::Kit& kit, bool fullChain = false) {
        qdvkit::KitChunkOptions options;
        options.fullChain = fullChain;
        std::vector<uint8_t> chunk;
        std::string error;
        EXPECT_TRUE(qdvkit::makeKitChunk(kit, options, chunk, &error)) << error;
        return chunk;
    }

    // A fresh engine that took the chunk as a host hands it over.
    std::unique_ptr<Vandrel_c> restored(std::vector<uint8_t> chunk) {
        auto engine = std::make_unique<Vandrel_c>(quietHost);
        engine->setSampleRate(static_cast<float>(kRate));
        engine->setBlockSize(256);
        engine->open();
        EXPECT_GT(engine->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false), 0);
        return engine;
    }

    qdvtest::TempDir dir;
    const std::string sampledKit = R"({"instruments": [
        {"note": 36, "model": "Kick 2", "pan": -0.5},
        {"note": 20, "pan": 0.25, "layers": [{"file": "soft.wav"}, {"file": "loud.wav"}]}]})";
};

TEST(KitPads, InstrumentsTakeThePadOfTheirOwnNoteFirst) {
    qdvkit::Kit kit;
    for (const int note : {36, 20, 37, 90, 35, 82, 83}) {
        qdvkit::KitInstrument instrument;
        instrument.note = note;
        kit.instruments.push_back(instrument);
    }
    // Pads answer 35 + p from the start: 36 takes pad 1, 37 pad 2, 35 pad 0,
    // 82 pad 47; 20, 90 and 83 take the first pads left.
    EXPECT_EQ(qdvkit::padsOfKit(kit), (std::vector<int>{1, 3, 2, 4, 0, 47, 5}));
}

TEST_F(KitChunk, RestoresEveryPadIntoAFreshEngine) {
    const auto engine = restored(chunkOf(readKit(sampledKit)));
    SynGloIns_c& channel = engine->getSynGloIns();
    VandrelGloIns_c& pads = engine->getInsSet();
    // "Kick 2" on pad 1 (note 36); the sampled pad with note 20 on pad 0.
    EXPECT_EQ(channel.getParaVal(1, SynGloIns_c::pTrigger), 36);
    EXPECT_EQ(channel.getParaVal(0, SynGloIns_c::pTrigger), 20);
    for (const int pad : {0, 1})
        EXPECT_EQ(channel.getParaVal(pad, SynGloIns_c::pInsChIdx), 16) << pad;
    EXPECT_EQ(pads.getParaVal(1, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenKick2);
    EXPECT_EQ(pads.getParaVal(1, VandrelGloIns_c::pPanorama), -50);
    EXPECT_EQ(pads.getParaVal(0, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenSampler);
    EXPECT_EQ(pads.getParaVal(0, VandrelGloIns_c::pPanorama), 25);

    WaveRAM2_c& memory = engine->getSampleMemory();
    const struct {
        int layer;
        const char* file;
        int low, high;
    } layers[] = {{0, "soft.wav", 1, 63}, {1, "loud.wav", 64, 127}};
    for (const auto& l : layers) {
        const Tool::Disk::Path_c file = memory.getSampleFilename(0, l.layer);
        EXPECT_EQ(std::string(file.getLeaf()), l.file) << l.layer;
        ASSERT_NE(memory.getSample(0, l.layer), nullptr) << l.layer;
        EXPECT_EQ(memory.getSample(0, l.layer)->frames, 4410) << l.layer;
        EXPECT_EQ(memory.getParaVal(0, WaveRAM2_c::layerPara(l.layer, WaveRAM2_c::VeloLo)), l.low);
        EXPECT_EQ(memory.getParaVal(0, WaveRAM2_c::layerPara(l.layer, WaveRAM2_c::VeloHi)), l.high);
        EXPECT_EQ(memory.getParaVal(0, WaveRAM2_c::layerPara(l.layer, WaveRAM2_c::ZoneLo)), 20);
        EXPECT_EQ(memory.getParaVal(0, WaveRAM2_c::layerPara(l.layer, WaveRAM2_c::ZoneHi)), 20);
    }
    EXPECT_EQ(memory.InsSamples(0, false), 2);
    // The model pad holds no sample.
    EXPECT_FALSE(memory.InsHasSamples(1));
    // Each pad is named by what it plays, as a host's program list shows it.
    char name[kVstMaxProgNameLen];
    for (const auto& [pad, named] : {std::pair<int, const char*>{0, "soft"}, {1, "Kick 2"}}) {
        EXPECT_TRUE(engine->getProgramNameIndexed(0, pad, name)) << pad;
        EXPECT_STREQ(name, named) << pad;
    }
}

TEST_F(KitChunk, FullChainSwitchesFilterInsertSendsAndSendUnits) {
    const auto engine = restored(chunkOf(readKit(sampledKit), true));
    VandrelGloIns_c& pads = engine->getInsSet();
    for (const int pad : {0, 1}) {
        EXPECT_EQ(pads.getParaVal(pad, VandrelGloIns_c::pFilOn), 1) << pad;
        EXPECT_EQ(pads.getParaVal(pad, VandrelGloIns_c::effOn(0)), 1) << pad;
        // The insert compresses audibly: 4:1 above -20 dB.
        EXPECT_EQ(pads.getParaVal(pad, VandrelGloIns_c::effType(0)), VandrelGloIns_c::EffCompressor) << pad;
        VariatorInst_c* insert = engine->getChannel(pad).getEffect(0, VandrelGloIns_c::EffCompressor);
        EXPECT_FLOAT_EQ(insert->getParaPtr(pad, Compressor_c::ParaRatio)->getReal(), 4.0f) << pad;
        EXPECT_FLOAT_EQ(insert->getParaPtr(pad, Compressor_c::ParaThreshold)->getReal(), -20.0f) << pad;
        EXPECT_EQ(pads.getParaVal(pad, VandrelGloIns_c::pSFx0Route), 0) << pad;
        EXPECT_EQ(pads.getParaVal(pad, VandrelGloIns_c::pSFx1Route), 1) << pad;
        // The pad's channel at -30 dB, both sends at -36 dB.
        const int levels[] = {-150, -180, -180};
        for (const int stage : {0, 1, 2})
            EXPECT_EQ(engine->getChannel(pad).getOutputStage(stage).getParaVal(pad, GloVolPan_c::ParaLevel),
                      levels[stage])
                << pad;
    }
    // A pad outside the kit keeps its filter off.
    EXPECT_EQ(pads.getParaVal(5, VandrelGloIns_c::pFilOn), 0);
    VandrelFxSend_c& reverb = engine->getSendUnit(0);
    EXPECT_EQ(reverb.getParaVal(0, VandrelFxSend_c::ParaType0), VandrelFxSend_c::TypeReverb);
    EXPECT_EQ(reverb.getParaVal(0, VandrelFxSend_c::ParaOn0), 1);
    EXPECT_EQ(reverb.getParaVal(0, VandrelFxSend_c::ParaOn1), 0);
    EXPECT_EQ(reverb.getParaVal(0, VandrelFxSend_c::ParaOn2), 0);
    VandrelFxSend_c& delay = engine->getSendUnit(1);
    EXPECT_EQ(delay.getParaVal(1, VandrelFxSend_c::ParaType0), VandrelFxSend_c::TypePingPong);
    EXPECT_EQ(delay.getParaVal(1, VandrelFxSend_c::ParaOn0), 1);
    EXPECT_EQ(delay.getParaVal(1, VandrelFxSend_c::ParaType1), VandrelFxSend_c::TypeFlanger);
    EXPECT_EQ(delay.getParaVal(1, VandrelFxSend_c::ParaOn1), 1);
    EXPECT_EQ(delay.getParaVal(1, VandrelFxSend_c::ParaOn2), 0);
}

TEST_F(KitChunk, ASampleTheReadersRefuseIsNamedWithItsInstrumentLayerAndReason) {
    using namespace sampletest;
    dir.write("three.wav", wavFile({fmtChunk(1, 3, 44100, 16), wavChunk("data", Bytes().zeros(600))}));
    dir.write("empty.wav", wavFile({fmtChunk(1, 1, 44100, 16), wavChunk("data", "")}));
    // Each reason of the readers is tested with the readers; here, that it
    // reaches the message.
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"three.wav", "WAV channel count not supported (mono and stereo are)"},
        {"empty.wav", "holds no sample frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const qdvkit::Kit kit = readKit(std::string(R"({"instruments": [{"note": 36, "model": "Tom"},
            {"note": 40, "layers": [{"file": "soft.wav"}, {"file": ")") + c.file + "\"}]}]}");
        std::vector<uint8_t> chunk;
        std::string error;
        EXPECT_FALSE(qdvkit::makeKitChunk(kit, {}, chunk, &error));
        EXPECT_EQ(error, "kit.json: instrument 2 (note 40): layer 2: cannot load the sample file " +
                             dir.file(c.file) + ": " + c.why);
        EXPECT_TRUE(chunk.empty());
    }
}

// A sample a kit file names that does not load is named with its pad and
// layer (a line break of its name shown escaped) and why: missing wherever
// it is looked for, no regular file, or refused by the readers with their
// reason. A kit.json loop that is no sample says which reader refused it
// and why.
TEST_F(KitChunk, ASampleThatDoesNotLoadIsToldWithItsReason) {
    using namespace sampletest;
    const std::string name = "pad\n1.wav";
    const std::string kitFile = dir.file("kit.QD_V_Kit"), sample = dir.file(name);
    ASSERT_TRUE(qdvhost::writeWav(sample, {std::vector<float>(441, 0.5f)}, kRate, qdvhost::WavFormat::Pcm16));
    std::string library;
    {
        auto engine = std::make_unique<Vandrel_c>(quietHost, VandrelLayoutVST);
        engine->open();
        library = engine->getMainDataFolder().c_str();
        constexpr int pad = 1;
        engine->getSampleMemory().setParaPath(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename),
                                              Tool::Disk::Path_c(sample));
        ASSERT_TRUE(engine->getSampleMemory().InsHasSamples(pad));
        ASSERT_TRUE(engine->exportKit(Tool::Disk::Path_c(kitFile), false, true));
    }
    const std::string threeChannels = wavFile({fmtChunk(1, 3, 44100, 16), wavChunk("data", Bytes().zeros(600))});
    const std::string told = kitFile + ": pad 2 layer 1: cannot load the sample file " + dir.file("pad\\x0A1.wav") + ": ";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string error;
    } cases[] = {
        {"missing", [&] { std::filesystem::remove(sample); },
         told + "there is no such file, nor one of its name below " + dir.path() + " or " + library},
        {"a folder", [&] { std::filesystem::create_directory(sample); }, told + "it is a folder"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(sample.c_str(), 0644), 0); }, told + "it is not a regular file"},
        {"three channels", [&] { dir.write(name, threeChannels); },
         told + "WAV channel count not supported (mono and stereo are)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(sample);
        c.make();
        std::vector<uint8_t> chunk;
        std::string error;
        EXPECT_FALSE(qdvkit::makeKitFileChunk(kitFile, {}, chunk, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(chunk.empty());
    }

    dir.write("notes.txt", "a text, not a sample");
    dir.write("three.wav", threeChannels);
    for (const auto& [file, why] : {std::pair<const char*, const char*>{"notes.txt", "not a WAV or AIFF file"},
                                    {"three.wav", "WAV channel count not supported (mono and stereo are)"}}) {
        SCOPED_TRACE(file);
        const qdvkit::Kit kit = readKit(std::string(R"({"instruments": [{"note": 36, "model": "Tom"}],
            "loops": [{"loop": 2, "file": ")") + file + "\"}]}");
        std::vector<uint8_t> chunk;
        std::string error;
        EXPECT_FALSE(qdvkit::makeKitChunk(kit, {}, chunk, &error));
        EXPECT_EQ(error, "kit.json: loop 2: cannot load the sample file " + dir.file(file) + ": " + why);
    }
}

TEST_F(KitChunk, AnEngineGivenOnlyTheChunkPlaysTheKit) {
    qdvhost::HostSetup setup;
    setup.sampleRate = kRate;
    setup.blockSize = 256;
    setup.length = 22050;
    // The sampled pad on MIDI channel 3, loud; the model on channel 10.
    setup.midi = {{1000, {0x92, 20, 120}}, {1500, {0x82, 20, 0}}, {11025, {0x99, 36, 100}}, {11525, {0x89, 36, 0}}};
    qdvhost::PluginHost host(setup);
    std::string error;
    ASSERT_TRUE(host.attach(engineEntry, &error)) << error;
    host.open();
    host.applyAudioSettings();
    ASSERT_GT(host.setChunk(chunkOf(readKit(sampledKit)), false), 0);
    host.resume();
    const qdvhost::RenderResult r = host.render();
    ASSERT_GE(r.channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const auto& ch = r.channels[static_cast<size_t>(c)];
        EXPECT_EQ(qdvtest::firstSound(ch, 0, 22050), 1000) << c;
        // The loud layer (0.75), panned a little right of centre.
        EXPECT_GT(qdvtest::peakOf(ch, 1000, 2000), 0.2f) << c;
        EXPECT_EQ(qdvtest::firstSound(ch, 6000, 22050), 11025) << c;
    }
    for (size_t c = 2; c < r.channels.size(); ++c)
        EXPECT_EQ(qdvtest::firstSound(r.channels[c], 0, 22050), -1) << c;
    host.suspend();
}

} // namespace
