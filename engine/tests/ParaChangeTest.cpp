// The drum engine's follow-up of parameter changes: zones that follow a
// pad's trigger, the "Edited" flag, the voice limit, routes and insert
// slots heard at their new targets, the voice filter type heard as a
// band-pass, MIDI channels and their preference, the pan law, the running
// LFO phases, and a whole instrument after a program load.

#include "Source/Synth/tests/AllocCounter.h"
#include "base/Preferences_c.h"
#include "dsp/LFOSimp_c.h"
#include "engine/VandrelTone_c.h"
#include "engine/tests/NotesTestSupport.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

using namespace notestest;

namespace {

constexpr int Block = EngineRig::Block;
constexpr float Silent = 1e-6f;  // above the 1e-7 floor of cleared host channels

class ParaChange : public ::testing::Test {
protected:
    void SetUp() override {
        forgetChannelPreferences();
        rig = std::make_unique<EngineRig>();
    }
    Vandrel_c& engine() { return *rig->engine; }
    SynGloIns_c& glo() { return engine().getSynGloIns(); }
    VandrelGloIns_c& ins() { return engine().getInsSet(); }
    VandrelTone_c& voice() { return engine().getVandrelVoice(0); }
    int zone(int instrument, int layer, int offset) {
        return engine().getSampleMemory().getParaVal(instrument, WaveRAM2_c::layerPara(layer, offset));
    }
    // The loudest sample of every host channel over `blocks` blocks.
    std::vector<float> peaks(int blocks) {
        std::vector<float> p(static_cast<size_t>(rig->channelCount), 0.0f);
        for (int b = 0; b < blocks; ++b) {
            rig->render();
            for (int c = 0; c < rig->channelCount; ++c)
                p[static_cast<size_t>(c)] = std::max(p[static_cast<size_t>(c)], rig->peak(c));
        }
        return p;
    }
    // The host channels that sounded.
    std::vector<int> sounding(const std::vector<float>& p) {
        std::vector<int> out;
        for (int c = 0; c < static_cast<int>(p.size()); ++c)
            if (p[static_cast<size_t>(c)] > Silent)
                out.push_back(c);
        return out;
    }
    // Pad 0 plays "Kick 2" without humanising, so each note sounds alike.
    void kickOnPad0() {
        useModel(engine(), 0);
        change(engine(), ins(), 0, VandrelGloIns_c::pHumanOnOff, 0);
    }
    // One kick from silence; the loudest sample of each channel.
    std::vector<float> kick(int blocks = 8) {
        engine().hardNoteOff(0);
        peaks(2);
        rig->noteOn(0, 35, 127);
        return peaks(blocks);
    }

    std::unique_ptr<EngineRig> rig;
};

TEST_F(ParaChange, TriggerMovesEveryZoneOfAPad) {
    change(engine(), glo(), 5, SynGloIns_c::pTrigger, 40);
    for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer) {
        EXPECT_EQ(zone(5, layer, WaveRAM2_c::ZoneLo), 40) << layer;
        EXPECT_EQ(zone(5, layer, WaveRAM2_c::ZoneHi), 40) << layer;
    }
    // An old kit keeps the zones it stores.
    engine().loadFlags().oldKit = true;
    change(engine(), glo(), 6, SynGloIns_c::pTrigger, 70);
    engine().loadFlags().oldKit = false;
    EXPECT_EQ(zone(6, 0, WaveRAM2_c::ZoneLo), 41);
    EXPECT_EQ(zone(6, 29, WaveRAM2_c::ZoneHi), 41);
    // A slice's layer is its piece of the loop, not its key.
    const int slice = Vandrel_c::FirstSlice + 3;
    const int before = zone(slice, 0, WaveRAM2_c::ZoneLo);
    change(engine(), glo(), slice, SynGloIns_c::pTrigger, 90);
    EXPECT_EQ(zone(slice, 0, WaveRAM2_c::ZoneLo), before);
}

