#pragma once
// Result codes of the sample file readers and writers. Each returns the
// frame count on success and one of these, naming the failing step,
// otherwise. The same number may name different steps in different
// operations. sampleReadFailure() puts a reader's result into words.

namespace WavCode {
enum : int {
    CannotOpen = -5,
    RiffUnreadable = -10,
    NotRiff = -20,
    RiffSizeUnreadable = -30,
    FormTypeUnreadable = -40,
    NotWave = -50,
    FormatOrDataMissing = -60,
    ChunkSizeUnreadable = -70,
    ChunkIdInvalid = -71,
    TooManyChunks = -72,
    TagUnreadable = -80,
    FormatTooShort = -81,
    UnsupportedTag = -90,
    ChannelsUnreadable = -100,
    UnsupportedChannels = -105,
    RateUnreadable = -110,
    RateOutOfRange = -111,
    ByteRateUnreadable = -120,
    BlockAlignUnreadable = -130,
    BitsUnreadable = -140,
    FloatBitsUnsupported = -145,
    UnsupportedBits = -150,
    Integer64 = -151,
    LeftBuffer = -162,
    RightBuffer = -164,
    MonoRead = -170,
    StereoRead = -171,
    SeekFailed = -180,
    LoopCountUnreadable = -310,
    SamplerDataSizeUnreadable = -312,
    LoopStartUnreadable = -330,
    LoopEndUnreadable = -332,
    SegmentCountUnreadable = -410,
    CueIdUnreadable = -430,
    SegmentLengthUnreadable = -432,
    SegmentThirdUnreadable = -434,
    CueCountUnreadable = -510,
    CueOffsetUnreadable = -532,
};
}

namespace AifCode {
enum : int {
    CannotOpen = -5,
    ChunkMissing = -6,
    SeekNextChunk = -60,
    ChunkIdUnreadable = -65,
    ChunkIdInvalid = -66,
    TooManyChunks = -67,
    ChunkSizeUnreadable = -70,
    FormTypeUnreadable = -75,
    NotAiff = -80,
    CommTooShort = -90,
    SeekComm = -91,
    SeekSsnd = -92,
    SeekInst = -93,
    SeekMark = -94,
    ChannelsUnreadable = -100,
    UnsupportedChannels = -105,
    FramesUnreadable = -107,
    BitsUnreadable = -110,
    UnsupportedBits = -150,
    Integer64 = -151,
    LeftBuffer = -162,
    RightBuffer = -164,
    SkipOffset = -165,
    MonoRead = -170,
    StereoRead = -171,
    OffsetUnreadable = -210,
    OffsetOutsideChunk = -211,
    BlockSizeUnreadable = -220,
    ExponentUnreadable = -310,
    RateOutOfRange = -311,
    MantissaUnreadable = -320,
    MantissaSkip = -330,
    CompressionUnreadable = -335,
    UnsupportedCompression = -340,
    // Marker results; they stay inside the reader and only cost the loop.
    MarkerCountUnreadable = -710,
    MarkerIdUnreadable = -711,
    MarkerPositionUnreadable = -712,
    MarkerNameLengthUnreadable = -713,
    MarkerNameSkip = -714,
};
}

namespace D4tCode {
enum : int {
    CannotOpen = -5,
    HeaderShort = -10,
    UnsupportedChannels = -105,
    ByteCountBeyondFile = -106,
    RateZero = -110,
    LeftBuffer = -162,
    RightBuffer = -164,
    MonoShort = -170,
    StereoShort = -171,
};
}

namespace AifWriteCode {
enum : int {
    CannotCreate = -5,
    FormNotWritten = -10,
    SizePlaceholderNotWritten = -30,
    AiffNotWritten = -40,
    CommNotWritten = -60,
    CommSizeNotWritten = -70,
    SsndNotWritten = -110,
    SsndSizeNotWritten = -120,
    ChannelsNotWritten = -310,
    FramesNotWritten = -320,
    BitsNotWritten = -330,
    ExponentNotWritten = -340,
    MantissaHighNotWritten = -350,
    MantissaLowNotWritten = -360,
    NoData = -400,
    RateTooLow = -401,
    OffsetOrMonoNotWritten = -410,
    StereoNotWritten = -420,
    PadNotWritten = -430,
    UnsupportedChannels = -490,
    FileLengthUnknown = -700,
    SeekSizeFailed = -710,
    FormSizeNotWritten = -720,
    FinishFailed = -800,
};
}

namespace D4tWriteCode {
enum : int {
    CannotCreate = -5,
    HeaderNotWritten = -10,
    TooLarge = -30,
    RateOutOfRange = -110,
    LeftBuffer = -162,
    RightBuffer = -164,
    MonoNotWritten = -170,
    StereoNotWritten = -171,
    UnsupportedChannels = -490,
    FinishFailed = -800,
};
}

// The reader a result came from.
enum class SampleReader { Wav, Aiff, D4t };

// What a reader's result of no frames (0 or a negative code) means, in a
// few words for a message ("not a WAV file"); a result the reader does not
// give is named as a damaged or unsupported file.
const char* sampleReadFailure(SampleReader reader, int result);
