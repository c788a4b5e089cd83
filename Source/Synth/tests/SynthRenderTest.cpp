// Block rendering, host time, transport and the idle watch.

#include "Source/Synth/tests/SynthTestSupport.h"

#include "base/OsLib_c.h"
#include "base/RunLoop_c.h"
#include "base/Timer_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

using namespace synthtest;

namespace {

float nullAt(int i) { return (i % 256) % 2 == 0 ? -1e-7f : 1e-7f; }

struct Render : ::testing::Test {
    FakeHost host;
    void ready(TestEngine& e, float rate = 44100.0f) {
        e.setSampleRate(rate);
        e.resume();
    }
};

TEST_F(Render, BlockBeforeReadyLeavesTheNullPatternAndNoCount) {
    TestEngine engine;
    engine.setSampleRate(44100.0f);
    engine.dropInstrument(2);
    Block block(24, 600);
    engine.processReplacing(nullptr, block.outs(), 600);
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.getSampleCounter(), 0u);
    for (int c = 0; c < 24; ++c)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(block.data[c][i], nullAt(i)) << "channel " << c << " frame " << i;
    EXPECT_EQ(engine.ins(0)->renderedFrames, 0);
}

TEST_F(Render, ZeroFramesDoNothing) {
    host.canDo["supplyIdle"] = 1;
    TestEngine engine;
    ready(engine);
    Block block(24, 8);
    engine.processReplacing(nullptr, block.outs(), 0);
    EXPECT_EQ(block.data[0][0], 0.5f);
    EXPECT_EQ(engine.getSampleCounter(), 0u);
    EXPECT_FALSE(engine.isIdleTimerRunning());
}

TEST_F(Render, ReplacingClearsAccumulatingAdds) {
    TestEngine engine;
    ready(engine);
    Block replaced(24, 300);
    engine.processReplacing(nullptr, replaced.outs(), 300);
    EXPECT_EQ(replaced.data[23][299], nullAt(299));
    EXPECT_EQ(engine.getSampleCounter(), 300u);
    Block added(24, 300, 0.25f);
    engine.process(nullptr, added.outs(), 300);
    EXPECT_EQ(added.data[5][7], 0.25f) << "process leaves the caller's content";
    EXPECT_EQ(engine.getSampleCounter(), 600u);
    EXPECT_EQ(engine.ins(1)->renderedFrames, 600);
    EXPECT_EQ(engine.getAudioThreadId(), OsLib_c::getCurrentThreadID());
}

TEST_F(Render, BothEntriesRenderWithSubnormalsFlushedAndGiveTheHostItsModeBack) {
    TestEngine engine;
    ready(engine);
    const auto host = FlushDenormals_c::controlWord();
    ASSERT_FALSE(FlushDenormals_c::active());
    Block block(24, 64);
    engine.processReplacing(nullptr, block.outs(), 64);
    EXPECT_EQ(FlushDenormals_c::controlWord(), host);
    engine.process(nullptr, block.outs(), 64);
    EXPECT_EQ(FlushDenormals_c::controlWord(), host);
    const auto& seen = engine.ins(1)->flushedWhileRendering;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[1]);
}

TEST_F(Render, NullOutputPointerEndsTheClearing) {
    TestEngine engine;
    ready(engine);
    Block block(24, 16);
    block.pointers[3] = nullptr;
    engine.processReplacing(nullptr, block.outs(), 16);
    EXPECT_EQ(block.data[2][0], nullAt(0));
    EXPECT_EQ(block.data[4][0], 0.5f);
}

