// The voice filter, the humaniser and the pan stage rendered voice by voice
// and as groups (renderGroup), for 1 to 16 voices in 256-frame blocks; the
// groups on both
// kernel paths ("avx" 0: the SSE2 loops, 1: the AVX2 loops where the
// processor runs them). The time is given per voice-frame
// ("per_voice_frame"). Filter voices read a stereo or mono
// noise block and add into an output block of their own; humaniser voices
// work in place on a block refilled before every render (the refill, a copy
// of the block, is in both figures).

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/WideLanes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int Block = Synth::MaxBlockSize;
constexpr float Rate = 44100.0f;

const float* zeros() {
    static const float block[Block] = {};
    return block;
}

// Deterministic noise in -1..1.
std::vector<float> noise(int n, uint32_t seed) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    }
    return x;
}

// One filter voice with its streams and buffers; the input block keeps its
// content, the output block takes every render's sum.
struct FilterVoice {
    FilterSV3_c filter;
    std::array<float, Block / 8> cutoff{};
    std::array<float, Block / 8> resonance{};
    std::array<float, Block / 8> gain{};
    InBuffer2_c in;
    InBuffer2_c out;

    FilterVoice(ParaSet_c** shared, int voice, bool stereo) {
        in.create("in", Block, 2, zeros(), false, false);
        out.create("out", Block, 2, zeros(), false, false);
        // Every voice its own cutoff, as the voices of a kit have.
        cutoff.fill(0.5f + 0.02f * static_cast<float>(voice % 16));
        resonance.fill(0.4f);
        gain.fill(1.0f);
        filter.getParaSetPtr(shared, 1);
        filter.create(nullptr, cutoff.data(), resonance.data(), gain.data(), nullptr);
        filter.setSampleRate(Rate);
        filter.setInBuf(&in);
        filter.setOutBufFixed(&out, nullptr);
        in.prepCycle(Block);
        out.prepCycle(Block);
        const auto left = noise(Block, 17u + voice);
        const auto right = noise(Block, 1017u + voice);
        float* l = nullptr;
        float* r = nullptr;
        if (stereo && in.wantWriteStereo(&l, &r, false)) {
            std::copy(left.begin(), left.end(), l);
            std::copy(right.begin(), right.end(), r);
            in.doneWriteStereo(false);
        } else if (!stereo && in.wantWriteMono(&l, false)) {
            std::copy(left.begin(), left.end(), l);
            in.doneWriteMono();
        }
    }
};

struct FilterVoices {
    ParaSet_c* shared = nullptr;
    std::vector<std::unique_ptr<FilterVoice>> voices;
    std::vector<FilterSV3_c*> group;

    FilterVoices(int count, int type, bool stereo) {
        for (int v = 0; v < count; ++v) {
            voices.push_back(std::make_unique<FilterVoice>(&shared, v, stereo));
            group.push_back(&voices.back()->filter);
        }
        shared->setParaVal(0, FilterSV3_c::ParaType, type);
        for (FilterSV3_c* f : group)
            f->prepProc(0, Note_c(60, 100), false);
    }
};

// Arguments: filter type, stereo (1) or mono (0), voices.
void filterArgs(benchmark::internal::Benchmark* b) {
    for (int type : {FilterSV3_c::TypeLP12, FilterSV3_c::TypeLP24, FilterSV3_c::TypeLP2Plus})
        for (int stereo : {1, 0})
            for (int voices : {4, 16})
                b->Args({type, stereo, voices});
    b->ArgNames({"type", "stereo", "voices"});
}

// Arguments: filter type, stereo (1) or mono (0), voices, kernel path.
void filterGroupArgs(benchmark::internal::Benchmark* b) {
    for (int type : {FilterSV3_c::TypeLP12, FilterSV3_c::TypeLP24, FilterSV3_c::TypeLP2Plus})
        for (int stereo : {1, 0})
            for (int voices : {1, 2, 3, 4, 8, 16})
                for (int avx : {0, 1})
                    b->Args({type, stereo, voices, avx});
    b->ArgNames({"type", "stereo", "voices", "avx"});
}

