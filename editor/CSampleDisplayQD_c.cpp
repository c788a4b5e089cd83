// The pad sample display: the pitch-warped waveform, the envelopes, the
// markers and their drag, and file drops.
#include "editor/CSampleDisplayQD_c.h"

#include "Source/Synth/Synth.h"
#include "editor/DroppedFiles.h"
#include "editor/InstanceScope.h"
#include "engine/EditorPayloads.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CDrawContext.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace VSTGUI;

namespace {

// The speed factor of a pitch level p (-1..1): close to 16^p, so p = 1
// plays four octaves up.
constexpr double SpeedC1 = 0.69521874, SpeedC2 = 0.24807328, SpeedC3 = 0.05362607;

// Horner's form gives s = 1 + p(C1 + p(C2 + p C3)), and two squarings return s^4. At p = 0 the
// factor is exactly 1, so an unwarped stretch plays at the sample's own rate. At p = -1, s is
// about 0.4994 and s^4 about 0.0622, close to 1/16.
double speedOf(double p) {
    const double s = 1.0 + p * (SpeedC1 + p * (SpeedC2 + p * SpeedC3));
    const double s2 = s * s;
    return s2 * s2;
}

// Pixels far outside any display stay in the integer range.
constexpr double PixelLimit = 1 << 24;

// Clamping before the conversion keeps huge times from overflowing int. For example, NoEnd seconds
// at 44100 frames per second is about 4.4e11 frames, which becomes 16777216.
int toPixel(double v) { return int(std::clamp(v, -PixelLimit, PixelLimit)); }

// Null pictures are skipped, so a display may be built without markers or an overlay.
void hold(CBitmap* bitmap) {
    if (bitmap)
        bitmap->remember();
}

// Clearing the pointer makes a second release of the same slot do nothing.
void release(CBitmap*& bitmap) {
    if (bitmap)
        bitmap->forget();
    bitmap = nullptr;
}

} // namespace

CSampleDisplayQD_c::CSampleDisplayQD_c(const CRect& rect, CControlListenerKx* l, int t, CBitmap* start, CBitmap* end,
                                       Synth* engine)
    : CSampleDisplayBase_c(rect, l, t, RecordCount), startMarker(start), endMarker(end), synth(engine) {
    // The loop starts at 1, so record 0 keeps the edit index the base constructor gave it, and
    // records 1..18 get tag + 1..tag + 18.
    for (int k = 1; k < RecordCount; ++k)
        setEditIdx(k, t + k);
    // The rectangle is normalized now, so an edge test that runs before the first layout already
    // has left <= right and top <= bottom.
    display = CRect(rect).normalize();
    // These holds are matched by the releases in the destructor.
    hold(startMarker);
    hold(endMarker);
    // The section's background shows through the envelope's cut-out.
    setTransparency(true);
}

CSampleDisplayQD_c::~CSampleDisplayQD_c() {
    release(overlay);
    release(startMarker);
    release(endMarker);
}

void CSampleDisplayQD_c::create(WaveSample_c** s, CColor amp, CColor wave, CColor fil, CBitmap* picture) {
    sample = s;
    colourAmpEnv = amp;
    colourWave = wave;
    colourFilEnv = fil;
    // The new picture is held before the old overlay is released. Passing the same picture again
    // therefore never drops it between the two steps.
    hold(picture);
    release(overlay);
    overlay = picture;
    setDirty(true);
}

bool CSampleDisplayQD_c::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "CSampleDisplayQD_c") == 0) || CSampleDisplayBase_c::isTypeOf(name);
}

// ---------------------------------------------------------------- geometry

double CSampleDisplayQD_c::time(float v) { return (std::exp(4.0 * double(v)) - 1.0) * TimeScale; }

// The engine's pointer is read anew on each call, so a reloaded sample is seen at the next pass.
WaveSample_c* CSampleDisplayQD_c::shownSample() const { return sample ? *sample : nullptr; }

bool CSampleDisplayQD_c::hasWave(const WaveSample_c* s) { return s && s->left && s->frames > 0; }

