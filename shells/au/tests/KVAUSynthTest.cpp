// The drum machine's Audio Unit in process, opened through its dispatcher as
// a host opens it: the hosts it treats apart, its buses and formats, the
// empty parameter surface, the MIDI ring, the render with its catch-up of
// skipped host time, the time record and the other host services the
// engine asks for, the state and the unit's own properties. A rate the
// engine cannot run, a bus at another rate than the unit's and a state with
// a block no part takes are refused and change nothing; a damaged state is
// refused, changes nothing and is told.
#include "engine/tests/LargestState.h"
#include "shells/au/tests/AUQDVRoutedKit.h"
#include "shells/au/tests/AUQDVTestUnit.h"
#include "base/ScriptedResponder_c.h"
#include "tests/support/DamagedStates.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnknownBlockStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using auqdvtest::HostTime;
using auqdvtest::OpenUnit;
using auqdvtest::ProbeUnit;

// Host identities the tests open units under; the unit decides its quirks, bus count and product
// name from this identifier and the version passed beside it. kRate is the rate a fresh unit
// reports on every bus, which the refusal tests expect to find unchanged.
constexpr const char* kLogic = "com.apple.logic.pro";
constexpr const char* kOlderLogic = "de.emagic.Logic";
constexpr const char* kGarageBand = "com.apple.garageband";
constexpr double kRate = 44100.0;

// ---- Hosts, buses and formats -------------------------------------------------

TEST(KVAUSynthHosts, EachHostGetsItsFlagsItsBusesAndItsName) {
    // One row per host identity: the four quirk flags, the output bus count and the product name
    // expected for it. The rows pin the version boundaries: under kLogic, 7.0.1 gets no host
    // position and twelve buses, 7.2 gets a position but still twelve, and 8.0.0 gets a position
    // and sixteen. An upper-case identifier with a suffix is still taken as kLogic, and a null
    // version falls back to the generic name and sixteen buses.
    const struct Row {
        const char* identifier;
        const char* version;
        bool singleBus, useTransport, positionFromHost, twelveBuses;
        UInt32 buses;
        const char* name;
    } rows[] = {
        {kLogic, "7.0.1", false, true, false, true, 12, "Logic"},
        {kLogic, "8.0.0", false, true, true, false, 16, "Logic"},
        {kLogic, "7.2", false, true, true, true, 12, "Logic"},
        {"COM.APPLE.LOGIC10", "7.0", false, true, false, true, 12, "Logic"},
        {kOlderLogic, "6.4.1", true, false, false, false, 1, "Logic"},
        {kOlderLogic, "6.4.3", true, true, false, false, 1, "Logic"},
        {"de.emagic.logicplatinum", "6.4.10", true, false, false, false, 1, "Logic"},
        {kOlderLogic, "6.5", false, true, false, false, 16, "Logic"},
        {kGarageBand, "1.0", false, false, false, false, 16, "GarageBand"},
        {kGarageBand, "6.0.0", false, true, true, false, 16, "GarageBand"},
        {kGarageBand, "5.1", false, true, false, false, 16, "GarageBand"},
        {"org.example.host", "2.0", false, true, true, false, 16, "AudioUnit"},
        {kLogic, nullptr, false, true, true, false, 16, "AudioUnit"},
    };
    for (const Row& r : rows) {
        // The ternary keeps a null version from reaching std::string, which must not be built from
        // a null pointer; the trace then names the failing row.
        SCOPED_TRACE(std::string(r.identifier) + " " + (r.version ? r.version : "(no version)"));
        // Opening under an identity is what sets the quirks: they are read straight after, before
        // any Initialize.
        OpenUnit u(r.identifier, r.version);
        const kvau::HostQuirks_t& q = u.unit().quirks();
        EXPECT_EQ(q.hostSingleBus, r.singleBus);
        EXPECT_EQ(q.hostUseTransportState, r.useTransport);
        EXPECT_EQ(q.hostTransportSamplePos, r.positionFromHost);
        EXPECT_EQ(q.hostTwelveBuses, r.twelveBuses);
        UInt32 buses = 0;
        // The bus count is read before Initialize, so it follows from the identity alone.
        EXPECT_EQ(u.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, buses), noErr);
        EXPECT_EQ(buses, r.buses);
        // The buffer is zero-filled, so a name written without a terminator still ends inside it.
        char product[64] = {};
        EXPECT_TRUE(u.unit().getHostProductString(product));
        EXPECT_STREQ(product, r.name);
    }
}

// The channel count is eight stereo buses plus one channel for each mono bus. Sixteen buses give 8
// * 2 + 8 = 24, twelve give 8 * 2 + 4 = 20, and a single bus carries one stereo pair, so 2.
TEST(KVAUSynthHosts, InitializeNamesTheBusesAndCountsTheirChannels) {
    const struct Row {
        const char* identifier;
        const char* version;
        UInt32 buses, channels;
        // The host the engine finds on its own from the host name, checked against the unit's
        // detection so the two agree.
        int engineHost;
    } rows[] = {
        {"org.example.host", "1.0", 16, 24, Synth::HostOther},
        {kLogic, "7.0.1", 12, 20, Synth::HostLogic},
        {kOlderLogic, "6.4.1", 1, 2, Synth::HostLogic},
        {kGarageBand, "5.1", 16, 24, Synth::HostGarageBand},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.identifier);
        OpenUnit u(r.identifier, r.version);
        ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        EXPECT_EQ(u.unit().getNumOutputBuses(), r.buses);
        EXPECT_EQ(u.unit().getNumOutputChannels(), r.channels);
        EXPECT_EQ(u.unit().getHost(), r.engineHost) << "the engine's own detection of the host name";
        for (UInt32 e = 0; e < r.buses; ++e) {
            AUText* name = nullptr;
            ASSERT_EQ(u.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, e, name), noErr) << e;
            // Buses are named from 1: element 0 is "1:Stereo" and element 8, the first mono bus,
            // is "9:Mono".
            const std::string expected = std::to_string(e + 1) + (e < 8 ? ":Stereo" : ":Mono");
            EXPECT_EQ(std::string(name->text()), expected);
            // The name text is got as a reference the test gives back here, once per bus.
            name->release();
        }
        // The engine's outputs follow the channels the host connects.
        EXPECT_EQ(2 * u.unit().getStereoOutputs() + u.unit().getMonoOutputs(), static_cast<int>(r.channels));
    }
}

// Buses 0 to 7 are stereo pairs that take only two channels. Buses 8 to 15 are mono and take one
// or two, but not three. Element 16 does not exist, and neither does any input bus.
TEST(KVAUSynthFormats, PairsStayStereoMonoBusesTakeOneOrTwoAndNoSeventeenthBus) {
    OpenUnit u;
    // Each call asks for a canonical format at kRate with the given channel count on one output
    // bus and returns the unit's status.
    auto format = [&](UInt32 element, UInt32 channels) {
        const AudioStreamBasicDescription f = CanonicalStreamFormat(kRate, channels);
        return u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, element, f);
    };
    EXPECT_EQ(format(3, 1), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(format(7, 1), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(format(12, 2), noErr);
    EXPECT_EQ(format(12, 1), noErr);
    EXPECT_EQ(format(8, 3), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(format(16, 1), kAudioUnitErr_InvalidElement);
    const AudioStreamBasicDescription pair = CanonicalStreamFormat(kRate, 2);
    EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, pair),
              kAudioUnitErr_InvalidElement);
    EXPECT_FALSE(u.unit().ValidFormat(kAudioUnitScope_Input, 0, pair));
    EXPECT_FALSE(u.unit().ValidFormat(kAudioUnitScope_Output, 16, pair));
    // The bus count is the unit's: a host cannot change it.
    const UInt32 eight = 8;
    // The output bus count is refused as a property even before Initialize.
    EXPECT_EQ(u.set(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, eight),
              kAudioUnitErr_PropertyNotWritable);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // Once initialised, even the unit's own SetBusCount is refused with the initialised error.
    EXPECT_EQ(u.unit().SetBusCount(kAudioUnitScope_Output, 8), kAudioUnitErr_Initialized);
}

