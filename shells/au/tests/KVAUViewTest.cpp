// The unit's editor and its Cocoa views in process, headless: one editor
// per unit, made with it and deleted once by whoever lets go last; views
// that borrow it, show it and give it back; a unit destroyed under its
// view; edit gestures that reach the view before the engine; the idle
// timer that runs only while a view shows the editor; two views at once,
// the second opening the one editor again. Every view shows the whole
// editor, with the pictures the unit ships with. A state refused before any
// view is open is shown by the first view that shows the editor, once. An
// edit in the editor announces the unit's state as changed to the host's
// listeners, once per drag.
#include "engine/tests/RexSeen.h"
#include "engine/VandrelIds.h"
#include "base/Preferences_c.h"
#include "base/Responder_c.h"
#include "base/RunLoop_c.h"
#include "base/ScriptedResponder_c.h"
#include "base/WriteFailure.h"
#include "editor/CControlKx.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "shells/au/KVAUCocoaView_QDV.h"
#include "shells/au/KVAUEditor.h"
#include "shells/au/KVAUView.h"
#include "shells/au/tests/AUQDVTestUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using auqdvtest::OpenUnit;

// The pictures beside the unit, for every test of this program (the
// folder is found once, when the first editor of the process is made).
class WithPictures : public testing::Environment {
public:
    void SetUp() override { ::setenv("QDV_RESOURCES", QDV_AU_RESOURCES, 1); }
    void TearDown() override { ::unsetenv("QDV_RESOURCES"); }
};
[[maybe_unused]] testing::Environment* const withPictures = testing::AddGlobalTestEnvironment(new WithPictures);

// A view as the host gets it from the unit's factory, released when the
// holder goes (or earlier, by release()).
class HostView {
public:
    explicit HostView(AudioUnit unit) {
        KVAUCocoaViewFactory_QDV factory;
        view = static_cast<KVAUCocoaView_QDV*>(factory.uiViewForAudioUnit(unit, AUSize{400, 300}));
    }
    ~HostView() { release(); }
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;
    void release() {
        if (view)
            view->release();
        view = nullptr;
    }
    KVAUCocoaView_QDV* operator->() const { return view; }
    KVAUView& companion() const { return *view->companion(); }

private:
    KVAUCocoaView_QDV* view = nullptr;
};

// The editors alive in the process.
int64_t editorsAlive() { return SynthEditor_c::editorInstanceCount(); }

TEST(KVAUView, AUnitWithoutAViewMakesItsEditorAndDeletesItOnce) {
    const int64_t before = editorsAlive();
    {
        OpenUnit u;
        KVAUEditor* editor = u.unit().GetAUEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editorsAlive(), before + 1);
        EXPECT_EQ(editor->getRefCount(), 1);
        EXPECT_EQ(u.unit().getEditor(), editor) << "the engine's editor";
        EXPECT_EQ(u.unit().getVandrelEditor(), static_cast<VandrelEditor_i*>(editor));
        EXPECT_EQ(u.unit().getSynthEditor(), static_cast<VandrelEditor_i*>(editor));
        EXPECT_EQ(u.unit().GetAUEditor(), editor) << "one editor per unit";
        EXPECT_FALSE(editor->isIdling());
    }
    EXPECT_EQ(editorsAlive(), before);
}

TEST(KVAUView, OpenCloseOpenShowsTheSameEditorAndTheCountComesBack) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    KVAUEditor* editor = u.unit().GetAUEditor();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HostView view(u.get());
        EXPECT_EQ(view.companion().getEditor(), editor);
        EXPECT_EQ(view.companion().getPlug(), static_cast<KVAUSynth*>(&u.unit()));
        EXPECT_EQ(editor->getRefCount(), 2);
        EXPECT_EQ(editor->getParentView(), &view.companion());
        ASSERT_NE(editor->getFrame(), nullptr) << "open";
        EXPECT_TRUE(editor->isIdling());
        // The view takes the editor's size.
        ERect* r = nullptr;
        ASSERT_TRUE(editor->getRect(&r));
        EXPECT_EQ(view->frame().width, r->right - r->left);
        EXPECT_EQ(view->frame().height, r->bottom - r->top);
        view.release();
        EXPECT_EQ(editor->getRefCount(), 1);
        EXPECT_EQ(editor->getFrame(), nullptr) << "closed with its view";
        EXPECT_FALSE(editor->isIdling());
        EXPECT_EQ(editor->getParentView(), nullptr);
    }
}

