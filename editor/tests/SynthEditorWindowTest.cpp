// The editor base's window: the bitmap store shared by every editor of the
// process (ids, sharing, the hold given up once), the size the host gets
// and opening without a picture, opening twice, a close asked for inside an idle pass, and an
// editor or engine destroyed while the window is open.
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/SynthEditorTestSupport.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace editortest {
namespace {

TEST(EditorBitmaps, IdsOutsideTheStoreGiveNullAndEveryEditorGetsTheSameObjects) {
    TestPictures pictures;
    EditorEngine a;
    EditorEngine b;
    auto* first = new TestEditor(&a);
    auto* second = new TestEditor(&b);
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 2);
    EXPECT_EQ(first->loadBitmap(601), nullptr);
    EXPECT_EQ(first->loadBitmap(-1), nullptr);
    ASSERT_NE(first->loadBitmap(600), nullptr);
    EXPECT_TRUE(first->loadBitmap(600)->isLoaded());
    EXPECT_EQ(first->loadBitmap(5), second->loadBitmap(5));
    EXPECT_EQ(first->getBackgroundBitmap(), second->getBackgroundBitmap());
    EXPECT_EQ(first->getWidth(), TestPictures::Width);
    EXPECT_EQ(first->getHeight(), TestPictures::Height);
    ERect* rect = nullptr;
    ASSERT_TRUE(first->getRect(&rect));
    EXPECT_EQ(rect->right, TestPictures::Width);
    EXPECT_EQ(rect->bottom, TestPictures::Height);
    a.deleteEditor();
    b.deleteEditor();
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 0);
}

TEST(EditorBitmaps, AnEditorGivesItsHoldUpOnceAndTheLastHolderFreesThem) {
    TestPictures pictures;
    EditorEngine a;
    EditorEngine b;
    auto* first = new TestEditor(&a);
    auto* second = new TestEditor(&b);
    CBitmap* shared = second->loadBitmap(7);
    shared->remember();  // to look at it after the store lets it go
    // unloadBitmaps and then destruction of one: the other keeps them.
    first->unloadBitmaps();
    first->unloadBitmaps();
    a.deleteEditor();
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 1);
    EXPECT_EQ(second->loadBitmap(7), shared);
    EXPECT_EQ(shared->getNbReference(), 2);
    // The last one frees them; an editor made after that loads them anew.
    b.deleteEditor();
    EXPECT_EQ(shared->getNbReference(), 1);
    auto* third = new TestEditor(&a);
    CBitmap* again = third->loadBitmap(7);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->getNbReference(), 1);
    shared->forget();
}

// The host asks the editor's rectangle before and after open, after an open
// refused and after close: the answer is always the editor's real size, its
// background's designed size (the product editor's table gives 953 x 612),
// whether the picture is there or not; never 0 x 0. Without its picture the
// window opens at that size and shows one line naming where the pictures
// were looked for; standard error says so too.
TEST(EditorWindow, TheHostAlwaysGetsTheRealSizeAndMissingPicturesOpenWithALine) {
    qdvtest::TempDir empty;
    struct Case {
        const char* name;
        bool picture;
        int designedWidth, designedHeight;  // 0: the source tells no size
        bool productTable;                  // the plug-in's own source over a folder without pictures
        int width, height;
    } cases[] = {
        {"picture, no designed size", true, 0, 0, false, TestPictures::Width, TestPictures::Height},
        {"picture and its designed size", true, 300, 180, false, 300, 180},
        {"no picture, designed size", false, 300, 180, false, 300, 180},
        {"no picture, no size", false, 0, 0, false, SynthEditor_c::MessageWidth, SynthEditor_c::MessageHeight},
        {"the product table, no pictures", false, 0, 0, true, 953, 612},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPictures pictures;
        if (!c.picture)
            pictures.missing.insert(TestEditor::BackgroundId);
        if (c.designedWidth)
            pictures.design(TestEditor::BackgroundId, c.designedWidth, c.designedHeight);
        pictures.setPlace("/nowhere/QDV-resources");
        if (c.productTable)
            CBitmap::setSource(pngFolderSource(empty.path()));
        const std::string place = c.productTable ? empty.path() : "/nowhere/QDV-resources";
        EditorEngine engine;
        auto* editor = new TestEditor(&engine);
        auto expectSize = [&](const char* when) {
            ERect* rect = nullptr;
            EXPECT_TRUE(editor->getRect(&rect)) << when;
            ASSERT_NE(rect, nullptr) << when;
            EXPECT_EQ(rect->right - rect->left, c.width) << when;
            EXPECT_EQ(rect->bottom - rect->top, c.height) << when;
        };
        expectSize("before open");
        testing::internal::CaptureStderr();
        const bool opened = editor->open(nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened);
        expectSize("after open");
        EXPECT_EQ(editor->picturesMissing(), !c.picture);
        EXPECT_EQ(editor->getFrame()->getWidth(), c.width);
        if (!c.picture) {
            EXPECT_NE(said.find("bitmap 1"), std::string::npos) << said;
            EXPECT_NE(said.find(place), std::string::npos) << said;
            // Drawn: one line that names the folder, on a plain background.
            GuiTestDriver driver;
            driver.attach(editor);
            editor->idle();
            int lines = 0;
            for (const auto& record : driver.draws().records())
                if (record.op.kind == CDrawContext::DrawOp::Kind::Text) {
                    ++lines;
                    EXPECT_NE(record.text.find(place), std::string::npos) << record.text;
                }
            EXPECT_EQ(lines, 1);
        }
        editor->close();
        expectSize("after close");
        // A host window the kit cannot open a window in: refused.
        EXPECT_FALSE(editor->open(reinterpret_cast<void*>(uintptr_t(1))));
        EXPECT_EQ(editor->getFrame(), nullptr);
        expectSize("after a refused open");
    }
    // An id beyond the store has nothing to look for: open refuses, and the
    // host still gets a size.
    TestPictures pictures;
    EditorEngine other;
    auto* beyond = new TestEditor(&other, 700);
    EXPECT_FALSE(beyond->open(nullptr));
    EXPECT_EQ(beyond->getFrame(), nullptr);
    ERect* rect = nullptr;
    EXPECT_TRUE(beyond->getRect(&rect));
    EXPECT_EQ(rect->right, SynthEditor_c::MessageWidth);
}

