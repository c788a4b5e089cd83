// qdv-floor-mixer: the floor of the benchmark's render. It plays a MIDI file
// with a kit folder as the simplest sample player can: every note-on starts
// the sample layer its velocity chooses, from its first frame to its last,
// at the file's rate, with a gain from the velocity, the pad's level and its
// pan (the engine's equal-power law), summed into a stereo WAV file block by block
// as qdv-render writes it. No envelopes, filters, humanising, effects or
// voice limit: what the drum machine's render does beyond this is what it
// costs beyond mixing the same voices.
//
//   qdv-floor-mixer [--out FILE.wav] KIT_DIR MIDI_FILE
//
// Prints audio_seconds=, cpu_seconds= (the mix and its writing) and rtf= as
// qdv-render does.
#include "tools/host/WavFile.h"
#include "tools/host/WavWriter.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"
#include "tools/render/SongRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFile = 3;
constexpr double kSampleRate = 44100.0;
constexpr int kBlock = 256;
// The engine's equal-power pan law: gains 1.4 x sqrt of the side's share.
constexpr double kPanScale = 1.4;

void usage(std::ostream& out) {
    out << "usage: qdv-floor-mixer [--out FILE.wav] KIT_DIR MIDI_FILE\n"
           "\n"
           "Mixes MIDI_FILE with the sampled pads of the kit folder KIT_DIR as the\n"
           "simplest sample player can (each note plays its velocity's layer to its end,\n"
           "at the file's rate, with a velocity gain, the pad's level and its pan) into a\n"
           "stereo WAV file (32-bit float) at 44.1 kHz, block by block: the floor the drum\n"
           "machine's render is measured against. Prints audio_seconds=, cpu_seconds=\n"
           "and rtf= as qdv-render does.\n"
           "\n"
           "exit codes: 0 done, 1 bad command line, 3 a file could not be read or written.\n";
}

// A layer's frames, stereo (a mono file in both channels).
struct Layer {
    std::vector<float> left;
    std::vector<float> right;
};

struct Pad {
    std::vector<const Layer*> layers;  // softest first
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

struct Voice {
    const Layer* layer;
    size_t at;
    float left;
    float right;
};

} // namespace

