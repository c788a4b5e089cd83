// The parameter sets of the drum models as they are stored: names, units,
// kinds, limits, defaults, decimals and mapping factors, and the block ids.

#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/Plop_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Short aliases for the parameter kinds, so that each table row below fits on one line.
constexpr ParaType_t Num = ParaType_t::Num;
constexpr ParaType_t Enu = ParaType_t::Enu;
constexpr ParaType_t OnOff = ParaType_t::OnOff;
constexpr ParaType_t Vol = ParaType_t::Volume;

// One stored parameter as the tests expect it, field by field against the Parameter_c getters:
// decimals is checked only for Num and Enu rows and log only for Num rows, so those fields are
// unchecked in OnOff and Volume rows.
struct Row {
    const char* name;
    const char* unit;
    ParaType_t type;
    int low;
    int high;
    int def;
    int decimals; // the name width for an enumeration
    // The mapping factor compared with getLogFactor(); 0 in the rows whose values map without one.
    float log;
};

// A model's expected set: model names the SCOPED_TRACE output, id is the four characters packed
// into the block id, rows are in parameter index order, and make returns a new generator that each
// test owns through a unique_ptr.
struct ModelSet {
    const char* model;
    const char* id;
    std::vector<Row> rows;
    Generator_c* (*make)();
};

// Rows shared by the sets that open with them: a numeric Version of 200 to 9900 (default 200, two
// decimals), and an on/off switch defaulting to on, whose 3 decimals are never checked because the
// type is OnOff.
const Row Version = {"Version", "", Num, 200, 9900, 200, 2, 0.0f};
const Row OffOnRow = {"OffOn", "", OnOff, 0, 1, 1, 3, 0.0f};

// Returns a default-constructed model on the heap; the caller deletes it.
template <class Model> Generator_c* make() { return new Model; }
// The closed hat is the open hat's class created with the closed flag set and no pitch input,
// which gives it its own limits and defaults in the table (a 10 to 110 ms decay against 150 to
// 1200).
Generator_c* makeClosedHat() {
    auto* h = new HatOpen1_c;
    h->create(true, nullptr);
    return h;
}

