// The product editor on the real engine, headless: open before the engine
// is initialised and after, pictures read only by a shown window, close
// twice; the frame tree (every id, the 96 rows, which section each setting
// shows, shared sections, everything inside its parent); the matrices'
// semitone display, the tempo field, the setup page; the pad strips, the
// pad header and the kit bar with their commands.
#include "editor/CMIKnob.h"
#include "editor/CModDepthDisp.h"
#include "editor/CScrollbarKx.h"
#include "editor/CSliderRect.h"
#include "editor/CSliceSelector.h"
#include "editor/InstanceScope.h"
#include "samples/SliceData_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CTriggerPad.h"
#include "editor/CDragSource.h"
#include "editor/tests/ProductEditorRig.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTextLabel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
namespace F = VandrelFrame;

// Settings of the engine the frames follow.
constexpr int EditMode = 4500, BrowserState = 5514, SampleBrowser = 5565, PadDisplayState = 5567,
              GeneratorType = 5230, PadInsertSelector = 5237;
constexpr int Sampler = 0, DiroRaver = 12, SndFx = 1, KitLibrarianState = 1, LoopLibrarianState = 2;

TEST(ProductEditor, OpenBeforeTheEngineIsInitialisedBuildsNothingThenTheWholeWindow) {
    ProductEditorRig rig(false);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
    EXPECT_FALSE(rig.editor->isWindowOpen());
    for (int id = 1; id < SynthEditor_c::FrameCount; ++id)
        ASSERT_EQ(rig.frame(id), nullptr) << id;

    rig.openEngine();
    ASSERT_TRUE(rig.open());
    EXPECT_TRUE(rig.editor->isWindowOpen());
    EXPECT_EQ(rig.editor->getWidth(), 953);
    EXPECT_EQ(rig.editor->getHeight(), 612);
    // Every id from 1 to 698 holds a section, 699 is the main frame.
    for (int id = 1; id < F::Main; ++id)
        EXPECT_NE(rig.frame(id), nullptr) << id;
    EXPECT_EQ(rig.frame(F::Main), rig.editor->getMainFrame());
    EXPECT_EQ(rig.editor->getDepModCount(), 96);
    EXPECT_STREQ(rig.frame(F::PadHeader)->getName(), "FramePadEdits");
    EXPECT_STREQ(rig.frame(F::sendEffect(62, 8))->getName(), "SndFxCrusher");
    EXPECT_STREQ(rig.frame(F::insertEffect(4, 1))->getName(), "InsFxDelayPP");
    rig.close();
}

// Pictures are read when a window first shows them, not before: an
// instance that is never shown reads none, the first paint reads what the
// page shows, a second window finds them read, another page reads its
// own once.
TEST(ProductEditor, PicturesAreReadWhenAWindowFirstShowsThemAndSharedByASecondWindow) {
    std::atomic<int> reads{0};
    ProductEditorRig::usePictures();
    CBitmap::Source_t source = pngFolderSource(resourceFolder());
    CBitmap::Loader_t load = source.loader;
    source.loader = [&reads, load](const char* name, CBitmap::Image_t& image) {
        ++reads;
        return load(name, image);
    };
    CBitmap::setSource(source);
    {
        ProductEditorRig rig;
        CBitmap::setSource(source);  // the rig installed the plain folder again
        ERect* rect = nullptr;
        ASSERT_EQ(rig.engine().dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
        EXPECT_EQ(rect->right, 953);
        EXPECT_EQ(rect->bottom, 612);
        EXPECT_EQ(reads.load(), 0) << "an editor never shown reads no picture";
        EXPECT_FALSE(rig.editor->picturesTaken());

        // The first open and paint read what pad page 0 shows, no more.
        ASSERT_TRUE(rig.open());
        rig.idle();
        const int firstPaint = reads.load();
        EXPECT_GT(firstPaint, 10);
        EXPECT_LT(firstPaint, VandrelEditor_c::PictureCount / 2);
        ProductEditorRig second;
        CBitmap::setSource(source);
        ASSERT_TRUE(second.open());
        second.idle();
        EXPECT_EQ(reads.load(), firstPaint) << "the second window shares them";
        EXPECT_EQ(second.editor->picture(41), rig.editor->picture(41));
        // Another page reads its own pictures, once.
        rig.set(VandrelId::EditPage, 3);
        const int loopPage = reads.load();
        EXPECT_GT(loopPage, firstPaint);
        second.set(VandrelId::EditPage, 3);
        rig.close();
        ASSERT_TRUE(rig.open());
        rig.idle();
        EXPECT_EQ(reads.load(), loopPage);
        second.close();
        rig.close();
    }
    CBitmap::setSource({});
}

TEST(ProductEditor, ASecondCloseDoesNothingAndAReopenBuildsAnew) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    rig.close();
    EXPECT_FALSE(rig.editor->isWindowOpen());
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
    EXPECT_EQ(rig.frame(F::PadHeader), nullptr);
    EXPECT_EQ(rig.editor->getDepModCount(), 0);
    rig.close();
    rig.editor->close();
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(rig.editor->getDepModCount(), 96);
    EXPECT_TRUE(rig.shown(F::PadStrips0));
    rig.close();
}

