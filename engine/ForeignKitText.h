#pragma once
// Shared pieces of the foreign kit importers: the file read whole with its
// checks, the number readings of their text fields, which saturate at the
// field's range and never pass through a value past 32 bits, and the
// reading of the sample paths they name, written on other systems.

#include "base/Path_c.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ForeignKit {

// A foreign kit file is text of at most this many bytes.
inline constexpr size_t MaxTextBytes = 4u << 20;

// The whole of a regular file of at most MaxTextBytes; false (out empty)
// when it is none, cannot be read, or is larger.
bool readWhole(const Tool::Disk::Path_c& path, std::string& out);

// The longest leading decimal integer of text (blanks before it and one
// sign allowed), held to lo..hi; 0 held to lo..hi when there is none.
int readInt(std::string_view text, int lo, int hi);

// The longest leading decimal number of text, with an optional fraction
// (blanks before it and one sign allowed); 0 when there is none. Its
// magnitude is held to at most 1e9.
double readNumber(std::string_view text);

// The number of lines of a text: every line break ends one, and text after
// the last break is one more.
int countLines(std::string_view text);


// An attribute value of an XML kit as its writer meant it: the five named
// entities ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;") and character
// references ("&#233;", "&#xE9;") stand for their characters (UTF-8); an
// ampersand that begins none of them, or a reference to no character, is
// kept as it stands.
std::string xmlTextRead(std::string_view value);

// The first of the ways to read a sample path of a foreign kit that leads
// to something on this disk, else the last: the reader lists the path as
// written first (a name on this disk may hold any of the characters above)
// and the path with its separators read last.
Tool::Disk::Path_c firstOnDisk(std::initializer_list<Tool::Disk::Path_c> readings);

} // namespace ForeignKit
