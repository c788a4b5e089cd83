// The generator, sampler and voice pages of the product editor on the real
// engine, headless: every control where its page places it (one table for
// the drum models, the Diro Raver, the layer table, the waveform page and
// the voice pages of pads and loops); the generator choices and their
// frames; the waveform page's layer steps; the Diro Raver wave knob's
// short drag; the sample drop areas (drops, marks, refusals, clicks); the
// pages as pixels.
#include "editor/tests/PagePlacement.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "samples/WaveSample_c.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
namespace F = VandrelFrame;

// Settings the pages follow.
constexpr int GeneratorType = 5230, SampleDisplaySetting = 5229, PadDisplayState = 5567, SampleBrowserOn = 5565;
constexpr int Sampler = 0, Kick1 = 1, ClosedHat = 7, DiroRaver = 12, Norm = 1;
constexpr int Pad = 0;

// ---------------------------------------------------------------- the tables

// The drum-model pages: every knob on film strip 43.
struct ModelKnob {
    int frame, index, x, y;
};
constexpr ModelKnob ModelKnobs[] = {
    {40, 774, 119, 75}, {40, 775, 170, 75}, {40, 779, 221, 75}, {40, 776, 68, 177}, {40, 778, 119, 177},
    {40, 784, 170, 177}, {40, 780, 221, 177}, {40, 777, 272, 177}, {40, 781, 353, 75}, {40, 782, 353, 126},
    {40, 783, 353, 177},
    {41, 785, 119, 75}, {41, 786, 170, 75}, {41, 791, 221, 75}, {41, 789, 68, 177}, {41, 793, 119, 177},
    {41, 790, 170, 177}, {41, 792, 221, 177}, {41, 788, 272, 177}, {41, 787, 353, 126},
    {42, 798, 67, 75}, {42, 799, 118, 75}, {42, 801, 67, 126}, {42, 795, 118, 126}, {42, 800, 93, 177},
    {42, 794, 210, 126}, {42, 796, 302, 75}, {42, 802, 353, 75}, {42, 797, 302, 126}, {42, 803, 353, 126},
    {42, 804, 328, 177},
    {43, 805, 82, 75}, {43, 811, 133, 75}, {43, 810, 184, 75}, {43, 812, 235, 75}, {43, 809, 82, 177},
    {43, 813, 133, 177}, {43, 806, 184, 177}, {43, 808, 235, 177}, {43, 807, 338, 126},
    {44, 814, 144, 75}, {44, 815, 195, 75}, {44, 817, 353, 126}, {44, 818, 93, 177}, {44, 819, 144, 177},
    {44, 820, 195, 177}, {44, 816, 246, 177},
    {45, 821, 158, 75}, {45, 822, 209, 75}, {45, 823, 260, 75}, {45, 824, 158, 177}, {45, 825, 209, 177},
    {45, 826, 260, 177},
    {46, 827, 158, 75}, {46, 828, 209, 75}, {46, 829, 260, 75}, {46, 830, 158, 177}, {46, 831, 209, 177},
    {46, 832, 260, 177},
    {47, 843, 68, 75}, {47, 844, 119, 75}, {47, 839, 170, 75}, {47, 845, 68, 177}, {47, 846, 119, 177},
    {47, 847, 170, 177}, {47, 842, 262, 126}, {47, 840, 353, 100}, {47, 841, 353, 152},
    {48, 856, 158, 75}, {48, 860, 209, 75}, {48, 857, 260, 75}, {48, 858, 184, 177}, {48, 859, 235, 177},
    {49, 834, 158, 75}, {49, 835, 209, 75}, {49, 837, 260, 75}, {49, 833, 158, 177}, {49, 836, 209, 177},
    {49, 838, 260, 177},
    {50, 848, 108, 75}, {50, 852, 159, 75}, {50, 849, 210, 75}, {50, 853, 261, 75}, {50, 855, 312, 75},
    {50, 850, 184, 177}, {50, 851, 235, 177},
};

