// The drum engine's audio path at full load: 64 voices sounding at once,
// eight sampled pads of eight notes each, every pad through its voice
// filter, an insert effect and both sends into send units running a reverb,
// a ping-pong delay and a flanger (the kit qdv-render --full-chain plays).
// Blocks of 64 frames at 44.1 kHz; the counters give the processor time of
// the worst block, of the block that starts the 64 notes (taking them from
// the host included: its 99th percentile, median, least and greatest over
// the rounds), of a steady block of the same rounds (all 64 voices sounding,
// no note starting: the block half a second after each note block, so that
// note blocks and steady blocks alternate through the run; its median and
// 99th percentile, and the note block's over it), and the mean block, each
// as a share of the block's own duration.
// QDV_FULLCHAIN_TRACE=1 adds one line per round on the note block (RoundTrace).
#include "engine/Vandrel_c.h"
#include "tools/host/WavFile.h"
#include "tools/kit/KitChunk.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 64;
constexpr int kPads = 8, kNotesPerPad = 8, kFirstNote = 36;
constexpr double kSampleSeconds = 1.5;
// Blocks measured while all voices sound, then blocks until they are over.
constexpr int kMeasuredBlocks = static_cast<int>(1.0 * kRate / kBlock);
constexpr int kSettleBlocks = static_cast<int>(1.0 * kRate / kBlock);
// The steady block of a round: half a second after its note block.
constexpr int kSteadyBlock = kMeasuredBlocks / 2;
// Rounds of 64 note starts: enough for a 99th percentile of their blocks.
// QDV_FULLCHAIN_ROUNDS sets fewer for a run under a profiler.
int rounds() {
    const char* text = std::getenv("QDV_FULLCHAIN_ROUNDS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 100;
}

// Processor time of this thread: a block's cost without the time the
// thread waited for a processor on a busy machine.
double threadSeconds() {
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What sets a slow note block apart from a fast one, for a diagnosis run
// (QDV_FULLCHAIN_TRACE=1): before each note block, the time of one load from
// memory (a chain of dependent loads through a buffer larger than the
// caches, on lines the machine's other work may have pushed out); during it,
// the thread's page faults and context switches, and those since the last
// note block. A slow round with slow loads waited for the machine's memory;
// one with fast loads and no fault or switch did more of its own. The probe
// and the counters run outside the timed block; the trace goes to stderr.
class RoundTrace {
public:
    RoundTrace() {
        const char* text = std::getenv("QDV_FULLCHAIN_TRACE");
        on = text != nullptr && text[0] != '\0' && text[0] != '0';
        if (!on)
            return;
        // One random cycle through ProbeLoads lines of the buffer.
        chain.assign(ProbeBytes / sizeof(uint32_t), 0);
        constexpr uint32_t Lines = ProbeBytes / LineBytes;
        uint32_t at = 0, noise = 2463534242u;
        for (int k = 0; k < ProbeLoads - 1; ++k) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t next = (noise >> 8) % Lines * WordsPerLine;
            chain[at] = next;
            at = next;
        }
        chain[at] = 0;
        counters(last);
    }

    // Before the note block: the memory probe and the thread's counters.
    void before() {
        if (!on)
            return;
        const double t0 = threadSeconds();
        uint32_t at = 0;
        for (int k = 0; k < ProbeLoads; ++k)
            at = chain[at];
        loadNanoseconds = (threadSeconds() - t0) * 1e9 / ProbeLoads;
        benchmark::DoNotOptimize(at);
        counters(start);
    }

    // After it: one line on the round.
    void after(int round, double share) {
        if (!on)
            return;
        rusage end {};
        counters(end);
        std::fprintf(stderr,
                     "round %d note_block %.4f load_ns %.1f faults %ld switches %ld switches_between %ld\n", round,
                     share, loadNanoseconds, faults(end) - faults(start), switches(end) - switches(start),
                     switches(start) - switches(last));
        last = end;
    }

private:
    static constexpr uint32_t ProbeBytes = 8u << 20;
    static constexpr uint32_t LineBytes = 64;
    static constexpr uint32_t WordsPerLine = LineBytes / sizeof(uint32_t);
    static constexpr int ProbeLoads = 2000;

    static void counters(rusage& r) { ::getrusage(RUSAGE_THREAD, &r); }
    static long faults(const rusage& r) { return r.ru_minflt + r.ru_majflt; }
    static long switches(const rusage& r) { return r.ru_nvcsw + r.ru_nivcsw; }

    bool on = false;
    std::vector<uint32_t> chain;
    double loadNanoseconds = 0.0;
    rusage start {}, last {};
};

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The block that starts the notes: the host hands them over in the same
// callback as the block that plays them. Kept out of line so that a profiler
// can count this block alone (callgrind --toggle-collect=*noteBlock*).
[[gnu::noinline]] double noteBlock(AEffect* effect, void* notes, float** outs) {
    const double t0 = threadSeconds();
    effect->dispatcher(effect, effProcessEvents, 0, 0, notes, 0.0f);
    effect->processReplacing(effect, nullptr, outs, kBlock);
    return threadSeconds() - t0;
}

// A kit folder of eight long noise hits, made once per process.
std::string makeKitFolder() {
    char pattern[] = "/tmp/qdv-fullchain-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (folder == nullptr)
        return {};
    std::string json = "{\"instruments\": [";
    uint32_t noise = 12345;
    for (int p = 0; p < kPads; ++p) {
        std::vector<std::vector<float>> hit(2, std::vector<float>(static_cast<size_t>(kSampleSeconds * kRate)));
        for (size_t f = 0; f < hit[0].size(); ++f) {
            const float decay = std::exp(-static_cast<float>(f) / static_cast<float>(kRate));
            for (auto& c : hit) {
                noise = noise * 1664525u + 1013904223u;
                c[f] = 0.5f * decay * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
            }
        }
        const std::string name = "hit" + std::to_string(p) + ".wav";
        qdvhost::writeWav(std::string(folder) + "/" + name, hit, kRate, qdvhost::WavFormat::Pcm16);
        if (p > 0)
            json += ',';
        json += "{\"note\": ";
        json += std::to_string(kFirstNote + p);
        json += ", \"layers\": [{\"file\": \"";
        json += name;
        json += "\"}]}";
    }
    json += "]}";
    std::FILE* f = std::fopen((std::string(folder) + "/kit.json").c_str(), "wb");
    if (f == nullptr)
        return {};
    std::fwrite(json.data(), 1, json.size(), f);
    std::fclose(f);
    return folder;
}

struct EventList {
    static constexpr int Capacity = kPads * kNotesPerPad;
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[Capacity] = {};
    VstMidiEvent storage[Capacity] = {};
};

void BM_FullChain64Voices(benchmark::State& state) {
    static const std::string folder = makeKitFolder();
    qdvkit::Kit kit;
    std::string error;
    qdvkit::KitChunkOptions options;
    options.blockSize = kBlock;
    options.fullChain = true;
    std::vector<uint8_t> chunk;
    if (folder.empty() || !qdvkit::readKit(folder, kit, &error) || !qdvkit::makeKitChunk(kit, options, chunk, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto engine = std::make_unique<Vandrel_c>(quietHost);
    AEffect* effect = engine->getAeffect();
    engine->setSampleRate(static_cast<float>(kRate));
    engine->setBlockSize(kBlock);
    engine->open();
    engine->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    const int outputs = effect->numOutputs;
    std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(kBlock));
    std::vector<float*> outs(static_cast<size_t>(outputs));
    for (int c = 0; c < outputs; ++c)
        outs[static_cast<size_t>(c)] = out[static_cast<size_t>(c)].data();
    // Every pad struck eight times in the first block, at velocities
    // spread over the range: 64 voices.
    EventList notes;
    for (int p = 0; p < kPads; ++p) {
        for (int k = 0; k < kNotesPerPad; ++k) {
            VstMidiEvent& e = notes.storage[notes.numEvents];
            e = VstMidiEvent{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            e.deltaFrames = k;
            e.midiData[0] = static_cast<char>(0x99);
            e.midiData[1] = static_cast<char>(kFirstNote + p);
            e.midiData[2] = static_cast<char>(40 + 10 * k);
            notes.events[notes.numEvents] = reinterpret_cast<VstEvent*>(&e);
            ++notes.numEvents;
        }
    }

    // One untimed round first: the effects' memories are touched for the
    // first time there, as in a host's first seconds of play.
    effect->dispatcher(effect, effProcessEvents, 0, 0, &notes, 0.0f);
    for (int b = 0; b < kMeasuredBlocks + kSettleBlocks; ++b)
        effect->processReplacing(effect, nullptr, outs.data(), kBlock);

    double worst = 0.0, total = 0.0;
    int64_t blocks = 0;
    std::vector<double> noteBlocks;
    std::vector<double> steadyBlocks;
    noteBlocks.reserve(static_cast<size_t>(rounds()));
    steadyBlocks.reserve(static_cast<size_t>(rounds()));
    const double blockSeconds = kBlock / kRate;
    RoundTrace trace;
    for (auto _ : state) {
        trace.before();
        const double first = noteBlock(effect, &notes, outs.data());
        trace.after(static_cast<int>(noteBlocks.size()), first / blockSeconds);
        noteBlocks.push_back(first);
        worst = std::max(worst, first);
        double elapsed = first;
        for (int b = 1; b < kMeasuredBlocks; ++b) {
            const double t0 = threadSeconds();
            effect->processReplacing(effect, nullptr, outs.data(), kBlock);
            const double s = threadSeconds() - t0;
            worst = std::max(worst, s);
            elapsed += s;
            if (b == kSteadyBlock)
                steadyBlocks.push_back(s);
        }
        for (int b = 0; b < kSettleBlocks; ++b)
            effect->processReplacing(effect, nullptr, outs.data(), kBlock);
        state.SetIterationTime(elapsed);
        total += elapsed;
        blocks += kMeasuredBlocks;
    }
    state.counters["worst_block_load"] = worst / blockSeconds;
    std::sort(noteBlocks.begin(), noteBlocks.end());
    std::sort(steadyBlocks.begin(), steadyBlocks.end());
    // The nearest rank: the smallest time at or above 99% of the rounds.
    auto p99 = [](const std::vector<double>& sorted) {
        const auto rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
        return sorted[std::max<size_t>(rank, 1) - 1];
    };
    // The middle round: steadier than the tail on a machine whose speed
    // drifts, for comparing two builds.
    auto median = [](const std::vector<double>& sorted) { return sorted[sorted.size() / 2]; };
    if (!noteBlocks.empty()) {
        state.counters["note_block_p99"] = p99(noteBlocks) / blockSeconds;
        state.counters["note_block_max"] = noteBlocks.back() / blockSeconds;
        state.counters["note_block_median"] = median(noteBlocks) / blockSeconds;
        state.counters["note_block_min"] = noteBlocks.front() / blockSeconds;
    }
    if (!noteBlocks.empty() && !steadyBlocks.empty()) {
        state.counters["steady_block_p99"] = p99(steadyBlocks) / blockSeconds;
        state.counters["steady_block_median"] = median(steadyBlocks) / blockSeconds;
        // What the note starts add, as times of a steady block: measured on
        // the same machine in the same minutes, so the machine's drift
        // moves both.
        state.counters["note_over_steady_p99"] = p99(noteBlocks) / p99(steadyBlocks);
        state.counters["note_over_steady_median"] = median(noteBlocks) / median(steadyBlocks);
    }
    state.counters["mean_block_load"] = blocks > 0 ? total / static_cast<double>(blocks) / blockSeconds : 0.0;
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_FullChain64Voices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(rounds());

} // namespace

BENCHMARK_MAIN();
