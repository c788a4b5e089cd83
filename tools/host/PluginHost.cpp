/*
 * Loads a VST 2 plug-in, either from a library by dlopen or from an entry function linked into the
 * program, answers the requests it sends back from the HostSetup, and drives it through a render.
 * Every call into the plug-in goes through dispatch(). Every request from it arrives at the static
 * hostCallback, which finds the host by the record's user field, or by tCreating while the entry
 * function has not yet returned. Each request is recorded by answer(), together with automation,
 * edit gestures and events sent to the host, under recordLock, which every reader also takes.
 * render() walks the length in blocks, applying the tempo and transport changes due at each
 * block's start and sending the MIDI that falls inside it; the running state it advances (ppq,
 * transportSamples, transportChanged) is what fillTime() reports to audioMasterGetTime.
 */
#include "tools/host/PluginHost.h"

#include "tools/files/RegularFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>

namespace qdvhost {

namespace {

// The level above which an output counts as sounding (-120 dBFS).
constexpr float kSoundThreshold = 1e-6f;

// Carries an output's peak and first sounding frame over one block that
// starts at frame start.
void summarise(const float* block, int frames, int64_t start, OutputSummary& summary) {
    for (int f = 0; f < frames; ++f) {
        const float a = std::fabs(block[f]);
        summary.peak = std::max(summary.peak, a);
        // firstSound is set only while it is negative, so the first frame above the threshold
        // wins: in a block starting at 1024 whose sample 3 is the first above 1e-6, it becomes
        // 1027, and later blocks leave it.
        if (summary.firstSound < 0 && a > kSoundThreshold)
            summary.firstSound = start + f;
    }
}

// The host whose plug-in is being created on this thread: the plug-in may
// call the host before its record is handed back.
thread_local PluginHost* tCreating = nullptr;
// Inside a render call on this thread: the block's first frame, else -1.
thread_local int64_t tBlockStart = -1;

// Copies at most capacity - 1 bytes and always ends with a 0, so a capacity of 8 and a
// 10-character text give 7 characters with the terminator at out[7]; capacity must be at least 1.
void copyText(void* ptr, const std::string& text, size_t capacity) {
    char* out = static_cast<char*>(ptr);
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Names the set bits among the listed flags, in table order and separated by spaces, so
// CanReplacing together with IsSynth gives "CanReplacing IsSynth"; other bits are not shown, and
// no known bit gives an empty text.
std::string flagNames(VstInt32 flags) {
    static const std::pair<VstInt32, const char*> names[] = {
        {effFlagsHasEditor, "HasEditor"},   {effFlagsCanReplacing, "CanReplacing"},
        {effFlagsProgramChunks, "ProgramChunks"}, {effFlagsIsSynth, "IsSynth"},
        {effFlagsNoSoundInStop, "NoSoundInStop"}, {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
    };
    std::string s;
    for (const auto& [bit, name] : names) {
        if (flags & bit) {
            if (!s.empty())
                s += ' ';
            s += name;
        }
    }
    return s;
}

// Reads the id from its most significant byte down, so 0x41424344 gives "ABCD"; any byte outside
// printable ASCII shows as '?'.
std::string fourChars(VstInt32 id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

} // namespace

// The timed lists are sorted once here, so render() can walk each with a forward index; tempo,
// playing and ppq start from the setup and then change as the host runs, while config keeps the
// script's values.
PluginHost::PluginHost(HostSetup setup) : config(std::move(setup)) {
    config.sortTimed();
    tempo = config.tempo;
    playing = config.playing;
    ppq = config.startPpq;
}

// effClose is sent before the library is unmapped, so the plug-in's code is still there when it
// runs.
PluginHost::~PluginHost() {
    close();
    if (library)
        dlclose(library);
}

// Used as the key of the report's counts, so every unknown opcode shares the single line "unknown
// request".
const char* PluginHost::requestName(VstInt32 opcode) {
    static const std::map<VstInt32, const char*> names = {
        {audioMasterAutomate, "audioMasterAutomate"},
        {audioMasterVersion, "audioMasterVersion"},
        {audioMasterCurrentId, "audioMasterCurrentId"},
        {audioMasterIdle, "audioMasterIdle"},
        {audioMasterPinConnected, "audioMasterPinConnected"},
        {audioMasterWantMidi, "audioMasterWantMidi"},
        {audioMasterGetTime, "audioMasterGetTime"},
        {audioMasterProcessEvents, "audioMasterProcessEvents"},
        {audioMasterIOChanged, "audioMasterIOChanged"},
        {audioMasterNeedIdle, "audioMasterNeedIdle"},
        {audioMasterSizeWindow, "audioMasterSizeWindow"},
        {audioMasterGetSampleRate, "audioMasterGetSampleRate"},
        {audioMasterGetBlockSize, "audioMasterGetBlockSize"},
        {audioMasterGetInputLatency, "audioMasterGetInputLatency"},
        {audioMasterGetOutputLatency, "audioMasterGetOutputLatency"},
        {audioMasterGetCurrentProcessLevel, "audioMasterGetCurrentProcessLevel"},
        {audioMasterGetAutomationState, "audioMasterGetAutomationState"},
        {audioMasterGetVendorString, "audioMasterGetVendorString"},
        {audioMasterGetProductString, "audioMasterGetProductString"},
        {audioMasterGetVendorVersion, "audioMasterGetVendorVersion"},
        {audioMasterVendorSpecific, "audioMasterVendorSpecific"},
        {audioMasterCanDo, "audioMasterCanDo"},
        {audioMasterGetLanguage, "audioMasterGetLanguage"},
        {audioMasterGetDirectory, "audioMasterGetDirectory"},
        {audioMasterUpdateDisplay, "audioMasterUpdateDisplay"},
        {audioMasterBeginEdit, "audioMasterBeginEdit"},
        {audioMasterEndEdit, "audioMasterEndEdit"},
        {audioMasterOpenFileSelector, "audioMasterOpenFileSelector"},
        {audioMasterCloseFileSelector, "audioMasterCloseFileSelector"},
    };
    const auto it = names.find(opcode);
    return it == names.end() ? "unknown request" : it->second;
}

// ---- creation ----

bool PluginHost::load(const std::string& path, std::string* error, const std::string& entryName) {
    // A host holds one plug-in; a library left loaded by a failed entry lookup also counts.
    if (aeffect || library) {
        if (error)
            *error = "this host already holds a plug-in";
        return false;
    }
    // A file named by its path must be a regular one: loading a FIFO would
    // wait for a writer forever. (A bare name is looked up as dlopen looks.)
    std::string why;
    if (path.find('/') != std::string::npos && !qdvfiles::isReadableRegularFile(path, &why)) {
        if (error)
            *error = "cannot load: " + why;
        return false;
    }
    // RTLD_NOW resolves every symbol at load, so one that is missing fails here with dlerror's
    // text instead of at a later call.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = std::string("cannot load: ") + dlerror();
        return false;
    }
    libraryPath = path;
    EntryProc entry = nullptr;
    // Tries VSTPluginMain, then main; a non-empty entryName restricts the search to that one of
    // the two, so any other name finds no entry.
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (!entryName.empty() && entryName != name)
            continue;
        entry = reinterpret_cast<EntryProc>(dlsym(library, name));
        if (entry) {
            entryUsed = name;
            break;
        }
    }
    if (!entry) {
        if (error)
            *error = "the library exports no VST 2 entry";
        return false;
    }
    return create(entry, error);
}

// With no library, findSymbol() returns null for a plug-in attached this way.
bool PluginHost::attach(EntryProc entry, std::string* error) {
    if (aeffect || !entry) {
        if (error)
            *error = aeffect ? "this host already holds a plug-in" : "no entry";
        return false;
    }
    libraryPath = "(linked in)";
    entryUsed = "entry function";
    return create(entry, error);
}

void* PluginHost::findSymbol(const char* name) const {
    return library ? dlsym(library, name) : nullptr;
}

bool PluginHost::create(EntryProc entry, std::string* error) {
    // tCreating points here only while the entry runs, so requests the plug-in makes before
    // returning its record reach this host; the outer value is restored for a creation nested on
    // the same thread.
    PluginHost* outer = tCreating;
    tCreating = this;
    AEffect* made = entry(hostCallback);
    tCreating = outer;
    if (!made) {
        if (error)
            *error = "the entry made no instance";
        return false;
    }
    // A record without the magic or a dispatcher is not kept, and aeffect stays null.
    if (made->magic != kEffectMagic || !made->dispatcher) {
        if (error)
            *error = "the entry's record is not a VST 2 plug-in";
        return false;
    }
    // From here on hostCallback finds this host through the record's user field.
    made->user = this;
    aeffect = made;
    return true;
}

// ---- host callback ----

VstIntPtr PluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    PluginHost* host = nullptr;
    if (effect && effect->user)
        host = static_cast<PluginHost*>(effect->user);
    else
        host = tCreating;
    // With no host to ask, only audioMasterVersion gets an answer; every other request gets 0.
    if (!host)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

void PluginHost::record(HostRequest request) {
    // The recording flag is read without the lock; only the append itself takes it.
    if (!recording)
        return;
    std::lock_guard<std::mutex> hold(recordLock);
    log.push_back(std::move(request));
}

VstIntPtr PluginHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    HostRequest request;
    request.opcode = opcode;
    request.index = index;
    request.value = value;
    request.opt = opt;
    // tBlockStart is non-negative only during a render block on this thread, which is how a
    // request is marked as coming from inside rendering.
    request.inRender = tBlockStart >= 0;
    request.blockStart = tBlockStart;
    // The text is read up to 256 bytes, so a string without a terminator stops there; the same
    // text is the key looked up for audioMasterCanDo below.
    if (opcode == audioMasterCanDo && ptr)
        request.text.assign(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), 256));

    VstIntPtr result = 0;
    switch (opcode) {
    case audioMasterVersion:
        result = kVstVersion;
        break;
    case audioMasterAutomate: {
        std::lock_guard<std::mutex> hold(recordLock);
        automated.push_back({index, opt});
        break;
    }
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        std::lock_guard<std::mutex> hold(recordLock);
        gestures.push_back({index, opcode == audioMasterBeginEdit});
        result = 1;
        break;
    }
    case audioMasterPinConnected: {
        // A non-zero value asks about an output, zero about an input; a negative count means every
        // pin is connected. The answer is 0 for connected and 1 for not: with 2 connected outputs,
        // index 3 gets 1.
        const int connected = value ? config.connectedOutputs : config.connectedInputs;
        const bool yes = connected < 0 || (index >= 0 && index < connected);
        result = yes ? 0 : 1;
        break;
    }
    case audioMasterWantMidi:
        result = 1;
        break;
    case audioMasterGetTime:
        // Inside a render the block has already filled timeInfo; outside one it is filled now. The
        // plug-in gets a pointer to the host's own record, refilled at each block; with
        // giveTimeInfo off the answer is 0.
        if (config.giveTimeInfo) {
            if (tBlockStart < 0)
                fillTime(-1);
            result = reinterpret_cast<VstIntPtr>(&timeInfo);
        }
        break;
    case audioMasterProcessEvents: {
        const auto* list = static_cast<const VstEvents*>(ptr);
        if (!list)
            break;
        std::lock_guard<std::mutex> hold(recordLock);
        for (VstInt32 i = 0; i < list->numEvents; ++i) {
            const VstEvent* e = vstEventEntries(list)[i];
            if (!e)
                continue;
            EventToHost out;
            out.type = e->type;
            // Frames are made absolute by adding the block start (0 outside rendering):
            // deltaFrames 10 in the block at 2048 gives 2058.
            out.frame = std::max<int64_t>(tBlockStart, 0) + e->deltaFrames;
            if (e->type == kVstMidiType)
                std::memcpy(out.bytes, reinterpret_cast<const VstMidiEvent*>(e)->midiData, 4);
            hostEvents.push_back(out);
        }
        result = 1;
        break;
    }
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
        result = 1;
        break;
    case audioMasterGetSampleRate:
        // Rounded to the nearest whole number, so 48000.4 is reported as 48000.
        result = static_cast<VstIntPtr>(std::lround(config.sampleRate));
        break;
    case audioMasterGetBlockSize:
        result = config.blockSize;
        break;
    case audioMasterGetCurrentProcessLevel:
        result = tBlockStart >= 0 ? kVstProcessLevelRealtime : kVstProcessLevelUser;
        break;
    case audioMasterGetAutomationState:
        result = kVstAutomationOff;
        break;
    case audioMasterGetVendorString:
        if (ptr) {
            copyText(ptr, config.hostVendor, kVstMaxVendorStrLen);
            result = 1;
        }
        break;
    case audioMasterGetProductString:
        if (ptr) {
            copyText(ptr, config.hostProduct, kVstMaxProductStrLen);
            result = 1;
        }
        break;
    case audioMasterGetVendorVersion:
        result = config.hostVendorVersion;
        break;
    case audioMasterCanDo: {
        const auto it = config.canDo.find(request.text);
        result = it == config.canDo.end() ? 0 : it->second;
        break;
    }
    case audioMasterGetLanguage:
        result = 1;  // English
        break;
    default:
        break;
    }
    record(std::move(request));
    return result;
}

