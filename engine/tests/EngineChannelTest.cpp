// The instrument channel: the output stages' gains on a test signal, the
// mono outputs, the sends, and instruments sharing the channel buffer
// within one block.

#include "engine/tests/ChannelFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace {

// 1.4 sqrt(1/2): each side's gain at the centre at 0 dB.
constexpr float CentreGain = 0.98995f;

class Channel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rig = new EngineRig(VandrelLayoutVST);
        rig->render();
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    static Vandrel_c& engine() { return *rig->engine; }
    static EngineRig* rig;
};
EngineRig* Channel::rig = nullptr;

TEST_F(Channel, FreshChannelPlaysOutputOneAtCentreAndSendsNothing) {
    for (int i : {0, 50, 300}) {
        feedChannel(*rig, i, 1.0f, 1.0f);
        for (int c : {0, 1}) {
            EXPECT_NEAR(rig->sample(c, 0), CentreGain, 1e-5f) << i;
            EXPECT_NEAR(rig->sample(c, 255), CentreGain, 1e-5f) << i;
        }
        for (int c = 2; c < rig->channelCount; ++c)
            EXPECT_EQ(rig->peak(c), 0.0f) << "channel " << c;
        for (int k = 0; k < Vandrel_c::SendUnits; ++k)
            EXPECT_EQ(engine().getSendBuffer(k).getWriteState(), InBuffer2_c::WriteNone) << "send " << k;
    }
}

TEST_F(Channel, PanAndLevelFollowTheGainLaw) {
    struct Case {
        int pan;    // hundredths
        int level;  // steps of 0.2 dB
        float left, right;
    };
    const Case cases[] = {
        {-100, 0, 1.4f, 0.00001f},
        {100, 0, 0.00001f, 1.4f},
        {0, -30, CentreGain * 0.5f, CentreGain * 0.5f},  // 2^(-30/30)
        {50, 0, 1.4f * std::sqrt(0.25f), 1.4f * std::sqrt(0.75f)},
    };
    const int i = 9;
    for (const Case& c : cases) {
        setStage(engine(), i, 0, GloVolPan_c::ParaPan, c.pan);
        setStage(engine(), i, 0, GloVolPan_c::ParaLevel, c.level);
        feedChannel(*rig, i, 1.0f, 1.0f);
        EXPECT_NEAR(rig->sample(0, 17), c.left, 1e-5f) << "pan " << c.pan << " level " << c.level;
        EXPECT_NEAR(rig->sample(1, 17), c.right, 1e-5f) << "pan " << c.pan << " level " << c.level;
    }
    setStage(engine(), i, 0, GloVolPan_c::ParaPan, 0);
    setStage(engine(), i, 0, GloVolPan_c::ParaLevel, 0);
}

TEST_F(Channel, BottomLevelWritesNothing) {
    setStage(engine(), 4, 0, GloVolPan_c::ParaLevel, -301);
    feedChannel(*rig, 4, 1.0f, 1.0f);
    EXPECT_EQ(engine().getOutputObject(0).getWriteState(), InBuffer2_c::WriteNone);
    EXPECT_EQ(rig->peak(0), 0.0f);
    setStage(engine(), 4, 0, GloVolPan_c::ParaLevel, 0);
}

TEST_F(Channel, MonoOutputHalvesEachSide) {
    const int i = 12;
    setRouting(engine(), engine().getSynGloIns(), i, SynGloIns_c::pOutputSelection, 8);  // "M01"
    feedChannel(*rig, i, 1.0f, 0.0f);
    EXPECT_NEAR(rig->sample(16, 0), CentreGain / 2, 1e-5f);
    feedChannel(*rig, i, 0.0f, 1.0f);
    EXPECT_NEAR(rig->sample(16, 100), CentreGain / 2, 1e-5f);
    feedChannel(*rig, i, 1.0f, 1.0f);
    EXPECT_NEAR(rig->sample(16, 255), CentreGain, 1e-5f);
    for (int c = 0; c < rig->channelCount; ++c) {
        if (c != 16) {
            EXPECT_EQ(rig->peak(c), 0.0f) << "channel " << c;
        }
    }
    setRouting(engine(), engine().getSynGloIns(), i, SynGloIns_c::pOutputSelection, 0);
}

TEST_F(Channel, SlotEffectFollowsTypeAndSwitch) {
    const int i = 20;
    VandrelInst_c& channel = engine().getChannel(i);
    channel.doRouteFx(VandrelGloIns_c::EffReverb, 1);
    EXPECT_EQ(channel.getCurrentEffect(1), channel.getEffect(1, VandrelGloIns_c::EffReverb));
    EXPECT_FALSE(channel.getCurrentEffect(1)->isActive()) << "the slot is off";
    engine().getInsSet().setParaVal(i, VandrelGloIns_c::effOn(1), 1);
    channel.doRouteFx(VandrelGloIns_c::EffDelay, 1);
    EXPECT_FALSE(channel.getEffect(1, VandrelGloIns_c::EffReverb)->isActive());
    EXPECT_TRUE(channel.getEffect(1, VandrelGloIns_c::EffDelay)->isActive());
    channel.doRouteFx(VandrelGloIns_c::EffCrusher, 1);
    EXPECT_FALSE(channel.getEffect(1, VandrelGloIns_c::EffDelay)->isActive());
    engine().getInsSet().setParaVal(i, VandrelGloIns_c::effOn(1), 0);
    channel.doRouteFx(VandrelGloIns_c::EffCrusher, 1);
    EXPECT_FALSE(channel.getEffect(1, VandrelGloIns_c::EffCrusher)->isActive());
}

