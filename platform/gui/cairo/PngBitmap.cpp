/*
 * Turns PNG bytes into the kit's bitmap images and installs them as the bitmaps' picture source. A
 * file is read whole into memory by loadPngFile. readPngSize checks the signature, the image
 * header and the side limits before decodePng hands the bytes to Cairo through an in-memory read
 * callback. decodePng then copies the decoded rows into 32-bit ARGB pixels. pngFolderLoader maps a
 * bitmap name to folder/name.png and reports failures on standard error. pngFolderSource and
 * installPngLoader join that loader with the geometry table's designed sizes.
 */
#include "platform/gui/cairo/PngBitmap.h"

#include "platform/gui/cairo/KeepLoaded.h"
#include "resources/BitmapTable.h"
#include "resources/ResourceFolder.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace VSTGUI {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, chunk length, "IHDR", width, height.
constexpr size_t HeaderChunkLengthAt = 8;
// PNG layout: the 8-byte signature comes first, then the image header's 4-byte length at 8 and its
// type at 12. Its width sits at 16 and its height at 20, and these first 24 bytes are all the size
// check reads. The header's data is always 13 bytes long.
constexpr size_t HeaderChunkTypeAt = 12;
constexpr size_t WidthAt = 16;
constexpr size_t HeightAt = 20;
constexpr size_t HeaderBytes = 24;
constexpr uint32_t ImageHeaderLength = 13;
// Larger files are no picture of ours.
constexpr off_t MaxFileBytes = off_t(64) << 20;

// PNG stores numbers most significant byte first, so the bytes 00 00 01 00 give 256.
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The cursor over the in-memory file that the decoder's read callback advances.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Each call delivers exactly length bytes or fails. Because at never passes size, size - at cannot
// wrap. A request beyond the end gives a read error, so a truncated file ends decoding instead of
// reading past the buffer.
cairo_status_t readFromMemory(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (length > r->size - r->at)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool readPngSize(const uint8_t* data, size_t size, int& width, int& height, std::string& why) {
    // The size check comes first, so every later header read stays inside the buffer.
    if (size < HeaderBytes || std::memcmp(data, PngSignature, sizeof PngSignature) != 0) {
        why = "not a PNG file";
        return false;
    }
    if (bigEndian32(data + HeaderChunkLengthAt) != ImageHeaderLength ||
        std::memcmp(data + HeaderChunkTypeAt, "IHDR", 4) != 0) {
        why = "damaged PNG file: no image header";
        return false;
    }
    const uint32_t w = bigEndian32(data + WidthAt);
    const uint32_t h = bigEndian32(data + HeightAt);
    if (w == 0 || h == 0 || w > uint32_t(CBitmap::MaxSide) || h > uint32_t(CBitmap::MaxSide)) {
        why = std::to_string(w) + " x " + std::to_string(h) + " pixels: each side must be 1 to " +
              std::to_string(CBitmap::MaxSide);
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

bool decodePng(const uint8_t* data, size_t size, CBitmap::Image_t& image, std::string& why) {
    int width = 0, height = 0;
    if (!readPngSize(data, size, width, height, why))
        return false;
    Reader reader{data, size};
    // Cairo pulls its bytes through readFromMemory. It returns a surface even on failure, which is
    // why each failing path still destroys it.
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromMemory, &reader);
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        // The decoder's errors on a bad stream come back as a read error or
        // as a failed allocation, whichever the library version chose.
        why = std::string("truncated or damaged PNG file (") + cairo_status_to_string(status) + ")";
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    // The decoded size must equal the header's, so the pixel buffer sized from the header matches
    // the rows copied.
    if (cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height) {
        why = "damaged PNG file: its size changed while decoding";
        cairo_surface_destroy(surface);
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* rows = cairo_image_surface_get_data(surface);
    // Only the two 32-bit formats are accepted, so the first width values of each row are pixels.
    if (!rows || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        why = "PNG decoded into an unexpected pixel format";
        cairo_surface_destroy(surface);
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(rows + size_t(y) * size_t(stride));
        uint32_t* out = image.pixels.data() + size_t(y) * size_t(width);
        // RGB24 leaves the top byte undefined, so it is set to opaque: 0x00336699 becomes
        // 0xFF336699. Cairo's ARGB32 rows are already premultiplied and are copied as they are.
        if (format == CAIRO_FORMAT_RGB24) {
            for (int x = 0; x < width; ++x)
                out[x] = row[x] | 0xFF000000u;  // the unused byte made opaque
        } else {
            std::memcpy(out, row, size_t(width) * 4);
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

bool loadPngFile(const std::string& path, CBitmap::Image_t& image, std::string& why) {
    // O_NONBLOCK keeps opening a FIFO from blocking before fstat rejects it as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return false;
    }
    if (st.st_size > MaxFileBytes) {
        why = "file too large for a picture";
        ::close(fd);
        return false;
    }
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t got = 0;
    // A read may return fewer bytes than asked. An interrupted read is retried, while end of file
    // or any other error stops with the bytes read so far.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);  // a file that shrank while read is judged by what was there
    return decodePng(bytes.data(), bytes.size(), image, why);
}

CBitmap::Loader_t pngFolderLoader(std::string folder) {
    // The lambda owns its copy of the folder. A name such as "bmp00001" becomes
    // folder/bmp00001.png.
    return [folder = std::move(folder)](const char* name, CBitmap::Image_t& image) {
        const std::string path = folder + "/" + name + ".png";
        std::string why;
        if (loadPngFile(path, image, why))
            return true;
        // On failure the caller's image is emptied, whatever it held before.
        image = CBitmap::Image_t{};
        std::fprintf(stderr, "QDV: cannot load the bitmap %s: %s\n", path.c_str(), why.c_str());
        return false;
    };
}

CBitmap::Source_t pngFolderSource(std::string folder) {
    CBitmap::Source_t source;
    source.loader = pngFolderLoader(folder);
    // The designed size comes from the geometry table by id, whether or not the file exists. An
    // unknown id gives false.
    source.designedSize = [](int id, int& width, int& height) {
        const qdvres::BitmapRow* row = qdvres::findBitmap(id);
        if (!row)
            return false;
        width = row->width;
        height = row->height();
        return true;
    };
    source.place = std::move(folder);
    return source;
}

void installPngLoader() {
    static std::once_flag once;
    // call_once installs the source a single time even under concurrent calls. It pins Cairo's
    // libraries before any picture is decoded.
    std::call_once(once, [] {
        keepDrawingLibrariesLoaded();
        const std::string folder = qdvres::resourceFolder();
        // An empty resource folder falls back to the folder name itself, taken as a relative path.
        CBitmap::setSource(pngFolderSource(folder.empty() ? std::string(qdvres::ResourceFolderName) : folder));
    });
}

} // namespace VSTGUI
