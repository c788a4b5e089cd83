// The test instrument's gallery editor, headless, driven as a host drives
// it through the dispatcher: a wave chosen in the menu switches the wave
// picture and changes pixels only in the menu, the wave's label and the
// wave section; a number typed into the transpose field sets the
// transpose; the own controls reach their settings (a knob dragged, the
// command button held, a file chosen, a step flipped); the trigger pad
// lights while held; two arranger cells swapped change the pixels of those
// two cells only (pictures written as PNG files and read back); a hundred
// open, idle and close cycles, some closed with a pop-up menu up, during a
// command button's repeat or a pressed look, in the middle of a file drag
// over the drop area, with a pad or an arranger cell held, and one closed by
// a callback inside an idle pass; an engine destroyed with its window open.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEditor.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"
#include "base/ScriptedResponder_c.h"
#include "base/Timer_c.h"
#include "editor/CMIKnob.h"
#include "editor/CMenuWithSub.h"
#include "platform/gui/CTextEdit.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CPadArranger.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CTriggerPad.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "tests/support/TempDir.h"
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
    static CPoint middleOf(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    int taps() { return engine->getParaVal(ToneControls_c::EntryTaps); }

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

TEST_F(ToneGallery, TheOwnControlsReachTheirSettings) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    ASSERT_NE(editor->getDriveKnob(), nullptr);
    // Every setting of the gallery has its control, but the arranger's
    // mode (which the arranger reads) and the groove drag source's entry
    // (this engine has no groove player).
    for (int entry = ToneControls_c::FirstEntry; entry < ToneControls_c::EntryEnd; ++entry) {
        if (entry == ToneControls_c::EntryArranger || entry == ToneControls_c::EntryGrooveDrag)
            continue;
        const SynthEditor_c::EditRecord& record = editor->getEditRecord(entry);
        EXPECT_TRUE(record.control || record.kitControl) << entry;
    }
    EXPECT_EQ(editor->getEditRecord(ToneControls_c::EntryDrive).control, editor->getDriveKnob());

    // The knob, dragged round from the right to the top: straight up is
    // 150 of its 330 degrees.
    const CRect& knob = ToneEditor::KnobRect;
    const float before = engine->getParameterKx(ToneControls_c::EntryDrive);
    driver.press(CPoint(knob.right - 1, (knob.top + knob.bottom) / 2));
    driver.move(CPoint((knob.left + knob.right) / 2, knob.top));
    driver.release(CPoint((knob.left + knob.right) / 2, knob.top));
    EXPECT_NEAR(engine->getParameterKx(ToneControls_c::EntryDrive), 150.0f / 330.0f, 0.01f);
    EXPECT_NE(engine->getParameterKx(ToneControls_c::EntryDrive), before);

    // The command button held 1.3 seconds counts at the press, after 600
    // and after 1160 ms.
    driver.press(middleOf(ToneEditor::TapRect));
    driver.runUntil(GuiTestDriver::now() + 1300, 10);
    driver.release(middleOf(ToneEditor::TapRect));
    driver.runUntil(GuiTestDriver::now() + 100, 10);
    EXPECT_EQ(taps(), 3);

    // A file chosen in the panel becomes "Sample"; its label shows it.
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    script.chooseFile("/samples/kick.wav");
    driver.press(middleOf(ToneEditor::FileRect));
    driver.idle();
    Kel::String_c sample;
    engine->getParaString(ToneControls_c::EntrySample, &sample);
    EXPECT_EQ(sample, "/samples/kick.wav");
    EXPECT_EQ(editor->getEditRecord(ToneControls_c::EntrySample).control->getDispText(), "/samples/kick.wav");

    // A click in the third step flips it.
    driver.press(CPoint(ToneEditor::StepsPlace.x + 25, ToneEditor::StepsPlace.y + 3));
    Kel::String_c steps;
    engine->getParaString(ToneControls_c::EntrySteps, &steps);
    EXPECT_EQ(steps, "1010100010001000");
    call(effEditClose);
}

