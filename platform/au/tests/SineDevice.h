#pragma once
// The test music device: a sine per held note, on the layer's bases. It
// takes the shape of an instrument shell: 16 output buses (0 to 7 stereo,
// 8 to 15 mono, named "%d:Stereo" and "%d:Mono" at Initialize), MIDI taken
// whole in HandleMidiEvent through a lock-free queue, sample-accurate notes,
// the note calls, MIDI output of every note it plays, the host's musical
// time asked at every render, a view found through the CocoaUI property,
// its own key in the state, and the properties a shell answers itself.
//
// Sound: a note on MIDI channel c plays on output bus c modulo the bus
// count, on every channel of the bus: a sine of A4 x 2^((key - 69) / 12) Hz
// (A4 = the tuning, 440 Hz unless set) at an amplitude of
// kSineLevel x velocity / 127 x Volume, starting at its peak (a quarter
// cycle in) on the frame of its offset and ending on the frame of its
// note-off, with no envelope.

#include "platform/au/MusicDeviceBase.h"

#include <atomic>
#include <string>

// Unit-defined properties (global scope, element 0).
enum : AudioUnitPropertyID {
    kSineProperty_Self = 64000,      // 8 bytes, read-only: the device's address (its views find it so)
    kSineProperty_Closing = 64001,   // never read: announced by the destructor
    kSineProperty_Report = 64002,    // 8 bytes, read-only: a new text, "key=value" lines of what it saw
    kSineProperty_ViewSize = 64003,  // 8 bytes {UInt32 width, height}, writable: the size its views take
    kSineProperty_Tuning = 64004,    // Float64 A4 in Hz (400 to 480), writable; kept in the state
};

constexpr AudioUnitParameterID kSineParam_Volume = 0;
constexpr const char* kSineBundleIdentifier = "org.qdv.test.sine";
constexpr const char* kSineViewFactoryClass = "QDVSineViewFactory";
constexpr const char* kSineMidiOutputName = "QDV Sine: MIDI Out";
// The device's own key in the state dictionary: the tuning as 8 bytes.
constexpr const char* kSineStateKey = "sinedata";
constexpr UInt32 kSineOutputs = 16;
constexpr UInt32 kSineStereoOutputs = 8;
constexpr float kSineLevel = 0.25f;
constexpr double kSineDefaultTuning = 440.0;
constexpr double kSineLowestTuning = 400.0;
constexpr double kSineHighestTuning = 480.0;
constexpr UInt32 kSineDefaultViewWidth = 320;
constexpr UInt32 kSineDefaultViewHeight = 200;
constexpr UInt32 kSineLargestView = 4096;
constexpr UInt32 kSineVersion = 0x00010002;

struct SineViewSize {
    UInt32 width;
    UInt32 height;
};

// What the device saw, for tests and the report property.
struct SineObservations {
    UInt32 renders = 0;              // Render calls
    UInt32 lastFrames = 0;
    bool lastSampleTimeValid = false;
    Float64 lastSampleTime = 0;
    UInt32 midiEvents = 0;           // messages through HandleMidiEvent
    UInt8 lastMidi[3] = {0, 0, 0};   // status with channel, data 1, data 2
    UInt32 lastMidiOffset = 0;
    UInt32 midiDropped = 0;          // lost to a full queue
    OSStatus beatStatus = 0;
    Float64 beat = 0, tempo = 0;
    OSStatus musicalStatus = 0;
    UInt32 deltaToNextBeat = 0;
    Float32 numerator = 0;
    UInt32 denominator = 0;
    Float64 downBeat = 0;
    OSStatus transportStatus = 0;
    Boolean playing = 0, changed = 0, cycling = 0;
    Float64 sampleInTimeLine = 0, cycleStart = 0, cycleEnd = 0;
    UInt32 midiSent = 0;             // packet lists to the host
    OSStatus lastMidiSendStatus = 0;
};

class SineDevice : public MusicDeviceBase {
public:
    explicit SineDevice(ComponentInstance instance);
    ~SineDevice() override;

    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp, UInt32 frames) override;
    OSStatus Version() override { return kSineVersion; }

    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offsetFrames) override;
    OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group, NoteInstanceID* outNote,
                       UInt32 offsetFrames, const MusicDeviceNoteParams& params) override;
    OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetFrames) override;

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override;
    OSStatus RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus SaveState(AUValue** outData) override;
    OSStatus RestoreState(AUValue* data) override;
    AUURL* CopyIconLocation() override;

    const SineObservations& Observations() const { return seen; }
    double Tuning() const { return tuning; }
    SineViewSize ViewSize() const { return viewSize; }
    // What the host's identity was when the device was made (empty: none).
    const std::string& HostIdentifier() const { return hostIdentifier; }
    const std::string& HostVersion() const { return hostVersion; }
    int HeldNotes() const;

    // Views count themselves here.
    std::atomic<int> viewsOpen{0};
    std::atomic<int> viewIdles{0};

private:
    struct QueuedEvent {
        UInt8 kind;       // 0x90 on, 0x80 off, 0xB0 controller (all notes off on 123)
        UInt8 channel;
        UInt8 velocity;
        Float32 pitch;    // a MIDI key, fractions allowed
        UInt32 offset;
    };
    struct Voice {
        bool active = false;
        UInt8 channel = 0;
        Float32 pitch = 0;
        double phase = 0;      // cycles, 0 to 1
        double increment = 0;  // cycles a frame
        float amplitude = 0;
        UInt32 age = 0;
    };
    static constexpr UInt32 kQueueSize = 256;  // a power of two
    static constexpr int kVoices = 64;

    bool queue(const QueuedEvent& event);
    void apply(const QueuedEvent& event);
    void sendMidi(const QueuedEvent& event);
    void askHostTime();
    std::string report() const;

    QueuedEvent events[kQueueSize];
    std::atomic<UInt32> writeIndex{0}, readIndex{0};
    Voice voices[kVoices];
    UInt32 voiceAge = 0;
    double tuning = kSineDefaultTuning;
    double sampleRate = kDefaultSampleRate;
    AUMIDIOutputCallbackStruct midiOutput{};
    AudioTimeStamp renderStamp{};
    SineViewSize viewSize{kSineDefaultViewWidth, kSineDefaultViewHeight};
    SineObservations seen;
    std::string hostIdentifier, hostVersion;
};