TEST_F(Render, BarLengthAndPosition) {
    struct Case {
        double tempo;
        int num, den;
        float rate;
        double ppq;
        int wantLength, wantPosition;
    };
    // A bar is numerator x 4 / denominator quarters; the position is the
    // host position in quarters modulo that.
    // 140 BPM 4/4 at 48 kHz: a bar is 4 * 60/140 s = 82285.7 samples; 5.5
    // quarters lie 1.5 quarters into the second bar = 30857.1 samples.
    // At 120 BPM and 44.1 kHz a quarter is 22050 samples: 3/4 is 66150
    // samples long, 6/8 (3 quarters) too, 7/8 (3.5 quarters) 77175.
    // -1.0 in 4/4 is raised to 3.0 quarters.
    const Case cases[] = {
        {140.0, 4, 4, 48000.0f, 5.5, 82285, 30857},
        {120.0, 4, 4, 44100.0f, 6.0, 88200, 44100},
        {120.0, 3, 4, 44100.0f, 4.0, 66150, 22050},
        {120.0, 6, 8, 44100.0f, 7.0, 66150, 22050},
        {120.0, 6, 8, 44100.0f, 4.0, 66150, 22050},
        {120.0, 6, 8, 44100.0f, 2.5, 66150, 55125},
        {120.0, 7, 8, 44100.0f, 5.0, 77175, 33075},
        {120.0, 7, 8, 44100.0f, -1.0, 77175, 55125},
        {120.0, 4, 4, 44100.0f, -1.0, 88200, 66150},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        engine.setSampleRate(c.rate);
        host.time.tempo = c.tempo;
        host.time.timeSigNumerator = c.num;
        host.time.timeSigDenominator = c.den;
        host.time.ppqPos = c.ppq;
        host.time.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstTransportPlaying;
        int length = 0, position = 0, num = 0, den = 0;
        EXPECT_TRUE(engine.getPosInBar(&length, &position, &num, &den));
        EXPECT_EQ(length, c.wantLength) << c.tempo << " " << c.num << "/" << c.den;
        EXPECT_EQ(position, c.wantPosition) << c.ppq;
        EXPECT_EQ(num, c.num);
        EXPECT_EQ(den, c.den);
    }
}

TEST_F(Render, BarDefaultsWithoutTempo) {
    TestEngine engine;
    engine.setSampleRate(48000.0f);
    host.time.flags = kVstTransportPlaying;
    int length = 0, position = 7, num = 0, den = 0;
    EXPECT_FALSE(engine.getPosInBar(&length, &position, &num, &den));
    EXPECT_EQ(length, 96000);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);
}

TEST_F(Render, HostTempoIsTakenAndNotified) {
    TestEngine engine;
    ready(engine);
    Synth::Bpm = 120.0;
    host.time.tempo = 120.0;
    Block block(24, 64);
    const int before = engine.ins(0)->tempoNotes;
    engine.processReplacing(nullptr, block.outs(), 64);
    EXPECT_EQ(engine.ins(0)->tempoNotes, before + 1) << "the first host tempo notifies even at 120";
    engine.processReplacing(nullptr, block.outs(), 64);
    EXPECT_EQ(engine.ins(0)->tempoNotes, before + 1) << "an unchanged tempo does not";
    host.time.tempo = 140.0;
    engine.processReplacing(nullptr, block.outs(), 64);
    EXPECT_EQ(Synth::Bpm, 140.0);
    EXPECT_DOUBLE_EQ(Synth::RecBpm, 1.0 / 140.0);
    EXPECT_NEAR(engine.ins(0)->getSamplesPer16th(), 44100.0 * 15.0 / 140.0, 1e-6);
    for (double ignored : {1.0, 0.5, -3.0}) {
        host.time.tempo = ignored;
        engine.processReplacing(nullptr, block.outs(), 64);
        EXPECT_EQ(Synth::Bpm, 140.0) << ignored;
    }
    host.time.tempo = 90.0;
    host.time.flags &= ~kVstTempoValid;
    engine.processReplacing(nullptr, block.outs(), 64);
    EXPECT_EQ(Synth::Bpm, 140.0) << "without tempo valid nothing is followed";
}

TEST_F(Render, TransportEdges) {
    TestEngine engine;
    ready(engine);
    Block block(24, 32);
    host.time.flags = kVstTempoValid;
    engine.processReplacing(nullptr, block.outs(), 32);
    host.time.flags = kVstTempoValid | kVstTransportPlaying;
    engine.processReplacing(nullptr, block.outs(), 32);
    engine.processReplacing(nullptr, block.outs(), 32);
    host.time.flags = kVstTempoValid;
    engine.processReplacing(nullptr, block.outs(), 32);
    host.time.flags = kVstTransportPlaying;  // tempo not valid: not followed
    engine.processReplacing(nullptr, block.outs(), 32);
    EXPECT_EQ(engine.transport, (std::vector<std::string>{"start", "stop"}));
    host.giveTime = false;  // no record: the last copy stays in force
    engine.processReplacing(nullptr, block.outs(), 32);
    EXPECT_EQ(engine.transport.size(), 2u);
}

