// The test instrument's gallery editor, headless, driven as a host drives
// it through the dispatcher: a wave chosen in the menu switches the wave
// picture and changes pixels only in the menu, the wave's label and the
// wave section; a number typed into the transpose field sets the
// transpose; a hundred open, idle and close cycles, some closed with a
// pop-up menu up and one closed by a callback inside an idle pass; an
// engine destroyed with its window open.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "base/Timer_c.h"
#include "editor/CMenuWithSub.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plugintest;
using namespace VSTGUI;

std::vector<uint32_t> pixelsOf(CFrame& frame) {
    cairo_surface_t* s = renderFrame(frame);
    std::vector<uint32_t> out;
    if (!s)
        return out;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFFu);
    cairo_surface_destroy(s);
    return out;
}

class ToneGallery : public testing::Test {
public:
    static void SetUpTestSuite() { setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1); }
    void SetUp() override {
        engine = std::make_unique<ToneEngine>(&quietHost);
        engine->dispatcher(effOpen, 0, 0, nullptr, 0.0f);
        editor = new ToneEditor(engine.get());  // the engine owns it
        driver.attach(editor);
    }
    VstIntPtr call(VstInt32 opcode) { return engine->dispatcher(opcode, 0, 0, nullptr, 0.0f); }

    GuiTestDriver driver;
    std::unique_ptr<ToneEngine> engine;
    ToneEditor* editor = nullptr;
};

TEST_F(ToneGallery, AWaveChosenInTheMenuSwitchesThePictureInsideItsSectionOnly) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    CModulFrameKx* section = editor->getExchFrame(ToneEditor::WaveFrameId);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->getNbViews(), 1);
    EXPECT_EQ(section->getView(0), editor->getExchFrame(ToneEditor::FirstWavePictureId));
    const std::vector<uint32_t> before = pixelsOf(*editor->getFrame());

    // "Saw$Down" sits in the "Saw" sub-menu: the sub-menu reports it.
    driver.press(CPoint(ToneEditor::WaveMenuRect.left + 5, ToneEditor::WaveMenuRect.top + 5));
    ASSERT_NE(driver.shownPopup(), nullptr);
    CMenuWithSub* menu = editor->getWaveMenu();
    const int sawDownEntry = [&] {
        for (long p = 0; p < menu->getNbEntries(); ++p)
            if (menu->COptionMenu::getSubMenu(p))
                return int(p);
        return -1;
    }();
    ASSERT_GE(sawDownEntry, 0);
    driver.answerPopup({sawDownEntry, 1});
    driver.idle();
    driver.idle();
    EXPECT_EQ(engine->waveOf(), ToneSettings_c::WaveSawDown);
    EXPECT_EQ(section->getView(0), editor->getExchFrame(ToneEditor::FirstWavePictureId + ToneSettings_c::WaveSawDown));

    const std::vector<uint32_t> after = pixelsOf(*editor->getFrame());
    ASSERT_EQ(before.size(), after.size());
    const int width = editor->getWidth();
    const CRect sectionArea = CRect::at(ToneEditor::WaveFramePlace, section->getWidth(), section->getHeight());
    int insideSection = 0, outside = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        const CPoint p(CCoord(int(i) % width), CCoord(int(i) / width));
        if (sectionArea.pointInside(p))
            ++insideSection;
        else if (!ToneEditor::WaveMenuRect.pointInside(p) && !ToneEditor::WaveLabelRect.pointInside(p))
            ++outside;
    }
    EXPECT_GT(insideSection, 0);
    EXPECT_EQ(outside, 0);
    call(effEditClose);
}

// The transpose field: a click starts an edit, a number typed and Return
// set the first instrument's transpose, clamped to its range; the field
// then shows the engine's text. Escape and a text that is no number change
// nothing. Keys that reach the editor outside an edit are not its.
TEST_F(ToneGallery, ANumberTypedIntoTheTransposeFieldSetsTheTranspose) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    CTextEdit* field = editor->getTransposeField();
    ASSERT_NE(field, nullptr);
    const CPoint inside(ToneEditor::TransposeFieldRect.left + 10, ToneEditor::TransposeFieldRect.top + 5);
    struct Case {
        const char* typed;
        unsigned char end;
        int transpose;
    } cases[] = {
        {"7", VKEY_RETURN, 7}, {"-30", VKEY_RETURN, -24}, {"x", VKEY_RETURN, -24}, {"5", VKEY_ESCAPE, -24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver.click(inside);
        ASSERT_TRUE(field->isEditing());
        driver.type(c.typed);
        driver.keyDown(0, c.end);
        EXPECT_FALSE(field->isEditing());
        driver.idle();
        EXPECT_EQ(engine->transposeOf(0), c.transpose);
        Kel::String_c shown;
        engine->getParaDispStr(ToneEngine::EntryTranspose, shown);
        EXPECT_EQ(std::string(field->getText()), std::string(shown));
    }
    // No edit runs: Space is not the editor's to take.
    EXPECT_EQ(driver.keyDown(' ', VKEY_SPACE), -1);
    call(effEditClose);
}

TEST_F(ToneGallery, AHundredCyclesWithPopUpsUpAndACloseInsideAnIdlePassAreClean) {
    // A callback of the run loop that closes the window through the host's
    // dispatcher, as a host answering a request inside the idle does.
    Timer_c closer;
    ToneGallery* self = this;
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(call(effEditOpen), 1) << cycle;
        driver.idle();
        call(effEditIdle);
        if (cycle % 10 == 3) {
            driver.press(CPoint(ToneEditor::WaveMenuRect.left + 5, ToneEditor::WaveMenuRect.top + 5));
            ASSERT_NE(driver.shownPopup(), nullptr) << cycle;
        }
        if (cycle == 50) {
            closer.startTimer([](void* user) {
                auto* test = static_cast<ToneGallery*>(user);
                test->call(effEditClose);
                // Inside the pass the window stays up until the pass ends.
                EXPECT_NE(test->editor->getFrame(), nullptr);
            }, 1000, self);
            call(effEditIdle);
            closer.stopTimer();
            EXPECT_EQ(editor->getFrame(), nullptr);
            continue;
        }
        call(effEditClose);
        EXPECT_EQ(editor->getFrame(), nullptr) << cycle;
    }
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 1);
}

TEST_F(ToneGallery, AnEngineDestroyedWithItsWindowOpenTakesTheEditorFirst) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    driver.press(CPoint(ToneEditor::WaveMenuRect.left + 5, ToneEditor::WaveMenuRect.top + 5));
    engine.reset();
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 0);
}

} // namespace
