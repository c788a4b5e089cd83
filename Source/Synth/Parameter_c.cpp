/*
 * Implements a synth parameter: an integer value, a float `real` derived from it, and one word
 * that points either straight to the parameter's ParaSpec_c description or to a heap record tagged
 * in its low two bits with a storage kind, which holds the description and an owned text, float or
 * string block. The create functions fill in the description, pick the storage the type needs and
 * then set the default through setValue. Readers, display formatting and setters all go through
 * description(), and most of them do nothing when it is null. Editing a limit or default first
 * makes a private copy of a shared description. Destruction frees the owned block and any private
 * copy.
 */
#include "Source/Synth/Parameter_c.h"

#include "base/Utf8Cut.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The parameter grids are the largest tables of an engine: a parameter
// stays at two words on 64-bit machines.
static_assert(sizeof(void*) != 8 || sizeof(Parameter_c) == 16);
// The records of owned storage come from new: their two low address bits are free.
static_assert(alignof(std::max_align_t) >= 4);

namespace {

// One step of a volume parameter: 1/30 octave of gain (20 log10 of it is
// 0.2007 dB), held at single precision as the gains have always been
// derived from it.
const float kVolumeStep = static_cast<float>(std::exp2(1.0 / 30.0));

// The gains of the volume steps most volumes use, worked out once for the
// process (before any engine exists) with the formula volumeGain uses
// beyond them.
constexpr int kGainTableLow = -1024;
// The table covers steps -1024..1023; step 0 sits at index 1024 with gain 1.0.
constexpr int kGainTableSize = 2048;
// Gain of v steps as kVolumeStep^v in double, e.g. v = 30 gives 2.0 and v = -30 gives 0.5.
float gainOfStep(int v) { return static_cast<float>(std::pow(static_cast<double>(kVolumeStep), static_cast<double>(v))); }
// Filled once during static initialisation, so lookups need no lazy set-up.
const std::array<float, kGainTableSize> kGainTable = [] {
    std::array<float, kGainTableSize> table {};
    for (int i = 0; i < kGainTableSize; ++i)
        table[static_cast<size_t>(i)] = gainOfStep(kGainTableLow + i);
    return table;
}();
// Table lookup for steps inside the table, otherwise the same pow formula.
float volumeGain(int v) {
    // Computed in 64 bits so that v near INT_MAX cannot overflow when the negative base is
    // subtracted.
    const int64_t i = int64_t{v} - kGainTableLow;
    return i >= 0 && i < kGainTableSize ? kGainTable[static_cast<size_t>(i)] : gainOfStep(v);
}

// Clamps v into lo..hi; lo wins when the limits are crossed.
int clampInt(int v, int lo, int hi) {
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

// Factors within ±0.01 count as linear, so a tiny or zero logFactor never divides by almost
// nothing in the log formulas.
bool usesLogMapping(float k) {
    const double kd = k;
    return kd > 0.01 || kd < -0.01;
}

// Copies text into new storage of its length + 2 bytes; null for an empty
// text or a failed allocation.
char* duplicateText(const char* text) {
    if (text == nullptr || text[0] == 0)
        return nullptr;
    const size_t length = std::strlen(text);
    // Two terminators are written: the text's own and one more byte past it.
    char* copy = static_cast<char*>(std::malloc(length + 2));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length + 1);
    copy[length + 1] = 0;
    return copy;
}

// Copies at most size - 1 bytes of text and always terminates, unless the buffer is null or size ≤
// 0, in which case nothing is written. For example, size 4 with "Gain" gives "Gai".
void copyBounded(char* buffer, int size, const char* text, size_t length) {
    if (buffer == nullptr || size <= 0)
        return;
    // Never half a character: the cut falls before one that does not fit.
    const size_t n = Kel::utf8CutLength(text, length, static_cast<size_t>(size - 1));
    if (n > 0)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Formats into a 96-byte stack buffer; longer output is cut by vsnprintf.
Kel::String_c formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
Kel::String_c formatText(const char* format, ...) {
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Kel::String_c(buffer);
}

} // namespace

// A qualified call, so it runs this class's version directly and not a virtual dispatch.
Parameter_c::~Parameter_c() { Parameter_c::deleteParaSpecPtrDerived(); }

// The kind chooses the release call, which must match the allocation: malloc or calloc for Text
// and Floats, new for String.
void Parameter_c::freeBlock(void* block, Storage_t kind) {
    switch (kind) {
    case Storage_t::Text:
    case Storage_t::Floats:
        std::free(block);
        break;
    case Storage_t::String:
        delete static_cast<Kel::String_c*>(block);
        break;
    case Storage_t::None:
        break;
    }
}

// Frees the block first, then drops the record, which leaves the bare description pointer in the
// word.
void Parameter_c::freeStorage() {
    freeBlock(storedBlock(), storedKind());
    setStorage(nullptr, Storage_t::None);
}

// The record is either reused or created and then tagged with the kind. A null block or the None
// kind instead drops the record. The old block is never freed here, so a caller replacing storage
// releases it first, as setCharPtr does. If the record allocation throws, the incoming block is
// freed before rethrowing, so the caller must not touch it afterwards.
void Parameter_c::setStorage(void* block, Storage_t kind) {
    // Read before the record may be deleted, because description() reads through the record while
    // storage exists.
    ParaSpec_c* const desc = description();
    if (block == nullptr || kind == Storage_t::None) {
        if (storedKind() != Storage_t::None)
            delete owned();
        // Untagged: with no record the word is just the description pointer.
        descriptionWord = reinterpret_cast<uintptr_t>(desc);
        return;
    }
    Owned_t* record = storedKind() != Storage_t::None ? owned() : nullptr;
    if (record == nullptr) {
        try {
            record = new Owned_t;
        } catch (...) {
            freeBlock(block, kind);
            throw;
        }
    }
    record->description = desc;
    record->block = block;
    // The kind goes into the two low bits, which are free because the record comes from new (see
    // the static_assert).
    descriptionWord = reinterpret_cast<uintptr_t>(record) | static_cast<uintptr_t>(kind);
}

// Shared descriptions are left alone; only a private copy, recognised by its parent, is deleted
// with the parameter.
void Parameter_c::deleteParaSpecPtrDerived() {
    releaseStorage();
    if (description() != nullptr && description()->isPrivate()) {
        delete description();
        setDescription(nullptr);
    }
}

// The old private copy is deleted only when it is being replaced by a different pointer, so
// passing the current one again keeps it.
void Parameter_c::setParaSpecPtr(ParaSpec_c* desc) {
    if (description() != nullptr && description() != desc && description()->isPrivate())
        delete description();
    setDescription(desc);
}

// Deep copy: the value, real, the description (cloned if private) and a fresh duplicate of any
// owned block.
void Parameter_c::copyOwnedFrom(const Parameter_c& other) {
    // Without this guard, the release below would free the very blocks that are copied next.
    if (&other == this)
        return;
    deleteParaSpecPtrDerived();
    real = other.real;
    value = other.value;
    setDescription(other.description());
    if (description() != nullptr && description()->isPrivate()) {
        // A private description belongs to one parameter: the copy gets its
        // own, still naming the shared original as parent.
        ParaSpec_c* copy = new ParaSpec_c(*description());
        setDescription(copy);
    }
    void* storage = nullptr;
    switch (other.storedKind()) {
    case Storage_t::Text:
        // An empty text duplicates to null, so the copy ends up with no text storage and reads
        // back as "".
        storage = duplicateText(static_cast<const char*>(other.storedBlock()));
        break;
    case Storage_t::String:
        storage = new Kel::String_c(*static_cast<const Kel::String_c*>(other.storedBlock()));
        break;
    case Storage_t::Floats: {
        // count + 1 floats, matching the extra slot createFloatArray allocates. If malloc fails,
        // storage is null and the copy ends up with no float storage.
        const int count = std::max(0, other.getFloatCount());
        const size_t bytes = (static_cast<size_t>(count) + 1) * sizeof(float);
        void* copy = std::malloc(bytes);
        if (copy != nullptr)
            std::memcpy(copy, other.storedBlock(), bytes);
        storage = copy;
        break;
    }
    case Storage_t::None:
        break;
    }
    // A null storage here drops to the None kind whatever the source held.
    setStorage(storage, other.storedKind());
}

// ---------------------------------------------------------------------------
// Factories

int Parameter_c::computeDivisor(int precision) {
    // Precision is clamped to 0..8 and rounded to 10^p, e.g. 2 → 100 and 9 → 100000000.
    const int p = clampInt(precision, 0, 8);
    return static_cast<int>(static_cast<float>(std::pow(10.0, p)) + 0.5f);
}

// Storage of the right kind is kept, so redefining a CharPtr keeps its text. A type needing a
// different kind, or none, releases the old block.
void Parameter_c::prepareStorageFor(ParaType_t type) {
    Storage_t wanted = Storage_t::None;
    if (type == ParaType_t::CharPtr)
        wanted = Storage_t::Text;
    else if (type == ParaType_t::String)
        wanted = Storage_t::String;
    else if (type == ParaType_t::FloatArray)
        wanted = Storage_t::Floats;
    if (storedKind() != wanted)
        releaseStorage();
}

// No-op without a description. Limits are not checked; with low > high, clampInt makes the default
// equal low.
void Parameter_c::createNum(const char* name, const char* unit, float logFactor, int low, int high, int precision,
                            int def, int displayLength) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::Num);
    def = clampInt(def, low, high);
    description()->def(name, unit, ParaType_t::Num, low, high, def, precision);
    description()->logFactor = logFactor;
    description()->displayLength = static_cast<int16_t>(displayLength);
    // Sets real = value / divisor, e.g. precision 2 with def 150 gives real 1.5.
    description()->divisor = computeDivisor(precision);
    setValue(def);
}

