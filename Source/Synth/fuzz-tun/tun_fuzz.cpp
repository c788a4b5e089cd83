// Fuzz target for the ".tun" tuning reader. The first input byte picks the
// size of the pieces the text is fed in, so line ends and long lines also
// fall across piece boundaries as they do when a file is read in blocks.
// Checks, beyond the sanitizers: the piecewise read agrees with the read of
// the whole text, and every frequency stays a positive finite number that
// the lookups can use; the same text read a second time changes nothing
// more; and the table read back from its stored block ("TUN0") is the same.
#include "Source/Synth/NoteFreqTable_c.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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
    table.getParaSetPtr(nullptr, 1);  // the table is its "Frequencies" parameter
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

    std::vector<float> once(table.getFrequencies(), table.getFrequencies() + NoteFreqTable_c::NumNotes);
    check(table.loadTunText(std::string_view(text, length)) == whole);
    check(std::memcmp(once.data(), table.getFrequencies(), sizeof(float) * NoteFreqTable_c::NumNotes) == 0);

    ParaSet_c* set = table.getParaSet();
    check(set != nullptr);
    std::vector<uint8_t> block(static_cast<size_t>(set->getChunkSize(0)));
    const int written = set->writeChunk(block.data(), static_cast<int>(block.size()), 0);
    check(written > 0);
    NoteFreqTable_c restored;
    restored.getParaSetPtr(nullptr, 1);
    check(restored.getParaSet()->setChunk(block.data(), written, 0) == written);
    check(std::memcmp(restored.getFrequencies(), table.getFrequencies(), sizeof(float) * NoteFreqTable_c::NumNotes) ==
          0);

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
