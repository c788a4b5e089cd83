// qdv-render: renders a MIDI file through the drum machine's VST 2 plug-in
// with a kit folder, as a host would: the plug-in is loaded through its
// entry, receives the kit as a bank chunk (the state a host restores with a
// project), and plays the file at its own tempo in blocks of 256 frames,
// the transport stopping at the song's end (its end-of-track), until its
// last voice has ended.
// The first two outputs go to a WAV file, written block by block as the
// render goes; the figures of the render go to standard output:
//
//   audio_seconds=<length of the WAV>
//   cpu_seconds=<processor time of the render and its writing, user + system>
//   rtf=<audio_seconds / cpu_seconds>
//   peak_dbfs=<the largest magnitude of the WAV's samples, in dB of full scale>
//
// On a terminal, standard error shows the render's progress on one line and
// ends with a line naming the file, its length and its peak level.
//
// Notes of the song that no pad or slice of the kit takes are counted on
// standard error by channel and key; the render still counts as done.
//
// Every failure is told on standard error with its reason and a non-zero
// exit code; the WAV file is written whole or not at all, so a failed or
// interrupted render or write leaves the file named by --out as it was. A
// signal that comes once the new file has taken its place no longer ends
// the program: it finishes and reports.
#include "Source/Synth/SampleRates.h"
#include "base/Disk.h"
#include "tools/files/SameFile.h"
#include "tools/host/OutputFile.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavWriter.h"
#include "tools/kit/KitChunk.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"
#include "tools/render/SongRender.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace qdvrender;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;   // bad command line
constexpr int kExitLoad = 2;    // the plug-in could not be loaded or refused the kit
constexpr int kExitFile = 3;    // a kit, sample or MIDI file, or the WAV, could not be read or written

constexpr double kDefaultSampleRate = 44100.0;
// Sample rates a render takes: whole numbers (as a WAV file holds them)
// in the range the plug-in runs at.
constexpr long kMinSampleRate = static_cast<long>(SampleRates::Lowest);
constexpr long kMaxSampleRate = static_cast<long>(SampleRates::Highest);
constexpr int kBlockSize = 256;
constexpr const char* kOutEnvironment = "BENCH_OUT_WAV";
// Where the plug-in is looked for when --plugin names none: beside the
// build's tools, beside an install's tools (PREFIX/bin and PREFIX/lib/vst),
// then in the installing user's ~/.vst.
constexpr const char* kPluginFile = "QDV-VST.so";
constexpr const char* kPluginBesideBuildTools = "../shells/vst/";
constexpr const char* kPluginBesideInstalledTools = "../lib/vst/";
constexpr const char* kPluginOfUser = "/.vst/";
// The test hook's environment variable (signalAtTestStep).
constexpr const char* kTestSignalStep = "QDV_RENDER_TEST_SIGNAL_AT";
// The progress line is drawn again at most this often.
constexpr std::chrono::milliseconds kProgressEvery{100};