TEST(KVAUView, AUnitDestroyedUnderItsViewTakesTheEditorAlongOnce) {
    const int64_t before = editorsAlive();
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    HostView view(u.get());
    ASSERT_NE(view.companion().getEditor(), nullptr);
    EXPECT_EQ(editorsAlive(), before + 1);
    ASSERT_EQ(AudioComponentInstanceClose(u.get()), noErr);
    EXPECT_EQ(editorsAlive(), before) << "deleted by the view, in the unit's closing notice";
    EXPECT_EQ(view.companion().getEditor(), nullptr);
    EXPECT_EQ(view.companion().getPlug(), nullptr);
    EXPECT_EQ(view.companion().getAudioUnit(), nullptr) << "the dying unit is forgotten";
    view.release();
    EXPECT_EQ(editorsAlive(), before);
}

// A view and an engine that log the gestures they hear.
std::vector<std::string> gestures;

class GestureView : public KVAUView {
public:
    int startEditGesture(int index) override {
        gestures.push_back("view begins " + std::to_string(index));
        return 0;
    }
    int endEditGesture(int index) override {
        gestures.push_back("view ends " + std::to_string(index));
        return 0;
    }
};

class GestureUnit : public auqdvtest::ProbeUnit {
public:
    using ProbeUnit::ProbeUnit;
    bool beginEdit(VstInt32 index) override {
        gestures.push_back("engine begins " + std::to_string(index));
        return ProbeUnit::beginEdit(index);
    }
    bool endEdit(VstInt32 index) override {
        gestures.push_back("engine ends " + std::to_string(index));
        return ProbeUnit::endEdit(index);
    }
};

OSStatus gestureEntry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<GestureUnit>::Dispatch(params, static_cast<GestureUnit*>(storage));
}

TEST(KVAUView, EditGesturesReachTheViewBeforeTheEngine) {
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceOpen(gestureEntry, auqdvtest::unitDescription(), &unit), noErr);
    {
        GestureView view;
        view.setAudioUnit(unit);
        KVAUEditor* editor = view.getEditor();
        ASSERT_NE(editor, nullptr);
        gestures.clear();
        editor->beginEdit(4497L);
        editor->endEdit(4497L);
        EXPECT_EQ(gestures, (std::vector<std::string>{"view begins 4497", "engine begins 4497", "view ends 4497",
                                                      "engine ends 4497"}));
    }
    gestures.clear();
    static_cast<GestureUnit*>(unit->storage)->GetAUEditor()->beginEdit(12L);
    EXPECT_EQ(gestures, std::vector<std::string>{"engine begins 12"}) << "no parent view: the engine alone";
    AudioComponentInstanceFree(unit);
}

// The run loop's clock, set by the test.
int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

TEST(KVAUView, TheEditorIdlesEveryFiftyMillisecondsOnlyWhileAViewShowsIt) {
    RunLoop_c::setClock(fakeClock);
    fakeNow = 1000;
    {
        OpenUnit u;
        ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        KVAUEditor* editor = u.unit().GetAUEditor();
        auto passesAt = [&](int64_t ms) {
            fakeNow = ms;
            RunLoop_c::pump();
            return editor->getIdlePasses();
        };
        EXPECT_EQ(passesAt(1100), 0u) << "no view, no idle";
        HostView view(u.get());
        EXPECT_EQ(passesAt(1100), 1u) << "at the first pump after opening";
        // The kit's timers keep their interval in single precision: each
        // period ends a hair after its millisecond.
        EXPECT_EQ(passesAt(1149), 1u);
        EXPECT_EQ(passesAt(1151), 2u);
        EXPECT_EQ(passesAt(1201), 3u);
        EXPECT_EQ(passesAt(1240), 3u);
        EXPECT_EQ(passesAt(1251), 4u);
        view.release();
        EXPECT_EQ(passesAt(1301), 4u);
        EXPECT_EQ(passesAt(1500), 4u) << "closed: no more idle";
    }
    RunLoop_c::setClock(nullptr);
}

