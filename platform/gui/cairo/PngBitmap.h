#pragma once
// PNG pictures for the kit's bitmaps, decoded by Cairo. The file is taken as
// hostile: only a regular file is read; its header is checked before any
// decoding (a side of 0 or above CBitmap::MaxSide pixels is refused, so a
// small file cannot make the decoder allocate a huge picture); a file that
// cannot be read, is truncated or is damaged gives no picture and a message
// on standard error naming the file and the reason.
//
// installPngLoader() makes bitmaps by resource id read "bmpNNNNN.png" from
// the plug-in's bitmap folder (QDV-resources beside the library file that
// holds this code, or the folder QDV_RESOURCES names); the sizes the art's
// geometry table gives are the pictures' designed sizes, known whether the
// files are there or not.

#include "platform/gui/CBitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace VSTGUI {

// The width and height a PNG header gives; false (and the reason) when the
// bytes start no PNG picture with an image header.
bool readPngSize(const uint8_t* data, size_t size, int& width, int& height, std::string& why);

// Decodes a PNG file held in memory into premultiplied ARGB pixels; false and
// the reason when it cannot.
bool decodePng(const uint8_t* data, size_t size, CBitmap::Image_t& image, std::string& why);

// Reads and decodes a PNG file; false and the reason when it cannot.
bool loadPngFile(const std::string& path, CBitmap::Image_t& image, std::string& why);

// The bitmap loader over a folder: "bmp00001" is folder/bmp00001.png. A
// picture that cannot be loaded is told on standard error.
CBitmap::Loader_t pngFolderLoader(std::string folder);

// The picture source over a folder: its loader, the geometry table's sizes
// and the folder as the place it looks.
CBitmap::Source_t pngFolderSource(std::string folder);

// Installs the source of the plug-in's bitmap folder (once; later calls do
// nothing).
void installPngLoader();

} // namespace VSTGUI