TEST_F(ToneGallery, AHundredCyclesWithPopUpsUpAndACloseInsideAnIdlePassAreClean) {
    // A callback of the run loop that closes the window through the host's
    // dispatcher, as a host answering a request inside the idle does.
    Timer_c closer;
    ToneGallery* self = this;
    CDragContainer drag;
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(call(effEditOpen), 1) << cycle;
        driver.idle();
        call(effEditIdle);
        if (cycle % 10 == 3) {
            driver.press(CPoint(ToneEditor::WaveMenuRect.left + 5, ToneEditor::WaveMenuRect.top + 5));
            ASSERT_NE(driver.shownPopup(), nullptr) << cycle;
        }
        if (cycle % 10 == 5) {
            // Closed while the command button repeats.
            driver.press(middleOf(ToneEditor::TapRect));
            driver.runUntil(GuiTestDriver::now() + 700, 50);
            ASSERT_TRUE(editor->getTapButton()->isRepeating()) << cycle;
        }
        if (cycle % 10 == 7) {
            // Closed while the plus button looks pressed.
            driver.click(middleOf(ToneEditor::BarsPlusRect));
            driver.runUntil(GuiTestDriver::now() + 100, 50);
            ASSERT_EQ(editor->getBarsDisplay()->getPressed(), CPlusMinusDisplay::PressedPlus) << cycle;
        }
        if (cycle % 10 == 1) {
            // Closed in the middle of a file drag over the drop area.
            drag.addItem(CDragContainer::kFile, "/tmp/kick.wav");
            driver.dragEnter(drag, middleOf(ToneEditor::DropRect));
            driver.dragMove(drag, middleOf(ToneEditor::DropRect) + CPoint(4, 0));
        }
        if (cycle % 10 == 9) {
            // Closed with the trigger pad and then an arranger cell held.
            driver.press(middleOf(CRect::at(ToneEditor::PadPlace, 38, 16)));
            driver.idle();
            driver.press(ToneEditor::ArrangerPlace + CPoint(5, 5));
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
    // The command button counted while it was held, and nothing repeats
    // after the closes.
    const int counted = taps();
    driver.runUntil(GuiTestDriver::now() + 2000, 50);
    EXPECT_EQ(counted, taps());
    EXPECT_GT(counted, 0);
}

TEST_F(ToneGallery, TheTriggerPadLightsWhileHeld) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    CTriggerPad* pad = editor->getTriggerPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->isLit());
    const CRect place = pad->getViewSize();
    driver.press(CPoint(place.right - 1, place.top + 4));
    driver.idle();
    EXPECT_TRUE(pad->isLit());
    driver.release(CPoint(place.right - 1, place.top + 4));
    driver.idle();
    EXPECT_FALSE(pad->isLit());
    call(effEditClose);
}

TEST_F(ToneGallery, AnArrangerSwapChangesThePixelsOfItsTwoCellsOnly) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    CPadArranger* arranger = editor->getArranger();
    ASSERT_NE(arranger, nullptr);
    EXPECT_EQ(arranger->getCellSize(), 32);
    qdvtest::TempDir dir;
    std::string why;
    ASSERT_TRUE(writeFramePng(*editor->getFrame(), dir.file("before.png"), why)) << why;
    const CRect first = arranger->cellRect(0), third = arranger->cellRect(2);
    driver.press(middleOf(first));
    driver.move(middleOf(third));
    driver.release(middleOf(third));
    driver.idle();
    EXPECT_EQ(engine->getParaVal(ToneControls_c::EntryPadNote0), 38);
    EXPECT_EQ(engine->getParaVal(ToneControls_c::EntryPadNote0 + 2), 36);
    ASSERT_TRUE(writeFramePng(*editor->getFrame(), dir.file("after.png"), why)) << why;
    CBitmap::Image_t before, after;
    ASSERT_TRUE(loadPngFile(dir.file("before.png"), before, why)) << why;
    ASSERT_TRUE(loadPngFile(dir.file("after.png"), after, why)) << why;
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    int inFirst = 0, inThird = 0, elsewhere = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i) {
        if (before.pixels[i] == after.pixels[i])
            continue;
        const CPoint p(CCoord(int(i) % before.width), CCoord(int(i) / before.width));
        if (first.pointInside(p))
            ++inFirst;
        else if (third.pointInside(p))
            ++inThird;
        else
            ++elsewhere;
    }
    EXPECT_GT(inFirst, 0);
    EXPECT_GT(inThird, 0);
    EXPECT_EQ(elsewhere, 0);
    call(effEditClose);
}

TEST_F(ToneGallery, AnEngineDestroyedWithItsWindowOpenTakesTheEditorFirst) {
    ASSERT_EQ(call(effEditOpen), 1);
    driver.idle();
    driver.press(CPoint(ToneEditor::WaveMenuRect.left + 5, ToneEditor::WaveMenuRect.top + 5));
    engine.reset();
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 0);
}

} // namespace
