// Dead keys and compose sequences through libxkbcommon's compose tables.
#include "platform/gui/x11/X11Compose.h"

#include "base/Utf8Cut.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace VSTGUI {

namespace {

// The UTF-8 locales whose tables serve when the user's does not: every
// system with X's compose tables has them (C.UTF-8 reads en_US.UTF-8's).
constexpr const char* FallbackLocales[] = {"C.UTF-8", "en_US.UTF-8"};

// The library's own messages (a locale without a table, say) are no news
// to the host's log: the fallbacks follow, and a missing table is told once.
void silent(xkb_context*, xkb_log_level, const char*, va_list) {}

} // namespace

X11Compose::~X11Compose() {
    if (state)
        xkb_compose_state_unref(state);
    if (table)
        xkb_compose_table_unref(table);
    if (context)
        xkb_context_unref(context);
}

bool X11Compose::isUtf8Locale(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return false;
    std::string charset;
    for (size_t i = dot + 1; i < name.size() && name[i] != '@'; ++i)
        if (name[i] != '-')
            charset += char(std::tolower(static_cast<unsigned char>(name[i])));
    return charset == "utf8";
}

std::vector<std::string> X11Compose::localesToTry(const char* lcAll, const char* lcCtype, const char* lang,
                                                  const char* process) {
    std::vector<std::string> out;
    auto add = [&](const char* name) {
        if (name && *name && isUtf8Locale(name) && std::find(out.begin(), out.end(), name) == out.end())
            out.emplace_back(name);
    };
    // The session's character locale as the C library picks it.
    const char* session = lcAll && *lcAll ? lcAll : (lcCtype && *lcCtype ? lcCtype : lang);
    add(session);
    add(process);
    for (const char* fallback : FallbackLocales)
        add(fallback);
    return out;
}

bool X11Compose::load() {
    tried = true;
    context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (!context) {
        std::fprintf(stderr, "QDV editor: dead keys type nothing: the keyboard library cannot start\n");
        return false;
    }
    xkb_context_set_log_fn(context, silent);
    const std::vector<std::string> locales =
        localesToTry(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
                     std::setlocale(LC_CTYPE, nullptr));
    for (const std::string& name : locales) {
        table = xkb_compose_table_new_from_locale(context, name.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (table) {
            state = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
            if (state) {
                locale = name;
                return true;
            }
            xkb_compose_table_unref(table);
            table = nullptr;
        }
    }
    std::fprintf(stderr, "QDV editor: dead keys type nothing: no compose table for the locales tried (");
    for (size_t i = 0; i < locales.size(); ++i)
        std::fprintf(stderr, "%s%s", i ? ", " : "", locales[i].c_str());
    std::fprintf(stderr, ")\n");
    return false;
}

X11Compose::Outcome X11Compose::feed(uint32_t keysym, std::u32string& typed) {
    typed.clear();
    if (!state && (tried || !load()))
        return Outcome::Plain;
    // Modifiers (Shift on the way to a capital) leave a sequence as it is.
    if (xkb_compose_state_feed(state, keysym) == XKB_COMPOSE_FEED_IGNORED)
        return Outcome::Plain;
    switch (xkb_compose_state_get_status(state)) {
    case XKB_COMPOSE_COMPOSING:
        return Outcome::Held;
    case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(state);
        return Outcome::Dropped;
    case XKB_COMPOSE_COMPOSED: {
        const int length = xkb_compose_state_get_utf8(state, nullptr, 0);
        std::string text(size_t(std::max(length, 0)) + 1, '\0');
        if (length > 0)
            xkb_compose_state_get_utf8(state, text.data(), text.size());
        text.resize(size_t(std::max(length, 0)));
        xkb_compose_state_reset(state);
        // Only whole characters: a table's ill-formed bytes type nothing.
        for (size_t at = 0; at < text.size();) {
            const Kel::Utf8Sequence_t sequence = Kel::utf8SequenceAt(text, at);
            if (sequence.complete)
                typed.push_back(char32_t(sequence.code));
            at += sequence.length;
        }
        return Outcome::Composed;
    }
    case XKB_COMPOSE_NOTHING:
    default:
        return Outcome::Plain;
    }
}

void X11Compose::reset() {
    if (state)
        xkb_compose_state_reset(state);
}

} // namespace VSTGUI
