// Pan stages rendered as a group equal the same stages rendered one after
// another, bit for bit on the SSE2 path and within -110 dBFS where AVX2
// runs (its glides take a step's levels from the step's first): stereo and mono inputs, runs longer than a pass,
// stages that change their target between two outputs, a stage that is not
// ready, a six-channel target, blocks of every awkward length and stages
// whose amplitude steps fall on different frames; every
// prefix of the stages as a group, on both kernel paths (the SSE2 loops
// and, where the processor runs them, the AVX2 loops).

#include "dsp/PanVol_c.h"
#include "dsp/WideLanes.h"
#include "dsp/tests/StageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

constexpr int Capacity = 256;
constexpr int Step = 8;

struct StageSetup_t {
    bool stereoIn;
    int target;  // 0, 1: stereo outputs; 2: a six-channel output
    bool ready;
    float pan;
};

// Six into the first output (a full pass and two more), one into the second,
// one not ready, then alternating targets and a six-channel target.
constexpr StageSetup_t Stages[] = {
    {true, 0, true, 0.0f},   {false, 0, true, -0.4f}, {true, 0, true, 0.9f},  {true, 0, true, 0.2f},
    {true, 0, true, -1.0f},  {false, 0, true, 0.5f},  {true, 1, true, 0.1f},  {true, 0, false, 0.0f},
    {true, 0, true, -0.3f},  {false, 2, true, 0.7f},  {true, 0, true, 0.35f}, {true, 1, true, -0.8f},
    {false, 1, true, 0.05f},
};
constexpr int StageCount = static_cast<int>(std::size(Stages));

// One set of stages with their inputs, amplitude streams and outputs.
struct World_t {
    std::vector<std::unique_ptr<PanVol_c>> stages;
    std::vector<std::unique_ptr<Buffer>> inputs;
    std::vector<std::vector<float>> amplitudes;
    Buffer outA{2, Capacity};
    Buffer outB{2, Capacity};
    Buffer outSix{6, Capacity};
    ParaSet_c* shared = nullptr;

    World_t() {
        for (int k = 0; k < StageCount; ++k) {
            const StageSetup_t& s = Stages[k];
            auto stage = std::make_unique<PanVol_c>();
            stage->getParaSetPtr(&shared, 2);
            stage->setSampleRate(44100.0f);
            amplitudes.emplace_back(Capacity / Step + 1, 0.0f);
            stage->create(s.ready ? amplitudes.back().data() : nullptr);
            stage->prepProc(0, Note_c(60, 100), false);
            stage->setPan(s.pan);
            inputs.push_back(std::make_unique<Buffer>(s.stereoIn ? 2 : 1, Capacity));
            stage->setInBuf(inputs.back().get());
            InBuffer2_c* out = s.target == 0 ? &outA : (s.target == 1 ? static_cast<InBuffer2_c*>(&outB) : &outSix);
            stage->setOutBufFixed(out, nullptr);
            stages.push_back(std::move(stage));
        }
    }

    // Fresh inputs, outputs and amplitude values for block `block`.
    void prepare(int block, int n) {
        for (Buffer* b : {&outA, &outB, &outSix})
            b->prepCycle(n);
        for (int k = 0; k < StageCount; ++k) {
            Buffer& in = *inputs[static_cast<size_t>(k)];
            in.prepCycle(n);
            std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                l[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.05 * (k + 1) * (block * Capacity + i)));
                r[static_cast<size_t>(i)] = static_cast<float>(std::cos(0.031 * (k + 2) * (block * Capacity + i)));
            }
            if (Stages[k].stereoIn)
                in.writeStereo(l.data(), r.data(), n);
            else
                in.writeMono(l.data(), n);
            auto& a = amplitudes[static_cast<size_t>(k)];
            for (size_t s = 0; s < a.size(); ++s)
                a[s] = 0.5f + 0.45f * static_cast<float>(std::sin(0.3 * (block * 40 + k * 7 + static_cast<int>(s))));
        }
    }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// -110 dBFS, the most a fast kernel's sample may differ from its reference.
const double Rule = std::pow(10.0, -110.0 / 20.0);

// Bit for bit where `exact`, else every sample within the rule.
bool alike(const std::vector<float>& a, const std::vector<float>& b, bool exact) {
    if (exact || a.size() != b.size())
        return sameBits(a, b);
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(static_cast<double>(a[i]) - b[i]) <= Rule))
            return false;
    return true;
}

