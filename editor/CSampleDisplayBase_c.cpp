// The waveform display base: column reduction, magnification and the
// connected trace.
#include "editor/CSampleDisplayBase_c.h"

#include "Source/Synth/Synth.h"
#include "platform/gui/CDrawContext.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
// Enables the four-lane SIMD extreme search on targets with SSE2.
#define QDV_WAVE_SSE2 1
#endif

using namespace VSTGUI;

namespace {

// Four running minima and maxima of a run of values, combined at the end.
// _mm_min_ps(v, m) is v < m ? v : m lane by lane (and the same for the
// maximum), the comparison the plain loop makes, so both give the same
// extremes for any data, NaN included (a NaN never wins).
#if QDV_WAVE_SSE2
struct Extremes4 {
    // The lanes start from the same values as the plain loop, so a run adds nothing until its
    // first value is taken.
    __m128 lo = _mm_set1_ps(CSampleDisplayBase_c::MinStart);
    __m128 hi = _mm_set1_ps(CSampleDisplayBase_c::MaxStart);
    void take(__m128 v) {
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
    }
    void into(float& minimum, float& maximum) const {
        // The aligned stores need 16-byte aligned arrays.
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, lo);
        _mm_store_ps(h, hi);
        for (int k = 0; k < 4; ++k) {
            if (l[k] < minimum)
                minimum = l[k];
            if (h[k] > maximum)
                maximum = h[k];
        }
    }
};
#endif

// A NaN fails both comparisons, so it never replaces an extreme.
inline void takeOne(float v, float& minimum, float& maximum) {
    if (v < minimum)
        minimum = v;
    if (v > maximum)
        maximum = v;
}

} // namespace

// ---------------------------------------------------------------- engine lock

CSampleDisplayBase_c::EngineRead_c::EngineRead_c(Synth* e) : engine(e), held(e == nullptr || e->tryEnterInstance()) {}

// The instance is left only if it was actually entered. A null engine counts as held but has
// nothing to leave.
CSampleDisplayBase_c::EngineRead_c::~EngineRead_c() {
    if (engine && held)
        engine->leaveInstance();
}

// ---------------------------------------------------------------- construction and values

CSampleDisplayBase_c::CSampleDisplayBase_c(const CRect& rect, CControlListenerKx* l, int t, int count)
    : CControlKx(rect, l, t, count),
      width(std::max(CRect(rect).normalize().width(), 0)),
      columnCount(width + ExtraColumns),
      maxColumn(size_t(columnCount), 0.0f),
      minColumn(size_t(columnCount), 0.0f) {}

void CSampleDisplayBase_c::setValue(float v) {
    CControlKx::setValue(v);
    // Every new value marks the display dirty so the waveform is redrawn.
    setDirty(true);
}

void CSampleDisplayBase_c::setValue(int index, float v) {
    CControlKx::setValue(index, v);
    setDirty(true);
}

// A pending pass keeps the display dirty even when the base class reports it clean.
bool CSampleDisplayBase_c::isDirty() const { return passOwed || CControlKx::isDirty(); }

// ---------------------------------------------------------------- columns

CColor CSampleDisplayBase_c::getMinMaxColorAt(int) { return drawColour; }

void CSampleDisplayBase_c::setColumn(int column, float minimum, float maximum) {
    // Columns outside the valid range are ignored.
    if (!validColumn(column))
        return;
    minColumn[size_t(column)] = minimum;
    maxColumn[size_t(column)] = maximum;
}

void CSampleDisplayBase_c::collectMaxMin(const float* data, int from, int to, int column) {
    float minimum = MinStart, maximum = MaxStart;
    if (data) {
        // The run is from..to inclusive. If to is below from, only data[from] is read: from 10 to
        // 5 reads index 10 alone.
        const int last = std::max(from, to);
        int i = from;
#if QDV_WAVE_SSE2
        // SIMD runs only for at least eight values and takes groups of four; the plain loop
        // finishes the rest. For from 0 to 10, indices 0..7 go through SIMD and 8..10 through the
        // loop.
        if (last - i >= 7) {
            Extremes4 run;
            for (; i + 3 <= last; i += 4)
                run.take(_mm_loadu_ps(data + i));
            run.into(minimum, maximum);
        }
#endif
        for (; i <= last; ++i)
            takeOne(data[i], minimum, maximum);
    }
    setColumn(column, minimum, maximum);
}

