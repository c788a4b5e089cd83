// The module registry: records, completion, the instance iterator, buffers
// and routes.

#include "Source/Synth/AudioPatchBay_c.h"
#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/ModuleRegistry_c.h"
#include "Source/Synth/tests/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using modtest::fourCC;
using modtest::NumberModule;

namespace {

// A registry over a record array of its own, bound to an engine of 4
// instruments and 2 send units.
class ModuleRegistryTest : public ::testing::Test {
protected:
    // 4 instruments and 2 send units; these equal the row counts that group 0 and group 1 modules
    // get below.
    ModuleRegistryTest() { registry.setEngine(&engine, 4, 2); }

    synthtest::FakeHost host;
    Synth engine;
    // The registry writes its records into this array and its count through the pointer. Both are
    // declared before registry, so they exist when it is built.
    RegMod_t records[RegModMax];
    int count = 0;
    ModuleRegistry_c registry{records, &count};
};

// With a count of 1, registerFirstModul completes the record at once. Groups 0, 1 and 2 give 4, 2
// and 1 rows.
TEST_F(ModuleRegistryTest, SingleInstanceModuleIsSetUpAtOnceWithRowsOfItsGroup) {
    struct Case {
        int group, rows;
    };
    // Each module sits behind its own pointer, so its address stays fixed while the vector grows.
    // The registry keeps that address in its record.
    std::vector<std::unique_ptr<NumberModule>> kept;
    for (Case c : {Case{0, 4}, Case{1, 2}, Case{2, 1}}) {
        SCOPED_TRACE(c.group);
        kept.push_back(std::make_unique<NumberModule>(fourCC("ENV1") + c.group));
        NumberModule& part = *kept.back();
        int index = -1;
        // The arguments are the index out, the part, the order 7 + group, an instance count of 1
        // and the group.
        registry.registerFirstModul(&index, &part, 7 + c.group, 1, c.group);
        ASSERT_GE(index, 0);
        const RegMod_t* r = registry.getRecord(index);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(registry.isComplete(index));
        EXPECT_EQ(r->chunkId, fourCC("ENV1") + c.group);
        EXPECT_EQ(r->count, 1);
        EXPECT_EQ(r->group, c.group);
        ASSERT_NE(r->set, nullptr);
        EXPECT_EQ(r->set, part.getParaSet());
        EXPECT_EQ(r->set->getSetCount(), c.rows);
        EXPECT_EQ(r->set->getOrder(), 7 + c.group);
        EXPECT_EQ(part.engine(), &engine);
        EXPECT_EQ(part.creates, 1);
        EXPECT_EQ(registry.getRegModGroup(r->set), c.group);
        // The set holds its order from now on: the blocks carry it.
        int block[16];
        // writeChunk returns the bytes written. The block is longer than its 12-byte header, and
        // its word 2 is the order given at registration.
        ASSERT_GT(r->set->writeChunk(block, sizeof block, 0), 12);
        EXPECT_EQ(block[2], 7 + c.group);
    }
}

// Instances arrive one per call, and the record stays open with no set and no set requests until
// instance 63, the last of 64, is in. Then all 64 parts receive the same set, each through exactly
// one request, together with the engine.
TEST_F(ModuleRegistryTest, ModuleOf64InstancesCompletesOnlyWithItsLastInstance) {
    std::vector<NumberModule> parts(64);
    int index = -1;
    for (int k = 0; k < 64; ++k) {
        // The index is taken by reference and filled on the first call; later calls add instance k
        // to that record.
        registry.registerModulX(index, k, &parts[k], 3, 64, 0);
        ASSERT_EQ(index, 0);
        if (k < 63) {
            EXPECT_FALSE(registry.isComplete(index)) << k;
            EXPECT_EQ(registry.getRecord(index)->set, nullptr) << k;
            EXPECT_EQ(parts[0].setRequests, 0) << k;
        }
    }
    EXPECT_TRUE(registry.isComplete(index));
    const RegMod_t* r = registry.getRecord(index);
    ASSERT_NE(r->set, nullptr);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(r->parts[k], &parts[k]);
        EXPECT_EQ(parts[k].getParaSet(), r->set) << k;
        EXPECT_EQ(parts[k].setRequests, 1) << k;
        EXPECT_EQ(parts[k].engine(), &engine) << k;
    }
    EXPECT_EQ(r->set->getOrder(), 3);
}

