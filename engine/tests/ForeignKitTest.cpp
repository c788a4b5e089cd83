// Foreign kits: Battery patches and LM4 kit texts of our own, written from
// their formats' tables with invented names and sine samples of our own;
// the values each field gives, the layers and their sound, and files that
// are refused before anything changes.
#include "Source/Synth/SynGlo_c.h"
#include "engine/ForeignKitText.h"
#include "engine/InterBattery_c.h"
#include "engine/LM4Interpret_c.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;
using W = WaveRAM2_c;
namespace Id = VandrelId;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int SineFrames = 22050;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A sine of our own at `hz`, half scale, half a second.
std::string writeSine(const std::string& path, double hz) {
    sampletest::writeWav(path, SineFrames, 1, 44100,
                         [hz](int, int i) { return 0.5 * std::sin(2.0 * Pi * hz * i / 44100.0); });
    return path;
}

std::string stateOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// The blocks of the loops' slice instruments and their send units.
std::string sliceState(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getBlockChunk(&data, Vandrel_c::FirstSlice, Vandrel_c::Instruments - 1, 3,
                                     Vandrel_c::SendUnits - 1, false, false, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

std::string layerFile(Vandrel_c& e, int pad, int layer) {
    Tool::Disk::Path_c p;
    e.getSampleMemory().getParaPath(pad, W::layerPara(layer, W::Filename), &p);
    return p;
}

int layerValue(Vandrel_c& e, int pad, int layer, int field) {
    return e.getSampleMemory().getParaVal(pad, W::layerPara(layer, field));
}

bool layerLoaded(Vandrel_c& e, int pad, int layer) {
    WaveSample_c* s = e.getSampleMemory().getSample(pad, layer);
    return s != nullptr && s->frames > 0;
}

int strip(Vandrel_c& e, int pad, int row) { return e.getParaVal(Id::padStrip(pad, row)); }
int trigger(Vandrel_c& e, int pad) { return e.getSynGloIns().getParaVal(pad, SynGloIns_c::pTrigger); }

Parameter_c& para(Vandrel_c& e, int id) {
    Parameter_c* p = e.getParaPtr(id);
    EXPECT_NE(p, nullptr) << id;
    static Parameter_c none;
    return p != nullptr ? *p : none;
}

// A value of an entry of the edited instrument, read on `instrument`.
int editedValue(Vandrel_c& e, int instrument, int id) {
    e.setEditIns(instrument);
    return e.getParaVal(id);
}

std::string programName(Vandrel_c& e, int pad) {
    Kel::String_c name;
    e.getInsSet().getParaString(pad, VandrelGloIns_c::pPrgName, &name);
    return name;
}

// The pad plays on every channel, without humanising (its random pitch).
void plainPad(Vandrel_c& e, int pad) {
    e.getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, 16);
    e.postprocessParaChange(pad, &e.getSynGloIns(), SynGloIns_c::pInsChIdx);
    e.getInsSet().setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
    e.postprocessParaChange(pad, &e.getInsSet(), VandrelGloIns_c::pHumanOnOff);
}

// The frequency of the main output after a note, from its rising zero
// crossings in a steady stretch.
double playedFrequency(EngineRig& rig, int key, int velocity) {
    rig.noteOn(0, key, velocity);
    std::vector<float> out;
    for (int b = 0; b < 40; ++b) {
        rig.render();
        out.insert(out.end(), rig.channels[0].begin(), rig.channels[0].begin() + EngineRig::Block);
    }
    rig.noteOff(0, key);
    rig.render();
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1024; i < out.size(); ++i) {
        if (out[i - 1] < 0.0f && out[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * EngineRig::Rate / (last - first) : 0.0;
}

class ForeignKitFile : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    EngineRig rig;
    Vandrel_c& e = *rig.engine;

    int import(const std::string& name) { return e.importKit(Tool::Disk::Path_c(dir.file(name))); }
};

// ---------------------------------------------------------------------------
// Battery patches

// A patch "Tin Forest.kit" with its samples folder beside it.
class BatteryKit : public ForeignKitFile {
protected:
    std::string samples = dir.file("Tin Forest samples");
    void SetUp() override {
        fs::create_directories(samples);
        writeSine(samples + "/low.wav", 220.0);
        writeSine(samples + "/high.wav", 880.0);
        for (int k = 0; k < 8; ++k)
            writeSine(samples + "/step" + std::to_string(k) + ".wav", 300.0 + 50 * k);
    }
};

const char* const TinForest = R"(<?xml version="1.0" encoding="UTF-8"?>
<BatteryPatch name="Tin Forest" volume="0.5">
  <Sample file="high.wav" lowVelo="1" highVelo="9"/>
  <SampleSlot index="60" label="Gong Lid" volume="0.5" status="32" vattack="127" vhold="0" vdecay="127"
      lowKey="" highKey="40" pan="0.25" muteGroup="2">
    <Sample file="low.wav" lowVelo="1" highVelo="64" layerVolume="0.5"/>
    <Sample file="high.wav" lowVelo="65" highVelo="127" layerVolume="2"/>
  </SampleSlot>
  <SampleSlot index="3" label="Eight Steps" volume="2" pitch="0.5" status="0" vattack="127" lowKey="36" highKey="40">
    <Sample file="step0.wav" lowVelo="1" highVelo="10"/>
    <Sample file="step1.wav" lowVelo="11" highVelo="20"/>
    <Sample file="step2.wav" lowVelo="21" highVelo="30"/>
    <Sample file="step3.wav" lowVelo="31" highVelo="40"/>
    <Sample file="step4.wav" lowVelo="41" highVelo="50"/>
    <Sample file="step5.wav" lowVelo="51" highVelo="60"/>
    <Sample file="step6.wav" lowVelo="61" highVelo="70"/>
    <Sample file="step7.wav" lowVelo="71" highVelo="80"/>
  </SampleSlot>
  <SampleSlot index="5" label="Quiet One" volume="0" pitch="-1" status="176" vattack="0" vsustain="127" vrelease="127"
      lowKey="50">
    <Sample file="nowhere.wav" lowVelo="20" highVelo="90" layerVolume="0.5"/>
    <Sample file="low.wav" lowVelo="91" highVelo="127" layerVolume="0"/>
  </SampleSlot>
  <SampleSlot index="7" label="Plain" status="0" highKey="44" output="3" pitch="2"/>
</BatteryPatch>
)";

TEST_F(BatteryKit, EveryAttributeGivesItsValue) {
    e.setEditIns(9);
    writeText(dir.file("Tin Forest.kit"), TinForest);
    ASSERT_EQ(import("Tin Forest.kit"), 1);

    // The patch: kit volume 0.5 is -6 dB; at its end the edited pad is the
    // one of its start again (pad 0, where clearing the kit left it).
    EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pKitVolume), -30);
    EXPECT_EQ(e.getEditIns(), 0);

    // Index 60 is held to pad 47.
    struct Strip {
        int pad;
        const char* name;
        int level, tune, trigger;
    };
    const int levelMin = para(e, Id::padStrip(5, Id::PadLevelRow)).getLowValue();
    const int tuneMin = para(e, Id::padStrip(5, Id::PadTuneRow)).getLowValue();
    const int levelDefault = para(e, Id::padStrip(7, Id::PadLevelRow)).getDefValue();
    for (const Strip& s : {Strip{47, "Gong Lid", -30, 0, 40}, Strip{3, "Eight Steps", 30, -120, 36},
                           Strip{5, "Quiet One", levelMin, tuneMin, 50}, Strip{7, "Plain", levelDefault, 120, 44}}) {
        EXPECT_EQ(programName(e, s.pad), s.name);
        EXPECT_EQ(strip(e, s.pad, Id::PadLevelRow), s.level) << s.name;
        EXPECT_EQ(strip(e, s.pad, Id::PadTuneRow), s.tune) << s.name;
        EXPECT_EQ(trigger(e, s.pad), s.trigger) << s.name;
    }
    EXPECT_EQ(strip(e, 7, Id::PadOutRow), 3);
    EXPECT_EQ(strip(e, 47, Id::PadGroupRow), 2);
    EXPECT_NEAR(e.getParameterKx(Id::padStrip(47, Id::PadPanRow)), 0.25f, 0.01f);

    // Envelopes: 127 is the full scale before the parameter's clamp, 0 is 0;
    // without bit 0x20 nothing is taken; sustain and release need 0x80.
    const int attackMax = para(e, Id::EnvAmpAttack).getHighValue();
    const int decayMax = para(e, Id::EnvAmpDecay).getHighValue();
    EXPECT_EQ(editedValue(e, 47, Id::EnvAmpAttack), std::min(4900, attackMax));
    EXPECT_EQ(editedValue(e, 47, Id::EnvAmpHold), 0);
    EXPECT_EQ(editedValue(e, 47, Id::EnvAmpDecay), std::min(19500, decayMax));
    EXPECT_EQ(editedValue(e, 3, Id::EnvAmpAttack), para(e, Id::EnvAmpAttack).getDefValue());
    EXPECT_EQ(editedValue(e, 5, Id::EnvAmpAttack), 0);
    EXPECT_EQ(editedValue(e, 5, Id::EnvAmpSustain), para(e, Id::EnvAmpSustain).getHighValue());
    EXPECT_EQ(editedValue(e, 5, Id::EnvAmpRelease), std::min(19500, para(e, Id::EnvAmpRelease).getHighValue()));
    EXPECT_EQ(editedValue(e, 47, Id::EnvAmpSustain), para(e, Id::EnvAmpSustain).getDefValue());

    // Layers: velocity ranges, volumes (0 or less: the minimum), reverse.
    EXPECT_EQ(layerValue(e, 47, 0, W::VeloHi), 64);
    EXPECT_EQ(layerValue(e, 47, 1, W::VeloLo), 65);
    EXPECT_EQ(layerValue(e, 47, 0, W::Volume), -30);
    EXPECT_EQ(layerValue(e, 47, 1, W::Volume), 30);
    EXPECT_EQ(layerFile(e, 47, 1), samples + "/high.wav");
    EXPECT_TRUE(layerLoaded(e, 47, 0));
    for (int n : {0, 1}) {
        EXPECT_EQ(layerValue(e, 5, n, W::Reverse), 1);
        EXPECT_EQ(layerValue(e, 47, n, W::Reverse), 0);
    }
    EXPECT_EQ(layerValue(e, 5, 1, W::Volume), e.getSampleMemory().getParaPtr(5, W::layerPara(1, W::Volume))->getLowValue());
    // A missing sample keeps its name, range and volume, without a sample.
    EXPECT_EQ(layerFile(e, 5, 0), samples + "/nowhere.wav");
    EXPECT_FALSE(layerLoaded(e, 5, 0));
    EXPECT_EQ(layerValue(e, 5, 0, W::VeloLo), 20);
    EXPECT_EQ(layerValue(e, 5, 0, W::VeloHi), 90);
    EXPECT_EQ(layerValue(e, 5, 0, W::Volume), -30);
    EXPECT_EQ(layerFile(e, 5, 1), samples + "/low.wav");

    // Eight samples fill layers 0..7; the seventh and eighth went through
    // the second page of layer rows, and the page is 0 again afterwards.
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(layerFile(e, 3, n), samples + "/step" + std::to_string(n) + ".wav") << n;
        EXPECT_EQ(layerValue(e, 3, n, W::VeloLo), 1 + 10 * n) << n;
        EXPECT_EQ(layerValue(e, 3, n, W::VeloHi), 10 + 10 * n) << n;
    }
    EXPECT_TRUE(layerFile(e, 3, 8).empty());
    EXPECT_EQ(e.getInsSet().getParaVal(3, VandrelGloIns_c::pVelZone), 0);
    // The sample before any slot went nowhere.
    EXPECT_TRUE(layerFile(e, 0, 0).empty());
    EXPECT_EQ(layerValue(e, 0, 0, W::VeloHi), 127);
}

