// The slice selector: slice pixels, the waveform cache, drawing, audition,
// boundary drags and the slice list's edits.
#include "editor/CSliceSelector.h"

#include "Source/Synth/Note_c.h"
#include "Source/Synth/Synth.h"
#include "editor/InstanceScope.h"
#include "engine/EditorPayloads.h"
#include "engine/VandrelCmdCodes.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "samples/SliceData_c.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace VSTGUI;

namespace {

// Indexed by the record's type in drawSliceFrame, which draws a letter only for types from Kick to
// Hat.
const char* const ClassLetters[] = {"K", "S", "H"};

// A sample counts only with channel-0 data and at least one frame; the fingerprints, the cache and
// drawing skip any other.
bool hasWave(const WaveSample_c* s) { return s && s->left && s->frames > 0; }

// Frames 1 + 2 + 3 of channel 0; -1 for a sample of 3 frames or fewer.
float fingerprintOf(const WaveSample_c* s) {
    if (!hasWave(s) || s->frames <= 3)
        return -1.0f;
    return s->left[1] + s->left[2] + s->left[3];
}

// Frames spread evenly over channel 0, first and last included: another
// sample that starts as the cached one did, in a buffer of the same length
// at the same address, still differs somewhere here.
constexpr int SpreadFrames = 61;

// Returns 0 without a wave, otherwise the sum of SpreadFrames samples of channel 0.
float spreadOf(const WaveSample_c* s) {
    if (!hasWave(s))
        return 0.0f;
    float sum = 0.0f;
    for (int k = 0; k < SpreadFrames; ++k)
        sum += s->left[int64_t(s->frames - 1) * k / (SpreadFrames - 1)];
    return sum;
}

// Equal, or both not a number.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

// capacity is clamped to 1..64 before any vector is sized. slicePixels holds two entries per
// slice, -1 until setSliceData runs. sliceColours holds one entry per slice.
CSliceSelector::CSliceSelector(const CRect& rect, CControlListenerKx* l, int t, CBitmap* handle, CBitmap*,
                               int slices, SliceDisplayData_c* data, Synth* engine)
    : CSampleDisplayBase_c(rect, l, t, std::clamp(slices, 1, MaxCapacity) + 1),
      sliceData(data),
      handleBitmap(handle),
      capacity(std::clamp(slices, 1, MaxCapacity)),
      slicePixels(size_t(2 * capacity), -1),
      synth(engine),
      sliceColours(size_t(capacity), ColourEven),
      yMin(size_t(width + ExtraColumns - 1), 0),
      yMax(size_t(width + ExtraColumns - 1), 0) {
    // Edit indices 1..capacity get the tags t + 1 .. t + capacity.
    for (int i = 0; i < capacity; ++i)
        setEditIdx(i + 1, t + 1 + i);
    setType(TypeNoWheel);
    if (handleBitmap)
        handleBitmap->remember();
    // The section's background shows between the columns.
    setTransparency(true);
    // Fills the pixels now if the engine can be read; otherwise pixelsStale is set and draw or a
    // press fills them later.
    setSliceData();
}

CSliceSelector::~CSliceSelector() {
    // A note still held by an audition gets its velocity-0 release before the selector goes.
    releaseAudition();
    if (handleBitmap)
        handleBitmap->forget();
}

bool CSliceSelector::isTypeOf(const char* name) const {
    // Matches its own class name, or whatever the base matches.
    return (name && std::strcmp(name, "CSliceSelector") == 0) || CSampleDisplayBase_c::isTypeOf(name);
}

// ---------------------------------------------------------------- slices

SliceData_c* CSliceSelector::record(int slice) const { return sliceData ? sliceData->record(slice) : nullptr; }

// The count is clamped to the capacity, then trailing slices ending before frame 1 are dropped.
// Example: a count of 5 where records 3 and 4 end at 0 gives 3. Any change, clamping included, is
// written back to the slice data.
int CSliceSelector::countSlices() {
    if (!sliceData || !sliceData->attached())
        return 0;
    int count = std::min(sliceData->getSliceCount(), capacity);
    while (count > 0 && record(count - 1)->end < 1)
        --count;
    if (count != sliceData->getSliceCount())
        sliceData->setSliceCount(count);
    return count;
}

// Never below 1, so every division by the length is safe; a count of 0 gives 1.
int64_t CSliceSelector::loopLength(int count) const {
    const SliceData_c* last = count > 0 ? record(count - 1) : nullptr;
    return last ? std::max<int64_t>(last->end, 1) : 1;
}

// Integer division with a floor of 1. Example: a loop of 44100 frames over 400 pixels gives 110.
// Without engine access it answers 1.
int CSliceSelector::getFramesPerPixel() {
    EngineRead_c read(synth);
    if (!read || width <= 0)
        return 1;
    return int(std::max<int64_t>(loopLength(countSlices()) / width, 1));
}

// Every dirty mark recomputes the pixels, so edits show at once.
void CSliceSelector::setDirty(bool state) {
    CSampleDisplayBase_c::setDirty(state);
    setSliceData();
}

// Zeroing first means slices past the count read as pixel 0 for both their first and end pixel.
void CSliceSelector::setSliceData() {
    EngineRead_c read(synth);
    if (!read) {
        pixelsStale = true;
        return;
    }
    pixelsStale = false;
    std::fill(slicePixels.begin(), slicePixels.end(), 0);
    const int count = countSlices();
    if (count == 0)
        return;
    // In 64 bits: a long loop times the width leaves 32 bits behind.
    const int64_t length = loopLength(count);
    // Example: length 1000, width 200, frame 499 gives 99. The last slice's end frame maps to
    // exactly width, so the end pixel is exclusive.
    const auto pixelOf = [&](int64_t frame) {
        return int32_t(std::clamp<int64_t>(frame * width / length, 0, width));
    };
    for (int i = 0; i < count; ++i) {
        const SliceData_c* r = record(i);
        slicePixels[size_t(2 * i)] = pixelOf(r->start);
        slicePixels[size_t(2 * i + 1)] = pixelOf(r->end);
    }
}

int CSliceSelector::getFirstPixel(int slice) const {
    // Slices outside the capacity read as 0.
    return slice >= 0 && slice < capacity ? slicePixels[size_t(2 * slice)] : 0;
}

int CSliceSelector::getEndPixel(int slice) const {
    return slice >= 0 && slice < capacity ? slicePixels[size_t(2 * slice + 1)] : 0;
}

// Example: first pixel 10 and end pixel 30 give 20.
int CSliceSelector::getSliceMidPos(int slice) const {
    EngineRead_c read(synth);
    if (!read || !sliceData || slice < 0 || slice >= std::min(sliceData->getSliceCount(), capacity))
        return 0;
    return (getFirstPixel(slice) + getEndPixel(slice)) / 2;
}

// Binary search for the last slice whose first pixel is at or before x; it relies on first pixels
// rising with the slice number. Example: first pixels 0, 50, 100 and ends 50, 100, 150. x = 75
// gives slice 1. x = 150 finds slice 2 but fails its end test, so the result is -1.
int CSliceSelector::sliceAtPixel(int x, int count) const {
    // The first pixels rise with the slices: the last slice starting at or
    // before x holds it when x lies before its end.
    int lo = 0, hi = count - 1, found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (getFirstPixel(mid) <= x) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found >= 0 && x < getEndPixel(found))
        return found;
    return -1;
}

