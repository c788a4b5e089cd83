// The module graph: registry entries, buffers and routes in the three
// output layouts, and the binding of the output objects to the host's
// channels.

#include "engine/tests/ChannelFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace enginetest;

namespace {

// Counts the routes whose name matches exactly, adding the patch bay's constant routes and its
// indexed routes; the result is 0 when no route has that name.
int countRoutes(Vandrel_c& e, const char* name) {
    int n = 0;
    const AudioPatchBay_c& bay = e.getPatchBay();
    for (int i = 0; i < bay.getConstantCount(); ++i)
        n += std::strcmp(bay.getConstantRoute(i)->name, name) == 0;
    for (int i = 0; i < bay.getIndexedCount(); ++i)
        n += std::strcmp(bay.getIndexedRoute(i)->name, name) == 0;
    return n;
}

// Sums the exact name matches over the engine's output objects and over the registry's buffers, so
// the total covers both lists together.
int countBuffers(Vandrel_c& e, const char* name) {
    int n = 0;
    for (int k = 0; k < e.getOutputObjectCount(); ++k)
        n += std::strcmp(e.getOutputObject(k).getName(), name) == 0;
    for (int b = 0; b < e.getRegistry().getBufferCount(); ++b)
        n += std::strcmp(e.getRegistry().getBuffer(b)->getName(), name) == 0;
    return n;
}

// The host channels that carry more than the quiet floor.
std::set<int> soundingChannels(const EngineRig& rig) {
    std::set<int> sounding;
    for (int c = 0; c < rig.channelCount; ++c)
        if (rig.peak(c) > 1e-3f)
            sounding.insert(c);
    return sounding;
}

// All tests of this suite share one engine, built once for the whole suite, so any routing or
// level a test changes stays in place for the tests after it unless that test sets it back.
class VstEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rig = new EngineRig(VandrelLayoutVST); }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    static Vandrel_c& engine() { return *rig->engine; }
    static EngineRig* rig;
};
EngineRig* VstEngine::rig = nullptr;

TEST_F(VstEngine, NoTwoEntriesShareChunkIdAndOrder) {
    // Each registry entry is keyed by its chunk id and order; insert reports false for a pair
    // already seen, which fails the check for that record.
    std::set<std::pair<int, int>> seen;
    for (int r = 0; r < engine().getRegModCount(); ++r) {
        const RegMod_t* record = engine().getRegMod(r);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(seen.insert({record->chunkId, record->order}).second)
            << "record " << r << " chunk " << std::hex << record->chunkId << " order " << record->order;
        EXPECT_NE(record->set, nullptr) << "record " << r;
    }
    // The framework's two, the five engine parts, the send units, 27 voice,
    // 34 channel and 32 send-unit entries, and the six loop slicers.
    EXPECT_EQ(engine().getRegModCount(), 2 + 5 + 1 + 27 + 34 + 32 + 6);
}

TEST_F(VstEngine, EntriesOfOneChunkIdAreToldApartByOrder) {
    const VandrelGraphEntries_t& g = engine().getGraphEntries();
    auto order = [&](int record) { return engine().getRegMod(record)->order; };
    auto id = [&](int record) { return engine().getRegMod(record)->chunkId; };
    EXPECT_EQ(id(g.voice.kick1), id(g.voice.kick2));
    EXPECT_EQ(order(g.voice.kick1), 0);
    EXPECT_EQ(order(g.voice.kick2), 1);
    EXPECT_EQ(order(g.voice.openHat), 0);
    EXPECT_EQ(order(g.voice.closedHat), 1);
    // For slot s, the insert reverb has order s and the send reverb has order 3 + s; the insert
    // LFOs take orders 3 to 5 and the send LFOs 6 to 8, and the insert LFOs share the chunk id of
    // the first voice LFO.
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(order(g.insFx[VandrelGloIns_c::EffReverb][s]), s);
        EXPECT_EQ(order(g.sendFx[s][VandrelFxSend_c::TypeReverb]), 3 + s);
        EXPECT_EQ(order(g.insLfo[s]), 3 + s);
        EXPECT_EQ(order(g.sendLfo[s]), 6 + s);
        EXPECT_EQ(order(g.insOut[s]), s);
        EXPECT_EQ(id(g.insLfo[s]), id(g.voice.lfo[0]));
    }
    EXPECT_EQ(order(g.sendOut), 3);
    EXPECT_EQ(order(g.insEq), 0);
    EXPECT_EQ(order(g.sendEq), 1);
    // Per instrument 435 rows, per send unit 21, the engine-wide parts one.
    EXPECT_EQ(engine().getRegMod(g.insEq)->count, Vandrel_c::Instruments);
    EXPECT_EQ(engine().getRegMod(g.sendEq)->count, Vandrel_c::SendUnits);
    EXPECT_EQ(engine().getRegMod(g.engineSet)->group, ModuleRegistry_c::Global);
    EXPECT_EQ(engine().getRegMod(g.sendUnits)->group, ModuleRegistry_c::PerSendUnit);
}

