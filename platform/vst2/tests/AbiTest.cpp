// The records and numbers of our VST 2 interface against the layout that
// VST 2.4 hosts use on x86-64 Linux. A mismatch here means a real host would
// read the plug-in's record wrong, so everything is checked at compile time.
#include "platform/vst2/VstInterface.h"

#include <gtest/gtest.h>

#include <cstddef>

#if defined(__x86_64__)

// AEffect: the record the host holds.
static_assert(sizeof(AEffect) == 192);
// magic comes first, then the four entry points. Each is a pointer, so on x86-64 they sit at
// 8-byte steps from 8 to 32.
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
// The four counts are 32-bit fields at 40, 44, 48 and 52, so flags follows directly at 56.
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
// resvd1 and resvd2 sit 8 bytes apart at 64 and 72, the step of a pointer-sized field, so nothing
// after flags shifts if a header changes the width of either one.
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
// initialDelay through ioRatio are four 4-byte fields ending at 96. That puts object on an 8-byte
// boundary without padding.
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
// uniqueID and version are two 32-bit fields at 112 and 116. They end exactly at 120, where
// processReplacing must start for its 8-byte alignment.
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
// future runs from 136 to the 192-byte total, which is 56 bytes of reserved space.
static_assert(offsetof(AEffect, future) == 136);

// VstTimeInfo: eight doubles, then six 32-bit fields.
static_assert(sizeof(VstTimeInfo) == 88);
// Eight doubles fill 0 to 64 in 8-byte steps. The six 32-bit fields then fill 64 to 88, which is
// exactly sizeof, so no tail padding is allowed.
static_assert(offsetof(VstTimeInfo, samplePos) == 0);
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

// Events.
static_assert(sizeof(VstEvent) == 32);
// deltaFrames at 8 leaves 8 bytes in front of it, and data runs from 16 to the 32-byte end.
static_assert(offsetof(VstEvent, deltaFrames) == 8);
static_assert(offsetof(VstEvent, data) == 16);
// VstMidiEvent has the same 32-byte size and the same deltaFrames offset as VstEvent. A list can
// therefore hold it through a VstEvent pointer, as DispatchTest does.
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, type) == 0);
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
// midiData takes the four bytes from 24 to 28. detune and noteOffVelocity are single bytes, and
// reserved2 at 31 leaves byte 30 between them.
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiEvent, reserved2) == 31);
// dumpBytes at 16 and resvd1 at 24 are 8 bytes apart. The sysexDump pointer lands 8-aligned at 32,
// and resvd2 closes the 48 bytes.
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, resvd1) == 24);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(offsetof(VstMidiSysexEvent, resvd2) == 40);
// numEvents at 0 and reserved at 8 come first. The 16 bytes from events to the 32-byte end hold
// two 8-byte entries in the record as declared.
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

// Pins, rectangles, keys, MIDI names.
static_assert(sizeof(VstPinProperties) == 128);
// The 64 bytes in front of flags match kVstMaxLabelLen below. shortLabel's 8 bytes from 72 to 80
// match kVstMaxShortLabelLen, and future pads to 128.
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);
// The four 16-bit fields run top, left, bottom, right, not x-first. A brace-initialised ERect such
// as ProbeEditor's {0, 0, 300, 400} therefore has right = 400.
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, top) == 0 && offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);
// character takes the first 4 bytes, while virt and modifier are single bytes at 4 and 5. The
// dispatcher must narrow the host's wider values into them.
static_assert(sizeof(VstKeyCode) == 8);
static_assert(offsetof(VstKeyCode, virt) == 4 && offsetof(VstKeyCode, modifier) == 5);
// Key numbers and modifier bits hosts send with effEditKeyDown.
static_assert(VKEY_BACK == 1 && VKEY_RETURN == 4 && VKEY_ESCAPE == 6 && VKEY_LEFT == 11);
static_assert(VKEY_DELETE == 22 && VKEY_NUMPAD0 == 24 && VKEY_F1 == 40 && VKEY_EQUALS == 57);
// Each modifier is a distinct bit, so one modifier byte carries any combination by OR. For
// example, 15 means all four.
static_assert(MODIFIER_SHIFT == 1 && MODIFIER_ALTERNATE == 2 && MODIFIER_COMMAND == 4 && MODIFIER_CONTROL == 8);
// The 64-byte name from 4 to 68 matches kVstMaxNameLen. Three 32-bit fields then end the record at
// 80.
static_assert(sizeof(MidiProgramName) == 80);
static_assert(offsetof(MidiProgramName, name) == 4);
static_assert(offsetof(MidiProgramName, midiProgram) == 68);
static_assert(offsetof(MidiProgramName, parentCategoryIndex) == 72);
static_assert(offsetof(MidiProgramName, flags) == 76);
static_assert(sizeof(MidiProgramCategory) == 76);
// keyName spans 8 to 72, again kVstMaxNameLen. reserved and flags take the last 8 of the 80 bytes.
static_assert(sizeof(MidiKeyName) == 80);
static_assert(offsetof(MidiKeyName, thisKeyNumber) == 4);
static_assert(offsetof(MidiKeyName, keyName) == 8);
static_assert(offsetof(MidiKeyName, reserved) == 72);
static_assert(offsetof(MidiKeyName, flags) == 76);

