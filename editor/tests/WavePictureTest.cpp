// The waveform controls as pixels: the test window over the real drum
// engine painted headless with the Cairo context a window uses, checked by
// properties. A sounding slice is drawn in the lamp colour in its own
// columns only; a slice of group level 3 has its bar in the bottom strip; a
// longer attack changes the amplitude envelope's cut-out only where the
// attack lies; the marker pictures stand at the pixel the rule gives.
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace wavetest;
using R = CSampleDisplayQD_c;

constexpr int kRate = 44100;
constexpr int kW = WavePictures::BackgroundWidth;

class Pictures : public testing::Test {
protected:
    void SetUp() override {
        rig.loadPad(0, padFile());
        rig.loadLoop(writeLoop(dir.file("loop.wav"), kRate, 2756));
        rig.cutLoop(16);
    }
    void TearDown() override { rig.editor->close(); }

    std::string padFile() {
        const std::string file = dir.file("pad.wav");
        sampletest::writeWav(file, kRate * 8 / 10, 1, kRate,
                             [](int, int i) { return 0.6 * std::sin(2.0 * M_PI * 220.0 * i / kRate); });
        return file;
    }
    void open() { ASSERT_TRUE(rig.editor->open(nullptr)); }
    std::vector<uint32_t> paint() {
        cairo_surface_t* surface = renderFrame(*rig.editor->getFrame());
        std::vector<uint32_t> p = pixelsOf(surface);
        cairo_surface_destroy(surface);
        return p;
    }
    static uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kW + size_t(x)]; }
    CRect selectorRect() const { return rig.editor->selector->getViewSize(); }

    WavePictures pictures;
    qdvtest::TempDir dir;
    WaveRig rig;
};

TEST_F(Pictures, ASoundingSliceIsDrawnInTheLampColourInItsOwnColumnsOnly) {
    open();
    const uint32_t lamp = rgb(CSliceSelector::ColourLamp);
    for (uint32_t v : paint())
        ASSERT_NE(v, lamp) << "nothing is lit yet";
    {
        InstanceScope held(rig.engine.get());
        rig.slice(5).lamp = true;
    }
    rig.editor->selector->setDirty(true);
    const std::vector<uint32_t> p = paint();
    const CRect r = selectorRect();
    const int first = r.left + rig.editor->selector->getFirstPixel(5);
    const int end = r.left + rig.editor->selector->getEndPixel(5);
    int lit = 0;
    for (int y = 0; y < WavePictures::BackgroundHeight; ++y)
        for (int x = 0; x < kW; ++x)
            if (at(p, x, y) == lamp) {
                ++lit;
                EXPECT_TRUE(x >= first && x < end && y >= r.top && y < r.bottom) << x << "," << y;
            }
    // Its frame's edges and its wave.
    EXPECT_GT(lit, 2 * (end - first));
    EXPECT_EQ(at(p, first, r.top), lamp);
    EXPECT_EQ(at(p, end - 1, r.top), lamp);
    EXPECT_EQ(rig.editor->selector->getSliceColour(5), CSliceSelector::ColourLamp);
    EXPECT_EQ(rig.editor->selector->getSliceColour(4), CSliceSelector::ColourEven);
}

TEST_F(Pictures, ASliceOfLevelThreeHasItsBarInTheBottomStrip) {
    {
        InstanceScope held(rig.engine.get());
        rig.slice(6).group = 3;
    }
    open();
    const std::vector<uint32_t> p = paint();
    const CRect r = selectorRect();
    const int first = r.left + rig.editor->selector->getFirstPixel(6);
    const int end = r.left + rig.editor->selector->getEndPixel(6);
    const uint32_t bar = rgb(CSliceSelector::LevelColours[2]);
    for (int y = 0; y < WavePictures::BackgroundHeight; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inBar = x >= first && x < end && y >= r.bottom - 8 && y < r.bottom - 5;
            EXPECT_EQ(at(p, x, y) == bar, inBar) << x << "," << y;
        }
}

