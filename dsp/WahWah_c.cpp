// The envelope-following wah.

#include "dsp/WahWah_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/ResonantBand.h"
#include "dsp/Subnormals.h"

#include <algorithm>
#include <cmath>

namespace {
// Sample rates at or below this leave the effect not ready, so no coefficients are cached and
// nothing is rendered.
constexpr float MinRate = 1000.0f;
// The frequency coefficient is clamped into MinFrequency..MaxFrequency, so the band-pass never
// stalls at zero and never exceeds 1.
constexpr double MinFrequency = 0.00025;
constexpr double MaxFrequency = 1.0;
// Follower values below this are silence: held at 0, clear of subnormals.
constexpr float FollowerFloor = 1e-20f;
} // namespace

int WahWah_c::getChunkId() { return chunkFourCC('V', 'W', 'W', '1'); }

float WahWah_c::getFadeTime() {
    return renderRow == nullptr ? 0.0f : resonantTail(renderRow[ParaResonance].getReal());
}

void WahWah_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("S0 On/Off", 1);
    p[ParaWet].createNum("Filter Wet", "%", 0.0f, 0, 100, 2, 100);
    p[ParaCutoff].createNum("Cutoff", "Hz", 4.0f, 40, 20000, 0, 440);
    p[ParaResonance].createNum("Resonance", "%", 0.0f, 0, 100, 2, 0);
    p[ParaLevel].createVolume("Level (D+W)", -12, 6, 0, true);
    p[ParaSensitivity].createNum("Sesivety", "%", 4.0f, 1, 1000, 3, 100);
    p[ParaAttack].createNum("Attack", "ms", 4.0f, 5, 8000, 3, 200);
    p[ParaRelease].createNum("Release", "ms", 4.0f, 5, 8000, 3, 2000);
    paraSet->spreadPara();
}

// Beyond the base checks, readiness also needs a bound parameter row and a sample rate above
// MinRate.
void WahWah_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (renderRow == nullptr || sampleRate <= MinRate)
        ready.store(false);
}

void WahWah_c::prepProc(int set, const Note_c& n, bool flag) {
    EffectBase_c::prepProc(set, n, flag);
    ReadyThenCache(CacheNoteStart);
}

// Clears both channels' follower and filter memories; the frequency coefficient is worked out
// again at the first frame of the next render.
void WahWah_c::resume() {
    EffectBase_c::resume();
    channels[0] = channels[1] = Channel{};
    frequency = 0.0;
}

// Tempo changes are ignored; a missing row or a not-ready state keeps the coefficients cached
// earlier.
void WahWah_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || !ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    // The cutoff as a fraction of the Nyquist frequency, capped at 1: 440 Hz at 44100 Hz gives
    // about 0.01995.
    baseCutoff = std::min(1.0f, p[ParaCutoff].getReal() * 2.0f / sampleRate);
    const double r = p[ParaResonance].getReal();
    // (2 - r) r maps r in 0..1 onto 0..1; the filter feeds back 1 - damping of the band-pass.
    damping = (2.0 - r) * r;
    const float g = p[ParaLevel].getGain();
    wetGain = p[ParaWet].getReal() * g;
    // The wet and dry gains always sum to the level gain.
    dryGain = (1.0f - p[ParaWet].getReal()) * g;
    sensitivity = p[ParaSensitivity].getReal();
    const double rate = sampleRate;
    // With a steady peak, the envelope has closed 99% of its gap to the peak after attack times
    // rate samples.
    attack = static_cast<float>(1.0 - std::pow(0.01, 1.0 / (p[ParaAttack].getReal() * rate)));
    // Without new input, the peak falls to 0.1% of its value after release times rate samples.
    release = static_cast<float>(std::pow(0.001, 1.0 / (rate * p[ParaRelease].getReal())));
}

template <class W>
void WahWah_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    const double undamped = 1.0 - damping;
    // The peak jumps to any louder sample and decays otherwise; the envelope climbs toward it by
    // the attack fraction but falls to it at once.
    auto follow = [&](Channel& c, float x) {
        c.peak = std::max(c.peak * release, std::fabs(x));
        if (c.peak < FollowerFloor)
            c.peak = 0.0f;
        c.bp = softLimitBand(c.bp);
        if (c.peak > c.envelope)
            c.envelope += (c.peak - c.envelope) * attack;
        else
            c.envelope = c.peak;
    };
    // State-variable step: the high-pass is the input less the low-pass and the fed-back
    // band-pass, then the band-pass and low-pass integrate by the shared coefficient.
    auto filter = [&](Channel& c, float x) {
        c.hp = x - c.lp - undamped * c.bp;
        c.bp += frequency * c.hp;
        c.lp += frequency * c.bp;
        return static_cast<float>(wetGain * c.bp + dryGain * x);
    };
    for (int i = 0; i < frames; ++i) {
        // Counted from 0 in each call, so even a call shorter than ControlFrames updates the
        // coefficient at its first frame.
        if (i % ControlFrames == 0) {
            // Example: envelopes summing to 0.01 at sensitivity 1 over a base of 0.02 give x =
            // 0.03 and a coefficient of 0.0591.
            const float x = std::min(1.0f, (channels[0].envelope + channels[1].envelope) * sensitivity + baseCutoff);
            frequency = std::clamp((2.0 - x) * x, MinFrequency, MaxFrequency);
            for (Channel& c : channels) {
                flushTiny(c.lp);
                flushTiny(c.bp);
            }
        }
        const float l = inL[i];
        const float r = inR[i];
        follow(channels[0], l);
        follow(channels[1], r);
        writer.put(outL, filter(channels[0], l));
        writer.put(outR, filter(channels[1], r));
    }
}

void WahWah_c::render(int frames) {
    if (!enterRender())
        return;
    float* outL = nullptr;
    float* outR = nullptr;
    float* inL = nullptr;
    float* inR = nullptr;
    // When any of these checks fails, nothing is written to the output.
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && frames > 0 &&
        outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
        withWriter([&](auto w) { kernel(frames, inL, inR, outL, outR, w); });
        outBuf1->doneWriteStereo(true);
    }
    leaveRender();
}

// True if any of the five memories of either channel is subnormal.
bool WahWah_c::holdsSubnormal() const {
    for (const Channel& c : channels)
        if (anySubnormal(c.peak, c.envelope) || anySubnormal(c.lp, c.hp, c.bp))
            return true;
    return false;
}
