// The send-effect unit: slot routing and activation, the chain order, the
// equaliser and output stage, output names and the stored block.

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Synth.h"
#include "dsp/VandrelFxSend_c.h"
#include "dsp/tests/SendUnitRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace dsptest;

namespace {

// These copy the rig's constants so that the unit built by hand in
// ASlotNeverAppliedSilencesTheWholeChain uses the same sample rate and unit count as the rig's own
// unit.
constexpr float Rate = SendUnitRig::Rate;
constexpr int Units = SendUnitRig::Units;
using UnitRig = SendUnitRig;

// Setting the state before each draw makes the output depend only on the seed, so two calls with
// equal arguments give the same samples, and a test can run the same input through a rig twice.
std::vector<float> noise(int n, float amplitude, uint32_t seed = 4242) {
    Noise g;
    g.state = seed;
    std::vector<float> x(n);
    for (float& v : x)
        v = amplitude * g.next();
    return x;
}

// The parts are laid out slot by slot: slot s holds indices 9s to 9s+8. The three slots fill 0 to
// 26, so the equaliser is part 27 and the output stage part 28.
TEST(SendUnit, SubPartsFollowTheSlotAndTypeOrder) {
    UnitRig rig;
    for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
        for (int t = 0; t < VandrelFxSend_c::TypeCount; ++t)
            EXPECT_EQ(rig.unit->getPart(9 * s + t), rig.unit->getEffect(s, t)) << s << " " << t;
    EXPECT_EQ(rig.unit->getPart(27), &rig.unit->getEqualiser());
    EXPECT_EQ(rig.unit->getPart(28), &rig.unit->getOutputStage());
    EXPECT_EQ(rig.unit->getChunkId(), chunkFourCC('i', 'P', 'X', '0'));
    // The unit has exactly one input (the send buffer) and one output; index 1 on either side
    // yields null.
    EXPECT_EQ(rig.unit->getInBuf(0), &rig.send);
    EXPECT_EQ(rig.unit->getOutBuf(0), &rig.out);
    EXPECT_EQ(rig.unit->getInBuf(1), nullptr);
    EXPECT_EQ(rig.unit->getOutBuf(1), nullptr);
}

TEST(SendUnit, ChoosingATypeActivatesItsPartAndTakesTheOldOneOut) {
    UnitRig rig;
    // Slot 1's parts start at index 9, so getPart(13) being the reverb ties TypeReverb to offset
    // 4. The comb memory is expected to be allocated once the reverb becomes active.
    rig.slot(1, VandrelFxSend_c::TypeReverb, true);
    auto* reverb = static_cast<Reverb2S_c*>(rig.unit->getEffect(1, VandrelFxSend_c::TypeReverb));
    EXPECT_EQ(rig.unit->getCurrentEffect(1), rig.unit->getPart(13));
    EXPECT_TRUE(reverb->isActive());
    EXPECT_TRUE(reverb->getFlagReady());
    EXPECT_NE(reverb->getComb(0, 0).memory, nullptr);

    // Choosing another type for the same slot must deactivate the reverb and release its comb
    // memory, not just bypass it.
    rig.slot(1, VandrelFxSend_c::TypePingPong, true);
    EXPECT_FALSE(reverb->isActive());
    EXPECT_EQ(reverb->getComb(0, 0).memory, nullptr) << "memory freed with the old effect";
    auto* pingPong = rig.unit->getEffect(1, VandrelFxSend_c::TypePingPong);
    EXPECT_EQ(rig.unit->getCurrentEffect(1), pingPong);
    EXPECT_TRUE(pingPong->isActive());

    // Switched off: chosen, not active.
    rig.slot(0, VandrelFxSend_c::TypeDelay, false);
    EXPECT_EQ(rig.unit->getCurrentEffect(0), rig.unit->getEffect(0, VandrelFxSend_c::TypeDelay));
    EXPECT_FALSE(rig.unit->getCurrentEffect(0)->isActive());
    // Of all 27 effects only the ping-pong delay of slot 1 is active.
    int activeCount = 0;
    // These bounds are SlotCount and TypeCount, giving 27 effects. Slot 0's delay is chosen but
    // switched off, so it must not count.
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 9; ++t)
            activeCount += rig.unit->getEffect(s, t)->isActive() ? 1 : 0;
    EXPECT_EQ(activeCount, 1);
}

