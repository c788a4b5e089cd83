// The groove player: its parameters, loading, timing, block scheduling and
// note output (file reading and writing are in MIDIPlayerFile.cpp).
#include "Source/Synth/MIDIPlayer_c.h"

#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int fourCC(char a, char b, char c, char d) {
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(a)) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(b)) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(c)) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(d)));
}

// Ticks of 960 per quarter note to quarter notes, as a single-precision
// factor.
constexpr float QuartersPerTick = 0.0010416667f;
// Part readiness.
constexpr float MinReadyRate = 10000.0f;
constexpr double MinReadyTempo = 10.0;
// The bar grid counts as met within this fraction of a bar.
constexpr int64_t SyncTolerance = 64;
// MIDI status bytes sent.
constexpr uint8_t NoteOnStatus = 0x90;
constexpr uint8_t NoteOffStatus = 0x80;
constexpr uint8_t MaxDataByte = 127;

constexpr const char* kNotSet = "Not Set";
constexpr int kNotSetWidth = 7;

// Position p brought into 0 .. length - 1.
int64_t wrap(int64_t p, int64_t length) {
    if (length <= 0)
        return 0;
    p %= length;
    return p < 0 ? p + length : p;
}

int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

} // namespace

MIDIPlayer_c::MIDIPlayer_c() {
    tables[0] = std::make_unique<MIDIEventTable_c>();
    tables[1] = std::make_unique<MIDIEventTable_c>();
    live = tables[0].get();
    spare = tables[1].get();
}

MIDIPlayer_c::~MIDIPlayer_c() = default;

int MIDIPlayer_c::getChunkId() { return fourCC('M', 'I', 'D', '1'); }

// ---------------------------------------------------------------------------
// Set-up and parameters

void MIDIPlayer_c::create(Synth* engine, bool clamp, bool strict) {
    clampNoteOffs = clamp;
    strictMi4 = strict;
    if (engine == nullptr)
        return;
    setSynthPtr(engine);
    if (paraSet == nullptr)
        getParaSetPtr(nullptr, 1);
    Part_c::create(engine, &engine->getTuningTable());
}

void MIDIPlayer_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid())
        return;
    if (!paraSet->getParaDefined()) {
        Parameter_c* p = paraSet->getParaPtr(0);
        p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        p[pOnOff].createOnOff("On/Off", 0);
        p[pFilename].createCharPtr("Filename", true, true, "");
        p[pFlagChannelLock].createOnOff("Flag Channel Lock", 1);
        p[pChannelToLock].createNum("Channel to lock", "", 0.0f, 0, 15, 0, 0);
        p[pName].createCharPtr("Name", false, false, "");
        p[pTempo].createNum("Tempo", "bpm", 0.0f, 1, 1000, 0, 120);
        p[pStyle].createEnu("Style", "", 0, 1, kNotSetWidth, 0, "Not SetNot Set");
        p[pSName].createCharPtr("SName", false, false, "");
        p[pSTempo].createCharPtr("STempo", false, false, "");
        p[pSStyle].createEnu("SStyle", "", -1, -1, kNotSetWidth, -1, kNotSet);
        p[pNameCriteria].createEnu("Name Criteria", "", 0, 2, 3, 1, "=  *< <*>");
        p[pTempoCriteria].createEnu("Tempo Criteria", "", 0, 4, 2, 4, "< > = <=>=");
        p[pCriteriaMode].createEnu("Criteria Mode", "", 0, 1, 9, 0, "Match AnyMatch All");
        p[pFlagStartStop].createOnOff("Flag Start/Stop with the host playback", 1);
        paraSet->spreadPara();
    }
    cachePara(CacheActivation, 0, -1);
}

void MIDIPlayer_c::checkSetFlagReady() { ready.store(sampleRate > MinReadyRate && Synth::Bpm > MinReadyTempo); }

void MIDIPlayer_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || paraSet == nullptr)
        return;
    playingFlag.store(getParaOn(0, pOnOff));
    lockChannel.store(getParaOn(0, pFlagChannelLock) ? std::clamp(getParaVal(0, pChannelToLock), 0, 15) : -1);
}

void MIDIPlayer_c::postprocessParaChange(int set, int parameter) {
    Part_c::postprocessParaChange(set, parameter);
    if (parameter == pFilename || parameter == -1)
        loadGroove();
    if (parameter == pOnOff || parameter == -1) {
        postprocessStart();
        if (synth != nullptr)
            synth->syncMIDIPlayers(this, getParaOn(0, pOnOff));
    }
    cachePara(CacheParameter, set, parameter);
}

