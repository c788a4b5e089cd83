#pragma once
// The VST 2 plug-in interface as hosts see it: the records passed between
// host and plug-in, the request numbers in both directions and the flag
// bits. Written here from the interface's published behaviour; every layout
// matches what VST 2.4 hosts expect on the same platform (the sizes and
// offsets for x86-64 are checked in the tests). On Linux the calling
// convention is the platform's default one.

#include <cstddef>
#include <cstdint>

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstInt64 = int64_t;
using VstIntPtr = intptr_t;

struct AEffect;

// The host's side: the plug-in calls it with requests (audioMasterXxx).
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);
// The plug-in's side, reached through the function pointers of AEffect.
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// The four bytes 'VstP' read as a big-endian number.
constexpr VstInt32 kEffectMagic = 0x56737450;
// The interface version a VST 2.4 host or plug-in reports.
constexpr VstInt32 kVstVersion = 2400;

// The record a plug-in hands to its host: everything the host reaches.
struct AEffect {
    VstInt32 magic;                        // kEffectMagic
    AEffectDispatcherProc dispatcher;      // requests from the host (effXxx)
    AEffectProcessProc process;            // accumulating render (older hosts)
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;                    // audio input channels
    VstInt32 numOutputs;                   // audio output channels
    VstInt32 flags;                        // effFlagsXxx
    VstIntPtr resvd1;                      // host use, 0
    VstIntPtr resvd2;                      // host use, 0
    VstInt32 initialDelay;                 // latency in samples
    VstInt32 realQualities;                // unused, 0
    VstInt32 offQualities;                 // unused, 0
    float ioRatio;                         // unused, 0
    void* object;                          // the plug-in's own object
    void* user;                            // free for the host
    VstInt32 uniqueID;                     // four-character plug-in id
    VstInt32 version;                      // plug-in version
    AEffectProcessProc processReplacing;   // replacing render
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];                       // zero
};

// AEffect::flags
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Requests from the host to the plug-in (the dispatcher's opcode).
enum AEffectOpcodes : VstInt32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,            // value: program
    effGetProgram = 3,
    effSetProgramName = 4,        // ptr: text
    effGetProgramName = 5,        // ptr: text of kVstMaxProgNameLen
    effGetParamLabel = 6,         // index, ptr: text of kVstMaxParamStrLen
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,                 // obsolete
    effSetSampleRate = 10,        // opt: rate
    effSetBlockSize = 11,         // value: frames
    effMainsChanged = 12,         // value: 0 off (suspend), 1 on (resume)
    effEditGetRect = 13,          // ptr: ERect**
    effEditOpen = 14,             // ptr: parent window
    effEditClose = 15,
    effEditDraw = 16,             // obsolete
    effEditMouse = 17,            // obsolete
    effEditKey = 18,              // obsolete
    effEditIdle = 19,
    effEditTop = 20,              // obsolete
    effEditSleep = 21,            // obsolete
    effIdentify = 22,             // obsolete
    effGetChunk = 23,             // index: 1 program, 0 bank; ptr: void**; returns size
    effSetChunk = 24,             // index: 1 program, 0 bank; value: size; ptr: data
    effProcessEvents = 25,        // ptr: VstEvents*
    effCanBeAutomated = 26,       // index
    effString2Parameter = 27,     // index, ptr: text
    effGetNumProgramCategories = 28,  // obsolete
    effGetProgramNameIndexed = 29,    // index, value: category, ptr: text
    effCopyProgram = 30,          // obsolete
    effConnectInput = 31,         // obsolete
    effConnectOutput = 32,        // obsolete
    effGetInputProperties = 33,   // index, ptr: VstPinProperties*
    effGetOutputProperties = 34,  // index, ptr: VstPinProperties*
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,   // obsolete
    effGetDestinationBuffer = 37, // obsolete
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,  // obsolete
    effSetBypass = 44,            // value: on/off
    effGetEffectName = 45,        // ptr: text of kVstMaxEffectNameLen
    effGetErrorText = 46,         // obsolete
    effGetVendorString = 47,      // ptr: text of kVstMaxVendorStrLen
    effGetProductString = 48,     // ptr: text of kVstMaxProductStrLen
    effGetVendorVersion = 49,
    effVendorSpecific = 50,       // index, value, ptr, opt: by vendor
    effCanDo = 51,                // ptr: text; returns 1 yes, -1 no, 0 don't know
    effGetTailSize = 52,
    effIdle = 53,                 // obsolete
    effGetIcon = 54,              // obsolete
    effSetViewPosition = 55,      // obsolete
    effGetParameterProperties = 56,
    effKeysRequired = 57,         // obsolete; answer 0 when keys are wanted
    effGetVstVersion = 58,
    effEditKeyDown = 59,          // index: character, value: virtual key, opt: modifiers
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,      // value: mode
    effGetMidiProgramName = 62,   // index: channel, ptr: MidiProgramName*
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,       // index: channel, ptr: MidiKeyName*
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

// Requests from the plug-in to the host (the host callback's opcode).
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0,          // index: parameter, opt: value
    audioMasterVersion = 1,           // returns the host's interface version
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,      // index: pin, value: 0 input, 1 output; returns 0 when connected
    audioMasterWantMidi = 6,          // value: filter
    audioMasterGetTime = 7,           // value: VstTimeInfoFlags wanted; returns VstTimeInfo*
    audioMasterProcessEvents = 8,     // ptr: VstEvents*
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,        // numInputs/numOutputs/initialDelay changed
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,       // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,  // returns VstProcessLevels
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,  // ptr: text of kVstMaxVendorStrLen
    audioMasterGetProductString = 33, // ptr: text of kVstMaxProductStrLen
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,            // ptr: text; returns 1 yes, 0 don't know, -1 no
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,        // index: parameter
    audioMasterEndEdit = 44,          // index: parameter
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49
};

