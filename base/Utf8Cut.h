#pragma once
// Cuts of UTF-8 text to a byte limit that never split a character: names
// copied into fields of fixed size (a host's name buffers, a program file's
// name) end before the character that does not fit. And the reading of
// UTF-8 by its well-formed sequences, for texts handed to programs and
// libraries that refuse anything else, and for names from files that a
// message shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kel {

// How many bytes of a text of `length` bytes fit into `limit` without
// cutting a UTF-8 character in two: `length` when all fit, else `limit`
// moved back to the start of the character it would cut. A text that is no
// UTF-8 moves back at most three bytes.
size_t utf8CutLength(const char* text, size_t length, size_t limit);

// Copies the text (null: the empty text) into a buffer of `size` bytes, cut
// as above and terminated; a size of 0 writes nothing.
void copyUtf8Bounded(char* buffer, size_t size, const char* text);

// The replacement character, U+FFFD, in UTF-8.
inline constexpr std::string_view Utf8Replacement = "\xEF\xBF\xBD";

// One sequence of a text: a whole well-formed character (no over-long
// form, no surrogate, nothing above U+10FFFF) and its code point, or the
// ill-formed part: the longest start of a well-formed sequence, else one
// byte.
struct Utf8Sequence_t {
    size_t length = 1;
    bool complete = false;
    uint32_t code = 0;
};

// The sequence that begins at byte `at` (< the text's size).
Utf8Sequence_t utf8SequenceAt(std::string_view text, size_t at);

// The text with every ill-formed sequence replaced by U+FFFD; a well-formed
// text stays as it is.
std::string wellFormedUtf8(std::string_view text);

// The length of the UTF-8 byte-order mark at the start of a text users
// edit (editors on some systems put one before the text), 0 when there is
// none: the readers of such texts pass it over.
size_t byteOrderMarkLength(std::string_view text);

// A name read from a file as a message shows it: every control character
// (U+0000 to U+001F, U+007F, and U+0080 to U+009F where the text spells
// them in UTF-8) as \xNN, so that no byte of a name ends the message, breaks
// its line or steers the terminal it is written to. Everything else stays
// as it is, other text and bytes that are no UTF-8 alike.
std::string controlsEscaped(std::string_view text);

} // namespace Kel