void MIDIPlayer_c::loadGroove() {
    AllNotesOff();
    initEvents();
    if (!importMIDI()) {
        Kel::String_c path;
        getParaString(0, pFilename, &path);
        if (synth != nullptr)
            synth->tellUserSafe("MIDI Import failed", path.c_str());
        else
            OsLib_c::tellUser("MIDI Import failed", path.c_str());
        initEvents();
    }
    trimEvents();
    checkNoteOff();
    publishEvents();
    if (synth != nullptr)
        synth->mapGM();
}

void MIDIPlayer_c::publishEvents() {
    LockGuard_c hold(lock);
    std::swap(live, spare);
    adjustDeltaFramesOf(*live);
    adjustModVal(-1);
}

bool MIDIPlayer_c::syncMIDIPlayers(bool on) {
    setParaOn(0, pOnOff, on);
    return true;
}

bool MIDIPlayer_c::isPlaying() { return getParaOn(0, pOnOff); }

void MIDIPlayer_c::clear() {
    if (paraSet != nullptr)
        paraSet->setParaCharPtr(0, pFilename, "");
    initEvents();
    publishEvents();
    AllNotesOff();
}

bool MIDIPlayer_c::isRequired(int note) {
    const MIDIEventTable_c& t = *live;
    for (int i = 0; i < t.count; ++i)
        if (t.events[i].isNoteOn() && t.events[i].data1 == note)
            return true;
    return false;
}

void MIDIPlayer_c::map(int from, int to) {
    if (from < 0 || from > 255)
        return;
    LockGuard_c hold(lock);
    for (int i = 0; i < live->count; ++i) {
        MIDIEvent_c& e = live->events[i];
        if ((e.isNoteOn() || e.isNoteOff()) && e.data1 == from)
            e.data1 = static_cast<uint8_t>(std::clamp(to, 0, 255));
    }
}

void MIDIPlayer_c::defineStyles(const std::vector<Kel::String_c>& names) {
    if (names.empty() || paraSet == nullptr)
        return;
    size_t width = kNotSetWidth;
    for (const Kel::String_c& n : names)
        width = std::max(width, n.size());
    width = std::min<size_t>(width, Parameter_c::MaxEnuWidth);
    auto padded = [width](const std::string& text) {
        std::string out = text.substr(0, width);
        out.resize(width, ' ');
        return out;
    };
    Kel::String_c all = padded(kNotSet);
    for (const Kel::String_c& n : names)
        all += padded(n);
    // The enumerations point into these texts, so both are set before either
    // is redefined, and kept until the next definition.
    sStyleText = all;
    styleText = Kel::String_c(all.substr(width));
    const int count = static_cast<int>(names.size());
    const int w = static_cast<int>(width);
    if (Parameter_c* p = paraSet->getPara(0, pStyle))
        p->createEnu("Style", "", 0, count - 1, w, 0, styleText.c_str());
    if (Parameter_c* p = paraSet->getPara(0, pSStyle))
        p->createEnu("SStyle", "", -1, count - 1, w, -1, sStyleText.c_str());
}

// ---------------------------------------------------------------------------
// Timing

void MIDIPlayer_c::adjustDeltaFrames() {
    LockGuard_c hold(lock);
    adjustDeltaFramesOf(*live);
}

void MIDIPlayer_c::adjustDeltaFramesOf(MIDIEventTable_c& table) {
    // Frames of one quarter note at the host tempo.
    const float f = static_cast<float>(60.0 * Synth::RecBpm) * sampleRate;
    for (int i = 0; i < table.count; ++i) {
        MIDIEvent_c& e = table.events[i];
        const float x = static_cast<float>(e.time) * QuartersPerTick * f;
        e.frame = x > 0.0f ? (x < static_cast<float>(MaxFrame) ? static_cast<int>(x) : MaxFrame) : 0;
    }
    // Times rise through the table, and so do these frames.
    table.framesSorted = true;
}

