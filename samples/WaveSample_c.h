#pragma once
// One sample in memory: up to two planar channels of 32-bit floats with the
// format of the file they came from, the play, zone and loop values the
// sample memory keeps for the layer that holds it, the layer's lock, and
// its identity and sharing state. The sample player reads the record under
// the lock's immediate read permission; everything that changes it runs on
// the user-interface thread with the write permission held.
//
// Sharing: a master owns buffers that virtual samples of other layers
// borrow. Before a shared sample's data changes or goes, the owner (the
// back reference) is asked to re-home the other layers.

#include "base/LargeBlock.h"
#include "base/Lock_c.h"
#include "samples/SampleInfo_c.h"
#include "samples/WaveBase_c.h"

#include <cstdint>
#include <cstdio>
#include <string>

class ChunkReader_c;

// One cue point of a WAV file, kept while the file is read.
struct WavCuePoint_c {
    int32_t id = -1;
    int32_t offset = 0;
};

class WaveSample_c : public WaveBase_c {
public:
    // Made once, in large numbers or large: on huge pages where offered.
    KEL_LARGE_BLOCK_OPERATORS

    // Zone high value that makes the layer follow the played key.
    static constexpr int32_t KeyTrackingZone = 128;
    // The most frames a record holds: each channel stays below 2 GiB.
    static constexpr int32_t MaxFrames = 1 << 29;

    WaveSample_c() = default;
    ~WaveSample_c() override;

    // Takes the id and file of the given info and stores the owner.
    virtual void setBackRef(SampleInfo_c& source, WaveBase_c* owner);

    // A negative value is ignored.
    void setStart(int frame);
    void setEnd(int frame);

    // Drops the data (a master first hands it to its users); keeps channels,
    // bits, rate and the zone, loop and play values. True when a buffer was
    // present.
    bool freeSample();
    // Frees the record and allocates zeroed buffers of frames floats for a
    // decoder (left, and right for two or more channels). False when an
    // argument is missing (the record unchanged) or memory runs out (the
    // record empty).
    bool getBufferFor(int frameCount, int channelCount, float** leftOut, float** rightOut);

    // Stores the data backwards (on) or forwards; the J form works on data
    // in running-sum form.
    void doReverse(bool on);
    void doReverseJ(bool on);

    // Whether pos is a zero crossing of data (of frames values): a rising
    // sign change, or a local minimum of running sums; the other direction
    // too with bothDirections. Positions at the ends are crossings only at 0.
    bool ZeroCrossAt(bool runningSumData, bool bothDirections, const float* data, int pos) const;
    // Moves pos to the closest crossing of the left channel; the lower one
    // wins a tie.
    void matchClosestZeroCrossLM(bool runningSumData, bool bothDirections, int* pos) const;

    // Whether this layer can borrow the other's data instead of reading the
    // same file again.
    bool isVirtuallySame(const WaveSample_c* other) const;
    // Borrows the master's data (dropping or handing over its own first).
    void beVirtual(WaveSample_c* masterSample);
    // Copies the borrowed data into buffers of its own.
    void unVirtual();

    void prepareDestructiveOperation() override;
    using WaveBase_c::prepareDestructiveOperation;

    // Reads a sample file into the record, the reader chosen by the
    // extension ("wav", "d4t", "d4u"; anything else is read as AIFF). On
    // success the record names the file and is not reversed; a failed read
    // leaves it empty and, given why, says there what went wrong.
    bool setSample(const Tool::Disk::Path_c& file, const char** why = nullptr);

    // The readers: frames on success, a negative code of SampleFileCodes.h
    // otherwise; after a failure, or a file without frames (result 0), the
    // record is empty. The FILE* forms read an open file from its start
    // and leave it open. Every length and count in a file is checked
    // against the bytes really there.
    int loadWAVSample(const Tool::Disk::Path_c& file);
    int loadAIFSample(const Tool::Disk::Path_c& file);
    int loadD4TSample(const Tool::Disk::Path_c& file);
    int loadWAVSample(FILE* file);
    int loadAIFSample(FILE* file);
    int loadD4TSample(FILE* file);

