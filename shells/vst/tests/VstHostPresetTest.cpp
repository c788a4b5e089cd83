// A host preset through the deliverable as our host drives it. Pad 1's
// program state (the pad made a tom at -48 dB) is taken from the plug-in
// and handed back after each program a host may choose (none, then 0 to
// 127, each in a fresh instance with the factory kit): pad 1 plays the
// preset and every other pad, and the chosen slice, its own sound, measured
// against a reference instance. The program state the host asks for after
// each choice (an empty slice's among them) has bytes and loads back. A
// state that does not say its pad (as every state written before states
// said it) loads into the pad or slice chosen last, as it did then. A
// preset handed before the instance's first resume plays after it.
#include "engine/tests/ProgramStateOwner.h"
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"
#include "tests/support/Sanitized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double Rate = 44100.0;
constexpr int BlockSize = 256;
// Pad p answers key 35 + p on MIDI channel 1 in the factory kit; slice s of
// loop l key 36 + s on channel 11 + l.
constexpr int FirstPadKey = vsttest::KickKey;
constexpr int FirstSliceKey = 36;
// A strike is measured over its first quarter second, in an instance
// suspended and resumed just before (which ends every voice and tail).
constexpr int64_t Window = static_cast<int64_t>(Rate / 4);
// The preset: pad 1 as a tom at -48 dB ("Main Vol." counts steps of 0.2
// dB; its lowest step is silence), far below every pad of the factory kit.
constexpr int PresetVolume = -240;
// Two strikes of one pad, in two instances: each strike's level moves by up
// to about half a decibel with the pad's humanising, and the noisy models
// draw new noise at every strike; their mean powers over the window agree
// within this (at most 0.73 dB apart over all pads and instances, the open
// hat's). The tom lies 22 dB below the quietest pad.
constexpr double SameSoundDb = 1.5;
// The preset's tom and each pad's own sound (and silence) lie further apart
// than this, so a preset loaded into the wrong pad shows.
constexpr double OtherSoundDb = 10.0;
// The mean power given for a window of zeros.
constexpr double SilenceDb = -200.0;

struct Hit {
    int key = 0;
    int channel = 0;  // 0-based
    std::string name;
};

Hit pad(int p) { return {FirstPadKey + p, 0, "pad " + std::to_string(p + 1)}; }
Hit slice(int instrument) {
    const int loop = (instrument - Vandrel_c::FirstSlice) / Vandrel_c::SlicesPerLoop;
    const int s = (instrument - Vandrel_c::FirstSlice) % Vandrel_c::SlicesPerLoop;
    return {FirstSliceKey + s, Vandrel_c::FirstLoopChannel + loop,
            "slice " + std::to_string(s + 1) + " of loop " + std::to_string(loop + 1)};
}

