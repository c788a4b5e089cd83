// A small REX decoder library of ours for the tests: the five entry points
// of the REX interface over the loop files of TestRexFormat.h. The tests
// load it the way the engine loads the REX Shared Library.
//
// Written without C++ statics or library objects, so that dlclose really
// unloads it and the tests can see the library go.
#include "samples/RexInterface.h"
#include "samples/tests/rex/TestRexFormat.h"

#include <cstdlib>
#include <cstring>

#define REX_EXPORT extern "C" __attribute__((visibility("default")))

struct RexLoop_s {
    RexInfo_t info;
    int32_t* ppq;       // per slice
    int32_t* lengths;   // per slice, frames
    int32_t* flags;     // per slice
    int64_t* offsets;   // per slice, first float of the slice in samples
    float* samples;     // every slice, channel after channel
    // An unchecked loop: records answer for every slice, the last one for
    // slices past them; values holds each record's rendered value.
    bool unchecked;
    int32_t records;
    float* values;
};

// Loops created and not yet deleted; a plain integer, so that unloading
// the library runs no destructor.
static int32_t liveLoops = 0;

namespace {

int32_t readWord(const char* at) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void freeLoop(RexLoop_s* loop) {
    if (!loop)
        return;
    std::free(loop->ppq);
    std::free(loop->lengths);
    std::free(loop->flags);
    std::free(loop->offsets);
    std::free(loop->samples);
    std::free(loop->values);
    std::free(loop);
}

// The record that answers for a slice of an unchecked loop; -1 for none.
int32_t recordOf(const RexLoop_s* loop, int32_t slice) {
    if (loop->records == 0)
        return -1;
    return slice < loop->records ? slice : loop->records - 1;
}

int32_t decodeUnchecked(const char* image, int32_t size, RexLoop_s** out) {
    RexLoop_s* loop = static_cast<RexLoop_s*>(std::calloc(1, sizeof(RexLoop_s)));
    if (!loop)
        return RexCode::OutOfMemory;
    std::memcpy(&loop->info, image + 4, sizeof loop->info);
    loop->unchecked = true;
    loop->records = (size - testrex::HeaderBytes) / testrex::UncheckedSliceBytes;
    const size_t count = static_cast<size_t>(loop->records) + 1;
    loop->ppq = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    loop->lengths = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    loop->flags = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    loop->values = static_cast<float*>(std::calloc(count, sizeof(float)));
    if (!loop->ppq || !loop->lengths || !loop->flags || !loop->values) {
        freeLoop(loop);
        return RexCode::OutOfMemory;
    }
    for (int32_t i = 0; i < loop->records; ++i) {
        const char* at = image + testrex::HeaderBytes + static_cast<int64_t>(i) * testrex::UncheckedSliceBytes;
        loop->ppq[i] = readWord(at);
        loop->lengths[i] = readWord(at + 4);
        loop->flags[i] = readWord(at + 8);
        std::memcpy(&loop->values[i], at + 12, sizeof(float));
    }
    *out = loop;
    return RexCode::Ok;
}

// Checks the image against its own counts before anything is copied.
bool validHeader(const RexInfo_t& info) {
    return (info.channels == 1 || info.channels == 2) && info.sampleRate > 0 && info.sliceCount >= 0 &&
           info.bitDepth > 0;
}

int32_t decode(const char* image, int32_t size, RexLoop_s** out) {
    if (size < testrex::HeaderBytes)
        return RexCode::InvalidFile;
    if (std::memcmp(image, testrex::UncheckedTag, 4) == 0)
        return decodeUnchecked(image, size, out);
    if (std::memcmp(image, testrex::Tag, 4) != 0)
        return RexCode::InvalidFile;
    RexInfo_t info;
    std::memcpy(&info, image + 4, sizeof info);
    if (!validHeader(info))
        return RexCode::InvalidFile;
    // First pass: every slice header and its frames must lie inside the image.
    const int64_t end = size;
    int64_t at = testrex::HeaderBytes;
    int64_t totalFloats = 0;
    for (int32_t i = 0; i < info.sliceCount; ++i) {
        if (end - at < testrex::SliceHeaderBytes)
            return RexCode::InvalidFile;
        const int64_t frames = readWord(image + at + 4);
        if (frames < 0)
            return RexCode::InvalidFile;
        const int64_t floats = frames * info.channels;
        at += testrex::SliceHeaderBytes;
        if ((end - at) / int64_t(sizeof(float)) < floats)
            return RexCode::InvalidFile;
        at += floats * int64_t(sizeof(float));
        totalFloats += floats;
    }
    if (at != end)
        return RexCode::InvalidFile;

    RexLoop_s* loop = static_cast<RexLoop_s*>(std::calloc(1, sizeof(RexLoop_s)));
    if (!loop)
        return RexCode::OutOfMemory;
    loop->info = info;
    const size_t count = static_cast<size_t>(info.sliceCount);
    loop->ppq = static_cast<int32_t*>(std::calloc(count + 1, sizeof(int32_t)));
    loop->lengths = static_cast<int32_t*>(std::calloc(count + 1, sizeof(int32_t)));
    loop->flags = static_cast<int32_t*>(std::calloc(count + 1, sizeof(int32_t)));
    loop->offsets = static_cast<int64_t*>(std::calloc(count + 1, sizeof(int64_t)));
    loop->samples = static_cast<float*>(std::malloc(static_cast<size_t>(totalFloats + 1) * sizeof(float)));
    if (!loop->ppq || !loop->lengths || !loop->flags || !loop->offsets || !loop->samples) {
        freeLoop(loop);
        return RexCode::OutOfMemory;
    }
    at = testrex::HeaderBytes;
    int64_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        loop->ppq[i] = readWord(image + at);
        loop->lengths[i] = readWord(image + at + 4);
        loop->flags[i] = readWord(image + at + 8);
        loop->offsets[i] = next;
        at += testrex::SliceHeaderBytes;
        const int64_t floats = int64_t(loop->lengths[i]) * info.channels;
        std::memcpy(loop->samples + next, image + at, static_cast<size_t>(floats) * sizeof(float));
        at += floats * int64_t(sizeof(float));
        next += floats;
    }
    *out = loop;
    return RexCode::Ok;
}

} // namespace

