// Instruments at rest in the engine's block: an instrument that is inactive
// and has no events is not visited, and comes back with an event or a mark
// of activity; one whose block could render nothing moves only its tempo
// clock, through the same sixteenth-note cuts as one that renders.

#include "Source/Synth/tests/NoteTestSupport.h"
#include "Source/Synth/tests/OwnInstrumentsEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

using namespace synthtest;

namespace {

constexpr int kInstruments = 4;
constexpr int kFrames = 256;

// Counts the engine's visits; sleeps when its voices end as the base does,
// or keeps rendering (awake) like a channel with an effect tail. It may hand
// one message to another instrument from its block, as a loop's player does.
class VisitedInstrument : public Instrument_c {
public:
    VisitedInstrument() : Instrument_c(2) {}
    void processAll(int frames) override {
        ++visits;
        Instrument_c::processAll(frames);
        if (handsTo != nullptr) {
            handsTo->remindEvent(0, handed);
            handsTo = nullptr;
        }
    }
    void render(int n) override {
        ++renders;
        Instrument_c::render(n);
        if (awake)
            insActive = true;
    }
    bool rendersNothing() override { return idle; }
    void next16th() override { ++sixteenths; }
    int position() const { return getBlockPosition(); }

    int visits = 0;
    int renders = 0;
    int sixteenths = 0;
    bool awake = false;
    bool idle = false;
    VisitedInstrument* handsTo = nullptr;
    uint8_t handed[3] = {};
};

using RestEngine = OwnInstrumentsEngine<VisitedInstrument, kInstruments>;

struct Rest : ::testing::Test {
    FakeHost host;
    RestEngine engine;
    Block block{4, kFrames};