enum VstProcessLevels : VstInt32 {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4
};

enum VstAutomationStates : VstInt32 {
    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11
};

// Text sizes, terminating zero included.
enum VstStringLengths : VstInt32 {
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8
};

// Host time, answered to audioMasterGetTime.
struct VstTimeInfo {
    double samplePos;            // position of the block start in samples
    double sampleRate;
    double nanoSeconds;          // system time
    double ppqPos;               // musical position in quarter notes
    double tempo;                // beats per minute
    double barStartPos;          // last bar start in quarter notes
    double cycleStartPos;        // loop start in quarter notes
    double cycleEndPos;          // loop end in quarter notes
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock; // MIDI clock offset
    VstInt32 flags;              // VstTimeInfoFlags
};

enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
    kVstSysExType = 6
};

// The common head of every event. byteSize is the record's size as the
// sender counts it (hosts differ); readers go by type alone.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;        // sample offset in the current block
    VstInt32 flags;
    char data[16];
};

enum VstMidiEventFlags : VstInt32 {
    kVstMidiEventIsRealtime = 1
};

struct VstMidiEvent {
    VstInt32 type;               // kVstMidiType
    VstInt32 byteSize;           // sizeof(VstMidiEvent)
    VstInt32 deltaFrames;
    VstInt32 flags;              // VstMidiEventFlags
    VstInt32 noteLength;         // in samples, 0 when unknown
    VstInt32 noteOffset;         // in samples
    char midiData[4];            // status, data 1, data 2, 0
    char detune;                 // cents, -64 to 63
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent {
    VstInt32 type;               // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;          // bytes at sysexDump
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

// A list of events: a count and that many pointers; the record is allocated
// with room for numEvents pointers (two are declared).
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

// The entries of an event list, as many as numEvents says. Reach them
// through these rather than by indexing the declared two-entry array, which
// bounds checkers would hold to two.
inline VstEvent** vstEventEntries(VstEvents* list) { return list->events; }
inline VstEvent* const* vstEventEntries(const VstEvents* list) { return list->events; }

// Bytes to allocate for an event list of n entries.
constexpr size_t vstEventsSize(size_t n) {
    const size_t needed = offsetof(VstEvents, events) + n * sizeof(VstEvent*);
    return needed > sizeof(VstEvents) ? needed : sizeof(VstEvents);
}

// An audio pin (channel) as the plug-in describes it.
struct VstPinProperties {
    char label[kVstMaxLabelLen];
    VstInt32 flags;              // VstPinPropertiesFlags
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags : VstInt32 {
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

// The editor's rectangle in pixels.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// A key press for the editor.
struct VstKeyCode {
    VstInt32 character;          // ASCII character
    unsigned char virt;          // virtual key (VstVirtualKey), 0 for a character
    unsigned char modifier;      // modifier bits (VstModifierKey)
};

// The keys a VstKeyCode names by number instead of by character.
enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS  // 57
};

// Modifier bits of a VstKeyCode.
enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,  // Alt
    MODIFIER_COMMAND = 1 << 2,    // Control on Linux
    MODIFIER_CONTROL = 1 << 3     // a second control key where there is one
};

// Names of MIDI programs and keys offered to the host.
struct MidiProgramName {
    VstInt32 thisProgramIndex;
    char name[kVstMaxNameLen];
    char midiProgram;
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiProgramCategory {
    VstInt32 thisCategoryIndex;
    char name[kVstMaxNameLen];
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiKeyName {
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[kVstMaxNameLen];
    VstInt32 reserved;
    VstInt32 flags;
};

// What the host passes to effSetProcessPrecision.
enum VstProcessPrecision : VstInt32 {
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

// Builds a four-character id from its characters, first character highest.
constexpr VstInt32 CCONST(char a, char b, char c, char d) {
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(d)));
}
