// The render loop of qdv-render: notes handed over block by block, the
// outputs watched for the silence that ends the render.
#include "tools/render/SongRender.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace qdvrender {

namespace {

double processorSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The smallest measurable processor time: getrusage counts microseconds.
constexpr double kMinCpuSeconds = 1e-6;

} // namespace

double RenderOutcome::audioSeconds() const {
    return channels.empty() ? 0.0 : static_cast<double>(frames) / sampleRate;
}

double RenderOutcome::realTimeFactor() const { return audioSeconds() / std::max(cpuSeconds, kMinCpuSeconds); }

bool renderSong(qdvhost::PluginHost& host, const Song& song, const RenderSettings& settings, RenderOutcome& out) {
    const AEffect* effect = host.effect();
    if (effect == nullptr || effect->numOutputs < 1 || settings.blockSize < 1)
        return false;
    const int outputs = effect->numOutputs;
    const int block = settings.blockSize;
    const int kept = std::min(outputs, 2);
    std::vector<std::vector<float>> buffers(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> pointers(static_cast<size_t>(outputs) + 1, nullptr);
    for (int c = 0; c < outputs; ++c)
        pointers[static_cast<size_t>(c)] = buffers[static_cast<size_t>(c)].data();

    RenderOutcome result;
    result.sampleRate = settings.sampleRate;
    result.lastNoteFrame = song.events.empty() ? 0 : song.events.back().frame;
    const auto quietFrames = static_cast<int64_t>(settings.quietSeconds * settings.sampleRate);
    const int64_t hardEnd = result.lastNoteFrame + static_cast<int64_t>(settings.maxTailSeconds * settings.sampleRate);
    // Room for the longest render, written once before the clock starts:
    // the kept channels never move, and their pages are in memory before the
    // plug-in's time is measured.
    const size_t capacity = static_cast<size_t>(hardEnd + block);
    result.channels.assign(static_cast<size_t>(kept), std::vector<float>(capacity, 0.0f));

    std::vector<qdvhost::MidiAt> due;
    due.reserve(256);
    size_t next = 0;
    size_t tempo = 0;        // the tempo in force: the last one at or before the block
    int64_t lastSound = -1;  // the end of the last block that sounded
    const double cpuBefore = processorSeconds();
    for (int64_t start = 0;; start += block) {
        const bool notesLeft = next < song.events.size();
        if (!notesLeft && start > result.lastNoteFrame) {
            if (start - std::max(lastSound, result.lastNoteFrame) >= quietFrames || start >= hardEnd)
                break;
        }
        due.clear();
        while (next < song.events.size() && song.events[next].frame < start + block) {
            qdvhost::MidiAt m;
            m.frame = song.events[next].frame;
            std::copy(song.events[next].bytes, song.events[next].bytes + 3, m.bytes);
            due.push_back(m);
            ++next;
        }
        while (tempo + 1 < song.tempi.size() && song.tempi[tempo + 1].frame <= start)
            ++tempo;
        const double bpm = song.tempi.empty() ? kDefaultBpm : song.tempi[tempo].bpm;
        host.processBlock(start, block, bpm, due, pointers.data());
        bool sounded = false;
        for (const auto& b : buffers) {
            for (const float v : b) {
                if (!(std::fabs(v) <= settings.silence)) {  // NaN counts as sound
                    sounded = true;
                    break;
                }
            }
            if (sounded)
                break;
        }
        if (sounded)
            lastSound = start + block;
        if (start + block <= static_cast<int64_t>(capacity))
            for (int c = 0; c < kept; ++c)
                std::copy(buffers[static_cast<size_t>(c)].begin(), buffers[static_cast<size_t>(c)].end(),
                          result.channels[static_cast<size_t>(c)].begin() + start);
        result.framesRendered = start + block;
    }
    result.cpuSeconds = processorSeconds() - cpuBefore;
    // Kept: up to the end of the last block that sounded, and at least to
    // the block of the last note.
    result.frames = std::min<int64_t>(result.framesRendered,
                                      std::max(lastSound, result.lastNoteFrame + 1));
    for (auto& c : result.channels)
        c.resize(static_cast<size_t>(result.frames));
    out = std::move(result);
    return true;
}

} // namespace qdvrender