// Returns false and changes nothing when there is no description, no names, or a width outside
// 1..MaxEnuWidth. The width is stored in precision.
bool Parameter_c::createEnu(const char* name, const char* unit, int low, int high, int width, int def,
                            const char* names, const char* const* altNames) {
    if (description() == nullptr || names == nullptr || width < 1 || width > MaxEnuWidth)
        return false;
    prepareStorageFor(ParaType_t::Enu);
    def = clampInt(def, low, high);
    description()->def(name, unit, ParaType_t::Enu, low, high, def, width);
    description()->names = names;
    description()->altNames = altNames;
    setValue(def);
    return true;
}

void Parameter_c::createOnOff(const char* name, int def) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::OnOff);
    def = clampInt(def, 0, 1);
    // Width 3 over "OffOn ": value 0 names "Off", value 1 names "On ".
    description()->def(name, "", ParaType_t::OnOff, 0, 1, def, 3);
    description()->names = "OffOn ";
    setValue(def);
}

// Limits are in 0.2 dB display steps, five per dB. With infiniteLow, one extra step below the low
// limit stands for silence. For example, lowDb -60 and highDb 6 give the limits -301..30.
void Parameter_c::createVolume(const char* name, int lowDb, int highDb, int defSteps, bool infiniteLow) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::Volume);
    const int low = 5 * lowDb - (infiniteLow ? 1 : 0);
    const int high = 5 * highDb;
    const int def = clampInt(defSteps, low, high);
    description()->def(name, "dB", ParaType_t::Volume, low, high, def, 0);
    description()->logFactor = 0.0f;
    description()->names = nullptr;
    if (infiniteLow)
        description()->flags.set(ParaSpec_c::InfiniteLow);
    else
        description()->flags.clear(ParaSpec_c::InfiniteLow);
    description()->flags.clear(ParaSpec_c::InfiniteHigh);
    description()->divisor = computeDivisor(0);
    setValue(def);
}

