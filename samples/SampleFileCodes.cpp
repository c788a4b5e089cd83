// The sample file readers' results in words, for the messages of whoever
// asked for a file.
#include "samples/SampleFileCodes.h"

namespace {

// Phrases shared by all three readers' tables, so the same failure reads the same whichever reader
// reported it.
constexpr const char* NoFrames = "holds no sample frames";
constexpr const char* CannotOpen = "cannot be opened";
constexpr const char* TooLong = "too long to hold in memory";
constexpr const char* Unknown = "damaged or not a supported sample file";

// Several codes for individual fields that could not be read collapse into one message for their
// chunk; any code not listed falls to the generic message.
const char* wavFailure(int result) {
    switch (result) {
    case WavCode::CannotOpen: return CannotOpen;
    case WavCode::NotRiff: return "not a WAV file";
    case WavCode::NotWave: return "a RIFF file but not a WAV file";
    case WavCode::RiffUnreadable:
    case WavCode::RiffSizeUnreadable:
    case WavCode::FormTypeUnreadable: return "too short for a WAV file";
    case WavCode::FormatOrDataMissing: return "WAV file without its format or data chunk";
    case WavCode::ChunkSizeUnreadable: return "WAV chunk header cut short";
    case WavCode::ChunkIdInvalid: return "WAV chunk header damaged";
    case WavCode::TooManyChunks: return "WAV file of too many chunks";
    case WavCode::TagUnreadable:
    case WavCode::FormatTooShort:
    case WavCode::ChannelsUnreadable:
    case WavCode::RateUnreadable:
    case WavCode::ByteRateUnreadable:
    case WavCode::BlockAlignUnreadable:
    case WavCode::BitsUnreadable: return "WAV format chunk cut short";
    case WavCode::UnsupportedTag: return "WAV sample format not supported (PCM and float are)";
    case WavCode::UnsupportedChannels: return "WAV channel count not supported (mono and stereo are)";
    case WavCode::RateOutOfRange: return "WAV sample rate out of range";
    case WavCode::FloatBitsUnsupported: return "WAV float samples of a size not supported (32 and 64 bits are)";
    case WavCode::UnsupportedBits: return "WAV bit depth not supported (8, 16, 24 and 32 bits are)";
    case WavCode::Integer64: return "64-bit integer WAV samples not supported";
    // Both buffer codes are reported as a file too long to hold in memory.
    case WavCode::LeftBuffer:
    case WavCode::RightBuffer: return TooLong;
    case WavCode::MonoRead:
    case WavCode::StereoRead: return "WAV sample data cannot be read";
    case WavCode::SeekFailed: return "WAV file cannot be read";
    case WavCode::LoopCountUnreadable:
    case WavCode::SamplerDataSizeUnreadable:
    case WavCode::LoopStartUnreadable:
    case WavCode::LoopEndUnreadable: return "WAV sampler chunk damaged";
    case WavCode::SegmentCountUnreadable:
    case WavCode::CueIdUnreadable:
    case WavCode::SegmentLengthUnreadable:
    case WavCode::SegmentThirdUnreadable: return "WAV silence chunk damaged";
    case WavCode::CueCountUnreadable:
    case WavCode::CueOffsetUnreadable: return "WAV cue chunk damaged";
    default: return Unknown;
    }
}

// Seek failures at any chunk share one message, as do the header and COMM field codes; any code
// not listed gives the generic message.
const char* aifFailure(int result) {
    switch (result) {
    case AifCode::CannotOpen: return CannotOpen;
    case AifCode::NotAiff: return "not an AIFF file (no FORM of type AIFF or AIFC)";
    case AifCode::ChunkMissing: return "not an AIFF file, or one without its COMM or SSND chunk";
    case AifCode::SeekNextChunk:
    case AifCode::SeekComm:
    case AifCode::SeekSsnd:
    case AifCode::SeekInst:
    case AifCode::SeekMark: return "AIFF file cannot be read";
    case AifCode::ChunkIdUnreadable:
    case AifCode::ChunkSizeUnreadable:
    case AifCode::FormTypeUnreadable: return "AIFF chunk header cut short";
    case AifCode::ChunkIdInvalid: return "AIFF chunk header damaged";
    case AifCode::TooManyChunks: return "AIFF file of too many chunks";
    case AifCode::CommTooShort:
    case AifCode::ChannelsUnreadable:
    case AifCode::FramesUnreadable:
    case AifCode::BitsUnreadable:
    case AifCode::ExponentUnreadable:
    case AifCode::MantissaUnreadable:
    case AifCode::MantissaSkip:
    case AifCode::CompressionUnreadable: return "AIFF COMM chunk cut short";
    case AifCode::UnsupportedChannels: return "AIFF channel count not supported (mono and stereo are)";
    case AifCode::RateOutOfRange: return "AIFF sample rate out of range";
    case AifCode::UnsupportedCompression: return "AIFC compression not supported";
    case AifCode::UnsupportedBits: return "AIFF bit depth not supported (8, 16, 24 and 32 bits are)";
    case AifCode::Integer64: return "64-bit integer AIFF samples not supported";
    case AifCode::LeftBuffer:
    case AifCode::RightBuffer: return TooLong;
    case AifCode::OffsetUnreadable:
    case AifCode::BlockSizeUnreadable:
    case AifCode::OffsetOutsideChunk:
    case AifCode::SkipOffset: return "AIFF SSND chunk damaged";
    case AifCode::MonoRead:
    case AifCode::StereoRead: return "AIFF sample data cannot be read";
    default: return Unknown;
    }
}

// The d4t reader reports fewer distinct codes; anything not listed gives the generic message.
const char* d4tFailure(int result) {
    switch (result) {
    case D4tCode::CannotOpen: return CannotOpen;
    case D4tCode::HeaderShort: return "too short for a d4t file";
    case D4tCode::UnsupportedChannels: return "d4t channel count not supported (mono and stereo are)";
    case D4tCode::ByteCountBeyondFile: return "d4t file shorter than its header says";
    case D4tCode::RateZero: return "d4t file without a sample rate";
    case D4tCode::LeftBuffer:
    case D4tCode::RightBuffer: return TooLong;
    case D4tCode::MonoShort:
    case D4tCode::StereoShort: return "d4t sample data cannot be read";
    default: return Unknown;
    }
}

} // namespace

// Result 0 means no frames for every reader and is checked before the reader is looked at. Every
// path returns a string literal, which has static storage, so the pointer stays valid for the
// whole program and the caller never frees it.
const char* sampleReadFailure(SampleReader reader, int result) {
    if (result == 0)
        return NoFrames;
    switch (reader) {
    case SampleReader::Wav: return wavFailure(result);
    case SampleReader::Aiff: return aifFailure(result);
    case SampleReader::D4t: return d4tFailure(result);
    }
    // Reached only for a reader value outside the three listed cases.
    return Unknown;
}
