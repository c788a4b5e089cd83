// The stereo flanger.

#include "dsp/Flanger2_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Synth.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr float Tiny = 1e-7f;
// Degrees to a fraction of a cycle.
constexpr float PerDegree = 0.0027777778f;
constexpr float FeedScale = 0.975f;
} // namespace

Flanger2_c::Flanger2_c() { active.store(false); }

Flanger2_c::~Flanger2_c() { freeMemory(); }

int Flanger2_c::getChunkId() { return chunkFourCC('V', 'F', 'L', '1'); }

float Flanger2_c::getFadeTime() {
    if (renderRow == nullptr)
        return 0.0f;
    const double r = -5.0 / std::log10(renderRow[ParaFeed].getReal() + 0.0001);
    return static_cast<float>(renderRow[ParaTime].getReal() * 0.001 * r + 0.1);
}

void Flanger2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("OffOn", 1);
    p[ParaWet].createNum("Wet", "%", 0.0f, 0, 100, 2, 0);
    p[ParaInvertWet].createOnOff("InvertFeedback", 0);
    p[ParaTime].createNum("Time", "msec", 4.0f, 1, 8500, 2, 200);
    p[ParaFeed].createNum("Feed", "%", 0.0f, 0, 999, 3, 100);
    p[ParaInvertFeedback].createOnOff("InvertFeedback", 0);
    p[ParaPhase].createNum("Phase", "deg", 4.0f, 0, 180, 0, 5);
    p[ParaModRate].createNum("ModRate", "Hz", 4.0f, 1, 5000, 3, 400);
    p[ParaModSync].createEnu("Frequency", "Notes", TempoSync::Off, TempoSync::Highest, TempoSync::NameWidth, 7,
                             TempoSync::NamesFx);
    p[ParaTimeDepth].createNum("Time Depth", "", 4.0f, 0, 999, 3, 250);
    p[ParaPanDepth].createNum("Pan Depth", "", 4.0f, 0, 999, 3, 0);
    paraSet->spreadPara();
}

void Flanger2_c::allocateMemory() {
    freeMemory();
    if (sampleRate <= MinRate)
        return;
    const int want = 2 * static_cast<int>(sampleRate * MaxSeconds) + 2;
    int n = 1;
    while (n < want)
        n <<= 1;
    for (float*& m : memory) {
        m = allocSampleMem(n);
        if (m == nullptr)
            return;
    }
    length = n;
    mask = n - 1;
    initBuffer();
    resume();
    checkSetFlagReady();
}

void Flanger2_c::freeMemory() {
    ready.store(false);
    for (float*& m : memory) {
        std::free(m);
        m = nullptr;
    }
    length = 0;
    mask = 0;
}

void Flanger2_c::setSampleRate(float rate) {
    EffectBase_c::setSampleRate(rate);
    if (isActive()) {
        allocateMemory();
        ReadyThenCache(CacheSampleRate);
    }
}

void Flanger2_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (memory[0] == nullptr || memory[1] == nullptr || renderRow == nullptr || length < 1)
        ready.store(false);
}

void Flanger2_c::prepProc(int set, Note_c n, bool flag) {
    EffectBase_c::prepProc(set, n, flag);
    ReadyThenCache(CacheNoteStart);
}

void Flanger2_c::initBuffer() {
    if (memory[0] == nullptr || memory[1] == nullptr || length < 1)
        return;
    for (int i = 0; i < length; ++i) {
        const float v = (i & 1) ? -Tiny : Tiny;
        memory[0][i] = v;
        memory[1][i] = -v;
    }
}

void Flanger2_c::resume() {
    EffectBase_c::resume();
    read[0] = read[1] = 0.0;
    writeCounter = length / 2;
}

