// Play-time logic of the drum engine on the editor side: trigger pads, mute
// and solo of pads and groups (also across a restore), velocity zones from a
// curve, group volume and the kit and loop tunings as heard, General MIDI
// substitution, a pad's info parameters, copy and paste between engines,
// and the follow-ups of the edited pad, the zoom and the edit mode.

#include "dsp/SamQD_c.h"
#include "engine/FourCC.h"
#include "engine/GroupDeltaValue_c.h"
#include "engine/tests/NotesTestSupport.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace notestest;
using G = VandrelGloIns_c;
using E = VandrelGlo_c;

namespace {

constexpr double Pi = 3.141592653589793;
// The first slice instrument. The slice numbers used below place loop l at Slice0 + 64 l onward;
// loop 2 at 179 gives 51.
constexpr int Slice0 = Vandrel_c::FirstSlice;

class PlayTime : public ::testing::Test {
protected:
    void SetUp() override {
        forgetChannelPreferences();
        // The DirtyRecorder records the editor calls that some tests check.
        rig = std::make_unique<EngineRig>(VandrelLayoutVST, &editor);
        // A first block makes the engine ready, as the host's first call.
        rig->render();
    }
    Vandrel_c& engine() { return *rig->engine; }
    // Every record queued for the audio thread.
    std::vector<HoldData_c> audioRecords() {
        std::vector<HoldData_c> out;
        HoldData_c r;
        while (engine().getRingToRT().unholdEvent(&r))
            out.push_back(r);
        return out;
    }
    // Loads a WAV of our own into a layer.
    void load(int instrument, int layer, const std::string& path) {
        engine().getSampleMemory().setParaPath(instrument, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename),
                                               Tool::Disk::Path_c(path.c_str()));
        ASSERT_NE(engine().getSampleMemory().getSample(instrument, layer), nullptr);
        ASSERT_GT(engine().getSampleMemory().getSample(instrument, layer)->frames, 0);
    }
    // One second of tone at half scale.
    void sine(const std::string& path, double hz, int channels = 1) {
        sampletest::writeWav(path, 44100, channels, 44100,
                             [hz](int, int i) { return 0.5 * std::sin(2.0 * Pi * hz * i / 44100.0); });
    }
    int groupMute(int g) { return engine().getGrpMute(g); }
    int padMute(int p) { return engine().getSynGloIns().getParaVal(p, SynGloIns_c::pMute); }

    DirtyRecorder editor;
    qdvtest::TempDir dir;
    std::unique_ptr<EngineRig> rig;
};

// ---------------------------------------------------------------------------
// Trigger pads

TEST_F(PlayTime, TriggerPadsPlayTheirInstrumentAndEditIt) {
    Vandrel_c& e = engine();
    e.getSynGloIns().setParaVal(7, SynGloIns_c::pTrigger, 44);
    e.getSynGloIns().setParaVal(3, SynGloIns_c::pTrigger, 41);
    e.setEditIns(2);
    e.getSampleMemory().setParaVal(2, WaveRAM2_c::layerPara(0, WaveRAM2_c::Root), 50);
    // Drops the records queued by the set-up above.
    audioRecords();
    struct Case {
        int entry, instrument, key;
    };
    // Entry 4489 plays the edited instrument 2 at its root key 50; 5041 + n and 4875 + n play pad
    // n at its trigger key. Each queues exactly one unfiltered note-on and makes its instrument
    // the edited one.
    for (const Case c : {Case{4489, 2, 50}, Case{5041 + 7, 7, 44}, Case{4875 + 3, 3, 41}}) {
        Note_c note(60, 100);
        e.triggerNote(c.entry, &note);
        const auto records = audioRecords();
        ASSERT_EQ(records.size(), 1u) << c.entry;
        EXPECT_EQ(records[0].code, ToAudio::EditorNoteUnfiltered);
        EXPECT_EQ(records[0].instrument, c.instrument);
        EXPECT_EQ(records[0].midi[0], 0x90);
        EXPECT_EQ(records[0].midi[1], c.key) << c.entry;
        EXPECT_EQ(e.getEditIns(), c.instrument);
    }
    // Entries that are no trigger pad play nothing and edit nothing.
    for (int entry : {4488, 4926, 5040, 5089, -1, 5423}) {
        Note_c note(60, 100);
        e.triggerNote(entry, &note);
        EXPECT_TRUE(audioRecords().empty()) << entry;
        EXPECT_EQ(e.getEditIns(), 3);
    }
}

