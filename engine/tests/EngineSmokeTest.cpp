/*
 * Smoke check of the drum engine: times the rig's construction, prints its registry and patch-bay
 * counts and whether it is open and ready, then sets pad 0 to a kick generator, plays note 35 and
 * prints both channels' peaks over ten blocks.
 */
#include "engine/tests/EngineRig.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
using namespace enginetest;
TEST(Smoke, OpensAndRenders) {
    auto t0 = std::chrono::steady_clock::now();
    EngineRig rig;
    auto t1 = std::chrono::steady_clock::now();
    // The shift by 20 prints the engine object's size in whole mebibytes, rounded down; a size
    // under 1 MiB prints 0.
    std::printf("sizeof %zu MB, open %.1f ms\n", sizeof(Vandrel_c) >> 20, std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::printf("records %d, const routes %d, indexed %d, init %d ready %d\n", rig.engine->getRegMod(0) ? rig.engine->getRegModCount() : 0,
        rig.engine->getPatchBay().getConstantCount(), rig.engine->getPatchBay().getIndexedCount(), rig.engine->isOpen(), rig.engine->isReady());
    rig.render();
    std::printf("ready after block %d\n", rig.engine->isReady());
    rig.engine->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    rig.noteOn(0, 35, 100);
    for (int b = 0; b < 10; ++b) { rig.render(); std::printf("%g %g ", rig.peak(0), rig.peak(1)); }
    std::printf("\n"); std::fflush(stdout);
}
