#pragma once
// Dead keys and compose sequences of a text edit: the key symbols of the X
// server's keyboard go through the system's compose tables (libxkbcommon's
// compose support), as other X programs compose them, so dead_acute then e
// types "é".
//
// The table is the one of the user's locale (LC_ALL, else LC_CTYPE, else
// LANG, then the locale the process runs in) when that locale is a UTF-8
// one. Hosts often run in the "C" locale, whose table composes nothing
// beyond Latin-1 and in that character set: then, and when the user's
// locale has no table, the tables of C.UTF-8 and en_US.UTF-8 serve.
// XCOMPOSEFILE and ~/.XCompose name a user's own table, as for every X
// program. The table is read when the first key reaches it; without any
// table, keys type as they are.
//
// A sequence that a key does not go on with is dropped with that key, as
// libX11 drops it: dead_acute then q types nothing.

#include <cstdint>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_compose_table;
struct xkb_compose_state;

namespace VSTGUI {

class X11Compose {
public:
    enum class Outcome {
        Plain,     // no sequence: the key types what it types alone
        Held,      // a step of a sequence (a dead key): nothing typed yet
        Composed,  // the end of a sequence: its text is typed, not the key
        Dropped,   // a key that no sequence goes on with: nothing typed
    };

    X11Compose() = default;
    ~X11Compose();
    X11Compose(const X11Compose&) = delete;
    X11Compose& operator=(const X11Compose&) = delete;

    // A key pressed, by its key symbol. With Composed, typed holds the
    // characters of the sequence's text (one, nearly always).
    Outcome feed(uint32_t keysym, std::u32string& typed);
    // Forgets a sequence under way (at the start and the end of an edit).
    void reset();
    // The locale whose table composes; empty before the first key and when
    // no table was found.
    const std::string& tableLocale() const { return locale; }

    // The locales whose tables are tried, in order, given the environment's
    // LC_ALL, LC_CTYPE and LANG (null or empty when unset) and the
    // process's own LC_CTYPE locale.
    static std::vector<std::string> localesToTry(const char* lcAll, const char* lcCtype, const char* lang,
                                                 const char* process);
    // The locale names a UTF-8 character set ("de_DE.UTF-8", "C.utf8").
    static bool isUtf8Locale(const std::string& name);

private:
    // Reads the first table that serves; false when none does.
    bool load();

    xkb_context* context = nullptr;
    xkb_compose_table* table = nullptr;
    xkb_compose_state* state = nullptr;
    bool tried = false;
    std::string locale;
};

} // namespace VSTGUI