TEST_F(BatteryKit, LineBreaksDoNotChangeThePatch) {
    std::string crlf, oneLine;
    for (const char* c = TinForest; *c != '\0'; ++c) {
        if (*c == '\n')
            crlf += '\r';
        crlf += *c;
        if (*c != '\n')
            oneLine += *c;
    }
    writeText(dir.file("Tin Forest.kit"), TinForest);
    ASSERT_EQ(import("Tin Forest.kit"), 1);
    const std::string lf = stateOf(e);
    for (const std::string& text : {crlf, oneLine}) {
        e.clearKit();
        writeText(dir.file("Tin Forest.kit"), text);
        ASSERT_EQ(import("Tin Forest.kit"), 1);
        EXPECT_EQ(stateOf(e), lf);
    }
}

TEST(BatteryText, TheNormalisedPatchKeepsEveryAttributeWithItsQuotes) {
    Kel::String_c text(R"(<a x="1"><b y="2" z="3"  /><c w="4" >t</c></a>)");
    InterBattery_c::normalizeXML(text);
    EXPECT_EQ(text, "<a x=\"1\">\n<b y=\"2\" z=\"3\"  />\n<c w=\"4\" >t\n</c>\n</a>");
    Kel::String_c broken("x< \r\n\td q=\"1\"\r\n/>");
    InterBattery_c::normalizeXML(broken);
    EXPECT_EQ(broken, "x\n<d q=\"1\"/>");
    EXPECT_EQ(InterBattery_c::getAttributeValue(Kel::String_c(R"(<b y="2" z="3"  />)"), "z"), "3");
    EXPECT_EQ(InterBattery_c::getAttributeValue(Kel::String_c(R"(<b y="2" z="3)"), "z"), "");
    EXPECT_EQ(InterBattery_c::getAttributeValue(Kel::String_c(R"(<b yz="2")"), "z"), "");
}

TEST_F(BatteryKit, VelocityPicksTheLayerThatSounds) {
    writeText(dir.file("Tin Forest.kit"), TinForest);
    ASSERT_EQ(import("Tin Forest.kit"), 1);
    plainPad(e, 47);
    EXPECT_NEAR(playedFrequency(rig, 40, 30), 220.0, 1.0);
    EXPECT_NEAR(playedFrequency(rig, 40, 110), 880.0, 1.0);
}

// ---------------------------------------------------------------------------
// LM4 kit texts

// One layer line: fields 1..14, each followed by a comma.
std::string lm4Line(int note, const std::string& name, const std::string& file, const std::string& levels = "1.0,1.0",
                    const std::string& velocities = "1,127", const std::string& start = "0",
                    const std::string& groupChoke = "0,0") {
    std::string line = "0,";
    for (const std::string& part : {start, std::string("0"), std::to_string(note), " " + name, file, velocities,
                                    std::string("0,0"), levels, groupChoke})
        line.append(part).append(",");
    return line + "\n";
}

class LM4Kit : public ForeignKitFile {
protected:
    std::string samples = dir.file("Rust Drums");
    std::string head() const { return "Rust Drums kit\nversion 4\n" + samples + ",\nlayers\n"; }
    void SetUp() override {
        fs::create_directories(samples);
        writeSine(samples + "/a.wav", 220.0);
        writeSine(samples + "/b.wav", 660.0);
    }
};

TEST_F(LM4Kit, PadsFollowNewNotesAndEachFieldGivesItsValue) {
    std::string text = head();
    text += lm4Line(36, "Dull Thud", "a.wav", "1.0,1.0", "1,60", "1500");  // pad 0
    text += lm4Line(38, "Flat Clap", "b.wav", "1.0,0", "0,0");             // pad 1
    text += lm4Line(36, "Later Name", "b.wav", "0,1.0", "61,127");         // pad 0 layer 1
    text += lm4Line(42, "Hiss", "a.wav", "0,1.0", "1,127", "2000000001", "7,1");  // pad 2
    text += lm4Line(44, "Nothing", "a.wav", "0,0", "1,127", "99999999999999999999", "9,1");  // pad 3
    text += lm4Line(46, "Again", "a.wav", "0.5,0.5", "1,127", "0", "7,1");  // pad 4
    text += "0,0,0,48, Minus,a.wav,1,127,0,0,-1.0,1.0,0,0,\n";                // pad 5 given, line skipped
    text += "0,0,0,50, Short,a.wav,1,127,0,0,\n";                             // pad 6 given, line skipped
    text += "0,0,0,52, Tabbed\t,a.wav, 1 ,\t127,0,0,1.0,1.0,0,0,\n";          // pad 7
    writeText(dir.file("rust.txt"), text);
    ASSERT_EQ(import("rust.txt"), 1);

    EXPECT_EQ(e.getEditIns(), 0);
    struct Pad {
        int pad, note;
        const char* name;
        int layers, pan, volume0;
    };
    // Every line names its pad; the last name stays.
    for (const Pad& p : {Pad{0, 36, "Later Name", 2, 0, 0}, Pad{1, 38, "Flat Clap", 1, 100, -13},
                         Pad{2, 42, "Hiss", 1, -100, -13}, Pad{3, 44, "Nothing", 1, 0, 0},
                         Pad{4, 46, "Again", 1, 0, -13}, Pad{7, 52, "Tabbed\t", 1, 0, 0}}) {
        EXPECT_EQ(trigger(e, p.pad), p.note) << p.name;
        EXPECT_EQ(programName(e, p.pad), p.name);
        EXPECT_EQ(strip(e, p.pad, Id::PadPanRow), p.pan) << p.name;
        EXPECT_EQ(layerValue(e, p.pad, 0, W::Volume), p.volume0) << p.name;
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(layerFile(e, p.pad, n).empty(), n >= p.layers) << p.name << " layer " << n;
    }
    // Only a pad's first line sets its trigger and pan; later lines add layers.
    EXPECT_EQ(layerFile(e, 0, 1), samples + "/b.wav");
    EXPECT_EQ(layerValue(e, 0, 1, W::VeloLo), 61);
    EXPECT_EQ(layerValue(e, 0, 1, W::Volume), -13);
    EXPECT_TRUE(layerLoaded(e, 0, 1));
    EXPECT_EQ(layerValue(e, 0, 0, W::VeloHi), 60);
    // Velocities 0 and 0: the whole range (0 held to the parameter's 1).
    EXPECT_EQ(layerValue(e, 1, 0, W::VeloLo), 1);
    EXPECT_EQ(layerValue(e, 1, 0, W::VeloHi), 127);
    EXPECT_EQ(layerValue(e, 7, 0, W::VeloLo), 1);
    // Start frames: as read, and held (also past 32 bits) to the range;
    // the sample memory then fits each to its sample as it does any edit.
    e.setLayerValue(7, 0, W::StartFrame, 1500);
    EXPECT_EQ(layerValue(e, 0, 0, W::StartFrame), layerValue(e, 7, 0, W::StartFrame));
    e.setLayerValue(7, 0, W::StartFrame, W::MaxFrameValue);
    EXPECT_EQ(layerValue(e, 2, 0, W::StartFrame), layerValue(e, 7, 0, W::StartFrame));
    EXPECT_EQ(layerValue(e, 3, 0, W::StartFrame), layerValue(e, 7, 0, W::StartFrame));
    EXPECT_GT(layerValue(e, 2, 0, W::StartFrame), 1500);
    // Skipped lines still took their notes' pads, which stay empty.
    for (int pad : {5, 6}) {
        EXPECT_TRUE(layerFile(e, pad, 0).empty()) << pad;
        EXPECT_EQ(trigger(e, pad), 35 + pad) << pad;
    }
    // Choke groups: the first flagged group is "1", any other "2".
    const int chokeOne = 4, chokeTwo = 5;  // " - me prv nxt 1 2"
    EXPECT_EQ(e.getSynGloIns().getParaVal(2, SynGloIns_c::pChoke), chokeOne);
    EXPECT_EQ(e.getSynGloIns().getParaVal(3, SynGloIns_c::pChoke), chokeTwo);
    EXPECT_EQ(e.getSynGloIns().getParaVal(4, SynGloIns_c::pChoke), chokeOne);
    EXPECT_EQ(e.getSynGloIns().getParaVal(0, SynGloIns_c::pChoke), 0);
    // The first line switched "Automatik 1" off.
    EXPECT_EQ(e.getSynGlo().getParaVal(0, SynGlo_c::pAutomatik1), 0);
}

TEST(LM4Text, LevelsGivePanAndVolume) {
    struct Case {
        double a, b;
        int pan, volume;
    };
    for (const Case& c : {Case{1, 1, 0, 0}, Case{1, 0, 100, -13}, Case{0, 1, -100, -13}, Case{0, 0, 0, 0},
                          Case{128, 128, 0, 97}, Case{3, 1, 50, 14}}) {
        EXPECT_EQ(LM4Interpret_c::panOf(c.a, c.b), c.pan) << c.a << "/" << c.b;
        EXPECT_EQ(LM4Interpret_c::volumeOf(c.a, c.b), c.volume) << c.a << "/" << c.b;
    }
}

TEST_F(LM4Kit, TheFortyNinthNoteAndLongLinesAreSkipped) {
    std::string text = head();
    for (int k = 0; k < 48; ++k)
        text += lm4Line(20 + k, std::string(1, 'P').append(std::to_string(k)), "a.wav");
    text += lm4Line(100, "Forty Ninth", "b.wav");
    // 400 characters whose tail would be a good line of its own.
    const std::string tail = lm4Line(101, "Tail", "b.wav");
    text += std::string(400 - tail.size() + 1, 'x') + tail;
    // The first pad's layer over a long line does not count it twice.
    text += lm4Line(20, "Second Layer", "b.wav");
    writeText(dir.file("full.txt"), text);
    ASSERT_EQ(import("full.txt"), 1);
    EXPECT_EQ(e.getEditIns(), 0);
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
        EXPECT_EQ(trigger(e, pad), 20 + pad) << pad;
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
        EXPECT_NE(programName(e, pad), "Forty Ninth");
    EXPECT_EQ(layerFile(e, 0, 1), samples + "/b.wav");
    EXPECT_TRUE(layerFile(e, 0, 2).empty());
}

TEST_F(LM4Kit, CrLfReadsAsLf) {
    std::string text = head() + lm4Line(36, "Dull Thud", "a.wav", "0.5,1.0", "1,60", "1500", "7,1") +
                       lm4Line(38, "Flat Clap", "b.wav");
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    writeText(dir.file("lf.txt"), text);
    writeText(dir.file("crlf.txt"), crlf);
    ASSERT_EQ(import("lf.txt"), 1);
    const std::string lf = stateOf(e);
    e.clearKit();
    ASSERT_EQ(import("crlf.txt"), 1);
    EXPECT_EQ(stateOf(e), lf);
}

TEST_F(LM4Kit, VelocityPicksTheLayerThatSounds) {
    std::string text = head() + lm4Line(40, "Two Tones", "a.wav", "1.0,1.0", "1,64") +
                       lm4Line(40, "Two Tones", "b.wav", "1.0,1.0", "65,127");
    writeText(dir.file("tones.txt"), text);
    ASSERT_EQ(import("tones.txt"), 1);
    plainPad(e, 0);
    EXPECT_NEAR(playedFrequency(rig, 40, 30), 220.0, 1.0);
    EXPECT_NEAR(playedFrequency(rig, 40, 110), 660.0, 1.0);
}

// ---------------------------------------------------------------------------
// Sample names written on other systems

// A foreign kit's sample name is looked for as written first, so a file of
// this disk whose name holds what other systems keep out of theirs is
// found; else as the kit's system meant it: backslashes separate folders,
// colons are dropped, "*", "|", '"' and "?" stand for "_".
struct ForeignName {
    const char* what;
    std::string written;  // the kit's text
    std::string onDisk;   // the file there, below the samples folder
};
const ForeignName ForeignNames[] = {
    {"a name of this disk", "what?.wav", "what?.wav"},
    {"a backslash of this disk", "back\\slash.wav", "back\\slash.wav"},
    {"a folder of another system", "Kicks\\kick.wav", "Kicks/kick.wav"},
    {"a name another system could not hold", "a|b*c.wav", "a_b_c.wav"},
    {"a drive letter", "C:\\Drums\\snare.wav", "C/Drums/snare.wav"},
};

TEST_F(BatteryKit, SampleNamesAreFoundAsWrittenElseAsTheirSystemMeantThem) {
    // The patch lies in a folder whose name holds a colon.
    const std::string folder = dir.file("Set 12:30");
    const std::string odd = folder + "/Odd samples";
    std::string patch = "<BatteryPatch name=\"Odd\">\n";
    int index = 0;
    for (const ForeignName& n : ForeignNames) {
        fs::create_directories(fs::path(odd + "/" + n.onDisk).parent_path());
        writeSine(odd + "/" + n.onDisk, 200.0 + 100 * index);
        patch += "<SampleSlot index=\"" + std::to_string(index++) + "\"><Sample file=\"" + n.written +
                 "\"/></SampleSlot>\n";
    }
    patch += "<SampleSlot index=\"9\"><Sample file=\"none?.wav\"/></SampleSlot>\n</BatteryPatch>\n";
    writeText(folder + "/Odd.kit", patch);
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(folder + "/Odd.kit")), 1);
    index = 0;
    for (const ForeignName& n : ForeignNames) {
        EXPECT_EQ(layerFile(e, index, 0), odd + "/" + n.onDisk) << n.what;
        EXPECT_TRUE(layerLoaded(e, index++, 0)) << n.what;
    }
    // One found neither way is named as written.
    EXPECT_EQ(layerFile(e, 9, 0), odd + "/none?.wav");
    EXPECT_FALSE(layerLoaded(e, 9, 0));
}

