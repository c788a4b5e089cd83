// Sample file reading speed: one minute of stereo WAV at 44100 Hz, 16 and
// 24 bits, read from a file (in the page cache after the first round) into
// a sample record, and the time to refuse 64 MB of zeros. Bytes per second
// count the file's bytes.
//
// Every load allocates the record's buffers anew. The second argument picks
// what that memory costs: 0 fresh pages from the system each time (as for a
// first load; the page faults dominate on a busy machine), 1 memory the
// allocator keeps and hands out again (reading and conversion alone).
#include "samples/WaveSample_c.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int Rate = 44100;
constexpr int Frames = 60 * Rate;

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A stereo WAV of a minute of two sine tones at the given bit depth.
std::string minuteOfWav(int bits) {
    const int bytes = bits / 8;
    const uint32_t dataBytes = uint32_t(Frames) * 2u * uint32_t(bytes);
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, 2);
    put32(s, Rate);
    put32(s, uint32_t(Rate) * 2u * uint32_t(bytes));
    put16(s, uint16_t(2 * bytes));
    put16(s, uint16_t(bits));
    s += "data";
    put32(s, dataBytes);
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    for (int i = 0; i < Frames; ++i) {
        for (double f : {440.0, 660.0}) {
            const int32_t v = int32_t(std::lround(0.8 * full * std::sin(2.0 * M_PI * f * i / Rate)));
            for (int b = 0; b < bytes; ++b)
                s.push_back(char(uint32_t(v) >> (8 * b)));
        }
    }
    return s;
}

void BM_ReadMinuteOfStereoWav(benchmark::State& state) {
    const int bits = int(state.range(0));
    constexpr int FreshPagesThreshold = 128 * 1024;
    constexpr int KeptMemoryThreshold = 256 * 1024 * 1024;
    const bool keepMemory = state.range(1) != 0;
    ::mallopt(M_MMAP_THRESHOLD, keepMemory ? KeptMemoryThreshold : FreshPagesThreshold);
    ::mallopt(M_TRIM_THRESHOLD, keepMemory ? KeptMemoryThreshold : FreshPagesThreshold);
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qdv-bench-XXXXXX.wav";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    const std::string file = minuteOfWav(bits);
    const bool written = ::write(fd, file.data(), file.size()) == ssize_t(file.size());
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    const Tool::Disk::Path_c wav(path);
    WaveSample_c sample;
    for (auto _ : state) {
        const int frames = sample.loadWAVSample(wav);
        if (frames != Frames)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(sample.left);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    ::unlink(path.c_str());
}
BENCHMARK(BM_ReadMinuteOfStereoWav)
    ->ArgNames({"bits", "keptMemory"})
    ->Args({16, 0})
    ->Args({24, 0})
    ->Args({16, 1})
    ->Args({24, 1})
    ->Unit(benchmark::kMillisecond);

// Files no reader should spend long on: 64 MB of zeros, under a name the
// WAV reader takes and one the AIFF reader takes (refused at their first
// bytes), and 64 MB of zeros after a valid "FORM" header, whose walk meets
// eight million empty chunks before it refuses the file.
void BM_RefuseSixtyFourMegabytesOfZeros(benchmark::State& state) {
    constexpr size_t Bytes = size_t(64) << 20;
    const int kind = int(state.range(0));
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + (kind == 0 ? "/qdv-bench-XXXXXX.wav" : "/qdv-bench-XXXXXX.aif");
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    std::string file(Bytes, '\0');
    if (kind == 2)
        file.replace(0, 12, std::string("FORM\0\0\0\0AIFF", 12));
    const bool written = ::write(fd, file.data(), file.size()) == ssize_t(file.size());
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    const Tool::Disk::Path_c zeros(path);
    WaveSample_c sample;
    for (auto _ : state) {
        if (sample.setSample(zeros))
            state.SkipWithError("a file of zeros was taken");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    ::unlink(path.c_str());
}
BENCHMARK(BM_RefuseSixtyFourMegabytesOfZeros)
    ->ArgNames({"wavAiffForm"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// A valid "RIFF"/"WAVE" or "FORM"/"AIFF" header followed by a gibibyte of
// zeros, as a sparse file: the walk meets a chunk id of four zero bytes
// right after the header and refuses the file there, rather than walking
// 134 million empty chunks eight bytes at a time.
void BM_RefuseHeaderAndAGibibyteOfZeros(benchmark::State& state) {
    constexpr off_t Zeros = off_t(1) << 30;
    const bool aiff = state.range(0) != 0;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + (aiff ? "/qdv-bench-XXXXXX.aif" : "/qdv-bench-XXXXXX.wav");
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    // The form sizes say what follows: the form type and the zeros.
    const std::string header = aiff ? std::string("FORM\x40\x00\x00\x04" "AIFF", 12)
                                    : std::string("RIFF\x04\x00\x00\x40" "WAVE", 12);
    const bool written = ::write(fd, header.data(), header.size()) == ssize_t(header.size()) &&
                         ::ftruncate(fd, off_t(header.size()) + Zeros) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    const Tool::Disk::Path_c file(path);
    WaveSample_c sample;
    for (auto _ : state) {
        if (sample.setSample(file))
            state.SkipWithError("a header and zeros were taken");
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_RefuseHeaderAndAGibibyteOfZeros)->ArgNames({"aiff"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