TEST(EditorWindow, OpeningTwiceClosesTheFirstWindowAndCloseResetsForTheNext) {
    TestPictures pictures;
    EditorEngine engine;
    auto* editor = new TestEditor(&engine);
    ASSERT_TRUE(editor->open(nullptr));
    auto* knob = new SliderControl(CRect(0, 0, 10, 10), editor, 2);
    editor->createKnobControl(knob, 2, editor->getMainFrame());
    CFrame* firstFrame = editor->getFrame();
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getMainFrame()->getNbViews(), 0);
    EXPECT_EQ(editor->getEditRecord(2).control, nullptr);
    (void)firstFrame;
    editor->close();
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_TRUE(editor->isFirstOpen());
    // Closing a closed editor does nothing.
    editor->close();
}

// An editor of the engine open in the driver's host, with a knob at
// entry 2; null when it does not open.
TestEditor* openedWithAKnob(EditorEngine& engine, GuiTestDriver& driver) {
    auto* editor = new TestEditor(&engine);
    driver.attach(editor);
    if (!editor->open(nullptr))
        return nullptr;
    auto* knob = new SliderControl(CRect(0, 0, 10, 10), editor, 2);
    editor->createKnobControl(knob, 2, editor->getMainFrame());
    return editor;
}

TEST(EditorWindow, ACloseAskedForInsideAnIdlePassRunsWhenThePassEnds) {
    TestPictures pictures;
    EditorEngine engine;
    GuiTestDriver driver;
    TestEditor* editor = openedWithAKnob(engine, driver);
    ASSERT_NE(editor, nullptr);
    bool frameDuringPass = false;
    editor->onRefresh = [&](int) {
        // As a host answering a callback with effEditClose.
        engine.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        frameDuringPass = editor->getFrame() != nullptr && editor->getMainFrame() != nullptr;
    };
    editor->markLocked(2, false);
    editor->idle();
    EXPECT_TRUE(frameDuringPass);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_FALSE(editor->isWindowOpen());
}

// An idle pass that throws (memory that runs out in a redraw): the host's
// entry swallows it, and the window closes when the host asks next, its
// instance free for the host's other threads.
TEST(EditorWindow, AnIdlePassThatThrowsLeavesTheWindowToClose) {
    TestPictures pictures;
    EditorEngine engine;
    GuiTestDriver driver;
    TestEditor* editor = openedWithAKnob(engine, driver);
    ASSERT_NE(editor, nullptr);
    editor->onRefresh = [&](int) { throw std::bad_alloc(); };
    editor->markLocked(2, false);
    EXPECT_THROW(editor->idle(), std::bad_alloc);
    editor->onRefresh = nullptr;
    bool free = false;
    std::thread other([&] {
        const Synth::InstanceHeld_c held(&engine, Synth::InstanceHeld_c::Try);
        free = held.held();
    });
    other.join();
    EXPECT_TRUE(free);
    engine.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_FALSE(editor->isWindowOpen());
}

TEST(EditorWindow, AnEditorDestroyedOpenAndAnEngineDestroyedWithItsWindowOpenAreClean) {
    TestPictures pictures;
    {
        EditorEngine engine;
        auto* editor = new TestEditor(&engine);
        ASSERT_TRUE(editor->open(nullptr));
        auto* knob = new SliderControl(CRect(0, 0, 10, 10), editor, 2);
        editor->createKnobControl(knob, 2, editor->getMainFrame());
        delete editor;
        EXPECT_EQ(engine.getEditor(), nullptr);
        EXPECT_EQ(engine.getSynthEditor(), nullptr);
    }
    {
        auto engine = std::make_unique<EditorEngine>();
        auto* editor = new TestEditor(engine.get());
        ASSERT_TRUE(editor->open(nullptr));
        auto* knob = new SliderControl(CRect(0, 0, 10, 10), editor, 2);
        editor->createKnobControl(knob, 2, editor->getMainFrame());
        engine.reset();  // the engine deletes its editor first
    }
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 0);
}

TEST(EditorWindow, AClosedEditorNeitherMarksNorRefreshes) {
    TestPictures pictures;
    EditorEngine engine;
    auto* editor = new TestEditor(&engine);
    editor->markLocked(3, true);
    editor->setDirty();
    editor->idle();
    EXPECT_TRUE(editor->refreshed.empty());
    EXPECT_FALSE(editor->isFullRefreshPending());
}

} // namespace
} // namespace editortest
