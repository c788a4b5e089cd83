/*
 * A module that holds a parameter set, either made by itself or taken from a shared slot, and
 * forwards reads and writes to that set. Most writes are followed by postprocessParaChange, which
 * asks the Synth to re-cache once the part is ready. At a note start the part picks its set index,
 * keyboard position, velocity factor and render row, and the scaling helpers then use those
 * values. Activation caches values before a part is put in use and waits for a render to end when
 * it is taken out of use. Morph pairs tie parameter n to parameter n + 1, and free functions size
 * and allocate zeroed sample memory.
 */
#include "Source/Synth/Part_c.h"

#include "Source/Synth/NoteFreqTable_c.h"
#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"
#include "base/Utilities.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

// Static: a single counter shared by all parts, bumped in prepProc each time any part's set index
// changes.
std::atomic<uint32_t> Part_c::setIndexChanges{0};

Part_c::~Part_c() {
    // Only a set made by createParaSet is deleted here; a set taken from a filled shared slot or
    // made by allocPara is not.
    if (ownsParaSet)
        delete paraSet;
}

// ---------------------------------------------------------------------------
// Set-up

void Part_c::create(Synth* engine, NoteFreqTable_c* tuningTable) {
    // With a null engine the part keeps its previous engine, id text and tuning.
    if (engine == nullptr)
        return;
    synth = engine;
    const auto id = static_cast<uint32_t>(getChunkId());
    // The chunk id's four bytes, most significant first: 0x41424344 gives "ABCD".
    for (int i = 0; i < 4; ++i)
        idText[i] = static_cast<char>((id >> (24 - 8 * i)) & 0xff);
    idText[4] = 0;
    tuning = tuningTable;
}

ParaSet_c* Part_c::createParaSet(ParaSet_c** shared, int sets, int parameters) {
    // A set already in the shared slot is used as it is.
    if (shared != nullptr && *shared != nullptr) {
        paraSet = *shared;
        return paraSet;
    }
    // A set this part made earlier is freed before the new one replaces it.
    if (ownsParaSet)
        delete paraSet;
    paraSet = new ParaSet_c(getChunkId(), sets, parameters);
    ownsParaSet = true;
    // Later calls given the same slot take the early return above and share this set.
    if (shared != nullptr)
        *shared = paraSet;
    return paraSet;
}

bool Part_c::allocPara(ParaSet_c** shared, int sets, int parameters) {
    // The result is true only when this call made the set; a null slot leaves paraSet untouched.
    if (shared == nullptr)
        return false;
    if (*shared != nullptr) {
        paraSet = *shared;
        return false;
    }
    *shared = new ParaSetMCFACT_c(getChunkId(), sets, parameters);
    paraSet = *shared;
    return true;
}

void Part_c::getParaSetPtr(ParaSet_c**, int) {}

void Part_c::setSampleRate(float rate) {
    PartGroup_c::setSampleRate(rate);
    // For example, a rate of 48000 gives about 4.17e-5.
    twoOverRate = so_fdiv(2.0f, rate);
    ReadyThenCache(CacheSampleRate);
}

void Part_c::suspend() {
    PartGroup_c::suspend();
    if (ready.load())
        initBuffer();
}

void Part_c::ReadyThenCache(CacheReason_t reason) {
    // Caching follows only if the part counts as ready after checkSetFlagReady.
    checkSetFlagReady();
    if (ready.load())
        cachePara(reason, -1, -1);
}

void Part_c::cachePara(CacheReason_t, int, int) {}

// ---------------------------------------------------------------------------
// Parameters

void Part_c::resetPara() {
    // Resets every set; unlike the ranged overload it does not postprocess afterwards.
    if (paraSet != nullptr)
        paraSet->resetAll();
}