// Precision 2 gives divisor 100, so the value holds note × 100 + cents.
void Parameter_c::createNote(const char* name, int low, int high, int precision, int def) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::Note);
    def = clampInt(def, low, high);
    description()->def(name, "", ParaType_t::Note, low, high, def, precision);
    description()->flags.set(ParaSpec_c::ShowNoteName);
    description()->names = nullptr;
    description()->divisor = computeDivisor(precision);
    setValue(def);
}

// Display shows value + 1 as two digits, and 16 as "all".
void Parameter_c::createChannel(const char* name, int low, int high, int def) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::Channel);
    def = clampInt(def, low, high);
    description()->def(name, "", ParaType_t::Channel, low, high, def, 0);
    description()->divisor = computeDivisor(0);
    setValue(def);
}

// Fixed at -100..100 with divisor 100, so real runs -1.0..1.0 and the default is centre.
void Parameter_c::createPan(const char* name) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::Pan);
    description()->def(name, "", ParaType_t::Pan, -100, 100, 0, 2);
    description()->logFactor = 0.0f;
    description()->displayLength = 0;
    description()->divisor = computeDivisor(2);
    setValue(0);
}

void Parameter_c::createSel(const char* name, int low, int high, int def) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::Sel);
    def = clampInt(def, low, high);
    description()->def(name, "", ParaType_t::Sel, low, high, def, 0);
    description()->logFactor = 0.0f;
    description()->displayLength = 0;
    description()->divisor = computeDivisor(0);
    setValue(def);
}

// The initial text is kept in names, so reset can restore it. The value itself is a copy made by
// setCharPtr.
void Parameter_c::createCharPtr(const char* name, bool fileNameOnly, bool withoutExtension, const char* initialText) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::CharPtr);
    description()->def(name, "", ParaType_t::CharPtr, 0, 0, 0, 0);
    description()->names = initialText;
    description()->flags.assign(ParaSpec_c::FileNameOnly, fileNameOnly);
    description()->flags.assign(ParaSpec_c::NoExtension, withoutExtension);
    setValue(0);
    if (initialText != nullptr)
        setCharPtr(initialText);
}

// No string object is made here; the first setRealString creates it.
void Parameter_c::createString(const char* name, bool fileNameOnly, bool withoutExtension) {
    if (description() == nullptr)
        return;
    prepareStorageFor(ParaType_t::String);
    description()->def(name, "", ParaType_t::String, 0, 0, 0, 0);
    description()->flags.assign(ParaSpec_c::FileNameOnly, fileNameOnly);
    description()->flags.assign(ParaSpec_c::NoExtension, withoutExtension);
    setValue(0);
}