// An editor whose external editor's label counts its release: made before
// the first build, which the setup page then puts back into the rebuilt
// page at every open.
struct LabelledEditor : VandrelEditor_c {
    struct Label : CTextLabel {
        using CTextLabel::CTextLabel;
        ~Label() override { ++gone; }
    };
    static inline int gone = 0;
    using VandrelEditor_c::VandrelEditor_c;
    static VandrelEditor_c* make(AudioEffect* effect) { return new LabelledEditor(effect); }
    CTextLabel* label() const { return externalEditorLabel; }

protected:
    void createAllEdits() override {
        if (!externalEditorLabel)
            externalEditorLabel = new Label(CRect(280, 321, 449, 333));
        VandrelEditor_c::createAllEdits();
    }
};

TEST(ProductEditor, TheExternalEditorsLabelOutlivesEachCloseAndGoesWithTheEditor) {
    LabelledEditor::gone = 0;
    {
        ProductEditorRig rig(true, resourceFolder(), LabelledEditor::make);
        auto* editor = static_cast<LabelledEditor*>(rig.editor);
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_TRUE(rig.open());
            ASSERT_NE(editor->label(), nullptr);
            EXPECT_EQ(editor->label()->getParentView(), rig.frame(F::Setup));
            rig.idle();
            rig.close();
            EXPECT_EQ(LabelledEditor::gone, 0) << "a close released the label";
            EXPECT_EQ(editor->label()->getParentView(), nullptr);
        }
        // Shown by a closed window's label, as the engine asks when a
        // program is chosen.
        editor->updateExternalEditor();
        ASSERT_TRUE(rig.open());
        rig.close();
    }
    EXPECT_EQ(LabelledEditor::gone, 1);
    // An instance ended with its window open.
    {
        ProductEditorRig rig(true, resourceFolder(), LabelledEditor::make);
        ASSERT_TRUE(rig.open());
        rig.idle();
    }
    EXPECT_EQ(LabelledEditor::gone, 2);
}

// A hundred open, idle and close cycles headless, the page switched in
// between; then an instance destroyed with its window open (clean under
// AddressSanitizer).
TEST(ProductEditor, AHundredOpenIdleCloseCyclesAndAnInstanceDestroyedOpen) {
    {
        ProductEditorRig rig;
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(rig.open());
            rig.idle();
            rig.set(VandrelId::EditPage, i % 10);
            rig.set(EditMode, (i / 10) % 2);
            rig.close();
        }
        EXPECT_EQ(rig.editor->getFrame(), nullptr);
    }
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    rig.set(VandrelId::EditPage, 4);
    // The host ends the instance without closing its editor.
    rig.rig.engine->close();
    rig.rig.engine.reset();
    EXPECT_EQ(SynthEditor_c::editorInstanceCount(), 0);
}

// Without its pictures the window opens at its real size with the base's
// line alone: no page is built, idles and close go through.
TEST(ProductEditor, WithoutItsPicturesTheWindowOpensAtItsSizeWithTheLineAlone) {
    qdvtest::TempDir empty;
    ProductEditorRig rig(true, empty.path());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.open());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(empty.path()), std::string::npos) << said;
    EXPECT_TRUE(rig.editor->picturesMissing());
    EXPECT_EQ(rig.editor->getFrame()->getWidth(), 953);
    EXPECT_EQ(rig.editor->getFrame()->getHeight(), 612);
    EXPECT_EQ(rig.frame(F::MainEdit), nullptr);
    EXPECT_EQ(rig.editor->getDepModCount(), 0);
    rig.idle();
    rig.set(VandrelId::EditPage, 3);
    rig.close();
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
    CBitmap::setSource({});
}