void Part_c::resetPara(int first, int end) {
    // Sub-parts are reset first, through the group's forwarding.
    PartGroup_c::resetPara();
    if (paraSet == nullptr)
        return;
    paraSet->resetSE(first, end);
    // The sets resetSE reset, clamped the same way.
    const int64_t from = std::max<int64_t>(0, std::min<int64_t>(first, int64_t{end} - 1));
    // Worked in 64 bits so that end - 1 cannot overflow. With first 2, end 5 and four sets, sets 2
    // and 3 are postprocessed; with first 3 and end 1 only set 0 is.
    const int64_t to = std::min<int64_t>(std::max<int64_t>(end, from + 1), paraSet->getSetCount());
    for (int64_t s = from; s < to; ++s)
        postprocessParaChange(static_cast<int>(s), -1);
}

int Part_c::getChunkSize(int set) { return paraSet ? paraSet->getChunkSize(set) : 0; }
int Part_c::getChunk(int* block, int set) { return paraSet ? paraSet->getChunk(block, set) : 0; }

Parameter_c* Part_c::getParaPtr(int set, int parameter) {
    // The parameter index is checked here; the set index goes to the set, which gives null for a
    // row it cannot supply.
    if (paraSet == nullptr || parameter < 0 || parameter >= paraSet->getParameterCount())
        return nullptr;
    Parameter_c* row = paraSet->getParaPtr(set);
    return row ? row + parameter : nullptr;
}


// Each write that changes a value is followed by postprocessParaChange.
void Part_c::setPara01(int set, int parameter, float x) {
    if (paraSet == nullptr)
        return;
    paraSet->setPara01(set, parameter, x);
    postprocessParaChange(set, parameter);
}

float Part_c::getPara01(int set, int parameter) { return paraSet ? paraSet->getPara01(set, parameter) : 0.0f; }

void Part_c::setParaVal(int set, int parameter, int v) {
    if (paraSet == nullptr)
        return;
    paraSet->setParaVal(set, parameter, v);
    postprocessParaChange(set, parameter);
}

// Limit changes are passed on without postprocessing.
void Part_c::setParaHiVal(int set, int parameter, int high) {
    if (paraSet)
        paraSet->setParaHiVal(set, parameter, high);
}

void Part_c::setParaLoVal(int set, int parameter, int low) {
    if (paraSet)
        paraSet->setParaLoVal(set, parameter, low);
}

float Part_c::getParaFl(int set, int parameter) { return paraSet ? paraSet->getParaFl(set, parameter) : 0.0f; }
int Part_c::getParaVal(int set, int parameter) { return paraSet ? paraSet->getParaVal(set, parameter) : 0; }
bool Part_c::getParaOn(int set, int parameter) { return paraSet ? paraSet->getParaOn(set, parameter) : false; }

void Part_c::setParaOn(int set, int parameter, bool on) {
    if (paraSet == nullptr)
        return;
    paraSet->setParaOn(set, parameter, on);
    postprocessParaChange(set, parameter);
}

float Part_c::getParaDef(int set, int parameter) { return paraSet ? paraSet->getParaDef(set, parameter) : 0.0f; }

int Part_c::getEnuIdx(int set, int parameter, const char* name) {
    return paraSet ? paraSet->getEnuIdx(set, parameter, name) : 0;
}

float Part_c::getParaVol(int set, int parameter) { return paraSet ? paraSet->getParaVol(set, parameter) : 0.0f; }

void Part_c::setParaCharPtr(int set, int parameter, const char* text) {
    if (paraSet == nullptr)
        return;
    paraSet->setParaCharPtr(set, parameter, text);
    postprocessParaChange(set, parameter);
}

void Part_c::setParaString(int set, int parameter, Kel::String_c text) {
    if (paraSet == nullptr)
        return;
    paraSet->setParaString(set, parameter, std::move(text));
    postprocessParaChange(set, parameter);
}

void Part_c::setParaPath(int set, int parameter, Tool::Disk::Path_c path) {
    if (paraSet == nullptr)
        return;
    paraSet->setParaPath(set, parameter, std::move(path));
    postprocessParaChange(set, parameter);
}

// Without a set, the buffer is emptied whenever it has room for a terminating zero.
void Part_c::getParaCharPtr(int set, int parameter, char* buffer, int size) {
    if (paraSet)
        paraSet->getParaCharPtr(set, parameter, buffer, size);
    else if (buffer != nullptr && size > 0)
        buffer[0] = 0;
}

