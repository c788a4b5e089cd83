// The humaniser's AVX2 loops.
//
// The grouped loop: the voices' stage inputs and their additions are formed
// eight frames to a vector in each voice's own order of samples, and only
// they cross over into the voice-per-lane order of the stages (the SSE2
// loop transposes each channel both ways). Four to eight voices run as two
// sets of four lanes whose recurrences overlap. Every lane performs the
// single loop's operations in its order; AVX2 only widens the vectors (no
// fused multiply-add).
//
// The block form, for the one to three voices a run leaves: eight frames
// of one stage to a vector. The eight additions are the memories and the
// eight stage inputs times their factors; the memories after the eight
// frames are worked out the same way, and only they carry from one eight
// frames to the next, a chain of three fused multiply-adds where the
// stages' own loop has nine operations a frame. Summed in another order
// than the loop, it stays within -110 dBFS of it.

#include "dsp/PhaHum_c.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

#include <algorithm>
#include <type_traits>

#include <immintrin.h>

QDV_WIDE_LANES_BEGIN

#include "dsp/PhaHumLanes.h"
#include "dsp/VectorLanes.h"

namespace {

using HumLanes = HumLanesOf<Float4>;

constexpr int Lanes = 4;
constexpr int Block = 8;

// Eight frames of four voices (one vector per voice) become eight frames of
// the four voices (one vector per frame).
inline void toFrames(const Float8 (&v)[Lanes], Float4 (&f)[Block]) {
    const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]);
    const __m256 t1 = _mm256_unpackhi_ps(v[0], v[1]);
    const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]);
    const __m256 t3 = _mm256_unpackhi_ps(v[2], v[3]);
    const __m256 r0 = _mm256_shuffle_ps(t0, t2, 0x44);  // frames 0 and 4
    const __m256 r1 = _mm256_shuffle_ps(t0, t2, 0xee);  // frames 1 and 5
    const __m256 r2 = _mm256_shuffle_ps(t1, t3, 0x44);  // frames 2 and 6
    const __m256 r3 = _mm256_shuffle_ps(t1, t3, 0xee);  // frames 3 and 7
    f[0] = _mm256_castps256_ps128(r0);
    f[1] = _mm256_castps256_ps128(r1);
    f[2] = _mm256_castps256_ps128(r2);
    f[3] = _mm256_castps256_ps128(r3);
    f[4] = _mm256_extractf128_ps(r0, 1);
    f[5] = _mm256_extractf128_ps(r1, 1);
    f[6] = _mm256_extractf128_ps(r2, 1);
    f[7] = _mm256_extractf128_ps(r3, 1);
}

// The way back: eight frames of four voices become one vector per voice.
inline void toVoices(const Float4 (&f)[Block], Float8 (&v)[Lanes]) {
    const __m256 r0 = _mm256_set_m128(f[4], f[0]);
    const __m256 r1 = _mm256_set_m128(f[5], f[1]);
    const __m256 r2 = _mm256_set_m128(f[6], f[2]);
    const __m256 r3 = _mm256_set_m128(f[7], f[3]);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    v[0] = _mm256_shuffle_ps(t0, t2, 0x44);
    v[1] = _mm256_shuffle_ps(t0, t2, 0xee);
    v[2] = _mm256_shuffle_ps(t1, t3, 0x44);
    v[3] = _mm256_shuffle_ps(t1, t3, 0xee);
}

// One set of four lanes: each lane's channels and stage memories. Lanes
// past the set's voices repeat its first voice and are not stored.
template <int Channels>
struct HumSet {
    using Vector = Float4;
    float* left[Lanes] = {};
    float* right[Lanes] = {};
    int used = 0;
    HumLanes h = {};

    // The stage inputs of frames i..i+7, one vector per frame.
    [[gnu::always_inline]] void inputs(int i, Float4 (&u)[Block]) const {
        Float8 v[Lanes];
        for (int l = 0; l < Lanes; ++l) {
            if constexpr (Channels == 1)
                v[l] = 0.5f * loadLanes<Float8>(left[l] + i);
            else
                v[l] = 0.25f * (loadLanes<Float8>(left[l] + i) + loadLanes<Float8>(right[l] + i));
        }
        toFrames(v, u);
    }

