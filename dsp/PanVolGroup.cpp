// The pan and level stages of several voices, rendered together.
//
// Each stage computes what renderSD(false, frames) computes: its level
// glide, frame after frame, and `out += in * level * gain` for each channel;
// exactly so on the SSE2 path, and within -110 dBFS where AVX2 runs, whose
// glides take the levels of a whole step from the step's first level. Stages that add into one output are taken in runs of up to
// GroupWidth: their glides advance side by side (one glide alone is a chain
// of dependent additions), and every output frame is loaded once, receives
// the run's voices in their order, and is stored once.

#include "Source/Synth/InBuffer2_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/VectorLanes.h"
#include "dsp/WideLanes.h"

#include <algorithm>

namespace {
constexpr int Lanes = 4;
// Voices added per pass over the output.
constexpr int GroupWidth = 4;
// A stereo stage writes its target's values unscaled.
constexpr float StereoTargetScale = 1.0f;
} // namespace

// Plain data without initialisers, so that a group's run of entries costs
// nothing until openForGroup fills an entry.
struct PanVol_c::GroupVoice_t {
    PanVol_c* stage;
    const float* inL;
    const float* inR;  // the left channel again for a mono input
};

// The opening steps of renderSD(false, frames) for one stage: true when the
// stage's kernel would run, with its input and output; false when renderSD
// would render nothing (the render bracket is closed again then). Output
// pointers given already are the target's, granted to the stage before in
// the same pass: a stereo target that is not six channels wide hands out
// the same pointers again and its done step changes nothing, so the grant
// is not asked again.
bool PanVol_c::openForGroup(GroupVoice_t& v, float** outL, float** outR) {
    if (!enterRender())
        return false;
    float* l = nullptr;
    float* r = nullptr;
    bool open = false;
    if (inBuf->hasStereo())
        open = inBuf->wantReadStereo(&l, &r) != 0;
    else if (inBuf->hasMono())
        open = inBuf->wantReadMono(&l, false) != 0;
    if (open && *outL == nullptr) {
        open = outBuf1->wantWriteStereo(outL, outR, true) != 0;
        // Nothing waits in an auxiliary slot of a two-channel target: the
        // done step only marks the target stereo, so the next voice's write
        // sees what it would have seen after this voice's samples.
        if (open)
            outBuf1->doneWriteStereo(true);
    }
    if (!open) {
        leaveRender();
        return false;
    }
    v.stage = this;
    v.inL = l;
    v.inR = r != nullptr ? r : l;
    return true;
}

template <int N>
void PanVol_c::Glides_t<N>::load(const GroupVoice_t* voices) {
    for (int v = 0; v < N; ++v) {
        const PanVol_c& s = *voices[v].stage;
        amp[v] = s.currentAmp;
        increment[v] = s.ampIncrement;
        counter[v] = s.frameCounter;
        stream[v] = s.ampStream;
    }
}

template <int N>
void PanVol_c::Glides_t<N>::store(const GroupVoice_t* voices) const {
    for (int v = 0; v < N; ++v) {
        PanVol_c& s = *voices[v].stage;
        s.currentAmp = amp[v];
        s.ampIncrement = increment[v];
        s.frameCounter = counter[v];
        s.leaveRender();
    }
}

template <int N>
void PanVol_c::addGroup(const GroupVoice_t* voices, float* outL, float* outR, int frames) {
    // The glides, each one frame after another as alone.
    Glides_t<N> glides;
    glides.load(voices);
    float(&amp)[N] = glides.amp;
    float(&increment)[N] = glides.increment;
    int(&counter)[N] = glides.counter;
    const float*(&stream)[N] = glides.stream;
    float gl[N];
    float gr[N];
    for (int v = 0; v < N; ++v) {
        gl[v] = voices[v].stage->leftGain;
        gr[v] = voices[v].stage->rightGain;
    }
    // Each glide's frames up to its next step first; then the whole steps
    // every glide still has, taken step by step, one step of each glide in
    // turn (its increment fixed for the step's eight frames); then what is
    // left of each.
    float levels[N][GroupFrames];
    int done[N];
    int wholeSteps = frames / StepFrames;
    for (int v = 0; v < N; ++v) {
        int i = 0;
        for (; i < frames && (counter[v] & (StepFrames - 1)) != 0; ++i) {
            amp[v] += increment[v];
            levels[v][i] = amp[v];
            ++counter[v];
        }
        done[v] = i;
        wholeSteps = std::min(wholeSteps, (frames - i) / StepFrames);
    }
#if QDV_WIDE_LANES
    if (WideLanes::active() && wholeSteps > 0) {
        wideGlideSteps<N>(stream, amp, increment, levels, done, wholeSteps);
        for (int v = 0; v < N; ++v) {
            counter[v] += wholeSteps * StepFrames;
            done[v] += wholeSteps * StepFrames;
        }
        wholeSteps = 0;
    }
#endif
    for (int step = 0; step < wholeSteps; ++step) {
        for (int v = 0; v < N; ++v) {
            const float inc = (*stream[v]++ * StereoTargetScale - amp[v]) * 0.125f;
            float a = amp[v];
            float* level = levels[v] + done[v];
            for (int j = 0; j < StepFrames; ++j) {
                a += inc;
                level[j] = a;
            }
            amp[v] = a;
            increment[v] = inc;
            counter[v] += StepFrames;
            done[v] += StepFrames;
        }
    }
    for (int v = 0; v < N; ++v) {
        for (int i = done[v]; i < frames; ++i) {
            if ((counter[v] & (StepFrames - 1)) == 0)
                increment[v] = (*stream[v]++ * StereoTargetScale - amp[v]) * 0.125f;
            amp[v] += increment[v];
            levels[v][i] = amp[v];
            ++counter[v];
        }
    }
    // The voices' samples, added in their order into each output frame:
    // eight frames at a time where AVX2 runs, four at a time (the same
    // operations lane by lane), then the rest.
    int i = 0;
#if QDV_WIDE_LANES
    if (WideLanes::active()) {
        const float* inL[N];
        const float* inR[N];
        for (int v = 0; v < N; ++v) {
            inL[v] = voices[v].inL;
            inR[v] = voices[v].inR;
        }
        i = wideAddVoices<N>(inL, inR, levels, gl, gr, outL, outR, frames);
    }
#endif
    for (; i + Lanes <= frames; i += Lanes) {
        Float4 l = loadLanes<Float4>(outL + i);
        Float4 r = loadLanes<Float4>(outR + i);
        for (int v = 0; v < N; ++v) {
            const Float4 level = loadLanes<Float4>(levels[v] + i);
            l += loadLanes<Float4>(voices[v].inL + i) * level * gl[v];
            r += loadLanes<Float4>(voices[v].inR + i) * level * gr[v];
        }
        storeLanes(outL + i, l);
        storeLanes(outR + i, r);
    }
    for (; i < frames; ++i) {
        float l = outL[i];
        float r = outR[i];
        for (int v = 0; v < N; ++v) {
            l += voices[v].inL[i] * levels[v][i] * gl[v];
            r += voices[v].inR[i] * levels[v][i] * gr[v];
        }
        outL[i] = l;
        outR[i] = r;
    }
    glides.store(voices);
}