// Built once on first call. Ids need not be unique: Kick 1 and Kick 2 both carry "GD01", and the
// two hats carry "GD03".
const std::vector<ModelSet>& modelSets() {
    static const std::vector<ModelSet> sets = {
        {"Kick 1",
         "GD01",
         {Version,
          OffOnRow,
          {"Waveform", "", Enu, 0, 1, 0, 4, 0.0f},
          {"Wave shape", "", Num, 0, 999, 0, 0, 2.0f},
          {"Base freq.", "Hz", Num, 20, 120, 20, 0, 2.0f},
          {"P-Env depth", "", Num, 0, 96, 64, 0, 0.0f},
          {"P-Env decay", "ms", Num, 1, 999, 300, 0, 1.0f},
          {"P-Env shape", "", Num, 1, 32, 16, 0, 0.0f},
          {"A-Env attack", "ms", Num, 0, 99, 0, 1, 0.0f},
          {"A-Env decay", "ms", Num, 15, 999, 300, 0, 1.0f},
          {"N-Volume", "dB", Vol, -301, 60, -301, 0, 0.0f},
          {"N-Flt.Cutoff", "Hz", Num, 40, 20000, 20000, 0, 4.0f},
          {"N-Env decay", "ms", Num, 15, 999, 400, 0, 1.0f},
          {"Body delay", "ms", Num, 0, 100, 0, 1, 2.0f}},
         make<TqKick_c>},
        {"Kick 2",
         "GD01",
         {{"Wave shape", "", Num, 80, 160, 100, 0, 0.0f},
          {"Base freq.", "Hz", Num, 20, 120, 55, 0, 2.0f},
          {"P-Env depth", "", Num, 28, 76, 52, 0, 0.0f},
          {"P-Env decay", "ms", Num, 50, 250, 75, 0, 1.0f},
          {"P-Env shape", "", Num, 8, 28, 16, 0, 0.0f},
          {"A-Env decay", "ms", Num, 85, 300, 180, 0, 1.0f},
          {"A-Env shape", "", Num, 0, 1, 0, 0, 0.0f},
          {"N-Volume", "dB", Vol, -106, 15, -45, 0, 0.0f},
          {"Body delay", "ms", Num, 0, 100, 0, 1, 2.0f},
          {"Osc Phase", "%", Num, 0, 100, 0, 2, 2.0f}},
         make<Kick1_c>},
        {"Snare 1",
         "GD04",
         {Version,
          OffOnRow,
          {"O-Volume", "dB", Vol, -201, 100, 0, 0, 0.0f},
          {"Wave shape", "", Num, 0, 999, 0, 0, 2.0f},
          {"Base freq.", "Hz", Num, 100, 300, 130, 0, 2.0f},
          {"P-Env depth", "", Num, 0, 64, 40, 0, 0.0f},
          {"A-Env attack", "ms", Num, 0, 99, 0, 1, 0.0f},
          {"A-Env decay", "ms", Num, 15, 999, 80, 0, 1.0f},
          {"N-Flt.Cutoff", "Hz", Num, 80, 20000, 11000, 0, 4.0f},
          {"N-Env decay", "ms", Num, 15, 999, 150, 0, 1.0f},
          {"N-Flt.Res.", "%", Num, 0, 100, 0, 0, 5.0f},
          {"N-Flt.Depth.", "%", Num, -100, 100, 0, 0, 0.0f},
          {"N-Flt.HPF", "%", Num, 0, 200, 0, 0, 2.0f}},
         make<TqSnare_c>},
        {"Snare 2",
         "GD05",
         {{"Osc Freq", "", Num, 65, 524, 185, 0, 0.0f},
          {"Osc Decay", "ms", Num, 60, 800, 250, 0, 2.0f},
          {"Noi Freq", "Hz", Num, 100, 10000, 6000, 0, 4.0f},
          {"Noi Decay", "%", Num, 20, 150, 100, 0, 0.0f},
          {"Resonance", "%", Num, 0, 90, 8, 0, 0.0f},
          {"F-Env Depth", "%", Num, 0, 100, 50, 0, 0.0f},
          {"Noise Mix", "", Num, -100, 100, 20, 2, 0.0f},
          {"Knarks Effect", "%", Num, 0, 100, 15, 0, 0.0f},
          {"Body delay", "ms", Num, 0, 100, 0, 1, 2.0f}},
         make<Snare2_c>},
        {"Tom",
         "GD02",
         {Version,
          OffOnRow,
          {"Wave shape", "", Num, 0, 999, 0, 0, 2.0f},
          {"Base freq.", "Hz", Num, 50, 3000, 86, 0, 2.0f},
          {"P-Env depth", "", Num, 0, 64, 32, 0, 0.0f},
          {"P-Env shape", "", Num, 1, 32, 20, 0, 0.0f},
          {"A-Env attack", "ms", Num, 0, 99, 3, 1, 0.0f},
          {"A-Env decay", "ms", Num, 15, 999, 500, 0, 1.0f},
          {"N-Volume", "dB", Vol, -121, 60, 0, 0, 0.0f}},
         make<TqToms_c>},
        {"Open Hat",
         "GD03",
         {{"N-Flt.Cutoff", "Hz", Num, 5500, 22000, 14000, 0, 0.0f},
          {"N-Env decay", "ms", Num, 150, 1200, 400, 0, 0.0f},
          {"N-Flt.Res.", "%", Num, 20, 80, 50, 0, 0.0f},
          {"N-Flt.Depth.", "%", Num, -20, 20, 0, 0, 0.0f},
          {"rel HP Cutoff", "%", Num, 125, 990, 300, 3, 0.0f},
          {"N-Env shape", "", Num, 1, 5, 3, 0, 0.0f}},
         make<HatOpen1_c>},
        {"Closed Hat",
         "GD03",
         {{"N-Flt.Cutoff", "Hz", Num, 5500, 22000, 20000, 0, 0.0f},
          {"N-Env decay", "ms", Num, 10, 110, 40, 0, 0.0f},
          {"N-Flt.Res.", "%", Num, 30, 90, 60, 0, 0.0f},
          {"N-Flt.Depth.", "%", Num, -20, 60, 25, 0, 0.0f},
          {"rel HP Cutoff", "%", Num, 125, 990, 350, 3, 0.0f},
          {"N-Env shape", "", Num, 1, 5, 1, 0, 0.0f}},
         makeClosedHat},
        {"Ride Cymb.",
         "GDC1",
         {{"O-NMix    ", "%", Num, 0, 1000, 820, 3, -2.0f},
          {"Base freq.", "Hz", Num, 625, 2500, 1250, 0, 0.0f},
          {"Mod Offset", "notes", Num, 30, 35, 33, 0, 0.0f},
          {"A-Env decay", "ms", Num, 500, 3000, 2400, 0, 2.0f},
          {"LFO Freq", "", Num, 300, 1200, 600, 2, 0.0f},
          {"N-Env decay Offset", "x", Num, 45, 180, 90, 2, 0.0f},
          {"Cutoff", "Hz", Num, 1400, 8000, 4000, 0, 4.0f},
          {"LFO Depth", "%", Num, 0, 100, 33, 2, 0.0f},
          {"P-Env depth", "", Num, 0, 150, 25, 2, 0.0f},
          {"P-Env decay", "", Num, 0, 1, 0, 0, 0.0f},
          {"P-Env shape", "", Num, 0, 1, 0, 0, 0.0f}},
         make<Ride1_c>},
        {"Cymbal 2",
         "GOS0",
         {Version,
          OffOnRow,
          {"Num Osc", "", Num, 3, 15, 8, 0, 0.0f},
          {"Harm.Decay", "", Num, 0, 99, 70, 0, 0.0f},
          {"Release", "ms", Num, 500, 100000, 25000, 1, 1.0f},
          {"Env.Shape", "", Num, 1, 5, 3, 0, 0.0f},
          {"Cutoff", "", Num, 2000, 6000, 3500, 0, 0.0f}},
         make<TqCymbal_c>},
        {"Claps",
         "GP02",
         {Version,
          OffOnRow,
          {"Claps", "", Num, 2, 8, 4, 0, 0.0f},
          {"Decays", "ms", Num, 30, 500, 100, 1, 2.0f},
          {"Gap Scaling", "%", Num, 250, 4000, 1000, 1, 0.0f},
          {"Release", "ms", Num, 15, 1500, 80, 0, 2.0f},
          {"Env.Shape", "", Num, 1, 10, 3, 0, 0.0f},
          {"Cutoff", "Hz", Num, 200, 3000, 900, 0, 0.0f}},
         make<TqClaps_c>},
        {"Plop",
         "GP01",
         {Version,
          {"S0 On/Off", "", OnOff, 0, 1, 1, 3, 0.0f},
          {"Tim Rng", "st", Num, 12, 36, 24, 0, 0.0f},
          {"Tim Dec", "sec", Num, 1, 50, 5, 3, 0.0f},
          {"EnvDepth", "", Num, 50, 100, 75, 2, 4.0f},
          {"Drive", "dB", Vol, -121, -30, -90, 0, 0.0f},
          {"Bas Rng", "st", Num, -6, 30, 12, 0, 0.0f},
          {"Bas Dec", "sec", Num, 50, 300, 120, 3, 4.0f},
          {"Balance", "", Num, 50, 100, 75, 2, 0.0f},
          {"Vel->Drive", "%", Num, 0, 40, 20, 2, 0.0f},
          {"Spread", "cent", Num, 22, 32, 25, 0, 4.0f}},
         make<Plop_c>},
    };
    return sets;
}

