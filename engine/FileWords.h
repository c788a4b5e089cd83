#pragma once
// What the engine's kit, pad and loop file code shares: the 32-bit words of
// the files' heads (stored in the machine's byte order, as the engine has
// always written them) and the file dialogs its commands run.

#include "base/FileDialog_c.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace VandrelFiles {

inline int32_t readWord(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void appendWord(std::vector<uint8_t>& out, int32_t v) {
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.insert(out.end(), b, b + sizeof v);
}

// A file dialog of a command: its title, the type text, the name patterns
// and open or save.
struct DialogKind_t {
    const char* title;
    const char* typeText;
    const char* patterns;
    int mode;
};

// Runs a dialog once; the chosen path, empty when cancelled.
inline Tool::Disk::Path_c chooseFile(Synth* owner, const DialogKind_t& kind) {
    FileDialog_c dialog(owner);
    dialog.title = kind.title;
    dialog.message = kind.typeText;
    dialog.setExt(kind.patterns);
    dialog.mode = kind.mode;
    return dialog.run();
}

} // namespace VandrelFiles
