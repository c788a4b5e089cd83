// The voice multimode filter: parameters, cached values, note start and the
// choice of kernel. The kernels are in FilterSV3Kernels.cpp.

#include "dsp/FilterSV3_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"
#include "dsp/WideLanes.h"

#include <algorithm>
#include <cmath>

namespace {

// The five types of both widths and "LP2+", four characters a name.
constexpr const char* TypeNames = "LP12LP24HP12HP24BP12BP24BR12BR24LP2+";
constexpr int TypeNameWidth = 4;

// 1 / 20000 and -1 / ln 256, rounded to single.
constexpr float InverseTopCutoff = 5e-05f;
constexpr float InverseLn256 = -0.18033688f;

} // namespace

void FilterSV3_c::create(Synth* engine, float* cutoff, float* resonance, float* gainStream, float* panStream) {
    Part_c::create(engine, nullptr);
    streams.bind(cutoff, resonance, gainStream, panStream);
    ReadyThenCache(CacheActivation);
}

void FilterSV3_c::checkSetFlagReady() { ready.store(streams.readyAt(sampleRate, MinSampleRate)); }

void FilterSV3_c::setSampleRate(float rate) {
    if (!(rate > 0.0f))
        return;
    // Above 44.1 kHz the coefficient settles lower, so that the cutoff in Hz
    // stays where it was.
    srFactor = FilterStreams_c::limitSmoothing(FilterStreams_c::ReferenceRate / rate * FilterStreams_c::MaxSmoothing);
    Part_c::setSampleRate(rate);
}

int FilterSV3_c::getChunkId() { return chunkFourCC('V', 'F', 'S', '0'); }

void FilterSV3_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOffOn].createOnOff("OffOn", 1);
    p[ParaType].createEnu("Type ", "", TypeLP12, TypeLP2Plus, TypeNameWidth, TypeLP12, TypeNames);
    p[ParaCutoff].createNum("Cutoff", "", 4.0f, 40, 20000, 0, 20000);
    p[ParaResonance].createNum("Resonance", "", 0.0f, 0, 100, 0, 0);
    p[ParaRoutBal].createNum("RoutBal", "", 0.0f, -100, 100, 2, 0);
    p[ParaCutKeyF].createNum("Cut KeyF", "", 0.0f, 0, 100, 2, 0);
    paraSet->spreadPara();
}

float FilterSV3_c::getModSampleDefault(int slot) {
    if (slot == 0)
        return cutoffModDefault;
    if (slot == 1)
        return resonanceNorm;
    return 0.0f;
}

void FilterSV3_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || renderRow == nullptr)
        return;
    float c = renderRow[ParaCutoff].getReal() * InverseTopCutoff;
    applyKeyboardScaling(&c, renderRow[ParaCutKeyF].getReal());
    cutoffNorm = c;
    // The cutoff stream value at which the coefficient map gives this
    // cutoff: 1 at 20 kHz, 0.5 at 1250 Hz, one eighth per octave.
    const float logInverse = static_cast<float>(std::log(1.0 / static_cast<double>(c)));
    cutoffModDefault = 1.0f + logInverse * InverseLn256;
    resonanceNorm = renderRow[ParaResonance].getReal() * 0.01f;
    type = renderRow[ParaType].getVal();
}

void FilterSV3_c::prepProc(int instrument, const Note_c& n, bool reused) {
    VariatorTone_c::prepProc(instrument, n, reused);
    if (renderRow == nullptr)
        return;
    restart = false;
    if (!reused) {
        gain = 0.0f;
        std::fill(std::begin(state), std::end(state), Stage{});
        pan = 1.0f;
        smoothedMod = 1.0f;
        restart = true;
    }
    if (!streams.modulated) {
        gain = 1.0f;
        pan = 1.0f;
        const float r = std::clamp(resonanceNorm * 0.9f, 0.0f, 0.9f);
        q = 1.0f - (2.0f - r) * r;
    }
}

float FilterSV3_c::maxStageCoefficient() {
    const float top = cutoffCoefficient(1.0f);
    return (2.0f - top) * top;
}

double FilterSV3_c::sinA(double w) {
    constexpr double Pi = 3.141592653589793;
    constexpr double HalfPi = 1.5707963267948966;
    constexpr double ThreeHalvesPi = 4.71238898038469;
    constexpr double TwoPi = 6.283185307179586;
    if (w > ThreeHalvesPi) {
        const double u = TwoPi - w;
        return -0.964693 * u + 0.133 * u * u * u;
    }
    if (w > Pi) {
        const double u = w - Pi;
        return -0.964693 * u + 0.133 * u * u * u;
    }
    if (w > HalfPi) {
        const double u = Pi - w;
        return 0.964693 * u - 0.133 * u * u * u;
    }
    return 0.964693 * w - 0.133 * w * w * w;
}

