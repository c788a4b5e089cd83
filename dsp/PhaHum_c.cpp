// The voice's humaniser.

#include "dsp/PhaHum_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/PhaHumLanes.h"
#include "dsp/Random_c.h"
#include "dsp/Subnormals.h"
#include "dsp/VectorLanes.h"
#include "dsp/WideLanes.h"

#include <algorithm>

int PhaHum_c::getChunkId() { return chunkFourCC('V', 'P', 'H', 'U'); }

void PhaHum_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOffOn].createOnOff("OffOn", 1);
    p[ParaStrength].createNum("Strength", "%", 0.0f, 0, 100, 2, 10);
    paraSet->spreadPara();
}

void PhaHum_c::initBuffer() { state[0] = state[1] = state[2] = 0.0f; }

void PhaHum_c::prepProc(int instrument, const Note_c& n, bool flag) {
    Part_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    if (!flag)
        initBuffer();
    const float strength = renderRow[ParaStrength].getReal();
    mix = strength * -0.5f;
    const float width = strength * 0.25f + 0.5f;
    // A draw of 0 .. 2^31 - 1 from the lock-free generator (the note starts
    // on the audio thread, where random() and its lock have no place); the
    // scale maps it onto 0..1.
    const float r = static_cast<float>(Random_c::next()) * 4.656613e-10f;
    coefficient = ((2.0f * r - 1.0f) * width + 1.0f) * 2000.0f * twoOverRate;
}

template <int Channels>
void PhaHum_c::renderKernel(int frames) {
    float* left = nullptr;
    float* right = nullptr;
    if constexpr (Channels == 1) {
        if (!outBuf1->wantWriteMono(&left, false))
            return;
    } else {
        if (!outBuf1->wantWriteStereo(&left, &right, true))
            return;
    }
    loop<Channels>(left, right, frames);
    if constexpr (Channels == 1)
        outBuf1->doneWriteMono();
    else
        outBuf1->doneWriteStereo(true);
}

template <int Channels>
void PhaHum_c::loop(float* left, float* right, int frames) {
    // The stage memories live in registers through the loop: the sample
    // stores could otherwise alias them.
    const float c = coefficient;
    const float f = mix;
    float s1 = state[0];
    float s2 = state[1];
    float s3 = state[2];
    for (int i = 0; i < frames; ++i) {
        float u;
        if constexpr (Channels == 1)
            u = 0.5f * left[i] - s1;
        else
            u = 0.25f * (left[i] + right[i]) - s1;
        s1 += c * u;
        const float v = s1 - u - s2;
        s2 += c * v;
        const float w = s2 - v - s3;
        s3 += c * w;
        const float d = f * (s3 - w);
        left[i] += d;
        if constexpr (Channels == 2)
            right[i] += d;
    }
    state[0] = s1;
    state[1] = s2;
    state[2] = s3;
}

void PhaHum_c::flushStates() {
    for (float& s : state)
        s = tinyToZero(s);
}

void PhaHum_c::render(int frames) {
    if (renderRow == nullptr || outBuf1 == nullptr || mix > MixThreshold || frames <= 0)
        return;
    if (!enterRender())
        return;
    takeDueClear();
    flushStates();
    if (outBuf1->hasStereo())
        renderKernel<2>(frames);
    else if (outBuf1->hasMono())
        renderKernel<1>(frames);
    leaveRender();
}

// ---------------------------------------------------------------------------
// Grouped rendering

namespace {

using HumLanes = HumLanesOf<Float4>;

constexpr int Lanes = 4;
static_assert(PhaHum_c::MaxRun == Lanes);

// Stages handled per pass of a group.
constexpr int GroupCapacity = 64;

// Whether the float ranges [a, a + n) and [b, b + n) overlap.
inline bool overlap(const float* a, const float* b, int n) { return a < b + n && b < a + n; }

} // namespace