// Every row of the pages of this file.
std::vector<Placed> pageRows() {
    std::vector<Placed> rows;
    for (const ModelKnob& k : ModelKnobs)
        rows.push_back({k.frame, k.index, Shape::Dial, k.x, k.y, 0, 0, 43});

    // The Diro Raver.
    const int raver = F::GenDiroRaver;
    rows.push_back({raver, 861, Shape::Dial, 61, 57, 0, 0, 42});
    for (const auto& [index, x, y] : std::vector<std::array<int, 3>>{
             {862, 121, 57}, {863, 172, 57}, {865, 326, 57}, {866, 377, 57}, {867, 95, 108}, {868, 146, 108},
             {869, 326, 128}, {871, 377, 128}, {874, 96, 199}, {876, 198, 199}, {870, 326, 199}, {872, 377, 199}})
        rows.push_back({raver, index, Shape::Dial, x, y, 0, 0, 54});
    for (const auto& [index, x, y] : std::vector<std::array<int, 3>>{{864, 262, 128}, {873, 45, 199}, {875, 147, 199}})
        rows.push_back({raver, index, Shape::Dial, x, y, 0, 0, 55});
    rows.push_back({raver, 877, Shape::Radio, 133, 161, 0, 0, 16});

    // The layer table: six rows of fourteen entries from 5096.
    const int table = F::SampleTable;
    rows.push_back({table, 5034, Shape::Radio, 15, 25, 0, 0, 35});
    rows.push_back({table, 5095, Shape::Menu, 245, 2, 40, 15});
    for (int r = 0; r < 6; ++r) {
        const int o = 14 * r, y = 17 + 16 * r;
        rows.push_back({table, 5098 + o, Shape::Button, 29, y, 13, 16});
        rows.push_back({table, 5097 + o, Shape::Button, 42, y, 13, 16});
        rows.push_back({table, 5099 + o, Shape::Button, 55, y, 13, 16});
        rows.push_back({table, 5096 + o, Shape::Drop, 68, y + 2, 155, 13});
        rows.push_back({table, 5100 + o, Shape::Button, 223, y, 13, 16});
        rows.push_back({table, 5101 + o, Shape::Value, 245, y + 2, 18, 12});
        rows.push_back({table, 5102 + o, Shape::Value, 267, y + 2, 18, 12});
        rows.push_back({table, 5103 + o, Shape::Value, 295, y + 2, 29, 12});
        rows.push_back({table, 5107 + o, Shape::Value, 332, y + 2, 18, 12});
        rows.push_back({table, 5108 + o, Shape::OnOff, 356, y + 1, 0, 0, 37});
        rows.push_back({table, 5568 + r, Shape::Menu, 376, y, 12, 12});
        rows.push_back({table, 5393 + r, Shape::Button, 396, y, 12, 12});
    }

    // The waveform page: its header row (offset 84), the display.
    const int wave = F::SampleDisplay;
    rows.push_back({wave, 5182, Shape::Button, 29, 17, 13, 16});
    rows.push_back({wave, 5181, Shape::Button, 42, 17, 13, 16});
    rows.push_back({wave, 5183, Shape::Button, 55, 17, 13, 16});
    rows.push_back({wave, 5180, Shape::Drop, 68, 19, 155, 13});
    rows.push_back({wave, 5184, Shape::Button, 223, 17, 13, 16});
    rows.push_back({wave, 5188, Shape::Value, 243, 18, 50, 14});
    rows.push_back({wave, 5189, Shape::Value, 298, 18, 50, 14});
    rows.push_back({wave, 5193, Shape::OnOff, 378, 19, 0, 0, 38});
    rows.push_back({wave, 5401, Shape::Button, 396, 17, 12, 12});
    rows.push_back({wave, 5090, Shape::Button, 12, 33, 13, 13});
    rows.push_back({wave, 5091, Shape::Button, 12, 52, 13, 13});
    rows.push_back({wave, 5092, Shape::Button, 12, 71, 13, 13});
    rows.push_back({wave, 5093, Shape::Button, 12, 90, 13, 13});
    rows.push_back({wave, 5239, Shape::Wave, 30, 32, 362, 71});
    rows.push_back({wave, 5258, Shape::Zoom, 343, 104, 49, 13});
    rows.push_back({wave, 5259, Shape::Scroll, 31, 106, 310, 9});

    // An envelope as the voice pages draw it: six sliders side by side from
    // x, then their three curve knobs, the first slider's index first.
    auto envelope = [&rows](int frame, int first, int x, int y) {
        for (int k = 0; k < 6; ++k)
            rows.push_back({frame, first + k, Shape::Slider, x + 21 * k, y, 18, 60, 29});
        rows.push_back({frame, first + 6, Shape::Curve, x + 6, 23, 0, 0, 51});
        rows.push_back({frame, first + 7, Shape::Curve, x + 48, 23, 0, 0, 52});
        rows.push_back({frame, first + 8, Shape::Curve, x + 111, 23, 0, 0, 52});
    };

    // The voice pages: base 0 into the pad's frames, 80 into the loop's.
    for (int b : {0, 80}) {
        const bool loop = b != 0;
        const int env = loop ? F::LoopEnvelopes : F::PadEnvelopes;
        rows.push_back({env, b + 0, Shape::Dial, 55, 74, 0, 0, 41});
        rows.push_back({env, b + 1, Shape::Dial, 95, 74, 0, 0, 41});
        rows.push_back({env, b + 2, Shape::Dial, 135, 74, 0, 0, 41});
        rows.push_back({env, b + 3, Shape::Dial, 175, 74, 0, 0, 41});
        rows.push_back({env, b + 4, Shape::Curve, 92, 23, 0, 0, 52});
        rows.push_back({env, b + 5, Shape::Curve, 172, 23, 0, 0, 52});
        envelope(env, b + 6, 259, 40);

        const int mtx = loop ? F::LoopMatrix : F::PadMatrix;
        rows.push_back({mtx, b + 15, Shape::Radio, 208, 0, 0, 0, loop ? 47 : 33});
        rows.push_back({mtx, b + 17, Shape::OnOff, 162, 2, 0, 0, loop ? 109 : 108});
        for (int k = 0; k < 4; ++k) {
            const int y = 33 + 14 * k;
            rows.push_back({mtx, b + 19 + 3 * k, Shape::Menu, 7, y, 102, 11});
            rows.push_back({mtx, b + 18 + 3 * k, Shape::Depth, 115, y - 1, 36, 13});
            rows.push_back({mtx, b + 20 + 3 * k, Shape::Menu, 153, y, 102, 11});
        }
        rows.push_back({mtx, loop ? 4515 : 4514, Shape::Radio, loop ? 360 : 359, 0, 0, 0, 45});

        for (int n = 0; n < 3; ++n) {
            const int lfo = (loop ? F::LoopLfo0 : F::PadLfo0) + n, c = b + 5 * n;
            rows.push_back({lfo, c + 31, Shape::Dial, 24, 24, 0, 0, 41});
            rows.push_back({lfo, c + 30, Shape::Dial, 57, 51, 0, 0, 41});
            rows.push_back({lfo, c + 32, Shape::Menu, 48, 15, 40, 12});
            rows.push_back({lfo, c + 33, Shape::Menu, 81, 43, 40, 12});
            rows.push_back({lfo, c + 34, Shape::OnOff, 104, 19, 0, 0, 26});
        }

        const int fil = loop ? F::LoopFilter : F::PadFilter;
        rows.push_back({fil, loop ? 5238 : 5237, Shape::Radio, 9, 142, 0, 0, 18});
        for (int j = 0; j < 3; ++j)
            rows.push_back({fil, (loop ? 4542 : 4539) + j, Shape::OnOff, 29, 144 + 15 * j, 0, 0, 15});
        rows.push_back({fil, loop ? 4517 : 4516, Shape::OnOff, 276, 0, 0, 0, 25});
        const int eq[][3] = {{60, 29, 32}, {61, 29, 63}, {62, 60, 32}, {63, 60, 63}, {64, 60, 94},
                             {65, 91, 32}, {66, 91, 63}, {67, 91, 94}, {68, 122, 32}, {69, 122, 63}};
        for (const auto& e : eq)
            rows.push_back({fil, b + e[0], Shape::Dial, 276 + e[1], e[2], 0, 0, 40});
        rows.push_back({fil, b + 45, Shape::OnOff, 43, 0, 0, 0, 25});
        rows.push_back({fil, b + 48, Shape::Menu, 44, 21, 55, 10});
        rows.push_back({fil, b + 70, Shape::Dial, 25, 36, 0, 0, 40});
        rows.push_back({fil, b + 71, Shape::Dial, 25, 82, 0, 0, 40});
        rows.push_back({fil, b + 47, Shape::Dial, 119, 36, 0, 0, 40});
        rows.push_back({fil, b + 50, Shape::Dial, 119, 82, 0, 0, 40});
        rows.push_back({fil, b + 46, Shape::Dial, 72, 68, 0, 0, 41});
        rows.push_back({fil, b + 49, Shape::OnOff, 111, 97, 0, 0, 8});
        envelope(fil, b + 51, 146, 41);
        rows.push_back({fil, b + 76, Shape::OnOff, 230, 114, 0, 0, 25});
        rows.push_back({fil, b + 77, Shape::Dial, 256, 158, 0, 0, 41});
        rows.push_back({fil, b + 78, Shape::Dial, 309, 172, 0, 0, 41});
        rows.push_back({fil, b + 79, Shape::Dial, 346, 140, 0, 0, 41});
    }
    return rows;
}

