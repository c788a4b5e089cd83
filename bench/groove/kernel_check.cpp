// qdv-kernel-check: renders a song with a kit through the drum engine twice,
// on the fast voice and effect kernels and on the reference kernels (the
// plain ones the fast kernels stand in for), and compares every sample of
// the first two outputs. The fast kernels may differ from their references
// by at most -110 dBFS a sample; a whole song is where a kernel whose error
// builds up over time shows it.
//
//   qdv-kernel-check [--full-chain] KIT_DIR MIDI_FILE
//
// The engine is this program's own (linked in, as the plug-in's factory
// makes it) and the song is played as qdv-render plays it through the
// plug-in. The two renders run at once in two processes that part just
// before the engines are made, so both draw the same random numbers; the
// reference render's frames come over a pipe and are compared as they
// arrive, so memory stays flat over any song length. Prints the largest
// difference, its frame and the reference's peak:
//
//   frames=<frames compared>
//   peak_dbfs=<the reference's peak>
//   largest_difference=<linear>
//   largest_difference_dbfs=<dBFS>
//   at_frame=<frame of the largest difference>
#include "dsp/WideLanes.h"
#include "shells/vst/VandrelFactory.h"
#include "tools/host/PluginHost.h"
#include "tools/kit/KitChunk.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"
#include "tools/render/SongRender.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitRender = 2;      // a render or the reference process failed
constexpr int kExitFile = 3;        // the kit or the MIDI file could not be read
constexpr int kExitDifference = 4;  // a sample lies beyond the tolerance

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;
constexpr int kChannels = 2;
// The tolerance of a fast kernel against its reference: -110 dBFS.
constexpr double kToleranceDb = -110.0;
const double kTolerance = std::pow(10.0, kToleranceDb / 20.0);
// The reference must sound: below this peak the comparison says little.
constexpr float kLeastPeak = 0.1f;

void usage(std::ostream& out) {
    out << "usage: qdv-kernel-check [--full-chain] KIT_DIR MIDI_FILE\n"
           "\n"
           "Renders MIDI_FILE with the kit folder KIT_DIR through the drum engine on its\n"
           "fast kernels and on its reference kernels, at once in two processes, as\n"
           "qdv-render renders it, and compares every sample of the first two outputs.\n"
           "Prints the frames compared, the reference's peak and the largest difference.\n"
           "\n"
           "  --full-chain  every pad through its voice filter, an insert compressor and\n"
           "                both sends into a reverb, a ping-pong delay and a flanger\n"
           "\n"
           "exit codes: 0 every sample within -110 dBFS, 1 bad command line, 2 a render\n"
           "failed, 3 the kit or the MIDI file could not be read, 4 a sample differs by\n"
           "more (or the renders differ in length, or the reference is nearly silent).\n";
}

AEffect* vstEntry(audioMasterCallback host) {
    AudioEffect* effect = createVandrelInstance(host, VandrelLayoutVST);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}

// Renders the song into sink with the chunk; false with a message.
bool render(const std::vector<uint8_t>& chunk, const qdvrender::Song& song, const qdvrender::FrameSink& sink,
            std::string* error) {
    qdvhost::HostSetup setup;
    setup.sampleRate = kSampleRate;
    setup.blockSize = kBlockSize;
    setup.tempo = song.tempoAt(0);
    qdvhost::PluginHost host(setup);
    host.setRecording(false);
    if (!host.attach(&vstEntry, error))
        return false;
    host.open();
    host.applyAudioSettings();
    if (host.setChunk(chunk, false) == 0) {
        *error = "the engine refused the kit";
        return false;
    }
    host.resume();
    qdvrender::RenderSettings settings;
    settings.sampleRate = kSampleRate;
    settings.blockSize = kBlockSize;
    qdvrender::RenderOutcome outcome;
    const bool done = qdvrender::renderSong(host, song, settings, sink, outcome);
    host.suspend();
    host.close();
    if (!done)
        *error = outcome.writeError.empty() ? "the render failed" : outcome.writeError;
    return done;
}

