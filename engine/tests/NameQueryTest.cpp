// The names hosts ask the drum engine for: an instrument's program name, the
// name of the instrument a MIDI key plays (drum models by their trigger,
// samplers by their loaded layers' key zones), both cut to the VST 2
// lengths, and the version text with the output layout of each build.

#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace enginetest;

namespace {

class NameQuery : public ::testing::Test {
protected:
    Vandrel_c& engine() { return *rig.engine; }
    int channelOf(int instrument) { return engine().getSynGloIns().getParaVal(instrument, SynGloIns_c::pInsChIdx); }
    std::string keyName(int channel, int key, bool* answered = nullptr) {
        MidiKeyName record{};
        record.thisKeyNumber = key;
        std::memset(record.keyName, 'x', sizeof record.keyName);
        const bool ok = engine().getMidiKeyName(channel, &record);
        if (answered != nullptr)
            *answered = ok;
        return std::string(record.keyName, strnlen(record.keyName, sizeof record.keyName));
    }
    // A loaded layer of an instrument whose key zone is lo..hi (set as a
    // stored kit sets it: the engine's own zone edits make single keys).
    void loadLayer(int instrument, int layer, int lo, int hi) {
        WaveRAM2_c& memory = engine().getSampleMemory();
        float* left = nullptr;
        float* right = nullptr;
        ASSERT_TRUE(memory.getSample(instrument, layer)->getBufferFor(100, 1, &left, &right));
        setZone(instrument, layer, lo, hi);
    }
    // With the sample memory's follow-up of the low key (the engine's
    // single-key zones let a new high key move the low one too), which
    // publishes the layer to the note starts and the key names.
    void setZone(int instrument, int layer, int lo, int hi) {
        WaveRAM2_c& memory = engine().getSampleMemory();
        ParaSet_c* set = memory.getParaSet();
        set->setParaVal(instrument, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneLo), lo);
        set->setParaVal(instrument, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneHi), hi);
        memory.postprocessParaChange(instrument, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneLo));
    }

    EngineRig rig;
};

TEST_F(NameQuery, ProgramNamesOfEveryInstrument) {
    Vandrel_c& e = engine();
    e.setInsPrgName(7, "Snare Top");
    e.setInsPrgName(434, "Last Slice");
    char text[kVstMaxProgNameLen];
    EXPECT_TRUE(e.getProgramNameIndexed(0, 7, text));
    EXPECT_STREQ(text, "Snare Top");
    EXPECT_TRUE(e.getProgramNameIndexed(3, 434, text));  // the category does not matter
    EXPECT_STREQ(text, "Last Slice");
    EXPECT_TRUE(e.getProgramNameIndexed(0, 8, text));
    EXPECT_STREQ(text, "Empty");

    // Through the directory, as the editor renames a pad.
    e.setParaString(VandrelId::PadName + 9, "A Pad Named At Great Length By Its Owner");
    EXPECT_TRUE(e.getProgramNameIndexed(0, 9, text));
    EXPECT_STREQ(text, "A Pad Named At Great Le");  // 23 characters and the zero
    // A name of two-byte characters is cut before the character that does
    // not fit, never inside it: eleven of them (22 bytes), not eleven and a
    // half.
    const std::string zhe = "\xD0\x96";  // Cyrillic capital zhe
    std::string cyrillic;
    for (int n = 0; n < 16; ++n)
        cyrillic += zhe;
    e.setParaString(VandrelId::PadName + 10, Kel::String_c(cyrillic));
    EXPECT_TRUE(e.getProgramNameIndexed(0, 10, text));
    EXPECT_EQ(std::string(text), cyrillic.substr(0, 22));

    for (int index : {-1, 435, 100000})
        EXPECT_FALSE(e.getProgramNameIndexed(0, index, text)) << index;
    EXPECT_FALSE(e.getProgramNameIndexed(0, 7, nullptr));
}

TEST_F(NameQuery, KeyNamesComeFromTheFirstInstrumentThatPlaysTheKey) {
    Vandrel_c& e = engine();
    const int kit = channelOf(0);
    // Pad 3 plays the second kick model on its trigger (35 + 3); pad 5 is a
    // sampler whose layer 2 answers 60..64; pad 6 a sampler with the same
    // zone but no sample loaded.
    e.getInsSet().setParaVal(3, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick2);
    e.setInsPrgName(3, "Deep Kick");
    loadLayer(5, 2, 60, 64);
    e.setInsPrgName(5, "Bongo");
    setZone(6, 0, 50, 70);
    e.setInsPrgName(6, "Nothing Loaded");

    bool answered = false;
    EXPECT_EQ(keyName(kit, 38, &answered), "Deep Kick");
    EXPECT_TRUE(answered);
    EXPECT_EQ(keyName(kit, 62), "Bongo");
    EXPECT_EQ(keyName(kit, 64), "Bongo");
    // Nobody on the kit's channel plays these keys: pad 4 has no sample, and
    // a model pad answers only its trigger, not its layers' zones.
    EXPECT_EQ(keyName(kit, 65, &answered), "- - -");
    EXPECT_TRUE(answered);
    EXPECT_EQ(keyName(kit, 35 + 4), "- - -");
    loadLayer(3, 0, 80, 84);
    EXPECT_EQ(keyName(kit, 82), "- - -");
    // Another channel: nobody listens.
    const int other = (kit + 3) % 16;
    ASSERT_NE(other, channelOf(51));
    EXPECT_EQ(keyName(other, 38), "- - -");

    // A key number past the range is tested as 127 against the zones.
    loadLayer(5, 3, 120, 127);
    EXPECT_EQ(keyName(kit, 300), "Bongo");

    const std::string longName = "A Kick Drum Whose Name Runs On For Far Longer Than Any Host Shows It Anywhere";
    e.setInsPrgName(3, longName.c_str());
    EXPECT_EQ(keyName(kit, 38), longName.substr(0, kVstMaxNameLen - 1));

    EXPECT_FALSE(e.getMidiKeyName(kit, nullptr));
}

TEST(NameQueryVersion, TheVersionTextNamesTheOutputLayout) {
    const struct {
        VandrelLayout_t layout;
        const char* text;
    } cases[] = {{VandrelLayoutAU, "5.1.5 - 8 Stereo 8 Mono"},
                 {VandrelLayoutVST, "5.1.5 - 8 Stereo 20 Mono"},
                 {VandrelLayoutVST32, "5.1.5 - 32 Stereo 0 Mono"}};
    for (const auto& c : cases) {
        EngineRig rig(c.layout);
        Kel::String_c text;
        rig.engine->getParaString(VandrelId::VersionString, &text);
        EXPECT_STREQ(text.c_str(), c.text);
    }
}

} // namespace
