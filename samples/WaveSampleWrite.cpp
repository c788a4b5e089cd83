// The sample file writers of the record: 24-bit AIFF and the own float
// format "d4t". Both write the plain samples the record stands for, in
// forward order, into a temporary file that replaces the target only when
// every write succeeded.
#include "samples/SampleFileCodes.h"
#include "samples/SampleFileIO.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Frames converted per write.
constexpr int WriteBlockFrames = 2048;

// AIFF layout.
constexpr uint32_t AifCommSize = 18;
constexpr uint16_t AifBits = 24;
constexpr int AifBytesPerSample = 3;
constexpr uint32_t AifSsndHeaderBytes = 8;   // offset, block size
constexpr int64_t AifFormSizeAt = 4;
constexpr int64_t AifFormHeaderBytes = 8;    // "FORM" and its size
constexpr int AifMinRate = 2;                // the exponent rule needs a rate of at least 2
// With the 32-bit mantissa in the top half of the 64-bit extended mantissa, an exponent of
// AifExponentBias minus the shift count makes the stored value mantissa divided by 2 to the
// shifts, which is the rate itself.
constexpr uint16_t AifExponentBias = 0x4000 + 30;
// 24-bit full scale and the rounding offsets of the conversion.
constexpr double Full24 = 8388607.0;
constexpr double RoundPositive = 0.01;
constexpr double RoundNegative = 1.01;

// Own float format.
constexpr int D4tHeaderBytes = 40;
// Byte offsets inside the 40-byte d4t header; any header byte not set below stays zero.
constexpr int D4tCountAt = 8;
constexpr int D4tChannelsAt = 12;
constexpr int D4tRateAt = 13;
constexpr int64_t D4tMaxBytes = 255999999; // the first count digit holds up to 255
constexpr int D4tMaxRate = 2559999;        // the first rate digit holds up to 255

void putBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void putBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void putLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// True only when fwrite took every byte; each writer turns a false into its own negative code.
bool writeBytes(FILE* file, const void* data, size_t bytes) { return std::fwrite(data, 1, bytes, file) == bytes; }

bool writeBE16(FILE* file, uint16_t v) {
    uint8_t b[2];
    putBE16(b, v);
    return writeBytes(file, b, 2);
}

bool writeBE32(FILE* file, uint32_t v) {
    uint8_t b[4];
    putBE32(b, v);
    return writeBytes(file, b, 4);
}

// A float as a 24-bit big-endian sample: clipped to -1..1 (beyond, the low
// 24 bits would wrap to the wrong sign); NaN becomes silence.
void put24(uint8_t* p, float x) {
    double v = std::isnan(x) ? 0.0 : std::clamp(static_cast<double>(x), -1.0, 1.0);
    // Truncation decides the result, so the offsets push values that land just under an integer
    // onto it. Negative values are lifted by almost 2^24 so that their low 24 bits form the
    // two's-complement code: v = -1 gives 8388608 (0x800000), and v = 1 gives 0x7FFFFF.
    const int32_t scaled = v >= 0.0 ? static_cast<int32_t>(v * Full24 + RoundPositive)
                                    : static_cast<int32_t>((v + 2.0) * Full24 + RoundNegative);
    p[0] = uint8_t(scaled >> 16);
    p[1] = uint8_t(scaled >> 8);
    p[2] = uint8_t(scaled);
}

} // namespace

float WaveSample_c::forwardSample(const float* channel, int k) const {
    // k counts frames in output order; a reversed record reads from its end, so with 10 frames k =
    // 0 reads index 9.
    const int at = reversed ? frames - 1 - k : k;
    // Running sums stand for their differences.
    return runningSum && at > 0 ? channel[at] - channel[at - 1] : channel[at];
}

// ---------------------------------------------------------------- AIFF

