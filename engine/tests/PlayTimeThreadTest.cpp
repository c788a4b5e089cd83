// Play-time edits on the user-interface thread while the audio thread
// renders: the kit volume and tuning of the playing pads, the editor's
// trigger pads of those pads, and group edits of an edit group, which re-cache
// every voice module serving its members while voices start. The sound
// stays finite and every edit lands. Run under ThreadSanitizer too.
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using enginetest::EngineRig;
using G = VandrelGloIns_c;
using E = VandrelGlo_c;

namespace {

constexpr int Playing = 4;  // pads 0..3 play
constexpr int Members = 4;  // pads 4..7, edit group 1
constexpr int AmpHold = 7;  // "Env Amp Hold", pad pages
constexpr int KitVolume = 4401;
constexpr int Edits = 60;

TEST(PlayTimeThread, GroupEditsVolumesAndTriggerPadsWhilePadsPlay) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    // The edits go to the pads this test names: played notes select no pad,
    // whatever another test left in the machine-wide options.
    e.getMachineOptions().setParaVal(0, SysGloVandrel_c::pNoteSelectsPad, 0);
    for (int p = 0; p < Playing + Members; ++p) {
        e.getInsSet().setParaVal(p, G::pGroupID, p < Playing ? 0 : 1);
        e.getInsSet().setParaVal(p, G::pGen0Type, G::GenKick2);
        e.postprocessParaChange(p, &e.getInsSet(), G::pGen0Type);
    }
    rig.render();
    const int keys[Playing] = {e.getSynGloIns().getParaVal(0, SynGloIns_c::pTrigger),
                               e.getSynGloIns().getParaVal(1, SynGloIns_c::pTrigger),
                               e.getSynGloIns().getParaVal(2, SynGloIns_c::pTrigger),
                               e.getSynGloIns().getParaVal(3, SynGloIns_c::pTrigger)};

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        for (int b = 0; !stop.load(); ++b) {
            if (b % 4 == 0)
                rig.noteOn(0, keys[(b / 4) % Playing], 100);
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

    Part_c* hold = nullptr;
    int parameter = -1, set = -1;
    e.setEditIns(Playing);
    ASSERT_TRUE(e.getPartParaIdx(AmpHold, &hold, &parameter, &set));
    for (int k = 0; k < Edits; ++k) {
        const float value = static_cast<float>(k % 10) / 10.0f;
        e.setParameterIntern(AmpHold, value);
        e.groupEdit(AmpHold, Playing, nullptr);
        e.getEngineSet().setParaVal(0, E::pKitVolume, -(k % 30));
        e.setParameterIntern(KitVolume, e.getEngineSet().getPara01(0, E::pKitVolume));
        e.getEngineSet().setParaVal(0, E::pKitTuning, (k % 5) * 10);
        e.postprocessParaChange(0, &e.getEngineSet(), E::pKitTuning);
        Note_c note(60, 100);
        e.triggerNote(VandrelId::PadLamp + k % Playing, &note);
        e.setEditIns(Playing);
        const int atLeast = blocks.load() + 1;
        while (blocks.load() < atLeast)
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();

    EXPECT_TRUE(finite.load());
    for (int p = Playing + 1; p < Playing + Members; ++p)
        EXPECT_FLOAT_EQ(hold->getPara01(p, parameter), hold->getPara01(Playing, parameter)) << p;
    const float kit = e.getSynGlo().getParaPtr(0, SynGlo_c::pMasterVol)->getGain() *
                      e.getEngineSet().getParaPtr(0, E::pKitVolume)->getGain();
    EXPECT_FLOAT_EQ(e.getChannel(2).getOutputStage(0).getMasterVol(), kit);
    EXPECT_FLOAT_EQ(e.getChannel(2).getTuning(), ((Edits - 1) % 5) * 10 / 10.0f * 0.020833334f);
}

} // namespace
