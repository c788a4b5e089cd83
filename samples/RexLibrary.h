#pragma once
// Run-time binding of the REX Shared Library, the decoder of REX loops
// ("rex", "rx2" and "rcy" files). REXLoadDLL opens the library with dlopen
// and resolves its five entry points; while it is loaded, the REX calls
// below go through them, and without it they answer RexCode::NotLoaded.
//
// The library is found under a fixed file name through the system's library
// search; the environment variable QDV_REX_LIBRARY, when set and not empty,
// names another file (a path, or a name to search for) instead.
//
// Threads: loading and unloading are serialised here, but the binding is
// shared by the whole process: whoever unloads must know that no decoding
// call is running or will follow (the engine keeps a count of the instances
// that hold the library). Decoding calls belong to the user-interface
// thread.

#include "samples/RexInterface.h"

// The library file searched for when no other is named.
constexpr const char* RexLibraryFileName = "REXSharedLibrary.so";
// The environment variable that names another library file.
constexpr const char* RexLibraryEnvironment = "QDV_REX_LIBRARY";

// Opens the library and resolves its entry points. RexCode::Ok when it is
// loaded and usable by the whole process (also when it was loaded already);
// otherwise LibraryNotFound when there is no such file, LibraryTooOld when
// an entry point is missing, LoadOutOfMemory when the system had no memory
// for it and LoadFailed for any other reason. A failed load leaves nothing
// loaded, so a later call can try again.
int32_t REXLoadDLL();
// Closes the library; the REX calls answer NotLoaded from then on. Nothing
// happens when it is not loaded.
void REXUnloadDLL();
// Whether the library is loaded now.
bool REXIsLoaded();

// The decoding calls, made through the loaded library (see RexInterface.h
// for what each does).
int32_t REXCreate(RexHandle_t* handle, const char* fileImage, int32_t size, RexProgressCallback_t callback,
                  void* userData);
int32_t REXGetInfo(RexHandle_t handle, int32_t infoSize, RexInfo_t* info);
int32_t REXGetSliceInfo(RexHandle_t handle, int32_t slice, int32_t infoSize, RexSliceInfo_t* info);
int32_t REXRenderSlice(RexHandle_t handle, int32_t slice, int32_t frames, float* outputs[2]);
int32_t REXDelete(RexHandle_t* handle);
