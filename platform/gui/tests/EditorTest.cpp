// The editor base: registration with the effect, the host's calls (rect,
// open, idle, keys, wheel, knob mode, edit gestures), headless and with a
// window layer, and many open, idle and close cycles of a full tree.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "platform/vst2/AudioEffectX.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

namespace guitest {
namespace {

std::vector<std::pair<VstInt32, VstInt32>> hostCalls;  // opcode, index
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    hostCalls.emplace_back(opcode, index);
    return 1;
}

class Effect : public AudioEffectX {
public:
    Effect() : AudioEffectX(recordingHost, 1, 4) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// A view that owns a running timer, as controls with repeat or click
// timers do.
class TimedView : public ProbeView {
public:
    explicit TimedView(const CRect& r) : ProbeView(r), timer(new CVSTGUITimer(this, 50)) {}
    ~TimedView() override { timer->forget(); }
    CVSTGUITimer* timer;
};

std::set<const CView*> alive;  // views of the gallery alive now

// A view of any kind that leaves the census when it is destroyed.
template <class V>
class Tracked : public V {
public:
    template <class... A>
    explicit Tracked(A&&... args) : V(std::forward<A>(args)...) {
        alive.insert(this);
    }
    ~Tracked() override { alive.erase(this); }
};

// An editor with a tree of every kind of view: sections, probes with and
// without timers, a label, a text field and a menu with a sub-menu.
class GalleryEditor : public AEffGUIEditor {
public:
    explicit GalleryEditor(AudioEffect* fx) : AEffGUIEditor(fx) { rect = {0, 0, 240, 320}; }

    bool open(void* window) override {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 320, 240), window, this);
        if (!frame->isValid()) {
            frame->forget();
            frame = nullptr;
            AEffGUIEditor::close();
            return false;
        }
        auto* page = new Tracked<CViewContainer>(CRect(0, 0, 320, 240));
        frame->addView(page);
        auto* row = new Tracked<CViewContainer>(CRect(0, 100, 320, 200));
        page->addView(row);
        for (int i = 0; i < 6; ++i) {
            auto* t = new Tracked<TimedView>(CRect::at(CPoint(10 + 40 * i, 10), 30, 30));
            row->addView(t);
            if (i % 2 == 0)
                t->timer->start();
        }
        probe = new Tracked<ProbeView>(CRect(10, 50, 60, 90));
        probe->setWantsFocus(true);
        page->addView(probe);
        page->addView(new Tracked<CTextLabel>(CRect(100, 50, 200, 66), "Gallery"));
        field = new Tracked<CTextEdit>(CRect(100, 70, 200, 86), &listener, 2, "1.0");
        page->addView(field);
        menu = new Tracked<COptionMenu>(CRect(210, 50, 300, 66), &listener, 3, nullptr, nullptr,
                                        COptionMenu::kCheckStyle);
        menu->addEntry("One");
        menu->addEntry("Two");
        auto* sub = new Tracked<COptionMenu>(CRect(210, 50, 300, 66), nullptr, 3);
        sub->addEntry("Three");
        menu->addEntry(sub, "More");
        sub->forget();
        page->addView(menu);
        return true;
    }

    ProbeListener listener;
    ProbeView* probe = nullptr;
    CTextEdit* field = nullptr;
    COptionMenu* menu = nullptr;
};

bool anyAlive() { return !alive.empty(); }