TEST_F(ModuleRegistryTest, InstancesInOneArrayAreRegisteredByStride) {
    NumberModule parts[5];
    int index = -1;
    // Walks a contiguous array by the stride in bytes, here sizeof(NumberModule), and fills all 5
    // places in one call; group 1 gives 2 rows.
    registry.registerModul(&index, &parts[0], sizeof(NumberModule), 9, 5, 1);
    ASSERT_EQ(index, 0);
    const RegMod_t* r = registry.getRecord(index);
    ASSERT_TRUE(registry.isComplete(index));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(r->parts[k], &parts[k]);
        EXPECT_EQ(parts[k].getParaSet(), r->set);
    }
    EXPECT_EQ(r->set->getSetCount(), 2);

    // A zero stride, a null first part or a count of 0 is refused: the index stays 77 and no
    // record is added.
    int untouched = 77;
    registry.registerModul(&untouched, &parts[0], 0, 9, 5, 1);
    registry.registerModul(&untouched, nullptr, 8, 9, 5, 1);
    registry.registerModul(&untouched, &parts[0], 8, 9, 0, 1);
    EXPECT_EQ(untouched, 77);
    EXPECT_EQ(registry.getRecordCount(), 1);
}

TEST_F(ModuleRegistryTest, CallsThatCannotBeCarriedOutAreIgnored) {
    std::vector<NumberModule> parts(3);
    int index = -1;
    // A record for 3 instances with only the first one in stays incomplete.
    registry.registerFirstModul(&index, &parts[0], 0, 3, 0);
    ASSERT_EQ(index, 0);
    NumberModule stranger;
    struct Case {
        int index, k;
        Part_c* part;
    };
    // Each case is refused and returns 0: record 1 does not exist, -1 is no record, k 3 is past
    // the count of 3, k -1 is negative, and the last passes a null part.
    for (Case c : {Case{1, 1, &parts[1]}, Case{-1, 1, &parts[1]}, Case{0, 3, &parts[1]}, Case{0, -1, &parts[1]},
                   Case{0, 1, nullptr}})
        EXPECT_EQ(registry.registerNextModul(c.index, c.k, c.part), 0) << c.index << " " << c.k;
    EXPECT_FALSE(registry.isComplete(0));

    int untouched = 55;
    // A null part or a count of 0 adds no record.
    registry.registerFirstModul(&untouched, nullptr, 0, 1, 0);
    registry.registerFirstModul(&untouched, &stranger, 0, 0, 0);
    EXPECT_EQ(untouched, 55);
    EXPECT_EQ(registry.getRecordCount(), 1);

    // Valid calls return 1, and the third instance completes the record.
    EXPECT_EQ(registry.registerNextModul(0, 1, &parts[1]), 1);
    EXPECT_EQ(registry.registerNextModul(0, 2, &parts[2]), 1);
    EXPECT_TRUE(registry.isComplete(0));
}

TEST_F(ModuleRegistryTest, The1025thModuleIsRefused) {
    std::vector<NumberModule> parts(RegModMax + 1);
    // RegModMax records are accepted, each given index i. The next one, through either call,
    // leaves the index at -5, adds no record and gives its part no set.
    for (int i = 0; i < RegModMax; ++i) {
        int index = -1;
        registry.registerFirstModul(&index, &parts[i], i, 1, 2);
        ASSERT_EQ(index, i);
    }
    int index = -5;
    registry.registerFirstModul(&index, &parts[RegModMax], 0, 1, 2);
    EXPECT_EQ(index, -5);
    registry.registerModul(&index, &parts[RegModMax], sizeof(NumberModule), 0, 1, 2);
    EXPECT_EQ(index, -5);
    EXPECT_EQ(registry.getRecordCount(), RegModMax);
    EXPECT_EQ(parts[RegModMax].setRequests, 0);
    EXPECT_EQ(parts[RegModMax].getParaSet(), nullptr);
}