// A fresh generator must report every row of its table exactly: name, unit, kind, limits, default,
// current value, decimals and mapping factor.
TEST(DrumParameterTest, EveryModelDeclaresItsStoredSet) {
    for (const ModelSet& m : modelSets()) {
        SCOPED_TRACE(m.model);
        std::unique_ptr<Generator_c> g(m.make());
        ParaSet_c* shared = nullptr;
        // Asks for a set of three instruments; the loop below reads the first and the last of
        // them.
        g->getParaSetPtr(&shared, 3);
        ASSERT_NE(shared, nullptr);
        // An assertion, so that a count mismatch stops this model before row indexes run past the
        // set.
        ASSERT_EQ(shared->getParameterCount(), static_cast<int>(m.rows.size()));
        for (size_t i = 0; i < m.rows.size(); ++i) {
            const Row& r = m.rows[i];
            SCOPED_TRACE(r.name);
            // Every instrument's row has the same parameters.
            for (int set : {0, 2}) {
                const Parameter_c* p = g->getParaPtr(set, static_cast<int>(i));
                ASSERT_NE(p, nullptr);
                // Both buffers take the set's name size; getName and getUnit are passed that size
                // so they stay inside it.
                char name[ParaSet_c::NameBufferSize];
                char unit[ParaSet_c::NameBufferSize];
                p->getName(name, sizeof name);
                p->getUnit(unit, sizeof unit);
                // Names compare exactly, padding included, as in the Ride's "O-NMix    ".
                EXPECT_STREQ(name, r.name);
                EXPECT_STREQ(unit, r.unit);
                EXPECT_EQ(p->getType(), r.type);
                EXPECT_EQ(p->getLowValue(), r.low);
                EXPECT_EQ(p->getHighValue(), r.high);
                EXPECT_EQ(p->getDefValue(), r.def);
                // A new generator holds its defaults in every instrument, so the current value
                // must equal the default.
                EXPECT_EQ(p->getVal(), r.def);
                if (r.type == Num || r.type == Enu) {
                    EXPECT_EQ(p->getPrecision(), r.decimals);
                }
                if (r.type == Num) {
                    // Compared within a few units in the last place, since the factors are floats.
                    EXPECT_FLOAT_EQ(p->getLogFactor(), r.log);
                }
            }
        }
    }
}