TEST(GeneratorPages, EveryControlSitsWhereItsPagePlacesIt) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    const std::vector<Placed> rows = pageRows();
    for (const std::string& failure : placementFailures(*rig.editor, rows))
        ADD_FAILURE() << failure;

    // The voice pages: the pad's on 0 to 79, the loop's on 80 to 159 (but
    // the selectors and switches of their own), the same layout each.
    // Walked in the built frames, so that a control the table leaves out
    // counts too.
    constexpr int VoiceEntries = 80;
    const int padFrames[] = {F::PadEnvelopes, F::PadMatrix, F::PadFilter, F::PadLfo0, F::PadLfo0 + 1, F::PadLfo0 + 2};
    const int loopFrames[] = {F::LoopEnvelopes, F::LoopMatrix, F::LoopFilter, F::LoopLfo0, F::LoopLfo0 + 1,
                              F::LoopLfo0 + 2};
    auto voiceTags = [&](const int (&frames)[6]) {
        std::vector<int> tags;
        for (int frame : frames) {
            CModulFrameKx* f = rig.frame(frame);
            for (int v = 0; v < f->getNbViews(); ++v)
                if (auto* control = dynamic_cast<CControl*>(f->getView(v)); control && control->getTag() < 4500)
                    tags.push_back(int(control->getTag()));
        }
        return tags;
    };
    const std::vector<int> pad = voiceTags(padFrames), loop = voiceTags(loopFrames);
    for (int index : pad)
        EXPECT_LT(index, VoiceEntries) << index;
    for (int index : loop) {
        EXPECT_GE(index, VoiceEntries) << index;
        EXPECT_LT(index, 2 * VoiceEntries) << index;
    }
    EXPECT_EQ(pad.size(), loop.size());
    // A loop's matrix destination 1.
    EXPECT_EQ(viewAt(*rig.editor, 103)->getParentView(), rig.frame(F::LoopMatrix));
    // Knobs drawn inverted.
    for (int index : {794, 842})
        EXPECT_TRUE(dynamic_cast<CControlKx*>(viewAt(*rig.editor, index))->isInverted()) << index;
    EXPECT_FALSE(dynamic_cast<CControlKx*>(viewAt(*rig.editor, 795))->isInverted());
    // Each drop area marks with picture 71 in the small font.
    for (int r = 0; r <= 6; ++r) {
        auto* area = dynamic_cast<GUI::SampleDropArea*>(viewAt(*rig.editor, VandrelId::layerRow(r, 0)));
        ASSERT_NE(area, nullptr) << r;
        EXPECT_EQ(area->getMarkBitmap(), rig.editor->picture(71));
        EXPECT_FALSE(area->isMarked());
    }
    rig.close();
}