void MIDIPlayer_c::adjustModVal(int wantedBars) {
    LockGuard_c hold(lock);
    checkSetFlagReady();
    MIDIEventTable_c& t = *live;
    if (!ready.load() || t.count == 0)
        return;
    const double barFrames = 2.0 * static_cast<double>(sampleRate) * 120.0 * Synth::RecBpm;
    const int64_t barLength = std::clamp<int64_t>(static_cast<int64_t>(std::min(barFrames, double{MaxFrame})), 1, MaxFrame);

    int last = t.count - 1;
    if (clampNoteOffs)
        while (last >= 0 && t.events[last].isNoteOff())
            --last;
    if (last < 0)
        return;
    const int64_t lastFrame = std::max(t.events[last].frame, 0);
    // At most MaxFrame / 1 + 1 bars, which fits an int.
    const int64_t count = wantedBars > 0 ? wantedBars : lastFrame / barLength + 1;
    bars = static_cast<int>(count);
    loopLength = barLength * count;

    bool sorted = true;
    int previous = 0;
    for (int i = 0; i < t.count; ++i) {
        MIDIEvent_c& e = t.events[i];
        if (clampNoteOffs && e.isNoteOff() && e.frame > loopLength - 1)
            e.frame = static_cast<int>(loopLength - 1);
        sorted = sorted && e.frame >= previous;
        previous = e.frame;
    }
    t.framesSorted = sorted;
    if (position > loopLength)
        position = wrap(position, loopLength);
}

void MIDIPlayer_c::setSampleRate(float rate) {
    Part_c::setSampleRate(rate);
    AllNotesOff();
    LockGuard_c hold(lock);
    adjustDeltaFramesOf(*live);
    adjustModVal(-1);
}

void MIDIPlayer_c::notifyBPMChange() {
    AllNotesOff();
    checkSetFlagReady();
    Part_c::notifyBPMChange();
    {
        LockGuard_c hold(lock);
        adjustDeltaFramesOf(*live);
        adjustModVal(-1);
    }
    syncPending.store(true);
    syncToHost();
}

void MIDIPlayer_c::syncToHost() {
    if (!syncPending.exchange(false))
        return;
    int barLength = 0;
    int inBar = 0;
    if (synth != nullptr && synth->getPosInBar(&barLength, &inBar, nullptr, nullptr))
        sync(barLength, inBar);
}

void MIDIPlayer_c::suspend() {
    Part_c::suspend();
    AllNotesOff();
}

int64_t MIDIPlayer_c::getLoopLength() {
    LockGuard_c hold(lock);
    return loopLength;
}

int64_t MIDIPlayer_c::getPosition() {
    LockGuard_c hold(lock);
    return position;
}

void MIDIPlayer_c::setPosition(int64_t frames) {
    LockGuard_c hold(lock);
    position = wrap(frames, loopLength);
}

int MIDIPlayer_c::getBars() {
    LockGuard_c hold(lock);
    return bars;
}

int MIDIPlayer_c::getActiveNoteCount() {
    LockGuard_c hold(lock);
    return activeCount;
}

// ---------------------------------------------------------------------------
// Transport and the host's bar

void MIDIPlayer_c::sync(int, int h) {
    AllNotesOff();
    LockGuard_c hold(lock);
    const int64_t b = std::max<int64_t>(loopLength / std::max(bars, 1), 1);
    const int64_t p = position;
    const int64_t host = h;
    // The candidates are host + k b for k >= 0; take the one nearest to p,
    // the earlier one of two equally near.
    int64_t candidate = host;
    if (p > host) {
        const int64_t k = (p - host) / b;
        const int64_t before = host + k * b;
        const int64_t after = before + b;
        candidate = distance(after, p) < distance(before, p) ? after : before;
    }
    if (distance(candidate, p) > b / SyncTolerance) {
        // Far off: restart at the host's place in the last bar of the loop.
        const int64_t room = loopLength - b - candidate;
        if (room > 0)
            candidate += (room + b - 1) / b * b;
    }
    position = wrap(candidate, loopLength);
}

void MIDIPlayer_c::postprocessStart() {
    const bool on = getParaOn(0, pOnOff);
    playingFlag.store(on);
    if (!on) {
        AllNotesOff();
        return;
    }
    if (hostPlaying.load()) {
        // The host's bar position is asked on the audio thread, which owns
        // the engine's copy of the host time: at once there, else at the
        // start of the next block.
        syncPending.store(true);
        if (synth != nullptr && synth->onAudioThread())
            syncToHost();
    } else {
        LockGuard_c hold(lock);
        position = 0;
    }
}

void MIDIPlayer_c::tellEditorOnOff() {
    if (synth != nullptr)
        synth->updateEditor(this, pOnOff, 0, false);
}

void MIDIPlayer_c::PlaybackStarted() {
    if (getParaOn(0, pFlagStartStop)) {
        if (paraSet != nullptr)
            paraSet->setParaOn(0, pOnOff, true);
        postprocessStart();
        tellEditorOnOff();
    }
    hostPlaying.store(true);
}

