// The deliverables driven as a host drives them while its transport plays:
// one thread processes blocks with note-ons while the host's own thread
// loads program and bank chunks (effSetChunk), changes the sample rate or
// the block size, with and without a suspend around it, or opens and closes
// the editor. Every sample stays a number and no sample goes above the
// level the kit plays at; after the block size changes the kit plays at its
// level, also in blocks longer than the size announced. Notes sent while
// the rate is one the engine cannot run at are dropped, as its sound is;
// the rate and block size the plug-in has already, sent again, silence no
// block. QDV_STRESS_SECONDS runs the loads and the rate and block size
// changes for that many seconds per deliverable instead of the short round
// of the test run.
#include "shells/vst/tests/KickProgram.h"
#include "shells/vst/tests/StartedPlugin.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int Frames = 64;
constexpr float Rate = 44100.0f;
// The loads and rate changes of a test run.
constexpr int Rounds = 12;
// A kick at full velocity peaks far above this; the engine's silence (its
// output left cleared) stays far below the other.
constexpr float SoundingPeak = 0.05f;
constexpr float SilentPeak = 1e-5f;
// One decibel, and half of one.
constexpr float OneDb = 1.122f;
constexpr float HalfDb = 1.059f;

const char* const Plugins[] = {QDV_VST_PLUGIN, QDV_VST32_PLUGIN};

double stressSeconds() {
    const char* text = std::getenv("QDV_STRESS_SECONDS");
    return text != nullptr ? std::max(0.0, std::atof(text)) : 0.0;
}

// Goes on for the test run's rounds, or for the seconds asked for by hand.
class Rounds_c {
public:
    bool more() {
        ++done;
        if (seconds <= 0.0)
            return done <= Rounds;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds;
    }
    int count() const { return done - 1; }
    bool byHand() const { return seconds > 0.0; }

private:
    double seconds = stressSeconds();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int done = 0;
};

// Pad 0's program as a host keeps it: a kick drum model, or (variant 1) the
// other kick through the voice filter and a filter in its first insert slot;
// `mono` lets the pad play one voice at a time, `steady` turns its
// humaniser off, so every hit of a velocity sounds the same.
Bytes padProgram(int variant, bool mono = false, bool steady = false) {
    using G = VandrelGloIns_c;
    vsttest::OpenedEngine made;
    Vandrel_c* e = made.engine();
    if (e == nullptr)
        return {};
    VandrelGloIns_c& set = e->getInsSet();
    set.setParaVal(0, G::pGen0Type, variant == 0 ? G::GenKick1 : G::GenKick2);
    if (variant == 1) {
        set.setParaVal(0, G::pFilOn, 1);
        set.setParaVal(0, G::pFilterType, 2);
        set.setParaVal(0, G::effType(0), G::EffFilter);
        set.setParaVal(0, G::effOn(0), 1);
    }
    if (mono)
        set.setParaVal(0, G::pVoices, 1);
    if (steady)
        set.setParaVal(0, G::pHumanOnOff, 0);
    return made.chunk(vsttest::ProgramChunk);
}

// The whole state of an engine whose pad 0 plays the kick.
Bytes kickBank() {
    vsttest::OpenedEngine made;
    if (made.engine() == nullptr)
        return {};
    made.engine()->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    return made.chunk(vsttest::BankChunk);
}

qdvhost::MidiAt kick(int64_t frame, int velocity = 127) {
    return {frame, {0x90, static_cast<uint8_t>(vsttest::KickKey), static_cast<uint8_t>(velocity)}};
}

// The host's output channels for one block, and what they held.
struct Outputs {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    // Channels of `frames` frames each.
    explicit Outputs(const AEffect* effect, int frames = Frames) {
        const int n = std::max(effect->numOutputs, 0);
        channels.assign(static_cast<size_t>(n), std::vector<float>(static_cast<size_t>(frames), 0.0f));
        for (auto& c : channels)
            pointers.push_back(c.data());
    }
    // The largest magnitude of the block's first `frames` frames (all of
    // them by default); false in `finite` for any sample that is not a
    // number.
    float peak(bool& finite, int frames = -1) const {
        float p = 0.0f;
        for (const auto& c : channels) {
            const size_t n = frames < 0 ? c.size() : std::min(c.size(), static_cast<size_t>(frames));
            for (size_t i = 0; i < n; ++i) {
                const float v = c[i];
                if (!std::isfinite(v))
                    finite = false;
                else
                    p = std::max(p, std::fabs(v));
            }
        }
        return p;
    }
};

