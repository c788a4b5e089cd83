// The unit bases through the sine device, called as a host calls them:
// elements, formats and names; listeners; one render per time stamp for all
// buses; the render's refusals; the host's time callbacks; MIDI and the note
// calls with their offsets, heard in the sound; MIDI output; parameters;
// the state and its refusals.
#include "platform/au/tests/AUTestUnit.h"
#include "tests/support/SoundCheck.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using autest::BusBuffers;
using autest::renderAll;
using autest::sampleStamp;
using autest::SineUnit;

// Frames per render block. Every MIDI offset used below (37, 300, 100, 200, 17) falls inside one
// block.
constexpr UInt32 kFrames = 512;

AudioStreamBasicDescription formatOf(SineUnit& u, AudioUnitScope scope, AudioUnitElement element) {
    // The format starts zeroed, so a failed get gives back a format that no check below accepts.
    AudioStreamBasicDescription f{};
    EXPECT_EQ(u.get(kAudioUnitProperty_StreamFormat, scope, element, f), noErr);
    return f;
}

// Gives "" when no name comes back. The status is reported only if the caller asks for it, because
// an unnamed element and an invalid element both give "".
std::string nameOf(SineUnit& u, AudioUnitElement element, OSStatus* status = nullptr) {
    AUText* name = nullptr;
    const OSStatus s = u.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, element, name);
    if (status)
        *status = s;
    AURef<AUText> held(name);
    return held ? std::string(held->text()) : std::string();
}

TEST(AUDevice, ElementsFormatsAndNames) {
    SineUnit u;
    const struct {
        AudioUnitScope scope;
        UInt32 count;
    } counts[] = {{kAudioUnitScope_Global, 1}, {kAudioUnitScope_Input, 0}, {kAudioUnitScope_Output, 16},
                  {kAudioUnitScope_Group, 0}};
    for (const auto& c : counts) {
        // Starting at 99 shows that the count was really written, including the scopes that have 0
        // elements.
        UInt32 n = 99;
        EXPECT_EQ(u.get(kAudioUnitProperty_ElementCount, c.scope, 0, n), noErr);
        EXPECT_EQ(n, c.count) << "scope " << c.scope;
    }
    for (UInt32 e = 0; e < 16; ++e) {
        const AudioStreamBasicDescription f = formatOf(u, kAudioUnitScope_Output, e);
        EXPECT_TRUE(IsCanonicalStreamFormat(f));
        EXPECT_EQ(f.mSampleRate, 44100.0);
        // Buses 0 to 7 are stereo and buses 8 to 15 are mono.
        EXPECT_EQ(f.mChannelsPerFrame, e < 8 ? 2u : 1u) << e;
    }
    // Global element 0 gives the same format as output bus 0.
    EXPECT_TRUE(formatOf(u, kAudioUnitScope_Global, 0) == formatOf(u, kAudioUnitScope_Output, 0));
    // Names come with Initialize.
    OSStatus status = noErr;
    // Before Initialize there are no element names at all.
    nameOf(u, 0, &status);
    EXPECT_EQ(status, kAudioUnitErr_PropertyNotInUse);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // Default names are the bus number counted from 1, a colon and the layout. For example, bus 8
    // becomes "9:Mono".
    EXPECT_EQ(nameOf(u, 0), "1:Stereo");
    EXPECT_EQ(nameOf(u, 7), "8:Stereo");
    EXPECT_EQ(nameOf(u, 8), "9:Mono");
    EXPECT_EQ(nameOf(u, 15), "16:Mono");
    AURef<AUText> mine(AUText::Create("Kick bus"));
    // The property data is the AUText pointer itself, so set is given the pointer variable rather
    // than the text.
    AUText* given = mine.get();
    EXPECT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 2, given), noErr);
    EXPECT_EQ(nameOf(u, 2), "Kick bus");
    // Null data of size 0 removes the name. The bus then has no name at all (PropertyNotInUse),
    // not its default name.
    EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 2, nullptr, 0), noErr);
    nameOf(u, 2, &status);
    EXPECT_EQ(status, kAudioUnitErr_PropertyNotInUse);
    nameOf(u, 16, &status);
    // Element 16 lies one past the sixteen output buses.
    EXPECT_EQ(status, kAudioUnitErr_InvalidElement);
}

