// The canonical stream format and format comparison.
#include "platform/au/AUTypes.h"

#include <cmath>

AudioStreamBasicDescription CanonicalStreamFormat(Float64 sampleRate, UInt32 channels) {
    // Value-initialising leaves mReserved at 0.
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsCanonical;
    // The format is non-interleaved, so a frame of one buffer is one float whatever the channel
    // count.
    f.mBytesPerPacket = sizeof(float);
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = sizeof(float);
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 8 * sizeof(float);
    return f;
}

bool IsCanonicalStreamFormat(const AudioStreamBasicDescription& f) {
    // isfinite rejects infinity, which would otherwise pass the test > 0.0, and a NaN rate fails
    // both checks.
    return std::isfinite(f.mSampleRate) && f.mSampleRate > 0.0 && f.mFormatID == kAudioFormatLinearPCM &&
           f.mFormatFlags == kAudioFormatFlagsCanonical && f.mBytesPerPacket == sizeof(float) &&
           f.mFramesPerPacket == 1 && f.mBytesPerFrame == sizeof(float) && f.mBitsPerChannel == 8 * sizeof(float) &&
           f.mChannelsPerFrame >= 1 && f.mChannelsPerFrame <= kMaxChannelsPerElement;
}

bool operator==(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b) {
    // Every field except mReserved is compared, with rates compared exactly, so 44100.0 and
    // 44100.0001 differ, and a NaN rate never matches.
    return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID && a.mFormatFlags == b.mFormatFlags &&
           a.mBytesPerPacket == b.mBytesPerPacket && a.mFramesPerPacket == b.mFramesPerPacket &&
           a.mBytesPerFrame == b.mBytesPerFrame && a.mChannelsPerFrame == b.mChannelsPerFrame &&
           a.mBitsPerChannel == b.mBitsPerChannel;
}