// A host restores a project before it asks for any view: the unit's state
// cut in half, and one whose "vstdata" holds no bytes, are refused, told on
// standard error and kept; another unit's view shows neither; the unit's
// own view shows both in one box tied to the unit's window, once.
TEST(KVAUView, AStateRefusedBeforeTheViewOpensIsShownInItOnce) {
    // The platform of the view's window, headless, and the run loop's
    // clock.
    VSTGUI::GuiTestDriver screen(1000);
    WriteFailure::forgetTold();
    Responder_c::takeKeptMessages();
    // Not a fresh machine without the REX library, whose message every
    // start would tell.
    enginetest::rexMessageSeen();
    ScriptedResponder_c user;
    ScopedResponder_c use(user);
    user.showOnlyInWindows(true);
    {
        OpenUnit u;
        ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        AUValue* saved = nullptr;
        ASSERT_EQ(u.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved), noErr);
        AURef<AUValue> good(saved);
        const AUData* chunk = AUValueAs<AUData>(AUValueAs<AUDictionary>(good.get())->get("vstdata"));
        ASSERT_NE(chunk, nullptr);
        const std::vector<uint8_t> half(chunk->bytes(), chunk->bytes() + chunk->size() / 2);
        const auto restoreWith = [&](AUValue* data) {
            AURef<AUValue> state(good->copy());
            AUValueAs<AUDictionary>(state.get())->set("vstdata", data);
            AUValue* given = state.get();
            return u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, given);
        };
        EXPECT_EQ(restoreWith(AURef<AUData>(AUData::Create(half.data(), half.size())).get()),
                  kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(restoreWith(AURef<AUText>(AUText::Create("vstdata")).get()), kAudioUnitErr_InvalidPropertyValue);
        RunLoop_c::pump();
        EXPECT_TRUE(user.messages().empty()) << "shown with no view";

        // Another unit's view first: the refusal is not that unit's.
        OpenUnit other;
        ASSERT_EQ(AudioUnitInitialize(other.get()), noErr);
        {
            HostView otherView(other.get());
            screen.attach(other.unit().GetAUEditor());
            screen.setTime(1100);
            RunLoop_c::pump();
            EXPECT_TRUE(user.messages().empty()) << "shown in another unit's view";
        }

        HostView view(u.get());
        screen.attach(u.unit().GetAUEditor());
        screen.setTime(1200);
        RunLoop_c::pump();
        std::vector<MessageBox_t> shown = user.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].heading, "Kelvara QDV Error Messages");
        EXPECT_EQ(shown[0].text.rfind("Saved Sound Load Error\nThe sound saved in this project for this QDV could "
                                      "not be loaded: the saved state is damaged.",
                                      0),
                  0u)
            << shown[0].text;
        EXPECT_NE(shown[0].text.find("(damaged chunk: breaks off at byte "), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("\n\nSaved Sound Load Error\nThe sound saved in this project for this QDV could "
                                     "not be loaded: the saved state holds no data."),
                  std::string::npos)
            << shown[0].text;
        EXPECT_NE(shown[0].text.find("(damaged chunk: the state's \"vstdata\" holds no bytes)"), std::string::npos)
            << shown[0].text;
        EXPECT_EQ(shown[0].owner, static_cast<const void*>(static_cast<Synth*>(&u.unit())));
        for (const int64_t at : {1300, 1400}) {
            screen.setTime(at);
            RunLoop_c::pump();
        }
        EXPECT_EQ(user.messages().size(), 1u) << "shown once";
    }
}

// The second view opens the one editor again while the first shows it: the
// editor closes its first window through its own close (what it keeps
// across closes comes out of the old pages) and builds its pages anew.
TEST(KVAUView, TwoViewsReleasingTheFirstLeavesTheSecondShowing) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    KVAUEditor* editor = u.unit().GetAUEditor();
    HostView first(u.get());
    ASSERT_FALSE(editor->picturesMissing()) << "the whole editor";
    HostView second(u.get());
    EXPECT_EQ(editor->getRefCount(), 3);
    EXPECT_EQ(editor->getParentView(), &second.companion()) << "the view that attached last";
    VSTGUI::CFrame* shown = editor->getFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(editor->isIdling());
    // Idle passes over the second window's pages.
    for (int pass = 0; pass < 4; ++pass)
        editor->doIdle();
    first.release();
    EXPECT_EQ(editor->getRefCount(), 2);
    EXPECT_EQ(editor->getFrame(), shown) << "still open in the second view";
    EXPECT_TRUE(editor->isIdling());
    EXPECT_EQ(editor->getParentView(), &second.companion());
    editor->doIdle();
    second.release();
    EXPECT_EQ(editor->getRefCount(), 1);
    EXPECT_EQ(editor->getFrame(), nullptr);
    // And a view after them shows the editor as the first did.
    HostView third(u.get());
    EXPECT_NE(editor->getFrame(), nullptr);
    editor->doIdle();
    third.release();
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST(KVAUView, TheViewFollowsTheEditorsSize) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    HostView view(u.get());
    KVAUEditor* editor = view.companion().getEditor();
    ASSERT_NE(editor, nullptr);
    editor->setSize(640, 480);
    EXPECT_EQ(view->frame().width, 640.0);
    EXPECT_EQ(view->frame().height, 480.0);
}