// Which sections show for the edge-case settings: pages, edit mode, browser states and generators.
TEST(ProductEditor, EachSettingShowsItsSections) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    // A fresh instance: pad page 0 with its strips, the header with the
    // sampler, the kit bar in the strip page.
    EXPECT_EQ(rig.parentOf(F::PadPage0), rig.frame(F::MainEdit));
    EXPECT_EQ(rig.parentOf(F::MainEdit), rig.frame(F::Main));
    EXPECT_EQ(rig.parentOf(F::PadStrips0), rig.frame(F::PadPage0));
    EXPECT_EQ(rig.parentOf(F::KitIO), rig.frame(F::PadStrips0));
    EXPECT_EQ(rig.parentOf(F::PadHeader), rig.frame(F::PadPage0));
    EXPECT_EQ(rig.parentOf(F::PadMatrix), rig.frame(F::PadHeader));
    EXPECT_EQ(rig.parentOf(F::PadFilter), rig.frame(F::PadHeader));

    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> settings;
        int frame, parent;
    } cases[] = {
        {"page 1", {{VandrelId::EditPage, 1}}, F::PadPage0 + 1, F::MainEdit},
        {"its strips carry the kit bar", {{VandrelId::EditPage, 1}}, F::KitIO, F::PadStrips0 + 1},
        {"page 9: setup in the edit frame", {{VandrelId::EditPage, 9}}, F::Setup, F::MainEdit},
        {"page 9: setup in the send frame", {{VandrelId::EditPage, 9}, {EditMode, SndFx}}, F::Setup, F::MainSendFx},
        {"SndFx, page 0: the kit's sends", {{EditMode, SndFx}, {VandrelId::EditPage, 0}}, F::KitSends,
         F::MainSendFx},
        {"SndFx, page 1", {{EditMode, SndFx}, {VandrelId::EditPage, 1}}, F::KitSends, F::MainSendFx},
        {"SndFx, page 2", {{EditMode, SndFx}, {VandrelId::EditPage, 2}}, F::KitSends, F::MainSendFx},
        {"SndFx, page 4: loop 1's sends", {{EditMode, SndFx}, {VandrelId::EditPage, 4}}, F::LoopSends0 + 1,
         F::MainSendFx},
        {"loop page 0 with its edit frame", {{VandrelId::EditPage, 3}}, F::LoopEdit0, F::LoopPage0},
        {"kit librarian on a loop page keeps the edit frame",
         {{VandrelId::EditPage, 3}, {BrowserState, KitLibrarianState}}, F::LoopEdit0, F::LoopPage0},
        {"pad and loop librarian on a loop page", {{VandrelId::EditPage, 3}, {BrowserState, LoopLibrarianState}},
         F::LoopLibrarian, F::LoopPage0},
        {"the slice strip in the loop's edit frame", {{VandrelId::EditPage, 5}}, F::SliceStrip, F::LoopEdit0 + 2},
        {"the loop's voice pages too", {{VandrelId::EditPage, 5}}, F::LoopFilter, F::LoopEdit0 + 2},
        {"the loop sample browser", {{VandrelId::EditPage, 6}, {SampleBrowser, 1}}, F::LoopSampleBrowser,
         F::LoopPage0 + 3},
        {"kit librarian on a pad page", {{BrowserState, KitLibrarianState}}, F::KitLibrarian, F::PadPage0},
        {"the performance set", {{PadDisplayState, 2}}, F::PerformanceSet, F::PadPage0},
        {"Diro Raver", {{GeneratorType, DiroRaver}}, F::GenDiroRaver, F::PadHeader},
        {"Sampler", {{GeneratorType, Sampler}}, F::GenSampler, F::PadHeader},
        {"the sampler carries the pad envelopes", {{GeneratorType, Sampler}}, F::PadEnvelopes, F::GenSampler},
        {"insert selector at its second choice", {{PadInsertSelector, 1}}, F::PadInsert0 + 1, F::PadFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [index, value] : c.settings)
            rig.set(index, value);
        EXPECT_EQ(rig.parentOf(c.frame), rig.frame(c.parent));
        EXPECT_TRUE(rig.shown(c.frame));
        // Back to a fresh instance's settings.
        for (int index : {EditMode, BrowserState, SampleBrowser, PadDisplayState, GeneratorType, PadInsertSelector})
            rig.set(index, 0);
        rig.set(VandrelId::EditPage, 0);
    }
    // The Diro Raver page hides the sampler and with it the pad envelopes.
    rig.set(GeneratorType, DiroRaver);
    EXPECT_FALSE(rig.shown(F::GenSampler));
    EXPECT_FALSE(rig.shown(F::PadEnvelopes));
    rig.close();
}

// switchSetup from a pad page: the engine's page selector goes past its
// last page (which the engine keeps at its last, 9) and both main frames
// show the setup page.
TEST(ProductEditor, SwitchSetupOnAPadPageShowsTheSetupPage) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    ASSERT_TRUE(rig.shown(F::PadPage0));
    rig.editor->switchSetup();
    EXPECT_EQ(rig.engine().getParaVal(VandrelId::EditPage), rig.engine().getParaHighValue(VandrelId::EditPage));
    EXPECT_GE(rig.engine().getParaVal(VandrelId::EditPage), 9);
    EXPECT_EQ(rig.parentOf(F::Setup), rig.frame(F::MainEdit));
    EXPECT_FALSE(rig.shown(F::PadPage0));
    rig.set(EditMode, SndFx);
    EXPECT_EQ(rig.parentOf(F::Setup), rig.frame(F::MainSendFx));
    rig.close();
}