TEST(AUDevice, StreamFormatChangesAreCheckedAndAnnounced) {
    // mono48 differs from the default format in both rate and channel count, so setting it is a
    // real change.
    const AudioStreamBasicDescription mono48 = CanonicalStreamFormat(48000.0, 1);
    AudioStreamBasicDescription interleaved = CanonicalStreamFormat(44100.0, 2);
    // Clearing the non-interleaved flag gives an interleaved layout, which the unit refuses.
    interleaved.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
    AudioStreamBasicDescription noChannels = CanonicalStreamFormat(44100.0, 0);
    // Each case changes one thing: where the format goes, the format itself, or whether the unit
    // is initialised. Global accepts element 0 only. Input and group scopes have no elements, and
    // the group scope is refused as a scope, not as an element.
    const struct {
        const char* what;
        AudioUnitScope scope;
        AudioUnitElement element;
        AudioStreamBasicDescription format;
        bool initialised;
        OSStatus expected;
    } cases[] = {
        {"mono output 3", kAudioUnitScope_Output, 3, mono48, false, noErr},
        {"global element 0", kAudioUnitScope_Global, 0, CanonicalStreamFormat(96000.0, 2), false, noErr},
        {"interleaved", kAudioUnitScope_Output, 3, interleaved, false, kAudioUnitErr_FormatNotSupported},
        {"no channels", kAudioUnitScope_Output, 3, noChannels, false, kAudioUnitErr_FormatNotSupported},
        {"missing element", kAudioUnitScope_Output, 16, mono48, false, kAudioUnitErr_InvalidElement},
        {"global element 1", kAudioUnitScope_Global, 1, mono48, false, kAudioUnitErr_InvalidElement},
        {"missing input", kAudioUnitScope_Input, 0, mono48, false, kAudioUnitErr_InvalidElement},
        {"group scope", kAudioUnitScope_Group, 0, mono48, false, kAudioUnitErr_InvalidScope},
        {"no such scope", 9, 0, mono48, false, kAudioUnitErr_InvalidScope},
        {"while initialised", kAudioUnitScope_Output, 3, mono48, true, kAudioUnitErr_PropertyNotWritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a fresh unit, so a format accepted in one case cannot make a later case
        // an unchanged set.
        SineUnit u;
        std::vector<std::pair<AudioUnitScope, AudioUnitElement>> told;
        // The lambda captures nothing, so it converts to the plain function pointer the listener
        // call needs. The vector reaches it as user data.
        auto listener = [](void* user, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e) {
            EXPECT_EQ(id, kAudioUnitProperty_StreamFormat);
            static_cast<decltype(told)*>(user)->emplace_back(scope, e);
        };
        ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_StreamFormat, listener, &told), noErr);
        if (c.initialised) {
            ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        }
        EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, c.scope, c.element, c.format), c.expected);
        if (c.expected != noErr) {
            // A refused set announces nothing.
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        // The notice names the scope and element exactly as they were set. A set on global element
        // 0 is told as global, not as output bus 0.
        EXPECT_EQ(told[0], std::make_pair(c.scope, c.element));
        EXPECT_TRUE(formatOf(u, c.scope, c.element) == c.format);
        // Setting the same format again announces nothing.
        EXPECT_EQ(u.set(kAudioUnitProperty_StreamFormat, c.scope, c.element, c.format), noErr);
        // Setting an equal format returns noErr but announces nothing.
        EXPECT_EQ(told.size(), 1u);
    }
}

struct Heard {
    int calls = 0;
    AudioUnitPropertyID id = 0;
    // The 99 sentinels show whether a listener call wrote the scope and the element.
    AudioUnitScope scope = 99;
    AudioUnitElement element = 99;
    AudioUnit unit = nullptr;
};

void heard(void* user, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    auto* h = static_cast<Heard*>(user);
    ++h->calls;
    h->id = id;
    h->scope = scope;
    h->element = element;
    h->unit = unit;
}

TEST(AUDevice, ListenersHearPropertyScopeAndElementAndGoByUserData) {
    SineUnit u;
    Heard a, b, other;
    // a and b register the same procedure with different user data, so they count as two
    // listeners.
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_ElementName, heard, &a), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_ElementName, heard, &b), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_MaximumFramesPerSlice, heard, &other), noErr);
    AURef<AUText> name(AUText::Create("x"));
    AUText* given = name.get();
    ASSERT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 5, given), noErr);
    for (const Heard* h : {&a, &b}) {
        EXPECT_EQ(h->calls, 1);
        EXPECT_EQ(h->id, kAudioUnitProperty_ElementName);
        EXPECT_EQ(h->scope, kAudioUnitScope_Output);
        EXPECT_EQ(h->element, 5u);
        EXPECT_EQ(h->unit, u.get());
    }
    EXPECT_EQ(other.calls, 0);
    // Removing with user data takes away only the pair for a, so b still hears the next change.
    EXPECT_EQ(AudioUnitRemovePropertyListenerWithUserData(u.get(), kAudioUnitProperty_ElementName, heard, &a), noErr);
    ASSERT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 6, given), noErr);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(b.element, 6u);
    // Without user data every listener of that procedure goes.
    EXPECT_EQ(AudioUnitRemovePropertyListener(u.get(), kAudioUnitProperty_ElementName, heard), noErr);
    // After the removal without user data, neither a nor b hears a change. The listener on the
    // other property keeps working.
    ASSERT_EQ(u.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 7, given), noErr);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(256)), noErr);
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(other.scope, kAudioUnitScope_Global);
}