// In a fresh rig no slot has been switched on, so only the output stage shapes the send signal.
// Its centre gain is 1.4 x sqrt(0.5), about 0.98995, on both channels.
TEST(SendUnit, WithEverySlotOffTheSignalPassesThroughTheOutputStageOnly) {
    UnitRig rig;
    const auto x = noise(2048, 0.5f);
    const auto y = rig.run(x);
    const double centre = 1.4 * std::sqrt(0.5);  // the pan law at the centre, 0 dB
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(y[0][i], centre * x[i], 1e-6) << i;
        ASSERT_NEAR(y[1][i], centre * x[i], 1e-6) << i;
    }
    // Level and pan: hard right at -6 dB leaves the left nearly silent.
    GloVolPan_c& stage = rig.unit->getOutputStage();
    // The stored level -30 gives a gain near 0.5, checked below. A pan of 100 reads as 1.0, so the
    // right side gets 1.4 x sqrt(1) = 1.4 and the left side sqrt(0) = 0, held at the floor of
    // 0.00001.
    stage.setParaVal(0, GloVolPan_c::ParaLevel, -30);
    stage.setParaVal(0, GloVolPan_c::ParaPan, 100);
    // Without re-caching, the stage would keep rendering with its earlier level and pan.
    stage.cachePara(CacheParameter, 0, -1);
    const auto z = rig.run(x);
    // The gain is read back from the parameter, so the expected ratios follow whatever curve maps
    // -30 to a gain.
    const double g = stage.getParaPtr(0, GloVolPan_c::ParaLevel)->getGain();
    EXPECT_NEAR(g, 0.5, 0.01);
    EXPECT_NEAR(rms(z[1]) / rms(x), g * 1.4, 1e-3);
    EXPECT_NEAR(rms(z[0]) / rms(x), g * 0.00001, 1e-6);
}

TEST(SendUnit, ThePanLawAcrossPositions) {
    // left = level x 1.4 sqrt(0.5 - 0.5 pan) and right with 0.5 + 0.5 pan,
    // each held within 0.00001 .. 1.99999.
    const auto x = noise(2048, 0.5f);
    // Each position gets a fresh rig, so no pan from an earlier position carries over. Worked
    // example: stored 60 gives pan 0.6, left 1.4 x sqrt(0.2) ≈ 0.626 and right 1.4 x sqrt(0.8) ≈
    // 1.252. At plus or minus 100 one side falls to the 0.00001 floor.
    for (const int stored : {-100, -75, -50, -20, 0, 10, 33, 60, 90, 100}) {
        UnitRig rig;
        GloVolPan_c& stage = rig.unit->getOutputStage();
        stage.setParaVal(0, GloVolPan_c::ParaPan, stored);
        stage.cachePara(CacheParameter, 0, -1);
        const double pan = stage.getParaPtr(0, GloVolPan_c::ParaPan)->getReal();
        EXPECT_FLOAT_EQ(static_cast<float>(pan), stored / 100.0f);
        const auto y = rig.run(x);
        const auto law = [](double v) { return std::clamp(1.4 * std::sqrt(v), 0.00001, 1.99999); };
        // Each side's gain is constant over the run, so the ratio of RMS values equals that gain.
        EXPECT_NEAR(rms(y[0]) / rms(x), law(0.5 - 0.5 * pan), 1e-5) << "pan " << pan;
        EXPECT_NEAR(rms(y[1]) / rms(x), law(0.5 + 0.5 * pan), 1e-5) << "pan " << pan;
    }
}

TEST(SendUnit, IntoAMonoOutputTheStageAveragesItsSides) {
    // The rig has one output channel, no stereo outputs and one mono output. run() then reads
    // channel 0 for both sides. Averaging two centred sides, each 1.4 x sqrt(0.5) x input, leaves
    // that same value.
    UnitRig rig(1, 0, 1);
    const auto x = noise(1024, 0.5f);
    const auto y = rig.run(x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[0][i], 1.4 * std::sqrt(0.5) * x[i], 1e-6) << i;
}

