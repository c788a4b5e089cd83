#pragma once
// WAV files of planar float channels: written as 32-bit float (the default)
// or 16- or 24-bit integer samples, read back from 16/24/32-bit integer or 32-bit
// float files. More than two channels use the extensible format header.

#include <cstdint>
#include <string>
#include <vector>

namespace qdvhost {

enum class WavFormat { Float32, Pcm24, Pcm16 };

struct WavData {
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;  // all of one length
    int bitsPerSample = 0;
    bool isFloat = false;
};

// Writes the channels (all the same length; at least one) to path. A file
// that cannot be written gives false with the system's reason.
bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRate,
              WavFormat format, std::string* error = nullptr);

// Reads a WAV file. Every length in the file is checked against the bytes
// really there; a damaged or unsupported file gives false and an error text,
// never a partly filled result.
bool readWav(const std::string& path, WavData& out, std::string* error = nullptr);
bool parseWav(const std::vector<uint8_t>& bytes, WavData& out, std::string* error = nullptr);

} // namespace qdvhost