TEST(Editor, RegistersWithItsEffectAndHandsEditGesturesToTheHost) {
    auto fx = std::make_unique<Effect>();
    auto* editor = new GalleryEditor(fx.get());
    EXPECT_EQ(fx->getEditor(), editor);
    EXPECT_NE(fx->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* r = nullptr;
    EXPECT_TRUE(editor->getRect(&r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right - r->left, 320);
    EXPECT_EQ(r->bottom - r->top, 240);

    hostCalls.clear();
    EXPECT_TRUE(editor->beginEdit(3));
    EXPECT_TRUE(editor->endEdit(3));
    EXPECT_EQ(hostCalls, (std::vector<std::pair<VstInt32, VstInt32>>{{audioMasterBeginEdit, 3},
                                                                       {audioMasterEndEdit, 3}}));
    // The host's knob mode is kept.
    EXPECT_TRUE(editor->setKnobMode(2));
    EXPECT_EQ(editor->getKnobMode(), 2);

    // An editor that goes first leaves the effect without one.
    delete editor;
    EXPECT_EQ(fx->getEditor(), nullptr);
    EXPECT_EQ(fx->getAeffect()->flags & effFlagsHasEditor, 0);
    // One the effect deletes goes with it (the sanitizers check it is freed once).
    new GalleryEditor(fx.get());
    fx.reset();
}

TEST(Editor, KeysAndHostWheelTurnsReachTheViews) {
    GuiTestDriver driver;
    GalleryEditor editor(nullptr);
    ASSERT_TRUE(editor.open(nullptr));
    driver.attach(&editor);
    driver.click(CPoint(20, 60));  // the probe takes the focus
    VstKeyCode key{'k', 0, 0};
    EXPECT_TRUE(editor.onKeyDown(key));
    EXPECT_EQ(editor.probe->names().back(), "key");
    editor.probe->keyAnswer = kKeyNotTaken;
    EXPECT_FALSE(editor.onKeyUp(key));  // the probe takes no key releases
    driver.move(CPoint(30, 70), 0);
    EXPECT_TRUE(editor.onWheel(1.5f));
    EXPECT_EQ(editor.probe->lastDistance, 1.5f);
    editor.close();
    EXPECT_EQ(editor.getFrame(), nullptr);
    EXPECT_FALSE(editor.onKeyDown(key));
    EXPECT_FALSE(anyAlive());
}

TEST(Editor, AHeadlessEditorStillDrawsItsViewsAtIdle) {
    GalleryEditor editor(nullptr);
    ASSERT_TRUE(editor.open(nullptr));
    editor.idle();
    EXPECT_EQ(editor.probe->draws, 1);
    editor.idle();
    EXPECT_EQ(editor.probe->draws, 1);  // clean now
    editor.probe->invalid();
    editor.doIdleStuff();
    EXPECT_EQ(editor.probe->draws, 2);
    editor.close();
}

// A window layer that counts what the frame asks of it.
struct CountingWindow : PlatformFrame_i {
    static inline int made = 0, events = 0, passes = 0, gone = 0;
    RecordingDrawContext context{320, 240};
    void processEvents(CFrame&) override { ++events; }
    CDrawContext* beginDraw(CFrame&) override { return &context; }
    void endDraw(CFrame&, const std::vector<CRect>&) override { ++passes; }
    void setSize(CFrame&, CCoord, CCoord) override {}
    bool showPopup(CFrame&, COptionMenu&, const CRect&) override { return true; }
    void closePopup(CFrame&) override {}
    void focusChanged(CFrame&, CView*) override {}
    void frameGone(CFrame&) override { ++gone; }
};

TEST(Editor, AHostWindowNeedsAWindowLayer) {
    int hostWindow = 0;
    GalleryEditor editor(nullptr);
    // No window layer: the window cannot be made, and open says so.
    EXPECT_FALSE(editor.open(&hostWindow));
    EXPECT_EQ(editor.getFrame(), nullptr);
    EXPECT_FALSE(editor.isOpen());

    CFrame::setWindowFactory([](CFrame&, void* window) -> std::unique_ptr<PlatformFrame_i> {
        if (!window)
            return nullptr;
        ++CountingWindow::made;
        return std::make_unique<CountingWindow>();
    });
    ASSERT_TRUE(editor.open(&hostWindow));
    EXPECT_EQ(editor.getFrame()->getSystemWindow(), &hostWindow);
    EXPECT_FALSE(editor.getFrame()->attachPlatform(nullptr));  // it has its own
    editor.idle();
    editor.idle();
    EXPECT_EQ(CountingWindow::made, 1);
    EXPECT_EQ(CountingWindow::events, 2);
    EXPECT_EQ(CountingWindow::passes, 2);
    editor.close();
    EXPECT_EQ(CountingWindow::gone, 1);
    CFrame::setWindowFactory(nullptr);
    EXPECT_FALSE(anyAlive());
}

TEST(Editor, AHundredHeadlessOpenIdleCloseCyclesLeaveNothingBehind) {
    GuiTestDriver driver(0);
    auto fx = std::make_unique<Effect>();
    auto* editor = new GalleryEditor(fx.get());
    int timerCalls = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(editor->open(nullptr));
        ASSERT_TRUE(editor->isOpen());
        driver.attach(editor);
        driver.runUntil(driver.now() + 120, 40);  // idles draw and timers fire
        // Some cycles close with a pop-up shown, an edit running, a press
        // held or a drag over a view.
        switch (cycle % 4) {
        case 0:
            driver.press(CPoint(250, 55));
            EXPECT_EQ(driver.shownPopup(), editor->menu);
            break;
        case 1:
            driver.click(CPoint(150, 75));
            driver.type("2.5");
            break;
        case 2:
            driver.press(CPoint(20, 115));
            break;
        case 3: {
            CDragContainer drag;
            drag.addItem(CDragContainer::kFile, "/tmp/x.wav");
            driver.dragEnter(drag, CPoint(20, 115));
            break;
        }
        }
        driver.idle();
        for (const CView* v : alive)
            if (auto* t = dynamic_cast<const TimedView*>(v))
                timerCalls += t->timerCalls;
        editor->close();
        EXPECT_FALSE(editor->isOpen());
        EXPECT_FALSE(anyAlive());
        driver.idle();  // nothing left to call
    }
    EXPECT_GT(timerCalls, 0);
    fx.reset();
}

} // namespace
} // namespace guitest