void Part_c::getParaString(int set, int parameter, Kel::String_c* out) {
    if (paraSet)
        paraSet->getParaString(set, parameter, out);
    else if (out != nullptr)
        out->clear();
}

void Part_c::getParaPath(int set, int parameter, Tool::Disk::Path_c* out) {
    if (paraSet)
        paraSet->getParaPath(set, parameter, out);
    else if (out != nullptr)
        *out = Tool::Disk::Path_c();
}

void Part_c::getParaUnit(int set, int parameter, char* buffer) {
    if (paraSet)
        paraSet->getParaUnit(set, parameter, buffer);
    else if (buffer != nullptr)
        buffer[0] = 0;
}

void Part_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    if (paraSet)
        paraSet->getDisplay(set, parameter, out);
    else
        out.clear();
}

void Part_c::getParaName(int set, int parameter, char* buffer) {
    if (paraSet)
        paraSet->getParaName(set, parameter, buffer);
    else if (buffer != nullptr)
        buffer[0] = 0;
}

float Part_c::getParaStepChangeFl(int set, int parameter) {
    return paraSet ? paraSet->getParaStepChangeFl(set, parameter) : 0.0f;
}

void Part_c::dupPara(int set, int filter, int parameter, Part_c* other, int otherParameter) {
    // A filter of -1 copies for any parameter; otherwise the copy happens only when the filter
    // names this parameter. The other part's setPara01 postprocesses the change there.
    if (other == nullptr || (filter != -1 && filter != parameter))
        return;
    other->setPara01(set, otherParameter, getPara01(set, parameter));
}

void Part_c::lockPara(bool lock) {
    if (paraSet)
        paraSet->lockPara(lock);
}

void Part_c::postprocessParaChange(int set, int parameter) {
    // A parameter of -1 stands for the whole set, which is postprocessed as a group before the
    // cache request.
    if (parameter == -1)
        postprocessParaChangeGroup(set);
    if (ready.load() && synth != nullptr)
        synth->cachePara(CacheParameter, set, this, parameter);
}

// ---------------------------------------------------------------------------
// Morph pairs

void Part_c::defineMorphParaList(const int* list) {
    // A null list empties an existing list and makes no morph record.
    if (list == nullptr) {
        if (morph)
            morph->list.clear();
        return;
    }
    if (!morph)
        morph = std::make_unique<Morph_t>();
    std::vector<int>& morphList = morph->list;
    morphList.clear();
    // Copies up to and including the negative terminator.
    for (;; ++list) {
        // The list must end with a negative value: {4, 9, -1} stores three entries, the pairs 4/5
        // and 9/10.
        morphList.push_back(*list);
        if (*list < 0)
            break;
    }
}

void Part_c::holdMorphPara(int set, bool other) {
    if (!morph)
        return;
    const std::vector<int>& morphList = morph->list;
    std::vector<int>& heldValues = morph->held;
    heldValues.clear();
    // Entry n names the pair n and n + 1, and other picks n + 1. A missing parameter is held as 0,
    // so held values stay aligned with the list.
    for (size_t i = 0; i < morphList.size() && morphList[i] >= 0; ++i) {
        const Parameter_c* p = getParaPtr(set, morphList[i] + (other ? 1 : 0));
        heldValues.push_back(p ? p->getVal() : 0);
    }
}

void Part_c::unholdMorphPara(int set, bool other) {
    if (!morph)
        return;
    const std::vector<int>& morphList = morph->list;
    const std::vector<int>& heldValues = morph->held;
    // Values are restored by position and stop at the shorter list or at the terminator; no
    // postprocessing follows.
    for (size_t i = 0; i < heldValues.size() && i < morphList.size() && morphList[i] >= 0; ++i)
        if (Parameter_c* p = getParaPtr(set, morphList[i] + (other ? 1 : 0)))
            p->setVal(heldValues[i]);
}

