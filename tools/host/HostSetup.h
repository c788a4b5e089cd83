#pragma once
// What the test host plays to a plug-in: audio settings, the musical time
// it reports, its own names and abilities, which pins count as connected,
// and MIDI events at exact sample positions. Read from a small script, one
// command a line ('#' starts a comment); kScriptCommands lists the commands
// and kScriptExample shows a short script (qdv-host --help prints both).
//
// Changes of tempo and transport take effect at the first block that starts
// at or after their frame; MIDI events go out in the block that holds their
// frame with the exact offset, in script order among equal frames.

#include "tools/host/WavFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qdvhost {

// The script commands, one or two a line, with their values.
extern const char* const kScriptCommands;
// A short script using the common commands; it applies without error.
extern const char* const kScriptExample;

struct MidiAt {
    int64_t frame = 0;
    uint8_t bytes[3] = {0, 0, 0};
    bool operator==(const MidiAt&) const = default;
};

struct TempoAt {
    int64_t frame = 0;
    double tempo = 120.0;
    bool operator==(const TempoAt&) const = default;
};

struct TransportAt {
    int64_t frame = 0;
    bool playing = true;
    bool operator==(const TransportAt&) const = default;
};

// Text from a script or a command line as a message may show it: in double
// quotes, every byte outside printable ASCII (and the quote and backslash)
// as an escape such as \x89 or \t, at most limit characters of the text
// shown ("..." after the quote marks a cut).
std::string quotedForMessage(const std::string& text, size_t limit = 60);

struct HostSetup {
    double sampleRate = 44100.0;
    int blockSize = 512;
    int64_t length = 44100;
    double tempo = 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    double startPpq = 0.0;
    bool playing = true;
    bool giveTimeInfo = true;
    bool accumulate = false;
    int connectedOutputs = -1;
    int connectedInputs = -1;
    std::string hostProduct = "QDV Test Host";
    std::string hostVendor = "QDV";
    int hostVendorVersion = 1000;
    std::map<std::string, int> canDo = {
        {"sendVstEvents", 1},       {"sendVstMidiEvent", 1}, {"sendVstTimeInfo", 1},
        {"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
        {"acceptIOChanges", 1},
    };
    WavFormat wavFormat = WavFormat::Float32;
    int idleEvery = 0;
    std::vector<MidiAt> midi;
    std::vector<TempoAt> tempoChanges;
    std::vector<TransportAt> transportChanges;

    bool operator==(const HostSetup&) const = default;

    // Applies one script line; false with an error text for a bad line,
    // which changes nothing. The text quotes what it found safely.
    bool applyLine(const std::string& line, std::string* error);
    // Applies a whole script; the error names the line and quotes it.
    bool applyScript(const std::string& text, std::string* error);
    // Sorts the timed lists by frame, keeping script order among equals.
    void sortTimed();
};

} // namespace qdvhost
