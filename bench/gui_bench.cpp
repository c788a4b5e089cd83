// The GUI kit with 3,000 views: an idle with nothing dirty (the frame's
// pass alone, and the editor's whole idle with its run-loop pump), an idle
// with two views dirty, finding the view under a point, and a press and
// release through the frame.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/RecordingDrawContext.h"

#include <benchmark/benchmark.h>

using namespace VSTGUI;

namespace {

constexpr int Sections = 30;
constexpr int ViewsPerSection = 100;

class Cell : public CView {
public:
    using CView::CView;
    void draw(CDrawContext* context) override {
        context->setFillColor(CColor(40, 40, 40));
        context->fillRect(size);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint&, const long&) override { return kMouseEventHandled; }
    CMouseEventResult onMouseUp(CPoint&, const long&) override { return kMouseEventHandled; }
};

struct Window : PlatformFrame_i {
    RecordingDrawContext context{1000, 600};
    void processEvents(CFrame&) override {}
    CDrawContext* beginDraw(CFrame&) override {
        context.clear();
        return &context;
    }
    void endDraw(CFrame&, const std::vector<CRect>&) override {}
    void setSize(CFrame&, CCoord, CCoord) override {}
    bool showPopup(CFrame&, COptionMenu&, const CRect&) override { return false; }
    void closePopup(CFrame&) override {}
    void focusChanged(CFrame&, CView*) override {}
    void frameGone(CFrame&) override {}
};

// 30 sections of 10 x 10 views of 10 x 6 pixels each, side by side.
class Gallery : public AEffGUIEditor {
public:
    Gallery() : AEffGUIEditor(nullptr) {
        rect = {0, 0, 600, 1000};
        AEffGUIEditor::open(nullptr);
        frame = new CFrame(CRect(0, 0, 1000, 600), nullptr, this);
        frame->attachPlatform(&window);
        for (int s = 0; s < Sections; ++s) {
            auto* section = new CViewContainer(CRect::at(CPoint(100 * (s % 10), 200 * (s / 10)), 100, 200));
            frame->addView(section);
            for (int v = 0; v < ViewsPerSection; ++v) {
                cells.push_back(new Cell(CRect::at(CPoint(10 * (v % 10), 20 * (v / 10)), 10, 6)));
                section->addView(cells.back());
            }
        }
        frame->idle();
    }
    Window window;
    std::vector<CView*> cells;
};

void BM_IdleNothingDirty(benchmark::State& state) {
    Gallery g;
    for (auto _ : state)
        g.getFrame()->idle();
}
BENCHMARK(BM_IdleNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_EditorIdleNothingDirty(benchmark::State& state) {
    Gallery g;
    for (auto _ : state)
        g.idle();
}
BENCHMARK(BM_EditorIdleNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_IdleTwoDirty(benchmark::State& state) {
    Gallery g;
    for (auto _ : state) {
        g.cells[7]->invalid();
        g.cells[2942]->invalid();
        g.getFrame()->idle();
    }
}
BENCHMARK(BM_IdleTwoDirty)->Unit(benchmark::kMicrosecond);

void BM_ViewUnderPoint(benchmark::State& state) {
    Gallery g;
    // In the first section added, so every later section is looked at first.
    const CPoint where(5, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.getFrame()->getViewUnder(where));
}
BENCHMARK(BM_ViewUnderPoint)->Unit(benchmark::kMicrosecond);

void BM_ViewUnderPointFlat(benchmark::State& state) {
    // 3,000 views in one container; the point is over the first one, which
    // lies below all the others.
    CFrame* frame = new CFrame(CRect(0, 0, 1000, 600), nullptr, nullptr);
    for (int v = 0; v < Sections * ViewsPerSection; ++v)
        frame->addView(new Cell(CRect::at(CPoint(10 * (v % 100), 20 * (v / 100)), 10, 6)));
    const CPoint where(5, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(frame->getViewUnder(where));
    frame->forget();
}
BENCHMARK(BM_ViewUnderPointFlat)->Unit(benchmark::kMicrosecond);

void BM_PressAndRelease(benchmark::State& state) {
    Gallery g;
    CFrame* frame = g.getFrame();
    const CPoint where(5, 3);
    for (auto _ : state) {
        frame->handleMouseDown(where, kLButton);
        frame->handleMouseUp(where, kLButton);
    }
}
BENCHMARK(BM_PressAndRelease)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
