// A host preset through the deliverable as our host drives it: pad 1's
// program state (pad 1 turned into a quiet tom) is handed back after each
// program a host may choose (none, then 0 to 127, each in a fresh
// instance with the factory kit): pad 1 plays the preset and the chosen
// pad its own sound, measured as the sound of a reference instance that
// was handed the preset with no program chosen. The program state the host
// asks for after each choice (an empty slice's among them) has bytes and
// loads back without changing what plays.
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double Rate = 44100.0;
constexpr int BlockSize = 256;
// Pad p answers key 35 + p on channel 1 in the factory kit.
constexpr int FirstPadKey = vsttest::KickKey;
// Pad 1 struck at the start, the chosen pad half a second later; each
// measured over its first quarter second. A second of silence follows, so
// the next render starts with the tails gone.
constexpr int64_t SecondNote = static_cast<int64_t>(Rate / 2);
constexpr int64_t Window = static_cast<int64_t>(Rate / 4);
constexpr int64_t RenderLength = SecondNote + static_cast<int64_t>(Rate * 1.5);
// Two renders of one pad in two instances: their peaks and energies agree
// within this (a snare's noise differs by up to 1.3 dB); the preset's tom, 12 dB down,
// and the factory's kick on pad 1 differ by more than 4 dB (5.4 measured).
constexpr double SameSoundDb = 2.0;
// "Main Vol." counts steps of 0.2 dB.
constexpr int MinusTwelveDb = -60;
constexpr double Silence = 1e-6;

struct Level {
    double peakDb = -200.0;
    double rmsDb = -200.0;
};

Level levelOf(const qdvhost::RenderResult& r, int64_t from) {
    double peak = 0.0, energy = 0.0;
    int64_t n = 0;
    for (size_t c = 0; c < 2 && c < r.channels.size(); ++c)
        for (int64_t i = from; i < from + Window && i < static_cast<int64_t>(r.channels[c].size()); ++i) {
            const double v = r.channels[c][static_cast<size_t>(i)];
            peak = std::max(peak, std::fabs(v));
            energy += v * v;
            ++n;
        }
    Level level;
    level.peakDb = 20.0 * std::log10(std::max(peak, Silence));
    level.rmsDb = 10.0 * std::log10(std::max(n > 0 ? energy / static_cast<double>(n) : 0.0, Silence * Silence));
    return level;
}

// A deliverable as a host starts it for a new project (the factory kit
// loads at the first resume).
std::unique_ptr<qdvhost::PluginHost> started() {
    qdvhost::HostSetup setup;
    setup.sampleRate = Rate;
    setup.blockSize = BlockSize;
    setup.length = RenderLength;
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
    AEffect* e = host.effect();
    e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f);
    e->dispatcher(e, effIdle, 0, 0, nullptr, 0.0f);
}

// Pad 1 struck, then pad p (none for -1): the two windows' levels.
std::pair<Level, Level> strike(qdvhost::PluginHost& host, int pad) {
    std::vector<qdvhost::MidiAt>& midi = host.setup().midi;
    midi.clear();
    auto note = [&midi](int64_t at, int key) {
        midi.push_back({at, {0x90, static_cast<uint8_t>(key), 127}});
        midi.push_back({at + Window, {0x80, static_cast<uint8_t>(key), 0}});
    };
    note(0, FirstPadKey);
    if (pad >= 0)
        note(SecondNote, FirstPadKey + pad);
    const qdvhost::RenderResult r = host.render();
    return {levelOf(r, 0), levelOf(r, SecondNote)};
}

// A noisy pad's peak varies from hit to hit (an open hat's by 3 dB): the
// chosen pads are compared by their energy, pad 1's tom by both.
void expectSameSound(const Level& got, const Level& want, const std::string& what, bool peakToo = false) {
    if (peakToo)
        EXPECT_NEAR(got.peakDb, want.peakDb, SameSoundDb) << what << ": peak";
    EXPECT_NEAR(got.rmsDb, want.rmsDb, SameSoundDb) << what << ": energy";
}

// Pad 1's program state with the pad turned into a tom 12 dB down, made
// in an engine of the same sources.
Bytes quietTom() {
    vsttest::OpenedEngine made;
    Vandrel_c* e = made.engine();
    if (e == nullptr)
        return {};
    e->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenTom);
    e->getInsSet().setParaVal(0, VandrelGloIns_c::pMainVol, MinusTwelveDb);
    return made.chunk(vsttest::ProgramChunk);
}

} // namespace

TEST(VstHostPreset, AfterEveryProgramAHostMayChooseAPresetOfPadOneChangesPadOneOnly) {
    const Bytes preset = quietTom();
    ASSERT_FALSE(preset.empty());
    auto reference = started();
    ASSERT_TRUE(reference);
    // The factory sounds, and the preset's: pad 1 differs.
    const Level factoryPadOne = strike(*reference, -1).first;
    ASSERT_GT(reference->setChunk(preset, true), 0);
    const Level tom = strike(*reference, -1).first;
    ASSERT_GT(factoryPadOne.peakDb - tom.peakDb, 2 * SameSoundDb) << "the preset sounds as loud as pad 1's own sound";

    for (int program = -1; program < 128; ++program) {
        SCOPED_TRACE(program < 0 ? std::string("no program chosen") : "program " + std::to_string(program));
        auto host = started();
        ASSERT_TRUE(host);
        if (program >= 0)
            chooseProgram(*host, program);
        // The program state the host asks for now loads back as it was.
        const Bytes chosen = host->getChunk(true);
        EXPECT_FALSE(chosen.empty()) << "the program state has no bytes";
        if (!chosen.empty()) {
            EXPECT_GT(host->setChunk(chosen, true), 0) << "the program state is refused";
        }
        ASSERT_GT(host->setChunk(preset, true), 0);
        const int pad = program >= 0 && program < Vandrel_c::Pads ? program : -1;
        const auto [padOne, other] = strike(*host, pad);
        const auto [wantPadOne, wantOther] = strike(*reference, pad);
        expectSameSound(padOne, wantPadOne, "pad 1", true);
        if (pad >= 0)
            expectSameSound(other, wantOther, "pad " + std::to_string(pad + 1));
        // The last instance: every other pad plays its own sound.
        if (program == 127) {
            for (int p = 1; p < Vandrel_c::Pads; ++p)
                expectSameSound(strike(*host, p).second, strike(*reference, p).second,
                                "pad " + std::to_string(p + 1));
        }
        stop(*host);
        if (testing::Test::HasFailure())
            break;
    }
    stop(*reference);
}
