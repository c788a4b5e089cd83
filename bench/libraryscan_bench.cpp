// The library content scan on a generated library of 10,000 pad files,
// whose 10,000 sample files lie in the pad type folders, and 1,000 MIDI
// files in 20 style folders: the first scan of a process without caches
// (every pad file read into the engine), the first scan with caches that
// are up to date, the scan of a later instance (the caches only), and the
// MIDI scan alone, and the first scan of a process whose up-to-date pad
// cache is padded with line feeds to just under the cache's size limit
// (the scan writes the cache again without the blank lines; run it alone
// under /usr/bin/time -v for its memory). Each is timed as the engine's open runs it: sample
// loading off, the library-scan flag up. The counter sample_opens counts
// the files opened in the type folders during the scan (inotify): the scan
// reads no sample file, so it stays 0.
//
// The library is made once, in $QDV_BENCH_LIBRARY (default: a folder
// below $TMPDIR or /tmp) and kept for later runs; the preferences and the
// engines' other folders are a fresh temporary folder of each run.

#include "base/Preferences_c.h"
#include "base/ScriptedResponder_c.h"
#include "engine/VandrelGloIns_c.h"
#include "library/LibraryCache.h"
#include "library/tests/LibraryEditor.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <benchmark/benchmark.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace scantest;
namespace fs = std::filesystem;

constexpr int PadFiles = 10000, PadTypes = 12, MidiStyles = 20, MidiPerStyle = 50;
constexpr const char* Descriptions[] = {"Deep", "Punchy", "Dry", "Roomy", "Bright", "Dark", "Snappy", "Soft"};

std::string libraryRoot;

std::string padFolder() { return libraryRoot + "/QD V Groove Harvest/QD V Pads"; }

// A minimal standard MIDI file: one track, one note.
std::string midiBytes() {
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
                                   0, 0x90, 36, 100, 48, 0x80, 36, 0, 0, 0xFF, 0x2F, 0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Makes the library unless a complete one is there.
void makeLibrary() {
    const std::string done = libraryRoot + "/complete";
    if (fs::exists(done))
        return;
    fs::remove_all(libraryRoot);
    fs::create_directories(libraryRoot);
    Preferences_c::shared().setText("QDVData", libraryRoot);
    std::fprintf(stderr, "making the library in %s ...\n", libraryRoot.c_str());
    {
        ScanRig maker(true, false);
        Vandrel_c& e = *maker.engine;
        e.setSampleRate(44100.0f);
        e.setBlockSize(256);
        e.resume();
        using P = VandrelGloIns_c;
        const std::string sources = libraryRoot + "/sources";
        for (int i = 0; i < PadFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "s%05d.wav", i);
            const std::string wav = sources + "/" + name;
            sampletest::writeWav(wav, 64 + i % 64, 1, 44100, [i](int, int f) { return ((f + i) % 16) / 32.0; });
            e.getSampleMemory().setParaPath(0, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename), Path(wav));
            e.getInsSet().setParaVal(0, P::pType, i % PadTypes);
            e.getInsSet().setParaString(0, P::pDescription, std::string(Descriptions[i % 8]) + " " +
                                                                 std::to_string(i % 40));
            e.getInsSet().setParaString(0, P::pUser1, "user " + std::to_string(i % 100));
            e.getInsSet().setParaVal(0, P::pRating, i % 11);
            std::snprintf(name, sizeof name, "Pad %05d.QD_V_Pad", i);
            if (!e.exportPad(0, e.getPadFolder() / Path(name), true, false, false)) {
                std::fprintf(stderr, "could not write %s\n", name);
                std::exit(1);
            }
            fs::remove(wav);
        }
        fs::remove_all(sources);
        const std::string midi = libraryRoot + "/QD V Groove Harvest/QD V MIDI";
        for (int s = 0; s < MidiStyles; ++s) {
            const std::string style = midi + "/Style " + std::to_string(s) + " (" + std::to_string(80 + s) + ")";
            fs::create_directories(style);
            for (int g = 0; g < MidiPerStyle; ++g)
                std::ofstream(style + "/Groove " + std::to_string(g) + " (" + std::to_string(90 + g) + ").mid",
                              std::ios::binary)
                    << midiBytes();
        }
    }
    fs::remove(padFolder() + "/Cache.q5cf");
    std::ofstream(done) << "complete\n";
}

// Counts the files opened in the pad type folders while it lives.
class OpenCounter {
public:
    OpenCounter() : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (int type = 0; type < PadTypes; ++type)
            inotify_add_watch(fd, (padFolder() + "/" + std::to_string(type)).c_str(), IN_OPEN);
    }
    ~OpenCounter() { ::close(fd); }
    int fileOpens() {
        int opens = 0;
        alignas(inotify_event) char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return opens;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_ISDIR) == 0)
                    ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd;
};

