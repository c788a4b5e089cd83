#pragma once
// A channel effect on test buffers: its parameter set serving set 0, a
// stereo or mono input and an output that is either the input itself (in
// place, as an insert slot uses it) or a buffer of its own, and block-wise
// rendering of whole signals; a rig whose effect is switched into a slot,
// and a host tempo for one test.

#include "Source/Synth/Synth.h"
#include "dsp/tests/StageTestSupport.h"

#include <algorithm>
#include <vector>

namespace dsptest {

template <class Fx>
struct EffectRig {
    static constexpr int Block = 256;
    Fx fx;
    ParaSet_c* shared = nullptr;
    Buffer in;
    Buffer out;
    bool inPlace;

    explicit EffectRig(float rate = 44100.0f, int channels = 2, bool place = false)
        : in(channels, Block), out(2, Block), inPlace(place) {
        fx.getParaSetPtr(&shared, 2);
        fx.setSampleRate(rate);
        fx.prepProc(0, Note_c(60, 100), false);
        fx.resume();
        fx.setInBuf(&in);
        fx.setOutBufFixed(inPlace ? &in : &out, nullptr);
        refresh();
    }
    // Sets a stored value and recomputes the coefficients, as the engine
    // does after a parameter change.
    void set(int parameter, int value) {
        fx.setParaVal(0, parameter, value);
        refresh();
    }
    void setText(int parameter, const char* text) {
        fx.setParaCharPtr(0, parameter, text);
        refresh();
    }
    void refresh() { fx.cachePara(CacheParameter, 0, -1); }

    // Renders left/right (right empty: a mono input) block by block; `prior`
    // is written into a separate output before each block. Returns both
    // output channels.
    std::vector<std::vector<float>> run(const std::vector<float>& left, const std::vector<float>& right = {},
                                        float prior = 0.0f) {
        std::vector<std::vector<float>> y(2);
        const std::vector<float> priorBlock(Block, prior);
        for (size_t at = 0; at < left.size(); at += Block) {
            const int n = static_cast<int>(std::min<size_t>(Block, left.size() - at));
            in.prepCycle(n);
            out.prepCycle(n);
            if (right.empty())
                in.writeMono(left.data() + at, n);
            else
                in.writeStereo(left.data() + at, right.data() + at, n);
            if (!inPlace && prior != 0.0f)
                out.writeStereo(priorBlock.data(), priorBlock.data(), n);
            fx.render(n);
            const Buffer& result = inPlace ? in : out;
            for (int c = 0; c < 2; ++c) {
                const auto block = result.channel(result.hasStereo() ? c : 0, n);
                y[c].insert(y[c].end(), block.begin(), block.end());
            }
        }
        return y;
    }
};

// A rig whose effect has been switched into a slot (memory made).
template <class Fx>
struct ActiveRig : EffectRig<Fx> {
    explicit ActiveRig(float rate = 44100.0f, int channels = 2, bool place = false)
        : EffectRig<Fx>(rate, channels, place) {
        // As after loading: stored switches take their effect.
        this->fx.postprocessParaChange(0, -1);
        this->fx.setActive();
        this->refresh();
    }
};

// Host tempo for a test; restored afterwards.
struct Tempo {
    explicit Tempo(double bpm) {
        Synth::Bpm = bpm;
        Synth::RecBpm = 1.0 / bpm;
    }
    ~Tempo() {
        Synth::Bpm = 120.0;
        Synth::RecBpm = 1.0 / 120.0;
    }
    Tempo(const Tempo&) = delete;
    Tempo& operator=(const Tempo&) = delete;
};

} // namespace dsptest