// Each generator choice shows its frame in the pad edit header, and only
// that one; "Closed Hat" shows frame 46, whose last knob edits 832.
TEST(GeneratorPages, EachGeneratorChoiceShowsItsFrame) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.set(VandrelId::EditPage, 0);
    struct Case {
        const char* name;
        int frame;
    } const cases[] = {{"Sampler", 39},  {"Kick 1", 40},     {"Kick 2", 41},     {"Snare 1", 42}, {"Snare 2", 43},
                       {"Tom", 44},      {"Open Hat", 45},   {"Closed Hat", 46}, {"Ride Cymb.", 47},
                       {"Cymbal 2", 48}, {"Claps", 49},      {"Plop", 50},       {"Diro Raver", 51}};
    for (int g = 0; g < F::Generators; ++g) {
        SCOPED_TRACE(cases[g].name);
        rig.set(GeneratorType, g);
        char text[64] = {};
        rig.engine().getParameterDisplay(GeneratorType, text);
        EXPECT_NE(std::string(text).find(cases[g].name), std::string::npos) << text;
        for (int frame = F::GenSampler; frame <= F::GenDiroRaver; ++frame)
            EXPECT_EQ(rig.shown(frame), frame == cases[g].frame) << frame;
    }
    rig.set(GeneratorType, ClosedHat);
    CModulFrameKx* hat = rig.frame(46);
    ASSERT_TRUE(rig.shown(46));
    ASSERT_GT(hat->getNbViews(), 0);
    auto* last = dynamic_cast<CMIKnob*>(hat->getView(hat->getNbViews() - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getTag(), 832);
    rig.close();
}

// The Diro Raver's wave knob of three positions covers its range in a
// quarter of a plain knob's drag: 20 pixels up move it four times as far.
TEST(GeneratorPages, TheDiroRaverWaveKnobMovesFourTimesAsFarAsAPlainKnob) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.set(VandrelId::EditPage, 0);
    rig.set(GeneratorType, DiroRaver);
    auto moved = [&](int index) {
        rig.set(index, rig.engine().getParaLowValue(index));
        auto* knob = dynamic_cast<CMIKnob*>(viewAt(*rig.editor, index));
        EXPECT_NE(knob, nullptr);
        if (!knob)
            return 0.0f;
        knob->setCirLinMode(false);
        const CPoint centre = middleOf(inWindow(*knob));
        rig.driver.press(centre);
        rig.driver.move(CPoint(centre.x, centre.y - 10));
        rig.driver.move(CPoint(centre.x, centre.y - 20));
        const float value = knob->getValue();
        rig.driver.release(CPoint(centre.x, centre.y - 20));
        rig.idle();
        return value;
    };
    const float wave = moved(861), plain = moved(862);
    // 20 of the plain knob's 240 pixels for the range.
    EXPECT_NEAR(plain, 20.0f / 240.0f, 1e-4f);
    EXPECT_NEAR(wave, 4.0f * 20.0f / 240.0f, 1e-4f);
    rig.close();
}

// ---------------------------------------------------------------- the sampler