// The kernel path of a test: the SSE2 loops (true) or the AVX2 loops.
class PanVolGroupTest : public ::testing::TestWithParam<bool> {
protected:
    ~PanVolGroupTest() override { WideLanes::forceSse2 = false; }
};

// The first `count` stages as a group, block after block. Staggered, stage k
// first renders k % Step frames alone, so that the stages of a group take
// their new amplitude values at different frames.
// `exact`: bit for bit, else within the rule.
template <size_t Blocks>
void compareGroup(int count, bool staggered, bool exact, const int (&blocks)[Blocks]) {
    const std::string at =
        "group of " + std::to_string(count) + (staggered ? ", staggered" : "") + ", ";
    World_t single;
    World_t grouped;
    PanVol_c* stages[StageCount];
    for (int k = 0; k < StageCount; ++k)
        stages[k] = grouped.stages[static_cast<size_t>(k)].get();
    if (staggered) {
        constexpr int LeadInBlock = 99;
        single.prepare(LeadInBlock, Step);
        grouped.prepare(LeadInBlock, Step);
        for (int k = 0; k < StageCount; ++k) {
            single.stages[static_cast<size_t>(k)]->renderSD(false, k % Step);
            grouped.stages[static_cast<size_t>(k)]->renderSD(false, k % Step);
        }
    }
    for (int b = 0; b < static_cast<int>(Blocks); ++b) {
        const int n = blocks[b];
        single.prepare(b, n);
        grouped.prepare(b, n);
        for (int k = 0; k < count; ++k)
            single.stages[static_cast<size_t>(k)]->renderSD(false, n);
        PanVol_c::renderGroup(stages, count, n);
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(alike(single.outA.channel(c, n), grouped.outA.channel(c, n), exact))
                << at << "block " << b << " A " << c;
            EXPECT_TRUE(alike(single.outB.channel(c, n), grouped.outB.channel(c, n), exact))
                << at << "block " << b << " B " << c;
        }
        for (int c = 0; c < 6; ++c)
            EXPECT_TRUE(alike(single.outSix.channel(c, n), grouped.outSix.channel(c, n), exact))
                << at << "block " << b << " six " << c;
        for (Buffer* out : {&single.outA, &single.outB, &single.outSix}) {
            const Buffer* other = out == &single.outA ? &grouped.outA : (out == &single.outB ? &grouped.outB : &grouped.outSix);
            EXPECT_EQ(out->hasStereo(), other->hasStereo()) << at;
            EXPECT_EQ(out->hasSix(), other->hasSix()) << at;
            EXPECT_EQ(out->getWriteState(), other->getWriteState()) << at;
        }
        for (int k = 0; k < StageCount; ++k) {
            const float a = single.stages[static_cast<size_t>(k)]->getAmp();
            const float g = grouped.stages[static_cast<size_t>(k)]->getAmp();
            if (exact)
                EXPECT_EQ(a, g) << at << "stage " << k << " after block " << b;
            else
                EXPECT_NEAR(a, g, Rule) << at << "stage " << k << " after block " << b;
        }
    }
    // The outputs heard something: the comparison is not one of silences.
    if (count > 0) {
        EXPECT_GT(rms(grouped.outA.channel(0, blocks[Blocks - 1])), 0.01) << at;
    }
}

TEST_P(PanVolGroupTest, GroupEqualsStagesOneAfterAnother) {
    WideLanes::forceSse2 = GetParam();
    if (!GetParam() && !WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    const int blocks[] = {256, 37, 1, 0, 255, 8, 129, 3, 256};
    for (bool staggered : {false, true}) {
        for (int count = 0; count <= StageCount; ++count) {
            compareGroup(count, staggered, GetParam(), blocks);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Pieces shorter than a step, as a block cut at notes struck on its first
// frames gives them: no whole step to take in one go, so bit for bit on
// both paths.
TEST_P(PanVolGroupTest, PiecesShorterThanAStepEqualStagesOneAfterAnotherBitForBit) {
    WideLanes::forceSse2 = GetParam();
    if (!GetParam() && !WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    const int blocks[] = {1, 1, 1, 1, 1, 1, 1, 2, 7, 3, 5, 6};
    for (bool staggered : {false, true}) {
        for (int count = 0; count <= StageCount; ++count) {
            compareGroup(count, staggered, true, blocks);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PanVolGroupTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Sse2" : "Avx"); });

} // namespace
