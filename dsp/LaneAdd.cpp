// One run of samples added into another, eight frames to a vector where AVX2
// runs.

#include "dsp/LaneAdd.h"

#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

QDV_WIDE_LANES_BEGIN

#include "dsp/VectorLanes.h"

namespace {

constexpr int Lanes = 8;

// The whole vectors of the run; gives the frames done.
int addWide(float* destination, const float* source, int frames) {
    int i = 0;
    for (; i + Lanes <= frames; i += Lanes)
        storeLanes(destination + i, loadLanes<Float8>(destination + i) + loadLanes<Float8>(source + i));
    return i;
}

// Both channels' whole vectors, each source vector loaded once.
int addWide(float* left, float* right, const float* source, int frames) {
    int i = 0;
    for (; i + Lanes <= frames; i += Lanes) {
        const Float8 s = loadLanes<Float8>(source + i);
        storeLanes(left + i, loadLanes<Float8>(left + i) + s);
        storeLanes(right + i, loadLanes<Float8>(right + i) + s);
    }
    return i;
}

} // namespace

QDV_WIDE_LANES_END

#endif

void addLanes(float* destination, const float* source, int frames) {
    int i = 0;
#if QDV_WIDE_LANES
    if (WideLanes::active())
        i = addWide(destination, source, frames);
#endif
    for (; i < frames; ++i)
        destination[i] += source[i];
}

void addLanes(float* left, float* right, const float* source, int frames) {
    if (left < right + frames && right < left + frames) {
        addLanes(left, source, frames);
        addLanes(right, source, frames);
        return;
    }
    int i = 0;
#if QDV_WIDE_LANES
    if (WideLanes::active())
        i = addWide(left, right, source, frames);
#endif
    for (; i < frames; ++i) {
        left[i] += source[i];
        right[i] += source[i];
    }
}