// Every section and every control lies inside each section that can hold
// it: the rows' children and the shared sections in their parents, the
// controls in their sections, the main frame in the window.
TEST(ProductEditor, EveryFrameAndControlLiesInsideItsParent) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    auto inside = [](const CView& child, const CView& parent) {
        const CRect r = child.getViewSize();
        return r.left >= 0 && r.top >= 0 && r.right <= parent.getWidth() && r.bottom <= parent.getHeight() &&
               !r.isEmpty();
    };
    std::vector<std::pair<int, int>> pairs;  // parent, child
    // The dependency rows in their designed order, and the shared sections.
    for (int child : {F::MainEdit, F::MainSendFx})
        pairs.push_back({F::Main, child});
    for (int page = 1; page <= 10; ++page)
        pairs.push_back({F::MainEdit, page});
    for (int page : {14, 15, 16, 17, 18, 19, 20, 10})
        pairs.push_back({F::MainSendFx, page});
    for (int k = 0; k < F::PadPages; ++k)
        for (int child : {F::PadHeader, F::KitLibrarian, F::PadLibrarian, F::MidiLibrarian, F::PadStrips0 + k,
                          F::PadSampleBrowser, F::PerformanceSet})
            pairs.push_back({F::PadPage0 + k, child});
    for (int l = 0; l < F::Loops; ++l) {
        for (int child : {F::LoopEdit0 + l, F::LoopLibrarian, F::LoopMain0 + l, F::LoopSampleBrowser})
            pairs.push_back({F::LoopPage0 + l, child});
        for (int shared : {F::LoopEnvelopes, F::LoopMatrix, F::LoopFilter, F::SliceStrip})
            pairs.push_back({F::LoopEdit0 + l, shared});
    }
    for (int k = 0; k < F::PadPages; ++k)
        pairs.push_back({F::PadStrips0 + k, F::KitIO});
    for (int g = 0; g < F::Generators; ++g)
        pairs.push_back({F::PadHeader, F::GenSampler + g});
    for (int child : {F::SampleTable, F::SampleDisplay, F::PadEnvelopes})
        pairs.push_back({F::GenSampler, child});
    for (int child : {F::PadMatrix, F::PadFilter})
        pairs.push_back({F::PadHeader, child});
    for (int n = 0; n < F::Lfos; ++n) {
        pairs.push_back({F::PadMatrix, F::PadLfo0 + n});
        pairs.push_back({F::LoopMatrix, F::LoopLfo0 + n});
    }
    for (int j = 0; j < F::SlotsPerInstrument; ++j) {
        pairs.push_back({F::PadFilter, F::PadInsert0 + j});
        pairs.push_back({F::LoopFilter, F::LoopInsert0 + j});
    }
    for (int t = 0; t < F::EffectTypes; ++t) {
        for (int i = 0; i < F::InsertSlots; ++i)
            pairs.push_back({i < 3 ? F::PadInsert0 + i : F::LoopInsert0 + i - 3, F::insertEffect(i, t)});
        for (int q = 0; q < F::SendSlots; ++q)
            pairs.push_back({F::KitSends + q / 9, F::sendEffect(q, t)});
    }
    for (const auto& [parent, child] : pairs) {
        ASSERT_TRUE(rig.frame(parent) && rig.frame(child)) << parent << " " << child;
        EXPECT_TRUE(inside(*rig.frame(child), *rig.frame(parent))) << "frame " << child << " in " << parent;
    }
    // Every id appears as a child above (or is the main frame).
    std::vector<bool> placed(F::End, false);
    for (const auto& pair : pairs)
        placed[size_t(pair.second)] = true;
    for (int id = 1; id < F::Main; ++id)
        EXPECT_TRUE(placed[size_t(id)]) << "frame " << id << " has no parent in the table";
    EXPECT_TRUE(inside(*rig.frame(F::Main), *rig.editor->getFrame()));

    // The controls.
    int controls = 0;
    for (int id = 1; id <= F::Main; ++id) {
        CModulFrameKx* f = rig.frame(id);
        for (int v = 0; v < f->getNbViews(); ++v) {
            CView* view = f->getView(v);
            if (dynamic_cast<CModulFrameKx*>(view))
                continue;
            ++controls;
            EXPECT_TRUE(inside(*view, *f)) << "a control at " << view->getViewSize().left << ","
                                           << view->getViewSize().top << " of frame " << id;
        }
    }
    EXPECT_GT(controls, 48 * 16);
    rig.close();
}

// The kit and groove bar: each control at its designed place, the groove's
// drag source on the groove player.
TEST(ProductEditor, TheKitBarHoldsItsControlsWhereTheBarPlacesThem) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    CModulFrameKx* bar = rig.frame(F::KitIO);
    struct Control {
        int index;
        CRect rect;
    } controls[] = {
        {5007, CRect(6, 17, 106, 32)},   {5198, CRect(1, 36, 19, 52)},    {5517, CRect(19, 38, 37, 54)},
        {5199, CRect(37, 36, 55, 52)},   {5214, CRect(110, 12, 124, 25)}, {5200, CRect(156, 17, 271, 32)},
        {5210, CRect(152, 36, 170, 52)}, {5518, CRect(170, 36, 188, 52)}, {5212, CRect(188, 36, 206, 52)},
        {5409, CRect(207, 38, 239, 52)}, {5412, CRect(242, 37, 258, 51)}, {5221, CRect(260, 36, 278, 52)},
        {5213, CRect(277, 12, 291, 25)},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.index);
        CView* view = viewAt(*rig.editor, c.index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getParentView(), bar);
        EXPECT_EQ(view->getViewSize(), c.rect);
    }
    auto* drag = dynamic_cast<CDragSource*>(rig.editor->getEditRecord(5221).control);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->getPlayer(), &rig.engine().getGroovePlayer());
    EXPECT_FALSE(rig.editor->getEditRecord(5200).control->getMouseEnabled());
    rig.close();
}

// A click on pad 1's trigger pad plays pad 1 (it becomes the edited pad);
// its release ends the note.
TEST(ProductEditor, AClickOnAPadsTriggerPadPlaysThePad) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    Vandrel_c& engine = rig.engine();
    auto render = [&] {
        float loudest = 0.0f;
        std::thread([&] {
            for (int b = 0; b < 4; ++b) {
                rig.rig.render();
                loudest = std::max(loudest, std::max(rig.rig.peak(0), rig.rig.peak(1)));
            }
        }).join();
        return loudest;
    };
    EXPECT_LT(render(), 1e-4f) << "silence first";
    engine.setEditIns(3);
    CView* pad = rig.editor->getEditRecord(4875 + 1).control;
    ASSERT_NE(pad, nullptr);
    rig.driver.click(middleOf(inWindow(*pad)));
    rig.idle();
    EXPECT_GT(render(), 0.01f) << "pad 1 sounds";
    EXPECT_EQ(engine.getEditIns(), 1);
    rig.close();
}

