// The outside text the engine reads, made n and then 4n long in the ways
// that cost its readers most: a Battery patch of nested tags, a Battery
// label of ampersands (each one could begin an entity), the path of a
// missing sample with thousands of components, a kit's sample path far
// below the folder it moved from. Each reading's work (the bytes it asks of
// the heap, the bytes the C library goes over for it) grows about four
// times, as the input does, never with its square (sixteen times). A
// Battery patch that names one sample many times reads its file once.
#include "Source/Synth/tests/AllocCounter.h"
#include "engine/InterBattery_c.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

// A patch whose slots all name one sample: the import reads the file once,
// however the slots lie, and every layer holds it in the direction its slot
// asks for.
TEST(ReaderWork, ABatteryPatchReadsASampleItNamesInManySlotsOnce) {
    qdvtest::TempDir dir;
    const std::string samples = dir.file("Many samples");
    std::filesystem::create_directories(samples);
    const std::string sample = samples + "/hit.wav";
    constexpr int Frames = 4410;
    sampletest::writeWav(sample, Frames, 1, 44100, [](int, int i) { return 0.5 * std::sin(0.05 * i); });
    constexpr int Reversed = 0x10;
    const struct {
        const char* what;
        int slots;
        std::function<int(int)> index;  // the index of slot k
        int status;
        int layers;                     // the samples of each slot
        int lastPad;                    // the pads 0..lastPad hold the sample; -1: the last pad alone
    } cases[] = {
        {"a slot on every pad", Vandrel_c::Pads, [](int k) { return k; }, 0, 2, Vandrel_c::Pads - 1},
        {"a reversed slot on every pad", Vandrel_c::Pads, [](int k) { return k; }, Reversed, 2, Vandrel_c::Pads - 1},
        {"slot after slot on one pad", 300, [](int) { return 0; }, 0, 1, 0},
        {"reversed slots past the last pad", 300, [](int k) { return Vandrel_c::Pads + k; }, Reversed, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        std::string patch = "<BatteryPatch name=\"Many\">\n";
        for (int k = 0; k < c.slots; ++k) {
            patch += "<SampleSlot index=\"" + std::to_string(c.index(k)) + "\" status=\"" +
                     std::to_string(c.status) + "\">";
            for (int n = 0; n < c.layers; ++n)
                patch += "<Sample file=\"hit.wav\"/>";
            patch += "</SampleSlot>\n";
        }
        patch += "</BatteryPatch>\n";
        const std::string file = dir.file("Many.kit");
        std::ofstream(file, std::ios::binary) << patch;
        long long opened = 0;
        {
            workmeter::Opens opens(sample.c_str());
            ASSERT_EQ(e.importKit(Tool::Disk::Path_c(file)), 1);
            opened = opens.count();
        }
        if (workmeter::countsOpens()) {
            EXPECT_EQ(opened, 1);
        }
        // Slots past the last pad are held to it.
        const int first = c.lastPad >= 0 ? 0 : Vandrel_c::Pads - 1;
        const int last = c.lastPad >= 0 ? c.lastPad : Vandrel_c::Pads - 1;
        for (int pad = first; pad <= last; ++pad)
            for (int layer = 0; layer < c.layers; ++layer) {
                const WaveSample_c* s = e.getSampleMemory().getSample(pad, layer);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->frames, Frames) << "pad " << pad << " layer " << layer;
                EXPECT_EQ(s->reversed, c.status == Reversed) << "pad " << pad << " layer " << layer;
            }
    }
}

} // namespace