// The pad display shows the whole sample; sustain at the top, so after the
// attack the level stays 1 beyond the picture's right edge.
class PadEnvelope : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        {
            InstanceScope held(rig.engine.get());
            rig.engine->setEditIns(0);
        }
        open();
        d = rig.editor->padDisplay;
        const double frames = kRate * 8 / 10;
        set(R::ZoomRecord, float(std::log2(frames / Vandrel_c::PadDisplayWidth + 1.0) / R::ZoomOctaves));
        set(R::ScrollRecord, 0.0f);
        set(R::AmpEnvFirst + 1, 0.0f);  // hold
        set(R::AmpEnvFirst + 2, 0.0f);  // decay
        set(R::AmpEnvFirst + 3, 1.0f);  // sustain level
        set(R::AmpEnvFirst + 4, 0.0f);  // release
        set(R::ShowFilEnvRecord, 0.0f);
    }
    void set(int record, float v) { d->setValue(WaveEditor::PadDisplayTag + record, v); }
    // How many pixels of a column carry the envelope's colour.
    static int colourIn(const std::vector<uint32_t>& p, int x, const CRect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            n += at(p, x, y) == rgb(WaveEditor::AmpEnvColour) ? 1 : 0;
        return n;
    }

    CSampleDisplayQD_c* d = nullptr;
};

TEST_F(PadEnvelope, ALongerAttackChangesTheCutOutOnlyWhereTheAttackLies) {
    set(R::AmpEnvFirst, 0.0f);
    const std::vector<uint32_t> shortAttack = paint();
    set(R::AmpEnvFirst, 0.5f);
    const std::vector<uint32_t> longAttack = paint();
    const CRect r = WaveEditor::PadDisplayRect;
    const double attack = R::time(0.5f) / 2.0;
    const double step = (d->getViewEnd() - d->getViewStart()) / Vandrel_c::PadDisplayWidth;
    const int attackColumns = int(std::ceil(attack / step));
    ASSERT_GT(attackColumns, 10);
    int changed = 0;
    for (int x = r.left; x < r.right; ++x) {
        bool differs = false;
        for (int y = r.top; y < r.bottom; ++y)
            differs = differs || at(shortAttack, x, y) != at(longAttack, x, y);
        if (differs) {
            ++changed;
            EXPECT_LE(x - r.left, attackColumns) << "column " << x - r.left << " lies after the attack";
        }
    }
    EXPECT_GT(changed, attackColumns / 2);
    // At the start the long attack is still low: more colour, less cut out.
    EXPECT_GT(colourIn(longAttack, r.left + 1, r), colourIn(shortAttack, r.left + 1, r));
    const int after = r.left + attackColumns + 5;
    EXPECT_EQ(colourIn(shortAttack, after, r), colourIn(longAttack, after, r));
}

TEST_F(PadEnvelope, TheMarkerPicturesStandAtThePixelTheRuleGives) {
    {
        InstanceScope held(rig.engine.get());
        WaveRAM2_c& memory = rig.engine->getSampleMemory();
        for (const auto& [field, frame] : {std::pair{WaveRAM2_c::StartFrame, 8000}, {WaveRAM2_c::EndFrame, 30000}}) {
            memory.setParaVal(0, WaveRAM2_c::layerPara(0, field), frame);
            memory.postprocessParaChange(0, WaveRAM2_c::layerPara(0, field));
        }
    }
    const WaveSample_c* s = rig.engine->sessionState().displayedSample;
    ASSERT_EQ(s, rig.engine->getSampleMemory().getSample(0, 0));
    // The engine moves them to the nearest zero crossings.
    ASSERT_NEAR(s->start, 8000, 200);
    ASSERT_NEAR(s->end, 30000, 200);
    set(R::ZoomRecord, 0.5f);
    const std::vector<uint32_t> p = paint();
    const double perPixel = std::exp2(6.5);
    const CRect r = WaveEditor::PadDisplayRect;
    struct Marker {
        int frame;
        CColor colour;
    };
    const Marker markers[] = {{s->start, WavePictures::StartMarkerColour}, {s->end, WavePictures::EndMarkerColour}};
    for (const Marker m : markers) {
        const int pixel = int(double(m.frame) / perPixel) - 1;
        const int x0 = r.left + pixel;
        // The wedge: full width one row above the bottom edge, its tip on
        // the top row of the picture, which stands on the bottom edge.
        int leftmost = -1;
        for (int x = r.left; x < r.right && leftmost < 0; ++x)
            if (at(p, x, r.bottom - 2) == rgb(m.colour))
                leftmost = x;
        EXPECT_EQ(leftmost, x0) << m.frame;
        EXPECT_EQ(at(p, x0 + WavePictures::MarkerWidth / 2, r.bottom - WavePictures::MarkerHeight), rgb(m.colour));
        EXPECT_NE(at(p, x0 + WavePictures::MarkerWidth / 2, r.bottom - WavePictures::MarkerHeight - 1), rgb(m.colour));
    }
}

} // namespace