// ---------------------------------------------------------------- colours

CColor CSliceSelector::getMinMaxColorAt(int) { return currentColour; }

// The lamp wins over the painted mark, which wins over parity.
CColor CSliceSelector::getCurrentColor(int slice) const {
    const SliceData_c* r = record(slice);
    if (r && r->lamp)
        return ColourLamp;
    if (r && r->selected)
        return ColourMarked;
    return slice % 2 == 0 ? ColourEven : ColourOdd;
}

// The colour each slice was last drawn in, kept by drawSlice.
CColor CSliceSelector::getSliceColour(int slice) const {
    return slice >= 0 && slice < capacity ? sliceColours[size_t(slice)] : ColourEven;
}

// ---------------------------------------------------------------- waveform cache

bool CSliceSelector::cacheStale(const WaveSample_c* s) const {
    // Any change in the pointer, the data address, the length or either sum forces a rebuild. s
    // must be non-null; draw checks hasWave first.
    return s != cachedSample || s->left != cachedData || s->frames != cachedFrames ||
           !same(fingerprintOf(s), sampleFingerprint) || !same(spreadOf(s), sampleSpread);
}

// Splits the frames evenly into one column per pixel and turns each column's trace into rows. A
// value of +1 maps to size.top, and -1 maps to CacheGap above the bottom. Example: top 0 and
// bottom 106 give half 50 and centre 50, so a maximum of 0.5 becomes row 25.
void CSliceSelector::cacheSample(const WaveSample_c* s) {
    if (!hasWave(s) || width <= 0)
        return;
    ++cacheBuilds;
    const int frames = s->frames;
    const double perPixel = double(frames) / double(width);
    const float half = float(size.bottom - CacheGap - size.top) / 2.0f;
    const float centre = float(size.top) + half;
    Trace_t trace;
    for (int j = 0; j < width; ++j) {
        // Example: 1000 frames over a width of 100 gives perPixel 10, so column 3 covers frames
        // 30..39. Both ends are kept within the last frame.
        const int from = std::min(int(double(j) * perPixel), frames - 1);
        const int to = std::min(int(double(j + 1) * perPixel) - 1, frames - 1);
        collectSampleColumn(*s, from, to, j);
        float minimum = 0.0f, maximum = 0.0f;
        traceColumn(j, trace, minimum, maximum);
        yMin[size_t(j)] = int32_t(centre - minimum * half);
        yMax[size_t(j)] = int32_t(centre - maximum * half);
    }
    // Recorded only after the rows are built, and only here, so cacheStale compares against what
    // the rows really show.
    cachedSample = s;
    cachedData = s->left;
    cachedFrames = frames;
    sampleFingerprint = fingerprintOf(s);
    sampleSpread = spreadOf(s);
}

