// qdv-bench-groove: writes the benchmark groove: a kit folder of eight
// synthesised drums with ten velocity layers each (16-bit stereo WAV at
// 44.1 kHz, softest first) and its kit.json with the pads' levels, and a
// format-0 MIDI file at 120 BPM and 480 ticks per quarter on channel 10 in
// which every sixteenth note strikes 2 to 8 of the drums at velocities 8 to
// 127. Everything comes from one seeded generator, so a seed always gives
// the same files.
//
//   qdv-bench-groove OUT_DIR [--seconds S] [--seed N]
//
// OUT_DIR/kit/ receives the kit, OUT_DIR/groove.mid the MIDI file (600
// seconds unless --seconds says otherwise). The kit folder also describes
// the same drums for DrumGizmo (drumkit.xml, an instrument file per drum and
// midimap.xml), so that both render one groove from one set of samples; and
// OUT_DIR/probe.mid holds two loud kicks kTempoProbeBeats beats apart in the
// groove's tempo, by which a renderer shows that it keeps the file's tempo.
#include "tools/host/OutputFile.h"
#include "tools/host/WavFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kLayers = 10;
constexpr int kDivision = 480;                 // ticks per quarter note
constexpr int kSixteenth = kDivision / 4;      // ticks per sixteenth note
constexpr int kNoteTicks = kSixteenth / 2;     // each hit is held for a 32nd note
constexpr uint32_t kQuarterMicros = 500000;    // 120 BPM
constexpr double kStepsPerSecond = 8.0;        // sixteenths a second at 120 BPM
constexpr int kMinHits = 2, kMaxHits = 8;
constexpr int kMinVelocity = 8, kMaxVelocity = 127;
constexpr uint8_t kDrumChannel = 9;            // channel 10
constexpr double kDefaultSeconds = 600.0;
constexpr double kMaxSeconds = 36000.0;
constexpr uint64_t kDefaultSeed = 0x5144562D42454E43ull;
constexpr double kFadeSeconds = 0.005;         // end of every sample
constexpr int kTempoProbeBeats = 8;            // beats between the probe's two kicks
constexpr uint8_t kProbeNote = 36;             // the kick
constexpr uint8_t kProbeVelocity = 127;

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // -1 .. 1.
    double bipolar() { return static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0; }

private:
    uint64_t state;
};

// How one drum sounds: a pitched body falling from bodyStart to bodyEnd Hz,
// noise through a one-pole high-pass and low-pass, and their decay times;
// and the level of its pad. The engine brings every sample to full scale,
// so the pads' levels balance the kit as a drummer hears it (the kick on
// top, the snare 2 dB and the toms 3 dB under it, the clap 4 dB, hats and
// crash 6 dB) and keep the groove, up to eight drums at once, below full
// scale.
struct DrumVoice {
    const char* name;
    int note;
    double seconds;       // sample length
    double bodyStart;     // Hz; 0: no body
    double bodyEnd;
    double bodySweep;     // seconds of the pitch fall
    double bodyDecay;     // seconds to 1/e
    double bodyLevel;
    double noiseDecay;
    double noiseLevel;
    double highPass;      // Hz
    double lowPass;       // Hz at the loudest layer
    int bursts;           // hand-clap onsets 11 ms apart (0: one)
    double metal;         // level of six inharmonic partials (cymbals)
    double padLevel;      // the pad's level in kit.json, dB
};

