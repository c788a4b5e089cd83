// The engine's MIDI intake and notes: host events to the instruments, a
// note to a voice (mute, choke, voice table, zone cross-fade, voice start),
// the ways a voice ends, resets, notes from the editor, and the mute and
// solo rules.
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthEditor_i.h"
#include "Source/Synth/Tone_c.h"
#include "base/OsLib_c.h"

#include <algorithm>
#include <bit>

namespace {

// "Choke" values.
constexpr int kChokeMe = 1;
constexpr int kChokePrevious = 2;
constexpr int kChokeNext = 3;
constexpr int kChokeFirstGroup = 4;
constexpr int kChokeLastFadingGroup = 8;  // groups 6 to 9 choke nothing

NoteC_c released(const NoteC_c& note) { return NoteC_c(note.key, 0, note.channel); }

} // namespace

void Synth::voiceVanished(void*, Instrument_c* instrument, int voice, int note) {
    if (instrument != nullptr)
        instrument->noteVanishes(voice, note);
}

void Synth::showNotesOn(int instrument) {
    const Instrument_c* ins = getInstPtr(instrument);
    if (synGloInsSet != nullptr && ins != nullptr)
        synGloInsSet->setParaVal(instrument, SynGloIns_c::pNotesOn, ins->voiceCount);
    showActivity(instrument);
}

// ---------------------------------------------------------------------------
// Intake