TEST_F(ParaChange, EditedCannotBeSwitchedOff) {
    for (int i : {0, 7, 200}) {
        change(engine(), glo(), i, SynGloIns_c::pEdited, 0);
        EXPECT_EQ(glo().getParaVal(i, SynGloIns_c::pEdited), 1) << i;
    }
}

TEST_F(ParaChange, MonoVoicesStealTheFirstNote) {
    kickOnPad0();
    const struct {
        int voices;
        int limit;
        int held;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {9, Vandrel_c::Voices, 3}};
    for (const auto& c : cases) {
        change(engine(), ins(), 0, VandrelGloIns_c::pVoices, c.voices);
        EXPECT_EQ(engine().getChannel(0).getVoiceLimit(), c.limit);
        engine().hardNoteOff(0);
        rig->render();
        for (int n = 0; n < 3; ++n) {
            rig->noteOn(0, 35, 100);
            rig->render();
        }
        EXPECT_EQ(static_cast<int>(heldVoices(engine()).size()), c.held) << "Voices " << c.voices;
    }
}

TEST_F(ParaChange, OutputSelectionIsHeardAtItsNewOutput) {
    kickOnPad0();
    EXPECT_EQ(sounding(kick()), (std::vector<int>{0, 1}));
    // Object 8 of the 8 + 20 layout is the first mono output, host channel 16.
    change(engine(), glo(), 0, SynGloIns_c::pOutputSelection, 8);
    EXPECT_EQ(sounding(kick()), (std::vector<int>{16}));
    change(engine(), glo(), 0, SynGloIns_c::pOutputSelection, 0);
    EXPECT_EQ(sounding(kick()), (std::vector<int>{0, 1}));
}

TEST_F(ParaChange, SendRoutesAreHeardAtTheirSendUnits) {
    kickOnPad0();
    // Output 1 to host channel 19, send units 0 to 2 each to a mono output
    // of their own (channels 20 to 22), the first send at 0 dB.
    change(engine(), glo(), 0, SynGloIns_c::pOutputSelection, 11);
    for (int unit = 0; unit < 3; ++unit) {
        VandrelFxSend_c& send = engine().getSendUnit(unit);
        send.setParaVal(unit, VandrelFxSend_c::ParaOutput, 12 + unit);
        engine().postprocessParaChangeFxs(unit, &send, VandrelFxSend_c::ParaOutput);
    }
    engine().getChannel(0).getOutputStage(1).setParaVal(0, GloVolPan_c::ParaLevel, 0);
    EXPECT_EQ(sounding(kick()), (std::vector<int>{19, 20}));
    change(engine(), ins(), 0, VandrelGloIns_c::pSFx0Route, 2);
    EXPECT_EQ(sounding(kick()), (std::vector<int>{19, 22}));
}

TEST_F(ParaChange, AnInsertSlotIsHeardOnceItIsOn) {
    kickOnPad0();
    VandrelInst_c& channel = engine().getChannel(0);
    change(engine(), ins(), 0, VandrelGloIns_c::effType(0), VandrelGloIns_c::EffCrusher);
    EXPECT_EQ(channel.getCurrentEffect(0), channel.getEffect(0, VandrelGloIns_c::EffCrusher));
    EXPECT_FALSE(channel.getCurrentEffect(0)->isActive()) << "the slot is still off";

    auto firstBlocks = [&] {
        engine().hardNoteOff(0);
        peaks(2);
        rig->noteOn(0, 35, 127);
        std::vector<float> left;
        for (int b = 0; b < 4; ++b) {
            rig->render();
            for (int f = 0; f < Block; ++f)
                left.push_back(rig->sample(0, f));
        }
        return left;
    };
    const std::vector<float> dry = firstBlocks();
    change(engine(), ins(), 0, VandrelGloIns_c::effOn(0), 1);
    EXPECT_TRUE(channel.getCurrentEffect(0)->isActive());
    const std::vector<float> wet = firstBlocks();
    double difference = 0.0, level = 0.0;
    for (size_t f = 0; f < dry.size(); ++f) {
        difference += (wet[f] - dry[f]) * (wet[f] - dry[f]);
        level += dry[f] * dry[f];
    }
    EXPECT_GT(level, 0.0);
    EXPECT_GT(difference, 1e-3 * level) << "the crusher changes the kick";

    // Another type while the slot is on takes over at once.
    change(engine(), ins(), 0, VandrelGloIns_c::effType(0), VandrelGloIns_c::EffReverb);
    EXPECT_TRUE(channel.getEffect(0, VandrelGloIns_c::EffReverb)->isActive());
    EXPECT_FALSE(channel.getEffect(0, VandrelGloIns_c::EffCrusher)->isActive());
}

