#pragma once
// Renders held against stored reference renders, sample for sample: a
// render is compared with the 32-bit float WAV file of the same name in a
// reference folder and passes when no sample lies further from its
// reference than SoundReferenceBound (-100 dBFS). That is far below
// hearing, and far above what the builds differ by: g++ and clang, with and
// without optimisation and sanitizers, render every sample alike (the
// floating point is exact, with no contraction), and the SSE2 and AVX2
// voice kernels differ by at most -144 dBFS. So a changed formula,
// coefficient or time fails while a new compiler does not. A render that
// does not match is written beside the other renders of the build
// (NAME.wav, to be listened to) and the failure names it, its first
// differing sample and the largest difference in dBFS. With
// QDV_RENEW_SOUND_REFERENCES=1 in the environment (exactly "1", and not
// where CI is set: tests/support/ReferenceRenewal.h) the renders become the
// references (scripts/renew-sound-references.sh).
//
//     expectSoundMatchesReference("model-kick-1", {{out}, 44100}, QDV_SOUND_REFERENCES, QDV_SOUND_RENDERS);

#include "tests/support/ReferenceRenewal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qdvtest {

// The largest difference a sample may have from its reference: -100 dBFS.
inline const double SoundReferenceBoundDb = -100.0;
inline const float SoundReferenceBound = static_cast<float>(std::pow(10.0, SoundReferenceBoundDb / 20.0));

// The channels of a render (one or two of equal length) at a sample rate.
struct SoundRender {
    std::vector<std::vector<float>> channels;
    int rate = 44100;
};

// The switch that makes the renders the references.
inline constexpr const char* RenewSoundVariable = "QDV_RENEW_SOUND_REFERENCES";

namespace soundref {

inline void putU16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
inline void putU32(std::string& s, uint32_t v) {
    putU16(s, v & 0xffff);
    putU16(s, v >> 16);
}
inline uint32_t getU16(const unsigned char* p) { return p[0] | (uint32_t{p[1]} << 8); }
inline uint32_t getU32(const unsigned char* p) { return getU16(p) | (getU16(p + 2) << 16); }

constexpr uint32_t FormatFloat = 3;
// Larger than any reference render: a longer file is refused unread.
constexpr uintmax_t MaxFileBytes = 16u << 20;

} // namespace soundref

// Writes the render as a 32-bit float WAV file, little-endian.
inline bool writeSoundWav(const SoundRender& render, const std::string& path, std::string& why) {
    using namespace soundref;
    const uint32_t channels = static_cast<uint32_t>(render.channels.size());
    const uint32_t frames = channels > 0 ? static_cast<uint32_t>(render.channels[0].size()) : 0;
    const uint32_t dataBytes = frames * channels * 4;
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    putU32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    putU32(bytes, 16);
    putU16(bytes, FormatFloat);
    putU16(bytes, channels);
    putU32(bytes, static_cast<uint32_t>(render.rate));
    putU32(bytes, static_cast<uint32_t>(render.rate) * channels * 4);
    putU16(bytes, channels * 4);
    putU16(bytes, 32);
    bytes += "data";
    putU32(bytes, dataBytes);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t bits = 0;
            std::memcpy(&bits, &render.channels[c][f], 4);
            putU32(bytes, bits);
        }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

// Reads a 32-bit float WAV file of one or two channels as the writer above
// writes it; any other file (not a regular file, too long, another format,
// chunks that run past its end) gives false and the reason.
inline bool readSoundWav(const std::string& path, SoundRender& render, std::string& why) {
    using namespace soundref;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = "no such file";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < 12 || size > MaxFileBytes) {
        why = "not a reference render (size " + std::to_string(ec ? 0 : size) + ")";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        why = "cannot read it";
        return false;
    }
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        why = "not a WAV file";
        return false;
    }
    uint32_t channels = 0;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char* chunk = bytes.data() + at;
        const uint32_t length = getU32(chunk + 4);
        if (length > bytes.size() - at - 8) {
            why = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || getU16(chunk + 8) != FormatFloat || getU16(chunk + 22) != 32) {
                why = "not 32-bit float samples";
                return false;
            }
            channels = getU16(chunk + 10);
            render.rate = static_cast<int>(getU32(chunk + 12));
            if (channels < 1 || channels > 2) {
                why = "not one or two channels";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || length % (4 * channels) != 0) {
                why = "samples without their format";
                return false;
            }
            const size_t frames = length / (4 * channels);
            render.channels.assign(channels, std::vector<float>(frames));
            for (size_t f = 0; f < frames; ++f)
                for (uint32_t c = 0; c < channels; ++c) {
                    const uint32_t bits = getU32(chunk + 8 + 4 * (f * channels + c));
                    std::memcpy(&render.channels[c][f], &bits, 4);
                }
            return true;
        }
        at += 8 + length + (length & 1);
    }
    why = "no samples";
    return false;
}