// Chooses the kernel path of a group benchmark; false (the benchmark
// skipped) for AVX2 on a processor without it.
bool choosePath(benchmark::State& state, int64_t avx) {
    if (avx != 0 && !WideLanes::supported) {
        state.SkipWithError("no AVX2 on this processor");
        return false;
    }
    WideLanes::forceSse2 = avx == 0;
    return true;
}

void perVoiceFrame(benchmark::State& state, int voices) {
    state.counters["per_voice_frame"] = benchmark::Counter(
        static_cast<double>(Block) * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FilterSingle(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(2));
    FilterVoices rig(voices, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        for (FilterSV3_c* f : rig.group)
            f->render(Block);
        benchmark::ClobberMemory();
    }
    perVoiceFrame(state, voices);
}

void BM_FilterGroup(benchmark::State& state) {
    if (!choosePath(state, state.range(3)))
        return;
    const int voices = static_cast<int>(state.range(2));
    FilterVoices rig(voices, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        FilterSV3_c::renderGroup(rig.group.data(), voices, Block);
        benchmark::ClobberMemory();
    }
    perVoiceFrame(state, voices);
}

BENCHMARK(BM_FilterSingle)->Apply(filterArgs);
BENCHMARK(BM_FilterGroup)->Apply(filterGroupArgs);

// One humaniser voice at strength 10 % on a block of its own.
struct HumVoice {
    PhaHum_c stage;
    InBuffer2_c buffer;
    std::vector<float> left;
    std::vector<float> right;
    float* slots[2] = {nullptr, nullptr};
    bool stereo;

    HumVoice(ParaSet_c** shared, int voice, bool isStereo)
        : left(noise(Block, 31u + voice)), right(noise(Block, 2031u + voice)), stereo(isStereo) {
        buffer.create("voice", Block, 2, zeros(), false, false);
        stage.getParaSetPtr(shared, 1);
        stage.setSampleRate(Rate);
        stage.setOutBufFixed(&buffer, nullptr);
        buffer.prepCycle(Block);
        if (stereo && buffer.wantWriteStereo(&slots[0], &slots[1], false))
            buffer.doneWriteStereo(false);
        else if (!stereo && buffer.wantWriteMono(&slots[0], false))
            buffer.doneWriteMono();
        refill();
    }
    // The block as the generator left it (the stage changes it in place).
    void refill() {
        std::copy(left.begin(), left.end(), slots[0]);
        if (stereo)
            std::copy(right.begin(), right.end(), slots[1]);
    }
};

struct HumVoices {
    ParaSet_c* shared = nullptr;
    std::vector<std::unique_ptr<HumVoice>> voices;
    std::vector<PhaHum_c*> group;

    HumVoices(int count, bool stereo) {
        for (int v = 0; v < count; ++v) {
            voices.push_back(std::make_unique<HumVoice>(&shared, v, stereo));
            group.push_back(&voices.back()->stage);
        }
        shared->setParaVal(0, PhaHum_c::ParaStrength, 10);
        for (PhaHum_c* h : group)
            h->prepProc(0, Note_c(60, 100), false);
    }
    void refill() {
        for (auto& v : voices)
            v->refill();
    }
};

// Arguments: stereo (1) or mono (0), voices.
void humArgs(benchmark::internal::Benchmark* b) {
    for (int stereo : {1, 0})
        for (int voices : {4, 16})
            b->Args({stereo, voices});
    b->ArgNames({"stereo", "voices"});
}

// Arguments: stereo (1) or mono (0), voices, kernel path.
void humGroupArgs(benchmark::internal::Benchmark* b) {
    for (int stereo : {1, 0})
        for (int voices : {1, 2, 3, 4, 8, 16, 24, 32})
            for (int avx : {0, 1})
                b->Args({stereo, voices, avx});
    b->ArgNames({"stereo", "voices", "avx"});
}

void BM_HumSingle(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(1));
    HumVoices rig(voices, state.range(0) != 0);
    for (auto _ : state) {
        rig.refill();
        for (PhaHum_c* h : rig.group)
            h->render(Block);
        benchmark::ClobberMemory();
    }
    perVoiceFrame(state, voices);
}

