// qdv-au-icon FILE: draws the Audio Unit bundle's icon, a square of pads
// 256 pixels wide, and writes it to FILE as an icon file of the kind the
// bundle's "Icon" resource is: the container "icns" with one PNG entry
// "ic08" (256 x 256), lengths in big-endian byte order.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kSize = 256;
constexpr int kPads = 4;            // pads a row
constexpr double kMargin = 24.0;    // around the pads
constexpr double kGap = 12.0;       // between two pads
constexpr double kRadius = 10.0;    // of a pad's corners
constexpr int kLitPad = 5;          // the pad drawn struck
// Each icns header, the container's and the entry's, is a four-letter type and a 32-bit length.
constexpr uint32_t kHeaderBytes = 8;

// Traces four quarter arcs clockwise from the top-right corner; the new sub-path keeps the outline
// from joining the previous current point.
void roundedSquare(cairo_t* cr, double x, double y, double side, double radius) {
    constexpr double kQuarter = 1.5707963267948966;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - radius, y + radius, radius, -kQuarter, 0);
    cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, kQuarter);
    cairo_arc(cr, x + radius, y + side - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
}

// Cairo's PNG writer hands its bytes over in chunks, and each chunk is appended to the string; the
// writer never reports a failure.
cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Writes the most significant byte first, so 0x00012345 becomes 00 01 23 45.
void putWord(std::string& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((word >> shift) & 0xFF));
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: qdv-au-icon FILE   (writes the Audio Unit bundle's icon to FILE)\n";
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Any other argument that starts with '-' is a usage error, so FILE cannot begin with '-'.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // The backing square's corners have a radius of 2 * 10 + 12 = 32.
    roundedSquare(cr, 0, 0, kSize, 2 * kRadius + 12);
    cairo_set_source_rgb(cr, 0.13, 0.14, 0.17);
    cairo_fill(cr);
    // (256 - 2 * 24 - 3 * 12) / 4 = 172 / 4 = 43 pixels a pad.
    const double side = (kSize - 2 * kMargin - (kPads - 1) * kGap) / kPads;
    for (int p = 0; p < kPads * kPads; ++p) {
        // Pad p sits at column p % 4 and row p / 4; the struck pad 5 is at column 1, row 1, so x =
        // y = 24 + 55 = 79.
        const double x = kMargin + (p % kPads) * (side + kGap);
        const double y = kMargin + (p / kPads) * (side + kGap);
        roundedSquare(cr, x, y, side, kRadius);
        if (p == kLitPad)
            cairo_set_source_rgb(cr, 0.96, 0.62, 0.18);
        else
            cairo_set_source_rgb(cr, 0.30 + 0.02 * (p % kPads), 0.33, 0.40 - 0.02 * (p / kPads));
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::string png;
    const cairo_status_t drawn = cairo_surface_write_to_png_stream(surface, collect, &png);
    cairo_surface_destroy(surface);
    if (drawn != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "qdv-au-icon: the picture could not be made\n");
        return 2;
    }
    std::string icon = "icns";
    // The container's length counts its own header, the entry's header and the PNG, so it is 16 +
    // png.size().
    putWord(icon, static_cast<uint32_t>(2 * kHeaderBytes + png.size()));
    icon += "ic08";
    putWord(icon, static_cast<uint32_t>(kHeaderBytes + png.size()));
    icon += png;
    const std::string path = argv[1];
    FILE* file = std::fopen(path.c_str(), "wb");
    // fclose is checked as well, since a buffered write can fail only when the file is closed; the
    // exit codes are 1 for usage, 2 for drawing and 3 for writing.
    if (file == nullptr || std::fwrite(icon.data(), 1, icon.size(), file) != icon.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "qdv-au-icon: cannot write %s\n", path.c_str());
        return 3;
    }
    return 0;
}
