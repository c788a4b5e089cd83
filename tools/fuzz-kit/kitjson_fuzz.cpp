// Fuzz target for the kit description reader: any text is read as kit.json
// of a folder that holds no samples. Checks, beyond the sanitizers: a kit
// that is accepted keeps every limit the reader promises (1 to 48
// instruments on distinct notes, pans inside -1..1, levels inside -48..6 dB
// on the level control's steps, either a drum model or 1 to 30 layers).
#include "tools/kit/KitFolder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qdvkit::Kit kit;
    std::string error;
    if (!qdvkit::parseKit(text, "/nonexistent-kit-folder", kit, &error)) {
        check(!error.empty() && kit.instruments.empty());
        return 0;
    }
    check(!kit.instruments.empty() && kit.instruments.size() <= static_cast<size_t>(qdvkit::kKitMaxInstruments));
    std::set<int> notes;
    for (const qdvkit::KitInstrument& i : kit.instruments) {
        check(i.note >= 0 && i.note <= qdvkit::kMaxNote && notes.insert(i.note).second);
        check(i.pan >= -1.0 && i.pan <= 1.0);
        check(i.level >= qdvkit::kMinPadLevelDb && i.level <= qdvkit::kMaxPadLevelDb);
        const double steps = i.level / qdvkit::kPadLevelStepDb;
        check(std::fabs(steps - std::round(steps)) < 1e-6);
        // No sample file exists in the folder, so only drum models pass.
        check(i.layers.empty() && qdvkit::generatorOfModel(i.model) == i.generator && i.generator > 0);
    }
    return 0;
}