#endif

// Numbers, the same on every platform.
static_assert(kEffectMagic == CCONST('V', 's', 't', 'P'));
// Pinning CCONST's result to a literal catches a CCONST that packs its characters in another
// order. The failure shows here, not when a host refuses to load the plug-in.
static_assert(kEffectMagic == 0x56737450);
// 2400 is the answer effGetVstVersion gives in DispatchTest.
static_assert(kVstVersion == 2400);

// The flags are separate bits so they combine by OR. DispatchTest expects IsSynth | CanReplacing |
// ProgramChunks, which is 256 + 16 + 32 = 304.
static_assert(effFlagsHasEditor == 1 && effFlagsCanReplacing == 16 && effFlagsProgramChunks == 32);
static_assert(effFlagsIsSynth == 256 && effFlagsNoSoundInStop == 512 && effFlagsCanDoubleReplacing == 4096);

// The transport state bits sit in the low byte and the validity bits start at 0x100, so one word
// carries both.
static_assert(kVstTransportChanged == 1 && kVstTransportPlaying == 2 && kVstTransportCycleActive == 4);
static_assert(kVstTransportRecording == 8 && kVstNanosValid == 0x100 && kVstPpqPosValid == 0x200);
static_assert(kVstTempoValid == 0x400 && kVstBarsValid == 0x800 && kVstCyclePosValid == 0x1000);
static_assert(kVstTimeSigValid == 0x2000 && kVstSmpteValid == 0x4000 && kVstClockValid == 0x8000);
// The two filters the engine asks the host with.
static_assert((kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying) == 0x2402);
// 0x2402 is 0x2000 + 0x400 + 0x2. Adding kVstPpqPosValid (0x200) gives 0x2602.
static_assert((kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstTransportPlaying) == 0x2602);

static_assert(kVstMidiType == 1 && kVstSysExType == 6);
static_assert(kVstPinIsActive == 1 && kVstPinIsStereo == 2 && kVstPinUseSpeaker == 4);
static_assert(kPlugCategEffect == 1 && kPlugCategSynth == 2 && kPlugCategShell == 10 && kPlugCategGenerator == 11);
// These lengths fix the sizes of the text fields whose offsets are checked above: 64 for labels
// and MIDI names, 8 for the short label.
static_assert(kVstMaxProgNameLen == 24 && kVstMaxParamStrLen == 8 && kVstMaxEffectNameLen == 32);
static_assert(kVstMaxVendorStrLen == 64 && kVstMaxProductStrLen == 64 && kVstMaxLabelLen == 64);
static_assert(kVstMaxShortLabelLen == 8 && kVstMaxNameLen == 64);
static_assert(kVstProcessLevelUser == 1 && kVstProcessLevelRealtime == 2 && kVstProcessLevelOffline == 4);
static_assert(kVstAutomationOff == 1 && kVstAutomationReadWrite == 4);