constexpr DrumVoice kDrums[] = {
    {"kick", 36, 0.50, 150.0, 48.0, 0.06, 0.22, 1.0, 0.008, 0.35, 800.0, 9000.0, 0, 0.0, -11.0},
    {"snare", 38, 0.35, 200.0, 180.0, 0.02, 0.09, 0.55, 0.14, 0.8, 900.0, 11000.0, 0, 0.0, -13.0},
    {"clap", 39, 0.40, 0.0, 0.0, 0.0, 0.0, 0.0, 0.12, 1.0, 700.0, 5000.0, 3, 0.0, -15.0},
    {"closedhat", 42, 0.12, 0.0, 0.0, 0.0, 0.0, 0.0, 0.03, 0.8, 7000.0, 16000.0, 0, 0.25, -17.0},
    {"lowtom", 45, 0.60, 130.0, 92.0, 0.12, 0.22, 1.0, 0.05, 0.15, 600.0, 6000.0, 0, 0.0, -14.0},
    {"openhat", 46, 0.60, 0.0, 0.0, 0.0, 0.0, 0.0, 0.25, 0.8, 6500.0, 16000.0, 0, 0.3, -17.0},
    {"crash", 49, 2.00, 0.0, 0.0, 0.0, 0.0, 0.0, 0.70, 0.7, 3500.0, 15000.0, 0, 0.35, -17.0},
    {"hightom", 50, 0.45, 210.0, 165.0, 0.10, 0.17, 1.0, 0.04, 0.15, 700.0, 7000.0, 0, 0.0, -14.0},
};

// One-pole filter coefficient for a corner frequency.
double onePole(double hz) { return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / kRate); }

// Layer 0 is the softest: its level and brightness grow to layer 9.
double layerStrength(int layer) { return (layer + 1.0) / kLayers; }
// The peak level of a layer.
double layerGain(int layer) { return 0.1 + 0.8 * std::pow(layerStrength(layer), 1.4); }

std::vector<std::vector<float>> synthesise(const DrumVoice& d, int layer, Random& random) {
    const double strength = layerStrength(layer);
    const double gain = layerGain(layer);
    const double bright = 0.35 + 0.65 * strength;
    const size_t frames = static_cast<size_t>(d.seconds * kRate);
    std::vector<std::vector<double>> raw(2, std::vector<double>(frames));
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    const double lpA = onePole(d.lowPass * bright);
    const double hpA = onePole(d.highPass);
    static constexpr double kMetalRatios[6] = {1.0, 1.342, 1.681, 1.993, 2.437, 2.781};
    const double metalBase = 540.0 + 40.0 * layer;
    double phase = 0.0;
    double lp[2] = {0.0, 0.0}, hpState[2] = {0.0, 0.0};
    const size_t fade = static_cast<size_t>(kFadeSeconds * kRate);
    for (size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / kRate;
        // Body: an exponential pitch fall, then a steady tone.
        double body = 0.0;
        if (d.bodyStart > 0.0) {
            const double hz = d.bodyEnd + (d.bodyStart - d.bodyEnd) * std::exp(-t / d.bodySweep);
            phase += 2.0 * std::numbers::pi * hz / kRate;
            body = d.bodyLevel * std::sin(phase) * std::exp(-t / d.bodyDecay);
        }
        // Envelope of the noise: one onset, or several a few ms apart.
        double env = std::exp(-t / d.noiseDecay);
        if (d.bursts > 0) {
            constexpr double kBurstGap = 0.011;
            const double since = std::fmod(t, kBurstGap);
            env = t < d.bursts * kBurstGap ? std::exp(-since / 0.004) : std::exp(-(t - d.bursts * kBurstGap) / d.noiseDecay);
        }
        double metal = 0.0;
        if (d.metal > 0.0)
            for (double r : kMetalRatios)
                metal += std::sin(2.0 * std::numbers::pi * metalBase * r * t) > 0.0 ? 1.0 : -1.0;
        const double shared = random.bipolar();
        for (int c = 0; c < 2; ++c) {
            // The channels share most of the noise and differ a little.
            const double white = 0.8 * shared + 0.2 * random.bipolar() + d.metal * metal / 6.0;
            lp[c] += lpA * (white - lp[c]);
            hpState[c] += hpA * (lp[c] - hpState[c]);
            const double noise = (lp[c] - hpState[c]) * d.noiseLevel * env;
            double v = body + noise;
            if (f + fade >= frames)
                v *= static_cast<double>(frames - f) / static_cast<double>(fade);
            raw[c][f] = v;
        }
    }
    // Every layer peaks at its own gain: the layers grow in level without
    // ever clipping.
    double peak = 0.0;
    for (const auto& c : raw)
        for (const double v : c)
            peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0.0 ? gain / peak : 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t f = 0; f < frames; ++f)
            out[c][f] = static_cast<float>(raw[c][f] * scale);
    return out;
}

bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0775) == 0 || errno == EEXIST) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

// ---- MIDI file bytes ----

void put32(std::string& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b += static_cast<char>((v >> s) & 0xFF);
}

void putVar(std::string& b, uint32_t v) {
    char bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n-- > 0)
        b += static_cast<char>(bytes[n] | (n > 0 ? 0x80 : 0));
}

struct Hit {
    uint32_t tick;
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
};

// A format-0 file: the groove's tempo, 4/4, a track name, then the hits
// (in tick order) and the end of the track at endTick.
std::string midiFile(const std::vector<Hit>& hits, uint32_t endTick, const std::string& name) {
    std::string track;
    // Tempo, time signature 4/4, the track's name.
    track += std::string("\x00\xFF\x51\x03", 4);
    track += static_cast<char>((kQuarterMicros >> 16) & 0xFF);
    track += static_cast<char>((kQuarterMicros >> 8) & 0xFF);
    track += static_cast<char>(kQuarterMicros & 0xFF);
    track += std::string("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    track += std::string("\x00\xFF\x03", 3);
    putVar(track, static_cast<uint32_t>(name.size()));
    track += name;
    uint32_t last = 0;
    for (const Hit& h : hits) {
        putVar(track, h.tick - last);
        last = h.tick;
        track += static_cast<char>(h.status);
        track += static_cast<char>(h.note);
        track += static_cast<char>(h.velocity);
    }
    putVar(track, endTick - last);
    track += std::string("\xFF\x2F\x00", 3);

    std::string file = "MThd";
    put32(file, 6);
    file += std::string("\x00\x00\x00\x01", 4);  // format 0, one track
    file += static_cast<char>(kDivision >> 8);
    file += static_cast<char>(kDivision & 0xFF);
    file += "MTrk";
    put32(file, static_cast<uint32_t>(track.size()));
    file += track;
    return file;
}

std::string grooveFile(double seconds, Random& random) {
    const int steps = std::max(1, static_cast<int>(std::lround(seconds * kStepsPerSecond)));
    std::vector<Hit> hits;
    int notes[std::size(kDrums)];
    for (int step = 0; step < steps; ++step) {
        const uint32_t tick = static_cast<uint32_t>(step) * kSixteenth;
        for (size_t i = 0; i < std::size(kDrums); ++i)
            notes[i] = kDrums[i].note;
        const int count = kMinHits + random.below(kMaxHits - kMinHits + 1);
        // The first count places of a shuffle: count different drums.
        for (int i = 0; i < count; ++i) {
            const int j = i + random.below(static_cast<int>(std::size(kDrums)) - i);
            std::swap(notes[i], notes[j]);
            const auto velocity = static_cast<uint8_t>(kMinVelocity + random.below(kMaxVelocity - kMinVelocity + 1));
            hits.push_back({tick, static_cast<uint8_t>(0x90 | kDrumChannel), static_cast<uint8_t>(notes[i]), velocity});
        }
        for (int i = 0; i < count; ++i)
            hits.push_back({tick + kNoteTicks, static_cast<uint8_t>(0x80 | kDrumChannel), static_cast<uint8_t>(notes[i]), 0});
    }
    return midiFile(hits, static_cast<uint32_t>(steps) * kSixteenth, "QDV benchmark groove");
}

// Two kicks kTempoProbeBeats beats apart, in the groove's tempo.
std::string probeFile() {
    const uint32_t later = kTempoProbeBeats * kDivision;
    const uint8_t on = 0x90 | kDrumChannel;
    const uint8_t off = 0x80 | kDrumChannel;
    const std::vector<Hit> hits = {{0, on, kProbeNote, kProbeVelocity},
                                   {kNoteTicks, off, kProbeNote, 0},
                                   {later, on, kProbeNote, kProbeVelocity},
                                   {later + kNoteTicks, off, kProbeNote, 0}};
    return midiFile(hits, later + kDivision, "QDV tempo probe");
}

// ---- The same kit for DrumGizmo ----

std::string layerFileName(const DrumVoice& drum, int layer) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%02d.wav", drum.name, layer + 1);
    return name;
}

