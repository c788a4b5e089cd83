// A host that does not speak VST 2 (it answers 0 to the version request)
// gets no instance from either deliverable, and the entry allocates
// nothing for it: operator new and, outside the sanitizer builds, malloc
// are counted, the plug-in's own calls included.
#include "Source/Synth/tests/MallocCounter.h"
#include "platform/vst2/VstInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using Entry_t = AEffect* (*)(audioMasterCallback);

// What the entry asked of the host.
int versionRequests = 0;
int otherRequests = 0;

VstIntPtr noVst2Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    ++(opcode == audioMasterVersion ? versionRequests : otherRequests);
    return 0;
}

TEST(VstEntryAllocation, AHostWithoutVst2GetsNullAndNothingIsAllocated) {
    for (const char* file : {QDV_VST_PLUGIN, QDV_VST32_PLUGIN}) {
        SCOPED_TRACE(file);
        void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const char* name : {"VSTPluginMain", "main"}) {
            SCOPED_TRACE(name);
            auto entry = reinterpret_cast<Entry_t>(dlsym(library, name));
            ASSERT_NE(entry, nullptr);
            versionRequests = otherRequests = 0;
            alloccount::Watch watch;
            AEffect* effect = entry(noVst2Host);
            EXPECT_EQ(watch.stop(), 0);
            EXPECT_EQ(effect, nullptr);
            EXPECT_EQ(versionRequests, 1);
            EXPECT_EQ(otherRequests, 0);
        }
        dlclose(library);
    }
}

} // namespace