template <int Channels>
void PhaHum_c::groupLoop(const GroupEntry* run, int count, int frames) {
    // Lanes past count repeat voice 0: they read its samples and their
    // results are dropped.
    float* left[Lanes];
    float* right[Lanes];
    HumLanes h;
    for (int l = 0; l < Lanes; ++l) {
        const GroupEntry& e = run[l < count ? l : 0];
        left[l] = e.left;
        right[l] = e.right;
        h.c[l] = e.stage->coefficient;
        h.f[l] = e.stage->mix;
        h.s1[l] = e.stage->state[0];
        h.s2[l] = e.stage->state[1];
        h.s3[l] = e.stage->state[2];
    }
    // Four frames at a time: each voice's four samples are loaded as one
    // vector and transposed into four frames of the four voices. A voice's
    // buffer is its own and its channels do not overlap, so loading four
    // frames before storing them gives what the single loop gives.
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        Float4 L[4];
        Float4 R[4];
        for (int l = 0; l < Lanes; ++l) {
            L[l] = loadLanes<Float4>(left[l] + i);
            if constexpr (Channels == 2)
                R[l] = loadLanes<Float4>(right[l] + i);
        }
        transpose(L);
        if constexpr (Channels == 2)
            transpose(R);
        for (int j = 0; j < 4; ++j) {
            Float4 d;
            if constexpr (Channels == 1) {
                d = h.step(0.5f * L[j]);
            } else {
                d = h.step(0.25f * (L[j] + R[j]));
                R[j] += d;
            }
            L[j] += d;
        }
        transpose(L);
        if constexpr (Channels == 2)
            transpose(R);
        for (int l = 0; l < count; ++l) {
            storeLanes(left[l] + i, L[l]);
            if constexpr (Channels == 2)
                storeLanes(right[l] + i, R[l]);
        }
    }
    // The last frames one at a time.
    for (; i < frames; ++i) {
        Float4 x;
        Float4 y;
        for (int l = 0; l < Lanes; ++l) {
            x[l] = left[l][i];
            if constexpr (Channels == 2)
                y[l] = right[l][i];
        }
        Float4 d;
        if constexpr (Channels == 1) {
            d = h.step(0.5f * x);
        } else {
            d = h.step(0.25f * (x + y));
            y += d;
        }
        x += d;
        for (int l = 0; l < count; ++l) {
            left[l][i] = x[l];
            if constexpr (Channels == 2)
                right[l][i] = y[l];
        }
    }
    for (int l = 0; l < count; ++l) {
        PhaHum_c* stage = run[l].stage;
        stage->state[0] = h.s1[l];
        stage->state[1] = h.s2[l];
        stage->state[2] = h.s3[l];
    }
}

namespace {

// The three stages' step in doubles: the stage input u0 (before the first
// memory is taken off) and the memories give the addition, and the
// memories move on.
double stagesStep(double c, double f, double (&s)[3], double u0) {
    const double u = u0 - s[0];
    s[0] += c * u;
    const double v = s[0] - u - s[1];
    s[1] += c * v;
    const double w = s[1] - v - s[2];
    s[2] += c * w;
    return f * (s[2] - w);
}

} // namespace

const PhaHum_c::BlockForm& PhaHum_c::blockForm() {
    if (block.made && block.coefficient == coefficient && block.mix == mix)
        return block;
    constexpr int N = BlockForm::Frames;
    const double c = coefficient;
    const double f = mix;
    // Each memory alone, without input.
    for (int k = 0; k < 3; ++k) {
        double s[3] = {0.0, 0.0, 0.0};
        s[k] = 1.0;
        for (int n = 0; n < N; ++n)
            block.additionFromMemory[k][n] = static_cast<float>(stagesStep(c, f, s, 0.0));
        for (int j = 0; j < N; ++j)
            block.memoryFromMemory[k][j] = j < 3 ? static_cast<float>(s[j]) : 0.0f;
    }
    // An input of one at the first frame, from rest: its additions frame
    // by frame, and the memories after each frame. An input at frame m is
    // the same response m frames later.
    double response[N];
    double after[N][3];
    double s[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < N; ++n) {
        response[n] = stagesStep(c, f, s, n == 0 ? 1.0 : 0.0);
        for (int j = 0; j < 3; ++j)
            after[n][j] = s[j];
    }
    for (int m = 0; m < N; ++m) {
        for (int n = 0; n < N; ++n)
            block.additionFromInput[m][n] = n >= m ? static_cast<float>(response[n - m]) : 0.0f;
        for (int j = 0; j < N; ++j)
            block.memoryFromInput[m][j] = j < 3 ? static_cast<float>(after[N - 1 - m][j]) : 0.0f;
    }
    block.coefficient = coefficient;
    block.mix = mix;
    block.made = true;
    return block;
}

