// The groove player: its parameters, loading, timing, block scheduling and
// note output (file reading and writing are in MIDIPlayerFile.cpp).
#include "Source/Synth/MIDIPlayer_c.h"

#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"
#include "base/Utf8Cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int fourCC(char a, char b, char c, char d) {
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(a)) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(b)) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(c)) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(d)));
}

// Part readiness.
constexpr float MinReadyRate = 10000.0f;
constexpr double MinReadyTempo = 10.0;
// The bar grid counts as met within this fraction of a bar.
constexpr double SyncTolerance = 64.0;
// MIDI status bytes sent.
constexpr uint8_t NoteOnStatus = 0x90;
constexpr uint8_t NoteOffStatus = 0x80;
constexpr uint8_t MaxDataByte = 127;

// A groove read from a file that is cut short or damaged: the file, what
// the read met and what plays. A file read whole with bytes after its last
// track is told so too.
constexpr const char* kImportFailedTitle = "MIDI Import failed";
constexpr const char* kImportDamagedTitle = "MIDI Import incomplete";
constexpr const char* kImportDamagedPlays = "The notes before that are played.";
constexpr const char* kImportTrailingTitle = "MIDI Import";
constexpr const char* kImportTrailingPlays = "Every note of the file is played.";

constexpr const char* kNotSet = "Not Set";
constexpr int kNotSetWidth = 7;

// Place p brought into 0 .. length.
double wrap(double p, double length) {
    if (!(length > 0.0))
        return 0.0;
    p = std::fmod(p, length);
    return p < 0.0 ? p + length : p;
}

// The frame nearest to a place; of two equally near, the earlier.
double nearestFrame(double x) { return std::ceil(x - 0.5); }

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
    Kel::String_c path;
    getParaString(0, pFilename, &path);
    initEvents();
    const bool read = importMIDI();
    // The place where the reading of a damaged file stopped, line by line
    // after the file's path.
    Kel::String_c told = path;
    for (const std::string& line : damage.texts())
        told += "\n" + line;
    // A damaged file whose reading stopped before its first note gives
    // nothing to play: refused, as a file that cannot be read, with where.
    if (!read || (spare->count == 0 && damage.cutsNotes())) {
        initEvents();
        // The groove that plays, and the name it goes by, stay as they were.
        if (paraSet != nullptr)
            paraSet->setParaCharPtr(0, pFilename, loadedPath.c_str());
        tellEditor(pFilename);
        tellUser(kImportFailedTitle, read ? told : path);
        return;
    }
    AllNotesOff();
    trimEvents();
    checkNoteOff();
    publishEvents();
    loadedPath = path;
    if (synth != nullptr)
        synth->mapGM();
    if (damage.cutsNotes())
        tellUser(kImportDamagedTitle, told + "\n" + kImportDamagedPlays);
    else if (!damage.empty())
        tellUser(kImportTrailingTitle, told + "\n" + kImportTrailingPlays);
}

void MIDIPlayer_c::tellUser(const char* title, const Kel::String_c& text) {
    if (synth != nullptr)
        synth->tellUserSafe(title, text.c_str());
    else
        OsLib_c::tellUser(title, text.c_str());
}

void MIDIPlayer_c::publishEvents() {
    LockGuard_c hold(lock);
    std::swap(live, spare);
    frameEventsOf(*live);
    adjustModVal(-1);
    reposition();
}

bool MIDIPlayer_c::syncMIDIPlayers(bool on) {
    setParaOn(0, pOnOff, on);
    return true;
}

bool MIDIPlayer_c::isPlaying() { return getParaOn(0, pOnOff); }

void MIDIPlayer_c::clear() {
    if (paraSet != nullptr)
        paraSet->setParaCharPtr(0, pFilename, "");
    loadedPath.clear();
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
    const auto renamed = static_cast<uint8_t>(std::clamp(to, 0, 255));
    LockGuard_c hold(lock);
    for (int i = 0; i < live->count; ++i) {
        MIDIEvent_c& e = live->events[i];
        if ((e.isNoteOn() || e.isNoteOff()) && e.data1 == from)
            e.data1 = renamed;
    }
    // A note of from that sounds now answers to its note-off under the new
    // number; its note-off still goes out under the number it started with.
    if (from <= MaxDataByte)
        for (int i = 0; i < activeCount; ++i)
            if (active[i].note == from)
                active[i].note = std::min(renamed, MaxDataByte);
}

