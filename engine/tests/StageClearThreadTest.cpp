// A host restores a pad's program on its user-interface thread while the
// audio thread plays another pad through its humaniser (in the first voice),
// an insert delay and a send unit's delay: the program change clears the
// stages' memories it clears without touching them while the audio thread
// renders them. Run under ThreadSanitizer too.
#include "engine/tests/ChannelFeed.h"
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using enginetest::EngineRig;

namespace {

constexpr int Pad = 0;
constexpr int PadKey = 35;
constexpr int Unit = 0;
constexpr int RestoredPad = 1;
constexpr int Restores = 3;

// Pad 0 plays a kick model on MIDI channel 1 (no other kit instrument
// listens there) through its humaniser and a delay in its first insert
// slot, and sends into a delay on send unit 0.
void padThroughStages(Vandrel_c& e) {
    for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pInsChIdx, i == Pad ? 0 : 15);
    VandrelGloIns_c& set = e.getInsSet();
    notestest::change(e, set, Pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    notestest::change(e, set, Pad, VandrelGloIns_c::pHumanOnOff, 1);
    notestest::change(e, set, Pad, VandrelGloIns_c::effType(0), VandrelGloIns_c::EffDelay);
    notestest::change(e, set, Pad, VandrelGloIns_c::effOn(0), 1);
    enginetest::setStage(e, Pad, 1, GloVolPan_c::ParaLevel, 0);
    VandrelFxSend_c& unit = e.getSendUnit(Unit);
    unit.setParaVal(Unit, VandrelFxSend_c::ParaType0, VandrelFxSend_c::TypeDelay);
    unit.setParaVal(Unit, VandrelFxSend_c::ParaOn0, 1);
    e.postprocessParaChangeFxs(Unit, &unit, VandrelFxSend_c::ParaOn0);
}

TEST(StageClearThread, ProgramChangesWhileAPadPlaysThroughItsStages) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    padThroughStages(e);
    // The playing pad's program is restored into another pad: the restore
    // holds that pad's locks, not those of the pad playing.
    e.setEditIns(Pad);
    void* data = nullptr;
    const VstInt32 size = e.getChunk(&data, true);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    const std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    e.setEditIns(RestoredPad);

    // A note starts in every block, restores or not: the pad's voices and
    // the delays' tails render on meanwhile.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::atomic<float> peak{0.0f};
    std::thread audio([&] {
        for (int b = 0; !stop.load(); ++b) {
            rig.noteOn(0, PadKey, 100, (b * 37) % EngineRig::Block);
            rig.render();
            float p = 0.0f;
            for (const auto& channel : rig.channels)
                for (float v : channel) {
                    if (!std::isfinite(v))
                        finite.store(false);
                    p = std::max(p, std::fabs(v));
                }
            if (p > peak.load())
                peak.store(p);
            blocks.fetch_add(1);
        }
    });
    auto blocksLater = [&](int count) {
        const int after = blocks.load();
        while (blocks.load() < after + count)
            std::this_thread::yield();
    };
    blocksLater(4);
    std::vector<VstInt32> restored;
    for (int k = 0; k < Restores; ++k) {
        std::vector<uint8_t> copy = program;
        restored.push_back(e.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), true));
        blocksLater(3);
    }
    stop.store(true);
    audio.join();
    for (VstInt32 r : restored)
        EXPECT_EQ(r, size);
    EXPECT_TRUE(finite.load());
    EXPECT_GT(peak.load(), 0.05f) << "the pad sounds";
}

} // namespace
