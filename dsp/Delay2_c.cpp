// The modulated echo.

#include "dsp/Delay2_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// The low-pass path's DC tracker speed.
constexpr float DcSpeed = 0.0001f;
// Glide of a read position towards its target: the rate's sensitivity and
// limits.
constexpr double GlideGain = 0.0015;
// A read tap moves between a quarter of a frame and four frames per frame.
constexpr double MinGlide = 0.25;
constexpr double MaxGlide = 4.0;
// Counter rebase: once the counter reaches RebaseAt lengths it drops by
// RebaseBy lengths, keeping the double read positions exact.
constexpr int RebaseAt = 32;
// The memory length is a power of two and indices are masked, so moving every position by whole
// lengths reads the same samples.
constexpr int RebaseBy = 30;
} // namespace

int Delay2_c::getChunkId() { return chunkFourCC('V', 'D', '0', '2'); }

// Halving stops on an empty memory or a time of 0, so the loop ends. With a memory of 262144
// frames at 48000 Hz and no depth, 6.8 s (326400 frames) halves once to 3.4 s (163200 frames).
double Delay2_c::echoSeconds() const {
    if (renderRow == nullptr)
        return 0.0;
    const Parameter_c* p = renderRow;
    double t = freeOrSyncedSeconds(ParaTime, ParaTimeSync, TimeSyncOff);
    // The echo is halved until it fits the memory. Without modulation both
    // taps settle exactly one echo back, which any echo shorter than the
    // memory allows. With modulation the deepest tap reads (1 + depth)
    // echoes back and its glide lags the target, so it keeps a margin.
    const double depth = p[ParaModDepth].getReal();
    const double reach = 1.0 + depth;
    const double margin = depth > 0.0 ? TapMargin : 0.0;
    const int length = memory.length();
    while (length > 0 && t > 0.0 && reach * t * sampleRate + margin >= length)
        t *= 0.5;
    return t;
}

// r counts the echoes for the feedback to fall by 80 dB: Feed 40 % (0.4) gives -4 / log10(0.4001)
// ≈ 10.06 echoes, and the 0.0001 keeps Feed 0 finite at one echo. A tenth of a second is added.
float Delay2_c::getFadeTime() {
    if (renderRow == nullptr)
        return 0.0f;
    const double r = -4.0 / std::log10(renderRow[ParaFeed].getReal() + 0.0001);
    return static_cast<float>(echoSeconds() * r + 0.1);
}

void Delay2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("OffOn", 1);
    p[ParaTime].createNum("Time", "msec", 4.0f, 10, 6800, 1, 1000);
    p[ParaFeed].createNum("Feed", "%", 0.0f, 0, 99, 2, 40);
    p[ParaFilterOld].createNum("Fil ", "", 0.0f, -100, 100, 2, 0);
    p[ParaWet].createNum("Wet", "%", 0.0f, 0, 100, 2, 40);
    p[ParaModRate].createNum("ModRate", "Hz", 4.0f, 1, 200, 2, 100);
    p[ParaModDepth].createNum("ModDept", "", 4.0f, 0, 990, 3, 0);
    p[ParaSync].createOnOff("Sync", 0);
    p[ParaTimeSync].createEnu("Frequency", "Notes", TimeSyncOff, TimeSyncHigh, TempoSync::NameWidth, 13,
                              TempoSync::NamesDelayTime);
    p[ParaFilter].createNum("Fil ", "", 0.0f, -100, 100, 2, 0);
    p[ParaModSync].createEnu("Frequency", "Notes", TempoSync::Off, TempoSync::Highest, TempoSync::NameWidth,
                             TempoSync::Off, TempoSync::NamesFx);
    paraSet->spreadPara();
}

// The memory length is a power of two so mask wraps indices. A failed allocation or too low a rate
// returns with ready still cleared by freeMemory; readiness is checked only once memory and sine
// table are both made.
void Delay2_c::allocateMemory() {
    freeMemory();
    if (sampleRate <= MinRate)
        return;
    if (!memory.make(powerOfTwoAtLeast(static_cast<int>(sampleRate * MemorySeconds))))
        return;
    mask = memory.length() - 1;
    initBuffer();
    if (!sine.make(SineSize))
        return;
    for (int i = 0; i < SineSize; ++i)
        sine[0][i] = static_cast<float>(std::sin(i * 2.0 * std::numbers::pi / SineSize));
    checkSetFlagReady();
}

void Delay2_c::freeMemory() {
    ready.store(false);
    memory.release();
    sine.release();
    mask = 0;
}

