#pragma once
// Plays a song to a loaded plug-in as a host plays a project: blocks of a
// fixed size with the song's tempo in the time information and each note
// at its exact frame, the transport running until the song's end (its
// end-of-track, or its last event when that comes later) and stopped there
// (so patterns that follow the transport end with the song), on until the
// plug-in falls silent (every written output quiet for a while), and hands
// the first two outputs block by block to a WAV writer. The frames kept run
// to the song's end or to the end of the last sound, whichever is later.
// Memory stays flat over any song length: only the quiet stretch after the
// song's end that may still be cut off is held back. The processor time of the render and its writing is measured
// with getrusage (user + system).

#include "tools/host/PluginHost.h"
#include "tools/host/WavWriter.h"
#include "tools/render/MidiSong.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qdvrender {

// How far a render has come, for a progress display.
struct RenderProgress {
    int64_t frames = 0;       // rendered so far
    int64_t songEnd = 0;      // the frame of the song's end
    double cpuSeconds = 0.0;  // processor time of the render so far
};

struct RenderSettings {
    double sampleRate = 44100.0;
    int blockSize = 256;
    // Quiet means below this magnitude on every written output (-120 dBFS).
    float silence = 1e-6f;
    // After the song's end the render ends once every output has been quiet
    // this long: long enough to bridge the gaps between the echoes of a
    // delay. The frames kept end with the last block that sounded.
    double quietSeconds = 2.0;
    // The render ends at the latest this long after the song's end.
    double maxTailSeconds = 60.0;
    // Told every progressFrames frames rendered, when set.
    std::function<void(const RenderProgress&)> progress;
    int64_t progressFrames = 8192;
};

struct RenderOutcome {
    int keptChannels = 0;                      // the first two outputs (or the one there is)
    int64_t frames = 0;                        // frames kept (written)
    int64_t framesRendered = 0;                // frames given to the plug-in
    int64_t songEnd = 0;                       // the frame of the song's end
    double cpuSeconds = 0.0;
    double sampleRate = 44100.0;
    float peak = 0.0f;                         // the largest magnitude of the frames kept
    bool tailCut = false;                      // sound went on when maxTailSeconds ended the render
    std::string writeError;                    // why the writer failed; empty when it did not
    double audioSeconds() const;
    double realTimeFactor() const;
};

// Where the kept frames go, in order: `frames` frames of each kept output
// (channels[c][0..frames)). False with the reason stops the writing.
using FrameSink = std::function<bool(const float* const* channels, int64_t frames, std::string* error)>;

// The processor time of the process so far (user and system), in seconds.
double processorSeconds();

// A command-line argument that is no option, taken as the kit folder, then
// as the MIDI file. A third is refused: false, told on standard error under
// the command's name.
bool takeKitAndSong(const char* command, const std::string& arg, std::string& kitDir, std::string& midiPath);

// The MIDI channels the song's notes play on, bit n for channel n + 1.
uint16_t noteChannels(const Song& song);
// Channels as a list: "10", "2 and 10", "1, 2 and 10".
std::string channelList(uint16_t channels);

// The keys a kit takes on each MIDI channel: keys[c] for channel c + 1.
using ChannelKeys = std::array<std::bitset<128>, 16>;

// What to tell of the song's note-ons that the kit takes on no key, a line
// each: how many of them, then per channel how many on which key. No line
// when the kit takes every note. `slices` says that a loop's slices take
// notes beside the pads.
std::vector<std::string> unheardNotes(const Song& song, const ChannelKeys& heard, bool slices);

// The host must hold an opened, set-up and resumed instance with at least
// one output. The kept outputs go to wav, opened for outcome's channel
// count (min(outputs, 2)), or nowhere when it is null. False when the
// instance cannot render or a write failed (writeError tells why): the
// render ends at the first failed write.
bool renderSong(qdvhost::PluginHost& host, const Song& song, const RenderSettings& settings,
                qdvhost::WavWriter* wav, RenderOutcome& out);
// The same with the kept frames handed to `sink` (nowhere when empty).
bool renderSong(qdvhost::PluginHost& host, const Song& song, const RenderSettings& settings, const FrameSink& sink,
                RenderOutcome& out);

} // namespace qdvrender