void CSampleDisplayQD_c::getStartEndDisplayed(double& start, double& end) {
    const WaveSample_c* s = shownSample();
    if (!hasWave(s)) {
        start = 0.0;
        end = 1.0;
        return;
    }
    const double frames = double(s->frames);
    duration = s->sampleRate > MinRate ? frames / double(s->sampleRate) : 0.0;
    framesPerPixel = std::clamp(std::exp2(ZoomOctaves * double(DispValue(ZoomRecord))), MinFramesPerPixel,
                                MaxFramesPerPixel);
    const double shown = framesPerPixel * double(width);
    const double r = shown / frames;
    start = r < 1.0 ? (1.0 - r) * duration * double(DispValue(ScrollRecord)) : 0.0;
    end = start + duration * r;
}

void CSampleDisplayQD_c::layout(const WaveSample_c* s) {
    display = CRect(size).normalize();
    // 2(v - 0.5) maps a record's 0..1 to a pitch level of -1..1.
    L0 = 2.0 * (double(DispValue(PitchStartLevel)) - 0.5);
    T1 = time(DispValue(PitchTime1));
    L1 = 2.0 * (double(DispValue(PitchMiddleLevel)) - 0.5);
    T2 = time(DispValue(PitchTime2)) * SecondTimeFactor;
    rate = s ? s->sampleRate : 0;
    // A sample that holds no frames (a cleared loop) has no start or end.
    const bool timed = hasWave(s) && rate > MinRate;
    sampleStart = timed ? double(s->start) / double(rate) : 0.0;
    sampleEnd = timed ? double(s->end) / double(rate) : 0.0;
    // An end below 0.0001 s, such as end frame 0, is taken as NoEnd, so envelopes and colours run
    // on without an end.
    if (sampleEnd < MinEnd)
        sampleEnd = NoEnd;
    // These defaults stand when getStartEndDisplayed returns early for a sample without frames.
    duration = 0.0;
    framesPerPixel = 1.0;
    getStartEndDisplayed(viewStart, viewEnd);
    viewSpan = viewEnd - viewStart;
    // Without frames the marker pixels keep their previous values. For example, start frame 44100
    // at rate 44100 is 1 s; with viewStart 0.795 s and 90.5 frames per pixel, 9040.5 / 90.5 gives
    // pixel 99, less 1 is 98.
    if (hasWave(s)) {
        startPixel = toPixel(double(rate) * (sampleStart - viewStart) / framesPerPixel) - 1;
        endPixel = toPixel(double(rate) * (sampleEnd - viewStart) / framesPerPixel) - 1;
    }
}

// The level runs linearly from L0 to L1 over T1 seconds, then from L1 down to 0 over T2 seconds,
// then stays 0. A zero T1 or T2 never divides, because u < 0 can't hold once t >= sampleStart.
double CSampleDisplayQD_c::pitchAt(double t) const {
    if (t < sampleStart || t > sampleEnd)
        return 0.0;
    const double u = t - sampleStart;
    if (u < T1)
        return L0 + (L1 - L0) * u / T1;
    if (u - T1 < T2)
        return L1 - L1 * (u - T1) / T2;
    return 0.0;
}

double CSampleDisplayQD_c::EnvLevelAt(double t, int base) const {
    if (t < sampleStart || t > sampleEnd)
        return 0.0;
    // Clamping the base keeps the first record at 6..11, so first + 4 stays within the records.
    const int first = AmpEnvFirst + std::clamp(base, AmpEnvBase, FilEnvBase);
    const double attack = time(DispValue(first)) / 2.0;
    const double holdTime = 2.0 * time(DispValue(first + 1));
    const double decay = 2.0 * time(DispValue(first + 2));
    const double sustain = double(DispValue(first + 3));
    const double releaseTime = 4.0 * time(DispValue(first + 4));
    // Each stage subtracts its length before the next test, so u is never negative, and a
    // zero-length stage is skipped without dividing by zero.
    double u = t - sampleStart;
    if (u < attack)
        return u / attack;
    u -= attack;
    if (u < holdTime)
        return 1.0;
    u -= holdTime;
    if (u < decay)
        return 1.0 - (1.0 - sustain) * u / decay;
    u -= decay;
    if (u < SustainShown)
        return sustain;
    u -= SustainShown;
    if (u < releaseTime)
        return sustain * (1.0 - u / releaseTime);
    return 0.0;
}

