// The outside text the engine reads, made n and then 4n long in the ways
// that cost its readers most: a Battery patch of nested tags, a Battery
// label of ampersands (each one could begin an entity), the path of a
// missing sample with thousands of components, a kit's sample path far
// below the folder it moved from. Each reading's work (the bytes it asks of
// the heap, the bytes the C library goes over for it) grows about four
// times, as the input does, never with its square (sixteen times).
#include "Source/Synth/tests/AllocCounter.h"
#include "engine/InterBattery_c.h"
#include "engine/tests/EngineRig.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkMeter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace enginetest;
using W = WaveRAM2_c;

namespace {

struct Work_t {
    long long heap = 0;      // bytes asked of the heap
    long long goneOver = 0;  // bytes memchr, memcmp, memcpy and memmove went over
};

Work_t workOf(const std::function<void()>& read) {
    alloccount::Watch heap;
    workmeter::Watch meter;
    read();
    heap.stop();
    return {heap.bytesAsked(), meter.bytesGoneOver()};
}

// Each reading of the table, for an input of n and of 4n units: its work
// at 4n is at most this many times its work at n.
constexpr double MostGrowth = 5.0;

struct Reading_t {
    const char* what;
    int n;  // units of the smaller input
    // Reads an input of `units` units.
    std::function<void(Vandrel_c&, const qdvtest::TempDir&, int units)> read;
};

TEST(ReaderWork, EveryReadingGrowsInProportionToItsInput) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    qdvtest::TempDir dir;
    const Reading_t readings[] = {
        {"a Battery patch of nested tags", 2048,
         [](Vandrel_c& engine, const qdvtest::TempDir& d, int units) {
             std::string text = "<BatteryPatch name=\"Deep\">";
             for (int k = 0; k < units; ++k)
                 text += "<a>";
             InterBattery_c battery(&engine);
             battery.setPatchPath(Tool::Disk::Path_c(d.file("Deep.kit")));
             battery.interpretText(std::move(text));
         }},
        {"a Battery label of ampersands", 20000,
         [](Vandrel_c& engine, const qdvtest::TempDir& d, int units) {
             std::string text = "<BatteryPatch name=\"Amp\"><SampleSlot index=\"3\" label=\"";
             text.append(static_cast<size_t>(units), '&');
             text += "\"/></BatteryPatch>";
             InterBattery_c battery(&engine);
             battery.setPatchPath(Tool::Disk::Path_c(d.file("Amp.kit")));
             battery.interpretText(std::move(text));
         }},
        {"the path of a missing sample with thousands of components", 4096,
         [](Vandrel_c& engine, const qdvtest::TempDir& d, int units) {
             std::string path = "/gone";
             for (int k = 0; k < units; ++k)
                 path += "/d";
             path += "/kick.wav";
             W& memory = engine.getSampleMemory();
             memory.setSearchPath(Tool::Disk::Path_c(d.path()));
             Tool::Disk::Path_c found;
             EXPECT_FALSE(memory.autoLocateSample(Tool::Disk::Path_c(path), found));
         }},
        {"a kit's sample path far below the folder it moved from", 2048,
         [](Vandrel_c& engine, const qdvtest::TempDir&, int units) {
             // Separators written twice over, then components.
             std::string below(static_cast<size_t>(units), '/');
             for (int k = 0; k < units; ++k)
                 below += "d/";
             below += "kick.wav";
             W& memory = engine.getSampleMemory();
             memory.setFlagLoadEnabled(false);
             memory.setParaPath(0, W::layerPara(0, W::Filename), Tool::Disk::Path_c("/old" + below));
             memory.swapDirectoryDrum(Tool::Disk::Path_c("/old"), Tool::Disk::Path_c("/new"), 0, 0);
             Tool::Disk::Path_c moved;
             memory.getParaPath(0, W::layerPara(0, W::Filename), &moved);
             EXPECT_EQ(moved, Tool::Disk::Path_c("/new/" + below.substr(static_cast<size_t>(units))));
             memory.setFlagLoadEnabled(true);
         }},
    };
    for (const Reading_t& r : readings) {
        SCOPED_TRACE(r.what);
        const Work_t small = workOf([&] { r.read(e, dir, r.n); });
        const Work_t large = workOf([&] { r.read(e, dir, 4 * r.n); });
        ASSERT_GT(small.heap, 0);
        const double heapGrowth = double(large.heap) / double(small.heap);
        EXPECT_LE(heapGrowth, MostGrowth) << "heap bytes " << small.heap << " then " << large.heap;
        if (workmeter::countsBytesGoneOver()) {
            ASSERT_GT(small.goneOver, 0);
            const double growth = double(large.goneOver) / double(small.goneOver);
            EXPECT_LE(growth, MostGrowth) << "bytes gone over " << small.goneOver << " then " << large.goneOver;
        }
    }
}

} // namespace
