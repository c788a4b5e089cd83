// Silence after loud sound: every effect and voice stage, set where its
// memory decays slowest or fastest, is fed a second of loud noise and then
// ten seconds of exact zeros without the processor's flush-to-zero mode;
// after that no value it keeps may be a subnormal number, nor any sample it
// puts out in the second of silence that follows. (A stage holds its
// memories at 0 block by block, so the one block in which a fast decay
// passes through the subnormal range may put out a few.)

#include "base/FlushDenormals.h"
#include "dsp/Compressor_c.h"
#include "dsp/CrushX_c.h"
#include "dsp/Delay2_c.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/EQ3_c.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/FilterXM_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/Gator_c.h"
#include "dsp/GloFil_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/Subnormals.h"
#include "dsp/WahWah_c.h"
#include "dsp/tests/EffectRig.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace dsptest;

namespace {

// Sizes in blocks of 256 frames, with integer division throughout. LoudBlocks and CheckedBlocks
// are 44100 / 256 = 172 blocks each, just under a second. SilentBlocks is 441000 / 256 = 1722, not
// 10 x 172.
constexpr float Rate = 44100.0f;
constexpr int Block = 256;
constexpr int LoudBlocks = static_cast<int>(Rate) / Block;
constexpr int SilentBlocks = 10 * static_cast<int>(Rate) / Block;
constexpr int CheckedBlocks = static_cast<int>(Rate) / Block;

// What a stage left behind: whether its memory held a subnormal after the
// ten seconds, and how many of its outputs were subnormal in the second
// after.
struct Outcome {
    // Counted over every channel of every block in the checked second.
    int subnormalOutputs = 0;
    // Asked once, right after the ten silent seconds and before the checked second.
    bool stateHoldsSubnormal = false;
};

// Feeds one block (loud noise or zeros) to a stage and hands back its
// output channels; `holds` asks the stage about its memory.
struct StageUnderTest {
    // Each call must advance the stage by exactly one block. The returned channels are inspected
    // only during the checked second; before that they are discarded.
    std::function<std::vector<std::vector<float>>(const std::vector<float>& block)> render;
    std::function<bool()> holds;
};

// If flush-to-zero were on, the processor would turn subnormals into zeros and the test would
// prove nothing, so the mode must be off. The noise generator starts from its default state, so
// every stage gets the same loud input.
Outcome silentTail(const StageUnderTest& stage) {
    EXPECT_FALSE(FlushDenormals_c::active());
    Noise noise;
    std::vector<float> block(Block);
    for (int b = 0; b < LoudBlocks; ++b) {
        for (float& v : block)
            v = 0.9f * noise.next();
        stage.render(block);
    }
    std::fill(block.begin(), block.end(), 0.0f);
    for (int b = 0; b < SilentBlocks; ++b)
        stage.render(block);
    Outcome o;
    // The memory is inspected before the checked second, so it shows the state that ten seconds of
    // zeros left behind.
    o.stateHoldsSubnormal = stage.holds();
    for (int b = 0; b < CheckedBlocks; ++b)
        for (const auto& channel : stage.render(block))
            for (float v : channel)
                o.subnormalOutputs += isSubnormal(v) ? 1 : 0;
    return o;
}

// An effect, switched into a slot, with its settings applied.
template <class Fx>
std::pair<std::string, std::function<Outcome()>> effect(std::string name,
                                                         std::vector<std::pair<int, int>> settings) {
    // The settings are captured by value so the runner can be called after effect() returns. Each
    // call builds a new rig, so every stage starts from construction. rig.run(x, x) feeds the same
    // block to both inputs.
    return {std::move(name), [settings] {
                ActiveRig<Fx> rig(Rate);
                for (const auto& [parameter, value] : settings)
                    rig.set(parameter, value);
                // The two lambdas hold references to this call's rig; they are used only inside
                // silentTail, which returns before the rig goes away.
                return silentTail({[&](const std::vector<float>& x) { return rig.run(x, x); },
                                   [&] { return rig.fx.holdsSubnormal(); }});
            }};
}

// The voice filter on its streams (cutoff and resonance held), mono.
std::function<Outcome()> voiceFilter(int type, float cutoffValue, float resonance) {
    // The streams have Block / 8 = 32 entries, each filled with one constant, so cutoff, resonance
    // and gain stay fixed for the whole run. The pan stream stays all zero. The filter type goes
    // through the shared set before prepProc starts the note.
    return [type, cutoffValue, resonance] {
        FilterSV3_c filter;
        ParaSet_c* shared = nullptr;
        std::array<float, Block / 8> cutoff{}, res{}, gain{}, pan{};
        cutoff.fill(cutoffValue);
        res.fill(resonance);
        gain.fill(1.0f);
        filter.getParaSetPtr(&shared, 1);
        filter.create(nullptr, cutoff.data(), res.data(), gain.data(), pan.data());
        filter.setSampleRate(Rate);
        Buffer in(1, Block), out(1, Block);
        filter.setInBuf(&in);
        filter.setOutBufFixed(&out, nullptr);
        shared->setParaVal(0, FilterSV3_c::ParaType, type);
        filter.prepProc(0, Note_c(60, 100), false);
        return silentTail({[&](const std::vector<float>& x) {
                               in.prepCycle(Block);
                               out.prepCycle(Block);
                               in.writeMono(x.data(), Block);
                               filter.render(Block);
                               return std::vector<std::vector<float>>{out.channel(0, Block)};
                           },
                           [&] { return filter.holdsSubnormal(); }});
    };
}

// The Diro Raver's noise filter, unmodulated.
std::function<Outcome()> diroFilter(int type, int cutoff, int resonance) {
    // Here create() gets no streams, and cutoff, resonance and type are set as the stage's own
    // parameter values rather than through the shared set.
    return [type, cutoff, resonance] {
        FilterXM_c filter;
        ParaSet_c* shared = nullptr;
        filter.create(nullptr, nullptr, nullptr, nullptr, nullptr);
        filter.getParaSetPtr(&shared, 1);
        filter.setSampleRate(Rate);
        Buffer in(1, Block), out(1, Block);
        filter.setInBuf(&in);
        filter.setOutBufFixed(&out, nullptr);
        filter.setParaVal(0, FilterXM_c::ParaType, type);
        filter.setParaVal(0, FilterXM_c::ParaCutoff, cutoff);
        filter.setParaVal(0, FilterXM_c::ParaResonance, resonance);
        filter.prepProc(0, Note_c(60, 100), false);
        return silentTail({[&](const std::vector<float>& x) {
                               in.prepCycle(Block);
                               out.prepCycle(Block);
                               in.writeMono(x.data(), Block);
                               filter.render(Block);
                               return std::vector<std::vector<float>>{out.channel(0, Block)};
                           },
                           [&] { return filter.holdsSubnormal(); }});
    };
}

// An in-place voice stage (the humaniser) on a mono voice buffer.
std::function<Outcome()> humaniser() {
    // One buffer serves as both input and output, so the block read back is the one the humaniser
    // rewrote in place.
    return [] {
        PhaHum_c hum;
        ParaSet_c* shared = nullptr;
        hum.getParaSetPtr(&shared, 1);
        hum.setSampleRate(Rate);
        hum.getParaSet()->setParaVal(0, PhaHum_c::ParaStrength, 100);
        hum.prepProc(0, Note_c(60, 100), false);
        Buffer buffer(1, Block);
        hum.setInBuf(&buffer);
        hum.setOutBufFixed(&buffer, nullptr);
        return silentTail({[&](const std::vector<float>& x) {
                               buffer.prepCycle(Block);
                               buffer.writeMono(x.data(), Block);
                               hum.render(Block);
                               return std::vector<std::vector<float>>{buffer.channel(0, Block)};
                           },
                           [&] { return hum.holdsSubnormal(); }});
    };
}

// The pan stage, its level gliding down to silence with the voice.
std::function<Outcome()> panStage() {
    // The level stream holds 1.0 through the loud second. The call counter reaches LoudBlocks + 1
    // = 173 on the first silent block, and from then on the stream is zero, so the level glides
    // down while zeros arrive.
    return [] {
        PanVol_c pan;
        ParaSet_c* shared = nullptr;
        std::array<float, Block / 8> amplitude{};
        amplitude.fill(1.0f);
        pan.create(amplitude.data());
        pan.getParaSetPtr(&shared, 1);
        pan.setSampleRate(Rate);
        pan.prepProc(0, Note_c(60, 100), false);
        Buffer in(1, Block), out(2, Block);
        pan.setInBuf(&in);
        pan.setOutBufFixed(&out, nullptr);
        int blocks = 0;
        return silentTail({[&](const std::vector<float>& x) {
                               if (++blocks > LoudBlocks)
                                   amplitude.fill(0.0f);
                               in.prepCycle(Block);
                               out.prepCycle(Block);
                               in.writeMono(x.data(), Block);
                               // Both output channels are returned, so subnormals on either side
                               // are counted.
                               pan.renderSD(false, Block);
                               return std::vector<std::vector<float>>{out.channel(0, Block), out.channel(1, Block)};
                           },
                           [&] { return pan.holdsSubnormal(); }});
    };
}

TEST(SilentTail, NoStageOutputsOrKeepsSubnormalsAfterTenSecondsOfSilence) {
    // Each entry pairs a name with a runner that builds its stage only when called below, so no
    // two stages share any state.
    std::vector<std::pair<std::string, std::function<Outcome()>>> stages = {
        // The delays at their shortest times and strongest feedback, with
        // each feedback filter.
        effect<Delay2R_c>("delay", {{Delay2_c::ParaTime, 10}, {Delay2_c::ParaFeed, 99}, {Delay2_c::ParaWet, 100}}),
        effect<Delay2R_c>("delay, low-passed feedback", {{Delay2_c::ParaTime, 10},
                                                         {Delay2_c::ParaFeed, 99},
                                                         {Delay2_c::ParaFilter, -100}}),
        effect<Delay2R_c>("delay, high-passed feedback", {{Delay2_c::ParaTime, 10},
                                                          {Delay2_c::ParaFeed, 99},
                                                          {Delay2_c::ParaFilter, 100}}),
        effect<DelayPingPongR_c>("ping-pong delay", {{DelayPingPong_c::ParaSyncCenter, 3},
                                                     {DelayPingPong_c::ParaSyncLeft, 3},
                                                     {DelayPingPong_c::ParaSyncRight, 3},
                                                     {DelayPingPong_c::ParaTimeCenter, 1},
                                                     {DelayPingPong_c::ParaTimeLeft, 1},
                                                     {DelayPingPong_c::ParaTimeRight, 1},
                                                     {DelayPingPong_c::ParaFeedback, 99}}),
        effect<Flanger2R_c>("flanger", {{Flanger2_c::ParaFeed, 999}, {Flanger2_c::ParaWet, 100}}),
        effect<Flanger2R_c>("flanger, inverted feedback", {{Flanger2_c::ParaFeed, 500},
                                                           {Flanger2_c::ParaInvertFeedback, 1},
                                                           {Flanger2_c::ParaWet, 100}}),
        // The reverb at its longest and its shortest decay: the all-passes
        // keep circulating what the combs left them.
        effect<Reverb2R_c>("reverb", {{Reverb2_c::ParaRevTime, 100}, {Reverb2_c::ParaDamping, 90}}),
        effect<Reverb2R_c>("reverb, short", {{Reverb2_c::ParaRevTime, 1}, {Reverb2_c::ParaDamping, 0}}),
        effect<Reverb2R_c>("reverb, modulated", {{Reverb2_c::ParaRevTime, 10}, {Reverb2_c::ParaModulation, 1}}),
        effect<WahWahR_c>("wah", {{WahWah_c::ParaResonance, 99}}),
        effect<WahWahR_c>("wah, open", {{WahWah_c::ParaCutoff, 20000}}),
        effect<GloFilR_c>("filter effect", {{GloFil_c::ParaResonance, 99}}),
        effect<GloFilR_c>("filter effect, high-pass open", {{GloFil_c::ParaCutoff, 20000}, {GloFil_c::ParaType, 1}}),
        effect<EQ3R_c>("equaliser", {{EQ3_c::ParaGain1, 180},
                                     {EQ3_c::ParaFreq1, 40},
                                     {EQ3_c::ParaQ1, 1200},
                                     {EQ3_c::ParaGainLo, 18},
                                     {EQ3_c::ParaGainHi, -19}}),
        effect<Compressor_c>("compressor", {}),
        effect<EQ3R_c>("equaliser, high bands", {{EQ3_c::ParaGain2, -180},
                                                 {EQ3_c::ParaFreq2, 11000},
                                                 {EQ3_c::ParaQ2, 33},
                                                 {EQ3_c::ParaFreqHi, 11000},
                                                 {EQ3_c::ParaGainHi, 18}}),
        effect<CrushX_c>("crusher", {{CrushX_c::ParaResonance, 99},
                                     {CrushX_c::ParaCutoff, 200},
                                     {CrushX_c::ParaDivider, 4},
                                     {CrushX_c::ParaDividerMode, CrushX_c::DivAverage}}),
        effect<CrushX_c>("crusher, open high-pass, slide", {{CrushX_c::ParaFilterType, CrushX_c::FilterHighPass},
                                                            {CrushX_c::ParaDivider, 2},
                                                            {CrushX_c::ParaDividerMode, CrushX_c::DivSlide},
                                                            {CrushX_c::ParaDither, 1}}),
        effect<GatorR_c>("gate", {}),
        {"humaniser", humaniser()},
        {"pan stage", panStage()},
    };
    // Every voice-filter type from TypeLP12 through TypeLP2Plus, inclusive, is run twice: nearly
    // closed with strong resonance (cutoff 0.3, resonance 0.9), and open with none (0.95, 0.0).
    for (int type = FilterSV3_c::TypeLP12; type <= FilterSV3_c::TypeLP2Plus; ++type) {
        stages.push_back({"voice filter type " + std::to_string(type), voiceFilter(type, 0.3f, 0.9f)});
        stages.push_back({"voice filter type " + std::to_string(type) + ", open", voiceFilter(type, 0.95f, 0.0f)});
    }
    // Likewise every Diro Raver type from TypeLP12 through TypeBP24: resonant at cutoff 2000 with
    // resonance 95, and open at 16000 with resonance 0.
    for (int type = FilterXM_c::TypeLP12; type <= FilterXM_c::TypeBP24; ++type) {
        stages.push_back({"Diro Raver filter type " + std::to_string(type), diroFilter(type, 2000, 95)});
        stages.push_back({"Diro Raver filter type " + std::to_string(type) + ", open", diroFilter(type, 16000, 0)});
    }
    // Stages run one after another. A failure names its stage, and the remaining stages still run
    // because both checks are EXPECTs.
    for (const auto& [name, run] : stages) {
        const Outcome o = run();
        EXPECT_EQ(o.subnormalOutputs, 0) << name;
        EXPECT_FALSE(o.stateHoldsSubnormal) << name;
    }
}

} // namespace