bool FilterSV3_c::beginRender() {
    if (!getFlagReady())
        return false;
    if (restart) {
        // A voice from rest starts with the coefficient on its first cutoff
        // value instead of gliding up from the last note's.
        if (streams.modulated)
            f = cutoffCoefficient(streams.bound[FilterStreams_c::Cutoff][0]);
        restart = false;
    }
    // States decaying in silence are held at 0 before they turn subnormal.
    for (Stage& s : state) {
        s.lp = tinyToZero(s.lp);
        s.hp = tinyToZero(s.hp);
        s.bp = tinyToZero(s.bp);
    }
    smoothedMod = tinyToZero(smoothedMod);
    for (int s = 0; s < FilterStreams_c::Count; ++s)
        cursors[s] = streams.bound[s];
    if (gainOverride != nullptr)
        cursors[FilterStreams_c::Gain] = gainOverride;
    return enterRender();
}

void FilterSV3_c::renderPaths(int frames) {
    const int t = kernelType();
    if (!streams.modulated) {
        if (inBuf != nullptr && inBuf->hasMono()) {
            if (const Kernel k = UnmodulatedKernels[t])
                (this->*k)(frames);
            if (outBuf1 != nullptr)
                outBuf1->doneWriteMono();
        }
    } else if (xModModeIn != XModNone) {
        if (const Kernel k = FMKernels[t])
            (this->*k)(frames);
        if (outBuf1 != nullptr)
            outBuf1->doneWriteMono();
    } else if (inBuf != nullptr && inBuf->hasStereo()) {
        if (const Kernel k = StereoKernels[t])
            (this->*k)(frames);
        if (outBuf1 != nullptr)
            outBuf1->doneWriteStereo(true);
    } else {
        if (const Kernel k = MonoKernels[t])
            (this->*k)(frames);
        if (outBuf1 != nullptr)
            outBuf1->doneWriteMono();
    }
}

void FilterSV3_c::render(int frames) {
    if (!beginRender())
        return;
    renderPaths(frames);
    leaveRender();
}

void FilterSV3_c::renderPiece(int frames) {
    if (!beginRender())
        return;
    const int t = kernelType();
    // The unmodulated and FM paths, and a filter without a type or an
    // input, as renderPaths takes them.
    if (!streams.modulated || xModModeIn != XModNone || t == TypeNone || inBuf == nullptr) {
        renderPaths(frames);
    } else if (inBuf->hasStereo()) {
        Channels c;
        if (acquireStereo(c, frames))
            PieceKernels[1][t](*this, c, frames);
        if (outBuf1 != nullptr)
            outBuf1->doneWriteStereo(true);
    } else {
        Channels c;
        if (acquireMono(c, frames))
            PieceKernels[0][t](*this, c, frames);
        if (outBuf1 != nullptr)
            outBuf1->doneWriteMono();
    }
    leaveRender();
}

bool FilterSV3_c::acquireMono(Channels& c, int n) {
    return inBuf != nullptr && outBuf1 != nullptr && inBuf->wantReadMono(&c.in[0], false) &&
           outBuf1->wantWriteMono(&c.out[0], false) && n > 0;
}

bool FilterSV3_c::acquireStereo(Channels& c, int n) {
    return inBuf != nullptr && outBuf1 != nullptr && inBuf->wantReadStereo(&c.in[0], &c.in[1]) &&
           outBuf1->wantWriteStereo(&c.out[0], &c.out[1], true) && n > 0;
}

namespace {

// Group keys: the type, and the stereo path above the mono types.
constexpr int StereoKeyBase = FilterSV3_c::TypeCount;
// Filters handled per pass of a group.
constexpr int GroupCapacity = 64;

#if QDV_WIDE_LANES
// Whether the float ranges [a, a + n) and [b, b + n) overlap.
bool overlap(const float* a, const float* b, int n) { return a != nullptr && b != nullptr && a < b + n && b < a + n; }

// Whether an output channel of a kernel run overlaps another channel.
bool channelsOverlap(float* const (&in)[2], float* const (&out)[2], int n) {
    return overlap(out[0], out[1], n) || overlap(out[0], in[0], n) || overlap(out[0], in[1], n) ||
           overlap(out[1], in[0], n) || overlap(out[1], in[1], n);
}
#endif

} // namespace

namespace {
// The shortest piece the wide loops take.
constexpr int MinWideFrames = 8;
} // namespace

bool FilterSV3_c::renderWideAlone(const Channels& c, int n, bool stereo) {
#if QDV_WIDE_LANES
    const int t = kernelType();
    // The wide loops load four frames of a voice before they store them.
    if (n < MinWideFrames || !WideLanes::active() || t == TypeNone || t == TypeLP2Plus ||
        channelsOverlap(c.in, c.out, n))
        return false;
    const GroupEntry e{this, c, stereo ? StereoKeyBase + t : t};
    WideGroupKernels[stereo ? 1 : 0][t](&e, 1, n);
    return true;
#else
    (void)c;
    (void)n;
    (void)stereo;
    return false;
#endif
}