TEST_F(ParaChange, AnInsertSlotSwitchedOnTheAudioThreadIsCarriedOutByTheEditorSide) {
    // A controller write lands on the audio thread: switching the slot
    // makes the effect's memory, which the audio thread must not do.
    rig->render();  // this thread is now the engine's audio thread
    ins().setParaVal(0, VandrelGloIns_c::effType(0), VandrelGloIns_c::EffReverb);
    ins().setParaVal(0, VandrelGloIns_c::effOn(0), 1);
    VandrelInst_c& channel = engine().getChannel(0);
    alloccount::Watch watch;
    engine().postprocessParaChange(0, &ins(), VandrelGloIns_c::effOn(0));
    EXPECT_EQ(watch.stop(), 0);
    EXPECT_EQ(channel.getCurrentEffect(0), nullptr) << "not on the audio thread";
    engine().SynthIdle();
    ASSERT_EQ(channel.getCurrentEffect(0), channel.getEffect(0, VandrelGloIns_c::EffReverb));
    EXPECT_TRUE(channel.getCurrentEffect(0)->isActive());
}

// Energy of a channel's frames in the band lo..hi Hz, by a plain DFT.
double bandEnergy(const std::vector<float>& x, double lo, double hi) {
    const double n = static_cast<double>(x.size());
    const double rate = EngineRig::Rate;
    double energy = 0.0;
    for (int k = static_cast<int>(std::ceil(lo * n / rate)); k <= static_cast<int>(hi * n / rate); ++k) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * M_PI * k * static_cast<double>(i) / n);
        energy += std::norm(sum);
    }
    return energy / (hi - lo);
}

TEST_F(ParaChange, FilterTypeReachesTheVoiceFilter) {
    // Pad 2 plays white noise at its own pitch through the voice filter at
    // half its cutoff range, without envelope sweep or humanising.
    qdvtest::TempDir dir;
    const std::string noise = dir.file("noise.wav");
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> white(-0.9, 0.9);
    sampletest::writeWav(noise, 44100, 1, 44100, [&](int, int) { return white(gen); });
    const int pad = 2, key = 37;
    WaveRAM2_c& memory = engine().getSampleMemory();
    memory.setParaPath(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename), Tool::Disk::Path_c(noise));
    memory.setParaVal(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::Root), key);
    change(engine(), ins(), pad, VandrelGloIns_c::pHumanOnOff, 0);
    change(engine(), ins(), pad, VandrelGloIns_c::pEnvDepth, 0);
    change(engine(), ins(), pad, VandrelGloIns_c::pFilOn, 1);
    voice().filter.setParaVal(pad, FilterSV3_c::ParaCutoff, 1250);

    auto spectrum = [&](int type) {
        change(engine(), ins(), pad, VandrelGloIns_c::pFilterType, type);
        EXPECT_EQ(voice().filter.getParaVal(pad, FilterSV3_c::ParaType), type);
        engine().hardNoteOff(pad);
        peaks(2);
        rig->noteOn(0, key, 127);
        peaks(4);  // past the attack
        std::vector<float> x;
        for (int b = 0; b < 16; ++b) {
            rig->render();
            for (int f = 0; f < Block; ++f)
                x.push_back(rig->sample(0, f));
        }
        // The two ends of the audio band, and the loudest of the octaves
        // from 150 Hz to 3 kHz, around the corner of the filter.
        struct {
            double low, middle, high;
        } bands{bandEnergy(x, 40, 60), 0.0, bandEnergy(x, 14000, 16000)};
        for (double f = 150.0; f < 3000.0; f *= 2.0)
            bands.middle = std::max(bands.middle, bandEnergy(x, f, 2.0 * f));
        return bands;
    };
    // A band-pass stands out of both ends of the band by far more than
    // 12 dB (a factor 16 in energy); the low-pass keeps the bass as loud
    // as its middle and the high-pass the top.
    const auto bp = spectrum(FilterSV3_c::TypeBP12);
    EXPECT_GT(bp.middle, 16.0 * bp.low);
    EXPECT_GT(bp.middle, 16.0 * bp.high);
    const auto lp = spectrum(FilterSV3_c::TypeLP12);
    EXPECT_GT(lp.low, 0.25 * lp.middle);
    EXPECT_GT(lp.low, 16.0 * bp.low);
    const auto hp = spectrum(FilterSV3_c::TypeHP12);
    EXPECT_GT(hp.high, 0.25 * hp.middle);
    EXPECT_GT(hp.high, 16.0 * bp.high);
}

