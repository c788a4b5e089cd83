// A pad's voice that sounds while another thread writes one of the pad's
// parameters (holds its parameter lock): the audio thread neither waits nor
// renders the voice while the write is under way, whether the engine
// renders its voices ahead of the instruments' turns or at them, and the
// voice sounds on once the write is done. Run under ThreadSanitizer too.
#include "engine/tests/EngineRig.h"
#include "engine/tests/NotesTestSupport.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

using enginetest::EngineRig;
using G = VandrelGloIns_c;

namespace {

constexpr int PadKey = 35;  // pad 0 on the first MIDI channel

TEST(ParaWriteWhileSounding, APadsVoiceRestsWhileItsParameterIsWrittenAheadOrAtItsTurn) {
    qdvtest::TempDir dir;
    // Two seconds of a steady tone: the voice sounds through the whole test.
    const std::string path = dir.file("tone.wav");
    sampletest::writeWav(path, 88200, 2, 44100, [](int, int i) { return 0.5 * std::sin(0.06 * i); });
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "voices ahead of the turns" : "voices at the turns");
        EngineRig rig;
        Vandrel_c& engine = *rig.engine;
        engine.getSampleMemory().setParaPath(0, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                             Tool::Disk::Path_c(path.c_str()));
        ASSERT_NE(engine.getSampleMemory().getSample(0, 0), nullptr);
        notestest::change(engine, engine.getInsSet(), 0, G::pGen0Type, G::GenSampler);
        engine.setVoicesAhead(ahead);
        auto renderOnAudioThread = [&] {
            float loudest = 0.0f;
            std::thread audio([&] {
                rig.render();
                loudest = std::max(rig.peak(0), rig.peak(1));
            });
            audio.join();  // would never return if the audio thread waited
            return loudest;
        };
        std::thread([&] { rig.noteOn(0, PadKey, 110); }).join();
        float before = 0.0f;
        for (int b = 0; b < 4; ++b)
            before = renderOnAudioThread();
        ASSERT_GT(before, 0.05f) << "the pad sounds";
        const int64_t aheadBefore = engine.getBlocksAhead();

        Lock_c& lock = engine.getChannel(0).getParaLock();
        lock.getWritePermission();  // a knob of pad 0 is being written
        EXPECT_LT(renderOnAudioThread(), 1e-4f) << "the voice rests during the write";
        EXPECT_LT(renderOnAudioThread(), 1e-4f);
        EXPECT_EQ(engine.getBlocksAhead(), aheadBefore) << "no block renders ahead during the write";
        lock.releaseWritePermission();

        EXPECT_GT(renderOnAudioThread(), 0.05f) << "and sounds on after it";
        EXPECT_GT(renderOnAudioThread(), 0.05f);
        if (ahead)
            EXPECT_GT(engine.getBlocksAhead(), aheadBefore) << "the blocks after the write render ahead again";
        else
            EXPECT_EQ(engine.getBlocksAhead(), 0);
    }
}

} // namespace