// The count is clamped to 0..INT16_MAX so that it fits in the int16 precision field. Old storage
// is always released, even if it was already floats.
void Parameter_c::createFloatArray(const char* name, int count) {
    if (description() == nullptr)
        return;
    count = clampInt(count, 0, INT16_MAX);
    releaseStorage();
    description()->def(name, "", ParaType_t::FloatArray, 0, 0, 0, count);
    description()->flags.clear(ParaSpec_c::FileNameOnly);
    // Zeroed, so that nothing but defined values ever reaches a stored block.
    setStorage(std::calloc(static_cast<size_t>(count) + 1, sizeof(float)), Storage_t::Floats);
    setValue(0);
}

// ---------------------------------------------------------------------------
// Reading

ParaType_t Parameter_c::getType() const { return description() ? description()->type : ParaType_t::None; }
int Parameter_c::getLowValue() const { return description() ? description()->low : 0; }
int Parameter_c::getHighValue() const { return description() ? description()->high : 0; }
int Parameter_c::getDefValue() const { return description() ? description()->defValue : 0; }
float Parameter_c::getLogFactor() const { return description() ? description()->logFactor : 0.0f; }
int Parameter_c::getPrecision() const { return description() ? description()->precision : 0; }
const char* Parameter_c::getEnuValPtr() const { return description() ? description()->names : nullptr; }

// True at the high limit when InfiniteHigh is set, or at the low limit when InfiniteLow is set.
bool Parameter_c::getInfinite() const {
    if (description() == nullptr)
        return false;
    return (description()->flags.isSet(ParaSpec_c::InfiniteHigh) && value == description()->high) ||
           (description()->flags.isSet(ParaSpec_c::InfiniteLow) && value == description()->low);
}

// Position of v in 0..1: linear, then log-warped as ln((e^k − 1)x + 1)/k, the inverse of setFl01.
// For example, k = 2 and x = 0.5 give about 0.717. A range below 1 gives 0. The caller must ensure
// a description exists.
float Parameter_c::normalisedOf(int v) const {
    const int64_t range = int64_t{description()->high} - description()->low;
    float x = 0.0f;
    if (range >= 1)
        x = static_cast<float>(int64_t{v} - description()->low) / static_cast<float>(range);
    const float k = description()->logFactor;
    if (usesLogMapping(k)) {
        const double xd = x;
        x = static_cast<float>(std::log(std::exp(static_cast<double>(k)) * xd - xd + 1.0)) / k;
    }
    return x;
}

// Same mapping as normalisedOf, applied to the default; 0.5 when there is no description or the
// range is empty.
float Parameter_c::getDef() const {
    if (description() == nullptr)
        return 0.5f;
    if (description()->low >= description()->high)
        return 0.5f;
    float x = static_cast<float>(int64_t{description()->defValue} - description()->low) /
              static_cast<float>(int64_t{description()->high} - description()->low);
    const float k = description()->logFactor;
    if (usesLogMapping(k)) {
        const double xd = x;
        x = static_cast<float>(std::log(std::exp(static_cast<double>(k)) * xd - xd + 1.0)) / k;
    }
    return x;
}

float Parameter_c::getStepChangeFl(int direction) {
    if (description() == nullptr)
        return 0.0f;
    // Computed from the neighbour's position alone: the parameter itself is
    // never moved, since the audio thread may be reading it.
    const int v = value;
    float step;
    // At the low limit the step up is measured, elsewhere the step down. INT_MIN with no lower
    // neighbour gives 0.
    if (v == description()->low && v < INT_MAX)
        step = normalisedOf(v + 1) - normalisedOf(v);
    else if (v > INT_MIN)
        step = normalisedOf(v) - normalisedOf(v - 1);
    else
        step = 0.0f;
    // Slightly enlarged, so that a move of this size is not lost to float rounding before reaching
    // the neighbour in setFl01.
    step *= 1.001f;
    return direction <= 0 ? -step : step;
}

// The count lives in precision but is reported only while float storage exists, so a failed
// allocation reads as 0.
int Parameter_c::getFloatCount() const {
    if (storedKind() != Storage_t::Floats || description() == nullptr)
        return 0;
    return std::max<int>(0, description()->precision);
}

float Parameter_c::getFloatArray(int index) const {
    const int count = getFloatCount();
    if (storedKind() != Storage_t::Floats)
        return 0.0f;
    // With count 0 the clamp gives -1 and then 0, landing on the extra zeroed slot.
    index = clampInt(index, 0, count - 1);
    return static_cast<const float*>(storedBlock())[index];
}

