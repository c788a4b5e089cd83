/*
 * AudioEffectX extends AudioEffect's dispatcher with the VST 2.4 requests. Each opcode handled
 * here is routed to a virtual whose default gives a neutral answer, and its result is reduced to
 * the number the host expects; every other opcode goes to AudioEffect::dispatcher. Requests to the
 * host go through callHost, and the answers are checked before use: host-filled text is
 * zero-terminated, and out-of-range numbers fall back to 0 or to the stored value. The cached
 * sampleRate and blockSize change only when the host gives a positive answer.
 */
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/AEffEditor.h"

#include <climits>
#include <cmath>

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

VstPlugCategory AudioEffectX::getPlugCategory() {
    // The category comes only from the flag that isSynth sets, so a plug-in without it reports
    // unknown rather than effect.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

namespace {

// A key's byte from a host's number: the virtual key comes in the value,
// the modifier bits in the float; a number no byte holds (negative, too
// large, not a number) is no key and no modifier, never a byte of its bits.
constexpr unsigned char KeyByteLimit = 0xFF;

// An example: 0x25 passes through unchanged, while 300 or -1 both give 0.
unsigned char keyByteOf(VstIntPtr value) {
    return value >= 0 && value <= KeyByteLimit ? static_cast<unsigned char>(value) : 0;
}

// isfinite runs first because NaN fails every comparison and infinity is not caught by them as a
// range. The cast truncates, so 3.7f gives 3, and -1.0f or NaN gives 0.
unsigned char keyByteOf(float value) {
    return std::isfinite(value) && value >= 0.0f && value <= float(KeyByteLimit) ? static_cast<unsigned char>(value)
                                                                                  : 0;
}

} // namespace

// A case whose pointer or editor is missing leaves v at 0, so the host reads "not handled" and
// nothing is dereferenced. effGetCurrentMidiProgram is the one exception.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    VstIntPtr v = 0;
    switch (opcode) {
    case effProcessEvents:
        if (ptr)
            v = processEvents(static_cast<VstEvents*>(ptr));
        break;
    case effCanBeAutomated:
        v = canParameterBeAutomated(index) ? 1 : 0;
        break;
    case effString2Parameter:
        if (text)
            v = string2parameter(index, text) ? 1 : 0;
        break;
    case effGetProgramNameIndexed:
        if (text)
            v = getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
        break;
    case effGetInputProperties:
        if (ptr)
            v = getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        break;
    case effGetOutputProperties:
        if (ptr)
            v = getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        break;
    case effGetPlugCategory:
        v = getPlugCategory();
        break;
    case effSetBypass:
        // Any nonzero value turns bypass on.
        v = setBypass(value != 0) ? 1 : 0;
        break;
    case effGetEffectName:
        if (text)
            v = getEffectName(text) ? 1 : 0;
        break;
    case effGetVendorString:
        if (text)
            v = getVendorString(text) ? 1 : 0;
        break;
    case effGetProductString:
        if (text)
            v = getProductString(text) ? 1 : 0;
        break;
    case effGetVendorVersion:
        v = getVendorVersion();
        break;
    case effVendorSpecific:
        v = vendorSpecific(index, value, ptr, opt);
        break;
    case effCanDo:
        if (text)
            v = canDo(text);
        break;
    case effGetTailSize:
        v = getTailSize();
        break;
    case effIdle:
        v = fxIdle();
        break;
    case effKeysRequired:
        // Answered the other way round: 0 means the plug-in wants keys.
        v = keysRequired() ? 0 : 1;
        break;
    case effGetVstVersion:
        v = getVstVersion();
        break;
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor) {
            // The host sends the character in index, the virtual key in value and the modifier
            // bits in opt; keyByteOf turns an unusable key or modifier number into 0.
            VstKeyCode key{index, keyByteOf(value), keyByteOf(opt)};
            const bool used = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            v = used ? 1 : 0;
        }
        break;
    case effSetEditKnobMode:
        if (editor)
            v = editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effGetMidiProgramName:
        if (ptr)
            v = getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
        break;
    case effGetCurrentMidiProgram:
        // Without a record the answer is -1, the same "no current program" that the default
        // virtual gives.
        v = ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
        break;
    case effGetMidiProgramCategory:
        if (ptr)
            v = getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
        break;
    case effHasMidiProgramsChanged:
        v = hasMidiProgramsChanged(index) ? 1 : 0;
        break;
    case effGetMidiKeyName:
        if (ptr)
            v = getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
        break;
    case effBeginSetProgram:
        v = beginSetProgram() ? 1 : 0;
        break;
    case effEndSetProgram:
        v = endSetProgram() ? 1 : 0;
        break;
    case effStartProcess:
        v = startProcess();
        break;
    case effStopProcess:
        v = stopProcess();
        break;
    case effSetProcessPrecision:
        v = setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effGetNumMidiInputChannels:
        v = getNumMidiInputChannels();
        break;
    case effGetNumMidiOutputChannels:
        v = getNumMidiOutputChannels();
        break;
    default:
        v = AudioEffect::dispatcher(opcode, index, value, ptr, opt);
        break;
    }
    return v;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    // The host returns the record's address as an integer; an answer of 0 becomes null.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    // Only an answer of exactly 1 counts as taken; any other value, including a null list, gives
    // false.
    return events && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

