#pragma once
// The binary interface between the sample engine and a REX decoder library:
// result codes, the two records a decoder fills, and the five C entry
// points the library exports under the names below. Both sides include this
// header; it holds declarations only, so a decoder library needs nothing
// else of the system.

#include <cstdint>

// Results of the REX calls. Every call gives Ok on success.
namespace RexCode {
enum : int32_t {
    Ok = 1,
    // Results of loading the library, as the engine reports them.
    LoadOutOfMemory = 100,    // no memory to load the library
    LoadFailed = 101,         // the file is there but could not be loaded
    LibraryTooOld = 102,      // the library lacks one of the entry points
    LibraryNotFound = 103,    // no library file under the name looked for
    LibraryTooNew = 104,
    LibraryOutOfMemory = 105,
    SystemNotSupported = 109,
    // Results of the decoding calls.
    NotLoaded = 300,          // a decoding call while no library is loaded
    InvalidArgument = 301,    // null pointer, wrong record size, bad slice or length
    InvalidFile = 302,        // the file image is not a loop the decoder reads
    OutOfMemory = 303,
    Cancelled = 304,          // the progress callback asked to stop
    RenderFailed = 305,       // the decoder could not render a slice
};
}

// A decoded loop inside the library; only the library looks into it.
struct RexLoop_s;
using RexHandle_t = RexLoop_s*;

// Progress of REXCreate in percent; anything but RexCode::Ok cancels it.
using RexProgressCallback_t = int32_t (*)(int32_t percent, void* userData);

// The loop as a whole: nine 32-bit fields, 36 bytes.
struct RexInfo_t {
    int32_t channels;        // 1 or 2
    int32_t sampleRate;      // frames per second
    int32_t sliceCount;
    int32_t tempo;           // BPM x 1000
    int32_t originalTempo;   // the tempo the loop was made at, BPM x 1000
    int32_t ppqLength;       // length in pulses (the decoder's own pulses per quarter note)
    int32_t timeSignNom;
    int32_t timeSignDenom;
    int32_t bitDepth;
};
static_assert(sizeof(RexInfo_t) == 36);

// One slice: two 32-bit fields, 8 bytes.
struct RexSliceInfo_t {
    int32_t ppqPosition;     // where the slice starts, in pulses
    int32_t sampleLength;    // frames
};
static_assert(sizeof(RexSliceInfo_t) == 8);

// The entry points of the library. Each returns a RexCode.
// REXCreate: decodes the file image (size bytes, kept by the caller) into a
//   new loop at *handle, which must be null beforehand; callback may be null.
// REXGetInfo / REXGetSliceInfo: fill the record, whose size the caller passes.
// REXRenderSlice: writes exactly frames 32-bit floats of the slice to
//   outputs[0] and, for a stereo loop, to outputs[1] (outputs[1] null for a
//   mono destination); frames must be the slice's length.
// REXDelete: frees the loop and sets *handle to null; a null loop is fine.
using RexCreateEntry_t = int32_t (*)(RexHandle_t* handle, const char* fileImage, int32_t size,
                                     RexProgressCallback_t callback, void* userData);
using RexGetInfoEntry_t = int32_t (*)(RexHandle_t handle, int32_t infoSize, RexInfo_t* info);
using RexGetSliceInfoEntry_t = int32_t (*)(RexHandle_t handle, int32_t slice, int32_t infoSize,
                                           RexSliceInfo_t* info);
using RexRenderSliceEntry_t = int32_t (*)(RexHandle_t handle, int32_t slice, int32_t frames,
                                          float* outputs[2]);
using RexDeleteEntry_t = int32_t (*)(RexHandle_t* handle);

// The names under which the library exports them.
namespace RexEntryName {
constexpr const char* Create = "REXCreate";
constexpr const char* GetInfo = "REXGetInfo";
constexpr const char* GetSliceInfo = "REXGetSliceInfo";
constexpr const char* RenderSlice = "REXRenderSlice";
constexpr const char* Delete = "REXDelete";
}
