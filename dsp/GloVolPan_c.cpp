// The level and pan output stage.

#include "dsp/GloVolPan_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/InBuffer2_c.h"
#include "dsp/LaneAdd.h"

#include <algorithm>
#include <cmath>

namespace {
// The pan law: 1.4 sqrt of the side's share, kept inside these limits.
constexpr double PanScale = 1.4;
constexpr double MinPanGain = 0.00001;
constexpr double MaxPanGain = 1.99999;

// Pieces shorter than this add frame by frame: the lane sums would add
// them one at a time as well.
constexpr int ShortPiece = 8;

// Whether the runs [a, a + n) and [b, b + n) do not overlap.
bool apart(const float* a, const float* b, int n) { return a + n <= b || b + n <= a; }
} // namespace

int GloVolPan_c::getChunkId() { return chunkFourCC('V', 'G', 'V', '1'); }

void GloVolPan_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaLevel].createVolume("Level", -60, 6, 0, true);
    p[ParaPan].createPan("Pan");
    paraSet->spreadPara();
}

void GloVolPan_c::checkSetFlagReady() {
    VariatorInst_c::checkSetFlagReady();
    if (renderRow == nullptr)
        ready.store(false);
}

void GloVolPan_c::prepProc(int set, const Note_c& n, bool flag) {
    VariatorInst_c::prepProc(set, n, flag);
    ReadyThenCache(CacheNoteStart);
}

void GloVolPan_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || renderRow == nullptr)
        return;
    const double level = static_cast<double>(renderRow[ParaLevel].getGain()) * getMasterVol();
    const double pan = renderRow[ParaPan].getReal();
    const double left = PanScale * std::sqrt(0.5 - 0.5 * pan), right = PanScale * std::sqrt(0.5 + 0.5 * pan);
    gainL.store(static_cast<float>(level * std::clamp(left, MinPanGain, MaxPanGain)), std::memory_order_relaxed);
    gainR.store(static_cast<float>(level * std::clamp(right, MinPanGain, MaxPanGain)), std::memory_order_relaxed);
    silent.store(level < SilentGain, std::memory_order_relaxed);
}

void GloVolPan_c::setMasterVol(float master) {
    masterFactor.store(master, std::memory_order_relaxed);
    if (ready.load())
        cachePara(CacheParameter, setIndex, -1);
}

void GloVolPan_c::render(int frames) {
    if (!enterRender())
        return;
    if (ready.load() && !isSilent() && frames > 0 && hasContent(inBuf) && outBuf1 != nullptr) {
        float* inL = nullptr;
        float* inR = nullptr;
        const float l = getLeftGain(), r = getRightGain();
        if (outBuf1->getChannelsMax() >= 2) {
            float* outL = nullptr;
            float* outR = nullptr;
            if (inBuf->wantReadStereo(&inL, &inR) && outBuf1->wantWriteStereo(&outL, &outR, true)) {
                // The stage always adds into its output: a channel at a time
                // where no output channel overlaps the other channel's
                // input, eight frames to a vector where AVX2 runs; else, and
                // for a piece shorter than a vector (which frame by frame
                // gives the same sums as a channel at a time), frame by
                // frame.
                if (frames >= ShortPiece && apart(outL, inR, frames) && apart(outR, inL, frames) &&
                    apart(outL, outR, frames)) {
                    addScaledLanes(outL, inL, l, frames);
                    addScaledLanes(outR, inR, r, frames);
                } else {
                    for (int i = 0; i < frames; ++i) {
                        outL[i] += inL[i] * l;
                        outR[i] += inR[i] * r;
                    }
                }
                outBuf1->doneWriteStereo(true);
            }
        } else {
            float* out = nullptr;
            const bool stereoIn = inBuf->hasStereo();
            const bool haveIn = stereoIn ? inBuf->wantReadStereo(&inL, &inR) : inBuf->wantReadMono(&inL, false);
            if (haveIn && outBuf1->wantWriteMono(&out, false)) {
                if (stereoIn) {
                    for (int i = 0; i < frames; ++i)
                        out[i] += (inL[i] * l + inR[i] * r) * 0.5f;
                } else {
                    const float g = (l + r) * 0.5f;
                    for (int i = 0; i < frames; ++i)
                        out[i] += inL[i] * g;
                }
                outBuf1->doneWriteMono();
            }
        }
    }
    leaveRender();
}