template <int Channels>
void PhaHum_c::renderRuns(const GroupEntry* entries, int count, int frames) {
#if QDV_WIDE_LANES
    // Runs of four to MaxWideRun side by side; each stage of a shorter run
    // in its block form, the last frames in its own loop.
    if (WideLanes::active()) {
        if (count >= MinLaneStages) {
            wideLanesLoop<Channels>(entries, count, frames);
            return;
        }
        for (int at = 0; at < count; at += MaxWideRun) {
            const int length = std::min(MaxWideRun, count - at);
            if (length >= Lanes) {
                wideGroupLoop<Channels>(entries + at, length, frames);
                continue;
            }
            const int whole = frames - frames % BlockForm::Frames;
            for (int e = at; e < at + length; ++e) {
                const GroupEntry& entry = entries[e];
                // renderGroup takes pieces shorter than the block form
                // elsewhere: every piece here has a whole block.
                entry.stage->blockForm();
                wideBlockLoop<Channels>(entry, whole);
                entry.stage->loop<Channels>(entry.left + whole, Channels == 2 ? entry.right + whole : nullptr,
                                            frames - whole);
            }
        }
        return;
    }
#endif
    // Runs of up to Lanes stages side by side; a run of one takes the
    // stage's own loop.
    for (int at = 0; at < count; at += Lanes) {
        const int length = std::min(Lanes, count - at);
        if (length == 1)
            entries[at].stage->loop<Channels>(entries[at].left, entries[at].right, frames);
        else
            groupLoop<Channels>(entries + at, length, frames);
    }
}

void PhaHum_c::renderGroup(PhaHum_c* const* stages, int count, int frames) {
    if (frames < BlockForm::Frames) {
        // A piece shorter than the block form (the first frames of a note
        // struck within the block): gathering the stages into lanes costs
        // more than their own loops, whose values the lanes repeat anyway.
        for (int i = 0; i < count; ++i)
            stages[i]->render(frames);
        return;
    }
    for (int first = 0; first < count; first += GroupCapacity) {
        const int end = std::min(count, first + GroupCapacity);
        // Every stage runs its preamble in order; those whose buffer grants
        // the write wait for the grouped loops, stereo and mono apart.
        struct Granted {
            PhaHum_c* stage;
            bool stereo;
        };
        Granted granted[GroupCapacity];
        int grantedCount = 0;
        GroupEntry stereo[GroupCapacity];
        int stereoCount = 0;
        GroupEntry mono[GroupCapacity];
        int monoCount = 0;
        for (int i = first; i < end; ++i) {
            PhaHum_c* stage = stages[i];
            if (stage->renderRow == nullptr || stage->outBuf1 == nullptr || stage->mix > MixThreshold || frames <= 0)
                continue;
            if (!stage->enterRender())
                continue;
            stage->takeDueClear();
            stage->flushStates();
            InBuffer2_c* buffer = stage->outBuf1;
            GroupEntry e{};
            e.stage = stage;
            if (buffer->hasStereo()) {
                if (buffer->wantWriteStereo(&e.left, &e.right, true)) {
                    // Channels that overlap would see each other's writes in
                    // the order of the single loop only.
                    if (overlap(e.left, e.right, frames)) {
                        stage->loop<2>(e.left, e.right, frames);
                        buffer->doneWriteStereo(true);
                    } else {
                        stereo[stereoCount++] = e;
                        granted[grantedCount++] = {stage, true};
                        continue;
                    }
                }
            } else if (buffer->hasMono()) {
                if (buffer->wantWriteMono(&e.left, false)) {
                    mono[monoCount++] = e;
                    granted[grantedCount++] = {stage, false};
                    continue;
                }
            }
            stage->leaveRender();
        }
        renderRuns<2>(stereo, stereoCount, frames);
        renderRuns<1>(mono, monoCount, frames);
        // The done operations and the end of the render bracket, in order.
        for (int g = 0; g < grantedCount; ++g) {
            PhaHum_c* stage = granted[g].stage;
            if (granted[g].stereo)
                stage->outBuf1->doneWriteStereo(true);
            else
                stage->outBuf1->doneWriteMono();
            stage->leaveRender();
        }
    }
}

bool PhaHum_c::holdsSubnormal() const { return anySubnormal(state[0], state[1], state[2]); }
