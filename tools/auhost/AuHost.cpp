// The Audio Unit test host: loading, the script's steps, the host's
// callbacks and what the unit answered.
#include "tools/auhost/AuHost.h"

#include "base/Disk.h"
#include "platform/au/AUBundle.h"
#include "platform/au/AudioUnitCalls.h"
#include "tools/auhost/StateFile.h"
#include "tools/files/RegularFile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// What the host program tells the units it loads (AUHostServices.h).
std::string gIdentifier;
// Kept apart from the text so that a script's "none" (a null answer to the unit) differs from an
// empty identifier; the HostId step sets both.
bool gHasIdentifier = false;
std::string gVersion;
bool gHasVersion = false;
// The open window's id while one is open, otherwise 0; openView sets it, and closeViews and the
// host's destructor clear it.
uintptr_t gViewParent = 0;

} // namespace

// Null when the script said none or never set an identifier; otherwise the text, valid until the
// next HostId step.
QDV_AU_HOST_SERVICE const char* QDVAUHostBundleIdentifier() { return gHasIdentifier ? gIdentifier.c_str() : nullptr; }
QDV_AU_HOST_SERVICE const char* QDVAUHostBundleShortVersion() { return gHasVersion ? gVersion.c_str() : nullptr; }
// Zero tells a view that there is no window to live in.
QDV_AU_HOST_SERVICE uintptr_t QDVAUHostViewParent() { return gViewParent; }