template <int N>
void PanVol_c::addFrames(const GroupVoice_t* voices, float* outL, float* outR, int frames) {
    Glides_t<N> g;
    g.load(voices);
    for (int i = 0; i < frames; ++i) {
        float l = outL[i];
        float r = outR[i];
        for (int v = 0; v < N; ++v) {
            if ((g.counter[v] & (StepFrames - 1)) == 0)
                g.increment[v] = (*g.stream[v]++ * StereoTargetScale - g.amp[v]) * 0.125f;
            g.amp[v] += g.increment[v];
            ++g.counter[v];
            const PanVol_c& s = *voices[v].stage;
            l += voices[v].inL[i] * g.amp[v] * s.leftGain;
            r += voices[v].inR[i] * g.amp[v] * s.rightGain;
        }
        outL[i] = l;
        outR[i] = r;
    }
    g.store(voices);
}

void PanVol_c::renderGroup(PanVol_c* const* stages, int count, int frames) {
    if (frames <= 0 || frames > GroupFrames) {
        for (int k = 0; k < count; ++k)
            stages[k]->renderSD(false, frames);
        return;
    }
    GroupVoice_t run[GroupWidth];
    int runCount = 0;
    float* runL = nullptr;
    float* runR = nullptr;
    const InBuffer2_c* grantedTarget = nullptr;
    const bool shortPiece = frames < StepFrames;
    auto addRun = [&]() {
        switch (runCount) {
        case 1: shortPiece ? addFrames<1>(run, runL, runR, frames) : addGroup<1>(run, runL, runR, frames); break;
        case 2: shortPiece ? addFrames<2>(run, runL, runR, frames) : addGroup<2>(run, runL, runR, frames); break;
        case 3: shortPiece ? addFrames<3>(run, runL, runR, frames) : addGroup<3>(run, runL, runR, frames); break;
        case 4: shortPiece ? addFrames<4>(run, runL, runR, frames) : addGroup<4>(run, runL, runR, frames); break;
        default: break;
        }
        runCount = 0;
    };
    for (int k = 0; k < count; ++k) {
        PanVol_c& s = *stages[k];
        if (!s.getFlagReady() || s.inBuf == nullptr || s.outBuf1 == nullptr)
            continue;
        // A six-channel target folds a stereo write in at its done step: such
        // a stage renders alone, after the run before it.
        if (s.outBuf1->hasSix()) {
            addRun();
            s.renderSD(false, frames);
            continue;
        }
        float* l = nullptr;
        float* r = nullptr;
        if (runCount > 0 && s.outBuf1 != run[0].stage->outBuf1)
            addRun();
        // The target the stage before was granted, still stereo: its
        // pointers stand (nothing but the runs' samples reached it since).
        if (s.outBuf1 == grantedTarget && grantedTarget->hasStereo()) {
            l = runL;
            r = runR;
        }
        if (!s.openForGroup(run[runCount], &l, &r))
            continue;
        grantedTarget = s.outBuf1;
        if (runCount > 0 && (l != runL || r != runR)) {
            // Another place in the same target: the run so far goes first.
            const GroupVoice_t opened = run[runCount];
            addRun();
            run[0] = opened;
        }
        runL = l;
        runR = r;
        if (++runCount == GroupWidth)
            addRun();
    }
    addRun();
}
