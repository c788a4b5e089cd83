// The sample player's output against its frame formula played one frame
// after another: position, interpolation, gain, slice fade and end checks
// per frame, as a plain loop. The player reads whole pitch steps side by
// side, and plays a piece shorter than a step on its own path; these cases
// cut steps at every frame offset by the end of the layer, the fade start,
// the block end, the layer's delay and the pieces note starts cut a block
// into (pieces of one frame among them, with the layer ending inside one).
// The SSE2 path follows the formula bit for bit; the AVX2 path (positions
// from the step, interpolation in floats) stays within -110 dBFS of it on
// every sample and ends on the same frame.

#include "dsp/WideLanes.h"
#include "dsp/tests/SampleLayersDouble.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

constexpr int Capacity = 1024;
constexpr float OutputRate = 44100.0f;

// One layer played frame by frame, as the player's formula reads: the frame
// at the position interpolated linearly in double precision, times the gain
// (and on a slice the fade level), added into the output; then the position
// moves on by the step of its 8-frame pitch step.
struct FrameByFrame {
    std::vector<float> left;   // with the zeroed frame behind the data
    std::vector<float> right;  // empty for a mono layer
    float gain = 1.0f;
    int delay = 0;
    int end = 0;
    double base = 1.0;
    bool fade = false;
    double position = 0.0;
    float level = 1.0f;
    float factor = 1.0f;

    // One block into out (zeroed, frames long); true while the layer plays.
    bool block(int frames, const float* stream, float* outL, float* outR) {
        if (delay >= frames) {
            delay -= frames;
            return true;
        }
        const int offset = std::max(0, delay);
        delay = 0;
        if (position >= end)
            return false;
        const double fadeStart = static_cast<double>(end) - SamQD_c::FadeFrames;
        const double endPosition = end;
        const int n = std::min(frames - offset, Capacity - offset);
        int i = 0;
        while (i < n && position < endPosition) {
            const double step = stream != nullptr ? SamQD_c::pitchStep(*stream++, base) : base;
            const int stepEnd = std::min(n, i + SamQD_c::PitchStepFrames);
            for (; i < stepEnd && position < endPosition; ++i) {
                const int k = static_cast<int>(position);
                const double t = position - k;
                const double u = 1.0 - t;
                float g = gain;
                if (fade) {
                    level *= factor;
                    g *= level;
                }
                outL[offset + i] += static_cast<float>(left[k] * u + left[k + 1] * t) * g;
                if (!right.empty())
                    outR[offset + i] += static_cast<float>(right[k] * u + right[k + 1] * t) * g;
                position += step;
                if (fade && position > fadeStart)
                    factor *= SamQD_c::FadeFactorStep;
            }
        }
        return position < endPosition;
    }
};

enum class Pitch { None, Still, Moving, WithNaN };

// How a block is cut into pieces: whole, as a pad's block is cut when eight
// notes start on its first eight frames (seven one-frame pieces, then the
// rest), or into short pieces of several lengths.
enum class Cut { Whole, NoteStarts, Mixed };

std::vector<int> piecesOf(Cut cut, int blockFrames) {
    std::vector<int> pieces;
    switch (cut) {
    case Cut::Whole:
        pieces = {blockFrames};
        break;
    case Cut::NoteStarts:
        pieces.assign(7, 1);
        break;
    case Cut::Mixed:
        pieces = {3, 5, 1, 7, 2, 1, 1};
        break;
    }
    int rest = blockFrames;
    for (const int p : pieces)
        rest -= p;
    if (rest > 0)
        pieces.push_back(rest);
    return pieces;
}

struct FramesCase {
    const char* name;
    int channels;
    int instrument;  // from FirstSliceInstrument on, the layer fades
    int rate;        // of the layer
    Pitch pitch;
    int blockFrames;
    int delay;
    int start;
    Cut cut = Cut::Whole;
    int secondRate = 0;  // a second layer at this rate (none at 0)
};

std::ostream& operator<<(std::ostream& os, const FramesCase& c) { return os << c.name; }

// Runs each case on both kernel paths, and back to the processor's own
// choice afterwards.
class PlayerFrames : public ::testing::TestWithParam<FramesCase> {
protected:
    ~PlayerFrames() override { WideLanes::forceSse2 = false; }
};

