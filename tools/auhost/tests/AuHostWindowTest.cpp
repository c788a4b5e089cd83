// qdv-auhost's views in a real X window (under scripts/xvfb.sh): the view's
// window is made in the host's window at the view's size and follows the
// view's frame-size notices; without a display --window ends with exit
// code 4 and nothing written.
#include "tools/auhost/tests/AuHostRun.h"

#include <algorithm>
#include <cstdlib>

namespace {

using auhosttest::lines;
using auhosttest::quote;
using auhosttest::ToolRun;

// Runs qdv-auhost with --window so that the sine device's view opens inside a real X window, and
// checks in report order that the window takes the view's 320 x 200 and then follows the frame
// change to 400 x 300. Without a display the same script must end with exit code 4 and no report
// file.
const std::string kTool = QDV_AUHOST_TOOL;
const std::string kUnit = QDV_AU_SINE_UNIT;
// The set between the two pumps changes the view's frame, and the second pump runs before the view
// closes.
const std::string kScript = "view open\npump 60\nset 64003 global 0 u32 400 u32 300\npump 10\nview close\nclose\n";

TEST(AuHostWindow, AViewShowsInTheHostsWindowAndFollowsItsSize) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        // In CI a missing display fails the test instead of skipping it, so the window tests
        // cannot pass there unrun.
        if (std::getenv("CI"))
            FAIL() << "no X display in CI: window tests run under scripts/xvfb.sh";
        GTEST_SKIP() << "no X display (run under scripts/xvfb.sh)";
    }
    qdvtest::TempDir dir;
    dir.write("s.txt", kScript);
    const ToolRun r = auhosttest::runTool(kTool, quote(kUnit) + " --window --script " + quote(dir.file("s.txt")), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = lines(r.out);
    const std::vector<std::string> expected = {
        "view open: class QDVSineViewFactory \"QDV Sine Test View\" version 0, 320 x 200 in the window",
        "view windows: 1, 320 x 200",
        "view frame: 400 x 300",
        "view windows: 1, 400 x 300",
        "set 64003 global 0 u32 400 u32 300: 0",
        "view close: done",
        "close: 0",
    };
    // at holds the index just past the last match, so the expected lines must appear in this
    // order, with others allowed between them.
    size_t at = 0;
    for (const std::string& e : expected) {
        const auto found = std::find(report.begin() + static_cast<std::ptrdiff_t>(at), report.end(), e);
        ASSERT_NE(found, report.end()) << "no \"" << e << "\" after line " << at << " in\n" << r.out;
        at = static_cast<size_t>(found - report.begin()) + 1;
    }
}

TEST(AuHostWindow, WithoutADisplayTheWindowIsRefused) {
    qdvtest::TempDir dir;
    dir.write("s.txt", kScript);
    // env -u DISPLAY runs the tool with DISPLAY unset, whatever the test's own environment holds;
    // env is the tool runTool quotes, and the real tool is quoted by hand.
    const ToolRun r = auhosttest::runTool("/usr/bin/env", "-u DISPLAY " + quote(kTool) + " " + quote(kUnit) +
                                                             " --window --script " + quote(dir.file("s.txt")) +
                                                             " --report " + quote(dir.file("r.txt")),
                                          dir);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("line 1 (view open): no X display to show the view on"), std::string::npos) << r.err;
    EXPECT_FALSE(auhosttest::exists(dir.file("r.txt")));
}

} // namespace
