// Two engines on two threads share the process-wide copy buffers: a paste
// never sees a block that another engine is copying halfway.

#include "Source/Synth/tests/ModuleTestSupport.h"
#include "tests/support/ThreadWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using modtest::ModEngine;
using modtest::NumberModule;

namespace {

TEST(ModuleCopyThreadTest, PasteSeesWholeBlocksWhileAnotherEngineCopies) {
    synthtest::FakeHost host;
    ModEngine a, b;
    std::vector<NumberModule> fromA(4), intoB(4);
    for (ModEngine* e : {&a, &b})
        e->open();
    a.registerModule(fromA, 2);
    b.registerModule(intoB, 2);
    // Each set of a holds a block of equal values; b pastes whatever is there.
    for (int s = 0; s < 4; ++s)
        modtest::setValues(fromA[0], s, {s * 100 + 1, s * 100 + 1, s * 100 + 1});
    a.manager.handlePartFileIO(&fromA[0], 0, ModuleManager_c::ModeCopyFirst, "Filter");

    std::atomic<bool> done{false};
    std::thread copier([&] {
        for (int i = 0; i < 2000; ++i)
            a.manager.handlePartFileIO(&fromA[0], i % 4, ModuleManager_c::ModeCopyFirst, "Filter");
        done.store(true);
    });
    int torn = 0;
    int pastes = 0;
    while (!done.load() || pastes < 10) {
        b.manager.handlePartFileIO(&intoB[0], 1, ModuleManager_c::ModePasteFirst, "Filter");
        const std::vector<int> v = modtest::valuesOf(intoB[0], 1);
        if (v[0] != v[1] || v[1] != v[2] || v[0] % 100 != 1)
            ++torn;
        ++pastes;
    }
    copier.join();
    EXPECT_EQ(torn, 0);
}

TEST(ModuleCopyThreadTest, PasteWaitsWhileTheInstrumentRenders) {
    synthtest::FakeHost host;
    ModEngine engine;
    engine.open();
    std::vector<NumberModule> parts(4);
    engine.registerModule(parts, 2);
    modtest::setValues(parts[0], 0, {7, 8, 9});
    engine.manager.handlePartFileIO(&parts[0], 0, ModuleManager_c::ModeCopyFirst, "Filter");
    modtest::setValues(parts[0], 2, {1, 1, 1});

    // The audio thread holds instrument 2 for its render.
    Lock_c& render = engine.getInstPtr(2)->getRenderLock();
    render.getWritePermission();
    std::atomic<bool> pasted{false};
    qdvtest::WatchedThread editor([&] {
        engine.manager.handlePartFileIO(&parts[0], 2, ModuleManager_c::ModePasteFirst, "Filter");
        pasted.store(true);
    });
    // Looked at once the paste waits.
    EXPECT_TRUE(editor.waitsOrEnds()) << "the paste did not wait for the render";
    EXPECT_FALSE(pasted.load()) << "the row changed under a render";
    EXPECT_EQ(modtest::valuesOf(parts[0], 2), (std::vector<int>{1, 1, 1}));
    render.releaseWritePermission();
    editor.join();
    EXPECT_EQ(modtest::valuesOf(parts[0], 2), (std::vector<int>{7, 8, 9}));
}

} // namespace
