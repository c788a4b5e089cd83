// The tempo-synced step gate.

#include "dsp/Gator_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "base/Utilities.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Bounds and default index of the "Frequency" enumeration, whose value names come from
// TempoSync::NamesGate.
constexpr int DivisionLow = 1;
constexpr int DivisionHigh = 17;
constexpr int DivisionDefault = 13;  // 1/16
// Frames from a step boundary within which the host position is too close
// to call.
constexpr int BoundaryFrames = 4;
// Added to the closed gain in kernel, so a closed step at full wet still aims at a small positive
// gain rather than exactly zero.
constexpr float ClosedFloor = 0.0000001f;
// A glide this close to its target has arrived.
constexpr float Arrived = 1e-9f;
} // namespace

bool Gator_c::create(Instrument_c* owner, float*) {
    if (owner == nullptr)
        return false;
    instrument = owner;
    return true;
}

int Gator_c::getChunkId() { return chunkFourCC('V', 'G', 'T', '1'); }

void Gator_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // Parameters are defined once per shared set: a missing, invalid or already defined set is
    // left as it is.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaPatternLeft].createCharPtr("Step On/Off", false, false, DefaultPattern);
    p[ParaPatternRight].createCharPtr("Step On/Off", false, false, DefaultPattern);
    p[ParaDivision].createEnu("Frequency", "Notes", DivisionLow, DivisionHigh, TempoSync::NameWidth,
                              DivisionDefault, TempoSync::NamesGate);
    p[ParaSmooth].createNum("Smooth", "%", 0.0f, 0, 100, 2, 5);
    p[ParaLink].createEnu("Link", "Mode", 0, 2, 5, LinkCopy, " off link xlink");
    p[ParaWet].createNum("Wet", "%", 0.0f, 0, 100, 2, 100);
    paraSet->spreadPara();
}

void Gator_c::resume() {
    EffectBase_c::resume();
    // Restarts at step 0 with both gains and slopes at zero, so output begins silent and glides
    // toward the gain targets already held.
    step = 0;
    position = 0.0f;
    gain[0] = gain[1] = 0.0f;
    slope[0] = slope[1] = 0.0;
}

float Gator_c::getModSampleDefault(int slot) {
    return slot == 0 && renderRow != nullptr ? renderRow[ParaWet].getNormalised() : 0.0f;
}

void Gator_c::invert(char* text) {
    for (; text != nullptr && *text != '\0'; ++text)
        *text = *text == '1' ? '0' : '1';
}

void Gator_c::takePattern(char* field, const char* text) {
    // Example: "101" is copied and 13 '0's follow, giving "1010000000000000"; a null text gives 16
    // '0's. The field must hold Steps + 1 chars for the terminator.
    const size_t n = text != nullptr ? std::min<size_t>(std::strlen(text), Steps) : 0;
    std::memcpy(field, text, n);
    std::fill(field + n, field + Steps, '0');
    field[Steps] = '\0';
}

void Gator_c::postprocessParaChange(int set, int parameter) {
    EffectBase_c::postprocessParaChange(set, parameter);
    // The row's own link mode (what a render has cached belongs to the
    // thread that renders it, and to whichever row it serves).
    const int link = getParaVal(set, ParaLink);
    if (link == LinkOff)
        return;
    Parameter_c* left = getParaPtr(set, ParaPatternLeft);
    Parameter_c* right = getParaPtr(set, ParaPatternRight);
    if (left == nullptr || right == nullptr)
        return;
    auto copy = [&](const Parameter_c* from, Parameter_c* to) {
        char text[Steps + 1];
        takePattern(text, from->getCharPtr());
        if (link == LinkInverted)
            invert(text);
        to->setCharPtr(text);
    };
    // A parameter of -1 runs both copies, left to right and then right back to left: with
    // LinkInverted, left "1100..." gives right "0011...", whose inversion puts "1100..." back into
    // left, cut to 16 steps.
    if (parameter == ParaPatternLeft || parameter == -1)
        copy(left, right);
    if (parameter == ParaPatternRight || parameter == -1)
        copy(right, left);
}

void Gator_c::cachePara(CacheReason_t reason, int, int) {
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    // A tempo change only moves the step grid; wet, patterns and smoothing are reread for every
    // other reason.
    if (reason != CacheTempo) {
        wet = p[ParaWet].getReal();
        takePattern(patterns[0], p[ParaPatternLeft].getCharPtr());
        takePattern(patterns[1], p[ParaPatternRight].getCharPtr());
        // The cube of shape sets the glide rate: a Smooth of 0 gives shape 1 and, at 48000 Hz,
        // smoothing of about 0.0208; a Smooth whose getReal is 1 gives shape 0.2, cube 0.008, a
        // rate 125 times slower.
        const float shape = 1.0f - 0.8f * p[ParaSmooth].getReal();
        smoothing = shape * shape * shape * so_fdiv(1.0f, sampleRate) * 1000.0f;
    }
    quarters = FractToQuarterMultiple(p[ParaDivision].getVal());
    stepLength = static_cast<float>(quarters * 60.0 * Synth::RecBpm) * sampleRate;
    // NaN or a non-positive length becomes 0, which stops step changes in kernel and makes
    // tryToSync and wrapPosition do nothing.
    if (!(stepLength > 0.0f))
        stepLength = 0.0f;
    wrapPosition();
}