void Parameter_c::getName(char* buffer, int size) const {
    const char* text = (description() && description()->name) ? description()->name : "";
    copyBounded(buffer, size, text, std::strlen(text));
}

void Parameter_c::getUnit(char* buffer, int size) const {
    const char* text = (description() && description()->unit) ? description()->unit : "";
    copyBounded(buffer, size, text, std::strlen(text));
}

// Never null: "" when no text block is held.
const char* Parameter_c::getCharPtr() const {
    if (storedKind() == Storage_t::Text)
        return static_cast<const char*>(storedBlock());
    return "";
}

void Parameter_c::getCharPtr(char* buffer, int size) const {
    const char* text = getCharPtr();
    copyBounded(buffer, size, text, std::strlen(text));
}

// Whole names only: strlen / width, e.g. "OffOn " with width 3 gives 2, and a trailing partial
// name is not counted.
int Parameter_c::enuNameCount() const {
    const ParaSpec_c* d = description();
    if (d == nullptr || d->names == nullptr || d->precision < 1)
        return 0;
    return static_cast<int>(std::min<size_t>(std::strlen(d->names) / static_cast<size_t>(d->precision), INT_MAX));
}

// The name of value v, its index clamped to the limits and to the names
// the list really holds; null when there is none.
const char* Parameter_c::enuNameAt(int v, int* width) const {
    const int count = enuNameCount();
    if (count == 0)
        return nullptr;
    const ParaSpec_c* d = description();
    int64_t index = int64_t{v} - d->low;
    index = std::clamp<int64_t>(index, 0, int64_t{d->high} - d->low);
    // The second clamp keeps a high limit set beyond the list from indexing past the names. width
    // is written only when a name is returned.
    index = std::clamp<int64_t>(index, 0, count - 1);
    *width = d->precision;
    return d->names + index * d->precision;
}

void Parameter_c::getEnuVal(char* buffer, int size) const {
    int width = 0;
    const char* name = enuNameAt(value, &width);
    if (name == nullptr) {
        copyBounded(buffer, size, "", 0);
        return;
    }
    // The name is copied at its full fixed width, padding included, e.g. "On ".
    copyBounded(buffer, size, name, static_cast<size_t>(width));
}

// Only the first match is considered. A match that does not start on a name boundary, or no match
// at all, gives 0, as does a valid first name at low 0. For example, "On" in "OffOn " lies at
// offset 3, giving low + 1.
int Parameter_c::getEnuIdx(const char* name) const {
    const ParaSpec_c* d = description();
    if (d == nullptr || d->type == ParaType_t::None || name == nullptr || d->names == nullptr || d->precision < 1)
        return 0;
    const char* found = std::strstr(d->names, name);
    if (found == nullptr)
        return 0;
    const ptrdiff_t offset = found - d->names;
    if (offset % d->precision != 0)
        return 0;
    return static_cast<int>(offset / d->precision + d->low);
}

// Enumerations give their padded name, String types their object, CharPtr types their text, and
// every other type an empty string.
void Parameter_c::getString(Kel::String_c& out) const {
    out.clear();
    const ParaType_t type = getType();
    if (type == ParaType_t::Enu) {
        int width = 0;
        const char* name = enuNameAt(value, &width);
        if (name != nullptr)
            out.assign(name, static_cast<size_t>(width));
    } else if (type == ParaType_t::String) {
        if (storedKind() == Storage_t::String)
            out = *static_cast<const Kel::String_c*>(storedBlock());
    } else if (type == ParaType_t::CharPtr) {
        out = getCharPtr();
    }
}

void Parameter_c::getPath(Tool::Disk::Path_c& out) const {
    Kel::String_c text;
    getString(text);
    out = Tool::Disk::Path_c(text);
}

// ---------------------------------------------------------------------------
// Display

void Parameter_c::printNote(Kel::String_c& out) const {
    static const char* const NoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (description() == nullptr || description()->divisor == 0)
        return;
    const int v = value;
    // 128 is shown as "all" before any note arithmetic.
    if (v == 128) {
        out = "all";
        return;
    }
    const int divisor = description()->divisor;
    const int note = v / divisor;
    // Octaves start at -2, so note 60 shows as "C3". With precision 2, value 6050 shows "C3 50c".
    const int octave = note / 12 - 2;
    // The clamp keeps a negative note from indexing outside the twelve names.
    const int nameIndex = clampInt(note - 12 * (note / 12), 0, 11);
    const bool asName = description()->flags.isSet(ParaSpec_c::ShowNoteName);
    if (description()->precision == 0) {
        out = asName ? formatText("%s%d", NoteNames[nameIndex], octave) : formatText("%d", v);
    } else if (description()->precision == 2) {
        out = formatText("%s%d %02dc", NoteNames[nameIndex], octave, v % divisor);
    }
}