// The record is zeroed, then filled from the running state. The bar start is ppq floored to whole
// bars measured in quarters: in 6/8 a bar is 4 * 6 / 8 = 3 quarters, so ppq 7.5 gives a bar start
// of 6.
void PluginHost::fillTime(int64_t /*blockStart*/) {
    VstTimeInfo& t = timeInfo;
    std::memset(&t, 0, sizeof t);
    t.samplePos = transportSamples;
    t.sampleRate = config.sampleRate;
    t.ppqPos = ppq;
    t.tempo = tempo;
    const double barQuarters = 4.0 * config.timeSigNumerator / config.timeSigDenominator;
    t.barStartPos = std::floor(ppq / barQuarters) * barQuarters;
    t.timeSigNumerator = config.timeSigNumerator;
    t.timeSigDenominator = config.timeSigDenominator;
    t.flags = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
    if (playing)
        t.flags |= kVstTransportPlaying;
    if (transportChanged)
        t.flags |= kVstTransportChanged;
}

// ---- driving ----

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // With no plug-in held this returns 0, so the wrappers below then give zero, false or empty
    // results.
    return aeffect ? aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt) : 0;
}

std::string PluginHost::effectName() {
    char text[256] = {};
    dispatch(effGetEffectName, 0, 0, text);
    // The name is cut at the length limit, so a plug-in that writes no terminator within it still
    // gives bounded text.
    return std::string(text, strnlen(text, kVstMaxEffectNameLen));
}

