// The drum engine object: the time and heap memory of constructing it and
// of its second start-up stage (open), of filling its parameter directory
// (part of open), and the cost of one 256-frame block at 44.1 kHz when
// idle and with pads playing the first kick model. A fresh instance as
// QDV-VST makes it (the engine with its editor, made and opened in a
// process of its own, as a host's first instance is) gives its time and
// the memory it made resident; so do ten instances made one after another
// in one process, as a host makes them for ten tracks.

#include "Source/Synth/PolyNoteTable_c.h"
#include "engine/tests/EngineRig.h"
#include "shells/vst/VandrelFactory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <memory>
#include <vector>

using namespace enginetest;

namespace {

constexpr int kBlock = EngineRig::Block;
constexpr double kRate = EngineRig::Rate;

double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

void BM_DrumEngineConstruct(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        const double before = heapInUse();
        auto engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(engine.get());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["object_MB"] = static_cast<double>(sizeof(Vandrel_c)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrumEngineConstruct)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrumEngineOpen(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        const double before = heapInUse();
        state.ResumeTiming();
        engine->open();
        state.PauseTiming();
        bytes = heapInUse() - before;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrumEngineOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Pages of the process in memory (the second field of /proc/self/statm).
double residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long size = 0;
    long resident = 0;
    const bool read = f != nullptr && std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    if (f != nullptr)
        std::fclose(f);
    return read ? static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) : 0.0;
}

// What a child process measured of its instance.
struct FreshInstance_t {
    double seconds = 0.0;        // construction and open: processor time, user + system
    double residentBytes = 0.0;  // the resident memory they added
};

constexpr const char* FreshChildOption = "--fresh-instance-child";

double processorSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The child: this program started again with FreshChildOption, the
// descriptor to write to and the number of instances. It makes and opens
// that many engines, keeps them all, and writes what it measured.
int freshInstanceChild(int fd, int instances) {
    FreshInstance_t m;
    const double before = residentBytes();
    const double cpuBefore = processorSeconds();
    // As QDV-VST makes them: the engine with its editor (whose pictures wait
    // for the first open).
    std::vector<std::unique_ptr<AudioEffect>> engines;
    for (int i = 0; i < instances; ++i) {
        engines.emplace_back(createVandrelInstance(&plugintest::quietHost, VandrelLayoutVST));
        if (!engines.back())
            return 1;
        static_cast<Vandrel_c*>(engines.back().get())->open();
    }
    m.seconds = processorSeconds() - cpuBefore;
    m.residentBytes = residentBytes() - before;
    return ::write(fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m) ? 0 : 1;
}

// Runs the child in a new process image, so that no memory of an earlier
// instance is reused. False when the child could not run.
bool measureFreshInstances(int instances, FreshInstance_t& out) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string fd = std::to_string(pipeEnds[1]);
        const std::string count = std::to_string(instances);
        ::execl("/proc/self/exe", "bench_drumengine", FreshChildOption, fd.c_str(), count.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    const bool received = ::read(pipeEnds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return received && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Fresh instances (the argument: how many) in a new process per
// repetition: the processor time of their construction and open, and the
// memory they made resident; the median of the repetitions is reported.
void BM_DrumEngineFreshInstance(benchmark::State& state) {
    FreshInstance_t m;
    for (auto _ : state) {
        if (!measureFreshInstances(static_cast<int>(state.range(0)), m)) {
            state.SkipWithError("the child process could not make its instance");
            return;
        }
        state.SetIterationTime(m.seconds);
    }
    state.counters["resident_MB"] = m.residentBytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrumEngineFreshInstance)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The directory's 5576 ids and their link lists, filled into fresh storage.
void BM_DrumEngineSetupDirectory(benchmark::State& state) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (auto _ : state) {
        state.PauseTiming();
        e.getEPASTable().make(Vandrel_c::DirectoryCapacity, Vandrel_c::Instruments);
        state.ResumeTiming();
        e.setupEPAS();
    }
}
BENCHMARK(BM_DrumEngineSetupDirectory)->Unit(benchmark::kMillisecond);

void renderBlocks(benchmark::State& state, EngineRig& rig) {
    for (auto _ : state) {
        rig.render();
        benchmark::DoNotOptimize(rig.channels[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

void BM_DrumEngineIdleBlock(benchmark::State& state) {
    EngineRig rig;
    for (int b = 0; b < 4; ++b)
        rig.render();
    renderBlocks(state, rig);
}
BENCHMARK(BM_DrumEngineIdleBlock);

// Pads 0 .. n-1 play the first kick model, retriggered every 16 blocks.
void BM_DrumEngineKickBlock(benchmark::State& state) {
    const int pads = static_cast<int>(state.range(0));
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (int pad = 0; pad < pads; ++pad) {
        e.getInsSet().setParaVal(pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        e.getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, pad % 16);
    }
    int block = 0;
    for (auto _ : state) {
        if (block++ % 16 == 0)
            for (int pad = 0; pad < pads; ++pad)
                rig.noteOn(pad % 16, 35 + pad, 100, pad);
        rig.render();
        benchmark::DoNotOptimize(rig.channels[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["voices"] = static_cast<double>(e.getNoteTable()->getInUse());
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrumEngineKickBlock)->Arg(8);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == FreshChildOption)
        return freshInstanceChild(std::atoi(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