TEST(SendUnit, ASlotNeverAppliedSilencesTheWholeChain) {
    UnitRig rig;
    // Unlike the rig's constructor, this unit never binds its effects' sets and never calls
    // doRouteFx for any slot. It is created as unit 1, so its parameter writes use index 1. Its
    // equaliser and output stage share the rig's sets.
    auto fresh = std::make_unique<VandrelFxSend_c>();
    fresh->getParaSetPtr(&rig.sets[VandrelFxSend_c::TypeCount + 2], Units);
    fresh->getEqualiser().getParaSetPtr(&rig.sets[VandrelFxSend_c::TypeCount], Units);
    fresh->getOutputStage().getParaSetPtr(&rig.sets[VandrelFxSend_c::TypeCount + 1], Units);
    fresh->setSampleRate(Rate);
    fresh->create(&rig.synth, 1);
    fresh->setParaVal(1, VandrelFxSend_c::ParaEqOn, 1);
    fresh->setBuffers(&rig.send, &rig.out);
    // The rig's original unit is destroyed here, and run() drives the new one through the same
    // send and output buffers.
    rig.unit = std::move(fresh);
    const auto y = rig.run(noise(512, 0.5f));
    // The sum can only be exactly zero if every rendered sample on both sides is 0.
    EXPECT_EQ(rms(y[0]) + rms(y[1]), 0.0);
}

TEST(SendUnit, TheSlotOrderIsAudible) {
    // A half-wet echo and a four-bit crusher do not commute: the crusher's
    // steps of the echo's mix differ from the echo's mix of its steps.
    auto render = [](bool crushFirst) {
        // Both orders use the same settings; only the slot positions of the delay and the crusher
        // swap. Feedback 0 with wet 50 gives one echo mixed half and half. Slot 2 is chosen as a
        // delay but left off, so only two effects run.
        UnitRig rig;
        const int delaySlot = crushFirst ? 1 : 0;
        const int crushSlot = crushFirst ? 0 : 1;
        rig.setFx(delaySlot, VandrelFxSend_c::TypeDelay, Delay2_c::ParaTime, 100);
        rig.setFx(delaySlot, VandrelFxSend_c::TypeDelay, Delay2_c::ParaFeed, 0);
        rig.setFx(delaySlot, VandrelFxSend_c::TypeDelay, Delay2_c::ParaWet, 50);
        rig.setFx(crushSlot, VandrelFxSend_c::TypeCrusher, CrushX_c::ParaAutoVolume, 0);
        rig.slot(delaySlot, VandrelFxSend_c::TypeDelay, true);
        rig.slot(crushSlot, VandrelFxSend_c::TypeCrusher, true);
        rig.slot(2, VandrelFxSend_c::TypeDelay, false);
        return rig.run(noise(8192, 0.9f));
    };
    const auto last = render(false);
    const auto first = render(true);
    double diff = 0.0;
    // The comparison starts at sample 1024 and uses the left side only. The mean in the next line
    // divides by the number of samples compared.
    for (size_t i = 1024; i < last[0].size(); ++i)
        diff += std::pow(last[0][i] - first[0][i], 2.0);
    EXPECT_GT(std::sqrt(diff / (last[0].size() - 1024)), 0.01);
}

TEST(SendUnit, TheEqualiserJoinsWhenSwitchedOn) {
    UnitRig rig;
    EQ3R_c& eq = rig.unit->getEqualiser();
    // The low band's gain goes to its highest allowed value and is re-cached. The first run still
    // renders with the unit's equaliser switch off.
    eq.setParaVal(0, EQ3_c::ParaGainLo, eq.getParaPtr(0, EQ3_c::ParaGainLo)->getHighValue());
    eq.cachePara(CacheParameter, 0, -1);
    const auto x = noise(4096, 0.25f);
    const double plain = rms(rig.run(x)[0]);
    // Only the unit's own switch changes between the two runs, which use the same input, so the
    // RMS change of more than 5 % comes from the equaliser joining the chain.
    rig.set(VandrelFxSend_c::ParaEqOn, 1);
    const double shelved = rms(rig.run(x)[0]);
    EXPECT_GT(std::fabs(shelved - plain), 0.05 * plain);
}

