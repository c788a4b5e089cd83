// Fuzz target for the song reader of qdv-render: any bytes read as a MIDI
// file. Checks, beyond the sanitizers: an accepted song holds notes in frame
// order at frames of 0 or more, and a tempo map that starts at frame 0, runs
// in frame order and holds only positive, finite tempi.
#include "tools/render/MidiSong.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qdvrender::Song song;
    std::string error;
    if (!qdvrender::parseSong(data, size, 44100.0, song, &error)) {
        check(!error.empty());
        return 0;
    }
    check(!song.events.empty() && !song.tempi.empty() && song.tempi.front().frame == 0);
    for (size_t i = 0; i < song.events.size(); ++i) {
        check(song.events[i].frame >= 0);
        check(i == 0 || song.events[i].frame >= song.events[i - 1].frame);
        const uint8_t type = song.events[i].bytes[0] & 0xF0;
        check(type == 0x80 || type == 0x90);
        check(song.events[i].bytes[1] < 0x80 && song.events[i].bytes[2] < 0x80);
    }
    for (size_t i = 0; i < song.tempi.size(); ++i) {
        check(std::isfinite(song.tempi[i].bpm) && song.tempi[i].bpm > 0.0);
        check(i == 0 || song.tempi[i].frame >= song.tempi[i - 1].frame);
    }
    return 0;
}
