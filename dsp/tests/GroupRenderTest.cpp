// Grouped rendering of the voice filter and the humaniser: a group renders
// every member as its own render call would, whatever mix of types, paths,
// buffers, note starts and block lengths it holds, on both kernel paths
// (the SSE2 loops and, where the processor runs them, the AVX2 loops): bit
// for bit, except the filter's AVX2 steps and the humaniser's AVX2 block
// form, which stay within -110 dBFS of the single loops. Also the lane sums
// the output stages add with, on both paths.

#include "dsp/FilterSV3_c.h"
#include "dsp/LaneAdd.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Random_c.h"
#include "dsp/WideLanes.h"
#include "dsp/tests/StageTestSupport.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

using namespace dsptest;

namespace {

constexpr int Block = 256;
constexpr int Steps = Block / 8;
constexpr float Rate = 44100.0f;

// Block lengths of a test run: full, odd, empty, single, one control step
// and a frame short of full.
constexpr int Lengths[] = {Block, 37, 0, 1, 8, 129, Block - 1, 3};

// A buffer that, once armed, refuses its write requests (or its read
// requests) although it holds content.
struct RefusingBuffer : Buffer {
    explicit RefusingBuffer(bool refuseReads) : Buffer(2, Block), reads(refuseReads) {}
    int wantWriteMono(float** p, bool direct) override {
        return armed && !reads ? 0 : Buffer::wantWriteMono(p, direct);
    }
    int wantWriteStereo(float** l, float** r, bool flag) override {
        return armed && !reads ? 0 : Buffer::wantWriteStereo(l, r, flag);
    }
    int wantReadMono(float** p, bool mix) override { return armed && reads ? 0 : Buffer::wantReadMono(p, mix); }
    int wantReadStereo(float** l, float** r) override { return armed && reads ? 0 : Buffer::wantReadStereo(l, r); }
    // Fills the block with a stereo signal, then arms the refusal.
    void fill(const std::vector<float>& left, const std::vector<float>& right, int n) {
        armed = false;
        writeStereo(left.data(), right.data(), n);
        armed = true;
    }
    bool reads;
    bool armed = false;
};

// The bits of a block, so that NaN and signed zeros compare too.
std::vector<uint32_t> bitsOf(const std::vector<float>& x) {
    std::vector<uint32_t> b(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        b[i] = std::bit_cast<uint32_t>(x[i]);
    return b;
}

uint32_t bitsOf(float x) { return std::bit_cast<uint32_t>(x); }

// The kernel path a group test runs on.
enum class KernelPath { Sse2, Avx };

std::string pathName(KernelPath path) { return path == KernelPath::Sse2 ? "Sse2" : "Avx"; }

constexpr KernelPath Paths[] = {KernelPath::Sse2, KernelPath::Avx};

// Runs the groups of a test on one kernel path, and back to the processor's
// own choice afterwards.
class GroupPathTest {
protected:
    // False (the test skipped) where the processor lacks the path.
    static bool choose(KernelPath path) {
        WideLanes::forceSse2 = path == KernelPath::Sse2;
        return path == KernelPath::Sse2 || WideLanes::supported;
    }
    ~GroupPathTest() { WideLanes::forceSse2 = false; }
};

#define QDV_CHOOSE_PATH(path)                                                                             \
    if (!choose(path))                                                                                    \
    GTEST_SKIP() << "no AVX2 on this processor"

// A buffer whose stereo writes land on one channel: the right channel is
// handed out one frame after the left one, so that the right channel of
// frame i is the left channel of frame i + 1.
struct OneChannelBuffer : Buffer {
    OneChannelBuffer() : Buffer(2, Block + 1) {}
    int wantWriteStereo(float** l, float** r, bool flag) override {
        const int granted = Buffer::wantWriteStereo(l, r, flag);
        *r = *l + 1;
        return granted;
    }
};

// Deterministic noise of a voice and a block, the same in every world.
Noise noiseFor(int voice, int block, int salt) {
    Noise n;
    n.state = static_cast<uint32_t>(voice * 7919 + block * 104729 + salt * 15485863 + 1);
    return n;
}

// ---------------------------------------------------------------------------
// Voice filter

// How a filter is set up: its type (instrument t plays type t; type 0 is a
// filter that never started a note), its input (stereo or mono) and what is
// unusual about it.
enum class Kind { Modulated, FM, Unmodulated, RefusedWrite, RefusedRead, NotReady, NoInput, Panned, OneOutput };

struct FilterSetup {
    int type;
    bool stereo;
    Kind kind = Kind::Modulated;
};

struct FilterVoice {
    FilterSV3_c filter;
    FilterSetup setup;
    std::array<float, Steps> cutoff{};
    std::array<float, Steps> resonance{};
    std::array<float, Steps> gain{};
    std::array<float, Steps> pan{};
    Buffer in{2, Block};
    Buffer alt{1, Block};
    Buffer out{2, Block};
    RefusingBuffer refusing{false};
    RefusingBuffer refusingRead{true};
    OneChannelBuffer oneChannel;

    const Buffer& output() const { return setup.kind == Kind::OneOutput ? oneChannel : out; }
    // What the filter wrote into channel c of its output in a block of n
    // frames.
    std::vector<float> written(int c, int n) const {
        if (setup.kind == Kind::OneOutput)
            return c == 0 ? oneChannel.channel(0, n + 1) : std::vector<float>{};
        return out.channel(c, n);
    }
};

// Voices of one engine, sharing one parameter set. Two worlds built from the
// same setups and fed the same blocks must give the same bits, one rendered
// voice by voice, the other as a group.
struct FilterWorld {
    ParaSet_c* shared = nullptr;
    std::vector<std::unique_ptr<FilterVoice>> voices;
    // Steps for which the cutoff and resonance streams hold (see feed); 1:
    // they move at every step.
    int holdSteps = 1;

    explicit FilterWorld(const std::vector<FilterSetup>& setups, int hold = 1) : holdSteps(hold) {
        for (const FilterSetup& setup : setups) {
            auto v = std::make_unique<FilterVoice>();
            v->setup = setup;
            FilterSV3_c& f = v->filter;
            f.getParaSetPtr(&shared, FilterSV3_c::TypeCount);
            if (setup.kind == Kind::Unmodulated)
                f.create(nullptr, nullptr, nullptr, nullptr, nullptr);
            else
                f.create(nullptr, v->cutoff.data(), v->resonance.data(), v->gain.data(), v->pan.data());
            f.setSampleRate(setup.kind == Kind::NotReady ? 22000.0f : Rate);
            f.setInBuf(setup.kind == Kind::RefusedRead ? &v->refusingRead : &v->in);
            f.setInAlt(&v->alt);
            if (setup.kind == Kind::RefusedWrite)
                f.setOutBufFixed(&v->refusing, nullptr);
            else if (setup.kind == Kind::OneOutput)
                f.setOutBufFixed(&v->oneChannel, nullptr);
            else
                f.setOutBufFixed(&v->out, nullptr);
            if (setup.kind == Kind::FM)
                f.setXModModeIn(XModFrequency);
            voices.push_back(std::move(v));
        }
        if (shared == nullptr)
            return;
        for (int t = FilterSV3_c::TypeLP12; t < FilterSV3_c::TypeCount; ++t) {
            shared->setParaVal(t, FilterSV3_c::ParaType, t);
            shared->setParaVal(t, FilterSV3_c::ParaCutoff, 300 + 1500 * t);
            shared->setParaVal(t, FilterSV3_c::ParaResonance, 10 * t);
        }
        for (auto& v : voices)
            start(*v, false);
        // A panned voice has spread a mono block once: its pan state leaves
        // the centre.
        for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
            FilterVoice& v = *voices[i];
            if (v.setup.kind != Kind::Panned)
                continue;
            v.pan.fill(-0.6f);
            v.gain.fill(0.9f);
            v.in.prepCycle(64);
            v.out.prepCycle(64);
            const std::vector<float> ones(64, 0.5f);
            v.in.writeMono(ones.data(), 64);
            v.filter.renderAmpPan(64);
        }
    }

    void start(FilterVoice& v, bool reused) {
        if (v.setup.type != FilterSV3_c::TypeNone)
            v.filter.prepProc(v.setup.type, Note_c(48 + v.setup.type, 100), reused);
    }

    // Streams and inputs of block b, n frames, for every voice.
    void feed(int b, int n) {
        for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
            FilterVoice& v = *voices[i];
            Noise control = noiseFor(i, b, 1);
            for (int s = 0; s < Steps; ++s) {
                // Cutoffs beyond both ends of the map, resonances beyond the
                // top, gains that move.
                const float cutoff = 0.6f + 0.6f * control.next();
                const float resonance = 0.55f + 0.55f * control.next();
                v.gain[s] = 0.5f + 0.5f * control.next();
                v.pan[s] = control.next();
                // Held streams: the cutoff moves at the start of every
                // other run of holdSteps steps, the resonance at the start
                // of the runs between; both hold between the moves.
                const int run = s / holdSteps;
                const bool moves = s % holdSteps == 0;
                const int last = s > 0 ? s - 1 : Steps - 1;
                v.cutoff[s] = holdSteps == 1 || (moves && run % 2 == 0) ? cutoff : v.cutoff[last];
                v.resonance[s] = holdSteps == 1 || (moves && run % 2 == 1) ? resonance : v.resonance[last];
            }
            for (Buffer* buffer : {static_cast<Buffer*>(&v.in), static_cast<Buffer*>(&v.alt),
                                   static_cast<Buffer*>(&v.out), static_cast<Buffer*>(&v.refusing),
                                   static_cast<Buffer*>(&v.refusingRead), static_cast<Buffer*>(&v.oneChannel)})
                buffer->prepCycle(n);
            if (v.setup.kind == Kind::NoInput)
                continue;
            // Inputs up to 1.5 drive every clamp.
            Noise noise = noiseFor(i, b, 2);
            std::vector<float> left(n), right(n), mod(n);
            for (int k = 0; k < n; ++k) {
                left[k] = 1.5f * noise.next();
                right[k] = 1.5f * noise.next();
                mod[k] = noise.next();
            }
            if (v.setup.stereo && v.setup.kind != Kind::FM && v.setup.kind != Kind::Unmodulated)
                v.in.writeStereo(left.data(), right.data(), n);
            else
                v.in.writeMono(left.data(), n);
            v.alt.writeMono(mod.data(), n);
            v.refusingRead.fill(left, right, n);
            v.refusing.fill(left, right, n);
        }
    }