// A patch is XML: its writer writes '&', '"', '<' and '>' of a name as
// entities, and other characters as references; the pad's name and its
// sample's file are read as meant.
TEST_F(BatteryKit, NamesWrittenWithEntitiesAreReadAsTheirCharacters) {
    const struct {
        const char* written;
        const char* meant;
    } names[] = {{"say &quot;hi&quot;.wav", "say \"hi\".wav"},
                 {"Drums &amp; Bass &lt;1&gt;.wav", "Drums & Bass <1>.wav"},
                 {"caf&#233; &#x2014; it&apos;s.wav", "caf\xC3\xA9 \xE2\x80\x94 it's.wav"},
                 {"R&B &unknown; &#0;.wav", "R&B &unknown; &#0;.wav"}};
    const std::string folder = dir.file("Names samples");
    fs::create_directories(folder);
    std::string patch = "<BatteryPatch name=\"Names\">\n";
    int index = 0;
    for (const auto& n : names) {
        writeSine(folder + "/" + n.meant, 300.0 + 100 * index);
        patch += "<SampleSlot index=\"" + std::to_string(index++) + "\" label=\"" + n.written + "\"><Sample file=\"" +
                 n.written + "\"/></SampleSlot>\n";
    }
    writeText(dir.file("Names.kit"), patch + "</BatteryPatch>\n");
    ASSERT_EQ(import("Names.kit"), 1);
    index = 0;
    for (const auto& n : names) {
        EXPECT_EQ(layerFile(e, index, 0), folder + "/" + n.meant) << n.written;
        EXPECT_TRUE(layerLoaded(e, index, 0)) << n.written;
        EXPECT_EQ(programName(e, index++), n.meant) << n.written;
    }
}