// An instrument file: one sample per layer, its power the layer's peak
// level, both channels of the layer's file on the kit's two channels.
std::string drumGizmoInstrument(const DrumVoice& drum) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += std::string("<instrument version=\"2.0\" name=\"") + drum.name + "\">\n  <samples>\n";
    for (int layer = 0; layer < kLayers; ++layer) {
        char power[32];
        std::snprintf(power, sizeof power, "%.6f", layerGain(layer));
        const std::string file = layerFileName(drum, layer);
        xml += std::string("    <sample name=\"") + drum.name + "-" + std::to_string(layer + 1) + "\" power=\"" +
               power + "\">\n";
        xml += "      <audiofile channel=\"Left\" file=\"" + file + "\" filechannel=\"1\"/>\n";
        xml += "      <audiofile channel=\"Right\" file=\"" + file + "\" filechannel=\"2\"/>\n";
        xml += "    </sample>\n";
    }
    xml += "  </samples>\n</instrument>\n";
    return xml;
}

std::string drumGizmoKit() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<drumkit version=\"1.0\" name=\"QDV benchmark kit\" samplerate=\"44100\">\n"
                      "  <metadata>\n    <version>1.0</version>\n    <title>QDV benchmark kit</title>\n"
                      "    <description>Eight synthesised drums of ten velocity layers</description>\n"
                      "    <license>The benchmark's own test data</license>\n"
                      "    <author>qdv-bench-groove</author>\n    <email>none@localhost</email>\n"
                      "  </metadata>\n"
                      "  <channels>\n    <channel name=\"Left\"/>\n    <channel name=\"Right\"/>\n  </channels>\n"
                      "  <instruments>\n";
    for (const DrumVoice& drum : kDrums) {
        xml += std::string("    <instrument name=\"") + drum.name + "\" file=\"" + drum.name + ".xml\">\n";
        xml += "      <channelmap in=\"Left\" out=\"Left\" main=\"true\"/>\n";
        xml += "      <channelmap in=\"Right\" out=\"Right\" main=\"true\"/>\n";
        xml += "    </instrument>\n";
    }
    xml += "  </instruments>\n</drumkit>\n";
    return xml;
}

std::string drumGizmoMidiMap() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<midimap>\n";
    for (const DrumVoice& drum : kDrums)
        xml += "  <map note=\"" + std::to_string(drum.note) + "\" instr=\"" + drum.name + "\"/>\n";
    xml += "</midimap>\n";
    return xml;
}

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;  // bad command line
constexpr int kExitFile = 3;   // a folder or file could not be made or written

void usage(std::ostream& out) {
    out << "usage: qdv-bench-groove OUT_DIR [--seconds S] [--seed N]\n"
           "\n"
           "Writes the benchmark groove: OUT_DIR/kit/ (kit.json and eight drums of ten\n"
           "velocity layers, 16-bit stereo WAV at 44.1 kHz) and OUT_DIR/groove.mid (120 BPM,\n"
           "every sixteenth note strikes 2 to 8 of the drums). One seed always gives the\n"
           "same files. The kit folder also holds the kit for DrumGizmo (drumkit.xml, an\n"
           "instrument file per drum, midimap.xml); OUT_DIR/probe.mid holds two kicks\n"
           "8 beats apart at 120 BPM, to show that a renderer keeps the file's tempo.\n"
           "\n"
           "  --seconds S  length of the groove (default 600, at most 36000)\n"
           "  --seed N     seed of the generator\n"
           "\n"
           "exit codes: 0 done, 1 bad command line, 3 a file could not be written.\n";
}

