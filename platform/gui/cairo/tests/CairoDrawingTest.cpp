// The painting context: each call changes pixels only inside its clipped
// rectangle and follows the kit's pixel rules; text is placed by its
// alignment; bitmaps copy, blend by alpha and pick pictures of a strip.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/cairo/CairoDrawContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace VSTGUI;

constexpr uint32_t Sentinel = 0xFF123456u;

// An RGB24 surface filled with the sentinel colour, and a context that
// remembers the clipped rectangle of its last call.
class Canvas {
public:
    Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), context(surface) {
        fill(Sentinel);
    }
    ~Canvas() { cairo_surface_destroy(surface); }
    void fill(uint32_t value) {
        cairo_surface_flush(surface);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                row(y)[x] = value;
        cairo_surface_mark_dirty(surface);
    }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    uint32_t* row(int y) {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                           y * cairo_image_surface_get_stride(surface));
    }
    // The colour at a pixel (RGB24: the top byte means nothing).
    uint32_t at(int x, int y) {
        cairo_surface_flush(surface);
        return row(y)[x] & 0xFFFFFFu;
    }
    std::vector<uint32_t> snapshot() {
        std::vector<uint32_t> all;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                all.push_back(at(x, y));
        return all;
    }

    struct Recorder : CairoDrawContext {
        using CairoDrawContext::CairoDrawContext;
        void render(const DrawOp& op) override {
            lastClipped = op.clipped;
            CairoDrawContext::render(op);
        }
        CRect lastClipped;
    };

    cairo_surface_t* surface;
    Recorder context;
};

constexpr uint32_t rgb(const CColor& c) { return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue; }

TEST(CairoDrawing, EveryCallChangesPixelsOnlyInsideItsClippedRectangle) {
    auto* picture = new CBitmap(30, 30, std::vector<uint32_t>(900, 0xFF00FF00u));
    struct Case {
        const char* name;
        std::function<void(CDrawContext&)> draw;
    };
    const Case cases[] = {
        {"filled rectangle", [](CDrawContext& c) { c.fillRect(CRect(-10, -10, 200, 200)); }},
        {"stroked rectangle", [](CDrawContext& c) {
             c.setLineWidth(4);
             c.drawRect(CRect(10, 10, 30, 30));
         }},
        {"wide diagonal line", [](CDrawContext& c) {
             c.setLineWidth(5);
             c.drawLine(CPoint(0, 0), CPoint(79, 59));
         }},
        {"dashed line", [](CDrawContext& c) {
             c.setLineStyle(kLineOnOffDash);
             c.drawLine(CPoint(0, 30), CPoint(79, 30));
         }},
        {"point", [](CDrawContext& c) { c.drawPoint(CPoint(30, 30), CColor(1, 2, 3)); }},
        {"opaque text", [](CDrawContext& c) {
             c.setFont(kNormalFontBig);
             c.drawString("Snare Drum 2", CRect(0, 20, 80, 40), true, kLeftText);
         }},
        {"copied bitmap", [&](CDrawContext& c) { picture->draw(&c, CRect(10, 10, 50, 50)); }},
        {"blended bitmap", [&](CDrawContext& c) { picture->drawAlphaBlend(&c, CRect(10, 10, 50, 50), {}, 100); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Canvas canvas(80, 60);
        canvas.context.setFillColor(CColor(200, 10, 10));
        canvas.context.setFrameColor(CColor(10, 200, 10));
        canvas.context.setFontColor(CColor(10, 10, 200));
        canvas.context.setOffset(CPoint(3, 2));
        canvas.context.setClipRect(CRect(12, 15, 40, 38));  // local; device (15, 17) to (43, 40)
        const std::vector<uint32_t> before = canvas.snapshot();
        test.draw(canvas.context);
        const CRect allowed = canvas.context.lastClipped;
        EXPECT_FALSE(allowed.isEmpty());
        int changed = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.at(x, y) != before[size_t(y * canvas.width() + x)]) {
                    ++changed;
                    EXPECT_TRUE(allowed.pointInside(CPoint(x, y))) << "pixel " << x << "," << y;
                }
        EXPECT_GT(changed, 0);
    }
    picture->forget();
}

TEST(CairoDrawing, ShapesCoverThePixelsTheKitsRulesGive) {
    Canvas canvas(40, 40);
    auto& c = canvas.context;
    const CColor fill(200, 0, 0), frame(0, 0, 200);
    c.setFillColor(fill);
    c.setFrameColor(frame);
    c.setLineWidth(2);
    c.drawRect(CRect(5, 5, 15, 12), kDrawFilledAndStroked);
    for (int y = 4; y < 13; ++y)
        for (int x = 4; x < 16; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 12;
            const bool ring = inside && (x < 7 || x >= 13 || y < 7 || y >= 10);
            const uint32_t want = !inside ? (Sentinel & 0xFFFFFFu) : ring ? rgb(frame) : rgb(fill);
            EXPECT_EQ(canvas.at(x, y), want) << x << "," << y;
        }

    // A line of width 1 covers both end pixels and nothing beyond.
    c.setLineWidth(1);
    c.drawLine(CPoint(20, 30), CPoint(30, 30));
    for (int x = 18; x < 33; ++x)
        EXPECT_EQ(canvas.at(x, 30), x >= 20 && x <= 30 ? rgb(frame) : (Sentinel & 0xFFFFFFu)) << x;
    EXPECT_EQ(canvas.at(25, 29), Sentinel & 0xFFFFFFu);
    EXPECT_EQ(canvas.at(25, 31), Sentinel & 0xFFFFFFu);
    // A 45-degree line of width 1: exactly its diagonal.
    c.drawLine(CPoint(20, 0), CPoint(25, 5));
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(canvas.at(20 + i, i), rgb(frame)) << i;
        EXPECT_EQ(canvas.at(21 + i, i), Sentinel & 0xFFFFFFu) << i;
    }
}

