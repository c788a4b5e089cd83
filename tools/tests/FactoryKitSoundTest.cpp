// Grooves played on the factory kit by the drum engine as the plug-in runs
// it, held sample for sample against their stored reference renders
// (tools/tests/sounds/, renewed by scripts/renew-sound-references.sh): two
// bars of notes sent to the engine (kicks, snares, hats, ride, crash, claps
// and a tom fill, with the kit's humanising, pans and levels, into the main
// pair), and a MIDI file played by the groove player at the host's tempo
// and bar position, through the channel stages that a kit at its defaults
// leaves out (equalisers, inserts, sends and a send unit, drive, crusher,
// pad filter, a stronger humaniser). The random draws of the modules start
// from fixed places, so each render is the same on every run.

#include "Source/Synth/tests/MidiFileBuilder.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "dsp/DrumBlocks.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/Random_c.h"
#include "dsp/TempoSync.h"
#include "dsp/WideLanes.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/tests/EngineRig.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/SoundReference.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace {

using enginetest::EngineRig;

constexpr int Rate = static_cast<int>(EngineRig::Rate);
// 180 BPM: a sixteenth note of 3675 frames.
constexpr int Sixteenth = Rate * 60 / 180 / 4;
constexpr int Steps = 32;  // two bars
constexpr int GrooveFrames = Steps * Sixteenth;
constexpr uint32_t NoteSeed = 0x2545F491u;

struct Hit {
    int step;
    int key;
    int velocity;
};

// General MIDI drum notes.
enum Drum : int {
    Kick = 36, Clap = 39, Snare = 38, LowTom = 45, MidTom = 47, HighTom = 50, ClosedHat = 42,
    OpenHat = 46, Crash = 49, Ride = 51,
};

std::vector<Hit> groove() {
    std::vector<Hit> hits = {{0, Crash, 120}};
    for (int bar = 0; bar < 2; ++bar) {
        const int at = 16 * bar;
        for (int step : {0, 6, 8, 11})
            hits.push_back({at + step, Kick, step == 0 ? 127 : 105});
        hits.push_back({at + 4, Snare, 118});
        hits.push_back({at + 12, Snare, 124});
        // Hats on the eighths of the first bar, the ride on the second's.
        for (int step = 0; step < (bar == 0 ? 14 : 12); step += 2)
            hits.push_back({at + step, bar == 0 ? ClosedHat : Ride, step % 4 == 0 ? 110 : 80});
    }
    hits.push_back({14, OpenHat, 100});
    hits.push_back({28, Clap, 100});
    hits.push_back({28, HighTom, 112});
    hits.push_back({29, MidTom, 108});
    hits.push_back({30, LowTom, 116});
    hits.push_back({31, LowTom, 96});
    return hits;
}

TEST(FactoryKitSound, TwoBarsOfAGrooveMatchTheirReferenceRender) {
    ASSERT_TRUE(std::filesystem::is_regular_file(QDV_FACTORY_KIT_FILE)) << QDV_FACTORY_KIT_FILE;
    // The process's noise table is drawn once, at the first engine; the
    // voices draw their own numbers as the engine and the kit are made, and
    // the notes theirs as they start.
    Random_c::rewind(0);
    GenDrumSynth_c::noiseTable();
    Random_c::rewind(uint64_t{1} << 40);
    drum::seedNoteRandom(NoteSeed);
    EngineRig rig;
    ASSERT_NE(rig.engine->importKit(Tool::Disk::Path_c(QDV_FACTORY_KIT_FILE)), 0);
    rig.render();  // the kit's first block, before the groove starts
    Random_c::rewind(uint64_t{1} << 41);
    drum::seedNoteRandom(NoteSeed);
    const std::vector<Hit> hits = groove();
    std::vector<std::vector<float>> out(2);
    for (int from = 0; from < GrooveFrames; from += EngineRig::Block) {
        for (const Hit& h : hits) {
            const int frame = h.step * Sixteenth;
            if (frame >= from && frame < from + EngineRig::Block)
                rig.noteOn(0, h.key, h.velocity, frame - from);
        }
        rig.render();
        const int n = std::min(EngineRig::Block, GrooveFrames - from);
        for (int c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), rig.channels[c].begin(), rig.channels[c].begin() + n);
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(qdvtest::peakOf(out[c], 0, GrooveFrames), 0.1f) << "channel " << c;
        // The kit keeps a groove at full velocity below -1 dBFS.
        EXPECT_LT(qdvtest::peakOf(out[c], 0, GrooveFrames), 0.891f) << "channel " << c;
    }
    qdvtest::expectSoundMatchesReference("factory-kit-groove", {out, Rate}, QDV_SOUND_REFERENCES,
                                         QDV_SOUND_RENDERS);
}

