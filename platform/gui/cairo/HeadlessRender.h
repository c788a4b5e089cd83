#pragma once
// A frame drawn without a window: every view into an opaque picture of the
// frame's size, with the same painting context a window uses, so a window's
// pixels and the headless picture of the same frame are equal.

#include "platform/gui/CFrame.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VSTGUI {

// The whole frame drawn into a new RGB24 image surface (the caller destroys
// it); null for a frame without size.
cairo_surface_t* renderFrame(CFrame& frame);

// The whole frame drawn and written as a PNG file; false and the reason when
// the file cannot be written.
bool writeFramePng(CFrame& frame, const std::string& path, std::string& error);

// Writes an image surface as a PNG file; false and the reason on failure.
bool writeSurfacePng(cairo_surface_t* surface, const std::string& path, std::string& error);

// The pixels of an image surface as 0x00RRGGBB values, row after row (the
// pictures the tests compare).
std::vector<uint32_t> surfacePixels(cairo_surface_t* surface);

} // namespace VSTGUI
