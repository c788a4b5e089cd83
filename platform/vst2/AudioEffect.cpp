/*
 * Implements the VST 2 plug-in base: the constructor fills the AEffect record with static entry
 * points and points its object field at this instance. Each host call enters through one of those
 * entry points, which uses fromAeffect to find the instance, checks the arguments and forwards to
 * the virtual operations, catching anything thrown. The dispatcher maps opcodes to those
 * operations and passes editor requests on to the AEffEditor set with setEditor. Requests to the
 * host go through callHost, which answers 0 when there is no host callback.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/vst2/AEffEditor.h"

#include <climits>
#include <cstring>
#include <memory>

// Negative counts become 0, so with numPrograms -3 the record announces 0 programs and
// effSetProgram rejects every value.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms > 0 ? numPrograms : 0),
      numParams(numParams > 0 ? numParams : 0) {
    // Clearing the record first leaves flags, initialDelay and every field not set below at zero.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = this->numPrograms;
    cEffect.numParams = this->numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // fromAeffect casts this pointer back to the instance.
    cEffect.object = this;
    cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingClass;
    cEffect.processDoubleReplacing = processDoubleReplacingClass;
}

AudioEffect::~AudioEffect() {
    delete editor;
}

AudioEffect* AudioEffect::fromAeffect(AEffect* effect) {
    // Only records built by this class carry dispatchEffectClass, so a foreign record with the
    // right magic is still refused.
    if (!effect || effect->magic != kEffectMagic || effect->dispatcher != dispatchEffectClass)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    // Only the given bit changes; any other flag bits are kept.
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    // The editor flag follows the pointer, so setEditor(nullptr) withdraws the announcement.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    // The plug-in takes the value first, then the host gets it in opt to record as automation.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getChunk(void** data, bool /*isPreset*/) {
    *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    if (!audioMaster)
        return 1;
    const VstIntPtr version = callHost(audioMasterVersion);
    // A reply outside 1..INT_MAX falls back to 1: a reply of 2400 is kept, while 0 or a value too
    // large for VstInt32 becomes 1.
    return version > 0 && version <= INT_MAX ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() {
    callHost(audioMasterIdle);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    VstIntPtr v = 0;
    switch (opcode) {
    case effOpen:
        open();
        break;
    case effClose:
        close();
        break;
    case effSetProgram:
        // With numPrograms 4, a value of 4 or -1 is ignored and getProgram still answers the old
        // program.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        break;
    case effGetProgram:
        v = getProgram();
        break;
    case effSetProgramName:
        if (text)
            setProgramName(text);
        break;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        break;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        break;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        break;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        break;
    case effSetSampleRate:
        setSampleRate(opt);
        break;
    case effSetBlockSize:
        // A zero, negative or oversized block size leaves the previous blockSize in place.
        if (value > 0 && value <= INT_MAX)
            setBlockSize(static_cast<VstInt32>(value));
        break;
    case effMainsChanged:
        // Any nonzero value resumes; 0 suspends.
        if (value)
            resume();
        else
            suspend();
        break;
    case effEditGetRect:
        // v stays 0 without an editor or a place to store the pointer, so the host sees no
        // rectangle.
        if (editor && ptr)
            v = editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        break;
    case effEditOpen:
        if (editor)
            v = editor->open(ptr) ? 1 : 0;
        break;
    case effEditClose:
        if (editor) {
            editor->close();
            // close returns nothing, so success is reported whenever an editor exists.
            v = 1;
        }
        break;
    case effEditIdle:
        if (editor)
            editor->idle();
        break;
    case effEditDraw:
        if (editor)
            editor->draw(static_cast<ERect*>(ptr));
        break;
    case effEditMouse:
        if (editor)
            v = editor->mouse(index, static_cast<VstInt32>(value));
        break;
    case effEditKey:
        if (editor)
            v = editor->key(static_cast<VstInt32>(value));
        break;
    case effEditTop:
        if (editor)
            editor->top();
        break;
    case effEditSleep:
        if (editor)
            editor->sleep();
        break;
    case effIdentify:
        v = CCONST('N', 'v', 'E', 'f');
        break;
    case effGetChunk:
        // A nonzero index means a single preset rather than the whole set.
        if (ptr)
            v = getChunk(static_cast<void**>(ptr), index != 0);
        break;
    case effSetChunk:
        // value carries the chunk size; a negative size or one beyond INT_MAX is refused with 0.
        if (ptr && value >= 0 && value <= INT_MAX)
            v = setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        break;
    default:
        break;
    }
    return v;
}

// The record's entry points: they find the object and keep anything thrown
// inside the plug-in from unwinding into the host.

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt) {
    AudioEffect* effect = fromAeffect(e);
    if (!effect)
        return 0;
    try {
        if (opcode == effClose) {
            // Gone however its close ends: the host never calls it again,
            // and what it left on the run loop goes with it.
            const std::unique_ptr<AudioEffect> closing(effect);
            closing->dispatcher(opcode, index, value, ptr, opt);
            // The answer is 1 whatever close returned; deletion still happens if it throws, and
            // the catch below then answers 0.
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (AudioEffect* effect = fromAeffect(e)) {
        try {
            effect->process(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void AudioEffect::processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (AudioEffect* effect = fromAeffect(e)) {
        try {
            effect->processReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void AudioEffect::processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames) {
    if (AudioEffect* effect = fromAeffect(e)) {
        try {
            effect->processDoubleReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
    AudioEffect* effect = fromAeffect(e);
    // The range comes from the record's numParams, so an index such as -1 or numParams is dropped
    // before reaching setParameter.
    if (effect && index >= 0 && index < effect->cEffect.numParams) {
        try {
            effect->setParameter(index, value);
        } catch (...) {
        }
    }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
    AudioEffect* effect = fromAeffect(e);
    // An invalid record or out-of-range index reads as 0, as does a thrown exception.
    if (!effect || index < 0 || index >= effect->cEffect.numParams)
        return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}
