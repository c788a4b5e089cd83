// The waveform controls' heaviest passes: the pad sample display zoomed out
// to 8192 frames per pixel (362 columns, about 3 million frames read),
// painted through the Cairo context; and the slice selector's waveform
// cache built for a 10-minute stereo loop (26.5 million frames of channel
// 0). Each is measured with plain samples and with samples stored as
// running sums (the sample memory's form: the columns come from frame
// differences). Aims: 10 ms and 50 ms.
#include "editor/CSampleDisplayQD_c.h"
#include "editor/CSliceSelector.h"
#include "platform/gui/cairo/CairoDrawContext.h"
#include "samples/SliceData_c.h"
#include "samples/WaveSample_c.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr int Rate = 44100;
constexpr int PadWidth = 362, PadHeight = 71;
constexpr int LoopWidth = 827, SelectorHeight = 61;

class NoListener : public CControlListenerKx {
public:
    void valueChanged(CControl*) override {}
};

// A sample of decaying noise bursts, plain or as running sums.
std::unique_ptr<WaveSample_c> makeSample(int frames, int channels, bool runningSums) {
    auto s = std::make_unique<WaveSample_c>();
    float* left = nullptr;
    float* right = nullptr;
    s->getBufferFor(frames, channels, &left, &right);
    uint32_t x = 12345;
    double sum = 0.0;
    for (int i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        const float v = float(std::exp(-double(i % 22050) / 4000.0) * (double(x >> 8) / double(1 << 23) - 1.0));
        sum += v;
        left[i] = runningSums ? float(sum) : v;
        if (right)
            right[i] = left[i];
    }
    s->sampleRate = Rate;
    s->channels = uint16_t(channels);
    s->start = 0;
    s->end = frames - 1;
    s->runningSum = runningSums;
    return s;
}

void BM_PadDisplayAtZoomOne(benchmark::State& state) {
    const bool sums = state.range(0) != 0;
    auto sample = makeSample(8192 * PadWidth + 1000, 1, sums);
    WaveSample_c* shown = sample.get();
    NoListener listener;
    auto* display = new CSampleDisplayQD_c(CRect(0, 0, PadWidth, PadHeight), &listener, 0, nullptr, nullptr, nullptr);
    display->create(&shown, CColor(63, 71, 20), CColor(224, 244, 244), CColor(50, 50, 170), nullptr);
    display->setValue(CSampleDisplayQD_c::ZoomRecord, 1.0f);
    display->setValue(CSampleDisplayQD_c::PitchStartLevel, 0.5f);
    display->setValue(CSampleDisplayQD_c::PitchMiddleLevel, 0.5f);
    display->setValue(CSampleDisplayQD_c::ShowFilEnvRecord, 1.0f);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PadWidth, PadHeight);
    CairoDrawContext context(surface);
    for (auto _ : state) {
        display->draw(&context);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    state.SetLabel(sums ? "running sums" : "plain");
    cairo_surface_destroy(surface);
    display->forget();
}
BENCHMARK(BM_PadDisplayAtZoomOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SelectorCacheOfTenMinuteLoop(benchmark::State& state) {
    const bool sums = state.range(0) != 0;
    auto sample = makeSample(600 * Rate, 2, sums);
    std::vector<SliceData_c> records(SliceDisplayData_c::Records);
    int count = 1;
    records[0] = SliceData_c(0, sample->frames, 1.0f, 1.0f, SliceData_c::NotClassified);
    SliceDisplayData_c data;
    data.attach(0, sample.get(), records.data(), &count);
    NoListener listener;
    auto* selector = new CSliceSelector(CRect(0, 0, LoopWidth, SelectorHeight), &listener, 0, nullptr, nullptr,
                                        CSliceSelector::MaxCapacity, &data, nullptr);
    for (auto _ : state) {
        selector->cacheSample(sample.get());
        benchmark::ClobberMemory();
    }
    state.SetLabel(sums ? "running sums" : "plain");
    selector->forget();
}
BENCHMARK(BM_SelectorCacheOfTenMinuteLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