TEST_F(LM4Kit, SampleNamesAreFoundAsWrittenElseAsTheirSystemMeantThem) {
    // The sample folder's name holds a colon, as this disk has it.
    const std::string folder = dir.file("Set 12:30");
    std::string text = "Odd kit\nversion 4\n" + folder + ",\nlayers\n";
    int note = 36;
    for (const ForeignName& n : ForeignNames) {
        fs::create_directories(fs::path(folder + "/" + n.onDisk).parent_path());
        writeSine(folder + "/" + n.onDisk, 200.0 + 10 * note);
        text += lm4Line(note++, n.what, n.written);
    }
    writeText(dir.file("odd.txt"), text);
    ASSERT_EQ(import("odd.txt"), 1);
    int pad = 0;
    for (const ForeignName& n : ForeignNames) {
        EXPECT_EQ(layerFile(e, pad, 0), folder + "/" + n.onDisk) << n.what;
        EXPECT_TRUE(layerLoaded(e, pad++, 0)) << n.what;
    }
    // A kit of another system whose files are not here names them as read,
    // for the missing-sample search to find by their names.
    e.getSampleMemory().setFlagAskForMissing(false);
    writeText(dir.file("elsewhere.txt"), "Far kit\nversion 4\nD:\\Kits\\Far,\nlayers\n" +
                                            lm4Line(36, "Far", "Snares\\far?.wav"));
    ASSERT_EQ(import("elsewhere.txt"), 1);
    EXPECT_EQ(layerFile(e, 0, 0), "D/Kits/Far/Snares/far_.wav");
}

