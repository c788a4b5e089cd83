// Settings of the instruments' note handling flipped on the user-interface
// thread, as fast as it can, while the audio thread plays notes, pedal,
// wheel and pressure: the settings reach the instruments through the audio
// thread, so the voice table and the instruments' note state have one
// writer, and none is lost. Run under ThreadSanitizer too.

#include "Source/Synth/tests/NoteTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace notetest;

namespace {

TEST(InstrumentSettingsThread, SettingsFlipWhileNotesRender) {
    synthtest::FakeHost host;
    host.canDo["supplyIdle"] = 1;
    NoteEngine engine;
    engine.start();
    // The voices' log is the audio thread's alone in this test.
    engine.log.reserve(1 << 16);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        int step = 0;
        while (!stop.load()) {
            EventList list;
            const uint8_t key = static_cast<uint8_t>(48 + step % 24);
            list.add(midiEvent(0, 0xB0, 64, (step & 4) ? 127 : 0));  // pedal
            list.add(midiEvent(4, 0x90, key, 100));
            list.add(midiEvent(8, 0xB0, 1, static_cast<uint8_t>(step & 127)));  // wheel
            list.add(midiEvent(12, 0xD0, static_cast<uint8_t>(step & 127), 0));  // pressure
            list.add(midiEvent(40, 0x80, key, 0));
            engine.processEvents(list.get());
            engine.render(64);
            blocks.fetch_add(1);
            if (engine.log.size() > 60000)
                engine.log.clear();
            ++step;
        }
    });

    // From the first block on that thread, it is the engine's audio thread.
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int k = 0; k < 3000; ++k) {
        const int i = k % 4;
        auto change = [&](int parameter, int value) {
            engine.setPara(i, parameter, value);
            engine.postprocessParaChange(i, &engine.getSynGloIns(), parameter);
        };
        change(SynGloIns_c::pReceiveSustain, k & 1);
        change(SynGloIns_c::pReceiveModWheel, (k >> 1) & 1);
        change(SynGloIns_c::pReceiveAftertouch, (k >> 2) & 1);
        change(SynGloIns_c::pNoteFade, k % 5);
        engine.applyInstrumentSetting(i, Synth::SettingVoiceLimit, 1 + k % 3);
        engine.applyInstrumentSync(i, k % Instrument_c::SyncPhases, 0.0001 * (k % 7), (k & 8) != 0);
    }
    stop.store(true);
    audio.join();

    // Everything handed over has been applied once the next block ran.
    std::thread([&] { engine.render(64); }).join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.ins(i)->getNoteOffset(), (2996 + i) % 5) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.ins(i)->getVoiceLimit(), 1 + (2996 + i) % 3) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(engine.ins(i)->voiceCount, 0);
}

} // namespace