TEST(SendUnit, OutputNamesAndTheirRangeFollowTheOutputCounts) {
    VandrelFxSend_c unit;
    // Output names are three-character fields: the 8 stereo names come first, then the 20 mono
    // names. That makes 28 choices, so the output parameter's range is 0 to 27. The set must be
    // bound before any parameter can be looked up.
    unit.setOuts(8, 20);
    ParaSet_c* set = nullptr;
    unit.getParaSetPtr(&set, 1);
    EXPECT_STREQ(unit.getOutSelStr(), "S01S02S03S04S05S06S07S08M01M02M03M04M05M06M07M08M09M10M11M12M13M14M15M16M17"
                                      "M18M19M20");
    const Parameter_c* p = unit.getParaPtr(0, VandrelFxSend_c::ParaOutput);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getLowValue(), 0);
    EXPECT_EQ(p->getHighValue(), 27);
    char name[32] = {};
    unit.getParaName(0, VandrelFxSend_c::ParaType0, name);
    EXPECT_STREQ(name, "Eff 0 Type");
    EXPECT_EQ(unit.getEnuIdx(0, VandrelFxSend_c::ParaType1, "Compressor"), VandrelFxSend_c::TypeCompressor);
    // On a unit that has only had its outputs set and its set bound, slot 1's type reads as the
    // ping-pong delay.
    EXPECT_EQ(unit.getParaVal(0, VandrelFxSend_c::ParaType1), VandrelFxSend_c::TypePingPong);
}

TEST(SendUnit, ItsBlockStoresAndRestores) {
    UnitRig rig;
    rig.set(VandrelFxSend_c::ParaType1, VandrelFxSend_c::TypeFlanger);
    rig.set(VandrelFxSend_c::ParaOn1, 1);
    rig.set(VandrelFxSend_c::ParaEqOn, 1);
    ParaSet_c* set = rig.unit->getParaSet();
    // getChunkSize reports bytes; the vector holds that many ints plus one spare. getChunk returns
    // the number of bytes it wrote, which setChunk is then given.
    std::vector<int> block(set->getChunkSize(0) / sizeof(int) + 1);
    const int size = set->getChunk(block.data(), 0);
    ASSERT_GT(size, 0);
    rig.set(VandrelFxSend_c::ParaType1, VandrelFxSend_c::TypeWah);
    rig.set(VandrelFxSend_c::ParaOn1, 0);
    rig.set(VandrelFxSend_c::ParaEqOn, 0);
    EXPECT_GT(set->setChunk(block.data(), size, 0), 0);
    EXPECT_EQ(rig.unit->getParaVal(0, VandrelFxSend_c::ParaType1), VandrelFxSend_c::TypeFlanger);
    EXPECT_EQ(rig.unit->getParaVal(0, VandrelFxSend_c::ParaOn1), 1);
    EXPECT_EQ(rig.unit->getParaVal(0, VandrelFxSend_c::ParaEqOn), 1);
    // Restoring stored values does not route the slot by itself, so doRouteFx(1) runs before the
    // flanger's activity is checked.
    rig.unit->doRouteFx(1);
    EXPECT_TRUE(rig.unit->getEffect(1, VandrelFxSend_c::TypeFlanger)->isActive());
}

TEST(SendUnit, ThePingPongDelaysOfTheSlotsLinkTheirPans) {
    UnitRig rig;
    // Only the right pan of slot 2's ping-pong delay is set. Once the slot is switched on, its
    // left pan must read the mirrored value, -30.
    rig.setFx(2, VandrelFxSend_c::TypePingPong, DelayPingPong_c::ParaPanRight, 30);
    rig.slot(2, VandrelFxSend_c::TypePingPong, true);
    EXPECT_EQ(rig.unit->getEffect(2, VandrelFxSend_c::TypePingPong)->getParaVal(0, DelayPingPong_c::ParaPanLeft), -30);
}

} // namespace
