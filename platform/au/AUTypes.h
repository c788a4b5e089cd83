#pragma once
// The Audio Unit (version 2) interface as units and hosts see it: status
// codes, scopes and elements, property numbers, our own selector numbers,
// stream formats, time stamps, buffer lists, the host's callbacks and the
// MIDI output callback with its packet list. Written from what a unit and
// a host expect of each other; the layouts are our own, shared by the unit
// library and the host program that loads it (both are built from this
// header). Records handed through a property keep the sizes hosts rely on:
// 16 bytes for the view and clump-name records, 24 for the string-from-value
// record, 272 for a packet list of one packet.

#include <cstddef>
#include <cstdint>

using OSStatus = int32_t;
using Boolean = uint8_t;
using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using SInt16 = int16_t;
using SInt32 = int32_t;
using UInt64 = uint64_t;
using SInt64 = int64_t;
using Float32 = float;
using Float64 = double;

using AudioUnitScope = uint32_t;
using AudioUnitElement = uint32_t;
using AudioUnitPropertyID = uint32_t;
using AudioUnitParameterID = uint32_t;
using AudioUnitParameterValue = float;
using AudioUnitRenderActionFlags = uint32_t;
using MusicDeviceInstrumentID = uint32_t;
using MusicDeviceGroupID = uint32_t;
using NoteInstanceID = uint32_t;
using OSType = uint32_t;

struct ComponentInstanceRecord;

// A four-character code as a number, first character in the high byte.
constexpr OSType fourCharCode(const char (&code)[5]) {
    return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) | (OSType(uint8_t(code[2])) << 8) |
           OSType(uint8_t(code[3]));
}

// Status codes. 0 is success; every failure is negative.
enum : OSStatus {
    noErr = 0,
    kAudio_UnimplementedError = -4,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    // A call on a unit that was closed (or never opened).
    badComponentInstance = -2147450879,
    // What the entry answers when anything but an allocation failure or a
    // status escapes a call.
    kComponentErr_Unexpected = -1,
};

// Scopes.
enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
};
constexpr AudioUnitScope kAudioUnitScopeCount = 5;

// Properties. Unit-defined properties use numbers from 64000 up.
enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,                  // global; an AUValue* (the state dictionary), writable
    kAudioUnitProperty_SampleRate = 2,                 // Float64 of the element's stream format
    kAudioUnitProperty_ParameterList = 3,              // AudioUnitParameterID[] of the scope
    kAudioUnitProperty_ParameterInfo = 4,              // AudioUnitParameterInfo; element = parameter id
    kAudioUnitProperty_StreamFormat = 8,               // AudioStreamBasicDescription
    kAudioUnitProperty_ElementCount = 11,              // UInt32 elements of the scope
    kAudioUnitProperty_SupportedNumChannels = 13,      // AUChannelInfo[]
    kAudioUnitProperty_MaximumFramesPerSlice = 14,     // global; UInt32
    kAudioUnitProperty_ParameterValueStrings = 16,     // AUArray* of texts; element = parameter id
    kAudioUnitProperty_GetUIComponentList = 18,        // AudioComponentDescription[] of non-Cocoa views
    kAudioUnitProperty_HostCallbacks = 27,             // global; HostCallbackInfo, writable
    kAudioUnitProperty_ElementName = 30,               // AUText*, writable
    kAudioUnitProperty_CocoaUI = 31,                   // global; AudioUnitCocoaViewInfo (16 bytes)
    kAudioUnitProperty_ParameterStringFromValue = 33,  // AudioUnitParameterStringFromValue (24 bytes)
    kAudioUnitProperty_ParameterClumpName = 35,        // AudioUnitParameterNameInfo (16 bytes)
    kAudioUnitProperty_IconLocation = 39,              // global; AUURL*
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,    // global; AUArray* of output names (8 bytes)
    kAudioUnitProperty_MIDIOutputCallback = 48,        // global; AUMIDIOutputCallbackStruct (16 bytes), writable
    kAudioUnitProperty_FirstUnitDefined = 64000,
};