// A deliverable as a host starts it for a new project (the factory kit
// loads at the first resume).
std::unique_ptr<qdvhost::PluginHost> started() {
    qdvhost::HostSetup setup;
    setup.sampleRate = Rate;
    setup.blockSize = BlockSize;
    setup.length = Window;
    auto host = std::make_unique<qdvhost::PluginHost>(setup);
    std::string error;
    if (!host->load(QDV_VST_PLUGIN, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    host->setRecording(false);
    host->start();
    return host;
}

void stop(qdvhost::PluginHost& host) {
    host.suspend();
    host.close();
}

// The host chooses program p as a host's preset menu does, and idles the
// plug-in, which carries the choice out.
void chooseProgram(qdvhost::PluginHost& host, int program) {
    host.dispatch(effSetProgram, 0, program);
    host.dispatch(effIdle);
}

// The mean power (dB) of all outputs over the window of one strike at full
// velocity.
double strike(qdvhost::PluginHost& host, const Hit& hit) {
    host.suspend();
    host.resume();
    host.setup().midi = {{0, {static_cast<uint8_t>(0x90 | hit.channel), static_cast<uint8_t>(hit.key), 127}}};
    const qdvhost::RenderResult r = host.render();
    double energy = 0.0;
    for (const auto& channel : r.channels)
        for (const float v : channel)
            energy += static_cast<double>(v) * v;
    const double mean = energy / static_cast<double>(Window);
    return mean > 0.0 ? 10.0 * std::log10(mean) : SilenceDb;
}

// Pad 1 made a tom at -48 dB, in an engine of the same sources: its
// program state.
Bytes quietTom() {
    vsttest::OpenedEngine made;
    Vandrel_c* e = made.engine();
    if (e == nullptr)
        return {};
    e->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenTom);
    e->getInsSet().setParaVal(0, VandrelGloIns_c::pMainVol, PresetVolume);
    return made.chunk(vsttest::ProgramChunk);
}

class VstHostPreset : public ::testing::Test {
protected:
    // The reference: pad 1's sound in the factory kit; then the tom handed
    // to it with pad 1 edited, its own program state of pad 1 taken as the
    // preset, and every pad's sound with it.
    static void SetUpTestSuite() {
        reference = started().release();
        ASSERT_NE(reference, nullptr);
        factoryPadOne = strike(*reference, pad(0));
        const Bytes tom = quietTom();
        ASSERT_FALSE(tom.empty());
        ASSERT_EQ(reference->dispatch(effGetProgram), 0) << "pad 1 is not the edited one in a new instance";
        ASSERT_GT(reference->setChunk(tom, true), 0);
        preset = new Bytes(reference->getChunk(true));
        ASSERT_FALSE(preset->empty());
        for (int p = 0; p < Vandrel_c::Pads; ++p)
            own[p] = strike(*reference, pad(p));
        emptySlice = strike(*reference, slice(Vandrel_c::FirstSlice));
    }
    static void TearDownTestSuite() {
        if (reference != nullptr)
            stop(*reference);
        delete reference;
        reference = nullptr;
        delete preset;
        preset = nullptr;
    }

    static void expectSound(double got, double want, const std::string& what) {
        EXPECT_NEAR(got, want, SameSoundDb) << what << ": mean power " << got << " dB, its own sound " << want;
    }

    static inline qdvhost::PluginHost* reference = nullptr;
    static inline Bytes* preset = nullptr;
    static inline double factoryPadOne = 0.0;
    static inline double own[Vandrel_c::Pads] = {};
    static inline double emptySlice = 0.0;
};

TEST_F(VstHostPreset, AfterEveryProgramAHostMayChooseAPresetOfPadOneChangesPadOneOnly) {
    ASSERT_NE(preset, nullptr);
    // What shows a wrong load: the tom stands apart from pad 1's own sound,
    // from every other pad's and from an empty slice's silence.
    const double tom = own[0];
    EXPECT_GT(factoryPadOne - tom, OtherSoundDb);
    for (int p = 1; p < Vandrel_c::Pads; ++p)
        EXPECT_GT(std::fabs(own[p] - tom), OtherSoundDb) << "pad " << p + 1;
    EXPECT_GT(tom - emptySlice, OtherSoundDb);

    // Each choice is a fresh instance and 49 strikes, some seconds under the
    // sanitizers: they check memory on every seventh choice (pads, the
    // auxiliary instruments and slices among them) and the last.
    std::vector<int> programs;
    for (int program = -1; program < Vandrel_c::ProgramsAnnounced; program += qdvtest::kSanitized ? 7 : 1)
        programs.push_back(program);
    if (programs.back() != Vandrel_c::ProgramsAnnounced - 1)
        programs.push_back(Vandrel_c::ProgramsAnnounced - 1);
    for (const int program : programs) {
        SCOPED_TRACE(program < 0 ? std::string("no program chosen") : "program " + std::to_string(program));
        auto host = started();
        ASSERT_TRUE(host);
        const bool auxiliary = program >= Vandrel_c::Pads && program < Vandrel_c::FirstSlice;
        if (program >= 0) {
            chooseProgram(*host, program);
            // A pad or slice chosen is the edited one (it was where a
            // preset loaded before); an auxiliary instrument shows nothing.
            EXPECT_EQ(host->dispatch(effGetProgram), auxiliary ? 0 : program);
        }
        // The program state the host asks for now has bytes and loads back.
        const Bytes chosen = host->getChunk(true);
        EXPECT_FALSE(chosen.empty()) << "the program state has no bytes";
        if (!chosen.empty()) {
            EXPECT_GT(host->setChunk(chosen, true), 0) << "the program state is refused";
        }

        ASSERT_GT(host->setChunk(*preset, true), 0);
        expectSound(strike(*host, pad(0)), tom, "pad 1");
        for (int p = 1; p < Vandrel_c::Pads; ++p)
            expectSound(strike(*host, pad(p)), own[p], "pad " + std::to_string(p + 1));
        if (program >= Vandrel_c::FirstSlice)
            expectSound(strike(*host, slice(program)), emptySlice, slice(program).name);
        stop(*host);
        if (testing::Test::HasFailure())
            break;
    }
}

// The preset handed to a new instance before its first resume, as Ardour's
// scripting hands one before the plug-in joins a track: before the host
// opens the instance, and opened with its audio set up. After the resume
// pad 1 plays the tom and every other pad its start-up kit's sound, and
// the whole state the host then saves plays the tom on pad 1 in another
// instance.
TEST_F(VstHostPreset, APresetHandedBeforeTheFirstResumePlaysAfterIt) {
    ASSERT_NE(preset, nullptr);
    const double tom = own[0];
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened" : "not opened");
        qdvhost::HostSetup setup;
        setup.sampleRate = Rate;
        setup.blockSize = BlockSize;
        setup.length = Window;
        qdvhost::PluginHost host(setup);
        std::string error;
        ASSERT_TRUE(host.load(QDV_VST_PLUGIN, &error)) << error;
        host.setRecording(false);
        if (opened) {
            host.open();
            host.applyAudioSettings();
        }
        ASSERT_GT(host.setChunk(*preset, true), 0);
        if (!opened) {
            host.open();
            host.applyAudioSettings();
        }
        host.resume();
        expectSound(strike(host, pad(0)), tom, "pad 1");
        for (int p = 1; p < Vandrel_c::Pads; ++p)
            expectSound(strike(host, pad(p)), own[p], "pad " + std::to_string(p + 1));
        EXPECT_EQ(host.dispatch(effGetProgram), 0) << "pad 1 is not the one shown";
        const Bytes saved = host.getChunk(false);
        stop(host);

        auto reopened = started();
        ASSERT_TRUE(reopened);
        ASSERT_GT(reopened->setChunk(saved, false), 0);
        expectSound(strike(*reopened, pad(0)), tom, "pad 1 of the saved state");
        expectSound(strike(*reopened, pad(1)), own[1], "pad 2 of the saved state");
        stop(*reopened);
    }
}

