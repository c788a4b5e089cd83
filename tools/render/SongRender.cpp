// The render loop of qdv-render: notes handed over block by block, the
// outputs watched for the silence that ends the render.
#include "tools/render/SongRender.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace qdvrender {

// Adds user and system time from the same getrusage call, each as whole seconds plus microseconds
// times 1e-6.
double processorSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The first argument fills kitDir and the second midiPath; a third changes neither and is refused.
bool takeKitAndSong(const char* command, const std::string& arg, std::string& kitDir, std::string& midiPath) {
    if (kitDir.empty()) {
        kitDir = arg;
    } else if (midiPath.empty()) {
        midiPath = arg;
    } else {
        std::cerr << command << ": one kit folder and one MIDI file, not " << arg << "\n";
        return false;
    }
    return true;
}

namespace {

// The smallest measurable processor time: getrusage counts microseconds.
constexpr double kMinCpuSeconds = 1e-6;

} // namespace

// A note-on of velocity 0 acts as a note-off and is skipped; status 0x99 sets bit 9, which is
// channel 10.
uint16_t noteChannels(const Song& song) {
    constexpr uint8_t NoteOn = 0x90;
    uint16_t channels = 0;
    for (const SongEvent& e : song.events)
        if ((e.bytes[0] & 0xF0) == NoteOn && e.bytes[2] > 0)
            channels |= static_cast<uint16_t>(1u << (e.bytes[0] & 0x0F));
    return channels;
}

// Bits 0, 1 and 9 (0x0203) give "1, 2 and 10": commas between the numbers, " and " before the
// last; no bits give an empty text.
std::string channelList(uint16_t channels) {
    std::vector<int> numbers;
    for (int c = 0; c < 16; ++c)
        if (channels & (1u << c))
            numbers.push_back(c + 1);
    std::string text;
    for (size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0)
            text += k + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[k]);
    }
    return text;
}

std::vector<std::string> unheardNotes(const Song& song, const ChannelKeys& heard, bool slices) {
    constexpr uint8_t NoteOn = 0x90;
    constexpr size_t Channels = std::tuple_size_v<ChannelKeys>;
    constexpr size_t Keys = ChannelKeys::value_type().size();
    // Per channel and key, the count of note-ons the kit takes on no key; the key is masked to 7
    // bits, so it always indexes within the 128 keys.
    std::array<std::array<int64_t, Keys>, Channels> missed{};
    int64_t notes = 0, unheard = 0;
    uint16_t missedChannels = 0;
    for (const SongEvent& e : song.events) {
        if ((e.bytes[0] & 0xF0) != NoteOn || e.bytes[2] == 0)
            continue;
        ++notes;
        const size_t channel = e.bytes[0] & 0x0F, key = e.bytes[1] & 0x7F;
        if (heard[channel].test(key))
            continue;
        ++unheard;
        ++missed[channel][key];
        missedChannels |= static_cast<uint16_t>(1u << channel);
    }
    std::vector<std::string> lines;
    if (unheard == 0)
        return lines;
    auto count = [](int64_t n) { return std::to_string(n) + (n == 1 ? " note" : " notes"); };
    // The channels on which the kit takes at least one key, in the same bit layout as
    // noteChannels.
    uint16_t listening = 0;
    for (size_t c = 0; c < Channels; ++c)
        if (heard[c].any())
            listening |= static_cast<uint16_t>(1u << c);
    const std::string what = slices ? "pad or slice" : "pad";
    const uint16_t played = noteChannels(song);
    // Three headlines: some notes missed; every note missed because no played channel is one the
    // kit listens on; or every note missed despite a shared channel.
    if (unheard < notes)
        lines.push_back(std::to_string(unheard) + " of " + count(notes) + " reached no " + what + ":");
    else if ((played & listening) == 0)
        lines.push_back("no note reached a " + what + ": the song plays on channel" +
                        ((played & (played - 1)) != 0 ? "s " : " ") + channelList(played) + ", the kit listens on " +
                        (listening != 0 ? channelList(listening) : "none"));
    else
        lines.push_back("no note reached a " + what + ":");
    // One line per channel with a missed note, keys in rising order, flagged when the kit takes no
    // key at all on that channel.
    for (size_t c = 0; c < Channels; ++c) {
        if ((missedChannels & (1u << c)) == 0)
            continue;
        int64_t onChannel = 0;
        std::string keys;
        for (size_t k = 0; k < Keys; ++k) {
            if (missed[c][k] == 0)
                continue;
            onChannel += missed[c][k];
            keys += (keys.empty() ? "" : ", ") + ("key " + std::to_string(k) + ": " + std::to_string(missed[c][k]));
        }
        lines.push_back("  channel " + std::to_string(c + 1) +
                        ((listening & (1u << c)) == 0 ? ", which the kit does not listen on: " : ": ") +
                        count(onChannel) + " (" + keys + ")");
    }
    return lines;
}