namespace auhost {

namespace {

// The most bytes of a property the host reads.
constexpr uint32_t kLargestProperty = 1u << 20;
// The size a view is asked for (the view takes its own).
constexpr AUSize kPreferredViewSize{400, 300};

// Statuses are shown as plain decimal numbers.
std::string status(OSStatus s) { return std::to_string(s); }

std::string fourChars(OSType code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Up to ten significant digits with no trailing zeros, so 0.25 prints "0.25" and 44100 prints
// "44100".
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string quoted(std::string_view text) {
    std::string q;
    q.reserve(text.size() + 2);
    q.push_back('"');
    q.append(text);
    q.push_back('"');
    return q;
}

// Two lowercase hex digits per byte, separated by single spaces with none in front, so the bytes
// 0x90 0x3c give "90 3c"; the small buffer holds a space, two digits and the terminator.
std::string hex(const uint8_t* bytes, size_t n) {
    std::string s;
    char two[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, i ? " %02x" : "%02x", bytes[i]);
        s += two;
    }
    return s;
}

// A counted value, shortly.
std::string describe(const AUValue* v, int depth = 0) {
    // A property that handed over a null value reads as "null".
    if (v == nullptr)
        return "null";
    switch (v->kind()) {
    case AUValue::Kind::Text:
        return quoted(AUValueAs<AUText>(v)->text());
    case AUValue::Kind::Number: {
        const AUNumber* n = AUValueAs<AUNumber>(v);
        return n->isInteger() ? std::to_string(n->integerValue()) : number(n->realValue());
    }
    case AUValue::Kind::Data:
        return "data of " + std::to_string(AUValueAs<AUData>(v)->size()) + " bytes";
    case AUValue::Kind::URL:
        return "url " + std::string(AUValueAs<AUURL>(v)->path());
    case AUValue::Kind::Array: {
        const AUArray* a = AUValueAs<AUArray>(v);
        std::string s = "[";
        for (size_t i = 0; i < a->count(); ++i)
            s += (i ? ", " : "") + (depth < 3 ? describe(a->at(i), depth + 1) : "...");
        return s + "]";
    }
    case AUValue::Kind::Dictionary: {
        const AUDictionary* d = AUValueAs<AUDictionary>(v);
        std::string s = "{";
        for (size_t i = 0; i < d->count(); ++i)
            s += (i ? ", " : "") + std::string(d->keyAt(i)) + ": " +
                 (depth < 3 ? describe(d->valueAt(i), depth + 1) : "...");
        return s + "}";
    }
    }
    // Reached only for a kind the switch does not name.
    return "?";
}

// The largest magnitude of a channel's frames, in eight lanes of frames so
// that no one maximum waits on the one before.
float peakOf(const float* samples, uint32_t frames) {
    constexpr uint32_t kLanes = 8;
    float lanes[kLanes] = {};
    uint32_t i = 0;
    // Whole groups of eight frames, each frame going to the lane of its place in the group.
    for (; i + kLanes <= frames; i += kLanes)
        for (uint32_t k = 0; k < kLanes; ++k)
            lanes[k] = std::max(lanes[k], std::fabs(samples[i + k]));
    // The last frames, fewer than eight, all go to lane 0: 13 frames give one group of eight and
    // five frames here.
    for (; i < frames; ++i)
        lanes[0] = std::max(lanes[0], std::fabs(samples[i]));
    // Zero frames give 0, since every lane starts at 0.
    return *std::max_element(lanes, lanes + kLanes);
}

// A value handed out through a property: shown, then released.
std::string taken(AUValue* v) {
    // The holder releases the value when this returns, after describe has read it; a null value
    // shows as "null".
    AURef<AUValue> held(v);
    return describe(v);
}

// The properties whose bytes are a value the unit hands over, which the
// host shows as that value and then releases.
bool handsOverValue(AudioUnitPropertyID property) {
    // For these properties the bytes are a pointer to a value the host now owns, so get must
    // release it however it was shown.
    switch (property) {
    case kAudioUnitProperty_ClassInfo:
    case kAudioUnitProperty_ElementName:
    case kAudioUnitProperty_IconLocation:
    case kAudioUnitProperty_MIDIOutputCallbackInfo:
    case kAudioUnitProperty_ParameterValueStrings:
        return true;
    default:
        return false;
    }
}

bool isFolder(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// Owns one view; its observer is cleared before the view is released, so no frame notice reaches
// the host from a view that is going.
struct AuHost::View {
    AUView* view = nullptr;
    ~View() {
        if (view) {
            view->setFrameObserver(nullptr, nullptr);
            view->release();
        }
    }
};

AuHost::AuHost() = default;

// Views go first, then the live unit; every unit closed during the run was kept in closedUnits and
// is freed here, and the libraries holding the views' and units' code are closed only after that.
AuHost::~AuHost() {
    closeViews();
    closeUnit();
    for (AudioUnit u : closedUnits)
        AudioComponentInstanceFree(u);
    for (void* lib : viewLibraries)
        ::dlclose(lib);
    if (library)
        ::dlclose(library);
    // The service function reads this global, so it is cleared for any unit or view still asking
    // after the host goes.
    gViewParent = 0;
}

// For a library path, the library and the bundle info file in its folder; for a folder, its info
// file and, only when that info reads, the executable it names.
std::vector<std::string> AuHost::unitFiles(const std::string& path) {
    if (!isFolder(path)) {
        return {path, Tool::Disk::splitPath(path).folder + "/" + kAUBundleInfoFile};
    }
    std::vector<std::string> files = {path + "/" + kAUBundleInfoFile};
    AUBundle bundle;
    std::string why;
    if (AUBundle::AtFolder(path, bundle, &why))
        files.push_back(path + "/" + bundle.Info().executable);
    return files;
}

bool AuHost::load(const std::string& path, const std::string& entryName, const AudioComponentDescription* given,
                  std::string* error) {
    std::string libraryPath = path;
    const bool folderGiven = isFolder(path);
    // A library's bundle folder is the folder that holds it.
    bundleFolder = folderGiven ? path : Tool::Disk::splitPath(path).folder;
    // A library's folder may hold no bundle info; a bundle folder must.
    AUBundle bundle;
    std::string why;
    // A folder given counts as having info even when the file is absent, so that AtFolder's
    // failure becomes the error; beside a library the info is read only when a file is there.
    const bool infoThere = folderGiven || ::access((bundleFolder + "/" + kAUBundleInfoFile).c_str(), F_OK) == 0;
    const bool hasInfo = infoThere && AUBundle::AtFolder(bundleFolder, bundle, &why);
    if (infoThere && !hasInfo) {
        *error = why;
        return false;
    }
    // A bundle folder's library is the executable its info names.
    if (folderGiven)
        libraryPath = bundleFolder + "/" + bundle.Info().executable;
    // Only a regular file is loaded: loading a FIFO would wait for a writer
    // forever.
    if (!qdvfiles::isReadableRegularFile(libraryPath, &why)) {
        *error = (folderGiven ? libraryPath + ": " : std::string()) + why;
        return false;
    }
    // An entry given by the caller wins over the one in the bundle info.
    std::string entryToUse = entryName;
    if (hasInfo) {
        if (entryToUse.empty())
            entryToUse = bundle.Info().entry;
        description = bundle.Info().description;
        unitName = bundle.Info().name;
    }
    // A description given by the caller replaces the one from the bundle info.
    if (given)
        description = *given;
    if (entryToUse.empty()) {
        *error = "no bundle info (" + std::string(kAUBundleInfoFile) + ") beside the library names its entry: give --entry";
        return false;
    }
    if (!hasInfo && given == nullptr) {
        *error = "no bundle info (" + std::string(kAUBundleInfoFile) + ") beside the library gives the unit's type: give --type, --subtype and --manufacturer";
        return false;
    }
    // dlopen searches the library paths for a name without a slash, so a bare name gets "./" to
    // load from the current folder.
    if (libraryPath.find('/') == std::string::npos)
        libraryPath = "./" + libraryPath;
    // RTLD_NOW binds every symbol now, so a library with an unresolved symbol fails here rather
    // than in the middle of the script.
    library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* e = ::dlerror();
        *error = e ? e : "the library does not load";
        return false;
    }
    entry = reinterpret_cast<ComponentEntryProc>(::dlsym(library, entryToUse.c_str()));
    if (entry == nullptr) {
        *error = "the library has no entry \"" + entryToUse + "\"";
        return false;
    }
    // The run loop pump is optional: when the library lacks it, pump returns 0 calls.
    pumpRunLoop = reinterpret_cast<QDVAUPumpRunLoop_t>(::dlsym(library, kQDVAUPumpRunLoopName));
    out << "unit: " << (unitName.empty() ? "(no name)" : quoted(unitName)) << " " << fourChars(description.componentType)
        << " " << fourChars(description.componentSubType) << " " << fourChars(description.componentManufacturer)
        << " entry " << entryToUse << "\n";
    return true;
}

// Every step's report has the form "<the step's words>: <text>".
void AuHost::line(const Step& s, const std::string& text) { out << s.words << ": " << text << "\n"; }

// Units are opened lazily by the first step that needs one; opening again after a Close makes a
// fresh instance.
bool AuHost::ensureOpen(std::string* error, HostFailure* failure) {
    if (unit != nullptr)
        return true;
    const OSStatus opened = AudioComponentInstanceOpen(entry, description, &unit);
    out << "open: " << status(opened) << "\n";
    if (opened != noErr) {
        *error = "the unit did not open: status " + status(opened);
        *failure = HostFailure::Load;
        return false;
    }
    // A fresh instance starts its sample times at 0, for transportState and for the Blocks step.
    renderSampleTime = nextSampleTime = 0.0;
    return true;
}

// The instance is closed but not freed: it is kept in closedUnits until the host's destructor
// frees it.
void AuHost::closeUnit() {
    if (unit == nullptr)
        return;
    closeViews();
    AudioComponentInstanceClose(unit);
    closedUnits.push_back(unit);
    unit = nullptr;
}

bool AuHost::run(const Script& script, const std::map<std::string, AURef<AUValue>>& states, std::string* error,
                 HostFailure* failure) {
    *failure = HostFailure::None;
    for (const Step& s : script.steps)
        if (!step(s, states, error, failure)) {
            // A step that fails without naming a kind of failure counts as a script failure.
            if (*failure == HostFailure::None)
                *failure = HostFailure::Script;
            *error = (s.line ? "line " + std::to_string(s.line) : std::string("the command line")) + " (" + s.words +
                     "): " + *error;
            return false;
        }
    // The summary is written only when every step has succeeded; the callback counts are in the
    // order the three callbacks fill in callbackCalls.
    out << "render cycles: " << renders << "\n"
        << "midi out: " << midiPacketLists << " packet lists\n"
        << "notices: " << notices << "\n"
        << "host callbacks asked: beat-and-tempo " << callbackCalls[0] << ", musical-time " << callbackCalls[1]
        << ", transport " << callbackCalls[2] << "\n";
    return true;
}

bool AuHost::step(const Step& s, const std::map<std::string, AURef<AUValue>>& states, std::string* error,
                  HostFailure* failure) {
    // Only renders and MIDI leave the unit's buses as they were.
    if (s.op != Op::Render && s.op != Op::Blocks && s.op != Op::Midi)
        layoutKnown = false;
    // Steps that need no unit.
    switch (s.op) {
    // HostId, HostVersion, Close, the time steps, Pump and OnRefusal need no open unit and never
    // open one.
    case Op::HostId:
        gHasIdentifier = !s.none;
        gIdentifier = s.none ? "" : s.text;
        return true;
    case Op::HostVersion:
        gHasVersion = !s.none;
        gVersion = s.none ? "" : s.text;
        return true;
    // Closing when no unit is open reports nothing.
    case Op::Close:
        if (unit != nullptr) {
            closeViews();
            const OSStatus closed = AudioComponentInstanceClose(unit);
            closedUnits.push_back(unit);
            unit = nullptr;
            line(s, status(closed));
        }
        return true;
    case Op::Tempo:
        time.tempo = s.x;
        return true;
    case Op::Beat:
        time.beat = s.x;
        return true;
    case Op::Signature:
        // The numerator comes from the step's real number and the denominator from its integer.
        time.numerator = static_cast<float>(s.x);
        time.denominator = static_cast<uint32_t>(s.a);
        return true;
    case Op::Bar:
        time.downBeat = s.x;
        return true;
    case Op::NextBeat:
        time.nextBeat = static_cast<uint32_t>(s.a);
        return true;
    case Op::Transport:
        time.playing = s.flag;
        // The step's hasValue is what transportState reports as the changed flag.
        time.changed = s.hasValue;
        return true;
    case Op::Timeline:
        time.timeline = s.x;
        // Once a timeline is given, transportState reports it in place of the last render's sample
        // time; no step clears it.
        time.timelineGiven = true;
        return true;
    case Op::Cycle:
        time.cycling = !s.none;
        // "none" turns cycling off and zeroes both ends of the cycle.
        time.cycleStart = s.none ? 0.0 : s.x;
        time.cycleEnd = s.none ? 0.0 : s.y;
        return true;
    case Op::Pump:
        // The step's integer is the number of milliseconds to pump for.
        line(s, std::to_string(pump(s.a)) + " timer calls");
        return true;
    case Op::OnRefusal:
        goOnAfterRefusal = s.flag;
        return true;
    default:
        break;
    }
    // Every remaining step opens the unit first; a unit that fails to open ends the run as a load
    // failure.
    if (!ensureOpen(error, failure))
        return false;
    switch (s.op) {
    // Open does nothing beyond opening the unit.
    case Op::Open:
        return true;
    case Op::Initialize:
        line(s, status(AudioUnitInitialize(unit)));
        return true;
    case Op::Uninitialize:
        line(s, status(AudioUnitUninitialize(unit)));
        return true;
    case Op::Reset:
        line(s, status(AudioUnitReset(unit, s.scope, s.element)));
        return true;
    case Op::SampleRate: {
        const Float64 rate = s.x;
        line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate,
                                            sizeof rate)));
        return true;
    }
    case Op::Format: {
        AudioStreamBasicDescription now{};
        UInt32 size = sizeof now;
        OSStatus st = AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, s.scope, s.element, &now, &size);
        // The rate comes from the step when given, else from that bus's current format, else 44100
        // when the unit does not tell; the step's integer is the channel count.
        const Float64 rate = s.hasValue ? s.x : (st == noErr ? now.mSampleRate : 44100.0);
        const AudioStreamBasicDescription f = CanonicalStreamFormat(rate, static_cast<UInt32>(s.a));
        st = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, s.scope, s.element, &f, sizeof f);
        line(s, status(st));
        return true;
    }
    case Op::MaxFrames: {
        const UInt32 frames = static_cast<UInt32>(s.a);
        line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                            &frames, sizeof frames)));
        return true;
    }
    case Op::BusCount: {
        const UInt32 count = static_cast<UInt32>(s.a);
        line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_ElementCount, s.scope, 0, &count, sizeof count)));
        return true;
    }
    case Op::Name: {
        if (s.none) {
            line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_ElementName, s.scope, s.element, nullptr, 0)));
            return true;
        }
        // The property takes a pointer to the text, and the holder keeps the text alive through
        // the call and releases it after.
        AURef<AUText> text(AUText::Create(s.text));
        AUText* given = text.get();
        line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_ElementName, s.scope, s.element, &given,
                                            sizeof given)));
        return true;
    }
    case Op::Callbacks: {
        // An integer of 0 removes the host callbacks altogether.
        if (s.a == 0) {
            line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0,
                                                nullptr, 0)));
            return true;
        }
        // Each bit of the step's integer adds one procedure, and the user data is this host, which
        // the static callbacks cast back to.
        HostCallbackInfo info{};
        info.hostUserData = this;
        if (s.a & kBeatTempo)
            info.beatAndTempoProc = beatAndTempo;
        if (s.a & kMusicalTime)
            info.musicalTimeLocationProc = musicalTime;
        if (s.a & kTransport)
            info.transportStateProc = transportState;
        line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info,
                                            sizeof info)));
        return true;
    }
    case Op::Midi:
        // The three bytes are the status and two data bytes, and the step's integer is the frame
        // offset.
        line(s, status(MusicDeviceMIDIEvent(unit, s.bytes[0], s.bytes[1], s.bytes[2], static_cast<UInt32>(s.a))));
        return true;
    case Op::SysEx:
        line(s, status(MusicDeviceSysEx(unit, s.bytes.data(), static_cast<UInt32>(s.bytes.size()))));
        return true;
    case Op::StartNote: {
        // Pitch and velocity come from the step's two real numbers.
        const MusicDeviceNoteParams params{2, static_cast<Float32>(s.x), static_cast<Float32>(s.y)};
        NoteInstanceID note = 0;
        // The note plays on the group's own instrument, in the group given by the step's first
        // integer, at the frame offset given by its second.
        const OSStatus st = MusicDeviceStartNote(unit, kMusicNoteEvent_UseGroupInstrument,
                                                 static_cast<MusicDeviceGroupID>(s.a), &note,
                                                 static_cast<UInt32>(s.b), &params);
        line(s, status(st) + (st == noErr ? " note " + std::to_string(note) : ""));
        return true;
    }
    case Op::StopNote:
        line(s, status(MusicDeviceStopNote(unit, static_cast<MusicDeviceGroupID>(s.a), static_cast<NoteInstanceID>(s.b),
                                           static_cast<UInt32>(s.c))));
        return true;
    case Op::PrepareInstrument:
        line(s, status(MusicDevicePrepareInstrument(unit, static_cast<MusicDeviceInstrumentID>(s.a))));
        return true;
    case Op::ReleaseInstrument:
        line(s, status(MusicDeviceReleaseInstrument(unit, static_cast<MusicDeviceInstrumentID>(s.a))));
        return true;
    case Op::MidiOut: {
        if (s.none) {
            line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                                                nullptr, 0)));
            return true;
        }
        // The user data is this host, so midiOutput can count and print what the unit sends.
        const AUMIDIOutputCallbackStruct callback{midiOutput, this};
        line(s, status(AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                                            &callback, sizeof callback)));
        return true;
    }
    case Op::Render: {
        AudioTimeStamp stamp{};
        // Under "none" the stamp carries no sample time, only a host time.
        if (!s.none) {
            stamp.mSampleTime = s.x;
            stamp.mFlags |= kAudioTimeStampSampleTimeValid;
        }
        if (s.hasHostTime || s.none) {
            // Without a host time from the step, renders + 1 is used, so each render gets a new,
            // increasing host time, starting at 1 for the first.
            stamp.mHostTime = s.hasHostTime ? s.hostTime : renders + 1;
            stamp.mFlags |= kAudioTimeStampHostTimeValid;
        }
        if (s.hasSmpte) {
            stamp.mSMPTETime.mType = static_cast<UInt32>(s.b);
            stamp.mSMPTETime.mCounter = static_cast<UInt32>(s.c);
            stamp.mSMPTETime.mFlags = kSMPTETimeValid;
            stamp.mFlags |= kAudioTimeStampSMPTETimeValid;
        }
        return render(s, stamp, static_cast<uint32_t>(s.a), error, failure);
    }
    case Op::Blocks: {
        // A render that counted raises renders by exactly one, so renders still at before + i
        // after the call means the unit refused that block.
        const uint64_t before = renders;
        const double first = nextSampleTime;
        for (int64_t i = 0; i < s.a; ++i) {
            AudioTimeStamp stamp{};
            // Blocks follow one another from the sample after the last counted render: blocks of
            // 256 after a render at 512 start at 768, 1024 and so on.
            stamp.mSampleTime = nextSampleTime;
            stamp.mFlags = kAudioTimeStampSampleTimeValid;
            if (!render(s, stamp, static_cast<uint32_t>(s.b), error, failure))
                return false;
            if (renders == before + static_cast<uint64_t>(i))
                return true;  // refused: told by render
        }
        // One report for the whole run of blocks, naming the first block's sample time.
        line(s, "0 (" + std::to_string(s.a) + " renders from sample " + number(first) + ")");
        return true;
    }
    case Op::Get:
        get(s);
        return true;
    case Op::Info: {
        UInt32 size = 0;
        Boolean writable = 0;
        const OSStatus st = AudioUnitGetPropertyInfo(unit, s.property, s.scope, s.element, &size, &writable);
        line(s, "status " + status(st) +
                    (st == noErr ? " size " + std::to_string(size) + " writable " + std::to_string(int(writable)) : ""));
        return true;
    }
    case Op::Set:
        set(s);
        return true;
    case Op::Remove:
        line(s, status(AudioUnitSetProperty(unit, s.property, s.scope, s.element, nullptr, 0)));
        return true;
    case Op::Listen:
        // The listener's user data is this host, for propertyChanged.
        line(s, status(AudioUnitAddPropertyListener(unit, s.property, propertyChanged, this)));
        return true;
    case Op::Unlisten:
        line(s, status(AudioUnitRemovePropertyListenerWithUserData(unit, s.property, propertyChanged, this)));
        return true;
    case Op::Parameter: {
        // With a value the parameter is set, using the step's second integer as the buffer offset;
        // without one it is read and printed.
        if (s.hasValue) {
            line(s, status(AudioUnitSetParameter(unit, static_cast<AudioUnitParameterID>(s.a), s.scope, s.element,
                                                 static_cast<float>(s.x), static_cast<UInt32>(s.b))));
            return true;
        }
        AudioUnitParameterValue v = 0;
        const OSStatus st = AudioUnitGetParameter(unit, static_cast<AudioUnitParameterID>(s.a), s.scope, s.element, &v);
        line(s, status(st) + (st == noErr ? " value " + number(v) : ""));
        return true;
    }
    case Op::SaveState: {
        AUValue* state = nullptr;
        UInt32 size = sizeof state;
        // The unit hands over a value the host owns, released by the holder on every way out.
        const OSStatus st =
            AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size);
        AURef<AUValue> held(state);
        if (st != noErr || !held) {
            *error = "the unit gave no state: status " + status(st);
            *failure = HostFailure::File;
            return false;
        }
        std::vector<uint8_t> bytes = writeState(*held);
        line(s, "0 (" + std::to_string(bytes.size()) + " bytes)");
        // A state saved under a name replaces any earlier one of that name and moves to the end of
        // the list.
        const auto at = std::find_if(saved.begin(), saved.end(), [&](const auto& p) { return p.first == s.text; });
        if (at != saved.end())
            saved.erase(at);
        saved.emplace_back(s.text, std::move(bytes));
        return true;
    }
    case Op::RestoreState: {
        AURef<AUValue> state;
        // A state saved during the run wins over one of the same name read from a file before it.
        const auto mine = std::find_if(saved.begin(), saved.end(), [&](const auto& p) { return p.first == s.text; });
        if (mine != saved.end()) {
            std::string why;
            // A saved state that does not read back leaves the holder empty and ends in the error
            // below.
            state = AURef<AUValue>(readState(mine->second.data(), mine->second.size(), &why));
        } else if (const auto read = states.find(s.text); read != states.end()) {
            state = read->second;
        }
        // No state by that name, or one that did not read, is a file failure.
        if (!state) {
            *error = "no state was read from " + s.text;
            *failure = HostFailure::File;
            return false;
        }
        AUValue* given = state.get();
        const OSStatus st =
            AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &given, sizeof given);
        line(s, status(st));
        if (st != noErr) {
            const std::string why = "the unit refused the state of " + s.text + ": status " + status(st);
            // A host restoring a project goes on with the unit as it is.
            if (goOnAfterRefusal) {
                // The refusal is kept in refused, and the script goes on as though the step had
                // succeeded.
                refused.push_back(why);
                return true;
            }
            *error = why;
            *failure = HostFailure::File;
            return false;
        }
        return true;
    }

    case Op::View:
        // A true flag opens a view; a false one closes every view and the window.
        if (s.flag)
            return openView(error, failure);
        closeViews();
        line(s, "done");
        return true;
    case Op::Version: {
        char text[16];
        // The version is shown as eight hex digits with a 0x prefix.
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(ComponentVersion(unit)));
        line(s, text);
        return true;
    }
    case Op::CanDo:
        line(s, status(ComponentCanDo(unit, static_cast<int32_t>(s.a))));
        return true;
    default:
        return true;
    }
}

