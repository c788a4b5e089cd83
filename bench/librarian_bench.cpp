// The pad librarian's result list on a result of 16,000 pads (the content
// scan's limit) in a headless window: the first showing of the result,
// which makes every row, a new result of the same length on made rows, one
// wheel step with and without the redraw it asks for, and a switch between
// two slots of that length.
#include "editor/LibrarianBrowser_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace VSTGUI;
using Pad = Tool::Search::LibrarianPadItem_c;
using List = GUI::PadLibrarianBrowser_c;

constexpr int Results = 16000;

Tool::Search::Results_c<Pad> padResult(const char* word) {
    Tool::Search::Results_c<Pad>::List list;
    list.reserve(Results);
    for (int i = 0; i < Results; ++i) {
        auto pad = std::make_shared<Pad>();
        char name[48];
        std::snprintf(name, sizeof name, "%s %05d Tight", word, i);
        pad->name = name;
        pad->path = std::string(name) + ".QD_V_Pad";
        list.push_back(std::move(pad));
    }
    return Tool::Search::Results_c<Pad>(std::move(list));
}

// The librarian page's list place (395 x 299) in a headless window, with
// row pictures of the art's sizes.
struct Window {
    Window() : frame(new CFrame(CRect(0, 0, 953, 612), nullptr, nullptr)) {
        bitmaps.background = new CBitmap(383, 13);
        bitmaps.selectedBackground = new CBitmap(383, 13);
        CBitmap** buttons[] = {&bitmaps.button1, &bitmaps.button2, &bitmaps.button3, &bitmaps.selectedButton1,
                               &bitmaps.selectedButton2, &bitmaps.selectedButton3};
        for (CBitmap** b : buttons)
            *b = new CBitmap(11, 11);
    }
    ~Window() {
        frame->forget();
        CBitmap* all[] = {bitmaps.background, bitmaps.button1, bitmaps.button2, bitmaps.button3,
                          bitmaps.selectedBackground, bitmaps.selectedButton1, bitmaps.selectedButton2,
                          bitmaps.selectedButton3};
        for (CBitmap* b : all)
            b->forget();
    }
    List* makeList() {
        auto* list = new List(11, 227, 395, 299, frame, nullptr, nullptr, 5564);
        list->setRowBitmaps(bitmaps);
        list->setButtonsShown(true, true);
        frame->addView(list);
        return list;
    }
    CFrame* frame;
    GUI::LibrarianRowBitmaps_t bitmaps;
};

void BM_FirstShowingMakesTheRows(benchmark::State& state) {
    Window window;
    const auto result = padResult("Snare");
    for (auto _ : state) {
        state.PauseTiming();
        List* list = window.makeList();
        state.ResumeTiming();
        list->setData(3, result, false);
        state.PauseTiming();
        window.frame->removeView(list);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowingMakesTheRows)->Unit(benchmark::kMillisecond);

void BM_NewResultOnMadeRows(benchmark::State& state) {
    Window window;
    List* list = window.makeList();
    const Tool::Search::Results_c<Pad> results[] = {padResult("Snare"), padResult("Kick")};
    int turn = 0;
    for (auto _ : state) {
        list->setData(3, results[turn], true);
        turn ^= 1;
    }
}
BENCHMARK(BM_NewResultOnMadeRows)->Unit(benchmark::kMillisecond);

// Alternately one line down and one up, half way down the list.
void wheelSteps(benchmark::State& state, bool draw) {
    Window window;
    List* list = window.makeList();
    list->setData(0, padResult("Snare"), false);
    list->setScrollOffset(-13 * Results / 2);
    list->handleVScroll();
    window.frame->idle();
    const CPoint inside(100, 300);
    float turn = -0.1f;  // rounds to no whole step: one line
    for (auto _ : state) {
        window.frame->handleWheel(inside, kMouseWheelAxisY, turn, 0);
        if (draw)
            window.frame->idle();
        turn = -turn;
    }
}
void BM_OneWheelStep(benchmark::State& state) { wheelSteps(state, false); }
void BM_OneWheelStepDrawn(benchmark::State& state) { wheelSteps(state, true); }
BENCHMARK(BM_OneWheelStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWheelStepDrawn)->Unit(benchmark::kMicrosecond);

void BM_SlotSwitch(benchmark::State& state) {
    Window window;
    List* list = window.makeList();
    list->setData(4, padResult("Kick"), false);
    list->setData(9, padResult("Snare"), false);
    int slot = 4;
    for (auto _ : state) {
        list->setData(slot, list->getSlot(slot).results, false);
        slot = slot == 4 ? 9 : 4;
    }
}
BENCHMARK(BM_SlotSwitch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