int WaveSample_c::saveAIFSample(const Tool::Disk::Path_c& file) {
    // These checks return before any file is opened.
    if (!left || (channels == 2 && !right))
        return AifWriteCode::NoData;
    if (channels != 1 && channels != 2)
        return AifWriteCode::UnsupportedChannels;
    // A zero rate would never set the top bit, and the shift loop in saveAIFFormatChunk would not
    // end; rates below 2 are refused here.
    if (sampleRate < AifMinRate)
        return AifWriteCode::RateTooLow;
    ReplacingFile_c out(file);
    FILE* f = out.get();
    if (!f)
        return AifWriteCode::CannotCreate;
    int result = saveAIFFormatChunk(f);
    if (result < 0)
        return result;
    result = saveAIFDataChunk(f);
    if (result < 0)
        return result;
    // The FORM size is known only once both chunks are written. The steps are: flush, read the end
    // position, seek back to the placeholder at byte 4, and write the length minus the 8-byte FORM
    // header. This length includes any pad byte.
    if (std::fflush(f) != 0)
        return AifWriteCode::FileLengthUnknown;
    const int64_t length = ::ftello(f);
    if (length < AifFormHeaderBytes)
        return AifWriteCode::FileLengthUnknown;
    if (::fseeko(f, AifFormSizeAt, SEEK_SET) != 0)
        return AifWriteCode::SeekSizeFailed;
    if (!writeBE32(f, static_cast<uint32_t>(length - AifFormHeaderBytes)))
        return AifWriteCode::FormSizeNotWritten;
    if (!out.finish())
        return AifWriteCode::FinishFailed;
    return frames;
}

int WaveSample_c::saveAIFFormatChunk(FILE* file) {
    // The rate as an 80-bit extended value: shift it left until its top bit
    // is set, counting the shifts.
    uint32_t mantissa = static_cast<uint32_t>(sampleRate);
    int shifts = 0;
    // Example: 44100 has its top bit at bit 15, so it takes 16 shifts and the exponent written is
    // 0x400E.
    while (!(mantissa & 0x80000000u)) {
        mantissa <<= 1;
        ++shifts;
    }
    if (!writeBytes(file, "FORM", 4))
        return AifWriteCode::FormNotWritten;
    // Placeholder for the FORM size, which saveAIFSample patches once the file length is known.
    if (!writeBE32(file, 0))
        return AifWriteCode::SizePlaceholderNotWritten;
    if (!writeBytes(file, "AIFF", 4))
        return AifWriteCode::AiffNotWritten;
    if (!writeBytes(file, "COMM", 4))
        return AifWriteCode::CommNotWritten;
    // 18 bytes: channels (2), frames (4), bits (2) and the 10-byte extended rate.
    if (!writeBE32(file, AifCommSize))
        return AifWriteCode::CommSizeNotWritten;
    if (!writeBE16(file, channels))
        return AifWriteCode::ChannelsNotWritten;
    if (!writeBE32(file, static_cast<uint32_t>(frames)))
        return AifWriteCode::FramesNotWritten;
    if (!writeBE16(file, AifBits))
        return AifWriteCode::BitsNotWritten;
    if (!writeBE16(file, static_cast<uint16_t>(AifExponentBias - shifts)))
        return AifWriteCode::ExponentNotWritten;
    if (!writeBE32(file, mantissa))
        return AifWriteCode::MantissaHighNotWritten;
    // The low 32 mantissa bits are zero, since the whole rate fits in the high 32.
    if (!writeBE32(file, 0))
        return AifWriteCode::MantissaLowNotWritten;
    return 0;
}

int WaveSample_c::saveAIFDataChunk(FILE* file) {
    // Example: stereo with 1000 frames gives 6000 sample bytes and an SSND size of 6008, which
    // counts the offset and block-size words.
    const uint32_t sampleBytes = uint32_t(AifBytesPerSample) * channels * static_cast<uint32_t>(frames);
    if (!writeBytes(file, "SSND", 4))
        return AifWriteCode::SsndNotWritten;
    if (!writeBE32(file, AifSsndHeaderBytes + sampleBytes))
        return AifWriteCode::SsndSizeNotWritten;
    // Offset and block size are both 0, so the samples start right after them.
    if (!writeBE32(file, 0) || !writeBE32(file, 0))
        return AifWriteCode::OffsetOrMonoNotWritten;
    const int failure = channels == 1 ? AifWriteCode::OffsetOrMonoNotWritten : AifWriteCode::StereoNotWritten;
    // Room for one block of interleaved stereo: 2048 frames x 2 channels x 3 bytes = 12288 bytes.
    // Mono fills half of it.
    uint8_t block[WriteBlockFrames * 2 * AifBytesPerSample];
    for (int from = 0; from < frames; from += WriteBlockFrames) {
        // The last block is short: 5000 frames go out as 2048, 2048 and 904.
        const int count = std::min(WriteBlockFrames, frames - from);
        uint8_t* p = block;
        for (int k = from; k < from + count; ++k) {
            put24(p, forwardSample(left, k));
            p += AifBytesPerSample;
            if (channels == 2) {
                put24(p, forwardSample(right, k));
                p += AifBytesPerSample;
            }
        }
        if (!writeBytes(file, block, static_cast<size_t>(p - block)))
            return failure;
    }
    // Chunks take an even length. Only mono with an odd frame count makes an odd byte count (5
    // frames give 15 bytes). It gets one zero pad byte that the SSND size does not count.
    if ((sampleBytes & 1) && std::fputc(0, file) == EOF)
        return AifWriteCode::PadNotWritten;
    return 0;
}