bool AuHost::render(const Step& s, const AudioTimeStamp& stamp, uint32_t frames, std::string* error,
                    HostFailure* failure) {
    // The unit may ask for transportState during this render, which reports this sample time
    // unless a timeline was given.
    if (stamp.mFlags & kAudioTimeStampSampleTimeValid)
        renderSampleTime = stamp.mSampleTime;
    // The buses and their channels, asked again after any step that may
    // have changed them.
    OSStatus st = noErr;
    // The layout is asked again only after a step other than Render, Blocks or Midi, so blocks in
    // a row ask only once.
    if (!layoutKnown) {
        busChannels.clear();
        UInt32 buses = 0;
        UInt32 size = sizeof buses;
        st = AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &buses, &size);
        for (UInt32 b = 0; st == noErr && b < buses; ++b) {
            AudioStreamBasicDescription f{};
            size = sizeof f;
            st = AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, b, &f, &size);
            // A bus with no channels or more than kMaxChannelsPerElement stops the asking as a
            // parameter error.
            if (st == noErr && (f.mChannelsPerFrame == 0 || f.mChannelsPerFrame > kMaxChannelsPerElement))
                st = kAudio_ParamError;
            busChannels.push_back(f.mChannelsPerFrame);
        }
        // A layout that cannot be read is reported but ends neither the step nor the run; the
        // render is not counted, and the next render asks again.
        if (st != noErr) {
            line(s, "status " + status(st));
            return true;
        }
        layoutKnown = true;
    }
    // Each bus is pulled with empty buffers, as hosts pull: the unit hands
    // out its own, valid until the next render.
    channels.clear();
    float peak = 0.0f;
    for (UInt32 b = 0; b < busChannels.size(); ++b) {
        const UInt32 n = busChannels[b];
        // One buffer per channel with a null data pointer, so that the unit supplies its own.
        listBytes.assign(AudioBufferListBytes(n), 0);
        auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
        list->mNumberBuffers = n;
        for (UInt32 c = 0; c < n; ++c)
            list->mBuffers[c] = {1, frames * UInt32(sizeof(float)), nullptr};
        AudioUnitRenderActionFlags flags = 0;
        st = AudioUnitRender(unit, &flags, &stamp, b, frames, list);
        // A refused render is reported but ends neither the step nor the run; it is not counted,
        // and the next sample time stays as it was.
        if (st != noErr) {
            line(s, "status " + status(st) + " at bus " + std::to_string(b));
            return true;
        }
        for (UInt32 c = 0; c < n; ++c) {
            const float* data = static_cast<const float*>(list->mBuffers[c].mData);
            // A channel the unit left without data counts as silence.
            if (data == nullptr) {
                silence.assign(frames, 0.0f);
                data = silence.data();
            }
            channels.push_back(data);
            // Only a reported render shows its peak ("blocks" report none).
            if (s.op != Op::Blocks)
                peak = std::max(peak, peakOf(data, frames));
        }
    }
    // A render counts only after every bus has rendered.
    ++renders;
    if (stamp.mFlags & kAudioTimeStampSampleTimeValid)
        nextSampleTime = stamp.mSampleTime + frames;
    if (s.op != Op::Blocks)
        line(s, "0 (" + std::to_string(busChannels.size()) + " buses, " + std::to_string(channels.size()) +
                    " channels, peak " + number(peak) + ")");
    // The sink gets every channel of every bus, in bus order, with the unit's sample rate, which
    // stays 0 when the unit does not tell; a sink that fails ends the run as a file failure.
    if (sink && !channels.empty() && frames > 0) {
        Float64 rate = 0;
        UInt32 size = sizeof rate;
        AudioUnitGetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, &size);
        std::string why;
        if (!sink(channels, frames, rate, &why)) {
            *error = why;
            *failure = HostFailure::File;
            return false;
        }
    }
    return true;
}