TEST(KVAUSynthFormats, OneBusTakesTwoToTwentyFourChannels) {
    // The kOlderLogic 6.4.3 identity gets a single bus, which takes anything from one stereo pair
    // to all twenty-four channels.
    OpenUnit u(kOlderLogic, "6.4.3");
    // The map walks the channel counts in ascending order: 1 and 25 are just outside the accepted
    // range, 2 and 24 are its ends.
    for (const auto& [channels, status] : std::map<UInt32, OSStatus>{
             {1, kAudioUnitErr_FormatNotSupported}, {2, noErr}, {24, noErr}, {25, kAudioUnitErr_FormatNotSupported}}) {
        const AudioStreamBasicDescription f = CanonicalStreamFormat(kRate, channels);
        EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, f), status) << channels;
    }
}

// Counts the property-change notices a listener hears, keyed by scope and element, so a test can
// check that each bus is told exactly once.
struct Notices {
    std::map<std::pair<AudioUnitScope, AudioUnitElement>, int> seen;
    // The listener callback: the user pointer is the Notices passed when the listener was added,
    // and the property ID is ignored because each test listens to one property.
    static void heard(void* user, AudioUnit, AudioUnitPropertyID, AudioUnitScope scope, AudioUnitElement element) {
        ++static_cast<Notices*>(user)->seen[{scope, element}];
    }
};

TEST(KVAUSynthFormats, AGlobalRateChangeReachesEveryBusWithOneNoticeEach) {
    OpenUnit u;
    Notices notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_StreamFormat, Notices::heard, &notices), noErr);
    const Float64 rate = 48000.0;
    ASSERT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate), noErr);
    // One notice on the global scope and one for each output bus from 1 to 15. Bus 0 gets none of
    // its own, since its format is the unit's and the global notice stands for it.
    std::map<std::pair<AudioUnitScope, AudioUnitElement>, int> expected{{{kAudioUnitScope_Global, 0}, 1}};
    for (UInt32 e = 1; e < 16; ++e)
        expected[{kAudioUnitScope_Output, e}] = 1;
    EXPECT_EQ(notices.seen, expected);
    for (UInt32 e = 0; e < 16; ++e) {
        AudioStreamBasicDescription f{};
        ASSERT_EQ(u.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, e, f), noErr);
        EXPECT_EQ(f.mSampleRate, rate) << e;
        // The new rate leaves the channel counts alone: pairs stay at two channels, mono buses at
        // one.
        EXPECT_EQ(f.mChannelsPerFrame, e < 8 ? 2u : 1u) << e;
    }
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // The engine keeps its rate as a float, and 48000 converts to it exactly.
    EXPECT_EQ(u.unit().getSampleRate(), 48000.0f) << "the engine runs at the unit's rate";
}

// The loudest sample over every channel while the factory kit's first pad
// (note 35) is struck at full velocity, four blocks of 256 frames from the
// sample time, which moves on. A reset first ends what still sounds from
// before, as a host's stop does.
float padLevel(OpenUnit& u, double& sampleTime) {
    // Four blocks of 256 frames make 1024 frames, long enough for the strike's peak to fall
    // inside.
    constexpr UInt32 Block = 256, Blocks = 4;
    // The reset ends sound left from an earlier call, so each call measures one fresh strike.
    EXPECT_EQ(AudioUnitReset(u.get(), kAudioUnitScope_Global, 0), noErr);
    float peak = 0.0f;
    for (UInt32 b = 0; b < Blocks; ++b) {
        // The pad is struck once, at frame 0 of the first block. The status byte carries
        // KitChannel minus one as its channel nibble.
        if (b == 0) {
            EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90 | (auqdvtest::KitChannel - 1), auqdvtest::FirstPadNote,
                                           auqdvtest::FullVelocity, 0),
                      noErr);
        }
        std::vector<std::vector<float>> channels;
        EXPECT_EQ(u.render(sampleTime, Block, &channels), noErr);
        // The caller's sample time advances by exactly one block, so the next render, even one
        // from a later call, is contiguous. A gap would make a unit without a host position catch
        // up the skipped frames first.
        sampleTime += Block;
        for (const auto& c : channels)
            peak = std::max(peak, qdvtest::peakOf(c, 0, static_cast<int64_t>(c.size())));
    }
    return peak;
}

// An initialised unit playing the factory kit, loaded as a user loads a kit.
void playFactoryKit(OpenUnit& u) {
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // importKit answers 1 when the kit file is taken, which the sound checks rely on.
    ASSERT_EQ(u.unit().importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
}

// The engine renders silence below 8 kHz and above 384 kHz: such a rate
// (just outside the bounds too) is refused before and after Initialize, by
// the unit's rate and its own format, and the unit keeps its rate and its
// sound.
TEST(KVAUSynthFormats, ARateTheEngineCannotRunIsRefusedInitialisedOrNotAndChangesNothing) {
    // Rates far outside the engine's range and half a hertz past each bound, on both sides.
    for (const Float64 rate :
         {500.0, 1000.5, Synth::LowestSampleRate - 0.5, Synth::HighestSampleRate + 0.5, 768000.0}) {
        SCOPED_TRACE(rate);
        OpenUnit u;
        // Checks both ways a host can set a rate, the global rate and bus 0's format, and then
        // checks that every one of the sixteen buses still reports kRate.
        auto refused = [&] {
            EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate),
                      kAudioUnitErr_FormatNotSupported);
            EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                            CanonicalStreamFormat(rate, 2)),
                      kAudioUnitErr_FormatNotSupported);
            for (UInt32 e = 0; e < 16; ++e) {
                Float64 now = 0.0;
                ASSERT_EQ(u.get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, e, now), noErr);
                EXPECT_EQ(now, kRate) << e;
            }
        };
        // The refusal is checked once before Initialize and again after the kit plays, since an
        // initialised unit takes a different path.
        refused();
        playFactoryKit(u);
        double sampleTime = 0.0;
        // sampleTime carries over from this call to the later one, so the two measurements come
        // from one unbroken timeline.
        const float level = padLevel(u, sampleTime);
        // A drum struck at full velocity peaks well above -20 dBFS.
        ASSERT_GT(level, 0.1f) << "the factory kit's first pad sounds";
        refused();
        EXPECT_EQ(u.unit().getSampleRate(), static_cast<float>(kRate)) << "the engine's rate";
        const float now = padLevel(u, sampleTime);
        // 0.89 and 1.12 are about -1 dB and +1 dB as amplitude ratios (10^(-1/20) is about 0.891
        // and 10^(1/20) is about 1.122), so the second strike must be within a decibel of the
        // first.
        EXPECT_GT(now, level * 0.89f) << "within a decibel of the strike before";
        EXPECT_LT(now, level * 1.12f);
    }
}

// A bus runs at the unit's rate: another rate is refused on any bus but
// the first, whose format is the unit's own and carries every bus.
TEST(KVAUSynthFormats, ABusTakesOnlyTheUnitsRateAndTheFirstBusCarriesEveryBus) {
    OpenUnit u;
    const Float64 other = 48000.0;
    // The same refusals are checked on the unit before and after Initialize; the loop reuses one
    // unit, so the second pass runs initialised.
    for (const bool initialised : {false, true}) {
        SCOPED_TRACE(initialised ? "initialised" : "not initialised");
        if (initialised) {
            ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        }
        // Bus 1 is a stereo pair and buses 8 and 15 are mono. Each is given its own channel count,
        // so only the rate differs from what the bus accepts.
        for (const UInt32 e : {1u, 8u, 15u}) {
            EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, e,
                            CanonicalStreamFormat(other, e < 8 ? 2 : 1)),
                      kAudioUnitErr_FormatNotSupported)
                << e;
            EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, e, other),
                      kAudioUnitErr_FormatNotSupported)
                << e;
            Float64 now = 0.0;
            ASSERT_EQ(u.get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, e, now), noErr);
            EXPECT_EQ(now, kRate) << e;
        }
    }
    // Bus 0's format carries the unit's rate: setting it moves every bus and the engine to 48000.
    ASSERT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, CanonicalStreamFormat(other, 2)),
              noErr);
    for (UInt32 e = 0; e < 16; ++e) {
        Float64 now = 0.0;
        ASSERT_EQ(u.get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, e, now), noErr);
        EXPECT_EQ(now, other) << e;
    }
    EXPECT_EQ(u.unit().getSampleRate(), static_cast<float>(other)) << "the engine follows the unit's rate";
    // Bus 9, a mono bus, accepts two channels at the new unit rate, which shows the earlier
    // refusals were about the rate alone.
    EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 9, CanonicalStreamFormat(other, 2)),
              noErr)
        << "a bus at the unit's rate";
}

