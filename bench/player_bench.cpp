// The sample player and the voice's pan stage on their own, as a voice of
// the drum engine runs them: one layer of 16-bit material read at a rate
// that follows a moving pitch stream into a voice buffer, and the pan stage
// adding a voice buffer into the instrument's output with a gliding level,
// in blocks of 256 frames. The time is given per frame ("per_frame"). The
// player runs on either kernel path ("avx" 0: the SSE2 loop, 1: the AVX2
// loop where the processor has it).

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/PanVol_c.h"
#include "dsp/SamQD_c.h"
#include "dsp/WideLanes.h"
#include "samples/SampleLayerSource_i.h"
#include "samples/WaveSample_c.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

constexpr int Block = Synth::MaxBlockSize;
constexpr float Rate = 44100.0f;
constexpr int Instruments = 64;
constexpr int SliceInstrument = SamQD_c::FirstSliceInstrument;

const float* zeros() {
    static const float block[Block] = {};
    return block;
}

void reportPerFrame(benchmark::State& state) {
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(Block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One layer of a drum hit as 16-bit data gives it: a decaying noisy tone,
// quantised to 1/32768, two seconds at 44.1 kHz.
class OneLayer : public SampleLayerSource_i {
public:
    explicit OneLayer(int channels) {
        constexpr int Frames = 88200;
        float* left = nullptr;
        float* right = nullptr;
        sample.getBufferFor(Frames, channels, &left, &right);
        unsigned noise = 12345;
        for (int i = 0; i < Frames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double decay = std::exp(-3.0 * i / Frames);
            const double tone = std::sin(2.0 * 3.141592653589793 * 180.0 * i / 44100.0);
            const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.2;
            left[i] = static_cast<float>(std::round((tone + hiss) * decay * 20000.0) / 32768.0);
            if (right != nullptr)
                right[i] = static_cast<float>(std::round((tone - hiss) * decay * 20000.0) / 32768.0);
        }
        sample.sampleRate = 44100;
        sample.gain = 0.7f;
    }
    void prepProcWR(int, const Note_c&, WaveSample_c** out, LayerNote_c* values, int max) override {
        if (max < 1)
            return;
        values[0].gain = sample.gain;
        values[0].sampleRate = sample.sampleRate;
        values[0].channels = sample.channels;
        out[0] = &sample;
        out[1] = nullptr;
    }

private:
    WaveSample_c sample;
};

// The player of one layer with its pitch stream moving a little from step
// to step, as a modulated voice's does, writing into a stereo voice buffer.
struct PlayerRig {
    OneLayer memory;
    InBuffer2_c voice;
    std::array<float, Block / 8> pitch{};
    SamQD_c samples;
    int instrument;

    PlayerRig(int channels, int instrument_) : memory(channels), instrument(instrument_) {
        voice.create("voice", Block, 2, zeros(), false, false);
        for (int i = 0; i < static_cast<int>(pitch.size()); ++i)
            pitch[i] = 0.01f * std::sin(0.3f * i);
        ParaSet_c* set = nullptr;
        samples.getParaSetPtr(&set, Instruments);
        samples.create(&memory, pitch.data());
        samples.setSampleRate(Rate);
        samples.setOutBufFixed(&voice, nullptr);
        start();
    }
    void start() { samples.prepProc(instrument, Note_c(60, 100), false); }
};

// The player in blocks of the largest size.
void player(benchmark::State& state, int channels, int instrument) {
    if (state.range(0) != 0 && !WideLanes::supported) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    WideLanes::forceSse2 = state.range(0) == 0;
    PlayerRig rig(channels, instrument);
    for (auto _ : state) {
        rig.voice.prepCycle(Block);
        if (!rig.samples.render(false, Block))
            rig.start();
        benchmark::DoNotOptimize(rig.voice.getSlot(0)[Block - 1]);
    }
    reportPerFrame(state);
    WideLanes::forceSse2 = false;
}

void BM_PlayerStereoLayer(benchmark::State& s) { player(s, 2, 0); }
void BM_PlayerMonoLayer(benchmark::State& s) { player(s, 1, 0); }
void BM_PlayerStereoSliceFading(benchmark::State& s) { player(s, 2, SliceInstrument); }

BENCHMARK(BM_PlayerStereoLayer)->ArgName("avx")->Arg(0)->Arg(1);
BENCHMARK(BM_PlayerMonoLayer)->ArgName("avx")->Arg(0)->Arg(1);
BENCHMARK(BM_PlayerStereoSliceFading)->ArgName("avx")->Arg(0)->Arg(1);

// The pieces of a block in which notes start a frame apart: seven pieces of
// one frame, then the rest of a 64-frame block, the voice buffer's write
// position moving on after each. The time is given per block
// ("per_block").
void playerPieces(benchmark::State& state, int channels) {
    constexpr int PieceBlock = 64;
    constexpr int ShortPieces = 7;
    PlayerRig rig(channels, 0);
    for (auto _ : state) {
        rig.voice.prepCycle(PieceBlock);
        bool playing = true;
        for (int k = 0; k < ShortPieces; ++k) {
            playing = rig.samples.render(false, 1) && playing;
            rig.voice.incOffs(1);
        }
        playing = rig.samples.render(false, PieceBlock - ShortPieces) && playing;
        if (!playing)
            rig.start();
        benchmark::DoNotOptimize(rig.voice.getSlot(0)[PieceBlock - 1]);
    }
    state.counters["per_block"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlayerStereoPieces(benchmark::State& s) { playerPieces(s, 2); }

BENCHMARK(BM_PlayerStereoPieces);

// The pan stage adding a voice (stereo or mono) into a stereo output, its
// level gliding towards a new amplitude every 8 frames.
void panner(benchmark::State& state, bool stereoVoice) {
    InBuffer2_c voice;
    InBuffer2_c output;
    voice.create("voice", Block, 2, zeros(), false, false);
    output.create("instrument", Block, 2, zeros(), false, false);
    voice.prepCycle(Block);
    float* left = nullptr;
    float* right = nullptr;
    if (stereoVoice) {
        voice.wantWriteStereo(&left, &right, true);
        for (int i = 0; i < Block; ++i) {
            left[i] = 0.5f * std::sin(0.05f * i);
            right[i] = 0.5f * std::cos(0.05f * i);
        }
        voice.doneWriteStereo(true);
    } else {
        voice.wantWriteMono(&left, false);
        for (int i = 0; i < Block; ++i)
            left[i] = 0.5f * std::sin(0.05f * i);
        voice.doneWriteMono();
    }
    std::array<float, Block / 8> amplitude{};
    for (int i = 0; i < static_cast<int>(amplitude.size()); ++i)
        amplitude[i] = 0.6f + 0.3f * std::sin(0.2f * i);
    PanVol_c pan;
    ParaSet_c* set = nullptr;
    pan.getParaSetPtr(&set, Instruments);
    pan.create(amplitude.data());
    pan.setSampleRate(Rate);
    pan.setInBuf(&voice);
    pan.setOutBufFixed(&output, nullptr);
    pan.prepProc(0, Note_c(60, 100), false);
    pan.setPan(0.3f);
    for (auto _ : state) {
        output.prepCycle(Block);
        pan.renderSD(false, Block);
        benchmark::DoNotOptimize(output.getSlot(0)[Block - 1]);
    }
    reportPerFrame(state);
}

void BM_PanStereoVoice(benchmark::State& s) { panner(s, true); }
void BM_PanMonoVoice(benchmark::State& s) { panner(s, false); }

BENCHMARK(BM_PanStereoVoice);
BENCHMARK(BM_PanMonoVoice);

} // namespace

BENCHMARK_MAIN();