struct SamplerRig : ProductEditorRig {
    qdvtest::TempDir dir;
    // Short sines on the edited pad's sampler, its table shown.
    SamplerRig() {
        engine().setEditIns(Pad);
        set(VandrelId::EditPage, 0);
        set(GeneratorType, Sampler);
    }
    std::string wav(const std::string& name, int frames = 2000) {
        const std::string path = dir.file(name);
        sampletest::writeWav(path, frames, 1, 44100, sampletest::sine100);
        return path;
    }
    void load(int layer, const std::string& path) {
        engine().getSampleMemory().setParaPath(Pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename),
                                               Tool::Disk::Path_c(path));
        idle();
    }
    std::string layerFile(int layer) {
        Tool::Disk::Path_c path;
        engine().getSampleMemory().getParaPath(Pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename), &path);
        return path.c_str();
    }
    int shownLayer() { return engine().getParaVal(VandrelId::SDSample); }
    CView* view(int index) { return viewAt(*editor, index); }
    void click(int index) {
        CView* v = view(index);
        ASSERT_NE(v, nullptr) << index;
        driver.click(middleOf(inWindow(*v)));
        for (int k = 0; k < 3; ++k)
            idle();
    }
    GUI::SampleDropArea* area(int row) {
        return dynamic_cast<GUI::SampleDropArea*>(view(VandrelId::layerRow(row, 0)));
    }
};

// The waveform page's buttons step through the loaded layers: 53 on layer
// 0 stays on 0, 54 onto an empty layer stays put; a row's button shows its
// layer, the back button the table.
TEST(GeneratorPages, TheWaveformPageStepsThroughTheLoadedLayers) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    rig.load(0, rig.wav("a.wav"));
    rig.load(1, rig.wav("b.wav"));
    ASSERT_TRUE(rig.shown(F::SampleTable));
    struct Step {
        int button;  // the entry clicked
        int layer;   // the shown layer after it
        int frame;   // the sampler's page after it
    } const steps[] = {
        {5393 + 0, 0, F::SampleDisplay},  // row 0's sample on the waveform page
        {5091, 0, F::SampleDisplay},      // previous on the first layer: stays
        {5092, 1, F::SampleDisplay},      // next
        {5092, 1, F::SampleDisplay},      // next onto empty layer 2: stays
        {5090, 0, F::SampleDisplay},      // first
        {5093, 1, F::SampleDisplay},      // last: one less than the loaded count
        {5401, 1, F::SampleTable},        // back to the table
        {5393 + 3, 3, F::SampleTable},    // row 3 holds nothing: the table stays
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        rig.click(step.button);
        EXPECT_EQ(rig.shownLayer(), step.layer);
        EXPECT_TRUE(rig.shown(step.frame));
    }
    rig.close();
}

// The pad waveform redraws when the pitch envelope's first time (5240,
// which shows the envelope page's entry 1) changes, and not for an entry
// it does not show.
TEST(GeneratorPages, ThePadWaveformRedrawsWhenItsEnvelopeChanges) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    rig.load(0, rig.wav("a.wav"));
    rig.click(5393);
    ASSERT_TRUE(rig.shown(F::SampleDisplay));
    CView* display = rig.view(5239);
    ASSERT_NE(display, nullptr);
    auto drawn = [&] {
        const std::vector<const CView*> views = rig.driver.viewsDrawn();
        return std::find(views.begin(), views.end(), display) != views.end();
    };
    rig.idle();
    rig.driver.clearDraws();
    rig.set(4401, 100);  // the kit volume
    EXPECT_FALSE(drawn());
    // The pitch envelope's first time, which the display shows at 5240,
    // turned on the envelope page's knob (entry 1).
    const int before = rig.engine().getParaVal(5240);
    ASSERT_EQ(before, rig.engine().getParaVal(1));
    rig.engine().setParameterAutomated(1, 0.9f);
    rig.idle();
    ASSERT_NE(rig.engine().getParaVal(5240), before);
    EXPECT_TRUE(drawn());
    rig.close();
}

// A hundred open, idle and close cycles with each generator page shown in
// turn (the sampler's table and its waveform page of a loaded layer among
// them), the window drawn each time (clean under AddressSanitizer).
TEST(GeneratorPages, AHundredOpenIdleCloseCyclesWithEachGeneratorPageShown) {
    SamplerRig rig;
    rig.load(0, rig.wav("a.wav"));
    const int pages = F::Generators + 1;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const int page = i % pages;
        rig.set(GeneratorType, page == pages - 1 ? Sampler : page);
        if (page == pages - 1)
            rig.engine().processGUICmd(VandrelCmd::ShowLayer, -1, 0, nullptr);  // row 0's sample shown
        else
            rig.engine().processGUICmd(VandrelCmd::CloseSampleDisplay, -1, 0, nullptr);
        ASSERT_TRUE(rig.open());
        rig.idle();
        const int shown = page == pages - 1 ? F::SampleDisplay : page == 0 ? F::SampleTable : F::GenSampler + page;
        ASSERT_TRUE(rig.shown(shown)) << shown;
        rig.close();
    }
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
}

