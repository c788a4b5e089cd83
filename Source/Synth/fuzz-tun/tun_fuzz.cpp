// Fuzz target for the ".tun" tuning reader. The first input byte picks the
// size of the pieces the text is fed in, so line ends and long lines also
// fall across piece boundaries as they do when a file is read in blocks.
// Checks, beyond the sanitizers: the piecewise read agrees with the read of
// the whole text, and every frequency stays a positive finite number that
// the lookups can use.
#include "Source/Synth/NoteFreqTable_c.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    const bool tonewheel = (data[0] & 0x80) != 0;
    NoteFreqTable_c table;
    table.init(tonewheel);
    TunReader_c reader(table.getFrequencies());
    const bool whole = table.loadTunText(std::string_view(text, length));

    for (size_t at = 0; at < length; at += piece)
        reader.feed(text + at, length - at < piece ? length - at : piece);
    reader.finish();

    check(reader.allLinesValid() == whole);
    check(std::memcmp(reader.getValues(), table.getFrequencies(), sizeof(float) * NoteFreqTable_c::NumNotes) == 0);
    for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
        check(std::isfinite(table.at(n)) && table.at(n) > 0.0f);

    table.determineSemiScale();
    check(std::isfinite(table.getSemiScale()));
    for (float note : {-300.0f, -13.5f, -1.0f, 0.0f, 60.5f, 127.0f, 128.0f, 500.0f}) {
        const float f = table.get(note);
        check(std::isfinite(f));
    }
    for (float f : {0.0f, 8.0f, 440.0f, 20000.0f, 1e30f}) {
        const int n = table.getNoteNr(f);
        check(n >= 0 && n <= 127);
    }
    return 0;
}