int badUsage(const std::string& why) {
    std::cerr << "qdv-bench-groove: " << why << "\n";
    usage(std::cerr);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage(std::cout);
            std::cout.flush();
            return std::cout ? kExitOk : kExitFile;
        }
    }
    if (argc < 2 || argv[1][0] == '-')
        return badUsage("the first argument names the folder to write");
    const std::string outDir = argv[1];
    double seconds = kDefaultSeconds;
    uint64_t seed = kDefaultSeed;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt != "--seconds" && opt != "--seed")
            return badUsage("unknown argument " + opt);
        if (i + 1 >= argc)
            return badUsage(opt + " needs a value");
        const char* value = argv[++i];
        char* end = nullptr;
        if (opt == "--seconds") {
            seconds = std::strtod(value, &end);
            if (*end != 0 || !(seconds > 0.0) || seconds > kMaxSeconds)
                return badUsage("--seconds takes a length above 0 and up to 36000");
        } else {
            seed = std::strtoull(value, &end, 0);
            if (*value == 0 || *end != 0)
                return badUsage("--seed takes a whole number");
        }
    }
    const std::string kitDir = outDir + "/kit";
    if (!makeFolder(outDir) || !makeFolder(kitDir)) {
        std::cerr << "cannot make the folder " << kitDir << ": " << std::strerror(errno) << "\n";
        return kExitFile;
    }
    Random random(seed);
    std::string json = "{\n  \"instruments\": [\n";
    for (size_t d = 0; d < std::size(kDrums); ++d) {
        const DrumVoice& drum = kDrums[d];
        char level[32];
        std::snprintf(level, sizeof level, "%g", drum.padLevel);
        json += "    { \"note\": " + std::to_string(drum.note) + ", \"level\": " + level + ", \"layers\": [";
        for (int layer = 0; layer < kLayers; ++layer) {
            const std::string name = layerFileName(drum, layer);
            std::string error;
            if (!qdvhost::writeWav(kitDir + "/" + name, synthesise(drum, layer, random), kRate,
                                   qdvhost::WavFormat::Pcm16, &error)) {
                std::cerr << "cannot write " << kitDir << "/" << name << ": " << error << "\n";
                return kExitFile;
            }
            json += std::string(layer == 0 ? "\n" : ",\n") + "        { \"file\": \"" + name + "\" }";
        }
        json += std::string("\n      ] }") + (d + 1 < std::size(kDrums) ? ",\n" : "\n");
    }
    json += "  ]\n}\n";
    const std::string groove = grooveFile(seconds, random);
    const std::string probe = probeFile();
    std::vector<std::pair<std::string, std::string>> files = {
        {kitDir + "/kit.json", json},
        {kitDir + "/drumkit.xml", drumGizmoKit()},
        {kitDir + "/midimap.xml", drumGizmoMidiMap()},
        {outDir + "/groove.mid", groove},
        {outDir + "/probe.mid", probe},
    };
    for (const DrumVoice& drum : kDrums)
        files.push_back({kitDir + "/" + drum.name + ".xml", drumGizmoInstrument(drum)});
    for (const auto& [path, text] : files) {
        const std::string* bytes = &text;
        std::string error;
        if (!qdvhost::writeWholeFile(path, bytes->data(), bytes->size(), &error)) {
            std::cerr << "cannot write " << path << ": " << error << "\n";
            return kExitFile;
        }
    }
    std::cout << "wrote " << kitDir << " (" << std::size(kDrums) << " drums x " << kLayers << " layers) and "
              << outDir << "/groove.mid (" << seconds << " s)\n";
    return kExitOk;
}
