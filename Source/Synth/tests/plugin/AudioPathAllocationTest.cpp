// Nothing on the audio path allocates: the engine is driven directly with a
// host callback that allocates nothing itself, and every operator new made
// while a render or event call runs is counted.

#include "Source/Synth/tests/AllocCounter.h"
#include "Source/Synth/tests/NoteTestSupport.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace plugintest;

namespace {

TEST(AudioPathAllocation, RenderingAndEventsAllocateNothing) {
    quietTime.tempo = 133.0;
    quietTime.sampleRate = 44100.0;
    quietTime.timeSigNumerator = 4;
    quietTime.timeSigDenominator = 4;
    quietTime.flags = kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying | kVstPpqPosValid;

    ToneEngine engine(&quietHost);
    engine.open();
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(512);
    engine.resume();

    std::vector<std::vector<float>> out(4, std::vector<float>(512));
    float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};

    long allocations = 0;
    for (int block = 0; block < 200; ++block) {
        notetest::EventList list;
        list.add(notetest::midiEvent(block % 512, static_cast<uint8_t>(0x90 | (block % 16)),
                                     static_cast<uint8_t>(40 + block % 40), 100));
        // Beyond the block: clamped.
        list.add(notetest::midiEvent(600, static_cast<uint8_t>(0x80 | ((block + 3) % 16)),
                                     static_cast<uint8_t>(40 + (block + 3) % 40), 0));
        if (block % 50 == 25)
            quietTime.tempo += 1.0;  // a tempo change on the way
        if (block == 100)
            quietTime.flags &= ~kVstTransportPlaying;
        alloccount::Watch watch;
        engine.processEvents(list.get());
        engine.processReplacing(nullptr, outs, block % 3 == 0 ? 512 : 300);
        allocations += watch.stop();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(engine.getSampleCounter(), 0u);
    float peak = 0.0f;
    for (float s : out[0])
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.0f) << "the engine did render";
    engine.close();
}

} // namespace