std::string PluginHost::vendorString() {
    char text[256] = {};
    dispatch(effGetVendorString, 0, 0, text);
    return std::string(text, strnlen(text, kVstMaxVendorStrLen));
}

std::string PluginHost::productString() {
    char text[256] = {};
    dispatch(effGetProductString, 0, 0, text);
    return std::string(text, strnlen(text, kVstMaxProductStrLen));
}

VstInt32 PluginHost::vendorVersion() { return static_cast<VstInt32>(dispatch(effGetVendorVersion)); }

VstInt32 PluginHost::category() { return static_cast<VstInt32>(dispatch(effGetPlugCategory)); }

VstInt32 PluginHost::canDo(const std::string& text) {
    // Passed as a writable, terminated buffer, since the dispatcher takes a plain pointer.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    return static_cast<VstInt32>(dispatch(effCanDo, 0, 0, copy.data()));
}

bool PluginHost::outputProperties(VstInt32 index, VstPinProperties& out) {
    // Zeroed first, so fields the plug-in leaves alone read as 0; true only when the plug-in
    // answers non-zero.
    std::memset(&out, 0, sizeof out);
    return dispatch(effGetOutputProperties, index, 0, &out) != 0;
}

void PluginHost::open() { dispatch(effOpen); }

void PluginHost::applyAudioSettings() {
    // The sample rate travels in the float argument and the block size in value, as the opcodes
    // expect.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(config.sampleRate));
    dispatch(effSetBlockSize, 0, config.blockSize);
}