TEST(AUDevice, AllBusesPulledAtOneStampRenderOnce) {
    SineUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // This reference is live: the counts below are read after each render.
    const SineObservations& seen = u.device().Observations();
    // renderAll pulls every output bus at one stamp, yet the device renders once.
    ASSERT_EQ(renderAll(u.get(), sampleStamp(0), kFrames), noErr);
    EXPECT_EQ(seen.renders, 1u);
    // The same stamp again (a second pull of every bus) renders nothing.
    ASSERT_EQ(renderAll(u.get(), sampleStamp(0), kFrames), noErr);
    // A second pull at an already rendered stamp is served without another render.
    EXPECT_EQ(seen.renders, 1u);
    ASSERT_EQ(renderAll(u.get(), sampleStamp(kFrames), kFrames), noErr);
    EXPECT_EQ(seen.renders, 2u);
    EXPECT_EQ(seen.lastSampleTime, kFrames);
    // A pull of no frames renders nothing, and the stamp it came with still
    // renders when pulled with frames.
    ASSERT_EQ(renderAll(u.get(), sampleStamp(2 * kFrames), 0), noErr);
    // A zero-frame pull does not count as rendering that stamp.
    EXPECT_EQ(seen.renders, 2u);
    ASSERT_EQ(renderAll(u.get(), sampleStamp(2 * kFrames), kFrames), noErr);
    EXPECT_EQ(seen.renders, 3u);
    EXPECT_EQ(seen.lastSampleTime, 2 * kFrames);
    // A gap is a new stamp too.
    ASSERT_EQ(renderAll(u.get(), sampleStamp(100000), kFrames), noErr);
    // Sample time 100000 is not the next block, but it is still a new stamp and renders.
    EXPECT_EQ(seen.renders, 4u);
    // Stamps without a sample time differ by their host time.
    AudioTimeStamp noSample{};
    // Only the host time is valid, so stamps are told apart by the host time alone.
    noSample.mFlags = kAudioTimeStampHostTimeValid;
    noSample.mHostTime = 1;
    ASSERT_EQ(renderAll(u.get(), noSample, kFrames), noErr);
    EXPECT_EQ(seen.renders, 5u);
    EXPECT_FALSE(seen.lastSampleTimeValid);
    noSample.mHostTime = 2;
    ASSERT_EQ(renderAll(u.get(), noSample, kFrames), noErr);
    EXPECT_EQ(seen.renders, 6u);
    // After a reset the same stamp renders again.
    ASSERT_EQ(AudioUnitReset(u.get(), kAudioUnitScope_Global, 0), noErr);
    // Reset forgets the last stamp, so host time 2 renders a seventh time.
    ASSERT_EQ(renderAll(u.get(), noSample, kFrames), noErr);
    EXPECT_EQ(seen.renders, 7u);
}

TEST(AUDevice, RendersTheUnitCannotDoAreRefused) {
    SineUnit u;
    // The stereo buffers hold 4096 frames, and the mono buffers hold only 512.
    BusBuffers stereo(2, 4096), mono(1, kFrames);
    AudioTimeStamp stamp = sampleStamp(0);
    AudioUnitRenderActionFlags flags = 0;
    // Rendering is refused before Initialize.
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 0, kFrames, stereo.list()), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(1024)), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // 1025 frames exceed the maximum of 1024 set just above.
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 0, 1025, stereo.list()), kAudioUnitErr_TooManyFramesToProcess);
    // Bus 16 does not exist, since the buses are 0 to 15.
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 16, kFrames, stereo.list()), kAudioUnitErr_InvalidElement);
    // Mono buffers cannot take stereo bus 0, so the channel count does not match.
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 0, kFrames, mono.list()), kAudio_ParamError);
    // Bus 8 is mono, but 513 frames do not fit the 512-frame mono buffers.
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 8, kFrames + 1, mono.list()), kAudio_ParamError);
    // None of the refused calls reached the device's render.
    EXPECT_EQ(u.device().Observations().renders, 0u);
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 0, 1024, stereo.list()), noErr);
    EXPECT_EQ(u.device().Observations().renders, 1u);
    // A larger maximum while initialised: the buffers follow.
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(4096)), noErr);
    // The previous render at sample 0 covered 1024 frames, so this stamp starts at 1024. It now
    // renders 4096 frames because the unit's buffers grew with the new maximum.
    stamp.mSampleTime = 1024;
    EXPECT_EQ(AudioUnitRender(u.get(), &flags, &stamp, 0, 4096, stereo.list()), noErr);
    // A maximum of zero frames is refused.
    EXPECT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(0)),
              kAudioUnitErr_InvalidPropertyValue);
}

