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

const std::string& folder() {
    static const std::string path = QDV_RESOURCE_FOLDER;
    return path;
}

// Every bitmap, read once per test binary.
const Image& image(int id) {
    static std::map<int, Image> images;
    auto it = images.find(id);
    if (it == images.end())
        it = images.emplace(id, restest::readPng(bitmapPath(folder(), id))).first;
    return it->second;
}

// Pixels of a dial picture drawn in its accent: opaque enough and near the
// accent's colour.
int accentPixels(const Image& img, const BitmapSpec& spec, int picture) {
    constexpr int Tolerance = 60;
    int count = 0;
    for (int y = 0; y < spec.pictureHeight; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const Pixel& px = img.at(x, picture * spec.pictureHeight + y);
            const int distance = std::abs(px.r - spec.accent.r) + std::abs(px.g - spec.accent.g) +
                                 std::abs(px.b - spec.accent.b);
            if (px.a >= 128 && distance <= Tolerance)
                ++count;
        }
    return count;
}

bool isDial(const BitmapSpec& spec) { return spec.kind == Kind::Knob || spec.kind == Kind::BipolarKnob; }

TEST(BitmapFiles, EveryIdExistsAtItsSizeAndNothingElse) {
    std::set<std::string> expected;
    for (const BitmapSpec& spec : bitmapTable()) {
        SCOPED_TRACE("bitmap " + std::to_string(spec.id));
        const Image& img = image(spec.id);
        ASSERT_TRUE(img.loaded()) << bitmapPath(folder(), spec.id);
        EXPECT_EQ(img.width, spec.width);
        // Strips: exactly pictures x picture height.
        EXPECT_EQ(img.height, spec.pictures * spec.pictureHeight);
        expected.insert(bitmapFileName(spec.id));
    }
    std::set<std::string> present;
    // The factory kit shares the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        if (entry.path().extension() != ".QD_V_Kit")
            present.insert(entry.path().filename().string());
    EXPECT_EQ(present, expected);
}

TEST(BitmapFiles, ConsecutivePicturesOfEveryStripDiffer) {
    for (const BitmapSpec& spec : bitmapTable()) {
        for (int k = 0; k + 1 < spec.pictures; ++k) {
            EXPECT_TRUE(restest::picturesDiffer(image(spec.id), spec.pictureHeight, k, k + 1))
                << "bitmap " << spec.id << ", pictures " << k << " and " << k + 1;
        }
    }
}

TEST(BitmapFiles, TheLitArcOfADialGrowsWithThePicture) {
    int dials = 0;
    for (const BitmapSpec& spec : bitmapTable()) {
        if (spec.kind != Kind::Knob)
            continue;
        ++dials;
        SCOPED_TRACE("dial " + std::to_string(spec.id));
        const Image& img = image(spec.id);
        int previous = accentPixels(img, spec, 0);
        EXPECT_EQ(previous, 0) << "the first picture shows no arc";
        for (int k = 1; k < spec.pictures; ++k) {
            const int lit = accentPixels(img, spec, k);
            EXPECT_GE(lit, previous) << "picture " << k;
            previous = lit;
        }
        // The full arc: roughly the ring's length times its width.
        const double ring = spec.width * 0.4;
        const double expected = 2.0 * M_PI * ring * (spec.sweepDegrees / 360.0) * std::max(2.0, spec.width * 0.09);
        EXPECT_GT(previous, 0.6 * expected);
        EXPECT_LT(previous, 1.4 * expected);
    }
    EXPECT_EQ(dials, 5);   // 40, 41, 43, 54 and the three-picture wave knob 42
}

TEST(BitmapFiles, TheBipolarArcGrowsFromTheMiddleEitherWay) {
    const BitmapSpec& spec = *findBitmap(55);
    const Image& img = image(55);
    const int middle = spec.pictures / 2;
    EXPECT_EQ(accentPixels(img, spec, middle), 0);
    for (int k = middle; k > 0; --k) {
        EXPECT_GE(accentPixels(img, spec, k - 1), accentPixels(img, spec, k)) << "picture " << k - 1;
    }
    for (int k = middle; k + 1 < spec.pictures; ++k) {
        EXPECT_GE(accentPixels(img, spec, k + 1), accentPixels(img, spec, k)) << "picture " << k + 1;
    }
    // Both ends light half the sweep.
    const int left = accentPixels(img, spec, 0), right = accentPixels(img, spec, spec.pictures - 1);
    EXPECT_GT(left, 0);
    EXPECT_NEAR(left, right, 0.15 * right);
}