void PluginHost::resume() { dispatch(effMainsChanged, 0, 1); }

// Open first, then the audio settings, and only then resume, so the plug-in knows its rate and
// block size before it is switched on.
void PluginHost::start() {
    open();
    applyAudioSettings();
    resume();
}

void PluginHost::suspend() { dispatch(effMainsChanged, 0, 0); }

void PluginHost::close() {
    if (!aeffect)
        return;
    dispatch(effClose);
    // Forgetting the record makes a second close() do nothing; the library stays loaded until the
    // destructor.
    aeffect = nullptr;
}

std::vector<uint8_t> PluginHost::getChunk(bool preset) {
    void* data = nullptr;
    // The plug-in hands back a pointer and a size; the bytes are copied out, and a size of 0 or
    // less, or no pointer, gives an empty result.
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

VstIntPtr PluginHost::setChunk(const std::vector<uint8_t>& data, bool preset) {
    // The plug-in gets its own copy of the bytes, as from a host's project.
    std::vector<uint8_t> copy = data;
    // An empty chunk still passes a pointer to one byte, with a size of 0.
    if (copy.empty())
        copy.push_back(0);
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(data.size()), copy.data());
}

bool PluginHost::editorRect(ERect& out) {
    ERect* rect = nullptr;
    // The plug-in answers with a pointer to its own rectangle, which is copied; false when it
    // answers 0 or gives no pointer.
    if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect)
        return false;
    out = *rect;
    return true;
}