    // The single filters on the two-lane loops: the reference of every
    // path (a filter rendering alone takes the wide loop of a group of one
    // where the processor has AVX2, see renderAlone).
    void renderSingly(int n) {
        const bool was = WideLanes::forceSse2;
        WideLanes::forceSse2 = true;
        renderAlone(n);
        WideLanes::forceSse2 = was;
    }

    void renderAlone(int n) {
        for (auto& v : voices)
            v->filter.render(n);
    }

    void renderEachAsGroupOfOne(int n) {
        for (auto& v : voices) {
            FilterSV3_c* one = &v->filter;
            FilterSV3_c::renderGroup(&one, 1, n);
        }
    }

    void renderAsGroup(int n) {
        std::vector<FilterSV3_c*> group;
        for (auto& v : voices)
            group.push_back(&v->filter);
        FilterSV3_c::renderGroup(group.data(), static_cast<int>(group.size()), n);
    }
};

// Compares every voice's output block and state; gives the output energy.
// Exact: the outputs bit for bit on every path (pieces that no wide loop
// takes).
double expectSameFilters(const FilterWorld& single, const FilterWorld& grouped, int n, const std::string& where,
                         bool exact = false) {
    double energy = 0.0;
    for (size_t i = 0; i < single.voices.size(); ++i) {
        const FilterVoice& a = *single.voices[i];
        const FilterVoice& b = *grouped.voices[i];
        const std::string at = where + " voice " + std::to_string(i) + " type " + std::to_string(a.setup.type);
        EXPECT_EQ(a.output().getWriteState(), b.output().getWriteState()) << at;
        EXPECT_EQ(a.filter.isRendering(), b.filter.isRendering()) << at;
        for (int c = 0; c < 2; ++c) {
            const auto x = a.written(c, n);
            // The AVX2 steps of the types 1 to 8 round otherwise.
            if (WideLanes::active() && !exact)
                EXPECT_LE(qdvtest::largestDifference(x, b.written(c, n)), qdvtest::FastKernelTolerance)
                    << at << " channel " << c;
            else
                EXPECT_EQ(bitsOf(x), bitsOf(b.written(c, n))) << at << " channel " << c;
            energy += rms(x);
        }
        EXPECT_EQ(bitsOf(a.filter.getGain()), bitsOf(b.filter.getGain())) << at;
        EXPECT_EQ(bitsOf(a.filter.getCoefficient()), bitsOf(b.filter.getCoefficient())) << at;
        EXPECT_EQ(bitsOf(a.filter.getDamping()), bitsOf(b.filter.getDamping())) << at;
        EXPECT_EQ(bitsOf(a.filter.getPan()), bitsOf(b.filter.getPan())) << at;
    }
    return energy;
}