    Rest() {
        engine.open();
        engine.setSampleRate(44100.0f);
        engine.resume();
    }
    void render(int frames = kFrames) { engine.processReplacing(nullptr, block.outs(), frames); }
    std::array<int, kInstruments> visits() {
        std::array<int, kInstruments> v{};
        for (int i = 0; i < kInstruments; ++i)
            v[static_cast<size_t>(i)] = engine.ins(i)->visits;
        return v;
    }
};

TEST_F(Rest, InstrumentsAtRestAreLeftOutUntilAnEventOrAMarkWakesThem) {
    engine.ins(3)->awake = true;
    render();  // every instrument starts active; the ones without voices fall asleep
    const auto first = visits();
    for (int v : first)
        EXPECT_GE(v, 1);

    render();
    render();
    auto now = visits();
    EXPECT_EQ(now[0], first[0]);
    EXPECT_EQ(now[1], first[1]);
    EXPECT_EQ(now[2], first[2]);
    EXPECT_EQ(now[3], first[3] + 2) << "an instrument that stays active is visited every block";

    // An event wakes only its instrument, for the block that takes it.
    const uint8_t controller[3] = {0xB0, 16, 90};
    engine.ins(1)->remindEvent(10, controller);
    render();
    now = visits();
    EXPECT_EQ(now[1], first[1] + 1);
    EXPECT_EQ(now[0], first[0]);
    EXPECT_FLOAT_EQ(engine.ins(1)->getGeneralPurpose(0), 2.0f * (90.0f / 127.0f) - 1.0f) << "the event was executed";
    render();
    EXPECT_EQ(visits()[1], first[1] + 1) << "asleep again once the event is done";

    // So does a mark of activity (an editor note).
    engine.ins(2)->markInsActive();
    render();
    EXPECT_EQ(visits()[2], first[2] + 1);
    EXPECT_GE(engine.ins(2)->renders, 1) << "a marked instrument renders its sub-blocks";
}

TEST_F(Rest, AHostBatchWakesTheInstrumentsThatTookItAndAnInstrumentWokenLaterInABlockIsVisitedNext) {
    engine.ins(3)->awake = true;
    render();
    render();  // all but instrument 3 asleep

    // A controller from the host reaches the instruments listening on its
    // channel: each of them, and only they, take their next block.
    notetest::EventList list;
    list.add(notetest::midiEvent(3, 0xB0, 16, 90));
    engine.processEvents(list.get());
    std::array<bool, kInstruments> took{};
    for (int i = 0; i < kInstruments; ++i)
        took[static_cast<size_t>(i)] = engine.ins(i)->getEventCount() > 0;
    ASSERT_TRUE(took[0]) << "instrument 0 listens on channel 1";
    auto before = visits();
    render();
    auto now = visits();
    for (int i = 0; i < kInstruments; ++i) {
        const auto k = static_cast<size_t>(i);
        EXPECT_EQ(now[k], before[k] + (took[k] || i == 3 ? 1 : 0)) << "instrument " << i;
        if (took[k]) {
            EXPECT_FLOAT_EQ(engine.ins(i)->getGeneralPurpose(0), 2.0f * (90.0f / 127.0f) - 1.0f) << "instrument " << i;
        }
    }
    render();
    EXPECT_EQ(visits()[0], now[0]) << "asleep again";

    // Instrument 0 is visited and found at rest; instrument 3, visited after
    // it in the same block, hands it a message: it takes the next block.
    const uint8_t first[3] = {0xB0, 16, 0};
    engine.ins(0)->remindEvent(0, first);
    engine.ins(3)->handsTo = engine.ins(0);
    const uint8_t handed[3] = {0xB0, 16, 127};
    std::copy(std::begin(handed), std::end(handed), engine.ins(3)->handed);
    before = visits();
    render();
    EXPECT_EQ(visits()[0], before[0] + 1);
    EXPECT_FLOAT_EQ(engine.ins(0)->getGeneralPurpose(0), -1.0f) << "the first message only";
    render();
    EXPECT_EQ(visits()[0], before[0] + 2) << "woken again by the later instrument";
    EXPECT_FLOAT_EQ(engine.ins(0)->getGeneralPurpose(0), 1.0f) << "the handed message";
    render();
    EXPECT_EQ(visits()[0], before[0] + 2) << "then asleep";
}

TEST_F(Rest, AnInstrumentThatRendersNothingKeepsTheSameSixteenthClock) {
    // Two active instruments on one tempo, one of which renders nothing:
    // the latter skips its render but meets every sixteenth boundary at the
    // same block and ends each block at the same position.
    VisitedInstrument& rendering = *engine.ins(0);
    VisitedInstrument& resting = *engine.ins(1);
    rendering.awake = resting.awake = true;
    resting.idle = true;
    render();
    rendering.sixteenths = resting.sixteenths = 0;
    rendering.renders = resting.renders = 0;
    constexpr int kBlocks = 100;  // a sixteenth is 5512.5 frames at 120 BPM
    for (int b = 0; b < kBlocks; ++b) {
        render(b % 3 == 0 ? 100 : kFrames);  // blocks of two lengths
        ASSERT_EQ(resting.sixteenths, rendering.sixteenths) << "block " << b;
        ASSERT_EQ(resting.position(), rendering.position()) << "block " << b;
    }
    EXPECT_GT(rendering.sixteenths, 2);
    EXPECT_GT(rendering.renders, kBlocks);
    EXPECT_EQ(resting.renders, 0);

    // A running sync phase must advance: the instrument renders again.
    engine.applyInstrumentSync(1, 0, 0.001, true);
    render();
    EXPECT_GT(resting.renders, 0);
    EXPECT_GT(resting.getSyncPhase(0), 0.0);
}

TEST_F(Rest, AnInstrumentWithEventsRendersEvenIfItWouldRenderNothing) {
    VisitedInstrument& resting = *engine.ins(0);
    resting.awake = resting.idle = true;
    render();
    resting.renders = 0;
    const uint8_t controller[3] = {0xB0, 17, 127};
    resting.remindEvent(100, controller);
    render();
    EXPECT_GT(resting.renders, 0);
    EXPECT_EQ(resting.getGeneralPurpose(1), 1.0f);
}

TEST_F(Rest, ASendUnitThatRendersNothingIsNotRendered) {
    VisitedInstrument& send = *engine.send;
    send.awake = true;
    render();
    const int before = send.renders;
    render();
    EXPECT_GT(send.renders, before);
    send.idle = true;
    const int idleFrom = send.renders;
    render();
    render();
    EXPECT_EQ(send.renders, idleFrom);
    EXPECT_EQ(send.position(), kFrames);
}

} // namespace
