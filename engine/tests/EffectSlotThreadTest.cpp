// The effect types of a send unit's slots and of an instrument channel's
// insert slots changed on the user-interface thread while the audio thread
// renders the chain: the audio thread sees each slot's old effect until it
// has left it, then the new one, never a slot being changed. Run under
// ThreadSanitizer too.
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using enginetest::EngineRig;

namespace {

constexpr int Unit = 0;
constexpr int Pad = 0;
constexpr int Changes = 40;

TEST(EffectSlotThread, TypesChangeWhileTheChainRenders) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    // Every slot of the unit and of the pad's channel switched on before
    // audio runs; only the types change while it does.
    VandrelFxSend_c& send = e.getSendUnit(Unit);
    for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s) {
        send.setParaVal(Unit, VandrelFxSend_c::ParaOn0 + 2 * s, 1);
        e.postprocessParaChangeFxs(Unit, &send, VandrelFxSend_c::ParaOn0 + 2 * s);
    }
    VandrelGloIns_c& ins = e.getInsSet();
    for (int s = 0; s < VandrelInst_c::Slots; ++s) {
        ins.setParaVal(Pad, VandrelGloIns_c::effOn(s), 1);
        e.postprocessParaChange(Pad, &ins, VandrelGloIns_c::effOn(s));
    }

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        for (int b = 0; !stop.load(); ++b) {
            if (b % 8 == 0)
                rig.noteOn(0, 35, 100);
            rig.render();
            for (const auto& channel : rig.channels)
                for (float v : channel)
                    if (!std::isfinite(v))
                        finite.store(false);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int k = 0; k < Changes; ++k) {
        const int slot = k % VandrelFxSend_c::SlotCount;
        const int type = (k * 5) % VandrelFxSend_c::TypeCount;
        send.setParaVal(Unit, VandrelFxSend_c::ParaType0 + 2 * slot, type);
        e.postprocessParaChangeFxs(Unit, &send, VandrelFxSend_c::ParaType0 + 2 * slot);
        ins.setParaVal(Pad, VandrelGloIns_c::effType(slot), type);
        e.postprocessParaChange(Pad, &ins, VandrelGloIns_c::effType(slot));
        const int seen = blocks.load();
        while (blocks.load() < seen + 1)
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();

    EXPECT_TRUE(finite.load());
    for (int k = Changes - VandrelFxSend_c::SlotCount; k < Changes; ++k) {
        const int slot = k % VandrelFxSend_c::SlotCount;
        const int type = (k * 5) % VandrelFxSend_c::TypeCount;
        EXPECT_EQ(send.getCurrentEffect(slot), send.getEffect(slot, type)) << "send slot " << slot;
        EXPECT_EQ(e.getChannel(Pad).getCurrentEffect(slot), e.getChannel(Pad).getEffect(slot, type))
            << "insert slot " << slot;
        EXPECT_TRUE(send.getCurrentEffect(slot)->isActive()) << "send slot " << slot;
    }
}

} // namespace