CColor CSampleDisplayQD_c::getMinMaxColorAt(int column) {
    // A width of 0 gives step 0, so every column spans the single time viewStart.
    const double step = width > 0 ? viewSpan / double(width) : 0.0;
    const double from = viewStart + double(column) * step;
    const double to = viewStart + double(column + 1) * step;
    // A column whose time span reaches before the start or past the end takes OutsideColour.
    return from < sampleStart || to > sampleEnd ? OutsideColour : colourWave;
}

// ---------------------------------------------------------------- drawing

void CSampleDisplayQD_c::draw(CDrawContext* context) {
    // The base draws first; the engine's data is drawn only if the lock can be had now.
    CControlKx::draw(context);
    EngineRead_c read(synth);
    // With owePass set, isDirty keeps reporting true until a pass gets the lock.
    owePass(!read);
    if (read) {
        const WaveSample_c* s = shownSample();
        layout(s);
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        // The envelope cut-out comes first, so the waveform, the markers and the filter curve lie
        // over it.
        drawAmpEnv(context);
        if (hasWave(s)) {
            drawSample(context, viewStart, viewSpan);
            // The marker pictures stand on the bottom edge, with their left edge at the marker
            // pixel.
            const int top = display.bottom - markerHeight();
            if (startMarker)
                startMarker->drawTransparent(context, CRect::at(CPoint(display.left + startPixel, top),
                                                                startMarker->getWidth(), startMarker->getHeight()));
            if (endMarker)
                endMarker->drawTransparent(context, CRect::at(CPoint(display.left + endPixel, top),
                                                              endMarker->getWidth(), endMarker->getHeight()));
        }
        if (DispValue(ShowFilEnvRecord) > 0.5f)
            drawFilEnv(context);
    }
    // The overlay is drawn even when the lock was missed, so the frame never vanishes.
    if (overlay)
        overlay->drawTransparent(context, size);
}

CRect CSampleDisplayQD_c::getTraceRect() const {
    CRect trace = display;
    if (!overlay || !overlay->isLoaded())
        return trace;
    // Each scan covers at most half the height from its edge, so the trace can't invert. For
    // example, 3 opaque rows at the top and 2 at the bottom shrink the trace by 3 and 2.
    const int w = overlay->getWidth(), h = std::min(overlay->getHeight(), int(display.height()));
    const int x = w / 2;
    // A pixel counts as opaque when its top byte is non-zero.
    auto opaque = [&](int y) { return (overlay->getPixel(x, y) >> 24) != 0; };
    int top = 0;
    while (top < h / 2 && opaque(top))
        ++top;
    int bottom = 0;
    while (bottom < h / 2 && opaque(h - 1 - bottom))
        ++bottom;
    trace.top += top;
    trace.bottom -= bottom;
    return trace;
}

void CSampleDisplayQD_c::drawSample(CDrawContext* context, double start, double span) {
    const WaveSample_c* s = shownSample();
    if (!hasWave(s) || width <= 0)
        return;
    const double step = span / double(width);
    // A negative rate counts as 0, so next equals f and the loop stops after the first column.
    const double perSecond = double(std::max(s->sampleRate, 0));
    const double last = double(s->frames - 1);
    double f = perSecond * start;
    double t = start;
    int column = 0;
    for (; f < last && column < width; ++column) {
        // Each column consumes speed x rate x step frames, so a pitch level of 1 takes about 16
        // times as many frames per column as level 0.
        const double next = f + speedOf(pitchAt(t)) * perSecond * step;
        // Rounding to the nearest frame gives from; to is limited to the last frame.
        const int from = int(f + 0.5);
        const int to = int(std::min(next, last) + 0.5);
        collectSampleColumn(*s, from, to, column);
        // A rate of 0 would stand still: nothing more to show.
        if (!(next > f))
            break;
        f = next;
        t += step;
    }
    // Columns past the sample's end are zeroed, so they draw as the dotted centre line.
    for (; column < width; ++column)
        setColumn(column, 0.0f, 0.0f);
    // When scrolled, the first column joins itself rather than the centre, so the trace doesn't
    // jump from 0 at the left edge.
    drawAllMinMax(context, getTraceRect(), DispValue(ScrollRecord) > 0.0f, true);
}