void AuHost::get(const Step& s) {
    UInt32 size = 0;
    Boolean writable = 0;
    OSStatus st = AudioUnitGetPropertyInfo(unit, s.property, s.scope, s.element, &size, &writable);
    if (st != noErr) {
        line(s, "status " + status(st));
        return;
    }
    // Properties larger than 1 MiB are reported by size and never read.
    if (size > kLargestProperty) {
        line(s, "status 0 but a size of " + std::to_string(size) + " bytes, more than the host reads");
        return;
    }
    // 64-bit words align the storage for any structure, and size / 8 + 2 words always hold at
    // least size bytes: 12 bytes take 3 words, that is 24 bytes.
    std::vector<uint64_t> storage(size / 8 + 2, 0);
    void* data = storage.data();
    const AudioUnitParameterValue value = static_cast<float>(s.x);
    // These two properties carry input fields, which the host fills in before asking.
    if (s.property == kAudioUnitProperty_ParameterStringFromValue && size >= sizeof(AudioUnitParameterStringFromValue)) {
        auto* r = static_cast<AudioUnitParameterStringFromValue*>(data);
        r->inParamID = static_cast<AudioUnitParameterID>(s.a);
        r->inValue = s.hasValue ? &value : nullptr;
    } else if (s.property == kAudioUnitProperty_ParameterClumpName && size >= sizeof(AudioUnitParameterNameInfo)) {
        auto* r = static_cast<AudioUnitParameterNameInfo*>(data);
        r->inID = static_cast<UInt32>(s.a);
        r->inDesiredLength = static_cast<SInt32>(s.b);
    }
    UInt32 got = size;
    st = AudioUnitGetProperty(unit, s.property, s.scope, s.element, data, &got);
    std::string shown;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Reads the pointer stored at a byte offset of the reply without a typed load.
    auto ref = [&](size_t at = 0) {
        AUValue* v = nullptr;
        std::memcpy(&v, bytes + at, sizeof v);
        return v;
    };
    if (s.property == kAudioUnitProperty_ParameterStringFromValue && size >= sizeof(AudioUnitParameterStringFromValue)) {
        AUValue* text = static_cast<AudioUnitParameterStringFromValue*>(data)->outString;
        // Even on a failure, a string the unit left behind is shown and released; on success a
        // null string shows as "null".
        if (st != noErr && text != nullptr)
            shown = " but a string was left: " + taken(text);
        else if (st == noErr)
            shown = " " + taken(text);
        line(s, "status " + status(st) + shown);
        return;
    }
    if (s.property == kAudioUnitProperty_ParameterClumpName && size >= sizeof(AudioUnitParameterNameInfo)) {
        AUValue* name = static_cast<AudioUnitParameterNameInfo*>(data)->outName;
        if (st != noErr && name != nullptr)
            shown = " but a name was left: " + taken(name);
        else if (st == noErr)
            shown = " " + taken(name);
        line(s, "status " + status(st) + shown);
        return;
    }
    if (st != noErr) {
        line(s, "status " + status(st));
        return;
    }
    Shown how = s.shown;
    // Shown as Known picks a form by property: values the unit hands over as values, counts and
    // frame limits as 32-bit numbers, the sample rate as a 64-bit real, and anything else as hex.
    if (how == Shown::Known && handsOverValue(s.property)) {
        how = Shown::Value;
    } else if (how == Shown::Known) {
        switch (s.property) {
        case kAudioUnitProperty_ElementCount:
        case kAudioUnitProperty_MaximumFramesPerSlice:
            how = Shown::U32;
            break;
        case kAudioUnitProperty_SampleRate:
            how = Shown::F64;
            break;
        default:
            how = Shown::Hex;
            break;
        }
    }
    // These properties have a form of their own when Known was asked for and the reply has the
    // expected size; otherwise they fall through to the general forms below.
    switch (s.property) {
    case kAudioUnitProperty_StreamFormat:
        if (s.shown == Shown::Known && got == sizeof(AudioStreamBasicDescription)) {
            const auto* f = static_cast<const AudioStreamBasicDescription*>(data);
            shown = number(f->mSampleRate) + " Hz " + std::to_string(f->mChannelsPerFrame) + " channels" +
                    (IsCanonicalStreamFormat(*f) ? " canonical" : " not canonical");
            line(s, "status 0 " + shown);
            return;
        }
        break;
    case kAudioUnitProperty_ParameterList:
        if (s.shown == Shown::Known) {
            // Four bytes per id, so a 12-byte reply shows "3 parameters" followed by three ids.
            shown = std::to_string(got / 4) + " parameters";
            for (UInt32 i = 0; i + 4 <= got; i += 4) {
                AudioUnitParameterID id = 0;
                std::memcpy(&id, bytes + i, 4);
                shown += " " + std::to_string(id);
            }
            line(s, "status 0 " + shown);
            return;
        }
        break;
    case kAudioUnitProperty_ParameterInfo:
        if (s.shown == Shown::Known && got == sizeof(AudioUnitParameterInfo)) {
            const auto* p = static_cast<const AudioUnitParameterInfo*>(data);
            shown = quoted(std::string(p->name, strnlen(p->name, sizeof p->name))) + " " + number(p->minValue) +
                    " to " + number(p->maxValue) + " default " + number(p->defaultValue);
            // The two texts in the reply are the host's and are released here without being shown.
            AURef<AUText> unitText(p->unitName), nameText(p->cfNameString);
            line(s, "status 0 " + shown);
            return;
        }
        break;
    case kAudioUnitProperty_HostCallbacks:
        if (s.shown == Shown::Known && got == sizeof(HostCallbackInfo)) {
            const auto* h = static_cast<const HostCallbackInfo*>(data);
            shown = std::string("beat-and-tempo ") + (h->beatAndTempoProc ? "set" : "none") + ", musical-time " +
                    (h->musicalTimeLocationProc ? "set" : "none") + ", transport " +
                    (h->transportStateProc ? "set" : "none");
            line(s, "status 0 " + shown);
            return;
        }
        break;
    case kAudioUnitProperty_CocoaUI:
        if (s.shown == Shown::Known && got >= sizeof(AudioUnitCocoaViewInfo)) {
            const auto* v = static_cast<const AudioUnitCocoaViewInfo*>(data);
            // taken shows the bundle location and the first class and releases both.
            shown = taken(v->mCocoaAUViewBundleLocation) + " class " + taken(v->mCocoaAUViewClass[0]);
            line(s, "status 0 " + shown);
            return;
        }
        break;
    case kAudioUnitProperty_MIDIOutputCallback:
        if (s.shown == Shown::Known && got == sizeof(AUMIDIOutputCallbackStruct)) {
            const auto* m = static_cast<const AUMIDIOutputCallbackStruct*>(data);
            // The user data tells this host's callback from any other.
            shown = m->midiOutputCallback == nullptr ? "none" : m->userData == this ? "this host's" : "another callback";
            line(s, "status 0 " + shown);
            return;
        }
        break;
    case kAudioUnitProperty_SupportedNumChannels:
        if (s.shown == Shown::Known) {
            // Each pair shows as inputs/outputs, one per whole channel info in the reply.
            for (UInt32 i = 0; i + sizeof(AUChannelInfo) <= got; i += sizeof(AUChannelInfo)) {
                AUChannelInfo c{};
                std::memcpy(&c, bytes + i, sizeof c);
                shown += " " + std::to_string(c.inChannels) + "/" + std::to_string(c.outChannels);
            }
            line(s, "status 0" + shown);
            return;
        }
        break;
    default:
        break;
    }
    switch (how) {
    case Shown::U32: {
        UInt32 v = 0;
        // A reply shorter than four bytes reads its missing bytes as zeros.
        std::memcpy(&v, bytes, std::min<size_t>(got, sizeof v));
        shown = std::to_string(v);
        break;
    }
    case Shown::F64: {
        double v = 0;
        std::memcpy(&v, bytes, std::min<size_t>(got, sizeof v));
        shown = number(v);
        break;
    }
    case Shown::Text:
    case Shown::Value:
        // A reply too short to hold a pointer is reported rather than read.
        shown = got >= sizeof(void*) ? taken(ref()) : "too small for a value";
        break;
    case Shown::Address:
        shown = got >= sizeof(void*) && ref() != nullptr ? "an address" : "null";
        break;
    case Shown::Hex:
    case Shown::Known:
        shown = std::to_string(got) + " bytes" + (got ? ": " + hex(bytes, got) : "");
        break;
    }
    // The values the unit handed over are the host's to release, however
    // they were shown.
    if (how != Shown::Text && how != Shown::Value) {
        // A handed-over value shown in another form is released unseen.
        if (handsOverValue(s.property) && got >= sizeof(void*)) {
            AURef<AUValue> released(ref());
        } else if (s.property == kAudioUnitProperty_CocoaUI && got >= sizeof(AudioUnitCocoaViewInfo)) {
            const auto* v = static_cast<const AudioUnitCocoaViewInfo*>(data);
            AURef<AUValue> location(v->mCocoaAUViewBundleLocation), viewClass(v->mCocoaAUViewClass[0]);
        }
    }
    line(s, "status 0 " + shown);
}

