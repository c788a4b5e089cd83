// The pan stage's output bit for bit against its formula played one frame
// after another: the level glides by one add per frame towards each new
// amplitude value, and every sample is added into the output times the
// level and the channel's gain. The stage works on whole 8-frame steps side
// by side; these cases cut the steps by blocks of odd lengths, for every
// kind of input and output.

#include "dsp/PanVol_c.h"
#include "dsp/tests/StageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

constexpr int Capacity = 256;

struct PanFramesCase {
    const char* name;
    bool stereoIn;
    bool monoOut;
    int blockFrames;
};

std::ostream& operator<<(std::ostream& os, const PanFramesCase& c) { return os << c.name; }

class PanFrames : public ::testing::TestWithParam<PanFramesCase> {};

// Compares the stored bits rather than using ==, so 0.0f and -0.0f count as different, and two
// NaNs with the same bits count as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(PanFrames, EveryFrameEqualsTheFrameFormulaBitForBit) {
    const PanFramesCase c = GetParam();
    constexpr int Step = 8;
    PanVol_c pan;
    ParaSet_c* shared = nullptr;
    pan.getParaSetPtr(&shared, 2);
    pan.setSampleRate(44100.0f);
    // One amplitude value for each 8-frame step: 256 / 8 + 1 = 33 values, enough for a full block
    // of 256 frames.
    std::vector<float> amplitude(Capacity / Step + 1, 0.0f);
    pan.create(amplitude.data());
    pan.prepProc(0, Note_c(60, 100), false);
    pan.setPan(0.3f);
    const float gainL = pan.getLeftGain();
    const float gainR = pan.getRightGain();

    Buffer in(c.stereoIn ? 2 : 1, Capacity);
    Buffer stereoOut(2, Capacity);
    HostBuffer monoOut(1, Capacity);
    pan.setInBuf(&in);
    if (c.monoOut)
        pan.setOutBufFixed(&monoOut, nullptr);
    else
        pan.setOutBufFixed(&stereoOut, nullptr);

    // The formula's state.
    float amp = 0.0f;
    float increment = 0.0f;
    int counter = 0;
    const float scale = c.stereoIn && c.monoOut ? 0.5f : 1.0f;

    int frame = 0;
    for (int block = 0; block < 40; ++block) {
        const int n = c.blockFrames;
        // Input, what the output held before, and the block's amplitude
        // values.
        std::vector<float> l(n), r(n), heldL(n), heldR(n);
        for (int i = 0; i < n; ++i) {
            l[i] = static_cast<float>(std::sin(0.11 * (frame + i)));
            r[i] = static_cast<float>(std::cos(0.07 * (frame + i)));
            heldL[i] = 0.25f * static_cast<float>(std::sin(0.013 * (frame + i)));
            heldR[i] = -0.5f * heldL[i];
        }
        for (size_t s = 0; s < amplitude.size(); ++s)
            amplitude[s] = 0.6f + 0.55f * static_cast<float>(std::sin(0.7 * (block * 40 + static_cast<int>(s))));
        in.prepCycle(n);
        if (c.stereoIn)
            in.writeStereo(l.data(), r.data(), n);
        else
            in.writeMono(l.data(), n);
        if (c.monoOut) {
            monoOut.prepCycle(n);
            std::copy(heldL.begin(), heldL.end(), monoOut.memory[0].begin());
        } else {
            stereoOut.prepCycle(n);
            stereoOut.writeStereo(heldL.data(), heldR.data(), n);
        }

        // The stage adds into the output, so the expected values start from what the output held
        // before the block.
        pan.renderSD(c.monoOut, n);

        const std::vector<float> outL = c.monoOut ? std::vector<float>(monoOut.memory[0].begin(),
                                                                       monoOut.memory[0].begin() + n)
                                                  : stereoOut.channel(0, n);
        const std::vector<float> outR = c.monoOut ? std::vector<float>() : stereoOut.channel(1, n);
        // The stream is read from its first value again in each block, while counter runs on
        // across blocks. With 61-frame blocks, block 0 takes values at counters 0 to 56. Block 1
        // (counters 61 to 121) takes its first value at counter 64, which is its fourth frame.
        // Frames 61 to 63 keep gliding by the last increment.
        const float* stream = amplitude.data();
        for (int i = 0; i < n; ++i) {
            // For a counter that is never negative, this is counter % 8 == 0: a new target on the
            // first frame of each step.
            if ((counter & (Step - 1)) == 0)
                increment = (*stream++ * scale - amp) * 0.125f;
            amp += increment;
            ++counter;
            float expectL = heldL[i];
            float expectR = heldR[i];
            // Stereo to stereo: each channel is scaled by its own gain.
            if (c.stereoIn && !c.monoOut) {
                expectL += l[i] * amp * gainL;
                expectR += r[i] * amp * gainR;
            } else if (c.stereoIn) {
                expectL += (l[i] + r[i]) * amp;
            } else if (!c.monoOut) {
                expectL += l[i] * amp * gainL;
                expectR += l[i] * amp * gainR;
            } else {
                expectL += l[i] * amp;
            }
            ASSERT_TRUE(sameBits(outL[i], expectL)) << "frame " << frame + i << ": " << outL[i] << " vs " << expectL;
            if (!c.monoOut) {
                ASSERT_TRUE(sameBits(outR[i], expectR))
                    << "frame " << frame + i << ": " << outR[i] << " vs " << expectR;
            }
        }
        // The stage's level after the block must equal the formula's level, so the glide carries
        // across block ends exactly.
        ASSERT_TRUE(sameBits(pan.getAmp(), amp)) << "block " << block;
        frame += n;
    }
}

// Blocks of 61, 37, 13, 3 and 1 frames are not multiples of 8, so steps straddle block ends. A
// block of 1 renders frame by frame.
INSTANTIATE_TEST_SUITE_P(PanStage, PanFrames,
                         ::testing::Values(PanFramesCase{"StereoToStereo", true, false, 256},
                                           PanFramesCase{"StereoToStereoOddBlocks", true, false, 61},
                                           PanFramesCase{"MonoToStereo", false, false, 256},
                                           PanFramesCase{"MonoToStereoOddBlocks", false, false, 13},
                                           PanFramesCase{"StereoToMono", true, true, 256},
                                           PanFramesCase{"StereoToMonoOddBlocks", true, true, 37},
                                           PanFramesCase{"MonoToMono", false, true, 256},
                                           PanFramesCase{"MonoToMonoShortBlocks", false, true, 3},
                                           PanFramesCase{"StereoToStereoSingleFrames", true, false, 1}),
                         [](const ::testing::TestParamInfo<PanFramesCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