// The matrices' amounts in semitones while their destination moves the
// pitch; each matrix follows its own destinations.
class SemitoneEditor : public VandrelEditor_c {
public:
    using VandrelEditor_c::VandrelEditor_c;
    // The amount displays of both matrices, as the voice pages place them.
    void createAllEdits() override {
        VandrelEditor_c::createAllEdits();
        for (int base : {0, LoopEditOffset})
            for (int r = 0; r < 4; ++r)
                createDepth(getExchFrame(base ? F::LoopMatrix : F::PadMatrix), base + 18 + 3 * r, 115, 32 + 14 * r,
                            36, 13);
        updateDepMod(-1);
    }
};

TEST(ProductEditor, EachMatrixShowsItsAmountsInSemitonesWhileItsDestinationIsAPitch) {
    enginetest::EngineRig engineRig(VandrelLayoutVST, nullptr, false);
    ProductEditorRig::usePictures();
    auto* editor = new SemitoneEditor(engineRig.engine.get());
    Vandrel_c& engine = *engineRig.engine;
    engine.setVandrelEditor(editor);
    engine.open();
    ASSERT_TRUE(editor->open(nullptr));
    auto mode = [&](int index) {
        auto* depth = dynamic_cast<CModDepthDisp*>(editor->getEditRecord(index).control);
        return depth ? depth->getSemitoneRange() : -1;
    };
    auto destinationNamed = [&](int index, const char* name) {
        for (int v = engine.getParaLowValue(index); v <= engine.getParaHighValue(index); ++v) {
            engine.setParaVal(index, v);
            Kel::String_c text;
            engine.getParaDispStr(index, text);
            if (text.trim() == name)
                return v;
        }
        return -1000;
    };
    // The pad page's and the loop page's rows both stand for the edited
    // instrument's matrix; each page's change of a destination switches
    // its own amount.
    struct Case {
        int destination;  // the row's destination index
        const char* name;
        int amount, mode;
    } cases[] = {
        {23, "Pitch", 21, 48},      {103, "Pitch", 101, 48},     {103, "Cutoff", 101, 0},
        {23, "Cutoff", 21, 0},      {29, "Pitch Level 2[S]", 27, 48}, {109, "Pitch [c]", 107, 48},
        {109, "Amplitude", 107, 0}, {106, "Pitch Level 1[S]", 104, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destination) + " " + c.name);
        ASSERT_GT(destinationNamed(c.destination, c.name), -1000);
        editor->updateEdit(c.destination, true);
        EXPECT_EQ(mode(c.amount), c.mode);
    }
    // A fresh open reads both matrices.
    for (int r = 0; r < 4; ++r)
        engine.setParaVal(20 + 3 * r, destinationNamed(20 + 3 * r, "Cutoff"));
    engine.setParaVal(20, destinationNamed(20, "Pitch"));
    editor->close();
    ASSERT_TRUE(editor->open(nullptr));
    for (int base : {0, VandrelEditor_c::LoopEditOffset}) {
        EXPECT_EQ(mode(base + 18), 48);
        EXPECT_EQ(mode(base + 21), 0);
    }
    editor->close();
}

// The loop tempo field: hundredths, truncated; clamped to the range; a
// text that is no finite number changes nothing.
TEST(ProductEditor, TheTempoFieldStoresHundredthsWithinItsRange) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    constexpr int Tempo = 5475;
    Vandrel_c& e = rig.engine();
    const int low = e.getParaLowValue(Tempo), high = e.getParaHighValue(Tempo);
    ASSERT_LT(low, 12056);
    ASSERT_GT(high, 12056);
    struct Case {
        const char* text;
        int expected;  // -1: unchanged
    } cases[] = {
        {"120.567", 12056}, {" 99.5 ", 9950},  {"1e30", high}, {"-1e30", low}, {"1e400", -1}, {"0", low},
        {"nan", -1},        {"inf", -1},       {"-inf", -1},   {"abc", -1},   {"12x", -1},   {"", -1},
        {"80", 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.setParaVal(Tempo, 13000);
        rig.editor->handleCustomTextEdit(Tempo, c.text);
        EXPECT_EQ(e.getParaVal(Tempo), c.expected < 0 ? 13000 : c.expected);
    }
    // Only the tempo field is parsed here.
    e.setParaVal(Tempo, 13000);
    rig.editor->handleCustomTextEdit(Tempo + 1, "100");
    EXPECT_EQ(e.getParaVal(Tempo), 13000);
    rig.close();
}

// The slice strip follows the edited slice over the selector of its loop:
// its left edge at the slice's middle less half the strip, 15 pixels on,
// never left of x 8 nor right of x 632. The sample displays sit at their
// 19 entries each.
class SelectorEditor : public VandrelEditor_c {
public:
    using VandrelEditor_c::VandrelEditor_c;
    // The loops' slice selectors and the sample displays, where the pages
    // place them.
    void createAllEdits() override {
        VandrelEditor_c::createAllEdits();
        createSampleDisplay(getExchFrame(F::SampleDisplay), 30, 32, 362, 71, 0);
        for (int l = 0; l < F::Loops; ++l) {
            createSliceSelector(getExchFrame(F::LoopMain0 + l), VandrelId::sliceSelector(l), 15, 233);
            createSampleDisplay(getExchFrame(F::LoopMain0 + l), 14, 47, 827, 168, 22 * (l + 1));
        }
    }
};