// The values are packed into one buffer in the order given: a U32 followed by an F64 gives 12
// bytes, and each text is passed as a pointer that texts keeps alive until after the call.
void AuHost::set(const Step& s) {
    std::vector<uint8_t> bytes;
    std::vector<AURef<AUText>> texts;
    for (const SetValue& v : s.values) {
        switch (v.type) {
        case SetValue::U32: {
            const UInt32 n = static_cast<UInt32>(v.number);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
            break;
        }
        case SetValue::F32: {
            const float f = static_cast<float>(v.number);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&f), reinterpret_cast<const uint8_t*>(&f) + 4);
            break;
        }
        case SetValue::F64:
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v.number),
                         reinterpret_cast<const uint8_t*>(&v.number) + 8);
            break;
        case SetValue::Text: {
            texts.emplace_back(AUText::Create(v.text));
            AUText* t = texts.back().get();
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&t), reinterpret_cast<const uint8_t*>(&t) + sizeof t);
            break;
        }
        case SetValue::Hex:
            bytes.insert(bytes.end(), v.bytes.begin(), v.bytes.end());
            break;
        }
    }
    line(s, status(AudioUnitSetProperty(unit, s.property, s.scope, s.element, bytes.data(),
                                        static_cast<UInt32>(bytes.size()))));
}