TEST_F(ModuleRegistryTest, IteratorFindsTheInstancesServingAnInstrument) {
    std::vector<NumberModule> parts(4);
    int index = -1;
    for (int k = 0; k < 4; ++k)
        registry.registerModulX(index, k, &parts[k], 0, 4, 0);
    // Instances 0 and 2 serve instrument 2, so the walk yields exactly those, in position order.
    parts[0].serve(2);
    parts[1].serve(1);
    parts[2].serve(2);
    parts[3].serve(3);

    // Asked through a later instance, the module's record is found too.
    for (Part_c* asked : {static_cast<Part_c*>(&parts[0]), static_cast<Part_c*>(&parts[3])}) {
        bool first = true;
        Part_c* out = nullptr;
        int record = -9;
        int cursor = 0;
        std::vector<Part_c*> found;
        // The iterator resumes from its state. first starts true and is cleared by the first call,
        // record receives the module's record and cursor keeps the position to go on from. Each
        // call returns 1 for a found part and 0 once the walk is done.
        while (registry.getAssociatedPart(&first, 2, asked, &out, &record, &cursor) == 1)
            found.push_back(out);
        EXPECT_FALSE(first);
        EXPECT_EQ(record, index);
        EXPECT_EQ(found, (std::vector<Part_c*>{&parts[0], &parts[2]}));
    }

    NumberModule stranger;
    bool first = true;
    Part_c* out = nullptr;
    int record = 0;
    int cursor = 0;
    // A part that is in no record gives 0 and sets record to -1.
    EXPECT_EQ(registry.getAssociatedPart(&first, 2, &stranger, &out, &record, &cursor), 0);
    EXPECT_EQ(record, -1);
    // Instruments -1 and 4 fall outside the 4 given to setEngine and give 0.
    for (int outside : {-1, 4}) {
        first = true;
        EXPECT_EQ(registry.getAssociatedPart(&first, outside, &parts[0], &out, &record, &cursor), 0) << outside;
    }
    // Without an engine that knows the directory entry there is no part.
    first = true;
    EXPECT_EQ(registry.getAssociatedPart(&first, 2, 17, &out, &record, &cursor), 0);
}

// Every answer of the iterator from a given state, as (result, out,
// record, cursor, first) after each call, until it gives 0.
struct Step {
    // The defaulted equality compares every field, so two walks match only if each call left the
    // same result and the same state.
    int result;
    Part_c* out;
    int record, cursor;
    bool first;
    bool operator==(const Step&) const = default;
};

// Calls lookup from the given state until it returns anything but 1, recording the outputs of each
// call, including the last. The guard of 200 calls ends the walk if a lookup never gives 0.
template <typename Lookup>
std::vector<Step> walk(Lookup lookup, bool first, int record, int cursor) {
    std::vector<Step> steps;
    for (int guard = 0; guard < 200; ++guard) {
        Part_c* out = nullptr;
        const int result = lookup(&first, &out, &record, &cursor);
        steps.push_back({result, out, record, cursor, first});
        if (result != 1)
            break;
    }
    return steps;
}

