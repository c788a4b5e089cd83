// The block-by-block WAV writer on libsndfile.
#include "tools/host/WavWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qdvhost {

namespace {

// Frames gathered before one write to the file: 64 KiB of stereo float.
constexpr int64_t kGatherBytes = 1 << 16;
// A RIFF file counts its bytes in 32 bits; room is left for the header.
constexpr uint64_t kMaxDataBytes = 0xFFFFFF00u - 100;
constexpr const char* kSystemErrorPrefix = "System error : ";

// libsndfile's text for the last failure of file (or of the last open),
// without its prefix for the system's own reasons and its closing full stop.
std::string reasonOf(SNDFILE* file) {
    std::string text = sf_strerror(file);
    if (text.rfind(kSystemErrorPrefix, 0) == 0)
        text.erase(0, std::strlen(kSystemErrorPrefix));
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

int bytesPerSample(WavFormat format) {
    switch (format) {
    case WavFormat::Pcm16: return 2;
    case WavFormat::Pcm24: return 3;
    case WavFormat::Float32: break;
    }
    return 4;
}

int subtypeOf(WavFormat format) {
    switch (format) {
    case WavFormat::Pcm16: return SF_FORMAT_PCM_16;
    case WavFormat::Pcm24: return SF_FORMAT_PCM_24;
    case WavFormat::Float32: break;
    }
    return SF_FORMAT_FLOAT;
}

bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

} // namespace

WavWriter::~WavWriter() {
    if (file != nullptr)
        sf_close(file);
}

bool WavWriter::open(const std::string& path, int channels, double sampleRate, WavFormat format,
                     std::string* error) {
    if (file != nullptr)
        return fail(error, "the writer is open already");
    if (channels < 1 || channels > 65535)
        return fail(error, "no channels to write");
    SF_INFO info {};
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = channels;
    info.format = (channels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | subtypeOf(format);
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return fail(error, reasonOf(nullptr));
    // Integer files hold full scale rather than wrapping over; float files
    // carry no peak chunk (it would be rewritten at every close).
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    numChannels = channels;
    capacityFrames = std::max<int64_t>(1, kGatherBytes / (static_cast<int64_t>(channels) * 4));
    gathered.assign(static_cast<size_t>(capacityFrames * channels), 0.0f);
    gatheredFrames = 0;
    written = 0;
    failure.clear();
    bytesPerFrame = static_cast<uint64_t>(channels) * static_cast<uint64_t>(bytesPerSample(format));
    return true;
}

int64_t WavWriter::maxFrames(int channels, WavFormat format) {
    const uint64_t frameBytes =
        static_cast<uint64_t>(std::max(channels, 1)) * static_cast<uint64_t>(bytesPerSample(format));
    return static_cast<int64_t>(kMaxDataBytes / frameBytes);
}

bool WavWriter::write(const float* const* channels, int64_t frames, std::string* error) {
    if (file == nullptr)
        return fail(error, failure.empty() ? "the writer is not open" : failure);
    if (!failure.empty())
        return fail(error, failure);
    if (static_cast<uint64_t>(written + gatheredFrames + frames) * bytesPerFrame > kMaxDataBytes) {
        failure = "too long for a WAV file";
        return fail(error, failure);
    }
    int64_t done = 0;
    while (done < frames) {
        const int64_t n = std::min(frames - done, capacityFrames - gatheredFrames);
        float* to = gathered.data() + gatheredFrames * numChannels;
        if (numChannels == 2) {
            // The usual stereo pair, interleaved in one pass.
            const float* left = channels[0] + done;
            const float* right = channels[1] + done;
            for (int64_t f = 0; f < n; ++f) {
                to[2 * f] = left[f];
                to[2 * f + 1] = right[f];
            }
        } else {
            for (int c = 0; c < numChannels; ++c) {
                const float* from = channels[c] + done;
                for (int64_t f = 0; f < n; ++f)
                    to[f * numChannels + c] = from[f];
            }
        }
        gatheredFrames += n;
        done += n;
        if (gatheredFrames == capacityFrames && !flush(error))
            return false;
    }
    return true;
}

bool WavWriter::flush(std::string* error) {
    if (gatheredFrames == 0)
        return true;
    const sf_count_t n = sf_writef_float(file, gathered.data(), gatheredFrames);
    if (n != gatheredFrames) {
        failure = reasonOf(file);
        if (failure.empty() || failure == "No Error")
            failure = "the file took fewer frames than it was given";
        return fail(error, failure);
    }
    written += gatheredFrames;
    gatheredFrames = 0;
    return true;
}

bool WavWriter::close(std::string* error) {
    if (file == nullptr)
        return fail(error, failure.empty() ? "the writer is not open" : failure);
    const bool flushed = failure.empty() && flush(error);
    // The header's lengths are written at the close; a failure there is
    // told by the close's own code.
    sf_write_sync(file);
    const std::string syncReason = reasonOf(file);
    const int closed = sf_close(file);
    file = nullptr;
    if (!flushed)
        return fail(error, failure);
    if (closed != 0)
        return fail(error, syncReason.empty() || syncReason == "No Error" ? sf_error_number(closed) : syncReason);
    return true;
}

} // namespace qdvhost