// The host's answers, as a host keeps them.
struct HostTime {
    // Each field holds a distinct value, so every answer can be traced back to its source.
    Float64 beat = 8.5, tempo = 133.0;
    UInt32 nextBeat = 123;
    Float32 numerator = 7.0f;
    UInt32 denominator = 8;
    Float64 downBeat = 7.0;
    Boolean playing = 1, changed = 1, cycling = 1;
    Float64 sample = 4410.0, cycleStart = 4.0, cycleEnd = 12.0;
};

// Each callback fills only the outputs it is given pointers for, so the unit may ask for any
// subset.
OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo) {
    const auto* t = static_cast<HostTime*>(user);
    if (beat)
        *beat = t->beat;
    if (tempo)
        *tempo = t->tempo;
    return noErr;
}

OSStatus musicalTime(void* user, UInt32* next, Float32* num, UInt32* den, Float64* down) {
    const auto* t = static_cast<HostTime*>(user);
    if (next)
        *next = t->nextBeat;
    if (num)
        *num = t->numerator;
    if (den)
        *den = t->denominator;
    if (down)
        *down = t->downBeat;
    return noErr;
}

OSStatus transport(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling, Float64* start,
                   Float64* end) {
    const auto* t = static_cast<HostTime*>(user);
    if (playing)
        *playing = t->playing;
    if (changed)
        *changed = t->changed;
    if (sample)
        *sample = t->sample;
    if (cycling)
        *cycling = t->cycling;
    if (start)
        *start = t->cycleStart;
    if (end)
        *end = t->cycleEnd;
    return noErr;
}

TEST(AUDevice, HostCallbacksAnswerWhatTheHostGaveOrAreMissing) {
    SineUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    const SineObservations& seen = u.device().Observations();
    double t = 0;
    // t advances by kFrames before every render, so each render gets a new stamp (512, 1024 and so
    // on). The ASSERT inside the lambda can leave only the lambda.
    auto render = [&] { ASSERT_EQ(renderAll(u.get(), sampleStamp(t += kFrames), kFrames), noErr); };
    render();
    // With no host callbacks set, every query reports CannotDoInCurrentContext.
    EXPECT_EQ(seen.beatStatus, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(seen.musicalStatus, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(seen.transportStatus, kAudioUnitErr_CannotDoInCurrentContext);

    HostTime host;
    // The fields are, in order: user data, beat and tempo, musical time, and transport.
    const HostCallbackInfo all{&host, beatAndTempo, musicalTime, transport};
    ASSERT_EQ(u.set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, all), noErr);
    render();
    EXPECT_EQ(seen.beatStatus, noErr);
    EXPECT_EQ(seen.beat, 8.5);
    EXPECT_EQ(seen.tempo, 133.0);
    EXPECT_EQ(seen.musicalStatus, noErr);
    EXPECT_EQ(seen.deltaToNextBeat, 123u);
    EXPECT_EQ(seen.numerator, 7.0f);
    EXPECT_EQ(seen.denominator, 8u);
    EXPECT_EQ(seen.downBeat, 7.0);
    EXPECT_EQ(seen.transportStatus, noErr);
    EXPECT_EQ(seen.playing, 1);
    EXPECT_EQ(seen.sampleInTimeLine, 4410.0);
    EXPECT_EQ(seen.cycleEnd, 12.0);
    HostCallbackInfo back{};
    // Reading the property back gives the stored user data and procedures.
    EXPECT_EQ(u.get(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, back), noErr);
    EXPECT_EQ(back.hostUserData, &host);
    EXPECT_EQ(back.transportStateProc, transport);

    // Only the beat and tempo: the others are missing again.
    const HostCallbackInfo beatOnly{&host, beatAndTempo, nullptr, nullptr};
    // A new set replaces the whole previous one, so the null procedures count as missing again.
    ASSERT_EQ(u.set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, beatOnly), noErr);
    host.tempo = 90.0;
    render();
    EXPECT_EQ(seen.beatStatus, noErr);
    EXPECT_EQ(seen.tempo, 90.0);
    EXPECT_EQ(seen.musicalStatus, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(seen.transportStatus, kAudioUnitErr_CannotDoInCurrentContext);
    // Removed: none.
    EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, nullptr, 0), noErr);
    // Null data of size 0 removes every callback.
    render();
    EXPECT_EQ(seen.beatStatus, kAudioUnitErr_CannotDoInCurrentContext);
    // Host callbacks are accepted only in global scope.
    EXPECT_EQ(u.set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Output, 0, all), kAudioUnitErr_InvalidScope);
}

// Renders n blocks of every bus from sample time 0; the channels of all
// buses, bus after bus (bus b's first channel is channel firstChannel(b)).
std::vector<std::vector<float>> renderBlocks(SineUnit& u, int blocks, double start = 0) {
    // Each block starts kFrames after the previous one, and its samples are appended to the output
    // channels.
    std::vector<std::vector<float>> out;
    for (int i = 0; i < blocks; ++i)
        EXPECT_EQ(renderAll(u.get(), sampleStamp(start + i * kFrames), kFrames, &out), noErr);
    return out;
}

