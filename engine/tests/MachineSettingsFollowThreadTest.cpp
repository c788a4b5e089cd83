// Machine-wide settings taken from the preferences while the audio thread
// plays: another instance switches the pan law and "Map 35 to 84" over and
// over, and the instance that plays takes each change on its own thread
// (as its editor's idle does) while its audio thread renders a panned pad
// and note 84. The audio thread reads no file and waits for nothing; every
// block is finite, and the last law taken is the one heard. Run under
// ThreadSanitizer too.
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace notestest;

namespace {

// EQUAL POWER PAN and MAP 35 TO 84 of the setup page.
constexpr int PanLaw = 5039, Map35To84 = 5037;
constexpr int Rounds = 60;

TEST(MachineSettingsFollowThreads, SettingsTakenWhileTheAudioThreadPlays) {
    EngineRig other, listener;
    Vandrel_c& e = *listener.engine;
    useModel(e, 0);
    change(e, e.getInsSet(), 0, VandrelGloIns_c::pPanorama, 50);
    e.followMachineSettings();

    std::atomic<bool> playing{true};
    std::atomic<int> blocks{0};
    bool finite = true;
    std::thread audio([&] {
        while (playing.load()) {
            const int b = blocks.load();
            if (b % 8 == 0)
                listener.noteOn(0, b % 16 == 0 ? 35 : 84, 120);
            listener.render();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < EngineRig::Block; ++i)
                    finite = finite && std::isfinite(listener.sample(c, i));
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < Rounds; ++round) {
        other.engine->setParameterAutomated(round % 2 ? PanLaw : Map35To84, float((round / 2) % 2));
        e.followMachineSettings();
        // Some blocks play with what was taken.
        const int until = blocks.load() + 2;
        while (blocks.load() < until)
            std::this_thread::yield();
    }
    playing.store(false);
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(blocks.load(), 2 * Rounds);
    EXPECT_EQ(e.getParameterKx(PanLaw), other.engine->getParameterKx(PanLaw));
    EXPECT_EQ(e.getParameterKx(Map35To84), other.engine->getParameterKx(Map35To84));
    const int law = e.getSysGlo().getParaVal(0, SysGlo_c::pPanMode);
    ParaSet_c* pan = e.getVandrelVoice(0).panner.getParaSet();
    ASSERT_NE(pan, nullptr);
    for (int i = 0; i < Vandrel_c::Instruments; ++i)
        ASSERT_EQ(pan->getParaVal(i, PanVol_c::ParaPanMode), law) << i;
}

} // namespace
