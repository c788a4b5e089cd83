// A host hands the deliverables a sample rate the engine cannot run at
// while they play, or between a suspend and a resume (no number, infinite,
// 0, negative, below 8 kHz or above 384 kHz, just outside included): they
// render silence, never a value that is not a number, and sound again as
// soon as the host gives a usable rate. What sounded when the rate became
// unusable (a voice, its insert delay, the reverb it was sent into) never
// comes back.
#include "dsp/Delay2_c.h"
#include "dsp/GloVolPan_c.h"
#include "shells/vst/tests/KickProgram.h"
#include "shells/vst/tests/StartedPlugin.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int BlockSize = 256;
constexpr int Blocks = 16;
constexpr float UsableRate = 44100.0f;
// A kick at full velocity peaks far above this; the engine's silence (its
// output left cleared) stays far below the other.
constexpr float SoundingPeak = 0.05f;
constexpr float SilentPeak = 1e-5f;

struct Level {
    float peak = 0.0f;
    bool allFinite = true;
};

Level levelOf(const qdvhost::RenderResult& result) {
    Level level;
    for (const std::vector<float>& channel : result.channels)
        for (float v : channel) {
            if (!std::isfinite(v))
                level.allFinite = false;
            else
                level.peak = std::max(level.peak, std::fabs(v));
        }
    return level;
}

qdvhost::HostSetup kickEveryRender() {
    qdvhost::HostSetup setup;
    setup.sampleRate = UsableRate;
    setup.blockSize = BlockSize;
    setup.length = BlockSize * Blocks;
    setup.midi.push_back({17, {0x90, static_cast<uint8_t>(vsttest::KickKey), 127}});
    setup.midi.push_back({BlockSize * 8, {0x80, static_cast<uint8_t>(vsttest::KickKey), 0}});
    return setup;
}

const char* const Plugins[] = {QDV_VST_PLUGIN, QDV_VST32_PLUGIN};
// A delay's feedback (percent) that keeps its echoes going for seconds.
constexpr int LongFeedback = 95;
const float Unusable[] = {std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          0.0f,
                          -44100.0f,
                          -std::numeric_limits<float>::infinity(),
                          1000.5f,
                          7999.5f,
                          384000.5f,
                          768000.0f};

} // namespace

TEST(VstSampleRate, AnUnusableRateWhilePlayingGivesSilenceAndAUsableOneSoundAgain) {
    const std::vector<uint8_t> program = vsttest::kickProgram();
    ASSERT_FALSE(program.empty());
    for (const char* plugin : Plugins) {
        for (const float rate : Unusable) {
            SCOPED_TRACE(std::string(plugin) + " at " + std::to_string(rate));
            qdvhost::PluginHost host(kickEveryRender());
            if (!vsttest::startWithState(host, plugin, program, true))
                continue;
            const Level before = levelOf(host.render());
            EXPECT_TRUE(before.allFinite);
            EXPECT_GT(before.peak, SoundingPeak) << "the kick sounds at a usable rate";

            host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            Level at = levelOf(host.render());
            EXPECT_TRUE(at.allFinite) << "while resumed";
            EXPECT_LT(at.peak, SilentPeak) << "while resumed";
            host.suspend();
            host.resume();
            at = levelOf(host.render());
            EXPECT_TRUE(at.allFinite) << "resumed at that rate";
            EXPECT_LT(at.peak, SilentPeak) << "resumed at that rate";
            // Given between a suspend and a resume, as hosts give a rate.
            host.dispatch(effSetSampleRate, 0, 0, nullptr, UsableRate);
            host.suspend();
            host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            host.resume();
            at = levelOf(host.render());
            EXPECT_TRUE(at.allFinite) << "given between a suspend and a resume";
            EXPECT_LT(at.peak, SilentPeak) << "given between a suspend and a resume";

            host.dispatch(effSetSampleRate, 0, 0, nullptr, UsableRate);
            host.suspend();
            host.resume();
            const Level after = levelOf(host.render());
            EXPECT_TRUE(after.allFinite);
            EXPECT_GT(after.peak, SoundingPeak) << "a usable rate again";
            host.suspend();
            host.close();
        }
    }
}

