// The library entry of QDV-AU: every Component Manager call of every unit
// goes to the Audio Unit dispatcher, which makes AUQDV on open and ends it
// on close; and the view factory class its CocoaUI property names.
#include "platform/au/ComponentEntryPoint.h"
#include "platform/gui/cairo/KeepLoaded.h"
#include "shells/au/AUQDV.h"
#include "shells/au/KVAUCocoaView_QDV.h"

namespace {

// The drawing libraries the editor brings in stay loaded from the unit's
// own load on, so a host that loads the library only to ask it something
// and unloads it again leaves what they allocated at their load in place.
const bool drawingLibrariesKept = (VSTGUI::keepDrawingLibrariesLoaded(), true);

} // namespace

// The storage comes untyped, as hosts call every entry through
// ComponentEntryProc.
extern "C" __attribute__((visibility("default"))) OSStatus AUQDVEntry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<AUQDV>::Dispatch(params, static_cast<AUQDV*>(storage));
}

AUExportViewFactory(KVAUCocoaViewFactory_QDV)