void usage(std::ostream& out) {
    out << "usage: qdv-render [options] KIT MIDI_FILE\n"
           "\n"
           "Renders MIDI_FILE at its own tempo through the drum machine's plug-in with KIT:\n"
           "a kit folder (KIT/kit.json) or a kit file of the instrument (.QD_V_Kit), in\n"
           "blocks of 256 frames, until the song has ended and its last voice has died away.\n"
           "\n"
           "  --out FILE.wav     write the first two outputs; without it the file named by\n"
           "                     $BENCH_OUT_WAV, if set, and else none. The file is written\n"
           "                     whole or not at all: a failed or interrupted render or write\n"
           "                     leaves it as it was. A file the render reads (the song,\n"
           "                     the kit, its samples, the plug-in) is refused, by any path.\n"
           "  --rate HZ          the sample rate, 8000 to 384000 (default 44100)\n"
           "  --format F         the WAV's samples: float (32-bit, the default), pcm24, pcm16\n"
           "  --plugin FILE.so   the plug-in to load; without it QDV-VST.so is looked for\n"
           "                     beside the build's tools, in the lib/vst folder beside an\n"
           "                     install's bin folder, and in ~/.vst\n"
           "  --full-chain       every pad through its voice filter, a compressor and both\n"
           "                     sends, into send units with reverb, ping-pong delay and\n"
           "                     flanger (a kit folder only: a kit file keeps its own)\n"
           "\n"
           "prints audio_seconds=, cpu_seconds= (user + system time of the render and its\n"
           "writing), rtf= and peak_dbfs= on standard output; on a terminal, standard error\n"
           "shows the progress and the file written.\n"
           "exit codes: 0 done, 1 bad command line, 2 the plug-in could not be loaded or\n"
           "refused the kit, 3 a kit, sample or MIDI file could not be read, or the WAV\n"
           "could not be written (the render ends at the first failed write; a song longer\n"
           "than a WAV file holds is refused before it is rendered); ended by a signal (Ctrl-C: 130, SIGTERM: 143) before the\n"
           "WAV is in place, it leaves the file as it was and no new file behind.\n"
           "Notes that no pad or slice takes are counted on standard error by channel\n"
           "and key.\n";
}

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    return Tool::Disk::splitPath(path).folder;
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The plug-in qdv-render plays through when none is named, and the places
// looked at (for the message when there is none).
std::string defaultPlugin(std::string& lookedAt) {
    const std::string tools = programFolder() + "/";
    std::vector<std::string> places = {tools + kPluginBesideBuildTools + kPluginFile,
                                       tools + kPluginBesideInstalledTools + kPluginFile};
    if (const std::string home = Tool::Disk::homeFolder(); !home.empty())
        places.push_back(home + kPluginOfUser + kPluginFile);
    for (const std::string& place : places) {
        if (isFile(place))
            return place;
        lookedAt += (lookedAt.empty() ? "" : ", ") + place;
    }
    return {};
}

bool parseFormat(const std::string& name, qdvhost::WavFormat& out) {
    const struct {
        const char* name;
        qdvhost::WavFormat format;
    } formats[] = {{"float", qdvhost::WavFormat::Float32},
                   {"pcm24", qdvhost::WavFormat::Pcm24},
                   {"pcm16", qdvhost::WavFormat::Pcm16}};
    for (const auto& f : formats)
        if (name == f.name) {
            out = f.format;
            return true;
        }
    return false;
}

const char* formatName(qdvhost::WavFormat format) {
    switch (format) {
    case qdvhost::WavFormat::Pcm24: return "24-bit";
    case qdvhost::WavFormat::Pcm16: return "16-bit";
    case qdvhost::WavFormat::Float32: break;
    }
    return "32-bit float";
}

bool parseRate(const std::string& text, double& out) {
    char* end = nullptr;
    errno = 0;
    const long rate = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno != 0 || rate < kMinSampleRate || rate > kMaxSampleRate)
        return false;
    out = static_cast<double>(rate);
    return true;
}

double decibels(float magnitude) { return 20.0 * std::log10(static_cast<double>(magnitude)); }