// Stereo buses take two channels each, starting at 2·bus. Mono buses follow the sixteen stereo
// channels, one each. For example, bus 9 starts at channel 17.
size_t firstChannel(UInt32 bus) { return bus < 8 ? 2 * bus : 16 + (bus - 8); }

// This is equal temperament around key 69 at a4. Key 81 gives 440·2^(12/12) = 880 Hz, and key 60
// gives about 261.6 Hz.
double keyHz(double key, double a4 = 440.0) { return a4 * std::pow(2.0, (key - 69.0) / 12.0); }

TEST(AUDevice, MidiReachesHandleMidiEventWithItsOffsetAndIsHeardThere) {
    SineUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // Channel 2 plays on bus 1; channel 10 on bus 9 (mono).
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x91, 60, 100, 37), noErr);
    const SineObservations& seen = u.device().Observations();
    // 0x91 above is a note-on (high nibble 9) on channel 2 (low nibble 1) at frame 37. The device
    // sees it with that offset.
    EXPECT_EQ(seen.midiEvents, 1u);
    EXPECT_EQ(seen.lastMidi[0], 0x91);
    EXPECT_EQ(seen.lastMidi[1], 60);
    EXPECT_EQ(seen.lastMidi[2], 100);
    EXPECT_EQ(seen.lastMidiOffset, 37u);
    // 0x99 is a note-on on channel 10, which plays on mono bus 9 from frame 300.
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x99, 81, 127, 300), noErr);
    auto out = renderBlocks(u, 1);
    // Note-offs, one block later, at their own offsets.
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x81, 60, 0, 100), noErr);
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x99, 81, 0, 200), noErr);  // velocity 0: off
    // The second block starts at sample 512, and its channels are appended to the first block's. A
    // note-off at offset 100 therefore lands at frame 612.
    auto more = renderBlocks(u, 1, kFrames);
    for (size_t c = 0; c < out.size(); ++c)
        out[c].insert(out[c].end(), more[c].begin(), more[c].end());

    const size_t c2 = firstChannel(1), c10 = firstChannel(9);
    // The first non-zero sample falls exactly on the note-on's offset.
    EXPECT_EQ(qdvtest::firstSound(out[c2], 0, 2 * kFrames), 37);
    EXPECT_EQ(qdvtest::firstSound(out[c2 + 1], 0, 2 * kFrames), 37);
    EXPECT_EQ(qdvtest::firstSound(out[c10], 0, 2 * kFrames), 300);
    // The level is 0.25 scaled by velocity/127: velocity 100 gives about 0.197, and velocity 127
    // gives the full 0.25.
    EXPECT_NEAR(out[c2][37], 0.25f * 100 / 127, 1e-6);
    EXPECT_NEAR(out[c10][300], 0.25f, 1e-6);
    EXPECT_NEAR(qdvtest::peakOf(out[c2], 37, kFrames + 100), 0.25f * 100 / 127, 1e-5);
    // Silence from the note-off's frame.
    EXPECT_EQ(qdvtest::peakOf(out[c2], kFrames + 100, 2 * kFrames), 0.0f);
    // The sample just before the note-off frame still sounds, so the cut falls on exactly that
    // frame.
    EXPECT_GT(std::fabs(out[c2][kFrames + 99]), 0.0f);
    EXPECT_EQ(qdvtest::peakOf(out[c10], kFrames + 200, 2 * kFrames), 0.0f);
    // Every other channel is silent.
    for (size_t c = 0; c < out.size(); ++c)
        if (c != c2 && c != c2 + 1 && c != c10) {
            EXPECT_EQ(qdvtest::peakOf(out[c], 0, 2 * kFrames), 0.0f) << c;
        }
    // Pitch by the key: middle C and A5 (key 81, 880 Hz).
    EXPECT_NEAR(autest::toneFrequency(out[c2], 37, kFrames + 100, 44100.0), keyHz(60), 0.5);
    EXPECT_NEAR(autest::toneFrequency(out[c10], 300, kFrames + 200, 44100.0), 880.0, 0.5);
    // Status bytes the MIDI call refuses.
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x10, 60, 100, 0), kAudio_ParamError);
    // 0x10 has its high bit clear, so it is no status byte. 128 does not fit in a 7-bit data byte.
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 128, 100, 0), kAudio_ParamError);
    // A system message (a clock tick) is no channel message.
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0xF8, 0, 0, 0), noErr);
    // The clock tick is accepted but does not reach the device's channel handler. Refused calls
    // are not counted either, so only the four note messages are.
    EXPECT_EQ(seen.midiEvents, 4u);
}

