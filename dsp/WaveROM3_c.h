#pragma once
// Band-limited single-cycle wave tables for wavetable oscillators: for each
// waveform one table of 1024 samples per step of three semitones between a
// lowest and a highest note, each holding only the harmonics that stay below
// 0.475 times the sample rate at its note.
//
// Tables are shared by every owner in the process that works at the same
// sample rate and layout. A process-wide store keeps one immutable set of
// tables per sample rate: an owner that needs tables for a new rate builds
// them aside (outside the store's lock), then publishes them to itself with
// one atomic pointer store, so audio threads reading through other owners,
// or through this owner's previous tables, never see a table change or
// disappear. A set is freed when its last owner lets go of it.

#include "samples/WaveBase_c.h"

#include <atomic>
#include <memory>
#include <vector>

class WaveROM3_c : public WaveBase_c {
public:
    static constexpr int TableLength = 1024;
    static constexpr int TableMask = TableLength - 1;
    static constexpr int NotesPerTable = 3;
    // Harmonics of the bank the tables are built from.
    static constexpr int BankHarmonics = 384;
    // Highest harmonic addHarmonic takes.
    static constexpr int HighestHarmonic = BankHarmonics - 1;
    // Share of the sample rate below which a table keeps its harmonics.
    static constexpr double BandLimit = 0.475;
    // Tables are built only at finite rates above this; create() falls back
    // to 44.1 kHz below it.
    static constexpr float MinBuildRate = 10000.0f;
    static constexpr float FallbackRate = 44100.0f;
    static constexpr int NotePointers = 128;
    // The note whose per-instrument table is the instrument's start pointer.
    static constexpr int StartNote = 83;
    // Frequency of note 0.
    static constexpr double NoteZeroFrequency = 8.17579891564371;

    // One set of tables for one sample rate and layout; never changed once
    // an owner has published it.
    struct TableSet_s;

    WaveROM3_c(int instruments, int waveforms, bool perInstrument, int lowNote, int highNote);
    ~WaveROM3_c() override;
    WaveROM3_c(const WaveROM3_c&) = delete;
    WaveROM3_c& operator=(const WaveROM3_c&) = delete;

    using Part_c::create;
    // Takes tables for the part's sample rate (44.1 kHz when it is below
    // 10 kHz); `build` makes the tables follow later sample-rate changes.
    virtual void create(bool build);
    // Nothing in the base; a derived store gives its tables this way.
    virtual void getWaveform(int, int, float**, float*) {}
    // Table of a note and waveform: t = (note - low) / 3 limited to the
    // table range, the waveform limited to the store's. Null while the owner
    // holds no tables. Safe on the audio thread.
    virtual const float* getNoteWaveData(int note, int waveform);
    // The same in the per-instrument data; null without it.
    virtual float* getInsNoteWave(int instrument, int note);
    // Takes (and builds, when no other owner has them) the tables for the
    // current sample rate and publishes them to this owner. Nothing at or
    // below 10 kHz.
    virtual void initWaveforms();
    // A new rate takes the tables of that rate when create(true) was called,
    // then tells every instrument.
    void setSampleRate(float rate) override;

    // The rate of the tables this owner holds; 0 without tables.
    float getCreationRate() const;
    bool getTablesReady() const { return tablesReady.load(std::memory_order_acquire); }
    int getInstrumentCount() const { return instrumentCount; }
    // Per-instrument pointers set by create(); null without per-instrument
    // data.
    float* getInsStart(int instrument) const;
    float* getInsNotePtr(int instrument, int note) const;

    // Live owners in the process.
    static long getInstanceCount() { return instanceCount.load(); }
    // Table sets alive in the process, and sets built since start.
    static int getTableSetCount();
    static long getTableBuildCount();

protected:
    // The state of one build: the first harmonic of the bank and the tables
    // being filled. Harmonic h of the bank is the first read at every h-th
    // sample, tapered by bankWeight(h); it is worked out as it is added.
    struct Build_s {
        float* tables = nullptr;
        float rate = 0.0f;
        std::vector<float> fundamental;
        // Per table: harmonics below this stay under its band limit.
        std::vector<int> limits;
        // The harmonic last worked out, and its number (0: none yet).
        std::vector<float> harmonic;
        int harmonicNumber = 0;
    };

    // Fills the zeroed tables of a build; nothing in the base.
    virtual void addWaveforms(Build_s&) {}
    // Adds factor x harmonic h to every table whose note keeps h below the
    // band limit; `invert` takes 1 / amplitude as the factor.
    void addHarmonic(Build_s& build, int waveform, int h, float amplitude, bool invert) const;
    // Scales every table of a build to a peak of 1.
    void normaliseTables(Build_s& build);
    // Table t of waveform w in a set of tables.
    size_t tableOffset(int t, int waveform) const {
        return static_cast<size_t>(waveform) * TableLength + static_cast<size_t>(t) * waveformCount * TableLength;
    }
    int tableIndex(int note) const;

private:
    bool createHarmonics(Build_s& build) const;
    static double bankWeight(int h);
    const TableSet_s* acquireTables(float rate);
    void publish(const TableSet_s* tables);
    static void releaseTables(const TableSet_s* tables);

    static inline std::atomic<long> instanceCount{0};

    int instrumentCount;
    int waveformCount;
    int lowNote;
    int highNote;
    int tableCount;
    bool buildFlag = false;
    std::atomic<bool> tablesReady{false};
    // The tables the audio thread reads; the ones held before them stay
    // until the next change, so a render that fetched from them finishes.
    std::atomic<const TableSet_s*> current{nullptr};
    const TableSet_s* previous = nullptr;
    std::unique_ptr<float[]> instrumentData;
    std::vector<float*> instrumentStart;
    std::vector<float*> instrumentNotes;
};
