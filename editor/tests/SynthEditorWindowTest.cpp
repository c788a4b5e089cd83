// The editor base's window: the bitmap store shared by every editor of the
// process (ids, sharing, the hold given up once), opening without a
// picture, opening twice, a close asked for inside an idle pass, and an
// editor or engine destroyed while the window is open.
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/SynthEditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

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

TEST(EditorWindow, AMissingBackgroundRefusesToOpenAndSaysWhy) {
    TestPictures pictures;
    pictures.missing.insert(TestEditor::BackgroundId);
    EditorEngine engine;
    auto* editor = new TestEditor(&engine);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(editor->open(nullptr));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("background"), std::string::npos);
    EXPECT_EQ(editor->getFrame(), nullptr);
    ERect* rect = nullptr;
    EXPECT_FALSE(editor->getRect(&rect));
    // An id beyond the store: the same.
    EditorEngine other;
    auto* beyond = new TestEditor(&other, 700);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(beyond->open(nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(beyond->getFrame(), nullptr);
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

TEST(EditorWindow, ACloseAskedForInsideAnIdlePassRunsWhenThePassEnds) {
    TestPictures pictures;
    EditorEngine engine;
    GuiTestDriver driver;
    auto* editor = new TestEditor(&engine);
    driver.attach(editor);
    ASSERT_TRUE(editor->open(nullptr));
    auto* knob = new SliderControl(CRect(0, 0, 10, 10), editor, 2);
    editor->createKnobControl(knob, 2, editor->getMainFrame());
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