TEST_F(PlayTime, TriggerPadVelocity) {
    Vandrel_c& e = engine();
    struct Case {
        bool padVelocity;
        int velocity, status, sent;
    };
    // With pad velocity on, 1 sends 9, 50 sends 58 and 120 sends 127: each 8 above, held at 127.
    // With it off, any nonzero velocity sends 127. Velocity 0 sends a note-off with 0 either way.
    for (const Case c : {Case{true, 1, 0x90, 9}, Case{true, 120, 0x90, 127}, Case{true, 50, 0x90, 58},
                         Case{false, 1, 0x90, 127}, Case{false, 0, 0x80, 0}, Case{true, 0, 0x80, 0}}) {
        e.getSysGlo().setParaVal(0, SysGlo_c::pPadVelocity, c.padVelocity ? 1 : 0);
        Note_c note(60, c.velocity);
        e.triggerNote(4875 + 4, &note);
        const auto records = audioRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].midi[0], c.status) << c.velocity;
        EXPECT_EQ(records[0].midi[2], c.sent) << c.velocity << " pad velocity " << c.padVelocity;
    }
}

TEST_F(PlayTime, TriggerPadSounds) {
    Vandrel_c& e = engine();
    useModel(e, 6, G::GenKick2);
    Note_c note(60, 100);
    e.triggerNote(5041 + 6, &note);
    float peak = 0.0f;
    // Peak of both channels over 20 blocks, so the drum model's attack is surely caught.
    for (int b = 0; b < 20; ++b) {
        rig->render();
        peak = std::max({peak, rig->peak(0), rig->peak(1)});
    }
    EXPECT_GT(peak, 0.05f);
}

// ---------------------------------------------------------------------------
// Mute and solo

TEST_F(PlayTime, PadSoloRestoresTheMutesFromBeforeIt) {
    Vandrel_c& e = engine();
    SynGloIns_c& ins = e.getSynGloIns();
    change(e, ins, 1, SynGloIns_c::pMute, 1);
    change(e, ins, 3, SynGloIns_c::pSolo, 1);
    // While pad 3 is soloed, every other pad is muted, pad 1 among them.
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        EXPECT_EQ(padMute(p), p == 3 ? 0 : 1) << p;
    EXPECT_EQ(padMute(Slice0), 0) << "slices take no part in pad solo";
    change(e, ins, 5, SynGloIns_c::pSolo, 1);
    EXPECT_EQ(padMute(5), 0);
    change(e, ins, 3, SynGloIns_c::pSolo, 0);
    change(e, ins, 5, SynGloIns_c::pSolo, 0);
    // With both solos gone, only pad 1 is muted, as it was before any solo.
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        EXPECT_EQ(padMute(p), p == 1 ? 1 : 0) << p;

    // A slice's own solo mutes nobody.
    change(e, ins, Slice0 + 4, SynGloIns_c::pSolo, 1);
    EXPECT_EQ(padMute(0), 0);
    EXPECT_EQ(padMute(Slice0 + 5), 0);
}