// The stream of a piece: none, still, or moving within and beyond -1..1
// (the player clamps it), one value in 17 not a number in the last form.
// The pieces of a block start their streams at different values.
void fillPitch(std::vector<float>& stream, Pitch form, int block, int piece) {
    for (int s = 0; s < static_cast<int>(stream.size()); ++s) {
        const int n = block * 131 + piece * 5 + s;
        switch (form) {
        case Pitch::None:
        case Pitch::Still:
            stream[s] = 0.0f;
            break;
        case Pitch::Moving:
            stream[s] = 0.3f * std::sin(0.37f * static_cast<float>(n)) + (n % 23 == 0 ? 1.5f : 0.0f) -
                        (n % 29 == 0 ? 1.5f : 0.0f);
            break;
        case Pitch::WithNaN:
            stream[s] = n % 17 == 16 ? std::numeric_limits<float>::quiet_NaN() : 0.05f;
            break;
        }
    }
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(PlayerFrames, EveryFrameFollowsTheFrameFormula) {
    const FramesCase c = GetParam();
    const std::vector<int> pieces = piecesOf(c.cut, c.blockFrames);
    const int layerCount = c.secondRate > 0 ? 2 : 1;
    for (const bool sse2 : {true, false}) {
        if (!sse2 && !WideLanes::supported)
            continue;
        WideLanes::forceSse2 = sse2;
        SCOPED_TRACE(sse2 ? "SSE2" : "AVX2");
        // Layers of 1200 to 1207 frames, so that with a step of one frame the
        // end and the fade start fall at every frame of a pitch step.
        for (int length = 1200; length < 1200 + SamQD_c::PitchStepFrames; ++length) {
            LayerMemory memory;
            FrameByFrame reference[2];
            for (int k = 0; k < layerCount; ++k) {
                const int rate = k == 0 ? c.rate : c.secondRate;
                auto& layer = memory.add(length, rate, c.channels, [k](int channel, int i) {
                    // 16-bit material: a tone with a little noise, quantised.
                    const double x = std::sin((0.05 + 0.01 * k) * i + channel) * 0.6 +
                                     0.2 * std::sin(1.7 * i * i + 0.3 * channel);
                    return static_cast<float>(std::round(x * 32767.0) / 32768.0);
                });
                layer.gain = k == 0 ? 0.7f : 0.45f;
                layer.delay = c.delay;
                layer.sample->setStart(c.start);

                FrameByFrame& r = reference[k];
                r.left.assign(layer.sample->left, layer.sample->left + length + 1);
                if (c.channels == 2)
                    r.right.assign(layer.sample->right, layer.sample->right + length + 1);
                r.gain = layer.gain;
                r.delay = c.delay;
                r.end = length;
                r.base = static_cast<double>(rate) * (1.0 / static_cast<double>(OutputRate));
                r.fade = c.instrument >= SamQD_c::FirstSliceInstrument;
                r.position = c.start;
            }

            std::vector<float> stream(Capacity / SamQD_c::PitchStepFrames, 0.0f);
            SamQD_c player;
            ParaSet_c* shared = nullptr;
            player.getParaSetPtr(&shared, 60);
            player.create(&memory, c.pitch == Pitch::None ? nullptr : stream.data());
            player.setSampleRate(OutputRate);
            Buffer out{2, Capacity};
            player.setOutBufFixed(&out, nullptr);
            player.prepProc(c.instrument, Note_c(60, 100), false);
            ASSERT_EQ(player.getLayerCount(), layerCount);

            bool playing = true;
            int frames = 0;
            for (int block = 0; playing; ++block) {
                ASSERT_LT(block, 4000) << "the layer never ended";
                out.prepCycle(c.blockFrames);
                std::vector<float> expectL(c.blockFrames, 0.0f);
                std::vector<float> expectR(c.blockFrames, 0.0f);
                // Each piece from its own frame of the block on, as the
                // voice's buffer moves on between pieces; the layers are
                // added in their order, as the player adds them.
                int at = 0;
                for (int p = 0; p < static_cast<int>(pieces.size()); ++p) {
                    const int n = pieces[static_cast<size_t>(p)];
                    fillPitch(stream, c.pitch, block, p);
                    const float* const values = c.pitch == Pitch::None ? nullptr : stream.data();
                    bool expectPlaying = false;
                    for (int k = 0; k < layerCount; ++k)
                        expectPlaying = reference[k].block(n, values, expectL.data() + at, expectR.data() + at) ||
                                        expectPlaying;
                    playing = player.render(false, n);
                    ASSERT_EQ(playing, expectPlaying) << "length " << length << " block " << block << " piece " << p;
                    for (int k = 0; k < layerCount; ++k) {
                        const double position = player.getPosition(k);
                        const double slack = sse2 ? 0.0 : 1e-12 * std::fabs(reference[k].position);
                        ASSERT_TRUE(std::fabs(position - reference[k].position) <= slack ||
                                    (std::isnan(position) && std::isnan(reference[k].position)))
                            << "length " << length << " block " << block << " piece " << p << " layer " << k;
                    }
                    out.incOffs(n);
                    at += n;
                    if (!playing)
                        break;
                }
                const auto l = out.channel(0, c.blockFrames);
                const auto r = out.channel(1, c.blockFrames);
                // Exact on the SSE2 path; within -110 dBFS on the AVX2 path.
                auto follows = [&](float got, float expected) {
                    return sse2 ? sameBits(got, expected)
                                : std::fabs(got - expected) <= qdvtest::FastKernelTolerance ||
                                      (std::isnan(got) && std::isnan(expected));
                };
                for (int i = 0; i < c.blockFrames; ++i) {
                    ASSERT_TRUE(follows(l[i], expectL[i]))
                        << "length " << length << " frame " << frames + i << ": " << l[i] << " vs " << expectL[i];
                    if (c.channels == 2) {
                        ASSERT_TRUE(follows(r[i], expectR[i]))
                            << "length " << length << " frame " << frames + i << ": " << r[i] << " vs " << expectR[i];
                    }
                }
                frames += c.blockFrames;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SamplePlayer, PlayerFrames,
    ::testing::Values(FramesCase{"StereoStepOfOne", 2, 0, 44100, Pitch::Still, 256, 0, 0},
                      FramesCase{"MonoStepOfOne", 1, 0, 44100, Pitch::Still, 256, 0, 0},
                      FramesCase{"StereoSliceStepOfOne", 2, 51, 44100, Pitch::Still, 256, 0, 0},
                      FramesCase{"MonoSliceStepOfOne", 1, 59, 44100, Pitch::Still, 256, 0, 0},
                      // Half-frame steps: the end is met exactly, at every
                      // frame of a step once the delay shifts the steps.
                      FramesCase{"StereoHalfSteps", 2, 0, 22050, Pitch::Still, 256, 0, 0},
                      FramesCase{"StereoHalfStepsDelayed", 2, 0, 22050, Pitch::Still, 256, 1, 0},
                      FramesCase{"MonoSliceHalfStepsDelayed", 1, 51, 22050, Pitch::Still, 256, 1, 0},
                      FramesCase{"StereoNoStream", 2, 0, 48000, Pitch::None, 256, 0, 0},
                      // Steps of two frames and a little more: a step's
                      // frames span 14 samples, and then 15 and more.
                      FramesCase{"StereoDoubleRate", 2, 0, 88200, Pitch::Still, 256, 0, 0},
                      FramesCase{"MonoSliceAboveDoubleRate", 1, 51, 96000, Pitch::Still, 256, 2, 0},
                      FramesCase{"StereoMovingPitch", 2, 0, 48000, Pitch::Moving, 256, 0, 0},
                      FramesCase{"StereoSliceMovingPitch", 2, 51, 22050, Pitch::Moving, 256, 0, 0},
                      FramesCase{"MonoMovingPitchOddBlocks", 1, 0, 48000, Pitch::Moving, 61, 0, 0},
                      FramesCase{"StereoSliceOddBlocksDelayed", 2, 51, 44100, Pitch::Still, 61, 3, 0},
                      FramesCase{"StereoDelayAcrossBlocks", 2, 0, 44100, Pitch::Moving, 256, 301, 0},
                      FramesCase{"StereoLongBlocksFromAStart", 2, 0, 32000, Pitch::Moving, 1024, 5, 117},
                      FramesCase{"MonoSliceShortBlocks", 1, 51, 48000, Pitch::Moving, 5, 0, 0},
                      // Pieces shorter than a step, as note starts a frame
                      // apart make them.
                      FramesCase{"StereoOneFrameBlocksDelayed", 2, 0, 44100, Pitch::Moving, 1, 2, 0},
                      FramesCase{"StereoNaNInShortBlocks", 2, 0, 44100, Pitch::WithNaN, 3, 0, 0},
                      FramesCase{"StereoNaNInTheStream", 2, 0, 44100, Pitch::WithNaN, 256, 0, 0},
                      FramesCase{"MonoSliceNaNInTheStream", 1, 51, 44100, Pitch::WithNaN, 64, 7, 0},
                      // Blocks cut by note starts a frame apart. With a
                      // delay of 16 frames the layers of 1200 to 1207 frames
                      // end on the block's frames 0 to 7: inside the
                      // one-frame pieces and on the first frame after them.
                      FramesCase{"StereoNoteStartPieces", 2, 0, 48000, Pitch::Moving, 64, 0, 0, Cut::NoteStarts},
                      FramesCase{"StereoEndInOneFramePieces", 2, 0, 44100, Pitch::Still, 64, 16, 0,
                                 Cut::NoteStarts},
                      FramesCase{"MonoSliceEndInOneFramePieces", 1, 51, 44100, Pitch::Moving, 64, 16, 0,
                                 Cut::NoteStarts},
                      FramesCase{"StereoHalfStepsEndInShortPieces", 2, 0, 22050, Pitch::Still, 64, 17, 0,
                                 Cut::Mixed},
                      FramesCase{"StereoSliceShortPiecesFromAStart", 2, 51, 32000, Pitch::Moving, 64, 5, 117,
                                 Cut::Mixed},
                      FramesCase{"StereoNaNInOneFramePieces", 2, 0, 44100, Pitch::WithNaN, 64, 0, 0, Cut::NoteStarts},
                      FramesCase{"MonoNoStreamOneFramePieces", 1, 0, 48000, Pitch::None, 64, 3, 0, Cut::NoteStarts},
                      // Two layers at different rates take turns in each
                      // piece: each piece's step belongs to its own layer.
                      FramesCase{"StereoTwoRatesNoteStartPieces", 2, 0, 44100, Pitch::Still, 64, 16, 0,
                                 Cut::NoteStarts, 32000},
                      FramesCase{"MonoTwoRatesMovingShortPieces", 1, 0, 48000, Pitch::Moving, 64, 0, 0, Cut::Mixed,
                                 22050}),
    [](const ::testing::TestParamInfo<FramesCase>& param) { return std::string(param.param.name); });

} // namespace
