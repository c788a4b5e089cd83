// Old kits and pad order: "ZE4" kits made by our engine (a length, then
// the bank chain of 18 pads) whose pads hold layers on other keys than
// their own, spread over the 48 pads of the current layout; kits put in
// the order of the user's pad map; two pads exchanged.
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

using namespace enginetest;
using W = WaveRAM2_c;
using G = VandrelGloIns_c;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int OldPads = 18;

std::string stateOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

std::string layerFile(Vandrel_c& e, int pad, int layer) {
    Tool::Disk::Path_c p;
    e.getSampleMemory().getParaPath(pad, W::layerPara(layer, W::Filename), &p);
    return p;
}

// Text and a number, joined without a temporary on the left (g++ 12 warns
// wrongly about "literal" + std::string).
std::string join(const char* text, int n, const char* rest = "") {
    std::string s(text);
    s += std::to_string(n);
    s += rest;
    return s;
}

int trigger(Vandrel_c& e, int pad) { return e.getSynGloIns().getParaVal(pad, SynGloIns_c::pTrigger); }

std::string programName(Vandrel_c& e, int pad) {
    Kel::String_c name;
    e.getInsSet().getParaString(pad, G::pPrgName, &name);
    return name;
}

// One pad of an old kit: its trigger, the keys of its layers in order, its
// compressor switch.
struct OldPad {
    int trigger;
    std::vector<int> keys;
    bool compressor = false;
};

class OldKit : public ::testing::Test {
protected:
    qdvtest::TempDir dir;

    // Pads 0..17 as given (pads not given: one layer on their own note
    // 36 + p), written by an engine as an old kit "Old Rack.ze4";
    // layer n of pad p plays the file "p<p>_<n>.wav".
    // The engine that writes it may be the one that reads it: a kit
    // import replaces all of it.
    std::string writeOldKit(Vandrel_c& s, std::map<int, OldPad> pads) {
        const std::string path = dir.file("Old Rack.ze4");
        for (int p = 0; p < OldPads; ++p) {
            if (pads.find(p) == pads.end())
                pads[p] = OldPad{36 + p, {36 + p}};
            const OldPad& pad = pads[p];
            s.getSynGloIns().setParaVal(p, SynGloIns_c::pTrigger, pad.trigger);
            s.getInsSet().setParaString(p, G::pPrgName, join("Old ", p));
            s.getInsSet().setParaVal(p, G::pCompressorOnOff, pad.compressor ? 1 : 0);
            for (size_t n = 0; n < pad.keys.size(); ++n) {
                const std::string file = this->file(p, static_cast<int>(n));
                sampletest::writeWav(file, 256, 1, 44100, [](int, int i) { return 0.25 * std::sin(i * 0.1); });
                const int layer = static_cast<int>(n);
                s.getSampleMemory().setParaPath(p, W::layerPara(layer, W::CmdLoadFilename), Tool::Disk::Path_c(file));
                s.getSampleMemory().setParaVal(p, W::layerPara(layer, W::ZoneLo), pad.keys[n]);
                s.getSampleMemory().setParaVal(p, W::layerPara(layer, W::ZoneHi), pad.keys[n]);
            }
        }
        writeOldKitFile(s, path, path);
        return path;
    }
    // The engine's pads 0..17 as an old kit at `path`, carrying the place
    // it was written to, `writtenAs`.
    static void writeOldKitFile(Vandrel_c& s, const std::string& writtenAs, const std::string& path) {
        s.setParaPath(VandrelId::KitPath, Tool::Disk::Path_c(writtenAs));
        void* chain = nullptr;
        const int size = s.getBlockChunk(&chain, 0, OldPads - 1, 0, 2, false, false, false);
        EXPECT_GT(size, 0);
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &size, 4);
        bytes.append(static_cast<const char*>(chain), static_cast<size_t>(size));
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string file(int pad, int layer) const {
        return dir.file(join("p", pad, "_") + join("", layer, ".wav"));
    }
};