// ---------------------------------------------------------------- drop areas

void addFiles(CDragContainer& drag, const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        drag.addItem(CDragContainer::kFile, p);
}

// Three files dropped on row 2's name go to the engine as one payload in
// drop order with the row's tag: layers 2, 3 and 4 take them in order.
// A text drop sends nothing and is refused.
TEST(SampleDropArea, ThreeDroppedFilesLoadConsecutiveLayersInOrderATextDropNothing) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    const std::vector<std::string> three = {rig.wav("c.wav"), rig.wav("a.wav"), rig.wav("b.wav")};
    GUI::SampleDropArea* row2 = rig.area(2);
    ASSERT_NE(row2, nullptr);
    const CPoint at = middleOf(inWindow(*row2));

    CDragContainer text;
    text.addItem(CDragContainer::kText, "some words");
    EXPECT_FALSE(rig.driver.drop(text, at));
    CDragContainer empty;
    addFiles(empty, {""});
    EXPECT_FALSE(rig.driver.drop(empty, at));
    rig.idle();
    for (int layer = 0; layer < 6; ++layer)
        EXPECT_EQ(rig.layerFile(layer), "") << layer;

    CDragContainer drag;
    addFiles(drag, three);
    EXPECT_TRUE(rig.driver.drop(drag, at));
    rig.idle();
    EXPECT_FALSE(row2->isMarked()) << "the drop ends the drag's mark";
    EXPECT_EQ(rig.layerFile(1), "");
    EXPECT_EQ(rig.layerFile(2), three[0]);
    EXPECT_EQ(rig.layerFile(3), three[1]);
    EXPECT_EQ(rig.layerFile(4), three[2]);
    EXPECT_EQ(rig.layerFile(5), "");
    // The row shows its file's name.
    EXPECT_NE(std::string(row2->getDispText().c_str()).find("c"), std::string::npos) << row2->getDispText().c_str();
    rig.close();
}

// A drag over a row's name marks it and leaving unmarks it; a second
// entry draws nothing again. A click does nothing.
TEST(SampleDropArea, ADragMarksTheAreaWhileOverItAndAClickDoesNothing) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    GUI::SampleDropArea* row1 = rig.area(1);
    ASSERT_NE(row1, nullptr);
    const CPoint at = middleOf(inWindow(*row1));
    auto drawsMark = [&] {
        for (const RecordingDrawContext::Record_t* r : rig.driver.draws().recordsOf(row1))
            if (r->op.kind == CDrawContext::DrawOp::Kind::Bitmap && r->op.bitmap == rig.editor->picture(71))
                return true;
        return false;
    };
    // The area drawn again in the last idle pass.
    auto redrawn = [&] {
        const CRect place = inWindow(*row1);
        for (const CRect& r : rig.driver.lastPass())
            if (r == place)
                return true;
        return false;
    };
    CDragContainer drag;
    addFiles(drag, {rig.wav("a.wav")});
    rig.driver.clearDraws();
    rig.driver.dragEnter(drag, at);
    EXPECT_TRUE(row1->isMarked());
    rig.idle();
    EXPECT_TRUE(redrawn());
    EXPECT_TRUE(drawsMark());
    rig.driver.clearDraws();
    row1->onDragEnter(&drag, at);
    rig.idle();
    EXPECT_FALSE(redrawn()) << "a second entry redraws nothing";
    rig.driver.dragLeave(drag, CPoint(at.x, at.y + 200));
    EXPECT_FALSE(row1->isMarked());
    rig.driver.clearDraws();
    rig.idle();
    EXPECT_TRUE(redrawn());
    EXPECT_FALSE(drawsMark());

    // A click: not taken, nothing marked, loaded or asked.
    const int browser = rig.engine().getParaVal(SampleBrowserOn);
    const size_t told = rig.rig.responder.messages().size();
    EXPECT_EQ(rig.driver.press(at), kMouseEventNotHandled);
    rig.driver.release(at);
    rig.idle();
    EXPECT_FALSE(row1->isMarked());
    EXPECT_EQ(rig.layerFile(1), "");
    EXPECT_EQ(rig.engine().getParaVal(SampleBrowserOn), browser);
    EXPECT_EQ(rig.rig.responder.messages().size(), told);
    rig.close();
}