// A large record is found through an index; it must answer exactly as the
// plain search does, from any state, and follow set indices that change.
TEST_F(ModuleRegistryTest, IndexedLookupAnswersAsTheSearchDoes) {
    constexpr int Instances = 40;
    std::vector<NumberModule> parts(Instances);
    int index = -1;
    // Position 30 stays empty: the search stops there.
    for (int k = 0; k < Instances; ++k)
        if (k != 30)
            registry.registerModulX(index, k, &parts[k], 0, Instances, 0);
    for (int k = 0; k < Instances; ++k)
        parts[k].serve(k % 6);  // sets 4 and 5 lie outside the 4 rows

    // Walks both lookups over every combination of asked part (the first instance or a later one),
    // instrument -1 to 4 and start state. A walk starts fresh or resumes at the start, midway, at
    // the gap, just past it, at the end or before the start, and both lookups must give the same
    // steps.
    auto compare = [&](const char* when) {
        SCOPED_TRACE(when);
        for (Part_c* asked : {static_cast<Part_c*>(&parts[0]), static_cast<Part_c*>(&parts[35])})
            for (int instrument = -1; instrument <= 4; ++instrument)
                for (auto [first, cursor] : {std::pair{true, 0}, std::pair{false, 0}, std::pair{false, 12},
                                             std::pair{false, 30}, std::pair{false, 31}, std::pair{false, Instances},
                                             std::pair{false, -3}}) {
                    SCOPED_TRACE(testing::Message() << "instrument " << instrument << " cursor " << cursor);
                    // A fresh walk starts with a junk record -7 that the first call must
                    // overwrite; a resumed walk passes the module's real record.
                    const int record = first ? -7 : index;
                    auto fast = walk([&](bool* f, Part_c** o, int* r, int* c) {
                        return registry.getAssociatedPart(f, instrument, asked, o, r, c);
                    }, first, record, cursor);
                    auto plain = walk([&](bool* f, Part_c** o, int* r, int* c) {
                        return registry.scanAssociatedPart(f, instrument, asked, o, r, c);
                    }, first, record, cursor);
                    EXPECT_EQ(fast, plain);
                }
    };
    compare("as registered");
    // The gap at 30 keeps the record from being whole.
    EXPECT_FALSE(registry.isWholeRecord(index));
    // Instrument 2 is served by positions 2, 8, 14, 20 and 26; the gap at 30
    // hides 32 and 38.
    bool first = true;
    Part_c* out = nullptr;
    int record = -1;
    int cursor = 0;
    std::vector<Part_c*> found;
    while (registry.getAssociatedPart(&first, 2, &parts[0], &out, &record, &cursor) == 1)
        found.push_back(out);
    // These are the positions k below 30 with k % 6 == 2.
    EXPECT_EQ(found, (std::vector<Part_c*>{&parts[2], &parts[8], &parts[14], &parts[20], &parts[26]}));

    // Changing the served instruments after registration checks that the index follows the sets
    // the instances serve now, not those they served at registration.
    parts[5].serve(2);    // a voice moves to instrument 2
    parts[14].serve(3);   // and one leaves it
    compare("after notes moved instances");
    // Filling position 30 makes the record whole, so the search no longer stops there.
    registry.registerNextModul(index, 30, &parts[30]);  // the gap filled late
    EXPECT_TRUE(registry.isWholeRecord(index));
    parts[33].serve(2);
    compare("after the gap was filled");
    found.clear();
    first = true;
    while (registry.getAssociatedPart(&first, 2, &parts[0], &out, &record, &cursor) == 1)
        found.push_back(out);
    // The walk now runs past 30: the positions with k % 6 == 2 except 14, plus 5 and 33.
    EXPECT_EQ(found, (std::vector<Part_c*>{&parts[2], &parts[5], &parts[8], &parts[20], &parts[26], &parts[32],
                                            &parts[33], &parts[38]}));
}

TEST_F(ModuleRegistryTest, CacheParaReachesOnlyTheInstancesServingTheInstrument) {
    std::vector<NumberModule> parts(3);
    int index = -1;
    for (int k = 0; k < 3; ++k)
        registry.registerModulX(index, k, &parts[k], 0, 3, 0);
    // Instances 0 and 2 serve instrument 1, and instance 1 serves instrument 0.
    parts[0].serve(1);
    parts[1].serve(0);
    parts[2].serve(1);
    for (auto& p : parts)
        p.caches.clear();

    // Reason 1, set 1, asked through instance 1, parameter 2. The cache call reaches only the
    // instances serving instrument 1, not the instance it was asked through, and carries the
    // reason, set and parameter unchanged.
    registry.cachePara(CacheReason_t(1), 1, &parts[1], 2);
    ASSERT_EQ(parts[0].caches.size(), 1u);
    EXPECT_EQ(parts[0].caches[0].reason, CacheReason_t(1));
    EXPECT_EQ(parts[0].caches[0].set, 1);
    EXPECT_EQ(parts[0].caches[0].parameter, 2);
    EXPECT_TRUE(parts[1].caches.empty());
    EXPECT_EQ(parts[2].caches.size(), 1u);
}