// The registry finds the instances serving an instrument through an index;
// over the whole engine (every module, every instrument, asked through its
// first instance, and through its last for a few) it answers exactly as the plain search,
// after opening and after notes have moved voices to other instruments.
// The comparison runs on a thread of its own: the test's thread renders, so
// it is the audio thread, which always searches.
TEST_F(VstEngine, IndexedInstanceLookupAnswersAsTheSearchOverTheWholeEngine) {
    // Records without parts or with no instances are skipped; a record counts as indexed when it
    // has at least 16 instances.
    auto compareAll = [] {
        Vandrel_c& e = engine();
        ModuleRegistry_c& registry = e.getRegistry();
        int differences = 0;
        int indexedRecords = 0;
        for (int r = 0; r < e.getRegModCount(); ++r) {
            const RegMod_t* record = e.getRegMod(r);
            if (record->parts == nullptr || record->count < 1)
                continue;
            indexedRecords += record->count >= 16;
            // The instrument loop runs up to MaxSetIndex + 1, one past the highest index, so the
            // lookup is also compared on an instrument out of range.
            for (Part_c* asked : {record->parts[0], record->parts[record->count - 1]})
                for (int instrument = 0; instrument <= Part_c::MaxSetIndex + 1; ++instrument) {
                    // Through the last instance only the record's lookup differs: a few instruments.
                    if (asked != record->parts[0] && instrument > 2)
                        break;
                    using Walk = std::vector<std::pair<Part_c*, int>>;
                    // Calls the lookup repeatedly while it returns 1 and records each part with
                    // its cursor. The final step packs the end state as cursor * 1024 + found, so
                    // cursor 3 with found 7 is stored as 3079; both walks must agree on this value
                    // as well as on every step.
                    auto walk = [&](bool indexed) {
                        Walk steps;
                        bool first = true;
                        Part_c* out = nullptr;
                        int found = -1;
                        int cursor = 0;
                        while ((indexed ? registry.getAssociatedPart(&first, instrument, asked, &out, &found, &cursor)
                                        : registry.scanAssociatedPart(&first, instrument, asked, &out, &found,
                                                                      &cursor)) == 1)
                            steps.emplace_back(out, cursor);
                        steps.emplace_back(nullptr, cursor * 1024 + found);
                        return steps;
                    };
                    // Every difference is counted, but only the first five are reported as
                    // failures.
                    if (walk(true) != walk(false) && ++differences <= 5)
                        ADD_FAILURE() << "record " << r << " instrument " << instrument;
                }
        }
        EXPECT_EQ(differences, 0);
        EXPECT_GT(indexedRecords, 60) << "the channel and send-unit modules are large enough to index";
    };
    // After the first comparison, notes on keys 36 to 59 go out on MIDI channels key % 4 at frame
    // offsets 0 to 23. One render then lets the engine move voices, and the comparison runs again
    // on a fresh thread.
    std::thread(compareAll).join();
    for (int key = 36; key < 36 + 24; ++key)
        rig->noteOn(key % 4, key, 100, key - 36);
    rig->render();
    std::thread(compareAll).join();
}

