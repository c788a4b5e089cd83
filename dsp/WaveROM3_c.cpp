// The wave table store: additive building from a tapered harmonic bank,
// the process-wide sets of tables per sample rate and their owners.

#include "dsp/WaveROM3_c.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

struct WaveROM3_c::TableSet_s {
    // What the tables were built for: an owner takes a set only when all of
    // these match its own.
    float rate = 0.0f;
    int kind = 0;
    int waveforms = 0;
    int low = 0;
    int high = 0;
    std::unique_ptr<float[]> data;
    // Owners holding the set; changed under the store's lock.
    int owners = 0;

    bool fits(float r, int k, int w, int l, int h) const {
        return rate == r && kind == k && waveforms == w && low == l && high == h;
    }
};

namespace {

constexpr double Pi = 3.141592653589793;

// The process-wide sets. Made on first use in static storage and never
// destroyed, so that owners living in other static objects can still let go
// at exit; it takes nothing from the heap itself, and its list gives its
// memory back when the last set goes, so a library unloaded by its host
// leaves nothing behind.
struct Store_s {
    std::mutex lock;
    std::vector<std::unique_ptr<WaveROM3_c::TableSet_s>> sets;
    long builds = 0;
};

Store_s& store() {
    alignas(Store_s) static unsigned char room[sizeof(Store_s)];
    static Store_s* s = new (room) Store_s;
    return *s;
}

} // namespace

WaveROM3_c::WaveROM3_c(int instruments, int waveforms, bool perInstrument, int low, int high)
    : instrumentCount(std::max(0, instruments)), waveformCount(std::max(1, waveforms)), lowNote(low),
      highNote(std::max(low, high)), tableCount((highNote - lowNote) / NotesPerTable + 1) {
    instanceCount.fetch_add(1);
    if (perInstrument && instrumentCount > 0) {
        const size_t n = static_cast<size_t>(tableCount) * instrumentCount * TableLength;
        instrumentData.reset(new float[n]());
        instrumentStart.assign(static_cast<size_t>(instrumentCount), nullptr);
        instrumentNotes.assign(static_cast<size_t>(instrumentCount) * NotePointers, nullptr);
    }
}

WaveROM3_c::~WaveROM3_c() {
    releaseTables(current.exchange(nullptr));
    releaseTables(previous);
    instanceCount.fetch_sub(1);
}

int WaveROM3_c::getTableSetCount() {
    Store_s& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int>(s.sets.size());
}

long WaveROM3_c::getTableBuildCount() {
    Store_s& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.builds;
}

float WaveROM3_c::getCreationRate() const {
    const TableSet_s* t = current.load(std::memory_order_acquire);
    return t ? t->rate : 0.0f;
}

int WaveROM3_c::tableIndex(int note) const { return std::clamp((note - lowNote) / NotesPerTable, 0, tableCount - 1); }

const float* WaveROM3_c::getNoteWaveData(int note, int waveform) {
    const TableSet_s* t = current.load(std::memory_order_acquire);
    if (t == nullptr)
        return nullptr;
    return t->data.get() + tableOffset(tableIndex(note), std::clamp(waveform, 0, waveformCount - 1));
}

float* WaveROM3_c::getInsNoteWave(int instrument, int note) {
    if (!instrumentData || instrument < 0 || instrument >= instrumentCount)
        return nullptr;
    const size_t offset = static_cast<size_t>(instrument) * TableLength +
                          static_cast<size_t>(tableIndex(note)) * instrumentCount * TableLength;
    return instrumentData.get() + offset;
}

float* WaveROM3_c::getInsStart(int instrument) const {
    if (instrument < 0 || static_cast<size_t>(instrument) >= instrumentStart.size())
        return nullptr;
    return instrumentStart[static_cast<size_t>(instrument)];
}

float* WaveROM3_c::getInsNotePtr(int instrument, int note) const {
    const size_t i = static_cast<size_t>(instrument) * NotePointers + static_cast<size_t>(note);
    if (instrument < 0 || note < 0 || note >= NotePointers || i >= instrumentNotes.size())
        return nullptr;
    return instrumentNotes[i];
}

void WaveROM3_c::create(bool build) {
    if (sampleRate < MinBuildRate)
        Part_c::setSampleRate(FallbackRate);
    buildFlag = build;
    if (build)
        initWaveforms();
    for (int i = 0; i < static_cast<int>(instrumentStart.size()); ++i) {
        instrumentStart[static_cast<size_t>(i)] = getInsNoteWave(i, StartNote);
        for (int n = 0; n < NotePointers; ++n) {
            // The next grid note at or above n, within low..high.
            int grid = lowNote;
            if (n > highNote)
                grid = highNote;
            else if (n > lowNote)
                grid = std::min(highNote, lowNote + (n - lowNote + NotesPerTable - 1) / NotesPerTable * NotesPerTable);
            instrumentNotes[static_cast<size_t>(i) * NotePointers + static_cast<size_t>(n)] = getInsNoteWave(i, grid);
        }
    }
    tablesReady.store(true, std::memory_order_release);
}

