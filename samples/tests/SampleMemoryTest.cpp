// The sample memory: the follow-up of layer parameters, loading and shared
// files, the layers of a note with alternation and velocity cross-fade, end
// and frame limits, and the range checks of every operation.
#include "Source/Synth/tests/AllocCounter.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace sampletest;
using W = WaveRAM2_c;

namespace {

class SampleMemory : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    Memory m;
    // sineFile is initialised after dir because members initialise in declaration order; dir.file
    // only gives the path, and the file itself is written in SetUp.
    std::string sineFile = dir.file("sine.wav");

    // gtest runs SetUp before every TEST_F, so each test starts with a fresh directory and this
    // file: 1000 mono frames at 44100 Hz. Most counts below come from it: 1000 frames, 999 as the
    // last frame, 1000 / 44100 s as the length.
    void SetUp() override { writeWav(sineFile, 1000, 1, 44100, sine100); }
};

TEST_F(SampleMemory, FilenameLoadsFreesAndReportsEveryAttempt) {
    m.load(0, 0, sineFile);
    // ASSERT rather than EXPECT, so the test stops before infos.back() is read from an empty
    // vector.
    ASSERT_EQ(m.sample(0, 0).frames, 1000);
    ASSERT_EQ(m.receiver.infos.size(), 1u);
    EXPECT_EQ(m.receiver.entries.back(), -1);
    EXPECT_EQ(m.receiver.infos.back().instrument, 0);
    EXPECT_EQ(m.receiver.infos.back().maxChannels, 1);
    EXPECT_EQ(m.receiver.infos.back().maxBits, 16);
    EXPECT_EQ(m.receiver.infos.back().maxSampleRate, 44100);
    // Worked: the longest length is in seconds, frames over rate, 1000 / 44100 ≈ 0.0227 s.
    EXPECT_FLOAT_EQ(m.receiver.infos.back().longestLength, 1000.0f / 44100.0f);

    // An empty name frees the layer and loads and reports nothing.
    m.load(0, 0, "");
    EXPECT_EQ(m.sample(0, 0).frames, 0);
    // infos still holds one entry: freeing through an empty name sends no report.
    EXPECT_EQ(m.receiver.infos.size(), 1u);

    // A failed load is reported too.
    m.ram->setFlagAskForMissing(false);
    // With asking for missing files switched off, the absent file fails without a prompt. It is
    // still reported, with maxChannels 0, and its path stays recorded as the layer's filename.
    m.load(3, 2, dir.file("absent.wav"));
    EXPECT_EQ(m.sample(3, 2).frames, 0);
    ASSERT_EQ(m.receiver.infos.size(), 2u);
    EXPECT_EQ(m.receiver.infos.back().instrument, 3);
    EXPECT_EQ(m.receiver.infos.back().maxChannels, 0);
    EXPECT_EQ(m.ram->getSampleFilename(3, 2), Tool::Disk::Path_c(dir.file("absent.wav")));
}

// With loading disabled, a load only records the path. loadSamples(0, 10) later loads the recorded
// paths of slots 0 to 10, which includes slot 2.
TEST_F(SampleMemory, LoadingOffRecordsPathsThatLoadSamplesLoadsLater) {
    m.load(2, 4, sineFile);
    m.ram->setFlagLoadEnabled(false);
    m.load(2, 4, sineFile);
    m.load(2, 5, sineFile);
    EXPECT_EQ(m.sample(2, 4).frames, 0);
    EXPECT_EQ(m.sample(2, 5).frames, 0);
    EXPECT_EQ(m.ram->getSampleFilename(2, 5), Tool::Disk::Path_c(sineFile));
    m.ram->setFlagLoadEnabled(true);
    m.ram->loadSamples(0, 10);
    EXPECT_EQ(m.sample(2, 4).frames, 1000);
    EXPECT_EQ(m.sample(2, 5).frames, 1000);
    // InsSamples(2, false) counts the two layers that now hold data.
    EXPECT_EQ(m.ram->InsSamples(2, false), 2);
    EXPECT_EQ(m.ram->InsSamples(2, true), 0);  // layer 0 is empty
}

TEST_F(SampleMemory, CmdLoadFilenameLoadsThroughTheFilename) {
    // Writing a path to layer 7's CmdLoadFilename parameter both records the filename and loads
    // the file. Memory::para(layer, offset) gives the index of that layer's parameter within the
    // slot.
    m.ram->setParaPath(1, Memory::para(7, W::CmdLoadFilename), Tool::Disk::Path_c(sineFile));
    EXPECT_EQ(m.ram->getSampleFilename(1, 7), Tool::Disk::Path_c(sineFile));
    EXPECT_EQ(m.sample(1, 7).frames, 1000);
}

TEST_F(SampleMemory, LoadNormalisesToFullScaleAndRunningSumWhenAsked) {
    // The peak is the -0.25 at frame 50. Normalising scales by 4, so frame 50 reads -1.0 and the
    // 0.1 frames read 0.4 (144-145).
    writeWav(dir.file("quiet.wav"), 200, 1, 44100, [](int, int i) { return i == 50 ? -0.25 : 0.1; });
    m.load(0, 0, dir.file("quiet.wav"));
    const WaveSample_c& plain = m.sample(0, 0);
    EXPECT_FALSE(plain.runningSum);
    EXPECT_NEAR(plain.left[50], -1.0f, 1e-6f);
    EXPECT_NEAR(plain.left[0], 0.4f, 1e-3f);

    // Another file: the same one would be shared with layer 0 as it is.
    writeWav(dir.file("quiet2.wav"), 200, 1, 44100, [](int, int i) { return i == 50 ? -0.25 : 0.1; });
    // The running-sum flag affects later loads only; layer 0 keeps runningSum false.
    m.ram->setFlagRunningSum(true);
    m.load(0, 1, dir.file("quiet2.wav"));
    const WaveSample_c& summed = m.sample(0, 1);
    EXPECT_TRUE(summed.runningSum);
    // DC removed: the running sum ends near zero.
    EXPECT_NEAR(summed.left[199], 0.0f, 1e-3f);
}

// ZoneCase holds the value written to ZoneHi, the expected ZoneLo and ZoneHi parameters, and the
// expected zoneHi field of the record.
struct ZoneCase {
    const char* name;
    bool singleKeyZone;
    int zoneHi;
    int paraLo, paraHi, fieldHi;
};