TEST_F(VstEngine, RoutesOfTheGraph) {
    EXPECT_EQ(countRoutes(engine(), "InsVolPan"), 28);
    EXPECT_EQ(countRoutes(engine(), "Kit Fxs 0"), 3);
    EXPECT_EQ(countRoutes(engine(), "Sli 5 Fxs 1"), 3);
    EXPECT_EQ(countRoutes(engine(), "Snd Fx 20"), 28);
    EXPECT_EQ(countRoutes(engine(), "GenSam"), 1);
    EXPECT_EQ(countRoutes(engine(), "DS Fil"), 1);
    EXPECT_EQ(countBuffers(engine(), "Mono OutBuf"), 20);
    EXPECT_EQ(countBuffers(engine(), "Stereo OutBuf"), 8);
    EXPECT_EQ(countBuffers(engine(), "Fx Send Buf"), 21);
}

TEST_F(VstEngine, SendsReachTheSendBuffersOfTheInstrumentsGroup) {
    Vandrel_c& e = engine();
    VandrelGloIns_c& set = e.getInsSet();
    struct Case {
        int instrument;
        int route0, route1;
        int buffer0, buffer1;
    };
    // Each case gives the instrument, the route values of its two sends, and the send buffers
    // those sends are expected to reach.
    const Case cases[] = {
        {5, 2, 0, 2, 0},      // a pad
        {115, 2, 0, 8, 6},    // a slice of loop 1
        {50, 0, 1, 0, 1},     // the preview instrument belongs to the kit
        {51, 0, 1, 3, 4},     // the first slice of loop 0
        {434, 2, 2, 20, 20},  // both sends of the last slice into one buffer
    };
    for (const Case& c : cases) {
        setRouting(e, set, c.instrument, VandrelGloIns_c::pSFx0Route, c.route0);
        setRouting(e, set, c.instrument, VandrelGloIns_c::pSFx1Route, c.route1);
        VandrelInst_c& channel = e.getChannel(c.instrument);
        EXPECT_EQ(channel.getOutputStage(1).getOutBuf(true), &e.getSendBuffer(c.buffer0)) << c.instrument;
        EXPECT_EQ(channel.getOutputStage(2).getOutBuf(true), &e.getSendBuffer(c.buffer1)) << c.instrument;
        EXPECT_EQ(channel.getOutBuf(3), nullptr);
        // Sound: with both sends up, exactly those send buffers are written.
        setStage(e, c.instrument, 1, GloVolPan_c::ParaLevel, 0);
        setStage(e, c.instrument, 2, GloVolPan_c::ParaLevel, 0);
        feedChannel(*rig, c.instrument, 0.5f, 0.5f);
        for (int k = 0; k < Vandrel_c::SendUnits; ++k) {
            const bool written = e.getSendBuffer(k).getWriteState() != InBuffer2_c::WriteNone;
            EXPECT_EQ(written, k == c.buffer0 || k == c.buffer1) << "instrument " << c.instrument << " buffer " << k;
        }
        float* l = nullptr;
        float* r = nullptr;
        ASSERT_TRUE(e.getSendBuffer(c.buffer0).wantReadStereo(&l, &r));
        // The input of 0.5 times the centre gain of 1.4 * sqrt(0.5) gives about 0.495. When both
        // sends land in one buffer they add, giving about 0.99.
        const float expected = (c.buffer0 == c.buffer1 ? 2.0f : 1.0f) * 0.5f * 1.4f * std::sqrt(0.5f);
        EXPECT_NEAR(l[0], expected, 1e-5f);
        EXPECT_NEAR(r[255], expected, 1e-5f);
        // The sends go back to the silent bottom step and to routes 0 and 1, so later tests on the
        // shared engine do not hear them.
        setStage(e, c.instrument, 1, GloVolPan_c::ParaLevel, -301);
        setStage(e, c.instrument, 2, GloVolPan_c::ParaLevel, -301);
        setRouting(e, set, c.instrument, VandrelGloIns_c::pSFx0Route, 0);
        setRouting(e, set, c.instrument, VandrelGloIns_c::pSFx1Route, 1);
    }
}