bool AuHost::openView(std::string* error, HostFailure* failure) {
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    // The bundle location and class name belong to the host, and their holders release them on
    // every way out.
    const OSStatus st = AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size);
    AURef<AUURL> bundle(info.mCocoaAUViewBundleLocation);
    AURef<AUText> className(info.mCocoaAUViewClass[0]);
    // A unit without a view is reported, not counted as a failure.
    if (st != noErr || !bundle || !className) {
        out << "view open: status " << st << ", no view\n";
        return true;
    }
    if (windowed && !window.isOpen()) {
        std::string why;
        // The window is opened only for a windowed host and only once; the view takes its own size
        // from there.
        if (!window.open(static_cast<int>(kPreferredViewSize.width), static_cast<int>(kPreferredViewSize.height), &why)) {
            *error = why;
            *failure = HostFailure::Window;
            return false;
        }
        // Set before the factory is loaded, so the host service reports the window while the view
        // is made.
        gViewParent = window.id();
    }
    void* lib = nullptr;
    std::string why;
    AUCocoaUIBase* factory = AULoadViewFactory(std::string(bundle->path()), std::string(className->text()), &lib, &why);
    // A view library that does not load is reported, not counted as a failure.
    if (factory == nullptr) {
        out << "view open: " << why << "\n";
        return true;
    }
    // The view's library stays loaded until the host's destructor closes it.
    viewLibraries.push_back(lib);
    const uint32_t version = factory->interfaceVersion();
    AURef<AUText> description(factory->description());
    auto held = std::make_unique<View>();
    held->view = factory->uiViewForAudioUnit(unit, kPreferredViewSize);
    // The factory is released once it has made the view; the View holder keeps the view.
    factory->release();
    if (held->view == nullptr) {
        out << "view open: the factory made no view\n";
        return true;
    }
    const AURect frame = held->view->frame();
    out << "view open: class " << className->text() << " " << describe(description.get()) << " version " << version
        << ", " << number(frame.width) << " x " << number(frame.height)
        << (held->view->nativeParent() ? " in the window" : " headless") << "\n";
    // The observer is set only after the view's opening report, so frame notices follow it.
    held->view->setFrameObserver(viewFrameChanged, this);
    if (window.isOpen()) {
        // The window takes the view's frame size, and its child windows are listed with their
        // sizes.
        window.resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
        const auto children = window.children();
        out << "view windows: " << children.size();
        for (const auto& [w, h] : children)
            out << ", " << w << " x " << h;
        out << "\n";
    }
    views.push_back(std::move(held));
    return true;
}