// ---------------------------------------------------------------------------
// Refused files and what an import leaves alone

TEST_F(ForeignKitFile, ARefusedFileLeavesTheEngineAsItWas) {
    e.getInsSet().setParaVal(7, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick2);
    e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Mine");
    const std::string before = stateOf(e);

    const std::string fourLines = "a\nb\nc\n0,0,0,36, X,a.wav,1,127,0,0,1,1,0,0,\n";
    writeText(dir.file("four.txt"), fourLines);
    writeText(dir.file("noslot.kit"), "<BatteryPatch name=\"x\">\n<Sample file=\"a.wav\"/>\n</BatteryPatch>\n");
    // Larger than any kit text: a sparse file.
    const std::string large = dir.file("large.txt");
    writeText(large, "");
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(::ForeignKit::MaxTextBytes) + 1), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.kit").c_str(), 0644), 0);
    fs::create_directories(dir.file("folder.txt"));
    for (const char* name : {"four.txt", "noslot.kit", "large.txt", "pipe.kit", "folder.txt", "missing.kit"}) {
        rig.responder.clear();
        EXPECT_EQ(import(name), 0) << name;
        EXPECT_EQ(stateOf(e), before) << name;
        EXPECT_EQ(rig.responder.messages().size(), 1u) << name;
    }
    // One more line and it is a kit.
    writeText(dir.file("five.txt"), fourLines + lm4Line(38, "Y", "a.wav"));
    EXPECT_EQ(import("five.txt"), 1);
    EXPECT_EQ(trigger(e, 0), 38);
}

