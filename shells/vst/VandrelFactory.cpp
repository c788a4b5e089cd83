// The instance factory of the VST 2 deliverables: the engine with its
// editor, which announces itself to the host through the engine.
#include "shells/vst/VandrelFactory.h"

#include "editor/VandrelEditor_c.h"
#include "platform/gui/cairo/KeepLoaded.h"
#include "platform/gui/x11/X11Frame.h"

#include <memory>
#include <new>

namespace {

// The drawing libraries the editor brings in stay loaded from the plug-in's
// own load on: a host that loads the plug-in only to ask it something (a
// scanner, a host without VST 2) and unloads it again leaves them, and what
// they allocated when they were loaded (pixman's tables), in place.
const bool drawingLibrariesKept = (VSTGUI::keepDrawingLibrariesLoaded(), true);

} // namespace

AudioEffect* createVandrelInstance(audioMasterCallback audioMaster, VandrelLayout_t layout) {
    // The window layer first: the editor's size comes from the art's table
    // and its pictures from the folder beside the plug-in.
    VSTGUI::installX11WindowLayer();
    // A constructor that throws has its storage released by the new
    // expression (and the engine by its holder); the host then gets no
    // instance.
    try {
        std::unique_ptr<Vandrel_c> engine(new (std::nothrow) Vandrel_c(audioMaster, layout));
        if (!engine)
            return nullptr;
        // The editor registers with the engine's VST 2 base, which owns it
        // from then on and announces it (effFlagsHasEditor).
        auto* editor = new VandrelEditor_c(engine.get());
        engine->setVandrelEditor(editor);
        return engine.release();
    } catch (...) {
        return nullptr;
    }
}