// Selectors of the entry: ComponentParameters::what. Our own numbers.
enum : int32_t {
    kComponentOpenSelect = -1,     // params[0]: the ComponentInstance
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,    // params[0]: a selector; answers 1 or 0
    kComponentVersionSelect = -4,  // answers the unit's version
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,  // id, scope, element, UInt32* size, Boolean* writable
    kAudioUnitGetPropertySelect = 4,      // id, scope, element, void* data, UInt32* size
    kAudioUnitSetPropertySelect = 5,      // id, scope, element, const void* data (null: remove), UInt32 size
    kAudioUnitAddPropertyListenerSelect = 6,                  // id, proc, user
    kAudioUnitRemovePropertyListenerSelect = 7,               // id, proc
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 8,   // id, proc, user
    kAudioUnitGetParameterSelect = 9,     // id, scope, element, AudioUnitParameterValue* value
    kAudioUnitSetParameterSelect = 10,    // id, scope, element, value (bits), UInt32 offset
    kAudioUnitResetSelect = 11,           // scope, element
    kAudioUnitRenderSelect = 12,          // flags*, const AudioTimeStamp*, bus, frames, AudioBufferList*
    kMusicDeviceMIDIEventSelect = 0x101,  // status, data1, data2, offset
    kMusicDeviceSysExSelect = 0x102,      // const UInt8* data, UInt32 length
    kMusicDevicePrepareInstrumentSelect = 0x103,  // instrument
    kMusicDeviceReleaseInstrumentSelect = 0x104,  // instrument
    kMusicDeviceStartNoteSelect = 0x105,  // instrument, group, NoteInstanceID*, offset, const MusicDeviceNoteParams*
    kMusicDeviceStopNoteSelect = 0x106,   // group, note instance, offset
};

// Stream formats. The canonical format of a unit's buses is 32-bit float,
// native byte order, non-interleaved: one buffer per channel.
constexpr OSType kAudioFormatLinearPCM = fourCharCode("lpcm");
enum : UInt32 {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagsCanonical = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
};

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    OSType mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

// The canonical format with this rate and channel count.
AudioStreamBasicDescription CanonicalStreamFormat(Float64 sampleRate, UInt32 channels);
// Whether a format is the canonical one (any positive finite rate, 1 to
// kMaxChannelsPerElement channels).
bool IsCanonicalStreamFormat(const AudioStreamBasicDescription& format);
bool operator==(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b);
constexpr UInt32 kMaxChannelsPerElement = 64;

// SMPTE time of a time stamp.
enum : UInt32 {
    kSMPTETimeType24 = 0,
    kSMPTETimeType25 = 1,
    kSMPTETimeType30Drop = 2,
    kSMPTETimeType30 = 3,
    kSMPTETimeType2997 = 4,
    kSMPTETimeType2997Drop = 5,
};
enum : UInt32 { kSMPTETimeValid = 1u << 0, kSMPTETimeRunning = 1u << 1 };

struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;  // frames since the start
    UInt32 mType;     // kSMPTETimeType...
    UInt32 mFlags;    // kSMPTETimeValid...
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};
static_assert(sizeof(SMPTETime) == 24);

// Which fields of a time stamp hold a value.
enum : UInt32 {
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};
static_assert(sizeof(AudioTimeStamp) == 64);

// Buffers of one render: one AudioBuffer per channel of a non-interleaved
// bus. The list is a header followed by mNumberBuffers buffers.
struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];  // mNumberBuffers of them
};

// The bytes of a buffer list of n buffers.
constexpr size_t AudioBufferListBytes(UInt32 buffers) {
    return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers == 0 ? 1 : buffers);
}

// Render action flags (AudioUnitRender's ioActionFlags).
enum : AudioUnitRenderActionFlags {
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
};

// The host's callbacks for musical time (kAudioUnitProperty_HostCallbacks).
// Every out-pointer may be null: the host fills the ones given. Each
// answers noErr, or a failure when it cannot tell.
using HostCallback_GetBeatAndTempo = OSStatus (*)(void* hostUserData, Float64* outCurrentBeat,
                                                  Float64* outCurrentTempo);
using HostCallback_GetMusicalTimeLocation = OSStatus (*)(void* hostUserData, UInt32* outDeltaSampleOffsetToNextBeat,
                                                         Float32* outTimeSigNumerator,
                                                         UInt32* outTimeSigDenominator,
                                                         Float64* outCurrentMeasureDownBeat);
using HostCallback_GetTransportState = OSStatus (*)(void* hostUserData, Boolean* outIsPlaying,
                                                    Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                    Float64* outCycleStartBeat, Float64* outCycleEndBeat);

struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
};
static_assert(sizeof(HostCallbackInfo) == 32);