// A deliverable loaded, given the program, at 44.1 kHz in 64-frame blocks
// and resumed.
bool startPlugin(qdvhost::PluginHost& host, const char* plugin, const Bytes& program) {
    host.setup().sampleRate = Rate;
    host.setup().blockSize = Frames;
    host.setRecording(false);
    return vsttest::startWithState(host, plugin, program, true);
}

// The audio thread of a host: blocks of 64 frames (or of the sizes given,
// in turn), a note-on of the kick every `every` blocks (at a moving offset
// within the first 64 frames), until stopped; the loudest sample and
// whether every one was a number.
class AudioThread {
public:
    AudioThread(qdvhost::PluginHost& host, int every, std::vector<int> sizes = {Frames})
        : host(host), every(every), sizes(std::move(sizes)),
          outputs(host.effect(), *std::max_element(this->sizes.begin(), this->sizes.end())) {
        thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void stop() {
        stopping.store(true);
        if (thread.joinable())
            thread.join();
    }
    // Waits until `count` more blocks have been processed.
    void blocksLater(int count) const {
        const int64_t after = blocks.load();
        while (blocks.load() < after + count)
            std::this_thread::yield();
    }
    float peak() const { return loudest.load(); }
    bool allFinite() const { return finite.load(); }
    int64_t processed() const { return blocks.load(); }
    // Blocks that kept the engine's silence (its cleared output).
    int64_t silentBlocks() const { return silent.load(); }

private:
    void run() {
        int64_t start = 0;
        for (int64_t b = 0; !stopping.load(); ++b) {
            const int frames = sizes[static_cast<size_t>(b) % sizes.size()];
            std::vector<qdvhost::MidiAt> events;
            if (b % every == 0)
                events.push_back(kick(start + (b * 37) % std::min(frames, Frames), 60 + static_cast<int>(b % 68)));
            host.processBlock(start, frames, 120.0, events, outputs.pointers.data());
            start += frames;
            bool blockFinite = true;
            const float p = outputs.peak(blockFinite, frames);
            if (!blockFinite)
                finite.store(false);
            if (p > loudest.load())
                loudest.store(p);
            if (p < SilentPeak)
                silent.fetch_add(1);
            blocks.fetch_add(1);
        }
    }

    qdvhost::PluginHost& host;
    const int every;
    const std::vector<int> sizes;
    Outputs outputs;
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> silent{0};
    std::atomic<float> loudest{0.0f};
    std::atomic<bool> finite{true};
    std::thread thread;
};

// A change the host's thread makes while the other thread processes: on
// its own, or with a suspend and resume around it (a host should stop
// processing for those, but does not).
template <class Change>
void changeWhileProcessing(qdvhost::PluginHost& host, bool suspended, Change&& change) {
    if (suspended)
        host.dispatch(effMainsChanged, 0, 0);
    change();
    if (suspended)
        host.dispatch(effMainsChanged, 0, 1);
}

// What the other thread processed: every sample a number, the kick sounding
// and never louder than the kit plays at (`level`).
void expectTheKitsLevel(const AudioThread& audio, float level) {
    EXPECT_TRUE(audio.allFinite()) << "a sample that is not a number";
    EXPECT_LT(audio.peak(), level * OneDb) << "louder than the kit plays, " << level;
    EXPECT_GT(audio.peak(), SoundingPeak) << "the kick sounds";
}

TEST(VstPlayingThreads, ProgramAndBankChunksLoadWhileNotesStartOnThePadLoaded) {
    const Bytes programs[2] = {padProgram(0), padProgram(1)};
    const Bytes bank = kickBank();
    ASSERT_FALSE(programs[0].empty());
    ASSERT_FALSE(programs[1].empty());
    ASSERT_FALSE(bank.empty());
    for (const char* plugin : Plugins) {
        SCOPED_TRACE(plugin);
        qdvhost::PluginHost host;
        if (!startPlugin(host, plugin, programs[0]))
            continue;
        // A note-on in every block, on the pad whose program the host's
        // thread loads (the edited pad: effSetChunk's program is its).
        AudioThread audio(host, 1);
        audio.blocksLater(4);
        Rounds_c rounds;
        int refused = 0;
        while (rounds.more()) {
            const int k = rounds.count();
            const Bytes& chunk = k % 3 == 2 ? bank : programs[k % 2];
            refused += host.setChunk(chunk, k % 3 != 2) == static_cast<VstIntPtr>(chunk.size()) ? 0 : 1;
            audio.blocksLater(1);
        }
        audio.blocksLater(8);
        audio.stop();
        EXPECT_EQ(refused, 0) << "chunks refused";
        EXPECT_TRUE(audio.allFinite()) << "a sample that is not a number";
        EXPECT_GT(audio.peak(), SoundingPeak) << "the pad sounds";
        if (rounds.byHand())
            std::printf("%s: %d loads over %lld blocks\n", plugin, rounds.count(),
                        static_cast<long long>(audio.processed()));
        host.suspend();
        host.close();
    }
}

// The rates the host's thread moves between.
constexpr int RateCount = 4;
constexpr float Rates[RateCount] = {44100.0f, 48000.0f, 96000.0f, 32000.0f};
// A kick every 32 blocks: about 20 a second at the rates here, each cutting
// the one before (the pad plays one voice).
constexpr int KickEvery = 32;

// The loudest the mono kick plays over a second (at `rate`) of its notes,
// processed on the calling thread in blocks of `frames` frames: a kick every
// KickEvery blocks of 64 frames, at the start of the block it falls in.
float kickLevel(qdvhost::PluginHost& host, float rate, int frames = Frames) {
    constexpr int64_t Spacing = int64_t{KickEvery} * Frames;
    Outputs outputs(host.effect(), frames);
    float level = 0.0f;
    bool finite = true;
    for (int64_t start = 0; start < static_cast<int64_t>(rate); start += frames) {
        std::vector<qdvhost::MidiAt> events;
        if ((start + frames - 1) / Spacing > (start - 1) / Spacing || start == 0)
            events.push_back(kick(start));
        host.processBlock(start, frames, 120.0, events, outputs.pointers.data());
        level = std::max(level, outputs.peak(finite));
    }
    EXPECT_TRUE(finite);
    return level;
}

// The same in a fresh instance, given the program and the rate.
float kitLevelAt(const char* plugin, const Bytes& program, float rate) {
    qdvhost::PluginHost host;
    if (!startPlugin(host, plugin, program))
        return 0.0f;
    host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    const float level = kickLevel(host, rate);
    host.suspend();
    host.close();
    return level;
}

TEST(VstPlayingThreads, RateChangesWhileAnotherThreadProcessesKeepTheKitsLevel) {
    const Bytes program = padProgram(0, true);
    ASSERT_FALSE(program.empty());
    for (const char* plugin : Plugins) {
        SCOPED_TRACE(plugin);
        float level = 0.0f;
        for (float rate : Rates)
            level = std::max(level, kitLevelAt(plugin, program, rate));
        ASSERT_GT(level, SoundingPeak) << "the kick sounds";

        qdvhost::PluginHost host;
        if (!startPlugin(host, plugin, program))
            continue;
        AudioThread audio(host, KickEvery);
        audio.blocksLater(4);
        // The host's thread changes the rate while the other thread goes on
        // processing, every other time with a suspend and resume around it.
        Rounds_c rounds;
        while (rounds.more()) {
            const int k = rounds.count();
            const float rate = Rates[k % RateCount];
            changeWhileProcessing(host, k % 2 == 1, [&] { host.dispatch(effSetSampleRate, 0, 0, nullptr, rate); });
            audio.blocksLater(KickEvery / 2);
        }
        audio.blocksLater(KickEvery);
        audio.stop();
        expectTheKitsLevel(audio, level);
        if (rounds.byHand())
            std::printf("%s: %d rate changes over %lld blocks, peak %g of %g\n", plugin, rounds.count(),
                        static_cast<long long>(audio.processed()), audio.peak(), level);
        host.suspend();
        host.close();
    }
}

// The host's thread opens the editor (without a window: drawn off screen),
// gives it idle time and closes it while the other thread processes notes:
// the editor follows the notes and the pages' marks the audio thread
// makes, and the kit plays on at its level.
TEST(VstPlayingThreads, TheEditorOpensAndClosesWhileAnotherThreadProcesses) {
    const Bytes program = padProgram(0, true);
    ASSERT_FALSE(program.empty());
    for (const char* plugin : Plugins) {
        SCOPED_TRACE(plugin);
        const float level = kitLevelAt(plugin, program, Rate);
        ASSERT_GT(level, SoundingPeak) << "the kick sounds";
        qdvhost::PluginHost host;
        if (!startPlugin(host, plugin, program))
            continue;
        AudioThread audio(host, KickEvery);
        audio.blocksLater(4);
        Rounds_c rounds;
        int opened = 0;
        while (rounds.more()) {
            opened += host.editorOpen(nullptr) ? 1 : 0;
            for (int idle = 0; idle < 3; ++idle) {
                audio.blocksLater(2);
                host.editorIdle();
            }
            host.editorClose();
            audio.blocksLater(1);
        }
        audio.blocksLater(KickEvery);
        audio.stop();
        EXPECT_EQ(opened, rounds.count()) << "the editor opened each time";
        expectTheKitsLevel(audio, level);
        if (rounds.byHand())
            std::printf("%s: %d editor openings over %lld blocks\n", plugin, rounds.count(),
                        static_cast<long long>(audio.processed()));
        host.suspend();
        host.close();
    }
}

// The loudest sample of `blocks` blocks of the outputs' length, the given
// events in the first.
float processFor(qdvhost::PluginHost& host, Outputs& outputs, int64_t& frame, int blocks,
                 const std::vector<qdvhost::MidiAt>& first = {}) {
    const int frames = static_cast<int>(outputs.channels.empty() ? Frames : outputs.channels[0].size());
    float p = 0.0f;
    bool finite = true;
    for (int b = 0; b < blocks; ++b) {
        std::vector<qdvhost::MidiAt> events;
        if (b == 0)
            for (qdvhost::MidiAt e : first) {
                e.frame += frame;
                events.push_back(e);
            }
        host.processBlock(frame, frames, 120.0, events, outputs.pointers.data());
        frame += frames;
        p = std::max(p, outputs.peak(finite));
    }
    EXPECT_TRUE(finite);
    return p;
}

// The block sizes the host's thread announces in turn, and the sizes of the
// blocks the other thread processes meanwhile: many of them longer than
// the size announced at the time, as some hosts send.
constexpr int AnnouncedSizes[] = {64, 32, 512, 17, 256};
constexpr int AnnouncedCount = sizeof AnnouncedSizes / sizeof AnnouncedSizes[0];
const std::vector<int> ProcessedSizes = {64, 300, 17, 1024};
// A kick every so many of those blocks (about 16 a second).
constexpr int KickEveryBlock = 8;

// The peak of one kick at full velocity, processed in blocks of `frames`
// frames for two seconds (it has died away by then) once half a second has
// passed without a sound; -1 when none did within five seconds.
float kickAlone(qdvhost::PluginHost& host, int frames) {
    Outputs outputs(host.effect(), frames);
    int64_t frame = 0;
    const int halfSecond = static_cast<int>(Rate) / 2 / frames + 1;
    int waited = 0;
    while (processFor(host, outputs, frame, halfSecond) > SilentPeak)
        if (++waited == 10)
            return -1.0f;
    return processFor(host, outputs, frame, 4 * halfSecond, {kick(0)});
}

TEST(VstPlayingThreads, BlockSizeChangesWhileAnotherThreadProcessesKeepTheKitsLevel) {
    const Bytes program = padProgram(0, true, true);
    ASSERT_FALSE(program.empty());
    for (const char* plugin : Plugins) {
        SCOPED_TRACE(plugin);
        const float level = kitLevelAt(plugin, program, Rate);
        ASSERT_GT(level, SoundingPeak) << "the kick sounds";
        float alone = 0.0f;
        {
            qdvhost::PluginHost fresh;
            if (!startPlugin(fresh, plugin, program))
                continue;
            alone = kickAlone(fresh, Frames);
            fresh.suspend();
            fresh.close();
        }
        ASSERT_GT(alone, SoundingPeak) << "the kick sounds";

        qdvhost::PluginHost host;
        if (!startPlugin(host, plugin, program))
            continue;
        AudioThread audio(host, KickEveryBlock, ProcessedSizes);
        audio.blocksLater(4);
        // The host's thread announces another block size while the other
        // thread goes on processing, every other time with a suspend and
        // resume around it.
        Rounds_c rounds;
        int announced = Frames;
        while (rounds.more()) {
            const int k = rounds.count();
            announced = AnnouncedSizes[k % AnnouncedCount];
            changeWhileProcessing(host, k % 2 == 1, [&] { host.dispatch(effSetBlockSize, 0, announced); });
            audio.blocksLater(KickEveryBlock);
        }
        audio.blocksLater(KickEveryBlock);
        audio.stop();
        expectTheKitsLevel(audio, level);
        if (rounds.byHand())
            std::printf("%s: %d block size changes over %lld blocks, peak %g of %g\n", plugin, rounds.count(),
                        static_cast<long long>(audio.processed()), audio.peak(), level);

        // Then a kick alone sounds as in a fresh instance, in blocks of the
        // size announced last and in blocks five times as long.
        for (int frames : {announced, 5 * announced}) {
            SCOPED_TRACE(frames);
            const float after = kickAlone(host, frames);
            EXPECT_GT(after, alone / HalfDb);
            EXPECT_LT(after, alone * HalfDb);
        }
        host.suspend();
        host.close();
    }
}

// Hosts send the rate and the block size again with every transport start
// or visit to their settings: the same values change nothing, so every
// block of a kick started at its beginning sounds while they come.
constexpr int RepeatedSize = 512;
constexpr int Repeats = 100;

TEST(VstPlayingThreads, TheSameRateOrBlockSizeAgainWhileAnotherThreadProcessesSilencesNoBlock) {
    const Bytes program = padProgram(0, true, true);
    ASSERT_FALSE(program.empty());
    for (const char* plugin : Plugins) {
        SCOPED_TRACE(plugin);
        qdvhost::PluginHost host;
        if (!startPlugin(host, plugin, program))
            continue;
        host.dispatch(effSetBlockSize, 0, RepeatedSize);
        // A kick at the start of every block.
        AudioThread audio(host, 1, {RepeatedSize});
        audio.blocksLater(4);
        ASSERT_EQ(audio.silentBlocks(), 0) << "every block of a kick sounds";
        for (int k = 0; k < Repeats; ++k) {
            host.dispatch(effSetSampleRate, 0, 0, nullptr, Rate);
            audio.blocksLater(1);
        }
        const int64_t afterRates = audio.silentBlocks();
        for (int k = 0; k < Repeats; ++k) {
            host.dispatch(effSetBlockSize, 0, RepeatedSize);
            audio.blocksLater(1);
        }
        const int64_t afterSizes = audio.silentBlocks() - afterRates;
        audio.stop();
        EXPECT_EQ(afterRates, 0) << "silent blocks of " << audio.processed() << " while the same rate came again";
        EXPECT_EQ(afterSizes, 0) << "silent blocks while the same block size came again";
        EXPECT_TRUE(audio.allFinite());
        host.suspend();
        host.close();
    }
}

TEST(VstPlayingThreads, NotesSentAtAnUnusableRateAreDroppedWithItsSound) {
    const Bytes program = padProgram(0);
    ASSERT_FALSE(program.empty());
    // Two seconds: the kick has died away.
    constexpr int Quiet = 2 * 44100 / Frames;
    constexpr int Notes = 20;
    for (const char* plugin : Plugins) {
        SCOPED_TRACE(plugin);
        qdvhost::PluginHost host;
        if (!startPlugin(host, plugin, program))
            continue;
        Outputs outputs(host.effect());
        int64_t frame = 0;
        const float one = processFor(host, outputs, frame, Quiet, {kick(0)});
        ASSERT_GT(one, SoundingPeak) << "one kick";
        ASSERT_LT(processFor(host, outputs, frame, 4), SilentPeak) << "the kick has died away";

        // No suspend: the host only moves the rate away and back.
        host.dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
        float meanwhile = 0.0f;
        for (int n = 0; n < Notes; ++n)
            meanwhile = std::max(meanwhile, processFor(host, outputs, frame, 1, {kick(n % Frames)}));
        EXPECT_LT(meanwhile, SilentPeak) << "at the unusable rate";
        host.dispatch(effSetSampleRate, 0, 0, nullptr, Rate);
        EXPECT_LT(processFor(host, outputs, frame, Quiet), SilentPeak) << "the notes sent meanwhile start";

        // Notes go through again, one kick as loud as before.
        const float again = processFor(host, outputs, frame, Quiet, {kick(0)});
        EXPECT_GT(again, one / OneDb);
        EXPECT_LT(again, one * OneDb);
        host.suspend();
        host.close();
    }
}

} // namespace
