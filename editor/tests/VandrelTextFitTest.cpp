// Every text of the product editor fits its field. Each page is shown (the
// three pad pages; the sampler's layer table and waveform page and every
// LFO page beside them; the six loop pages; the send page with an effect of
// every type; the setup page; the four librarians; the two sample
// browsers; the performance set), every text control on it is given the
// value of its parameter whose text it draws widest (names and paths: a
// long one), and the window is painted as a window paints it. Each text
// painted must be no wider than its rectangle, lie within its control, keep
// a size one can read, and, when black, lie on a light field. Lists show a
// name of 240 characters among their rows.
#include "editor/CLabelKx.h"
#include "editor/CModDepthDisp.h"
#include "editor/CPadArranger.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CVarDisplay.h"
#include "editor/PerformanceSet_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "editor/SampleDropArea.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/tests/SampleFolderList.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/cairo/CairoDrawContext.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
using namespace Tool::Search;
using Tool::Disk::Path_c;

constexpr int EditMode = 4500, BrowserState = 5514, SampleBrowserOn = 5565, GeneratorType = 5230, LfoPage = 4514;
enum : int { KitsState = 1, PadsAndLoopsState = 2, MidiState = 3 };
// The smallest size a text is painted in.
constexpr int LegibleSize = 7;

// A name as long as a user may type, and shorter ones of the same words.
std::string longName(size_t length = 240) {
    std::string n;
    while (n.size() < length)
        n += "Wide Mallet Hit Room ";
    return n.substr(0, length);
}

// The texts painted, with the state and rectangle each was painted in.
class TextCatcher : public CairoDrawContext {
public:
    struct Painted {
        const CView* view;
        std::string text;
        State_t state;
        CRect area, clipped;
    };
    using CairoDrawContext::CairoDrawContext;
    std::vector<Painted> texts;
    CCoord widthOf(const Painted& p) { return textWidth(getCairo(), p.text.c_str(), p.state); }

protected:
    void render(const DrawOp& op) override {
        if (op.kind == DrawOp::Kind::Text && op.text && *op.text)
            texts.push_back({op.view, op.text, op.state, op.area, op.clipped});
        CairoDrawContext::render(op);
    }
};

// The widest text a view paints now, as asked, before any fitting.
class WidthProbe {
public:
    WidthProbe() : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)), context(surface) {
        context.setTextFitting(false);
    }
    ~WidthProbe() { cairo_surface_destroy(surface); }
    CCoord widest(CView& view) {
        context.texts.clear();
        view.draw(&context);
        CCoord w = 0;
        for (const auto& t : context.texts)
            w = std::max(w, context.widthOf(t));
        return w;
    }

private:
    cairo_surface_t* surface;
    TextCatcher context;
};

bool showsText(const SynthEditor_c::EditRecord& r) {
    if (r.kitControl)
        return dynamic_cast<COptionMenu*>(r.kitControl) || dynamic_cast<CTextEdit*>(r.kitControl);
    CControlKx* c = r.control;
    return c && (dynamic_cast<CVarDisplay*>(c) || dynamic_cast<CPlusMinusDisplay*>(c) ||
                 dynamic_cast<CModDepthDisp*>(c) || dynamic_cast<CLabelKx*>(c) ||
                 dynamic_cast<GUI::SampleDropArea*>(c) || dynamic_cast<CPadArranger*>(c));
}

bool inWindowTree(const CView* view, const CFrame* window) {
    for (const CView* v = view; v; v = v->getParentView())
        if (v == window)
            return true;
    return false;
}

// The values whose texts are tried: all of a short range, else both ends
// and a spread between.
std::vector<int> candidates(const Parameter_c& p) {
    const int low = p.getLowValue(), high = p.getHighValue();
    std::vector<int> values;
    if (int64_t(high) - low <= 40) {
        for (int v = low; v <= high; ++v)
            values.push_back(v);
        return values;
    }
    for (int k = 0; k <= 12; ++k) {
        values.push_back(low + k);
        values.push_back(high - k);
    }
    for (int k = 1; k < 16; ++k)
        values.push_back(int(low + (int64_t(high) - low) * k / 16));
    return values;
}

bool isText(const Parameter_c& p) { return p.getType() == ParaType_t::CharPtr || p.getType() == ParaType_t::String; }

// One parameter as it was, to be put back.
struct Kept {
    Parameter_c* p;
    int value;
    std::string text;
};

struct TextRig {
    qdvtest::TempDir files;
    ProductEditorRig rig;
    VandrelEditor_c& editor = *rig.editor;
    std::vector<std::string> failures;

    TextRig() {
        fillLibrary();
        makeSampleFolders();
        EXPECT_TRUE(rig.open());
        rig.idle();
        editor.resetKitSearch();
        fillPerfSet();
    }
    ~TextRig() { rig.close(); }
    Vandrel_c& engine() { return rig.engine(); }