void FilterSV3_c::renderGroup(FilterSV3_c* const* filters, int count, int frames) {
    if (frames < MinWideFrames) {
        // A piece shorter than a control step (the first frames of a note
        // struck within the block): each filter takes its own loop, which the
        // grouped kernels would give it as well, so sorting the group into
        // runs only adds to the cost.
        for (int i = 0; i < count; ++i)
            filters[i]->renderPiece(frames);
        return;
    }
    for (int first = 0; first < count; first += GroupCapacity) {
        const int end = std::min(count, first + GroupCapacity);
        // Every filter runs its preamble in order. Those on the modulated
        // stereo or mono path with a kernel wait, their buffers granted, for
        // the grouped kernels; the others render at once.
        GroupEntry waiting[GroupCapacity];
        int waitingCount = 0;
        GroupEntry runnable[GroupCapacity];
        int runnableCount = 0;
        for (int i = first; i < end; ++i) {
            FilterSV3_c* filter = filters[i];
            if (!filter->beginRender())
                continue;
            const int t = filter->kernelType();
            if (!filter->streams.modulated || filter->xModModeIn != XModNone || t == TypeNone) {
                filter->renderPaths(frames);
                filter->leaveRender();
                continue;
            }
            GroupEntry& e = waiting[waitingCount++];
            e.filter = filter;
            e.channels = Channels{};
            const bool stereo = filter->inBuf != nullptr && filter->inBuf->hasStereo();
            e.key = stereo ? StereoKeyBase + t : t;
            if (stereo ? filter->acquireStereo(e.channels, frames) : filter->acquireMono(e.channels, frames))
                runnable[runnableCount++] = e;
        }
        // Entries of one key side by side, in group order within a key (an
        // insertion sort: stable, in place, nothing allocated).
        for (int i = 1; i < runnableCount; ++i) {
            const GroupEntry e = runnable[i];
            int j = i;
            for (; j > 0 && runnable[j - 1].key > e.key; --j)
                runnable[j] = runnable[j - 1];
            runnable[j] = e;
        }
        const bool wide = WideLanes::active();
        for (int at = 0; at < runnableCount;) {
            const int key = runnable[at].key;
            const int maxRun = !wide ? MaxRun : (key >= StereoKeyBase ? MaxWideStereoRun : MaxWideMonoRun);
            int length = 1;
            while (length < maxRun && at + length < runnableCount && runnable[at + length].key == key)
                ++length;
            const int path = key >= StereoKeyBase ? 1 : 0;
            const int t = path == 1 ? key - StereoKeyBase : key;
#if QDV_WIDE_LANES
            // The wide loops load four frames of a voice before they store
            // them: a voice whose channels overlap takes the frame-by-frame
            // loops.
            const bool lp2Plus = t == TypeLP2Plus;
            const int minRun = path == 1 ? (lp2Plus ? MinWideLP2PlusStereoRun : MinWideStereoRun)
                                         : (lp2Plus ? MinWideLP2PlusMonoRun : MinWideMonoRun);
            const bool wideRun = length >= minRun;
            const auto overlapping = [&](const GroupEntry& e) {
                return channelsOverlap(e.channels.in, e.channels.out, frames);
            };
            if (wide && wideRun && std::none_of(runnable + at, runnable + at + length, overlapping)) {
                WideGroupKernels[path][t](runnable + at, length, frames);
                at += length;
                continue;
            }
#endif
            for (int piece = 0; piece < length; piece += MaxRun)
                GroupKernels[path][t](runnable + at + piece, std::min(MaxRun, length - piece), frames);
            at += length;
        }
        // The done operations and the end of the render bracket, in order.
        for (int w = 0; w < waitingCount; ++w) {
            FilterSV3_c* filter = waiting[w].filter;
            if (filter->outBuf1 != nullptr) {
                if (waiting[w].key >= StereoKeyBase)
                    filter->outBuf1->doneWriteStereo(true);
                else
                    filter->outBuf1->doneWriteMono();
            }
            filter->leaveRender();
        }
    }
}

void FilterSV3_c::renderAmpPan(int frames) {
    renderAmpPanCore(frames, streams.bound[FilterStreams_c::Gain], streams.bound[FilterStreams_c::Pan], gain, pan);
}

bool FilterSV3_c::holdsSubnormal() const {
    for (const Stage& s : state)
        if (anySubnormal(s.lp, s.hp, s.bp))
            return true;
    return anySubnormal(gain, gainStep, f, smoothedMod);
}
