// The test plug-in opened with dlopen, as a host opens it, renders blocks
// and takes parameter writes on threads that have never called into it
// before without a single heap allocation: both malloc (which the C library
// and the dynamic loader use, for thread-local storage among others) and
// operator new are counted.

#include "Source/Synth/tests/MallocCounter.h"
#include "Source/Synth/tests/NoteTestSupport.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <thread>
#include <vector>

namespace {

using Entry_t = AEffect* (*)(audioMasterCallback);

// The test plug-in opened with dlopen and started as a host starts it.
class PluginAllocation : public testing::Test {
protected:
    void SetUp() override {
        if (!QDV_COUNT_MALLOC)
            GTEST_SKIP() << "the sanitizers bring their own allocator";
        plugintest::quietTime.tempo = 120.0;
        plugintest::quietTime.sampleRate = 44100.0;
        plugintest::quietTime.timeSigNumerator = 4;
        plugintest::quietTime.timeSigDenominator = 4;
        plugintest::quietTime.flags = kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying | kVstPpqPosValid;
        library = dlopen(QDV_SYNTH_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<Entry_t>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(&plugintest::quietHost);
        ASSERT_NE(effect, nullptr);
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    void TearDown() override {
        if (effect != nullptr) {
            effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        }
        if (library != nullptr)
            dlclose(library);
    }

    void* library = nullptr;
    AEffect* effect = nullptr;
};

TEST_F(PluginAllocation, FirstBlocksOnAFreshAudioThreadAllocateNothing) {

    std::vector<std::vector<float>> out(static_cast<size_t>(effect->numOutputs), std::vector<float>(512));
    std::vector<float*> outs;
    for (auto& channel : out)
        outs.push_back(channel.data());
    std::vector<notetest::EventList> lists(8);
    for (int b = 0; b < 8; ++b)
        lists[static_cast<size_t>(b)].add(notetest::midiEvent(b * 10, 0x90, static_cast<uint8_t>(48 + b), 100));

    // Each thread is new to the plug-in, as a host's audio threads are.
    long allocations = 0;
    for (int thread = 0; thread < 3; ++thread) {
        std::thread audio([&] {
            for (int b = 0; b < 8; ++b) {
                alloccount::Watch watch;
                effect->dispatcher(effect, effProcessEvents, 0, 0, lists[static_cast<size_t>(b)].get(), 0.0f);
                effect->processReplacing(effect, nullptr, outs.data(), 512);
                allocations += watch.stop();
            }
        });
        audio.join();
    }
    EXPECT_EQ(allocations, 0);
}

// Parameter writes from threads of the host's own (automation, a control
// surface, the editor) as well as from its audio thread: the first write on
// each new thread allocates nothing either. The test plug-in announces no
// parameters to the host; its editor's path (effVendorSpecific with its
// editor tag) makes the same writes as the host surface would.
TEST_F(PluginAllocation, FirstParameterWritesOnFreshThreadsAllocateNothing) {
    auto write = [&](int entry, float value) {
        effect->dispatcher(effect, effVendorSpecific, ToneEngine::EditorWriteTag, entry, nullptr, value);
    };
    std::vector<float> channel(512);
    std::vector<float*> outs(static_cast<size_t>(effect->numOutputs), channel.data());
    std::thread([&] { effect->processReplacing(effect, nullptr, outs.data(), 512); }).join();

    long allocations = 0;
    for (int thread = 0; thread < 3; ++thread) {
        std::thread writer([&] {
            alloccount::Watch watch;
            write(ToneEngine::EntryTranspose, 0.25f * static_cast<float>(thread));
            write(ToneEngine::EntryGain, 0.5f);
            allocations += watch.stop();
        });
        writer.join();
        std::thread audio([&] {
            alloccount::Watch watch;
            write(ToneEngine::EntryGain, 0.75f);
            effect->processReplacing(effect, nullptr, outs.data(), 512);
            allocations += watch.stop();
        });
        audio.join();
    }
    EXPECT_EQ(allocations, 0);
}
} // namespace
