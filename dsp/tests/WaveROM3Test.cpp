// The wave tables: harmonic content and band limits of every table, peak
// level, the note-to-table mapping, per-instrument layout, and sharing of
// tables between owners of the same and of different sample rates.

#include "Source/Synth/tests/AllocCounter.h"
#include "dsp/WaveROM3M_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr int N = WaveROM3_c::TableLength;

// Magnitude of harmonic h of one table (peak amplitude of that sine).
double harmonic(const float* table, int h) {
    double re = 0.0, im = 0.0;
    for (int k = 0; k < N; ++k) {
        const double a = 2.0 * Pi * h * k / N;
        re += table[k] * std::cos(a);
        im += table[k] * std::sin(a);
    }
    return 2.0 * std::sqrt(re * re + im * im) / N;
}

// The signed sine component of harmonic h.
double sineComponent(const float* table, int h) {
    double im = 0.0;
    for (int k = 0; k < N; ++k)
        im += table[k] * std::sin(2.0 * Pi * h * k / N);
    return 2.0 * im / N;
}

double noteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The highest harmonic a table of `note` may hold at `rate`: those below
// 0.475 times the rate over the note's frequency, truncated; at most the
// bank's 383.
int harmonicLimit(int note, double rate) {
    const int limit = static_cast<int>(std::floor(0.475 * rate / noteFrequency(note)));
    return std::min(limit - 1, WaveROM3_c::HighestHarmonic);
}

// The taper of harmonic h in the bank.
double taper(int h) {
    const double c = std::cos((h - 1) * (Pi / 2.0) / 384.0);
    return c * c;
}

struct Owner {
    explicit Owner(float rate) : rom(4) {
        rom.setSampleRate(rate);
        rom.create(true);
    }
    WaveROM3M_c rom;
};

TEST(WaveROM3, EveryTableHoldsItsHarmonicsAndNothingAboveItsLimit) {
    for (const float rate : {44100.0f, 96000.0f}) {
        Owner o(rate);
        for (int t = 0; t < 25; ++t) {
            const int note = 41 + 3 * t;
            const int limit = harmonicLimit(note, rate);
            for (int w = 0; w < 4; ++w) {
                SCOPED_TRACE(testing::Message() << "rate " << rate << " note " << note << " waveform " << w);
                const float* table = o.rom.getNoteWaveData(note, w);
                ASSERT_NE(table, nullptr);
                float peak = 0.0f;
                for (int k = 0; k < N; ++k)
                    peak = std::max(peak, std::fabs(table[k]));
                EXPECT_NEAR(peak, 1.0f, 1e-6f);
                // Expected amplitudes relative to harmonic 1: sine only 1;
                // triangle odd 1/h^2 alternating; saw 1/h; square odd 1/h.
                const double first = sineComponent(table, 1);
                ASSERT_GT(first, 0.1);
                for (int h = 2; h < N / 2; h += (h < 12 ? 1 : 7)) {
                    double expected = 0.0;
                    if (h <= limit) {
                        const bool odd = h % 2 == 1;
                        if (w == WaveROM3M_c::Triangle && odd)
                            expected = ((h / 2) % 2 == 0 ? 1.0 : -1.0) / (h * h) * taper(h);
                        else if (w == WaveROM3M_c::Saw)
                            expected = taper(h) / h;
                        else if (w == WaveROM3M_c::Square && odd && h <= 381)
                            expected = taper(h) / h;
                    }
                    EXPECT_NEAR(sineComponent(table, h) / first, expected, 2e-5) << "harmonic " << h;
                }
                // Nothing at all above the limit.
                double above = 0.0;
                for (int h = limit + 1; h < N / 2; ++h)
                    above = std::max(above, harmonic(table, h));
                EXPECT_LT(above, 2e-6);
            }
        }
    }
}

TEST(WaveROM3, HarmonicCountsAtTheEndsOfTheRange) {
    Owner o(44100.0f);
    const float* saw41 = o.rom.getNoteWaveData(41, WaveROM3M_c::Saw);
    EXPECT_GT(harmonic(saw41, 238), 1e-4);
    EXPECT_LT(harmonic(saw41, 239), 2e-6);
    const float* saw113 = o.rom.getNoteWaveData(113, WaveROM3M_c::Saw);
    EXPECT_GT(harmonic(saw113, 2), 0.1);
    EXPECT_LT(harmonic(saw113, 3), 2e-6);
    for (int w : {WaveROM3M_c::Sine, WaveROM3M_c::Triangle, WaveROM3M_c::Square}) {
        const float* t = o.rom.getNoteWaveData(113, w);
        EXPECT_NEAR(harmonic(t, 1), 1.0, 1e-5) << w;
        for (int h = 2; h < 20; ++h)
            EXPECT_LT(harmonic(t, h), 2e-6) << w << " harmonic " << h;
    }
    // A sine is the same at every note.
    const float* sine41 = o.rom.getNoteWaveData(41, WaveROM3M_c::Sine);
    const float* sine113 = o.rom.getNoteWaveData(113, WaveROM3M_c::Sine);
    EXPECT_TRUE(std::equal(sine41, sine41 + N, sine113));
}