TEST_F(ForeignKitFile, AnImportLeavesTheLoopsAlone) {
    // A loop's first slice with its sample and a setting of its own.
    const int slice = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop;
    const std::string loopSample = writeSine(dir.file("loop.wav"), 330.0);
    e.getSampleMemory().setParaPath(slice, W::layerPara(0, W::Filename), Tool::Disk::Path_c(loopSample));
    e.getInsSet().setParaVal(slice, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick2);
    ASSERT_TRUE(layerLoaded(e, slice, 0));
    e.getEngineSet().setParaVal(0, VandrelGlo_c::pKitVolume, -50);
    const std::string before = sliceState(e);

    fs::create_directories(dir.file("k samples"));
    writeText(dir.file("k.kit"), "<BatteryPatch name=\"k\">\n<SampleSlot index=\"1\" label=\"One\"/>\n</BatteryPatch>\n");
    writeText(dir.file("k.txt"), "h\nh\n" + dir.path() + ",\nh\n" + lm4Line(36, "One", "loop.wav"));
    for (const char* name : {"k.kit", "k.txt"}) {
        ASSERT_EQ(import(name), 1) << name;
        EXPECT_EQ(sliceState(e), before) << name;
        EXPECT_EQ(layerFile(e, slice, 0), loopSample) << name;
        EXPECT_TRUE(layerLoaded(e, slice, 0)) << name;
        // What a kit load owns is reset: the kit's volume among it.
        EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pKitVolume), 0) << name;
        e.getEngineSet().setParaVal(0, VandrelGlo_c::pKitVolume, -50);
    }
}