// The position stays within one pattern length, so that it keeps its
// precision however long the gate runs.
void Gator_c::wrapPosition() {
    const float pattern = stepLength * Steps;
    if (!(pattern > 0.0f))
        return;
    // std::fmod keeps the sign of the position: with a pattern of 96000 frames, -100 stays -100
    // and then becomes 95900.
    position = std::fmod(position, pattern);
    if (position < 0.0f)
        position += pattern;
}

void Gator_c::tryToSync() {
    if (instrument == nullptr || !(stepLength > 0.0f))
        return;
    int barLength = 0;
    int host = 0;
    int numerator = 4;
    int denominator = 4;
    if (!instrument->getPosInBar(&barLength, &host, &numerator, &denominator) || barLength <= 0)
        return;
    // Steps per bar, rounded down after adding 0.1 against float error: 4/4 with quarters 0.25
    // gives 16 / 1 = 16 steps.
    const int n = static_cast<int>(so_fdiv(numerator * 4.0f, static_cast<float>(denominator) * quarters) + 0.1f);
    // Not one step fits into the bar: no grid to lock to in this block.
    if (n <= 0)
        return;
    // c and f are the gate's current step and its frames into it; h and fh below are the step the
    // host's bar position falls on and the host's frames into its step.
    const int c = static_cast<int>(so_fdiv(position, stepLength));
    const int f = static_cast<int>(std::fmod(position, stepLength));
    int h = static_cast<int>(n * (static_cast<double>(host) / barLength)) % Steps;
    const int fh = static_cast<int>(std::fmod(static_cast<float>(host), stepLength));
    // Example: 4/4 with quarters 0.5 gives n = 8, so the 16-step pattern spans two bars and the
    // host's bar position alone cannot tell which half the gate is in.
    if (Steps / n >= 2) {
        // The pattern spans several bars: keep the gate's place in it.
        if (h > 0) {
            while (h < c)
                h += n;
        } else {
            // At a bar start h becomes the last bar start at or before c; a gate between bar
            // starts jumps to the pattern start, unless the host sits within BoundaryFrames of a
            // step edge.
            while (h + n <= c)
                h += n;
            if (h != c) {
                if (fh < BoundaryFrames || stepLength - static_cast<float>(fh) < BoundaryFrames)
                    return;
                h = 0;
            }
        }
    }
    if (h != c) {
        position += static_cast<float>(h - c) * stepLength;
        if (position < 0.0f)
            position += Steps * stepLength;
    }
    if (fh != f)
        position += static_cast<float>(fh - f);
    wrapPosition();
}

template <class W>
void Gator_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    // Example: wet 1 gives a closed gain of 0.0000001, wet 0.5 about 0.25.
    const float closed = (1.0f - wet) * (1.0f - wet) + ClosedFloor;
    for (int i = 0; i < frames; ++i) {
        if (i % ControlFrames == 0) {
            if (stepLength > 0.0f) {
                // The step is read every 8 frames from the block's start position plus the frame;
                // the 0.1 switches each step a tenth early: with stepLength 6000 and position 0, s
                // becomes 1 at i = 5400.
                const int s = static_cast<int>((static_cast<float>(i + 1) + position) / stepLength + 0.1f) % Steps;
                if (s != step) {
                    step = s;
                    for (int c = 0; c < 2; ++c)
                        gainTarget[c] = patterns[c][s] == '1' ? 1.0f : closed;
                }
            }
            for (int c = 0; c < 2; ++c) {
                const float distance = gainTarget[c] - gain[c];
                if (std::fabs(distance) < Arrived && std::fabs(slope[c]) < Arrived) {
                    gain[c] = gainTarget[c];
                    slope[c] = 0.0;
                }
                slopeTarget[c] = (gainTarget[c] - gain[c]) * smoothing;
            }
        }
        writer.put(outL, inL[i] * gain[0]);
        writer.put(outR, inR[i] * gain[1]);
        for (int c = 0; c < 2; ++c) {
            gain[c] = static_cast<float>(gain[c] + slope[c]);
            // The slope moves a fifth of the way to slopeTarget each frame, so the gain's speed
            // changes gradually too.
            slope[c] = 0.8 * slope[c] + 0.2 * slopeTarget[c];
        }
    }
}

void Gator_c::render(int frames) {
    if (!enterRender())
        return;
    if (inBuf != nullptr && outBuf1 != nullptr && frames > 0) {
        tryToSync();
        float* outL = nullptr;
        float* outR = nullptr;
        float* inL = nullptr;
        float* inR = nullptr;
        bool haveInput = false;
        if (inBuf->hasMono()) {
            haveInput = inBuf->wantReadMono(&inL, false) != 0;
            inR = inL;
        } else {
            haveInput = inBuf->wantReadStereo(&inL, &inR) != 0;
        }
        if (haveInput && outBuf1->wantWriteStereo(&outL, &outR, true)) {
            withWriter([&](auto w) { kernel(frames, inL, inR, outL, outR, w); });
            outBuf1->doneWriteStereo(true);
        }
        // The position advances even when no input or output could be had, so the gate keeps time
        // with the host.
        position += static_cast<float>(frames);
        wrapPosition();
    }
    leaveRender();
}

bool Gator_c::holdsSubnormal() const {
    return anySubnormal(gain[0], gain[1], gainTarget[0], gainTarget[1]) || anySubnormal(slope[0], slope[1]);
}
