// The voice pass against the three stages it stands in for, rendered one
// after another on their reference (SSE2) kernels as a drum voice renders
// them: the player into a buffer cleared with the silence pattern, the
// pattern once more, the hum stage on it, the pan stage into the
// instrument's buffer. Voices of three instruments, one to two layers of
// every rate the player reads differently (its file's rate, a little
// faster, half, double and more), mono and stereo, layers ending at every
// frame of a step, a pitch that moves (and one not a number), hum stages on
// and off, level glides on every phase of their steps; every sum within
// -110 dBFS, the players' answers and positions, the hum memories and the
// glides as the stages leave them. And the voices the pass does not take.

#include "Source/Synth/Synth.h"
#include "dsp/LaneAdd.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Random_c.h"
#include "dsp/VoicePass.h"
#include "dsp/WideLanes.h"
#include "dsp/tests/SampleLayersDouble.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

constexpr int Block = 256;
constexpr int Blocks = 14;
constexpr int Instruments = 3;
constexpr float Rate = 44100.0f;

// A buffer cleared with the silence pattern, as the engine's voice buffers.
struct PatternBuffer : InBuffer2_c {
    explicit PatternBuffer(int channels) { create("voice", Block, channels, Synth::NullBuffer, false, false); }
};

struct VoiceSetup {
    int channels;
    int rates[2];  // of its layers; 0: none
    int length;    // frames of the first layer (the second is longer)
    int hum;       // strength; 0: the hum stage does not run
    float pan;
    bool movingPitch;
    int instrument;
};

// One voice's stages with their own layers, streams and buffer.
struct Voice {
    LayerMemory memory;
    std::vector<float> pitch = std::vector<float>(Block / 8 + 1, 0.0f);
    std::vector<float> amplitude = std::vector<float>(Block / 8 + 1, 0.0f);
    SamQD_c player;
    PhaHum_c hum;
    PanVol_c panner;
    PatternBuffer buffer{2};
    VoiceSetup setup;
};

struct World {
    ParaSet_c* sharedPlayer = nullptr;
    ParaSet_c* sharedHum = nullptr;
    ParaSet_c* sharedPan = nullptr;
    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<std::unique_ptr<PatternBuffer>> channels;  // one per instrument

    explicit World(const std::vector<VoiceSetup>& setups) {
        for (int k = 0; k < Instruments; ++k)
            channels.push_back(std::make_unique<PatternBuffer>(2));
        for (size_t i = 0; i < setups.size(); ++i) {
            auto v = std::make_unique<Voice>();
            v->setup = setups[i];
            const VoiceSetup& s = v->setup;
            for (int k = 0; k < 2; ++k) {
                if (s.rates[k] == 0)
                    continue;
                auto& layer = v->memory.add(s.length + 301 * k, s.rates[k], s.channels, [k, i](int c, int n) {
                    const double x = std::sin((0.03 + 0.011 * k + 0.002 * i) * n + c) * 0.6 +
                                     0.25 * std::sin(1.9 * n * n + 0.5 * c + k);
                    return static_cast<float>(std::round(x * 32767.0) / 32768.0);
                });
                layer.gain = k == 0 ? 0.8f : 0.35f;
            }
            v->player.getParaSetPtr(&sharedPlayer, 64);
            v->player.create(&v->memory, v->pitch.data());
            v->player.setSampleRate(Rate);
            v->player.setOutBufFixed(&v->buffer, nullptr);
            v->hum.getParaSetPtr(&sharedHum, 64);
            v->hum.setSampleRate(Rate);
            v->hum.setOutBufFixed(&v->buffer, nullptr);
            sharedHum->setParaVal(static_cast<int>(i), PhaHum_c::ParaStrength, s.hum > 0 ? s.hum : 30);
            v->panner.getParaSetPtr(&sharedPan, 64);
            v->panner.setSampleRate(Rate);
            v->panner.create(v->amplitude.data());
            v->panner.setInBuf(&v->buffer);
            v->panner.setOutBufFixed(channels[static_cast<size_t>(s.instrument)].get(), nullptr);
            // Each voice on a row of its own; the glides start at different
            // phases of their steps.
            const Note_c note(60, 100);
            v->player.prepProc(static_cast<int>(i), note, false);
            v->hum.prepProc(static_cast<int>(i), note, false);
            v->panner.prepProc(static_cast<int>(i), note, false);
            v->panner.setPan(s.pan);
            voices.push_back(std::move(v));
        }
    }