bool PluginHost::editorOpen(void* window) { return dispatch(effEditOpen, 0, 0, window) != 0; }

void PluginHost::editorIdle() { dispatch(effEditIdle); }

void PluginHost::editorClose() { dispatch(effEditClose); }

VstIntPtr PluginHost::sendMidi(const std::vector<MidiAt>& events, int64_t blockStart) {
    if (events.empty())
        return 0;
    // The event records and the list of pointers to them live only for this call; the list has
    // room for every pointer.
    std::vector<VstMidiEvent> records(events.size());
    std::vector<uint8_t> listBytes(vstEventsSize(events.size()));
    auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
    list->numEvents = static_cast<VstInt32>(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        VstMidiEvent& m = records[i];
        std::memset(&m, 0, sizeof m);
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        // Offsets are taken from the block start, so frame 1030 in the block at 1024 goes out as
        // 6.
        m.deltaFrames = static_cast<VstInt32>(events[i].frame - blockStart);
        m.flags = kVstMidiEventIsRealtime;
        for (int b = 0; b < 3; ++b)
            m.midiData[b] = static_cast<char>(events[i].bytes[b]);
        vstEventEntries(list)[i] = reinterpret_cast<VstEvent*>(&m);
    }
    return dispatch(effProcessEvents, 0, 0, list);
}

void PluginHost::processBlock(int64_t start, int frames, double blockTempo, const std::vector<MidiAt>& events,
                              float** outputs) {
    if (!aeffect || frames <= 0)
        return;
    // The silent inputs are rebuilt when the channel count changes or a block is longer than
    // before; each pointer array has one extra null entry.
    const int numIn = std::max(aeffect->numInputs, 0);
    if (silentInputs.size() != static_cast<size_t>(numIn) ||
        (numIn > 0 && silentInputs[0].size() < static_cast<size_t>(frames))) {
        silentInputs.assign(static_cast<size_t>(numIn), std::vector<float>(static_cast<size_t>(frames), 0.0f));
        silentInputPtrs.assign(static_cast<size_t>(numIn) + 1, nullptr);
        for (int c = 0; c < numIn; ++c)
            silentInputPtrs[static_cast<size_t>(c)] = silentInputs[static_cast<size_t>(c)].data();
    }
    // Even with no inputs the plug-in gets a non-null array holding one null pointer.
    if (silentInputPtrs.empty())
        silentInputPtrs.assign(1, nullptr);
    tempo = blockTempo;
    fillTime(start);
    // tBlockStart is set before the MIDI goes out, so requests made while handling the events
    // count as in-render.
    tBlockStart = start;
    if (!events.empty())
        sendMidi(events, start);
    aeffect->processReplacing(aeffect, silentInputPtrs.data(), outputs, frames);
    tBlockStart = -1;
    transportChanged = false;
    if (playing) {
        // ppq advances only while playing: 512 frames at 44100 Hz and 120 bpm add 512 / 44100 * 2,
        // about 0.0232 quarters.
        ppq += frames / config.sampleRate * tempo / 60.0;
        transportSamples += frames;
    }
}

void PluginHost::setPlaying(bool on) {
    // The flag is set only by a real change and stays set until a block clears it, so repeating
    // the same state sets nothing.
    transportChanged = transportChanged || on != playing;
    playing = on;
}

RenderResult PluginHost::render(float prefill) { return render(prefill, BlockSink()); }