// An engine that renders a host block longer than the announced size in
// pieces of that size, as the drum engine does (its send buffers hold one
// announced block). It keeps the host time each piece took, and sends a
// controller to the host at each piece's start when asked.
class PieceEngine : public TestEngine {
public:
    void renderBlock(float** outs, int frames) override {
        const int room = std::max(getMaxHostBlockSize(), 1);
        for (int at = 0; at < frames; at += room) {
            const int n = std::min(room, frames - at);
            beginPiece(at, frames - at - n);
            Synth::renderBlock(outs, n);
        }
        beginPiece(0, 0);
    }
    void getHostTempoInfo() override {
        Synth::getHostTempoInfo();
        pieceTimes.push_back(getTimeInfoCopy());
        if (sendEachPiece)
            sendParameterCCCore(0, 20, 64);
    }
    bool sendVstEventsToHost(VstEvents* events) override {
        for (int i = 0; i < events->numEvents; ++i)
            sentDeltas.push_back(vstEventEntries(events)[i]->deltaFrames);
        return true;
    }
    std::vector<VstTimeInfo> pieceTimes;
    bool sendEachPiece = false;
    std::vector<int> sentDeltas;
};

// A piece engine told 64 frames a block, ready.
struct Pieces : Render {
    static constexpr int Announced = 64;
    PieceEngine engine;
    void SetUp() override {
        engine.setBlockSize(Announced);
        ready(engine);
        Block block(24, Announced);
        engine.processReplacing(nullptr, block.outs(), Announced);
    }
};

VstMidiEvent noteOnAt(int frame, int key) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = frame;
    e.midiData[0] = static_cast<char>(0x90);
    e.midiData[1] = static_cast<char>(key);
    e.midiData[2] = 100;
    return e;
}

// A block of 256 frames where 64 were announced: each event runs in the
// piece that holds its frame, at its place there, and one past the block on
// its last frame; the host's time moves on piece by piece, as the host
// would report it for blocks starting there.
TEST_F(Pieces, ABlockLongerThanAnnouncedTakesEachEventAndTheHostTimeAtItsFrame) {
    Block block(24, 256);
    constexpr double StartQuarter = 11.993;  // the bar of 4/4 from 8 ends 154 frames in
    constexpr double StartSample = 1000.0;
    host.time.samplePos = StartSample;
    host.time.ppqPos = StartQuarter;
    host.time.barStartPos = 8.0;
    host.time.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid | kVstTransportPlaying |
                      kVstTransportChanged | kVstNanosValid | kVstClockValid;
    const int frames[] = {0, 63, 64, 130, 191, 255, 300};
    std::vector<VstMidiEvent> records;
    for (int k = 0; k < static_cast<int>(std::size(frames)); ++k)
        records.push_back(noteOnAt(frames[k], 40 + k));
    std::vector<uint8_t> list(vstEventsSize(records.size()));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = static_cast<VstInt32>(records.size());
    for (size_t k = 0; k < records.size(); ++k)
        vstEventEntries(events)[k] = reinterpret_cast<VstEvent*>(&records[k]);
    RecordingInstrument& ins = *engine.ins(0);
    ins.clearRecords();
    engine.pieceTimes.clear();
    engine.processEvents(events);
    engine.processReplacing(nullptr, block.outs(), 256);

    ASSERT_EQ(ins.executed.size(), std::size(frames));
    for (size_t k = 0; k < std::size(frames); ++k) {
        SCOPED_TRACE(frames[k]);
        EXPECT_EQ(ins.executed[k].bytes[1], 40 + k);
        EXPECT_EQ(ins.executed[k].hostFrame, std::min(frames[k], 255));
        EXPECT_EQ(ins.executed[k].position, std::min(frames[k], 255) % Announced);
    }
    EXPECT_EQ(ins.getEventCount(), 0);
    EXPECT_EQ(engine.getSampleCounter(), static_cast<uint32_t>(Announced + 256));

    ASSERT_EQ(engine.pieceTimes.size(), 4u);
    const double quartersPerFrame = host.time.tempo / (60.0 * 44100.0);
    for (int k = 0; k < 4; ++k) {
        const VstTimeInfo& t = engine.pieceTimes[static_cast<size_t>(k)];
        const double quarter = StartQuarter + Announced * k * quartersPerFrame;
        EXPECT_EQ(t.samplePos, StartSample + Announced * k) << "piece " << k;
        EXPECT_DOUBLE_EQ(t.ppqPos, quarter) << "piece " << k;
        EXPECT_EQ(t.barStartPos, quarter < 12.0 ? 8.0 : 12.0) << "piece " << k;
        EXPECT_EQ(t.tempo, host.time.tempo) << "piece " << k;
        // The transport changed at the block's start; the system time and
        // the MIDI clock are the block start's and are not given further on.
        const VstInt32 notMoved = kVstTransportChanged | kVstNanosValid | kVstClockValid;
        EXPECT_EQ(t.flags, k == 0 ? host.time.flags : host.time.flags & ~notMoved) << "piece " << k;
    }
    EXPECT_LT(StartQuarter + 2 * Announced * quartersPerFrame, 12.0);
    EXPECT_GT(StartQuarter + 3 * Announced * quartersPerFrame, 12.0) << "the last piece starts in the next bar";
}

