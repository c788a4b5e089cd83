#pragma once
// The factory kit: 48 drum-model pads, pad p on the General MIDI drum note
// 35 + p, each with the model (and tuning) that suits that note, at a level
// that balances the kit as a drummer hears it, saved as a kit file by the
// engine itself. The build writes it beside the plug-ins;
// a fresh installation copies it into the user's kits folder.

#include <string>
#include <vector>

namespace qdvkit {

inline constexpr const char* kFactoryKitFile = "QDV Factory Kit.QD_V_Kit";
inline constexpr const char* kFactoryKitName = "QDV Factory Kit";

// One pad of the factory kit.
struct FactoryPad {
    int note;            // its General MIDI drum note (35..82)
    const char* name;    // its program name
    const char* model;   // its drum model's generator label
    int tune;            // "Coar.Tune" in semitones
    int soundType;       // the pad's library "Type"
    int pan;             // "Panorama", -100 left .. 100 right
    double volume;       // "Main Vol." in dB (steps of 0.2 dB)
    int toneHz = 0;      // a tom's "Base freq." (0: the model's own)
};

const std::vector<FactoryPad>& factoryPads();

// Writes the factory kit into folder (which must exist) under its bare
// name, so no path of the build is stored inside. False with a message.
bool writeFactoryKit(const std::string& folder, std::string* error);

} // namespace qdvkit