void MIDIPlayer_c::PlaybackStopped() {
    hostPlaying.store(false);
    if (getParaOn(0, pFlagStartStop)) {
        if (paraSet != nullptr)
            paraSet->setParaOn(0, pOnOff, false);
        postprocessStart();
        tellEditorOnOff();
    }
}

// ---------------------------------------------------------------------------
// One block

void MIDIPlayer_c::scheduleEvents(int frames) {
    if (frames < 1)
        return;
    if (allOffPending.load())
        sendAllNotesOff();
    if (syncPending.load())
        syncToHost();
    LockGuard_c hold(lock);
    const int64_t n = frames;
    const int64_t end = position + n;
    if (!playingFlag.load()) {
        position = wrap(end, loopLength);
        return;
    }
    if (end <= loopLength) {
        scheduleEventsRange(position, end, 0);
        position += n;
    } else {
        scheduleEventsRange(position, loopLength, 0);
        const int64_t p = wrap(end, loopLength);
        scheduleEventsRange(0, p, loopLength - position);
        position = p;
    }
}

void MIDIPlayer_c::scheduleEventsRange(int64_t from, int64_t to, int64_t offset) {
    LockGuard_c hold(lock);
    const MIDIEventTable_c& t = *live;
    int first = 0;
    if (t.framesSorted)
        first = static_cast<int>(std::partition_point(t.events, t.events + t.count,
                                                      [from](const MIDIEvent_c& e) { return e.frame < from; }) -
                                 t.events);
    for (int i = first; i < t.count; ++i) {
        const MIDIEvent_c& e = t.events[i];
        if (e.frame >= to) {
            if (t.framesSorted)
                break;
            continue;
        }
        if (e.frame < from)
            continue;
        Note_c note;
        note.key = std::min(e.data1, MaxDataByte);
        note.velocity = std::min(e.data2, MaxDataByte);
        const int at = static_cast<int>(e.frame - from + offset);
        if (e.isNoteOn() && note.velocity > 0)
            NoteOn(at, e.channel, note);
        else if (e.isNoteOn() || e.isNoteOff())
            NoteOff(at, e.channel, note);
    }
}

// ---------------------------------------------------------------------------
// Notes out

void MIDIPlayer_c::NoteOn(int frame, int channel, Note_c note) {
    LockGuard_c hold(lock);
    if (activeCount >= MaxActiveNotes)
        return;
    const int locked = lockChannel.load();
    const auto sent = static_cast<uint8_t>(locked >= 0 ? locked : std::clamp(channel, 0, 15));
    ActiveNote& a = active[activeCount++];
    a.note = static_cast<uint8_t>(std::clamp(note.key, 0, 127));
    a.velocity = static_cast<uint8_t>(std::clamp(note.velocity, 0, 127));
    a.channel = static_cast<uint8_t>(std::clamp(channel, 0, 15));
    a.sentOn = sent;
    const uint8_t bytes[4] = {static_cast<uint8_t>(NoteOnStatus + sent), a.note, a.velocity, 0};
    if (synth != nullptr)
        synth->remindEvent(frame, bytes);
}

void MIDIPlayer_c::NoteOff(int frame, int channel, Note_c note) {
    LockGuard_c hold(lock);
    const int key = std::clamp(note.key, 0, 127);
    const int ch = std::clamp(channel, 0, 15);
    int found = -1;
    for (int i = 0; i < activeCount; ++i)
        if (active[i].note == key && active[i].channel == ch) {
            found = i;
            break;
        }
    if (found < 0)
        return;
    const uint8_t bytes[4] = {static_cast<uint8_t>(NoteOffStatus + active[found].sentOn), active[found].note, 0, 0};
    for (int i = found; i + 1 < activeCount; ++i)
        active[i] = active[i + 1];
    active[--activeCount] = ActiveNote();
    if (synth != nullptr)
        synth->remindEvent(frame, bytes);
}

void MIDIPlayer_c::AllNotesOff() {
    allOffPending.store(true);
    if (synth != nullptr && synth->onAudioThread())
        sendAllNotesOff();
}

void MIDIPlayer_c::sendAllNotesOff() {
    // Only tried: when another thread holds the lock the request stays
    // pending for the next block.
    if (!lock.getImmediateReadPermission())
        return;
    allOffPending.store(false);
    while (activeCount > 0) {
        const ActiveNote& a = active[activeCount - 1];
        Note_c note;
        note.key = a.note;
        NoteOff(0, a.channel, note);
    }
    lock.releaseReadPermission();
}