void WaveROM3_c::setSampleRate(float rate) {
    Part_c::setSampleRate(rate);
    if (getCreationRate() == rate || !buildFlag)
        return;
    initWaveforms();
    for (int i = 0; i < instrumentCount; ++i)
        postprocessParaChange(i, -1);
}

void WaveROM3_c::initWaveforms() {
    if (!(sampleRate > MinBuildRate) || !std::isfinite(sampleRate) || getCreationRate() == sampleRate)
        return;
    publish(acquireTables(sampleRate));
}

const WaveROM3_c::TableSet_s* WaveROM3_c::acquireTables(float rate) {
    Store_s& s = store();
    const int kind = getChunkId();
    auto find = [&]() -> TableSet_s* {
        for (auto& set : s.sets)
            if (set->fits(rate, kind, waveformCount, lowNote, highNote)) {
                ++set->owners;
                return set.get();
            }
        return nullptr;
    };
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (TableSet_s* t = find())
            return t;
    }
    // Built outside the lock: another owner may take or free other sets
    // meanwhile, and a set built twice by a race is simply dropped.
    auto fresh = std::make_unique<TableSet_s>();
    fresh->rate = rate;
    fresh->kind = kind;
    fresh->waveforms = waveformCount;
    fresh->low = lowNote;
    fresh->high = highNote;
    fresh->data.reset(new float[static_cast<size_t>(tableCount) * waveformCount * TableLength]());
    Build_s build;
    build.tables = fresh->data.get();
    build.rate = rate;
    if (createHarmonics(build)) {
        addWaveforms(build);
        normaliseTables(build);
    }
    std::lock_guard<std::mutex> guard(s.lock);
    if (TableSet_s* t = find())
        return t;
    fresh->owners = 1;
    ++s.builds;
    s.sets.push_back(std::move(fresh));
    return s.sets.back().get();
}

void WaveROM3_c::publish(const TableSet_s* tables) {
    const TableSet_s* old = previous;
    previous = current.exchange(tables, std::memory_order_acq_rel);
    releaseTables(old);
}

void WaveROM3_c::releaseTables(const TableSet_s* tables) {
    if (tables == nullptr)
        return;
    Store_s& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto it = s.sets.begin(); it != s.sets.end(); ++it)
        if (it->get() == tables) {
            if (--(*it)->owners <= 0)
                s.sets.erase(it);
            if (s.sets.empty())
                std::vector<std::unique_ptr<TableSet_s>>().swap(s.sets);
            return;
        }
}

bool WaveROM3_c::createHarmonics(Build_s& build) const {
    build.fundamental.resize(TableLength);
    for (int k = 0; k < TableLength; ++k)
        build.fundamental[static_cast<size_t>(k)] = static_cast<float>(std::sin(2.0 * Pi * k / TableLength));
    build.harmonic.resize(TableLength);
    build.harmonicNumber = 0;
    build.limits.resize(static_cast<size_t>(tableCount));
    for (int t = 0; t < tableCount; ++t) {
        const int note = lowNote + NotesPerTable * t;
        const auto f = static_cast<float>(NoteZeroFrequency * std::pow(2.0, note / 12.0));
        build.limits[static_cast<size_t>(t)] =
            static_cast<int>(static_cast<double>(build.rate) / static_cast<double>(f) * BandLimit);
    }
    return true;
}

double WaveROM3_c::bankWeight(int h) {
    // Tapers the highest harmonics of the bank to nearly 0; 1 for the first.
    const double c = std::cos((h - 1) * (Pi / 2.0) / BankHarmonics);
    return c * c;
}

void WaveROM3_c::addHarmonic(Build_s& build, int waveform, int h, float amplitude, bool invert) const {
    if (build.fundamental.size() != TableLength || build.harmonic.size() != TableLength ||
        build.limits.size() != static_cast<size_t>(tableCount) || build.tables == nullptr || !ready.load() || h < 1 ||
        h > HighestHarmonic)
        return;
    const int w = std::clamp(waveform, 0, waveformCount - 1);
    const float factor = invert ? 1.0f / amplitude : amplitude;
    // The harmonic is made only when the lowest table takes it, and once
    // for consecutive calls with the same harmonic.
    for (int t = 0; t < tableCount; ++t) {
        // Higher notes cannot take this harmonic either.
        if (build.limits[static_cast<size_t>(t)] <= h)
            break;
        float* harmonic = build.harmonic.data();
        if (build.harmonicNumber != h) {
            const float* first = build.fundamental.data();
            const double weight = bankWeight(h);
            for (unsigned k = 0; k < TableLength; ++k)
                harmonic[k] = static_cast<float>(first[(k * static_cast<unsigned>(h)) & TableMask] * weight);
            build.harmonicNumber = h;
        }
        float* table = build.tables + tableOffset(t, w);
        for (int k = 0; k < TableLength; ++k)
            table[k] += factor * harmonic[k];
    }
}

void WaveROM3_c::normaliseTables(Build_s& build) {
    for (int w = 0; w < waveformCount; ++w)
        for (int t = 0; t < tableCount; ++t)
            norm0dBPeak(build.tables + tableOffset(t, w), TableLength);
}
