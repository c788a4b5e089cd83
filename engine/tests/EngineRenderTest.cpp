// The engine's block render: an idle block is silent and allocates
// nothing, playing voices allocate nothing, and a host block longer than it
// announced renders the same sound as the same frames in announced blocks.

#include "Source/Synth/tests/AllocCounter.h"
#include "engine/tests/ChannelFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace {

// Pad 0 plays the first kick model on channel 0, no other kit instrument
// listens there.
void kickOnPadZero(Vandrel_c& e) {
    for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pInsChIdx, i == 0 ? 0 : 15);
    e.getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    e.getInsSet().setParaVal(0, VandrelGloIns_c::pHumanOnOff, 0);
}

TEST(EngineRender, IdleBlocksAreSilentAndAllocateNothing) {
    EngineRig rig;
    for (int b = 0; b < 4; ++b)
        rig.render();  // the first blocks bind the outputs
    alloccount::Watch watch;
    for (int b = 0; b < 50; ++b)
        rig.render();
    EXPECT_EQ(watch.stop(), 0);
    for (int c = 0; c < rig.channelCount; ++c)
        EXPECT_LE(rig.peak(c), 1e-7f) << "channel " << c;
}

TEST(EngineRender, PlayingVoicesAndSendsAllocateNothing) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    kickOnPadZero(e);
    // The send goes through a delay on send unit 0.
    setStage(e, 0, 1, GloVolPan_c::ParaLevel, 0);
    VandrelFxSend_c& unit = e.getSendUnit(0);
    unit.setParaVal(0, VandrelFxSend_c::ParaType0, VandrelFxSend_c::TypeDelay);
    unit.setParaVal(0, VandrelFxSend_c::ParaOn0, 1);
    e.postprocessParaChangeFxs(0, &unit, VandrelFxSend_c::ParaOn0);
    rig.render();
    long allocations = 0;
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b) {
        alloccount::Watch watch;
        if (b % 8 == 0)
            rig.noteOn(0, 35, 100, b % 200);
        rig.render();
        allocations += watch.stop();
        peak = std::max(peak, rig.peak(0));
        for (int c = 0; c < 2; ++c)
            for (float s : rig.channels[static_cast<size_t>(c)])
                ASSERT_TRUE(std::isfinite(s));
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(peak, 0.1f);
}

// The same note rendered in blocks of the announced 256 frames and in one
// block of 700 frames that the host did not announce.
TEST(EngineRender, LongerBlockThanAnnouncedRendersInPieces) {
    constexpr int Long = 700;
    std::vector<float> pieces[2];
    {
        EngineRig rig;
        kickOnPadZero(*rig.engine);
        setStage(*rig.engine, 0, 1, GloVolPan_c::ParaLevel, 0);  // the send returns on output 0 too
        rig.render();
        rig.noteOn(0, 35, 100, 10);
        for (int left = Long; left > 0; left -= EngineRig::Block) {
            const int n = std::min(left, EngineRig::Block);
            rig.render(n);
            for (int c = 0; c < 2; ++c)
                pieces[c].insert(pieces[c].end(), rig.channels[static_cast<size_t>(c)].begin(),
                                 rig.channels[static_cast<size_t>(c)].begin() + n);
        }
    }
    EngineRig rig;
    kickOnPadZero(*rig.engine);
    setStage(*rig.engine, 0, 1, GloVolPan_c::ParaLevel, 0);
    rig.render();
    rig.makeChannels(Long);
    rig.noteOn(0, 35, 100, 10);
    rig.render(Long);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c) {
        for (int f = 0; f < Long; ++f) {
            ASSERT_NEAR(rig.sample(c, f), pieces[c][static_cast<size_t>(f)], 1e-6f) << "channel " << c << " frame " << f;
            peak = std::max(peak, std::fabs(rig.sample(c, f)));
        }
    }
    EXPECT_GT(peak, 0.1f);
    // The output objects are back on the host's channels.
    EXPECT_EQ(rig.engine->getOutputObject(0).getSlot(0), rig.pointers[0]);
    // And the next ordinary block plays on.
    rig.render(EngineRig::Block);
    EXPECT_GT(rig.peak(0), 1e-3f);
}

} // namespace