TEST_F(VstEngine, UnchangedChannelsNeverRebindAndOneMovedChannelRebindsAllOnce) {
    // This first render settles the binding, so the three renders after it must leave the bind
    // count where it is.
    rig->render();
    const uint64_t before = engine().getOutputBindCount();
    for (int b = 0; b < 3; ++b)
        rig->render();
    EXPECT_EQ(engine().getOutputBindCount(), before);

    std::vector<float> moved(EngineRig::Block);
    // Moving a single host pointer must cause exactly one rebind. The checks after it show every
    // object bound again: stereo object k takes pointers 2k and 2k + 1 into slots 0 and 2, and
    // mono objects 8 to 27 take pointers 16 to 35 into slot 0.
    rig->pointers[5] = moved.data();
    rig->render();
    EXPECT_EQ(engine().getOutputBindCount(), before + 1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(engine().getOutputObject(k).getSlot(0), rig->pointers[2 * k]) << k;
        EXPECT_EQ(engine().getOutputObject(k).getSlot(2), rig->pointers[2 * k + 1]) << k;
    }
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(engine().getOutputObject(8 + j).getSlot(0), rig->pointers[16 + j]) << j;
    rig->render();
    EXPECT_EQ(engine().getOutputBindCount(), before + 1);
    // The pointer goes back to the rig's own storage, so this render rebinds again and later tests
    // render into channels.
    rig->pointers[5] = rig->channels[5].data();
    rig->render();
}

// ---------------------------------------------------------------------------
// The other layouts

TEST(EngineLayouts, AudioUnitOutputSelectionPicksOneObject) {
    EngineRig rig(VandrelLayoutAU);
    Vandrel_c& e = *rig.engine;
    EXPECT_EQ(rig.channelCount, 24);
    EXPECT_EQ(e.getOutputObjectCount(), 16);
    EXPECT_EQ(countRoutes(e, "InsVolPan"), 16);
    rig.render();
    struct Case {
        int selection;
        std::set<int> channels;
    };
    // Selections 0 to 7 play the stereo pair 2s, 2s + 1, while selections 8 to 15 play the single
    // mono channel 8 + s. For example, 7 gives channels 14 and 15, and 9 gives channel 17.
    const Case cases[] = {{9, {17}}, {0, {0, 1}}, {7, {14, 15}}, {8, {16}}, {15, {23}}};
    for (const Case& c : cases) {
        setRouting(e, e.getSynGloIns(), 3, SynGloIns_c::pOutputSelection, c.selection);
        feedChannel(rig, 3, 0.5f, 0.5f);
        EXPECT_EQ(soundingChannels(rig), c.channels) << "selection " << c.selection;
    }
}

TEST(EngineLayouts, Vst32HasThirtyTwoStereoOutputsAndNoMono) {
    EngineRig rig(VandrelLayoutVST32);
    Vandrel_c& e = *rig.engine;
    EXPECT_EQ(e.getOutputObjectCount(), 32);
    EXPECT_EQ(countRoutes(e, "InsVolPan"), 32);
    EXPECT_EQ(countBuffers(e, "Mono OutBuf"), 0);
    EXPECT_EQ(countBuffers(e, "Stereo OutBuf"), 32);
    rig.render();
    // Selection 31, the last of the 32 stereo outputs, sounds on host channels 62 and 63.
    setRouting(e, e.getSynGloIns(), 7, SynGloIns_c::pOutputSelection, 31);
    feedChannel(rig, 7, 0.5f, 0.5f);
    EXPECT_EQ(soundingChannels(rig), (std::set<int>{62, 63}));
    // A send unit's output stage follows its "Output Selection Ins".
    VandrelFxSend_c& unit = e.getSendUnit(4);
    // The new value takes effect only through the postprocess call after it. Output value 30 binds
    // the unit's output stage to output object 30.
    unit.setParaVal(4, VandrelFxSend_c::ParaOutput, 30);
    e.postprocessParaChangeFxs(4, &unit, VandrelFxSend_c::ParaOutput);
    EXPECT_EQ(unit.getOutputStage().getOutBuf(true), &e.getOutputObject(30));
}

} // namespace
