// The sample file readers of the record: WAV, AIFF and AIFC, and the own
// float format ("d4t" plain, "d4u" running sums). Every size, count and
// offset a file declares is checked against the bytes really there; a file
// that fails leaves the record empty.
#include "base/Disk.h"
#include "samples/SampleConverter.h"
#include "samples/SampleFileCodes.h"
#include "samples/SampleFileIO.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t fourCC(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

uint32_t fourCC(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

int32_t toInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A block for n sample floats that a reader fills whole: the size of
// allocSampleMem(n), with only the spare room after the n floats cleared.
// The reader writes every frame before the block counts as loaded, and a
// read that fails frees it, so clearing the frames first would be lost work.
float* allocSampleMemToFill(int n) {
    const size_t bytes = sampleMemBytes(n);
    if (bytes == 0)
        return nullptr;
    auto* block = static_cast<float*>(std::malloc(bytes));
    if (block != nullptr)
        std::memset(block + n, 0, bytes - size_t(n) * sizeof(float));
    return block;
}

// Bytes per sample of a bit depth the readers take; 0 for any other.
int bytesForBits(int bits) {
    switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    case 64: return 8;
    default: return 0;
    }
}

// WAV layout.
constexpr int WavHeaderBytes = 12;     // "RIFF", size, "WAVE"
constexpr int ChunkHeaderBytes = 8;    // id, size
constexpr int WavCueSlots = 8;         // cue points kept for "slnt"
constexpr int WavFormatBytes = 16;     // tag .. bits of "fmt "
constexpr int WavCueRecordBytes = 24;  // id, 16 bytes, sample offset
constexpr int WavCueSkipBytes = 16;    // position, chunk id, chunk start, block start
constexpr int WavSamplerSkipBytes = 28;
constexpr int WavSamplerHeaderBytes = WavSamplerSkipBytes + 8; // + loop count, sampler data size
constexpr int WavLoopRecordBytes = 24;
constexpr int WavLoopSkipBytes = 8;    // cue id, type
constexpr int WavSegmentHeaderBytes = 4 + 12; // count and the first record
constexpr uint32_t WavSizeUnknown = 0xFFFFFFFFu;
constexpr uint16_t WavTagPcm = 1;
constexpr uint16_t WavTagFloat = 3;
// The extensible form: after the 16 bytes, the size of the extension (at
// least 22), the valid bits, the speaker mask and a sub-format GUID whose
// first two bytes are the plain tag and whose other 14 are fixed.
constexpr uint16_t WavTagExtensible = 0xFFFE;
constexpr int WavExtensionBytes = 22;
constexpr int WavExtensionSkipBytes = 6;  // valid bits, speaker mask
constexpr uint8_t WavSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// AIFF layout.
constexpr int AifFormHeaderBytes = 12; // "FORM", size, form type
constexpr int AifCommBytes = 18;       // "COMM" without compression
constexpr int AifcCommMinBytes = 23;   // with compression type and name
constexpr int AifInstBytes = 20;
constexpr int AifInstPlayModeAt = 8;   // sustain loop: mode, begin id, end id
constexpr int AifMarkerMinBytes = 8;   // id, position, an empty name and its pad
constexpr int AifRateShiftBase = 30;
constexpr int AifSustainForward = 1;
constexpr int AifSustainForwardBackward = 2;

// What a file of an extension no reader is named for is, when the AIFF
// reader finds no AIFF in it either.
constexpr const char* NotWavOrAiff = "not a WAV or AIFF file";

// Own float format.
constexpr int D4tHeaderBytes = 40;
constexpr int D4tCountAt = 8;
constexpr int D4tChannelsAt = 12;
constexpr int D4tRateAt = 13;

int16_t be16(const uint8_t* b) { return static_cast<int16_t>((b[0] << 8) | b[1]); }

// Frames read and converted per piece: the raw bytes of a piece (at most
// 64 KiB) stay in the cache between the read and the conversion.
constexpr int ReadPieceFrames = 4096;

