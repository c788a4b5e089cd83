// Writing the bitmaps and the contact sheet.

#include "resources/BitmapFiles.h"

#include "resources/BitmapTable.h"
#include "resources/DrawBitmap.h"
#include "resources/Palette.h"
#include "resources/ResourceFolder.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qdvres {

namespace {

// Writes next to the target first, so a reader never sees half a file.
bool writePng(cairo_surface_t* surface, const std::string& file, std::string& error) {
    // The PNG goes to file + ".part" and is renamed over the target only after a complete write. A
    // failed write or rename removes the partial file and reports the target name.
    const std::string part = file + ".part";
    if (cairo_surface_write_to_png(surface, part.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::remove(part.c_str());
        error = "cannot write " + file;
        return false;
    }
    if (std::rename(part.c_str(), file.c_str()) != 0) {
        std::remove(part.c_str());
        error = "cannot write " + file;
        return false;
    }
    return true;
}

// create_directories' own result is ignored. Only is_directory decides, so an existing folder
// succeeds and a path that names a file fails.
bool makeFolder(const std::string& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (!std::filesystem::is_directory(folder, code)) {
        error = "cannot make the folder " + folder;
        return false;
    }
    return true;
}

// Contact sheet layout: tiles on shelves, left to right.
constexpr int SheetWidth = 2000;
constexpr int Margin = 12;
// The label band above each tile's pictures. The text is drawn 4 pixels shorter than the band.
constexpr int LabelHeight = 16;
constexpr int Gap = 3;          // between the pictures of one strip
constexpr int Checker = 6;      // checkerboard square

// One tile per bitmap. image is loaded from the written PNG and freed by writeContactSheet's
// release.
struct Tile {
    const BitmapRow* bitmap = nullptr;
    cairo_surface_t* image = nullptr;
    int perLine = 1;            // pictures side by side
    int width = 0, height = 0;  // the whole tile with its label
    int x = 0, y = 0;
};

// A grey checkerboard under a picture shows where it is transparent.
void checkerboard(cairo_t* cr, int x, int y, int w, int h) {
    // A 12 by 12 tile of two greys is repeated as a pattern. Translating the pattern by (-x, -y)
    // starts the squares at each picture's own corner rather than at the sheet origin.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2 * Checker, 2 * Checker);
    cairo_t* tc = cairo_create(tile);
    cairo_set_source_rgb(tc, 0.42, 0.42, 0.42);
    cairo_paint(tc);
    cairo_set_source_rgb(tc, 0.56, 0.56, 0.56);
    cairo_rectangle(tc, Checker, 0, Checker, Checker);
    cairo_rectangle(tc, 0, Checker, Checker, Checker);
    cairo_fill(tc);
    cairo_destroy(tc);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t shift;
    cairo_matrix_init_translate(&shift, -x, -y);
    cairo_pattern_set_matrix(pattern, &shift);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

} // namespace

// Makes the folder, then draws every bitmap-table row into an ARGB32 surface and writes it. The
// first failure stops the loop, and files written before it stay.
bool writeBitmaps(const std::string& folder, const Fonts& fonts, std::string& error) {
    if (!makeFolder(folder, error))
        return false;
    for (const BitmapRow& bitmap : bitmapTable()) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height());
        cairo_t* cr = cairo_create(surface);
        {
            // The Painter is scoped so it ends before the context's status is read and the context
            // destroyed.
            Painter painter(cr, fonts);
            drawBitmap(bitmap, painter);
        }
        // The status must be read before cairo_destroy, because the error state goes with the
        // context.
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        bool written = false;
        if (status != CAIRO_STATUS_SUCCESS)
            error = "cannot draw bitmap " + std::to_string(bitmap.id) + ": " + cairo_status_to_string(status);
        else
            written = writePng(surface, bitmapPath(folder, bitmap.id), error);
        // The surface is freed on both the success and failure paths before returning.
        cairo_surface_destroy(surface);
        if (!written)
            return false;
    }
    return true;
}