TEST_F(ParaChange, KitChannelMovesThePadsAndIsRemembered) {
    kickOnPad0();
    Preferences_c& prefs = Preferences_c::shared();
    change(engine(), engine().getEngineSet(), 0, VandrelGlo_c::pMidiChannelKit, 9);
    for (int i : {0, 47, 50})
        EXPECT_EQ(glo().getParaVal(i, SynGloIns_c::pInsChIdx), 9) << i;
    EXPECT_EQ(glo().getParaVal(Vandrel_c::FirstSlice, SynGloIns_c::pInsChIdx), 10);
    int64_t stored = -1;
    EXPECT_TRUE(prefs.getInteger("QDVMidiPad", &stored));
    EXPECT_EQ(stored, 9);

    // MIDI channel 10 plays the pads now, channel 1 no longer.
    rig->noteOn(0, 35, 100);
    rig->render();
    EXPECT_TRUE(heldVoices(engine()).empty());
    rig->noteOn(9, 35, 100);
    rig->render();
    EXPECT_EQ(heldVoices(engine()).size(), 1u);

    // A loop's channel moves its 64 slices alone.
    change(engine(), engine().getEngineSet(), 0, VandrelGlo_c::midiChannelLoop(2), 5);
    for (int i : {178, 179, 242, 243})
        EXPECT_EQ(glo().getParaVal(i, SynGloIns_c::pInsChIdx), i >= 179 && i <= 242 ? 5 : (i < 179 ? 11 : 13)) << i;
    EXPECT_TRUE(prefs.getInteger("QDVMidiLoop2", &stored));
    EXPECT_EQ(stored, 5);

    // While a state is restored the channel moves, but is not remembered.
    prefs.remove("QDVMidiPad");
    engine().loadFlags().stateRestore = true;
    change(engine(), engine().getEngineSet(), 0, VandrelGlo_c::pMidiChannelKit, 3);
    engine().loadFlags().stateRestore = false;
    EXPECT_EQ(glo().getParaVal(0, SynGloIns_c::pInsChIdx), 3);
    EXPECT_FALSE(prefs.getInteger("QDVMidiPad", &stored));
}

TEST_F(ParaChange, PanModeReachesEveryPanStage) {
    ParaSet_c* pan = voice().panner.getParaSet();
    ASSERT_NE(pan, nullptr);
    for (int mode : {PanVol_c::PanModeEqualVolume, PanVol_c::PanModeEqualPower}) {
        change(engine(), engine().getSysGlo(), 0, SysGlo_c::pPanMode, mode);
        for (int i = 0; i < Vandrel_c::Instruments; ++i)
            ASSERT_EQ(pan->getParaVal(i, PanVol_c::ParaPanMode), mode) << i;
    }
}