// ---- Parameters ---------------------------------------------------------------

TEST(KVAUSynthParameters, NoneAreListedAndTheParameterCallsNeverOpenTheEngine) {
    OpenUnit u;
    AudioUnitParameterValue value = 0.25f;
    // With no parameters listed, global-scope set and get calls are refused for any ID.
    EXPECT_EQ(AudioUnitSetParameter(u.get(), 0, kAudioUnitScope_Global, 0, 0.5f, 0), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 7, kAudioUnitScope_Global, 0, &value), kAudioUnitErr_InvalidParameter);
    // Calls on other scopes or elements answer noErr and write nothing: value keeps the 0.25 it
    // held before the get.
    EXPECT_EQ(AudioUnitSetParameter(u.get(), 0, kAudioUnitScope_Output, 0, 0.5f, 0), noErr);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 0, kAudioUnitScope_Global, 1, &value), noErr);
    EXPECT_EQ(value, 0.25f);
    // Up to here no call has opened the engine; opens counts how many times it has been opened.
    EXPECT_FALSE(u.unit().isSynthOpened()) << "a parameter call on the render thread would stall it";
    EXPECT_EQ(u.unit().opens.load(), 0);

    // Both outputs are preset to values the call must overwrite, so a call that left them alone
    // would fail the checks.
    UInt32 size = 99;
    Boolean writable = 1;
    ASSERT_EQ(AudioUnitGetPropertyInfo(u.get(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              noErr);
    EXPECT_EQ(size, 0u);
    // The parameter list request is the first call that needs the engine, and it opens it once.
    EXPECT_TRUE(u.unit().isSynthOpened()) << "the list request opens the engine";
    EXPECT_EQ(u.unit().opens.load(), 1);
    EXPECT_EQ(u.unit().getNumParams(), 0) << "nor does the engine tell of any";
    AUArray* strings = nullptr;
    UInt32 bytes = sizeof strings;
    // Value strings are asked on the output scope and refused there as the wrong scope.
    EXPECT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Output, 0,
                                   &strings, &bytes),
              kAudioUnitErr_InvalidScope);
    // Every later call finds it open.
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // Initialize finds the engine already open and does not open it again.
    EXPECT_EQ(u.unit().opens.load(), 1);
}

// ---- MIDI and render ------------------------------------------------------------

TEST(KVAUSynthMidi, AFullRingKeepsTheFirst1023MessagesInOrder) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // 1024 note-ons on all sixteen channels, each with its own note, velocity and frame offset, so
    // order and content can be checked message by message.
    for (UInt32 i = 0; i < 1024; ++i)
        ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90 | (i % 16), i % 128, 1 + i % 127, i % 256), noErr);
    // The render hands the ring's messages to the engine. The ring holds 1023, so the 1024th
    // message was dropped.
    ASSERT_EQ(u.render(0, 512), noErr);
    const auto& events = u.unit().events;
    ASSERT_EQ(events.size(), 1023u);
    for (UInt32 i = 0; i < events.size(); ++i) {
        const std::array<uint8_t, 4> expected{static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i % 128),
                                              static_cast<uint8_t>(1 + i % 127), static_cast<uint8_t>(i % 256)};
        ASSERT_EQ(events[i], expected) << i;
    }
    // All 1023 reached the engine in one hand-over during that single render.
    EXPECT_EQ(u.unit().handOvers, 1);
    // The ring took its slots back: the next ones arrive.
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0xB3, 7, 100, 5), noErr);
    ASSERT_EQ(u.render(512, 512), noErr);
    ASSERT_EQ(events.size(), 1024u);
    EXPECT_EQ(events.back(), (std::array<uint8_t, 4>{0xB3, 7, 100, 5}));
    // System messages and bad bytes never reach the ring.
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0xF8, 0, 0, 0), noErr);
    // A data byte above 127 is refused outright.
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 200, 1, 0), kAudio_ParamError);
    ASSERT_EQ(u.render(1024, 512), noErr);
    EXPECT_EQ(events.size(), 1024u);
}

// A render at 1000, something between, a render at 2000: the blocks that
// reach the engine, where the unit then expects the next render, and the
// rate the engine renders at.
TEST(KVAUSynthRender, SkippedHostTimeIsRenderedOnlyWithoutAHostPosition) {
    // What happens between the render at 1000 and the render at 2000: nothing, a reset, a
    // zero-frame render at 2000, a new rate, or a rate the engine refuses.
    enum class Between { Nothing, Reset, EmptyPullAtTheNextStamp, NewRate, RateTheEngineCannotHold };
    // blocks lists the frame counts that reach the engine over both renders, and rate is the one
    // the unit and engine should end with.
    struct Case {
        const char* what;
        const char* identifier;
        const char* version;
        Between between;
        std::vector<VstInt32> blocks;
        double rate;
    } cases[] = {
        {"Logic 7.0.1 gives no position: the 488 frames between are rendered", kLogic, "7.0.1", Between::Nothing,
         {512, 488, 512}, kRate},
        {"a host position: nothing is caught up", kLogic, "8.0.0", Between::Nothing, {512, 512}, kRate},
        {"after Reset the place is not known", kLogic, "7.0.1", Between::Reset, {512, 512}, kRate},
        {"a pull of no frames at 2000 renders nothing and leaves 2000 to render", kLogic, "8.0.0",
         Between::EmptyPullAtTheNextStamp, {512, 512}, kRate},
        {"a new rate while initialised: the engine follows, and the place is not known", kLogic, "7.0.1",
         Between::NewRate, {512, 512}, 48000.0},
        {"a rate the engine cannot hold exactly is refused while initialised", kLogic, "7.0.1",
         Between::RateTheEngineCannotHold, {512, 488, 512}, kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenUnit u(c.identifier, c.version);
        ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        // The render at 1000 of 512 frames puts the next expected sample at 1512. A render at 2000
        // then leaves 2000 - 1512 = 488 frames skipped, which is the middle block in the catch-up
        // cases.
        ASSERT_EQ(u.render(1000, 512), noErr);
        EXPECT_EQ(u.unit().getNextSampleTime(), 1512.0);
        // The sample count before the second render, so the check at 528 measures only what the
        // render at 2000 added.
        const uint32_t counted = u.unit().getSampleCounter();
        switch (c.between) {
        case Between::Nothing:
            break;
        case Between::Reset:
            ASSERT_EQ(AudioUnitReset(u.get(), kAudioUnitScope_Global, 0), noErr);
            break;
        case Between::EmptyPullAtTheNextStamp:
            // A zero-frame render at 2000 sets the expected place to 2000 without moving it, so
            // the 512-frame render there finds no gap.
            ASSERT_EQ(u.render(2000, 0), noErr);
            break;
        case Between::NewRate:
            ASSERT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, c.rate), noErr);
            break;
        // While initialised the fractional rate is refused and changes nothing, so the place is
        // still known and the 488 frames are caught up, as in the first case. Before Initialize
        // the same rate is accepted and Initialize then fails.
        case Between::RateTheEngineCannotHold:
            EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, 44100.3),
                      kAudioUnitErr_FormatNotSupported);
            break;
        }
        ASSERT_EQ(u.render(2000, 512), noErr);
        EXPECT_EQ(u.unit().blocks, c.blocks);
        EXPECT_EQ(u.unit().getNextSampleTime(), 2512.0);
        // At least 512, because a catch-up adds its own frames on top of the block.
        EXPECT_GE(u.unit().getSampleCounter() - counted, 512u) << "the engine rendered the block at 2000";
        Float64 unitRate = 0.0;
        ASSERT_EQ(u.get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, unitRate), noErr);
        EXPECT_EQ(unitRate, c.rate);
        EXPECT_EQ(u.unit().getSampleRate(), static_cast<float>(c.rate)) << "the engine's rate";
    }
}