TEST(BitmapFiles, TwoStatePicturesDiffer) {
    for (const BitmapSpec& spec : bitmapTable()) {
        if (spec.kind != Kind::OnOff && spec.kind != Kind::Trigger && spec.kind != Kind::Step)
            continue;
        ASSERT_EQ(spec.pictures, 2) << spec.id;
        EXPECT_TRUE(restest::picturesDiffer(image(spec.id), spec.pictureHeight, 0, 1)) << "bitmap " << spec.id;
    }
}

TEST(BitmapFiles, EveryRadioCellLooksSelectedOtherwiseThanUnselected) {
    for (const BitmapSpec& spec : bitmapTable()) {
        if (spec.kind != Kind::Radio)
            continue;
        const Image& img = image(spec.id);
        const int cellWidth = spec.width / spec.columns, cellHeight = spec.pictureHeight / spec.rows;
        for (int row = 0; row < spec.rows; ++row)
            for (int column = 0; column < spec.columns; ++column) {
                bool differs = false;
                for (int y = 0; y < cellHeight && !differs; ++y)
                    for (int x = 0; x < cellWidth && !differs; ++x) {
                        const int px = column * cellWidth + x, py = row * cellHeight + y;
                        differs = !(img.at(px, py) == img.at(px, py + spec.pictureHeight));
                    }
                EXPECT_TRUE(differs) << "radio " << spec.id << ", cell " << row << ", " << column;
            }
    }
}

TEST(BitmapFiles, DialsAreTransparentOutsideTheirCircle) {
    for (const BitmapSpec& spec : bitmapTable()) {
        if (!isDial(spec))
            continue;
        const Image& img = image(spec.id);
        const double centre = spec.width / 2.0, radius = spec.width / 2.0;
        for (int k = 0; k < spec.pictures; ++k) {
            int opaque = 0;
            for (int y = 0; y < spec.pictureHeight; ++y)
                for (int x = 0; x < spec.width; ++x) {
                    const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                    if (std::hypot(dx, dy) > radius && img.at(x, k * spec.pictureHeight + y).a != 0)
                        ++opaque;
                }
            EXPECT_EQ(opaque, 0) << "dial " << spec.id << ", picture " << k;
            // The corners in particular.
            const int last = spec.width - 1, top = k * spec.pictureHeight, bottom = top + spec.pictureHeight - 1;
            EXPECT_EQ(img.at(0, top).a + img.at(last, top).a + img.at(0, bottom).a + img.at(last, bottom).a, 0)
                << "dial " << spec.id << ", picture " << k;
        }
    }
}

TEST(BitmapFiles, OverlaysAreFramesTransparentInside) {
    constexpr int Border = 3;
    for (int id : {105, 107}) {
        const BitmapSpec& spec = *findBitmap(id);
        const Image& img = image(id);
        int inside = 0, edge = 0;
        for (int y = 0; y < spec.pictureHeight; ++y)
            for (int x = 0; x < spec.width; ++x) {
                const bool interior = x >= Border && y >= Border && x < spec.width - Border &&
                                      y < spec.pictureHeight - Border;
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
    constexpr int Handle = 5;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool handle = x < Handle && y < Handle;
            ASSERT_EQ(img.at(x, y).a, handle ? 255 : 0) << x << ", " << y;
        }
}

TEST(BitmapFiles, BackgroundsAreOpaque) {
    for (const BitmapSpec& spec : bitmapTable()) {
        if (spec.kind != Kind::Frame && spec.kind != Kind::Grid && spec.kind != Kind::ListRow &&
            spec.kind != Kind::RowMarker)
            continue;
        const Image& img = image(spec.id);
        int seeThrough = 0;
        for (const Pixel& px : img.pixels)
            seeThrough += px.a != 255;
        EXPECT_EQ(seeThrough, 0) << "bitmap " << spec.id;
    }
}

} // namespace
} // namespace qdvres