TEST(ForeignKitText, NumbersSaturateAtTheFieldsRange) {
    struct Case {
        const char* text;
        int lo, hi, value;
    };
    for (const Case& c : {Case{"42", 0, 127, 42}, Case{"  -7x", -100, 100, -7}, Case{"99999999999999999999", 0, 127, 127},
                          Case{"-99999999999999999999", INT_MIN, INT_MAX, INT_MIN}, Case{"", 1, 127, 1},
                          Case{"abc", -5, 5, 0}, Case{"+12.9", 0, 127, 12}})
        EXPECT_EQ(::ForeignKit::readInt(c.text, c.lo, c.hi), c.value) << c.text;
    EXPECT_DOUBLE_EQ(::ForeignKit::readNumber("0.25xyz"), 0.25);
    EXPECT_DOUBLE_EQ(::ForeignKit::readNumber("-2"), -2.0);
    EXPECT_DOUBLE_EQ(::ForeignKit::readNumber("1e99999999999999999999999"), 1.0);
    EXPECT_DOUBLE_EQ(::ForeignKit::readNumber("99999999999999999999999"), 1e9);
    EXPECT_EQ(InterBattery_c::levelSteps(0.0), INT_MIN);
    EXPECT_EQ(InterBattery_c::levelSteps(1e9), 896);
    EXPECT_EQ(InterBattery_c::tuneSteps(-1.0), INT_MIN);
}

} // namespace