// This identity gets no host position, so skipped time is rendered. With a maximum of 256 frames
// per slice, a catch-up is cut into pieces of 256.
TEST(KVAUSynthRender, ACatchUpGoesInPiecesOfTheBlockSizeAndALongJumpIsARelocation) {
    OpenUnit u(kGarageBand, "5.1");
    const UInt32 frames = 256;
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // The first render puts the next expected sample at 256, and its block stays in blocks because
    // the list is not cleared until later.
    ASSERT_EQ(u.render(0, 256), noErr);
    const uint32_t before = u.unit().getSampleCounter();
    // A render at 1256 skips 1000 frames, cut as 256 + 256 + 256 + 232 before the block itself.
    // The engine's counter therefore moves by 1000 + 256.
    ASSERT_EQ(u.render(256 + 1000, 256), noErr);
    EXPECT_EQ(u.unit().blocks, (std::vector<VstInt32>{256, 256, 256, 256, 232, 256}));
    EXPECT_EQ(u.unit().getSampleCounter() - before, 1000u + 256u) << "the engine moved on by the whole gap";
    // One second is caught up, more is the host moving its position.
    u.unit().blocks.clear();
    // The next expected sample is 1256 + 256 = 1512. A render at 1512 + 44100 skips exactly one
    // second, which is still caught up: 44100 / 256 gives 172 full pieces and one of 68, so 173
    // pieces plus the block.
    ASSERT_EQ(u.render(1512 + kRate, 256), noErr);
    EXPECT_EQ(u.unit().blocks.size(), 1u + 173u);
    u.unit().blocks.clear();
    // The previous render leaves the next expected sample at 1512 + 44100 + 256 = 45868. A render
    // at 89969 skips 44101 frames, one more than a second, so it counts as a relocation and only
    // the block is rendered.
    ASSERT_EQ(u.render(1768 + 2 * kRate + 1, 256), noErr);
    EXPECT_EQ(u.unit().blocks, std::vector<VstInt32>{256});
    u.unit().blocks.clear();
    // An hour ahead is likewise a relocation, with no catch-up.
    ASSERT_EQ(u.render(3600.0 * kRate, 256), noErr);
    EXPECT_EQ(u.unit().blocks, std::vector<VstInt32>{256});
}

// Four blocks of 256 frames: every routed pad's strike must fall inside these 1024 frames.
constexpr UInt32 kKitBlock = 256, kKitBlocks = 4;

// The routed factory kit (loaded as a user loads a kit) played under a host
// identity, every mono bus given monoChannels channels: the host's channels,
// bus after bus.
std::vector<std::vector<float>> playRoutedKit(const char* identifier, const char* version, UInt32 monoChannels,
                                              int* missingChannels) {
    using namespace auqdvtest;
    std::vector<std::vector<float>> channels;
    OpenUnit u(identifier, version);
    UInt32 buses = 0;
    // The unit's bus count depends on the identity, so it is read before the mono buses are given
    // their channels.
    EXPECT_EQ(u.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, buses), noErr);
    // Each bus from VandrelLayoutAU.stereo on is given monoChannels channels before Initialize, so
    // the channel count the unit computes includes them.
    for (UInt32 e = VandrelLayoutAU.stereo; e < buses; ++e)
        EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, e,
                        CanonicalStreamFormat(kRate, monoChannels)),
                  noErr);
    EXPECT_EQ(AudioUnitInitialize(u.get()), noErr);
    ProbeUnit& engine = u.unit();
    EXPECT_EQ(engine.importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
    // Each pad is sent to its own engine output, so each host channel can be matched to one pad.
    routePadsToOwnOutputs(engine);
    const UInt32 noteOn = 0x90 | (KitChannel - 1);
    // Each pad is struck in the block that holds its strike frame, at the frame's offset within
    // that block. A strike frame of 600, for example, falls in block 2 at offset 88.
    for (UInt32 b = 0; b < kKitBlocks; ++b) {
        for (int p = 0; p < RoutedPads; ++p)
            if (strikeFrame(p) / kKitBlock == b) {
                EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), noteOn, FirstPadNote + p, FullVelocity,
                                               static_cast<UInt32>(strikeFrame(p) % kKitBlock)),
                          noErr);
            }
        // The blocks are rendered at 0, 256, 512 and 768, with no gaps, so nothing is caught up
        // and each channel ends with 1024 frames.
        EXPECT_EQ(u.render(kKitBlock * b, kKitBlock, &channels), noErr);
    }
    *missingChannels = engine.missingChannels;
    return channels;
}

// Host channel c carries engine channel c while both exist: the pad routed
// there, silent up to its strike and sounding from it. Host channels past
// the engine's stay silent, and engine channels no bus reaches still get
// memory to add into.
TEST(KVAUSynthRender, EveryChannelOfTheEngineGetsMemoryWhereverTheBusesEnd) {
    // hostChannels is the total of the bus formats. Sixteen buses give 24, twelve give 20 and one
    // bus gives 2, while mono buses given two channels each give 8 * 2 + 8 * 2 = 32.
    const struct {
        const char* what;
        const char* identifier;
        const char* version;
        UInt32 monoChannels;
        size_t hostChannels;
    } hosts[] = {
        {"16 buses", nullptr, nullptr, 1, 24},
        {"12 buses", kLogic, "7.0.1", 1, 20},
        {"one bus", kOlderLogic, "6.4.1", 1, 2},
        {"mono buses made stereo", nullptr, nullptr, 2, 32},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.what);
        int missing = -1;
        const std::vector<std::vector<float>> channels = playRoutedKit(h.identifier, h.version, h.monoChannels, &missing);
        // Zero even where the buses end before the engine's channels, as with twelve buses and 20
        // host channels.
        EXPECT_EQ(missing, 0);
        ASSERT_EQ(channels.size(), h.hostChannels);
        for (size_t c = 0; c < channels.size(); ++c) {
            const std::vector<float>& ch = channels[c];
            ASSERT_EQ(ch.size(), kKitBlock * kKitBlocks);
            const auto frames = static_cast<int64_t>(ch.size());
            // Host channels at or past kvau::EngineChannels have no engine channel behind them, so
            // they must stay silent.
            if (c >= static_cast<size_t>(kvau::EngineChannels)) {
                EXPECT_EQ(qdvtest::peakOf(ch, 0, frames), 0.0f) << "channel " << c << " is past the engine's";
                continue;
            }
            const int pad = auqdvtest::padOfEngineChannel(static_cast<int>(c));
            const int64_t first = qdvtest::firstSound(ch, 0, frames);
            // firstSound answers -1 for a silent channel, which fails this check because a strike
            // frame is never negative.
            EXPECT_GE(first, auqdvtest::strikeFrame(pad)) << "channel " << c << " (-1: silent), pad " << pad;
            // The sound must start within ModelStartFrames of the strike, so a channel carrying
            // another pad's sound fails here.
            EXPECT_LT(first, auqdvtest::strikeFrame(pad) + auqdvtest::ModelStartFrames)
                << "channel " << c << ", pad " << pad;
        }
    }
}

// ---- Time information -------------------------------------------------------------