// ---------------------------------------------------------------------------
// A groove file through the groove player

// The groove's host: 150 BPM in 4/4, its transport started just before the
// last beat of a bar, so that the player joins the host's bar position,
// plays the bar's last beat, wraps its one-bar loop and plays on.
constexpr double HostBpm = 150.0;
constexpr double StartQuarter = 2.9;
constexpr int HostFrames = 36000;  // 0.82 s: two beats and the way in
// The file's division: 96 ticks a quarter note, a sixteenth of 24.
constexpr int FileDivision = 96;
constexpr int FileSixteenth = FileDivision / 4;
// A note-off a thirty-second after its note.
constexpr int NoteLength = FileSixteenth / 2;

// The bar of the file, in sixteenths. The render hears steps 12 to 15 and,
// after the wrap, 0 to 3; the rest fills the bar as a groove would.
std::vector<Hit> grooveFileBar() {
    return {{0, Kick, 127},     {0, Crash, 115},    {0, ClosedHat, 100}, {1, ClosedHat, 60},
            {2, Kick, 100},     {2, ClosedHat, 90}, {3, Clap, 80},       {3, ClosedHat, 60},
            {4, Snare, 118},    {4, ClosedHat, 100}, {6, ClosedHat, 70}, {8, Kick, 110},
            {8, ClosedHat, 100}, {10, ClosedHat, 80}, {11, Kick, 95},    {12, Snare, 124},
            {12, Clap, 100},    {12, ClosedHat, 100}, {13, MidTom, 105}, {14, OpenHat, 95},
            {15, Snare, 60},    {15, MidTom, 80}};
}

