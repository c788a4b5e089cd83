#pragma once
// Building blocks shared by the drum models: the noise generator and its
// decay, the half-wave oscillator with its wave shapes, the shaper, the
// pitch sweep and the swept tone made of them, the attack-decay envelope,
// the resonant noise filter of the snare and the hats, the body delay and a
// lock-free random source for per-note seeds.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace drum {

// A four-character block id, the first character in the most significant
// byte.
constexpr int chunkId(const char (&id)[5]) {
    return static_cast<int>((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                            (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

// Linear congruential noise: x = x * 196314165 + 907633515 (mod 2^32),
// read as x * 2^-31 - 1, a value in [-1, 1].
class Noise_c {
public:
    static constexpr uint32_t Multiplier = 196314165u;
    static constexpr uint32_t Increment = 907633515u;

    void seed(uint32_t s) { x = s; }
    uint32_t state() const { return x; }
    float next() {
        x = x * Multiplier + Increment;
        return static_cast<float>(x) * 0x1p-31f - 1.0f;
    }

private:
    uint32_t x = 0;
};

// The noise of Noise_c drawn on a clock of its own rate, read at another
// rate: each frame moves `step` (clock rate / frame rate) draws on and
// takes the value the draws around its moment give it, through the cubic
// that passes through them with the slopes of their neighbours
// (Catmull-Rom). Read at the clock's own rate (step 1) it gives the draws
// themselves; at another rate, the same noise in time, with the power per
// hertz it has at its clock's rate over most of the band (the cubic loses
// less of the top than a straight line between two draws would).
class ClockedNoise_c {
public:
    void start(uint32_t seed, double frameStep) {
        source.seed(seed);
        step = frameStep;
        position = 0.0;
        // No draw before the first.
        draw[0] = 0.0f;
        for (int k = 1; k < Held; ++k)
            draw[k] = source.next();
    }
    float next() {
        // The cubic between draw[1] and draw[2], at `position` between them.
        const float f = static_cast<float>(position);
        const float a = draw[0], b = draw[1], c = draw[2], e = draw[3];
        const float value =
            b + 0.5f * f * (c - a + f * (2.0f * a - 5.0f * b + 4.0f * c - e + f * (3.0f * (b - c) + e - a)));
        position += step;
        while (position >= 1.0) {
            for (int k = 0; k + 1 < Held; ++k)
                draw[k] = draw[k + 1];
            draw[Held - 1] = source.next();
            position -= 1.0;
        }
        return value;
    }

private:
    static constexpr int Held = 4;
    Noise_c source;
    double step = 1.0;
    double position = 0.0;  // past draw[1], 0..1
    float draw[Held] = {};
};

// Noise under a linear decay: its level falls by `step` a frame, and the
// noise has ended once the level is no longer above 0. The level and its
// step are a model's fade pair.
struct DecayingNoise_c {
    Noise_c source;
    bool on = false;
    float gain = 0.0f;
    float level = 0.0f;
    float step = 0.0f;

    // Starts at level 1 from `seed`, falling by `decayStep` a frame.
    void start(uint32_t seed, float decayStep) {
        source.seed(seed);
        level = 1.0f;
        step = decayStep;
    }
    float next() { return source.next(); }
    // One frame of the decay.
    void decay() {
        level += step;
        on = level > 0.0f;
    }
};

// A phase running from 0 to 1 once per half period with the sign of the
// current half; an increment of 2 f / rate gives frequency f. The sign starts
// at -1. The wrap subtracts 1 once per frame, so every owner keeps the
// increment at or below 1 (limitIncrement), which bounds the phase.
struct HalfWave_c {
    static constexpr float MaxIncrement = 1.0f;

    float phase = 0.0f;
    float increment = 0.0f;
    float sign = -1.0f;

    void start(float startPhase, float inc) {
        phase = startPhase;
        increment = inc;
        sign = -1.0f;
    }
    // Steps the phase; a phase above 1 wraps and flips the sign.
    void step() {
        phase += increment;
        if (phase > 1.0f) {
            phase -= 1.0f;
            sign = -sign;
        }
    }
    // The same, wrapping already when the phase reaches 1.
    void stepAtOne() {
        phase += increment;
        if (phase >= 1.0f) {
            phase -= 1.0f;
            sign = -sign;
        }
    }
};

// Values this small are inaudible; held at 0 they keep exponential
// envelopes and high powers of small levels out of the subnormal range,
// where arithmetic is slow.
constexpr float Negligible = 1e-30f;
inline float flushTiny(float x) { return std::fabs(x) < Negligible ? 0.0f : x; }

inline float limitIncrement(float inc) { return std::min(HalfWave_c::MaxIncrement, inc); }

// 1 - (2p - 1)^2: 0 at the ends of a half period, 1 in the middle.
inline float parabola(float p) {
    const float u = 2.0f * p - 1.0f;
    return 1.0f - u * u;
}

// 2p up to the middle of the half period, then 2 - 2p.
inline float triangle(float p) { return p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p; }

// The gain a "Wave shape" value s (0..999) applies before the wave is
// limited to 1: 1 + 99 (s / 999)^2, so 1 at 0 and 100 at 999.
inline float shaperFactor(float s) {
    const float u = s / 999.0f;
    return 1.0f + 99.0f * u * u;
}

// Highest frequency, as a share of the sample rate, a pitch sweep may start
// from.
constexpr float SweepCeiling = 0.45f;

// A depth factor limited so that baseFrequency * depth stays at or below
// 0.45 times the sample rate.
inline float limitSweepDepth(float depth, float baseFrequency, float sampleRate) {
    if (depth * baseFrequency > SweepCeiling * sampleRate)
        return SweepCeiling * sampleRate / baseFrequency;
    return depth;
}

// A falling pitch: progress q grows from 0 by 1/N per frame for N frames;
// the oscillator increment is base D (1 - q^e) + base q^e, falling from D
// times the base to the base.
struct PitchSweep_c {
    int framesLeft = 0;
    float progress = 0.0f;
    float step = 0.0f;
    float exponent = 1.0f;
    float base = 0.0f;
    float depth = 1.0f;

    void start(float baseIncrement, float depthFactor, int frames, float exp) {
        base = baseIncrement;
        depth = depthFactor;
        exponent = exp;
        framesLeft = std::max(frames, 0);
        step = frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f;
        progress = 0.0f;
    }
    float increment() const {
        const float qe = std::pow(progress, exponent);
        return base * depth * (1.0f - qe) + base * qe;
    }
    void advance() {
        if (framesLeft > 0) {
            --framesLeft;
            progress += step;
        }
    }
};

// A linear amplitude envelope of an attack stage (0 up to 1) and a decay
// stage (down to 0); the models shape its level into their own gain curves.
struct AttackDecay_c {
    enum Stage_t { Attack, Decay, Finished };

    Stage_t stage = Finished;
    float level = 0.0f;
    float attackStep = 0.0f;
    float decayStep = 0.0f;

    // Times in milliseconds; no attack starts in the decay stage at level 1.
    void start(float attackMs, float decayMs, float sampleRate) {
        stage = Attack;
        level = 0.0f;
        if (attackMs > 0.0f)
            attackStep = 1000.0f / (attackMs * sampleRate);
        else {
            level = 1.0f;
            stage = Decay;
        }
        decayStep = -1000.0f / (sampleRate * decayMs);
    }
    bool finished() const { return stage == Finished; }
    // After a quick fade has set the decay step from the level: an attack
    // under way turns back along its own curve at that step (its level then
    // falls to 0, where the attack ends the envelope), and one that has not
    // risen yet ends at once. A decay already falls at that step.
    void followQuickFade() {
        if (stage != Attack)
            return;
        if (level > 0.0f)
            attackStep = decayStep;
        else
            stage = Finished;
    }
    // One frame of the attack: the level moves by the attack step; it turns
    // into the decay at 1 and, falling after a quick fade, ends at 0. The
    // decay starts from 1 itself: the attack's last step passes 1 by as much
    // as a step, depending on where its length falls between two frames (up
    // to 1.1 for 0.3 ms at 32 to 48 kHz), which the whole decay would carry
    // (2.5 dB louder at the rates where it fell just past a frame).
    void stepAttack() {
        level += attackStep;
        if (level >= 1.0f) {
            level = 1.0f;
            stage = Decay;
        } else if (level <= 0.0f) {
            stage = Finished;
        }
    }
    // One frame of an envelope under way and the gain it gives: the attack
    // rises as the level squared, the decay falls as `decayCurve` of the
    // level and ends at 0.
    template <class Curve>
    float stepGain(Curve&& decayCurve) {
        if (stage == Attack) {
            stepAttack();
            return level * level;
        }
        level += decayStep;
        if (level <= 0.0f)
            stage = Finished;
        return decayCurve(level);
    }
};

// Decay curves of a level l: l^3, and 1 - (1 - l)^3, which holds up longer.
inline float cubed(float l) { return l * l * l; }
inline float fallingCube(float l) {
    const float fall = 1.0f - l;
    return 1.0f - fall * fall * fall;
}

// The tone of the swept models: a half-wave oscillator whose pitch a sweep
// lowers from its depth to its base, through the shaper.
struct SweptTone_c {
    // A note's start of the tone (frequency in Hz; the sweep's depth as a
    // factor, limited here against the sample rate).
    struct Start_t {
        float phase;
        float baseFreq;
        float depth;
        int sweepFrames;
        float sweepExponent;
        float waveShape;
    };

    HalfWave_c osc;
    PitchSweep_c sweep;
    float shaper = 1.0f;

    void start(const Start_t& s, float sampleRate) {
        shaper = shaperFactor(s.waveShape);
        const float base = 2.0f * s.baseFreq / sampleRate;
        osc.start(s.phase, limitIncrement(base));
        sweep.start(base, limitSweepDepth(s.depth, s.baseFreq, sampleRate), s.sweepFrames, s.sweepExponent);
    }
    // At a control tick: the increment the sweep has reached.
    void followSweep() { osc.increment = limitIncrement(sweep.increment()); }
    // A wave value of the current phase, shaped and limited to 1, with the
    // sign of the half period.
    float shaped(float w) const { return std::min(1.0f, w * shaper) * osc.sign; }
    // The sweep's and the phase's step at the end of a frame.
    void advance() {
        sweep.advance();
        osc.step();
    }
};

// The noise filter of the snare and the hats: two one-pole lowpasses and a
// resonant stage with one coefficient g = c0 + dc e, which follows a noise
// envelope e (c0 + dc (1 - e) for a negative depth); a lower g raises the
// stage's gain.
struct NoiseFilter_c {
    float resonance = 0.0f;
    float depth = 0.0f;
    bool depthNegative = false;
    float c0 = 0.0f;
    float dc = 0.0f;
    float lp1 = 0.0f;
    float lp2 = 0.0f;
    float feedback = 0.0f;
    float integrator = 0.0f;

    // A "N-Flt.Depth." of -100 to 100 %.
    void setDepth(float percent) {
        depthNegative = percent < 0.0f;
        depth = std::fabs(percent) / 100.0f;
    }
    // The coefficient range from s = sin(pi fc / rate).
    void setRange(float s) {
        c0 = (1.0f - depth) * s;
        dc = depth * s;
    }
    void clear() { lp1 = lp2 = feedback = integrator = 0.0f; }
    float coefficient(float e) const { return c0 + dc * (depthNegative ? 1.0f - e : e); }
    // One sample x through the lowpasses and the resonant stage at g.
    float run(float x, float g) {
        lp1 += (x - lp1) * g;
        lp2 += (lp1 - lp2) * g;
        const float u = (lp2 - integrator) * g + feedback;
        integrator += u;
        feedback = u * resonance;
        const float open = 1.0f - g;
        return integrator * (1.0f + 4.0f * open * open);
    }
};

// The starting phase of a body delay of `ms` milliseconds: the oscillator
// stays silent while the phase, counting up by 1 per frame, is negative.
// Worked out in double precision, so that whole frames stay whole (10 ms at
// 44.1 kHz is 441 frames, not 441.00003).
inline float bodyDelayPhase(float ms, float sampleRate) {
    return static_cast<float>(-(static_cast<double>(ms) * 0.001 * static_cast<double>(sampleRate)));
}

// A random value 0 .. 2^31 - 1 for per-note seeds, safe on the audio thread:
// one atomic step and a bit mix, never a lock.
int noteRandom();
// Restarts the sequence of noteRandom (an engine seeds it with the time).
void seedNoteRandom(uint32_t seed);

} // namespace drum