REX_EXPORT int32_t REXCreate(RexHandle_t* handle, const char* fileImage, int32_t size,
                             RexProgressCallback_t callback, void* userData) {
    if (!handle || *handle || !fileImage || size < 0)
        return RexCode::InvalidArgument;
    if (callback && callback(0, userData) != RexCode::Ok)
        return RexCode::Cancelled;
    RexLoop_s* loop = nullptr;
    const int32_t result = decode(fileImage, size, &loop);
    if (result != RexCode::Ok)
        return result;
    if (callback && callback(100, userData) != RexCode::Ok) {
        freeLoop(loop);
        return RexCode::Cancelled;
    }
    *handle = loop;
    ++liveLoops;
    return RexCode::Ok;
}

REX_EXPORT int32_t TestRexLiveLoops() { return liveLoops; }

REX_EXPORT int32_t REXGetInfo(RexHandle_t handle, int32_t infoSize, RexInfo_t* info) {
    if (!handle || !info || infoSize != int32_t(sizeof(RexInfo_t)))
        return RexCode::InvalidArgument;
    *info = handle->info;
    return RexCode::Ok;
}

REX_EXPORT int32_t REXGetSliceInfo(RexHandle_t handle, int32_t slice, int32_t infoSize, RexSliceInfo_t* info) {
    if (handle && handle->unchecked && info && infoSize == int32_t(sizeof(RexSliceInfo_t))) {
        const int32_t r = recordOf(handle, slice);
        if (r >= 0 && (handle->flags[r] & testrex::FlagInfoFails))
            return RexCode::InvalidArgument;
        info->ppqPosition = r >= 0 ? handle->ppq[r] : 0;
        info->sampleLength = r >= 0 ? handle->lengths[r] : 0;
        return RexCode::Ok;
    }
    if (!handle || !info || infoSize != int32_t(sizeof(RexSliceInfo_t)) || slice < 0 ||
        slice >= handle->info.sliceCount)
        return RexCode::InvalidArgument;
    info->ppqPosition = handle->ppq[slice];
    info->sampleLength = handle->lengths[slice];
    return RexCode::Ok;
}

REX_EXPORT int32_t REXRenderSlice(RexHandle_t handle, int32_t slice, int32_t frames, float* outputs[2]) {
    if (handle && handle->unchecked && outputs && outputs[0] && frames >= 0) {
        const int32_t r = recordOf(handle, slice);
        if (r >= 0 && (handle->flags[r] & testrex::FlagRenderFails))
            return RexCode::RenderFailed;
        const float value = r >= 0 ? handle->values[r] : 0.0f;
        for (int32_t i = 0; i < frames; ++i) {
            outputs[0][i] = value;
            if (outputs[1])
                outputs[1][i] = value;
        }
        return RexCode::Ok;
    }
    if (!handle || !outputs || !outputs[0] || slice < 0 || slice >= handle->info.sliceCount ||
        frames != handle->lengths[slice])
        return RexCode::InvalidArgument;
    if (handle->flags[slice] & testrex::FlagRenderFails)
        return RexCode::RenderFailed;
    const float* left = handle->samples + handle->offsets[slice];
    const float* right = handle->info.channels == 2 ? left + frames : left;
    const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
    std::memcpy(outputs[0], left, bytes);
    if (outputs[1])
        std::memcpy(outputs[1], right, bytes);
    return RexCode::Ok;
}

// Built once more without it, as a library too old to use.
#ifndef TEST_REX_WITHOUT_DELETE
REX_EXPORT int32_t REXDelete(RexHandle_t* handle) {
    if (!handle)
        return RexCode::InvalidArgument;
    if (*handle)
        --liveLoops;
    freeLoop(*handle);
    *handle = nullptr;
    return RexCode::Ok;
}
#endif