TEST(AUDevice, NoteCallsPlayAndStopNotes) {
    SineUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // Instrument preparing and releasing succeed without effect.
    EXPECT_EQ(MusicDevicePrepareInstrument(u.get(), 3), noErr);
    NoteInstanceID note = 0;
    const MusicDeviceNoteParams a4{2, 69.0f, 127.0f};
    // Group 4 plays on bus 4 from frame 10, and the instance ID comes back as the key, 69.
    ASSERT_EQ(MusicDeviceStartNote(u.get(), kMusicNoteEvent_UseGroupInstrument, 4, &note, 10, &a4), noErr);
    EXPECT_EQ(note, 69u);
    auto out = renderBlocks(u, 4);
    const size_t bus4 = firstChannel(4);
    EXPECT_EQ(qdvtest::firstSound(out[bus4], 0, out[bus4].size()), 10);
    // Velocity 127 gives the full 0.25 level, and key 69 gives 440 Hz.
    EXPECT_NEAR(qdvtest::peakOf(out[bus4], 10, out[bus4].size()), 0.25f, 1e-5);
    EXPECT_NEAR(autest::toneFrequency(out[bus4], 10, 4 * kFrames, 44100.0), 440.0, 0.5);
    ASSERT_EQ(MusicDeviceStopNote(u.get(), 4, note, 0), noErr);
    // The stop at offset 0 takes effect at the start of the fifth block (sample 2048), so that
    // whole block is silent.
    auto after = renderBlocks(u, 1, 4 * kFrames);
    EXPECT_EQ(qdvtest::peakOf(after[bus4], 0, kFrames), 0.0f);
    EXPECT_EQ(MusicDeviceReleaseInstrument(u.get(), 3), noErr);
    const MusicDeviceNoteParams bad{2, 200.0f, 100.0f};
    // Pitch 200 lies past every MIDI key and is refused. Null note parameters are refused by the
    // dispatch before StartNote runs.
    EXPECT_EQ(MusicDeviceStartNote(u.get(), 0, 0, &note, 0, &bad), kAudio_ParamError);
    EXPECT_EQ(MusicDeviceStartNote(u.get(), 0, 0, &note, 0, nullptr), kAudio_ParamError);
}

struct MidiOut {
    int lists = 0;
    UInt64 timeStamp = 0;
    UInt16 length = 0;
    UInt8 bytes[4] = {};
    // The -1 and 99 sentinels show whether the callback wrote its fields.
    Float64 sampleTime = -1;
    UInt32 output = 99;
};

OSStatus midiOut(void* user, const AudioTimeStamp* stamp, UInt32 output, const MIDIPacketList* list) {
    auto* m = static_cast<MidiOut*>(user);
    ++m->lists;
    // Each call is expected to carry one packet holding one message.
    EXPECT_EQ(list->numPackets, 1u);
    m->timeStamp = list->packet[0].timeStamp;
    m->length = list->packet[0].length;
    std::memcpy(m->bytes, list->packet[0].data, 4);
    m->sampleTime = stamp->mSampleTime;
    m->output = output;
    return noErr;
}