VstInt32 AudioEffectX::canHostDo(char* text) {
    if (!text)
        return 0;
    const VstIntPtr answer = callHost(audioMasterCanDo, 0, 0, text);
    // Any positive or negative answer is reduced to 1 or -1, so a host answering 2 reads as 1.
    return answer > 0 ? 1 : answer < 0 ? -1 : 0;
}

bool AudioEffectX::getHostVendorString(char* text) {
    if (!text)
        return false;
    // The buffer is cleared first, so a host that writes nothing leaves an empty string.
    text[0] = 0;
    const bool given = callHost(audioMasterGetVendorString, 0, 0, text) != 0;
    // The last of the kVstMaxVendorStrLen bytes is zeroed even when the host fills the whole
    // buffer, so the caller must provide that much room.
    text[kVstMaxVendorStrLen - 1] = 0;
    return given;
}

bool AudioEffectX::getHostProductString(char* text) {
    if (!text)
        return false;
    text[0] = 0;
    const bool given = callHost(audioMasterGetProductString, 0, 0, text) != 0;
    text[kVstMaxProductStrLen - 1] = 0;
    return given;
}

VstInt32 AudioEffectX::getHostVendorVersion() {
    const VstIntPtr version = callHost(audioMasterGetVendorVersion);
    // VstIntPtr is wider than VstInt32 on 64-bit platforms; an answer outside the 32-bit range
    // becomes 0 instead of wrapping.
    return version >= INT_MIN && version <= INT_MAX ? static_cast<VstInt32>(version) : 0;
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg, float floatArg) {
    return callHost(audioMasterVendorSpecific, lArg1, lArg2, ptrArg, floatArg);
}

// The host answers 0 for a connected pin.
bool AudioEffectX::isInputConnected(VstInt32 input) {
    return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffectX::isOutputConnected(VstInt32 output) {
    // value 1 selects an output pin; the answer uses the same inverted sense as for inputs.
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

bool AudioEffectX::wantEvents(VstInt32 filter) {
    return callHost(audioMasterWantMidi, 0, filter) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index) {
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index) {
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::ioChanged() {
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

double AudioEffectX::updateSampleRate() {
    const VstIntPtr rate = callHost(audioMasterGetSampleRate);
    // The host answers with an integer rate; 44100 becomes 44100.0f, while 0 or a negative answer
    // keeps the previous sampleRate.
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize() {
    const VstIntPtr size = callHost(audioMasterGetBlockSize);
    // A size must be positive and fit in VstInt32; any other answer keeps the previous blockSize.
    if (size > 0 && size <= INT_MAX)
        blockSize = static_cast<VstInt32>(size);
    return blockSize;
}

VstInt32 AudioEffectX::getInputLatency() {
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency() {
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
    // The answer is one of the VstProcessLevels values, narrowed to 32 bits.
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState() {
    return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}
