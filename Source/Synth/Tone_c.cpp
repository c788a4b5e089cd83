/*
 * Implements the base voice's note start and its modulation matrix. create binds engine, matrix
 * part and value blocks, and prepProc does nothing until it has. At a note start, prepProc derives
 * the key, velocity, aftertouch and bend values and starts the parts. precalcModulation reads the
 * matrix rows and sorts each usable one into one of six lists, each ending at an entry whose dest
 * is null. Slots must be defined before precalcModulation, because a route keeps the slot's value
 * pointers as they are then.
 */
#include "Source/Synth/Tone_c.h"

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/NoteFreqTable_c.h"
#include "Source/Synth/Parameter_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/SynGlo_c.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {
// One semitone in the voices' pitch unit of four octaves (48 semitones).
constexpr float kSemitone = 1.0f / 48.0f;
// The same to seven digits, a hair under 1/48: the bend ranges have always
// been scaled with it.
constexpr float kBendSemitone = 0.02083333f;

// Anything not at or above lo, NaN included, becomes lo.
float clampf(float x, float lo, float hi) {
    if (!(x >= lo))  // also catches NaN
        return lo;
    return x > hi ? hi : x;
}
// The exponential part of the velocity curve, e^((v - 127) / 20), for every
// velocity a note can have: worked out once instead of at each note start.
const std::array<double, 128> VelocityExp = [] {
    std::array<double, 128> t {};
    for (size_t v = 0; v < t.size(); ++v)
        t[v] = std::exp((static_cast<double>(v) - 127.0) * 0.05);
    return t;
}();

} // namespace

const float Tone_c::One = 1.0f;

// An unbound source reads the constant One, so its route adds or scales by the amount alone. The
// first ScratchDests destinations write the shared scratch value. Every route list is already
// empty because each default Route_t has a null dest.
Tone_c::Tone_c(bool) {
    for (SourceSlot_t& s : sources)
        s.value = &One;
    for (int i = 0; i < ScratchDests; ++i)
        dests[i].value = &scratch;
    // Every list starts empty (its first entry is the end mark).
}

void Tone_c::setSampleRate(float rate) {
    PartGroup_c::setSampleRate(rate);
    // At 44100 Hz the coefficient is 1400/44100, about 0.032, held within 0.0025..0.25. A rate of
    // zero or below gives 0.25. stepClock applies it once every 64 frames.
    smoothing = rate > 0.0f ? clampf(1400.0f / rate, 0.0025f, 0.25f) : 0.25f;
}

void Tone_c::create(Synth* engine, Part_c* part, int voice, float* base, float* working, int valueSize,
                    int amountSize) {
    if (engine == nullptr || part == nullptr)
        return;
    if (valueSize != 0 && (base == nullptr || working == nullptr))
        return;
    synth = engine;
    matrixPart = part;
    voiceIndex = voice;
    baseBlock = base;
    workingBlock = working;
    // The amount block is capped at sizeof(workingAmounts), which is 96 bytes for 24 floats, so
    // copyBlock never runs past the arrays.
    valueBytes = valueSize < 0 ? 0 : valueSize;
    const int amountLimit = static_cast<int>(sizeof(workingAmounts));
    amountBytes = amountSize < 0 ? 0 : (amountSize > amountLimit ? amountLimit : amountSize);
}

bool Tone_c::render(int) { return true; }

float* Tone_c::getModAmountPtr(int row) {
    if (row < 0 || row >= MaxRows)
        return nullptr;
    return &workingAmounts[row];
}

float* Tone_c::getModDestOffer(int, int dest) {
    if (dest < 0 || dest >= MaxDests)
        return nullptr;
    return dests[dest].value != nullptr ? dests[dest].value : &scratch;
}

void Tone_c::setPolyAftertouch(float value) {
    polyAftertouch = value;
    // Both setters recompute the sum, so aftertouch always equals poly plus mono.
    aftertouch = polyAftertouch + monoAftertouch;
}

