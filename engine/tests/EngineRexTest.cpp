// The engine's hold on the REX library: instances share one load, the last
// one unloads it, and an engine without the library starts as usual after
// the load error has been reported.

#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/rex/RexTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace enginetest;

namespace {

// The path is fixed at build time by QDV_TEST_REX_LIBRARY; only the first test loads it, and it
// checks through testrex::isMapped whether the file is still mapped.
const std::string TestLibrary = QDV_TEST_REX_LIBRARY;

TEST(EngineRex, InstancesShareOneLoadAndTheLastUnloads) {
    testrex::ScopedRexLibrary use(TestLibrary);
    // The count must start at zero, so an earlier test that left an engine alive would fail here
    // before anything is checked.
    ASSERT_EQ(VandrelRex_c::instanceCount(), 0);
    // With opened false the rig only constructs the engine, so the REX hold and the sample
    // memory's flag are already in place before open is ever called.
    auto first = std::make_unique<EngineRig>(VandrelLayoutVST, nullptr, false);
    EXPECT_TRUE(first->engine->holdsRex());
    EXPECT_TRUE(first->engine->getSampleMemory().getFlagRexAvailable());
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);
    // A second engine with a different layout takes no new load: it only raises the shared count
    // to two.
    auto second = std::make_unique<EngineRig>(VandrelLayoutAU, nullptr, false);
    EXPECT_EQ(VandrelRex_c::instanceCount(), 2);
    EXPECT_TRUE(second->engine->getSampleMemory().getFlagRexAvailable());
    // Dropping the first engine lowers the count, but the library stays mapped because the second
    // still holds it.
    first.reset();
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);
    EXPECT_TRUE(testrex::isMapped(TestLibrary));
    // The last holder going away both brings the count to zero and unmaps the file.
    second.reset();
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);
    EXPECT_FALSE(testrex::isMapped(TestLibrary));
}

TEST(EngineRex, WithoutTheLibraryTheErrorIsReportedAndTheEngineStarts) {
    // A path that cannot exist makes the load fail at construction.
    testrex::ScopedRexLibrary use(std::string("/nonexistent/libREXSharedLibrary.so"));
    // With no suppress count stored, the failure is reported at once; the next test covers what a
    // stored count does.
    Preferences_c::shared().remove("QDV REX Error Suppress");
    EngineRig rig;
    EXPECT_FALSE(rig.engine->holdsRex());
    EXPECT_FALSE(rig.engine->getSampleMemory().getFlagRexAvailable());
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);
    // The scripted responder records every message box in order: first the error, then the
    // question whether to suppress later ones.
    const auto shown = rig.responder.messages();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Can't find REX shared library file! REX support will be disabled!");
    EXPECT_EQ(shown[1].heading, "REX Load Error");
    EXPECT_EQ(shown[1].text, "Shall QDV suppress further REX load Errors ?");
    // The engine plays as usual.
    EXPECT_TRUE(rig.engine->isOpen());
    // Rendering a block on the opened engine shows that the failed load leaves the audio path
    // working.
    rig.render();
    EXPECT_TRUE(rig.engine->isReady());
    // Removing the key again keeps this test's answer from reaching later tests.
    Preferences_c::shared().remove("QDV REX Error Suppress");
}

TEST(EngineRex, SuppressedReportsCountDownOverStarts) {
    testrex::ScopedRexLibrary use(std::string("/nonexistent/libREXSharedLibrary.so"));
    // A stored count of 2 silences the next starts and is lowered by one each time: 2 becomes 1 at
    // the first start and 0 at the second. With 0 stored, the report comes back.
    Preferences_c::shared().setInteger("QDV REX Error Suppress", 2);
    for (int left : {1, 0}) {
        EngineRig rig(VandrelLayoutVST, nullptr, false);
        EXPECT_TRUE(rig.responder.messages().empty());
        int stored = -1;
        // OsLib_c::recallLong reads the same key that Preferences_c wrote, so this shows the
        // counted-down value where a later start will find it.
        EXPECT_TRUE(OsLib_c::recallLong("QDV REX Error Suppress", &stored));
        EXPECT_EQ(stored, left);
    }
    // The third start finds 0 stored and reports again.
    EngineRig rig(VandrelLayoutVST, nullptr, false);
    EXPECT_FALSE(rig.responder.messages().empty());
    Preferences_c::shared().remove("QDV REX Error Suppress");
}

} // namespace