// Reads back the PNGs writeBitmaps wrote, so it needs those files. It then lays the tiles out on
// shelves, paints them over a dark fill, and writes the sheet.
bool writeContactSheet(const std::string& folder, const std::string& sheet, const Fonts& fonts, std::string& error) {
    std::vector<Tile> tiles;
    auto release = [&tiles] {
        for (Tile& tile : tiles)
            cairo_surface_destroy(tile.image);
    };
    for (const BitmapRow& bitmap : bitmapTable()) {
        const std::string file = bitmapPath(folder, bitmap.id);
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        // cairo reports a failed load through an error surface rather than null. That surface
        // still has to be destroyed.
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            release();
            error = "cannot read " + file;
            return false;
        }
        Tile tile{.bitmap = &bitmap, .image = image};
        const int usable = SheetWidth - 2 * Margin;
        // With usable width 1976 and a bitmap 100 wide, 1976 / 103 = 19 per line, clamped to at
        // least 1 and at most the picture count.
        tile.perLine = std::clamp(usable / (bitmap.width + Gap), 1, bitmap.pictures);
        // Rounds up. For example, 40 pictures at 19 per line need 3 lines.
        const int lines = (bitmap.pictures + tile.perLine - 1) / tile.perLine;
        // 5 pictures of width 100 give 5 * 103 - 3 = 512. A narrow tile is widened to 220 so its
        // label has room.
        tile.width = std::max(tile.perLine * (bitmap.width + Gap) - Gap, 220);
        tile.height = LabelHeight + lines * (bitmap.pictureHeight + Gap) - Gap;
        tiles.push_back(tile);
    }

    // Shelves: a tile goes right of the last one, or starts a new shelf.
    int x = Margin, y = Margin, shelf = 0;
    for (Tile& tile : tiles) {
        // x > Margin keeps a tile wider than the sheet on the current shelf when it is first, so
        // it is never moved to an empty shelf of its own.
        if (x > Margin && x + tile.width > SheetWidth - Margin) {
            x = Margin;
            y += shelf + Margin;
            shelf = 0;
        }
        tile.x = x;
        tile.y = y;
        x += tile.width + Margin;
        shelf = std::max(shelf, tile.height);
    }
    // The sheet ends one margin below the tallest tile of the last shelf.
    const int height = y + shelf + Margin;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SheetWidth, height);
    cairo_t* cr = cairo_create(surface);
    {
        Painter painter(cr, fonts);
        painter.fillRect(0, 0, SheetWidth, height, palette::InkDark);
        for (const Tile& tile : tiles) {
            const BitmapRow& bitmap = *tile.bitmap;
            char label[160];
            // The temporary string lives until the end of the whole expression, so its c_str is
            // valid while snprintf runs. Labels longer than 159 characters are cut.
            std::snprintf(label, sizeof label, "%d  %s  %d x %d%s", bitmap.id, bitmap.role, bitmap.width, bitmap.pictureHeight,
                          bitmap.pictures > 1 ? (" x " + std::to_string(bitmap.pictures)).c_str() : "");
            painter.text(label, tile.x, tile.y, tile.width, LabelHeight - 4,
                         {.size = 9.0, .colour = palette::Ink, .align = Align::Left});
            for (int k = 0; k < bitmap.pictures; ++k) {
                // Picture k goes in column k % perLine and row k / perLine. With 19 per line, k =
                // 20 lands in column 1, row 1.
                const int px = tile.x + (k % tile.perLine) * (bitmap.width + Gap);
                const int py = tile.y + LabelHeight + (k / tile.perLine) * (bitmap.pictureHeight + Gap);
                checkerboard(cr, px, py, bitmap.width, bitmap.pictureHeight);
                cairo_save(cr);
                cairo_rectangle(cr, px, py, bitmap.width, bitmap.pictureHeight);
                cairo_clip(cr);
                // The PNG stacks the pictures vertically, each pictureHeight tall. Shifting the
                // source up by k pictures puts picture k at py, and the clip keeps its neighbours
                // out.
                cairo_set_source_surface(cr, tile.image, px, py - k * bitmap.pictureHeight);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
    }
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // The loaded images are no longer needed once drawing is done, so they are freed before the
    // sheet is written.
    release();
    bool written = false;
    if (status != CAIRO_STATUS_SUCCESS)
        error = std::string("cannot draw the contact sheet: ") + cairo_status_to_string(status);
    else
        written = writePng(surface, sheet, error);
    cairo_surface_destroy(surface);
    return written;
}

} // namespace qdvres
