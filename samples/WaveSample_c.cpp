// The sample record: freeing, decoder buffers, reversal, zero crossings and
// its side of sharing data between layers. File reading and writing live in
// WaveSampleRead.cpp and WaveSampleWrite.cpp.
#include "samples/WaveSample_c.h"

#include "base/Disk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

WaveSample_c::~WaveSample_c() {
    freeSample();
    delete[] cueTable;
}

void WaveSample_c::setBackRef(SampleInfo_c& source, WaveBase_c* owner) {
    info.set(source);
    backRef = owner;
}

void WaveSample_c::setStart(int frame) {
    if (frame >= 0)
        start = frame;
}

void WaveSample_c::setEnd(int frame) {
    if (frame >= 0)
        end = frame;
}

void WaveSample_c::dropBuffers() {
    if (!info.isVirtual()) {
        std::free(left);
        std::free(right);
    }
    left = nullptr;
    right = nullptr;
}

bool WaveSample_c::freeSample() {
    if (info.isMaster())
        prepareDestructiveOperation();
    const bool hadBuffer = left != nullptr || right != nullptr;
    frames = 0;
    dropBuffers();
    info.setNormal();
    info.setFilename(Tool::Disk::Path_c::EmptyPath);
    aifc = false;
    bigEndian = false;
    floatSource = false;
    reversed = false;
    hasFileLoop = false;
    runningSum = false;
    claimedSoundBytes = 0;
    heldSoundBytes = 0;
    return hadBuffer;
}

std::string WaveSample_c::cutShortText() const {
    if (!isCutShort())
        return {};
    return "it claims " + std::to_string(claimedSoundBytes) + " bytes of sound, but holds " +
           std::to_string(heldSoundBytes);
}

bool WaveSample_c::getBufferFor(int frameCount, int channelCount, float** leftOut, float** rightOut) {
    if (frameCount <= 0 || channelCount <= 0 || !leftOut || !rightOut)
        return false;
    freeSample();
    *rightOut = nullptr;
    *leftOut = nullptr;
    if (frameCount > MaxFrames)
        return false;
    left = allocSampleMem(frameCount);
    if (channelCount >= 2)
        right = allocSampleMem(frameCount);
    if (!left || (channelCount >= 2 && !right)) {
        dropBuffers();
        return false;
    }
    *leftOut = left;
    *rightOut = right;
    frames = frameCount;
    dataSize = std::min(channelCount, 2) * frameCount * 2;
    channels = static_cast<uint16_t>(channelCount);
    bits = 16;
    return true;
}

void WaveSample_c::reverseChannels(int n) {
    if (n < 2)
        return;
    if (left)
        std::reverse(left, left + n);
    if (right)
        std::reverse(right, right + n);
}

void WaveSample_c::doReverse(bool on) {
    if (reversed == on)
        return;
    prepareDestructiveOperation();
    reverseChannels(frames);
    reversed = on;
}

void WaveSample_c::doReverseJ(bool on) {
    if (reversed == on)
        return;
    prepareDestructiveOperation();
    // With S the last running sum, value k becomes S - old value
    // (frames - 2 - k): the running sums of the reversed samples.
    if (frames >= 2) {
        reverseChannels(frames - 1);
        for (float* channel : {left, right}) {
            if (!channel)
                continue;
            const float total = channel[frames - 1];
            for (int k = 0; k < frames - 1; ++k)
                channel[k] = total - channel[k];
        }
    }
    reversed = on;
}

bool WaveSample_c::ZeroCrossAt(bool runningSumData, bool bothDirections, const float* data, int pos) const {
    if (!data || pos < 1 || pos >= frames - 1)
        return pos == 0;
    const float p = data[pos - 1];
    const float c = data[pos];
    const float q = data[pos + 1];
    if (runningSumData) {
        if (p >= c && c <= q)
            return true;
        return bothDirections && p <= c && c >= q;
    }
    if (p <= 0.0f && 0.0f <= c)
        return true;
    return bothDirections && p >= 0.0f && 0.0f >= c;
}