// Relies on the caller having checked the description, as getDisplay does.
void Parameter_c::printString(Kel::String_c& out) const {
    const char* text = getCharPtr();
    out.clear();
    if (text[0] == 0)
        return;
    const bool leafOnly = description()->flags.isSet(ParaSpec_c::FileNameOnly);
    const bool noExtension = description()->flags.isSet(ParaSpec_c::NoExtension);
    if (!leafOnly && !noExtension) {
        out = text;
        return;
    }
    Tool::Disk::Path_c path(text);
    if (leafOnly)
        path = path.getLeaf();
    if (noExtension)
        path = path.getExtStripped();
    out = static_cast<const Kel::String_c&>(path);
}

// "Error!" stays in out when there is no description or the precision is negative.
void Parameter_c::getDisplay(Kel::String_c& out) {
    out = "Error!";
    if (description() == nullptr || description()->precision < 0)
        return;
    const ParaSpec_c& d = *description();
    const bool infiniteHigh = d.flags.isSet(ParaSpec_c::InfiniteHigh);
    switch (d.type) {
    case ParaType_t::Enu:
    case ParaType_t::OnOff: {
        if (d.names == nullptr)
            return;
        // Only value is corrected here; real keeps what it was.
        value = clampInt(value, d.low, d.high);  // stored back without deriving
        if (infiniteHigh && value == d.high) {
            out = "oo";
            return;
        }
        int width = 0;
        const char* name = enuNameAt(value, &width);
        if (name != nullptr)
            out.assign(name, static_cast<size_t>(width));
        return;
    }
    case ParaType_t::Channel:
        out = value == 16 ? Kel::String_c("all") : formatText("%02lld", static_cast<long long>(value) + 1);
        return;
    case ParaType_t::Note:
        printNote(out);
        return;
    case ParaType_t::Volume: {
        const int64_t v = value;
        // The low limit always shows "-oo", whether or not InfiniteLow is set.
        if (value == d.low)
            out = "-oo";
        else if (v >= -49 && v <= -1)
            out = formatText("-%d.%d", static_cast<int>(-v / 5), static_cast<int>((-v % 5) * 2));
        else if (v <= -50)
            out = formatText("-%d", static_cast<int>(-v / 5));
        else
            out = formatText("%d.%d", static_cast<int>(v / 5), static_cast<int>((v % 5) * 2));
        return;
    }
    case ParaType_t::CharPtr:
        printString(out);
        return;
    case ParaType_t::Pan:
        if (value < 0)
            out = formatText("L %0.2f", static_cast<double>(static_cast<float>(value) * -0.01f));
        else if (value > 0)
            out = formatText("  %0.2f R", static_cast<double>(static_cast<float>(value) * 0.01f));
        else
            out = "  < C >  ";
        return;
    case ParaType_t::String:
        getString(out);
        return;
    case ParaType_t::Num:
    case ParaType_t::FloatArray:
    case ParaType_t::Sel: {
        if (infiniteHigh && value == d.high) {
            out = "oo";
            return;
        }
        if (d.precision == 0) {
            const int v = value;
            // With no decimals, values of 1001 and above are grouped by thousands, e.g. 1500 →
            // "1.500".
            out = v < 1001 ? formatText("%d", v) : formatText("%d.%03d", v / 1000, v % 1000);
            return;
        }
        if (d.precision == 2 && d.unit != nullptr && d.unit[0] == '%') {
            out = formatText("%d", getVal());
            return;
        }
        const int precision = clampInt(d.precision, 0, 8);
        int q = 0;
        int r = 0;
        // Skips the one division that overflows, INT_MIN / -1, and a zero divisor; both of those
        // show "0.0…".
        if (d.divisor != 0 && !(d.divisor == -1 && value == INT_MIN)) {
            q = value / d.divisor;
            r = value % d.divisor;
        }
        // The sign is taken from the remainder because the quotient drops it for values between -1
        // and 0. For example, -50 with divisor 100 gives q = 0 and r = -50, shown as "-0.50"; -150
        // gives "-1.50".
        const bool negative = r < 0;
        char format[24];
        // Builds a format whose field width is the precision, such as "%d.%02d".
        std::snprintf(format, sizeof format, negative ? "-%%d.%%0%dd" : "%%d.%%0%dd", precision);
        char text[64];
        std::snprintf(text, sizeof text, format, negative ? -q : q, negative ? -r : r);
        out = text;
        if (d.displayLength > 0) {
            // One extra character is kept for a leading minus sign. For example, displayLength 4
            // cuts "12.345" to "12.3".
            const size_t keep = static_cast<size_t>(d.displayLength) + (negative ? 1 : 0);
            if (out.size() > keep)
                out.resize(keep);
        }
        return;
    }
    case ParaType_t::None:
        return;
    }
}