void Delay2_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (!memory.made() || !sine.made() || sampleRate <= MinRate || renderRow == nullptr)
        ready.store(false);
}

// The write counter starts one and a half lengths in, so read positions a delay behind it stay
// above zero.
void Delay2_c::initBuffer() {
    readL = readR = 0.0;
    rateL = rateR = 0.0;
    const int length = memory.length();
    writeCounter = length + length / 2;
    memory.fillTiny();
}

// Clears the feedback filters and the modulation phase, and has the next modulation step place the
// read taps on their targets.
void Delay2_c::resume() {
    EffectBase_c::resume();
    lp = dcOrHigh = 0.0f;
    phase = 0.0f;
    restart = true;
}

void Delay2_c::startRender() {
    EffectBase_c::startRender();
    restart = true;
}

// Moves older settings over: a Sync of 0 becomes free time with Sync 1, so this happens once; a
// nonzero old filter value moves into Filter with its sign flipped (50 becomes -50) and is
// cleared.
void Delay2_c::postprocessParaChange(int set, int parameter) {
    EffectBase_c::postprocessParaChange(set, parameter);
    Parameter_c* p = getParaPtr(set, 0);
    if (p == nullptr)
        return;
    if ((parameter == -1 || parameter == ParaSync) && p[ParaSync].getVal() == 0) {
        p[ParaTimeSync].setVal(TimeSyncOff);
        p[ParaSync].setVal(1);
    }
    if ((parameter == -1 || parameter == ParaFilterOld) && p[ParaFilterOld].getVal() != 0) {
        p[ParaFilter].setVal(-p[ParaFilterOld].getVal());
        p[ParaFilterOld].setVal(0);
    }
}

// Tempo changes update the echo length even while not ready, and stop there; other reasons need
// readiness and recompute everything.
void Delay2_c::cachePara(CacheReason_t reason, int, int) {
    if (reason != CacheTempo && (!ready.load() || renderRow == nullptr))
        return;
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    delay = echoSeconds() * sampleRate;
    if (reason == CacheTempo)
        return;
    const double inverseRate = 1.0 / sampleRate;

    noFilter = p[ParaFilter].getVal() == 0;
    const double f = p[ParaFilter].getReal();
    lowPass = f < 0.0;
    // Negative values choose the low-pass, f = -1 giving 0.04; positive ones the high-pass, f = 1
    // giving 0.125. The value is scaled by 44100 / rate and capped at 1: f = -0.5 at 48000 Hz
    // gives 0.538 × 0.91875 ≈ 0.494.
    const double v = lowPass ? (f + 1.0) * 0.996 + 0.04 : (0.996 * f * f + 0.004) * 0.125;
    coefficient = static_cast<float>(std::min(1.0, inverseRate * 44100.0 * v));

    const double modRate = freeOrSyncedRate(ParaModRate, ParaModSync);
    // Table entries the phase moves per control step of ControlFrames frames.
    phaseStep = static_cast<float>(modRate * SineSize * inverseRate * ControlFrames);

    depth = p[ParaModDepth].getReal();
    // Halved because both taps feed back.
    feedGain = p[ParaFeed].getReal() * 0.5f;
    wetGain = p[ParaWet].getReal();
}

// Targets lie ControlFrames past the write counter, one echo back widened by depth times the
// interpolated sine, left and right in opposite directions. After a restart the taps are placed
// ControlFrames short of their targets. Each rate is 1 when a tap is 8 frames from its target and
// grows by GlideGain per further 8 frames: 808 frames give 1.15.
void Delay2_c::modulationStep(int remaining) {
    const int i = static_cast<int>(phase);
    const float f = phase - static_cast<float>(i);
    const float* table = sine[0];
    const float s = depth * ((1.0f - f) * table[i & (SineSize - 1)] + f * table[(i + 1) & (SineSize - 1)]);
    const float w = static_cast<float>(writeCounter + ControlFrames);
    const float d = static_cast<float>(delay);
    const double targetL = w - (1.0f + s) * d;
    const double targetR = w - (1.0f - s) * d;
    if (restart) {
        readL = targetL - ControlFrames;
        readR = targetR - ControlFrames;
        restart = false;
    }
    rateL = std::clamp(((targetL - readL) * 0.125 - 1.0) * GlideGain + 1.0, MinGlide, MaxGlide);
    rateR = std::clamp(((targetR - readR) * 0.125 - 1.0) * GlideGain + 1.0, MinGlide, MaxGlide);
    phase += phaseStep;
    // When a block ends partway into a step, the leftover frames pile up; each time they pass
    // ControlFrames one phase advance is taken back, keeping the sine's speed steady over time.
    if (remaining < ControlFrames - 1) {
        frameRemainder += ControlFrames - 1 - remaining;
        if (frameRemainder > ControlFrames) {
            phase -= phaseStep;
            frameRemainder -= ControlFrames;
        }
    }
    if (phase >= SineSize)
        phase -= SineSize;
}

