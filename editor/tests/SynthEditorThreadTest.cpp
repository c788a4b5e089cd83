// The editor base across threads: the mark queue keeps every mark of
// several producers; the audio thread marks while idles refresh and no
// mark goes unrefreshed; marks overflowing the dirty list or the queue
// during a pass all reach their controls by the end of the next; idles on
// one thread while another restores the engine's state and writes
// parameters; two instances driven crosswise from two threads, their
// editors opening and closing, never deadlock.
#include "editor/CControlKx.h"
#include "editor/tests/SynthEditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace editortest {
namespace {

TEST(EditorThreads, TheMarkQueueKeepsEveryMarkOfSeveralProducers) {
    MarkQueue_c<64> queue;
    constexpr int Producers = 3;
    constexpr int Each = 20000;
    std::atomic<int> failed{0};
    std::vector<int> seen(size_t(Producers) * Each, 0);
    std::atomic<int> running{Producers};
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < Each; ++i)
                while (!queue.push(p * Each + i))
                    failed.fetch_add(1), std::this_thread::yield();
            running.fetch_sub(1);
        });
    int32_t v = 0;
    for (;;) {
        const bool done = running.load() == 0;
        while (queue.pop(&v))
            ++seen[size_t(v)];
        if (done)
            break;
    }
    for (auto& t : threads)
        t.join();
    while (queue.pop(&v))
        ++seen[size_t(v)];
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], 1) << i;
}

TEST(EditorThreads, MarksOfTheAudioThreadDuringIdlesAreAllRefreshed) {
    TestPictures pictures;
    EditorEngine engine;
    auto* editor = new TestEditor(&engine);
    ASSERT_TRUE(editor->open(nullptr));
    constexpr int Marks = 10000;
    // Refreshes seen per index.
    std::vector<std::atomic<int>> refreshes(TestEditor::Edits);
    editor->onRefresh = [&](int index) {
        if (index >= 0 && index < TestEditor::Edits)
            refreshes[size_t(index)].fetch_add(1);
    };
    std::atomic<bool> done{false};
    std::atomic<int> idles{0};
    std::thread audio([&] {
        int seen = 0;
        for (int i = 0; i < Marks; ++i) {
            // Every thousand marks an idle runs meanwhile: marks and idles
            // interleave however the machine schedules the two threads.
            if (i % 1000 == 0) {
                while (idles.load() == seen)
                    std::this_thread::yield();
                seen = idles.load();
            }
            editor->setDirty(i % TestEditor::Edits, i % 7 == 0);
        }
        done.store(true);
    });
    while (!done.load()) {
        editor->idle();
        idles.fetch_add(1);
    }
    audio.join();
    // What is still queued goes at the next idle.
    editor->idle();
    EXPECT_GE(idles.load(), Marks / 1000);
    for (int i = 0; i < TestEditor::Edits; ++i)
        EXPECT_GE(refreshes[size_t(i)].load(), 1) << i;
    EXPECT_FALSE(editor->isFullRefreshPending());
    EXPECT_EQ(editor->getDirtyCount(), 0);
    editor->refreshed.clear();
    editor->idle();
    EXPECT_TRUE(editor->refreshed.empty());
}

// An engine whose first Values directory entries read from a table that
// another thread writes.
class TableEngine : public EditorEngine {
public:
    static constexpr int Values = 1024;
    float getParameterKx(int index) override {
        return index >= 0 && index < Values ? table[size_t(index)].load() : EditorEngine::getParameterKx(index);
    }
    std::vector<std::atomic<float>> table = std::vector<std::atomic<float>>(Values);
};

class ShownValue : public CControlKx {
public:
    ShownValue(CControlListenerKx* listener, int tag) : CControlKx(VSTGUI::CRect(0, 0, 4, 4), listener, tag) {}
};

// Marks of another thread made while one pass runs (two rounds, each index
// with a new value): a full dirty list or a full mark queue loses none of
// them; every control shows its index's last value once the next pass ends.
TEST(EditorThreads, MarksOfAnotherThreadDuringOnePassAllReachTheirControlsByTheEndOfTheNext) {
    for (const int marks : {70, 1000}) {
        SCOPED_TRACE(std::to_string(marks) + " marks");
        TestPictures pictures;
        TableEngine engine;
        auto* editor = new TestEditor(&engine, TestEditor::BackgroundId, -1, TableEngine::Values);
        ASSERT_TRUE(editor->open(nullptr));
        std::vector<ShownValue*> controls;
        for (int i = 0; i < marks; ++i) {
            controls.push_back(new ShownValue(editor, i));
            editor->createGeneralKx(controls.back(), i, editor->getMainFrame());
        }
        auto value = [](int index, int round) { return float((index * 7 + round * 3) % 1000) / 1000.0f + 0.0005f; };
        bool marked = false;
        editor->onRefresh = [&](int) {
            if (marked)
                return;
            marked = true;
            // The other thread marks while this pass is inside its first
            // refresh, and is done before the pass goes on.
            std::thread other([&] {
                for (int round = 0; round < 2; ++round)
                    for (int i = 0; i < marks; ++i) {
                        engine.table[size_t(i)].store(value(i, round));
                        editor->setDirty(i, false);
                    }
            });
            other.join();
        };
        editor->markLocked(TableEngine::Values - 1, false);  // the pass has one mark to start with
        editor->idle();
        ASSERT_TRUE(marked);
        editor->idle();
        for (int i = 0; i < marks; ++i)
            ASSERT_EQ(controls[size_t(i)]->DispValue(), value(i, 1)) << "index " << i;
        EXPECT_FALSE(editor->isFullRefreshPending());
        editor->refreshed.clear();
        editor->idle();
        EXPECT_TRUE(editor->refreshed.empty()) << "a steady state refreshes nothing";
        editor->onRefresh = nullptr;
        editor->close();
    }
}

TEST(EditorThreads, IdlesWhileAnotherThreadRestoresStateAndWritesParameters) {
    TestPictures pictures;
    EditorEngine engine;
    engine.setSampleRate(44100.0f);
    auto* editor = new TestEditor(&engine);
    ASSERT_EQ(engine.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1);
    void* chunk = nullptr;
    const VstIntPtr size = engine.dispatcher(effGetChunk, 0, 0, &chunk, 0.0f);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> state(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 40; ++i) {
            engine.dispatcher(effSetChunk, 0, VstIntPtr(state.size()), state.data(), 0.0f);
            // Host parameter calls come without the dispatcher.
            for (int k = 0; k < NumberCount; ++k)
                engine.setParameter(k, float(i % 10) * 0.1f);
        }
        done.store(true);
    });
    while (!done.load())
        engine.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    host.join();
    engine.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST(EditorThreads, TwoInstancesDrivenCrosswiseNeverDeadlock) {
    TestPictures pictures;
    EditorEngine a;
    EditorEngine b;
    new TestEditor(&a);
    new TestEditor(&b);
    auto drive = [](EditorEngine& first, EditorEngine& second) {
        for (int round = 0; round < 60; ++round) {
            first.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
            second.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            first.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            second.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f);
            first.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        }
    };
    std::thread one([&] { drive(a, b); });
    std::thread two([&] { drive(b, a); });
    one.join();
    two.join();
    a.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    b.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    SUCCEED();
}

} // namespace
} // namespace editortest
