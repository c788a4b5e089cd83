// Work on the modules' running instances asked for on another thread than
// the audio thread (a re-cache, a re-routing) reaches the instances serving
// the row at the audio thread's next block, on that thread, once; two
// parameters asked for between two blocks are one re-cache of all. A row
// whose instrument another thread holds waits for the block after it is let
// go. With no audio thread yet, and on the audio thread itself, the work is
// done at once.
#include "Source/Synth/AudioPatchBay_c.h"
#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/tests/ModuleTestSupport.h"
#include "base/OsLib_c.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using modtest::ModEngine;

namespace {

constexpr int Frames = 64;

// A module that records on which thread each cachePara ran.
class ThreadModule : public modtest::NumberModule {
public:
    void cachePara(CacheReason_t reason, int set, int parameter) override {
        NumberModule::cachePara(reason, set, parameter);
        threads.push_back(OsLib_c::getCurrentThreadID());
    }
    void clear() {
        caches.clear();
        threads.clear();
    }
    std::vector<int64_t> threads;
};

// An engine ready to render, with a module of six instances: instances 0,
// 2 and 4 serve instrument 1, the others instrument 3.
struct Rig {
    synthtest::FakeHost host;
    ModEngine engine;
    std::vector<ThreadModule> parts{6};
    synthtest::Block block{24, Frames};
    int record = -1;

    Rig() {
        engine.open();
        engine.setSampleRate(44100.0f);
        engine.setBlockSize(Frames);
        engine.resume();
        record = engine.registerModule(parts, 2);
        for (int k = 0; k < 6; ++k)
            parts[static_cast<size_t>(k)].serve(k % 2 == 0 ? 1 : 3);
        clear();
    }
    void clear() {
        for (ThreadModule& p : parts)
            p.clear();
    }
    // One block on a thread of its own; that thread's id.
    int64_t renderElsewhere() {
        int64_t id = 0;
        std::thread([&] {
            id = OsLib_c::getCurrentThreadID();
            engine.processReplacing(nullptr, block.outs(), Frames);
        }).join();
        return id;
    }
    // The (set, parameter) each instance re-cached with, and whether all
    // ran on `thread`.
    std::vector<std::vector<int>> cachesOf(int k) const {
        std::vector<std::vector<int>> out;
        for (const auto& c : parts[static_cast<size_t>(k)].caches)
            out.push_back({c.set, c.parameter});
        return out;
    }
    bool allOn(int64_t thread) const {
        for (const ThreadModule& p : parts)
            for (int64_t t : p.threads)
                if (t != thread)
                    return false;
        return true;
    }
};

using Caches = std::vector<std::vector<int>>;

TEST(InstanceWorkThread, AReCacheAskedElsewhereReachesTheServingInstancesAtTheNextBlock) {
    Rig rig;
    rig.renderElsewhere();
    rig.engine.cachePara(CacheParameter, 1, &rig.parts[0], 2);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(rig.cachesOf(k).empty()) << "instance " << k << " before the block";

    const int64_t audio = rig.renderElsewhere();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rig.cachesOf(k), (k % 2 == 0 ? Caches{{1, 2}} : Caches{})) << k;
    EXPECT_TRUE(rig.allOn(audio));

    // Taken once: the next block has nothing to do.
    rig.clear();
    rig.renderElsewhere();
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(rig.cachesOf(k).empty()) << k;
}

TEST(InstanceWorkThread, ReCachesOfARowBetweenTwoBlocksMerge) {
    struct Case {
        const char* name;
        std::vector<int> parameters;
        int taken;
    };
    for (const Case& c : {Case{"the same parameter twice", {2, 2}, 2}, Case{"two parameters", {1, 2}, -1},
                          Case{"one parameter and all", {3, -1}, -1}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.renderElsewhere();
        for (int p : c.parameters)
            rig.engine.cachePara(CacheParameter, 3, &rig.parts[0], p);
        rig.engine.cachePara(CacheParameter, 1, &rig.parts[0], 3);
        rig.renderElsewhere();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(rig.cachesOf(k), (k % 2 == 0 ? Caches{{1, 3}} : Caches{{3, c.taken}})) << k;
    }
}

TEST(InstanceWorkThread, ARowWhoseInstrumentIsHeldWaitsForTheBlockAfter) {
    for (Lock_c& (Instrument_c::*lock)() : {&Instrument_c::getRenderLock, &Instrument_c::getParaLock}) {
        Rig rig;
        rig.renderElsewhere();
        rig.engine.cachePara(CacheParameter, 1, &rig.parts[0], 2);
        rig.engine.cachePara(CacheParameter, 3, &rig.parts[0], 2);
        Lock_c& held = (rig.engine.getInstPtr(1)->*lock)();
        held.getWritePermission();
        rig.renderElsewhere();
        held.releaseWritePermission();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(rig.cachesOf(k), (k % 2 == 0 ? Caches{} : Caches{{3, 2}})) << "while held, " << k;
        rig.clear();
        rig.renderElsewhere();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(rig.cachesOf(k), (k % 2 == 0 ? Caches{{1, 2}} : Caches{})) << "after, " << k;
    }
}

TEST(InstanceWorkThread, WithoutAnotherAudioThreadTheWorkIsDoneAtOnce) {
    Rig rig;
    rig.engine.cachePara(CacheParameter, 1, &rig.parts[0], 2);
    EXPECT_EQ(rig.cachesOf(0), (Caches{{1, 2}})) << "before any block";
    rig.clear();
    // The thread that renders asks on its own.
    std::thread([&] {
        rig.engine.processReplacing(nullptr, rig.block.outs(), Frames);
        rig.engine.cachePara(CacheParameter, 3, &rig.parts[0], 1);
        EXPECT_EQ(rig.cachesOf(1), (Caches{{3, 1}})) << "on the audio thread";
    }).join();
}

TEST(InstanceWorkThread, ARoutingAskedElsewhereIsTakenAtTheNextBlock) {
    Rig rig;
    InBuffer2_c a, b;
    ASSERT_GE(rig.engine.getRegistry().registerRouteInd("row", rig.record, 0, 3, &a, &b, nullptr, -1, -1), 0);
    rig.renderElsewhere();
    rig.engine.getRegistry().doRoute(1);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rig.parts[static_cast<size_t>(k)].getOutBuf(true), nullptr) << "before the block, " << k;
    rig.renderElsewhere();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rig.parts[static_cast<size_t>(k)].getOutBuf(true), k % 2 == 0 ? &a : nullptr) << k;
}

} // namespace