VstInt32 Synth::processEvents(VstEvents* list) {
    if (list == nullptr || list->numEvents <= 0 || loading.load())
        return 1;
    inProcess.store(true);
    // Resume may have raised the loading flag between the test above and
    // the in-process mark; it may then have found us out and be resetting
    // the instruments' queues: leave them alone.
    if (loading.load()) {
        inProcess.store(false);
        return 1;
    }
    // At a rate the engine cannot run at it renders silence, and the notes
    // of that time go as its sound goes: kept, they would all start at once
    // when a usable rate comes back.
    if (!rateValid.load()) {
        inProcess.store(false);
        return 1;
    }
    {
        Busy_c busy(audioBusy);
        // The host's messages go to the instruments in batches.
        MidiEvent_t batch[EventBatch];
        int taken = 0;
        for (int e = 0; e < list->numEvents; ++e) {
            const VstEvent* event = vstEventEntries(list)[e];
            if (event == nullptr || event->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            MidiEvent_t& m = batch[taken++];
            m.time = midi->deltaFrames;
            for (int b = 0; b < 3; ++b)
                m.bytes[b] = static_cast<uint8_t>(midi->midiData[b]);
            if (taken == EventBatch) {
                remindEvents(batch, taken);
                taken = 0;
            }
        }
        remindEvents(batch, taken);
    }
    inProcess.store(false);
    return 1;
}

void Synth::remindEvent(int deltaFrames, const uint8_t* bytes) {
    if (bytes == nullptr)
        return;
    const MidiEvent_t event = MidiEvent_t::at(deltaFrames, bytes);
    remindEvents(&event, 1);
}

void Synth::remindEvents(const MidiEvent_t* list, int count) {
    if (list == nullptr || count < 1 || instruments == nullptr || instrumentCount < 1)
        return;
    for (int start = 0; start < count; start += EventBatch) {
        MidiBatch_t batch;
        batch.events = list + start;
        batch.count = std::min(count - start, EventBatch);
        // What every instrument would find out about the batch: its
        // channels, whether it holds system messages, its note-on keys (and
        // whether it holds anything else), and the order the instruments'
        // queues keep (no time before the block's start, equal times in the
        // order they came).
        unsigned channels = 0;
        bool system = false;
        bool ordered = true;
        bool others = false;
        for (int e = 0; e < batch.count; ++e) {
            const MidiEvent_t& m = batch.events[e];
            if (m.bytes[0] >= 0xF0)
                system = true;
            else
                channels |= 1u << (m.bytes[0] & 15);
            if (m.time < 0 || (e > 0 && m.time < batch.events[e - 1].time))
                ordered = false;
            if (isMidiNoteOn(m.bytes))
                batch.noteOnKeys.add(m.bytes[1] & 127);
            else
                others = true;
        }
        batch.onlyNoteOns = !others;
        MidiEvent_t sorted[EventBatch];
        if (ordered) {
            batch.inTimeOrder = batch.events;
        } else {
            // Each event goes after those of earlier or equal times: the
            // place is searched, and the later events move up in one copy
            // (a host's batch is often sorted runs, one per pad).
            for (int e = 0; e < batch.count; ++e) {
                MidiEvent_t m = batch.events[e];
                m.time = std::max(static_cast<int>(m.time), 0);
                MidiEvent_t* at = std::upper_bound(sorted, sorted + e, m.time,
                                                   [](int t, const MidiEvent_t& x) { return t < x.time; });
                std::copy_backward(at, sorted + e, sorted + e + 1);
                *at = m;
            }
            batch.inTimeOrder = sorted;
        }
        // Each instrument takes the messages on the channels it listens on
        // (a system message goes to instrument 0 only), all of them in one
        // hold of its queue. Whether it listens is asked once per channel.
        bool take[EventBatch];
        // The instruments that took something, woken a word at a time once
        // all are served: one atomic step per word instead of per instrument.
        uint64_t woken[WakeWords] = {};
        for (int i = 0; i < instrumentCount; ++i) {
            Instrument_c* ins = instruments[i];
            if (ins == nullptr)
                continue;
            const unsigned listened = channelsListened(i, channels);
            const bool takesSystem = i == 0 && system;
            if (listened == 0 && !takesSystem)
                continue;  // nothing for this instrument
            const uint64_t bit = uint64_t{1} << (i % WakeBits);
            if (listened == channels && (takesSystem || !system)) {
                if (ins->queueEvents(batch, nullptr))
                    woken[i / WakeBits] |= bit;
                continue;
            }
            bool any = false;
            for (int e = 0; e < batch.count; ++e) {
                const int status = batch.events[e].bytes[0];
                take[e] = status >= 0xF0 ? takesSystem : (listened >> (status & 15) & 1u) != 0;
                any = any || take[e];
            }
            if (any && ins->queueEvents(batch, take))
                woken[i / WakeBits] |= bit;
        }
        for (int w = 0; w < WakeWords; ++w)
            if (woken[w] != 0)
                awakeInstruments[w].fetch_or(woken[w]);
    }
}

bool Synth::InsOnCh(int instrument, int channel) {
    instrument = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
    return channelsListened(instrument, 1u << std::clamp(channel, 0, 15)) != 0;
}

unsigned Synth::channelsListened(int instrument, unsigned channels) const {
    if (synGloInsSet == nullptr)
        return channels;
    const int listen = synGloInsSet->valueAt(instrument, SynGloIns_c::pInsChIdx);
    if (listen >= 16)
        return channels;
    return listen >= 0 ? channels & 1u << listen : 0u;
}

bool Synth::InstrumentMayWant(int, const KeySet_t&) { return true; }

bool Synth::InstrumentWants(int instrument, NoteC_c note) {
    if (!InsOnCh(instrument, note.channel))
        return false;
    if (synGloInsSet == nullptr)
        return true;
    instrument = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
    const int noteLo = synGloInsSet->valueAt(instrument, SynGloIns_c::pNoteLo);
    const int noteHi = synGloInsSet->valueAt(instrument, SynGloIns_c::pNoteHi);
    const int veloLo = synGloInsSet->valueAt(instrument, SynGloIns_c::pVeloLo);
    const int veloHi = synGloInsSet->valueAt(instrument, SynGloIns_c::pVeloHi);
    return noteLo <= note.key && note.key <= noteHi && veloLo <= note.velocity && note.velocity <= veloHi;
}

void Synth::processMidiFx(const uint8_t* bytes) {
    if (bytes != nullptr && bytes[0] == 0xFF)
        MidiReset();
}

// ---------------------------------------------------------------------------
// Notes

int Synth::noteOn(int instrument, NoteC_c note, NoteC_c received) {
    if (instruments == nullptr || instrumentCount < 1 || noteTable == nullptr)
        return -1;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    Instrument_c* ins = instruments[i];
    if (ins == nullptr)
        return -1;
    if (getItemMute(i, false) != 0 || InsIsGrpMuted(i))
        return -1;
    bool reused = false;
    const int voice = noteTable->noteOn(i, ins, ins->getVoiceLimit(), note, &reused, false);
    if (voice < 0)
        return voice;
    showNotesOn(i);
    if (synthEditor != nullptr)
        synthEditor->noteOn(false, note);
    if (ins->getLastTriggered(note.channel) == -1)
        ins->setLastTriggered(note.channel, note.key);
    prepProc(i, voice, reused, received);
    ins->setLastTriggered(note.channel, note.key);
    // The next note start most likely takes the first free voice: its
    // memory is asked for now, so that it arrives while this block goes on.
    if (const Tone_c* next = getVoice(noteTable->firstFree()))
        next->prefetchNoteStart();
    return voice;
}

void Synth::prepProc(int instrument, int voice, bool reused, NoteC_c received) {
    if (instruments == nullptr || instrumentCount < 1 || noteTable == nullptr)
        return;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    Tone_c* tone = getVoice(voice);
    if (instruments[i] == nullptr || tone == nullptr)
        return;
    NoteC_c note;
    noteTable->getNote(voice, &note);
    if (instrumentCount >= 2)
        tone->setFadeVolume(getFadeVolume(i, received));
    tone->prepProc(i, note, reused, false);
}

void Synth::noteOff(int instrument, NoteC_c note) {
    if (instruments == nullptr || instrumentCount < 1 || noteTable == nullptr)
        return;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    if (instruments[i] == nullptr)
        return;
    if (synthEditor != nullptr)
        synthEditor->noteOn(false, released(note));
    // The voice table counts every voice it gives the instrument until the
    // voice is free again: with none, it holds no note of the instrument to
    // release, and the walk over the whole pool is left out. Every
    // instrument on a channel sees each of its note-offs, most with nothing
    // sounding.
    if (instruments[i]->voiceCount == 0)
        return;
    const int voice = noteTable->noteOff(i, note);
    if (voice < 0)
        return;
    showNotesOn(i);
    if (Tone_c* tone = getVoice(voice))
        tone->NoteOff(i, note);
}

int Synth::DrumNoteOn(int instrument, NoteC_c note, NoteC_c received) {
    if (instrumentCount < 1)
        return -1;
    const int n = instrumentCount;
    const int i = std::clamp(instrument, 0, n - 1);
    const int c = synGloInsSet != nullptr ? synGloInsSet->valueAt(i, SynGloIns_c::pChoke) : 0;
    if (c == kChokeMe) {
        quickFadeOutIns(i);
        return noteOn(i, note, received);
    }
    const int voice = noteOn(i, note, received);
    if (c == kChokePrevious) {
        quickFadeOutIns((i + n - 1) % n);
    } else if (c == kChokeNext) {
        quickFadeOutIns((i + 1) % n);
    } else if (c >= kChokeFirstGroup && c <= kChokeLastFadingGroup) {
        for (int j = 0; j < n; ++j)
            if (j != i && synGloInsSet->getParaVal(j, SynGloIns_c::pChoke) == c)
                quickFadeOutIns(j);
    }
    return voice;
}

// ---------------------------------------------------------------------------
// Zone cross-fades

float Synth::getFadeVolume(int instrument, NoteC_c note) {
    if (synGloInsSet == nullptr || instrumentCount < 1)
        return 1.0f;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    ParaSet_c& ps = *synGloInsSet;
    return getFadeVolumeD(i, note, ps.valueAt(i, SynGloIns_c::pNoteLo), ps.valueAt(i, SynGloIns_c::pNoteHi),
                          ps.valueAt(i, SynGloIns_c::pVeloLo), ps.valueAt(i, SynGloIns_c::pVeloHi));
}

float Synth::getFadeVolumeD(int instrument, NoteC_c note, int noteLo, int noteHi, int veloLo, int veloHi) {
    const int k = note.key;
    const int v = note.velocity;
    if (k < noteLo || k > noteHi || v < veloLo || v > veloHi)
        return 0.0f;
    // A zone spanning every note and velocity the zone parameters can hold
    // has no edge another zone can reach past: its gain is 1 whatever the
    // other zones are, and they are not read (most instruments keep the
    // full zone, and reading the zones of all of them is a cache miss or
    // more per instrument).
    if (noteLo <= 0 && noteHi >= 127 && veloLo <= 1 && veloHi >= 127)
        return 1.0f;
    // The four overlap edges in one walk over the other instruments, each
    // zone read once: this runs at every note start.
    int lo = noteLo - 1, hi = noteHi + 1, vlo = veloLo - 1, vhi = veloHi + 1;
    ParaSet_c* set = synGloInsSet;
    auto take = [&](const Zone_t& z) {
        if (z.noteLo != 0 || z.noteHi != 127) {
            if (z.noteLo < noteLo && noteLo <= z.noteHi)
                lo = std::max(lo, z.noteHi);
            if (z.noteLo <= noteHi && noteHi < z.noteHi)
                hi = std::min(hi, z.noteLo);
        }
        if (z.veloLo != 1 || z.veloHi != 127) {
            if (z.veloLo < veloLo && veloLo <= z.veloHi)
                vlo = std::max(vlo, z.veloHi);
            if (z.veloLo <= veloHi && veloHi < z.veloHi)
                vhi = std::min(vhi, z.veloLo);
        }
    };
    if (const Zone_t* zones = blockZones()) {
        for (int e = 0; e < zoneListCount; ++e)
            if (const int j = zoneList[static_cast<size_t>(e)]; j != instrument)
                take(zones[j]);
    } else if (set != nullptr && set->getParameterCount() > SynGloIns_c::pVeloHi) {
        for (int j = 0; j < instrumentCount; ++j) {
            const Parameter_c* row = set->getParaPtr(j);
            if (j == instrument || (row != nullptr && row[SynGloIns_c::pMute].getVal() != 0))
                continue;
            take(row == nullptr ? Zone_t{0, 0, 0, 0, 0}
                                : Zone_t{0, row[SynGloIns_c::pNoteLo].getVal(), row[SynGloIns_c::pNoteHi].getVal(),
                                         row[SynGloIns_c::pVeloLo].getVal(), row[SynGloIns_c::pVeloHi].getVal()});
        }
    } else if (set != nullptr) {
        lo = getOverlapNoteLo(instrument, noteLo);
        hi = getOverlapNoteHi(instrument, noteHi);
        vlo = getOverlapVeloLo(instrument, veloLo);
        vhi = getOverlapVeloHi(instrument, veloHi);
    }
    float g = 1.0f;
    if (k <= lo)
        g = static_cast<float>(k - noteLo + 1) / static_cast<float>(lo - noteLo + 2);
    if (k >= hi)
        g *= static_cast<float>(noteHi + 1 - k) / static_cast<float>(noteHi + 2 - hi);
    if (v <= vlo)
        g *= static_cast<float>(v - veloLo + 1) / static_cast<float>(vlo - veloLo + 2);
    if (v >= vhi)
        g *= static_cast<float>(veloHi + 1 - v) / static_cast<float>(veloHi + 2 - vhi);
    return g;
}

const Synth::Zone_t* Synth::blockZones() {
    if (!zoneTableInBlock || zoneTable == nullptr || zoneList == nullptr)
        return nullptr;
    if (zoneTableFresh)
        return zoneTable.get();
    ParaSet_c* set = synGloInsSet;
    if (set == nullptr || set->getParameterCount() <= SynGloIns_c::pVeloHi)
        return nullptr;
    zoneListCount = 0;
    for (int j = 0; j < instrumentCount; ++j) {
        const Parameter_c* row = set->getParaPtr(j);
        Zone_t& z = zoneTable[static_cast<size_t>(j)];
        if (row == nullptr)
            z = Zone_t{0, 0, 0, 0, 0};  // what the parameter reads give for a missing row
        else
            z = Zone_t{row[SynGloIns_c::pMute].getVal(), row[SynGloIns_c::pNoteLo].getVal(),
                       row[SynGloIns_c::pNoteHi].getVal(), row[SynGloIns_c::pVeloLo].getVal(),
                       row[SynGloIns_c::pVeloHi].getVal()};
        const bool fullNotes = z.noteLo == 0 && z.noteHi == 127;
        const bool fullVelocities = z.veloLo == 1 && z.veloHi == 127;
        if (z.muted == 0 && !(fullNotes && fullVelocities))
            zoneList[static_cast<size_t>(zoneListCount++)] = j;
    }
    zoneTableFresh = true;
    return zoneTable.get();
}

namespace {

// Calls f(lo, hi) with the zone of every other instrument that takes part
// in overlaps: unmuted, and not spanning the full range.
template <typename F>
void forEachOverlapZone(ParaSet_c* set, int count, int instrument, int loIdx, int hiIdx, int fullLo, int fullHi,
                        F f) {
    for (int j = 0; set != nullptr && j < count; ++j) {
        if (j == instrument || set->getParaVal(j, SynGloIns_c::pMute) != 0)
            continue;
        const int lo = set->getParaVal(j, loIdx);
        const int hi = set->getParaVal(j, hiIdx);
        if (lo != fullLo || hi != fullHi)
            f(lo, hi);
    }
}

} // namespace

int Synth::getOverlapNoteLo(int instrument, int lo) {
    int result = lo - 1;
    forEachOverlapZone(synGloInsSet, instrumentCount, instrument, SynGloIns_c::pNoteLo, SynGloIns_c::pNoteHi, 0, 127,
                       [&](int zLo, int zHi) {
        if (zLo < lo && lo <= zHi)
            result = std::max(result, zHi);
    });
    return result;
}

int Synth::getOverlapNoteHi(int instrument, int hi) {
    int result = hi + 1;
    forEachOverlapZone(synGloInsSet, instrumentCount, instrument, SynGloIns_c::pNoteLo, SynGloIns_c::pNoteHi, 0, 127,
                       [&](int zLo, int zHi) {
        if (zLo <= hi && hi < zHi)
            result = std::min(result, zLo);
    });
    return result;
}

int Synth::getOverlapVeloLo(int instrument, int lo) {
    int result = lo - 1;
    forEachOverlapZone(synGloInsSet, instrumentCount, instrument, SynGloIns_c::pVeloLo, SynGloIns_c::pVeloHi, 1, 127,
                       [&](int zLo, int zHi) {
        if (zLo < lo && lo <= zHi)
            result = std::max(result, zHi);
    });
    return result;
}

int Synth::getOverlapVeloHi(int instrument, int hi) {
    int result = hi + 1;
    forEachOverlapZone(synGloInsSet, instrumentCount, instrument, SynGloIns_c::pVeloLo, SynGloIns_c::pVeloHi, 1, 127,
                       [&](int zLo, int zHi) {
        if (zLo <= hi && hi < zHi)
            result = std::min(result, zLo);
    });
    return result;
}

void Synth::showActivity(int instrument) {
    if (activityBase >= 0 && activityStride >= 0)
        updateEditor(activityBase + instrument * activityStride, false);
}

// ---------------------------------------------------------------------------
// Voice ends

void Synth::finishVoice(int voice) {
    if (noteTable == nullptr)
        return;
    PolyNoteEntry_t* e = noteTable->unusedNote(voice);
    if (e == nullptr || e->instrument == nullptr)
        return;
    e->instrument->noteVanishes(voice, e->note);
    showNotesOn(e->instrumentIndex);
}

void Synth::quickFadeOutVoice(int voice) {
    if (noteTable == nullptr)
        return;
    const PolyNoteEntry_t* e = noteTable->quickFadeOut(voice);
    if (e == nullptr)
        return;
    if (e->instrumentIndex >= 0)
        showNotesOn(e->instrumentIndex);
    if (Tone_c* tone = getVoice(voice))
        tone->quickFadeOut();
}

void Synth::quickFadeOutIns(int instrument) {
    if (noteTable == nullptr || instrumentCount < 1)
        return;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    forgetPedalNotes(i);
    // Each pass turns one entry fading, so this ends after at most every
    // voice once.
    for (int pass = 0; pass <= voiceCount; ++pass) {
        const int voice = noteTable->findPolyNoteEntry(i, PolyNoteTable_c::AnyNote, PolyNoteTable_c::AnyChannel);
        if (voice < 0)
            return;
        quickFadeOutVoice(voice);
    }
}

bool Synth::handNoteWorkToAudio() const {
    // Resume keeps the audio thread out while it works (loading), and
    // before the first block there is no audio thread to race with.
    const int64_t audio = getAudioThreadId();
    return audio != 0 && OsLib_c::getCurrentThreadID() != audio && !loading.load();
}

void Synth::hardNoteOff(int instrument) {
    if (noteTable == nullptr || instrumentCount < 1)
        return;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    // The voice table belongs to the audio thread: from elsewhere the stop
    // is done there, at the start of its next block, before any event.
    if (handNoteWorkToAudio()) {
        instrumentMail.post(i, InstrumentMailbox_c::HardStop);
        return;
    }
    forgetPedalNotes(i);
    for (int v = 0; v < noteTable->getEntryCount(); ++v) {
        const PolyNoteEntry_t* e = noteTable->get(v);
        if (e == nullptr || e->state == NS_Free || e->instrumentIndex != i)
            continue;
        if (synthEditor != nullptr)
            synthEditor->noteOn(false, NoteC_c(e->note, 0, e->channel));
        finishVoice(v);
    }
}

void Synth::applyInstrumentSetting(int instrument, InstrumentSetting_t setting, int value) {
    if (instrument < 0 || instrument >= instrumentCount)
        return;
    // The newest value is kept in the instrument's box in any case, so a
    // value still waiting there from before never overrides this one.
    instrumentMail.postSetting(instrument, setting, value);
    if (handNoteWorkToAudio())
        return;  // an instrument's note state belongs to the audio thread
    applySettingNow(instrument, setting, value);
}

void Synth::applySettingNow(int instrument, InstrumentSetting_t setting, int value) {
    Instrument_c* ins = getInstPtr(instrument);
    if (ins == nullptr)
        return;
    switch (setting) {
    case SettingReceiveModWheel:
        ins->setFlagReceiveMW(value != 0);
        break;
    case SettingReceiveAftertouch:
        ins->setFlagReceiveAT(value != 0);
        break;
    case SettingReceiveSustain:
        ins->setFlagReceiveSP(value != 0);
        break;
    case SettingNoteOffset:
        // A note-off would look for its note under the new offset: the
        // instrument's notes are released before the offset moves.
        if (value != ins->getNoteOffset())
            AllNotesOff(instrument);
        ins->setNoteOffs(value);
        break;
    case SettingVoiceLimit:
        ins->setVoiceLimit(value);
        break;
    }
}

void Synth::applyInstrumentSync(int instrument, int k, double step, bool restart) {
    if (instrument < 0 || instrument >= instrumentCount || k < 0 || k >= Instrument_c::SyncPhases)
        return;
    // Phases and steps are advanced by the audio thread as it renders.
    instrumentMail.postSync(instrument, k, step, restart);
    if (handNoteWorkToAudio())
        return;
    applySyncNow(instrument, k, step, restart);
}

void Synth::applySyncNow(int instrument, int k, double step, bool restart) {
    Instrument_c* ins = getInstPtr(instrument);
    if (ins == nullptr)
        return;
    ins->setSyncStepUp(k, step);
    if (restart)
        ins->setSyncPhase(k, 0.0);
}

static_assert(Synth::SettingVoiceLimit + 1 == InstrumentMailbox_c::Settings, "a box holds every setting");
static_assert(Instrument_c::SyncPhases == InstrumentMailbox_c::SyncPhases, "a box holds every sync phase");

void Synth::takeInstrumentMail() {
    const uint32_t engine = instrumentMail.takeEngine();
    if (engine & InstrumentMailbox_c::EngineMidiReset)
        MidiReset();
    instrumentMail.takeAll([this](int i, uint32_t requests) {
        if (i >= instrumentCount)
            return;
        if (requests & InstrumentMailbox_c::HardStop)
            hardNoteOff(i);
        if (requests & InstrumentMailbox_c::ReleaseNotes)
            AllNotesOff(i);
        for (int s = 0; s < InstrumentMailbox_c::Settings; ++s)
            if (requests & InstrumentMailbox_c::settingBit(s))
                applySettingNow(i, static_cast<InstrumentSetting_t>(s), instrumentMail.setting(i, s));
        for (int k = 0; k < Instrument_c::SyncPhases; ++k)
            if (requests & InstrumentMailbox_c::syncStepBit(k))
                applySyncNow(i, k, instrumentMail.syncStep(i, k),
                             (requests & InstrumentMailbox_c::syncRestartBit(k)) != 0);
    });
    if (engine & InstrumentMailbox_c::EngineEchoControllers)
        sendParameterCC();
}

void Synth::forgetPedalNotes(int instrument) {
    if (Instrument_c* ins = getInstPtr(instrument))
        ins->forgetSustainedNotes();
}

void Synth::AllNotesOff() {
    for (int i = 0; i < instrumentCount; ++i)
        forgetPedalNotes(i);
    if (noteTable != nullptr) {
        for (int v = 0; v < noteTable->getEntryCount(); ++v) {
            const PolyNoteEntry_t* e = noteTable->get(v);
            if (e == nullptr || e->state != NS_Held)
                continue;
            const int owner = e->instrumentIndex;
            Instrument_c* ins = e->instrument;
            const NoteC_c note(e->note, e->velocity, e->channel);
            noteOff(owner, note);
            if (ins != nullptr)
                ins->clearMonoNoteOff(note);
        }
    }
    if (synthEditor != nullptr)
        synthEditor->allNotesOff();
}

void Synth::AllNotesOff(int instrument) {
    if (instrumentCount < 1)
        return;
    const int i = std::clamp(instrument, 0, instrumentCount - 1);
    forgetPedalNotes(i);
    if (noteTable == nullptr || noteTable->getInUse() == 0)
        return;
    for (int v = 0; v < noteTable->getEntryCount(); ++v) {
        const PolyNoteEntry_t* e = noteTable->get(v);
        if (e == nullptr || e->state != NS_Held || e->instrumentIndex != i)
            continue;
        Instrument_c* ins = e->instrument;
        const NoteC_c note(e->note, e->velocity, e->channel);
        noteOff(i, note);
        if (ins != nullptr)
            ins->clearMonoNoteOff(note);
    }
}

void Synth::MidiReset() {
    if (handNoteWorkToAudio()) {
        instrumentMail.postEngine(InstrumentMailbox_c::EngineMidiReset);
        return;
    }
    for (int i = 0; instruments != nullptr && i < instrumentCount && instruments[i] != nullptr; ++i)
        instruments[i]->MidiReset();
    for (int i = 0; sendInstruments != nullptr && i < sendCount && sendInstruments[i] != nullptr; ++i)
        sendInstruments[i]->MidiReset();
    AllNotesOff();
    if (noteTable != nullptr)
        noteTable->reset();
    ringToRT.resetMIDI();
}

// ---------------------------------------------------------------------------
// Notes from the editor

void Synth::holdProcNoteOn(int instrument, NoteC_c note, bool filtered) {
    const int key = std::clamp(note.key, 0, 127);
    const int channel = std::clamp(note.channel, 0, 15);
    int velocity = std::clamp(note.velocity, 0, 127);
    if (sysGlo.getParaVal(0, SysGlo_c::pPadVelocity) == 0)
        velocity = velocity > 0 ? 127 : 0;
    HoldData_c record(filtered ? ToAudio::EditorNote : ToAudio::EditorNoteUnfiltered, instrument, 0);
    record.midi[0] = static_cast<uint8_t>((velocity > 0 ? 0x90 : 0x80) + channel);
    record.midi[1] = static_cast<uint8_t>(key);
    record.midi[2] = static_cast<uint8_t>(velocity);
    record.midi[3] = 0;
    holdRecord(ringToRT, record, HD_Append);
}

void Synth::triggerNote(int, Note_c* note) {
    Instrument_c* first = instruments != nullptr && instrumentCount > 0 ? instruments[0] : nullptr;
    if (first == nullptr || note == nullptr)
        return;
    holdProcNoteOn(0, NoteC_c(std::clamp(note->key, 0, 127), std::clamp(note->velocity, 0, 127), 0), true);
    first->markInsActive();
}

double Synth::getOtherSeqSync(int instrument, int k) {
    double value = 0.0;
    for (int j = 0; instruments != nullptr && j < instrumentCount; ++j) {
        if (j == instrument || instruments[j] == nullptr)
            continue;
        value = instruments[j]->getStepSeqSync(j < instrument, k);
        if (value > 0.001 || value < -0.001)
            return value;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Mute and solo

int Synth::getItemMute(int index, bool group) {
    if (group)
        return getGrpMute(index);
    if (synGloInsSet == nullptr || instrumentCount < 1)
        return 0;
    return synGloInsSet->valueAt(std::clamp(index, 0, instrumentCount - 1), SynGloIns_c::pMute);
}

int Synth::getItemSolo(int index, bool group) {
    if (group)
        return getGrpSolo(index);
    if (synGloInsSet == nullptr || instrumentCount < 1)
        return 0;
    return synGloInsSet->valueAt(std::clamp(index, 0, instrumentCount - 1), SynGloIns_c::pSolo);
}

void Synth::setItemMute(int index, bool group, int value) {
    if (group) {
        setGrpMute(index, value);
    } else if (synGloInsSet != nullptr && instrumentCount > 0) {
        synGloInsSet->setParaVal(std::clamp(index, 0, instrumentCount - 1), SynGloIns_c::pMute, value != 0);
    }
}

void Synth::setItemSolo(int index, bool group, int value) {
    if (group) {
        setGrpSolo(index, value);
    } else if (synGloInsSet != nullptr && instrumentCount > 0) {
        synGloInsSet->setParaVal(std::clamp(index, 0, instrumentCount - 1), SynGloIns_c::pSolo, value != 0);
    }
}

void Synth::consistentMuteSolo(int item, bool soloChanged, int first, int last, bool group) {
    // The saved mutes have one place per instrument; ranges stay within it.
    last = std::min(last, instrumentCount - 1);
    first = std::max(first, 0);
    int* const savedMutes = group ? savedGroupMuteStates : savedMuteStates;
    if (!ready.load() || item < first || item > last || item >= instrumentCount || savedMutes == nullptr)
        return;
    int& count = soloCount[group ? 1 : 0];
    const int before = count;
    if (before < 1 && soloChanged)
        for (int k = first; k <= last; ++k)
            savedMutes[k] = getItemMute(k, group);

    if (soloChanged) {
        setItemMute(item, group, getItemSolo(item, group) != 0 ? 0 : 1);
    } else if (getItemMute(item, group) != 0) {
        setItemSolo(item, group, 0);
    } else {
        bool anySolo = false;
        for (int k = first; k <= last && !anySolo; ++k)
            anySolo = getItemSolo(k, group) != 0;
        if (anySolo)
            setItemSolo(item, group, 1);
    }

    int soloed = 0;
    for (int k = first; k <= last; ++k)
        soloed += getItemSolo(k, group) != 0 ? 1 : 0;
    if (soloed > 0) {
        for (int k = first; k <= last; ++k)
            if (k != item)
                setItemMute(k, group, getItemSolo(k, group) != 0 ? 0 : 1);
    } else if (before >= 1) {
        for (int k = first; k <= last; ++k)
            if (soloChanged || k != item)
                setItemMute(k, group, savedMutes[k]);
    }
    count = soloed;
    updateEditor();
}

void Synth::recountSolos(int first, int last, bool group) {
    last = std::min(last, instrumentCount - 1);
    first = std::max(first, 0);
    int* const savedMutes = group ? savedGroupMuteStates : savedMuteStates;
    if (savedMutes == nullptr)
        return;
    int soloed = 0;
    for (int k = first; k <= last; ++k) {
        soloed += getItemSolo(k, group) != 0 ? 1 : 0;
        savedMutes[k] = 0;
    }
    soloCount[group ? 1 : 0] = soloed;
}