// Renders the block lengths (Lengths unless given) through both worlds;
// voices listed in `restarts` start a new note from rest before the fourth
// block, the others a reused note; the streams hold for runs of holdSteps
// steps. Gives the output energy.
double compareFilterGroup(const std::vector<FilterSetup>& setups, const std::string& name,
                          const std::vector<int>& restarts = {}, int holdSteps = 1,
                          const std::vector<int>& lengths = {}, bool exact = false) {
    FilterWorld single(setups, holdSteps);
    FilterWorld grouped(setups, holdSteps);
    double energy = 0.0;
    int b = 0;
    const std::vector<int> blocks = lengths.empty() ? std::vector<int>(std::begin(Lengths), std::end(Lengths)) : lengths;
    for (int n : blocks) {
        if (b == 3) {
            for (size_t i = 0; i < setups.size(); ++i) {
                const bool fromRest = std::find(restarts.begin(), restarts.end(), static_cast<int>(i)) != restarts.end();
                single.start(*single.voices[i], !fromRest);
                grouped.start(*grouped.voices[i], !fromRest);
            }
        }
        single.feed(b, n);
        grouped.feed(b, n);
        single.renderSingly(n);
        grouped.renderAsGroup(n);
        energy += expectSameFilters(single, grouped, n, name + " block " + std::to_string(b), exact);
        ++b;
    }
    return energy;
}