    // The streams of block b: levels rising and falling, pitch still or
    // moving (one value not a number on one voice).
    void streams(int b) {
        for (size_t i = 0; i < voices.size(); ++i) {
            Voice& v = *voices[i];
            for (size_t s = 0; s < v.amplitude.size(); ++s) {
                const double t = b * 33.0 + static_cast<double>(s) + static_cast<double>(i) * 7.0;
                v.amplitude[s] = static_cast<float>(0.6 + 0.35 * std::sin(0.21 * t));
                v.pitch[s] = v.setup.movingPitch ? static_cast<float>(0.04 * std::sin(0.13 * t)) : 0.0f;
            }
            if (i == 3 && b == 5)
                v.pitch[7] = std::numeric_limits<float>::quiet_NaN();
        }
    }
};

// The stages one after another, as a voice of the engine renders them
// (its player writing into its pan stage's input); `pieces` cuts the first
// block so that the glides start off their steps' first frames.
void renderStages(World& w, int n, std::vector<bool>& playing) {
    for (auto& c : w.channels)
        c->prepCycle(n);
    for (size_t i = 0; i < w.voices.size(); ++i) {
        Voice& v = *w.voices[i];
        v.buffer.prepCycle(n);
        playing[i] = v.player.render(false, n);
        float* l = nullptr;
        float* r = nullptr;
        if (v.buffer.hasStereo() && v.buffer.wantWriteStereo(&l, &r, true)) {
            addLanes(l, r, Synth::NullBuffer, n);
            v.buffer.doneWriteStereo(true);
        } else if (v.buffer.hasMono() && v.buffer.wantWriteMono(&l, false)) {
            addLanes(l, Synth::NullBuffer, n);
            v.buffer.doneWriteMono();
        }
        if (v.setup.hum > 0)
            v.hum.render(n);
        v.panner.renderSD(false, n);
    }
}

void renderPass(World& w, int n, std::vector<VoicePass::Voice_t>& pass, std::vector<bool>& playing,
                std::vector<std::vector<float>>& sums) {
    for (int k = 0; k < Instruments; ++k) {
        auto& sum = sums[static_cast<size_t>(k)];
        sum.assign(2 * Block, 0.0f);
        std::copy(Synth::NullBuffer, Synth::NullBuffer + n, sum.begin());
        std::copy(Synth::NullBuffer, Synth::NullBuffer + n, sum.begin() + Block);
    }
    bool summed[Instruments] = {};
    for (size_t i = 0; i < w.voices.size(); ++i) {
        Voice& v = *w.voices[i];
        VoicePass::Voice_t& p = pass[i];
        const int k = v.setup.instrument;
        p.sampler = &v.player;
        p.hum = v.setup.hum > 0 ? &v.hum : nullptr;
        p.panner = &v.panner;
        p.sumL = sums[static_cast<size_t>(k)].data();
        p.sumR = sums[static_cast<size_t>(k)].data() + Block;
        p.summed = &summed[k];
        p.patternAgain = true;
        ASSERT_TRUE(VoicePass::take(p, n)) << "voice " << i;
    }
    VoicePass::render(pass.data(), static_cast<int>(pass.size()), n);
    for (size_t i = 0; i < w.voices.size(); ++i)
        playing[i] = pass[i].playing;
}

// Voices of three instruments in the order the group holds them (an
// instrument's voices one after another).
std::vector<VoiceSetup> setupsOf(int count) {
    static const int rates[][2] = {{44100, 0},     {48000, 0},     {22050, 44100}, {88200, 0},
                                   {96000, 48000}, {44100, 44100}, {32000, 0},     {44100, 48000}};
    std::vector<VoiceSetup> setups;
    for (int i = 0; i < count; ++i) {
        VoiceSetup s{};
        s.channels = i % 4 == 3 ? 1 : 2;
        s.rates[0] = rates[i % 8][0];
        s.rates[1] = rates[i % 8][1];
        // Layers ending on every frame of a step within the blocks.
        s.length = 900 + 37 * i;
        s.hum = i % 5 == 4 ? 0 : 10 + 9 * (i % 9);
        s.pan = -0.9f + 0.17f * static_cast<float>(i % 11);
        s.movingPitch = i % 3 != 0;
        s.instrument = i * Instruments / count;
        setups.push_back(s);
    }
    return setups;
}

