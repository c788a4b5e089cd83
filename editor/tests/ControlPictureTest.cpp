// The controls as pixels: a frame painted headless with the Cairo context a
// window uses, then only what became dirty painted again into the same
// picture, as an idle does. Checked by properties: which pixels change and
// which colours the text is drawn in.
#include "editor/CLabelKx.h"
#include "editor/CMenuWithSub.h"
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/MenuTestEngine.h"
#include "editor/tests/PaintTestSupport.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"

#include <gtest/gtest.h>

#include <set>

namespace editortest {
namespace {

constexpr CCoord kWidth = 240, kHeight = 120;
const CColor kBack(90, 90, 96);
// Four text colours far from the background and from each other.
const CColor kColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
const CRect kLabelRect(20, 10, 200, 34);
const CRect kMenuRect(20, 60, 200, 84);

// A frame over a plain background picture, painted into a picture of its
// own size.
class Painted : public PaintedFrame {
protected:
    Painted() : PaintedFrame(kWidth, kHeight, kBack) {}

    // Which of the four text colours appear exactly inside the rectangle.
    std::set<int> coloursIn(const CRect& r) {
        const std::vector<uint32_t> p = pixels();
        std::set<int> found;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                for (int k = 0; k < 4; ++k)
                    if (p[size_t(y * kWidth + x)] == rgb(kColours[k]))
                        found.insert(k);
        return found;
    }
    CLabelKx* addLabel(int colourFlag) {
        CColor colours[4] = {kColours[0], kColours[1], kColours[2], kColours[3]};
        auto* label = new CLabelKx(kLabelRect, &listener, 100, colourFlag, background, kNormalFontBig, colours,
                                   kLeftText);
        if (colourFlag >= 0)
            label->setEditIdx(1, 101);
        section->addView(label);
        return label;
    }

    RecordingListener listener;
};

TEST_F(Painted, ALabelChangesItsPixelsWhenItsTextChangesAndNotWhenTheSameTextComesAgain) {
    CLabelKx* label = addLabel(-1);
    label->setText(100, "Kick");
    paintAll();
    const std::vector<uint32_t> kick = pixels();
    EXPECT_FALSE(changed(std::vector<uint32_t>(kick.size(), rgb(kBack)), kick).isEmpty()) << "the text shows";

    label->setText(100, "Snare");
    const std::vector<CRect> drawn = paintDirty();
    const std::vector<uint32_t> snare = pixels();
    const CRect where = changed(kick, snare);
    EXPECT_FALSE(where.isEmpty());
    EXPECT_EQ(CRect(where).bound(kLabelRect), where) << "only the label's pixels change";
    EXPECT_EQ(drawn, std::vector<CRect>{kLabelRect});

    label->setText(100, "Snare");
    EXPECT_TRUE(paintDirty().empty());
    EXPECT_EQ(pixels(), snare);
}

TEST_F(Painted, AColourFlagLabelDrawsItsTextInTheColourOfItsValue) {
    struct Case {
        float value;
        int colour;
    };
    const Case cases[] = {{0.0f, 0}, {0.5f, 1}, {1.0f, 3}};
    CLabelKx* label = addLabel(0);
    label->setText(100, "Snare");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        label->setValue(101, c.value);
        paintDirty();
        EXPECT_EQ(coloursIn(kLabelRect), std::set<int>{c.colour});
    }
}

TEST_F(Painted, AMenuThatShowsTextChangesPixelsOnANewChoiceOnlyInsideItsRectangle) {
    const char names[] = "Off      Kick$HardKick$SoftSnare    ";
    MenuEngine engine({{"Choice", 0, 3, 9, names, 0}});
    auto* menu = new CMenuWithSub(kMenuRect, &listener, 0, &engine, kColours[0], true, nullptr, nullptr, 0, true,
                                  kLeftText);
    menu->setFont(kNormalFontBig);  // large enough for whole pixels of the colour
    section->addView(menu);
    paintAll();
    const std::vector<uint32_t> off = pixels();
    EXPECT_EQ(coloursIn(kMenuRect), std::set<int>{0});

    menu->setKxValue(2.0f / 3.0f);  // Kick > Soft, drawn by its sub-menu
    paintDirty();
    const std::vector<uint32_t> soft = pixels();
    const CRect where = changed(off, soft);
    EXPECT_FALSE(where.isEmpty());
    EXPECT_EQ(CRect(where).bound(kMenuRect), where);

    // The same choice again changes nothing; another one changes the menu.
    menu->setKxValue(2.0f / 3.0f);
    paintDirty();
    EXPECT_EQ(pixels(), soft);
    menu->setKxValue(1.0f);
    paintDirty();
    const CRect again = changed(soft, pixels());
    EXPECT_FALSE(again.isEmpty());
    EXPECT_EQ(CRect(again).bound(kMenuRect), again);
}

} // namespace
} // namespace editortest