TEST(WaveROM3, NotesMapToTablesOfThreeSemitones) {
    Owner o(44100.0f);
    auto table = [&](int t, int w) { return o.rom.getNoteWaveData(41 + 3 * t, w); };
    struct Case {
        int note;
        int table;
    };
    const Case cases[] = {{-20, 0}, {0, 0}, {38, 0}, {40, 0}, {41, 0}, {43, 0}, {44, 1},
                          {47, 2},  {83, 14}, {112, 23}, {113, 24}, {114, 24}, {127, 24}};
    for (const Case& c : cases)
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(o.rom.getNoteWaveData(c.note, w), table(c.table, w)) << "note " << c.note;
    // Waveforms beyond the store's are held within it.
    EXPECT_EQ(o.rom.getNoteWaveData(60, 9), o.rom.getNoteWaveData(60, 3));
    EXPECT_EQ(o.rom.getNoteWaveData(60, -1), o.rom.getNoteWaveData(60, 0));
    // Tables of one note lie one waveform block apart, tables of one
    // waveform four blocks apart.
    EXPECT_EQ(table(0, 1) - table(0, 0), N);
    EXPECT_EQ(table(1, 0) - table(0, 0), 4 * N);
}

TEST(WaveROM3, GetWaveformWaitsForTheTables) {
    WaveROM3M_c rom(4);
    const float marker = 0.0f;
    const float* out = &marker;
    rom.getWaveform(0, 0, 60, &out);
    EXPECT_EQ(out, &marker);
    EXPECT_EQ(rom.getNoteWaveData(60, 0), nullptr);
    rom.setSampleRate(44100.0f);
    rom.create(true);
    rom.getWaveform(0, 2, 60, &out);
    EXPECT_EQ(out, rom.getNoteWaveData(60, 2));
}

TEST(WaveROM3, CreateBelowTenKilohertzWorksAt44100) {
    WaveROM3M_c rom(4);
    rom.create(true);
    EXPECT_EQ(rom.getSampleRate(), 44100.0f);
    EXPECT_EQ(rom.getCreationRate(), 44100.0f);
    EXPECT_TRUE(rom.getTablesReady());
}

