// Our own sample data converter: one loop per format and channel count, so
// the per-sample work is a load, a byte swap where needed and one multiply.
#include "samples/SampleConverter.h"

#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Scale factors: exact powers of two, so the multiply equals the division.
constexpr float Scale8 = 1.0f / 128.0f;
// A full-scale 16-bit sample of -32768 gives exactly -1.0, and 32767 gives 32767/32768, about
// 0.99997.
constexpr float Scale16 = 1.0f / 32768.0f;
constexpr float Scale24 = 1.0f / 8388608.0f;
constexpr float Scale32 = 1.0f / 2147483648.0f;

// Copies the bytes rather than dereferencing a cast pointer, so a sample may sit at any byte
// offset, as 3-byte and odd-offset data do.
template <typename T> T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint16_t swapBytes(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t swapBytes(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swapBytes(uint64_t v) { return __builtin_bswap64(v); }

// Swaps only when the file's byte order differs from the host's, so on a big-endian host
// big-endian data is read as it is.
template <typename T> T loadOrdered(const uint8_t* p, bool bigEndian) {
    const T v = load<T>(p);
    const bool swap = bigEndian != (std::endian::native == std::endian::big);
    return swap ? swapBytes(v) : v;
}

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

struct Signed8 {
    static constexpr int Bytes = 1;
    float operator()(const uint8_t* p) const { return static_cast<float>(static_cast<int8_t>(*p)) * Scale8; }
};
// The byte 0 gives -128/128 = -1.0, 128 gives 0 and 255 gives 127/128.
struct Unsigned8 {
    static constexpr int Bytes = 1;
    float operator()(const uint8_t* p) const { return static_cast<float>(int(*p) - 128) * Scale8; }
};
template <bool Big> struct Int16 {
    static constexpr int Bytes = 2;
    float operator()(const uint8_t* p) const {
        return static_cast<float>(static_cast<int16_t>(loadOrdered<uint16_t>(p, Big))) * Scale16;
    }
};
// Worked example (little-endian): bytes FF FF 7F build 0x7FFFFF00, which shifts to 8388607 and
// scales to just below 1.0; big-endian bytes 80 00 00 build 0x80000000, which gives -8388608 and
// -1.0.
template <bool Big> struct Int24 {
    static constexpr int Bytes = 3;
    float operator()(const uint8_t* p) const {
        const uint32_t u = Big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8)
                               : (uint32_t(p[2]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8);
        // The sample sits in the top 24 bits; the shift keeps its sign.
        return static_cast<float>(static_cast<int32_t>(u) >> 8) * Scale24;
    }
};
template <bool Big> struct Int32 {
    static constexpr int Bytes = 4;
    float operator()(const uint8_t* p) const {
        return static_cast<float>(static_cast<int32_t>(loadOrdered<uint32_t>(p, Big))) * Scale32;
    }
};
// The bits are reinterpreted as an IEEE float after any swap; only NaN and infinity are replaced,
// and every finite value passes unscaled.
template <bool Big> struct Float32 {
    static constexpr int Bytes = 4;
    float operator()(const uint8_t* p) const {
        return finiteOrZero(std::bit_cast<float>(loadOrdered<uint32_t>(p, Big)));
    }
};
template <bool Big> struct Float64 {
    static constexpr int Bytes = 8;
    float operator()(const uint8_t* p) const {
        return finiteOrZero(static_cast<float>(std::bit_cast<double>(loadOrdered<uint64_t>(p, Big))));
    }
};

// Any channel count other than 1 takes the two-channel path, which relies on the caller having
// already limited channels to 1 or 2. The source advances by one sample per frame for mono and two
// for stereo.
template <typename Decode> void run(const uint8_t* src, int frames, int channels, float* left, float* right) {
    const Decode decode;
    if (channels == 1) {
        for (int i = 0; i < frames; ++i, src += Decode::Bytes)
            left[i] = decode(src);
        return;
    }
    for (int i = 0; i < frames; ++i, src += 2 * Decode::Bytes) {
        left[i] = decode(src);
        right[i] = decode(src + Decode::Bytes);
    }
}

using Runner = void (*)(const uint8_t*, int, int, float*, float*);

// Chooses the byte-order instantiation once per call, so the per-sample loop never tests byte
// order.
template <template <bool> class Decode> Runner pick(bool bigEndian) {
    return bigEndian ? &run<Decode<true>> : &run<Decode<false>>;
}

#if defined(__SSE2__)
// 16-bit little-endian data, the usual sample file, eight samples a step:
// each widened to 32 bits with its sign, converted and scaled by the power
// of two, so every value is the plain loop's. In a stereo frame the left
// sample is the low half of a 32-bit word, the right one the high half.
void runInt16LittleEndian(const uint8_t* src, int frames, int channels, float* left, float* right) {
    // Each 16-byte load holds eight mono samples or four stereo frames, so the loops stop while
    // fewer than that remain.
    const __m128 scale = _mm_set1_ps(Scale16);
    const auto convert = [&](__m128i words, float* to) {
        _mm_storeu_ps(to, _mm_mul_ps(_mm_cvtepi32_ps(words), scale));
    };
    int i = 0;
    if (channels == 1) {
        for (; i + 8 <= frames; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
            // Unpacking a vector with itself copies each 16-bit sample into both halves of a
            // 32-bit word, and the arithmetic shift right by 16 leaves it sign-extended.
            convert(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), left + i);
            convert(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16), left + i + 4);
        }
    } else {
        for (; i + 4 <= frames; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
            // Shifting left by 16 moves the left sample into the high half so the arithmetic shift
            // can sign-extend it; the right sample is already in the high half.
            convert(_mm_srai_epi32(_mm_slli_epi32(v, 16), 16), left + i);
            convert(_mm_srai_epi32(v, 16), right + i);
        }
    }
    // The last frames, fewer than one vector step (0 to 7 mono, 0 to 3 stereo), go through the
    // plain loop at the matching offsets; right stays null for mono.
    const int done = i;
    run<Int16<false>>(src + size_t(done) * 2 * size_t(channels), frames - done, channels, left + done,
                      right == nullptr ? nullptr : right + done);
}
#endif

