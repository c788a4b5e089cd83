// The voice chain as a voice of the drum engine runs it: a generator, then
// crusher, drive, the voice filter, the humaniser and the pan stage into the
// instrument's stereo output, in blocks of 256 frames. One chain per
// generator kind, and 64 sample voices playing four stereo layers each
// through the stereo 24 dB filter. The time is given per voice-sample
// ("per_voice_sample").

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/Crush_c.h"
#include "dsp/DistSimp2_c.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Plop_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/SamQD_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "samples/SampleLayerSource_i.h"
#include "samples/WaveSample_c.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

constexpr int Block = Synth::MaxBlockSize;
constexpr float Rate = 44100.0f;
constexpr int Instruments = 4;

const float* zeros() {
    static const float block[Block] = {};
    return block;
}

// The stages' shared parameter sets, one per class, as the engine keeps
// them; set up once with the values a busy pad would have.
struct StageSets {
    ParaSet_c* crush = nullptr;
    ParaSet_c* drive = nullptr;
    ParaSet_c* filter = nullptr;
    ParaSet_c* human = nullptr;
    ParaSet_c* pan = nullptr;
};

// The stages of one voice, with their control streams and buffers: the
// generator writes into the voice buffer, crusher and drive work on it in
// place, the filter adds it into the filter buffer (by the stereo kernels
// when the generator wrote stereo), the humaniser works on that, and the
// pan stage adds it into the instrument's output.
class VoiceChain {
public:
    VoiceChain(StageSets& sets, InBuffer2_c& output) {
        voice.create("voice", Block, 2, zeros(), false, false);
        filtered.create("filtered", Block, 2, zeros(), false, false);
        cutoff.fill(0.55f);
        resonance.fill(0.5f);
        gain.fill(1.0f);
        amplitude.fill(0.8f);

        crush.getParaSetPtr(&sets.crush, Instruments);
        drive.getParaSetPtr(&sets.drive, Instruments);
        filter.getParaSetPtr(&sets.filter, Instruments);
        human.getParaSetPtr(&sets.human, Instruments);
        pan.getParaSetPtr(&sets.pan, Instruments);
        sets.crush->setParaVal(0, Crush_c::ParaResolution, 1200);
        sets.drive->setParaVal(0, DistSimp2_c::ParaIntense, 30);
        sets.filter->setParaVal(0, FilterSV3_c::ParaType, FilterSV3_c::TypeLP24);
        sets.human->setParaVal(0, PhaHum_c::ParaStrength, 10);

        filter.create(nullptr, cutoff.data(), resonance.data(), gain.data(), nullptr);
        pan.create(amplitude.data());
        for (Part_c* part : {static_cast<Part_c*>(&crush), static_cast<Part_c*>(&drive),
                             static_cast<Part_c*>(&filter), static_cast<Part_c*>(&human),
                             static_cast<Part_c*>(&pan)})
            part->setSampleRate(Rate);
        crush.setOutBufFixed(&voice, nullptr);
        drive.setInBuf(&voice);
        drive.setOutBufFixed(&voice, nullptr);
        filter.setInBuf(&voice);
        filter.setOutBufFixed(&filtered, nullptr);
        human.setOutBufFixed(&filtered, nullptr);
        pan.setInBuf(&filtered);
        pan.setOutBufFixed(&output, nullptr);
    }

    InBuffer2_c* voiceBuffer() { return &voice; }

    void start(bool reused) {
        const Note_c note(60, 100);
        for (Part_c* part : {static_cast<Part_c*>(&crush), static_cast<Part_c*>(&drive),
                             static_cast<Part_c*>(&filter), static_cast<Part_c*>(&human),
                             static_cast<Part_c*>(&pan)})
            part->prepProc(0, note, reused);
        pan.setPan(0.3f);
    }
    void beginBlock(int n) {
        voice.prepCycle(n);
        filtered.prepCycle(n);
    }
    // The stages after the generator.
    void renderStages(int n) {
        crush.render(n);
        drive.renderSimp(n);
        filter.render(n);
        human.render(n);
        pan.renderSD(false, n);
    }

private:
    InBuffer2_c voice;
    InBuffer2_c filtered;
    std::array<float, Block / 8> cutoff{};
    std::array<float, Block / 8> resonance{};
    std::array<float, Block / 8> gain{};
    std::array<float, Block / 8> amplitude{};
    Crush_c crush;
    DistSimp2_c drive;
    FilterSV3_c filter;
    PhaHum_c human;
    PanVol_c pan;
};

struct Output {
    InBuffer2_c buffer;
    Output() { buffer.create("instrument", Block, 2, zeros(), false, false); }
};

