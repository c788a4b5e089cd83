// Fuzz target for the groove file reader. The first input byte chooses the
// form (standard MIDI or "mi4") and the strict "mi4" identifier; the rest is
// the file. Checks, beyond the sanitizers: the table stays within its
// bounds and in time order, every frame of a groove lies inside its loop,
// playing it keeps at most 32 notes on, and a table of plain data bytes
// written out reads back to itself.
#include "Source/Synth/MIDIPlayer_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool sameEvents(const MIDIEventTable_c& a, const MIDIEventTable_c& b) {
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i) {
        const MIDIEvent_c& x = a.events[i];
        const MIDIEvent_c& y = b.events[i];
        if (x.time != y.time || x.status != y.status || x.channel != y.channel || x.data1 != y.data1 ||
            x.data2 != y.data2)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const auto form = (data[0] & 1) != 0 ? MIDIPlayer_c::Form_t::Mi4 : MIDIPlayer_c::Form_t::MIDI;
    const bool strict = (data[0] & 2) != 0;

    MIDIPlayer_c player;
    player.create(nullptr, true, strict);
    player.getParaSetPtr(nullptr, 1);
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
    player.setSampleRate(44100.0f);
    player.initEvents();
    player.importMIDIData(data + 1, size - 1, form);
    player.trimEvents();
    player.checkNoteOff();
    player.publishEvents();

    const MIDIEventTable_c& t = player.getEvents();
    check(t.count >= 0 && t.count <= MIDIPlayer_c::MaxEvents);
    const int64_t loop = player.getLoopLength();
    check(loop >= 1);
    bool plain = true;
    bool sounds = false;
    for (int i = 0; i < t.count; ++i) {
        const MIDIEvent_c& e = t.events[i];
        check(e.time >= 0 && e.time <= MIDIPlayer_c::MaxTick);
        check(i == 0 || e.time >= t.events[i - 1].time);
        check(e.isNoteOn() || e.isNoteOff());
        check(e.channel < 16);
        check(e.frame >= 0);
        plain = plain && e.data1 < 0x80 && e.data2 < 0x80;
        sounds = sounds || e.isNoteOn();
    }
    // A groove with notes to play has a loop that holds all its events (a
    // table of nothing but note-offs keeps the loop it had).
    for (int i = 0; sounds && i < t.count; ++i)
        check(t.events[i].frame < loop);

    player.setParaOn(0, MIDIPlayer_c::pOnOff, true);
    for (int block = 0; block < 64; ++block) {
        player.scheduleEvents(4096);
        check(player.getActiveNoteCount() <= MIDIPlayer_c::MaxActiveNotes);
        check(player.getPosition() >= 0 && player.getPosition() <= loop);
    }

    uint8_t* file = nullptr;
    int length = 0;
    const bool written = player.getMIDIDataPtr(&file, &length, form == MIDIPlayer_c::Form_t::Mi4);
    check(written == (t.count > 0));
    if (written && plain) {
        MIDIPlayer_c again;
        again.create(nullptr, true, strict);
        again.getParaSetPtr(nullptr, 1);
        again.initEvents();
        check(again.importMIDIData(file, static_cast<size_t>(length), form));
        again.trimEvents();
        check(sameEvents(again.getBuildEvents(), t));
    }
    std::free(file);
    return 0;
}