// Reads frames x channels samples at the file's position and converts them
// piece by piece into the planar buffers.
bool readConverted(FILE* file, int frameCount, int channelCount, const SampleFormat_c& format, float* left,
                   float* right) {
    if (!file || frameCount < 0 || !SampleConverter::supports(format) || !left || (channelCount == 2 && !right))
        return false;
    const size_t frameBytes = size_t(channelCount) * size_t(format.bytesPerSample);
    std::unique_ptr<uint8_t, decltype(&std::free)> piece(
        static_cast<uint8_t*>(std::malloc(frameBytes * ReadPieceFrames)), &std::free);
    if (!piece)
        return false;
    for (int done = 0; done < frameCount;) {
        const int count = std::min(ReadPieceFrames, frameCount - done);
        const size_t bytes = size_t(count) * frameBytes;
        if (std::fread(piece.get(), 1, bytes, file) != bytes ||
            !SampleConverter::toPlanarFloat(piece.get(), count, channelCount, format, left + done,
                                            channelCount == 2 ? right + done : nullptr))
            return false;
        done += count;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- shared

bool WaveSample_c::loadInterleaved(FILE* file, int frameCount, int channelCount, int bytesPerSample) {
    SampleFormat_c format;
    format.bytesPerSample = bytesPerSample;
    format.isFloat = floatSource;
    format.bigEndian = bigEndian;
    format.unsignedBytes = unsignedBytes;
    return readConverted(file, frameCount, channelCount, format, left, right);
}

bool WaveSample_c::loadMonoWAVSample(FILE* file, int frameCount, int bytesPerSample) {
    return loadInterleaved(file, frameCount, 1, bytesPerSample);
}

bool WaveSample_c::loadStereoILWAVSample(FILE* file, int frameCount, int bytesPerSample) {
    return loadInterleaved(file, frameCount, 2, bytesPerSample);
}

bool WaveSample_c::setSample(const Tool::Disk::Path_c& file, const char** why) {
    freeSample();
    const Kel::String_c ext = file.getExt();
    auto isExt = [&](const char* e) { return ext.compare(Kel::String_c(e), false) == 0; };
    SampleReader reader = SampleReader::Aiff;
    int result;
    if (isExt("wav")) {
        reader = SampleReader::Wav;
        result = loadWAVSample(file);
    } else if (isExt("d4t")) {
        reader = SampleReader::D4t;
        result = loadD4TSample(file);
    } else if (isExt("d4u")) {
        reader = SampleReader::D4t;
        result = loadD4TSample(file);
        runningSum = result > 0;
    } else {
        result = loadAIFSample(file);
    }
    reversed = false;
    if (result < 1) {
        freeSample();
        if (why != nullptr) {
            // A file of another extension was read as AIFF only because
            // no other reader was named.
            const bool aiffExt = isExt("aif") || isExt("aiff") || isExt("aifc");
            const bool notAiff = result == AifCode::NotAiff || result == AifCode::ChunkMissing;
            *why = reader == SampleReader::Aiff && !aiffExt && notAiff ? NotWavOrAiff
                                                                       : sampleReadFailure(reader, result);
        }
        return false;
    }
    info.setFilename(file);
    return true;
}

// ---------------------------------------------------------------- WAV

int WaveSample_c::loadWAVSample(const Tool::Disk::Path_c& file) {
    Disk_c disk;
    if (!disk.open(file, true, true)) {
        freeSample();
        return WavCode::CannotOpen;
    }
    return loadWAVSample(disk.getFile());
}

int WaveSample_c::loadWAVSample(FILE* file) {
    delete[] cueTable;
    cueTable = new WavCuePoint_c[WavCueSlots];
    cueCount = 0;
    freeSample();
    bigEndian = false;
    unsignedBytes = true;
    const int result = file ? loadWAVChunks(file) : WavCode::CannotOpen;
    delete[] cueTable;
    cueTable = nullptr;
    cueCount = 0;
    unsignedBytes = false;
    if (result <= 0)
        freeSample(); // no half-loaded sample, and no empty buffers
    return result;
}

int WaveSample_c::loadWAVChunks(FILE* file) {
    const int64_t fileSize = sampleFileSize(file);
    if (fileSize < 0)
        return WavCode::RiffUnreadable;
    ChunkReader_c header(file, 0, fileSize);
    uint8_t id[4];
    uint32_t size = 0;
    if (!header.begin() || !header.read(id, 4))
        return WavCode::RiffUnreadable;
    if (fourCC(id) != fourCC("RIFF"))
        return WavCode::NotRiff;
    if (!header.u32le(size))
        return WavCode::RiffSizeUnreadable;
    if (!header.read(id, 4))
        return WavCode::FormTypeUnreadable;
    if (fourCC(id) != fourCC("WAVE"))
        return WavCode::NotWave;

    bool formatSeen = false;
    bool dataSeen = false;
    bool samplerSeen = false;
    int32_t framesRead = 0;
    int chunks = 0;
    HeaderWindow_c headers(file, fileSize);
    const auto peek = [&](int64_t at, uint8_t* out, int count) { return headers.take(at, out, count); };
    // A "data" chunk met before "fmt " waits for it: the sound is read once
    // its format is known, wherever the format stands.
    struct DataChunk_t {
        int64_t start = -1;
        int64_t available = 0;
        uint32_t size = 0;
    } waiting;
    const auto readData = [&](const DataChunk_t& d) {
        ChunkReader_c chunk(file, d.start, d.available);
        if (!chunk.begin())
            return int(WavCode::SeekFailed);
        dataSize = toInt32(d.available);
        const int result = loadWAVDataChunk(chunk);
        dataSeen = result == 0;
        framesRead = frames;
        // A size of all ones is the mark of a writer that could not go
        // back to fill it in (a stream): its sound runs to the end.
        if (dataSeen && d.available < int64_t(d.size) && d.size != WavSizeUnknown) {
            claimedSoundBytes = d.size;
            heldSoundBytes = d.available;
        }
        return result;
    };
    for (int64_t pos = WavHeaderBytes;;) {
        uint8_t head[ChunkHeaderBytes];
        const int got = headers.take(pos, head, ChunkHeaderBytes);
        if (got < 0)
            return formatSeen && dataSeen ? framesRead : WavCode::SeekFailed;
        if (got < 4)
            break;
        // A cut chunk header, a damaged id or one chunk too many after the
        // sound (stray bytes at the end) ends the walk; before it the file
        // is broken.
        const bool badId = !isChunkId(head);
        const bool tooMany = ++chunks > MaxChunks;
        if (got < ChunkHeaderBytes || badId || tooMany) {
            if (formatSeen && dataSeen)
                break;
            return got < ChunkHeaderBytes ? WavCode::ChunkSizeUnreadable
                   : badId              ? WavCode::ChunkIdInvalid
                                        : WavCode::TooManyChunks;
        }
        std::memcpy(id, head, 4);
        size = uint32_t(head[4]) | (uint32_t(head[5]) << 8) | (uint32_t(head[6]) << 16) | (uint32_t(head[7]) << 24);
        const int64_t dataStart = pos + ChunkHeaderBytes;
        // A chunk that claims more than the file holds is read as far as
        // it goes and ends the walk.
        const int64_t available = std::min<int64_t>(size, fileSize - dataStart);
        ChunkReader_c chunk(file, dataStart, available);
        const uint32_t kind = fourCC(id);
        const bool handled = kind == fourCC("fmt ") || kind == fourCC("cue ") || kind == fourCC("smpl") ||
                             kind == fourCC("slnt");
        if (handled && !chunk.begin())
            return formatSeen && dataSeen ? framesRead : WavCode::SeekFailed;
        int result = 0;
        switch (kind) {
        case fourCC("fmt "):
            if (!formatSeen) {
                result = loadWAVFormatChunk(chunk);
                formatSeen = result == 0;
                if (formatSeen && waiting.start >= 0)
                    result = readData(waiting);
            }
            break;
        case fourCC("data"):
            // Only the first data chunk counts.
            if (dataSeen || waiting.start >= 0)
                break;
            if (formatSeen)
                result = readData({dataStart, available, size});
            else
                waiting = {dataStart, available, size};
            break;
        case fourCC("cue "):
            result = loadWAVCuePointData(chunk);
            break;
        case fourCC("smpl"):
            result = loadWAVSamplerChunk(chunk);
            samplerSeen = samplerSeen || result > 0;
            break;
        case fourCC("slnt"):
            result = loadWAVSegmentData(chunk, samplerSeen);
            break;
        default:
            break;
        }
        if (result < 0)
            return result;
        if (dataStart + int64_t(size) > fileSize)
            break;
        pos = chunkAfter(dataStart, size, fileSize, false, peek);
    }
    if (!formatSeen || !dataSeen)
        return WavCode::FormatOrDataMissing;
    return framesRead;
}

int WaveSample_c::loadWAVFormatChunk(ChunkReader_c& chunk) {
    if (chunk.remaining() < WavFormatBytes)
        return WavCode::FormatTooShort;
    uint16_t tag = 0, channelCount = 0, align = 0, bitCount = 0;
    uint32_t rate = 0, byteRate = 0;
    if (!chunk.u16le(tag))
        return WavCode::TagUnreadable;
    if (tag != WavTagPcm && tag != WavTagFloat && tag != WavTagExtensible)
        return WavCode::UnsupportedTag;
    if (!chunk.u16le(channelCount))
        return WavCode::ChannelsUnreadable;
    if (channelCount < 1 || channelCount > 2)
        return WavCode::UnsupportedChannels;
    if (!chunk.u32le(rate))
        return WavCode::RateUnreadable;
    if (rate == 0 || rate > uint32_t(INT32_MAX))
        return WavCode::RateOutOfRange;
    if (!chunk.u32le(byteRate))
        return WavCode::ByteRateUnreadable;
    if (!chunk.u16le(align))
        return WavCode::BlockAlignUnreadable;
    if (!chunk.u16le(bitCount))
        return WavCode::BitsUnreadable;
    // The extensible form of integer or float data is the same data: read
    // as its sub-format's plain tag; other sub-formats are refused.
    if (tag == WavTagExtensible) {
        uint16_t extension = 0, subFormat = 0;
        uint8_t tail[sizeof WavSubFormatTail];
        if (!chunk.u16le(extension) || extension < WavExtensionBytes || !chunk.skip(WavExtensionSkipBytes) ||
            !chunk.u16le(subFormat) || !chunk.read(tail, sizeof tail) ||
            std::memcmp(tail, WavSubFormatTail, sizeof tail) != 0 ||
            (subFormat != WavTagPcm && subFormat != WavTagFloat))
            return WavCode::UnsupportedTag;
        tag = subFormat;
    }
    floatSource = tag == WavTagFloat;
    if (floatSource && bitCount != 32 && bitCount != 64)
        return WavCode::FloatBitsUnsupported;
    channels = channelCount;
    sampleRate = static_cast<int32_t>(rate);
    blockAlign = align;
    bits = bitCount;
    return 0;
}

int WaveSample_c::loadWAVDataChunk(ChunkReader_c& chunk) {
    const int bytesPerSample = bytesForBits(bits);
    if (bytesPerSample == 0)
        return WavCode::UnsupportedBits;
    if (bytesPerSample == 8 && !floatSource)
        return WavCode::Integer64;
    // Only whole frames that are really in the file count.
    const int64_t frameCount = chunk.remaining() / (int64_t(channels) * bytesPerSample);
    if (frameCount > MaxFrames)
        return WavCode::LeftBuffer;
    const int n = static_cast<int>(frameCount);
    left = allocSampleMemToFill(n);
    if (!left)
        return WavCode::LeftBuffer;
    if (channels == 2) {
        right = allocSampleMemToFill(n);
        if (!right)
            return WavCode::RightBuffer;
    }
    if (channels == 1 ? !loadMonoWAVSample(chunk.getFile(), n, bytesPerSample)
                      : !loadStereoILWAVSample(chunk.getFile(), n, bytesPerSample))
        return channels == 1 ? WavCode::MonoRead : WavCode::StereoRead;
    frames = n;
    return 0;
}

int WaveSample_c::loadWAVCuePointData(ChunkReader_c& chunk) {
    if (chunk.remaining() < 4)
        return 0;
    uint32_t count = 0;
    if (!chunk.u32le(count))
        return WavCode::CueCountUnreadable;
    const int64_t records = std::min<int64_t>(count, chunk.remaining() / WavCueRecordBytes);
    for (int64_t i = 0; i < records && cueCount < WavCueSlots; ++i) {
        uint32_t cueId = 0, offset = 0;
        if (!chunk.u32le(cueId))
            return WavCode::CueIdUnreadable;
        if (!chunk.skip(WavCueSkipBytes) || !chunk.u32le(offset))
            return WavCode::CueOffsetUnreadable;
        cueTable[cueCount].id = static_cast<int32_t>(cueId);
        cueTable[cueCount].offset = toInt32(offset);
        ++cueCount;
    }
    return 0;
}

int WaveSample_c::loadWAVSamplerChunk(ChunkReader_c& chunk) {
    if (chunk.remaining() < WavSamplerHeaderBytes)
        return 0;
    uint32_t loops = 0, samplerData = 0;
    if (!chunk.skip(WavSamplerSkipBytes) || !chunk.u32le(loops))
        return WavCode::LoopCountUnreadable;
    if (!chunk.u32le(samplerData))
        return WavCode::SamplerDataSizeUnreadable;
    if (loops >= 1) {
        if (chunk.remaining() < WavLoopRecordBytes)
            return 0;
        const int result = loadWAVLoopData(chunk);
        if (result < 0)
            return result;
    }
    // With no loop record the loop values the record held stay.
    hasFileLoop = true;
    return 1;
}

int WaveSample_c::loadWAVLoopData(ChunkReader_c& chunk) {
    uint32_t first = 0, last = 0;
    if (!chunk.skip(WavLoopSkipBytes) || !chunk.u32le(first))
        return WavCode::LoopStartUnreadable;
    if (!chunk.u32le(last))
        return WavCode::LoopEndUnreadable;
    loopStart = toInt32(first);
    loopEnd = toInt32(last);
    return 0;
}

int WaveSample_c::loadWAVSegmentData(ChunkReader_c& chunk, bool samplerSeen) {
    if (chunk.remaining() < WavSegmentHeaderBytes)
        return 0;
    uint32_t count = 0, cueId = 0, length = 0, third = 0;
    if (!chunk.u32le(count))
        return WavCode::SegmentCountUnreadable;
    if (count == 0)
        return 0;
    if (!chunk.u32le(cueId))
        return WavCode::CueIdUnreadable;
    if (!chunk.u32le(length))
        return WavCode::SegmentLengthUnreadable;
    if (!chunk.u32le(third))
        return WavCode::SegmentThirdUnreadable;
    if (samplerSeen)
        return 0;
    int64_t begin = 0;
    for (int i = 0; i < cueCount; ++i) {
        if (cueTable[i].id == static_cast<int32_t>(cueId)) {
            begin = cueTable[i].offset;
            break;
        }
    }
    loopStart = toInt32(begin);
    loopEnd = toInt32(begin + int64_t(length));
    hasFileLoop = true;
    return 0;
}

// ---------------------------------------------------------------- AIFF

int WaveSample_c::loadAIFSample(const Tool::Disk::Path_c& file) {
    Disk_c disk;
    if (!disk.open(file, true, true)) {
        freeSample();
        return AifCode::CannotOpen;
    }
    return loadAIFSample(disk.getFile());
}

int WaveSample_c::loadAIFSample(FILE* file) {
    freeSample();
    bigEndian = true;
    aifc = false;
    floatSource = false;
    unsignedBytes = false;
    const int result = file ? loadAIFChunks(file) : AifCode::CannotOpen;
    if (result <= 0)
        freeSample(); // no half-loaded sample, and no empty buffers
    return result;
}

namespace {

// Where a chunk's data begins and how much of it the file holds.
struct FoundChunk {
    int64_t start = -1;
    int64_t size = 0;
    bool found() const { return start >= 0; }
};

} // namespace

int WaveSample_c::loadAIFChunks(FILE* file) {
    const int64_t fileSize = sampleFileSize(file);
    if (fileSize < 0)
        return AifCode::SeekNextChunk;
    FoundChunk comm, ssnd, inst, mark;
    int chunks = 0;
    HeaderWindow_c headers(file, fileSize);
    const auto peek = [&](int64_t at, uint8_t* out, int count) { return headers.take(at, out, count); };
    for (int64_t pos = 0; pos < fileSize;) {
        uint8_t head[AifFormHeaderBytes];
        const int got = headers.take(pos, head, AifFormHeaderBytes);
        if (got < 0)
            return AifCode::SeekNextChunk;
        // A cut chunk header after the sound (a few stray bytes at the
        // end) ends the walk; before it the file is broken.
        if (got < ChunkHeaderBytes && comm.found() && ssnd.found())
            break;
        if (got < 4)
            return AifCode::ChunkIdUnreadable;
        if (got < ChunkHeaderBytes)
            return AifCode::ChunkSizeUnreadable;
        const uint32_t kind = fourCC(head);
        const auto size = static_cast<uint32_t>(fourCC(head + 4));
        // A file is one "FORM": one that begins otherwise is no AIFF, and is
        // refused before any walk through it.
        if (pos == 0 && kind != fourCC("FORM"))
            return AifCode::NotAiff;
        // A damaged id or one chunk too many after the sound ends the walk
        // too; before it the file is broken.
        const bool badId = !isChunkId(head);
        if (badId || ++chunks > MaxChunks) {
            if (comm.found() && ssnd.found())
                break;
            return badId ? AifCode::ChunkIdInvalid : AifCode::TooManyChunks;
        }
        if (kind == fourCC("FORM")) {
            if (got < AifFormHeaderBytes)
                return AifCode::FormTypeUnreadable;
            const uint32_t formType = fourCC(head + 8);
            if (formType == fourCC("AIFC"))
                aifc = true;
            else if (formType != fourCC("AIFF"))
                return AifCode::NotAiff;
            pos += AifFormHeaderBytes;
            continue;
        }
        const int64_t dataStart = pos + ChunkHeaderBytes;
        const FoundChunk here{dataStart, std::min<int64_t>(size, fileSize - dataStart)};
        switch (kind) {
        case fourCC("COMM"): if (!comm.found()) comm = here; break;
        case fourCC("SSND"): if (!ssnd.found()) ssnd = here; break;
        case fourCC("INST"): if (!inst.found()) inst = here; break;
        case fourCC("MARK"): if (!mark.found()) mark = here; break;
        default: break;
        }
        if (dataStart + int64_t(size) > fileSize)
            break;
        pos = chunkAfter(dataStart, size, fileSize, true, peek);
    }

    if (!comm.found() || !ssnd.found() || comm.size <= 0 || ssnd.size <= 0)
        return AifCode::ChunkMissing;
    if (comm.size < AifCommBytes)
        return AifCode::CommTooShort;
    // The size of "COMM" tells plain AIFF from AIFC, whatever the form says.
    if (comm.size == AifCommBytes)
        aifc = false;
    else if (comm.size >= AifcCommMinBytes)
        aifc = true;

    ChunkReader_c commReader(file, comm.start, comm.size);
    if (!commReader.begin())
        return AifCode::SeekComm;
    int64_t framesDeclared = 0;
    int result = loadAIFFormatChunk(commReader, &framesDeclared);
    if (result < 0)
        return result;
    ChunkReader_c ssndReader(file, ssnd.start, ssnd.size);
    if (!ssndReader.begin())
        return AifCode::SeekSsnd;
    result = loadAIFDataChunk(ssndReader, framesDeclared);
    if (result < 0)
        return result;

    if (inst.found() && inst.size == AifInstBytes && mark.found()) {
        ChunkReader_c instReader(file, inst.start, inst.size);
        if (!instReader.begin())
            return AifCode::SeekInst;
        ChunkReader_c markReader(file, mark.start, mark.size);
        result = loadAIFLoopData(instReader, markReader);
        if (result < 0)
            return result;
    }
    return frames;
}

int WaveSample_c::loadAIFFormatChunk(ChunkReader_c& chunk, int64_t* framesDeclared) {
    uint16_t channelCount = 0, bitCount = 0, exponent = 0;
    uint32_t frameCount = 0, mantissa = 0;
    if (!chunk.u16be(channelCount))
        return AifCode::ChannelsUnreadable;
    if (channelCount < 1 || channelCount > 2)
        return AifCode::UnsupportedChannels;
    if (!chunk.u32be(frameCount))
        return AifCode::FramesUnreadable;
    if (!chunk.u16be(bitCount))
        return AifCode::BitsUnreadable;
    if (!chunk.u16be(exponent))
        return AifCode::ExponentUnreadable;
    if (!chunk.u32be(mantissa))
        return AifCode::MantissaUnreadable;
    int bitDepth = static_cast<int16_t>(bitCount);
    if (aifc) {
        uint32_t compression = 0;
        if (!chunk.skip(4))
            return AifCode::MantissaSkip;
        if (!chunk.u32be(compression))
            return AifCode::CompressionUnreadable;
        switch (compression) {
        case fourCC("NONE"):
        case fourCC("twos"): break;
        case fourCC("sowt"): bigEndian = false; break;
        case fourCC("in24"): bitDepth = 24; break;
        case fourCC("in32"): bitDepth = 32; break;
        case fourCC("23ni"): bitDepth = 32; bigEndian = false; break;
        case fourCC("fl32"): bitDepth = 32; floatSource = true; break;
        case fourCC("fl64"): bitDepth = 64; floatSource = true; break;
        default: return AifCode::UnsupportedCompression;
        }
    }
    // The integer rate from the 80-bit extended value: the low exponent
    // byte (limited to 0..30, so exponent words from 0x4000 on give rates
    // from 2 up) and the top 32 mantissa bits.
    const int e = std::clamp<int>(exponent & 0xFF, 0, AifRateShiftBase);
    const uint32_t rate = mantissa >> (AifRateShiftBase - e);
    if (rate < 1 || rate > uint32_t(INT32_MAX))
        return AifCode::RateOutOfRange;
    channels = channelCount;
    bits = static_cast<uint16_t>(std::max(bitDepth, 0));
    sampleRate = static_cast<int32_t>(rate);
    *framesDeclared = frameCount;
    return 0;
}

int WaveSample_c::loadAIFDataChunk(ChunkReader_c& chunk, int64_t framesDeclared) {
    uint32_t offset = 0, blockSize = 0;
    if (!chunk.u32be(offset))
        return AifCode::OffsetUnreadable;
    if (!chunk.u32be(blockSize))
        return AifCode::BlockSizeUnreadable;
    const int bytesPerSample = bytesForBits(bits);
    if (bytesPerSample == 0)
        return AifCode::UnsupportedBits;
    if (bytesPerSample == 8 && !floatSource)
        return AifCode::Integer64;
    if (int64_t(offset) > chunk.remaining())
        return AifCode::OffsetOutsideChunk;
    // The frames "COMM" declares, as far as "SSND" really holds them.
    const int64_t frameBytes = int64_t(channels) * bytesPerSample;
    const int64_t frameCount = std::min(framesDeclared, (chunk.remaining() - offset) / frameBytes);
    if (frameCount > MaxFrames)
        return AifCode::LeftBuffer;
    const int n = static_cast<int>(frameCount);
    left = allocSampleMemToFill(n);
    if (!left)
        return AifCode::LeftBuffer;
    if (!chunk.skip(offset))
        return AifCode::SkipOffset;
    if (channels == 2) {
        right = allocSampleMemToFill(n);
        if (!right)
            return AifCode::RightBuffer;
    }
    if (channels == 1 ? !loadMonoWAVSample(chunk.getFile(), n, bytesPerSample)
                      : !loadStereoILWAVSample(chunk.getFile(), n, bytesPerSample))
        return channels == 1 ? AifCode::MonoRead : AifCode::StereoRead;
    frames = n;
    dataSize = toInt32(frameCount * frameBytes);
    if (framesDeclared > frameCount) {
        claimedSoundBytes = framesDeclared * frameBytes;
        heldSoundBytes = frameCount * frameBytes;
    }
    return 0;
}

int WaveSample_c::loadAIFLoopData(ChunkReader_c& inst, ChunkReader_c& mark) {
    uint8_t instData[AifInstBytes];
    if (!inst.read(instData, AifInstBytes))
        return 0;
    if (!mark.begin())
        return AifCode::SeekMark;
    const int playMode = be16(instData + AifInstPlayModeAt);
    const int beginId = be16(instData + AifInstPlayModeAt + 2);
    const int endId = be16(instData + AifInstPlayModeAt + 4);
    if (playMode != AifSustainForward && playMode != AifSustainForwardBackward)
        return 0;

    // Marker results stay here: a defective "MARK" only costs the loop.
    auto readMarkers = [&](int32_t* first, int32_t* last) -> int {
        uint16_t count = 0;
        if (!mark.u16be(count))
            return AifCode::MarkerCountUnreadable;
        if (count < 2)
            return AifCode::MarkerCountUnreadable;
        const int64_t markers = std::min<int64_t>(count, mark.remaining() / AifMarkerMinBytes);
        bool haveFirst = false, haveLast = false;
        for (int64_t i = 0; i < markers; ++i) {
            uint16_t markerId = 0;
            uint32_t position = 0;
            uint8_t nameLength = 0;
            if (!mark.u16be(markerId))
                return AifCode::MarkerIdUnreadable;
            if (!mark.u32be(position))
                return AifCode::MarkerPositionUnreadable;
            if (!mark.read(&nameLength, 1))
                return AifCode::MarkerNameLengthUnreadable;
            // Length byte and text together take an even number of bytes.
            if (!mark.skip(nameLength + ((nameLength + 1) & 1)))
                return AifCode::MarkerNameSkip;
            if (position >= 0x80000000u)
                continue;
            if (static_cast<int16_t>(markerId) == beginId) {
                *first = static_cast<int32_t>(position);
                haveFirst = true;
            }
            if (static_cast<int16_t>(markerId) == endId) {
                *last = static_cast<int32_t>(position);
                haveLast = true;
            }
        }
        return haveFirst && haveLast ? 0 : AifCode::MarkerIdUnreadable;
    };
    int32_t first = 0, last = 0;
    if (readMarkers(&first, &last) == 0) {
        loopStart = first;
        loopEnd = last;
        hasFileLoop = true;
    }
    return 0;
}

// ---------------------------------------------------------------- own format

int WaveSample_c::loadD4TSample(const Tool::Disk::Path_c& file) {
    Disk_c disk;
    if (!disk.open(file, true, true)) {
        freeSample();
        return D4tCode::CannotOpen;
    }
    return loadD4TSample(disk.getFile());
}

int WaveSample_c::loadD4TSample(FILE* file) {
    freeSample();
    bigEndian = false;
    unsignedBytes = false;
    const int result = file ? loadD4TCore(file) : D4tCode::CannotOpen;
    if (result <= 0)
        freeSample(); // no half-loaded sample, and no empty buffers
    return result;
}

int WaveSample_c::loadD4TCore(FILE* file) {
    const int64_t fileSize = sampleFileSize(file);
    uint8_t header[D4tHeaderBytes];
    ChunkReader_c reader(file, 0, std::max<int64_t>(fileSize, 0));
    if (fileSize < 0 || !reader.begin() || !reader.read(header, D4tHeaderBytes))
        return D4tCode::HeaderShort;
    const int channelCount = header[D4tChannelsAt];
    if (channelCount < 1 || channelCount > 2)
        return D4tCode::UnsupportedChannels;
    const int64_t byteCount = int64_t(header[D4tCountAt]) * 1000000 + int64_t(header[D4tCountAt + 1]) * 10000 +
                              int64_t(header[D4tCountAt + 2]) * 100 + header[D4tCountAt + 3];
    const int rate = header[D4tRateAt] * 10000 + header[D4tRateAt + 1] * 100 + header[D4tRateAt + 2];
    if (rate <= 0)
        return D4tCode::RateZero;
    if (byteCount > reader.remaining())
        return D4tCode::ByteCountBeyondFile;
    const int n = static_cast<int>(byteCount / (channelCount * 4));
    channels = static_cast<uint16_t>(channelCount);
    sampleRate = rate;
    bits = 24;
    left = allocSampleMemToFill(n);
    if (!left)
        return D4tCode::LeftBuffer;
    if (channelCount == 2) {
        right = allocSampleMemToFill(n);
        if (!right)
            return D4tCode::RightBuffer;
    }
    // Channel after channel of little-endian floats.
    SampleFormat_c format;
    format.bytesPerSample = 4;
    format.isFloat = true;
    const bool ok = readConverted(file, n, 1, format, left, nullptr) &&
                    (channelCount == 1 || readConverted(file, n, 1, format, right, nullptr));
    if (!ok)
        return channelCount == 1 ? D4tCode::MonoShort : D4tCode::StereoShort;
    frames = n;
    dataSize = n * channelCount * 4;
    return n;
}