namespace {

// One row per opcode: the enumerator, the number hosts send, and the name printed when the two
// differ.
struct Op {
    VstInt32 value;
    VstInt32 expected;
    const char* name;
};

// These are runtime EXPECTs rather than static_asserts, so one run reports every wrong number with
// its name instead of stopping at the first. Numbers absent from the table, such as 9, are not
// checked.
TEST(VstAbiTest, DispatcherOpcodeNumbers) {
    const Op table[] = {
        {effOpen, 0, "effOpen"}, {effClose, 1, "effClose"}, {effSetProgram, 2, "effSetProgram"},
        {effGetProgram, 3, "effGetProgram"}, {effSetProgramName, 4, "effSetProgramName"},
        {effGetProgramName, 5, "effGetProgramName"}, {effGetParamLabel, 6, "effGetParamLabel"},
        {effGetParamDisplay, 7, "effGetParamDisplay"}, {effGetParamName, 8, "effGetParamName"},
        {effSetSampleRate, 10, "effSetSampleRate"}, {effSetBlockSize, 11, "effSetBlockSize"},
        {effMainsChanged, 12, "effMainsChanged"}, {effEditGetRect, 13, "effEditGetRect"},
        {effEditOpen, 14, "effEditOpen"}, {effEditClose, 15, "effEditClose"},
        {effEditIdle, 19, "effEditIdle"}, {effGetChunk, 23, "effGetChunk"}, {effSetChunk, 24, "effSetChunk"},
        {effProcessEvents, 25, "effProcessEvents"}, {effCanBeAutomated, 26, "effCanBeAutomated"},
        {effString2Parameter, 27, "effString2Parameter"},
        {effGetProgramNameIndexed, 29, "effGetProgramNameIndexed"},
        {effGetInputProperties, 33, "effGetInputProperties"},
        {effGetOutputProperties, 34, "effGetOutputProperties"}, {effGetPlugCategory, 35, "effGetPlugCategory"},
        {effSetBypass, 44, "effSetBypass"}, {effGetEffectName, 45, "effGetEffectName"},
        {effGetVendorString, 47, "effGetVendorString"}, {effGetProductString, 48, "effGetProductString"},
        {effGetVendorVersion, 49, "effGetVendorVersion"}, {effVendorSpecific, 50, "effVendorSpecific"},
        {effCanDo, 51, "effCanDo"}, {effGetTailSize, 52, "effGetTailSize"}, {effIdle, 53, "effIdle"},
        {effKeysRequired, 57, "effKeysRequired"}, {effGetVstVersion, 58, "effGetVstVersion"},
        {effEditKeyDown, 59, "effEditKeyDown"}, {effEditKeyUp, 60, "effEditKeyUp"},
        {effSetEditKnobMode, 61, "effSetEditKnobMode"}, {effGetMidiProgramName, 62, "effGetMidiProgramName"},
        {effGetMidiKeyName, 66, "effGetMidiKeyName"}, {effBeginSetProgram, 67, "effBeginSetProgram"},
        {effEndSetProgram, 68, "effEndSetProgram"}, {effShellGetNextPlugin, 70, "effShellGetNextPlugin"},
        {effStartProcess, 71, "effStartProcess"}, {effStopProcess, 72, "effStopProcess"},
        {effSetProcessPrecision, 77, "effSetProcessPrecision"},
        {effGetNumMidiInputChannels, 78, "effGetNumMidiInputChannels"},
        {effGetNumMidiOutputChannels, 79, "effGetNumMidiOutputChannels"},
    };
    // A failure names the opcode through the streamed text, because both numbers alone would not
    // say which row broke.
    for (const Op& op : table)
        EXPECT_EQ(op.value, op.expected) << op.name;
}

// The names here drop the audioMaster prefix. The rows work the same way as the dispatcher table.
TEST(VstAbiTest, HostOpcodeNumbers) {
    const Op table[] = {
        {audioMasterAutomate, 0, "Automate"}, {audioMasterVersion, 1, "Version"},
        {audioMasterCurrentId, 2, "CurrentId"}, {audioMasterIdle, 3, "Idle"},
        {audioMasterPinConnected, 4, "PinConnected"}, {audioMasterWantMidi, 6, "WantMidi"},
        {audioMasterGetTime, 7, "GetTime"}, {audioMasterProcessEvents, 8, "ProcessEvents"},
        {audioMasterIOChanged, 13, "IOChanged"}, {audioMasterSizeWindow, 15, "SizeWindow"},
        {audioMasterGetSampleRate, 16, "GetSampleRate"}, {audioMasterGetBlockSize, 17, "GetBlockSize"},
        {audioMasterGetCurrentProcessLevel, 23, "GetCurrentProcessLevel"},
        {audioMasterGetAutomationState, 24, "GetAutomationState"},
        {audioMasterGetVendorString, 32, "GetVendorString"}, {audioMasterGetProductString, 33, "GetProductString"},
        {audioMasterGetVendorVersion, 34, "GetVendorVersion"}, {audioMasterVendorSpecific, 35, "VendorSpecific"},
        {audioMasterCanDo, 37, "CanDo"}, {audioMasterGetLanguage, 38, "GetLanguage"},
        {audioMasterGetDirectory, 41, "GetDirectory"}, {audioMasterUpdateDisplay, 42, "UpdateDisplay"},
        {audioMasterBeginEdit, 43, "BeginEdit"}, {audioMasterEndEdit, 44, "EndEdit"},
        {audioMasterOpenFileSelector, 45, "OpenFileSelector"},
    };
    for (const Op& op : table)
        EXPECT_EQ(op.value, op.expected) << op.name;
}

// The magic reads 'VstP' in memory order on a big-endian reading of the
// word, which is what hosts compare against.
TEST(VstAbiTest, MagicSpellsVstP) {
    // The unsigned cast makes the right shifts bring in zero bits rather than copies of a sign
    // bit. Taking the top byte first gives the characters in the order CCONST packed them.
    const uint32_t m = static_cast<uint32_t>(kEffectMagic);
    // The fifth element ends the string so EXPECT_STREQ can compare it.
    const char spelled[5] = {static_cast<char>(m >> 24), static_cast<char>(m >> 16),
                             static_cast<char>(m >> 8), static_cast<char>(m), 0};
    EXPECT_STREQ(spelled, "VstP");
}

} // namespace
