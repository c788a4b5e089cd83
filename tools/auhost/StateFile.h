#pragma once
// The state files of qdv-auhost: one counted value (the unit's state
// dictionary) in a tagged binary form of our own. After the 8 bytes
// "QDVAUST1" comes one value; each value is a tag byte and its content,
// numbers little-endian:
//
//   'D' count (4 bytes), then count pairs of a key (a 'T' value) and a value   dictionary
//   'A' count (4 bytes), then count values                                      array
//   'B' length (4 bytes), then the bytes                                         data
//   'T' length (4 bytes), then UTF-8 text                                        text
//   'U' length (4 bytes), then an absolute path                                  URL
//   'I' 8 bytes, a signed integer                                                number
//   'F' 8 bytes, a finite double                                                 number
//
// The reader treats a file as hostile: every count and length is checked
// against the bytes that are really there, nesting is limited, keys are
// unique, texts are valid UTF-8 without zero bytes, and the value must end
// exactly at the file's end. A file it refuses gives the byte where reading
// failed and no value.

#include "platform/au/AUValues.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace auhost {

inline constexpr char kStateMagic[] = "QDVAUST1";
inline constexpr size_t kStateMagicBytes = 8;
// The deepest nesting of arrays and dictionaries read.
inline constexpr int kStateMaxDepth = 32;
// The largest state file read.
inline constexpr size_t kStateMaxBytes = size_t{64} << 20;

// The file's bytes for a value (dictionary, array, data, text, URL, number).
std::vector<uint8_t> writeState(const AUValue& value);

// A new value (count 1) from a file's bytes; null with "byte N: reason".
AUValue* readState(const uint8_t* bytes, size_t size, std::string* error);

// Reads a state file (a regular file of at most kStateMaxBytes); null with
// the reason.
AUValue* readStateFile(const std::string& path, std::string* error);

} // namespace auhost