TEST(KVAUSynthTime, ABeatWithoutAHostPositionGivesItsSamplePosition) {
    OpenUnit u;
    HostTime time;
    time.beat = 8.0;
    time.tempo = 120.0;
    // The time is given before Initialize, and the callbacks are read again on each request:
    // changing time later in the test changes the next answer.
    ASSERT_EQ(u.giveTime(time, true, false, false), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_EQ(u.render(0, 256), noErr);
    const VstTimeInfo* t = u.unit().getTimeInfo(kVstTempoValid | kVstPpqPosValid);
    ASSERT_NE(t, nullptr);
    // Without a host position the sample position comes from the beat: eight beats at 120 per
    // minute are 4 s, and 4 * 44100 = 176400.
    EXPECT_EQ(t->samplePos, 176400.0);
    EXPECT_EQ(t->sampleRate, kRate);
    EXPECT_EQ(t->ppqPos, 8.0);
    EXPECT_EQ(t->tempo, 120.0);
    EXPECT_EQ(t->flags, kVstPpqPosValid | kVstTempoValid);
    // A negative beat gives no position; no tempo gives no tempo flag.
    time.beat = -1.0;
    // A negative beat yields sample position 0.
    EXPECT_EQ(u.unit().getTimeInfo(kVstTempoValid)->samplePos, 0.0);
    time.beat = 8.0;
    // With no tempo the beat cannot be turned into samples, so the tempo flag drops and the
    // position is 0 while the beat stays valid.
    time.tempo = 0.0;
    t = u.unit().getTimeInfo(kVstTempoValid);
    EXPECT_EQ(t->flags, kVstPpqPosValid);
    EXPECT_EQ(t->samplePos, 0.0);
}

TEST(KVAUSynthTime, NoValidSampleTimeGivesNoTimeInformation) {
    OpenUnit u;
    HostTime time;
    ASSERT_EQ(u.giveTime(time), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // Until a render with a valid sample time, no time record is given.
    EXPECT_EQ(u.unit().getTimeInfo(0xFFFF), nullptr) << "nothing rendered yet";
    AudioTimeStamp stamp{};
    // A stamp with only host time valid still gives no record, because a sample time is required.
    stamp.mHostTime = 77;
    stamp.mFlags = kAudioTimeStampHostTimeValid;
    ASSERT_EQ(autest::renderAll(u.get(), stamp, 256), noErr);
    EXPECT_EQ(u.unit().getTimeInfo(0xFFFF), nullptr);
}

TEST(KVAUSynthTime, EveryFlagTheHostsCallbacksAllowIsSet) {
    OpenUnit u;
    HostTime time;
    time.beat = 12.5;
    time.tempo = 90.0;
    time.toNextBeat = 321;
    time.numerator = 7.0f;
    time.denominator = 8;
    time.downBeat = 10.5;
    time.changed = time.cycling = true;
    time.sample = 55555.0;
    time.cycleStart = 4.0;
    time.cycleEnd = 20.0;
    // Every field the host callbacks can supply is filled, so each corresponding flag and value
    // can be checked.
    ASSERT_EQ(u.giveTime(time), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // The stamp adds host time and SMPTE on top of the sample time at 1024, so the nanosecond and
    // SMPTE fields come from the stamp.
    AudioTimeStamp stamp = autest::sampleStamp(1024);
    stamp.mHostTime = 987654321;
    stamp.mSMPTETime.mType = kSMPTETimeType30;
    stamp.mSMPTETime.mCounter = 4321;
    stamp.mSMPTETime.mFlags = kSMPTETimeValid;
    stamp.mFlags |= kAudioTimeStampHostTimeValid | kAudioTimeStampSMPTETimeValid;
    ASSERT_EQ(autest::renderAll(u.get(), stamp, 256), noErr);

    const VstTimeInfo* t = u.unit().getTimeInfo(0xFFFF);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, kVstTransportChanged | kVstTransportPlaying | kVstTransportCycleActive | kVstNanosValid |
                            kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid | kVstSmpteValid |
                            kVstClockValid)
        << "all but the cycle position";
    // With a host position, the sample position is the host's own, not one derived from the beat.
    EXPECT_EQ(t->samplePos, 55555.0) << "the host's own position";
    EXPECT_EQ(t->nanoSeconds, 987654321.0);
    EXPECT_EQ(t->smpteFrameRate, 3);
    EXPECT_EQ(t->smpteOffset, 4321);
    EXPECT_EQ(t->ppqPos, 12.5);
    EXPECT_EQ(t->tempo, 90.0);
    EXPECT_EQ(t->samplesToNextClock, 321);
    EXPECT_EQ(t->timeSigNumerator, 7);
    EXPECT_EQ(t->timeSigDenominator, 8);
    EXPECT_EQ(t->barStartPos, 10.5);
    EXPECT_EQ(t->cycleStartPos, 4.0);
    EXPECT_EQ(t->cycleEndPos, 20.0);

    // Only what the request asks for is asked of the host.
    const int asked[3] = {time.asked[0], time.asked[1], time.asked[2]};
    // A request for nanoseconds alone sets only that flag and calls only the callback whose
    // counter is the third one.
    t = u.unit().getTimeInfo(kVstNanosValid);
    EXPECT_EQ(t->flags, kVstNanosValid);
    EXPECT_EQ(time.asked[0], asked[0]) << "the position came from the host: no beat needed";
    EXPECT_EQ(time.asked[1], asked[1]);
    EXPECT_EQ(time.asked[2], asked[2] + 1) << "the sample in the time line only";

    // SMPTE types map to the VST frame rates; a type past them gives none.
    const VstInt32 rates[] = {0, 1, 5, 3, 2, 4};
    for (UInt32 type = 0; type <= 6; ++type) {
        stamp.mSMPTETime.mType = type;
        // Each render moves on one block, so the renders stay contiguous.
        stamp.mSampleTime += 256;
        ASSERT_EQ(autest::renderAll(u.get(), stamp, 256), noErr);
        t = u.unit().getTimeInfo(kVstSmpteValid);
        // Type 6 is past the table and clears the SMPTE flag.
        if (type < 6)
            EXPECT_EQ(t->smpteFrameRate, rates[type]) << type;
        else
            EXPECT_EQ(t->flags & kVstSmpteValid, 0) << type;
    }
    // Callbacks that fail set nothing: what is left comes from the stamp.
    time.status = -1;
    EXPECT_EQ(u.unit().getTimeInfo(0xFFFF)->flags, kVstNanosValid);
}

TEST(KVAUSynthTime, HostsWithoutTheTransportCallbackAreNeverAskedForIt) {
    // The kGarageBand 1.0 identity has useTransport false, so the transport callback is never
    // called and no transport flag is set.
    OpenUnit u(kGarageBand, "1.0");
    HostTime time;
    time.beat = 4.0;
    ASSERT_EQ(u.giveTime(time), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_EQ(u.render(0, 256), noErr);
    const VstTimeInfo* t = u.unit().getTimeInfo(0xFFFF);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(time.asked[2], 0);
    EXPECT_EQ(t->flags & (kVstTransportChanged | kVstTransportPlaying | kVstTransportCycleActive), 0);
    // 88200 frames are two seconds at 44100 Hz, derived from beat 4 because this identity gives no
    // host position.
    EXPECT_EQ(t->samplePos, 88200.0) << "the position from the beat";
}

// ---- Host services -------------------------------------------------------------

TEST(KVAUSynthServices, TheEngineHearsTheCanDoAnswersNamesAndConnections) {
    OpenUnit u;
    ProbeUnit& p = u.unit();
    // The matching is case-sensitive: "sendVstMidiEvent" answers 1 but "sendvstmidievent" answers
    // 0. An empty string and any unknown text answer 0.
    const std::pair<const char*, VstInt32> answers[] = {
        {"sendVstEvents", 1}, {"sendVstMidiEvent", 1}, {"sendVstTimeInfo", 1}, {"receiveVstEvents", 0},
        {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 0}, {"reportConnectionChanges", 0},
        {"acceptIOChanges", 0}, {"sizeWindow", 0}, {"asyncProcessing", 0}, {"offline", 0}, {"supplyIdle", 0},
        {"supportShell", 0}, {"canDoSendVstMidiEventFlagIsRealtime", 1}, {"sendvstmidievent", 0}, {"", 0},
        {"somethingElse", 0},
    };
    for (const auto& [text, answer] : answers) {
        // Each text is passed through a writable copy, and a null pointer separately answers 0.
        std::string copy(text);
        EXPECT_EQ(p.canHostDo(copy.data()), answer) << text;
    }
    EXPECT_EQ(p.canHostDo(nullptr), 0);
    char text[64];
    EXPECT_TRUE(p.getHostVendorString(text));
    EXPECT_STREQ(text, "Kelvara");
    EXPECT_EQ(p.getHostVendorVersion(), 1);
    // Edits are announced to no one: beginEdit and endEdit both answer false.
    EXPECT_FALSE(p.beginEdit(0));
    EXPECT_FALSE(p.endEdit(0));
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // After Initialize outputs 0 to 23, the default unit's 24 channels, count as connected, 24 and
    // -1 do not, and there are no inputs.
    EXPECT_TRUE(p.isOutputConnected(0));
    EXPECT_TRUE(p.isOutputConnected(23));
    EXPECT_FALSE(p.isOutputConnected(24));
    EXPECT_FALSE(p.isOutputConnected(-1));
    EXPECT_FALSE(p.isInputConnected(0));
}

// Records what the unit's MIDI output callback receives: each packet's bytes, its timestamp, the
// stamp's sample time and the output number. answer is what the callback returns, so a test can
// make it refuse.
struct MidiOut {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<UInt64> times;
    std::vector<double> stamps;
    UInt32 lastOutput = 99;
    OSStatus answer = noErr;
    static OSStatus take(void* user, const AudioTimeStamp* stamp, UInt32 output, const MIDIPacketList* list) {
        auto* m = static_cast<MidiOut*>(user);
        // The unit sends one packet per callback call.
        EXPECT_EQ(list->numPackets, 1u);
        const MIDIPacket& p = list->packet[0];
        m->packets.emplace_back(p.data, p.data + p.length);
        m->times.push_back(UInt64{p.timeStamp});  // a copy: the packed field is not aligned
        m->stamps.push_back(stamp->mSampleTime);
        m->lastOutput = output;
        return m->answer;
    }
};

// Builds a VST MIDI event with the given delta frames and four data bytes, its size set to the
// struct's own.
VstMidiEvent midiEvent(int delta, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(a);
    e.midiData[1] = static_cast<char>(b);
    e.midiData[2] = static_cast<char>(c);
    e.midiData[3] = static_cast<char>(d);
    return e;
}

TEST(KVAUSynthServices, MidiOutGoesToTheHostsCallbackAsPacketsOfThreeOrFourBytes) {
    OpenUnit u;
    ProbeUnit& p = u.unit();
    VstMidiEvent three = midiEvent(17, 0xB2, 20, 64, 0);
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    VstMidiEvent four = midiEvent(200, 0x90, 60, 100, 0x7F);
    // Room for a VstEvents header with three entry pointers, aligned for the header it is read as.
    alignas(VstEvents) unsigned char bytes[vstEventsSize(3)] = {};
    auto* list = reinterpret_cast<VstEvents*>(bytes);
    list->numEvents = 3;
    vstEventEntries(list)[0] = reinterpret_cast<VstEvent*>(&three);
    vstEventEntries(list)[1] = reinterpret_cast<VstEvent*>(&sysex);
    vstEventEntries(list)[2] = reinterpret_cast<VstEvent*>(&four);

    // No callback is set yet, so nothing can be sent.
    EXPECT_FALSE(p.sendVstEventsToHost(list)) << "no callback yet";
    MidiOut out;
    ASSERT_EQ(u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                    AUMIDIOutputCallbackStruct{MidiOut::take, &out}),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // The render sets the time stamp the sends carry, here sample 777.
    ASSERT_EQ(u.render(777, 256), noErr);
    EXPECT_TRUE(p.sendVstEventsToHost(list));
    // The sysex event is skipped. The event whose fourth byte is 0 goes as three bytes, the one
    // with 0x7F as four, and each packet's timestamp is the event's delta frames.
    EXPECT_EQ(out.packets, (std::vector<std::vector<uint8_t>>{{0xB2, 20, 64}, {0x90, 60, 100, 0x7F}}));
    EXPECT_EQ(out.times, (std::vector<UInt64>{17, 200}));
    EXPECT_EQ(out.stamps, (std::vector<double>{777, 777})) << "sent with the render's time stamp";
    EXPECT_EQ(out.lastOutput, 0u);
    out.answer = -1;
    // With the callback answering -1 the send reports failure.
    EXPECT_FALSE(p.sendVstEventsToHost(list)) << "the last callback refused";
    list->numEvents = 0;
    // An empty list and a null list are both refused without calling the callback.
    EXPECT_FALSE(p.sendVstEventsToHost(list));
    EXPECT_FALSE(p.sendVstEventsToHost(nullptr));
}

TEST(KVAUSynthServices, TheMidiOutputCallbackIsAnnouncedOnlyWhenItChanges) {
    OpenUnit u;
    Notices notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_MIDIOutputCallback, Notices::heard, &notices),
              noErr);
    MidiOut out, other;
    const AUMIDIOutputCallbackStruct first{MidiOut::take, &out}, second{MidiOut::take, &other};
    auto set = [&](const auto& value) {
        return u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, value);
    };
    EXPECT_EQ(set(first), noErr);
    // Setting the same callback and user pointer again is no change, so no second notice.
    EXPECT_EQ(set(first), noErr);
    EXPECT_EQ((notices.seen[{kAudioUnitScope_Global, 0}]), 1) << "set twice, one notice";
    EXPECT_EQ(set(second), noErr);
    EXPECT_EQ((notices.seen[{kAudioUnitScope_Global, 0}]), 2) << "a new user pointer is a change";
    AUMIDIOutputCallbackStruct read{};
    ASSERT_EQ(u.get(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, read), noErr);
    EXPECT_EQ(read.userData, &other);
    EXPECT_EQ(u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Output, 0, first),
              kAudioUnitErr_InvalidScope);
    // A value of the wrong size is refused.
    EXPECT_EQ(u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, uint64_t{0}),
              kAudioUnitErr_InvalidPropertyValue);
    auto remove = [&](AudioUnitScope scope) {
        // Removal is a set with null data and size 0, and it is accepted only on the global scope.
        return AudioUnitSetProperty(u.get(), kAudioUnitProperty_MIDIOutputCallback, scope, 0, nullptr, 0);
    };
    EXPECT_EQ(remove(kAudioUnitScope_Output), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(remove(kAudioUnitScope_Global), noErr);
    // Removing an already removed callback answers noErr but gives no notice.
    EXPECT_EQ(remove(kAudioUnitScope_Global), noErr);
    EXPECT_EQ((notices.seen[{kAudioUnitScope_Global, 0}]), 3) << "removed once";
    ASSERT_EQ(u.get(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, read), noErr);
    EXPECT_EQ(read.midiOutputCallback, nullptr);
}