    // Adds the stages' additions of frames i..i+7 to the voices' channels.
    // The samples are read again: the set wrote none of them since.
    [[gnu::always_inline]] void add(int i, const Float4 (&d)[Block]) const {
        Float8 v[Lanes];
        toVoices(d, v);
        for (int l = 0; l < used; ++l) {
            storeLanes(left[l] + i, loadLanes<Float8>(left[l] + i) + v[l]);
            if constexpr (Channels == 2)
                storeLanes(right[l] + i, loadLanes<Float8>(right[l] + i) + v[l]);
        }
    }

    // Frame i alone, gathered lane by lane.
    [[gnu::always_inline]] void oneFrame(int i) {
        const Float4 x = {left[0][i], left[1][i], left[2][i], left[3][i]};
        Float4 d;
        if constexpr (Channels == 1) {
            d = h.step(0.5f * x);
        } else {
            const Float4 y = {right[0][i], right[1][i], right[2][i], right[3][i]};
            d = h.step(0.25f * (x + y));
            const Float4 r = y + d;
            for (int l = 0; l < used; ++l)
                right[l][i] = r[l];
        }
        const Float4 l4 = x + d;
        for (int l = 0; l < used; ++l)
            left[l][i] = l4[l];
    }
};

// Sets sets[0..Sets-1] over frames 0..frames-1, their recurrences side by
// side, eight frames at a time (a set of four lanes or one of eight
// voices). The sets are locals of the caller: nothing else sees their stage
// memories, which stay in registers.
template <int Sets, class Set>
[[gnu::always_inline]] inline void runSets(Set* sets, int frames) {
    using Vector = typename Set::Vector;
    int i = 0;
    for (; i + Block <= frames; i += Block) {
        Vector u[Sets][Block];
        for (int s = 0; s < Sets; ++s)
            sets[s].inputs(i, u[s]);
        Vector d[Sets][Block];
        for (int j = 0; j < Block; ++j)
            for (int s = 0; s < Sets; ++s)
                d[s][j] = sets[s].h.step(u[s][j]);
        for (int s = 0; s < Sets; ++s)
            sets[s].add(i, d[s]);
    }
    for (; i < frames; ++i)
        for (int s = 0; s < Sets; ++s)
            sets[s].oneFrame(i);
}

} // namespace

template <class Set>
void PhaHum_c::takeStages(Set& set, const GroupEntry* entries, int count) {
    constexpr int Width = static_cast<int>(std::extent_v<decltype(Set::left)>);
    set.used = std::min(Width, count);
    for (int l = 0; l < Width; ++l) {
        const GroupEntry& e = entries[l < set.used ? l : 0];
        set.left[l] = e.left;
        set.right[l] = e.right;
        set.h.c[l] = e.stage->coefficient;
        set.h.f[l] = e.stage->mix;
        set.h.s1[l] = e.stage->state[0];
        set.h.s2[l] = e.stage->state[1];
        set.h.s3[l] = e.stage->state[2];
    }
}

template <class Set>
void PhaHum_c::giveStages(const Set& set, const GroupEntry* entries) {
    for (int l = 0; l < set.used; ++l) {
        PhaHum_c* stage = entries[l].stage;
        stage->state[0] = set.h.s1[l];
        stage->state[1] = set.h.s2[l];
        stage->state[2] = set.h.s3[l];
    }
}

template <int Channels>
void PhaHum_c::wideGroupLoop(const GroupEntry* run, int count, int frames) {
    HumSet<Channels> sets[2];
    const int setCount = count > Lanes ? 2 : 1;
    for (int s = 0; s < setCount; ++s)
        takeStages(sets[s], run + s * Lanes, count - s * Lanes);
    if (setCount == 2)
        runSets<2>(sets, frames);
    else
        runSets<1>(sets, frames);
    for (int s = 0; s < setCount; ++s)
        giveStages(sets[s], run + s * Lanes);
}