// A rate no table can be built at (no number, or infinite) leaves the
// owner with the tables it has.
TEST(WaveROM3, ARateThatIsNotFiniteKeepsTheTables) {
    const float infinite = std::numeric_limits<float>::infinity();
    for (const float rate : {infinite, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        Owner owner(44100.0f);
        const float* before = owner.rom.getNoteWaveData(41, WaveROM3M_c::Saw);
        const int setsBefore = WaveROM3_c::getTableSetCount();
        owner.rom.setSampleRate(rate);
        EXPECT_EQ(owner.rom.getCreationRate(), 44100.0f);
        EXPECT_EQ(owner.rom.getNoteWaveData(41, WaveROM3M_c::Saw), before);
        EXPECT_EQ(WaveROM3_c::getTableSetCount(), setsBefore);
        EXPECT_TRUE(owner.rom.getTablesReady());
    }
}

TEST(WaveROM3, PerInstrumentDataLayoutAndNotePointers) {
    WaveROM3_c rom(3, 2, true, 41, 113);
    rom.create(true);
    ASSERT_NE(rom.getInsNoteWave(0, 41), nullptr);
    const float* base = rom.getInsNoteWave(0, 41);
    // Table t of instrument i at i x 1024 + t x 3 x 1024.
    EXPECT_EQ(rom.getInsNoteWave(2, 41) - base, 2 * N);
    EXPECT_EQ(rom.getInsNoteWave(1, 44) - base, N + 3 * N);
    EXPECT_EQ(rom.getInsNoteWave(3, 41), nullptr);
    EXPECT_EQ(rom.getInsStart(1), rom.getInsNoteWave(1, 83));
    struct Case {
        int note;
        int grid;
    };
    // Up to 41 the lowest table; then the next grid note at or above.
    const Case cases[] = {{0, 41}, {41, 41}, {42, 44}, {44, 44}, {45, 47}, {112, 113}, {113, 113}, {127, 113}};
    for (const Case& c : cases)
        EXPECT_EQ(rom.getInsNotePtr(1, c.note), rom.getInsNoteWave(1, c.grid)) << c.note;
    // Without per-instrument data everything is null.
    WaveROM3M_c plain(3);
    plain.create(true);
    EXPECT_EQ(plain.getInsNoteWave(0, 60), nullptr);
    EXPECT_EQ(plain.getInsStart(0), nullptr);
    EXPECT_EQ(plain.getInsNotePtr(0, 60), nullptr);
}

TEST(WaveROM3, OwnersAtOneRateShareOneSetOfTables) {
    const int setsBefore = WaveROM3_c::getTableSetCount();
    const long instancesBefore = WaveROM3_c::getInstanceCount();
    auto first = std::make_unique<Owner>(44100.0f);
    const long builds = WaveROM3_c::getTableBuildCount();
    EXPECT_EQ(WaveROM3_c::getTableSetCount(), setsBefore + 1);
    const float* shared = first->rom.getNoteWaveData(50, WaveROM3M_c::Saw);
    const std::vector<float> copy(shared, shared + N);
    {
        WaveROM3M_c second(4);
        second.setSampleRate(44100.0f);
        EXPECT_EQ(WaveROM3_c::getInstanceCount(), instancesBefore + 2);
        alloccount::Watch watch;
        second.create(true);
        EXPECT_EQ(watch.stop(), 0);
        EXPECT_EQ(second.getNoteWaveData(50, WaveROM3M_c::Saw), shared);
        EXPECT_EQ(WaveROM3_c::getTableBuildCount(), builds);
        EXPECT_EQ(WaveROM3_c::getTableSetCount(), setsBefore + 1);
    }
    // The second owner leaves the tables to the first.
    EXPECT_EQ(WaveROM3_c::getTableSetCount(), setsBefore + 1);
    EXPECT_EQ(first->rom.getNoteWaveData(50, WaveROM3M_c::Saw), shared);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), shared));
    first.reset();
    EXPECT_EQ(WaveROM3_c::getTableSetCount(), setsBefore);
    EXPECT_EQ(WaveROM3_c::getInstanceCount(), instancesBefore);
}

TEST(WaveROM3, OwnersAtDifferentRatesKeepTheirOwnTables) {
    Owner low(44100.0f);
    Owner high(96000.0f);
    EXPECT_EQ(low.rom.getCreationRate(), 44100.0f);
    EXPECT_EQ(high.rom.getCreationRate(), 96000.0f);
    const float* saw113Low = low.rom.getNoteWaveData(113, WaveROM3M_c::Saw);
    const float* saw113High = high.rom.getNoteWaveData(113, WaveROM3M_c::Saw);
    EXPECT_LT(harmonic(saw113Low, 3), 2e-6);
    // 0.475 x 96000 / 5587.65 = 8.2: harmonics 1 to 7.
    EXPECT_GT(harmonic(saw113High, 7), 1e-3);
    EXPECT_LT(harmonic(saw113High, 8), 2e-6);
}

TEST(WaveROM3, ARateChangeMovesOnlyThatOwner) {
    Owner a(44100.0f);
    Owner b(44100.0f);
    const float* before = a.rom.getNoteWaveData(41, WaveROM3M_c::Saw);
    b.rom.setSampleRate(48000.0f);
    EXPECT_EQ(b.rom.getCreationRate(), 48000.0f);
    EXPECT_EQ(a.rom.getCreationRate(), 44100.0f);
    EXPECT_EQ(a.rom.getNoteWaveData(41, WaveROM3M_c::Saw), before);
    // 0.475 x 48000 / 87.307 = 261.1: harmonics 1 to 260.
    const float* moved = b.rom.getNoteWaveData(41, WaveROM3M_c::Saw);
    EXPECT_GT(harmonic(moved, 260), 1e-5);
    EXPECT_LT(harmonic(moved, 261), 2e-6);
    // An owner created without building keeps its tables.
    WaveROM3M_c still(4);
    still.setSampleRate(44100.0f);
    still.create(false);
    still.setSampleRate(48000.0f);
    EXPECT_EQ(still.getNoteWaveData(41, 0), nullptr);
}

} // namespace