void WaveSample_c::matchClosestZeroCrossLM(bool runningSumData, bool bothDirections, int* pos) const {
    static constexpr int MinSearchFrames = 8;
    if (!pos || frames < MinSearchFrames || !left)
        return;
    const int from = *pos;
    for (int k = 0; k < frames; ++k) {
        if (ZeroCrossAt(runningSumData, bothDirections, left, from - k)) {
            *pos = from - k;
            return;
        }
        if (ZeroCrossAt(runningSumData, bothDirections, left, from + k)) {
            *pos = from + k;
            return;
        }
    }
}

bool WaveSample_c::isVirtuallySame(const WaveSample_c* other) const {
    if (!other || other == this || other->info.isVirtual() || !other->left || other->frames < 1)
        return false;
    // A reversed sample never lends its data: the layer loading the file
    // wants it forwards.
    if (other->reversed)
        return false;
    const Tool::Disk::Path_c& mine = info.getFilename();
    const Tool::Disk::Path_c& theirs = other->info.getFilename();
    if (mine.empty() || theirs.empty() || !mine.isIdenticalPath(theirs))
        return false;
    // Paths that differ only in case are one file only where the file
    // system ignores case (or one is a link to the other): unless their
    // bytes agree they must lead to the same file.
    if (static_cast<const std::string&>(mine) != static_cast<const std::string&>(theirs) &&
        !Tool::Disk::isSameFile(mine, theirs))
        return false;
    if (reversed != other->reversed)
        return false;
    return channels == 0 || channels == other->channels;
}

void WaveSample_c::beVirtual(WaveSample_c* masterSample) {
    if (!masterSample || masterSample == this)
        return;
    if (info.isMaster() && backRef)
        backRef->prepareDestructiveMaster(info);
    freeSample();
    info.setVirtual(masterSample);
    info.setFilename(masterSample->info.getFilename());
    channels = masterSample->channels;
    sampleRate = masterSample->sampleRate;
    left = masterSample->left;
    right = masterSample->right;
    ratePerRoot = masterSample->ratePerRoot;
    frames = masterSample->frames;
    runningSum = masterSample->runningSum;
    blockAlign = masterSample->blockAlign;
    bits = masterSample->bits;
    aifc = masterSample->aifc;
    bigEndian = masterSample->bigEndian;
    floatSource = masterSample->floatSource;
    reversed = masterSample->reversed;
    dataSize = masterSample->dataSize;
    claimedSoundBytes = masterSample->claimedSoundBytes;
    heldSoundBytes = masterSample->heldSoundBytes;
}

void WaveSample_c::unVirtual() {
    if (!info.isVirtual() || frames <= 0 || !left)
        return;
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames);
    float* ownLeft = allocSampleMem(frames);
    float* ownRight = nullptr;
    const bool wantRight = channels >= 2 && right;
    if (wantRight)
        ownRight = allocSampleMem(frames);
    if (!ownLeft || (wantRight && !ownRight)) {
        std::free(ownLeft);
        std::free(ownRight);
        return;
    }
    std::memcpy(ownLeft, left, bytes);
    if (wantRight)
        std::memcpy(ownRight, right, bytes);
    left = ownLeft;
    right = ownRight;
    info.setNormal();
}

void WaveSample_c::prepareDestructiveOperation() {
    if (info.isNormal())
        return;
    if (backRef)
        backRef->prepareDestructiveOperation(info);
    // A virtual sample must own its data before it counts as normal, so an
    // edit never reaches its master's buffers; when no copy can be made it
    // drops the borrowed pointers instead of ever releasing them.
    if (info.isVirtual())
        unVirtual();
    if (info.isVirtual()) {
        frames = 0;
        left = nullptr;
        right = nullptr;
    }
    info.setNormal();
}
