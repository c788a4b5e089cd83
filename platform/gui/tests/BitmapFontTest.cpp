// Bitmaps by resource id through the loader, counted; pictures that cannot
// be used are 0 by 0; pictures of a designed size read when first wanted;
// the shared fonts outlive any count.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace guitest {
namespace {

using namespace VSTGUI;

class Bitmaps : public testing::Test {
protected:
    // Each test sets its own loader, often a lambda that holds references to the test's locals;
    // resetting keeps the next test from calling it.
    void TearDown() override { CBitmap::setLoader(nullptr); }
};

TEST_F(Bitmaps, AnIdAsksTheLoaderForItsFiveDigitName) {
    std::vector<std::string> asked;
    CBitmap::setLoader([&](const char* name, CBitmap::Image_t& image) {
        asked.push_back(name);
        if (std::string(name) != "bmp00042")
            return false;
        image.width = 3;
        image.height = 2;
        image.pixels = {1, 2, 3, 4, 5, 6};
        return true;
    });
    auto* found = new CBitmap(42);
    auto* missing = new CBitmap(600);
    // A negative id produces no name and no call to the loader.
    auto* none = new CBitmap(-1);  // never asked
    // Ids are padded to five digits: 42 asks for bmp00042 and 600 for bmp00600.
    EXPECT_EQ(asked, (std::vector<std::string>{"bmp00042", "bmp00600"}));
    EXPECT_EQ(found->getWidth(), 3);
    EXPECT_EQ(found->getHeight(), 2);
    // With width 3, pixel (2, 1) sits at index 1 times 3 plus 2, the sixth value, which is 6.
    EXPECT_EQ(found->getPixel(2, 1), 6u);
    EXPECT_EQ(found->getResourceId(), 42);
    EXPECT_TRUE(found->isLoaded());
    // A failed or skipped load leaves no pixels and a 0 by 0 size.
    for (CBitmap* b : {missing, none}) {
        EXPECT_EQ(b->getWidth(), 0);
        EXPECT_EQ(b->getHeight(), 0);
        EXPECT_FALSE(b->isLoaded());
        EXPECT_EQ(b->getPixels(), nullptr);
    }
    // Counted: held twice, it goes at the second forget.
    found->remember();
    // new gives one reference and remember a second, so the first forget keeps the bitmap and the
    // second frees it.
    EXPECT_EQ(found->getNbReference(), 2);
    found->forget();
    found->forget();
    missing->forget();
    none->forget();
    EXPECT_EQ(CBitmap::resourceName(7), "bmp00007");
    // Five digits is padding, not a limit: 12345 needs no padding at all.
    EXPECT_EQ(CBitmap::resourceName(12345), "bmp12345");
}

// A picture whose designed size the source tells has that size at once and
// is read when first wanted, once, whichever of two threads asks; one that
// cannot be read then is 0 by 0; one read at another size takes it.
TEST_F(Bitmaps, APictureOfADesignedSizeIsReadWhenFirstWantedAndOnce) {
    std::atomic<int> reads{0};
    CBitmap::Source_t source;
    // Ids 40 to 42 report 4 by 2 without any file being read.
    source.designedSize = [](int id, int& w, int& h) {
        if (id < 40 || id > 42)
            return false;
        w = 4;
        h = 2;
        return true;
    };
    source.loader = [&reads](const char* name, CBitmap::Image_t& image) {
        ++reads;
        if (std::string(name) == "bmp00041")
            return false;  // missing
        // bmp00042 is read 2 pixels wide although it was designed 4 wide, to show the read size
        // replacing the designed one.
        image.width = std::string(name) == "bmp00042" ? 2 : 4;
        image.height = 2;
        image.pixels.assign(size_t(image.width) * 2, 7u);
        return true;
    };
    CBitmap::setSource(source);
    auto* shown = new CBitmap(40);
    auto* missing = new CBitmap(41);
    auto* other = new CBitmap(42);
    EXPECT_EQ(reads.load(), 0);
    for (CBitmap* b : {shown, missing, other}) {
        EXPECT_EQ(b->getWidth(), 4);
        EXPECT_EQ(b->getHeight(), 2);
    }
    EXPECT_EQ(reads.load(), 0) << "the size needs no reading";
    // Two threads want the pixels at once: one reading.
    const uint32_t* seen[2] = {};
    // Both threads ask for the pixels of the same bitmap at once; the loader must run only once
    // and both threads must get the same buffer.
    std::thread a([&] { seen[0] = shown->getPixels(); });
    std::thread b([&] { seen[1] = shown->getPixels(); });
    a.join();
    b.join();
    EXPECT_EQ(reads.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(shown->getPixel(3, 1), 7u);
    // isLoaded on a bitmap not yet read triggers the read; the failed read drops the designed size
    // to 0 by 0.
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(missing->getWidth(), 0);
    EXPECT_EQ(missing->getPixels(), nullptr);
    EXPECT_TRUE(other->isLoaded());
    EXPECT_EQ(other->getWidth(), 2);
    // One read each for shown, missing and other; the earlier getWidth calls caused no reads.
    EXPECT_EQ(reads.load(), 3);
    for (CBitmap* bitmap : {shown, missing, other})
        bitmap->forget();
}

TEST_F(Bitmaps, APictureOfAnUnusableSizeOrCountIsZeroByZero) {
    struct Case {
        const char* name;
        int width, height;
        size_t pixels;
        bool usable;
    };
    // MaxSide is the largest side allowed on either axis, a side of zero or below is refused, and
    // the pixel count must equal width times height exactly.
    const Case cases[] = {
        {"usable", 4, 3, 12, true},
        {"the widest usable", CBitmap::MaxSide, 1, size_t(CBitmap::MaxSide), true},
        {"one pixel too wide", CBitmap::MaxSide + 1, 1, size_t(CBitmap::MaxSide) + 1, false},
        {"one pixel too high", 1, CBitmap::MaxSide + 1, size_t(CBitmap::MaxSide) + 1, false},
        {"no width", 0, 3, 0, false},
        {"a negative height", 3, -2, 0, false},
        {"too few pixels", 4, 3, 11, false},
        {"too many pixels", 4, 3, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loader is set anew for each case; the lambda holds c by reference, which is valid
        // only for this pass of the loop.
        CBitmap::setLoader([&](const char*, CBitmap::Image_t& image) {
            image.width = c.width;
            image.height = c.height;
            image.pixels.assign(c.pixels, 0xff000000u);
            return true;
        });
        auto* loaded = new CBitmap(1);
        // The same rules apply to a bitmap built from pixels as to one that is loaded.
        auto* made = new CBitmap(c.width, c.height, std::vector<uint32_t>(c.pixels, 0u));
        EXPECT_EQ(loaded->isLoaded(), c.usable);
        EXPECT_EQ(made->isLoaded(), c.usable);
        // An unusable picture is 0 by 0, whatever size the loader gave.
        EXPECT_EQ(loaded->getWidth(), c.usable ? c.width : 0);
        loaded->forget();
        made->forget();
    }
}

TEST(Pixels, ColoursArePremultipliedByAlpha) {
    EXPECT_EQ(CBitmap::pixelOf(CColor(255, 128, 0, 255)), 0xffff8000u);
    EXPECT_EQ(CBitmap::pixelOf(CColor(255, 255, 255, 0)), 0x00000000u);
    // Each colour byte is scaled by an alpha of 128 out of 255: 200 gives 100 (0x64), 100 gives 50
    // (0x32) and 50 gives 25 (0x19).
    EXPECT_EQ(CBitmap::pixelOf(CColor(200, 100, 50, 128)), 0x80643219u);
    // colourOf returns the stored channels as they are, still premultiplied.
    EXPECT_EQ(CBitmap::colourOf(0x80643219u), CColor(100, 50, 25, 128));
    CBitmap blank(2, 2);
    EXPECT_EQ(blank.getPixel(1, 1), 0u);
}

TEST(SharedFonts, ComeFromOneTableAndOutliveAnyCount) {
    // Listed in the table's order, so the loop checks each font against its own row and checks
    // that sizes rise along the table.
    CFontDesc* shared[] = {kNormalFontVerySmall, kNormalFontSmall, kNormalFont, kNormalFontBig};
    for (int i = 0; i < CFontDesc::SharedFontCount; ++i) {
        EXPECT_STREQ(shared[i]->getName(), CFontDesc::sharedFontTable[i].name);
        EXPECT_EQ(shared[i]->getSize(), CFontDesc::sharedFontTable[i].size);
        EXPECT_STREQ(shared[i]->getName(), "DejaVu Sans");
        if (i > 0) {
            EXPECT_GT(shared[i]->getSize(), shared[i - 1]->getSize());
        }
        // Forgotten more often than remembered, it stays.
        shared[i]->remember();
        // Three forgets against one remember would free a counted object, but a shared font must
        // stay alive with its size unchanged.
        for (int k = 0; k < 3; ++k)
            shared[i]->forget();
        EXPECT_TRUE(CReferenceCounter::isAlive(shared[i]));
        EXPECT_EQ(shared[i]->getSize(), CFontDesc::sharedFontTable[i].size);
    }
    // A font of one's own is counted like any object.
    auto* own = new CFontDesc("DejaVu Sans", 13, kBoldFace);
    own->remember();
    own->forget();
    // Unlike the shared fonts, this one follows its count: one remember and one forget leave the
    // reference from new, and the last forget frees it.
    EXPECT_EQ(own->getNbReference(), 1);
    EXPECT_EQ(own->getStyle(), kBoldFace);
    own->forget();
}

} // namespace
} // namespace guitest