TEST_F(OldKit, PadsOnTheirOwnNotesStayAndTheNewPadsGetFreeNotes) {
    struct Case {
        const char* name;
        std::map<int, OldPad> pads;
        std::vector<std::pair<int, int>> triggers;  // pad, note
    };
    const Case cases[] = {
        {"own notes", {}, {{0, 36}, {17, 53}, {18, 54}, {30, 66}, {47, 83}}},
        // Note 60 is pad 5's: pad 24 and those after it take the next free ones.
        {"note 60 used", {{5, OldPad{60, {60}}}}, {{5, 60}, {23, 59}, {24, 61}, {25, 62}, {47, 84}}},
    };
    // One engine for both: each import replaces the whole kit.
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (const Case& c : cases) {
        const std::string path = writeOldKit(e, c.pads);
        rig.responder.clear();  // the start-up's messages
        ASSERT_EQ(e.importKit(Tool::Disk::Path_c(path)), 1) << c.name;
        for (int p = 0; p < OldPads; ++p) {
            EXPECT_EQ(layerFile(e, p, 0), file(p, 0)) << c.name << " pad " << p;
            EXPECT_TRUE(layerFile(e, p, 1).empty()) << c.name << " pad " << p;
        }
        for (int p = OldPads; p < Vandrel_c::Pads; ++p)
            EXPECT_TRUE(layerFile(e, p, 0).empty()) << c.name << " pad " << p;
        for (const auto& [pad, note] : c.triggers)
            EXPECT_EQ(trigger(e, pad), note) << c.name << " pad " << pad;
        EXPECT_TRUE(rig.responder.messages().empty()) << c.name;
        // The kit is named after the file it was written as.
        Kel::String_c kitName;
        e.getKitSet().getParaString(0, KitGlo_c::pKitName, &kitName);
        EXPECT_EQ(kitName, "Old Rack");
        EXPECT_FALSE(e.loadFlags().oldKit);
    }
}

TEST_F(OldKit, LayersOnOtherKeysMoveToPadsOfTheirOwn) {
    // Pad 0 plays three keys; pads 1 and 2 each hold a layer on key 80.
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string path = writeOldKit(e, {{0, OldPad{36, {36, 70, 71}}}, {1, OldPad{37, {37, 80}}}, {2, OldPad{38, {80}}}});
    rig.responder.clear();  // the start-up's messages
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(path)), 1);

    struct Moved {
        int pad, note;
        std::vector<std::string> files;
        const char* name;
    };
    for (const Moved& m : {Moved{0, 36, {file(0, 0)}, "Old 0"}, Moved{18, 70, {file(0, 1)}, "Old 0"},
                           Moved{19, 71, {file(0, 2)}, "Old 0"}, Moved{1, 37, {file(1, 0)}, "Old 1"},
                           Moved{20, 80, {file(1, 1), file(2, 0)}, "Old 1"}, Moved{2, 38, {}, "Old 2"}}) {
        EXPECT_EQ(trigger(e, m.pad), m.note) << m.pad;
        EXPECT_EQ(programName(e, m.pad), m.name) << m.pad;
        for (int n = 0; n < 3; ++n) {
            const std::string expected = n < static_cast<int>(m.files.size()) ? m.files[static_cast<size_t>(n)] : "";
            EXPECT_EQ(layerFile(e, m.pad, n), expected) << m.pad << " layer " << n;
            // Every layer of a pad sits on its note.
            EXPECT_EQ(e.getSampleMemory().getParaVal(m.pad, W::layerPara(n, W::ZoneHi)), m.note);
        }
    }
    // The pads after: the first free note from 36 + pad up (70, 71 and 80
    // are taken).
    for (const auto& [pad, note] :
         std::vector<std::pair<int, int>>{{21, 57}, {33, 69}, {34, 72}, {35, 73}, {41, 79}, {42, 81}, {47, 86}})
        EXPECT_EQ(trigger(e, pad), note) << pad;
    std::set<int> notes;
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        notes.insert(trigger(e, p));
    EXPECT_EQ(notes.size(), static_cast<size_t>(Vandrel_c::Pads));
    EXPECT_TRUE(rig.responder.messages().empty());
}

TEST_F(OldKit, KeysBeyondThePadsAreReportedOnce) {
    OldPad many{36, {36}}, more{37, {37}};
    for (int k = 0; k < 29; ++k)
        many.keys.push_back(90 + k);
    for (int k = 0; k < 5; ++k)
        more.keys.push_back(119 + k);
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string path = writeOldKit(e, {{0, many}, {1, more}});
    rig.responder.clear();  // the start-up's messages
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(path)), 1);
    // 29 keys of pad 0 and the first of pad 1 found pads; four did not.
    for (int p = OldPads; p < Vandrel_c::Pads - 1; ++p) {
        EXPECT_EQ(trigger(e, p), 90 + p - OldPads) << p;
        EXPECT_EQ(layerFile(e, p, 0), file(0, p - OldPads + 1)) << p;
    }
    EXPECT_EQ(trigger(e, 47), 119);
    EXPECT_EQ(layerFile(e, 47, 0), file(1, 1));
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(layerFile(e, 1, n), file(1, n)) << n;
    ASSERT_EQ(rig.responder.messages().size(), 1u);
    EXPECT_EQ(rig.responder.messages()[0].heading, "Kelvara QDV Drum Kit import");
    EXPECT_EQ(rig.responder.messages()[0].text, "Some drum sounds could not be mapped to a pad!");
}