// ---------------------------------------------------------------------------
// Writing

void Parameter_c::setValue(int v) {
    // value is always stored, but real is derived through so_fdiv only when a description supplies
    // the divisor.
    value = v;
    if (description() == nullptr)
        return;
    real = so_fdiv(static_cast<float>(v), static_cast<float>(description()->divisor));
}

float Parameter_c::getNormalised() const { return description() != nullptr ? normalisedOf(value) : 0.0f; }

float Parameter_c::getGain() const {
    if (description() == nullptr || description()->type != ParaType_t::Volume)
        return 0.0f;
    // At the InfiniteLow step the gain is silence, 0. Otherwise it is the step's gain, e.g. -30 →
    // 0.5.
    const int v = value;  // read once: another thread may set it meanwhile
    if (v == description()->low && description()->flags.isSet(ParaSpec_c::InfiniteLow))
        return 0.0f;
    return volumeGain(v);
}

void Parameter_c::setVal(int v) {
    if (description() == nullptr)
        return;
    setValue(clampInt(v, description()->low, description()->high));
}

// NaN and values below 0 become 0, and values above 1 become 1. With log mapping, x is turned back
// into a linear fraction by (e^{kx} − 1)/(e^k − 1) before scaling to the limits.
void Parameter_c::setFl01(float x) {
    if (description() == nullptr)
        return;
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    const float k = description()->logFactor;
    if (usesLogMapping(k)) {
        const double kd = k;
        x = static_cast<float>((std::exp(kd * static_cast<double>(x)) - 1.0) / (std::exp(kd) - 1.0));
    }
    const int low = description()->low;
    const int high = description()->high;
    int v = low;
    if (low < high) {
        // The +0.1 keeps float error from truncating just below a whole value. Negative results
        // are moved a further 0.2 down, because truncation then rounds toward zero. For example,
        // -100..100 with x = 0.25 gives -49.9, then -50.1, which truncates to -50.
        float t = (static_cast<float>(high) - static_cast<float>(low)) * x + 0.1f + static_cast<float>(low);
        if (t < 0.0f)
            t = t - 0.2f;
        // Rounding in float may step just past a limit of a very wide range.
        const double td = std::trunc(static_cast<double>(t));
        v = td >= high ? high : (td <= low ? low : static_cast<int>(td));
    }
    setValue(v);
}

// A shared description is copied once, with its parent recorded. Later edits go to the copy and
// leave other parameters of the same index untouched.
bool Parameter_c::makePrivateDescription() {
    if (description() == nullptr)
        return false;
    if (!description()->isPrivate())
        setDescription(new ParaSpec_c(description()));
    return true;
}

// Ignored for the current limit or a limit above high. For enumerations it may only rise, and
// never past the name list.
void Parameter_c::setLoVal(int low) {
    if (description() == nullptr || low == description()->low || low > description()->high)
        return;
    const bool enumeration = description()->type == ParaType_t::Enu;
    if (enumeration) {
        if (low < description()->low)
            return;
        // The names move on with the low limit; refuse a move past the list.
        const int64_t skip = (int64_t{low} - description()->low) * description()->precision;
        if (description()->names == nullptr || static_cast<size_t>(skip) > std::strlen(description()->names))
            return;
    }
    const int oldLow = description()->low;
    makePrivateDescription();
    if (enumeration)
        description()->names += (int64_t{low} - oldLow) * description()->precision;
    description()->low = low;
    // The default and the value are raised to the new limit when they fall below it.
    description()->defValue = std::max(description()->defValue, low);
    setValue(std::max(getVal(), low));
}

// Only limits at or above low are taken. The default and the value are lowered to fit.
void Parameter_c::setHiVal(int high) {
    if (description() == nullptr || high == description()->high || high < description()->low)
        return;
    makePrivateDescription();
    description()->high = high;
    description()->defValue = std::min(description()->defValue, high);
    setValue(std::min(getVal(), high));
}

// Defaults outside the current limits are ignored, and only the private copy changes.
void Parameter_c::setDefVal(int def) {
    if (description() == nullptr || def < description()->low || def > description()->high)
        return;
    makePrivateDescription();
    description()->defValue = def;
}