RenderResult PluginHost::render(float prefill, const BlockSink& sink) {
    RenderResult result;
    if (!aeffect)
        return result;
    const int numOut = std::max(aeffect->numOutputs, 0);
    const int numIn = std::max(aeffect->numInputs, 0);
    // At least 1, so the loop always advances.
    const int block = std::max(config.blockSize, 1);
    std::vector<std::vector<float>> outs(numOut, std::vector<float>(block));
    std::vector<std::vector<float>> ins(numIn, std::vector<float>(block, 0.0f));
    std::vector<float*> outPtrs(numOut + 1, nullptr), inPtrs(numIn + 1, nullptr);
    for (int c = 0; c < numOut; ++c)
        outPtrs[c] = outs[c].data();
    for (int c = 0; c < numIn; ++c)
        inPtrs[c] = ins[c].data();
    // Without a sink the whole length is kept per channel; with one, only the summaries.
    if (!sink)
        result.channels.assign(numOut, std::vector<float>(static_cast<size_t>(config.length)));
    result.outputs.assign(numOut, OutputSummary());

    size_t nextMidi = 0, nextTempo = 0, nextTransport = 0;
    // process() adds into its outputs, so they are zeroed for it; prefill is used only with
    // processReplacing, so a test can see whether the plug-in writes every sample.
    const bool replacing = !config.accumulate && (aeffect->flags & effFlagsCanReplacing);
    for (int64_t start = 0; start < config.length; start += block) {
        // The last block may be short: a length of 44100 in blocks of 512 gives 86 full blocks and
        // a last one of 68 frames.
        const int n = static_cast<int>(std::min<int64_t>(block, config.length - start));
        // A change at frame 600 with blocks of 512 is applied at the block starting at 1024.
        while (nextTempo < config.tempoChanges.size() && config.tempoChanges[nextTempo].frame <= start)
            tempo = config.tempoChanges[nextTempo++].tempo;
        while (nextTransport < config.transportChanges.size() &&
               config.transportChanges[nextTransport].frame <= start) {
            const bool now = config.transportChanges[nextTransport++].playing;
            transportChanged = transportChanged || now != playing;
            playing = now;
        }
        fillTime(start);

        std::vector<MidiAt> due;
        // Events are taken in sorted order while their frame lies before the block's end, so each
        // is sent once.
        while (nextMidi < config.midi.size() && config.midi[nextMidi].frame < start + n)
            due.push_back(config.midi[nextMidi++]);
        tBlockStart = start;
        if (!due.empty()) {
            sendMidi(due, start);
            result.eventsSent += static_cast<int>(due.size());
        }
        for (auto& o : outs)
            std::fill(o.begin(), o.end(), replacing ? prefill : 0.0f);
        if (replacing)
            aeffect->processReplacing(aeffect, inPtrs.data(), outPtrs.data(), n);
        else
            aeffect->process(aeffect, inPtrs.data(), outPtrs.data(), n);
        tBlockStart = -1;
        ++result.blocks;
        result.frames = start + n;
        for (int c = 0; c < numOut; ++c)
            summarise(outs[c].data(), n, start, result.outputs[c]);
        if (!sink) {
            for (int c = 0; c < numOut; ++c)
                std::copy(outs[c].begin(), outs[c].begin() + n, result.channels[c].begin() + start);
        } else if (!sink(outPtrs.data(), n)) {
            result.completed = false;
            break;
        }

        // Cleared after each block, so a transport change is reported in exactly one block.
        transportChanged = false;
        if (playing) {
            ppq += n / config.sampleRate * tempo / 60.0;
            transportSamples += n;
        }
        // With idleEvery 4, idle calls follow blocks 4, 8, 12 and so on.
        if (config.idleEvery > 0 && result.blocks % config.idleEvery == 0) {
            dispatch(effIdle);
            dispatch(effEditIdle);
        }
    }
    // Events never taken: those at or past the end, or those still waiting when a sink stopped the
    // render.
    result.eventsNotSent = static_cast<int>(config.midi.size() - nextMidi);
    return result;
}

// ---- records ----

std::vector<HostRequest> PluginHost::requests() const {
    // Returns a copy made under the lock, so the caller can read it while the plug-in goes on
    // calling.
    std::lock_guard<std::mutex> hold(recordLock);
    return log;
}