// "1:02.5" for 62.5 seconds.
std::string clockText(double seconds) {
    const auto tenths = static_cast<long long>(std::floor(std::max(seconds, 0.0) * 10.0));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

// A length for a user: "155 h 20 min 15 s", "3 min 2 s", "12 s".
std::string durationText(double seconds) {
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    const long long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    std::string text;
    if (hours > 0)
        text += std::to_string(hours) + " h ";
    if (hours > 0 || minutes > 0)
        text += std::to_string(minutes) + " min ";
    return text + std::to_string(rest) + " s";
}

// The render's progress on one line of a terminal, drawn over itself.
class ProgressLine {
public:
    ProgressLine(bool shown, double sampleRate) : shown(shown), rate(sampleRate) {}

    void update(const RenderProgress& p) {
        if (!shown)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn && now - last < kProgressEvery)
            return;
        last = now;
        drawn = true;
        const double at = static_cast<double>(p.frames) / rate;
        const double end = static_cast<double>(p.songEnd) / rate;
        const double speed = p.cpuSeconds > 0.0 ? at / p.cpuSeconds : 0.0;
        std::string text = "qdv-render: " + clockText(at);
        if (p.frames <= p.songEnd) {
            const int percent = end > 0.0 ? static_cast<int>(100.0 * at / end) : 100;
            text += " of " + clockText(end) + " (" + std::to_string(percent) + "%)";
        } else {
            text += ", the tails after the song's end";
        }
        char speedText[48];
        std::snprintf(speedText, sizeof speedText, ", %.0fx real time", speed);
        std::fprintf(stderr, "\r%s%s\033[K", text.c_str(), speedText);
        std::fflush(stderr);
    }

    // Clears the line, so that what follows starts on an empty one.
    void clear() {
        if (!drawn)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn = false;
    }

private:
    bool shown;
    double rate;
    bool drawn = false;
    std::chrono::steady_clock::time_point last;
};

// A test hook: QDV_RENDER_TEST_SIGNAL_AT names a step of the final write
// ("close", "sync", "rename", "renamed" or "report") at which the program
// sends itself SIGINT, as a Ctrl-C landing just then would.
void signalAtTestStep(const char* step) {
    static const char* const at = std::getenv(kTestSignalStep);
    if (at != nullptr && std::strcmp(at, step) == 0)
        std::raise(SIGINT);
}

