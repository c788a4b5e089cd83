#pragma once
// Services taken from the operating system: a millisecond clock, sleeping,
// the thread id, the user's double-click time, the user's preferences,
// message boxes and yes/no questions.
//
// The clock, the sleep and the thread id may be called from any thread (the
// clock and the thread id also from the audio thread); everything else
// belongs to the user-interface thread.
//
// Preference forms: an integer is kept as a 32-bit number, a text as its
// bytes (read back up to 16,383 bytes), a byte chunk as a text of two
// upper-case hexadecimal digits per byte, high digit first, and a path as
// its text.

#include "base/Disk.h"
#include "base/Path_c.h"
#include "base/String_c.h"

#include <cstdint>
#include <functional>
#include <vector>

class OsLib_c {
public:
    // The longest text the preference readers give back, without its zero.
    static constexpr int MaxPrefTextBytes = 16383;

    // Milliseconds of the monotonic clock since the system started.
    static int64_t getMilliseconds();
    // Suspends the calling thread; a negative time does not sleep. Gives 0.
    static int xSleep(int ms);
    // The calling thread's kernel id. Safe on the audio thread: it never
    // allocates.
    static int64_t getCurrentThreadID();
    // The user's double-click time in milliseconds ("gtk-double-click-time"
    // of the user's GTK 3 settings); 1000 when it is not set.
    static int getDoubleClickTreshold();

    // Preferences. A key that is empty or not valid UTF-8 stores and reads
    // nothing (false). Writers give true when the change reached the file.
    static bool remindLong(const char* key, int value);
    static bool remindLong(const Kel::String_c& key, int value);
    // False, the out value untouched, when nothing is stored under the key;
    // a stored number beyond 32 bits gives its low 32 bits.
    static bool recallLong(const char* key, int* value);
    static bool recallLong(const Kel::String_c& key, int* value);

    // An empty text is not stored (false), so it never replaces a stored one.
    static bool remindStringCore(const char* key, const Kel::String_c& text);
    static bool remindStringCore(const Kel::String_c& key, const Kel::String_c& text);
    // Empties the out text, then reads; false for no value or one longer
    // than 16,383 bytes (the out text stays empty).
    static bool recallStringCore(const char* key, Kel::String_c* text);
    static bool recallStringCore(const Kel::String_c& key, Kel::String_c* text);

    // A value a start stores for want of one (a default, Preferences_c):
    // stored only where the preferences hold nothing under the key, not
    // even a line kept unread that names it. True when stored now.
    static bool remindDefaultLong(const Kel::String_c& key, int value);
    static bool remindDefaultString(const Kel::String_c& key, const Kel::String_c& text);
    static bool remindDefaultChunk(const Kel::String_c& key, const void* bytes, int count);

    // A count of 0 or less stores nothing (false).
    static bool remindChunk(const char* key, const void* bytes, int count);
    static bool remindChunk(const Kel::String_c& key, const void* bytes, int count);
    // Hands out a block of count + 2 bytes from malloc, which the caller
    // frees. Digits other than "0"-"9" and "A"-"F" read as 0; an odd last
    // digit is ignored. False leaves the out values untouched.
    static bool recallChunk(const char* key, void** bytes, int* count);
    static bool recallChunk(const Kel::String_c& key, void** bytes, int* count);

    // A value changed as the preferences file holds it now, for a value
    // made from the stored one (a count kept by every instance, a block of
    // settings of which an instance changes one): under the lock every
    // write takes, `change` gets the value stored now (null when there is
    // none; a number as recallLong reads it, a chunk as its bytes) and
    // gives the value to store, or false to store nothing (an empty chunk
    // stores nothing either). It must not call the preferences. True when
    // the file holds the result or nothing was to be stored. A chunk stored
    // as a default (`asDefault`) is stored nowhere the key holds no value
    // but a line kept unread names it. A stored text that is no chunk (a
    // digit other than "0"-"9" and "A"-"F", an odd count of digits) is a
    // hand edit: `change` gets none, and its line is kept as it stands
    // below the value stored (where a default stores nothing); `change`
    // sets `keepStored` for a chunk it cannot use either.
    using ChunkChange_t =
        std::function<bool(const void* bytes, int count, std::vector<unsigned char>& next, bool& keepStored)>;
    static bool updateLong(const Kel::String_c& key, const std::function<bool(const int* now, int* next)>& change,
                           bool own = false);
    static bool updateChunk(const Kel::String_c& key, const ChunkChange_t& change, bool asDefault = false);

    // The bytes of a chunk's stored text; false for a text that is no
    // chunk (a digit other than "0"-"9" and "A"-"F", an odd count).
    static bool chunkOfText(const Kel::String_c& text, std::vector<unsigned char>& bytes);
    // Tells that the value stored under the key cannot be used, as a line of
    // the preferences that cannot be read is told (once in a process, the
    // line kept as it stands), with `why` below it: what is used instead.
    static void tellUnusable(const Kel::String_c& key, const std::string& why);

    // What the preferences file is now: every write of it, by any instance
    // in any process, gives another stamp, so a look tells cheaply whether
    // a stored setting may have changed.
    static Tool::Disk::FileStamp_t preferencesStamp();

    // The text under the key as a cleaned path; the empty path when nothing
    // was read.
    static bool recallPathCore(const char* key, Tool::Disk::Path_c* path);
    static bool recallPathCore(const Kel::String_c& key, Tool::Disk::Path_c* path);

    // Message box with the title as heading, the message as text and the one
    // button "OK". True. Where no window shows it now (none of the
    // process's editor windows is on the screen, as when a host starts the
    // plug-in or restores its state), it goes to standard error and waits
    // for a window (Responder_c::tellKeepingForWindow): a message of an
    // instance (the one at work on this thread, Responder_c::asking) for
    // that instance's window, one of no instance for the first window.
    static bool tellUser(const char* title, const char* message);
    static bool tellUser(const Kel::String_c& title, const Kel::String_c& message);
    // The same for a message about the instance given (null: none).
    static bool tellUserFor(const void* instance, const char* title, const char* message);
    // The same for a fact of the whole machine (a file every instance
    // shares): told once however many instances, plug-in libraries and
    // processes tell it, in the first window on the screen.
    static bool tellMachineWide(const char* title, const char* message);
    // Yes/no box laid out as every box is: the title as heading, the
    // question as the text beneath it; buttons "Yes" (default) and "No".
    // True for "Yes".
    static bool askUser(const char* title, const char* question);
    static bool askUser(const Kel::String_c& title, const Kel::String_c& question);
    // The question of askUser asked without keeping the caller waiting
    // where the responder can (an editor window on the screen):
    // `answered` gets true for "Yes", false for "No" (and for a question
    // that cannot be shown), before this returns where the responder
    // waits, otherwise when the user answers, on the thread that pumps the
    // run loop; there it answers false when it cannot take the answer now,
    // and gets it again at a later pump. It never comes when the question
    // was ended first: by Responder_c::cancelDialogs(owner), or because the
    // window it was shown for closed.
    static void askUserThen(const char* title, const char* question, const void* owner,
                            std::function<bool(bool yes)> answered);
    // The box behind both: "Yes"/"No" or "OK"; true when the default button
    // was pressed.
    static bool ErrorAlert(const char* heading, const char* text, bool yesNo);

    // Text as shown to the user: UTF-8 as it is, anything else read as
    // ISO Latin-1 and converted.
    static Kel::String_c toDisplayText(const char* text);
};
