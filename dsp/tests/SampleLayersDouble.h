#pragma once
// A stand-in for the sample memory in the sample player's tests: layers of
// our own making, handed out for a note as the memory does it (key and
// velocity zones, at most max layers in order, only layers that hold data,
// the note's delay and gain handed out with each layer, a null entry after
// the last), and a player rendering into a stereo block buffer.

#include "dsp/SamQD_c.h"
#include "dsp/tests/StageTestSupport.h"
#include "samples/SampleLayerSource_i.h"
#include "samples/WaveSample_c.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace dsptest {

class LayerMemory : public SampleLayerSource_i {
public:
    struct Layer {
        std::unique_ptr<WaveSample_c> sample = std::make_unique<WaveSample_c>();
        int delay = 0;      // frames, written into the layer per note
        float gain = 1.0f;  // written into the layer per note
    };

    // A layer of frames frames at a sample rate, filled by fill(channel,
    // frame); one or two channels.
    Layer& add(int frames, int rate, int channels, const std::function<float(int, int)>& fill) {
        layers.emplace_back();
        Layer& l = layers.back();
        float* left = nullptr;
        float* right = nullptr;
        l.sample->getBufferFor(frames, channels, &left, &right);
        for (int i = 0; i < frames; ++i) {
            left[i] = fill(0, i);
            if (right != nullptr)
                right[i] = fill(1, i);
        }
        l.sample->sampleRate = rate;
        return l;
    }
    Layer& constant(int frames, float level, int rate = 44100) {
        return add(frames, rate, 1, [level](int, int) { return level; });
    }

    void prepProcWR(int, const Note_c& note, WaveSample_c** out, LayerNote_c* values, int max) override {
        int count = 0;
        for (Layer& l : layers) {
            WaveSample_c& s = *l.sample;
            if (note.key < s.zoneLo || note.key > s.zoneHi || note.velocity < s.veloLo || note.velocity > s.veloHi ||
                count >= max || s.left == nullptr)
                continue;
            LayerNote_c& v = values[count];
            v.delay = l.delay;
            v.gain = l.gain;
            v.start = s.start;
            v.end = s.end;
            v.sampleRate = s.sampleRate;
            v.channels = s.channels;
            v.rootFreq = s.rootFreq;
            v.rootRecip = s.rootRecip;
            v.ratePerRoot = s.ratePerRoot;
            out[count++] = &s;
        }
        out[count] = nullptr;
        ++notes;
    }

    // A deque: references to layers stay valid as more are added.
    std::deque<Layer> layers;
    int notes = 0;
};

// A sample player bound to a memory and a pitch stream, rendering into a
// stereo buffer.
struct Player {
    static constexpr int Instruments = 60;
    SamQD_c player;
    ParaSet_c* shared = nullptr;
    std::vector<float> pitch = std::vector<float>(64, 0.0f);
    Buffer out{2, 1024};

    explicit Player(SampleLayerSource_i& memory, float rate = 44100.0f) {
        player.getParaSetPtr(&shared, Instruments);
        player.create(&memory, pitch.data());
        player.setSampleRate(rate);
        player.setOutBufFixed(&out, nullptr);
    }
    void start(int instrument = 0, Note_c note = Note_c(60, 100)) { player.prepProc(instrument, note, false); }
    // One block; returns whether the player still plays, and appends the
    // block's channels.
    bool block(int frames, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr) {
        out.prepCycle(frames);
        const bool playing = player.render(false, frames);
        if (left != nullptr) {
            const auto l = out.channel(0, frames);
            left->insert(left->end(), l.begin(), l.end());
        }
        if (right != nullptr) {
            const auto r = out.channel(1, frames);
            right->insert(right->end(), r.begin(), r.end());
        }
        return playing;
    }
    // Blocks until the player ends (or a limit of frames); returns the first
    // channel.
    std::vector<float> untilEnd(int frames, int limit = 1 << 20) {
        std::vector<float> left;
        while (static_cast<int>(left.size()) < limit && block(frames, &left)) {
        }
        return left;
    }
};

} // namespace dsptest