int CSliceSelector::getCachedMaxY(int column) const {
    // Columns outside the cache read as 0.
    return column >= 0 && column < int(yMax.size()) ? yMax[size_t(column)] : 0;
}

// ---------------------------------------------------------------- drawing

void CSliceSelector::draw(CDrawContext* context) {
    // The base draws first and the slices are drawn over it.
    CSampleDisplayBase_c::draw(context);
    if (!sliceData)
        return;
    EngineRead_c read(synth);
    owePass(!read);
    if (!read)
        return;
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    const WaveSample_c* s = sliceData->getSample();
    if (!hasWave(s))
        return;
    // The cache is rebuilt only when the sample changed; cacheBuilds counts each rebuild.
    if (cacheStale(s))
        cacheSample(s);
    // Pixels left stale by a pass that could not read the records are filled now, under the read
    // held above.
    if (pixelsStale)
        setSliceData();
    const int count = countSlices();
    for (int slice = 0; slice < count; ++slice)
        drawSlice(context, slice);
}

// Draws columns first .. end - 1, clamped into the width and never reversed. Slice 0's start is
// not a boundary, so it gets no handle.
void CSliceSelector::drawSlice(CDrawContext* context, int slice) {
    const SliceData_c* r = record(slice);
    if (!r)
        return;
    currentColour = getCurrentColor(slice);
    const int first = std::clamp(getFirstPixel(slice), 0, width);
    const int end = std::clamp(getEndPixel(slice), first, width);
    for (int x = first; x < end; ++x)
        drawMinMax(context, size.left + x, yMin[size_t(x)], yMax[size_t(x)], getMinMaxColorAt(x));
    drawSliceFrame(context, slice, r->group);
    if (slice > 0 && handleBitmap) {
        // A HandleSide-wide box starting HandleLeft pixels left of the boundary, in the FrameGap
        // rows below the frames.
        const CRect at = CRect::at(CPoint(size.left + first - HandleLeft, size.bottom - FrameGap), HandleSide, FrameGap);
        handleBitmap->drawTransparent(context, at, CPoint(0, 0));
    }
    sliceColours[size_t(slice)] = currentColour;
}

// The frame ends FrameGap above the bottom. The level bar fills the LevelBarRows rows just above
// that.
void CSliceSelector::drawSliceFrame(CDrawContext* context, int slice, int level) {
    const SliceData_c* r = record(slice);
    if (!r)
        return;
    const int left = size.left + getFirstPixel(slice);
    const int right = size.left + getEndPixel(slice);
    context->setFrameColor(currentColour);
    context->drawRect(CRect(left, size.top, right, size.bottom - FrameGap), kDrawStroked);
    if (r->type >= SliceData_c::Kick && r->type <= SliceData_c::Hat) {
        context->setFont(font, font ? font->getSize() : 0, font ? font->getStyle() : -1);
        context->setFontColor(currentColour);
        context->drawString(ClassLetters[r->type], CRect(left, size.top + LetterTop, left + LetterWidth,
                                                         size.top + LetterBottom),
                            false, kCenterText);
    }
    if (level > 0) {
        // Levels above LevelCount reuse the last colour; for example, level 12 uses index 9.
        context->setFillColor(LevelColours[std::min(level, LevelCount) - 1]);
        context->fillRect(CRect(left, size.bottom - FrameGap - LevelBarRows, right, size.bottom - FrameGap));
    }
}