void Parameter_c::setEnuVal(const char* name) {
    if (description() == nullptr || description()->type == ParaType_t::None || name == nullptr)
        return;
    const int width = description()->precision;
    if (width < 1)
        return;
    // The first occurrence in one list, when it starts a name.
    auto findIn = [&](const char* list, int* result) {
        if (list == nullptr)
            return false;
        const char* found = std::strstr(list, name);
        if (found == nullptr || (found - list) % width != 0)
            return false;
        const int64_t v = (found - list) / width + int64_t{description()->low};
        *result = static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
        return true;
    };
    int v = 0;
    // A name found in the main list sets its value, clamped to the limits.
    if (findIn(description()->names, &v)) {
        setValue(clampInt(v, description()->low, description()->high));
        return;
    }
    if (description()->altNames == nullptr) {
        // With no alternative lists, an unknown name resets to the default. When alternatives
        // exist but none match, the value stays as it was.
        setValue(clampInt(description()->defValue, description()->low, description()->high));
        return;
    }
    for (const char* const* list = description()->altNames; *list != nullptr; ++list) {
        if (findIn(*list, &v)) {
            // A position in an alternative list maps onto the same value as that position in the
            // main list.
            setValue(clampInt(v, description()->low, description()->high));
            return;
        }
    }
}

void Parameter_c::setCharPtr(const char* text) {
    const ParaType_t type = getType();
    if (type == ParaType_t::CharPtr) {
        // The text is duplicated before the old block is released, so text read from this
        // parameter's own block is still intact when copied. Empty text leaves no storage.
        char* copy = duplicateText(text);
        releaseStorage();
        setStorage(copy, Storage_t::Text);
    } else if (type == ParaType_t::Enu) {
        setEnuVal(text);
    }
}

// Ignored unless the type is String; the new object is made before the old one is freed.
void Parameter_c::setRealString(const Kel::String_c& text) {
    if (getType() != ParaType_t::String)
        return;
    auto* copy = new Kel::String_c(text);
    releaseStorage();
    setStorage(copy, Storage_t::String);
}

void Parameter_c::setString(const Kel::String_c& text) {
    if (getType() == ParaType_t::String)
        setRealString(text);
    else
        setCharPtr(text.c_str());
}

void Parameter_c::setPath(const Tool::Disk::Path_c& path) { setString(path); }

// Does nothing without float storage. The index is clamped into 0..count − 1, or to slot 0 when
// the count is 0.
void Parameter_c::setFloatArray(int index, float x) {
    const int count = getFloatCount();
    if (storedKind() != Storage_t::Floats)
        return;
    index = clampInt(index, 0, std::max(0, count - 1));
    static_cast<float*>(storedBlock())[index] = x;
}

// The value goes back to the default. CharPtr types get their initial text again or are emptied in
// place, String types are cleared, and float arrays are zeroed.
void Parameter_c::reset() {
    if (description() == nullptr)
        return;
    setValue(description()->defValue);
    switch (description()->type) {
    case ParaType_t::CharPtr:
        if (description()->names != nullptr)
            setCharPtr(description()->names);
        else if (storedKind() == Storage_t::Text)
            static_cast<char*>(storedBlock())[0] = 0;
        break;
    case ParaType_t::String:
        if (storedKind() == Storage_t::String)
            static_cast<Kel::String_c*>(storedBlock())->clear();
        break;
    case ParaType_t::FloatArray:
        if (storedKind() == Storage_t::Floats)
            std::fill_n(static_cast<float*>(storedBlock()), getFloatCount(), 0.0f);
        break;
    default:
        break;
    }
}

void Parameter_c::spreadString() {
    // Each parameter owns its text from the moment it is copied (copyFrom),
    // so there is never a shared text left to replace.
}

// The flag lives in the description, so while it is shared the change reaches every parameter
// using it.
void Parameter_c::setFlagDisplayNote(bool on) {
    if (description() == nullptr)
        return;
    if (on)
        description()->flags.set(ParaSpec_c::ShowNoteName);
    else
        description()->flags.clear(ParaSpec_c::ShowNoteName);
}

void Parameter_c::setStoredAsDefault() {
    if (description() != nullptr)
        description()->flags.set(ParaSpec_c::StoredAsDefault);
}

void Parameter_c::setViewOnly() {
    if (description() != nullptr)
        description()->flags.set(ParaSpec_c::ViewOnly);
}

bool Parameter_c::isViewOnly() const {
    const ParaSpec_c* kind = description();
    return kind != nullptr && kind->flags.isSet(ParaSpec_c::ViewOnly);
}

// Parameters flagged StoredAsDefault report their default instead of their value.
int Parameter_c::getStoredVal() const {
    const ParaSpec_c* kind = description();
    return kind != nullptr && kind->flags.isSet(ParaSpec_c::StoredAsDefault) ? kind->defValue : getVal();
}

// Like the other flag setters, this writes to whichever description is current, shared or private.
void Parameter_c::setInfiniteHi(bool on) {
    if (description() == nullptr)
        return;
    if (on)
        description()->flags.set(ParaSpec_c::InfiniteHigh);
    else
        description()->flags.clear(ParaSpec_c::InfiniteHigh);
}