void Tone_c::setMonoAftertouch(float value) {
    monoAftertouch = value;
    aftertouch = polyAftertouch + monoAftertouch;
}

void Tone_c::defineModDest(int slot, float* value, bool additive, bool noteStart) {
    if (slot < 0 || slot >= MaxDests || value == nullptr)
        return;
    dests[slot] = {value, additive, noteStart};
}

void Tone_c::defineModSource(int slot, const float* value, bool blockRate, bool second) {
    if (slot < 0 || slot >= MaxSources || value == nullptr)
        return;
    sources[slot] = {value, blockRate, second};
}

void Tone_c::prepProc(int instrumentIdx, NoteC_c note, bool reused, bool second) {
    if (synth == nullptr)
        return;
    instrumentIndex = instrumentIdx;
    instrument = synth->getInstPtr(instrumentIdx);
    toneNote.key = note.key;
    toneNote.velocity = note.velocity;
    toneNote.channel = note.channel;
    paraRow = matrixPart != nullptr ? matrixPart->getRenderParaPtr(instrumentIdx) : nullptr;
    frameCounter = 0;
    if (paraRow == nullptr)
        return;  // nothing to play from

    // Keys 0..127 map to -1..1; key 64 gives about 0.008. keySquared keeps the sign, so key 0.5
    // gives 0.5. Key 72 gives 12/48 = 0.25 from middle C.
    key = static_cast<float>(note.key * (1.0 / 127.0) * 2.0 - 1.0);
    keySquared = clampf(2.0f * key * std::fabs(key), -1.0f, 1.0f);
    keyFromMiddleC = static_cast<float>(note.key - 60) * kSemitone;

    // The curve blends the linear and exponential shapes. Example: velocity 107 with curve 0.5
    // gives 0.5*0.8425 + 0.5*0.3679 = 0.605. A velocity outside the table has its exponential
    // worked out directly.
    const double curve = synth->getSynGlo().getPara01(0, SynGlo_c::pVelCurve);
    const double v = note.velocity;
    const double rising = note.velocity >= 0 && note.velocity < static_cast<int>(VelocityExp.size())
                              ? VelocityExp[static_cast<size_t>(note.velocity)]
                              : std::exp((v - 127.0) * 0.05);
    velocity = static_cast<float>(v / 127.0 * (1.0 - curve) + rising * curve);
    velocityBipolar = 2.0f * velocity - 1.0f;

    // Poly aftertouch is reset, and the smoothed value starts at the new total, so it does not
    // glide from the previous note's value.
    setMonoAftertouch(getInstrumentAftertouch());
    setPolyAftertouch(0.0f);
    smoothedAftertouch = aftertouch;

    if (instrument != nullptr)
        alternate = instrument->getAlternateSign();

    Note_c clamped;
    clamped(note.key, note.velocity);
    startParts(instrumentIdx, clamped, reused, second);

    stepRemainder = 0;

    const ParaSet_c* ins = synth->getSynGloIns().getParaSet();
    // Bend ranges come in semitones; 2 gives about 0.0417. A negative down range takes the up
    // range. Both are then scaled by the tuning table's semitone scale, or by 1 when there is
    // none.
    bendUp = static_cast<float>(ins != nullptr ? ins->valueAt(instrumentIdx, SynGloIns_c::pBendUp) : 0) * kBendSemitone;
    bendDown =
        static_cast<float>(ins != nullptr ? ins->valueAt(instrumentIdx, SynGloIns_c::pBendDown) : 0) * kBendSemitone;
    if (bendDown < -0.0000001f)
        bendDown = bendUp;
    const float scale = tuningTable != nullptr ? tuningTable->getSemiScale() : 1.0f;
    bendUp *= scale;
    bendDown *= scale;
}