TEST_F(OldKit, TheFreeNoteSearchStaysWithinMidiNotes) {
    // Notes 83..127 all taken: pads 2..17 on 112..127, pad 0's layers on
    // 83..111 moved to pads 18..46; pad 47's search from 83 up goes round.
    OldPad wide{0, {0}};
    for (int k = 83; k <= 111; ++k)
        wide.keys.push_back(k);
    std::map<int, OldPad> pads{{0, wide}, {1, OldPad{1, {1}}}};
    for (int p = 2; p < OldPads; ++p)
        pads[p] = OldPad{110 + p, {110 + p}};
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string path = writeOldKit(e, pads);
    rig.responder.clear();  // the start-up's messages
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(path)), 1);
    EXPECT_EQ(trigger(e, 46), 111);
    EXPECT_EQ(trigger(e, 47), 2);
    for (int p = 0; p < Vandrel_c::Pads; ++p) {
        EXPECT_GE(trigger(e, p), 0);
        EXPECT_LE(trigger(e, p), 127);
    }
}

TEST_F(OldKit, TheFirstInsertSlotIsTheOldCompressor) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string path = writeOldKit(e, {{2, OldPad{38, {38}, true}}, {3, OldPad{39, {39}, false}}});
    rig.responder.clear();  // the start-up's messages
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(path)), 1);
    for (int p = 0; p < Vandrel_c::Pads; ++p) {
        EXPECT_EQ(e.getInsSet().getParaVal(p, G::effType(0)), G::EffCompressor) << p;
        EXPECT_EQ(e.getInsSet().getParaVal(p, G::effOn(0)), p == 2 ? 1 : 0) << p;
    }
}

// An old kit's sample paths move with it from where it was written (the
// kit path it carries) to where it is read, each taken as written where
// its file is on this disk (names holding ":", "?", "|"... of this disk
// are found), else as the kit's system meant it (backslashes separate
// folders, colons are dropped).
TEST_F(OldKit, SamplePathsAreTakenAsWrittenElseAsTheirSystemMeantThem) {
    const struct Case {
        const char* what;
        std::string writtenAs;  // the kit path the kit carries
        std::string layer;      // pad 0's sample path, as the kit holds it
        std::string readFrom;   // where the kit is read
        std::string sample;     // where its sample is on this disk
    } cases[] = {
        {"moved, names of this disk", dir.file("Set 12:30/Old.ze4"), dir.file("Set 12:30/what?.wav"),
         dir.file("Moved 12:30/Old.ze4"), dir.file("Moved 12:30/what?.wav")},
        {"not moved, names of this disk", dir.file("Here*/a|b.ze4"), dir.file("Here*/say \"hi\".wav"),
         dir.file("Here*/a|b.ze4"), dir.file("Here*/say \"hi\".wav")},
        {"written on another system", "C:\\Kits\\Old.ze4", "C:\\Kits\\Snares\\snare.wav",
         dir.file("win/Old.ze4"), dir.file("win/Snares/snare.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(std::filesystem::path(c.sample).parent_path());
        sampletest::writeWav(c.sample, 256, 1, 44100, [](int, int i) { return 0.25 * std::sin(i * 0.1); });
        {
            // The pad holds the sample, named as the kit's text has it
            // (set without a load: no such file need be here).
            EngineRig writer;
            Vandrel_c& s = *writer.engine;
            s.getSynGloIns().setParaVal(0, SynGloIns_c::pTrigger, 36);
            s.getSampleMemory().setParaPath(0, W::layerPara(0, W::CmdLoadFilename), Tool::Disk::Path_c(c.sample));
            ASSERT_EQ(s.getSampleMemory().getSample(0, 0)->frames, 256);
            for (const int field : {W::CmdLoadFilename, W::Filename})
                s.getSampleMemory().getParaPtr(0, W::layerPara(0, field))->setPath(Tool::Disk::Path_c(c.layer));
            s.getSampleMemory().setParaVal(0, W::layerPara(0, W::ZoneLo), 36);
            s.getSampleMemory().setParaVal(0, W::layerPara(0, W::ZoneHi), 36);
            std::filesystem::create_directories(std::filesystem::path(c.readFrom).parent_path());
            writeOldKitFile(s, c.writtenAs, c.readFrom);
        }
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        e.getSampleMemory().setFlagAskForMissing(false);
        ASSERT_EQ(e.importKit(Tool::Disk::Path_c(c.readFrom)), 1);
        EXPECT_EQ(layerFile(e, 0, 0), c.sample);
        ASSERT_NE(e.getSampleMemory().getSample(0, 0), nullptr);
        EXPECT_EQ(e.getSampleMemory().getSample(0, 0)->frames, 256);
    }
}

TEST(OldKitPath, IsTheZE4ExtensionInAnyCase) {
    for (const auto& [path, old] : std::vector<std::pair<const char*, bool>>{
             {"a.ze4", true}, {"/kits/b.ZE4", true}, {"c.Ze4", true}, {"", false}, {"d.QD_V_Kit", false}, {"ze4", false}})
        EXPECT_EQ(Vandrel_c::isOldKit(Tool::Disk::Path_c(path)), old) << path;
}

// ---------------------------------------------------------------------------
// Pad-map order and exchanging pads

class PadOrder : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    static void sinePad(Vandrel_c& e, int pad, const std::string& path, double hz) {
        sampletest::writeWav(path, 22050, 1, 44100, [hz](int, int i) { return 0.5 * std::sin(2 * Pi * hz * i / 44100.0); });
        e.getSampleMemory().setParaPath(pad, W::layerPara(0, W::CmdLoadFilename), Tool::Disk::Path_c(path));
        e.getInsSet().setParaString(pad, G::pPrgName, join("Tone ", static_cast<int>(hz)));
        e.getInsSet().setParaVal(pad, G::pHumanOnOff, 0);
        e.postprocessParaChange(pad, &e.getInsSet(), G::pHumanOnOff);
        e.getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, 16);
        e.postprocessParaChange(pad, &e.getSynGloIns(), SynGloIns_c::pInsChIdx);
    }
};

