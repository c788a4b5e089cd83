// The responder's dialogs asked for from several threads at once: two
// threads ask questions for one window while another pumps the run loop
// and a fourth ends one owner's questions. Every question is shown in its
// turn and answered at most once, the kept owner's every one; nothing is
// left up and no program is left behind.
#include "base/ZenityResponder_c.h"

#include "base/RunLoop_c.h"
#include "base/tests/StandInScript.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

bool noChildLeft() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(ZenityThreads, QuestionsOfOneWindowAskedFromTwoThreadsAreEachAnsweredOnceInTurn) {
    qdvtest::TempDir dir;
    dialogtest::StandInScript standIn{dir};
    standIn.answer("exit 0");
    ZenityResponder_c responder;
    responder.setProgram(QDV_DIALOG_STANDIN);
    const int window = 1, kept = 2, goes = 3;
    constexpr int PerThread = 6;
    std::atomic<int> answers[2 * PerThread] = {};
    std::atomic<int> asking{2};
    auto ask = [&](int first, const void* owner) {
        for (int i = 0; i < PerThread; ++i) {
            MessageBox_t box;
            box.heading = "Clear Pads";
            box.text = "Do you want to unload all pads ?";
            box.buttons = {"Yes", "No"};
            box.owner = owner;
            std::atomic<int>* count = &answers[first + i];
            responder.startQuestionFor(
                box,
                [count](int) {
                    count->fetch_add(1);
                    return true;
                },
                &window, {});
        }
        asking.fetch_sub(1);
    };
    std::thread a(ask, 0, &kept);
    std::thread b(ask, PerThread, &goes);
    std::thread ender([&] {
        while (asking.load() > 0)
            std::this_thread::yield();
        responder.cancelDialogs(&goes);
    });

    auto keptAnswered = [&] {
        for (int i = 0; i < PerThread; ++i)
            if (answers[i].load() == 0)
                return false;
        return true;
    };
    bool settled = false;
    for (int i = 0; i < 4000 && !settled; ++i) {
        RunLoop_c::pump();
        settled = asking.load() == 0 && keptAnswered() && responder.dialogsUp() == 0;
        if (!settled)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    a.join();
    b.join();
    ender.join();
    ASSERT_TRUE(settled) << "up: " << responder.dialogsUp() << ", waiting: " << responder.dialogsWaiting();
    for (int i = 0; i < 2 * PerThread; ++i)
        EXPECT_LE(answers[i].load(), 1) << "question " << i << " answered twice";
    for (int i = 0; i < PerThread; ++i)
        EXPECT_EQ(answers[i].load(), 1) << "the kept owner's question " << i;
    EXPECT_TRUE(noChildLeft());
}

} // namespace