TEST_F(SampleMemory, ZoneHiFollowUp) {
    // Worked: in single-key mode, ZoneHi 128 widens the parameters to 0..128 and the field keeps
    // 128. Outside that mode the parameter is held to 127, while the field still gets 128.
    const ZoneCase cases[] = {
        {"single key 57", true, 57, 57, 57, 57},
        {"single key 128 tracks every key", true, 128, 0, 128, 128},
        {"128 outside single-key mode", false, 128, 0, 127, 128},
        {"plain 90", false, 90, 0, 90, 90},
    };
    // Each case uses its own slot (1 to 4), so zones set by one case never meet the next.
    int slot = 0;
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++slot;
        m.ram->setFlagSingleKeyZone(c.singleKeyZone);
        m.load(slot, 0, sineFile);
        m.set(slot, 0, W::ZoneHi, c.zoneHi);
        EXPECT_EQ(m.get(slot, 0, W::ZoneLo), c.paraLo);
        EXPECT_EQ(m.get(slot, 0, W::ZoneHi), c.paraHi);
        EXPECT_EQ(m.sample(slot, 0).zoneHi, c.fieldHi);
        EXPECT_EQ(m.sample(slot, 0).zoneLo, c.paraLo);
        // The layer sounds on exactly the keys of its parameters.
        for (int key : {0, 56, 57, 58, 127}) {
            const bool inside = key >= c.paraLo && key <= c.paraHi;
            // Keys 56 to 58 straddle the single key 57. Key 127 separates the 0..127 and 0..128
            // cases from plain 90.
            EXPECT_EQ(m.pick(slot, Note_c(key, 100)).size(), inside ? 1u : 0u) << key;
        }
    }
}

TEST_F(SampleMemory, KeySyncSpreadsZonesToAllLayers) {
    // With Key Sync on slot 4, a zone edit on any layer writes the same zones to every layer, in
    // both the parameters and the records.
    m.ram->setParaVal(4, W::ParaKeySync, 1);
    m.set(4, 3, W::ZoneLo, 40);
    m.set(4, 3, W::ZoneHi, 70);
    for (int layer = 0; layer < W::Layers; ++layer) {
        EXPECT_EQ(m.get(4, layer, W::ZoneLo), 40) << layer;
        EXPECT_EQ(m.get(4, layer, W::ZoneHi), 70) << layer;
        EXPECT_EQ(m.sample(4, layer).zoneLo, 40) << layer;
        EXPECT_EQ(m.sample(4, layer).zoneHi, 70) << layer;
    }
    EXPECT_EQ(m.get(5, 0, W::ZoneLo), 0);  // other slots untouched

    // Notes hear it at once: an edit of an empty layer moves the zones of
    // the loaded ones too.
    for (int layer : {0, 1, 2})
        m.load(4, layer, sineFile);
    EXPECT_EQ(m.pick(4, Note_c(60, 100)), (std::vector<int>{0, 1, 2}));
    // Layer 7 holds nothing, yet its ZoneHi of 50 is copied to the loaded layers: key 60 falls
    // silent and key 45 still sounds.
    m.set(4, 7, W::ZoneHi, 50);
    EXPECT_TRUE(m.pick(4, Note_c(60, 100)).empty());
    EXPECT_EQ(m.pick(4, Note_c(45, 100)), (std::vector<int>{0, 1, 2}));
}

TEST_F(SampleMemory, AlterneOnLayerZeroSwitchesOffAndMembersCopyTheirLeadersZones) {
    // Layer 0 has no layer before it to group with, so its Alterne is refused and reads back 0.
    m.set(0, 0, W::Alterne, 1);
    EXPECT_EQ(m.get(0, 0, W::Alterne), 0);

    m.set(0, 3, W::ZoneLo, 30);
    m.set(0, 3, W::VeloHi, 90);
    // Layers 4 and 5 join the group led by layer 3 and take its zone and velocity limits as they
    // join (220-221).
    m.set(0, 4, W::Alterne, 1);
    m.set(0, 5, W::Alterne, 1);
    EXPECT_EQ(m.get(0, 5, W::ZoneLo), 30);
    EXPECT_EQ(m.get(0, 5, W::VeloHi), 90);
    // The leader's edit spreads, a member's own edit is undone.
    m.set(0, 3, W::ZoneHi, 80);
    EXPECT_EQ(m.get(0, 4, W::ZoneHi), 80);
    EXPECT_EQ(m.get(0, 5, W::ZoneHi), 80);
    m.set(0, 5, W::VeloLo, 50);
    // A member's VeloLo edit is put back to the leader's value, which is still the default 1.
    EXPECT_EQ(m.get(0, 5, W::VeloLo), 1);
    // Layer 6 never joined the group and keeps the default ZoneHi of 127.
    EXPECT_EQ(m.get(0, 6, W::ZoneHi), 127);
}

// Fixture for group and pick tests. firstLayers plays key 60 at velocity 100 notes times and
// records the first picked layer of each note, or -1 when a note picks nothing, so the turn order
// can be compared as one vector.
class SampleMemoryGroups : public SampleMemory {
protected:
    void loadLayers(int slot, std::initializer_list<int> list) {
        for (int layer : list)
            m.load(slot, layer, sineFile);
    }
    std::vector<int> firstLayers(int slot, int notes) {
        std::vector<int> out;
        for (int i = 0; i < notes; ++i) {
            const std::vector<int> picked = m.pick(slot, Note_c(60, 100));
            out.push_back(picked.empty() ? -1 : picked.front());
        }
        return out;
    }
};

// Worked: the group is layers 3, 4 and 5. The first note gives 4, then 5, then back to the leader
// 3, so five notes read 4, 5, 3, 4, 5.
TEST_F(SampleMemoryGroups, CyclingPlaysTheGroupInTurnStartingWithItsSecondLayer) {
    loadLayers(1, {3, 4, 5});
    m.set(1, 4, W::Alterne, 1);
    m.set(1, 5, W::Alterne, 1);
    EXPECT_EQ(firstLayers(1, 5), (std::vector<int>{4, 5, 3, 4, 5}));
}

TEST_F(SampleMemoryGroups, RandomPicksStayInTheGroupAndRandomPlusNeverRepeats) {
    // Layers 0 and 1 form one group in AltRandomPlus mode. Over 40 notes no pick may repeat the
    // one before it, which with two layers means strict alternation.
    loadLayers(2, {0, 1});
    m.set(2, 1, W::Alterne, 1);
    m.ram->setParaVal(2, W::ParaAltMode, W::AltRandomPlus);
    const std::vector<int> plus = firstLayers(2, 40);
    for (size_t i = 1; i < plus.size(); ++i)
        EXPECT_NE(plus[i], plus[i - 1]) << i;

    loadLayers(3, {0, 1, 2});
    m.set(3, 1, W::Alterne, 1);
    m.set(3, 2, W::Alterne, 1);
    // AltRandom over three layers, 90 notes: each layer is expected about 30 times and must appear
    // more than 10, so a fixed choice fails while ordinary chance passes.
    m.ram->setParaVal(3, W::ParaAltMode, W::AltRandom);
    int seen[3] = {};
    for (int layer : firstLayers(3, 90)) {
        ASSERT_GE(layer, 0);
        ASSERT_LE(layer, 2);
        ++seen[layer];
    }
    for (int count : seen)
        EXPECT_GT(count, 10);
}

