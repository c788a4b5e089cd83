// The ping-pong delay.

#include "dsp/DelayPingPong_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int TimeIndex[3] = {DelayPingPong_c::ParaTimeCenter, DelayPingPong_c::ParaTimeLeft,
                              DelayPingPong_c::ParaTimeRight};
constexpr int SyncIndex[3] = {DelayPingPong_c::ParaSyncCenter, DelayPingPong_c::ParaSyncLeft,
                              DelayPingPong_c::ParaSyncRight};
} // namespace

int DelayPingPong_c::getChunkId() { return chunkFourCC('V', 'D', 'P', '1'); }

// Returns 0 when there is no render row or when the memory (none made counts as length 0) is no
// longer than the margin. Otherwise the time is halved until it fits. At 44100 Hz the memory holds
// 57330 samples, so a 1.3 s time (57330 samples, not below 57314) is halved once to 0.65 s. The `t
// > 0` test ends the loop for a zero time.
double DelayPingPong_c::lineSeconds(Line line) const {
    const int length = memory.length();
    if (renderRow == nullptr || length <= LineMargin)
        return 0.0;
    double t = freeOrSyncedSeconds(TimeIndex[line], SyncIndex[line], SyncOff);
    while (t > 0.0 && sampleRate * t >= length - LineMargin)
        t *= 0.5;
    return t;
}

float DelayPingPong_c::getFadeTime() {
    if (renderRow == nullptr)
        return 0.0f;
    // Each pass round the side loop multiplies an echo by the feedback, so r = -4 /
    // log10(feedback) passes bring it down by 80 dB. At 0.4, r is about 10.06. The 0.0001 keeps
    // the log finite at feedback 0, where r is 1.
    const double r = -4.0 / std::log10(renderRow[ParaFeedback].getReal() + 0.0001);
    return static_cast<float>((lineSeconds(Left) + lineSeconds(Right)) * r + 0.1 + lineSeconds(Center) + 0.1);
}

void DelayPingPong_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaTimeCenter].createNum("Time Center", "msec", 4.0f, 1, 1300, 0, 125);
    p[ParaSyncCenter].createEnu("Sync Center", "Notes", SyncOff, SyncHigh, TempoSync::NameWidth, 13,
                                TempoSync::NamesPingPong);
    p[ParaTimeLeft].createNum("Time Left", "msec", 4.0f, 1, 1300, 0, 125);
    p[ParaSyncLeft].createEnu("Sync Left", "Notes", SyncOff, SyncHigh, TempoSync::NameWidth, 7,
                              TempoSync::NamesPingPong);
    p[ParaPanLeft].createNum("Pan Left", "", 0.0f, -100, 100, 2, -100);
    p[ParaTimeRight].createNum("Time Right", "msec", 4.0f, 1, 1300, 0, 125);
    p[ParaSyncRight].createEnu("Sync Right", "Notes", SyncOff, SyncHigh, TempoSync::NameWidth, 10,
                               TempoSync::NamesPingPong);
    p[ParaPanRight].createNum("Pan Right", "", 0.0f, -100, 100, 2, 100);
    p[ParaFeedback].createNum("Feedback L+R", "%", 0.0f, 0, 99, 2, 40);
    p[ParaBalance].createNum("Balance Pre/LR", "%", 0.0f, 0, 100, 2, 50);
    p[ParaWet].createNum("Wet", "%", 0.0f, 0, 100, 2, 15);
    paraSet->spreadPara();
}

// Memory is freed first, so readiness stays off throughout. At or below MinRate, or when `make`
// fails, it stays unmade, and lineSeconds then returns 0.
void DelayPingPong_c::allocateMemory() {
    freeMemory();
    if (sampleRate <= MinRate)
        return;
    if (!memory.make(static_cast<int>(sampleRate * MemorySeconds)))
        return;
    initBuffer();
    for (int line = 0; line < LineCount; ++line)
        positions[line] = limits[line] = 0;
    checkSetFlagReady();
}

void DelayPingPong_c::freeMemory() {
    ready.store(false);
    memory.release();
}

void DelayPingPong_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    // Memory is made above 11 kHz, but readiness also needs more than 22 kHz and a render row.
    if (!memory.made() || sampleRate <= MinReadyRate || renderRow == nullptr)
        ready.store(false);
}

void DelayPingPong_c::initBuffer() { memory.fillTiny(); }

void DelayPingPong_c::resume() {
    EffectBase_c::resume();
    ReadyThenCache(CacheActivation);
}

void DelayPingPong_c::cachePara(CacheReason_t reason, int, int) {
    if (!ready.load() || renderRow == nullptr)
        return;
    // The limits are worked out for every cache reason, including a tempo change, because synced
    // times move with the tempo. The pans and gains below do not, so a tempo change returns early.
    for (int line = 0; line < LineCount; ++line) {
        const double t = lineSeconds(static_cast<Line>(line));
        // A line of limit L loops over L + 1 places, so it delays by L + 1 frames. For example,
        // 125 ms at 44100 Hz rounds to 5513. The clamp keeps at least a two-place loop inside the
        // memory.
        const int limit = static_cast<int>(t * sampleRate + 0.5);
        limits[line] = std::clamp(limit, 1, memory.length() - 1);
    }
    if (reason == CacheTempo)
        return;
    Parameter_c* p = renderRow;
    if (linkedPans)
        p[ParaPanLeft].setVal(-p[ParaPanRight].getVal());
    // Pans of -1..1 become the share sent right (0..1). With balance 0.5 and Pan Left -1, the
    // centre gain is 0.5, leftToL is 0.5 and leftToR is 0.
    const double pl = (p[ParaPanLeft].getReal() + 1.0) * 0.5;
    const double pr = (p[ParaPanRight].getReal() + 1.0) * 0.5;
    const double balance = p[ParaBalance].getReal();
    gains.center = static_cast<float>(1.0 - balance);
    gains.leftToL = static_cast<float>(balance * (1.0 - pl));
    gains.leftToR = static_cast<float>(balance * pl);
    gains.rightToR = static_cast<float>(balance * pr);
    gains.rightToL = static_cast<float>(balance * (1.0 - pr));
    feedGain = p[ParaFeedback].getReal();
    wetGain = p[ParaWet].getReal();
}