TEST_F(ModuleRegistryTest, BuffersAreListedOnceAndBoundAsInputs) {
    std::vector<NumberModule> parts(3);
    int index = -1;
    registry.registerModul(&index, &parts[0], sizeof(NumberModule), 0, 3, 0);
    InBuffer2_c a, b, c;

    // Record -1 only lists the buffer. Giving the record's index lists it again but counts it
    // once, and binds it to every instance, read back by getInBuf(true).
    registry.registerBuffer(-1, &a, false, -1);
    registry.registerBuffer(index, &a, false, -1);
    EXPECT_EQ(registry.getBufferCount(), 1);
    for (auto& p : parts)
        EXPECT_EQ(p.getInBuf(true), &a);

    // With the third argument true and instance 1, b is bound to instance 1 only and read back by
    // getInBuf(false). That instance's getInBuf(true) binding stays a.
    registry.registerBuffer(index, &b, true, 1);
    EXPECT_EQ(parts[1].getInBuf(false), &b);
    EXPECT_EQ(parts[0].getInBuf(false), nullptr);
    EXPECT_EQ(parts[1].getInBuf(true), &a);

    // Record -2 and a null buffer are both refused, so the list stays at a and b.
    registry.registerBuffer(-2, &c, false, -1);
    registry.registerBuffer(index, nullptr, false, -1);
    EXPECT_EQ(registry.getBufferCount(), 2);
    EXPECT_EQ(registry.getBuffer(0), &a);
    EXPECT_EQ(registry.getBuffer(1), &b);

    std::vector<InBuffer2_c> many(ModuleRegistry_c::MaxBuffers);
    for (auto& buffer : many)
        registry.registerBuffer(-1, &buffer, false, -1);
    EXPECT_EQ(registry.getBufferCount(), ModuleRegistry_c::MaxBuffers);
    // a and b already take two places, so the list fills up at many[MaxBuffers - 3] and the
    // buffers after it are dropped.
    EXPECT_EQ(registry.getBuffer(ModuleRegistry_c::MaxBuffers - 1), &many[ModuleRegistry_c::MaxBuffers - 3]);
    // A full list binds nothing more either.
    registry.registerBuffer(index, &c, false, -1);
    EXPECT_EQ(parts[0].getInBuf(true), &a);
}

TEST_F(ModuleRegistryTest, BuffersThatKeepTheirStartAreListedByKindInOrder) {
    // Each create gets ClearPiece zero floats. The fifth and sixth arguments decide which kept
    // list a buffer joins.
    const std::vector<float> zeros(InBuffer2_c::ClearPiece, 0.0f);
    InBuffer2_c voiceA, blockB, plain, voiceA2, both;
    voiceA.create("A", 64, 2, zeros.data(), true, false);
    blockB.create("B", 64, 2, zeros.data(), false, true);
    plain.create("plain", 64, 2, zeros.data(), false, false);
    voiceA2.create("A2", 64, 1, zeros.data(), true, false);
    both.create("AB", 64, 1, zeros.data(), true, true);
    // voiceA is registered twice and plain joins neither list. both joins both lists, and each
    // list keeps registration order.
    for (InBuffer2_c* b : {&voiceA, &blockB, &plain, &voiceA2, &both, &voiceA})
        registry.registerBuffer(-1, b, false, -1);
    ASSERT_EQ(registry.getKeptCount(true), 3) << "listed once each";
    EXPECT_EQ(registry.getKept(true)[0], &voiceA);
    EXPECT_EQ(registry.getKept(true)[1], &voiceA2);
    EXPECT_EQ(registry.getKept(true)[2], &both);
    ASSERT_EQ(registry.getKeptCount(false), 2);
    EXPECT_EQ(registry.getKept(false)[0], &blockB);
    EXPECT_EQ(registry.getKept(false)[1], &both);
}