// The library button of a row opens the pad sample browser with the row's
// name marked (a drag over it or a drop on it keeps the mark, a reopened
// window shows it); another row's moves the mark; the marked row's closes
// it.
TEST(SampleDropArea, TheLibraryButtonMarksItsRowForThePadSampleBrowser) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    rig.click(5097 + 14 * 2);
    EXPECT_TRUE(rig.area(2)->isMarked());
    EXPECT_EQ(rig.engine().getParaVal(PadDisplayState), 1);
    // A drag passing over the target row, or dropping on it, leaves its
    // mark.
    CDragContainer drag;
    addFiles(drag, {rig.wav("a.wav")});
    const CPoint at = middleOf(inWindow(*rig.area(2)));
    rig.driver.dragEnter(drag, at);
    rig.driver.dragLeave(drag, CPoint(at.x, at.y + 200));
    EXPECT_TRUE(rig.area(2)->isMarked());
    EXPECT_TRUE(rig.driver.drop(drag, at));
    EXPECT_TRUE(rig.area(2)->isMarked());
    rig.click(5097 + 14 * 4);
    EXPECT_FALSE(rig.area(2)->isMarked());
    EXPECT_TRUE(rig.area(4)->isMarked());
    // A reopened window marks the row the browser still serves.
    rig.close();
    ASSERT_TRUE(rig.open());
    rig.idle();
    EXPECT_TRUE(rig.area(4)->isMarked());
    EXPECT_FALSE(rig.area(2)->isMarked());
    rig.click(5097 + 14 * 4);
    EXPECT_FALSE(rig.area(4)->isMarked());
    EXPECT_EQ(rig.engine().getParaVal(PadDisplayState), 0);
    // Rows off the table are no rows.
    rig.editor->markSampleDropArea(6, true);
    rig.editor->markSampleDropArea(-1, true);
    EXPECT_FALSE(rig.area(6)->isMarked());
    rig.close();
}

// ---------------------------------------------------------------- pictures

// The window drawn headless, as RGB pixels of its width.
struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Picture render(ProductEditorRig& rig) {
    Picture p;
    cairo_surface_t* surface = renderFrame(*rig.editor->getFrame());
    if (!surface)
        return p;
    p.width = cairo_image_surface_get_width(surface);
    p.pixels = surfacePixels(surface);
    cairo_surface_destroy(surface);
    return p;
}

// Pixels that differ between two pictures: how many inside the rectangle,
// how many outside it.
struct Changes {
    int inside = 0, outside = 0;
};
Changes changes(const Picture& a, const Picture& b, const CRect& r) {
    Changes c;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i])
            continue;
        const int x = int(i % size_t(a.width)), y = int(i / size_t(a.width));
        (r.pointInside(CPoint(x, y)) ? c.inside : c.outside) += 1;
    }
    return c;
}

// Each knob of the Kick 1 page turned to either end changes pixels inside
// its own rectangle only.
TEST(GeneratorPictures, EachKick1KnobChangesPixelsOnlyInsideItsOwnRectangle) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.set(VandrelId::EditPage, 0);
    rig.set(GeneratorType, Kick1);
    Synth& e = rig.engine();
    for (const ModelKnob& k : ModelKnobs) {
        if (k.frame != 40)
            continue;
        SCOPED_TRACE(k.index);
        CView* knob = viewAt(*rig.editor, k.index);
        ASSERT_NE(knob, nullptr);
        const CRect place = inWindow(*knob);
        const int original = e.getParaVal(k.index);
        const Picture before = render(rig);
        int inside = 0;
        for (float end : {0.0f, 1.0f}) {
            e.setParameterAutomated(k.index, end);
            rig.idle();
            const Changes c = changes(before, render(rig), place);
            EXPECT_EQ(c.outside, 0) << "at " << end;
            inside += c.inside;
        }
        EXPECT_GT(inside, 0);
        rig.set(k.index, original);
    }
    rig.close();
}

// A loaded layer row names its file on picture 71 while it is marked; the
// mark and the name change pixels inside the row's name area only.
TEST(GeneratorPictures, AMarkedLoadedLayerRowShowsItsNameOnTheMark) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    GUI::SampleDropArea* row0 = rig.area(0);
    ASSERT_NE(row0, nullptr);
    const CRect place = inWindow(*row0);
    const Picture empty = render(rig);
    rig.editor->markSampleDropArea(0, true);
    rig.idle();
    const Picture marked = render(rig);
    const Changes mark = changes(empty, marked, place);
    EXPECT_EQ(mark.outside, 0);
    // The mark covers the area (the row's text is empty).
    EXPECT_GT(mark.inside, place.width() * place.height() / 2);

    CDragContainer drag;
    addFiles(drag, {rig.wav("Kick Deep.wav")});
    ASSERT_TRUE(rig.driver.drop(drag, middleOf(place)));
    rig.idle();
    EXPECT_TRUE(row0->isMarked()) << "a drop leaves the mark";
    EXPECT_NE(std::string(row0->getDispText().c_str()).find("Kick Deep"), std::string::npos);
    const Picture named = render(rig);
    const Changes name = changes(marked, named, place);
    EXPECT_GT(name.inside, 20) << "the name's pixels";
    // The mark still lies under the name.
    EXPECT_GT(changes(empty, named, place).inside, place.width() * place.height() / 2);
    rig.close();
}