namespace {
// Calls f(first, place, run) for the runs of n frames through a line of
// limit + 1 places from position p: `first` is the run's first frame of the
// chunk, `place` its first memory place. A position past the limit (a line
// shortened meanwhile) is used once and then wraps, as frame by frame.
template <class F>
void eachRun(int& p, int limit, int n, F f) {
    for (int i = 0; i < n;) {
        // A position already past the limit gives a non-positive span, so the max of 1 still moves
        // one frame before the wrap. With limit 9, p 7 and n 5, the runs are places 7..9 and then
        // 0..1, which leaves p at 2.
        const int run = std::max(1, std::min(n - i, limit + 1 - p));
        f(i, p, run);
        i += run;
        p += run;
        if (p > limit)
            p = 0;
    }
}
} // namespace

// Each line is read one loop length behind its write, so over a chunk no
// longer than the shortest line every read sees what was written before the
// chunk, and each memory place is visited once. The kernel therefore runs
// each step over the whole chunk in element-wise loops (reads, the feedback
// sums, writes, outputs), each value made by the same operations as frame by
// frame.
template <class W>
void DelayPingPong_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    float* centreL = memory[0];
    float* centreR = memory[1];
    float* lineL = memory[2];
    float* lineR = memory[3];
    int a = positions[Center], b = positions[Left], c = positions[Right];
    const int limitA = limits[Center], limitB = limits[Left], limitC = limits[Right];
    const Gains g = gains;
    const float feed = feedGain;
    const float wet = wetGain;
    // A piece is capped at the shortest loop as well as at Chunk. With limits 5513, 3000 and 40,
    // pieces are 41 frames, so no read within a piece sees a write from that piece.
    const int most = std::max(1, std::min({Chunk, limitA + 1, limitB + 1, limitC + 1}));
    float dryL[Chunk], dryR[Chunk], aL[Chunk], aR[Chunk], bv[Chunk], cv[Chunk], x[Chunk];
    for (int at = 0; at < frames;) {
        const int n = std::min(frames - at, most);
        for (int i = 0; i < n; ++i) {
            dryL[i] = inL[at + i];
            dryR[i] = inR[at + i];
        }
        // The centre line is read in stereo before the dry input overwrites the same place.
        eachRun(a, limitA, n, [&](int i, int p, int run) {
            for (int j = 0; j < run; ++j) {
                aR[i + j] = centreR[p + j];
                aL[i + j] = centreL[p + j];
                centreL[p + j] = dryL[i + j];
                centreR[p + j] = dryR[i + j];
            }
        });
        // The right line is read from a copy of its position, because its write must wait for the
        // left line's output. Its old output is the echo fed back.
        int cRead = c;
        eachRun(cRead, limitC, n, [&](int i, int p, int run) { std::copy(lineR + p, lineR + p + run, cv + i); });
        // The echoes circulating in silence are held at 0 before they turn
        // subnormal.
        for (int i = 0; i < n; ++i)
            x[i] = tinyToZero(static_cast<float>(feed * cv[i] + (static_cast<double>(aR[i]) + aL[i]) * 0.5));
        // The left line gives up its old value and takes the feedback sum in the same place.
        eachRun(b, limitB, n, [&](int i, int p, int run) {
            for (int j = 0; j < run; ++j) {
                bv[i + j] = lineL[p + j];
                lineL[p + j] = x[i + j];
            }
        });
        // The right line is written at the places read before, with what the left line gave up,
        // and its position advances here.
        eachRun(c, limitC, n, [&](int i, int p, int run) { std::copy(bv + i, bv + i + run, lineR + p); });
        for (int i = 0; i < n; ++i) {
            // The centre's sides go straight out; each side line is split by its pan gains. The
            // whole is scaled by the wet gain.
            writer.putDW(outL, dryL[i], wet * (g.center * aL[i] + g.leftToL * bv[i] + g.rightToL * cv[i]));
            writer.putDW(outR, dryR[i], wet * (g.center * aR[i] + g.leftToR * bv[i] + g.rightToR * cv[i]));
        }
        at += n;
    }
    // The positions carry over to the next block, and the limits are only read here.
    positions[Center] = a;
    positions[Left] = b;
    positions[Right] = c;
}

void DelayPingPong_c::render(int frames) {
    if (!enterRender())
        return;
    // The lambda forwards whatever input and output pointers and writer renderStereo passes, so
    // the kernel is built for each writer type.
    renderStereo(frames, [&](auto... buffers) { kernel(frames, buffers...); });
    leaveRender();
}

bool DelayPingPong_c::holdsSubnormal() const { return memory.holdsSubnormal(); }