void Flanger2_c::cachePara(CacheReason_t reason, int, int) {
    if (!ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const double lfoRate = p[ParaModSync].getVal() > TempoSync::Off
                               ? Synth::Bpm / (60.0 * FractToQuarterMultiple(p[ParaModSync].getVal()))
                               : p[ParaModRate].getReal();
    phaseStep = static_cast<float>(lfoRate * (1.0 / sampleRate) * ControlFrames);
    if (reason == CacheTempo)
        return;
    wetGain = p[ParaInvertWet].getVal() != 0 ? -p[ParaWet].getReal() : p[ParaWet].getReal();
    seconds = p[ParaTime].getReal() * 0.001;
    feedGain = p[ParaInvertFeedback].getVal() != 0 ? -p[ParaFeed].getReal() : p[ParaFeed].getReal() * FeedScale;
    phaseOffset = p[ParaPhase].getReal();
    timeDepth = p[ParaTimeDepth].getReal();
    panDepth = p[ParaPanDepth].getReal();
    delay = seconds * sampleRate;
}

void Flanger2_c::lfoStep() {
    auto triangle = [](float x) { return 4.0f * (x < 0.5f ? x : 1.0f - x) - 1.0f; };
    float q = phase + phaseOffset * PerDegree;
    if (q > 1.0f)
        q -= 1.0f;
    triangleL = triangle(phase);
    triangleR = triangle(q);
    phase += phaseStep;
    if (phase > 1.0f)
        phase -= 1.0f;
    const float w = static_cast<float>(writeCounter);
    const float d = static_cast<float>(delay);
    const double targetL = w - (triangleL * timeDepth + 1.0f) * d;
    const double targetR = w - (triangleR * timeDepth + 1.0f) * d;
    rate[0] = (targetL - read[0]) * 0.125;
    rate[1] = (targetR - read[1]) * 0.125;
}

// The read heads may come within a frame of the write head, so the line is
// read and written frame by frame; what stays fixed over a control step (the
// read rates, the wet gains of both sides) is worked out once per step, and
// the heads and counter live in registers between the steps.
template <class W>
void Flanger2_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    float* memL = memory[0];
    float* memR = memory[1];
    const int32_t m = mask;
    const float feed = feedGain;
    auto tap = [m](const float* line, double position) {
        const double k = std::floor(position);
        const float f = static_cast<float>(position - k);
        const int32_t at = static_cast<int32_t>(k);
        return (1.0f - f) * line[at & m] + f * line[(at + 1) & m];
    };
    for (int i = 0; i < frames;) {
        lfoStep();
        const int stop = std::min(frames, i + ControlFrames);
        const float wetL = (1.0f + triangleL * panDepth) * wetGain;
        const float wetR = (1.0f - triangleL * panDepth) * wetGain;
        const double rateL = rate[0], rateR = rate[1];
        double readL = read[0], readR = read[1];
        int32_t w = writeCounter;
        for (; i < stop; ++i) {
            const float left = tap(memL, readL);
            const float right = tap(memR, readR);
            const float l = inL[i];
            const float r = inR[i];
            writer.putDW(outL, l, wetL * left);
            writer.putDW(outR, r, wetR * right);
            memL[w & m] = std::clamp(left * feed + l, -1.0f, 1.0f);
            memR[w & m] = std::clamp(right * feed + r, -1.0f, 1.0f);
            ++w;
            readL += rateL;
            readR += rateR;
        }
        read[0] = readL;
        read[1] = readR;
        writeCounter = w;
    }
}

void Flanger2_c::render(int frames) {
    if (!enterRender())
        return;
    float* outL = nullptr;
    float* outR = nullptr;
    float* inL = nullptr;
    float* inR = nullptr;
    if (ready.load() && frames > 0 && inBuf != nullptr && outBuf1 != nullptr &&
        outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
        withWriter([&](auto w) { kernel(frames, inL, inR, outL, outR, w); });
        outBuf1->doneWriteStereo(true);
    }
    if (length > 0 && writeCounter >= RebaseAt) {
        const int32_t rebased = length + (writeCounter & mask);
        const int32_t by = writeCounter - rebased;
        writeCounter = rebased;
        read[0] -= by;
        read[1] -= by;
    }
    leaveRender();
}