TEST(KVAUView, AViewOfNoUnitIsEmptyAndOneBeforeInitializeShowsTheEditor) {
    HostView none(nullptr);
    EXPECT_EQ(none.companion().getEditor(), nullptr);
    EXPECT_EQ(none->frame().width, 0.0) << "an empty view comes back";
    // Before Initialize: the view's property read opens the engine, and the
    // editor opens on it.
    OpenUnit u;
    HostView early(u.get());
    ASSERT_NE(early.companion().getEditor(), nullptr);
    EXPECT_NE(early.companion().getEditor()->getFrame(), nullptr);
    EXPECT_FALSE(early.companion().getEditor()->picturesMissing());
    EXPECT_EQ(early->frame().width, 953.0);
    EXPECT_EQ(early->frame().height, 612.0);
}

// What the host's listeners of the unit's state hear: every announcement
// of kAudioUnitProperty_ClassInfo, and where each one was made.
struct StateNotices {
    int count = 0;
    int elsewhere = 0;  // another scope or element than global 0
    static void heard(void* user, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                      AudioUnitElement element) {
        auto* n = static_cast<StateNotices*>(user);
        if (id != kAudioUnitProperty_ClassInfo)
            return;
        ++n->count;
        if (scope != kAudioUnitScope_Global || element != 0)
            ++n->elsewhere;
    }
};

// An edit in the unit's editor announces the unit's state as changed, as
// Audio Unit hosts learn that their document changed: a knob dragged over
// forty mouse steps, the editor idling every 50 ms all along, is announced
// once, at the idle after the drag ends; a page chosen announces nothing.
TEST(KVAUView, AnEditInTheEditorAnnouncesTheStateAsChangedOncePerDrag) {
    VSTGUI::GuiTestDriver screen(1000);
    ScriptedResponder_c user;
    ScopedResponder_c use(user);
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    StateNotices notices;
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_ClassInfo, StateNotices::heard, &notices),
              noErr);
    {
        HostView view(u.get());
        KVAUEditor* editor = u.unit().GetAUEditor();
        ASSERT_NE(editor, nullptr);
        screen.attach(editor);
        screen.advance(200, 10);
        ASSERT_EQ(notices.count, 0) << "opening the view is no edit";

        // The edited pad's generator page with the Diro Raver, one of
        // whose knobs is dragged.
        auqdvtest::ProbeUnit& engine = u.unit();
        const auto show = [&](int index, int value) {
            const int low = engine.getParaLowValue(index), high = engine.getParaHighValue(index);
            engine.setParameterAutomated(index, float(value - low) / float(high - low));
        };
        constexpr int GeneratorType = 5230, DiroRaver = 12, DiroKnob = 862;
        show(VandrelId::EditPage, 0);
        show(GeneratorType, DiroRaver);
        screen.advance(200, 10);
        ASSERT_EQ(notices.count, 0) << "what the host's side set is no edit in the window";
        CControlKx* knob = editor->getEditRecord(DiroKnob).control;
        ASSERT_NE(knob, nullptr);
        VSTGUI::CRect r = knob->getViewSize();
        VSTGUI::CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        knob->localToFrame(centre);
        const float before = engine.getParameterKx(DiroKnob);
        screen.press(centre);
        for (int step = 1; step <= 40; ++step) {
            screen.move(VSTGUI::CPoint(centre.x, centre.y - step));
            screen.advance(10, 10);
        }
        EXPECT_EQ(notices.count, 0) << "nothing while the drag goes on";
        screen.release(VSTGUI::CPoint(centre.x, centre.y - 40));
        screen.advance(100, 10);
        EXPECT_NE(engine.getParameterKx(DiroKnob), before) << "the drag reached the engine";
        EXPECT_EQ(notices.count, 1);
        EXPECT_EQ(notices.elsewhere, 0);

        VSTGUI::CView* pages = editor->getEditRecord(VandrelId::EditPage).control;
        ASSERT_NE(pages, nullptr);
        VSTGUI::CRect p = pages->getViewSize();
        VSTGUI::CPoint last(p.right - 3, (p.top + p.bottom) / 2);
        pages->localToFrame(last);
        screen.click(last);
        screen.advance(200, 10);
        EXPECT_EQ(notices.count, 1) << "a page chosen is no edit";
    }
    AudioUnitRemovePropertyListenerWithUserData(u.get(), kAudioUnitProperty_ClassInfo, StateNotices::heard,
                                                &notices);
}

} // namespace