void Part_c::copyMorphPara(int set, bool other) {
    if (!morph)
        return;
    const std::vector<int>& morphList = morph->list;
    // With other set, n is copied into n + 1; without it, n + 1 is copied into n. A pair with
    // either side missing is skipped.
    for (size_t i = 0; i < morphList.size() && morphList[i] >= 0; ++i) {
        Parameter_c* a = getParaPtr(set, morphList[i]);
        Parameter_c* b = getParaPtr(set, morphList[i] + 1);
        if (a == nullptr || b == nullptr)
            continue;
        if (other)
            b->setVal(a->getVal());
        else
            a->setVal(b->getVal());
    }
}

// ---------------------------------------------------------------------------
// Notes

void Part_c::prepProc(int set, const Note_c& n, bool first, bool second) {
    if (count > 0)  // most modules have no sub-parts
        PartGroup_c::prepProc(set, n, first, second);
    // The part itself prepares after its sub-parts.
    prepProc(set, n, first);
}

namespace {

// The velocity factor runs about as 2^x for x from -2 to 2 over the velocity
// range (0.25 at velocity 0, 4 at 127): a fitted cubic for 2^(x/4), raised
// to the fourth power. The step is 4/127 to five digits. Every note start of
// every module needs it, so it is worked out once per velocity.
float velocityFactorOf(int velocity) {
    // Velocity 0 gives x = -2 and velocity 127 gives about 2; velocity 64 gives x ≈ 0.016 and a
    // factor of about 1.01.
    const float x = static_cast<float>(velocity) * 0.031496f - 2.0f;
    const double xd = x;
    const double base = 1.0 + 0.173804692740267 * xd + 0.0155045803798573 * xd * xd +
                        0.000837907344980747 * xd * xd * xd;
    return static_cast<float>(std::pow(base, 4.0));
}

// Filled once at static initialisation and indexed with the clamped velocity in prepProc.
const std::array<float, 128> VelocityFactors = [] {
    std::array<float, 128> t {};
    for (size_t v = 0; v < t.size(); ++v)
        t[v] = velocityFactorOf(static_cast<int>(v));
    return t;
}();

} // namespace

void Part_c::prepProc(int set, const Note_c& n, bool) {
    // Cleared first, so a part without a set keeps no render row from an earlier note.
    renderRow = nullptr;
    // The note held within a note-off's ranges, as Note_c::limitOff holds it.
    const int key = std::clamp(n.key, 0, 127);
    const int velocity = std::clamp(n.velocity, 0, 127);
    if (paraSet == nullptr)
        return;
    const int chosen = std::clamp(set, 0, MaxSetIndex);
    // Only a real change is stored and counted, so repeated notes on the same set leave the shared
    // counter alone.
    if (setIndex.load(std::memory_order_relaxed) != chosen) {
        setIndex = chosen;
        setIndexChanges.fetch_add(1, std::memory_order_release);
    }
    note.key = key;
    note.velocity = velocity;
    // 96 keys span one unit of keyboard position.
    keyboardPosition = static_cast<float>(key - centerKey) * (1.0f / 96.0f);
    velocityFactor = VelocityFactors[static_cast<size_t>(velocity)];
    // The chosen set's row of parameters, read while rendering this note.
    renderRow = paraSet->getParaPtr(setIndex);
    // A route is asked for only when setOutBufFixed has not fixed the outputs.
    if (!fixedOutputs && routed && synth != nullptr)
        synth->setRoute(this, setIndex);
    // Modulation starts from zero on every note.
    std::fill(std::begin(modVector), std::end(modVector), 0.0f);
    playing = true;
}

void Part_c::NoteOff(int set, Note_c n) {
    PartGroup_c::NoteOff(set, n);
    // The sub-parts are told before the part marks itself stopped.
    playing = false;
}

// ---------------------------------------------------------------------------
// Activation

void Part_c::setActive() {
    // A part out of use takes its values first and is then put in use, so
    // a render that starts the moment it is active reads them whole. One
    // in use already may be rendering now: its re-cache goes the way of
    // every other, to the audio thread where that thread may be rendering.
    if (!active.load()) {
        cachePara(CacheActivation, -1, -1);
        active.store(true);
        return;
    }
    // When the Synth hands note work to the audio thread, the re-cache for the current set goes
    // through it; otherwise the part caches directly.
    if (synth != nullptr && synth->handNoteWorkToAudio()) {
        synth->cachePara(CacheActivation, getSetIndex(), this, -1);
        return;
    }
    cachePara(CacheActivation, -1, -1);
}

