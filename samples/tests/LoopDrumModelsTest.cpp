// A loop of our own drum models (kick, snare, closed hat) on sixteenths at
// 100 BPM: the onset detector finds every hit, and nothing else, within
// 1 ms of where its sound begins.
#include "dsp/Kick1_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/tests/DrumTestSupport.h"
#include "samples/OnsetDetector.h"
#include "samples/tests/LoopAnalysisSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float Rate = 44100.0f;
constexpr int Sixteenth = 6615;  // 60 / 100 / 4 s
constexpr int Steps = 32;        // two bars
constexpr int HitFrames = 6000;
constexpr int FadeFrames = 3000;
constexpr int OneMs = 44;

// Where a hit's sound begins: its first frame above -60 dB of its peak.
int onsetOf(const std::vector<float>& hit) {
    const float peak = drumtest::peakOf(hit);
    return static_cast<int>(qdvtest::firstSound(hit, 0, static_cast<int64_t>(hit.size()), peak * 1e-3f));
}

template <class Model> std::vector<float> render(bool closedHat = false) {
    drumtest::Rig<Model> rig(Rate, closedHat);
    rig.start(0.0f, 110);
    std::vector<float> out = rig.run(HitFrames, 64, false).out;
    out.resize(HitFrames, 0.0f);
    // Faded out before the next sixteenth, as a hit played into a loop
    // would have decayed.
    for (int k = HitFrames - FadeFrames; k < HitFrames; ++k)
        out[static_cast<size_t>(k)] *= 0.5f + 0.5f * static_cast<float>(std::cos(M_PI * (k - (HitFrames - FadeFrames)) / FadeFrames));
    return out;
}

} // namespace

TEST(LoopOfDrumModels, EveryHitIsFoundWithinOneMillisecond) {
    const std::vector<float> hits[3] = {render<Kick1_c>(), render<Snare2_c>(), render<HatOpen1_c>(true)};
    // K . H . S . H H K K H . S . H . | K . H . S H H . K . H K S . H S
    const std::string pattern = "K.H.S.HHKKH.S.H.K.H.SHH.K.HKS.HS";
    ASSERT_EQ(pattern.size(), static_cast<size_t>(Steps));
    std::vector<float> loop(static_cast<size_t>(Steps * Sixteenth), 0.0f);
    std::vector<int> onsets;
    for (int q = 0; q < Steps; ++q) {
        const char c = pattern[static_cast<size_t>(q)];
        if (c == '.')
            continue;
        const std::vector<float>& hit = hits[c == 'K' ? 0 : c == 'S' ? 1 : 2];
        for (int k = 0; k < HitFrames; ++k)
            loop[static_cast<size_t>(q * Sixteenth + k)] += 0.5f * hit[static_cast<size_t>(k)];
        onsets.push_back(q * Sixteenth + onsetOf(hit));
    }
    auto sample = looptest::makeSample(loop);
    OnsetDetector detector;
    const std::vector<SliceData_c> slices = detector.findSlices(sample.get());
    ASSERT_EQ(slices.size(), onsets.size());
    for (size_t k = 0; k < slices.size(); ++k)
        EXPECT_NEAR(slices[k].start, onsets[k], OneMs) << k;
}