TEST(VoicePass, SoundsAsTheStagesOneAfterAnother) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor: the pass does not run";
    for (const int count : {1, 5, 8, 11, 20, 37}) {
        SCOPED_TRACE("voices " + std::to_string(count));
        const std::vector<VoiceSetup> setups = setupsOf(count);
        const uint64_t draws = Random_c::position();
        World reference(setups);
        Random_c::rewind(draws);
        World passed(setups);
        std::vector<VoicePass::Voice_t> pass(setups.size());
        std::vector<bool> expected(setups.size());
        std::vector<bool> got(setups.size());
        std::vector<std::vector<float>> sums(Instruments);
        bool anyHum = false;
        for (int b = 0; b < Blocks; ++b) {
            reference.streams(b);
            passed.streams(b);
            WideLanes::forceSse2 = true;
            renderStages(reference, Block, expected);
            WideLanes::forceSse2 = false;
            renderPass(passed, Block, pass, got, sums);
            for (size_t i = 0; i < setups.size(); ++i) {
                ASSERT_EQ(got[i], expected[i]) << "block " << b << " voice " << i;
                const SamQD_c& a = reference.voices[i]->player;
                const SamQD_c& p = passed.voices[i]->player;
                for (int k = 0; k < a.getLayerCount(); ++k)
                    ASSERT_NEAR(p.getPosition(k), a.getPosition(k), 1e-9 * std::fabs(a.getPosition(k)) + 1e-12)
                        << "block " << b << " voice " << i << " layer " << k;
                const PanVol_c& ra = reference.voices[i]->panner;
                const PanVol_c& pa = passed.voices[i]->panner;
                ASSERT_NEAR(pa.getAmp(), ra.getAmp(), 1e-6f) << "block " << b << " voice " << i;
                if (setups[i].hum > 0) {
                    anyHum = true;
                    EXPECT_FALSE(passed.voices[i]->hum.holdsSubnormal());
                }
            }
            for (int k = 0; k < Instruments; ++k) {
                const auto& sum = sums[static_cast<size_t>(k)];
                for (int c = 0; c < 2; ++c) {
                    const float* slot =
                        reference.channels[static_cast<size_t>(k)]->getSlot(InBuffer2_c::slotOfChannel(c));
                    ASSERT_NE(slot, nullptr);
                    const std::vector<float> x(slot, slot + Block);
                    const std::vector<float> y(sum.begin() + c * Block, sum.begin() + c * Block + Block);
                    ASSERT_LE(qdvtest::largestDifference(y, x), qdvtest::FastKernelTolerance)
                        << "block " << b << " instrument " << k << " channel " << c;
                }
            }
        }
        EXPECT_TRUE(anyHum);
    }
    WideLanes::forceSse2 = false;
}

// What the pass does not take: a slice's fade, a delayed layer, a mono and
// a stereo layer playing together, blocks it does not cut into whole steps.
TEST(VoicePass, LeavesToTheStagesWhatItDoesNotTake) {
    std::vector<VoiceSetup> setups = setupsOf(1);
    World w(setups);
    Voice& v = *w.voices[0];
    EXPECT_TRUE(VoicePass::fits(v.player, v.panner, Block));
    EXPECT_FALSE(VoicePass::fits(v.player, v.panner, Block - 3)) << "not whole steps";
    EXPECT_FALSE(VoicePass::fits(v.player, v.panner, 2 * Block)) << "longer than a block";
    v.player.prepProc(SamQD_c::FirstSliceInstrument, Note_c(60, 100), false);
    EXPECT_FALSE(VoicePass::fits(v.player, v.panner, Block)) << "a slice fades";

    LayerMemory delayed;
    delayed.add(1000, 44100, 2, [](int, int n) { return 0.1f * static_cast<float>(n % 7); }).delay = 5;
    Player p(delayed);
    p.start();
    PanVol_c panner;
    ParaSet_c* shared = nullptr;
    panner.getParaSetPtr(&shared, 1);
    panner.setSampleRate(Rate);
    std::vector<float> amplitude(Block / 8 + 1, 1.0f);
    panner.create(amplitude.data());
    PatternBuffer in{2};
    PatternBuffer out{2};
    panner.setInBuf(&in);
    panner.setOutBufFixed(&out, nullptr);
    panner.prepProc(0, Note_c(60, 100), false);
    EXPECT_FALSE(VoicePass::fits(p.player, panner, Block)) << "a delayed layer";

    LayerMemory mixed;
    mixed.add(1000, 44100, 2, [](int, int n) { return 0.1f * static_cast<float>(n % 5); });
    mixed.add(1000, 44100, 1, [](int, int n) { return 0.1f * static_cast<float>(n % 3); });
    Player q(mixed);
    q.start();
    EXPECT_TRUE(VoicePass::fits(q.player, panner, Block));
    VoicePass::Voice_t voice{};
    voice.sampler = &q.player;
    voice.panner = &panner;
    EXPECT_FALSE(VoicePass::take(voice, Block)) << "mono and stereo layers together";
    // Given back: the player renders as ever.
    EXPECT_TRUE(q.block(Block));
}

} // namespace
