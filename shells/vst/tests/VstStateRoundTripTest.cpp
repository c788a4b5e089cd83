// A host saves a project and opens it again: through both deliverables, the
// state a restore leaves is the state that was restored, byte for byte, for
// a fresh instance with the factory kit, for that kit with every pad edited
// once, after a run of damaged states the plug-in was handed, and for a
// state saved while a groove plays. A state handed over before the host
// opens the instance is taken whole, and the first resume keeps it. A state
// or program with a block no part takes is refused: the instance keeps its
// state and its sound. A damaged state or program is refused and told.
#include "shells/vst/tests/KickProgram.h"
#include "tests/support/DamagedStates.h"
#include "tests/support/Sanitized.h"
#include "tests/support/UnknownBlockStates.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each state the plug-in takes is a whole restore, about a second under the
// sanitizers: they check memory on a shorter run.
constexpr int HostileStates = qdvtest::kSanitized ? 20 : 300;
constexpr uint32_t HostileSeed = 62;

// The first byte two states differ in, for the failure text.
std::string firstDifference(const Bytes& a, const Bytes& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

// A deliverable as a host starts it for a new project: the factory kit
// loads at the first resume.
struct Instance {
    qdvhost::PluginHost host;
    bool loaded = false;
    explicit Instance(const char* file) {
        std::string error;
        loaded = host.load(file, &error);
        EXPECT_TRUE(loaded) << error;
        if (loaded)
            host.start();
    }
    ~Instance() {
        if (loaded) {
            host.suspend();
            host.close();
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Save, reopen, save again: what the second save holds.
    Bytes reopened(const Bytes& saved) {
        EXPECT_GT(host.setChunk(saved, false), 0);
        return host.getChunk(false);
    }
};

void expectRoundTrip(Instance& plugin, const char* what) {
    const Bytes saved = plugin.host.getChunk(false);
    ASSERT_FALSE(saved.empty()) << what;
    const Bytes again = plugin.reopened(saved);
    EXPECT_TRUE(again == saved) << what << ": " << firstDifference(saved, again);
    const Bytes third = plugin.reopened(again);
    EXPECT_TRUE(third == again) << what << " (second reopening): " << firstDifference(again, third);
}

// Each pad edited once, as the editor edits the pad on screen: a sound
// model, a category, an envelope, a level, a filter or an LFO, made in an
// engine of the same sources from the factory kit's state.
Bytes everyPadEdited(const Bytes& factory) {
    vsttest::OpenedEngine made;
    Vandrel_c* engine = made.engine();
    Bytes copy = factory;
    if (engine == nullptr || engine->setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false) <= 0)
        return {};
    // Directory entries of the edited instrument: "Env Amp Decay",
    // "Channel Volume", "LFO 0 Frequency", "Filter Cutoff", "Type", and its
    // sound model.
    const int entries[] = {8, 16, 31, 46, 738, 5230};
    const int count = static_cast<int>(std::size(entries));
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
        engine->setEditIns(pad);
        const float value = static_cast<float>((pad * 7) % 11) / 10.0f;
        engine->setParameterIntern(entries[pad % count], value);
    }
    return made.chunk(vsttest::BankChunk);
}

// A saved state damaged as files on a failing disk or a broken transfer
// are: bytes changed, runs overwritten, the end cut off.
Bytes damaged(const Bytes& state, std::mt19937& random) {
    Bytes out = state;
    switch (random() % 3) {
    case 0:
        for (uint32_t n = 1 + random() % 8; n > 0; --n)
            out[random() % out.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        break;
    case 1: {
        const size_t at = random() % out.size();
        for (size_t i = at; i < out.size() && i < at + 1 + random() % 64; ++i)
            out[i] = static_cast<uint8_t>(random());
        break;
    }
    default:
        out.resize(random() % out.size());
        break;
    }
    return out;
}

class VstStateRoundTrip : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(VstStateRoundTrip, AFreshInstanceWithTheFactoryKitReopensAsItWasSaved) {
    Instance plugin(GetParam());
    ASSERT_TRUE(plugin.loaded);
    expectRoundTrip(plugin, "fresh");
}

TEST_P(VstStateRoundTrip, TheFactoryKitWithEveryPadEditedReopensAsItWasSaved) {
    Instance plugin(GetParam());
    ASSERT_TRUE(plugin.loaded);
    const Bytes factory = plugin.host.getChunk(false);
    const Bytes edited = everyPadEdited(factory);
    ASSERT_FALSE(edited.empty());
    ASSERT_FALSE(edited == factory) << "the edits changed nothing";
    const Bytes restored = plugin.reopened(edited);
    EXPECT_TRUE(restored == edited) << firstDifference(edited, restored);
    expectRoundTrip(plugin, "edited");
}

// About three seconds: each state the plug-in takes is a whole restore of
// the factory kit, and about a third of the damaged ones are taken.
TEST_P(VstStateRoundTrip, AfterThreeHundredDamagedStatesTheStateReopensAsItWasSaved) {
    Instance plugin(GetParam());
    ASSERT_TRUE(plugin.loaded);
    const Bytes factory = plugin.host.getChunk(false);
    std::mt19937 random(HostileSeed);
    int taken = 0;
    Bytes last, lastTaken;
    bool lastWasTaken = false;
    for (int n = 0; n < HostileStates; ++n) {
        last = damaged(factory, random);
        lastWasTaken = plugin.host.setChunk(last, false) > 0;
        if (lastWasTaken) {
            ++taken;
            lastTaken = last;
        }
    }
    // Some damage leaves a state the plug-in can read: those are taken.
    ASSERT_GT(taken, 0);
    if (!lastWasTaken && !last.empty()) {
        // A refused state is the project's: the host's next save gets it
        // back as it came. The state taken last, which the instance plays,
        // handed back again makes its own state the save.
        EXPECT_TRUE(plugin.host.getChunk(false) == last) << "the refused state was not kept";
        EXPECT_GT(plugin.host.setChunk(lastTaken, false), 0);
    }
    expectRoundTrip(plugin, "after damaged states");
}

// A host that saves while a groove plays: pads sound as the state is taken.
// The state reopens to the same bytes in a new instance and again in the
// same one (hosts compare states to see whether a project changed).
TEST_P(VstStateRoundTrip, AStateTakenWhileAGroovePlaysReopensByteForByte) {
    Instance plugin(GetParam());
    ASSERT_TRUE(plugin.loaded);
    constexpr int Block = 256;
    // 120 bpm at 44.1 kHz: an eighth note is 11025 frames. Kick (36) on the
    // beats 1 and 3, snare (38) on 2 and 4, the closed hat (42) on every
    // eighth, each held for a sixteenth; the state is taken in the second
    // bar, just after a kick, a hat and the note-offs of the eighth before.
    constexpr int Eighth = 11025, Held = Eighth / 2;
    constexpr int SaveAt = 12 * Eighth + 3 * Block;
    std::vector<qdvhost::MidiAt> groove;
    for (int e = 0; e < 16; ++e) {
        const int at = e * Eighth;
        std::vector<uint8_t> keys{42};
        if (e % 4 == 0)
            keys.push_back(36);
        if (e % 4 == 2)
            keys.push_back(38);
        for (uint8_t key : keys) {
            groove.push_back({at, {0x90, key, 110}});
            groove.push_back({at + Held, {0x80, key, 0}});
        }
    }
    const size_t outputs = static_cast<size_t>(plugin.host.effect()->numOutputs);
    std::vector<std::vector<float>> channels(outputs, std::vector<float>(Block));
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    float lastPeak = 0.0f;
    for (int start = 0; start < SaveAt; start += Block) {
        std::vector<qdvhost::MidiAt> events;
        for (const qdvhost::MidiAt& m : groove)
            if (m.frame >= start && m.frame < start + Block)
                events.push_back({m.frame - start, {m.bytes[0], m.bytes[1], m.bytes[2]}});
        plugin.host.processBlock(start, Block, 120.0, events, pointers.data());
        lastPeak = 0.0f;
        for (float v : channels[0])
            lastPeak = std::max(lastPeak, std::fabs(v));
    }
    ASSERT_GT(lastPeak, 0.01f) << "the pads sound as the state is taken";
    const Bytes saved = plugin.host.getChunk(false);
    ASSERT_FALSE(saved.empty());
    {
        Instance fresh(GetParam());
        ASSERT_TRUE(fresh.loaded);
        const Bytes reopened = fresh.reopened(saved);
        EXPECT_TRUE(reopened == saved) << "a new instance: " << firstDifference(saved, reopened);
    }
    const Bytes again = plugin.reopened(saved);
    EXPECT_TRUE(again == saved) << "the same instance: " << firstDifference(saved, again);
}

// A host that hands the state over before it opens the instance (set chunk,
// open, resume): the state is taken whole, the first resume loads no kit
// over it, and the instance saves what it was given.
TEST_P(VstStateRoundTrip, AStateSetBeforeOpenIsTakenWholeAndKeptAtTheFirstResume) {
    Bytes edited;
    {
        Instance source(GetParam());
        ASSERT_TRUE(source.loaded);
        edited = everyPadEdited(source.host.getChunk(false));
    }
    ASSERT_FALSE(edited.empty());
    qdvhost::PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(GetParam(), &error)) << error;
    EXPECT_EQ(host.setChunk(edited, false), static_cast<VstIntPtr>(edited.size()));
    host.open();
    host.applyAudioSettings();
    host.resume();
    const Bytes after = host.getChunk(false);
    EXPECT_TRUE(after == edited) << firstDifference(edited, after);
    host.suspend();
    host.close();
}

// The loudest sample over every output while the factory kit's kick (note
// 36) is struck at full velocity and held for a sixteenth at 120 bpm, a
// quarter second in all; position is the host's sample position, moved on.
float kickPeak(qdvhost::PluginHost& host, int64_t& position) {
    constexpr int Block = 256, Blocks = 43, ReleaseBlock = 21;
    const size_t outputs = static_cast<size_t>(host.effect()->numOutputs);
    std::vector<std::vector<float>> channels(outputs, std::vector<float>(Block));
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    float peak = 0.0f;
    for (int b = 0; b < Blocks; ++b) {
        std::vector<qdvhost::MidiAt> events;
        if (b == 0)
            events.push_back({0, {0x90, 36, 127}});
        if (b == ReleaseBlock)
            events.push_back({0, {0x80, 36, 0}});
        host.processBlock(position, Block, 120.0, events, pointers.data());
        position += Block;
        for (const auto& c : channels)
            for (float v : c)
                peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// Through the deliverable's dispatcher (effSetChunk, bank and program form):
// each such chunk is answered 0, the bank and program the host takes
// afterwards are those from before, byte for byte, and the kick sounds at
// the level it had.
TEST_P(VstStateRoundTrip, AStateOrProgramWithABlockNoPartTakesIsRefusedAndTheKitKeepsItsStateAndSound) {
    Instance plugin(GetParam());
    ASSERT_TRUE(plugin.loaded);
    int64_t position = 0;
    const float level = kickPeak(plugin.host, position);
    // A kick at full velocity peaks well above -20 dBFS.
    ASSERT_GT(level, 0.1f) << "the factory kit's kick sounds";
    const Bytes bank = plugin.host.getChunk(false);
    const Bytes program = plugin.host.getChunk(true);
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(program.empty());
    for (const qdvtest::UnknownBlockPlace& place : qdvtest::unknownBlockPlaces()) {
        SCOPED_TRACE(place.name);
        const Bytes refused = place.make(bank, program);
        EXPECT_EQ(plugin.host.setChunk(refused, place.program), 0);
        // A refused bank is the host's next save, as it came; a refused
        // program leaves the bank as it was.
        const Bytes saved = place.program ? bank : refused;
        const Bytes bankAfter = plugin.host.getChunk(false);
        EXPECT_TRUE(bankAfter == saved) << firstDifference(saved, bankAfter);
        const Bytes programAfter = plugin.host.getChunk(true);
        EXPECT_TRUE(programAfter == program) << firstDifference(program, programAfter);
        // The same strike of the same kit: within a decibel.
        const float now = kickPeak(plugin.host, position);
        EXPECT_GT(now, level * 0.89f);
        EXPECT_LT(now, level * 1.12f);
        EXPECT_TRUE(plugin.host.getChunk(false) == saved) << "notes played change nothing";
        ASSERT_GT(plugin.host.setChunk(bank, false), 0);
    }
}

// A state or program cut at any eighth of its length, or with its blocks
// out of order, handed over through the deliverable's dispatcher: answered
// 0, the instance keeps its sound, a refused state is the host's next save
// as it came, and the user is told once, with the title the program's other
// refusals carry, or the refused state's.
TEST_P(VstStateRoundTrip, ADamagedStateOrProgramIsRefusedAndTold) {
    Instance plugin(GetParam());
    ASSERT_TRUE(plugin.loaded);
    const Bytes bank = plugin.host.getChunk(false);
    const Bytes program = plugin.host.getChunk(true);
    ASSERT_FALSE(bank.empty());
    ASSERT_FALSE(program.empty());
    for (const bool isProgram : {false, true}) {
        const char* title = isProgram ? "[Kelvara] Kelvara Load Error: " : "[Kelvara] Saved Sound Load Error: ";
        for (const qdvtest::DamagedState& state : qdvtest::damagedStates(isProgram ? program : bank)) {
            SCOPED_TRACE(std::string(isProgram ? "program, " : "bank, ") + state.name);
            testing::internal::CaptureStderr();
            const VstIntPtr answer = plugin.host.setChunk(state.bytes, isProgram);
            const std::string told = testing::internal::GetCapturedStderr();
            EXPECT_EQ(answer, 0);
            const Bytes saved = isProgram ? bank : state.bytes;
            const Bytes bankAfter = plugin.host.getChunk(false);
            EXPECT_TRUE(bankAfter == saved) << firstDifference(saved, bankAfter);
            EXPECT_EQ(told.rfind(title, 0), 0u) << told;
            EXPECT_EQ(told.find("[Kelvara]", 1), std::string::npos) << "told once: " << told;
            EXPECT_NE(told.find("damaged chunk: "), std::string::npos) << told;
            ASSERT_GT(plugin.host.setChunk(bank, false), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, VstStateRoundTrip, testing::Values(QDV_VST_PLUGIN, QDV_VST32_PLUGIN),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("Vst") : std::string("Vst32");
                         });