// The preset with its pad unsaid, after a pad or an empty slice was
// chosen: that pad or slice plays the tom, pad 1 its own sound.
TEST_F(VstHostPreset, APresetThatDoesNotSayItsPadLoadsIntoTheChosenOne) {
    ASSERT_NE(preset, nullptr);
    Bytes unsaid = *preset;
    {
        vsttest::OpenedEngine reader;
        ASSERT_NE(reader.engine(), nullptr);
        ASSERT_EQ(enginetest::savedFrom(*reader.engine(), unsaid.data(), static_cast<int>(unsaid.size())), 1);
        ASSERT_TRUE(enginetest::clearSavedFrom(*reader.engine(), unsaid.data(), static_cast<int>(unsaid.size())));
    }
    const double tom = own[0];
    const struct {
        int program;
        Hit hit;
    } cases[] = {
        {20, pad(20)},                                       // "Splash"
        {Vandrel_c::FirstSlice + 49, slice(Vandrel_c::FirstSlice + 49)},  // an "Empty" entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hit.name);
        auto host = started();
        ASSERT_TRUE(host);
        chooseProgram(*host, c.program);
        ASSERT_EQ(host->dispatch(effGetProgram), c.program);
        ASSERT_GT(host->setChunk(unsaid, true), 0);
        expectSound(strike(*host, c.hit), tom, c.hit.name);
        expectSound(strike(*host, pad(0)), factoryPadOne, "pad 1");
        stop(*host);
    }
}

} // namespace