void Part_c::setInactive() {
    // A part already out of use stays so without the store's full fence:
    // note starts take every unused module of a voice out of use again.
    if (active.load())
        active.store(false);
    // Returns only once the rendering flag reads false, polling with xSleep(5) until then.
    while (rendering.load())
        OsLib_c::xSleep(5);
}

void Part_c::notifyBPMChange() {
    // A tempo change is cached only by a part that is both in use and ready.
    if (active.load() && ready.load())
        cachePara(CacheTempo, -1, -1);
}

// ---------------------------------------------------------------------------
// Scaling

void Part_c::setCenterKey(int key) { centerKey = std::clamp(key, 24, 96); }

void Part_c::applyKeyboardScaling(float* value, float amount) {
    if (value == nullptr)
        return;
    // Eight octaves per position unit at amount 1, that is one octave per 12 keys. Key 72 with the
    // centre at 60 and amount 0.5 gives an exponent of 0.5 and a factor of about 1.414.
    const double exponent = 8.0 * static_cast<double>(keyboardPosition) * static_cast<double>(amount);
    if (exponent == 0.0)
        return;  // a factor of exactly 1
    *value = static_cast<float>(static_cast<double>(*value) * std::pow(2.0, exponent));
}

void Part_c::applyVelocityScaling(float* value, float amount) {
    if (value == nullptr)
        return;
    // A positive amount multiplies and a negative one divides. At velocity 127 (a ≈ 3), amount 0.5
    // gives ×2.5 and amount -0.5 gives ÷2.5; at velocity 0 (a = -0.75), amount 1 gives ×0.25.
    const float a = velocityFactor - 1.0f;
    float v = *value;
    if (amount > 0.0f)
        v *= a * amount + 1.0f;
    else
        v = so_fdiv(v, 1.0f - a * amount);
    *value = std::clamp(v, 0.0f, 1e9f);
}

// ---------------------------------------------------------------------------
// Buffers

void Part_c::setOutBufFixed(InBuffer2_c* first, InBuffer2_c* second) {
    // Fixed outputs keep prepProc from asking the Synth for a route.
    outBuf1 = first;
    outBuf2 = second;
    fixedOutputs = true;
}

void Part_c::setOutBuf(int set, InBuffer2_c* first, InBuffer2_c* second) {
    // Ignored unless it names the set chosen by the last note start.
    if (set != setIndex)
        return;
    outBuf1 = first;
    outBuf2 = second;
}

// Without a tuning table, note 60 and 440 Hz are returned.
int Part_c::FrequencyNote(float frequency) { return tuning ? tuning->getNoteNr(frequency) : 60; }

float Part_c::MidiFrequency(float noteNumber) { return tuning ? tuning->get(noteNumber) : 440.0f; }

// ---------------------------------------------------------------------------
// Sample memory

size_t sampleMemBytes(int n) {
    // The float bytes are rounded down to 16 and then 80 are added with bit 4 set, so the result
    // is an odd multiple of 16 that exceeds the floats by more than 64 bytes. For example, 10
    // floats give 112 bytes and 12 give 144. The limit keeps the addition from wrapping, and 0
    // stands for no allocation.
    if (n < 0)
        return 0;
    const size_t floats = static_cast<size_t>(n);
    if (floats > (SIZE_MAX - 96) / sizeof(float))
        return 0;
    size_t bytes = (floats * sizeof(float)) & ~size_t{15};
    bytes += 80;
    bytes |= 16;
    return bytes;
}

float* allocSampleMem(int n) {
    const size_t bytes = sampleMemBytes(n);
    if (bytes == 0)
        return nullptr;
    // calloc gives zeroed memory, or null when allocation fails, and the block is released with
    // std::free.
    return static_cast<float*>(std::calloc(1, bytes));
}
