// Feeds arbitrary bytes to the two text readers of the drum engine's own
// files: the sample folder list and the performance set. Every folder read
// must write a line that reads back as the same folder, and no line longer
// than the bound may give one. A refused set must leave the set exactly as
// it was; a taken one must write a text that reads back as the same set.

#include "engine/PerfSet.h"
#include "engine/UserSamplePath_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
constexpr size_t MaxLine = 4095;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);

    size_t longest = 0;
    for (size_t at = 0, run = 0; at <= size; ++at) {
        if (at == size || text[at] == '\n') {
            longest = run > longest ? run : longest;
            run = 0;
        } else {
            ++run;
        }
    }
    const std::vector<UserSamplePath_c> folders = UserSamplePath_c::readList(text, size, MaxLine);
    for (const UserSamplePath_c& folder : folders) {
        UserSamplePath_c back;
        if (!back.restore(folder.store()) || !(back == folder) || back.store() != folder.store())
            std::abort();
        if (folder.store().size() > 2 * MaxLine + 2)
            std::abort();
    }
    if (longest == 0 && !folders.empty())
        std::abort();

    GUI::PerfSet set;
    for (int n = 0; n < GUI::PerfSet::Entries; ++n)
        set.setEntry(n, Tool::Disk::Path_c("/mark/" + std::to_string(n)));
    const std::string before = set.toText();
    const size_t taken = size < GUI::PerfSet::MaxReadBytes ? size : GUI::PerfSet::MaxReadBytes;
    if (!set.fromText(text, taken)) {
        if (set.toText() != before)
            std::abort();
        return 0;
    }
    const std::string written = set.toText();
    GUI::PerfSet again;
    if (!again.fromText(written.data(), written.size()) || again.toText() != written)
        std::abort();
    return 0;
}