template void PhaHum_c::wideGroupLoop<1>(const GroupEntry*, int, int);
template void PhaHum_c::wideGroupLoop<2>(const GroupEntry*, int, int);

namespace {

constexpr int VoiceLanes = 8;  // voices of a set: one per lane of a vector
static_assert(VoiceLanes == Block, "runSets takes eight frames a pass");

// One set of eight voices, one per lane. Lanes past the set's voices repeat
// its first voice and are not stored.
template <int Channels>
struct LaneSet {
    using Vector = Float8;
    float* left[VoiceLanes] = {};
    float* right[VoiceLanes] = {};
    int used = 0;
    HumLanesOf<Float8> h = {};

    // The stage inputs of frames i..i+7, one vector per frame, as the
    // single loop forms them voice by voice.
    [[gnu::always_inline]] void inputs(int i, Float8 (&u)[VoiceLanes]) const {
        for (int l = 0; l < VoiceLanes; ++l) {
            const Float8 x = loadLanes<Float8>(left[l] + i);
            if constexpr (Channels == 1)
                u[l] = 0.5f * x;
            else
                u[l] = 0.25f * (x + loadLanes<Float8>(right[l] + i));
        }
        transpose8(u);
    }

    // Adds the additions of frames i..i+7 (one vector per frame) to the
    // voices' channels, read again: the set wrote none of them since.
    [[gnu::always_inline]] void add(int i, Float8 (&d)[VoiceLanes]) const {
        transpose8(d);
        for (int l = 0; l < used; ++l) {
            storeLanes(left[l] + i, loadLanes<Float8>(left[l] + i) + d[l]);
            if constexpr (Channels == 2)
                storeLanes(right[l] + i, loadLanes<Float8>(right[l] + i) + d[l]);
        }
    }

    // Frame i alone, gathered lane by lane.
    [[gnu::always_inline]] void oneFrame(int i) {
        Float8 x;
        Float8 y;
        for (int l = 0; l < VoiceLanes; ++l) {
            x[l] = left[l][i];
            if constexpr (Channels == 2)
                y[l] = right[l][i];
        }
        Float8 d;
        if constexpr (Channels == 1) {
            d = h.step(0.5f * x);
        } else {
            d = h.step(0.25f * (x + y));
            const Float8 r = y + d;
            for (int l = 0; l < used; ++l)
                right[l][i] = r[l];
        }
        const Float8 l8 = x + d;
        for (int l = 0; l < used; ++l)
            left[l][i] = l8[l];
    }
};

} // namespace

template <int Channels>
void PhaHum_c::wideLanesLoop(const GroupEntry* entries, int count, int frames) {
    for (int first = 0; first < count; first += MaxLaneSets * VoiceLanes) {
        LaneSet<Channels> sets[MaxLaneSets];
        const int setCount = std::min(MaxLaneSets, (count - first + VoiceLanes - 1) / VoiceLanes);
        for (int s = 0; s < setCount; ++s)
            takeStages(sets[s], entries + first + s * VoiceLanes, count - first - s * VoiceLanes);
        switch (setCount) {
        case 1: runSets<1>(sets, frames); break;
        case 2: runSets<2>(sets, frames); break;
        case 3: runSets<3>(sets, frames); break;
        default: runSets<MaxLaneSets>(sets, frames); break;
        }
        for (int s = 0; s < setCount; ++s)
            giveStages(sets[s], entries + first + s * VoiceLanes);
    }
}

template void PhaHum_c::wideLanesLoop<1>(const GroupEntry*, int, int);
template void PhaHum_c::wideLanesLoop<2>(const GroupEntry*, int, int);

namespace {

constexpr int BlockFrames = 8;  // a block form's frames

// Lane m of x in every lane.
inline __m256 lane(__m256 x, int m) { return _mm256_permutevar8x32_ps(x, _mm256_set1_epi32(m)); }

} // namespace

