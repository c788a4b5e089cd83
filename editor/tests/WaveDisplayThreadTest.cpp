// The waveform controls while a host restores on a thread of its own: the
// test window draws and takes slice edits, clicks and marker drags on one
// thread (the editor's idle, which only tries the engine's instance lock)
// while another thread restores the bank (the loop and the pads with their
// samples) and the edited instrument's program (a new shown sample)
// through the dispatcher. Passes run between the restores and the slices
// stay in order. Run under ThreadSanitizer too.
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace wavetest;

constexpr int kRate = 44100;
constexpr int kRestores = 4;

std::vector<uint8_t> chunkOf(Vandrel_c& e, bool program) {
    void* data = nullptr;
    const VstIntPtr size = e.dispatcher(effGetChunk, program ? 1 : 0, 0, &data, 0.0f);
    if (size <= 0 || data == nullptr)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST(WaveDisplayThread, DrawingAndSliceEditsWhileTheHostRestoresTheLoopAndTheShownSample) {
    WavePictures pictures;
    qdvtest::TempDir dir;
    WaveRig rig;
    const std::string pad = dir.file("pad.wav");
    sampletest::writeWav(pad, kRate / 3, 1, kRate, [](int, int i) { return 0.5 * std::sin(0.03 * i); });
    rig.loadPad(0, pad);
    const std::vector<uint8_t> program = chunkOf(*rig.engine, true);
    rig.loadLoop(writeLoop(dir.file("loop.wav"), kRate, 2205));
    rig.cutLoop(20);
    const std::vector<uint8_t> bank = chunkOf(*rig.engine, false);
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(bank.empty());

    ASSERT_TRUE(rig.editor->open(nullptr));
    GuiTestDriver driver;
    driver.attach(rig.editor);
    driver.idle();

    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::thread host([&] {
        for (int k = 0; k < kRestores; ++k) {
            std::vector<uint8_t> b = bank;
            rig.engine->dispatcher(effSetChunk, 0, VstIntPtr(b.size()), b.data(), 0.0f);
            calls.fetch_add(1);
            std::vector<uint8_t> p = program;
            rig.engine->dispatcher(effSetChunk, 1, VstIntPtr(p.size()), p.data(), 0.0f);
            calls.fetch_add(1);
        }
        done.store(true);
    });

    const CPoint selector = WaveEditor::SelectorPlace;
    const int strip = selector.y + WaveEditor::SelectorHeight - 2;
    const CRect pad0 = WaveEditor::PadDisplayRect;
    int round = 0;
    while (!done.load() || round < 8) {
        const int64_t t = GuiTestDriver::now();
        const int x = selector.x + 40 + (round * 37) % 700;
        // A boundary drag, a slice added and one removed, a slice played,
        // a marker dragged.
        driver.pressAt(t, CPoint(x, strip));
        driver.moveAt(t, CPoint(x - 60, strip));
        driver.moveAt(t, CPoint(x + 90, strip));
        driver.releaseAt(t, CPoint(x + 90, strip));
        if (round % 3 == 0) {
            driver.pressAt(t, CPoint(x + 5, strip), kRButton);
            driver.releaseAt(t, CPoint(x + 5, strip), kRButton);
        }
        driver.pressAt(t, CPoint(x, selector.y + 20));
        driver.releaseAt(t, CPoint(x, selector.y + 20));
        driver.pressAt(t, CPoint(pad0.left + 2, pad0.bottom - 2));
        driver.moveAt(t, CPoint(pad0.left + 40 + round % 50, pad0.bottom - 2));
        driver.releaseAt(t, CPoint(pad0.left + 40, pad0.bottom - 2));
        driver.idle();
        driver.clearDraws();
        driver.setTime(t + 40);
        ++round;
        // The lock is no fair one: the next round waits for the host's next
        // call, which then runs while the round's events wait or run.
        const int seen = calls.load();
        while (!done.load() && calls.load() == seen)
            std::this_thread::yield();
    }
    host.join();
    while (driver.eventsWaiting() > 0)
        driver.idle();
    EXPECT_GT(driver.passes(), 0);

    InstanceScope held(rig.engine.get());
    const int n = rig.sliceCount();
    ASSERT_GT(n, 0);
    for (int i = 0; i + 1 < n; ++i) {
        EXPECT_LE(rig.slice(i).start, rig.slice(i).end) << i;
        EXPECT_LT(rig.slice(i).start, rig.slice(i + 1).start) << i;
    }
    rig.editor->close();
}

} // namespace