bool writeAll(int fd, const void* data, size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `bytes`; false at the end of the pipe or on an error.
bool readAll(int fd, void* data, size_t bytes) {
    auto* p = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::read(fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// The reference process: renders on the reference kernels and writes the
// kept frames into the pipe, interleaved.
[[noreturn]] void referenceProcess(int fd, const std::vector<uint8_t>& chunk, const qdvrender::Song& song) {
    WideLanes::forceSse2 = true;
    std::vector<float> interleaved;
    const qdvrender::FrameSink sink = [&](const float* const* channels, int64_t frames, std::string* error) {
        interleaved.resize(static_cast<size_t>(frames) * kChannels);
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < kChannels; ++c)
                interleaved[static_cast<size_t>(f * kChannels + c)] = channels[c][f];
        if (writeAll(fd, interleaved.data(), interleaved.size() * sizeof(float)))
            return true;
        *error = "the pipe to the comparison closed";
        return false;
    };
    std::string error;
    const bool done = render(chunk, song, sink, &error);
    if (!done)
        std::cerr << "qdv-kernel-check: reference kernels: " << error << "\n";
    ::close(fd);
    std::_Exit(done ? kExitOk : kExitRender);
}

struct Comparison {
    int64_t frames = 0;
    float peak = 0.0f;
    double largest = 0.0;
    int64_t largestAt = 0;
    bool shorterReference = false;  // the pipe ended before the fast render did
};

} // namespace

int main(int argc, char** argv) {
    bool fullChain = false;
    std::string kitDir, midiPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return kExitOk;
        }
        if (arg == "--full-chain") {
            fullChain = true;
        } else if (arg.rfind("-", 0) == 0) {
            std::cerr << "qdv-kernel-check: unknown option " << arg << "\n";
            usage(std::cerr);
            return kExitUsage;
        } else if (!qdvrender::takeKitAndSong("qdv-kernel-check", arg, kitDir, midiPath)) {
            return kExitUsage;
        }
    }
    if (midiPath.empty()) {
        usage(std::cerr);
        return kExitUsage;
    }
    if (!WideLanes::supported) {
        std::cout << "no AVX2 here: the reference kernels are the ones that run\n";
        return kExitOk;
    }
    std::string error;
    qdvkit::Kit kit;
    qdvrender::Song song;
    if (!qdvkit::readKit(kitDir, kit, &error) || !qdvrender::readSong(midiPath, kSampleRate, song, &error)) {
        std::cerr << "qdv-kernel-check: " << error << "\n";
        return kExitFile;
    }
    std::vector<uint8_t> chunk;
    qdvkit::KitChunkOptions options;
    options.sampleRate = kSampleRate;
    options.blockSize = kBlockSize;
    options.fullChain = fullChain;
    if (!qdvkit::makeKitChunk(kit, options, chunk, &error)) {
        std::cerr << "qdv-kernel-check: " << error << "\n";
        return kExitFile;
    }

    int fds[2];
    if (::pipe(fds) != 0) {
        std::cerr << "qdv-kernel-check: no pipe: " << std::strerror(errno) << "\n";
        return kExitRender;
    }
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0) {
        std::cerr << "qdv-kernel-check: cannot start the reference render: " << std::strerror(errno) << "\n";
        return kExitRender;
    }
    if (child == 0) {
        ::close(fds[0]);
        referenceProcess(fds[1], chunk, song);
    }
    ::close(fds[1]);

    Comparison result;
    std::vector<float> reference;
    const qdvrender::FrameSink compare = [&](const float* const* channels, int64_t frames, std::string*) {
        reference.resize(static_cast<size_t>(frames) * kChannels);
        if (!readAll(fds[0], reference.data(), reference.size() * sizeof(float))) {
            result.shorterReference = true;
            return true;
        }
        for (int64_t f = 0; f < frames; ++f) {
            for (int c = 0; c < kChannels; ++c) {
                const float r = reference[static_cast<size_t>(f * kChannels + c)];
                result.peak = std::max(result.peak, std::fabs(r));
                const double d = std::fabs(static_cast<double>(channels[c][f]) - r);
                // A NaN on either side counts as the largest difference.
                if (!(d <= result.largest)) {
                    result.largest = std::isnan(d) ? INFINITY : d;
                    result.largestAt = result.frames + f;
                }
            }
        }
        result.frames += frames;
        return true;
    };
    const bool rendered = render(chunk, song, compare, &error);
    // Whatever the reference still sends is more than the fast render kept.
    float extra = 0.0f;
    const bool longerReference = ::read(fds[0], &extra, sizeof extra) > 0;
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!rendered) {
        std::cerr << "qdv-kernel-check: fast kernels: " << error << "\n";
        return kExitRender;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kExitOk) {
        std::cerr << "qdv-kernel-check: the reference render failed\n";
        return kExitRender;
    }
    const double db = result.largest > 0.0 ? 20.0 * std::log10(result.largest) : -INFINITY;
    std::printf("frames=%lld\npeak_dbfs=%.1f\nlargest_difference=%.3g\nlargest_difference_dbfs=%.1f\nat_frame=%lld\n",
                static_cast<long long>(result.frames), 20.0 * std::log10(std::max(result.peak, 1e-30f)),
                result.largest, db, static_cast<long long>(result.largestAt));
    if (result.shorterReference || longerReference) {
        std::cerr << "qdv-kernel-check: the renders differ in length\n";
        return kExitDifference;
    }
    if (result.peak < kLeastPeak) {
        std::cerr << "qdv-kernel-check: the reference is nearly silent: the comparison says little\n";
        return kExitDifference;
    }
    if (!(result.largest <= kTolerance)) {
        std::cerr << "qdv-kernel-check: a sample differs by " << db << " dBFS, beyond " << kToleranceDb << "\n";
        return kExitDifference;
    }
    return kExitOk;
}