// ---- Life cycle ---------------------------------------------------------------

TEST(KVAUSynthLifeCycle, EachInitializeFailureLeavesTheUnitUninitialised) {
    {
        SCOPED_TRACE("no output element");
        OpenUnit u;
        // With no output bus the unit fails Initialize and stays uninitialised.
        ASSERT_EQ(u.unit().SetBusCount(kAudioUnitScope_Output, 0), noErr);
        EXPECT_EQ(AudioUnitInitialize(u.get()), kAudioUnitErr_FailedInitialization);
        EXPECT_FALSE(u.unit().IsInitialized());
    }
    {
        SCOPED_TRACE("a rate the engine cannot hold exactly");
        OpenUnit u;
        const Float64 rate = 44100.3;
        // The fractional rate is accepted before Initialize, and Initialize then fails on it.
        ASSERT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate), noErr);
        EXPECT_EQ(AudioUnitInitialize(u.get()), kAudioUnitErr_FailedInitialization);
        EXPECT_FALSE(u.unit().IsInitialized());
        // A render after the failed Initialize is refused as uninitialised.
        EXPECT_EQ(u.render(0, 256), kAudioUnitErr_Uninitialized);
        // A rate it takes makes it whole again.
        const Float64 good = 96000.0;
        // Setting a rate the engine takes lets the same unit initialise.
        ASSERT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, good), noErr);
        EXPECT_EQ(AudioUnitInitialize(u.get()), noErr);
    }
}

TEST(KVAUSynthLifeCycle, TheMaximumFramesReachTheEngineAndItsRenders) {
    OpenUnit u;
    const UInt32 frames = 4096;
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames), noErr);
    // The maximum frames reach the engine at once, before Initialize.
    EXPECT_EQ(u.unit().getMaxHostBlockSize(), 4096);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // After Initialize, catch-up pieces are as long as the maximum frames.
    EXPECT_EQ(u.unit().catchUpPieceFrames(), 4096u);
    std::vector<std::vector<float>> out;
    EXPECT_EQ(u.render(0, 4096, &out), noErr);
    // The default unit renders 24 channels.
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(out[0].size(), 4096u);
    const UInt32 smaller = 128;
    // A smaller maximum while initialised changes both the engine's block size and the piece
    // length, and a render larger than it is then refused.
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, smaller), noErr);
    EXPECT_EQ(u.unit().getMaxHostBlockSize(), 128);
    EXPECT_EQ(u.unit().catchUpPieceFrames(), 128u);
    EXPECT_EQ(u.render(4096, 256), kAudioUnitErr_TooManyFramesToProcess);
    AudioUnitUninitialize(u.get());
    EXPECT_EQ(u.unit().catchUpPieceFrames(), 0u) << "Cleanup frees the tables";
}

