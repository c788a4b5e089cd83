// The instance factory in process: each layout gives its outputs, and two
// calls give two engines that share nothing a note could pass through.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "base/ScriptedResponder_c.h"
#include "shells/vst/VandrelFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One instance driven through its AEffect record, as a host drives it.
struct Instance {
    AudioEffect* effect = nullptr;
    AEffect* record = nullptr;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    static constexpr int Block = 256;

    explicit Instance(VandrelLayout_t layout) {
        effect = createVandrelInstance(&plugintest::quietHost, layout);
        if (!effect)
            return;
        record = effect->getAeffect();
        channels.assign(size_t(record->numOutputs), std::vector<float>(Block));
        for (auto& c : channels)
            pointers.push_back(c.data());
    }
    ~Instance() {
        if (record)
            dispatch(effClose);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    void start() {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, Block);
        dispatch(effMainsChanged, 0, 1);
    }
    void noteOn(int key, int velocity) {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof event;
        event.midiData[0] = char(0x90);
        event.midiData[1] = char(key);
        event.midiData[2] = char(velocity);
        struct {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[1];
        } list{1, 0, {reinterpret_cast<VstEvent*>(&event)}};
        dispatch(effProcessEvents, 0, 0, &list);
    }
    // The loudest sample of the stereo pair 0 over a number of blocks.
    float play(int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            record->processReplacing(record, nullptr, pointers.data(), Block);
            for (int c = 0; c < 2; ++c)
                for (float v : channels[size_t(c)])
                    peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }
    Vandrel_c& engine() { return *static_cast<Vandrel_c*>(effect); }
};

class VandrelFactory : public testing::Test {
protected:
    ScriptedResponder_c script;  // answers the report of the REX library missing here
    ScopedResponder_c use{script};
};

} // namespace

TEST_F(VandrelFactory, EachLayoutGivesItsOutputsAndNoInputs) {
    struct Case {
        VandrelLayout_t layout;
        int outputs;
    };
    for (const Case& c : {Case{VandrelLayoutVST, 36}, Case{VandrelLayoutVST32, 64}}) {
        Instance instance(c.layout);
        ASSERT_NE(instance.record, nullptr);
        EXPECT_EQ(instance.record->numOutputs, c.outputs);
        EXPECT_EQ(instance.record->numInputs, 0);
        EXPECT_EQ(instance.record->object, instance.effect);
    }
}

TEST_F(VandrelFactory, ANoteInOneInstanceIsSilentInTheOther) {
    Instance a(VandrelLayoutVST), b(VandrelLayoutVST);
    ASSERT_TRUE(a.record && b.record);
    EXPECT_NE(a.record, b.record);
    EXPECT_NE(&a.engine().getInsSet(), &b.engine().getInsSet());
    a.start();
    b.start();
    // Pad 0 of the first instance becomes a drum model; the second keeps
    // its empty sampler.
    a.engine().getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    const int key = 35;  // pad 0's trigger note
    a.noteOn(key, 100);
    b.noteOn(key, 100);
    EXPECT_GT(a.play(20), 0.01f);
    EXPECT_LT(b.play(20), 1e-6f);
    EXPECT_NE(b.engine().getInsSet().getParaVal(0, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenKick1);
}