// Every first `count` voices of the list as a group, from none to all,
// against the single filters; each group that has voices sounds.
void compareEveryPrefix(const std::vector<FilterSetup>& all) {
    for (size_t count = 0; count <= all.size(); ++count) {
        const std::vector<FilterSetup> setups(all.begin(), all.begin() + static_cast<long>(count));
        const double energy = compareFilterGroup(setups, "count " + std::to_string(count));
        if (count > 0) {
            EXPECT_GT(energy, 0.1);
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

class FilterGroupOfOneType : public ::testing::TestWithParam<std::tuple<int, KernelPath>>, protected GroupPathTest {};

// Groups of 1 to 9 filters of one type: all stereo (runs of 4, 4 and 1),
// all mono (runs of 8 and 1 on the AVX2 path), and stereo and mono
// alternating (runs of every length on both paths).
TEST_P(FilterGroupOfOneType, EveryCountRendersAsTheSingleFiltersDo) {
    const auto [type, path] = GetParam();
    QDV_CHOOSE_PATH(path);
    for (int count = 1; count <= 9; ++count) {
        std::vector<FilterSetup> stereo;
        std::vector<FilterSetup> mono;
        std::vector<FilterSetup> mixed;
        for (int i = 0; i < count; ++i) {
            stereo.push_back({type, true});
            mono.push_back({type, false});
            mixed.push_back({type, i % 2 == 0});
        }
        const std::string name = "type " + std::to_string(type) + " count " + std::to_string(count);
        EXPECT_GT(compareFilterGroup(stereo, name + " stereo"), 0.1);
        EXPECT_GT(compareFilterGroup(mono, name + " mono"), 0.1);
        EXPECT_GT(compareFilterGroup(mixed, name + " mixed"), 0.1);
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, FilterGroupOfOneType,
                         ::testing::Combine(::testing::Range(static_cast<int>(FilterSV3_c::TypeLP12),
                                                             static_cast<int>(FilterSV3_c::TypeCount)),
                                            ::testing::ValuesIn(Paths)),
                         [](const auto& p) {
                             return "Type" + std::to_string(std::get<0>(p.param)) + pathName(std::get<1>(p.param));
                         });

class FilterGroup : public ::testing::TestWithParam<KernelPath>, protected GroupPathTest {};

// One group mixing types, paths and every unusual filter: FM and
// unmodulated filters, refused writes and reads, a filter that is not
// ready, one that never started, one without input and panned ones; every
// prefix of it as a group of its own.
TEST_P(FilterGroup, MixedTypesPathsAndEdgesRenderAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    const std::vector<FilterSetup> all = {
        {F::TypeLP12, true},
        {F::TypeLP12, false},
        {F::TypeLP24, true, Kind::FM},
        {F::TypeLP12, true, Kind::Panned},
        {F::TypeLP2Plus, true},
        {F::TypeLP12, true},
        {F::TypeHP24, false, Kind::Unmodulated},
        {F::TypeLP12, true, Kind::RefusedWrite},
        {F::TypeLP2Plus, false},
        {F::TypeLP12, true},
        {F::TypeNone, true},
        {F::TypeBR24, true, Kind::RefusedRead},
        {F::TypeLP12, false, Kind::RefusedWrite},
        {F::TypeLP2Plus, true, Kind::Panned},
        {F::TypeLP12, true, Kind::NotReady},
        {F::TypeBP12, false, Kind::NoInput},
        {F::TypeLP12, true},
        {F::TypeLP2Plus, false},
    };
    compareEveryPrefix(all);
}

// Stereo voices whose output channels overlap, among voices of their type:
// a channel adds to what the other one just wrote, frame by frame, on every
// path.
TEST_P(FilterGroup, VoicesWhoseOutputChannelsOverlapRenderAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    for (const int type : {F::TypeLP12, F::TypeLP24}) {
        const std::vector<FilterSetup> setups = {
            {type, true}, {type, true, Kind::OneOutput}, {type, true}, {type, true},
            {type, true, Kind::OneOutput}, {type, true, Kind::OneOutput}, {type, true, Kind::OneOutput},
        };
        EXPECT_GT(compareFilterGroup(setups, "type " + std::to_string(type)), 0.1);
    }
}

// Voices that start from rest between blocks (cleared state, coefficient
// set on the first cutoff value) next to voices that glide on.
TEST_P(FilterGroup, VoicesRestartingFromRestRenderAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    std::vector<FilterSetup> setups;
    for (int i = 0; i < 12; ++i)
        setups.push_back({i % 3 == 0 ? F::TypeLP24 : F::TypeLP12, i % 4 != 3});
    EXPECT_GT(compareFilterGroup(setups, "restarts", {0, 1, 5, 6, 7, 11}), 0.1);
}

// The largest group: 64 voices of the few types a kit uses.
TEST_P(FilterGroup, SixtyFourVoicesRenderAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    std::vector<FilterSetup> setups;
    for (int i = 0; i < 64; ++i)
        setups.push_back({i % 5 == 0 ? F::TypeLP24 : (i % 7 == 0 ? F::TypeHP12 : F::TypeLP12), i % 9 != 0});
    EXPECT_GT(compareFilterGroup(setups, "64 voices", {3, 40}), 1.0);
}

// Every group size up to the largest, the voices of two types, stereo and
// mono in a pattern that gives runs of every length on both paths.
TEST_P(FilterGroup, EveryGroupSizeRendersAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    std::vector<FilterSetup> all;
    for (int i = 0; i < 64; ++i)
        all.push_back({i % 4 == 3 ? F::TypeBP24 : F::TypeLP12, i % 3 != 2});
    compareEveryPrefix(all);
}

// Streams that hold for runs of steps, the cutoff and the resonance moving
// on alternate runs (the coefficients settle, then one of their inputs
// moves alone), in runs of one to five voices of a low-pass and a
// high-pass type on both paths, runs longer than a block included.
TEST_P(FilterGroup, StreamsHeldForRunsOfStepsRenderAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    for (int count = 1; count <= 5; ++count) {
        std::vector<FilterSetup> setups;
        for (const int type : {F::TypeLP12, F::TypeHP24})
            for (const bool stereo : {true, false})
                for (int i = 0; i < count; ++i)
                    setups.push_back({type, stereo});
        for (const int hold : {2, 3, 8, 40}) {
            const std::string name = "count " + std::to_string(count) + " hold " + std::to_string(hold);
            EXPECT_GT(compareFilterGroup(setups, name, {}, hold), 0.1);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Runs of pieces shorter than a control step, as the first frames of notes
// struck close together give them (a voice restarting from rest among
// them): every filter of the mixed group renders them as alone, bit for bit
// on every path, and what the pieces leave carries on into longer blocks.
TEST_P(FilterGroup, PiecesShorterThanAControlStepRenderBitForBitAsTheSingleFiltersDo) {
    QDV_CHOOSE_PATH(GetParam());
    using F = FilterSV3_c;
    const std::vector<FilterSetup> setups = {
        {F::TypeLP12, true},
        {F::TypeLP24, false},
        {F::TypeHP12, true},
        {F::TypeHP24, true},
        {F::TypeBP12, false},
        {F::TypeBP24, true},
        {F::TypeBR12, true},
        {F::TypeBR24, false},
        {F::TypeLP2Plus, true},
        {F::TypeLP2Plus, false},
        {F::TypeLP24, true, Kind::FM},
        {F::TypeHP24, false, Kind::Unmodulated},
        {F::TypeLP12, true, Kind::RefusedWrite},
        {F::TypeBR24, true, Kind::RefusedRead},
        {F::TypeNone, true},
        {F::TypeLP12, true, Kind::NotReady},
        {F::TypeBP12, false, Kind::NoInput},
        {F::TypeLP12, true, Kind::Panned},
        {F::TypeLP24, true, Kind::OneOutput},
    };
    // Each piece length from 1 to 7, runs of single frames, and pieces
    // between longer blocks; the fourth block restarts voices 0, 3 and 8.
    const std::vector<int> pieces = {1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 1, 0, 1};
    EXPECT_GT(compareFilterGroup(setups, "pieces", {0, 3, 8}, 1, pieces, true), 0.01);
    for (const int later : {Block, 37}) {
        std::vector<int> thenLonger = pieces;
        thenLonger.push_back(later);
        EXPECT_GT(compareFilterGroup(setups, "pieces then " + std::to_string(later), {0, 3, 8}, 1, thenLonger), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FilterGroup, ::testing::ValuesIn(Paths),
                         [](const auto& p) { return pathName(p.param); });

// The AVX2 steps of the types 1 to 8 take another form of the recurrence,
// whose sums round otherwise, and the stage memories carry that from frame
// to frame. Two seconds of loud input (a tone and noise, up to 1.5, so
// that the clamps act) at the highest resonance, the cutoffs held at the
// bottom and the top of the map, sweeping, and jumping at every control
// step; one to five stereo voices of each type and one and five mono ones
// (every lane layout), every other voice panned off the centre (the wide
// loops round a panned channel's sum otherwise), every sample within
// -110 dBFS of the single loops.
TEST(FilterWideSteps, TwoLoudSecondsAtEveryCutoffStayWithin110Db) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    WideLanes::forceSse2 = false;
    constexpr int Seconds = 2;
    constexpr int Frames = static_cast<int>(Seconds * Rate);
    const std::vector<std::pair<int, bool>> layouts = {{1, true}, {2, true}, {3, true}, {5, true}, {1, false}, {5, false}};
    for (const auto& [count, stereo] : layouts) {
        std::vector<FilterSetup> setups;
        for (int t = FilterSV3_c::TypeLP12; t <= FilterSV3_c::TypeBR24; ++t)
            for (int i = 0; i < count; ++i)
                setups.push_back({t, stereo, (i + t) % 2 == 1 ? Kind::Panned : Kind::Modulated});
        FilterWorld single(setups);
        FilterWorld grouped(setups);
        const std::string name = std::to_string(count) + (stereo ? " stereo" : " mono");
        float largest = 0.0f;
        double energy = 0.0;
        int at = 0;
        for (int b = 0; at < Frames; ++b) {
            const int n = b % 5 == 4 ? 61 + b % 7 : Block;
            for (FilterWorld* world : {&single, &grouped}) {
                for (int i = 0; i < static_cast<int>(setups.size()); ++i) {
                    FilterVoice& v = *world->voices[i];
                    Noise control = noiseFor(i, b, 3);
                    const float sweep = static_cast<float>(at) / Frames;
                    for (int s = 0; s < Steps; ++s) {
                        const float cutoffs[] = {-0.1f, 1.1f, sweep, 1.2f * control.next()};
                        v.cutoff[s] = cutoffs[i % 4];
                        v.resonance[s] = 1.0f;
                        v.gain[s] = 0.8f;
                        v.pan[s] = 0.25f;
                    }
                    Noise noise = noiseFor(i, b, 4);
                    std::vector<float> left(n), right(n);
                    for (int k = 0; k < n; ++k) {
                        const double time = static_cast<double>(at + k) / Rate;
                        const float tone = static_cast<float>(std::sin(2.0 * 3.14159265358979 * (40.0 + 90 * i) * time));
                        left[k] = tone + 0.5f * noise.next();
                        right[k] = 0.5f * tone + 0.5f * noise.next();
                    }
                    v.in.prepCycle(n);
                    v.out.prepCycle(n);
                    if (stereo)
                        v.in.writeStereo(left.data(), right.data(), n);
                    else
                        v.in.writeMono(left.data(), n);
                }
            }
            single.renderSingly(n);
            grouped.renderAsGroup(n);
            for (size_t i = 0; i < setups.size(); ++i) {
                for (int c = 0; c < (stereo ? 2 : 1); ++c) {
                    const auto x = single.voices[i]->written(c, n);
                    const auto y = grouped.voices[i]->written(c, n);
                    largest = std::max(largest, qdvtest::largestDifference(x, y));
                    energy += rms(x);
                    for (float z : y)
                        ASSERT_TRUE(isClean(z)) << name << " voice " << i;
                }
            }
            at += n;
        }
        EXPECT_LE(largest, qdvtest::FastKernelTolerance) << name;
        EXPECT_GT(energy, 1.0) << name;
    }
}

// A filter rendering alone (a voice outside a group) takes the loop a group
// of one gives it, bit for bit: the wide loop where the processor has AVX2
// (within -110 dBFS of the two-lane loops), the two-lane loops for "LP2+",
// for pieces of a control step or less and for channels that overlap.
TEST(FilterWideSteps, AFilterRenderingAloneTakesTheLoopOfAGroupOfOne) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    WideLanes::forceSse2 = false;
    using F = FilterSV3_c;
    const std::vector<FilterSetup> setups = {{F::TypeLP12, true},
                                             {F::TypeLP24, false},
                                             {F::TypeLP2Plus, true},
                                             {F::TypeBR24, true, Kind::OneOutput},
                                             {F::TypeHP12, true, Kind::Panned},
                                             {F::TypeBP24, false, Kind::Panned}};
    FilterWorld reference(setups);
    FilterWorld alone(setups);
    FilterWorld groupsOfOne(setups);
    // The test's blocks (inputs that drive every clamp), then blocks of a
    // quiet input under a cutoff in the middle of the map.
    const int loudBlocks = 2 * static_cast<int>(std::size(Lengths));
    for (int b = 0; b < loudBlocks + 8; ++b) {
        const bool quiet = b >= loudBlocks;
        const int n = quiet ? Block : Lengths[b % std::size(Lengths)];
        for (FilterWorld* world : {&reference, &alone, &groupsOfOne}) {
            world->feed(b, n);
            if (!quiet)
                continue;
            for (int i = 0; i < static_cast<int>(setups.size()); ++i) {
                FilterVoice& v = *world->voices[i];
                v.cutoff.fill(0.45f);
                v.resonance.fill(0.5f);
                Noise noise = noiseFor(i, b, 5);
                std::vector<float> left(n), right(n);
                for (int k = 0; k < n; ++k) {
                    left[k] = 0.2f * noise.next();
                    right[k] = 0.2f * noise.next();
                }
                v.in.prepCycle(n);
                if (setups[static_cast<size_t>(i)].stereo)
                    v.in.writeStereo(left.data(), right.data(), n);
                else
                    v.in.writeMono(left.data(), n);
            }
        }
        reference.renderSingly(n);
        alone.renderAlone(n);
        groupsOfOne.renderEachAsGroupOfOne(n);
        const std::string where = "block " + std::to_string(b);
        expectSameFilters(groupsOfOne, alone, n, where + " alone against a group of one", true);
        expectSameFilters(reference, alone, n, where + " alone against the two-lane loops");
        if (::testing::Test::HasFailure())
            return;
    }
}

// ---------------------------------------------------------------------------
// Humaniser

// A stage's strength (stored in hundredths: 0 leaves the sound alone) and
// buffer: stereo, mono content in a stereo buffer, a refused write, no
// content at all.
enum class HumBuffer { Stereo, Mono, Refused, Empty };

struct HumSetup {
    int strength;
    HumBuffer buffer;
};

struct HumVoice {
    PhaHum_c stage;
    HumSetup setup;
    Buffer buffer{2, Block};
    RefusingBuffer refusing{false};
};

// Stages with their note colours drawn. The colour is a random draw, so one
// world renders both ways: the stage memories are cleared before each pass,
// which then starts from the same state.
struct HumWorld {
    ParaSet_c* shared = nullptr;
    std::vector<std::unique_ptr<HumVoice>> voices;

    explicit HumWorld(const std::vector<HumSetup>& setups) {
        for (size_t i = 0; i < setups.size(); ++i) {
            auto v = std::make_unique<HumVoice>();
            v->setup = setups[i];
            v->stage.getParaSetPtr(&shared, static_cast<int>(setups.size()));
            v->stage.setSampleRate(48000.0f);
            v->stage.setOutBufFixed(setups[i].buffer == HumBuffer::Refused ? &v->refusing : &v->buffer, nullptr);
            voices.push_back(std::move(v));
        }
        for (size_t i = 0; i < setups.size(); ++i) {
            shared->setParaVal(static_cast<int>(i), PhaHum_c::ParaStrength, setups[i].strength);
            voices[i]->stage.prepProc(static_cast<int>(i), Note_c(60, 100), false);
        }
    }

    void feed(int b, int n) {
        for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
            HumVoice& v = *voices[i];
            v.buffer.prepCycle(n);
            v.refusing.prepCycle(n);
            Noise noise = noiseFor(i, b, 3);
            std::vector<float> left(n), right(n);
            for (int k = 0; k < n; ++k) {
                left[k] = noise.next();
                right[k] = noise.next();
            }
            switch (v.setup.buffer) {
            case HumBuffer::Stereo:
                v.buffer.writeStereo(left.data(), right.data(), n);
                break;
            case HumBuffer::Mono:
                v.buffer.writeMono(left.data(), n);
                break;
            case HumBuffer::Refused:
                v.refusing.fill(left, right, n);
                break;
            case HumBuffer::Empty:
                break;
            }
        }
    }

    // Every block length through every stage, singly or as a group; gives
    // each voice's output channels and write states, block after block.
    std::vector<std::vector<float>> run(bool asGroup) {
        for (auto& v : voices)
            v->stage.initBuffer();
        std::vector<std::vector<float>> outputs(voices.size());
        std::vector<PhaHum_c*> group;
        for (auto& v : voices)
            group.push_back(&v->stage);
        int b = 0;
        for (int n : Lengths) {
            feed(b++, n);
            if (asGroup) {
                PhaHum_c::renderGroup(group.data(), static_cast<int>(group.size()), n);
            } else {
                for (PhaHum_c* stage : group)
                    stage->render(n);
            }
            for (size_t i = 0; i < voices.size(); ++i) {
                for (int c = 0; c < 2; ++c) {
                    const auto x = voices[i]->buffer.channel(c, n);
                    outputs[i].insert(outputs[i].end(), x.begin(), x.end());
                }
                outputs[i].push_back(static_cast<float>(voices[i]->buffer.getWriteState()));
                outputs[i].push_back(static_cast<float>(voices[i]->stage.isRendering()));
            }
        }
        return outputs;
    }
};

// Expects the group to render as the single stages do; gives how far the
// humaniser moved the signal at most, so that a test can see it worked.
double compareHumGroup(const std::vector<HumSetup>& setups, const std::string& name) {
    HumWorld world(setups);
    const auto single = world.run(false);
    const auto grouped = world.run(true);
    double change = 0.0;
    for (size_t i = 0; i < setups.size(); ++i) {
        // The write states and rendering flags at the end of every block
        // agree exactly either way.
        if (WideLanes::active())
            EXPECT_LE(qdvtest::largestDifference(single[i], grouped[i]), qdvtest::FastKernelTolerance)
                << name << " voice " << i;
        else
            EXPECT_EQ(bitsOf(single[i]), bitsOf(grouped[i])) << name << " voice " << i;
        for (float x : single[i])
            EXPECT_TRUE(isClean(x)) << name << " voice " << i;
    }
    // The humaniser's addition on the first stereo stage with strength.
    for (size_t i = 0; i < setups.size(); ++i) {
        if (setups[i].strength == 0 || setups[i].buffer != HumBuffer::Stereo)
            continue;
        HumVoice& v = *world.voices[i];
        v.stage.initBuffer();
        world.feed(0, Block);
        const auto left = v.buffer.channel(0, Block);
        v.stage.render(Block);
        const auto after = v.buffer.channel(0, Block);
        for (int k = 0; k < Block; ++k)
            change = std::max(change, std::fabs(static_cast<double>(after[k] - left[k])));
        break;
    }
    return change;
}

class HumaniserGroup : public ::testing::TestWithParam<KernelPath>, protected GroupPathTest {};

// Groups of 1 to 17 stages: runs of every length on both paths (up to four
// and up to eight side by side), and more than one run.
TEST_P(HumaniserGroup, EveryCountOfStereoAndMonoStagesRendersAsTheSingleStagesDo) {
    QDV_CHOOSE_PATH(GetParam());
    for (int count = 1; count <= 17; ++count) {
        std::vector<HumSetup> stereo;
        std::vector<HumSetup> mono;
        std::vector<HumSetup> mixed;
        for (int i = 0; i < count; ++i) {
            const int strength = 10 + 5 * i;  // 0.1 to 0.9
            stereo.push_back({strength, HumBuffer::Stereo});
            mono.push_back({strength, HumBuffer::Mono});
            mixed.push_back({strength, i % 3 == 1 ? HumBuffer::Mono : HumBuffer::Stereo});
        }
        const std::string name = "count " + std::to_string(count);
        EXPECT_GT(compareHumGroup(stereo, name + " stereo"), 0.01);
        compareHumGroup(mono, name + " mono");
        EXPECT_GT(compareHumGroup(mixed, name + " mixed"), 0.01);
        if (::testing::Test::HasFailure())
            return;
    }
}

// Stages that are skipped (strength 0: a mix factor above the threshold),
// refused or given nothing to work on, between working ones.
TEST_P(HumaniserGroup, SkippedRefusedAndEmptyStagesRenderAsTheSingleStagesDo) {
    QDV_CHOOSE_PATH(GetParam());
    const std::vector<HumSetup> all = {
        {50, HumBuffer::Stereo}, {0, HumBuffer::Stereo},     {100, HumBuffer::Mono},
        {20, HumBuffer::Stereo}, {30, HumBuffer::Refused},   {70, HumBuffer::Stereo},
        {1, HumBuffer::Stereo},  {40, HumBuffer::Empty},     {60, HumBuffer::Stereo},
        {0, HumBuffer::Mono},    {80, HumBuffer::Mono},      {90, HumBuffer::Stereo},
    };
    for (size_t count = 0; count <= all.size(); ++count) {
        const std::vector<HumSetup> setups(all.begin(), all.begin() + static_cast<long>(count));
        compareHumGroup(setups, "count " + std::to_string(count));
        if (::testing::Test::HasFailure())
            return;
    }
}

// From MinLaneStages stages of a kind on, the AVX2 path puts a voice in
// each lane and runs the single loop's operations: bit for bit, over one
// to five sets of eight (more than MaxLaneSets go in two passes) and sets
// with lanes to spare.
TEST(HumaniserLanes, ManyStagesRenderBitForBitAsTheSingleStagesDo) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    WideLanes::forceSse2 = false;
    for (const HumBuffer kind : {HumBuffer::Stereo, HumBuffer::Mono})
        for (int count = PhaHum_c::MinLaneStages; count <= 5 * 8; count += 3) {
            std::vector<HumSetup> setups;
            for (int i = 0; i < count; ++i)
                setups.push_back({5 + (i * 7) % 95, kind});
            HumWorld world(setups);
            const auto single = world.run(false);
            const auto grouped = world.run(true);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(bitsOf(single[static_cast<size_t>(i)]), bitsOf(grouped[static_cast<size_t>(i)]))
                    << (kind == HumBuffer::Mono ? "mono" : "stereo") << " count " << count << " voice " << i;
        }
}

TEST_P(HumaniserGroup, SixtyFourStagesRenderAsTheSingleStagesDo) {
    QDV_CHOOSE_PATH(GetParam());
    std::vector<HumSetup> setups;
    for (int i = 0; i < 64; ++i)
        setups.push_back({5 + i, i % 6 == 5 ? HumBuffer::Mono : HumBuffer::Stereo});
    EXPECT_GT(compareHumGroup(setups, "64 stages"), 0.01);
}

// The block form's sums round otherwise than the loop, and the memories
// carry that from block to block. The stages remember longest at a high
// rate with full strength (the lowest coefficients): two seconds of
// full-scale stereo there, a deep tone with noise, in blocks of 256 and of
// odd lengths, every sample within -110 dBFS of the stages' own loops.
TEST(HumaniserBlockForm, TwoLoudSecondsAtTheLowestCoefficientsStayWithin110Db) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    WideLanes::forceSse2 = false;
    constexpr int Voices = 8;
    constexpr float HighRate = 96000.0f;
    constexpr int Seconds = 2;
    ParaSet_c* shared = nullptr;
    std::vector<std::unique_ptr<HumVoice>> single;
    std::vector<std::unique_ptr<HumVoice>> grouped;
    for (auto* side : {&single, &grouped}) {
        for (int i = 0; i < Voices; ++i) {
            auto v = std::make_unique<HumVoice>();
            v->stage.getParaSetPtr(&shared, Voices);
            v->stage.setSampleRate(HighRate);
            v->stage.setOutBufFixed(&v->buffer, nullptr);
            side->push_back(std::move(v));
        }
    }
    for (int i = 0; i < Voices; ++i)
        shared->setParaVal(i, PhaHum_c::ParaStrength, 100);
    // The same colours on both sides: the same draws.
    const uint64_t draws = Random_c::position();
    for (auto* side : {&single, &grouped}) {
        Random_c::rewind(draws);
        for (int i = 0; i < Voices; ++i)
            (*side)[i]->stage.prepProc(i, Note_c(60, 100), false);
    }
    for (int i = 0; i < Voices; ++i)
        ASSERT_EQ(single[i]->stage.getCoefficient(), grouped[i]->stage.getCoefficient());
    std::vector<PhaHum_c*> group;
    for (auto& v : grouped)
        group.push_back(&v->stage);
    float largest = 0.0f;
    double moved = 0.0;
    int64_t at = 0;
    for (int b = 0; at < static_cast<int64_t>(Seconds * HighRate); ++b) {
        const int n = b % 5 == 4 ? 61 + b % 7 : Block;
        for (int i = 0; i < Voices; ++i) {
            Noise noise = noiseFor(i, b, 5);
            std::vector<float> left(n), right(n);
            for (int k = 0; k < n; ++k) {
                const double t = static_cast<double>(at + k) / HighRate;
                const float tone = static_cast<float>(0.8 * std::sin(2.0 * 3.14159265358979 * (30.0 + 7 * i) * t));
                left[k] = tone + 0.2f * noise.next();
                right[k] = -tone + 0.2f * noise.next();
            }
            for (auto* side : {&single, &grouped}) {
                HumVoice& v = *(*side)[i];
                v.buffer.prepCycle(n);
                v.buffer.writeStereo(left.data(), right.data(), n);
            }
            single[i]->stage.render(n);
            for (int k = 0; k < n; ++k)
                moved = std::max(moved, std::fabs(static_cast<double>(single[i]->buffer.channel(0, n)[k] - left[k])));
        }
        PhaHum_c::renderGroup(group.data(), Voices, n);
        for (int i = 0; i < Voices; ++i)
            for (int c = 0; c < 2; ++c)
                largest = std::max(largest, qdvtest::largestDifference(single[i]->buffer.channel(c, n),
                                                                       grouped[i]->buffer.channel(c, n)));
        at += n;
    }
    EXPECT_LE(largest, qdvtest::FastKernelTolerance);
    // The stages' phase-shifted copy moved the signal: they worked.
    EXPECT_GT(moved, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Paths, HumaniserGroup, ::testing::ValuesIn(Paths),
                         [](const auto& p) { return pathName(p.param); });

// ---------------------------------------------------------------------------
// Lane sums

class LaneSums : public ::testing::TestWithParam<KernelPath>, protected GroupPathTest {};

// A run added into another, plain and scaled, gives every frame the one
// addition (and multiplication) it has alone, on runs with and without a
// part vector at the end, and in place.
TEST_P(LaneSums, EveryFrameIsItsOwnSum) {
    QDV_CHOOSE_PATH(GetParam());
    constexpr float Gain = 0.3f;
    for (const int n : {0, 1, 7, 8, 9, 37, Block}) {
        Noise noise = noiseFor(n, 0, 3);
        std::vector<float> source(n), destination(n);
        for (int i = 0; i < n; ++i) {
            source[i] = noise.next();
            destination[i] = noise.next();
        }
        std::vector<float> sum = destination, scaled = destination, inPlace = source;
        std::vector<float> expectSum(n), expectScaled(n), expectInPlace(n);
        for (int i = 0; i < n; ++i) {
            expectSum[i] = destination[i] + source[i];
            expectScaled[i] = destination[i] + source[i] * Gain;
            expectInPlace[i] = source[i] + source[i] * Gain;
        }
        addLanes(sum.data(), source.data(), n);
        addScaledLanes(scaled.data(), source.data(), Gain, n);
        addScaledLanes(inPlace.data(), inPlace.data(), Gain, n);
        EXPECT_EQ(bitsOf(sum), bitsOf(expectSum)) << n << " frames";
        EXPECT_EQ(bitsOf(scaled), bitsOf(expectScaled)) << n << " frames";
        EXPECT_EQ(bitsOf(inPlace), bitsOf(expectInPlace)) << n << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LaneSums, ::testing::ValuesIn(Paths), [](const auto& p) { return pathName(p.param); });

} // namespace