// "Norm" shows the waveform page with the sample drawn: columns across the
// display hold the wave's colour.
TEST(GeneratorPictures, NormShowsTheWaveformPageWithTheSampleDrawn) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    rig.load(0, rig.wav("sine.wav", 20000));
    rig.click(5393);
    ASSERT_EQ(rig.engine().getParaVal(SampleDisplaySetting), Norm);
    ASSERT_TRUE(rig.shown(F::SampleDisplay));
    CView* display = rig.view(5239);
    ASSERT_NE(display, nullptr);
    const CRect place = inWindow(*display);
    const Picture p = render(rig);
    const CColor wave{224, 244, 244, 255};
    auto near = [&](uint32_t rgb) {
        const int r = int(rgb >> 16) & 255, g = int(rgb >> 8) & 255, b = int(rgb) & 255;
        return std::abs(r - wave.red) <= 24 && std::abs(g - wave.green) <= 24 && std::abs(b - wave.blue) <= 24;
    };
    int columns = 0;
    for (int x = int(place.left); x < int(place.right); ++x) {
        bool any = false;
        for (int y = int(place.top); y < int(place.bottom) && !any; ++y)
            any = near(p.at(x, y));
        columns += any ? 1 : 0;
    }
    EXPECT_GT(columns, place.width() * 9 / 10) << columns << " of " << place.width();
    rig.close();
}

// A loud sample's trace stays in the overlay's opening: its peaks are drawn
// by the display's rule over the rows that picture 107 leaves transparent,
// never under the picture's frame, so a peak at 0.9 of full scale stands
// below one at full scale instead of both vanishing under the frame.
TEST(GeneratorPictures, ALoudSampleIsDrawnWithinTheOverlaysOpening) {
    SamplerRig rig;
    ASSERT_TRUE(rig.open());
    constexpr int Frames = 20000, Half = Frames / 2;
    const std::string loud = rig.dir.file("loud.wav");
    sampletest::writeWav(loud, Frames, 1, 44100, [](int, int i) {
        const double level = i < Half ? 1.0 : 0.9;
        return (i / 50) % 2 ? level : -level;
    });
    rig.load(0, loud);
    rig.click(5393);
    ASSERT_TRUE(rig.shown(F::SampleDisplay));
    CView* display = rig.view(5239);
    ASSERT_NE(display, nullptr);
    const CRect place = inWindow(*display);
    // The overlay's opening: the rows its middle column leaves transparent.
    CBitmap::Image_t overlay;
    std::string why;
    ASSERT_TRUE(loadPngFile(std::string(resourceFolder()) + "/bmp00107.png", overlay, why)) << why;
    ASSERT_EQ(overlay.height, int(place.height()));
    std::vector<int> open;
    for (int y = 0; y < overlay.height; ++y)
        if ((overlay.pixels[size_t(y * overlay.width + overlay.width / 2)] >> 24) == 0)
            open.push_back(y);
    ASSERT_FALSE(open.empty());
    const int top = open.front(), bottom = open.back() + 1;
    ASSERT_GT(top, 0) << "the overlay has a frame";
    // Each half's peak as loaded, magnified as the display magnifies it,
    // and the row of its top by the display's rule over the opening.
    const WaveSample_c* s = rig.engine().sessionState().displayedSample;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->frames, Frames);
    const double half = double(bottom - 1 - top) / 2.0, centre = double(top) + half;
    auto rowOfPeak = [&](int from, int to) {
        float peak = 0.0f;
        for (int i = from; i < to; ++i)
            peak = std::max(peak, std::abs(s->left[i]));
        const double m = (3.0 * peak - peak * peak) / 2.0;
        return int(place.top) + int(centre - m * half);
    };
    const int loudRow = rowOfPeak(0, Half), softerRow = rowOfPeak(Half, Frames);
    ASSERT_LT(loudRow, softerRow);
    EXPECT_GE(loudRow, int(place.top) + top);
    // Every column that shows sound (its highest trace pixel above the
    // middle) has it at one of the two rows, and both rows are seen.
    const Picture p = render(rig);
    const uint32_t wave = 0xE0F4F4;  // (224, 244, 244)
    int atLoud = 0, atSofter = 0, elsewhere = 0;
    for (int x = int(place.left) + 2; x < int(place.right) - 2; ++x)
        for (int y = int(place.top); y < int(place.bottom); ++y)
            if ((p.at(x, y) & 0xFFFFFF) == wave) {
                atLoud += y == loudRow;
                atSofter += y == softerRow;
                elsewhere += y != loudRow && y != softerRow && y < int(place.top + centre) - 2;
                break;
            }
    EXPECT_GT(atLoud, 20);
    EXPECT_GT(atSofter, 20);
    EXPECT_LT(elsewhere, 4);
    rig.close();
}

} // namespace
} // namespace editortest