// No kept channels, as in a default outcome, counts as no audio.
double RenderOutcome::audioSeconds() const {
    return keptChannels == 0 ? 0.0 : static_cast<double>(frames) / sampleRate;
}

// The floor of one microsecond keeps a render too short to measure from dividing by zero.
double RenderOutcome::realTimeFactor() const { return audioSeconds() / std::max(cpuSeconds, kMinCpuSeconds); }

// A null wav leaves the sink empty, so the render still runs and measures but writes nothing.
bool renderSong(qdvhost::PluginHost& host, const Song& song, const RenderSettings& settings, qdvhost::WavWriter* wav,
                RenderOutcome& out) {
    FrameSink sink;
    if (wav != nullptr)
        sink = [wav](const float* const* channels, int64_t frames, std::string* error) {
            return wav->write(channels, frames, error);
        };
    return renderSong(host, song, settings, sink, out);
}

bool renderSong(qdvhost::PluginHost& host, const Song& song, const RenderSettings& settings, const FrameSink& sink,
                RenderOutcome& out) {
    const AEffect* effect = host.effect();
    // An instance that cannot render returns false before out is touched.
    if (effect == nullptr || effect->numOutputs < 1 || settings.blockSize < 1)
        return false;
    const int outputs = effect->numOutputs;
    const int block = settings.blockSize;
    const int kept = std::min(outputs, 2);
    std::vector<std::vector<float>> buffers(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(block)));
    // One entry more than the outputs, left null after the last buffer.
    std::vector<float*> pointers(static_cast<size_t>(outputs) + 1, nullptr);
    for (int c = 0; c < outputs; ++c)
        pointers[static_cast<size_t>(c)] = buffers[static_cast<size_t>(c)].data();

    RenderOutcome result;
    result.sampleRate = settings.sampleRate;
    result.keptChannels = kept;
    const int64_t lastEvent = song.events.empty() ? 0 : song.events.back().frame;
    result.songEnd = std::max(song.endFrame, lastEvent);
    // At 44100 Hz and the default 2 s, the render ends after 88200 quiet frames past the song's
    // end.
    const auto quietFrames = static_cast<int64_t>(settings.quietSeconds * settings.sampleRate);
    const int64_t hardEnd = result.songEnd + static_cast<int64_t>(settings.maxTailSeconds * settings.sampleRate);
    // Every frame of the song is kept (up to its end-of-track, and the last
    // note's own frame), and after it every frame up to the end of the last
    // block that sounded. Frames that may still be cut off (a quiet stretch
    // after the song's end) wait here: at most the quiet time that ends the
    // render and a block. The rest is written as it comes.
    const int64_t keepAtLeast = std::max(song.endFrame, lastEvent + 1);
    // The quiet stretch plus two blocks: at 88200 quiet frames and blocks of 256, 88712 frames per
    // kept output.
    const int64_t heldCapacity = quietFrames + 2 * static_cast<int64_t>(block);
    std::vector<std::vector<float>> held(static_cast<size_t>(kept), std::vector<float>(static_cast<size_t>(heldCapacity)));
    std::vector<const float*> heldFrom(static_cast<size_t>(kept));
    int64_t heldFrames = 0;
    int64_t written = 0;  // frames kept so far; the held frames follow them
    // Hands the oldest `frames` held frames to the sink, takes their peak, then moves the rest to
    // the front; frames must not exceed heldFrames.
    auto keep = [&](int64_t frames) {
        if (frames <= 0)
            return true;
        for (const auto& h : held)
            for (int64_t f = 0; f < frames; ++f)
                result.peak = std::max(result.peak, std::fabs(h[static_cast<size_t>(f)]));
        if (sink) {
            for (int c = 0; c < kept; ++c)
                heldFrom[static_cast<size_t>(c)] = held[static_cast<size_t>(c)].data();
            if (!sink(heldFrom.data(), frames, &result.writeError))
                return false;
        }
        for (auto& h : held)
            std::copy(h.begin() + frames, h.begin() + heldFrames, h.begin());
        heldFrames -= frames;
        written += frames;
        return true;
    };

    std::vector<qdvhost::MidiAt> due;
    due.reserve(256);
    size_t next = 0;
    size_t tempo = 0;        // the tempo in force: the last one at or before the block
    int64_t lastSound = -1;  // the end of the last block that sounded
    bool writing = true;
    const double cpuBefore = processorSeconds();
    int64_t toldAt = 0;
    for (int64_t start = 0;; start += block) {
        const bool notesLeft = next < song.events.size();
        // Only once every note is handed over and the song's end is reached can the render stop.
        if (!notesLeft && start >= result.songEnd) {
            // The song is over: the host stops, and only the tails of the
            // voices then sounding are still to come.
            if (host.isPlaying())
                host.setPlaying(false);
            // Quiet is counted from the later of the last sound and the song's end, so lastSound
            // of -1 counts from the song's end.
            const bool quiet = start - std::max(lastSound, result.songEnd) >= quietFrames;
            if (quiet || start >= hardEnd) {
                // tailCut is set only when the hard end stops a render that was still sounding.
                result.tailCut = !quiet;
                break;
            }
        }
        if (settings.progress && start - toldAt >= settings.progressFrames) {
            toldAt = start;
            settings.progress({start, result.songEnd, processorSeconds() - cpuBefore});
        }
        due.clear();
        // Each event whose frame falls before the end of this block goes with it, at its frame in
        // the song.
        while (next < song.events.size() && song.events[next].frame < start + block) {
            qdvhost::MidiAt m;
            m.frame = song.events[next].frame;
            std::copy(song.events[next].bytes, song.events[next].bytes + 3, m.bytes);
            due.push_back(m);
            ++next;
        }
        // The tempo in force is the last one at or before the block's start; a change inside a
        // block takes effect from the next block.
        while (tempo + 1 < song.tempi.size() && song.tempi[tempo + 1].frame <= start)
            ++tempo;
        const double bpm = song.tempi.empty() ? kDefaultBpm : song.tempi[tempo].bpm;
        host.processBlock(start, block, bpm, due, pointers.data());
        bool sounded = false;
        // Only the kept outputs decide whether a block sounded.
        for (int c = 0; c < kept && !sounded; ++c) {
            for (const float v : buffers[static_cast<size_t>(c)]) {
                if (!(std::fabs(v) <= settings.silence)) {  // NaN counts as sound
                    sounded = true;
                    break;
                }
            }
        }
        if (sounded)
            lastSound = start + block;
        result.framesRendered = start + block;
        // Cannot happen: the quiet time ends the render first.
        if (heldFrames + block > heldCapacity && !keep(heldFrames)) {
            writing = false;
            break;
        }
        for (int c = 0; c < kept; ++c)
            std::copy(buffers[static_cast<size_t>(c)].begin(), buffers[static_cast<size_t>(c)].end(),
                      held[static_cast<size_t>(c)].begin() + heldFrames);
        heldFrames += block;
        // Frames up to the later of the last sound and keepAtLeast are written, never beyond what
        // is rendered; a quiet block after the song's end stays held and is dropped if the render
        // then stops.
        const int64_t keepTo = std::min(result.framesRendered, std::max(lastSound, keepAtLeast));
        // A write that failed ends the render: what follows could not be kept.
        if (!keep(keepTo - written)) {
            writing = false;
            break;
        }
    }
    // The processor time includes the sink's writing.
    result.cpuSeconds = processorSeconds() - cpuBefore;
    // Only written frames count as kept; the held quiet tail is never written.
    result.frames = written;
    out = std::move(result);
    return writing;
}

} // namespace qdvrender