namespace {

// The kick on pad 0 through a delay of long feedback in its first insert
// slot, and sent at full level into such a delay (every send unit of the
// kit's sends holds one): a state whose sound goes on long after its note.
std::vector<uint8_t> kickWithTailsBank() {
    using G = VandrelGloIns_c;
    vsttest::OpenedEngine made;
    Vandrel_c* e = made.engine();
    if (e == nullptr)
        return {};
    VandrelGloIns_c& set = e->getInsSet();
    set.setParaVal(0, G::pGen0Type, G::GenKick1);
    set.setParaVal(0, G::effType(0), G::EffDelay);
    set.setParaVal(0, G::effOn(0), 1);
    e->getChannel(0).getEffect(0, G::EffDelay)->setParaVal(0, Delay2_c::ParaFeed, LongFeedback);
    e->getChannel(0).getOutputStage(1).setParaVal(0, GloVolPan_c::ParaLevel, 0);
    for (int unit = 0; unit < Vandrel_c::SendsPerGroup; ++unit) {
        VandrelFxSend_c& send = e->getSendUnit(unit);
        send.setParaVal(unit, VandrelFxSend_c::ParaType0, VandrelFxSend_c::TypeDelay);
        send.setParaVal(unit, VandrelFxSend_c::ParaOn0, 1);
        send.getEffect(0, VandrelFxSend_c::TypeDelay)->setParaVal(unit, Delay2_c::ParaFeed, LongFeedback);
    }
    return made.chunk(vsttest::BankChunk);
}

// The loudest sample of `blocks` blocks processed on the calling thread,
// a kick at full velocity at the start of the first when asked; false in
// `finite` for any sample that is not a number.
float play(qdvhost::PluginHost& host, int64_t& frame, int blocks, bool kick, bool& finite) {
    const int outputs = std::max(host.effect()->numOutputs, 0);
    std::vector<std::vector<float>> channels(static_cast<size_t>(outputs), std::vector<float>(BlockSize));
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back(c.data());
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        std::vector<qdvhost::MidiAt> events;
        if (kick && b == 0)
            events.push_back({frame, {0x90, static_cast<uint8_t>(vsttest::KickKey), 127}});
        host.processBlock(frame, BlockSize, 120.0, events, pointers.data());
        frame += BlockSize;
        for (const auto& c : channels)
            for (float v : c) {
                if (!std::isfinite(v))
                    finite = false;
                else
                    peak = std::max(peak, std::fabs(v));
            }
    }
    return peak;
}

// Blocks of a second at the usable rate.
constexpr int SecondBlocks = static_cast<int>(UsableRate) / BlockSize + 1;

} // namespace

TEST(VstSampleRate, WhatSoundsWhenTheRateBecomesUnusableNeverComesBack) {
    const std::vector<uint8_t> bank = kickWithTailsBank();
    ASSERT_FALSE(bank.empty());
    for (const char* plugin : Plugins) {
        // How long the kick and its tails sound at a usable rate.
        float tail = 0.0f;
        {
            qdvhost::PluginHost host(kickEveryRender());
            if (!vsttest::startWithState(host, plugin, bank, false))
                continue;
            int64_t frame = 0;
            bool finite = true;
            play(host, frame, SecondBlocks, true, finite);
            tail = play(host, frame, SecondBlocks, false, finite);
            EXPECT_TRUE(finite);
            host.suspend();
            host.close();
        }
        ASSERT_GT(tail, SilentPeak) << plugin << ": the tails sound on for more than a second";

        for (const float rate : {0.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN(), -44100.0f}) {
            SCOPED_TRACE(std::string(plugin) + " at " + std::to_string(rate));
            qdvhost::PluginHost host(kickEveryRender());
            if (!vsttest::startWithState(host, plugin, bank, false))
                continue;
            int64_t frame = 0;
            bool finite = true;
            EXPECT_GT(play(host, frame, 8, true, finite), SoundingPeak) << "the kick sounds";
            // No suspend: the host only moves the rate away and back.
            host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            EXPECT_LT(play(host, frame, SecondBlocks, false, finite), SilentPeak) << "at the unusable rate";
            host.dispatch(effSetSampleRate, 0, 0, nullptr, UsableRate);
            EXPECT_LT(play(host, frame, 2 * SecondBlocks, false, finite), SilentPeak)
                << "what sounded comes back";
            EXPECT_GT(play(host, frame, 8, true, finite), SoundingPeak) << "a new kick sounds";
            EXPECT_TRUE(finite);
            host.suspend();
            host.close();
        }
    }
}
