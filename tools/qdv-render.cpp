// qdv-render: renders a MIDI file through the drum machine's VST 2 plug-in
// with a kit folder, as a host would: the plug-in is loaded through its
// entry, receives the kit as a bank chunk (the state a host restores with a
// project), and plays the file at its own tempo at 44.1 kHz in blocks of 256
// frames until its last voice has ended. The first two outputs go to a WAV
// file, written block by block as the render goes; the figures of the
// render go to standard output:
//
//   audio_seconds=<length of the WAV>
//   cpu_seconds=<processor time of the render and its writing, user + system>
//   rtf=<audio_seconds / cpu_seconds>
//
// Every failure is told on standard error with its reason and a non-zero
// exit code; the WAV file is written whole or not at all, so a failed
// render or write leaves the file named by --out as it was.
#include "tools/host/OutputFile.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavWriter.h"
#include "tools/kit/KitChunk.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"
#include "tools/render/SongRender.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using namespace qdvrender;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;   // bad command line
constexpr int kExitLoad = 2;    // the plug-in could not be loaded or refused the kit
constexpr int kExitFile = 3;    // a kit, sample or MIDI file, or the WAV, could not be read or written

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;
constexpr const char* kOutEnvironment = "BENCH_OUT_WAV";
// The build's VST deliverable, relative to the folder of this program.
constexpr const char* kDefaultPlugin = "../shells/vst/QDV-VST.so";

void usage(std::ostream& out) {
    out << "usage: qdv-render [--plugin FILE.so] [--out FILE.wav] [--full-chain] KIT MIDI_FILE\n"
           "\n"
           "Renders MIDI_FILE at its own tempo through the plug-in (the build's QDV-VST.so\n"
           "unless --plugin names another) with KIT: a kit folder (KIT/kit.json) or a kit\n"
           "file of the instrument (.QD_V_Kit), at 44.1 kHz\n"
           "in blocks of 256 frames, until the last voice has ended.\n"
           "\n"
           "  --plugin FILE.so  the plug-in to load\n"
           "  --out FILE.wav    write the first two outputs (32-bit float); without it\n"
           "                    the file named by $BENCH_OUT_WAV, if set, and else none.\n"
           "                    The file is written whole or not at all: a failed render\n"
           "                    or write leaves it as it was.\n"
           "  --full-chain      every pad through its voice filter, an insert effect and\n"
           "                    both sends, into send units with reverb, ping-pong delay\n"
           "                    and flanger\n"
           "\n"
           "prints audio_seconds=, cpu_seconds= (user + system time of the render and its\n"
           "writing) and rtf=.\n"
           "exit codes: 0 done, 1 bad command line, 2 the plug-in could not be loaded or\n"
           "refused the kit, 3 a kit, sample or MIDI file could not be read, or the WAV\n"
           "could not be written.\n";
}

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit then fails with its reason (the
    // default of the signal would end the program without a word).
    std::signal(SIGXFSZ, SIG_IGN);
    qdvkit::keepFreedMemory();
    std::string pluginPath, outPath, kitDir, midiPath;
    bool fullChain = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return kExitOk;
        }
        if (arg == "--full-chain") {
            fullChain = true;
        } else if (arg == "--plugin" || arg == "--out") {
            if (i + 1 >= argc) {
                std::cerr << "qdv-render: " << arg << " needs a value\n";
                return kExitUsage;
            }
            (arg == "--plugin" ? pluginPath : outPath) = argv[++i];
        } else if (arg.rfind("-", 0) == 0) {
            std::cerr << "qdv-render: unknown option " << arg << "\n";
            usage(std::cerr);
            return kExitUsage;
        } else if (kitDir.empty()) {
            kitDir = arg;
        } else if (midiPath.empty()) {
            midiPath = arg;
        } else {
            std::cerr << "qdv-render: one kit folder and one MIDI file, not " << arg << "\n";
            return kExitUsage;
        }
    }
    if (midiPath.empty()) {
        std::cerr << "qdv-render: a kit folder and a MIDI file are needed\n";
        usage(std::cerr);
        return kExitUsage;
    }
    if (outPath.empty())
        if (const char* env = std::getenv(kOutEnvironment); env != nullptr)
            outPath = env;
    if (pluginPath.empty())
        pluginPath = programFolder() + "/" + kDefaultPlugin;

    std::string error;
    qdvhost::OutputFile wavFile;
    if (outPath.empty()) {
        std::cerr << "qdv-render: neither --out nor $" << kOutEnvironment
                  << " names a WAV file: the render is measured, not written\n";
    } else if (!wavFile.open(outPath, &error)) {
        std::cerr << "qdv-render: cannot write " << outPath << ": " << error << "\n";
        return kExitFile;
    }
    const bool kitFile = qdvkit::isKitFile(kitDir);
    qdvkit::Kit kit;
    if (!kitFile && !qdvkit::readKit(kitDir, kit, &error)) {
        std::cerr << "qdv-render: " << error << "\n";
        return kExitFile;
    }
    Song song;
    if (!readSong(midiPath, kSampleRate, song, &error)) {
        std::cerr << "qdv-render: " << error << "\n";
        return kExitFile;
    }
    std::vector<uint8_t> chunk;
    // A kit folder's pads answer every channel.
    uint16_t listening = 0xFFFF;
    qdvkit::KitChunkOptions options;
    options.sampleRate = kSampleRate;
    options.blockSize = kBlockSize;
    options.fullChain = fullChain;
    if (kitFile ? !qdvkit::makeKitFileChunk(kitDir, options, chunk, &error, &listening)
                : !qdvkit::makeKitChunk(kit, options, chunk, &error)) {
        std::cerr << "qdv-render: " << error << "\n";
        return kExitFile;
    }

    qdvhost::HostSetup setup;
    setup.sampleRate = kSampleRate;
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
    settings.sampleRate = kSampleRate;
    settings.blockSize = kBlockSize;
    qdvhost::WavWriter wav;
    const int keptChannels = std::min(host.effect()->numOutputs, 2);
    if (!outPath.empty() &&
        !wav.open(wavFile.writePath(), keptChannels, kSampleRate, qdvhost::WavFormat::Float32, &error)) {
        std::cerr << "qdv-render: cannot write " << outPath << ": " << error << "\n";
        return kExitFile;
    }
    RenderOutcome rendered;
    const bool renderedAll = renderSong(host, song, settings, outPath.empty() ? nullptr : &wav, rendered);
    host.suspend();
    host.close();

    if (!outPath.empty()) {
        if (!renderedAll)
            error = rendered.writeError.empty() ? "the render failed" : rendered.writeError;
        if (!renderedAll || !wav.close(&error) || !wavFile.commit(&error)) {
            std::cerr << "qdv-render: cannot write " << outPath << ": " << error << "\n";
            return kExitFile;
        }
    }
    // A song the kit never hears renders silence: that is no failure of
    // the render, but the user is told why.
    if (const uint16_t played = noteChannels(song); played != 0 && (played & listening) == 0)
        std::cerr << "qdv-render: no note reached a pad: the song plays on channel"
                  << ((played & (played - 1)) != 0 ? "s " : " ") << channelList(played) << ", the kit listens on "
                  << channelList(listening) << "\n";
    std::printf("audio_seconds=%.3f\ncpu_seconds=%.3f\nrtf=%.1f\n", rendered.audioSeconds(), rendered.cpuSeconds,
                rendered.realTimeFactor());
    return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
}
