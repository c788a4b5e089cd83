// The pad sample browser's file list on a folder of 10,000 sample files
// (half "wav", a quarter "aif", a quarter "AIFF") and 100 sub-folders, in a
// headless window: the listing alone, opening the folder in a new list
// (listing, ordering, making the rows), opening it again on made rows,
// and switching back to its slot from a slot of a small folder.
#include "editor/SampleBrowser_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace VSTGUI;
using Tool::Disk::Path_c;

constexpr int Files = 10000;
constexpr int Folders = 100;

// The folders on the disk for the whole run, removed at its end.
struct Disk {
    Disk() {
        char pattern[] = "/tmp/qdv-browser-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        big = root + "/big";
        small = root + "/small";
        std::filesystem::create_directories(big);
        std::filesystem::create_directories(small);
        const char* extensions[] = {"wav", "aif", "wav", "AIFF"};
        for (int i = 0; i < Files; ++i) {
            // Not in name order on the disk: the listing orders them.
            const int n = (i * 7919) % Files;
            std::ofstream(big + "/Hit " + std::to_string(n) + (n % 3 ? " Soft." : " HARD.") + extensions[n % 4]);
        }
        for (int i = 0; i < Folders; ++i)
            std::filesystem::create_directories(big + "/Kit " + std::to_string((i * 37) % Folders));
        for (int i = 0; i < 20; ++i)
            std::ofstream(small + "/one " + std::to_string(i) + ".wav");
    }
    ~Disk() { std::filesystem::remove_all(root); }
    std::string root, big, small;
};

Disk& disk() {
    static Disk d;
    return d;
}

const Tool::Disk::Extension_c SampleTypes("wav aif aiff");

// The pad page's list place (287 x 481) in a headless window, with row
// pictures of the art's sizes.
struct Window {
    Window() : frame(new CFrame(CRect(0, 0, 953, 612), nullptr, nullptr)) {
        for (CBitmap*& b : pictures)
            b = new CBitmap(271, 13);
        pictures[2]->forget();
        pictures[3]->forget();
        pictures[2] = new CBitmap(9, 9);
        pictures[3] = new CBitmap(9, 9);
    }
    ~Window() {
        frame->forget();
        for (CBitmap* b : pictures)
            b->forget();
    }
    GUI::SampleBrowser_c* makeList() {
        auto* list = new GUI::SampleBrowser_c(119, 92, 287, 481, frame, nullptr, nullptr, 5564,
                                              GUI::PadSampleBrowserIdString);
        list->setBitmaps(pictures[0], pictures[1], pictures[2], pictures[3]);
        list->setSlotsNumber(48);
        list->setExtensions(SampleTypes);
        frame->addView(list);
        return list;
    }
    CFrame* frame;
    CBitmap* pictures[4] = {};
};

void BM_ListFolder(benchmark::State& state) {
    std::vector<Path_c> folders, files;
    for (auto _ : state) {
        GUI::SampleBrowser_c::listFolder(disk().big, SampleTypes, folders, files);
        benchmark::DoNotOptimize(files.data());
    }
    state.counters["files"] = double(files.size());
    state.counters["folders"] = double(folders.size());
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_OpenFolderMakesTheRows(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        state.PauseTiming();
        GUI::SampleBrowser_c* list = window.makeList();
        state.ResumeTiming();
        list->setBaseDirectory(disk().big, false);
        state.PauseTiming();
        window.frame->removeView(list);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFolderMakesTheRows)->Unit(benchmark::kMillisecond);

void BM_OpenFolderOnMadeRows(benchmark::State& state) {
    Window window;
    GUI::SampleBrowser_c* list = window.makeList();
    list->setBaseDirectory(disk().big, false);
    for (auto _ : state)
        list->setBaseDirectory(disk().big, false);
}
BENCHMARK(BM_OpenFolderOnMadeRows)->Unit(benchmark::kMillisecond);

void BM_SlotSwitchBack(benchmark::State& state) {
    Window window;
    GUI::SampleBrowser_c* list = window.makeList();
    list->setBaseDirectory(disk().big, false);
    list->switchSlot(1, false);
    list->setBaseDirectory(disk().small, false);
    for (auto _ : state) {
        state.PauseTiming();
        list->switchSlot(1, false);
        state.ResumeTiming();
        list->switchSlot(0, false);
    }
}
BENCHMARK(BM_SlotSwitchBack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
