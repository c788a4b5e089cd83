// The two VST 2 deliverables loaded as a host loads them: what their
// AEffect announces, that both entries make a new instance per call, and
// that each shows the host an id and name of its own while their states
// move between them.
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ostream>
#include <string>

namespace {

using Entry_t = AEffect* (*)(audioMasterCallback);

struct Deliverable {
    const char* file;
    int stereo;
    int mono;
    VstInt32 id;
    const char* name;
    int outputs() const { return 2 * stereo + mono; }
};

void PrintTo(const Deliverable& d, std::ostream* out) { *out << d.file; }

const Deliverable Deliverables[] = {
    {QDV_VST_PLUGIN, 8, 20, CCONST('Q', 'd', 'V', '5'), "QDV"},
    {QDV_VST32_PLUGIN, 32, 0, CCONST('Q', 'd', 'V', '3'), "QDV 32"},
};

VstIntPtr vst2Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The library, opened as a host opens it, with both of its entries.
struct Library {
    void* handle = nullptr;
    Entry_t pluginMain = nullptr;
    Entry_t mainEntry = nullptr;
    explicit Library(const char* file) {
        handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        pluginMain = reinterpret_cast<Entry_t>(dlsym(handle, "VSTPluginMain"));
        mainEntry = reinterpret_cast<Entry_t>(dlsym(handle, "main"));
    }
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

void closeEffect(AEffect* effect) {
    if (effect)
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

class VstDeliverables : public testing::TestWithParam<Deliverable> {};

} // namespace

TEST_P(VstDeliverables, TheEffectAnnouncesAnInstrumentWithMidiInputNoInputsAndItsOutputs) {
    const Deliverable& d = GetParam();
    qdvhost::PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(d.file, &error)) << error;
    const AEffect* e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, d.outputs());
    EXPECT_EQ(e->numParams, 0);
    EXPECT_EQ(e->uniqueID, d.id);
    EXPECT_TRUE(e->flags & effFlagsIsSynth);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    // The editor exists from the start, and the host is told.
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    EXPECT_EQ(host.category(), kPlugCategSynth);
    EXPECT_EQ(host.canDo("receiveVstEvents"), 1);
    EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(host.effectName(), d.name);
    EXPECT_EQ(host.productString(), "QDV");
    EXPECT_EQ(host.vendorString(), "Kelvara");
    // Stereo pairs first, then the mono outputs.
    for (int pin = 0; pin < d.outputs(); ++pin) {
        SCOPED_TRACE(pin);
        VstPinProperties properties{};
        ASSERT_TRUE(host.outputProperties(pin, properties));
        EXPECT_EQ(bool(properties.flags & kVstPinIsStereo), pin < 2 * d.stereo);
    }
    VstPinProperties beyond{};
    EXPECT_FALSE(host.outputProperties(d.outputs(), beyond));
}

TEST_P(VstDeliverables, BothEntriesMakeANewInstancePerCallAndNoneForAHostWithoutVst2) {
    Library library(GetParam().file);
    ASSERT_NE(library.handle, nullptr) << dlerror();
    ASSERT_NE(library.pluginMain, nullptr);
    ASSERT_NE(library.mainEntry, nullptr);
    for (Entry_t entry : {library.pluginMain, library.mainEntry}) {
        AEffect* first = entry(vst2Host);
        AEffect* second = entry(vst2Host);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_NE(first->object, second->object);
        EXPECT_EQ(first->numOutputs, GetParam().outputs());
        EXPECT_EQ(first->uniqueID, second->uniqueID);
        // Each with an editor of its own, at the editor's real size before
        // any picture is read.
        ERect* firstRect = nullptr;
        ERect* secondRect = nullptr;
        ASSERT_EQ(first->dispatcher(first, effEditGetRect, 0, 0, &firstRect, 0.0f), 1);
        ASSERT_EQ(second->dispatcher(second, effEditGetRect, 0, 0, &secondRect, 0.0f), 1);
        ASSERT_TRUE(firstRect && secondRect);
        EXPECT_NE(firstRect, secondRect);
        EXPECT_EQ(firstRect->right - firstRect->left, 953);
        EXPECT_EQ(firstRect->bottom - firstRect->top, 612);
        closeEffect(first);
        closeEffect(second);

        auto noVst2 = [](AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) -> VstIntPtr { return 0; };
        EXPECT_EQ(entry(noVst2), nullptr);
        EXPECT_EQ(entry(nullptr), nullptr);
    }
}

// Installed side by side, a host holds both only when each has its own id
// and name; a project's state moves from one to the other.
TEST(VstDeliverablesTogether, EachFileHasItsOwnIdAndNameAndTheStateOfOneOpensInTheOther) {
    Library vst(Deliverables[0].file), vst32(Deliverables[1].file);
    ASSERT_TRUE(vst.pluginMain && vst32.pluginMain);
    AEffect* a = vst.pluginMain(vst2Host);
    AEffect* b = vst32.pluginMain(vst2Host);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->uniqueID, 0);
    EXPECT_NE(b->uniqueID, 0);
    EXPECT_NE(a->uniqueID, b->uniqueID);
    EXPECT_NE(a->numOutputs, b->numOutputs);
    closeEffect(a);
    closeEffect(b);
    qdvhost::PluginHost from, to;
    std::string error;
    ASSERT_TRUE(from.load(Deliverables[0].file, &error)) << error;
    ASSERT_TRUE(to.load(Deliverables[1].file, &error)) << error;
    EXPECT_NE(from.effectName(), to.effectName());
    from.start();
    to.start();
    const std::vector<uint8_t> state = from.getChunk(false);
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(to.setChunk(state, false), static_cast<VstIntPtr>(state.size()));
    from.suspend();
    to.suspend();
    from.close();
    to.close();
}

INSTANTIATE_TEST_SUITE_P(Files, VstDeliverables, testing::ValuesIn(Deliverables),
                         [](const testing::TestParamInfo<Deliverable>& param) {
                             return param.param.stereo == 32 ? std::string("QDV_VST32") : std::string("QDV_VST");
                         });