// Every ControlFrames frames it moves the modulation and zeroes tiny filter state. Each tap
// interpolates linearly between two neighbouring samples, wrapped by mask. The feedback sums the
// taps at feedGain with the input (a stereo input's mean), then filters it: the low-pass removes
// DC slowly before a one-pole smoother, and the high-pass subtracts a one-pole tracker running at
// the coefficient and clamps to ±1.
template <Delay2_c::FeedFilter Filter, bool StereoIn, class W>
void Delay2_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    const float c = coefficient;
    float* const line = memory[0];
    for (int i = 0; i < frames; ++i) {
        if (i % ControlFrames == 0) {
            // frames - i - 1 is the count of frames after this one in the block.
            modulationStep(frames - i - 1);
            lp = tinyToZero(lp);
            dcOrHigh = tinyToZero(dcOrHigh);
        }
        auto tap = [&](double position) {
            const double k = std::floor(position);
            const float f = static_cast<float>(position - k);
            const int32_t at = static_cast<int32_t>(k);
            return (1.0f - f) * line[at & mask] + f * line[(at + 1) & mask];
        };
        const float left = tap(readL);
        const float right = tap(readR);
        const float l = inL[i];
        const float r = StereoIn ? inR[i] : l;
        writer.putDW(outL, l, wetGain * left);
        writer.putDW(outR, r, wetGain * right);
        float x = (left + right) * feedGain + (StereoIn ? (l + r) * 0.5f : l);
        if constexpr (Filter == FeedFilter::LowPass) {
            x -= dcOrHigh;
            dcOrHigh += DcSpeed * x;
            lp += c * (x - lp);
            x = lp;
        } else if constexpr (Filter == FeedFilter::HighPass) {
            x -= dcOrHigh;
            dcOrHigh += c * x;
            x = std::clamp(x, -1.0f, 1.0f);
        }
        // Echoes decaying in silence are held at 0 before they turn
        // subnormal.
        line[writeCounter & mask] = tinyToZero(x);
        ++writeCounter;
        readL += rateL;
        readR += rateR;
    }
}

// Positions are rebased before the kernel reads them: once the counter reaches 32 lengths it drops
// by 30. A mono input feeds both outputs; the output is always stereo, and the filter choice picks
// one kernel instance for the whole block.
void Delay2_c::render(int frames) {
    if (!enterRender())
        return;
    if (!ready.load() || frames <= 0 || inBuf == nullptr || outBuf1 == nullptr) {
        leaveRender();
        return;
    }
    takeDueClear();
    if (writeCounter >= RebaseAt * memory.length()) {
        const int32_t by = RebaseBy * memory.length();
        writeCounter -= by;
        readL -= by;
        readR -= by;
    }
    float* outL = nullptr;
    float* outR = nullptr;
    float* inL = nullptr;
    float* inR = nullptr;
    const bool stereoIn = inBuf->hasStereo();
    const bool haveIn = stereoIn ? inBuf->wantReadStereo(&inL, &inR) : inBuf->wantReadMono(&inL, false);
    if (haveIn && outBuf1->wantWriteStereo(&outL, &outR, true)) {
        const FeedFilter filter = noFilter ? FeedFilter::None : lowPass ? FeedFilter::LowPass : FeedFilter::HighPass;
        withWriter([&](auto w) {
            auto run = [&]<FeedFilter F>() {
                if (stereoIn)
                    kernel<F, true>(frames, inL, inR, outL, outR, w);
                else
                    kernel<F, false>(frames, inL, inR, outL, outR, w);
            };
            switch (filter) {
            case FeedFilter::None:
                run.template operator()<FeedFilter::None>();
                break;
            case FeedFilter::LowPass:
                run.template operator()<FeedFilter::LowPass>();
                break;
            case FeedFilter::HighPass:
                run.template operator()<FeedFilter::HighPass>();
                break;
            }
        });
        outBuf1->doneWriteStereo(true);
    }
    leaveRender();
}

bool Delay2_c::holdsSubnormal() const {
    return memory.holdsSubnormal() || anySubnormal(lp, dcOrHigh);
}