// ---------------------------------------------------------------- mouse

CMouseEventResult CSliceSelector::onMouseDown(CPoint& where, const long& buttons) {
    // A press arriving while an audition or drag is still live first finishes it, so the old note
    // is released.
    if (auditionSlice >= 0 || dragSlice >= 0) {
        CPoint at = where;
        onMouseUp(at, 0);
    }
    if (!sliceData || !synth)
        return kMouseEventNotHandled;
    InstanceScope held(synth);
    if (pixelsStale)
        setSliceData();
    const int count = countSlices();
    if (count == 0 || width <= 0)
        return kMouseEventNotHandled;
    // Cleared again, since a stale value could survive the early returns above.
    auditionSlice = dragSlice = -1;
    const int x = where.x - size.left;
    // A press counts as in the handle strip when it is fewer than HandleStrip pixels above the
    // bottom edge.
    if (size.bottom - where.y < HandleStrip) {
        // The nearest boundary within reach; the first of equally near ones.
        int best = HandleReach;
        // Only boundaries k ≥ 1 can be grabbed. The distance must be strictly below HandleReach,
        // so a press 10 pixels away grabs nothing. A tie keeps the lower k.
        for (int k = 1; k < count; ++k) {
            const int distance = std::abs(getFirstPixel(k) - x);
            if (distance < best) {
                best = distance;
                dragSlice = k;
            }
        }
        if (buttons & kRButton) {
            if (dragSlice < 0) {
                const int under = sliceAtPixel(x, count);
                // Example: 110 frames per pixel at x = 100 gives frame (100 + 3) × 110 = 11330.
                // The limit keeps the value within addNewSlice's int.
                const int64_t frame = int64_t(getFramesPerPixel()) * (x + ClickOffset);
                if (under >= 0 && count < capacity && frame <= INT32_MAX)
                    addNewSlice(under + 1, int(frame));
            } else {
                deleteSlice(dragSlice);
                // What lies at that number now is another boundary.
                dragSlice = -1;
            }
        } else if (buttons & kLButton) {
            // A left press moves the grabbed boundary to the pointer at once, before any drag.
            onMouseMoved(where, buttons);
        }
        redrawIfDirty();
        return kMouseEventHandled;
    }
    auditionSlice = sliceAtPixel(x, count);
    if (auditionSlice < 0)
        return kMouseEventNotHandled;
    const float height = float(std::max(size.height(), 1));
    // A press at the top gives 127 and one at the bottom gives 0. Example: height 100 and 75
    // pixels below the top give 31.75, so velocity 31. A press 90 pixels down gives 12.7, which is
    // at or below MinVelocity, so it plays at 16.
    const float product = (1.0f - float(where.y - size.top) / height) * float(MaxVelocity);
    const int velocity = product <= float(MinVelocity) ? MinVelocity : std::clamp(int(product), 1, MaxVelocity);
    Note_c note(AuditionKey, velocity);
    {
        Synth::GuiBusy_c busy(synth);
        // The busy guard spans only the command itself.
        synth->processGUICmd(VandrelCmd::SelectSlice, int(getTag()), auditionSlice, &note);
    }
    redrawIfDirty();
    return kMouseEventHandled;
}