int PluginHost::countRequests(VstInt32 opcode) const {
    std::lock_guard<std::mutex> hold(recordLock);
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [opcode](const HostRequest& r) { return r.opcode == opcode; }));
}

std::vector<Automation> PluginHost::automation() const {
    std::lock_guard<std::mutex> hold(recordLock);
    return automated;
}

std::vector<EditGesture> PluginHost::edits() const {
    std::lock_guard<std::mutex> hold(recordLock);
    return gestures;
}

std::vector<EventToHost> PluginHost::eventsToHost() const {
    std::lock_guard<std::mutex> hold(recordLock);
    return hostEvents;
}

// Clears the four lists; whether recording is on is left as it was.
void PluginHost::clearRecords() {
    std::lock_guard<std::mutex> hold(recordLock);
    log.clear();
    automated.clear();
    gestures.clear();
    hostEvents.clear();
}

void PluginHost::writeReport(std::ostream& out, const RenderResult* rendered) const {
    out << "plug-in: " << libraryPath << " (entry " << entryUsed << ")\n";
    if (aeffect) {
        out << "record: id '" << fourChars(aeffect->uniqueID) << "' version " << aeffect->version << ", programs "
            << aeffect->numPrograms << ", parameters " << aeffect->numParams << ", inputs " << aeffect->numInputs
            << ", outputs " << aeffect->numOutputs << ", delay " << aeffect->initialDelay << "\n"
            << "flags: " << flagNames(aeffect->flags) << "\n";
    }
    const std::vector<HostRequest> all = requests();
    std::map<std::string, int> counts;
    for (const HostRequest& r : all)
        ++counts[requestName(r.opcode)];
    out << "requests by kind (" << all.size() << " in all):\n";
    for (const auto& [name, n] : counts)
        out << "  " << name << " " << n << "\n";
    out << "requests in order:\n";
    // -2 means no render block seen yet. The first in-render request fixes the block shown:
    // requests from blocks 0, 0, 512 and 1024 give two lines and then "... and 2 more".
    int64_t lastBlock = -2;
    int repeated = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const HostRequest& r = all[i];
        // One line per request outside rendering; inside rendering only the
        // first block's requests, then a count, so long renders stay short.
        if (r.inRender && lastBlock >= 0 && r.blockStart != lastBlock) {
            ++repeated;
            continue;
        }
        if (r.inRender && lastBlock < 0)
            lastBlock = r.blockStart;
        out << "  " << requestName(r.opcode) << " index " << r.index << " value " << r.value;
        if (r.opt != 0.0f)
            out << " opt " << r.opt;
        if (!r.text.empty())
            out << " \"" << r.text << "\"";
        if (r.inRender)
            out << " [render, block at " << r.blockStart << "]";
        out << "\n";
    }
    if (repeated)
        out << "  ... and " << repeated << " more requests from later render blocks\n";
    // Each of these takes the lock on its own and prints a copy.
    for (const Automation& a : automation())
        out << "automation: parameter " << a.index << " value " << a.value << "\n";
    for (const EditGesture& g : edits())
        out << (g.begin ? "begin edit: " : "end edit: ") << "parameter " << g.index << "\n";
    for (const EventToHost& e : eventsToHost()) {
        char hex[32];
        // Only the first three of the four copied bytes are printed, in hex.
        std::snprintf(hex, sizeof hex, "%02x %02x %02x", e.bytes[0], e.bytes[1], e.bytes[2]);
        out << "event to host: frame " << e.frame << " type " << e.type << " midi " << hex << "\n";
    }
    if (rendered) {
        out << "render: " << rendered->frames << " frames in "
            << rendered->blocks << " blocks of " << config.blockSize << " at " << config.sampleRate << " Hz, "
            << rendered->eventsSent << " events sent, " << rendered->eventsNotSent << " beyond the end\n";
        for (size_t c = 0; c < rendered->outputs.size(); ++c) {
            const float peak = rendered->outputs[c].peak;
            const int64_t first = rendered->outputs[c].firstSound;
            out << "  output " << c << ": peak " << peak;
            if (first >= 0)
                out << ", first sound at frame " << first;
            else
                out << ", silent";
            out << "\n";
        }
    }
}

} // namespace qdvhost
