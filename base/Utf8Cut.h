#pragma once
// Cuts of UTF-8 text to a byte limit that never split a character: names
// copied into fields of fixed size (a host's name buffers, a program file's
// name) end before the character that does not fit.

#include <cstddef>

namespace Kel {

// How many bytes of a text of `length` bytes fit into `limit` without
// cutting a UTF-8 character in two: `length` when all fit, else `limit`
// moved back to the start of the character it would cut. A text that is no
// UTF-8 moves back at most three bytes.
size_t utf8CutLength(const char* text, size_t length, size_t limit);

// Copies the text (null: the empty text) into a buffer of `size` bytes, cut
// as above and terminated; a size of 0 writes nothing.
void copyUtf8Bounded(char* buffer, size_t size, const char* text);

} // namespace Kel