TEST_F(PlayTime, GroupSoloDuringAPadSoloKeepsThePadsMutes) {
    Vandrel_c& e = engine();
    change(e, e.getSynGloIns(), 1, SynGloIns_c::pMute, 1);
    change(e, e.getSynGloIns(), 3, SynGloIns_c::pSolo, 1);
    // loopSolo(l) solos group l + 1: here group 1 plays, and group 0 (the kit) and groups 2 onward
    // are muted.
    change(e, e.getEngineSet(), 0, E::loopSolo(0), 1);
    EXPECT_EQ(groupMute(0), 1) << "the kit is muted by the loop's solo";
    for (int g = 2; g < Vandrel_c::MuteGroups; ++g)
        EXPECT_EQ(groupMute(g), 1);
    EXPECT_EQ(groupMute(1), 0);
    change(e, e.getEngineSet(), 0, E::loopSolo(0), 0);
    for (int g = 0; g < Vandrel_c::MuteGroups; ++g)
        EXPECT_EQ(groupMute(g), 0) << g;
    change(e, e.getSynGloIns(), 3, SynGloIns_c::pSolo, 0);
    // The group solo and its release left the pad mutes that the pad solo had set.
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(padMute(p), p == 1 ? 1 : 0) << p;

    // Muting the soloed group clears its solo.
    change(e, e.getEngineSet(), 0, E::loopSolo(2), 1);
    change(e, e.getEngineSet(), 0, E::loopMute(2), 1);
    // Group 3 is loop 2's, by the same l + 1 offset.
    EXPECT_EQ(e.getGrpSolo(3), 0);
}

TEST_F(PlayTime, ARestoredGroupSoloUnsoloedLetsEverythingPlay) {
    change(engine(), engine().getEngineSet(), 0, E::loopSolo(0), 1);
    void* data = nullptr;
    const int size = engine().getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    EngineRig other;
    other.render();
    Vandrel_c& b = *other.engine;
    ASSERT_GT(b.setChunk(const_cast<uint8_t*>(state.data()), size, false), 0);
    EXPECT_EQ(b.getGrpSolo(1), 1);
    EXPECT_EQ(b.getGrpMute(0), 1);
    // The solo count returns with the state, so releasing the one solo brings every group back.
    EXPECT_EQ(b.getSoloCount(true), 1);
    change(b, b.getEngineSet(), 0, E::loopSolo(0), 0);
    for (int g = 0; g < Vandrel_c::MuteGroups; ++g)
        EXPECT_EQ(b.getGrpMute(g), 0) << g;
}

// ---------------------------------------------------------------------------
// Velocity zones

struct Zone {
    int lo, hi;
    bool operator==(const Zone&) const = default;
};

// Reads the VeloLo and VeloHi of the first layers of an instrument.
std::vector<Zone> zonesOf(Vandrel_c& e, int instrument, int layers) {
    std::vector<Zone> out;
    for (int k = 0; k < layers; ++k)
        out.push_back({e.getSampleMemory().getParaVal(instrument, WaveRAM2_c::layerPara(k, WaveRAM2_c::VeloLo)),
                       e.getSampleMemory().getParaVal(instrument, WaveRAM2_c::layerPara(k, WaveRAM2_c::VeloHi))});
    return out;
}

TEST_F(PlayTime, VelocityZonesFromACurve) {
    Vandrel_c& e = engine();
    e.setEditIns(4);
    e.setVel(3, 1.0f);
    // A linear split of 1 to 127 over three layers gives widths 43, 42 and 42.
    EXPECT_EQ(zonesOf(e, 4, 3), (std::vector<Zone>{{1, 43}, {44, 85}, {86, 127}}));
    e.setVel(3, -1.0f);
    // A falling curve gives layer 0 the loudest band.
    EXPECT_EQ(zonesOf(e, 4, 3), (std::vector<Zone>{{85, 127}, {43, 84}, {1, 42}}));
    e.setVel(2, 1.0f);
    EXPECT_EQ(zonesOf(e, 4, 2), (std::vector<Zone>{{1, 64}, {65, 127}}));
    // The log curve puts the softer layers' bands wider: x^1.4 passes 1/2
    // at x = 0.6095, velocity 77.8.
    e.setVel(2, 1.4f);
    EXPECT_EQ(zonesOf(e, 4, 2), (std::vector<Zone>{{1, 78}, {79, 127}}));
}

