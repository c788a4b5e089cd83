#pragma once
// A WAV file written block by block through libsndfile: 32-bit float (the
// default) or 16- or 24-bit integer samples from planar float channels.
// More than two channels use the extensible format header. Frames are
// gathered in a fixed buffer and handed on in large writes, so a render
// that writes 256 frames at a time costs no system call per block and keeps
// no more than that buffer in memory, whatever the length of the song.

#include "tools/host/WavFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace qdvhost {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Makes (or truncates) path for channels channels (1 to 65535). False
    // with the system's reason.
    bool open(const std::string& path, int channels, double sampleRate, WavFormat format, std::string* error);

    // Appends frames frames of each channel (channels[c][0..frames)). False
    // with the reason once a write has failed; every later call fails too.
    bool write(const float* const* channels, int64_t frames, std::string* error);

    // Writes what is gathered, completes the header and closes the file.
    // False with the reason when any write failed.
    bool close(std::string* error);

    bool isOpen() const { return file != nullptr; }

    // The most frames of channels channels of format that one WAV file
    // holds (a RIFF file counts its bytes in 32 bits); write() refuses more.
    static int64_t maxFrames(int channels, WavFormat format);

private:
    bool flush(std::string* error);

    sf_private_tag* file = nullptr;
    int numChannels = 0;
    std::vector<float> gathered;  // interleaved frames not yet handed on
    int64_t gatheredFrames = 0;
    int64_t capacityFrames = 0;
    int64_t written = 0;
    uint64_t bytesPerFrame = 0;
    std::string failure;  // the first failure, told again by later calls
};

} // namespace qdvhost
