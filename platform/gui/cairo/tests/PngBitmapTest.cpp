// PNG bitmaps: pictures read back as drawn, by resource id from a folder;
// oversized, truncated, damaged and other unreadable files give no picture
// and say why; a frame's headless render is the picture of all its views.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

namespace {

using namespace VSTGUI;

// A PNG of w x h pixels written by Cairo: each pixel's colour from its place,
// the left column transparent.
std::string writePng(const qdvtest::TempDir& dir, const std::string& name, int w, int h) {
    // Cairo's ARGB32 surface holds premultiplied pixels as native 32-bit words with alpha in the
    // top byte. Every pixel outside the left column has alpha 0xFF, so premultiplying changes
    // nothing and the words read back as written.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* data = cairo_image_surface_get_data(s);
    // Rows may be padded, so each row starts at y times the stride, not at y times w times 4.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                x == 0 ? 0u : 0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 0x40u;
    // Cairo must be told about writes made straight into its data before it reads the surface to
    // write the PNG.
    cairo_surface_mark_dirty(s);
    const std::string path = dir.file(name);
    EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    return path;
}

TEST(PngBitmap, APictureReadsBackAsDrawnByItsResourceId) {
    qdvtest::TempDir dir;
    // The folder loader finds id 41 under the name bmp00041.png: five digits padded with zeros.
    writePng(dir, "bmp00041.png", 37, 12);
    CBitmap::setLoader(pngFolderLoader(dir.path()));
    auto* bitmap = new CBitmap(41);
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 37);
    EXPECT_EQ(bitmap->getHeight(), 12);
    EXPECT_EQ(bitmap->getPixel(0, 3), 0u) << "transparent stays transparent";
    // Traced through writePng: at (5, 7) red is 5 and green is 7, giving 0xFF050740; the far
    // corner (36, 11) gives 0x24 and 0x0B.
    EXPECT_EQ(bitmap->getPixel(5, 7), 0xFF050740u);
    EXPECT_EQ(bitmap->getPixel(36, 11), 0xFF240B40u);
    bitmap->forget();

    // The message for the missing id goes to standard error and must name the file that was looked
    // for.
    testing::internal::CaptureStderr();
    auto* missing = new CBitmap(42);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_NE(said.find("bmp00042.png"), std::string::npos) << said;
    missing->forget();
    // Reset so that later tests do not read from this folder, which is removed along with dir.
    CBitmap::setLoader({});
}

TEST(PngBitmap, BadFilesGiveNoPictureAndTheReason) {
    qdvtest::TempDir dir;
    const std::string good = writePng(dir, "good.png", 64, 64);
    const std::string bytes = dir.read("good.png");
    // The first data chunk's place: a byte in the middle of its data.
    const size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string damaged = bytes;
    damaged[idat + 20] = char(damaged[idat + 20] ^ 0x5A);
    dir.write("damaged.png", damaged);
    dir.write("truncated.png", bytes.substr(0, bytes.size() / 2));
    // 24 bytes cover the 8-byte PNG signature and the first chunk's length, type, width and
    // height; the rest of the header chunk and all image data are cut off.
    dir.write("header-only.png", bytes.substr(0, 24));
    dir.write("text.png", "not a picture at all, but long enough");
    std::string noHeader = bytes;
    // Byte 12 lies just past the signature and the first chunk's length, so this renames the first
    // chunk's type and the file no longer begins with an IHDR header.
    std::memcpy(&noHeader[12], "IHDX", 4);
    dir.write("no-header.png", noHeader);
    // One column past the widest size that loads, and the widest size itself, so the limit is
    // pinned from both sides.
    writePng(dir, "wide.png", 8193, 1);
    writePng(dir, "widest.png", 8192, 1);

    struct Case {
        const char* file;
        const char* reason;  // empty: it loads
    };
    const Case cases[] = {
        {"good.png", ""},
        {"widest.png", ""},
        {"wide.png", "8193 x 1 pixels"},
        {"truncated.png", "truncated or damaged"},
        {"header-only.png", "truncated or damaged"},
        {"damaged.png", "truncated or damaged"},
        {"text.png", "not a PNG file"},
        {"no-header.png", "no image header"},
        {"missing.png", "No such file"},
        {"", "not a regular file"},  // the folder itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CBitmap::Image_t image;
        std::string why;
        const bool loaded = loadPngFile(dir.file(c.file), image, why);
        // An empty reason means the case must load; any other reason means it must fail with a
        // message that contains the reason.
        EXPECT_EQ(loaded, *c.reason == 0);
        if (*c.reason) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        } else {
            // A loaded image holds exactly width times height pixels.
            EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
        }
    }

    // Through a bitmap: 0 x 0 and a message.
    CBitmap::setLoader(pngFolderLoader(dir.path()));
    // Renamed to the resource name for id 7, so the bitmap constructor reaches the too-wide file
    // through the loader.
    std::rename(dir.file("wide.png").c_str(), dir.file("bmp00007.png").c_str());
    testing::internal::CaptureStderr();
    auto* wide = new CBitmap(7);
    const std::string said = testing::internal::GetCapturedStderr();
    // A bitmap whose file can't be used is 0 by 0 rather than missing, and the reason goes to
    // standard error.
    EXPECT_EQ(wide->getWidth(), 0);
    EXPECT_EQ(wide->getHeight(), 0);
    EXPECT_NE(said.find("8193 x 1"), std::string::npos) << said;
    wide->forget();
    CBitmap::setLoader({});
}

TEST(HeadlessRender, TheFramesPictureHoldsEveryViewAndIsWrittenAsPng) {
    qdvtest::TempDir dir;
    auto* frame = new CFrame(CRect(0, 0, 120, 80), nullptr, nullptr);
    frame->setBackgroundColor(CColor(20, 40, 60));
    auto* label = new CTextLabel(CRect(10, 10, 110, 30), "Kick");
    label->setBackColor(CColor(250, 250, 250));
    label->setFontColor(kBlackCColor);
    frame->addView(label);

    cairo_surface_t* picture = renderFrame(*frame);
    ASSERT_NE(picture, nullptr);
    const auto* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    // Alpha is masked off, so every comparison looks only at the three colour bytes.
    auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu; };
    // CColor(20, 40, 60) becomes the bytes 0x14, 0x28 and 0x3C; 250 becomes 0xFA.
    EXPECT_EQ(pixel(5, 5), 0x14283Cu) << "the frame's background";
    EXPECT_EQ(pixel(12, 12), 0xFAFAFAu) << "the label's back";
    // Counts the pixels in the label's rectangle whose low byte is below half; on the 0xFAFAFA
    // back, only the black text produces these.
    int ink = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 110; ++x)
            ink += (pixel(x, y) & 0xFF) < 0x80;
    EXPECT_GT(ink, 20) << "the label's text";

    std::string error;
    ASSERT_TRUE(writeFramePng(*frame, dir.file("frame.png"), error)) << error;
    CBitmap::Image_t image;
    ASSERT_TRUE(loadPngFile(dir.file("frame.png"), image, error)) << error;
    ASSERT_EQ(image.width, 120);
    ASSERT_EQ(image.height, 80);
    // The written PNG, read back, must match the rendered surface in colour, pixel for pixel.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(image.pixels[size_t(y * 120 + x)] & 0xFFFFFFu, pixel(x, y)) << x << "," << y;
    // A path inside a folder that doesn't exist must fail rather than create the folder.
    EXPECT_FALSE(writeFramePng(*frame, dir.file("no-folder/frame.png"), error));
    cairo_surface_destroy(picture);
    frame->forget();
}

} // namespace
