#pragma once
// The generator's two jobs: every bitmap of the table written as a PNG file
// into a folder, and one contact sheet of a folder's pictures for people
// to look at.

#include "resources/Painter.h"

#include <string>

namespace qdvres {

// Draws every bitmap into folder (made when missing) as bmpNNNNN.png. The
// files depend on nothing but the tables, this code, Cairo and the fonts:
// two runs write the same bytes. On failure says why in error.
bool writeBitmaps(const std::string& folder, const Fonts& fonts, std::string& error);

// Lays every picture of the table's bitmaps, read from folder, out on one
// PNG with each bitmap's id, role and size; film strips show their
// pictures side by side, on a checkerboard that shows their transparency.
bool writeContactSheet(const std::string& folder, const std::string& sheet, const Fonts& fonts, std::string& error);

} // namespace qdvres