TEST_F(ModuleRegistryTest, RoutesGoToThePatchBay) {
    std::vector<NumberModule> parts(2);
    int index = -1;
    registry.registerModul(&index, &parts[0], sizeof(NumberModule), 0, 2, 0);
    InBuffer2_c left, right;
    EXPECT_EQ(registry.registerRoute("out", index, &left, &right, nullptr, -1, -1), -1);  // no patch bay yet

    // The patch bay is built over the same record array as the registry.
    AudioPatchBay_c bay(8, 8, records);
    registry.setPatchBay(&bay);
    // Once a patch bay is set, a route returns 0, adds one constant route and sets both outputs of
    // every instance.
    EXPECT_EQ(registry.registerRoute("out", index, &left, &right, nullptr, -1, -1), 0);
    EXPECT_EQ(bay.getConstantCount(), 1);
    for (auto& p : parts) {
        EXPECT_EQ(p.getOutBuf(true), &left);
        EXPECT_EQ(p.getOutBuf(false), &right);
    }
    // An indexed route for instruments 0 to 3 is counted apart from the constant routes.
    EXPECT_EQ(registry.registerRouteInd("ins", index, 0, 3, &right, &left, nullptr, -1, -1), 0);
    EXPECT_EQ(bay.getIndexedCount(), 1);
}

TEST_F(ModuleRegistryTest, AnInstrumentsRoutesReachOnlyTheInstancesServingIt) {
    struct Case {
        const char* name;
        int instances;
        int gap;  // a position left empty, -1 for none
    };
    // All cases share the bay and the record array, so each case adds its records after those of
    // the previous cases.
    AudioPatchBay_c bay(8, 8, records);
    registry.setPatchBay(&bay);
    InBuffer2_c a, b;
    // Every case's instances live on: later routes pass over their records.
    std::vector<std::unique_ptr<std::vector<NumberModule>>> kept;
    for (Case c : {Case{"many instances", 40, -1}, Case{"many with an empty place", 40, 30}, Case{"few", 3, -1}}) {
        SCOPED_TRACE(c.name);
        kept.push_back(std::make_unique<std::vector<NumberModule>>(static_cast<size_t>(c.instances)));
        std::vector<NumberModule>& parts = *kept.back();
        int index = -1;
        for (int k = 0; k < c.instances; ++k)
            if (k != c.gap)
                registry.registerModulX(index, k, &parts[k], 0, c.instances, 0);
        for (int k = 0; k < c.instances; ++k)
            parts[k].serve(k % 4);
        // Instruments 0 and 1 to (a, b), 2 and 3 to (b, a).
        ASSERT_GE(registry.registerRouteInd("low", index, 0, 1, &a, &b, nullptr, -1, -1), 0);
        ASSERT_GE(registry.registerRouteInd("high", index, 2, 3, &b, &a, nullptr, -1, -1), 0);
        // doRoute(2) applies the route covering instrument 2 to the instances serving it, b first
        // and a second. The other instances, and the empty place, stay unset; position 30 would
        // otherwise have been taken, since 30 % 4 is 2.
        registry.doRoute(2);
        for (int k = 0; k < c.instances; ++k) {
            const bool taken = k != c.gap && k % 4 == 2;
            EXPECT_EQ(parts[k].getOutBuf(true), taken ? &b : nullptr) << k;
            EXPECT_EQ(parts[k].getOutBuf(false), taken ? &a : nullptr) << k;
        }
        // doRoute(0) gives the instances serving instrument 0 the low route's a. Those serving 2
        // keep b from doRoute(2), and those serving 1 or 3 stay unset.
        registry.doRoute(0);
        for (int k = 0; k < c.instances; ++k) {
            InBuffer2_c* first = k == c.gap ? nullptr : k % 4 == 0 ? &a : k % 4 == 2 ? &b : nullptr;
            EXPECT_EQ(parts[k].getOutBuf(true), first) << k;
        }
    }
}

} // namespace
