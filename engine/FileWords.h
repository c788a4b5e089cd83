#pragma once
// What the engine's kit, pad, loop and set file code shares: the 32-bit
// words of the files' heads (stored in the machine's byte order, as the
// engine has always written them), the file dialogs its commands show, the
// messages that tell why a file was refused or not written, and the file
// names of the library saves and why a typed name makes none.

#include "Source/Synth/Synth.h"
#include "base/FileDialog_c.h"
#include "base/Utf8Cut.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace VandrelFiles {

// Why a file was refused: the last line of the message that names it.
inline constexpr const char* CannotOpenReason = "It cannot be opened, or it is no regular file.";
inline constexpr const char* BrokenReason = "Its length or its blocks do not hold together.";
inline constexpr const char* ValuesReason = "A block holds values the instrument does not take.";

// A message naming a file: the lead text, the path and, on a line of its
// own, why.
inline std::string fileMessage(const char* lead, const Tool::Disk::Path_c& path, const std::string& why) {
    return std::string(lead) + path.c_str() + "\n" + why;
}

// The system's words for an error number, as a sentence.
inline std::string systemReason(int error) {
    std::string text = error != 0 ? std::strerror(error) : "Unknown error";
    return text + ".";
}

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

// The library file name of a pad, kit or loop name the user typed: "/"
// (which would name a folder), "|" and line ends (which a line of the
// library's cache cannot hold), and "\\", "*" and "?" (which names made
// from typed names have never held) become blanks, and the ends are
// trimmed; empty when nothing is left. Every other byte is kept.
inline Kel::String_c cleanLibraryName(Kel::String_c name) {
    constexpr const char* Unsafe[] = {"/", "*", "|", "\\", "?", "\n", "\r"};
    for (const char* unsafe : Unsafe)
        name.replace(unsafe, " ");
    name.trim();
    return name;
}

// The titles of the messages of a kit's, a pad's and a loop's save.
inline constexpr const char* KitSaveErrorTitle = "Kelvara QDV Error saving kit";
inline constexpr const char* PadSaveErrorTitle = "Kelvara QDV Error saving pad";
inline constexpr const char* LoopSaveErrorTitle = "Kelvara QDV Error saving loop";
// The most of a typed name a message shows.
inline constexpr size_t ShownNameBytes = 100;

// Why a library save of the name the user typed saves nothing: nothing of
// it is left for a file name (cleanLibraryName gives the empty text). Says
// what is not saved (`what`: "kit", "pad" or "loop"), the name as typed
// and what to do.
inline std::string unnamedSaveText(const char* what, const Kel::String_c& typed) {
    Kel::String_c trimmed = typed;
    trimmed.trim();
    const std::string kind(what);
    if (trimmed.empty())
        return "The " + kind + " is not saved: it has no name.\nType a name for the " + kind + ", then save it again.";
    const size_t shown = Kel::utf8CutLength(typed.data(), typed.size(), ShownNameBytes);
    std::string name = Kel::controlsEscaped(std::string_view(typed).substr(0, shown));
    if (shown < typed.size())
        name += "...";
    return "The " + kind + " is not saved: its name \"" + name +
           "\" leaves nothing for a file name, since \"/\", \"*\", \"|\", \"\\\" and \"?\" become blanks in it "
           "and blanks at its ends are dropped.\nType a name of other characters for the " +
           kind + ", then save it again.";
}

// A file dialog of a command: its title, the type text, the name patterns
// and open or save.
struct DialogKind_t {
    const char* title;
    const char* typeText;
    const char* patterns;
    int mode;
};

// Shows a dialog of a command (Synth::askForFile): `whenChosen` gets the
// path the user chose, when the panel ends; nothing runs for a cancelled
// panel.
inline void askForFile(Synth* owner, const DialogKind_t& kind,
                       std::function<void(const Tool::Disk::Path_c&)> whenChosen) {
    FileDialog_c dialog(owner);
    dialog.title = kind.title;
    dialog.message = kind.typeText;
    dialog.setExt(kind.patterns);
    dialog.mode = kind.mode;
    owner->askForFile(dialog, [whenChosen](const Tool::Disk::Path_c& file) {
        if (!file.empty())
            whenChosen(file);
    });
}

} // namespace VandrelFiles
