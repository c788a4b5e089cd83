// The product editor across threads: a pad's knobs dragged, its voice
// pages' knobs turned and its trigger pad played on the user-interface
// thread while the audio thread starts the pad's notes block after block;
// the notes sound, the knobs reach the engine, and nothing is read while
// it is written (run under ThreadSanitizer).
#include "Source/Synth/CmdCodes.h"
#include "editor/CControlKx.h"
#include "editor/tests/ProductEditorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace editortest {
namespace {

using namespace VSTGUI;

TEST(ProductEditorThreads, APadsKnobsDraggedWhileItsNotesStartShareNothingUnguarded) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    // Pad 0's tune, level and pan (the strip's first entries) and the kick
    // it plays: the factory kit's pad 0 answers key 35 on the first channel.
    constexpr int Tune = VandrelId::PadStrip + VandrelId::PadTuneRow, Level = VandrelId::PadStrip + 4,
                  Pan = VandrelId::PadStrip + VandrelId::PadPanRow;
    constexpr int Key = 35, MinBlocks = 200, Drags = 60;
    Vandrel_c& engine = rig.engine();
    const float tuneBefore = engine.getParameterKx(Tune);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    float loudest = 0.0f;
    std::thread audio([&] {
        for (int b = 0; !stop.load() || b < MinBlocks; ++b) {
            rig.rig.noteOn(0, Key, 100, b % 64);
            rig.rig.render();
            loudest = std::max(loudest, std::max(rig.rig.peak(0), rig.rig.peak(1)));
            rig.rig.noteOff(0, Key, 200);
            blocks.fetch_add(1);
        }
    });
    for (int d = 0; d < Drags; ++d) {
        for (int index : {Tune, Level, Pan}) {
            CControlKx* control = rig.editor->getEditRecord(index).control;
            ASSERT_NE(control, nullptr);
            CRect r = control->getViewSize();
            CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            control->localToFrame(centre);
            const int reach = 3 + d % 9;
            rig.driver.press(centre);
            rig.driver.move(CPoint(centre.x - reach, centre.y - reach));
            rig.driver.move(CPoint(centre.x + reach, centre.y - 2 * reach));
            rig.driver.release(CPoint(centre.x + reach, centre.y - 2 * reach));
        }
        // The voice pages' knobs of the edited pad (pad 0): the amplitude
        // envelope, the filter's cutoff and resonance, sent as their knobs
        // send them.
        for (int index : {VandrelId::EnvAmpAttack, VandrelId::EnvAmpDecay, VandrelId::EnvAmpRelease, 46, 47})
            for (int step = 0; step < 8; ++step)
                engine.setParameterAutomated(index, float((d * 8 + step) % 97) / 96.0f);
        // The pad's trigger pad, as a click plays it.
        Note_c note(Key, d % 2 ? 0 : 90);
        engine.processGUICmd(EditorCmd::TriggerNote, VandrelId::triggerEntry(0), 0, &note);
        rig.idle();
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), MinBlocks);
    EXPECT_GT(loudest, 0.01f) << "the pad's notes sounded";
    EXPECT_NE(engine.getParameterKx(Tune), tuneBefore) << "the drags reached the engine";
    rig.close();
}


// A note of a pad whose parameters the user-interface side is writing:
// the audio thread does not wait for the write, the block stays silent
// and the note sounds from the next block on, from the host as from the
// pad's trigger pad. (That the note is not started halfway through the
// write is the thread test's above, under ThreadSanitizer.)
TEST(ProductEditorThreads, ANoteOfAPadWhoseParametersAreBeingWrittenIsNeitherWaitedForNorLost) {
    ProductEditorRig rig;
    Vandrel_c& engine = rig.engine();
    constexpr int Key = 35;
    auto renderOnAudioThread = [&] {
        float loudest = 0.0f;
        std::thread audio([&] {
            rig.rig.render();
            loudest = std::max(rig.rig.peak(0), rig.rig.peak(1));
        });
        audio.join();  // would never return if the audio thread waited
        return loudest;
    };
    renderOnAudioThread();  // the engine knows its audio thread
    for (const char* from : {"the host", "the trigger pad"}) {
        SCOPED_TRACE(from);
        for (int b = 0; b < 200 && renderOnAudioThread() > 1e-4f; ++b) {
        }
        ASSERT_LT(renderOnAudioThread(), 1e-4f) << "silence first";
        Lock_c& lock = engine.getChannel(0).getParaLock();
        lock.getWritePermission();  // a knob of pad 0 is being written
        if (std::string(from) == "the host") {
            std::thread([&] { rig.rig.noteOn(0, Key, 110); }).join();
        } else {
            Note_c note(Key, 100);
            engine.processGUICmd(EditorCmd::TriggerNote, VandrelId::triggerEntry(0), 0, &note);
        }
        EXPECT_LT(renderOnAudioThread(), 1e-4f) << "the note waits";
        lock.releaseWritePermission();
        EXPECT_GT(renderOnAudioThread(), 0.01f) << "and starts with the next block";
        std::thread([&] { rig.rig.noteOff(0, Key); }).join();
        Note_c off(Key, 0);
        engine.processGUICmd(EditorCmd::TriggerNote, VandrelId::triggerEntry(0), 0, &off);
    }
}

} // namespace
} // namespace editortest