// Where a render lies from its reference.
struct SoundDifference {
    bool sameShape = true;     // the same channel count and length
    int64_t firstFrame = -1;   // the first frame beyond the bound; -1 if none
    int firstChannel = 0;
    float largest = 0.0f;      // the largest difference of any sample
    int64_t largestFrame = 0;
    bool matches() const { return sameShape && firstFrame < 0; }
};

inline double toDbfs(double magnitude) { return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -INFINITY; }

inline SoundDifference compareSounds(const SoundRender& seen, const SoundRender& stored) {
    SoundDifference d;
    if (seen.channels.size() != stored.channels.size() || seen.rate != stored.rate) {
        d.sameShape = false;
        return d;
    }
    for (size_t c = 0; c < seen.channels.size(); ++c) {
        const std::vector<float>& a = seen.channels[c];
        const std::vector<float>& b = stored.channels[c];
        if (a.size() != b.size())
            d.sameShape = false;
        for (size_t f = 0; f < std::min(a.size(), b.size()); ++f) {
            // A sample that is no number differs from everything.
            const float diff = std::isfinite(a[f]) && std::isfinite(b[f]) ? std::fabs(a[f] - b[f]) : INFINITY;
            if (diff > d.largest) {
                d.largest = diff;
                d.largestFrame = static_cast<int64_t>(f);
            }
            if (diff > SoundReferenceBound && (d.firstFrame < 0 || static_cast<int64_t>(f) < d.firstFrame)) {
                d.firstFrame = static_cast<int64_t>(f);
                d.firstChannel = static_cast<int>(c);
            }
        }
    }
    return d;
}

// The render `name` held against its reference in `references` (or made
// the reference when renewing); a mismatch or a missing reference is a test
// failure naming both files. A render must be made the same way every run:
// no clock, no seed from the time, no thread timing.
inline void expectSoundMatchesReference(const std::string& name, const SoundRender& render,
                                        const std::string& references, const std::string& renders) {
    std::string why;
    const std::string reference = references + "/" + name + ".wav";
    const Renewal renewal = renewalAsked(RenewSoundVariable);
    if (renewal.renews()) {
        std::filesystem::create_directories(references);
        EXPECT_TRUE(writeSoundWav(render, reference, why)) << why;
        return;
    }
    // A refused renewal fails, and the render is still held against the
    // reference it would have replaced.
    if (renewal.refused())
        ADD_FAILURE() << name << ": " << renewal.refusal();
    SoundRender stored;
    if (!readSoundWav(reference, stored, why)) {
        ADD_FAILURE() << name << ": the reference " << reference << " cannot be read (" << why
                      << "); scripts/renew-sound-references.sh writes the references from the renders"
                      << renewal.ignoredNote();
        return;
    }
    const SoundDifference d = compareSounds(render, stored);
    if (d.matches())
        return;
    std::filesystem::create_directories(renders);
    const std::string rendered = renders + "/" + name + ".wav";
    writeSoundWav(render, rendered, why);
    std::ostringstream report;
    report << name << ": ";
    if (!d.sameShape) {
        report << "rendered " << render.channels.size() << " channel(s) of "
               << (render.channels.empty() ? 0 : render.channels[0].size()) << " frames at " << render.rate
               << " Hz, the reference " << stored.channels.size() << " of "
               << (stored.channels.empty() ? 0 : stored.channels[0].size()) << " at " << stored.rate << " Hz";
        if (d.firstFrame >= 0)
            report << "; ";
    }
    if (d.firstFrame >= 0)
        report << "first differs at frame " << d.firstFrame << " (channel " << d.firstChannel << ", "
               << static_cast<double>(d.firstFrame) / render.rate << " s); the largest difference "
               << toDbfs(d.largest) << " dBFS at frame " << d.largestFrame << " (bound " << SoundReferenceBoundDb
               << " dBFS)";
    report << "; rendered " << rendered << ", reference " << reference << renewal.ignoredNote();
    ADD_FAILURE() << report.str();
}

} // namespace qdvtest