// Null for any format without a decoder: floats of other than 4 or 8 bytes and integers of other
// than 1 to 4 bytes. unsignedBytes only matters for 1-byte integers.
Runner runnerFor(const SampleFormat_c& f) {
    if (f.isFloat) {
        if (f.bytesPerSample == 4)
            return pick<Float32>(f.bigEndian);
        if (f.bytesPerSample == 8)
            return pick<Float64>(f.bigEndian);
        return nullptr;
    }
    switch (f.bytesPerSample) {
    case 1: return f.unsignedBytes ? &run<Unsigned8> : &run<Signed8>;
    case 2:
#if defined(__SSE2__)
        if (!f.bigEndian && std::endian::native == std::endian::little)
            return &runInt16LittleEndian;
#endif
        return pick<Int16>(f.bigEndian);
    case 3: return pick<Int24>(f.bigEndian);
    case 4: return pick<Int32>(f.bigEndian);
    default: return nullptr;
    }
}

} // namespace

namespace SampleConverter {

bool supports(const SampleFormat_c& format) { return runnerFor(format) != nullptr; }

bool toPlanarFloat(const uint8_t* src, int frames, int channels, const SampleFormat_c& format, float* left,
                   float* right) {
    const Runner runner = runnerFor(format);
    // All checks run before anything is written, so a false result leaves the buffers untouched.
    // With zero frames, null buffers are accepted and nothing is read. For mono, right is ignored.
    if (!runner || frames < 0 || (frames > 0 && (!src || !left)) || channels < 1 || channels > 2 ||
        (channels == 2 && frames > 0 && !right))
        return false;
    runner(src, frames, channels, left, right);
    return true;
}

} // namespace SampleConverter