TEST_F(ParaChange, RunningLFOPhaseFollowsItsSwitchAndRate) {
    kickOnPad0();
    Instrument_c& channel = engine().getChannel(0);
    LFOSimp_c& lfo = voice().lfo[0];
    const double rate = LFOSimp_c::rateOf(lfo.getParaSet()->getParaPtr(0), true);
    ASSERT_GT(rate, 0.0);
    // The kick keeps the instrument rendering, so its phases advance.
    auto run = [&](int blocks) {
        rig->noteOn(0, 35, 100);
        for (int b = 0; b < blocks; ++b)
            rig->render();
    };
    change(engine(), ins(), 0, VandrelGloIns_c::lfoPerm(0), 1);
    run(10);
    // One cycle per 1 / rate seconds, whatever the step rate of the LFO.
    const double expected = std::fmod(rate * 10 * Block / EngineRig::Rate, 1.0);
    EXPECT_NEAR(channel.getSyncPhase(0), expected, 1e-6);
    EXPECT_EQ(channel.getSyncPhase(1), 0.0) << "LFO 2 is not switched";

    // A new rate keeps the phase and changes its step.
    const double at = channel.getSyncPhase(0);
    voice().lfo[0].setParaVal(0, LFOSimp_c::ParaFrequency, 2 * lfo.getParaVal(0, LFOSimp_c::ParaFrequency));
    engine().postprocessParaChange(0, &voice().lfo[0], LFOSimp_c::ParaFrequency);
    EXPECT_EQ(channel.getSyncPhase(0), at);
    const double rate2 = LFOSimp_c::rateOf(lfo.getParaSet()->getParaPtr(0), true);
    run(4);
    EXPECT_NEAR(channel.getSyncPhase(0), std::fmod(at + rate2 * 4 * Block / EngineRig::Rate, 1.0), 1e-6);

    // Switched off, the phase stands at 0.
    change(engine(), ins(), 0, VandrelGloIns_c::lfoPerm(0), 0);
    run(4);
    EXPECT_EQ(channel.getSyncPhase(0), 0.0);
}

TEST_F(ParaChange, AWholeInstrumentFollowsAfterAProgramLoad) {
    // A program load writes the rows without follow-up, then runs it once
    // for the whole instrument.
    const int pad = 4;
    ParaSet_c* row = ins().getParaSet();
    row->setParaVal(pad, VandrelGloIns_c::pVoices, 3);
    row->setParaVal(pad, VandrelGloIns_c::pFilterType, FilterSV3_c::TypeHP24);
    row->setParaVal(pad, VandrelGloIns_c::effType(2), VandrelGloIns_c::EffDelay);
    row->setParaVal(pad, VandrelGloIns_c::effOn(2), 1);
    row->setParaVal(pad, VandrelGloIns_c::lfoPerm(1), 1);
    glo().getParaSet()->setParaVal(pad, SynGloIns_c::pTrigger, 60);
    glo().getParaSet()->setParaVal(pad, SynGloIns_c::pEdited, 0);
    engine().getChannel(pad).setSyncPhase(1, 0.5);

    engine().postprocessParaChange(pad, nullptr, -1);
    EXPECT_EQ(engine().getChannel(pad).getVoiceLimit(), 3);
    EXPECT_EQ(voice().filter.getParaVal(pad, FilterSV3_c::ParaType), FilterSV3_c::TypeHP24);
    EXPECT_TRUE(engine().getChannel(pad).getEffect(2, VandrelGloIns_c::EffDelay)->isActive());
    EXPECT_EQ(zone(pad, 17, WaveRAM2_c::ZoneLo), 60);
    EXPECT_EQ(engine().getChannel(pad).getSyncPhase(1), 0.0);
    // "Edited" is held on only when it is switched itself.
    EXPECT_EQ(glo().getParaVal(pad, SynGloIns_c::pEdited), 0);
}

} // namespace