TEST_F(SampleMemoryGroups, AtMostMaxLayersInLayerOrderAGroupCountingOnce) {
    // With six loaded layers and the default limit of four, only the first four in layer order
    // sound.
    loadLayers(0, {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(m.pick(0, Note_c(60, 100)), (std::vector<int>{0, 1, 2, 3}));
    // Grouped, layers 0 and 1 take one place, so layer 4 now fits. The group's turn gives 1 on
    // this note and 0 on the next (281).
    m.set(0, 1, W::Alterne, 1);
    EXPECT_EQ(m.pick(0, Note_c(60, 100)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m.pick(0, Note_c(60, 100)), (std::vector<int>{0, 2, 3, 4}));
    // A limit of 2 keeps the group's next turn, layer 1, and layer 2.
    EXPECT_EQ(m.pick(0, Note_c(60, 100), 2), (std::vector<int>{1, 2}));
}

TEST_F(SampleMemoryGroups, OnlyLayersHoldingDataSoundUpToTheLastLayerAndAFreedLayerFallsSilent) {
    // Layers with gaps between them, up to the last one, all sound: empty layers are skipped, not
    // treated as the end.
    loadLayers(4, {2, 9, W::Layers - 1});
    EXPECT_EQ(m.pick(4, Note_c(60, 100)), (std::vector<int>{2, 9, W::Layers - 1}));
    m.load(4, 9, "");
    EXPECT_EQ(m.pick(4, Note_c(60, 100)), (std::vector<int>{2, W::Layers - 1}));
    m.load(4, 2, "");
    m.load(4, W::Layers - 1, "");
    EXPECT_TRUE(m.pick(4, Note_c(60, 100)).empty());
    // Loaded again, a layer sounds again; its neighbour slot stays silent.
    loadLayers(4, {9});
    EXPECT_EQ(m.pick(4, Note_c(60, 100)), (std::vector<int>{9}));
    // Slot 5 was never loaded, so reloading slot 4 leaves it silent.
    EXPECT_TRUE(m.pick(5, Note_c(60, 100)).empty());
}

TEST_F(SampleMemoryGroups, TheLeaderDecidesWhetherAGroupSoundsAnEmptyMemberIsStillPicked) {
    // Only the leader, layer 0, holds data; member 1 is empty.
    loadLayers(0, {0});
    m.set(0, 1, W::Alterne, 1);
    // Layer 1 holds nothing; its turn hands it out anyway.
    EXPECT_EQ(firstLayers(0, 3), (std::vector<int>{1, 0, 1}));
    // Outside the leader's zones the group stays silent, whatever the
    // members' own zones were.
    m.set(0, 0, W::ZoneHi, 50);
    // ZoneHi 50 on the leader silences the whole group at key 60.
    EXPECT_TRUE(m.pick(0, Note_c(60, 100)).empty());
}

// alloccount::Watch counts heap allocations from its construction to stop(). Here it spans 127
// prepProcWR calls, one per velocity.
TEST_F(SampleMemoryGroups, PickingTheLayersOfANoteAllocatesNothing) {
    for (int layer = 0; layer < W::Layers; ++layer)
        m.load(0, layer, sineFile);
    // Every third layer from 1 joins a group. Together with a raised VeloLo on layer 10 and
    // random-plus turns, the calls cover grouping, velocity limits and random picks.
    for (int layer = 1; layer < W::Layers; layer += 3)
        m.set(0, layer, W::Alterne, 1);
    m.set(0, 10, W::VeloLo, 60);
    m.ram->setParaVal(0, W::ParaAltMode, W::AltRandomPlus);
    // The buffers are made before the watch starts, so only allocations inside prepProcWR are
    // counted.
    WaveSample_c* out[5];
    LayerNote_c values[4];
    alloccount::Watch watch;
    for (int velocity = 1; velocity <= 127; ++velocity)
        m.ram->prepProcWR(0, Note_c(60, velocity), out, values, 4);
    EXPECT_EQ(watch.stop(), 0);
}

struct FadeCase {
    int velocity;
    float lowerGain, upperGain;
};

TEST_F(SampleMemoryGroups, OverlappingVelocityZonesCrossFade) {
    // Layer 0 covers velocities up to 80 and layer 1 from 60, so the 21 velocities 60..80 overlap.
    loadLayers(0, {0, 1});
    m.set(0, 0, W::VeloHi, 80);
    m.set(0, 1, W::VeloLo, 60);
    // Worked: the upper layer gets (velocity - 60 + 1) / 22 and the lower one the rest. Velocity
    // 60 gives 21/22 and 1/22, 70 gives 11/22 = 0.5 each, 80 gives 1/22 and 21/22.
    const FadeCase cases[] = {
        {70, 0.5f, 0.5f},
        {60, 21.0f / 22.0f, 1.0f / 22.0f},
        {80, 1.0f / 22.0f, 21.0f / 22.0f},
    };
    for (const FadeCase& c : cases) {
        std::vector<LayerNote_c> values;
        // The values come back one per picked layer, in the order of the picked layers.
        ASSERT_EQ(m.pick(0, Note_c(60, c.velocity), 4, &values), (std::vector<int>{0, 1}));
        EXPECT_FLOAT_EQ(values[0].gain, c.lowerGain) << c.velocity;
        EXPECT_FLOAT_EQ(values[1].gain, c.upperGain) << c.velocity;
    }
    // Outside the overlap only one layer sounds, at its own gain.
    std::vector<LayerNote_c> values;
    // Velocity 30 lies below layer 1's VeloLo of 60, so only layer 0 sounds.
    EXPECT_EQ(m.pick(0, Note_c(60, 30), 4, &values), (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(values[0].gain, 1.0f);
    // The layers' own records are not touched by a note.
    EXPECT_FLOAT_EQ(m.sample(0, 0).gain, 1.0f);
}

TEST_F(SampleMemory, NoteValuesComeFromThePickedLayersParameters) {
    // The output rate is 48000 Hz. Worked: Delay 100 is 10.0 ms, which at 48000 Hz is 480 frames
    // (363).
    m.ram->setSampleRate(48000.0f);
    m.load(0, 0, sineFile);
    m.set(0, 0, W::Delay, 100);   // 10.0 ms
    m.set(0, 0, W::Root, 69);     // 440 Hz
    m.set(0, 0, W::Volume, -30);  // -6 dB
    m.set(0, 0, W::StartFrame, 0);
    std::vector<LayerNote_c> values;
    ASSERT_EQ(m.pick(0, Note_c(60, 100), 4, &values).size(), 1u);
    const LayerNote_c& v = values[0];
    EXPECT_EQ(v.delay, 480);
    EXPECT_NEAR(v.rootFreq, 440.0f, 1e-3f);
    EXPECT_NEAR(v.rootRecip, 1.0f / 440.0f, 1e-9f);
    // ratePerRoot uses the file's rate, not the output rate: 44100 / 440 ≈ 100.23.
    EXPECT_NEAR(v.ratePerRoot, 44100.0f / 440.0f, 1e-3f);
    EXPECT_NEAR(v.gain, std::pow(1.0233738422393799, -30.0), 1e-6);
    // The note keeps the file's own rate, 44100, beside the 48000 output rate.
    EXPECT_EQ(v.sampleRate, 44100);
    EXPECT_EQ(v.channels, 1);
    // A silent bottom step.
    m.set(0, 0, W::Volume, -241);
    ASSERT_EQ(m.pick(0, Note_c(60, 100), 4, &values).size(), 1u);
    EXPECT_EQ(values[0].gain, 0.0f);
}

struct LoopCase {
    const char* name;
    std::vector<std::pair<int, int>> steps;  // (layer parameter, value) in order
    int wantStart, wantEnd;
};

TEST_F(SampleMemory, LoopPointRules) {
    // Worked: in the first case loop start 800 lies above loop end 500 and drops to 500. In the
    // third, the raise to start frame 600 passes loop end 500 and is cut back to 500.
    const LoopCase cases[] = {
        {"loop start above loop end becomes loop end",
         {{W::StartFrame, 100}, {W::LoopEndFrame, 500}, {W::LoopStartFrame, 800}}, 500, 500},
        {"loop start below start frame is raised to it",
         {{W::StartFrame, 100}, {W::LoopEndFrame, 500}, {W::LoopStartFrame, 50}}, 100, 500},
        {"raised to start frame, then limited by loop end",
         {{W::LoopEndFrame, 500}, {W::StartFrame, 600}, {W::LoopStartFrame, 50}}, 500, 500},
        {"loop end below loop start becomes loop start",
         {{W::StartFrame, 400}, {W::LoopEndFrame, 600}, {W::LoopStartFrame, 400}, {W::LoopEndFrame, 300}}, 400,
         400},
        {"loop end beyond the sample is held to the last frame", {{W::LoopEndFrame, 5000}}, 0, 999},
    };
    int slot = 0;
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++slot;
        m.load(slot, 0, sineFile);
        // Suppression keeps the points where the rules put them, so each case sees only the
        // ordering and range rules.
        m.set(slot, 0, W::SuppressAutoXCross, 1);
        for (auto [offset, value] : c.steps)
            m.set(slot, 0, offset, value);
        EXPECT_EQ(m.get(slot, 0, W::LoopStartFrame), c.wantStart);
        EXPECT_EQ(m.get(slot, 0, W::LoopEndFrame), c.wantEnd);
        EXPECT_EQ(m.sample(slot, 0).loopStart, c.wantStart);
        EXPECT_EQ(m.sample(slot, 0).loopEnd, c.wantEnd);
    }
    // Without the suppression both points move to crossings.
    m.load(0, 0, sineFile);
    m.set(0, 0, W::LoopEndFrame, 740);
    m.set(0, 0, W::LoopStartFrame, 260);
    // Without suppression, loop start 260 moves down to 251 and loop end 740 moves up to 751.
    EXPECT_EQ(m.get(0, 0, W::LoopStartFrame), 251);
    EXPECT_EQ(m.get(0, 0, W::LoopEndFrame), 751);
}

TEST_F(SampleMemory, StartAndEndBeyondTheSampleMoveToTheLastFrameAndItsCrossing) {
    struct Case {
        int offset;
        bool suppress;
        int want;
    } const cases[] = {
        {W::StartFrame, true, 999},
        {W::StartFrame, false, 951},  // the closest crossing below 999
        {W::EndFrame, true, 999},
        {W::EndFrame, false, 951},
    };
    int slot = 0;
    for (const Case& c : cases) {
        ++slot;
        m.load(slot, 0, sineFile);
        m.set(slot, 0, W::SuppressAutoXCross, c.suppress ? 1 : 0);
        // 5000 lies past the 1000-frame sample. It is held to the last frame 999, or with
        // crossings on, to 951.
        m.set(slot, 0, c.offset, 5000);
        EXPECT_EQ(m.get(slot, 0, c.offset), c.want) << c.offset << " " << c.suppress;
        const WaveSample_c& s = m.sample(slot, 0);
        EXPECT_EQ(c.offset == W::StartFrame ? s.start : s.end, c.want);
    }
    // End Frame 0 plays to the end and stays 0.
    m.load(0, 0, sineFile);
    // End Frame 0 is neither moved to a crossing nor raised.
    m.set(0, 0, W::EndFrame, 0);
    EXPECT_EQ(m.get(0, 0, W::EndFrame), 0);
    EXPECT_EQ(m.sample(0, 0).end, 0);
}

TEST_F(SampleMemory, RestoredLoopPointsStayAFilenameChangeAdoptsTheFiles) {
    // The file carries loop points 100 and 800, and the load adopts them as the layer's loop
    // parameters.
    writeWav(dir.file("looped.wav"), 1000, 1, 44100, sine100, 100, 800);
    m.load(0, 0, dir.file("looped.wav"));
    EXPECT_EQ(m.get(0, 0, W::LoopStartFrame), 100);
    EXPECT_EQ(m.get(0, 0, W::LoopEndFrame), 800);

    // A restore writes the stored values quietly, then refreshes the set.
    m.ram->clearAllSampleLimits(1);
    // With slot 1's limits lifted, the raw values go straight into the parameter set.
    // postprocessParaChange(1, -1) then loads the file and keeps 200 and 600 instead of the file's
    // 100 and 800.
    m.ram->getParaSet()->setParaPath(1, Memory::para(0, W::Filename), Tool::Disk::Path_c(dir.file("looped.wav")));
    m.ram->getParaSet()->setParaVal(1, Memory::para(0, W::LoopStartFrame), 200);
    m.ram->getParaSet()->setParaVal(1, Memory::para(0, W::LoopEndFrame), 600);
    m.ram->postprocessParaChange(1, -1);
    EXPECT_EQ(m.sample(1, 0).frames, 1000);
    EXPECT_EQ(m.get(1, 0, W::LoopStartFrame), 200);
    EXPECT_EQ(m.get(1, 0, W::LoopEndFrame), 600);
    EXPECT_EQ(m.sample(1, 0).loopStart, 200);
    EXPECT_EQ(m.sample(1, 0).loopEnd, 600);
    // The frame limits follow the loaded sample again.
    m.set(1, 0, W::LoopEndFrame, 5000);
    // After the refresh the frame limits are back, so 5000 cannot pass the last frame 999.
    EXPECT_LE(m.get(1, 0, W::LoopEndFrame), 999);
}

// A full refresh of a slot: a layer that held a file and is restored
// without one falls silent; an empty layer restored with a file and other
// values sounds with them; a layer that stays empty stays silent.
TEST_F(SampleMemory, AFullRefreshFreesLoadsAndPublishesEachLayer) {
    m.load(2, 0, sineFile);
    ParaSet_c& set = *m.ram->getParaSet();
    set.setParaPath(2, Memory::para(0, W::Filename), Tool::Disk::Path_c::EmptyPath);
    set.setParaPath(2, Memory::para(1, W::Filename), Tool::Disk::Path_c(sineFile));
    set.setParaVal(2, Memory::para(1, W::Delay), 100);  // 10.0 ms
    set.setParaVal(2, Memory::para(1, W::Volume), -30);
    // -1 refreshes every layer of slot 2 from the values just written.
    m.ram->postprocessParaChange(2, -1);
    EXPECT_EQ(m.sample(2, 0).frames, 0);
    EXPECT_EQ(m.sample(2, 1).frames, 1000);
    EXPECT_EQ(m.sample(2, 2).frames, 0);
    std::vector<LayerNote_c> values;
    EXPECT_EQ(m.pick(2, Note_c(60, 100), 4, &values), (std::vector<int>{1}));
    // 441 frames is 10 ms at 44100 Hz; no setSampleRate call precedes it in this test.
    EXPECT_EQ(values[0].delay, 441);
    EXPECT_NEAR(values[0].gain, std::pow(1.0233738422393799, -30.0), 1e-6);
    // The same refresh again changes nothing.
    m.ram->postprocessParaChange(2, -1);
    EXPECT_EQ(m.pick(2, Note_c(60, 100), 4, &values), (std::vector<int>{1}));
    EXPECT_EQ(values[0].delay, 441);
}

TEST_F(SampleMemory, OneFileInThreeLayersIsHeldOnce) {
    m.load(0, 0, sineFile);
    m.load(0, 1, sineFile);
    m.load(7, 2, sineFile);
    WaveSample_c& a = m.sample(0, 0);
    WaveSample_c& b = m.sample(0, 1);
    WaveSample_c& c = m.sample(7, 2);
    // The first load reads the file and becomes master. The two later loads of the same file, in
    // another layer and another slot, become virtual and share its left pointer.
    EXPECT_TRUE(a.info.isMaster());
    EXPECT_TRUE(b.info.isVirtual());
    EXPECT_TRUE(c.info.isVirtual());
    EXPECT_EQ(b.left, a.left);
    EXPECT_EQ(c.left, a.left);
    const std::vector<float> original(a.left, a.left + a.frames);

    // Freeing the master: the second layer inherits, the third follows it.
    m.ram->freeSample(0, 0);
    EXPECT_EQ(a.frames, 0);
    EXPECT_TRUE(b.info.isMaster());
    EXPECT_TRUE(c.info.isVirtual());
    // The third layer now points to the second as its master and shares its data.
    EXPECT_EQ(c.info.getMasterPtr(), &b);
    EXPECT_EQ(c.left, b.left);
    ASSERT_EQ(b.frames, 1000);
    EXPECT_EQ(std::vector<float>(b.left, b.left + b.frames), original);

    // And freeing that one leaves the third with a copy of its own.
    m.ram->freeSample(0, 1);
    // Once no master is left, the last holder becomes normal and owns a copy with the same
    // samples.
    EXPECT_TRUE(c.info.isNormal());
    ASSERT_EQ(c.frames, 1000);
    EXPECT_EQ(std::vector<float>(c.left, c.left + c.frames), original);
    EXPECT_EQ(m.pick(7, Note_c(60, 100)), (std::vector<int>{2}));
}

TEST_F(SampleMemory, AMastersBorrowersAreCountedAndHandedOnInLayerOrder) {
    // The master lies between its borrowers: the one before it inherits,
    // and the counts and first places follow every change.
    m.load(9, 0, sineFile);
    m.load(2, 5, sineFile);
    m.load(300, 1, sineFile);
    m.load(301, 3, sineFile);
    WaveSample_c& master = m.sample(9, 0);
    WaveSample_c& before = m.sample(2, 5);
    WaveSample_c& far = m.sample(300, 1);
    WaveSample_c& last = m.sample(301, 3);
    ASSERT_TRUE(master.info.isMaster());
    EXPECT_EQ(master.info.getBorrowerCount(), 3);
    // Worked: a borrower's place is slot * LayersPerSlotCode + layer. Slot 2 layer 5 comes first
    // because slot 2 precedes slots 300 and 301, even though it loaded after the master in slot 9.
    EXPECT_EQ(master.info.getFirstBorrowerPlace(), 2 * SampleInfo_c::LayersPerSlotCode + 5);

    // A borrower freed is counted off.
    m.ram->freeSample(301, 3);
    EXPECT_EQ(last.frames, 0);
    EXPECT_EQ(master.info.getBorrowerCount(), 2);

    m.ram->freeSample(9, 0);
    EXPECT_TRUE(before.info.isMaster());
    EXPECT_EQ(far.info.getMasterPtr(), &before);
    // The freed master is left with no borrowers and NoBorrower as its first place.
    EXPECT_EQ(master.info.getBorrowerCount(), 0);
    EXPECT_EQ(master.info.getFirstBorrowerPlace(), SampleInfo_c::NoBorrower);
    EXPECT_EQ(before.info.getBorrowerCount(), 1);
    // Only slot 300 layer 1 borrows now, so the first place is 300 * LayersPerSlotCode + 1.
    EXPECT_EQ(before.info.getFirstBorrowerPlace(), 300 * SampleInfo_c::LayersPerSlotCode + 1);

    m.ram->freeSample(2, 5);
    EXPECT_TRUE(far.info.isNormal());
    ASSERT_EQ(far.frames, 1000);
    EXPECT_EQ(before.info.getBorrowerCount(), 0);
    EXPECT_EQ(m.pick(300, Note_c(60, 100)), (std::vector<int>{1}));
}
TEST_F(SampleMemory, SlotsFreedTogetherFreeBorrowersFirstAndHandTheSampleOnlyOutside) {
    // A loop's sample in four slices, one of them borrowed from before the
    // master, and a borrower beyond the slices (each slot and layer in the
    // order loaded).
    const auto loadInTurn = [&](std::initializer_list<std::pair<int, int>> places) {
        for (const auto& [slot, layer] : places)
            m.load(slot, layer, sineFile);
    };
    // Slot 11 loads first and reads the file; slot 10 then borrows from a master that lies after
    // it in slot order.
    loadInTurn({{11, 0}, {10, 0}, {12, 0}, {13, 0}, {40, 2}});
    WaveSample_c& master = m.sample(11, 0);
    WaveSample_c& outside = m.sample(40, 2);
    ASSERT_TRUE(master.info.isMaster());
    ASSERT_EQ(master.info.getBorrowerCount(), 4);
    const std::vector<float> original(master.left, master.left + master.frames);

    // The borrowers go first: the master meets only the one outside, which
    // inherits the sample.
    const float* const shared = master.left;
    // Freeing slots 10 to 13 together empties their layer 0. Since the borrowers in range go
    // first, slot 40 is the only one left to inherit, and it ends up with its own copy, not the
    // shared pointer (583).
    m.ram->freeSamples(10, 13, 1);
    for (int slot = 10; slot <= 13; ++slot) {
        EXPECT_EQ(m.sample(slot, 0).frames, 0) << slot;
        EXPECT_EQ(m.sample(slot, 0).left, nullptr) << slot;
        EXPECT_TRUE(m.sample(slot, 0).info.isNormal()) << slot;
    }
    EXPECT_EQ(master.info.getBorrowerCount(), 0);
    EXPECT_TRUE(outside.info.isNormal());
    ASSERT_EQ(outside.frames, 1000);
    EXPECT_NE(outside.left, shared);
    EXPECT_EQ(std::vector<float>(outside.left, outside.left + outside.frames), original);
    EXPECT_EQ(m.pick(40, Note_c(60, 100)), (std::vector<int>{2}));

    // Shared within the slots alone, and with other layers and slots out of
    // range: those stay.
    loadInTurn({{20, 0}, {21, 0}, {21, 1}, {22, 0}});
    // Slot 20 is master; 21/0, 21/1 and 22/0 borrow. Freeing slots 20 and 21 empties layer 0 of
    // both, while 21/1 and 22/0 keep the samples and now share one buffer (596).
    m.ram->freeSamples(20, 21, 1);
    EXPECT_EQ(m.sample(20, 0).frames, 0);
    EXPECT_EQ(m.sample(21, 0).frames, 0);
    ASSERT_EQ(m.sample(21, 1).frames, 1000);
    ASSERT_EQ(m.sample(22, 0).frames, 1000);
    EXPECT_EQ(std::vector<float>(m.sample(22, 0).left, m.sample(22, 0).left + 1000), original);
    EXPECT_EQ(m.sample(22, 0).left, m.sample(21, 1).left);
}

TEST_F(SampleMemory, AMemoryDestroyedWithBorrowersFreesEverySampleOnce) {
    // Two shared files, each master with borrowers before and after it,
    // one borrower reversed (a copy of its own), and a sample of its own;
    // AddressSanitizer sees each freed once and none left.
    m.load(11, 0, sineFile);
    m.load(3, 4, sineFile);
    m.load(11, 1, sineFile);
    m.load(434, W::Layers - 1, sineFile);
    const std::string other = dir.file("other.wav");
    writeWav(other, 700, 2, 44100, sine100);
    m.load(200, 2, other);
    m.load(0, 0, other);
    m.load(201, 0, other);
    // Reversing a borrower gives it a reversed copy of its own, so it becomes normal and the
    // master keeps one borrower (616).
    m.set(201, 0, W::Reverse, 1);
    writeWav(dir.file("own.wav"), 300, 1, 44100, sine100);
    m.load(50, 7, dir.file("own.wav"));
    ASSERT_EQ(m.sample(11, 0).info.getBorrowerCount(), 3);
    ASSERT_EQ(m.sample(200, 2).info.getBorrowerCount(), 1);
    ASSERT_TRUE(m.sample(201, 0).info.isNormal());
    // Destroying the memory here lets AddressSanitizer check every free within the test.
    m.ram.reset();
}

TEST_F(SampleMemory, OnlyOneFileIsSharedNamesThatDifferInCaseAreTwoFiles) {
    // "Case.wav" and "case.wav": two files here, each played as its own.
    const std::string upper = dir.file("Case.wav");
    const std::string lower = dir.file("case.wav");
    writeWav(upper, 1000, 1, 44100, sine100);
    // Worked: a 50-frame period. Frame 25 is half a period, near 0; frame 12 gives sin(2π·12/50) ≈
    // 0.998, near 1.0 once 0.5 is normalised.
    writeWav(lower, 1000, 1, 44100, [](int, int i) { return 0.5 * std::sin(2.0 * M_PI * i / 50.0); });
    m.load(0, 0, upper);
    m.load(0, 1, lower);
    WaveSample_c& a = m.sample(0, 0);
    WaveSample_c& b = m.sample(0, 1);
    EXPECT_TRUE(a.info.isNormal());
    EXPECT_TRUE(b.info.isNormal());
    ASSERT_EQ(b.frames, 1000);
    EXPECT_NE(b.left, a.left);
    // Each holds its own sine: 100 and 50 frames per period (normalised to
    // full scale).
    EXPECT_NEAR(a.left[25], 1.0f, 0.01f);
    EXPECT_NEAR(b.left[25], 0.0f, 0.01f);
    EXPECT_NEAR(b.left[12], 1.0f, 0.01f);

    // A second name of one file (a hard link) differing only in case, and
    // the same name again: both borrow the first layer's data.
    const std::string link = dir.file("CASE.wav");
    // The link name must not exist yet. On a filesystem that ignores case it would already name
    // the upper-case file.
    ASSERT_EQ(std::filesystem::exists(link), false);
    std::filesystem::create_hard_link(upper, link);
    m.load(0, 2, link);
    m.load(0, 3, upper);
    EXPECT_TRUE(m.sample(0, 2).info.isVirtual());
    EXPECT_EQ(m.sample(0, 2).left, a.left);
    EXPECT_EQ(m.sample(0, 3).left, a.left);
}

TEST_F(SampleMemory, ReversingAVirtualCopyLeavesItsMasterForwards) {
    m.load(0, 0, sineFile);
    m.load(0, 1, sineFile);
    m.set(0, 1, W::Reverse, 1);
    WaveSample_c& a = m.sample(0, 0);
    WaveSample_c& b = m.sample(0, 1);
    // Reversing a borrower gives it a separate buffer and leaves the master forwards.
    EXPECT_NE(a.left, b.left);
    EXPECT_TRUE(b.reversed);
    EXPECT_FALSE(a.reversed);
    // Frame 0 of the reversed copy is the master's last frame, 999.
    EXPECT_EQ(b.left[0], a.left[999]);
    // A reversed layer lends nothing: a third load reads the file itself or
    // borrows from the forwards one.
    m.load(0, 2, sineFile);
    EXPECT_EQ(m.sample(0, 2).left[0], a.left[0]);
}

TEST_F(SampleMemory, MaximaOverTheSlotsLayers) {
    // 44100 stereo frames at 44100 Hz last 1.0 s, the longest. short.wav's 100 frames at 96000 Hz
    // give the highest rate.
    writeWav(dir.file("second.wav"), 44100, 2, 44100, [](int, int i) { return i % 2 ? 0.3 : -0.3; });
    writeWav(dir.file("short.wav"), 100, 1, 96000, sine100);
    m.load(9, 0, dir.file("second.wav"));
    m.load(9, 5, dir.file("short.wav"));
    EXPECT_FLOAT_EQ(m.ram->getMaxLength(9), 1.0f);
    EXPECT_EQ(m.ram->getMaxChannels(9), 2);
    EXPECT_EQ(m.ram->getMaxSampleRate(9), 96000);
    // Both files report 16 bits, like sineFile in the first test.
    EXPECT_EQ(m.ram->getMaxResolution(9), 16);
    EXPECT_TRUE(m.ram->InsHasSamples(9));
    EXPECT_FALSE(m.ram->InsHasSamples(10));
    m.set(9, 5, W::ZoneLo, 70);
    m.set(9, 0, W::ZoneHi, 50);
    // Zones 0..50 for layer 0 and 70..127 for layer 5 leave key 60 uncovered. Key 70 is still
    // covered even at velocity 0.
    EXPECT_FALSE(m.ram->InsHasSamples(9, Note_c(60, 100)));
    EXPECT_TRUE(m.ram->InsHasSamples(9, Note_c(70, 0)));
}

TEST_F(SampleMemory, OptimizeEndFindsTheCrossingBelowTheEnd) {
    struct Case {
        const char* name;
        int leftFlip, rightFlip;  // first negative frame per channel; -1 mono
        int end;
        int want;
        int start = 0;
    } const cases[] = {
        {"mono", 700, -1, 900, 700},
        {"mono, crossing too far below", 300, -1, 900, 900},
        {"stereo, lowest max between the candidates", 700, 650, 900, 700},
        {"end beyond the data is held to the last frame", 700, -1, 50000, 700},
        // A short slice never ends before it starts.
        {"crossing below the start frame", 700, -1, 760, 760, 720},
        {"crossing at the start frame", 700, -1, 760, 700, 700},
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++slot;
        // A negative rightFlip marks a mono file.
        const int channels = c.rightFlip < 0 ? 1 : 2;
        const std::string file = dir.file(std::string("flip") + std::to_string(c.leftFlip) + "_" +
                                          std::to_string(c.rightFlip) + ".wav");
        writeWav(file, 1000, channels, 44100, [&](int ch, int i) {
            return i < (ch == 0 ? c.leftFlip : c.rightFlip) ? 0.5 : -0.5;
        });
        m.load(slot, 0, file);
        m.ram->clearAllSampleLimits(slot);
        // Limits are lifted first so the raw start and end go in unchecked before optimizeEnd
        // runs.
        m.ram->getParaSet()->setParaVal(slot, Memory::para(0, W::StartFrame), c.start);
        m.ram->getParaSet()->setParaVal(slot, Memory::para(0, W::EndFrame), c.end);
        m.ram->optimizeEnd(slot, 0);
        EXPECT_EQ(m.get(slot, 0, W::EndFrame), c.want);
    }
}

// An end in silence or in a tail held off zero (a DC offset) has no
// crossing in the search: it stays, however often it is settled.
TEST_F(SampleMemory, OptimizeEndLeavesAnEndWithoutANearbyCrossing) {
    struct Case {
        const char* name;
        int channels;
        double tail;  // the value of every frame from 600 on
        int want;
    } const cases[] = {
        {"silence", 1, 0.0, 1900},
        {"DC offset", 1, 0.3, 1900},
        {"stereo silence", 2, 0.0, 1900},
        {"stereo DC offset", 2, -0.2, 1900},
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++slot;
        const std::string file = dir.file(std::string("tail") + std::to_string(slot) + ".wav");
        // A tone that stops at frame 600, far below the end.
        writeWav(file, 2000, c.channels, 44100,
                 [&](int, int i) { return i < 600 ? 0.5 * std::sin(i * 0.3) : c.tail; });
        m.load(slot, 0, file);
        m.ram->clearAllSampleLimits(slot);
        m.ram->getParaSet()->setParaVal(slot, Memory::para(0, W::EndFrame), 1900);
        for (int n = 0; n < 20; ++n)
            m.ram->optimizeEnd(slot, 0);
        EXPECT_EQ(m.get(slot, 0, W::EndFrame), c.want);
    }
}

TEST_F(SampleMemory, SampleRateAndLimits) {
    m.load(0, 0, sineFile);
    m.ram->clearAllSampleLimits(0);
    // With limits lifted, 5000 is kept. Setting the output rate brings the limits back, and it is
    // held to 999 in both the parameter and the record.
    m.ram->getParaSet()->setParaVal(0, Memory::para(0, W::LoopModRange), 5000);
    EXPECT_EQ(m.get(0, 0, W::LoopModRange), 5000);
    m.ram->setSampleRate(48000.0f);
    EXPECT_EQ(m.get(0, 0, W::LoopModRange), 999);
    EXPECT_EQ(m.sample(0, 0).loopModRange, 999);

    // freeAllSamples empties the slot's layers and clears their filenames.
    m.ram->freeAllSamples(0);
    EXPECT_EQ(m.sample(0, 0).frames, 0);
    EXPECT_TRUE(m.ram->getSampleFilename(0, 0).empty());
}

TEST_F(SampleMemory, ALoadThatFailsSaysWhy) {
    dir.write("text.wav", "a text, not a sample");
    struct Case {
        const char* what;
        int slot, layer;
        std::string file;
        const char* why;
    };
    const Case cases[] = {
        {"slot out of range", W::Slots, 0, sineFile, "no such instrument or layer"},
        {"layer out of range", 0, W::Layers, sineFile, "no such instrument or layer"},
        {"REX loop without the REX library", 0, 0, dir.file("loop.rx2"), "REX loops need the REX library, which is not loaded"},
        {"relative path", 0, 0, "sine.wav", "not an absolute path"},
        {"the reader's reason", 0, 0, dir.file("text.wav"), "not a WAV file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* why = nullptr;
        // Each refused load returns false and points why at a fixed message naming its reason.
        EXPECT_FALSE(m.ram->setSampleCore(c.slot, c.layer, Tool::Disk::Path_c(c.file), &why));
        EXPECT_STREQ(why, c.why);
    }
    // No case loaded anything, so layer 0 of slot 0 is still empty.
    EXPECT_EQ(m.sample(0, 0).frames, 0);
}

TEST_F(SampleMemory, EveryOperationRefusesSlotsAndLayersOutOfRange) {
    m.load(0, 0, sineFile);
    // Negative, far negative, one past the last slot and far beyond; the layer list below mirrors
    // these.
    const int slots[] = {-1, -435, W::Slots, 100000};
    const int layers[] = {-1, -30, W::Layers, 1000};
    for (int slot : slots) {
        EXPECT_EQ(m.ram->getSample(slot, 0), nullptr);
        EXPECT_FALSE(m.ram->setSampleCore(slot, 0, Tool::Disk::Path_c(sineFile)));
        EXPECT_FALSE(m.ram->handleMissingSample(slot, 0, 0, Tool::Disk::Path_c(sineFile)));
        EXPECT_EQ(m.ram->InsSamples(slot, false), 0);
        EXPECT_FALSE(m.ram->InsHasSamples(slot));
        EXPECT_FALSE(m.ram->InsHasSamples(slot, Note_c(60, 100)));
        EXPECT_EQ(m.ram->getMaxChannels(slot), 0);
        EXPECT_EQ(m.ram->getMaxLength(slot), 0.0f);
        EXPECT_EQ(m.ram->getThisTurnsSampleIdx(slot, 0, 2), 0);
        m.ram->postprocessParaChange(slot, -1);
        m.ram->freeSample(slot, 0);
        m.ram->freeAllSamples(slot);
        m.ram->optimizeEnd(slot, 0);
        m.ram->clearAllSampleLimits(slot);
        m.ram->loadSamples(slot, slot);
        // out is filled beforehand: a refused slot must leave out[0] untouched.
        WaveSample_c* out[5] = {&m.sample(0, 0), &m.sample(0, 0), nullptr, nullptr, nullptr};
        LayerNote_c values[4];
        m.ram->prepProcWR(slot, Note_c(60, 100), out, values, 4);
        EXPECT_EQ(out[0], &m.sample(0, 0));
    }
    for (int layer : layers) {
        EXPECT_EQ(m.ram->getSample(0, layer), nullptr);
        EXPECT_FALSE(m.ram->setSampleCore(0, layer, Tool::Disk::Path_c(sineFile)));
        EXPECT_FALSE(m.ram->setSample(0, layer, Tool::Disk::Path_c(sineFile)));
        EXPECT_TRUE(m.ram->getSampleFilename(0, layer).empty());
        EXPECT_EQ(m.ram->getThisTurnsSampleIdx(0, layer, 1), 0);
        m.ram->freeSample(0, layer);
        m.ram->optimizeEnd(0, layer);
        WaveSample_c* master = nullptr;
        EXPECT_FALSE(m.ram->findSetMaster(0, layer, &master));
    }
    // A group that would run past the last layer is refused too.
    EXPECT_EQ(m.ram->getThisTurnsSampleIdx(0, 28, 3), 0);
    // After all the refused calls, layer 0 of slot 0 keeps its data and filename.
    EXPECT_EQ(m.sample(0, 0).frames, 1000);
    EXPECT_EQ(m.sample(0, 0).info.getFilename(), Tool::Disk::Path_c(sineFile));
}

TEST(SampleMemoryParameters, TheSetHasTheLayoutOfTheStoredBlock) {
    // A stand-alone memory: only the defaults and layout of the parameter set are checked.
    WaveRAM2_c ram;
    ParaSet_c* set = ram.getParaSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getSetCount(), W::Slots);
    EXPECT_EQ(set->getParameterCount(), 610);
    // The chunk id packs four characters, the first in the top byte.
    EXPECT_EQ(ram.getChunkId(), ('T' << 24) | ('M' << 16) | ('0' << 8) | '4');
    // Slot 434's names and defaults are read. Filename sits at 9, and 9 + 20 * 29 + 18 is offset
    // 18 of layer 29 when blocks of 20 follow the 9 slot-level parameters. The 610 count then fits
    // 9 + 30 * 20 + 1, with Alt Mode last at 609.
    struct Name {
        int index;
        const char* name;
        int def;
    } const names[] = {
        {0, "Version", 300},          {5, "Key Sync", 0},      {8, "Reserve07", 0},
        {9, "Filename", 0},           {10, "Root", 60},        {12, "Zone Hi", 127},
        {17, "Volume", 0},            {22, "Loop Counter", 9999}, {25, "Loop Mod Range", 10},
        {28, "Delay", 0},             {9 + 20 * 29 + 18, "Alterne", 0}, {609, "Alt Mode", 1},
    };
    for (const Name& n : names) {
        char buffer[ParaSet_c::NameBufferSize];
        ram.getParaName(434, n.index, buffer);
        EXPECT_STREQ(buffer, n.name) << n.index;
        EXPECT_EQ(ram.getParaVal(434, n.index), n.def) << n.index;
    }
    // Volume runs from -241 to 30, and Zone Hi reaches 128, the value that single-key mode uses.
    EXPECT_EQ(ram.getParaPtr(0, 17)->getLowValue(), -241);
    EXPECT_EQ(ram.getParaPtr(0, 17)->getHighValue(), 30);
    EXPECT_EQ(ram.getParaPtr(0, 12)->getHighValue(), 128);
    char alt[Parameter_c::EnuBufferSize];
    // Alt Mode value 3 is named Random+.
    ram.getParaPtr(0, 609)->setVal(3);
    ram.getParaPtr(0, 609)->getEnuVal(alt);
    EXPECT_STREQ(alt, "Random+");
}

} // namespace
