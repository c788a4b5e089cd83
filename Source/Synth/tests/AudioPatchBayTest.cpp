// Routes: constant routes bind at once, indexed routes bind for an
// instrument range while a selecting parameter holds a value.

#include "Source/Synth/AudioPatchBay_c.h"
#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Part_c.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A module with 123 parameters over 64 sets; parameter 122 selects a route.
class RoutedPart : public Part_c {
public:
    // Parameter 122 is the highest row, so the selector lies at the far end of each set.
    static constexpr int Parameters = 123;
    int getChunkId() override { return 0x524f5554; }
    // All three parts share one set pointer, so the rows are defined by the first call and skipped
    // by the other two.
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        createParaSet(shared, sets, Parameters);
        if (!paraSet->getParaDefined()) {
            Parameter_c* row = paraSet->getParaPtr(0);
            for (int p = 0; p < Parameters; ++p)
                row[p].createNum("P", "", 0.0f, 0, 10, 0, 0);
            paraSet->spreadPara();
        }
    }
};

class AudioPatchBayTest : public ::testing::Test {
protected:
    // registry is declared before bay, so it is built when the bay receives its data() pointer.
    AudioPatchBayTest() : bay(AudioPatchBay_c::DefaultCapacity, AudioPatchBay_c::DefaultCapacity, registry.data()) {
        for (RoutedPart& p : parts)
            p.getParaSetPtr(&shared, 64);
        // Module 3 has two instances, the third part belongs to no module.
        modulParts = {&parts[0], &parts[1]};
        // Slot 3 lists parts 0 and 1 as the instances of module 3; part 2 is in no slot.
        registry[3].parts = modulParts.data();
        registry[3].count = 2;
    }
    // Starts a note for `set` on a part, so that it serves that instrument.
    void serve(RoutedPart& p, int set) { p.prepProc(set, Note_c(60, 100), false); }

    std::array<RegMod_t, RegModMax> registry{};
    ParaSet_c* shared = nullptr;
    std::array<RoutedPart, 3> parts;
    std::array<Part_c*, 2> modulParts{};
    AudioPatchBay_c bay;
    InBuffer2_c a;
    InBuffer2_c b;
    InBuffer2_c c;
};

TEST_F(AudioPatchBayTest, ConstantRouteBindsEveryInstanceAtOnce) {
    EXPECT_TRUE(bay.isValid());
    // A constant route for module 3 binds both registered instances at once, with no note needed,
    // and leaves part 2 unbound; a second constant route for the same module is refused though its
    // name differs.
    EXPECT_EQ(bay.registerRoute("Main", 3, &a, &b, nullptr, -1, -1), 0);
    EXPECT_EQ(bay.getConstantCount(), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parts[i].getOutBuf(true), &a);
        EXPECT_EQ(parts[i].getOutBuf(false), &b);
        EXPECT_TRUE(parts[i].hasFixedOutputs());
    }
    EXPECT_EQ(parts[2].getOutBuf(true), nullptr);
    EXPECT_EQ(bay.registerRoute("Main again", 3, &a, &c, nullptr, -1, -1), -1) << "duplicate";
}

TEST_F(AudioPatchBayTest, IndexedRouteBindsOnlyWhileItsSelectorMatches) {
    // Instruments 0 to 50 of module 3 get this route while parameter 122 of parts[0] equals 1.
    ASSERT_EQ(bay.registerRouteInd("Out 2", 3, 0, 50, &a, &b, &parts[0], 122, 1), 0);
    EXPECT_EQ(bay.registerRouteInd("Out 2", 3, 0, 50, &a, &b, &parts[0], 122, 1), -1) << "registering again";
    EXPECT_EQ(bay.getIndexedCount(), 1);

    serve(parts[0], 7);
    bay.setRoute(&parts[0], 7);
    // Rows are created with 0 as their value, so the selector does not match yet.
    EXPECT_EQ(parts[0].getOutBuf(true), nullptr) << "parameter 122 of set 7 is 0";

    parts[0].setParaVal(7, 122, 1);
    bay.setRoute(&parts[0], 7);
    EXPECT_EQ(parts[0].getOutBuf(true), &a);

    // Set 60 gets a matching selector, but 60 lies above the route's top instrument of 50, so
    // parts[1] stays unbound.
    parts[0].setParaVal(8, 122, 1);  // another instrument's selector
    serve(parts[1], 60);
    parts[0].setParaVal(60, 122, 1);
    bay.setRoute(&parts[1], 60);
    EXPECT_EQ(parts[1].getOutBuf(true), nullptr) << "instrument 60 is outside 0..50";
}

TEST_F(AudioPatchBayTest, DoRouteReachesOnlyPartsServingTheInstrument) {
    // The range is given as -1, -1, and the test still expects instrument 4 to be routed.
    bay.registerRouteInd("Out 3", 3, -1, -1, &c, nullptr, &parts[0], 122, 2);
    serve(parts[0], 4);
    serve(parts[1], 5);
    parts[0].setParaVal(4, 122, 2);
    // Only parts serving instrument 4 are bound: parts[1] serves 5 and keeps no output.
    bay.doRoute(4);
    EXPECT_EQ(parts[0].getOutBuf(true), &c);
    EXPECT_EQ(parts[1].getOutBuf(true), nullptr);
}

TEST_F(AudioPatchBayTest, SetRouteIgnoresPartsOfOtherModules) {
    bay.registerRouteInd("Out 4", 3, 0, 10, &a, &b, nullptr, -1, -1);
    serve(parts[2], 5);
    // parts[2] belongs to no module, so the route for module 3 never reaches it; a null part must
    // also be passed over without harm.
    bay.setRoute(&parts[2], 5);
    EXPECT_EQ(parts[2].getOutBuf(true), nullptr);
    bay.setRoute(nullptr, 5);
}

TEST_F(AudioPatchBayTest, RefusesWhatTheTablesCannotHold) {
    // Module numbers outside 0 to RegModMax - 1 and an instrument range that reaches 70000 are all
    // refused.
    EXPECT_EQ(bay.registerRoute("No module", RegModMax, &a, &b, nullptr, -1, -1), -1);
    EXPECT_EQ(bay.registerRoute("No module", -1, &a, &b, nullptr, -1, -1), -1);
    EXPECT_EQ(bay.registerRouteInd("Wide", 3, 0, 70000, &a, &b, nullptr, -1, -1), -1);

    // A bay that holds one route of each kind refuses the second indexed one.
    AudioPatchBay_c small(1, 1, registry.data());
    EXPECT_EQ(small.registerRouteInd("First", 3, 0, 1, &a, &b, nullptr, -1, -1), 0);
    EXPECT_EQ(small.registerRouteInd("Second", 3, 2, 3, &a, &b, nullptr, -1, -1), -1) << "full table";

    // Without a registry the bay is invalid: it refuses routes, and doRoute must simply return.
    AudioPatchBay_c noRegistry(4, 4, nullptr);
    EXPECT_FALSE(noRegistry.isValid());
    EXPECT_EQ(noRegistry.registerRoute("X", 3, &a, &b, nullptr, -1, -1), -1);
    noRegistry.doRoute(0);
}

TEST_F(AudioPatchBayTest, SelectorWithoutPartNeverMatches) {
    // Selector parameter 5 names no part, so there is nothing to read it from and the route never
    // binds.
    bay.registerRouteInd("Orphan", 3, -1, -1, &a, &b, nullptr, 5, 0);
    serve(parts[0], 1);
    bay.doRoute(1);
    bay.setRoute(&parts[0], 1);
    EXPECT_EQ(parts[0].getOutBuf(true), nullptr);
}

} // namespace