TEST(ProductEditor, TheSliceStripFollowsTheEditedSliceWithinItsBounds) {
    enginetest::EngineRig engineRig(VandrelLayoutVST, nullptr, false);
    ProductEditorRig::usePictures();
    Vandrel_c& engine = *engineRig.engine;
    auto* editor = new SelectorEditor(&engine);
    engine.setVandrelEditor(editor);
    engine.open();
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(256);
    engine.resume();
    qdvtest::TempDir dir;
    constexpr int Loop = 2, Frames = 88200;
    const std::string loop = sampletest::writeHits(dir.file("loop.wav"), Frames, {0, 11025, 22050, 33075}, 44100);
    ASSERT_TRUE(editor->open(nullptr));
    {
        InstanceScope held(&engine);
        engine.getSlicer(Loop).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, loop.c_str());
    }
    editor->idle();
    engine.setParaVal(VandrelId::EditPage, 3 + Loop);
    engine.postprocessPageChange();
    editor->updateEdit(VandrelId::EditPage, true);
    // 64 slices of equal length, as the slicer holds them.
    {
        InstanceScope held(&engine);
        SliceDisplayData_c& d = engine.getSliceDisplayData();
        ASSERT_TRUE(d.holds(Loop));
        for (int i = 0; i < SliceDisplayData_c::Records; ++i) {
            SliceData_c* r = d.record(i);
            r->clear();
            r->start = int(int64_t(Frames) * i / 64);
            r->end = i + 1 < 64 ? int(int64_t(Frames) * (i + 1) / 64) - 1 : Frames;
        }
        d.setSliceCount(64);
    }
    auto* selector = dynamic_cast<CSliceSelector*>(editor->getEditRecord(VandrelId::sliceSelector(Loop)).control);
    ASSERT_NE(selector, nullptr);
    CModulFrameKx* strip = editor->getExchFrame(F::SliceStrip);
    ASSERT_NE(strip, nullptr);
    const int half = int(strip->getWidth()) / 2;
    struct Case {
        int slice;
        int left;  // -1: the slice's middle less half the strip, 15 on
    } cases[] = {{0, 8}, {63, 632}, {32, -1}, {20, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice);
        engine.setEditIns(Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * Loop + c.slice);
        int expected = c.left;
        if (expected < 0) {
            InstanceScope held(&engine);
            expected = selector->getSliceMidPos(c.slice) - half + 15;
            EXPECT_GT(expected, 8);
            EXPECT_LT(expected, 632);
        }
        EXPECT_EQ(int(strip->getViewSize().left), expected);
        EXPECT_EQ(int(strip->getViewSize().top), 2);
        EXPECT_EQ(strip->getMouseableArea(), strip->getViewSize());
    }
    // A pad changes nothing.
    const CRect before = strip->getViewSize();
    engine.setEditIns(5);
    EXPECT_EQ(strip->getViewSize(), before);

    // The pad page's display at 5239..5257, loop 5's at 5371..5389.
    for (const auto& [first, frame] : {std::pair{5239, F::SampleDisplay}, std::pair{5371, F::LoopMain0 + 5}}) {
        CControlKx* display = editor->getEditRecord(first).control;
        ASSERT_NE(display, nullptr) << first;
        EXPECT_EQ(display->getParentView(), editor->getExchFrame(frame));
        for (int k = 0; k < 19; ++k)
            EXPECT_EQ(editor->getEditRecord(first + k).control, display) << first + k;
        EXPECT_NE(editor->getEditRecord(first + 19).control, display);
    }
    editor->close();
}

// The control helpers of the pages, as the pages place them: a dial
// centred on its point (halves rounded toward zero), the curve knobs and
// the group selector dragged linearly whatever the knob mode, the
// horizontal film-strip slider with its margin, the rectangle slider
// drawn inverted, the scroll bar one pixel inside its place on two
// entries; nothing for a null frame.
class HelperEditor : public VandrelEditor_c {
public:
    using VandrelEditor_c::VandrelEditor_c;
    void createAllEdits() override {
        VandrelEditor_c::createAllEdits();
        CModulFrameKx* f = getExchFrame(F::GenDiroRaver);
        dial = createDial(f, 43, 900, 100, 50, 91);
        oddDial = createDial(f, 41, 901, 101, 51, 91);
        largeCurve = createGSL(f, 902, 200, 60, true);
        smallCurve = createGSL(f, 903, 250, 60, false);
        group = createGroupSel(f, 904, 300, 100);
        slider = createBitmapHSlider(f, 905, 150, 200, 113, 12, 20);
        rect = createSliderRectH(f, 906, 20, 210);
        scroll = createScroll(f, 907, 908, 10, 150, 200, 11);
        none = createDial(nullptr, 41, 909, 10, 10, 91);
    }
    CMIKnob *dial = nullptr, *oddDial = nullptr, *largeCurve = nullptr, *smallCurve = nullptr, *group = nullptr,
            *slider = nullptr, *none = nullptr;
    CSliderRect* rect = nullptr;
    CScrollbarKx* scroll = nullptr;
};