// Compiled with fused multiply-adds, which the processors that run AVX2
// here run too (WideLanes checks both): the block form is a sum of
// products whose order is its own anyway.
template <int Channels>
[[gnu::target("avx2,fma")]] void PhaHum_c::wideBlockLoop(const GroupEntry& entry, int frames) {
    static_assert(BlockForm::Frames == BlockFrames);
    PhaHum_c* stage = entry.stage;
    const BlockForm& form = stage->block;
    float* const left = entry.left;
    float* const right = entry.right;
    __m256 fromMemory[3];
    __m256 memoryFromMemory[3];
    for (int k = 0; k < 3; ++k) {
        fromMemory[k] = _mm256_loadu_ps(form.additionFromMemory[k]);
        memoryFromMemory[k] = _mm256_loadu_ps(form.memoryFromMemory[k]);
    }
    __m256 s1 = _mm256_set1_ps(stage->state[0]);
    __m256 s2 = _mm256_set1_ps(stage->state[1]);
    __m256 s3 = _mm256_set1_ps(stage->state[2]);
    for (int i = 0; i + BlockFrames <= frames; i += BlockFrames) {
        // The stage inputs, as the loop forms them.
        const __m256 l = _mm256_loadu_ps(left + i);
        __m256 u;
        __m256 r = l;
        if constexpr (Channels == 1) {
            u = _mm256_mul_ps(_mm256_set1_ps(0.5f), l);
        } else {
            r = _mm256_loadu_ps(right + i);
            u = _mm256_mul_ps(_mm256_set1_ps(0.25f), _mm256_add_ps(l, r));
        }
        // The inputs' part, off the memories' chain: even and odd frames
        // summed apart, so that two chains of products overlap.
        __m256 fromInput[2];
        __m256 memoryFromInput[2];
        for (int m = 0; m < 2; ++m) {
            const __m256 a = lane(u, m);
            fromInput[m] = _mm256_mul_ps(a, _mm256_loadu_ps(form.additionFromInput[m]));
            memoryFromInput[m] = _mm256_mul_ps(a, _mm256_loadu_ps(form.memoryFromInput[m]));
        }
        for (int m = 2; m < BlockFrames; ++m) {
            const __m256 a = lane(u, m);
            fromInput[m & 1] = _mm256_fmadd_ps(a, _mm256_loadu_ps(form.additionFromInput[m]), fromInput[m & 1]);
            memoryFromInput[m & 1] =
                _mm256_fmadd_ps(a, _mm256_loadu_ps(form.memoryFromInput[m]), memoryFromInput[m & 1]);
        }
        const __m256 inputPart = _mm256_add_ps(fromInput[0], fromInput[1]);
        const __m256 inputMemory = _mm256_add_ps(memoryFromInput[0], memoryFromInput[1]);
        const __m256 d = _mm256_fmadd_ps(
            s1, fromMemory[0], _mm256_fmadd_ps(s2, fromMemory[1], _mm256_fmadd_ps(s3, fromMemory[2], inputPart)));
        const __m256 memory = _mm256_fmadd_ps(
            s1, memoryFromMemory[0],
            _mm256_fmadd_ps(s2, memoryFromMemory[1], _mm256_fmadd_ps(s3, memoryFromMemory[2], inputMemory)));
        _mm256_storeu_ps(left + i, _mm256_add_ps(l, d));
        if constexpr (Channels == 2)
            _mm256_storeu_ps(right + i, _mm256_add_ps(r, d));
        s1 = lane(memory, 0);
        s2 = lane(memory, 1);
        s3 = lane(memory, 2);
    }
    stage->state[0] = _mm256_cvtss_f32(s1);
    stage->state[1] = _mm256_cvtss_f32(s2);
    stage->state[2] = _mm256_cvtss_f32(s3);
}

template void PhaHum_c::wideBlockLoop<1>(const GroupEntry&, int);
template void PhaHum_c::wideBlockLoop<2>(const GroupEntry&, int);

QDV_WIDE_LANES_END

#endif
