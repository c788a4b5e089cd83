// Controller assignments moved on the user-interface thread while the audio
// thread maps controllers through them and sends their values: every table
// the audio thread reads is one that was published whole.

#include "Source/Synth/tests/DirectoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every slot the user-interface thread writes follows one rule, so a slot
// read half old and half new shows.
CCAss_c slotFor(int k) {
    CCAss_c a;
    a.number = 20 + k;
    a.editId = k % 2 == 0 ? dirtest::kFixed2 : dirtest::kPadValue;
    a.instrument = 2;
    a.channel = k % 16;
    a.minPar = static_cast<float>(k) / 100.0f;
    a.maxPar = 1.0f - static_cast<float>(k) / 100.0f;
    a.minCC = k;
    a.highCC = 127 - k;
    a.mode = ECS2_c::SlotModeNormal;
    return a;
}

bool followsTheRule(const ECSAddress_t& a, ECS2_c& ecs) {
    const int k = a.number - 20;
    if (k < 0 || k >= 40)
        return false;
    const int edit = k % 2 == 0 ? dirtest::kFixed2 : dirtest::kPadValue;
    // The bottom of the controller range maps to the bottom of the
    // parameter range.
    const float bottom = ecs.requestFl01(a.slot, k);
    return a.editId == edit && a.instrument == 2 && a.channel == k % 16 &&
           bottom == static_cast<float>(k) / 100.0f;
}

class CountingEngine : public dirtest::DirEngine {
public:
    void sendParameterCCCore(int, int, int) override { sent.fetch_add(1, std::memory_order_relaxed); }
    void sendParameterCC() override { Synth::sendParameterCC(); }
    void sendParameterCC(int set, int entry) override { Synth::sendParameterCC(set, entry); }
    std::atomic<int> sent{0};
};

TEST(ControllerThreads, AudioThreadReadsWholeTablesWhileSlotsMove) {
    synthtest::FakeHost host;
    CountingEngine engine;
    engine.openWithDirectory();
    engine.recordCalls = false;
    ECS2_c& ecs = engine.getECS();
    ecs.getParaSet()->setParaVal(0, ECS2_c::pOnOff, 1);  // clearing works while on
    engine.setValue(2, 2, 0);
    engine.setValue(2, 1, 0);
    for (int k = 0; k < 8; ++k)
        ecs.Cache2Para(k, slotFor(k));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> walks{0};
    std::thread audio([&] {
        engine.becomeAudioThread();
        while (!done.load()) {
            for (int k = 0; k < 40; k += 3) {
                const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 + k % 16), static_cast<uint8_t>(20 + k), 64};
                engine.processMidiCC(bytes);
            }
            engine.sendParameterCC();
            engine.sendParameterCC(2, dirtest::kFixed2);
            ecs.acquire();
            ECSAddress_t a;
            for (int s = 0; ecs.getByIdx(s, a); ++s)
                if (!followsTheRule(a, ecs))
                    torn.fetch_add(1);
            walks.fetch_add(1);
        }
    });

    // Slots come and go: each removal moves the later slots up one place.
    for (int round = 0; round < 400; ++round) {
        ecs.clearAssignment(2, round % 3 == 0 ? dirtest::kFixed2 : dirtest::kPadValue);
        for (int s = 0; s < 6; ++s)
            ecs.Cache2Para(s, slotFor((round + s) % 40));
    }
    // The last slots hold k = 39, 0, 1, 2, 3, 4; the audio thread sends
    // k = 0 ("Fixed 2") and 39 and 3 ("Pad Value"). A few walks more, so
    // they run through the last table published.
    const int last = walks.load();
    while (walks.load() < std::max(last + 3, 50))
        std::this_thread::yield();
    done.store(true);
    audio.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(engine.sent.load(), 0);
    // Every slot maps controller values k .. 127 - k onto the parameter
    // range k / 100 .. 1 - k / 100: 128 - 2k values, an even count, whose
    // middle value 64 maps to the middle of the range, 500 of 0..1000.
    EXPECT_EQ(engine.value(2, 2), 500);
    EXPECT_EQ(engine.value(2, 1), 500);
}

} // namespace