TEST(ProductEditor, TheControlHelpersPlaceTheirControlsAtTheirDesignedPlaces) {
    enginetest::EngineRig engineRig(VandrelLayoutVST, nullptr, false);
    ProductEditorRig::usePictures();
    auto* editor = new HelperEditor(engineRig.engine.get());
    engineRig.engine->setVandrelEditor(editor);
    engineRig.engine->open();
    ASSERT_TRUE(editor->open(nullptr));
    ASSERT_TRUE(editor->dial && editor->oddDial && editor->largeCurve && editor->smallCurve && editor->group &&
                editor->slider && editor->rect && editor->scroll);
    EXPECT_EQ(editor->none, nullptr);
    // 40 x 40 pictures centred on (100, 50); 26 x 26 on (101, 51).
    EXPECT_EQ(editor->dial->getViewSize(), CRect(80, 30, 120, 70));
    EXPECT_EQ(editor->oddDial->getViewSize(), CRect(88, 38, 114, 64));
    EXPECT_EQ(editor->dial->getPictures(), 91);
    EXPECT_EQ(editor->getEditRecord(900).control, editor->dial);
    // Curve knobs: side w from (x + 3 - w/2, y + 1 - w/2); 20 and 16 wide.
    EXPECT_EQ(editor->largeCurve->getViewSize(), CRect(193, 51, 213, 71));
    EXPECT_EQ(editor->smallCurve->getViewSize(), CRect(245, 53, 261, 69));
    EXPECT_EQ(editor->getEditRecord(902).kind, SynthEditor_c::KindKnob);
    // The group selector: 11 pictures of 18 x 12 centred on (300, 100).
    EXPECT_EQ(editor->group->getViewSize(), CRect(291, 94, 309, 106));
    EXPECT_EQ(editor->group->getPictures(), 11);
    // Circular dragging everywhere turns every knob but the locked ones.
    for (bool circular : {true, false}) {
        for (int i = 0; i < editor->getEditCount(); ++i)
            if (CControlKx* c = editor->getEditRecord(i).control)
                c->setCirLinMode(circular);
        EXPECT_EQ(editor->dial->isCircular(), circular);
        for (CMIKnob* locked : {editor->largeCurve, editor->smallCurve, editor->group})
            EXPECT_FALSE(locked->isCircular());
    }
    EXPECT_EQ(editor->slider->getViewSize(), CRect(110, 195, 190, 206));
    EXPECT_EQ(static_cast<AniSliderH*>(editor->slider)->getLeftMargin(), 20);
    EXPECT_EQ(editor->rect->getViewSize(), CRect(20, 210, 92, 220));
    EXPECT_TRUE(editor->rect->isInverted());
    EXPECT_EQ(editor->rect->getType(), CSliderRect::TypeSlider);
    EXPECT_EQ(editor->getEditRecord(906).kind, SynthEditor_c::KindRectSlider);
    EXPECT_EQ(editor->rect->colourAt(0.0f), CColor(215, 219, 219, 255));
    EXPECT_EQ(editor->rect->colourAt(1.0f), CColor(175, 33, 31, 255));
    EXPECT_EQ(editor->scroll->getViewSize(), CRect(11, 151, 209, 160));
    EXPECT_EQ(editor->getEditRecord(907).control, editor->scroll);
    EXPECT_EQ(editor->getEditRecord(908).control, editor->scroll);
    EXPECT_EQ(editor->scroll->getEditIdx(1), 908);
    editor->close();
}

// Pad 47's strip: page 2, column 3, row 3, with its twelve strip entries
// and its five per-pad entries, each control at its designed place.
TEST(ProductEditor, PadStripsSitOnTheirPagesWithTheirEntries) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    CModulFrameKx* page = rig.frame(F::PadStrips0 + 2);
    struct Control {
        int index;
        CRect rect;  // relative to the strip's origin
    } controls[] = {
        {4970, CRect(3, 2, 19, 14)},     {4730, CRect(19, 5, 32, 12)},  {4778, CRect(32, 5, 45, 12)},
        {725 + 7, CRect(45, 2, 63, 14)}, {4874, CRect(8, 16, 60, 28)},  {4826, CRect(8, 29, 60, 41)},
        {725 + 0, CRect(12, 42, 55, 52)}, {725 + 2, CRect(13, 67, 33, 79)}, {725 + 1, CRect(39, 67, 59, 79)},
        {725 + 3, CRect(74, 6, 100, 32)}, {725 + 4, CRect(74, 49, 100, 75)}, {725 + 8, CRect(66, 83, 86, 103)},
        {725 + 9, CRect(88, 83, 108, 103)}, {725 + 10, CRect(66, 104, 88, 114)},
        {725 + 11, CRect(88, 104, 110, 114)}, {725 + 5, CRect(45, 87, 63, 100)}, {725 + 6, CRect(45, 101, 63, 114)},
        {4922, CRect(6, 90, 44, 122)},
    };
    const CPoint origin(333, 442);
    for (const Control& c : controls) {
        SCOPED_TRACE(c.index);
        CView* view = viewAt(*rig.editor, c.index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getParentView(), page);
        CRect expected = c.rect;
        expected.offset(origin);
        EXPECT_EQ(view->getViewSize(), expected);
    }
    EXPECT_NE(dynamic_cast<CTriggerDropPad*>(rig.editor->getEditRecord(4922).control), nullptr);
    // The edited flag answers only inside its shrunk area.
    CView* edited = rig.editor->getEditRecord(4970).control;
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->getMouseableArea(), CRect(339, 447, 352, 454));
    // The global display takes no click; its text is the engine's.
    CView* display = rig.editor->getEditRecord(4826).kitControl;
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->getMouseEnabled());
    rig.close();
}