// The scan as the engine's open runs it.
void scanAsOpenDoes(Vandrel_c& engine, LibraryEditor& editor) {
    engine.getSampleMemory().setFlagLoadEnabled(false);
    engine.loadFlags().libraryScan = true;
    editor.contentScan();
    engine.getSampleMemory().setFlagLoadEnabled(true);
    engine.loadFlags().libraryScan = false;
}

// An opened engine with the library editor, its scan not yet run.
struct Instance {
    ScanRig rig{true, false};
    LibraryEditor editor{*rig.engine};
};

void check(benchmark::State& state, const LibraryEditor& editor, size_t pads) {
    if (editor.padEngine.getInput().size() != pads || editor.midiEngine.getInput().size() != MidiStyles * MidiPerStyle)
        state.SkipWithError("the scan did not find the library");
}

// First scans of a process, each on a fresh instance; `withCaches`: the
// caches are up to date, else there are none.
void firstScans(benchmark::State& state, bool withCaches) {
    int opens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!withCaches)
            fs::remove(padFolder() + "/Cache.q5cf");
        ContentScan_c::resetProcessStateForTests();
        Instance instance;
        OpenCounter counter;
        state.ResumeTiming();
        scanAsOpenDoes(*instance.rig.engine, instance.editor);
        state.PauseTiming();
        opens += counter.fileOpens();
        check(state, instance.editor, PadFiles);
        if (instance.rig.engine->getSampleMemory().InsHasSamples(ContentScan_c::MetadataInstrument))
            state.SkipWithError("a sample was loaded");
        if (withCaches && instance.editor.lastScan.fetched[ContentScan_c::Pads] != 0)
            state.SkipWithError("the caches were not up to date");
        state.ResumeTiming();
    }
    state.counters["sample_opens"] = opens;
}

void BM_FirstScanWithoutCaches(benchmark::State& state) { firstScans(state, false); }
BENCHMARK(BM_FirstScanWithoutCaches)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Runs one first scan, so the caches are up to date.
void ensureCaches() {
    if (fs::exists(padFolder() + "/Cache.q5cf"))
        return;
    ContentScan_c::resetProcessStateForTests();
    Instance instance;
    scanAsOpenDoes(*instance.rig.engine, instance.editor);
}

void BM_FirstScanWithUpToDateCaches(benchmark::State& state) {
    ensureCaches();
    firstScans(state, true);
}
BENCHMARK(BM_FirstScanWithUpToDateCaches)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_LaterInstanceScan(benchmark::State& state) {
    ensureCaches();
    ContentScan_c::resetProcessStateForTests();
    {
        Instance first;
        scanAsOpenDoes(*first.rig.engine, first.editor);
    }
    Instance instance;
    for (auto _ : state) {
        scanAsOpenDoes(*instance.rig.engine, instance.editor);
        if (instance.editor.lastScan.diskScan)
            state.SkipWithError("a later instance scanned the disk");
    }
    check(state, instance.editor, PadFiles);
}
BENCHMARK(BM_LaterInstanceScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstScanWithACachePaddedToItsLimit(benchmark::State& state) {
    const std::string cache = padFolder() + "/Cache.q5cf";
    for (auto _ : state) {
        state.PauseTiming();
        ensureCaches();
        const auto size = fs::file_size(cache);
        const size_t padding = Tool::Search::Cache::MaxFileBytes - (size_t{1} << 10) - size;
        std::ofstream(cache, std::ios::binary | std::ios::app) << std::string(padding, '\n');
        ContentScan_c::resetProcessStateForTests();
        Instance instance;
        state.ResumeTiming();
        scanAsOpenDoes(*instance.rig.engine, instance.editor);
        state.PauseTiming();
        check(state, instance.editor, PadFiles);
        if (instance.editor.lastScan.fetched[ContentScan_c::Pads] != 0)
            state.SkipWithError("pad files were read again");
        if (fs::file_size(cache) != size)
            state.SkipWithError("the cache was not written again without its blank lines");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstScanWithACachePaddedToItsLimit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MidiScan(benchmark::State& state) {
    Instance instance;
    ScanReport_c report;
    for (auto _ : state)
        MidiScan_c::midiFilesScan(*instance.rig.engine, instance.editor.midiEngine, report);
    if (instance.editor.midiEngine.getInput().size() != MidiStyles * MidiPerStyle || !report.empty())
        state.SkipWithError("the MIDI scan did not find the library");
}
BENCHMARK(BM_MidiScan)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A fresh folder for the preferences and the engines' own folders: the
    // user's are never touched.
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/qdvbench-XXXXXX";
    if (!mkdtemp(root.data()))
        return 2;
    const char* kept = std::getenv("QDV_BENCH_LIBRARY");
    libraryRoot = kept && *kept ? kept : std::string(base && *base ? base : "/tmp") + "/qdv-libraryscan-bench";
    for (const char* sub : {"/config", "/data"})
        fs::create_directories(root + sub);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ScriptedResponder_c responder;
    ScopedResponder_c quiet(responder);

    makeLibrary();
    Preferences_c::shared().setText("QDVData", libraryRoot);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