void BM_HumGroup(benchmark::State& state) {
    if (!choosePath(state, state.range(2)))
        return;
    const int voices = static_cast<int>(state.range(1));
    HumVoices rig(voices, state.range(0) != 0);
    for (auto _ : state) {
        rig.refill();
        PhaHum_c::renderGroup(rig.group.data(), voices, Block);
        benchmark::ClobberMemory();
    }
    perVoiceFrame(state, voices);
}

BENCHMARK(BM_HumSingle)->Apply(humArgs);
BENCHMARK(BM_HumGroup)->Apply(humGroupArgs);

// Pan stages of stereo voices adding into one stereo output, as the voices
// of an instrument do; every stage at its own pan and level.
struct PanVoices {
    ParaSet_c* shared = nullptr;
    std::vector<std::unique_ptr<PanVol_c>> stages;
    std::vector<std::unique_ptr<InBuffer2_c>> inputs;
    std::vector<std::array<float, Block / 8>> levels;
    std::vector<PanVol_c*> group;
    InBuffer2_c out;

    explicit PanVoices(int count) : levels(static_cast<size_t>(count)) {
        out.create("out", Block, 2, zeros(), false, false);
        for (int v = 0; v < count; ++v) {
            levels[static_cast<size_t>(v)].fill(0.3f + 0.04f * static_cast<float>(v % 16));
            auto stage = std::make_unique<PanVol_c>();
            stage->getParaSetPtr(&shared, 1);
            stage->setSampleRate(Rate);
            stage->create(levels[static_cast<size_t>(v)].data());
            stage->prepProc(0, Note_c(60, 100), false);
            stage->setPan(-0.9f + 0.1f * static_cast<float>(v % 16));
            auto in = std::make_unique<InBuffer2_c>();
            in->create("in", Block, 2, zeros(), false, false);
            in->prepCycle(Block);
            float* l = nullptr;
            float* r = nullptr;
            if (in->wantWriteStereo(&l, &r, false)) {
                const auto left = noise(Block, 41u + v);
                const auto right = noise(Block, 4041u + v);
                std::copy(left.begin(), left.end(), l);
                std::copy(right.begin(), right.end(), r);
                in->doneWriteStereo(false);
            }
            stage->setInBuf(in.get());
            stage->setOutBufFixed(&out, nullptr);
            group.push_back(stage.get());
            stages.push_back(std::move(stage));
            inputs.push_back(std::move(in));
        }
    }
};

// Arguments: voices, kernel path.
void panGroupArgs(benchmark::internal::Benchmark* b) {
    for (int voices : {1, 2, 3, 4, 8, 16})
        for (int avx : {0, 1})
            b->Args({voices, avx});
    b->ArgNames({"voices", "avx"});
}

void BM_PanSingle(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    PanVoices rig(voices);
    for (auto _ : state) {
        rig.out.prepCycle(Block);
        for (PanVol_c* p : rig.group)
            p->renderSD(false, Block);
        benchmark::ClobberMemory();
    }
    perVoiceFrame(state, voices);
}

void BM_PanGroup(benchmark::State& state) {
    if (!choosePath(state, state.range(1)))
        return;
    const int voices = static_cast<int>(state.range(0));
    PanVoices rig(voices);
    for (auto _ : state) {
        rig.out.prepCycle(Block);
        PanVol_c::renderGroup(rig.group.data(), voices, Block);
        benchmark::ClobberMemory();
    }
    perVoiceFrame(state, voices);
}

BENCHMARK(BM_PanSingle)->Arg(4)->Arg(16)->ArgName("voices");
BENCHMARK(BM_PanGroup)->Apply(panGroupArgs);

} // namespace

BENCHMARK_MAIN();
