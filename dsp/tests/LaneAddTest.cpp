// A run added into two channels in one pass gives the bits of two runs, one
// channel after the other: channels apart, the same channel twice, channels
// that overlap, every awkward length, on both kernel paths.

#include "dsp/LaneAdd.h"
#include "dsp/WideLanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Case_t {
    const char* name;
    int rightAt;  // where the right channel starts in the memory, the left at 0
};

constexpr Case_t Cases[] = {
    {"apart", 300},
    {"the same channel", 0},
    {"overlapping", 3},
    {"right below left", -5},
};

constexpr int Lengths[] = {0, 1, 7, 8, 9, 37, 256};

class LaneAddTest : public ::testing::TestWithParam<bool> {
protected:
    ~LaneAddTest() override { WideLanes::forceSse2 = false; }
};

TEST_P(LaneAddTest, TwoChannelsInOnePassGiveTheBitsOfTwoRuns) {
    WideLanes::forceSse2 = GetParam();
    if (!GetParam() && !WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    constexpr int Base = 16;  // room below the left channel
    std::vector<float> source(256);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (i & 1) != 0 ? 1e-7f : -1e-7f + 0.001f * static_cast<float>(i);
    for (const Case_t& c : Cases) {
        for (int frames : Lengths) {
            std::vector<float> memory(Base + 600);
            for (size_t i = 0; i < memory.size(); ++i)
                memory[i] = 0.37f * static_cast<float>(i % 17) - 1.3f;
            std::vector<float> expected = memory;
            float* el = expected.data() + Base;
            float* er = el + c.rightAt;
            for (int i = 0; i < frames; ++i)
                el[i] += source[static_cast<size_t>(i)];
            for (int i = 0; i < frames; ++i)
                er[i] += source[static_cast<size_t>(i)];
            float* left = memory.data() + Base;
            addLanes(left, left + c.rightAt, source.data(), frames);
            EXPECT_EQ(std::memcmp(memory.data(), expected.data(), memory.size() * sizeof(float)), 0)
                << c.name << ", " << frames << " frames";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LaneAddTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Sse2" : "Avx"); });

} // namespace
