// Plug-in instances made, opened and played on four threads at once, as a
// host that builds its tracks in parallel makes them: what the instances
// share in the process (the wave tables, the gain tables, the block pool of
// their parameter grids) serves each exactly as it serves an instance
// alone, and instances closing meanwhile leave the others' sound intact.
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace enginetest;

namespace {

constexpr int Block = EngineRig::Block;
constexpr int PhraseBlocks = 24;
// Pad 0 plays the first kick model, pad 1 the wave-table drum synthesiser.
constexpr int KickPad = 0, SynthPad = 1;

// One instance as a host drives it, made and used on one thread. The
// process's responder is installed once by the test, not per instance.
struct Instance {
    std::unique_ptr<Vandrel_c> engine;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    Instance() {
        engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        engine->open();
        engine->setSampleRate(EngineRig::Rate);
        engine->setBlockSize(Block);
        engine->resume();
        channels.assign(2 * VandrelLayoutVST.stereo + VandrelLayoutVST.mono, std::vector<float>(Block));
        for (auto& c : channels)
            pointers.push_back(c.data());
        engine->getInsSet().setParaVal(KickPad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        engine->getInsSet().setParaVal(SynthPad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenDiroRaver);
        // Each pad hears the MIDI channel of its own number. Humanising is
        // off: its draws come from the process's one random sequence, which
        // instances playing at once take from in turns.
        for (int pad : {KickPad, SynthPad}) {
            engine->getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, pad);
            engine->getInsSet().setParaVal(pad, VandrelGloIns_c::pHumanOnOff, 0);
        }
    }
    ~Instance() {
        if (engine)
            engine->close();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void noteOn(int pad, int velocity) { sendMidi(*engine, 0x90 | pad, 35 + pad, velocity); }

    // Both pads struck, then PhraseBlocks blocks of the first stereo pair.
    std::vector<float> playPhrase(int velocity) {
        noteOn(KickPad, velocity);
        noteOn(SynthPad, velocity);
        std::vector<float> out;
        out.reserve(size_t(2) * PhraseBlocks * Block);
        for (int b = 0; b < PhraseBlocks; ++b) {
            engine->processReplacing(nullptr, pointers.data(), Block);
            out.insert(out.end(), channels[0].begin(), channels[0].end());
            out.insert(out.end(), channels[1].begin(), channels[1].end());
        }
        return out;
    }
};

float peakOf(const std::vector<float>& v) {
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

} // namespace

TEST(InstancesAtOnceThreads, FourMadeAtOncePlayAsOneAloneAndOutliveTheOthersClosing) {
    ScriptedResponder_c responder;  // answers the report of the REX library missing here
    ScopedResponder_c use(responder);

    std::vector<float> first, second;
    {
        Instance alone;
        first = alone.playPhrase(100);
        second = alone.playPhrase(70);
    }
    // Both pads sound: the phrases measure the models, not silence.
    ASSERT_GT(peakOf(first), 0.01f);
    ASSERT_GT(peakOf(second), 0.01f);

    constexpr int Threads = 4;
    std::barrier phraseDone(Threads);
    std::barrier halfClosed(Threads);
    std::vector<std::vector<float>> firsts(Threads), seconds(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            auto instance = std::make_unique<Instance>();
            firsts[size_t(t)] = instance->playPhrase(100);
            phraseDone.arrive_and_wait();
            // Half of them close; the others play on once they have.
            if (t % 2 == 0)
                instance.reset();
            halfClosed.arrive_and_wait();
            if (instance)
                seconds[size_t(t)] = instance->playPhrase(70);
        });
    for (std::thread& t : threads)
        t.join();

    for (int t = 0; t < Threads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(firsts[size_t(t)], first);
        if (t % 2 == 1) {
            EXPECT_EQ(seconds[size_t(t)], second);
        }
    }
}