void reportPerVoiceSample(benchmark::State& state, int voices) {
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(Block) * voices,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---------------------------------------------------------------------------
// Drum models

template <class Model>
void bindPitch(Model& m, float* pitch) {
    m.create(pitch);
}

template <class Model>
void drumChain(benchmark::State& state, bool closedHat = false) {
    StageSets sets;
    Output out;
    VoiceChain chain(sets, out.buffer);
    Model model;
    ParaSet_c* modelSet = nullptr;
    float pitch = 0.0f;
    model.getParaSetPtr(&modelSet, Instruments);
    if constexpr (std::is_same_v<Model, HatOpen1_c>)
        model.create(closedHat, &pitch);
    else
        bindPitch(model, &pitch);
    model.setSampleRate(Rate);
    model.setOutBufFixed(chain.voiceBuffer(), nullptr);
    auto start = [&] {
        model.prepProc(0, Note_c(60, 100), false);
        model.modulateOTO();
        chain.start(false);
    };
    start();
    for (auto _ : state) {
        out.buffer.prepCycle(Block);
        chain.beginBlock(Block);
        const bool finished = model.render(Block);
        chain.renderStages(Block);
        benchmark::DoNotOptimize(out.buffer.getSlot(0)[Block - 1]);
        if (finished)
            start();
    }
    reportPerVoiceSample(state, 1);
}

void BM_ChainKick1(benchmark::State& s) { drumChain<TqKick_c>(s); }
void BM_ChainKick2(benchmark::State& s) { drumChain<Kick1_c>(s); }
void BM_ChainSnare1(benchmark::State& s) { drumChain<TqSnare_c>(s); }
void BM_ChainSnare2(benchmark::State& s) { drumChain<Snare2_c>(s); }
void BM_ChainTom(benchmark::State& s) { drumChain<TqToms_c>(s); }
void BM_ChainOpenHat(benchmark::State& s) { drumChain<HatOpen1_c>(s, false); }
void BM_ChainClosedHat(benchmark::State& s) { drumChain<HatOpen1_c>(s, true); }
void BM_ChainRide(benchmark::State& s) { drumChain<Ride1_c>(s); }
void BM_ChainCymbal2(benchmark::State& s) { drumChain<TqCymbal_c>(s); }
void BM_ChainClaps(benchmark::State& s) { drumChain<TqClaps_c>(s); }
void BM_ChainPlop(benchmark::State& s) { drumChain<Plop_c>(s); }

BENCHMARK(BM_ChainKick1);
BENCHMARK(BM_ChainKick2);
BENCHMARK(BM_ChainSnare1);
BENCHMARK(BM_ChainSnare2);
BENCHMARK(BM_ChainTom);
BENCHMARK(BM_ChainOpenHat);
BENCHMARK(BM_ChainClosedHat);
BENCHMARK(BM_ChainRide);
BENCHMARK(BM_ChainCymbal2);
BENCHMARK(BM_ChainClaps);
BENCHMARK(BM_ChainPlop);

// ---------------------------------------------------------------------------
// Sample voices

// The sample memory's part for the benchmark: the same layers for every
// note, two seconds of a stereo tone each, slightly detuned from layer to
// layer.
class BenchLayers : public SampleLayerSource_i {
public:
    BenchLayers(int count, int channels) : layers(count) {
        constexpr int Frames = 88200;
        for (int k = 0; k < count; ++k) {
            auto& s = layers[k];
            s = std::make_unique<WaveSample_c>();
            float* left = nullptr;
            float* right = nullptr;
            s->getBufferFor(Frames, channels, &left, &right);
            const double w = 2.0 * 3.141592653589793 * (220.0 + 3.0 * k) / 48000.0;
            for (int i = 0; i < Frames; ++i) {
                left[i] = static_cast<float>(0.25 * std::sin(w * i));
                if (right != nullptr)
                    right[i] = static_cast<float>(0.25 * std::cos(w * i));
            }
            s->sampleRate = 48000;
            s->gain = 0.7f;
        }
    }
    void prepProcWR(int, const Note_c&, WaveSample_c** out, LayerNote_c* values, int max) override {
        int n = 0;
        for (auto& s : layers)
            if (n < max) {
                values[n].gain = s->gain;
                values[n].sampleRate = s->sampleRate;
                values[n].channels = s->channels;
                out[n++] = s.get();
            }
        out[n] = nullptr;
    }

private:
    std::vector<std::unique_ptr<WaveSample_c>> layers;
};

struct SampleVoice {
    VoiceChain chain;
    SamQD_c player;
    std::array<float, Block / 8> pitch{};
    SampleVoice(StageSets& sets, InBuffer2_c& output, ParaSet_c** playerSet, BenchLayers& memory, float detune)
        : chain(sets, output) {
        pitch.fill(detune);
        player.getParaSetPtr(playerSet, Instruments);
        player.create(&memory, pitch.data());
        player.setSampleRate(Rate);
        player.setOutBufFixed(chain.voiceBuffer(), nullptr);
    }
    void start() {
        player.prepProc(0, Note_c(60, 100), false);
        chain.start(false);
    }
};

void sampleVoices(benchmark::State& state, int voiceCount, int layerCount, int channels) {
    BenchLayers memory(layerCount, channels);
    StageSets sets;
    ParaSet_c* playerSet = nullptr;
    Output out;
    std::vector<std::unique_ptr<SampleVoice>> voices;
    for (int v = 0; v < voiceCount; ++v) {
        voices.push_back(std::make_unique<SampleVoice>(sets, out.buffer, &playerSet, memory, 0.002f * (v % 16)));
        voices.back()->start();
    }
    for (auto _ : state) {
        out.buffer.prepCycle(Block);
        for (auto& v : voices) {
            v->chain.beginBlock(Block);
            const bool playing = v->player.render(false, Block);
            v->chain.renderStages(Block);
            if (!playing)
                v->start();
        }
        benchmark::DoNotOptimize(out.buffer.getSlot(0)[Block - 1]);
    }
    reportPerVoiceSample(state, voiceCount);
}

// One sample voice of one mono layer: the sampler's own chain.
void BM_ChainSampler(benchmark::State& s) { sampleVoices(s, 1, 1, 1); }
// 64 voices of four stereo layers each through the stereo 24 dB filter.
void BM_SixtyFourSampleVoicesFourStereoLayers(benchmark::State& s) { sampleVoices(s, 64, 4, 2); }

BENCHMARK(BM_ChainSampler);
BENCHMARK(BM_SixtyFourSampleVoicesFourStereoLayers);

} // namespace

BENCHMARK_MAIN();
