// The tellings of a hand-edited file's unreadable lines: each told once,
// a file's first ones told, then one line that says more follow; past that
// a line of the file costs nothing, however many the file holds (a file of
// a million of them keeps none in memory for the process's life).
#include "Source/Synth/tests/AllocCounter.h"
#include "base/KeptLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeptLines, AFilesLinesAreToldOnceThenSummedUpThenCostNothing) {
    const std::string file = "/nowhere/KeptLinesTest.prefs";
    std::string more;
    for (size_t k = 0; k < KeptLines::MaxToldOfFile; ++k) {
        const std::string line = "line " + std::to_string(k);
        EXPECT_TRUE(KeptLines::firstTelling(file, line, &more)) << line;
        EXPECT_TRUE(more.empty());
        EXPECT_FALSE(KeptLines::firstTelling(file, line, &more)) << "told once: " << line;
    }
    EXPECT_FALSE(KeptLines::firstTelling(file, "one more", &more));
    EXPECT_EQ(more, "more lines of " + file + " cannot be read and are kept as they stand");

    // A thousand long lines more: no byte asked of the heap.
    const std::string longLine(1000, 'x');
    std::string line;
    line.reserve(longLine.size() + 8);
    int told = 0;
    alloccount::Watch heap;
    for (int k = 0; k < 1000; ++k) {
        line.assign(longLine).append(1, char('a' + k % 26)).append(1, char('a' + k / 26 % 26));
        told += KeptLines::firstTelling(file, line, &more) ? 1 : 0;
    }
    heap.stop();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(heap.bytesAsked(), 0);
    EXPECT_TRUE(more.empty());
}

} // namespace