TEST_F(PlayTime, EveryLayerCountAndCurveSharesOneTo127) {
    Vandrel_c& e = engine();
    e.setEditIns(9);
    for (float curve : {1.0f, 1.4f, 2.0f, -1.0f, -1.4f, -2.0f}) {
        for (int n = 1; n <= WaveRAM2_c::Layers; ++n) {
            e.setVel(n, curve);
            const auto zones = zonesOf(e, 9, n);
            // Rising curves give layer 0 the softest band, falling ones the
            // loudest; either way the bands follow each other without gap.
            int next = curve > 0.0f ? 1 : 127;
            for (int k = 0; k < n; ++k) {
                const Zone z = zones[static_cast<size_t>(k)];
                ASSERT_LE(z.lo, z.hi) << "curve " << curve << " layers " << n << " layer " << k;
                if (curve > 0.0f) {
                    ASSERT_EQ(z.lo, next) << curve << " " << n << " " << k;
                    next = z.hi + 1;
                } else {
                    ASSERT_EQ(z.hi, next) << curve << " " << n << " " << k;
                    next = z.lo - 1;
                }
            }
            // The band after the last must start at 128 (rising) or end at 0 (falling), so the
            // bands cover exactly 1 to 127.
            EXPECT_EQ(next, curve > 0.0f ? 128 : 0) << curve << " " << n;
        }
    }
}

TEST_F(PlayTime, AutoVelocityCountsTheLoadedLayersAndCancelKeepsTheZones) {
    Vandrel_c& e = engine();
    sine(dir.file("a.wav"), 440.0);
    for (int k = 0; k < 3; ++k)
        load(8, k, dir.file("a.wav"));
    e.setEditIns(8);
    const std::vector<Zone> before = zonesOf(e, 8, 3);
    e.getEngineSet().setParaVal(0, E::pAutoVelSetting, E::AutoVelCancel);
    e.doAutoVel(5095, &e.getEngineSet(), E::pAutoVelSetting);
    // Cancel leaves the bands of the three loaded layers as they were.
    EXPECT_EQ(zonesOf(e, 8, 3), before);
    e.getEngineSet().setParaVal(0, E::pAutoVelSetting, E::AutoVelDownLin);
    e.doAutoVel(5095, &e.getEngineSet(), E::pAutoVelSetting);
    // DownLin over three loaded layers gives the same bands as setVel(3, -1.0f) above.
    EXPECT_EQ(zonesOf(e, 8, 3), (std::vector<Zone>{{85, 127}, {43, 84}, {1, 42}}));
}

// ---------------------------------------------------------------------------
// Group volume and tunings, as heard

// The peak and frequency of one note of an instrument on the first pair,
// after its first 0.1 s.
struct Heard {
    double peak, frequency;
};