void CSampleDisplayQD_c::drawAmpEnv(CDrawContext* context) {
    const double half = double(display.height()) / 2.0;
    const double centre = double(display.top) + half;
    const double step = width > 0 ? viewSpan / double(width) : 0.0;
    context->setFillColor(colourAmpEnv);
    for (int c = 0; c < width; ++c) {
        const double level = EnvLevelAt(viewStart + double(c) * step, AmpEnvBase);
        // Squaring the level narrows the opening. With a height of 100 and level 0.5, h is 12.5,
        // the upper fill ends at top + 37 and the lower fill starts at top + 62. At level 0 both
        // meet at top + 50, so the whole column is filled.
        const double h = half * level * level;
        const int x = display.left + c;
        // Cut-out rows: from centre - h up to centre + h - 0.5.
        const int upperEnd = int(std::floor(centre - h));
        const int lowerStart = int(std::ceil(centre + h - 0.5));
        if (upperEnd > display.top)
            context->fillRect(CRect(x, display.top, x + 1, upperEnd));
        if (lowerStart < display.bottom)
            context->fillRect(CRect(x, std::max(lowerStart, int(display.top)), x + 1, display.bottom));
    }
}

void CSampleDisplayQD_c::drawFilEnv(CDrawContext* context) {
    const double step = width > 0 ? viewSpan / double(width) : 0.0;
    const double bottom = double(display.bottom - 1);
    // Level 0 maps to the last row (bottom - 1) and level 1 to display.top.
    const double range = double(display.height() - 1);
    context->setFrameColor(colourFilEnv);
    int previous = 0;
    for (int c = 0; c < width; ++c) {
        const int y = int(bottom - EnvLevelAt(viewStart + double(c) * step, FilEnvBase) * range);
        // The first column joins itself; later columns draw from the previous y at the same x, so
        // steep steps stay connected.
        if (c == 0)
            previous = y;
        const int x = display.left + c;
        context->drawLine(CPoint(x, previous), CPoint(x, y));
        previous = y;
    }
}

int CSampleDisplayQD_c::markerHeight() const {
    // The start marker's picture decides the grab strip's height for both markers.
    return startMarker && startMarker->isLoaded() ? startMarker->getHeight() : DefaultMarkerHeight;
}

// ---------------------------------------------------------------- markers