// The bar as a one-track MIDI file on channel 10, note-ons and note-offs in
// time order.
miditest::Bytes grooveFile() {
    struct Event {
        int tick;
        bool on;
        Hit hit;
    };
    std::vector<Event> events;
    for (const Hit& h : grooveFileBar()) {
        events.push_back({h.step * FileSixteenth, true, h});
        events.push_back({h.step * FileSixteenth + NoteLength, false, h});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    miditest::Track track;
    track.tempo(0, 400000);  // the file's own 150 BPM; the host's tempo rules
    int at = 0;
    for (const Event& e : events) {
        const auto delta = static_cast<uint32_t>(e.tick - at);
        if (e.on)
            track.on(delta, 9, e.hit.key, e.hit.velocity);
        else
            track.off(delta, 9, e.hit.key);
        at = e.tick;
    }
    track.end(16 * FileSixteenth - at);
    return miditest::midiFile(0, FileDivision, {track});
}

// A parameter changed as an edit changes it: the value, the running
// modules that serve its row, and the engine's follow-up (a send unit's
// own for its parts).
void edit(Vandrel_c& engine, Part_c& part, int set, int parameter, int value, bool sendUnit = false) {
    part.setParaVal(set, parameter, value);
    engine.cachePara(CacheParameter, set, &part, parameter);
    if (sendUnit)
        engine.postprocessParaChangeFxs(set, &part, parameter);
    else
        engine.postprocessParaChange(set, &part, parameter);
    engine.SynthIdle();
}

// The pad the factory kit plays a General MIDI note on.
int padOf(Vandrel_c& engine, int key) {
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
        if (engine.getSynGloIns().getParaVal(pad, SynGloIns_c::pTrigger) == key)
            return pad;
    ADD_FAILURE() << "no pad plays " << key;
    return 0;
}

using G = VandrelGloIns_c;

struct Setting {
    int parameter;
    int value;
};

// An insert slot of a pad: its type switched on, then its settings.
void insert(Vandrel_c& engine, int pad, int slot, int type, std::initializer_list<Setting> settings) {
    edit(engine, engine.getInsSet(), pad, G::effType(slot), type);
    edit(engine, engine.getInsSet(), pad, G::effOn(slot), 1);
    VariatorInst_c* fx = engine.getChannel(pad).getEffect(slot, type);
    for (const Setting& s : settings)
        edit(engine, *fx, pad, s.parameter, s.value);
}

void equalise(Vandrel_c& engine, int pad, std::initializer_list<Setting> settings) {
    for (const Setting& s : settings)
        edit(engine, engine.getChannel(pad).getEqualiser(), pad, s.parameter, s.value);
    edit(engine, engine.getInsSet(), pad, G::pEQOn, 1);
}

// Sets the kit's pads and the first send unit as a user would after
// loading the kit: every stage below runs only away from its default.
void setUpStages(Vandrel_c& engine) {
    VandrelTone_c& voice = engine.getVandrelVoice(0);
    const int kick = padOf(engine, Kick), snare = padOf(engine, Snare), clap = padOf(engine, Clap),
              hat = padOf(engine, ClosedHat), open = padOf(engine, OpenHat), crash = padOf(engine, Crash),
              tom = padOf(engine, MidTom);
    // Kick: the channel's equaliser, both shelves and a cut; the voice's
    // drive.
    equalise(engine, kick,
             {{EQ3_c::ParaFreqLo, 90}, {EQ3_c::ParaGainLo, 25}, {EQ3_c::ParaFreq1, 350}, {EQ3_c::ParaGain1, -60},
              {EQ3_c::ParaQ1, 120}, {EQ3_c::ParaFreqHi, 4000}, {EQ3_c::ParaGainHi, 15}});
    edit(engine, voice.drive, kick, DistSimp2_c::ParaIntense, 35);
    // Snare: a compressor first in the channel (its envelope worked out
    // ahead), then a resonant band-pass; the voice's crusher at 9 bits.
    insert(engine, snare, 0, G::EffCompressor,
           {{Compressor_c::ParaRatio, 500}, {Compressor_c::ParaThreshold, -200}, {Compressor_c::ParaAttack, 10},
            {Compressor_c::ParaRelease, 60}, {Compressor_c::ParaOutVol, 0}});
    insert(engine, snare, 1, G::EffFilter,
           {{GloFil_c::ParaType, GloFil_c::BandPass}, {GloFil_c::ParaResonance, 55}, {GloFil_c::ParaCutoff, 1500},
            {GloFil_c::ParaWet, 70}, {GloFil_c::ParaSaturation, 40}});
    edit(engine, voice.crusher, snare, Crush_c::ParaResolution, 900);
    // Clap: an echo with a low-passed feedback, then a modulated reverb, in
    // their insert forms.
    insert(engine, clap, 0, G::EffDelay,
           {{Delay2_c::ParaTimeSync, Delay2_c::TimeSyncOff}, {Delay2_c::ParaTime, 310}, {Delay2_c::ParaFeed, 50},
            {Delay2_c::ParaFilter, -40}, {Delay2_c::ParaWet, 45}});
    insert(engine, clap, 1, G::EffReverb,
           {{Reverb2_c::ParaRevTime, 6}, {Reverb2_c::ParaWet, 250}, {Reverb2_c::ParaModulation, 1}});
    // Closed hat: the pad filter, a resonant 24 dB high-pass; a stronger
    // humaniser; a send into the first send unit.
    edit(engine, engine.getInsSet(), hat, G::pFilOn, 1);
    edit(engine, engine.getInsSet(), hat, G::pFilterType, FilterSV3_c::TypeHP24);
    edit(engine, voice.filter, hat, FilterSV3_c::ParaCutoff, 6000);
    edit(engine, voice.filter, hat, FilterSV3_c::ParaResonance, 60);
    edit(engine, voice.hum, hat, PhaHum_c::ParaStrength, 60);
    edit(engine, engine.getChannel(hat).getOutputStage(1), hat, GloVolPan_c::ParaLevel, -20);
    // Open hat: a resonant wah.
    insert(engine, open, 0, G::EffWahWah,
           {{WahWah_c::ParaResonance, 50}, {WahWah_c::ParaCutoff, 800}, {WahWah_c::ParaSensitivity, 300},
            {WahWah_c::ParaAttack, 5}, {WahWah_c::ParaRelease, 80}, {WahWah_c::ParaWet, 80}});
    // Crash: a flanger with feedback, a peak on its top, and a send.
    insert(engine, crash, 0, G::EffFlanger,
           {{Flanger2_c::ParaWet, 40}, {Flanger2_c::ParaFeed, 600}, {Flanger2_c::ParaModSync, TempoSync::Off},
            {Flanger2_c::ParaModRate, 1500}});
    equalise(engine, crash, {{EQ3_c::ParaFreq2, 8000}, {EQ3_c::ParaGain2, 60}, {EQ3_c::ParaQ2, 200}});
    edit(engine, engine.getChannel(crash).getOutputStage(1), crash, GloVolPan_c::ParaLevel, -10);
    // Tom: a crusher that slides, a gate on the host's thirty-seconds and a
    // ping-pong delay.
    insert(engine, tom, 0, G::EffCrusher,
           {{CrushX_c::ParaResolution, 700}, {CrushX_c::ParaDivider, 3}, {CrushX_c::ParaDividerMode, 3},
            {CrushX_c::ParaCutoff, 4000}, {CrushX_c::ParaResonance, 30}, {CrushX_c::ParaWet, 60}});
    insert(engine, tom, 1, G::EffGator, {{Gator_c::ParaDivision, 16}, {Gator_c::ParaWet, 60}});
    insert(engine, tom, 2, G::EffPingPong,
           {{DelayPingPong_c::ParaSyncCenter, 17}, {DelayPingPong_c::ParaFeedback, 50},
            {DelayPingPong_c::ParaPanLeft, -50}, {DelayPingPong_c::ParaWet, 40}});
    // The first send unit: a modulated reverb, a compressor and its
    // equaliser.
    VandrelFxSend_c& unit = engine.getSendUnit(0);
    using S = VandrelFxSend_c;
    edit(engine, unit, 0, S::ParaType0, S::TypeReverb, true);
    edit(engine, unit, 0, S::ParaOn0, 1, true);
    edit(engine, unit, 0, S::ParaType1, S::TypeCompressor, true);
    edit(engine, unit, 0, S::ParaOn1, 1, true);
    edit(engine, unit, 0, S::ParaEqOn, 1, true);
    for (const Setting& s : {Setting{Reverb2_c::ParaRevTime, 10}, Setting{Reverb2_c::ParaWet, 400},
                             Setting{Reverb2_c::ParaModulation, 1}, Setting{Reverb2_c::ParaDiffusors, 3}})
        edit(engine, *unit.getEffect(0, S::TypeReverb), 0, s.parameter, s.value, true);
    for (const Setting& s : {Setting{Compressor_c::ParaRatio, 300}, Setting{Compressor_c::ParaThreshold, -150},
                             Setting{Compressor_c::ParaOutVol, 0}})
        edit(engine, *unit.getEffect(1, S::TypeCompressor), 0, s.parameter, s.value, true);
    for (const Setting& s : {Setting{EQ3_c::ParaFreq1, 3000}, Setting{EQ3_c::ParaGain1, 50}})
        edit(engine, unit.getEqualiser(), 0, s.parameter, s.value, true);
}

// The host's time for the block that starts `frame` frames after the
// transport started (stopped: before it starts).
void hostTime(bool playing, int frame) {
    VstTimeInfo& t = plugintest::quietTime;
    t.tempo = HostBpm;
    t.sampleRate = EngineRig::Rate;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.samplePos = frame;
    t.ppqPos = StartQuarter + frame * HostBpm / (60.0 * EngineRig::Rate);
    t.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | (playing ? kVstTransportPlaying : 0);
}

struct HostTimeReset {
    ~HostTimeReset() { plugintest::quietTime = VstTimeInfo{}; }
};

TEST(FactoryKitSound, AGrooveFileThroughTheGroovePlayerAtTheHostsTempoMatchesItsReferenceRender) {
    ASSERT_TRUE(std::filesystem::is_regular_file(QDV_FACTORY_KIT_FILE)) << QDV_FACTORY_KIT_FILE;
    const HostTimeReset resetAfterwards;
    qdvtest::TempDir dir;
    dir.write("groove.mid", miditest::asText(grooveFile()));
    const std::string file = dir.file("groove.mid");
    Random_c::rewind(0);
    GenDrumSynth_c::noiseTable();
    Random_c::rewind(uint64_t{1} << 40);
    drum::seedNoteRandom(NoteSeed);
    hostTime(false, 0);
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    ASSERT_NE(engine.importKit(Tool::Disk::Path_c(QDV_FACTORY_KIT_FILE)), 0);
    setUpStages(engine);
    // The groove file as a user loads it into the groove player.
    MIDIPlayer_c& player = engine.getGroovePlayer();
    player.setParaPath(0, MIDIPlayer_c::pFilename, Tool::Disk::Path_c(file.c_str()));
    engine.postprocessParaChange(0, &player, MIDIPlayer_c::pFilename);
    engine.SynthIdle();
    ASSERT_EQ(player.getEventCount(), 2 * static_cast<int>(grooveFileBar().size()));
    rig.render();  // the kit's first block, the transport still stopped
    EXPECT_FALSE(player.isPlaying());

    Random_c::rewind(uint64_t{1} << 41);
    drum::seedNoteRandom(NoteSeed);
    std::vector<std::vector<float>> out(2);
    for (int from = 0; from < HostFrames; from += EngineRig::Block) {
        hostTime(true, from);
        rig.render();
        const int n = std::min(EngineRig::Block, HostFrames - from);
        for (int c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), rig.channels[c].begin(), rig.channels[c].begin() + n);
    }
    EXPECT_TRUE(player.isPlaying()) << "the host's transport starts the groove";
    // The stages set up are the ones that ran.
    const int kick = padOf(engine, Kick), snare = padOf(engine, Snare);
    EXPECT_EQ(engine.getChannel(kick).getEqualiser().getMask(),
              EQ3_c::BandLowShelf | EQ3_c::BandPeak1 | EQ3_c::BandHighShelf);
    for (const auto& [pad, slot, type] : {std::tuple{snare, 0, G::EffCompressor}, std::tuple{snare, 1, G::EffFilter},
                                          std::tuple{padOf(engine, Clap), 1, G::EffReverb},
                                          std::tuple{padOf(engine, MidTom), 2, G::EffPingPong}}) {
        const Part_c* fx = engine.getChannel(pad).getCurrentEffect(slot);
        EXPECT_EQ(fx, engine.getChannel(pad).getEffect(slot, type)) << "pad " << pad << " slot " << slot;
        EXPECT_TRUE(fx != nullptr && fx->isActive()) << "pad " << pad << " slot " << slot;
    }
    const Part_c* sendReverb = engine.getSendUnit(0).getCurrentEffect(0);
    EXPECT_EQ(sendReverb, engine.getSendUnit(0).getEffect(0, VandrelFxSend_c::TypeReverb));
    EXPECT_TRUE(sendReverb != nullptr && sendReverb->isActive());
    if (WideLanes::active()) {
        const auto* compressor = static_cast<Compressor_c*>(engine.getChannel(snare).getEffect(0, G::EffCompressor));
        EXPECT_GT(compressor->getAheadTaken(), 0) << "the snare's compressor envelope worked out ahead";
    }
    // One bar of 4/4 at the host's tempo; the file's own tempo plays no part.
    EXPECT_EQ(player.getLoopLength(), std::lround(4 * 60.0 / HostBpm * EngineRig::Rate));
    // Nothing sounds before the bar's last beat, 0.1 quarter notes in.
    const int lastBeat = static_cast<int>(std::lround((3.0 - StartQuarter) * 60.0 / HostBpm * EngineRig::Rate));
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(qdvtest::peakOf(out[c], 0, lastBeat - 1), 1e-3f) << "channel " << c;
        EXPECT_GT(qdvtest::peakOf(out[c], lastBeat, HostFrames), 0.1f) << "channel " << c;
    }
    qdvtest::expectSoundMatchesReference("factory-kit-groove-player", {out, Rate}, QDV_SOUND_REFERENCES,
                                         QDV_SOUND_RENDERS);
}

} // namespace
