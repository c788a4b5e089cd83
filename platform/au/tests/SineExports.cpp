// The sine device's library: its entry and its view factory class.
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/tests/SineDevice.h"
#include "platform/au/tests/SineView.h"

extern "C" __attribute__((visibility("default"))) OSStatus QDVSineEntry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<SineDevice>::Dispatch(params, static_cast<SineDevice*>(storage));
}

AUExportViewFactory(QDVSineViewFactory)
