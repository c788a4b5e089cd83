#pragma once
// A kit folder: KIT_DIR/kit.json names the kit's instruments, each with its
// trigger note, an optional pan (-1 left to 1 right), an optional level in
// dB (the pad's "Main Vol.", -48 to 6, -3 when left out) and either sample
// layers (files relative to the folder, softest first; the velocity range
// 1..127 is split evenly between them in that order) or a drum model named
// by its generator label ("Kick 2"):
//
//   { "instruments": [
//       { "note": 36, "pan": -0.2, "layers": [ { "file": "kick_1.wav" }, { "file": "kick_2.wav" } ] },
//       { "note": 42, "level": -12, "model": "Closed Hat" } ],
//     "loops": [ { "loop": 0, "file": "groove.wav" } ] }
//
// The optional loops (0..5, each at most once) are cut into slices by the
// engine's slicer, which also guesses their bars and tempo.
//
// The description and the files it names are hostile input: every value is
// checked for kind and range, unknown members are refused (a misspelt name
// must not be dropped in silence), file names must stay inside the folder,
// and every sample file must exist before anything is played.

#include <string>
#include <vector>

namespace qdvkit {

inline constexpr const char* kKitFileName = "kit.json";
inline constexpr int kKitMaxInstruments = 48;  // the engine's pads
inline constexpr int kKitMaxLayers = 30;       // sample layers of a pad
inline constexpr int kMaxNote = 127;
inline constexpr int kMinVelocity = 1;
inline constexpr int kMaxVelocity = 127;
// A pad's level: its "Main Vol.", which counts steps of 0.2 dB from -48 dB
// (the step below is silence) to +6 dB, -3 dB on a new pad.
inline constexpr double kPadLevelStepDb = 0.2;
inline constexpr double kMinPadLevelDb = -48.0;
inline constexpr double kMaxPadLevelDb = 6.0;
inline constexpr double kDefaultPadLevelDb = -3.0;

struct VelocityZone {
    int low = kMinVelocity;
    int high = kMaxVelocity;
    bool operator==(const VelocityZone&) const = default;
};

// The velocity zone of layer i of n: 1..127 split evenly, softest first.
VelocityZone layerZone(int layer, int layers);

struct KitInstrument {
    int note = 0;
    double pan = 0.0;
    double level = kDefaultPadLevelDb;  // dB, a whole number of level steps
    // Sample layers: full paths, softest first (empty for a model).
    std::vector<std::string> layers;
    // Drum model: its generator label and its "Gen 0 Type" value (0 and an
    // empty label for a sampled instrument).
    std::string model;
    int generator = 0;
    // The pad's name: its drum model's label, or its first layer's file
    // name as kit.json gives it (folders below the kit folder included),
    // without the extension.
    std::string name;
};

inline constexpr int kKitLoops = 6;  // the engine's loops

struct KitLoop {
    int loop = 0;
    std::string file;  // full path
};

struct Kit {
    std::string folder;
    std::vector<KitInstrument> instruments;
    std::vector<KitLoop> loops;
};

// The "Gen 0 Type" value of a drum-model label, or -1 when the label names
// no drum model ("Sampler" is not one: a sampled pad lists its layers).
int generatorOfModel(const std::string& label);
// Every drum-model label, in generator order.
const std::vector<std::string>& modelLabels();

// The files a kit folder's kit is made of: its kit.json, then every sample
// layer and loop file it names.
std::vector<std::string> kitFiles(const Kit& kit);

// Reads folder/kit.json. On failure out is unchanged and error says what is
// wrong and where.
bool readKit(const std::string& folder, Kit& out, std::string* error);
// The same for a description already read; sample files are looked for in
// folder.
bool parseKit(const std::string& json, const std::string& folder, Kit& out, std::string* error);

} // namespace qdvkit