TEST(ProductEditor, AGlobalDisplayTakesNoClick) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    auto* display = dynamic_cast<CTextEdit*>(rig.editor->getEditRecord(4779).kitControl);
    ASSERT_NE(display, nullptr);
    Kel::String_c engineText;
    rig.engine().getParaDispStr(4779, engineText);
    EXPECT_EQ(std::string(display->getText()), std::string(engineText));
    const CPoint at = middleOf(inWindow(*display));
    EXPECT_NE(rig.driver.press(at), kMouseEventHandled);
    rig.driver.release(at);
    rig.idle();
    EXPECT_FALSE(display->editsText());
    EXPECT_EQ(rig.driver.focus(), nullptr);
    rig.close();
}

// Pad 5's librarian button: with pad 3 edited it makes pad 5 the edited
// pad and leaves the librarian as it is; with pad 5 edited and its
// librarian shown it closes the librarian.
TEST(ProductEditor, APadsLibrarianButtonSelectsThePadOrClosesItsLibrarian) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    Vandrel_c& e = rig.engine();
    auto* button = dynamic_cast<CTouchAreaKx*>(rig.editor->getEditRecord(4731 + 5).control);
    ASSERT_NE(button, nullptr);
    auto press = [&] {
        rig.driver.click(middleOf(inWindow(*button)));
        for (int k = 0; k < 4; ++k)
            rig.idle();
    };
    e.setEditIns(3);
    rig.set(BrowserState, 2);
    press();
    EXPECT_EQ(e.getEditIns(), 5);
    EXPECT_EQ(e.getParaVal(BrowserState), 2) << "a librarian open stays";
    EXPECT_TRUE(rig.shown(F::PadLibrarian));
    press();
    EXPECT_EQ(e.getEditIns(), 5);
    EXPECT_EQ(e.getParaVal(BrowserState), 0);
    EXPECT_TRUE(rig.shown(F::PadHeader));
    // A third press opens the pad librarian again.
    press();
    EXPECT_EQ(e.getParaVal(BrowserState), 2);
    rig.close();
}

// A standard MIDI file of four quarter notes on the kick.
std::string grooveFile() {
    std::string track;
    for (int n = 0; n < 4; ++n) {
        track += std::string("\x00\x99\x24\x64", 4);
        track += std::string("\x83\x60\x89\x24\x00", 5);  // 480 ticks later
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    const size_t length = track.size();
    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    file += "MTrk";
    file += char(length >> 24);
    file += char(length >> 16);
    file += char(length >> 8);
    file += char(length);
    return file + track;
}

// Clear pads and clear groove ask first, the question under its heading;
// "No" changes nothing, "Yes" clears, and the pads' strips then show the
// cleared pads' levels.
TEST(ProductEditor, ClearPadsAndClearGrooveChangeNothingWhenAnsweredNo) {
    ProductEditorRig rig;
    qdvtest::TempDir dir;
    dir.write("groove.mid", grooveFile());
    ASSERT_TRUE(rig.open());
    rig.idle();
    Vandrel_c& e = rig.engine();
    e.setParaString(VandrelId::GrooveFilename, Kel::String_c(dir.file("groove.mid")));
    auto text = [&](int index) {
        Kel::String_c t;
        e.getParaDispStr(index, t);
        return std::string(t);
    };
    const std::string kick = text(VandrelId::PadName);
    const std::string groove = text(VandrelId::GrooveFilename);
    ASSERT_EQ(kick, "Acoustic Kick");
    ASSERT_FALSE(groove.empty());
    auto press = [&](int index, const char* answer) {
        rig.rig.responder.pressButton(answer);
        CView* button = rig.editor->getEditRecord(index).control;
        ASSERT_NE(button, nullptr);
        rig.driver.click(middleOf(inWindow(*button)));
        for (int k = 0; k < 4; ++k)
            rig.idle();
    };
    // What start-up told (the REX library, say) is not counted.
    rig.rig.responder.clear();
    press(5214, "No");
    ASSERT_FALSE(rig.rig.responder.messages().empty());
    EXPECT_EQ(rig.rig.responder.messages().back().heading, "Clear Pads");
    EXPECT_EQ(rig.rig.responder.messages().back().text, "Do you want to unload all pads ?");
    EXPECT_EQ(text(VandrelId::PadName), kick);
    press(5213, "No");
    EXPECT_EQ(rig.rig.responder.messages().back().heading, "Clear Groove");
    EXPECT_EQ(text(VandrelId::GrooveFilename), groove);
    EXPECT_EQ(rig.rig.responder.messages().size(), 2u);

    press(5213, "Yes");
    EXPECT_NE(text(VandrelId::GrooveFilename), groove);
    press(5214, "Yes");
    EXPECT_NE(text(VandrelId::PadName), kick);
    // The strips show the cleared pads' levels, not the old kit's.
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
        auto* strip = dynamic_cast<CTextEdit*>(rig.editor->getEditRecord(VandrelId::PadGlobalDisplay + pad).kitControl);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(std::string(strip->getText()), text(VandrelId::padStrip(pad, VandrelId::PadLevelRow)) + " dB")
            << "pad " << pad;
    }
    rig.close();
}

} // namespace
} // namespace editortest