// Each View holder detaches its observer and releases its view, then the window closes and the
// parent id goes back to 0.
void AuHost::closeViews() {
    views.clear();
    if (window.isOpen()) {
        window.close();
        gViewParent = 0;
    }
}

// The run loop is pumped at least once even for 0 ms; between pumps the host sleeps until the next
// timer, at least 1 ms and never past the end, or for the whole rest when no timer is due.
int AuHost::pump(int64_t milliseconds) {
    int calls = 0;
    if (pumpRunLoop == nullptr)
        return calls;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int64_t next = -1;
        calls += pumpRunLoop(&next);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        const int64_t wait = next < 0 ? left : std::min<int64_t>(std::max<int64_t>(next, 1), left);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    return calls;
}

// ---- The host's callbacks ---------------------------------------------------

OSStatus AuHost::beatAndTempo(void* user, Float64* beat, Float64* tempo) {
    // Each callback counts its calls at its own index of callbackCalls and skips any null
    // out-pointer.
    auto* h = static_cast<AuHost*>(user);
    ++h->callbackCalls[0];
    if (beat)
        *beat = h->time.beat;
    if (tempo)
        *tempo = h->time.tempo;
    return noErr;
}

OSStatus AuHost::musicalTime(void* user, UInt32* nextBeat, Float32* numerator, UInt32* denominator, Float64* downBeat) {
    auto* h = static_cast<AuHost*>(user);
    ++h->callbackCalls[1];
    if (nextBeat)
        *nextBeat = h->time.nextBeat;
    if (numerator)
        *numerator = h->time.numerator;
    if (denominator)
        *denominator = h->time.denominator;
    if (downBeat)
        *downBeat = h->time.downBeat;
    return noErr;
}