int main(int argc, char** argv) {
    std::string out, kitDir, midiPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return kExitOk;
        }
        if (arg == "--out") {
            if (i + 1 >= argc) {
                std::cerr << "qdv-floor-mixer: --out needs a file\n";
                return kExitUsage;
            }
            out = argv[++i];
        } else if (arg.rfind("-", 0) == 0) {
            std::cerr << "qdv-floor-mixer: unknown option " << arg << "\n";
            return kExitUsage;
        } else if (!qdvrender::takeKitAndSong("qdv-floor-mixer", arg, kitDir, midiPath)) {
            return kExitUsage;
        }
    }
    if (midiPath.empty()) {
        usage(std::cerr);
        return kExitUsage;
    }
    std::string error;
    qdvkit::Kit kit;
    qdvrender::Song song;
    if (!qdvkit::readKit(kitDir, kit, &error) || !qdvrender::readSong(midiPath, kSampleRate, song, &error)) {
        std::cerr << "qdv-floor-mixer: " << error << "\n";
        return kExitFile;
    }
    // The layers, each file read once; the pads by note.
    std::map<std::string, Layer> files;
    std::map<int, Pad> pads;
    for (const qdvkit::KitInstrument& instrument : kit.instruments) {
        Pad& pad = pads[instrument.note];
        const double share = std::clamp(instrument.pan * 0.5 + 0.5, 0.0, 1.0);
        // The pad's level against a new pad's, which the mixer's unit gain
        // stands for.
        const double level = std::pow(10.0, (instrument.level - qdvkit::kDefaultPadLevelDb) / 20.0);
        pad.gainLeft = static_cast<float>(level * kPanScale * std::sqrt(1.0 - share));
        pad.gainRight = static_cast<float>(level * kPanScale * std::sqrt(share));
        for (const std::string& file : instrument.layers) {
            auto found = files.find(file);
            if (found == files.end()) {
                qdvhost::WavData wav;
                if (!qdvhost::readWav(file, wav, &error) || wav.channels.empty()) {
                    std::cerr << "qdv-floor-mixer: " << file << ": " << error << "\n";
                    return kExitFile;
                }
                Layer layer;
                layer.left = wav.channels[0];
                layer.right = wav.channels.size() > 1 ? wav.channels[1] : wav.channels[0];
                found = files.emplace(file, std::move(layer)).first;
            }
            pad.layers.push_back(&found->second);
        }
    }
    qdvhost::WavWriter wav;
    if (!out.empty() && !wav.open(out, 2, kSampleRate, qdvhost::WavFormat::Float32, &error)) {
        std::cerr << "qdv-floor-mixer: cannot write " << out << ": " << error << "\n";
        return kExitFile;
    }

    const double cpuBefore = qdvrender::processorSeconds();
    std::vector<Voice> voices;
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    size_t next = 0;
    int64_t frame = 0;
    for (; next < song.events.size() || !voices.empty(); frame += kBlock) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // The voices sounding, then the notes of the block from their frames.
        for (size_t k = 0; k < voices.size();) {
            Voice& v = voices[k];
            const size_t n = std::min(v.layer->left.size() - v.at, static_cast<size_t>(kBlock));
            const float* l = v.layer->left.data() + v.at;
            const float* r = v.layer->right.data() + v.at;
            for (size_t i = 0; i < n; ++i) {
                left[i] += l[i] * v.left;
                right[i] += r[i] * v.right;
            }
            v.at += n;
            if (v.at >= v.layer->left.size()) {
                v = voices.back();
                voices.pop_back();
            } else {
                ++k;
            }
        }
        for (; next < song.events.size() && song.events[next].frame < frame + kBlock; ++next) {
            const uint8_t* b = song.events[next].bytes;
            if ((b[0] & 0xF0) != 0x90 || b[2] == 0)
                continue;
            const auto pad = pads.find(b[1] & 0x7F);
            if (pad == pads.end() || pad->second.layers.empty())
                continue;
            const Pad& p = pad->second;
            const int layers = static_cast<int>(p.layers.size());
            int layer = 0;
            while (layer + 1 < layers && b[2] > qdvkit::layerZone(layer, layers).high)
                ++layer;
            const float gain = static_cast<float>(b[2]) / 127.0f;
            // A voice that starts inside the block is given the frames before
            // it as already played.
            const auto offset = static_cast<size_t>(song.events[next].frame - frame);
            Voice v{p.layers[static_cast<size_t>(layer)], 0, gain * p.gainLeft, gain * p.gainRight};
            const size_t n = std::min(v.layer->left.size(), static_cast<size_t>(kBlock) - offset);
            for (size_t i = 0; i < n; ++i) {
                left[offset + i] += v.layer->left[i] * v.left;
                right[offset + i] += v.layer->right[i] * v.right;
            }
            v.at = n;
            if (v.at < v.layer->left.size())
                voices.push_back(v);
        }
        if (!out.empty()) {
            const float* channels[2] = {left.data(), right.data()};
            if (!wav.write(channels, kBlock, &error)) {
                std::cerr << "qdv-floor-mixer: cannot write " << out << ": " << error << "\n";
                return kExitFile;
            }
        }
    }
    if (!out.empty() && !wav.close(&error)) {
        std::cerr << "qdv-floor-mixer: cannot write " << out << ": " << error << "\n";
        return kExitFile;
    }
    const double cpu = std::max(qdvrender::processorSeconds() - cpuBefore, 1e-6);
    const double audio = static_cast<double>(frame) / kSampleRate;
    std::printf("audio_seconds=%.3f\ncpu_seconds=%.3f\nrtf=%.1f\n", audio, cpu, audio / cpu);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
}
