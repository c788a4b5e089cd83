#pragma once
// The product editor on a real drum engine, as the VST deliverables make
// it, for tests: the engine with its editor attached before it opens, the
// plug-in's own pictures and factory kit (the built QDV-resources folder),
// a fresh user whose first resume loads the factory kit, and the headless
// test driver following the editor's frame. Questions are answered by the
// rig's scripted responder.
//
//     ProductEditorRig rig;        // opened, resumed, the factory kit loaded
//     ASSERT_TRUE(rig.open());
//     rig.show(VandrelId::EditPage, 3);   // loop page 0
//     CModulFrameKx* strip = rig.frame(38);

#include "editor/CControlKx.h"
#include "editor/CModulFrameKx.h"
#include "editor/VandrelEditor_c.h"
#include "editor/VandrelFrames.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EngineRig.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <cstdlib>
#include <string>

namespace editortest {

inline const char* resourceFolder() { return QDV_RESOURCE_FOLDER; }

inline VSTGUI::CPoint middleOf(const VSTGUI::CRect& r) {
    return VSTGUI::CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
// A control's rectangle in the window.
inline VSTGUI::CRect inWindow(const VSTGUI::CView& view) {
    VSTGUI::CRect r = view.getViewSize();
    VSTGUI::CPoint corner = r.getTopLeft();
    view.localToFrame(corner);
    return VSTGUI::CRect::at(corner, r.width(), r.height());
}
// The view registered at an edit index: an own control or a kit control.
inline VSTGUI::CView* viewAt(const VandrelEditor_c& editor, int index) {
    const SynthEditor_c::EditRecord& record = editor.getEditRecord(index);
    return record.control ? static_cast<VSTGUI::CView*>(record.control) : record.kitControl;
}
// A section's rectangle in the window (its own coordinates start at its
// corner).
inline VSTGUI::CRect frameInWindow(const VSTGUI::CView& frame) {
    VSTGUI::CPoint corner(0, 0);
    frame.localToFrame(corner);
    return VSTGUI::CRect::at(corner, frame.getWidth(), frame.getHeight());
}

struct ProductEditorRig {
    enginetest::EngineRig rig;
    VSTGUI::GuiTestDriver driver;
    VandrelEditor_c* editor = nullptr;

    // An editor of the engine: the product editor or a test's own kind.
    using MakeEditor = VandrelEditor_c* (*)(AudioEffect*);
    static VandrelEditor_c* productEditor(AudioEffect* effect) { return new VandrelEditor_c(effect); }

    // opened false leaves the engine constructed only (its editor attached);
    // pictures names the folder the pictures come from (the factory kit
    // still comes from the plug-in's); host is the engine's host callback.
    explicit ProductEditorRig(bool opened = true, const std::string& pictures = resourceFolder(),
                              MakeEditor make = productEditor, audioMasterCallback host = &plugintest::quietHost)
        : rig(VandrelLayoutVST, nullptr, false, enginetest::EngineRig::Block, host) {
        usePictures();
        VSTGUI::CBitmap::setSource(VSTGUI::pngFolderSource(pictures));
        // The engine's owner: its VST 2 base deletes the editor with it.
        editor = make(rig.engine.get());
        rig.engine->setVandrelEditor(editor);
        driver.attach(editor);
        if (opened)
            openEngine();
    }

    // The plug-in's pictures, and its factory kit for a fresh user.
    static void usePictures() {
        setenv("QDV_RESOURCES", resourceFolder(), 1);
        VSTGUI::CBitmap::setSource(VSTGUI::pngFolderSource(resourceFolder()));
    }

    // The engine's second start-up and first resume, as a host makes them.
    void openEngine() {
        Vandrel_c& e = *rig.engine;
        e.open();
        e.setSampleRate(enginetest::EngineRig::Rate);
        e.setBlockSize(enginetest::EngineRig::Block);
        e.resume();
    }

    Vandrel_c& engine() { return *rig.engine; }
    bool open() { return rig.engine->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f) == 1; }
    void close() { rig.engine->dispatcher(effEditClose, 0, 0, nullptr, 0.0f); }
    void idle() { driver.idle(); }
    CModulFrameKx* frame(int id) const { return editor->getExchFrame(id); }
    // The section that shows the frame; null when it shows nowhere.
    CModulFrameKx* parentOf(int id) const {
        CModulFrameKx* f = frame(id);
        return f ? dynamic_cast<CModulFrameKx*>(f->getParentView()) : nullptr;
    }
    // The frame is in the window's tree.
    bool shown(int id) const {
        CModulFrameKx* f = frame(id);
        return f && editor->getFrame() && f->isAttached(editor->getFrame());
    }

    // A parameter set as the editor's controls set it, and the window
    // refreshed as the next idle refreshes it.
    void set(int index, int value) {
        Synth& s = engine();
        const int low = s.getParaLowValue(index), high = s.getParaHighValue(index);
        s.setParameterAutomated(index, high > low ? float(value - low) / float(high - low) : 0.0f);
        idle();
    }
};

} // namespace editortest