// MIDI output: a list of packets handed to the host's callback. A packet
// list of one packet takes 272 bytes (the layout packs to 4 bytes); in a
// list of several, each packet starts after the previous one's data, at
// the next multiple of 4 bytes.
#pragma pack(push, 4)
struct MIDIPacket {
    UInt64 timeStamp;  // the sample offset in the render block
    UInt16 length;     // bytes used of data
    UInt8 data[256];
};
struct MIDIPacketList {
    UInt32 numPackets;
    MIDIPacket packet[1];
};
#pragma pack(pop)
static_assert(sizeof(MIDIPacketList) == 272);

using AUMIDIOutputCallback = OSStatus (*)(void* userData, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                                          const MIDIPacketList* packets);
// kAudioUnitProperty_MIDIOutputCallback.
struct AUMIDIOutputCallbackStruct {
    AUMIDIOutputCallback midiOutputCallback;
    void* userData;
};
static_assert(sizeof(AUMIDIOutputCallbackStruct) == 16);

// A property listener: called on the thread that changed the property.
using AudioUnitPropertyListenerProc = void (*)(void* userData, ComponentInstanceRecord* unit,
                                               AudioUnitPropertyID property, AudioUnitScope scope,
                                               AudioUnitElement element);

// The counted values of the interface (AUValues.h).
class AUValue;
class AUText;
class AUURL;
class AUArray;

// kAudioUnitProperty_CocoaUI: the bundle that holds the view factory and
// the factory's class name. The receiver releases both values.
struct AudioUnitCocoaViewInfo {
    AUURL* mCocoaAUViewBundleLocation;
    AUText* mCocoaAUViewClass[1];
};
static_assert(sizeof(AudioUnitCocoaViewInfo) == 16);

// kAudioUnitProperty_ParameterStringFromValue: in the parameter and an
// optional value; out a new text (the receiver releases it).
struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    const AudioUnitParameterValue* inValue;  // null: the parameter's current value
    AUText* outString;
};
static_assert(sizeof(AudioUnitParameterStringFromValue) == 24);

// kAudioUnitProperty_ParameterClumpName: in a clump and the wanted length;
// out a new text.
struct AudioUnitParameterNameInfo {
    UInt32 inID;
    SInt32 inDesiredLength;
    AUText* outName;
};
static_assert(sizeof(AudioUnitParameterNameInfo) == 16);

// kAudioUnitProperty_ParameterInfo.
enum : UInt32 {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Decibels = 13,
};
enum : UInt32 {
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};
struct AudioUnitParameterInfo {
    char name[52];          // UTF-8, zero-terminated
    AUText* unitName;       // null: none
    UInt32 clumpID;
    AUText* cfNameString;   // null: name only
    UInt32 unit;            // kAudioUnitParameterUnit...
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    UInt32 flags;           // kAudioUnitParameterFlag...
};

// kAudioUnitProperty_SupportedNumChannels: -1 in a field means any.
struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

// What a unit is: type, subtype, manufacturer (four-character codes).
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
constexpr OSType kAudioUnitType_MusicDevice = fourCharCode("aumu");

// Parameters of MusicDeviceStartNote.
struct MusicDeviceNoteParams {
    UInt32 argCount;  // 2: pitch and velocity
    Float32 mPitch;
    Float32 mVelocity;
};
constexpr MusicDeviceInstrumentID kMusicNoteEvent_UseGroupInstrument = 0xFFFFFFFF;

// One call of the entry: the selector and its arguments in call order,
// each widened to a word (a float argument travels as its bits).
constexpr UInt32 kComponentMaxParams = 8;
struct ComponentParameters {
    int32_t what;
    UInt32 paramCount;
    uintptr_t params[kComponentMaxParams];
};

// The entry a unit library exports: every call of every instance, with the
// instance's storage (null for the open call).
using ComponentEntryProc = OSStatus (*)(ComponentParameters* params, void* storage);

// One open instance, as the host made it: the entry, the storage the unit
// set on open, and the description the host opened it by. Made and kept
// by the host (AudioUnitCalls.h); a unit only reads it.
struct ComponentInstanceRecord {
    UInt32 magic;
    ComponentEntryProc entry;
    void* storage;
    AudioComponentDescription description;
};
constexpr UInt32 kComponentInstanceMagic = fourCharCode("QDVc");
using ComponentInstance = ComponentInstanceRecord*;
using AudioUnit = ComponentInstance;
using MusicDeviceComponent = ComponentInstance;