double playedFrequency(EngineRig& rig, int key) {
    rig.noteOn(0, key, 100);
    std::vector<float> out;
    for (int b = 0; b < 30; ++b) {
        rig.render();
        out.insert(out.end(), rig.channels[0].begin(), rig.channels[0].begin() + EngineRig::Block);
    }
    rig.noteOff(0, key);
    for (int b = 0; b < 40; ++b)
        rig.render();
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1024; i < out.size(); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]);
            first = first < 0 ? t : first;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * EngineRig::Rate / (last - first) : 0.0;
}

TEST_F(PadOrder, WithoutAMapNothingMoves) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    sinePad(e, 1, dir.file("a.wav"), 440.0);
    e.setEditIns(7);
    const std::string before = stateOf(e);
    ASSERT_FALSE(e.getPadMapper().shouldMap());
    e.remapPads(true);
    EXPECT_EQ(e.getEditIns(), 7);
    EXPECT_EQ(stateOf(e), before);
}

TEST_F(PadOrder, AKitLoadPutsEachPadWhereTheMapSays) {
    EngineRig source;
    sinePad(*source.engine, 1, dir.file("a.wav"), 440.0);  // trigger 36
    sinePad(*source.engine, 3, dir.file("b.wav"), 660.0);  // trigger 38
    const std::string kit = dir.file("two.QD_V_Kit");
    ASSERT_TRUE(source.engine->exportKit(Tool::Disk::Path_c(kit), false, true));

    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    // Map 0: positions 1 and 3 play each other's notes.
    PadMapper_c& map = e.getPadMapper();
    map.setParaVal(0, PadMapper_c::padTrigger(1, 0), 38);
    map.setParaVal(0, PadMapper_c::padTrigger(3, 0), 36);
    map.setParaVal(0, PadMapper_c::pActiveMap, 0);
    e.setEditIns(9);
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(kit)), 1);

    EXPECT_EQ(layerFile(e, 3, 0), dir.file("a.wav"));
    EXPECT_EQ(programName(e, 3), "Tone 440");
    EXPECT_EQ(trigger(e, 3), 36);
    EXPECT_EQ(layerFile(e, 1, 0), dir.file("b.wav"));
    EXPECT_EQ(programName(e, 1), "Tone 660");
    EXPECT_EQ(trigger(e, 1), 38);
    for (int p : {0, 2, 4, 47})
        EXPECT_EQ(trigger(e, p), 35 + p) << p;
    EXPECT_NEAR(playedFrequency(rig, 36), 440.0, 1.0);
    EXPECT_NEAR(playedFrequency(rig, 38), 660.0, 1.0);
}

TEST_F(PadOrder, ExchangingWithAnInitialPadEmptiesTheOther) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    e.clearKit();
    sinePad(e, 4, dir.file("a.wav"), 440.0);
    e.getSynGloIns().setParaVal(4, SynGloIns_c::pTrigger, 60);
    const std::string initialName = programName(e, 10);
    const int triggerOf2 = trigger(e, 2);

    e.exchangePads(2, 4, true);
    EXPECT_EQ(e.getEditIns(), 2);
    EXPECT_EQ(layerFile(e, 2, 0), dir.file("a.wav"));
    EXPECT_EQ(programName(e, 2), "Tone 440");
    EXPECT_EQ(trigger(e, 2), 60);
    EXPECT_TRUE(layerFile(e, 4, 0).empty());
    EXPECT_EQ(programName(e, 4), initialName);
    EXPECT_EQ(trigger(e, 4), triggerOf2);
    WaveSample_c* moved = e.getSampleMemory().getSample(2, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->frames, 22050);
}

} // namespace