// "-3.2 dBFS", or "silence".
std::string peakText(float peak) {
    if (!(peak > 0.0f))
        return "silence";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dBFS", decibels(peak));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit then fails with its reason (the
    // default of the signal would end the program without a word).
    std::signal(SIGXFSZ, SIG_IGN);
    qdvhost::removeNewFilesOnSignals();
    qdvkit::keepFreedMemory();
    qdvkit::leaveUnreadLinesToThePlugin();
    std::string pluginPath, outPath, kitDir, midiPath;
    bool fullChain = false;
    double sampleRate = kDefaultSampleRate;
    qdvhost::WavFormat format = qdvhost::WavFormat::Float32;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            std::cout.flush();
            return std::cout ? kExitOk : kExitFile;
        }
        if (arg == "--full-chain") {
            fullChain = true;
        } else if (arg == "--plugin" || arg == "--out" || arg == "--rate" || arg == "--format") {
            if (i + 1 >= argc) {
                std::cerr << "qdv-render: " << arg << " needs a value\n";
                return kExitUsage;
            }
            const std::string value = argv[++i];
            if (arg == "--plugin") {
                pluginPath = value;
            } else if (arg == "--out") {
                outPath = value;
            } else if (arg == "--rate" && !parseRate(value, sampleRate)) {
                std::cerr << "qdv-render: --rate takes a sample rate in Hz from " << kMinSampleRate << " to "
                          << kMaxSampleRate << ", not " << value << "\n";
                return kExitUsage;
            } else if (arg == "--format" && !parseFormat(value, format)) {
                std::cerr << "qdv-render: --format takes float, pcm24 or pcm16, not " << value << "\n";
                return kExitUsage;
            }
        } else if (arg.rfind("-", 0) == 0) {
            std::cerr << "qdv-render: unknown option " << arg << "\n";
            usage(std::cerr);
            return kExitUsage;
        } else if (!takeKitAndSong("qdv-render", arg, kitDir, midiPath)) {
            return kExitUsage;
        }
    }
    if (midiPath.empty()) {
        std::cerr << "qdv-render: a kit folder and a MIDI file are needed\n";
        usage(std::cerr);
        return kExitUsage;
    }
    const bool kitFile = qdvkit::isKitFile(kitDir);
    if (fullChain && kitFile) {
        std::cerr << "qdv-render: --full-chain sets up the pads of a kit folder; the kit file " << kitDir
                  << " plays with its own effects: leave out --full-chain\n";
        return kExitUsage;
    }
    std::string outRole = "--out";
    if (outPath.empty())
        if (const char* env = std::getenv(kOutEnvironment); env != nullptr) {
            outPath = env;
            outRole = std::string("$") + kOutEnvironment;
        }
    if (outPath == "-") {
        std::cerr << "qdv-render: --out -: the WAV cannot go to standard output, which carries the render's "
                     "figures: name a file\n";
        return kExitUsage;
    }
    if (pluginPath.empty()) {
        std::string lookedAt;
        pluginPath = defaultPlugin(lookedAt);
        if (pluginPath.empty()) {
            std::cerr << "qdv-render: no plug-in " << kPluginFile << " found (looked for " << lookedAt
                      << "): name one with --plugin\n";
            return kExitLoad;
        }
    }

    std::string error;
    qdvkit::Kit kit;
    if (!kitFile && !qdvkit::readKit(kitDir, kit, &error)) {
        std::cerr << "qdv-render: " << error << "\n";
        return kExitFile;
    }
    Song song;
    if (!readSong(midiPath, sampleRate, song, &error)) {
        std::cerr << "qdv-render: " << error << "\n";
        return kExitFile;
    }
    for (const std::string& damage : song.damage)
        std::cerr << "qdv-render: " << midiPath << ": " << damage << "; the notes before that are played\n";
    std::vector<uint8_t> chunk;
    qdvkit::KitChunkReport kitReport;
    qdvkit::KitChunkOptions options;
    options.sampleRate = sampleRate;
    options.blockSize = kBlockSize;
    options.fullChain = fullChain;
    // The WAV may not take the place of a file the render reads: those
    // known now are looked at before the kit is made, the samples a kit
    // file finds once it is.
    const auto wavTakesAnInput = [&](const std::vector<std::string>& files) {
        std::vector<qdvfiles::NamedFile> inputs = {{"the MIDI file", midiPath}, {"the plug-in", pluginPath}};
        for (size_t f = 0; f < files.size(); ++f)
            inputs.push_back(f > 0      ? qdvfiles::NamedFile{"the sample", files[f], "of the kit " + kitDir}
                             : kitFile ? qdvfiles::NamedFile{"the kit file", files[f], {}}
                                       : qdvfiles::NamedFile{"the kit's description", files[f], {}});
        const std::string shared = qdvfiles::sharedFile(inputs, {{outRole, outPath}});
        if (!shared.empty())
            std::cerr << "qdv-render: " << shared << "\n";
        return !shared.empty();
    };
    if (wavTakesAnInput(kitFile ? std::vector<std::string>{kitDir} : qdvkit::kitFiles(kit)))
        return kExitUsage;
    if (kitFile ? !qdvkit::makeKitFileChunk(kitDir, options, chunk, &error, &kitReport)
                : !qdvkit::makeKitChunk(kit, options, chunk, &error, &kitReport)) {
        std::cerr << "qdv-render: " << error << "\n";
        return kExitFile;
    }
    if (kitFile && wavTakesAnInput(kitReport.filesRead))
        return kExitUsage;
    for (const std::string& cut : kitReport.cutSamples)
        std::cerr << "qdv-render: " << cut << "\n";
    qdvhost::OutputFile wavFile;
    if (outPath.empty()) {
        std::cerr << "qdv-render: neither --out nor $" << kOutEnvironment
                  << " names a WAV file: the render is measured, not written\n";
    } else if (!wavFile.open(outPath, &error)) {
        std::cerr << "qdv-render: cannot write " << outPath << ": " << error << "\n";
        return kExitFile;
    }

    qdvhost::HostSetup setup;
    setup.sampleRate = sampleRate;
    setup.blockSize = kBlockSize;
    setup.tempo = song.tempoAt(0);
    qdvhost::PluginHost host(setup);
    host.setRecording(false);
    if (!host.load(pluginPath, &error)) {
        std::cerr << "qdv-render: " << pluginPath << ": " << error << "\n";
        return kExitLoad;
    }
    if (host.effect()->numOutputs < 1) {
        std::cerr << "qdv-render: " << pluginPath << " has no outputs\n";
        return kExitLoad;
    }
    host.open();
    host.applyAudioSettings();
    if (host.setChunk(chunk, false) == 0) {
        std::cerr << "qdv-render: " << pluginPath << " refused the kit\n";
        return kExitLoad;
    }
    host.resume();
    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = kBlockSize;
    ProgressLine progress(::isatty(STDERR_FILENO) == 1, sampleRate);
    settings.progress = [&progress](const RenderProgress& p) { progress.update(p); };
    qdvhost::WavWriter wav;
    const int keptChannels = std::min(host.effect()->numOutputs, 2);
    // A song the WAV cannot hold is refused before it is rendered.
    const int64_t songFrames = std::max(song.endFrame, song.events.back().frame + 1);
    if (const int64_t most = qdvhost::WavWriter::maxFrames(keptChannels, format);
        !outPath.empty() && songFrames > most) {
        std::cerr << "qdv-render: cannot write " << outPath << ": the song lasts "
                  << durationText(static_cast<double>(songFrames) / sampleRate)
                  << " (to its end), and a WAV file holds at most " << durationText(static_cast<double>(most) / sampleRate) << " of " << formatName(format) << " "
                  << (keptChannels == 1 ? "mono" : "stereo") << " at " << static_cast<long>(sampleRate) << " Hz\n";
        return kExitFile;
    }
    if (!outPath.empty() && !wav.open(wavFile.writePath(), keptChannels, sampleRate, format, &error)) {
        std::cerr << "qdv-render: cannot write " << outPath << ": " << error << "\n";
        return kExitFile;
    }
    RenderOutcome rendered;
    const bool renderedAll = renderSong(host, song, settings, outPath.empty() ? nullptr : &wav, rendered);
    progress.clear();
    host.suspend();
    host.close();
    if (rendered.tailCut)
        std::cerr << "qdv-render: the render stopped " << settings.maxTailSeconds
                  << " s after the song's end with sound still going: a tail is cut off\n";

    // A signal before the new file takes the target's place ends the
    // program and leaves the target as it was; once the file is in place,
    // the program finishes and reports.
    if (!outPath.empty()) {
        if (!renderedAll)
            error = rendered.writeError.empty() ? "the render failed" : rendered.writeError;
        signalAtTestStep("close");
        if (!renderedAll || !wav.close(&error) || !wavFile.commitAsLastChange(&error, signalAtTestStep)) {
            std::cerr << "qdv-render: cannot write " << outPath << ": " << error << "\n";
            return kExitFile;
        }
    }
    signalAtTestStep("report");
    // Notes the kit does not hear leave the render without them: that is no
    // failure of the render, but the user is told which and how many.
    for (const std::string& line : unheardNotes(song, kitReport.hearing.keys, kitReport.hearing.slices))
        std::cerr << "qdv-render: " << line << "\n";
    if (::isatty(STDERR_FILENO) == 1) {
        const bool clipped = rendered.peak > 1.0f && format != qdvhost::WavFormat::Float32;
        std::cerr << "qdv-render: " << (outPath.empty() ? "rendered, not written" : "wrote " + outPath) << ": "
                  << clockText(rendered.audioSeconds()) << ", " << keptChannels
                  << (keptChannels == 1 ? " channel" : " channels") << ", " << formatName(format) << " at "
                  << static_cast<long>(sampleRate) << " Hz, peak " << peakText(rendered.peak)
                  << (clipped ? " (clipped in the file)" : "") << "\n";
    }
    std::printf("audio_seconds=%.3f\ncpu_seconds=%.3f\nrtf=%.1f\npeak_dbfs=%.2f\n", rendered.audioSeconds(),
                rendered.cpuSeconds, rendered.realTimeFactor(), decibels(rendered.peak));
    return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
}
