// qdv-probe-onsets: prints the frames at which sound starts in a WAV file,
// one a line: a frame whose magnitude on any channel reaches the threshold
// after at least a tenth of a second below it. The benchmark comparison
// renders the tempo probe with each renderer and checks the distance of
// the two onsets it prints.
//
//   qdv-probe-onsets FILE.wav [--threshold LEVEL]
#include "tools/host/WavFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr float kDefaultThreshold = 0.05f;  // about -26 dBFS
constexpr double kQuietSeconds = 0.1;
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFile = 3;

void usage(std::ostream& out) {
    out << "usage: qdv-probe-onsets FILE.wav [--threshold LEVEL]\n"
           "\n"
           "Prints the frame of every onset in FILE.wav, one a line: where any channel\n"
           "reaches LEVEL (default 0.05) after a tenth of a second below it.\n"
           "\n"
           "exit codes: 0 done, 1 bad command line, 3 the file could not be read.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    float threshold = kDefaultThreshold;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return kExitOk;
        }
        if (arg == "--threshold" && i + 1 < argc) {
            char* end = nullptr;
            threshold = std::strtof(argv[++i], &end);
            if (*end != 0 || !(threshold > 0.0f)) {
                std::cerr << "qdv-probe-onsets: --threshold takes a level above 0\n";
                return kExitUsage;
            }
        } else if (path.empty() && arg.rfind("-", 0) != 0) {
            path = arg;
        } else {
            std::cerr << "qdv-probe-onsets: cannot take " << arg << "\n";
            usage(std::cerr);
            return kExitUsage;
        }
    }
    if (path.empty()) {
        usage(std::cerr);
        return kExitUsage;
    }
    qdvhost::WavData wav;
    std::string error;
    if (!qdvhost::readWav(path, wav, &error)) {
        std::cerr << "qdv-probe-onsets: " << path << ": " << error << "\n";
        return kExitFile;
    }
    const auto quietFrames = static_cast<int64_t>(kQuietSeconds * wav.sampleRate);
    const int64_t frames = wav.channels.empty() ? 0 : static_cast<int64_t>(wav.channels[0].size());
    int64_t quiet = quietFrames;  // the start of the file counts as quiet
    for (int64_t f = 0; f < frames; ++f) {
        bool loud = false;
        for (const auto& c : wav.channels)
            loud = loud || std::fabs(c[static_cast<size_t>(f)]) >= threshold;
        if (loud && quiet >= quietFrames)
            std::cout << f << "\n";
        quiet = loud ? 0 : quiet + 1;
    }
    return std::cout.flush() ? kExitOk : kExitFile;
}
