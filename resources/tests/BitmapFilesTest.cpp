// The bitmaps as the build leaves them beside the plug-ins, checked by
// their properties: sizes, pictures that differ, arcs that grow with the
// value, transparency where the controls let the page show through.

#include "resources/BitmapTable.h"
#include "resources/ResourceFolder.h"
#include "resources/tests/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace qdvres {
namespace {

using restest::Image;
using restest::Pixel;

// The folder is fixed when the test is compiled, by the QDV_RESOURCE_FOLDER macro; the
// function-local static builds the string once on first use.
const std::string& folder() {
    static const std::string path = QDV_RESOURCE_FOLDER;
    return path;
}

// Every bitmap, read once per test binary.
const Image& image(int id) {
    // The cache keeps whatever readPng answers for an id, a failed read included, so every later
    // test sees the same result. References handed out stay valid because inserting into a
    // std::map never moves existing elements.
    static std::map<int, Image> images;
    auto it = images.find(id);
    if (it == images.end())
        it = images.emplace(id, restest::readPng(bitmapPath(folder(), id))).first;
    return it->second;
}

// Pixels of a dial picture drawn in its accent: opaque enough and near the
// accent's colour.
int accentPixels(const Image& img, const BitmapRow& bitmap, int picture) {
    // Distance is the sum of the three channel differences: for accent (250, 176, 64), a pixel
    // (230, 170, 60) is 20 + 6 + 4 = 30 away and counts. The alpha of at least 128 keeps faint
    // antialiased fringes out of the count.
    constexpr int Tolerance = 60;
    int count = 0;
    for (int y = 0; y < bitmap.pictureHeight; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            // Pictures are stacked vertically, so picture k starts at row k × pictureHeight: with
            // a picture height of 40, row 5 of picture 2 is image row 85.
            const Pixel& px = img.at(x, picture * bitmap.pictureHeight + y);
            const int distance = std::abs(px.r - bitmap.accent.r) + std::abs(px.g - bitmap.accent.g) +
                                 std::abs(px.b - bitmap.accent.b);
            if (px.a >= 128 && distance <= Tolerance)
                ++count;
        }
    return count;
}

// Only the transparency test uses this; the arc tests treat Kind::Knob and the bipolar dial
// separately, because the bipolar arc grows from the middle.
bool isDial(const BitmapRow& bitmap) { return bitmap.kind == Kind::Knob || bitmap.kind == Kind::BipolarKnob; }

// Besides sizes, this compares the whole folder listing with the table's file names, so any stray
// file fails the test unless it has the kit extension. ASSERT_TRUE ends the test at the first file
// that cannot be read.
TEST(BitmapFiles, EveryIdExistsAtItsSizeAndNothingElse) {
    std::set<std::string> expected;
    for (const BitmapRow& bitmap : bitmapTable()) {
        SCOPED_TRACE("bitmap " + std::to_string(bitmap.id));
        const Image& img = image(bitmap.id);
        ASSERT_TRUE(img.loaded()) << bitmapPath(folder(), bitmap.id);
        EXPECT_EQ(img.width, bitmap.width);
        // Strips: exactly pictures x picture height.
        EXPECT_EQ(img.height, bitmap.pictures * bitmap.pictureHeight);
        expected.insert(bitmapFileName(bitmap.id));
    }
    std::set<std::string> present;
    // The factory kit shares the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        if (entry.path().extension() != ".QD_V_Kit")
            present.insert(entry.path().filename().string());
    EXPECT_EQ(present, expected);
}

// Only neighbours k and k + 1 are compared, so a one-picture bitmap checks nothing here.
TEST(BitmapFiles, ConsecutivePicturesOfEveryStripDiffer) {
    for (const BitmapRow& bitmap : bitmapTable()) {
        for (int k = 0; k + 1 < bitmap.pictures; ++k) {
            EXPECT_TRUE(restest::picturesDiffer(image(bitmap.id), bitmap.pictureHeight, k, k + 1))
                << "bitmap " << bitmap.id << ", pictures " << k << " and " << k + 1;
        }
    }
}

TEST(BitmapFiles, TheLitArcOfADialGrowsWithThePicture) {
    int dials = 0;
    for (const BitmapRow& bitmap : bitmapTable()) {
        if (bitmap.kind != Kind::Knob)
            continue;
        ++dials;
        SCOPED_TRACE("dial " + std::to_string(bitmap.id));
        const Image& img = image(bitmap.id);
        // Counts must never shrink from one picture to the next, starting from zero in picture 0.
        int previous = accentPixels(img, bitmap, 0);
        EXPECT_EQ(previous, 0) << "the first picture shows no arc";
        for (int k = 1; k < bitmap.pictures; ++k) {
            const int lit = accentPixels(img, bitmap, k);
            EXPECT_GE(lit, previous) << "picture " << k;
            previous = lit;
        }
        // The full arc: roughly the ring's length times its width.
        const double ring = bitmap.width * 0.4;
        // Worked example for a 40-wide dial with a 270-degree sweep: ring 16, ring width max(2,
        // 3.6) = 3.6, so expected ≈ 2π × 16 × 0.75 × 3.6 ≈ 271, and the last picture must light
        // between about 163 and 380 pixels.
        const double expected = 2.0 * M_PI * ring * (bitmap.sweepDegrees / 360.0) * std::max(2.0, bitmap.width * 0.09);
        EXPECT_GT(previous, 0.6 * expected);
        EXPECT_LT(previous, 1.4 * expected);
    }
    // Adding or removing a Kind::Knob row in the table changes this count.
    EXPECT_EQ(dials, 5);   // 40, 41, 43, 54 and the three-picture wave knob 42
}

TEST(BitmapFiles, TheBipolarArcGrowsFromTheMiddleEitherWay) {
    const BitmapRow& bitmap = *findBitmap(55);
    const Image& img = image(55);
    // With 91 pictures the middle is picture 45, leaving 45 pictures on each side; the middle
    // picture must show no arc.
    const int middle = bitmap.pictures / 2;
    EXPECT_EQ(accentPixels(img, bitmap, middle), 0);
    for (int k = middle; k > 0; --k) {
        EXPECT_GE(accentPixels(img, bitmap, k - 1), accentPixels(img, bitmap, k)) << "picture " << k - 1;
    }
    for (int k = middle; k + 1 < bitmap.pictures; ++k) {
        EXPECT_GE(accentPixels(img, bitmap, k + 1), accentPixels(img, bitmap, k)) << "picture " << k + 1;
    }
    // Both ends light half the sweep.
    const int left = accentPixels(img, bitmap, 0), right = accentPixels(img, bitmap, bitmap.pictures - 1);
    EXPECT_GT(left, 0);
    // The two ends may differ by at most 15 % of the right end's count.
    EXPECT_NEAR(left, right, 0.15 * right);
}

TEST(BitmapFiles, TwoStatePicturesDiffer) {
    for (const BitmapRow& bitmap : bitmapTable()) {
        if (bitmap.kind != Kind::OnOff && bitmap.kind != Kind::Trigger && bitmap.kind != Kind::Step)
            continue;
        // ASSERT_EQ ends the test at the first two-state bitmap without exactly two pictures,
        // before the second picture is read.
        ASSERT_EQ(bitmap.pictures, 2) << bitmap.id;
        EXPECT_TRUE(restest::picturesDiffer(image(bitmap.id), bitmap.pictureHeight, 0, 1)) << "bitmap " << bitmap.id;
    }
}

TEST(BitmapFiles, EveryRadioCellLooksSelectedOtherwiseThanUnselected) {
    for (const BitmapRow& bitmap : bitmapTable()) {
        if (bitmap.kind != Kind::Radio)
            continue;
        const Image& img = image(bitmap.id);
        // Cells split the picture evenly (the table test checks the divisions are exact). The same
        // cell in picture 1 lies pictureHeight rows lower. One differing pixel is enough, and the
        // loops stop as soon as it is found.
        const int cellWidth = bitmap.width / bitmap.columns, cellHeight = bitmap.pictureHeight / bitmap.rows;
        for (int row = 0; row < bitmap.rows; ++row)
            for (int column = 0; column < bitmap.columns; ++column) {
                bool differs = false;
                for (int y = 0; y < cellHeight && !differs; ++y)
                    for (int x = 0; x < cellWidth && !differs; ++x) {
                        const int px = column * cellWidth + x, py = row * cellHeight + y;
                        differs = !(img.at(px, py) == img.at(px, py + bitmap.pictureHeight));
                    }
                EXPECT_TRUE(differs) << "radio " << bitmap.id << ", cell " << row << ", " << column;
            }
    }
}

TEST(BitmapFiles, DialsAreTransparentOutsideTheirCircle) {
    for (const BitmapRow& bitmap : bitmapTable()) {
        if (!isDial(bitmap))
            continue;
        const Image& img = image(bitmap.id);
        // Distances are taken from pixel centres (x + 0.5). For a 40-wide dial the corner pixel's
        // centre is about 27.6 from the middle, beyond the radius of 20, so it must be fully
        // transparent.
        const double centre = bitmap.width / 2.0, radius = bitmap.width / 2.0;
        for (int k = 0; k < bitmap.pictures; ++k) {
            int opaque = 0;
            for (int y = 0; y < bitmap.pictureHeight; ++y)
                for (int x = 0; x < bitmap.width; ++x) {
                    const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                    if (std::hypot(dx, dy) > radius && img.at(x, k * bitmap.pictureHeight + y).a != 0)
                        ++opaque;
                }
            EXPECT_EQ(opaque, 0) << "dial " << bitmap.id << ", picture " << k;
            // The corners in particular.
            const int last = bitmap.width - 1, top = k * bitmap.pictureHeight, bottom = top + bitmap.pictureHeight - 1;
            // Alphas cannot be negative, so a zero sum means all four corners are fully
            // transparent.
            EXPECT_EQ(img.at(0, top).a + img.at(last, top).a + img.at(0, bottom).a + img.at(last, bottom).a, 0)
                << "dial " << bitmap.id << ", picture " << k;
        }
    }
}

TEST(BitmapFiles, OverlaysAreFramesTransparentInside) {
    // Only the band three pixels wide along the edges may be opaque. Of that band, only the top
    // row and the left column are checked for being drawn. Rows below the first picture are not
    // read.
    constexpr int Border = 3;
    for (int id : {105, 107}) {
        const BitmapRow& bitmap = *findBitmap(id);
        const Image& img = image(id);
        int inside = 0, edge = 0;
        for (int y = 0; y < bitmap.pictureHeight; ++y)
            for (int x = 0; x < bitmap.width; ++x) {
                const bool interior = x >= Border && y >= Border && x < bitmap.width - Border &&
                                      y < bitmap.pictureHeight - Border;
                if (interior && img.at(x, y).a != 0)
                    ++inside;
                if ((x == 0 || y == 0) && img.at(x, y).a == 0)
                    ++edge;
            }
        EXPECT_EQ(inside, 0) << "overlay " << id;
        EXPECT_EQ(edge, 0) << "overlay " << id << ": its outline is drawn";
    }
}

TEST(BitmapFiles, TheSliceSelectorPictureIsItsHandleAndNothingElse) {
    const Image& img = image(64);
    // The top-left 5 × 5 square must be fully opaque and every other pixel fully transparent.
    // ASSERT stops at the first wrong pixel rather than reporting thousands.
    constexpr int Handle = 5;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool handle = x < Handle && y < Handle;
            ASSERT_EQ(img.at(x, y).a, handle ? 255 : 0) << x << ", " << y;
        }
}

TEST(BitmapFiles, BackgroundsAreOpaque) {
    for (const BitmapRow& bitmap : bitmapTable()) {
        // Any alpha below 255 in these background kinds counts as see-through, over every picture
        // of the image.
        if (bitmap.kind != Kind::Frame && bitmap.kind != Kind::Grid && bitmap.kind != Kind::ListRow &&
            bitmap.kind != Kind::RowMarker)
            continue;
        const Image& img = image(bitmap.id);
        int seeThrough = 0;
        for (const Pixel& px : img.pixels)
            seeThrough += px.a != 255;
        EXPECT_EQ(seeThrough, 0) << "bitmap " << bitmap.id;
    }
}

} // namespace
} // namespace qdvres