// ---------------------------------------------------------------- own format

int WaveSample_c::saveD4TSample(const Tool::Disk::Path_c& file) {
    // forwardSample turns a reversed record forwards while writing, so the
    // record itself stays as it is.
    return saveD4TSampleCore(file);
}

int WaveSample_c::saveD4TSampleCore(const Tool::Disk::Path_c& file) {
    if (!left)
        return D4tWriteCode::LeftBuffer;
    if (channels == 2 && !right)
        return D4tWriteCode::RightBuffer;
    if (channels != 1 && channels != 2)
        return D4tWriteCode::UnsupportedChannels;
    // Four bytes per float sample, counted in 64 bits so the product stays exact for the limit
    // check.
    const int64_t byteCount = int64_t(channels) * frames * 4;
    if (byteCount > D4tMaxBytes)
        return D4tWriteCode::TooLarge;
    // sampleRate is an integer, so adding 0.25 and truncating keeps its value.
    const int rate = static_cast<int>(sampleRate + 0.25);
    if (rate < 1 || rate > D4tMaxRate)
        return D4tWriteCode::RateOutOfRange;

    ReplacingFile_c out(file);
    FILE* f = out.get();
    if (!f)
        return D4tWriteCode::CannotCreate;
    uint8_t header[D4tHeaderBytes] = {};
    // The byte count goes out as four base-100 digits, most significant first: 1234567 bytes
    // become 1, 23, 45, 67.
    header[D4tCountAt] = uint8_t(byteCount / 1000000);
    header[D4tCountAt + 1] = uint8_t((byteCount % 1000000) / 10000);
    header[D4tCountAt + 2] = uint8_t((byteCount % 10000) / 100);
    header[D4tCountAt + 3] = uint8_t(byteCount % 100);
    header[D4tChannelsAt] = uint8_t(channels);
    // The rate goes out the same way as three base-100 digits: 44100 becomes 4, 41, 0.
    header[D4tRateAt] = uint8_t(rate / 10000);
    header[D4tRateAt + 1] = uint8_t((rate % 10000) / 100);
    header[D4tRateAt + 2] = uint8_t(rate % 100);
    if (!writeBytes(f, header, sizeof header))
        return D4tWriteCode::HeaderNotWritten;

    const int failure = channels == 1 ? D4tWriteCode::MonoNotWritten : D4tWriteCode::StereoNotWritten;
    uint8_t block[WriteBlockFrames * 4];
    // The data is planar, not interleaved: every left sample, then every right one. A mono
    // record's null second entry is skipped.
    for (const float* channel : {left, channels == 2 ? right : nullptr}) {
        if (!channel)
            continue;
        for (int from = 0; from < frames; from += WriteBlockFrames) {
            const int count = std::min(WriteBlockFrames, frames - from);
            for (int k = 0; k < count; ++k)
                putLE32(block + 4 * k, std::bit_cast<uint32_t>(forwardSample(channel, from + k)));
            if (!writeBytes(f, block, size_t(count) * 4))
                return failure;
        }
    }
    // A failure here returns its code; success returns the frame count, just as saveAIFSample
    // does.
    if (!out.finish())
        return D4tWriteCode::FinishFailed;
    return frames;
}
