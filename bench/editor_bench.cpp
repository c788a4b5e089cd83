// The product editor of an instance as QDV-VST makes it, with the factory
// kit loaded: its open with the first paint of the whole window (drawn
// headless, as a window's first idle draws it), its close, and its
// construction. The first open of a process also reads the pictures: it is
// measured in a process of its own per repetition; later opens find them
// read.
#include "editor/VandrelEditor_c.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "shells/vst/VandrelFactory.h"
#include "Source/Synth/tests/plugin/QuietHost.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr const char* FirstOpenChildOption = "--first-open-child";

// A fresh user's instance, opened and resumed: the factory kit loads.
struct Instance {
    std::unique_ptr<AudioEffect> effect;
    VandrelEditor_c* editor = nullptr;
    Instance() {
        setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
        effect.reset(createVandrelInstance(&plugintest::quietHost, VandrelLayoutVST));
        auto* engine = static_cast<Vandrel_c*>(effect.get());
        engine->open();
        engine->setSampleRate(44100.0f);
        engine->setBlockSize(256);
        engine->resume();
        editor = dynamic_cast<VandrelEditor_c*>(engine->getVandrelEditor());
    }
    // Open and the first paint of the whole window.
    bool openAndPaint() {
        if (!editor->open(nullptr))
            return false;
        cairo_surface_t* picture = VSTGUI::renderFrame(*editor->getFrame());
        benchmark::DoNotOptimize(picture);
        cairo_surface_destroy(picture);
        return true;
    }
};

void BM_ProductEditorOpenAndFirstPaint(benchmark::State& state) {
    Instance instance;
    instance.openAndPaint();  // the pictures are read from here on
    instance.editor->close();
    for (auto _ : state) {
        if (!instance.openAndPaint()) {
            state.SkipWithError("the editor did not open");
            return;
        }
        state.PauseTiming();
        instance.editor->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProductEditorOpenAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ProductEditorClose(benchmark::State& state) {
    Instance instance;
    for (auto _ : state) {
        state.PauseTiming();
        instance.openAndPaint();
        state.ResumeTiming();
        instance.editor->close();
    }
}
BENCHMARK(BM_ProductEditorClose)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The editor a fresh instance gets (no picture read) and its destruction,
// on an engine that stays.
void BM_ProductEditorConstruct(benchmark::State& state) {
    auto engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
    for (auto _ : state) {
        auto* editor = new VandrelEditor_c(engine.get());
        engine->setVandrelEditor(editor);
        benchmark::DoNotOptimize(editor);
        delete editor;
    }
}
BENCHMARK(BM_ProductEditorConstruct)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The child: the first open of its process, pictures read, timed on the
// wall clock and written to the descriptor in milliseconds.
int firstOpenChild(int fd) {
    Instance instance;
    const auto start = std::chrono::steady_clock::now();
    const bool opened = instance.openAndPaint();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    instance.editor->close();
    return opened && ::write(fd, &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms) ? 0 : 1;
}

void BM_ProductEditorFirstOpenOfAProcess(benchmark::State& state) {
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            ::execl("/proc/self/exe", "bench_editor", FirstOpenChildOption, fd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        double ms = 0.0;
        const bool received = ::read(ends[0], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
        ::close(ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child could not open its editor");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_ProductEditorFirstOpenOfAProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == FirstOpenChildOption)
        return firstOpenChild(std::atoi(argv[2]));
    // A fresh user of our own (the children inherit it): the user's own
    // preferences and library stay out of it.
    std::string home = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                       "/qdv-editor-bench-XXXXXX";
    if (!::mkdtemp(home.data()))
        return 1;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