    void fillLibrary() {
        PadEngine_c& pads = editor.getPadEngine();
        pads.updateInputData();
        pads.emptyEngine();
        for (const std::string& name : {longName(), std::string("Snare Tight"), std::string("Kick")}) {
            LibrarianPadItem_c item;
            item.name = name.c_str();
            item.description = "brushed";
            item.user1 = longName(60).c_str();
            item.path = Path_c((name.substr(0, 40) + ".QD_V_Pad").c_str());
            pads.addInputItem(item, true);
        }
        LoopEngine_c& loops = editor.getLoopEngine();
        loops.updateInputData();
        loops.emptyEngine();
        for (const std::string& name : {longName(), std::string("Loop 90")}) {
            LibrarianLoopItem_c item;
            item.name = name.c_str();
            item.tempo = 128.75f;
            item.description = "breakbeat";
            item.path = Path_c((name.substr(0, 40) + ".QD_V_Loop").c_str());
            loops.addInputItem(item, true);
        }
        KitEngine_c& kits = editor.getKitEngine();
        kits.updateInputData();
        kits.emptyEngine();
        for (const std::string& name : {longName(), std::string("Alpha")}) {
            LibrarianKitItem_c item;
            item.name = name.c_str();
            item.style = "funk";
            item.path = Path_c((name.substr(0, 40) + ".QD_V_Kit").c_str());
            kits.addInputItem(item, true);
        }
        MidiEngine_c& grooves = editor.getMidiEngine();
        grooves.emptyEngine();
        for (const std::string& name : {longName(), std::string("Funk 1")}) {
            LibrarianMidiItem_c item;
            item.name = name.c_str();
            item.tempo = 100;
            item.style = 0;
            item.path = Path_c(("Funk/" + name.substr(0, 40) + ".mid").c_str());
            grooves.addInputItem(item, true);
        }
        editor.initializeHelpers();
    }

    // A user folder holding a file of a long name, one of a long display
    // name, and a sine for the waveform page.
    void makeSampleFolders() {
        const std::string drums = files.path() + "/Drums";
        std::filesystem::create_directories(drums + "/" + longName(120));
        std::ofstream(drums + "/" + longName(200) + ".wav") << "not read";
        std::ofstream(drums + "/a.wav") << "not read";
        enginetest::setSampleFolders(engine(), {UserSamplePath_c(Path_c(drums.c_str()), "Drums"),
                                                UserSamplePath_c(Path_c(files.path().c_str()), longName(100))});
    }

    void fillPerfSet() {
        engine().getPerfSet().setEntry(0, Path_c(longName().c_str()));
        engine().getPerfSet().setEntry(1, Path_c("Alpha"));
        editor.updatePerfSet();
    }

    void command(int code, int value = 0) {
        engine().processGUICmd(code, -1, value, nullptr);
        rig.idle();
    }

    // Every text control shown gets its widest text; the window is painted
    // and every text checked; the parameters are put back.
    void checkPage(const std::string& page) {
        for (int k = 0; k < 3; ++k)
            rig.idle();
        CFrame* window = editor.getFrame();
        WidthProbe probe;
        std::vector<Kept> kept;
        const std::string tooLong = longName();
        for (int i = 0; i < editor.getEditCount(); ++i) {
            const SynthEditor_c::EditRecord& r = editor.getEditRecord(i);
            CView* view = r.control ? static_cast<CView*>(r.control) : r.kitControl;
            if (!view || !showsText(r) || !inWindowTree(view, window))
                continue;
            Parameter_c* p = engine().getParaPtr(i);
            if (!p)
                continue;
            Kept k{p, p->getVal(), p->getCharPtr()};
            if (isText(*p)) {
                if (p->getType() == ParaType_t::String)
                    p->setString(Kel::String_c(tooLong.c_str()));
                else
                    p->setCharPtr(tooLong.c_str());
            } else {
                int best = k.value;
                CCoord widest = -1;
                for (int v : candidates(*p)) {
                    p->setVal(v);
                    editor.updateEdit(i, false);
                    const CCoord w = probe.widest(*view);
                    if (w > widest) {
                        widest = w;
                        best = v;
                    }
                }
                p->setVal(best);
            }
            editor.updateEdit(i, false);
            kept.push_back(k);
        }
        if (kept.empty())
            failures.push_back(page + ": no text control shown");
        paintAndCheck(page);
        for (auto k = kept.rbegin(); k != kept.rend(); ++k) {
            if (isText(*k->p)) {
                if (k->p->getType() == ParaType_t::String)
                    k->p->setString(Kel::String_c(k->text.c_str()));
                else
                    k->p->setCharPtr(k->text.c_str());
            } else {
                k->p->setValue(k->value);
            }
        }
        editor.setDirty();
        rig.idle();
    }