bool Tone_c::isModSourcePre(Part_c* part, int row, int sourceColumn, int, int, int, int, int) {
    if (paraRow == nullptr || part == nullptr)
        return false;
    const Parameter_c* p = part->getParaPtr(instrumentIndex, sourceColumn + row);
    // A missing parameter reads as -1 and, like any slot out of range, does not count as block
    // rate.
    const int s = p != nullptr ? p->getVal() : -1;
    if (s < 0 || s >= MaxSources)
        return false;
    return sources[s].blockRate;
}

void Tone_c::appendRoute(RouteList_t list, const Route_t& route) {
    if (routeCount[list] >= MaxRoutes)
        return;
    // The entry after the new route is reset, so the list keeps its null-dest end mark. The extra
    // array element holds the mark when 24 routes are full, and routes past 24 are dropped.
    routes[list][routeCount[list]++] = route;
    routes[list][routeCount[list]] = Route_t{};
}

void Tone_c::precalcModulation(Part_c* part, int sourceColumn, int, int destColumn, int firstAmountDest,
                               int rows, int amountDests) {
    if (paraRow == nullptr || part == nullptr)
        return;
    // Every list is emptied first, so no route from the previous note survives.
    for (int l = 0; l < RL_Count; ++l) {
        routeCount[l] = 0;
        routes[l][0] = Route_t{};
    }
    if (rows > MaxRows)
        rows = MaxRows;
    // The part's row is looked up once for all the matrix's rows.
    const ParaSet_c* set = part->getParaSet();
    const Parameter_c* row = set != nullptr ? part->getRenderParaPtr(instrumentIndex) : nullptr;
    if (row == nullptr)
        return;
    // Only the rows whose source and destination columns both lie in the
    // set are read: their range is worked out once.
    const int columns = set->getParameterCount();
    // Example: source column 10, destination column 40, 60 columns and 24 rows give rows 0..19;
    // rows 20..23 would lie past the set.
    const int first = std::max({0, -sourceColumn, -destColumn});
    const int end = std::min({rows, columns - sourceColumn, columns - destColumn});
    for (int r = first; r < end; ++r) {
        const int s = row[sourceColumn + r].getVal();
        const int d = row[destColumn + r].getVal();
        // A slot number outside the slot ranges is refused like "off".
        if (s < 0 || d < 0 || s >= MaxSources || d >= MaxDests)
            continue;
        Route_t route{sources[s].value, getModAmountPtr(r), getModDestOffer(r, d)};
        if (route.source == nullptr || route.amount == nullptr || route.dest == nullptr)
            continue;
        const bool add = dests[d].additive;
        // A note-start destination wins over a block-rate source. Otherwise a block-rate source
        // goes to the block lists, and every other route goes to the step lists.
        RouteList_t list;
        if (dests[d].noteStart)
            list = add ? RL_NoteAdd : RL_NoteMul;
        else if (isModSourcePre(part, r, sourceColumn, destColumn, rows, firstAmountDest, 0, amountDests))
            list = add ? RL_BlockAdd : RL_BlockMul;
        else
            list = add ? RL_StepAdd : RL_StepMul;
        appendRoute(list, route);
    }
}




void Tone_c::premodulate() {
    runAdd(routes[RL_BlockAdd]);
    runMul(routes[RL_BlockMul]);
    // Working values now carry the block routes. Copying them into base lets each step's
    // restoreWorkingBlocks start from block-modulated values.
    if (valueBytes != 0)
        copyBlock(baseBlock, workingBlock, valueBytes);
    if (amountBytes != 0)
        copyBlock(baseAmounts, workingAmounts, amountBytes);
}


void Tone_c::runNoteStartRoutes() {
    // Multiplying first means added offsets are not scaled by the multiply routes.
    runMul(routes[RL_NoteMul]);
    runAdd(routes[RL_NoteAdd]);
}

const Tone_c::Route_t* Tone_c::getRouteList(RouteList_t list) const {
    // A list number outside 0..5 falls back to list 0.
    return routes[list < 0 || list >= RL_Count ? 0 : list];
}

int Tone_c::getRouteCount(RouteList_t list) const { return routeCount[list < 0 || list >= RL_Count ? 0 : list]; }