// ---------------------------------------------------------------------------
// Whole blocks with voices

// An engine whose pads 0 and 1 play the first kick model (the second one
// starts at a random phase), without humanising, on outputs 0 and 1. Each listens on a MIDI channel of its own
// (0 and 1), the other kit instruments on channel 15, so a note reaches one
// pad whatever the note intake makes of keys.
struct KickRig : EngineRig {
    KickRig() {
        Vandrel_c& e = *engine;
        for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
            e.getSynGloIns().setParaVal(i, SynGloIns_c::pInsChIdx, i < 2 ? i : 15);
        for (int pad : {0, 1}) {
            e.getInsSet().setParaVal(pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
            e.getInsSet().setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
            setRouting(e, e.getSynGloIns(), pad, SynGloIns_c::pOutputSelection, pad);
        }
    }
    // Both pads play (so both runs use the same voices); a pad that is not
    // heard has its output at the silent bottom step. Per block, the left
    // sides of output 0 and output 1.
    std::vector<float> play(bool heard0, bool heard1, int blocks) {
        setStage(*engine, 0, 0, GloVolPan_c::ParaLevel, heard0 ? 0 : -301);
        setStage(*engine, 1, 0, GloVolPan_c::ParaLevel, heard1 ? 0 : -301);
        noteOn(0, 35, 110, 17);
        noteOn(1, 36, 90, 17);
        std::vector<float> both;
        for (int b = 0; b < blocks; ++b) {
            render();
            both.insert(both.end(), channels[0].begin(), channels[0].end());
            both.insert(both.end(), channels[2].begin(), channels[2].end());
        }
        return both;
    }
};

TEST(ChannelBlocks, TwoInstrumentsToDifferentOutputsDoNotBleed) {
    constexpr int blocks = 6;
    const std::vector<float> both = KickRig().play(true, true, blocks);
    const std::vector<float> first = KickRig().play(true, false, blocks);
    const std::vector<float> second = KickRig().play(false, true, blocks);
    float peak0 = 0.0f, peak1 = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        for (int f = 0; f < EngineRig::Block; ++f) {
            const size_t at0 = static_cast<size_t>(2 * b * EngineRig::Block + f);
            const size_t at1 = at0 + EngineRig::Block;
            ASSERT_FLOAT_EQ(both[at0], first[at0]) << "output 0, block " << b << " frame " << f;
            ASSERT_FLOAT_EQ(both[at1], second[at1]) << "output 1, block " << b << " frame " << f;
            ASSERT_LE(std::fabs(first[at1]), 1e-7f) << "pad 0 alone leaves output 1 quiet";
            ASSERT_LE(std::fabs(second[at0]), 1e-7f) << "pad 1 alone leaves output 0 quiet";
            peak0 = std::max(peak0, std::fabs(both[at0]));
            peak1 = std::max(peak1, std::fabs(both[at1]));
        }
    }
    EXPECT_GT(peak0, 0.05f);
    EXPECT_GT(peak1, 0.05f);
}

// Both sends of a pad into one send buffer, with a note in the middle of
// the block: the send unit's return is exactly twice the dry signal times
// the unit's gain, frame by frame.
TEST(ChannelBlocks, TwoSendsIntoOneBufferStayInStep) {
    KickRig rig;
    Vandrel_c& e = *rig.engine;
    // Dry to output 1 (channels 2, 3); send unit 0 returns on output 0.
    setRouting(e, e.getInsSet(), 0, VandrelGloIns_c::pSFx1Route, 0);
    setStage(e, 0, 1, GloVolPan_c::ParaLevel, 0);
    setStage(e, 0, 2, GloVolPan_c::ParaLevel, 0);
    setRouting(e, e.getSynGloIns(), 0, SynGloIns_c::pOutputSelection, 1);
    rig.noteOn(0, 35, 110, 100);
    float peak = 0.0f;
    for (int b = 0; b < 3; ++b) {
        rig.render();
        for (int f = 0; f < EngineRig::Block; ++f) {
            const float dry = rig.sample(2, f);
            const float back = rig.sample(0, f);
            ASSERT_NEAR(back, 2.0f * CentreGain * dry, 1e-4f) << "block " << b << " frame " << f;
            peak = std::max(peak, std::fabs(dry));
        }
    }
    EXPECT_GT(peak, 0.05f);
}

} // namespace
