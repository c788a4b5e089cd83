#pragma once
// Draws one bitmap of the geometry table, every picture of it, into a
// Cairo context whose origin is the bitmap's top-left corner and whose
// surface starts transparent.

#include "resources/BitmapTable.h"
#include "resources/Painter.h"

namespace qdvres {

void drawBitmap(const BitmapRow& bitmap, Painter& painter);

} // namespace qdvres