// Each model's block must start with its four-character id, and an enumeration must report its
// names at its width.
TEST(DrumParameterTest, BlocksCarryTheModelsIdsAndEnumerationsTheirNames) {
    for (const ModelSet& m : modelSets()) {
        SCOPED_TRACE(m.model);
        std::unique_ptr<Generator_c> g(m.make());
        ParaSet_c* shared = nullptr;
        // The set is requested first, with one instrument, so that the chunk calls below have
        // parameters to write.
        g->getParaSetPtr(&shared, 1);
        // Big-endian packing: for "GD01", 'G' goes in the top byte, then 'D', '0' and '1' in the
        // lowest.
        const int expected = (m.id[0] << 24) | (m.id[1] << 16) | (m.id[2] << 8) | m.id[3];
        EXPECT_EQ(g->getChunkId(), expected);
        // The block is sized in ints from the chunk's size in bytes; the extra int keeps room for
        // a size that is not a multiple of 4 and gives at least one element for block[0].
        std::vector<int> block(static_cast<size_t>(g->getChunkSize(0)) / 4 + 1);
        // getChunk must report a positive result; the first int of the written block must then be
        // the id.
        ASSERT_GT(g->getChunk(block.data(), 0), 0);
        EXPECT_EQ(block[0], expected);
    }
    // The kick's Waveform, whose row gives two values and a name width of 4.
    TqKick_c kick;
    ParaSet_c* shared = nullptr;
    kick.getParaSetPtr(&shared, 1);
    // Sized by the parameter's enumeration buffer size.
    char name[Parameter_c::EnuBufferSize];
    Parameter_c* waveform = kick.getParaPtr(0, TqKick_c::Waveform);
    // Value 0, the default, is named "Sine", which fills the width of 4.
    waveform->getEnuVal(name);
    EXPECT_STREQ(name, "Sine");
    // Setting instrument 0's value to 1 changes the reported name to "Tri ", padded with a space
    // to the width of 4.
    waveform->setVal(1);
    waveform->getEnuVal(name);
    EXPECT_STREQ(name, "Tri ");
}

} // namespace
