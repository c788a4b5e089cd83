// The entry's dispatcher: what escapes an open or a call becomes its
// result (a failed allocation -108, a thrown status as it is, anything else
// -1), a failed open leaves no unit behind, and a closed unit answers every
// later call without touching freed memory.
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/MusicDeviceBase.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// Which kind of exception throwAs raises, and the stage of a unit's life where ThrowingUnit raises
// it; each case in kCases pairs one of each with the status the dispatcher should turn it into.
enum class Throw { Nothing, Allocation, Status, Integer, Other };
enum class Where { Constructor, PostConstructor, Call };

// What the next unit made, and the calls it gets, throw.
Throw gThrow = Throw::Nothing;
Where gWhere = Where::Call;
// Count of live ThrowingUnit objects: raised by the constructor and lowered by the destructor, so
// after a failed open or a free it should read zero again.
int gAlive = 0;

// Throws nothing for Throw::Nothing, so a case with that value takes the unit's normal path; every
// other value leaves by an exception of a distinct type: std::bad_alloc, an OSStatus, a plain int,
// or a std::exception that is not a status.
void throwAs(Throw t) {
    switch (t) {
    case Throw::Nothing:
        return;
    case Throw::Allocation:
        throw std::bad_alloc();
    case Throw::Status:
        throw OSStatus(kAudioUnitErr_InvalidElement);
    case Throw::Integer:
        throw 12345;
    case Throw::Other:
        throw std::runtime_error("not a status");
    }
}

class ThrowingUnit : public MusicDeviceBase {
public:
    explicit ThrowingUnit(ComponentInstance instance) : MusicDeviceBase(instance, 0, 1) {
        ++gAlive;
        // A constructor that throws never runs its destructor, so the count is lowered by hand
        // before throwing; otherwise a failed open would leave gAlive at one.
        if (gWhere == Where::Constructor) {
            --gAlive;
            throwAs(gThrow);
        }
    }
    ~ThrowingUnit() override { --gAlive; }
    void PostConstructor() override {
        // The base's own post-construction runs first, so a throw here comes from a fully made
        // unit and checks that the open still undoes it.
        MusicDeviceBase::PostConstructor();
        if (gWhere == Where::PostConstructor)
            throwAs(gThrow);
    }
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override {
        // Throws before deferring to the base, so the property check in the first test sees the
        // thrown status, or the base's own answer when nothing is thrown.
        if (gWhere == Where::Call)
            throwAs(gThrow);
        return MusicDeviceBase::GetProperty(id, scope, element, data);
    }
    OSStatus HandleMidiEvent(UInt8, UInt8, UInt8, UInt8, UInt32) override {
        if (gWhere == Where::Call)
            throwAs(gThrow);
        return noErr;
    }
    // A fixed value that ComponentVersion must hand back unchanged through the dispatcher.
    OSStatus Version() override { return 0x00050105; }
};

// The component entry every open in this file uses; Dispatch gets the host's parameters and the
// unit's storage.
OSStatus entry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<ThrowingUnit>::Dispatch(params, static_cast<ThrowingUnit*>(storage));
}

const AudioComponentDescription kDescription{kAudioUnitType_MusicDevice, fourCharCode("Thrw"), fourCharCode("QDVt"), 0, 0};

struct DispatchCase {
    const char* what;
    Throw thrown;
    Where where;
    OSStatus expected;
};

// Constructor and post-constructor cases must fail the open with the expected status; call cases
// open normally and expect that status from both GetProperty and the MIDI call.
const DispatchCase kCases[] = {
    {"constructor: allocation", Throw::Allocation, Where::Constructor, kAudio_MemFullError},
    {"constructor: status", Throw::Status, Where::Constructor, kAudioUnitErr_InvalidElement},
    {"constructor: integer", Throw::Integer, Where::Constructor, 12345},
    {"constructor: other", Throw::Other, Where::Constructor, kComponentErr_Unexpected},
    {"post-constructor: allocation", Throw::Allocation, Where::PostConstructor, kAudio_MemFullError},
    {"post-constructor: status", Throw::Status, Where::PostConstructor, kAudioUnitErr_InvalidElement},
    {"post-constructor: other", Throw::Other, Where::PostConstructor, kComponentErr_Unexpected},
    {"call: allocation", Throw::Allocation, Where::Call, kAudio_MemFullError},
    {"call: status", Throw::Status, Where::Call, kAudioUnitErr_InvalidElement},
    {"call: integer", Throw::Integer, Where::Call, 12345},
    {"call: other", Throw::Other, Where::Call, kComponentErr_Unexpected},
    {"call: nothing", Throw::Nothing, Where::Call, noErr},
};