// The frequency of a plain tone from its first and last rising zero
// crossings in [from, to), each placed between its frames.
double toneFrequency(const std::vector<float>& ch, int64_t from, int64_t to, double rate) {
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (int64_t f = from + 1; f < to; ++f) {
        if (ch[f - 1] < 0.0f && ch[f] >= 0.0f) {
            const double at = static_cast<double>(f - 1) + ch[f - 1] / (ch[f - 1] - ch[f]);
            if (first < 0.0)
                first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

Heard play(EngineRig& rig, int instrument, int key) {
    Vandrel_c& e = *rig.engine;
    // The note goes straight to the instrument's channel at velocity 127.
    e.getChannel(instrument).noteOn(NoteC_c(key, 127, 0));
    std::vector<float> left;
    for (int b = 0; b < 60; ++b) {
        rig.render();
        left.insert(left.end(), rig.channels[0].begin(), rig.channels[0].begin() + EngineRig::Block);
    }
    // The hard note-off and two more blocks end the voice, so the next play() starts silent.
    e.hardNoteOff(instrument);
    rig.render();
    rig.render();
    const auto n = static_cast<int64_t>(left.size());
    // Only frames from 4410 (0.1 s) onward count, leaving out the note's start.
    return {qdvtest::peakOf(left, 4410, n), toneFrequency(left, 4410, n, 44100.0)};
}

TEST_F(PlayTime, KitVolumeScalesTheKitsMainOutputOnly) {
    Vandrel_c& e = engine();
    sine(dir.file("k.wav"), 1000.0);
    load(1, 0, dir.file("k.wav"));
    e.getInsSet().setParaVal(1, G::pHumanOnOff, 0);
    const int key = e.getSynGloIns().getParaVal(1, SynGloIns_c::pTrigger);
    const Heard full = play(*rig, 1, key);
    ASSERT_GT(full.peak, 0.05);

    // -6 dB: 30 volume steps of 2^(1/30) halve the gain. Set through the
    // entry, as the editor sets it.
    Part_c& set = e.getEngineSet();
    set.setParaVal(0, E::pKitVolume, -30);
    // The 0 to 1 form of the parameter is passed to the entry, the way the editor sets it.
    e.setParameterIntern(4401, set.getPara01(0, E::pKitVolume));
    const float master = e.getSynGlo().getParaPtr(0, SynGlo_c::pMasterVol)->getGain();
    const double sixDown = 0.5;
    for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
        EXPECT_NEAR(e.getChannel(i).getOutputStage(0).getMasterVol(), master * sixDown, 1e-4) << i;
    for (int i = Vandrel_c::FirstSlice; i < Vandrel_c::Instruments; ++i)
        EXPECT_FLOAT_EQ(e.getChannel(i).getOutputStage(0).getMasterVol(), master) << i;
    for (int i : {0, 50, 51, 434})
        for (int send : {1, 2})
            EXPECT_FLOAT_EQ(e.getChannel(i).getOutputStage(send).getMasterVol(), 1.0f);
    const Heard quieter = play(*rig, 1, key);
    EXPECT_NEAR(quieter.peak / full.peak, sixDown, 0.005);

    // A restored state applies its volumes, a loop's too (-12 dB on the
    // fourth loop, whose slices are channels 243-306).
    set.setParaVal(0, E::loopVolume(3), -60);
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EngineRig other;
    // The state is applied in an engine that has rendered nothing, so the volumes come from the
    // restore itself.
    ASSERT_GT(other.engine->setChunk(const_cast<uint8_t*>(state.data()), size, false), 0);
    for (int i : {0, 1, 50})
        EXPECT_NEAR(other.engine->getChannel(i).getOutputStage(0).getMasterVol(), master * sixDown, 1e-4) << i;
    for (int i : {51, 242, 307, 434})
        EXPECT_FLOAT_EQ(other.engine->getChannel(i).getOutputStage(0).getMasterVol(), master) << i;
    for (int i : {243, 306})
        EXPECT_NEAR(other.engine->getChannel(i).getOutputStage(0).getMasterVol(), master * 0.25, 1e-4) << i;

    // A state of a fresh engine brings every volume back to the master's.
    EngineRig fresh;
    const int freshSize = fresh.engine->getChunk(&data, false);
    const std::vector<uint8_t> freshState(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + freshSize);
    // The fresh state holds the default volumes, and restoring it undoes the halved kit volume.
    ASSERT_GT(other.engine->setChunk(const_cast<uint8_t*>(freshState.data()), freshSize, false), 0);
    for (int i : {0, 50, 51, 243, 434})
        EXPECT_FLOAT_EQ(other.engine->getChannel(i).getOutputStage(0).getMasterVol(),
                        fresh.engine->getChannel(i).getOutputStage(0).getMasterVol())
            << i;
    EXPECT_FLOAT_EQ(other.engine->getChannel(0).getOutputStage(0).getMasterVol(), master);
}

TEST_F(PlayTime, KitAndLoopTuningsAreHeard) {
    Vandrel_c& e = engine();
    sine(dir.file("t.wav"), 1000.0);
    load(1, 0, dir.file("t.wav"));
    e.getInsSet().setParaVal(1, G::pHumanOnOff, 0);
    const int key = e.getSynGloIns().getParaVal(1, SynGloIns_c::pTrigger);
    const double untuned = play(*rig, 1, key).frequency;
    EXPECT_NEAR(untuned, 1000.0, 1.0);

    // +12.0 semitones becomes a channel tuning of 0.25, and slices stay at 0.
    change(e, e.getEngineSet(), 0, E::pKitTuning, 120);  // +12.0 semitones
    for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
        EXPECT_FLOAT_EQ(e.getChannel(i).getTuning(), 0.25f) << i;
    EXPECT_FLOAT_EQ(e.getChannel(Slice0).getTuning(), 0.0f);
    // The sampler turns pitch into speed with its cubic form of 2^(4 p):
    // an octave up is its step at 0.25.
    const double octaveUp = SamQD_c::pitchStep(0.25f, 1.0) / SamQD_c::pitchStep(0.0f, 1.0);
    EXPECT_NEAR(octaveUp, 2.0, 0.01);
    // The measured ratio is held to the sampler's own step ratio, not to an exact 2.
    EXPECT_NEAR(play(*rig, 1, key).frequency / untuned, octaveUp, 0.0005);

    // Loop 2 owns slices 179..242.
    change(e, e.getEngineSet(), 0, E::loopTuning(2), -120);
    for (int i = Vandrel_c::FirstSlice; i < Vandrel_c::Instruments; ++i)
        EXPECT_FLOAT_EQ(e.getChannel(i).getTuning(), i >= 179 && i <= 242 ? -0.25f : 0.0f) << i;
    const int slice = 179 + 5;
    load(slice, 0, dir.file("t.wav"));
    const int sliceKey = e.getSynGloIns().getParaVal(slice, SynGloIns_c::pTrigger);
    // The layer's key zone is narrowed to the slice's trigger, so the note play() sends selects
    // this layer.
    e.getSampleMemory().setParaVal(slice, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneLo), sliceKey);
    e.getSampleMemory().setParaVal(slice, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneHi), sliceKey);
    e.getInsSet().setParaVal(slice, G::pHumanOnOff, 0);
    const double octaveDown = SamQD_c::pitchStep(-0.25f, 1.0) / SamQD_c::pitchStep(0.0f, 1.0);
    EXPECT_NEAR(play(*rig, slice, sliceKey).frequency / untuned, octaveDown, 0.0005);
}

// ---------------------------------------------------------------------------
// General MIDI substitution

class GrooveMap : public PlayTime {
protected:
    // A groove playing note 38 twice.
    void SetUp() override {
        // Channel index 9, MIDI channel 10: note-ons at ticks 0 and 960, note-offs at 240 and
        // 1200.
        PlayTime::SetUp();
        MIDIPlayer_c& groove = engine().getGroovePlayer();
        groove.initEvents();
        groove.storeNote(0, 0x90, 9, 38, 100);
        groove.storeNote(240, 0x80, 9, 38, 0);
        groove.storeNote(960, 0x90, 9, 38, 100);
        groove.storeNote(1200, 0x80, 9, 38, 0);
        groove.publishEvents();
        sampletest::writeWav(dir.file("s.wav"), 4410, 1, 44100, sampletest::sine100);
    }
    void samplePad(int pad, int trigger) {
        engine().getSynGloIns().setParaVal(pad, SynGloIns_c::pTrigger, trigger);
        load(pad, 0, dir.file("s.wav"));
    }
    // The key of every note-on and note-off in order, so one groove gives four values.
    std::vector<int> notes() {
        std::vector<int> out;
        const MIDIEventTable_c& t = engine().getGroovePlayer().getEvents();
        for (int i = 0; i < t.count; ++i)
            if (t.events[i].isNoteOn() || t.events[i].isNoteOff())
                out.push_back(t.events[i].data1);
        return out;
    }
};

TEST_F(GrooveMap, AMissingNotePlaysOnASampledPadAndANewKitStartsAfresh) {
    Vandrel_c& e = engine();
    samplePad(0, 40);
    e.mapGM();
    // No pad is sampled at 38, so each of the groove's notes goes to 40, the one sampled pad's
    // key.
    EXPECT_EQ(notes(), (std::vector<int>{40, 40, 40, 40}));
    // Kit B has 38 and 40: the groove plays its own notes again.
    samplePad(1, 38);
    e.mapGM();
    // Once a pad is sampled at 38, the mapping starts from the groove's own notes, not the earlier
    // 40s.
    EXPECT_EQ(notes(), (std::vector<int>{38, 38, 38, 38}));
}

TEST_F(GrooveMap, ClearedPadsGiveTheGrooveItsOwnNotesBack) {
    Vandrel_c& e = engine();
    samplePad(0, 40);
    e.mapGM();
    ASSERT_EQ(notes(), (std::vector<int>{40, 40, 40, 40}));
    e.clearKit();
    EXPECT_EQ(notes(), (std::vector<int>{38, 38, 38, 38}));
}

TEST_F(GrooveMap, ADrumModelWithoutSampleDoesNotCountAndAKitImportWaits) {
    Vandrel_c& e = engine();
    e.getSynGloIns().setParaVal(0, SynGloIns_c::pTrigger, 40);
    useModel(e, 0, G::GenSnare1);
    e.mapGM();
    // A drum model with no sample does not count as holding 40, so 38 is left alone.
    EXPECT_EQ(notes(), (std::vector<int>{38, 38, 38, 38}));

    samplePad(2, 40);
    e.loadFlags().kitLoading = true;
    // While kitLoading is set, mapGM leaves the notes as they are; after it is cleared, the same
    // call maps them.
    e.mapGM();
    EXPECT_EQ(notes(), (std::vector<int>{38, 38, 38, 38}));
    e.loadFlags().kitLoading = false;
    e.mapGM();
    EXPECT_EQ(notes(), (std::vector<int>{40, 40, 40, 40}));
}

// ---------------------------------------------------------------------------
// Pad info

void writeWav24(const std::string& path, int frames, int channels, uint32_t rate) {
    sampletest::Bytes data;
    for (int i = 0; i < frames * channels; ++i) {
        // Interleaved samples at a quarter of the 24-bit full scale of 8388607.
        const auto v = static_cast<int32_t>(std::lround(0.25 * std::sin(i * 0.01) * 8388607.0));
        data.le24(v);
    }
    std::ofstream(path, std::ios::binary)
        << sampletest::wavFile({sampletest::fmtChunk(1, channels, rate, 24), sampletest::wavChunk("data", data)});
}

TEST_F(PlayTime, PadInfoFromItsLayers) {
    Vandrel_c& e = engine();
    writeWav24(dir.file("a.wav"), 72000, 2, 48000);  // 1.5 s
    sampletest::writeWav(dir.file("b.wav"), 88200, 1, 44100, sampletest::sine100);  // 2 s
    // Layer 0 is 1.5 s of 24-bit stereo at 48 kHz, layer 1 is 2 s of mono at 44.1 kHz. The rate
    // and depth match layer 0 here, channels read as stereo, and the length is the longer layer's
    // 2000 ms.
    load(10, 0, dir.file("a.wav"));
    load(10, 1, dir.file("b.wav"));
    e.updatePadAttributes(10);
    EXPECT_EQ(e.getInsSet().getParaVal(10, G::pSampleRate), 48000);
    EXPECT_EQ(e.getInsSet().getParaVal(10, G::pBitDepth), 24);
    Kel::String_c channels;
    e.getInsSet().getDisplay(10, G::pChannels, channels);
    EXPECT_EQ(std::string(channels.c_str()).substr(0, 6), "Stereo");
    EXPECT_EQ(e.getInsSet().getParaVal(10, G::pSoundLength), 2000);

    // Without samples: the lowest values the parameters take.
    e.updatePadAttributes(11);
    EXPECT_EQ(e.getInsSet().getParaVal(11, G::pChannels), 0);
    EXPECT_EQ(e.getInsSet().getParaVal(11, G::pSoundLength), 1);
}

TEST_F(PlayTime, PadInfoOfTheDrumModels) {
    Vandrel_c& e = engine();
    struct Case {
        int generator, type;
    };
    for (const Case c : {Case{G::GenKick1, 1}, Case{G::GenKick2, 1}, Case{G::GenSnare1, 2}, Case{G::GenSnare2, 2},
                         Case{G::GenTom, 8}, Case{G::GenOpenHat, 4}, Case{G::GenClosedHat, 3},
                         Case{G::GenRideCymbal, 6}, Case{G::GenCymbal2, 6}, Case{G::GenClaps, 5},
                         Case{G::GenPlop, 14}}) {
        // pType is reset first, so each expected type must come from the model's follow-up.
        e.getInsSet().setParaVal(12, G::pType, 0);
        useModel(e, 12, c.generator);  // the follow-up updates the info
        EXPECT_EQ(e.getInsSet().getParaVal(12, G::pType), c.type) << c.generator;
        EXPECT_EQ(e.getInsSet().getParaVal(12, G::pBitDepth), 32);
        EXPECT_EQ(e.getInsSet().getParaVal(12, G::pChannels), 0);
        EXPECT_EQ(e.getInsSet().getParaVal(12, G::pSoundLength), 500);
        EXPECT_EQ(e.getInsSet().getParaVal(12, G::pSampleRate), 44100);
    }
    // The Diro Raver keeps what the pad had.
    e.getInsSet().setParaVal(12, G::pSoundLength, 777);
    useModel(e, 12, G::GenDiroRaver);
    EXPECT_EQ(e.getInsSet().getParaVal(12, G::pSoundLength), 777);
}

// ---------------------------------------------------------------------------
// Copy and paste

TEST_F(PlayTime, APadCopiedInOneEnginePastesIntoAPadOfAnotherNotASlice) {
    Vandrel_c& a = engine();
    useModel(a, 2, G::GenClaps);
    change(a, a.getInsSet(), 2, G::pFileIO, 2);  // Copy

    EngineRig other(VandrelLayoutVST, nullptr);
    other.render();
    Vandrel_c& b = *other.engine;
    const int slice = Slice0 + 3;
    // The slice's generator before the paste, to show the paste leaves it.
    const int sliceGenerator = b.getInsSet().getParaVal(slice, G::pGen0Type);
    change(b, b.getInsSet(), slice, G::pFileIO, 3);  // Paste
    EXPECT_EQ(b.getInsSet().getParaVal(slice, G::pGen0Type), sliceGenerator);
    change(b, b.getInsSet(), 5, G::pFileIO, 3);
    EXPECT_EQ(b.getInsSet().getParaVal(5, G::pGen0Type), G::GenClaps);
}

// ---------------------------------------------------------------------------
// Edited pad, zoom, edit mode, blocks passed in silence

TEST_F(PlayTime, EditedPadZoomAndEditMode) {
    Vandrel_c& e = engine();
    change(e, e.getEngineSet(), 0, E::pEditedPad, 6);
    // Edited pad 6 makes instrument 5 the edited one.
    EXPECT_EQ(e.getEditIns(), 5);

    change(e, e.getInsSet(), Slice0 + 60, G::pSDZoom, 9);
    // A zoom set on slice 60 of loop 0 spreads to all 64 slices of that loop.
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k)
        EXPECT_EQ(e.getInsSet().getParaVal(Slice0 + k, G::pSDZoom), 9) << k;
    EXPECT_NE(e.getInsSet().getParaVal(Slice0 + 64, G::pSDZoom), 9) << "loop 1 keeps its zoom";

    // Page 0 shows pad 5; a slice becomes the edited instrument while the
    // page stays: the sound view keeps pad 5 as page 0's.
    e.getSynGlo().setParaVal(0, SynGlo_c::pEditPage, 0);
    e.getEngineSet().setParaVal(0, E::lastEditedIns(0), 5);
    e.setEditIns(Slice0 + 2);
    e.getSynGlo().setParaVal(0, SynGlo_c::pEditPage, 0);
    change(e, e.getEngineSet(), 0, E::pEditMode, E::EditModeSndFx);
    // Switching to the sound view keeps page 0's pad at 5, though a slice was edited.
    EXPECT_EQ(e.getEngineSet().getParaVal(0, E::lastEditedIns(0)), 5);
    change(e, e.getEngineSet(), 0, E::pEditMode, E::EditModeEdit);
    // Back in edit mode, the edited instrument is page 0's pad 5 again.
    EXPECT_EQ(e.getEditIns(), 5);
}

TEST_F(PlayTime, FourBlocksPassInSilence) {
    // These four ids with 3 are ignored, and "TM04" with 0 is not.
    for (int id : {Vandrel::fourCC("ME05"), Vandrel::fourCC("ME06"), Vandrel::fourCC("VFS0"), Vandrel::fourCC("VVS0")})
        EXPECT_TRUE(engine().shouldWeIgnore(id, 3)) << id;
    EXPECT_FALSE(engine().shouldWeIgnore(Vandrel::fourCC("TM04"), 0));
}

} // namespace