TEST(AUDevice, MidiOutputGoesToTheCallbackTheHostSet) {
    SineUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    Heard notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_MIDIOutputCallback, heard, &notices), noErr);
    MidiOut got;
    const AUMIDIOutputCallbackStruct callback{midiOut, &got};
    ASSERT_EQ(u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, callback), noErr);
    // The same callback is set twice, but only the first set counts as a change.
    ASSERT_EQ(u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, callback), noErr);
    EXPECT_EQ(notices.calls, 1) << "the same callback twice is one change";
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x93, 64, 90, 17), noErr);
    // The event goes out during the render of the block at sample 2048. The packet carries the
    // event's offset in the block (17), and the stamp carries the block's start.
    renderBlocks(u, 1, 2048);
    EXPECT_EQ(got.lists, 1);
    EXPECT_EQ(got.timeStamp, 17u);
    EXPECT_EQ(got.length, 3);
    EXPECT_EQ(got.bytes[0], 0x93);
    EXPECT_EQ(got.bytes[1], 64);
    EXPECT_EQ(got.bytes[2], 90);
    EXPECT_EQ(got.sampleTime, 2048.0);
    EXPECT_EQ(got.output, 0u);
    AUArray* names = nullptr;
    // The info property lists one name per MIDI output. This unit has one.
    ASSERT_EQ(u.get(kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0, names), noErr);
    AURef<AUArray> held(names);
    ASSERT_EQ(held->count(), 1u);
    EXPECT_EQ(AUValueAs<AUText>(held->at(0))->text(), kSineMidiOutputName);
    // Removed: nothing more is sent, and the removal is told once.
    EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, nullptr, 0),
              noErr);
    // Removing twice is told only once, which takes the notice count from 1 to 2.
    EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, nullptr, 0),
              noErr);
    EXPECT_EQ(notices.calls, 2);
    // With no callback set, this note-off renders without being sent.
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x83, 64, 0, 0), noErr);
    renderBlocks(u, 1, 4096);
    EXPECT_EQ(got.lists, 1);
    EXPECT_EQ(u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Output, 0, callback), kAudioUnitErr_InvalidScope);
    // A size of 8 bytes is short of the callback struct and is refused.
    EXPECT_EQ(AudioUnitSetProperty(u.get(), kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &callback, 8),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUDevice, ParametersThroughCallsAndProperties) {
    SineUnit u;
    AudioUnitParameterValue v = -1;
    EXPECT_EQ(AudioUnitGetParameter(u.get(), kSineParam_Volume, kAudioUnitScope_Global, 0, &v), noErr);
    // Volume starts at 1.0.
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(AudioUnitSetParameter(u.get(), kSineParam_Volume, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), kSineParam_Volume, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 0.5f);
    // 7 is no parameter of this unit, for setting or for getting.
    EXPECT_EQ(AudioUnitSetParameter(u.get(), 7, kAudioUnitScope_Global, 0, 0.5f, 0), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitGetParameter(u.get(), 7, kAudioUnitScope_Global, 0, &v), kAudioUnitErr_InvalidParameter);
    AudioUnitParameterID ids[4] = {};
    UInt32 size = sizeof ids;
    // The buffer has room for four IDs, but the size comes back as one ID, so there is exactly one
    // parameter.
    EXPECT_EQ(AudioUnitGetProperty(u.get(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size), noErr);
    EXPECT_EQ(size, sizeof(AudioUnitParameterID));
    EXPECT_EQ(ids[0], kSineParam_Volume);
    AudioUnitParameterInfo info{};
    EXPECT_EQ(u.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, kSineParam_Volume, info), noErr);
    EXPECT_STREQ(info.name, "Volume");
    EXPECT_EQ(info.maxValue, 1.0f);
    const float quarter = 0.25f;
    // The value goes in by pointer. The text that comes out is released by the AURef below.
    AudioUnitParameterStringFromValue text{kSineParam_Volume, &quarter, nullptr};
    EXPECT_EQ(u.get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, text), noErr);
    AURef<AUText> shown(text.outString);
    EXPECT_EQ(shown->text(), "0.25");
    // Half the volume, half the level.
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // A note-on for key 69 at velocity 127 on channel 1 plays on bus 0 at 0.25. Half volume gives
    // 0.125.
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 69, 127, 0), noErr);
    auto out = renderBlocks(u, 2);
    EXPECT_NEAR(qdvtest::peakOf(out[0], 0, 2 * kFrames), 0.125f, 1e-5);
}