    void paintAndCheck(const std::string& page) {
        CFrame& window = *editor.getFrame();
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(window.getWidth()), int(window.getHeight()));
        std::vector<TextCatcher::Painted> texts;
        std::vector<uint32_t> pixels;
        {
            TextCatcher context(surface);
            window.drawAll(&context);
            texts = context.texts;
            for (TextCatcher::Painted& t : texts) {
                const CCoord w = context.widthOf(t);
                const char* kind = t.view ? typeid(*t.view).name() : "no view";
                std::ostringstream where;
                where << page << ": \"" << t.text << "\" (" << kind << ") at " << t.area.left << "," << t.area.top
                      << " " << t.area.width() << " wide";
                if (w > t.area.width())
                    failures.push_back(where.str() + ": painted " + std::to_string(w) + " wide");
                if (t.state.fontSize < LegibleSize)
                    failures.push_back(where.str() + ": size " + std::to_string(t.state.fontSize));
                if (t.view && !t.view->isTypeOf("CViewContainer")) {
                    const CRect own = inWindow(*t.view);
                    if (t.area.left < own.left - 1 || t.area.right > own.right + 1)
                        failures.push_back(where.str() + ": outside its control (" + std::to_string(own.left) +
                                           " to " + std::to_string(own.right) + ")");
                }
            }
        }
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface), stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        auto luminance = [](int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000; };
        for (const TextCatcher::Painted& t : texts) {
            const CColor& c = t.state.fontColor;
            if (luminance(c.red, c.green, c.blue) >= 60 || t.clipped.isEmpty())
                continue;
            // Black text: the field around it is light.
            int64_t sum = 0, n = 0;
            for (int y = int(t.clipped.top); y < int(t.clipped.bottom); ++y)
                for (int x = int(t.clipped.left); x < int(t.clipped.right) && x < width; ++x) {
                    const uint32_t v = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
                    sum += luminance(int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255);
                    ++n;
                }
            if (n > 0 && sum / n < 110)
                failures.push_back(page + ": black \"" + t.text + "\" on a dark field (mean " +
                                   std::to_string(sum / n) + ")");
        }
        cairo_surface_destroy(surface);
    }
};

TEST(ProductEditorTexts, EveryTextFitsItsFieldOnEveryPage) {
    TextRig t;
    ProductEditorRig& rig = t.rig;
    // Pad pages with a drum model, then the sampler's layer table and every
    // LFO page beside it.
    rig.set(EditMode, 0);
    for (int k = 0; k < 3; ++k) {
        rig.set(VandrelId::EditPage, k);
        t.checkPage("pads " + std::to_string(k + 1));
    }
    rig.set(VandrelId::EditPage, 0);
    rig.set(GeneratorType, 0);
    for (int lfo = 0; lfo < 3; ++lfo) {
        rig.set(LfoPage, lfo);
        t.checkPage("sampler table, LFO " + std::to_string(lfo + 1));
    }
    // The waveform page of a loaded layer.
    const std::string sine = t.files.file("sine.wav");
    sampletest::writeWav(sine, 20000, 1, 44100, sampletest::sine100);
    t.engine().getSampleMemory().setParaPath(t.engine().getEditIns(), WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                             Path_c(sine));
    t.command(VandrelCmd::ShowLayer, 0);
    t.checkPage("sampler waveform");
    // Loops.
    for (int l = 0; l < 6; ++l) {
        rig.set(VandrelId::EditPage, 3 + l);
        t.checkPage("loop " + std::to_string(l + 1));
    }
    // Setup.
    rig.set(VandrelId::EditPage, 9);
    t.checkPage("setup");
    // Send effects: the kit's nine slots hold the nine effect types.
    rig.set(EditMode, 1);
    rig.set(VandrelId::EditPage, 0);
    for (int q = 0; q < 9; ++q)
        rig.set(4614 + q, q);
    t.checkPage("send effects");
    // Librarians.
    rig.set(EditMode, 0);
    rig.set(VandrelId::EditPage, 0);
    for (int state : {KitsState, PadsAndLoopsState, MidiState}) {
        rig.set(BrowserState, state);
        t.checkPage("librarian " + std::to_string(state));
    }
    rig.set(VandrelId::EditPage, 3);
    rig.set(BrowserState, PadsAndLoopsState);
    t.checkPage("loop librarian");
    // The performance set beside the kit librarian.
    rig.set(VandrelId::EditPage, 0);
    rig.set(BrowserState, KitsState);
    if (!t.editor.getPerfSetList()->isShown())
        t.command(VandrelCmd::TogglePerfSetView);
    t.checkPage("performance set");
    // Sample browsers, their first folder open.
    rig.set(BrowserState, 0);
    rig.set(SampleBrowserOn, 1);
    t.editor.getPadFolderList()->itemClicked(0, kLButton);
    t.checkPage("pad sample browser");
    rig.set(VandrelId::EditPage, 3);
    t.command(VandrelCmd::OpenLoopSampleBrowser);
    t.editor.getLoopFolderList()->itemClicked(0, kLButton);
    t.checkPage("loop sample browser");

    for (const std::string& f : t.failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace editortest