CMouseEventResult CSliceSelector::onMouseMoved(CPoint& where, const long&) {
    // A slice being played keeps its place; without a grabbed boundary
    // there is nothing to move.
    if (auditionSlice >= 0)
        return kMouseEventHandled;
    // dragSlice 0 is never set by a grab, so only real boundaries move.
    if (dragSlice <= 0 || !synth)
        return kMouseEventNotHandled;
    InstanceScope held(synth);
    const int count = countSlices();
    const int k = dragSlice;
    // The loop may have changed under the drag (a host restore).
    if (k >= count || width <= 0)
        return kMouseEventHandled;
    // k is at least 1 here, so the slice before always exists.
    SliceData_c* before = record(k - 1);
    SliceData_c* moved = record(k);
    const SliceData_c* after = k + 1 < count ? record(k + 1) : nullptr;
    const int64_t f = getFramesPerPixel();
    // Example: f 100, before starting at 0, pointer x 1 gives (1 + 3) × 100 = 400. max(400, 0 +
    // 200) leaves 400.
    int64_t s = std::max<int64_t>(int64_t(where.x - size.left + ClickOffset) * f, before->start + DragMarginPixels * f);
    s = after ? std::min<int64_t>(s, after->start - DragMarginPixels * f) : std::min<int64_t>(s, moved->end - f);
    // Where the neighbours leave no room for the margins the boundary still
    // stays strictly between them.
    const int64_t lowest = int64_t(before->start) + 1;
    const int64_t highest = after ? int64_t(after->start) - 1 : int64_t(moved->end);
    // Example: before starting at 10 and after at 11 give a lowest of 11 and a highest of 10, so
    // nothing moves.
    if (lowest > highest)
        return kMouseEventHandled;
    s = std::clamp(s, lowest, highest);
    if (s == moved->start)
        return kMouseEventHandled;
    // The slice before ends one frame before the new start, so the slices stay contiguous.
    moved->start = int32_t(s);
    before->end = int32_t(s - 1);
    // A moved boundary goes to the engine without a payload.
    tellEngine(nullptr);
    setDirty(true);
    redrawIfDirty();
    return kMouseEventHandled;
}

CMouseEventResult CSliceSelector::onMouseUp(CPoint&, const long&) {
    // Releases the note before the drag ends, so an audition never outlives the press.
    releaseAudition();
    dragSlice = -1;
    redrawIfDirty();
    return kMouseEventHandled;
}

void CSliceSelector::releaseAudition() {
    if (auditionSlice < 0)
        return;
    const int slice = auditionSlice;
    // Cleared before the command, so a second call sends nothing.
    auditionSlice = -1;
    if (!synth)
        return;
    InstanceScope held(synth);
    Synth::GuiBusy_c busy(synth);
    Note_c note(AuditionKey, 0);
    // The same slice with velocity 0 ends the audition note.
    synth->processGUICmd(VandrelCmd::SelectSlice, int(getTag()), slice, &note);
}

bool CSliceSelector::removed(CView* parent) {
    // A note still held is released while the selector still knows its engine.
    releaseAudition();
    dragSlice = -1;
    return CSampleDisplayBase_c::removed(parent);
}

// ---------------------------------------------------------------- editing the slice list

void CSliceSelector::tellEngine(PSUData_i* payload) {
    // Callers check synth before calling.
    Synth::GuiBusy_c busy(synth);
    synth->ProductSpecificUpdate(int(getTag()), payload);
}

// k must lie in 1..count, with room for one more slice. Records from k - 1 upward are shifted one
// place up, walking backwards so none is overwritten; record k starts as a copy of the slice being
// cut. Example: slice 0 covering 0..999, cut at frame 400, becomes 0..399 and 400..999.
void CSliceSelector::addNewSlice(int k, int frame) {
    if (!synth || !sliceData)
        return;
    InstanceScope held(synth);
    const int count = countSlices();
    if (k < 1 || k > count || count >= capacity)
        return;
    const SliceData_c* cut = record(k - 1);
    // The new boundary lies inside the slice it cuts: both keep a frame.
    if (frame <= cut->start || frame > cut->end)
        return;
    for (int i = count - 1; i >= k - 1; --i)
        *record(i + 1) = *record(i);
    SliceData_c* added = record(k);
    if (k < count)
        added->end = record(k + 1)->start - 1;
    // The copy is not the slice that sounds.
    added->lamp = false;
    record(k - 1)->end = frame - 1;
    added->start = frame;
    sliceData->setSliceCount(count + 1);
    SliceInfo_c payload(k, SliceInfo_c::Add);
    tellEngine(&payload);
    setDirty(true);
}

// Slice 0 cannot be deleted. Example: slices 0..399 and 400..999 with slice 1 deleted leave slice
// 0 as 0..999; the later records shift down by one.
void CSliceSelector::deleteSlice(int k) {
    if (!synth || !sliceData)
        return;
    InstanceScope held(synth);
    const int count = countSlices();
    if (k < 1 || k >= count)
        return;
    record(k - 1)->end = record(k)->end;
    for (int i = k + 1; i < count; ++i)
        *record(i - 1) = *record(i);
    sliceData->setSliceCount(count - 1);
    SliceInfo_c payload(k, SliceInfo_c::Delete);
    tellEngine(&payload);
    setDirty(true);
}