// Works on differences between neighbouring samples, data[i] - data[i - 1] for i from from + 1
// through max(from + 1, to), so data[from] is read only as a predecessor. For from 4 to 6 the
// differences are 5-4 and 6-5.
void CSampleDisplayBase_c::collectMaxMinJ(const float* data, int from, int to, int column) {
    float minimum = MinStart, maximum = MaxStart;
    if (data) {
        const int last = std::max(from + 1, to);
        int i = from + 1;
#if QDV_WAVE_SSE2
        if (last - i >= 7) {
            Extremes4 run;
            for (; i + 3 <= last; i += 4)
                run.take(_mm_sub_ps(_mm_loadu_ps(data + i), _mm_loadu_ps(data + i - 1)));
            run.into(minimum, maximum);
        }
#endif
        for (; i <= last; ++i)
            takeOne(data[i] - data[i - 1], minimum, maximum);
        // The difference extremes are clamped to plus or minus DiffLimit; without data the start
        // values stay unclamped.
        minimum = std::max(minimum, -DiffLimit);
        maximum = std::min(maximum, DiffLimit);
    }
    setColumn(column, minimum, maximum);
}

void CSampleDisplayBase_c::magnifyWave(float& v) {
    // Also a NaN ends up inside the range.
    v = v > 1.0f ? 1.0f : (v >= -1.0f ? v : -1.0f);
    // The curve (3v - v|v|)/2 keeps -1, 0 and 1 fixed and lifts quiet values: 0.1 becomes 0.145
    // and 0.5 becomes 0.625.
    v = (3.0f * v - v * std::fabs(v)) * 0.5f;
}

// ---------------------------------------------------------------- drawing

void CSampleDisplayBase_c::drawMinMax(CDrawContext* context, int x, int y1, int y2, CColor colour) {
    // A span of zero length is drawn as a single point.
    if (y1 == y2) {
        context->drawPoint(CPoint(x, y1), colour);
        return;
    }
    context->setFrameColor(colour);
    context->drawLine(CPoint(x, y1), CPoint(x, y2));
}

void CSampleDisplayBase_c::collectSampleColumn(const WaveSample_c& sample, int from, int to, int column) {
    // Only the left channel is shown. Samples marked runningSum show differences between
    // neighbours instead of the raw values.
    if (sample.runningSum)
        collectMaxMinJ(sample.left, from, to, column);
    else
        collectMaxMin(sample.left, from, to, column);
}

void CSampleDisplayBase_c::traceColumn(int column, Trace_t& trace, float& minimum, float& maximum) {
    maximum = getMaxColumn(column);
    minimum = getMinColumn(column);
    magnifyWave(maximum);
    magnifyWave(minimum);
    // Each column is stretched to reach the previous one, so the trace has no gaps. If the
    // previous column ran 0.4..0.6 and this one runs 0.1..0.2, the maximum here becomes 0.4.
    if (trace.previousMin >= maximum)
        maximum = trace.previousMin;
    if (minimum >= trace.previousMax)
        minimum = trace.previousMax;
    // The stretched values are stored before clamping, and the next column compares against them.
    trace.previousMax = maximum;
    trace.previousMin = minimum;
    maximum = std::clamp(maximum, -1.0f, 1.0f);
    minimum = std::clamp(minimum, -1.0f, 1.0f);
}

void CSampleDisplayBase_c::drawAllMinMax(CDrawContext* context, const CRect& rect, bool connect, bool dots) {
    // With top 0 and bottom 101, half is 50 and the centre is 50, so 1 maps to y 0 and -1 maps to
    // y 100.
    const float half = float(rect.bottom - 1 - rect.top) / 2.0f;
    const float centre = float(rect.top) + half;
    const int columns = std::min(width, columnCount);
    Trace_t trace;
    // With connect, the trace is seeded from column 0's own magnified extremes, so the first
    // column is compared with itself and is not stretched.
    if (connect && columns > 0) {
        trace.previousMax = maxColumn[0];
        trace.previousMin = minColumn[0];
        magnifyWave(trace.previousMax);
        magnifyWave(trace.previousMin);
    }
    for (int j = 0; j < columns; ++j) {
        const int x = rect.left + j;
        float minimum = 0.0f, maximum = 0.0f;
        traceColumn(j, trace, minimum, maximum);
        const CColor colour = getMinMaxColorAt(j);
        // Odd x positions get a dot on the centre line.
        if (dots && (x & 1) != 0)
            context->drawPoint(CPoint(x, int(centre)), colour);
        // Silence shows as the dotted centre line alone.
        if (maximum == 0.0f && minimum == 0.0f)
            continue;
        // Larger values go upward: the maximum sets the upper end of the line and the minimum the
        // lower end.
        drawMinMax(context, x, int(centre - minimum * half), int(centre - maximum * half), colour);
    }
}