TEST(AUDispatch, WhatEscapesAnOpenOrACallIsItsResult) {
    for (const DispatchCase& c : kCases) {
        SCOPED_TRACE(c.what);
        gThrow = c.thrown;
        gWhere = c.where;
        // Reset per case so a count left by an earlier case can neither hide nor fake a leak.
        gAlive = 0;
        AudioUnit unit = nullptr;
        const OSStatus opened = AudioComponentInstanceOpen(entry, kDescription, &unit);
        // A throw during construction must surface as the open's own result, with the out pointer
        // left null.
        if (c.where != Where::Call) {
            EXPECT_EQ(opened, c.expected);
            EXPECT_EQ(unit, nullptr);
            EXPECT_EQ(gAlive, 0) << "a failed open leaves no unit";
            continue;
        }
        ASSERT_EQ(opened, noErr);
        ASSERT_NE(unit, nullptr);
        // A property the base answers (after the unit's own GetProperty).
        UInt32 frames = 0, size = sizeof frames;
        EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                       &frames, &size),
                  c.expected);
        // Reaches HandleMidiEvent through the music-device path, so the same conversion is checked
        // on a second kind of call.
        EXPECT_EQ(MusicDeviceMIDIEvent(unit, 0x90, 60, 100, 0), c.expected);
        AudioComponentInstanceFree(unit);
        // Freeing must run the destructor, bringing the count back to zero.
        EXPECT_EQ(gAlive, 0);
    }
}

TEST(AUDispatch, AClosedUnitAnswersEveryCallAsGone) {
    gThrow = Throw::Nothing;
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceOpen(entry, kDescription, &unit), noErr);
    EXPECT_EQ(ComponentVersion(unit), 0x00050105);
    EXPECT_EQ(ComponentCanDo(unit, kMusicDeviceStartNoteSelect), 1);
    EXPECT_EQ(ComponentCanDo(unit, kAudioUnitRenderSelect), 1);
    // An unknown selector is answered as unsupported, while note start, render and close are all
    // answered as supported.
    EXPECT_EQ(ComponentCanDo(unit, 0x7777), 0);
    EXPECT_EQ(ComponentCanDo(unit, kComponentCloseSelect), 1);
    EXPECT_TRUE(AudioComponentInstanceIsOpen(unit));
    // Close destroys the unit but leaves the record, so the same handle can still be called below.
    EXPECT_EQ(AudioComponentInstanceClose(unit), noErr);
    EXPECT_FALSE(AudioComponentInstanceIsOpen(unit));
    // Zero here shows close already ran the destructor, before the free further down.
    EXPECT_EQ(gAlive, 0);
    UInt32 size = 0;
    // Every call on a closed record, a second close included, returns badComponentInstance instead
    // of reaching the destroyed unit.
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &size, nullptr),
              badComponentInstance);
    EXPECT_EQ(AudioUnitInitialize(unit), badComponentInstance);
    EXPECT_EQ(AudioComponentInstanceClose(unit), badComponentInstance);
    AudioComponentInstanceFree(unit);
    // No record at all.
    EXPECT_EQ(AudioUnitInitialize(nullptr), kAudio_ParamError);
    // A null handle, or a record the library never opened, fails with kAudio_ParamError instead of
    // badComponentInstance.
    ComponentInstanceRecord foreign{};
    EXPECT_EQ(AudioUnitInitialize(&foreign), kAudio_ParamError);
}

TEST(AUDispatch, AnUnknownSelectorIsUnimplemented) {
    gThrow = Throw::Nothing;
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceOpen(entry, kDescription, &unit), noErr);
    ComponentParameters params{};
    params.what = 0x7777;
    // A selector the dispatcher does not know returns kAudio_UnimplementedError without any error
    // coming from the unit.
    EXPECT_EQ(CallComponentDispatch(unit, params), kAudio_UnimplementedError);
    // Dispatch called directly with no parameters and no storage rejects the call before touching
    // any unit.
    EXPECT_EQ(ComponentEntryPoint<ThrowingUnit>::Dispatch(nullptr, nullptr), kAudio_ParamError);
    AudioComponentInstanceFree(unit);
}

} // namespace