// ---- State ---------------------------------------------------------------------

AURef<AUDictionary> savedState(OpenUnit& u) {
    // Reads the unit's state as a host saves it. Saving opens the engine, as the state test
    // checks.
    AUValue* state = nullptr;
    EXPECT_EQ(u.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    // held owns the value the property returned; the dictionary is returned through
    // AURef::retained, and chunkOf later reads it.
    AURef<AUValue> held(state);
    return AURef<AUDictionary>::retained(AUValueAs<AUDictionary>(held.get()));
}

// Sets the state as a host restores it; the returned status is what the state tests check.
OSStatus restore(OpenUnit& u, AUValue* state) { return u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state); }

std::vector<uint8_t> chunkOf(const AUDictionary& state) {
    // The engine's chunk is stored under "vstdata". A missing key or a value that is not data
    // gives an empty vector.
    const AUData* data = AUValueAs<AUData>(state.get("vstdata"));
    return data ? std::vector<uint8_t>(data->bytes(), data->bytes() + data->size()) : std::vector<uint8_t>();
}

TEST(KVAUSynthState, TheStateHoldsTheEnginesChunkAsVstdataAndNoParameterData) {
    OpenUnit u;
    AURef<AUDictionary> state = savedState(u);
    ASSERT_TRUE(state);
    EXPECT_TRUE(u.unit().isSynthOpened());
    const std::vector<uint8_t> chunk = chunkOf(*state);
    // Even the default unit's chunk is larger than 1000 bytes.
    EXPECT_GT(chunk.size(), 1000u);
    // No "data" key: the state carries no parameter data.
    EXPECT_EQ(state->get("data"), nullptr);
    void* engineChunk = nullptr;
    // false asks the engine for the bank form, the form the state holds, and it must match byte
    // for byte.
    const VstInt32 size = u.unit().getChunk(&engineChunk, false);
    ASSERT_EQ(static_cast<size_t>(size), chunk.size());
    EXPECT_EQ(std::memcmp(engineChunk, chunk.data(), chunk.size()), 0);
    const AUNumber* subtype = AUValueAs<AUNumber>(state->get("subtype"));
    ASSERT_NE(subtype, nullptr);
    EXPECT_EQ(subtype->integerValue(), fourCharCode("QdV5"));

    // Another unit takes it whole.
    OpenUnit other;
    EXPECT_EQ(restore(other, state.get()), noErr);
    // One restore reaches the engine, and the other unit's next save holds the same chunk.
    EXPECT_EQ(other.unit().chunkRestores, 1);
    EXPECT_EQ(chunkOf(*savedState(other)), chunk);
    // SaveState refuses a null destination.
    EXPECT_EQ(u.unit().SaveState(nullptr), kAudioUnitErr_InvalidPropertyValue);
}

// The largest state a user can make (4.5 MB, more than the engine's chunk
// buffer holds) is saved whole, and another unit takes it.
TEST(KVAUSynthState, TheLargestStateIsSavedWholeAndTaken) {
    qdvtest::TempDir dir;
    OpenUnit u;
    // The engine is opened first so the largest state can be made in it.
    u.unit().VerifySynthOpened();
    const std::string file = enginetest::makeLargestState(u.unit(), dir.path());
    ASSERT_FALSE(file.empty());
    AURef<AUDictionary> state = savedState(u);
    ASSERT_TRUE(state);
    // The saved chunk is larger than Synth::MaxChainBytes, so it cannot have come through that
    // buffer alone.
    EXPECT_GT(chunkOf(*state).size(), static_cast<size_t>(Synth::MaxChainBytes));
    OpenUnit other;
    EXPECT_EQ(restore(other, state.get()), noErr);
    EXPECT_TRUE(enginetest::holdsLargestState(other.unit(), file));
}

// A refused state changes nothing the unit plays; the bytes of a chunk of
// ours the engine refuses are what its next save holds (they are the
// project's), while one that cannot be kept (no bytes, more than a state
// holds) leaves the unit saving its own.
TEST(KVAUSynthState, ARefusedStateChangesNothing) {
    // Message boxes go to the script instead of the user, so the tests can count what was told.
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    OpenUnit u;
    AURef<AUDictionary> good = savedState(u);
    const std::vector<uint8_t> before = chunkOf(*good);
    // A copy of the good state with one key replaced, or removed when value is null, and its name
    // changed. The later check that the name is still "Untitled" shows the base's part was not
    // taken either.
    auto variant = [&](const char* key, AUValue* value) {
        AURef<AUValue> copy(good->copy());
        auto* d = AUValueAs<AUDictionary>(copy.get());
        if (value)
            d->set(key, value);
        else
            d->remove(key);
        d->set("name", AURef<AUText>(AUText::Create("Another")).get());
        return copy;
    };
    // 5000 bytes of one fill value, which the engine refuses as a chunk.
    std::vector<uint8_t> junk(5000, 0x5A);
    AURef<AUData> junkData(AUData::Create(junk.data(), junk.size()));
    // One byte more than Synth::MaxStateBytes, too large to be kept.
    std::vector<uint8_t> huge(static_cast<size_t>(Synth::MaxStateBytes) + 1, 0);
    AURef<AUData> hugeData(AUData::Create(huge.data(), huge.size()));
    // Text under "vstdata", where data is expected.
    AURef<AUText> text(AUText::Create("vstdata"));
    AURef<AUNumber> otherType(AUNumber::CreateInteger(fourCharCode("aufx")));
    // A chunk of ours that cannot be taken is told as the engine's bank
    // refusals are; a state that is no state of this unit is the host's to
    // report.
    const struct {
        const char* what;
        AURef<AUValue> state;
        bool reachesTheEngine;
        bool told;
        bool kept;
    } cases[] = {
        {"no vstdata", variant("vstdata", nullptr), false, false, false},
        {"vstdata no data", variant("vstdata", text.get()), false, true, false},
        {"vstdata over the engine's chunk limit", variant("vstdata", hugeData.get()), false, true, false},
        {"another unit's type", variant("type", otherType.get()), false, false, false},
        {"a chunk the engine refuses", variant("vstdata", junkData.get()), true, true, true},
        {"no dictionary", AURef<AUValue>(AUText::Create("state")), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good state, and the messages are cleared after it, so only the
        // case's own refusal is counted.
        ASSERT_EQ(restore(u, good.get()), noErr);
        script.clear();
        const int restoresBefore = u.unit().chunkRestores;
        EXPECT_EQ(restore(u, c.state.get()), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(u.unit().chunkRestores - restoresBefore, c.reachesTheEngine ? 1 : 0);
        const std::vector<MessageBox_t> told = script.messages();
        ASSERT_EQ(told.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(told[0].heading, Synth::RefusedStateTitle);
            EXPECT_NE(told[0].text.find("\n\n(damaged chunk: "), std::string::npos) << told[0].text;
            EXPECT_NE(told[0].text.find(c.kept ? "The saved sound is kept" : "The saved sound cannot be kept"),
                      std::string::npos)
                << told[0].text;
        }
        AURef<AUDictionary> now = savedState(u);
        // A refused chunk the engine saw is kept as it came; every other refusal leaves the unit
        // saving its own chunk.
        EXPECT_TRUE(chunkOf(*now) == (c.kept ? junk : before));
        EXPECT_EQ(AUValueAs<AUText>(now->get("name"))->text(), "Untitled") << "the base's part too";
    }
    ASSERT_EQ(restore(u, good.get()), noErr);
    // An empty chunk reaches only the base.
    AURef<AUData> empty(AUData::Create(nullptr, 0));
    // An empty chunk is accepted without reaching the engine, and the unit keeps its own chunk.
    EXPECT_EQ(restore(u, variant("vstdata", empty.get()).get()), noErr);
    EXPECT_EQ(chunkOf(*savedState(u)), before);
}

// A state whose chunk is cut at any eighth of its length, or has its
// eighths out of order: refused, the unit's next save holds it as it came,
// byte for byte, and the user is told once.
TEST(KVAUSynthState, ADamagedStateIsRefusedKeptAndTold) {
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    OpenUnit u;
    // The factory kit makes the bank a real kit, so the damaged forms are cut from real data.
    playFactoryKit(u);
    AURef<AUDictionary> good = savedState(u);
    const std::vector<uint8_t> bank = chunkOf(*good);
    ASSERT_FALSE(bank.empty());
    for (const qdvtest::DamagedState& damaged : qdvtest::damagedStates(bank)) {
        SCOPED_TRACE(damaged.name);
        AURef<AUValue> state(good->copy());
        AUValueAs<AUDictionary>(state.get())
            ->set("vstdata", AURef<AUData>(AUData::Create(damaged.bytes.data(), damaged.bytes.size())).get());
        script.clear();
        EXPECT_EQ(restore(u, state.get()), kAudioUnitErr_InvalidPropertyValue);
        // Saved twice, so the kept bytes last beyond the first save.
        EXPECT_TRUE(chunkOf(*savedState(u)) == damaged.bytes) << "the state saved afterwards is not the one given";
        EXPECT_TRUE(chunkOf(*savedState(u)) == damaged.bytes) << "a second save";
        const std::vector<MessageBox_t> told = script.messages();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].heading, Synth::RefusedStateTitle);
        EXPECT_NE(told[0].text.find("\n\n(damaged chunk: "), std::string::npos) << told[0].text;
        // The good state again: the unit's own.
        ASSERT_EQ(restore(u, good.get()), noErr);
        EXPECT_TRUE(chunkOf(*savedState(u)) == bank);
    }
}