OSStatus AuHost::transportState(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                                Float64* cycleStart, Float64* cycleEnd) {
    auto* h = static_cast<AuHost*>(user);
    ++h->callbackCalls[2];
    if (playing)
        *playing = h->time.playing;
    if (changed)
        *changed = h->time.changed;
    // The timeline when one was given, else the sample time of the render in progress or the last
    // one.
    if (sample)
        *sample = h->time.timelineGiven ? h->time.timeline : h->renderSampleTime;
    if (cycling)
        *cycling = h->time.cycling;
    if (cycleStart)
        *cycleStart = h->time.cycleStart;
    if (cycleEnd)
        *cycleEnd = h->time.cycleEnd;
    return noErr;
}

OSStatus AuHost::midiOutput(void* user, const AudioTimeStamp* stamp, UInt32 output, const MIDIPacketList* list) {
    auto* h = static_cast<AuHost*>(user);
    ++h->midiPacketLists;
    // A null packet list is reported and refused.
    if (list == nullptr) {
        h->out << "midi out: no packet list\n";
        return kAudio_ParamError;
    }
    // Packets follow each other, each as long as its data.
    const auto* p = reinterpret_cast<const uint8_t*>(&list->packet[0]);
    // At most 256 packets are printed per list.
    for (UInt32 i = 0; i < list->numPackets && i < 256; ++i) {
        MIDIPacket packet;
        // Only the header fields, those before the data, are copied, so nothing past the packet is
        // read into the local copy.
        std::memcpy(&packet, p, offsetof(MIDIPacket, data));
        // At most 256 bytes of a packet are shown.
        const UInt16 n = std::min<UInt16>(packet.length, 256);
        h->out << "midi out " << output << ": " << hex(p + offsetof(MIDIPacket, data), n) << " at " << packet.timeStamp;
        if (stamp && (stamp->mFlags & kAudioTimeStampSampleTimeValid))
            h->out << " (render at " << number(stamp->mSampleTime) << ")";
        h->out << "\n";
        // The next packet starts after the header and data rounded up to a multiple of four bytes,
        // so 13 bytes advance by 16.
        p += (offsetof(MIDIPacket, data) + n + 3) & ~size_t{3};
    }
    return noErr;
}

void AuHost::propertyChanged(void* user, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                             AudioUnitElement element) {
    auto* h = static_cast<AuHost*>(user);
    // Every notice is counted for the run's summary and printed with the property's and scope's
    // names.
    ++h->notices;
    h->out << "notice: " << propertyName(id) << " " << scopeName(scope) << " " << element << "\n";
}

void AuHost::viewFrameChanged(void* user, AUView* view) {
    auto* h = static_cast<AuHost*>(user);
    // Each frame change is printed, and an open window follows the view's new size.
    const AURect f = view->frame();
    h->out << "view frame: " << number(f.width) << " x " << number(f.height) << "\n";
    if (h->window.isOpen()) {
        h->window.resize(static_cast<int>(f.width), static_cast<int>(f.height));
        const auto children = h->window.children();
        h->out << "view windows: " << children.size();
        for (const auto& [w, ht] : children)
            h->out << ", " << w << " x " << ht;
        h->out << "\n";
    }
}

} // namespace auhost
