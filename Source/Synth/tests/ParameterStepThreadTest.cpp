// The step size the editor asks of a parameter is worked out without moving
// the parameter, which the audio thread may be reading at that moment. Run
// under ThreadSanitizer too.

#include "Source/Synth/ParaSet_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ParameterStepThread, StepQueriesNeverMoveTheValue) {
    ParaSet_c set(('S' << 24) | ('T' << 16) | ('E' << 8) | 'P', 1, 2);
    Parameter_c* row = set.getParaPtr(0);
    row[0].createNum("Cutoff", "Hz", 3.5f, 20, 20000, 0, 1000);
    row[1].createNum("Low", "", 0.0f, 0, 100, 0, 0);
    set.spreadPara();
    const float cutoff = set.getParaFl(0, 0);
    const int low = set.getParaVal(0, 1);

    std::atomic<bool> stop{false};
    std::atomic<int> moved{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (set.getParaFl(0, 0) != cutoff || set.getParaVal(0, 1) != low)
                moved.fetch_add(1);
        }
    });
    float up = 0.0f, fromLow = 0.0f;
    for (int k = 0; k < 200000; ++k) {
        up = set.getParaStepChangeFl(0, 0);
        fromLow = set.getParaStepChangeFl(0, 1);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(moved.load(), 0) << "the audio side saw a neighbouring value";
    EXPECT_GT(up, 0.0f);
    EXPECT_NEAR(fromLow, 0.01f * 1.001f, 1e-6f) << "one step of 100, from the lowest value";
}

} // namespace