// A state whose chunk holds a block no part takes: refused, the unit's
// next save holds it as it came, and its kit sounds as before.
TEST(KVAUSynthState, AStateWithABlockNoPartTakesIsRefusedAndTheKitKeepsItsStateAndSound) {
    OpenUnit u;
    playFactoryKit(u);
    double sampleTime = 0.0;
    const float level = padLevel(u, sampleTime);
    ASSERT_GT(level, 0.1f) << "the factory kit's first pad sounds";
    AURef<AUDictionary> good = savedState(u);
    const std::vector<uint8_t> bank = chunkOf(*good);
    ASSERT_FALSE(bank.empty());
    // The program chunk of the edited pad, as a host that took the wrong
    // form would store it.
    void* programData = nullptr;
    // true asks for the program form of the chunk, which places marked program are built from.
    const VstInt32 programSize = u.unit().getChunk(&programData, true);
    ASSERT_GT(programSize, 0);
    const std::vector<uint8_t> program(static_cast<uint8_t*>(programData),
                                       static_cast<uint8_t*>(programData) + programSize);
    for (const qdvtest::UnknownBlockPlace& place : qdvtest::unknownBlockPlaces()) {
        // Those places are skipped here.
        if (place.program)
            continue;  // the unit's state holds the bank form only
        SCOPED_TRACE(place.name);
        const std::vector<uint8_t> chunk = place.make(bank, program);
        AURef<AUValue> state(good->copy());
        auto* d = AUValueAs<AUDictionary>(state.get());
        d->set("vstdata", AURef<AUData>(AUData::Create(chunk.data(), chunk.size())).get());
        d->set("name", AURef<AUText>(AUText::Create("Another")).get());
        const int restoresBefore = u.unit().chunkRestores;
        EXPECT_EQ(restore(u, state.get()), kAudioUnitErr_InvalidPropertyValue);
        // The engine is asked once, and refuses.
        EXPECT_EQ(u.unit().chunkRestores - restoresBefore, 1) << "the engine was asked";
        AURef<AUDictionary> now = savedState(u);
        EXPECT_TRUE(chunkOf(*now) == chunk) << "the state saved afterwards is not the one given";
        EXPECT_EQ(AUValueAs<AUText>(now->get("name"))->text(), "Untitled") << "the base's part too";
        // sampleTime continues from the first measurement, so the renders stay contiguous.
        const float after = padLevel(u, sampleTime);
        EXPECT_GT(after, level * 0.89f) << "within a decibel of the strike before";
        EXPECT_LT(after, level * 1.12f);
        // Playing notes after the refusal does not replace the kept chunk.
        EXPECT_TRUE(chunkOf(*savedState(u)) == chunk) << "notes played change nothing";
        ASSERT_EQ(restore(u, good.get()), noErr);
    }
}

// ---- Properties -------------------------------------------------------------------

TEST(KVAUSynthProperties, TheUnitsOwnAnswers) {
    OpenUnit u;
    struct Info {
        AudioUnitPropertyID id;
        UInt32 size;
        Boolean writable;
    };
    // Each property gives the same size and writability on the global and output scopes, even for
    // element 3.
    for (const Info& i : {Info{kAudioUnitProperty_CocoaUI, 16, 0}, Info{kAudioUnitProperty_ParameterStringFromValue, 24, 0},
                          Info{kAudioUnitProperty_ParameterClumpName, 16, 0},
                          Info{kAudioUnitProperty_MIDIOutputCallbackInfo, 8, 0},
                          Info{kAudioUnitProperty_MIDIOutputCallback, 16, 1}, Info{kKVAUProperty_Plug, 8, 0}}) {
        for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Output}) {
            UInt32 size = 0;
            // Preset to values the call must overwrite.
            Boolean writable = 9;
            EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), i.id, scope, 3, &size, &writable), noErr) << i.id;
            EXPECT_EQ(size, i.size) << i.id;
            EXPECT_EQ(writable, i.writable) << i.id;
        }
    }
    KVAUSynth* plug = nullptr;
    ASSERT_EQ(u.get(kKVAUProperty_Plug, kAudioUnitScope_Global, 0, plug), noErr);
    // The plug property answers the unit object itself.
    EXPECT_EQ(plug, static_cast<KVAUSynth*>(&u.unit()));
    UInt32 size = 0;
    // The closing property is not answered through property info.
    EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), kKVAUProperty_PlugClosing, kAudioUnitScope_Global, 0, &size, nullptr),
              kAudioUnitErr_InvalidProperty);

    AUArray* names = nullptr;
    ASSERT_EQ(u.get(kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0, names), noErr);
    AURef<AUArray> held(names);
    ASSERT_EQ(names->count(), 1u);
    EXPECT_EQ(AUValueAs<AUText>(names->at(0))->text(), "Kelvara: QD V");

    const AudioUnitParameterValue value = 0.5f;
    // A null value is refused as an invalid parameter; a real value is refused as not in use.
    // Neither writes a string.
    for (const auto& [given, status] : std::map<const AudioUnitParameterValue*, OSStatus>{
             {nullptr, kAudioUnitErr_InvalidParameter}, {&value, kAudioUnitErr_PropertyNotInUse}}) {
        AudioUnitParameterStringFromValue request{0, given, nullptr};
        EXPECT_EQ(u.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, request), status);
        EXPECT_EQ(request.outString, nullptr);
    }
    // A clump name request is refused as an invalid value.
    AudioUnitParameterNameInfo clump{1, 10, nullptr};
    EXPECT_EQ(u.get(kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global, 0, clump),
              kAudioUnitErr_InvalidPropertyValue);
    // This program is no bundle of the unit: no view and no icon to name.
    AudioUnitCocoaViewInfo view{};
    // The view request is refused and leaves the bundle location null.
    EXPECT_EQ(u.get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, view), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(view.mCocoaAUViewBundleLocation, nullptr);
    EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), kAudioUnitProperty_IconLocation, kAudioUnitScope_Global, 0, &size,
                                       nullptr),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                       &size, nullptr),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                       &size, nullptr),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(ComponentVersion(u.get()), 0x00050105);
    const MusicDeviceNoteParams note{2, 60.0f, 100.0f};
    NoteInstanceID id = 7;
    // The note and instrument calls all answer noErr.
    EXPECT_EQ(MusicDeviceStartNote(u.get(), 0, 0, &id, 0, &note), noErr);
    EXPECT_EQ(MusicDeviceStopNote(u.get(), 0, 60, 0), noErr);
    EXPECT_EQ(MusicDevicePrepareInstrument(u.get(), 1), noErr);
    EXPECT_EQ(MusicDeviceReleaseInstrument(u.get(), 1), noErr);
}

} // namespace