    // Read frames x channels x bytesPerSample bytes of interleaved data at
    // the file's position and convert them into the record's buffers, by
    // the format flags already set.
    bool loadMonoWAVSample(FILE* file, int frameCount, int bytesPerSample);
    bool loadStereoILWAVSample(FILE* file, int frameCount, int bytesPerSample);

    // The writers: frames on success, a negative code of SampleFileCodes.h
    // otherwise. They write the samples the record stands for, forwards
    // (a reversed record is written backwards, a running-sum record as its
    // differences), into a temporary file beside the target that replaces
    // the target only when every write succeeded; the record is unchanged.
    // 24-bit AIFF, clipped to -1..1:
    int saveAIFSample(const Tool::Disk::Path_c& file);
    // The own float format "d4t":
    int saveD4TSample(const Tool::Disk::Path_c& file);

    // Whether the file the record was read from claims more sound than it
    // holds (a WAV's "data" chunk or an AIFF's frames running past the end
    // of the file): the record holds the whole frames that are there. For
    // a user, "it claims 26460 bytes of sound, but holds 956"; empty for a
    // whole file.
    bool isCutShort() const { return claimedSoundBytes > heldSoundBytes; }
    std::string cutShortText() const;

    // Record fields.
    Lock_c lock;
    SampleInfo_c info;
    uint16_t channels = 0;
    uint16_t bits = 0;
    int32_t sampleRate = -1;
    float* left = nullptr;
    float* right = nullptr;
    float ratePerRoot = 0.0f;
    int32_t frames = 0;
    bool runningSum = false;
    float rootFreq = -1.0f;
    float rootRecip = -1.0f;
    int32_t zoneLo = 0;
    int32_t zoneHi = 127;
    int32_t veloLo = 1;
    int32_t veloHi = 127;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t loopModRange = 0;
    float gain = 1.0f;
    bool hasFileLoop = false;
    uint16_t blockAlign = 0;
    bool aifc = false;
    bool bigEndian = false;
    bool floatSource = false;
    bool reversed = false;
    int32_t dataSize = 0;
    // The bytes of sound the file claimed and held (isCutShort); both 0
    // when the record holds everything the file claimed.
    int64_t claimedSoundBytes = 0;
    int64_t heldSoundBytes = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t delay = 0;
    int32_t cueCount = 0;
    WavCuePoint_c* cueTable = nullptr;
    WaveBase_c* backRef = nullptr;

private:
    int loadWAVFormatChunk(ChunkReader_c& chunk);
    int loadWAVDataChunk(ChunkReader_c& chunk);
    int loadWAVCuePointData(ChunkReader_c& chunk);
    int loadWAVSamplerChunk(ChunkReader_c& chunk);
    int loadWAVLoopData(ChunkReader_c& chunk);
    int loadWAVSegmentData(ChunkReader_c& chunk, bool samplerSeen);
    int loadWAVChunks(FILE* file);
    int loadAIFChunks(FILE* file);
    int loadAIFFormatChunk(ChunkReader_c& chunk, int64_t* framesDeclared);
    int loadAIFDataChunk(ChunkReader_c& chunk, int64_t framesDeclared);
    int loadAIFLoopData(ChunkReader_c& inst, ChunkReader_c& mark);
    int loadD4TCore(FILE* file);
    bool loadInterleaved(FILE* file, int frameCount, int channelCount, int bytesPerSample);
    int saveAIFFormatChunk(FILE* file);
    int saveAIFDataChunk(FILE* file);
    int saveD4TSampleCore(const Tool::Disk::Path_c& file);
    // Frame k of a channel as a plain forward sample.
    float forwardSample(const float* channel, int k) const;

    // 8-bit data of the file being read is unsigned (WAV).
    bool unsignedBytes = false;

    // Reverses the first n values of each present channel in place.
    void reverseChannels(int n);
    // Forgets the buffers, releasing them when they are the record's own.
    void dropBuffers();
};