// Columns of the rectangle that hold any ink darker than the white ground.
std::vector<int> inkColumns(Canvas& canvas, const CRect& r) {
    std::vector<int> columns;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if ((canvas.at(x, y) & 0xFF) < 0xC0) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(CairoDrawing, TextIsPlacedByItsAlignment) {
    const CRect box(10, 5, 150, 25);
    struct Case {
        CHoriTxtAlign align;
        const char* name;
    };
    for (const Case& test : {Case{kLeftText, "left"}, Case{kCenterText, "centre"}, Case{kRightText, "right"}}) {
        SCOPED_TRACE(test.name);
        Canvas canvas(160, 30);
        canvas.fill(0xFFFFFFFFu);
        canvas.context.setFont(kNormalFont);
        canvas.context.setFontColor(kBlackCColor);
        canvas.context.drawString("Kick 2", box, false, test.align);
        const std::vector<int> ink = inkColumns(canvas, box);
        ASSERT_FALSE(ink.empty());
        const int first = ink.front(), last = ink.back();
        if (test.align == kLeftText) {
            EXPECT_LE(first - box.left, 2);
        }
        if (test.align == kRightText) {
            EXPECT_GE(last, box.right - 3) << "ends within 2 pixels of the edge";
            EXPECT_LT(last, box.right);
        }
        if (test.align == kCenterText) {
            EXPECT_LE(std::abs((first - box.left) - (box.right - 1 - last)), 2);
        }
        // The measured width spans the ink.
        const CCoord width = canvas.context.getStringWidth("Kick 2");
        EXPECT_GE(width, last - first + 1);
        EXPECT_LE(width, last - first + 4);
    }
    Canvas canvas(10, 10);
    canvas.context.setFont(kNormalFontVerySmall);
    const CCoord small = canvas.context.getStringWidth("Hi-Hat Open");
    canvas.context.setFont(kNormalFontBig);
    EXPECT_GT(canvas.context.getStringWidth("Hi-Hat Open"), small);
}

// A text too wide for its rectangle is drawn fitted: the narrow face is
// narrower than the regular one, and the fitted text's ink keeps its
// alignment inside the rectangle instead of running to its right edge.
TEST(CairoDrawing, AWideTextIsDrawnNarrowerWithinItsRectangle) {
    Canvas measuring(10, 10);
    CDrawContext::State_t regular = measuring.context.getState();
    regular.fontSize = 11;
    CDrawContext::State_t narrow = regular;
    narrow.narrow = true;
    cairo_t* cr = measuring.context.getCairo();
    EXPECT_LT(CairoDrawContext::textWidth(cr, "Acoustic Bass", narrow),
              CairoDrawContext::textWidth(cr, "Acoustic Bass", regular) * 95 / 100);

    struct Case {
        const char* text;
        CRect box;
    } cases[] = {{"127", CRect(10, 5, 28, 17)}, {"-1.0000", CRect(10, 5, 46, 18)}, {"Acoustic Bass Drum", CRect(10, 5, 62, 17)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(80, 25);
        canvas.fill(0xFFFFFFFFu);
        canvas.context.setFont(kNormalFontSmall);
        canvas.context.setFontColor(kBlackCColor);
        canvas.context.drawString(c.text, c.box, false, kCenterText);
        const std::vector<int> ink = inkColumns(canvas, CRect(0, 0, 80, 25));
        ASSERT_FALSE(ink.empty());
        // Centred: ink on both sides starts at least a pixel in from the edge.
        EXPECT_GE(ink.front(), c.box.left);
        EXPECT_LT(ink.back(), c.box.right - 1);
        EXPECT_LE(std::abs((ink.front() - c.box.left) - (c.box.right - 1 - ink.back())), 2);
    }
}

TEST(CairoDrawing, TextIsCentredVerticallyAndCutAtItsRectangle) {
    Canvas canvas(100, 40);
    canvas.fill(0xFFFFFFFFu);
    canvas.context.setFont(kNormalFontBig);
    canvas.context.drawString("HHHH", CRect(0, 0, 100, 40), false, kLeftText);
    int top = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if ((canvas.at(x, y) & 0xFF) < 0x80) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // Capitals sit a little above the middle (the line's descent is below them).
    EXPECT_NEAR((top + bottom) / 2.0, 19.5, 3.0);

    // A rectangle lower than the text: nothing outside it.
    Canvas cut(100, 40);
    cut.fill(0xFFFFFFFFu);
    cut.context.setFont(kNormalFontBig);
    cut.context.drawString("Ggjy", CRect(0, 15, 100, 20), false, kLeftText);
    for (int y = 0; y < 40; ++y) {
        if (y >= 15 && y < 20)
            continue;
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(cut.at(x, y), 0xFFFFFFu) << x << "," << y;
    }
}

// Texts that are no UTF-8, or that a byte cut broke, drawn one after the
// other on one context: each draws (its bad bytes as U+FFFD) and the fill
// after it covers its rectangle exactly.
TEST(CairoDrawing, TextOfAnyEncodingDrawsAndTheCallsAfterItStillDraw) {
    std::string tenThousand;
    for (int i = 0; i < 10000; ++i)
        tenThousand += i % 3 == 0 ? "\xC3\xA9" : "k";  // é and k
    const std::string withNul("Kick\0Snare", 10);
    struct Case {
        const char* name;
        std::string text;
        const char* drawnAs;  // the repaired text, drawn the same; null: the text itself
    };
    const Case cases[] = {
        {"Latin-1 file name", "Caf\xE9.wav", "Caf\xEF\xBF\xBD.wav"},
        {"lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"cut inside a two-byte character", "Tom \xC3", "Tom \xEF\xBF\xBD"},
        {"cut inside a three-byte character", "5 \xE2\x82", "5 \xEF\xBF\xBD"},
        {"cut inside a four-byte character", "G \xF0\x9D\x84", "G \xEF\xBF\xBD"},
        {"surrogate", "x\xED\xA0\x80y", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"},
        {"noncharacter", "x\xEF\xBF\xBEy", "x\xEF\xBF\xBDy"},
        {"overlong slash", "x\xC0\xAFy", "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
        {"NUL inside", withNul, "Kick"},
        {"10,000 characters", tenThousand, nullptr},
        {"well-formed", "Hi-Hat \xE2\x80\x93 Open", nullptr},
    };
    Canvas canvas(200, 60);
    canvas.fill(0xFFFFFFFFu);
    const CRect text(0, 0, 200, 30), fill(0, 34, 200, 60);
    const CColor fillColour(20, 140, 220);
    int round = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        canvas.context.setFillColor(kWhiteCColor);
        canvas.context.fillRect(CRect(0, 0, 200, 60));
        canvas.context.setFont(kNormalFont);
        canvas.context.setFontColor(kBlackCColor);
        canvas.context.drawString(test.text.c_str(), text, false, kLeftText);
        EXPECT_FALSE(inkColumns(canvas, text).empty()) << "the text drew";
        if (test.drawnAs) {
            const std::vector<uint32_t> drawn = canvas.snapshot();
            Canvas same(200, 60);
            same.fill(0xFFFFFFFFu);
            same.context.setFont(kNormalFont);
            same.context.setFontColor(kBlackCColor);
            same.context.drawString(test.drawnAs, text, false, kLeftText);
            EXPECT_EQ(same.snapshot(), drawn) << "drawn as its repair";
            EXPECT_EQ(canvas.context.getStringWidth(test.text.c_str()), same.context.getStringWidth(test.drawnAs));
        }
        EXPECT_GT(canvas.context.getStringWidth(test.text.c_str()), 0);
        // A colour of its own each round: the fill of this round, not an old one.
        const CColor colour(fillColour.red, fillColour.green, uint8_t(fillColour.blue - round++));
        canvas.context.setFillColor(colour);
        canvas.context.fillRect(fill);
        for (int y = fill.top; y < fill.bottom; ++y)
            for (int x = fill.left; x < fill.right; ++x)
                ASSERT_EQ(canvas.at(x, y), rgb(colour)) << x << "," << y;
    }
}

// A Cairo context put in error by any call draws nothing more; the kit's
// context replaces it before its next call.
TEST(CairoDrawing, AContextThatFailedStartsAfreshAtTheNextCall) {
    Canvas canvas(40, 20);
    canvas.fill(0xFFFFFFFFu);
    cairo_restore(canvas.context.getCairo());  // a restore without a save: an error for good
    ASSERT_NE(cairo_status(canvas.context.getCairo()), CAIRO_STATUS_SUCCESS);
    canvas.context.setFillColor(CColor(200, 10, 10));
    canvas.context.fillRect(CRect(5, 5, 15, 15));
    EXPECT_EQ(canvas.at(10, 10), rgb(CColor(200, 10, 10)));
    EXPECT_EQ(cairo_status(canvas.context.getCairo()), CAIRO_STATUS_SUCCESS);

    cairo_restore(canvas.context.getCairo());
    EXPECT_GT(canvas.context.getStringWidth("Clap"), 0) << "measuring starts afresh too";

    // A font family that is no UTF-8 fails inside the call; the next draws.
    auto* broken = new CFontDesc("Caf\xE9", 12);
    canvas.context.setFont(broken);
    canvas.context.drawString("Rim", CRect(0, 0, 40, 20));
    canvas.context.setFillColor(CColor(10, 200, 10));
    canvas.context.fillRect(CRect(20, 5, 30, 15));
    EXPECT_EQ(canvas.at(25, 10), rgb(CColor(10, 200, 10)));
    canvas.context.setFont(kNormalFont);
    broken->forget();
}

TEST(CairoDrawing, TransparentPixelsOfABitmapShowWhatLiesBelow) {
    // Left half transparent, right half opaque blue.
    std::vector<uint32_t> pixels(20 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[size_t(y * 20 + x)] = x < 10 ? 0u : 0xFF0000FFu;
    auto* picture = new CBitmap(20, 10, pixels);
    Canvas canvas(40, 20);
    canvas.context.setFillColor(CColor(255, 0, 0));
    canvas.context.fillRect(CRect(0, 0, 40, 20));
    picture->drawTransparent(&canvas.context, CRect(5, 5, 25, 15));
    EXPECT_EQ(canvas.at(7, 7), 0xFF0000u) << "alpha 0 shows the red below";
    EXPECT_EQ(canvas.at(20, 7), 0x0000FFu);
    // At alpha 128, half of each.
    picture->drawAlphaBlend(&canvas.context, CRect(5, 5, 25, 15), {}, 128);
    const uint32_t mixed = canvas.at(20, 7);
    EXPECT_EQ(mixed & 0xFF00FF00u, 0u);
    EXPECT_NEAR(int(mixed & 0xFF), 255, 1) << "blue drawn over blue stays blue";
    // A copy ignores alpha: the transparent half is drawn as it is stored (black).
    picture->draw(&canvas.context, CRect(5, 5, 25, 15));
    EXPECT_EQ(canvas.at(7, 7), 0x000000u);
    picture->forget();
}

TEST(CairoDrawing, AnOffsetOfKTimesTheHeightDrawsPictureKOfAStrip) {
    // Three 8 x 6 pictures stacked: red, green, blue.
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    std::vector<uint32_t> pixels;
    for (uint32_t c : colours)
        pixels.insert(pixels.end(), 8 * 6, c);
    auto* strip = new CBitmap(8, 18, pixels);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Canvas canvas(20, 20);
        strip->draw(&canvas.context, CRect(4, 4, 12, 10), CPoint(0, k * 6));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 4 && x < 12 && y >= 4 && y < 10;
                ASSERT_EQ(canvas.at(x, y), inside ? (colours[k] & 0xFFFFFFu) : (Sentinel & 0xFFFFFFu))
                    << x << "," << y;
            }
    }
    strip->forget();
}

} // namespace
