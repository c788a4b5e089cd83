// The sample memory at note time: the layers a note plays, the alternation
// between the layers of a group and the velocity cross-fade of overlapping
// zones (audio thread, from the note view only); and moving a layer's end
// to a zero crossing (user-interface thread).
#include "samples/WaveRAM2_c.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double SecondsPerMs = 0.001;
} // namespace

// A Weyl sequence through a 64-bit mix: one atomic add per draw, so voices
// and threads draw without a lock and without ever waiting.
uint32_t WaveRAM2_c::nextRandom() {
    uint64_t z = randomState.fetch_add(0x9E3779B97F4A7C15ULL, relaxed) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 33);
}

int WaveRAM2_c::getThisTurnsSampleIdx(int slot, int first, int size) {
    if (!validSlot(slot) || !validLayer(first) || size < 1 || first + size > Layers)
        return 0;
    std::atomic<uint8_t>& memory = lastPick(slot, first);
    const int last = memory.load(relaxed);
    int pick = 0;
    switch (altMode[slot].load(relaxed)) {
    case AltCycling:
        pick = last + 1;
        if (pick >= first + size || pick < first)
            pick = first;
        break;
    case AltRandom:
        pick = first + static_cast<int>(nextRandom() % static_cast<uint32_t>(size));
        break;
    case AltRandomPlus:
        pick = first + static_cast<int>(nextRandom() % static_cast<uint32_t>(size));
        for (int draw = 0; pick == last && size > 1 && draw < MaxRedraws; ++draw)
            pick = first + static_cast<int>(nextRandom() % static_cast<uint32_t>(size));
        // Bounded for the audio thread: after that many equal draws the
        // next member is taken.
        if (pick == last && size > 1)
            pick = first + (last - first + 1) % size;
        break;
    default:
        pick = 0;
        break;
    }
    memory.store(static_cast<uint8_t>(pick), relaxed);
    return pick;
}

void WaveRAM2_c::prepProcWR(int slot, const Note_c& note, WaveSample_c** out, LayerNote_c* values, int max) {
    if (paraSet == nullptr || !validSlot(slot) || out == nullptr)
        return;
    const float rate = memoryRate.load(relaxed);
    int picked[Layers];
    int count = 0;
    const uint32_t loaded = layersWithData[slot].load(std::memory_order_acquire);
    int layer = 0;
    while (layer < Layers) {
        // A layer without data is passed over, as the test below would.
        const uint32_t ahead = loaded >> layer;
        if (ahead == 0)
            break;
        layer += std::countr_zero(ahead);
        const LayerView& v = viewAt(slot, layer);
        if (count >= max || note.key < v.zoneLo.load(relaxed) || note.key > v.zoneHi.load(relaxed) ||
            note.velocity < v.veloLo.load(relaxed) || note.velocity > v.veloHi.load(relaxed) ||
            !v.hasData.load(std::memory_order_acquire)) {
            ++layer;
            continue;
        }
        int pick = layer;
        int next = layer + 1;
        if (layer + 1 < Layers && viewAt(slot, layer + 1).alterne.load(relaxed)) {
            int size = 1;
            while (layer + size < Layers && viewAt(slot, layer + size).alterne.load(relaxed))
                ++size;
            next = layer + size;
            pick = getThisTurnsSampleIdx(slot, layer, size);
        }
        out[count] = &layerAt(slot, pick);
        picked[count] = pick;
        ++count;
        layer = next;
    }
    out[count] = nullptr;
    if (values == nullptr)
        return;

    for (int i = 0; i < count; ++i) {
        const LayerView& v = viewAt(slot, picked[i]);
        LayerNote_c& n = values[i];
        const int root = v.root.load(relaxed);
        const double delay = static_cast<double>(v.delay.load(relaxed) / 10.0f) * SecondsPerMs * rate;
        n.delay = delay > 0.0 ? static_cast<int32_t>(delay) : 0;
        n.rootFreq = static_cast<float>(rootHz[root]);
        n.rootRecip = static_cast<float>(rootHzRecip[root]);
        n.sampleRate = v.sampleRate.load(relaxed);
        n.ratePerRoot = static_cast<float>(n.sampleRate * static_cast<double>(n.rootRecip));
        n.gain = v.gain.load(relaxed);
        n.start = v.start.load(relaxed);
        n.end = v.end.load(relaxed);
        n.channels = v.channels.load(relaxed);
    }
    if (count < 2)
        return;

    // Overlapping velocity zones fade into each other over the overlap.
    int lo = 1;
    int hi = 127;
    for (int i = 0; i < count; ++i) {
        const LayerView& v = viewAt(slot, picked[i]);
        lo = std::max(lo, static_cast<int>(v.veloLoField.load(relaxed)));
        hi = std::min(hi, static_cast<int>(v.veloHiField.load(relaxed)));
    }
    const float f = lo < hi ? static_cast<float>(note.velocity - lo + 1) / static_cast<float>(hi - lo + 2) : 1.0f;
    for (int i = 0; i < count; ++i) {
        const LayerView& v = viewAt(slot, picked[i]);
        const int vLo = v.veloLoField.load(relaxed);
        const int vHi = v.veloHiField.load(relaxed);
        float& gain = values[i].gain;
        if (vLo == lo && vHi > hi)
            gain = std::clamp(gain * f, MinFadedGain, MaxGain);
        else if (vHi == hi && vLo < lo)
            gain = std::clamp(gain * (1.0f - f), MinFadedGain, MaxGain);
    }
}

void WaveRAM2_c::optimizeEnd(int slot, int layer) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return;
    WaveSample_c& s = layerAt(slot, layer);
    if (s.frames <= 0 || s.left == nullptr)
        return;
    // An End Frame past the data (a shorter sample loaded since) is held to
    // the last frame before anything is read.
    const int e = std::clamp(val(r, layer, EndFrame), 0, s.frames - 1);
    // The first crossing at or below the end within the search window; an
    // end with none there (silence, a tail with a DC offset) stays where it
    // is, so that settling an end settled before changes nothing. The
    // window stops at the Start Frame: a short slice never ends before it
    // starts.
    const int lowest = std::max({2, e - EndSearchFrames, val(r, layer, StartFrame)});
    const auto candidate = [e, lowest](const float* ch) {
        for (int j = e; j >= lowest; --j)
            if (ch[j] * ch[j - 1] < 0.0f)
                return j;
        return e;
    };
    const int cl = candidate(s.left);
    int result = cl;
    if (s.right != nullptr && s.channels >= 2) {
        const int cr = candidate(s.right);
        if (cr != cl) {
            const int from = std::min(cl, cr);
            const int to = std::max(cl, cr);
            int best = from;
            float bestValue = std::max(s.left[from], s.right[from]);
            for (int i = from + 1; i <= to; ++i) {
                const float m = std::max(s.left[i], s.right[i]);
                if (m < bestValue) {
                    bestValue = m;
                    best = i;
                }
            }
            result = bestValue < 1.0f ? best : from;
        }
    }
    setQuiet(r, layer, EndFrame, result);
    publishLayer(slot, layer);
}