CMouseEventResult CSampleDisplayQD_c::onMouseDown(CPoint& where, const long& buttons) {
    // A press still open is closed first, so every beginEdit stays paired with an endEdit.
    if (pressed)
        endPress();
    InstanceScope held(synth);
    const WaveSample_c* s = shownSample();
    // Without a sample, or without a duration to place the markers by,
    // there is nothing to drag.
    if (!hasWave(s) || s->sampleRate <= MinRate)
        return kMouseEventNotHandled;
    // Layout refreshes the marker pixels, the duration and the view from the current records
    // before the hit test.
    layout(s);
    // Every record starts the gesture at the engine's value: only the
    // dragged marker reports.
    for (ValueRecord_t& r : records)
        r.userValue = r.oldUserValue = r.dispValue;
    pressed = true;
    // Both gestures open even when only one marker, or none, is grabbed; endPress closes both.
    beginEdit(getEditIdx(StartMarkerRecord));
    beginEdit(getEditIdx(EndMarkerRecord));
    // After this reset, the first move always sends.
    lastSent = NothingSent;
    pressPoint = where;
    // The marker under the press is the one the drag moves.
    grabbed = GrabNone;
    const bool inStrip = where.y >= display.bottom - markerHeight() && where.y < display.bottom;
    const int x = where.x - display.left;
    // The start marker is tested first, so it wins when both markers lie within GrabDistance of
    // the press.
    if (inStrip && std::abs(x - startPixel) < GrabDistance)
        grabbed = GrabStart;
    else if (inStrip && std::abs(x - endPixel) < GrabDistance)
        grabbed = GrabEnd;
    // The press counts as the first move, so a grabbed marker jumps to the pointer at once.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CSampleDisplayQD_c::onMouseMoved(CPoint& where, const long& buttons) {
    if (!pressed)
        return kMouseEventNotHandled;
    if ((buttons & kLButton) && synth && grabbed != GrabNone) {
        InstanceScope held(synth);
        const WaveSample_c* s = shownSample();
        if (hasWave(s) && s->sampleRate > MinRate) {
            // The pointer's pixel becomes seconds through the last layout's framesPerPixel. For
            // example, x 50 at 90.5 frames per pixel and 44100 frames per second is about 0.103 s,
            // plus viewStart 0.795 gives 0.898 s.
            const double t = double(where.x - display.left) * framesPerPixel / double(s->sampleRate) + viewStart;
            // The start can't pass the end, and the end can't come before the start.
            if (grabbed == GrabStart)
                sendMarker(StartMarkerRecord, std::min(t, sampleEnd));
            else
                sendMarker(EndMarkerRecord, std::max(t, sampleStart));
        }
    }
    redrawIfDirty();
    return kMouseEventHandled;
}

void CSampleDisplayQD_c::sendMarker(int record, double t) {
    // The duration from the last layout divides below; zero or NaN sends nothing.
    if (!(duration > 0.0))
        return;
    // The fraction of the length is limited to 0..1. For example, 0.898 s of 2 s sends 0.449.
    const float v = float(std::clamp(t / duration, 0.0, 1.0));
    // An unchanged value is not sent again, so small moves within one value don't repeat the
    // engine update.
    if (v == lastSent)
        return;
    lastSent = v;
    // The editor sets the marker's parameter, then the engine applies it.
    newUserVal01(record, v);
    Synth::GuiBusy_c busy(synth);
    synth->ProductSpecificUpdate(getEditIdx(record), nullptr);
}

CMouseEventResult CSampleDisplayQD_c::onMouseUp(CPoint&, const long&) {
    if (!pressed)
        return kMouseEventNotHandled;
    endPress();
    redrawIfDirty();
    return kMouseEventHandled;
}

// Repeat calls do nothing, so onMouseDown, onMouseUp and removed may all call it.
void CSampleDisplayQD_c::endPress() {
    if (!pressed)
        return;
    pressed = false;
    grabbed = GrabNone;
    endEdit(getEditIdx(StartMarkerRecord));
    endEdit(getEditIdx(EndMarkerRecord));
}

bool CSampleDisplayQD_c::removed(CView* parent) {
    endPress();
    return CSampleDisplayBase_c::removed(parent);
}

// ---------------------------------------------------------------- drop

bool CSampleDisplayQD_c::onDrop(CDragContainer* drag, const CPoint&) {
    // Every path returns true, so the drop is always taken even with nothing to pass on.
    if (!drag || !synth)
        return true;
    DraggedFilePath_c payload;
    payload.files = droppedFiles(*drag);
    if (payload.files.empty())
        return true;
    // The display's tag names the target entry of the payload.
    payload.targetEntry = int(getTag());
    payload.sourceName = DropSourceName;
    InstanceScope held(synth);
    Synth::GuiBusy_c busy(synth);
    // Index -1 with a payload carries the dropped files rather than a record's edit.
    synth->ProductSpecificUpdate(-1, &payload);
    return true;
}
