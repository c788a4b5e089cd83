// The library entry of QDV-AU: every Component Manager call of every unit
// goes to the Audio Unit dispatcher, which makes AUQDV on open and ends it
// on close; and the view factory class its CocoaUI property names.
#include "platform/au/ComponentEntryPoint.h"
#include "shells/au/AUQDV.h"
#include "shells/au/KVAUCocoaView_QDV.h"

// The storage comes untyped, as hosts call every entry through
// ComponentEntryProc.
extern "C" __attribute__((visibility("default"))) OSStatus AUQDVEntry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<AUQDV>::Dispatch(params, static_cast<AUQDV*>(storage));
}

AUExportViewFactory(KVAUCocoaViewFactory_QDV)