// The saved state as an owned reference. A failed get gives an empty AURef.
AURef<AUValue> saved(SineUnit& u) {
    AUValue* state = nullptr;
    EXPECT_EQ(u.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    return AURef<AUValue>(state);
}

TEST(AUDevice, StateRoundTripsThroughTheClassInformationDictionary) {
    SineUnit first;
    // 432 + 20 gives a tuning of 452, a value distinct from the one the second unit starts with.
    ASSERT_EQ(first.set(kSineProperty_Tuning, kAudioUnitScope_Global, 0, 432.0 + 20.0), noErr);
    ASSERT_EQ(AudioUnitSetParameter(first.get(), kSineParam_Volume, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    AURef<AUText> name(AUText::Create("Snare out"));
    AUText* given = name.get();
    ASSERT_EQ(first.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 3, given), noErr);
    AURef<AUValue> state = saved(first);
    const AUDictionary* d = AUValueAs<AUDictionary>(state.get());
    ASSERT_NE(d, nullptr);
    // Every key the saved dictionary is expected to carry, including the device's own data.
    for (const char* key : {"version", "type", "subtype", "manufacturer", "data", "name", "element-name", kSineStateKey})
        EXPECT_NE(d->get(key), nullptr) << key;
    EXPECT_EQ(AUValueAs<AUNumber>(d->get("type"))->integerValue(), kAudioUnitType_MusicDevice);
    EXPECT_EQ(AUValueAs<AUNumber>(d->get("subtype"))->integerValue(), fourCharCode("Sine"));
    // A state saved from a unit that was never given a name carries "Untitled".
    EXPECT_EQ(AUValueAs<AUText>(d->get("name"))->text(), "Untitled");

    SineUnit second;
    Heard names;
    ASSERT_EQ(AudioUnitAddPropertyListener(second.get(), kAudioUnitProperty_ElementName, heard, &names), noErr);
    AUValue* restoring = state.get();
    // Restoring announces the element-name change once, for bus 3.
    ASSERT_EQ(second.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, restoring), noErr);
    EXPECT_EQ(second.device().Tuning(), 452.0);
    AudioUnitParameterValue v = 0;
    EXPECT_EQ(AudioUnitGetParameter(second.get(), kSineParam_Volume, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 0.75f);
    EXPECT_EQ(nameOf(second, 3), "Snare out");
    EXPECT_EQ(names.calls, 1);
    EXPECT_EQ(names.element, 3u);
    // Saving the restored unit gives back an equal dictionary, which completes the round trip.
    EXPECT_TRUE(saved(second)->equals(*state));
}

// A copy of a saved state with one key changed (null: removed).
AURef<AUValue> changed(const AUValue& state, const char* key, AUValue* value) {
    // The change is made on a copy, so the good state stays intact for the other cases.
    AURef<AUValue> copy(state.copy());
    AUDictionary* d = AUValueAs<AUDictionary>(copy.get());
    if (value)
        d->set(key, value);
    else
        d->remove(key);
    return copy;
}

TEST(AUDevice, ARefusedStateChangesNothing) {
    SineUnit source;
    AURef<AUText> name(AUText::Create("Named"));
    AUText* given = name.get();
    ASSERT_EQ(source.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 1, given), noErr);
    ASSERT_EQ(source.set(kSineProperty_Tuning, kAudioUnitScope_Global, 0, 470.0), noErr);
    AURef<AUValue> good = saved(source);

    auto number = [](int64_t v) { return AURef<AUValue>(AUNumber::CreateInteger(v)); };
    auto data = [](std::string bytes) { return AURef<AUValue>(AUData::Create(bytes.data(), bytes.size())); };
    auto text = [](const char* t) { return AURef<AUValue>(AUText::Create(t)); };
    // Tuning 470 is accepted in this test, while 481 is refused as out of range.
    const double nan = std::nan(""), high = 481.0;
    const float nanValue = std::nanf("");
    // Builds 12 zero bytes followed by the four bytes of a float NaN, most significant byte first.
    // The result is a 16-byte record whose value is NaN, one byte longer than the refused 15-byte
    // data.
    uint32_t nanBits = 0;
    std::memcpy(&nanBits, &nanValue, 4);
    std::string nanRecord(12, '\0');
    for (int shift = 24; shift >= 0; shift -= 8)
        nanRecord.push_back(static_cast<char>((nanBits >> shift) & 0xFF));
    // An element-name scope keyed "nine", which is no scope number.
    AURef<AUDictionary> badScope(AUDictionary::Create());
    AURef<AUDictionary> inner(AUDictionary::Create());
    inner->set("0", text("x").get());
    badScope->set("nine", inner.get());
    // A valid scope key, "2", holding an element keyed "-1".
    AURef<AUDictionary> badElement(AUDictionary::Create());
    AURef<AUDictionary> innerBad(AUDictionary::Create());
    innerBad->set("-1", text("x").get());
    badElement->set("2", innerBad.get());

    // Each case breaks a single part of an otherwise good state: the outer type, the device data,
    // the version, the identity keys, the parameter data, the name or the element names.
    const struct {
        const char* what;
        AURef<AUValue> state;
    } cases[] = {
        {"not a dictionary", text("state")},
        {"no device data", changed(*good, kSineStateKey, nullptr)},
        {"device data of 4 bytes", changed(*good, kSineStateKey, data("abcd").get())},
        {"tuning not a number", changed(*good, kSineStateKey, data(std::string(reinterpret_cast<const char*>(&nan), 8)).get())},
        {"tuning out of range", changed(*good, kSineStateKey, data(std::string(reinterpret_cast<const char*>(&high), 8)).get())},
        {"another version", changed(*good, "version", number(1).get())},
        {"version as text", changed(*good, "version", text("0").get())},
        {"another subtype", changed(*good, "subtype", number(fourCharCode("Saw ")).get())},
        {"no manufacturer", changed(*good, "manufacturer", nullptr)},
        {"parameter data of 15 bytes", changed(*good, "data", data(std::string(15, '\0')).get())},
        {"a parameter that is not a number", changed(*good, "data", data(nanRecord).get())},
        {"name as a number", changed(*good, "name", number(3).get())},
        {"element names of a bad scope", changed(*good, "element-name", badScope.get())},
        {"element names of a bad element", changed(*good, "element-name", badElement.get())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SineUnit u;
        // The tuning is set first, so a partly applied restore would show up as a changed tuning.
        ASSERT_EQ(u.set(kSineProperty_Tuning, kAudioUnitScope_Global, 0, 410.0), noErr);
        AURef<AUValue> before = saved(u);
        AUValue* restoring = c.state.get();
        EXPECT_EQ(u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, restoring),
                  kAudioUnitErr_InvalidPropertyValue);
        // Besides the error code, the whole saved state must equal what it was before the refused
        // restore.
        EXPECT_TRUE(saved(u)->equals(*before));
        EXPECT_EQ(u.device().Tuning(), 410.0);
    }
    // The good one is taken.
    SineUnit u;
    AUValue* restoring = good.get();
    // The unbroken state is accepted by a fresh unit, restoring both the tuning and the name of
    // bus 1.
    EXPECT_EQ(u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, restoring), noErr);
    EXPECT_EQ(u.device().Tuning(), 470.0);
    EXPECT_EQ(nameOf(u, 1), "Named");
}

} // namespace