// What the engine sends the host from the audio thread goes out where the
// piece it sent it in starts; from another thread at the next block's start.
TEST_F(Pieces, MessagesToTheHostInAPieceCarryThePiecesStart) {
    Block block(24, 200);
    engine.sendEachPiece = true;
    engine.processReplacing(nullptr, block.outs(), 200);
    EXPECT_EQ(engine.sentDeltas, (std::vector<int>{0, Announced, 2 * Announced, 3 * Announced}));
    engine.sendEachPiece = false;
    engine.sentDeltas.clear();
    std::thread([&] { engine.sendParameterCCCore(0, 20, 64); }).join();
    EXPECT_EQ(engine.sentDeltas, (std::vector<int>{0}));
}

TEST_F(Render, SilentIdleForASecondStartsTheIdleTimer) {
    host.canDo["supplyIdle"] = 1;
    TestEngine engine;
    ready(engine);
    Block block(24, 32);
    engine.processReplacing(nullptr, block.outs(), 32);
    EXPECT_FALSE(engine.isIdleTimerRunning()) << "idle was heard from just now";
    OsLib_c::xSleep(1050);
    engine.processReplacing(nullptr, block.outs(), 32);
    EXPECT_TRUE(engine.isIdleTimerRunning());

    // The timer's callback runs on whoever pumps the run loop and drains
    // the audio-to-editor ring.
    engine.holdCmdtoGUI(ToEditor::EditIns, 2, 0);
    RunLoop_c::pump();
    ASSERT_EQ(engine.guiRecords.size(), 1u);
    EXPECT_EQ(engine.getEditIns(), 2);
    engine.close();
    EXPECT_FALSE(engine.isIdleTimerRunning());
}

TEST_F(Render, HostIdleDrainsTheEditorRing) {
    host.canDo["supplyIdle"] = 1;
    TestEngine engine;
    ready(engine);
    engine.holdCmdtoGUI(ToEditor::MidiProgram, 1, 5);
    engine.holdCmdtoGUI(ToEditor::InsBank, 1, 3);
    EXPECT_EQ(engine.fxIdle(), 1);
    ASSERT_EQ(engine.insPrograms.size(), 1u);
    EXPECT_EQ(engine.insPrograms[0], (std::vector<int>{1, 5}));
    EXPECT_EQ(engine.insBanks[0], (std::vector<int>{1, 3, 0}));
}

TEST_F(Render, UserInterfaceCallsPumpTheRunLoopAudioThreadCallsNever) {
    host.canDo["supplyIdle"] = 1;
    TestEngine engine;
    ready(engine);
    int fired = 0;
    Timer_c timer;
    const Timer_c::Callback_t count = [](void* n) { ++*static_cast<int*>(n); };
    char text[256];

    timer.startTimer(count, 25, &fired);  // due at the next pump
    engine.dispatcher(effGetVendorString, 0, 0, text, 0.0f);
    EXPECT_EQ(fired, 1);

    // Once this thread has rendered it is the audio thread: neither its
    // event delivery nor any other call of it may fire timers.
    Block block(24, 32);
    engine.processReplacing(nullptr, block.outs(), 32);
    timer.startTimer(count, 25, &fired);
    VstEvents none{};
    engine.dispatcher(effProcessEvents, 0, 0, &none, 0.0f);
    engine.dispatcher(effGetVendorString, 0, 0, text, 0.0f);
    EXPECT_EQ(fired, 1);
    RunLoop_c::pump();
    EXPECT_EQ(fired, 2);
}

} // namespace