void MIDIPlayer_c::unmapAll() {
    LockGuard_c hold(lock);
    bool substituted[MaxDataByte + 1] = {};
    uint8_t loadedOf[MaxDataByte + 1] = {};
    bool ownNote[MaxDataByte + 1] = {};
    for (int i = 0; i < live->count; ++i) {
        MIDIEvent_c& e = live->events[i];
        if (!(e.isNoteOn() || e.isNoteOff()))
            continue;
        if (e.data1 <= MaxDataByte) {
            if (e.data1 == e.loadedNote) {
                ownNote[e.data1] = true;
            } else {
                substituted[e.data1] = true;
                loadedOf[e.data1] = e.loadedNote;
            }
        }
        e.data1 = e.loadedNote;
    }
    // A sounding note that only substitutes played ends with the note-off
    // of the note it stood for.
    for (int i = 0; i < activeCount; ++i) {
        const uint8_t n = active[i].note;
        if (n <= MaxDataByte && substituted[n] && !ownNote[n])
            active[i].note = std::min(loadedOf[n], MaxDataByte);
    }
}

void MIDIPlayer_c::defineStyles(const std::vector<Kel::String_c>& names) {
    if (names.empty() || paraSet == nullptr)
        return;
    size_t width = kNotSetWidth;
    for (const Kel::String_c& n : names)
        width = std::max(width, n.size());
    width = std::min<size_t>(width, Parameter_c::MaxEnuWidth);
    // A name longer than the widest column is cut before the character
    // that does not fit, never inside it.
    auto padded = [width](const std::string& text) {
        std::string out = text.substr(0, Kel::utf8CutLength(text.data(), text.size(), width));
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
//
// The groove's events sit at whole ticks; the loop is a whole number of bars
// of 3840 ticks. At the host's tempo one tick lasts framesPerTick frames,
// which is seldom a whole number, so every place (the position, the loop's
// length, an event's frame) is kept in double precision and an event goes
// out at the frame nearest to its exact place. A tempo change scales the
// position with the frames, so the player keeps its beat; the position only
// ever advances by the block's frames, and wrapping it subtracts the loop's
// length, both exact or within a rounding of 1e-11 frames over hours.

double MIDIPlayer_c::placeOf(const MIDIEvent_c& e) const {
    const double x = static_cast<double>(e.time) * framesPerTick;
    // With the clamp option a note-off past the loop's last frame goes out
    // on that frame, ahead of the loop's next pass.
    if (clampNoteOffs && e.isNoteOff() && x > loopFrames - 1.0)
        return std::max(loopFrames - 1.0, 0.0);
    return x;
}

void MIDIPlayer_c::frameEventsOf(MIDIEventTable_c& table) const {
    for (int i = 0; i < table.count; ++i) {
        MIDIEvent_c& e = table.events[i];
        const double x = nearestFrame(static_cast<double>(e.time) * framesPerTick);
        e.frame = x < static_cast<double>(MaxFrame) ? static_cast<int>(x) : MaxFrame;
    }
}

void MIDIPlayer_c::adjustDeltaFrames() {
    LockGuard_c hold(lock);
    checkSetFlagReady();
    if (!ready.load())
        return;
    const double f = static_cast<double>(sampleRate) * 60.0 / (Synth::Bpm * TicksPerQuarter);
    if (!std::isfinite(f) || f <= 0.0)
        return;
    // The place keeps its beat: it scales with the frames, and the walk
    // through the events goes on where it was.
    const double scale = f / framesPerTick;
    const double pass = passStart > 0.0 ? 1.0 : passStart < 0.0 ? -1.0 : 0.0;
    framesPerTick = f;
    position *= scale;
    loopFrames *= scale;
    frameEventsOf(*live);
    adjustModVal(-1);
    passStart = pass * loopFrames;
    if (position >= loopFrames)
        nudge(0.0);
}

void MIDIPlayer_c::adjustModVal(int wantedBars) {
    LockGuard_c hold(lock);
    checkSetFlagReady();
    MIDIEventTable_c& t = *live;
    if (!ready.load() || t.count == 0)
        return;
    int last = t.count - 1;
    if (clampNoteOffs)
        while (last >= 0 && t.events[last].isNoteOff())
            --last;
    if (last < 0)
        return;
    // Whole bars of ticks, whatever the tempo: the loop holds the last
    // relevant event.
    const int64_t lastTick = std::max(t.events[last].time, 0);
    const int64_t count = wantedBars > 0 ? wantedBars : lastTick / TicksPerBar + 1;
    const bool changed = count != bars;
    bars = static_cast<int>(count);
    loopFrames = static_cast<double>(count * TicksPerBar) * framesPerTick;

    // Frames of the events as they go out, within the loop.
    const int64_t lastFrame = std::max<int64_t>(getLoopLengthLocked() - 1, 0);
    for (int i = 0; i < t.count; ++i) {
        MIDIEvent_c& e = t.events[i];
        const bool inLoop = e.time < count * TicksPerBar;
        if ((inLoop || (clampNoteOffs && e.isNoteOff())) && e.frame > lastFrame)
            e.frame = static_cast<int>(std::min<int64_t>(lastFrame, MaxFrame));
    }
    if (changed) {
        if (position >= loopFrames)
            position = std::fmod(position, loopFrames);
        reposition();
    }
}

void MIDIPlayer_c::setSampleRate(float rate) {
    Part_c::setSampleRate(rate);
    AllNotesOff();
    adjustDeltaFrames();
}

void MIDIPlayer_c::notifyBPMChange() {
    AllNotesOff();
    Part_c::notifyBPMChange();
    adjustDeltaFrames();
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

int64_t MIDIPlayer_c::getLoopLengthLocked() const { return static_cast<int64_t>(nearestFrame(loopFrames)); }

int64_t MIDIPlayer_c::getLoopLength() {
    LockGuard_c hold(lock);
    return getLoopLengthLocked();
}

int64_t MIDIPlayer_c::getPosition() {
    LockGuard_c hold(lock);
    return static_cast<int64_t>(nearestFrame(position));
}

double MIDIPlayer_c::getPositionFrames() {
    LockGuard_c hold(lock);
    return position;
}

void MIDIPlayer_c::setPosition(int64_t frames) {
    LockGuard_c hold(lock);
    position = wrap(static_cast<double>(frames), loopFrames);
    reposition();
}

int MIDIPlayer_c::getBars() {
    LockGuard_c hold(lock);
    return bars;
}

int MIDIPlayer_c::getActiveNoteCount() {
    LockGuard_c hold(lock);
    return activeCount;
}

void MIDIPlayer_c::reposition() {
    const MIDIEventTable_c& t = *live;
    const double from = position - 0.5;
    // The events' places rise with their ticks (clamped note-offs only come
    // earlier, and all lie at the loop's end).
    cursor = static_cast<int>(std::partition_point(t.events, t.events + t.count,
                                                   [&](const MIDIEvent_c& e) {
                                                       return static_cast<double>(e.time) * framesPerTick <= from;
                                                   }) -
                              t.events);
    passStart = 0.0;
}

void MIDIPlayer_c::nudge(double d) {
    position += d;
    if (position < 0.0) {
        position += loopFrames;
        passStart += loopFrames;
    } else if (position >= loopFrames) {
        position -= loopFrames;
        passStart -= loopFrames;
    }
}

// ---------------------------------------------------------------------------
// Transport and the host's bar

void MIDIPlayer_c::sync(int, int h) {
    AllNotesOff();
    LockGuard_c hold(lock);
    const double b = loopFrames / std::max(bars, 1);
    const double p = position;
    const double host = h;
    // The candidates are host + k b for k >= 0; take the one nearest to p,
    // the earlier one of two equally near.
    double candidate = host;
    if (p > host) {
        const double before = host + std::floor((p - host) / b) * b;
        const double after = before + b;
        candidate = after - p < p - before ? after : before;
    }
    if (std::fabs(candidate - p) > b / SyncTolerance) {
        // Far off: restart at the host's place in the last bar of the loop.
        const double room = loopFrames - b - candidate;
        if (room > 0.0)
            candidate += std::ceil(room / b) * b;
    }
    const double d = candidate - p;
    if (std::fabs(d) <= FollowFrames) {
        nudge(d);
        return;
    }
    position = wrap(candidate, loopFrames);
    reposition();
}

void MIDIPlayer_c::followHost() {
    if (synth == nullptr || !ready.load())
        return;
    const VstTimeInfo& t = synth->getTimeInfoCopy();
    constexpr VstInt32 needed = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
    if ((t.flags & needed) != needed || !std::isfinite(t.ppqPos) || !(t.ppqPos > -1e12 && t.ppqPos < 1e12))
        return;
    // The host's place in its bar, as the engine reckons it (getPosInBar),
    // but exact: a bar of numerator x 4 / denominator quarter notes.
    double barQuarters = 4.0;
    if ((t.flags & kVstTimeSigValid) != 0 && t.timeSigNumerator > 0 && t.timeSigDenominator > 0)
        barQuarters = static_cast<double>(t.timeSigNumerator) * 4.0 / t.timeSigDenominator;
    double q = t.ppqPos;
    if (q < 0.0)
        q += std::ceil(-q / barQuarters) * barQuarters;
    q = std::fmod(q, barQuarters);
    const double h = q * TicksPerQuarter * framesPerTick;
    // The nearest place of the grid h + k bars to the player's.
    const double b = loopFrames / std::max(bars, 1);
    double d = std::fmod(h - position, b);
    if (d > 0.5 * b)
        d -= b;
    else if (d < -0.5 * b)
        d += b;
    if (d != 0.0 && std::fabs(d) <= FollowFrames)
        nudge(d);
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
        position = 0.0;
        reposition();
    }
}

void MIDIPlayer_c::tellEditor(int parameter) {
    if (synth != nullptr)
        synth->updateEditor(this, parameter, 0, false);
}

void MIDIPlayer_c::PlaybackStarted() {
    if (getParaOn(0, pFlagStartStop)) {
        if (paraSet != nullptr)
            paraSet->setParaOn(0, pOnOff, true);
        postprocessStart();
        tellEditor(pOnOff);
    }
    hostPlaying.store(true);
}

void MIDIPlayer_c::PlaybackStopped() {
    hostPlaying.store(false);
    if (getParaOn(0, pFlagStartStop)) {
        if (paraSet != nullptr)
            paraSet->setParaOn(0, pOnOff, false);
        postprocessStart();
        tellEditor(pOnOff);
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
    followHost();
    // The block's frames are position .. position + n - 1; an event belongs
    // to the block whose frame lies nearest to it.
    const double start = position;
    const bool playing = playingFlag.load();
    if (playing)
        scheduleEventsRange(start + frames - 0.5, start, frames);
    position = start + frames;
    if (position >= loopFrames) {
        const double passes = std::floor(position / loopFrames);
        position -= passes * loopFrames;
        passStart -= passes * loopFrames;
    }
    // Not walked, or not as far as the block went (past the bound of
    // passes): the walk takes up at the new place.
    if (!playing || passStart < -loopFrames)
        reposition();
}

void MIDIPlayer_c::scheduleEventsRange(double upTo, double blockStart, int frames) {
    LockGuard_c hold(lock);
    const MIDIEventTable_c& t = *live;
    // Events are in time order: when the first lies past the loop, none
    // ever sounds.
    if (t.count == 0 || !(loopFrames > 0.0) || placeOf(t.events[0]) >= loopFrames)
        return;
    for (int pass = 0; pass < MaxPassesPerBlock; ++pass) {
        for (; cursor < t.count; ++cursor) {
            const MIDIEvent_c& e = t.events[cursor];
            const double x = placeOf(e);
            // Events past the loop (without the clamp option) never sound.
            if (x >= loopFrames) {
                cursor = t.count;
                break;
            }
            const double at = passStart + x;
            if (at > upTo)
                return;
            Note_c note;
            note.key = std::min(e.data1, MaxDataByte);
            note.velocity = std::min(e.data2, MaxDataByte);
            const int offset = static_cast<int>(std::clamp(nearestFrame(at - blockStart), 0.0, frames - 1.0));
            if (e.isNoteOn() && note.velocity > 0)
                NoteOn(offset, e.channel, note);
            else if (e.isNoteOn() || e.isNoteOff())
                NoteOff(offset, e.channel, note);
        }
        // This pass is sent: the walk goes on into the next.
        cursor = 0;
        passStart += loopFrames;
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
    a.sentKey = a.note;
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
    const uint8_t bytes[4] = {static_cast<uint8_t>(NoteOffStatus + active[found].sentOn), active[found].sentKey, 0, 0};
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
