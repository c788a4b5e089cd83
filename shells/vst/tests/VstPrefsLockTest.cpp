// Another program holding the preferences' lock file while it is stopped
// (a writer stopped mid-write by a debugger or SIGSTOP) as a host loads
// and starts the plug-in: the load waits for the lock's bound once (the
// start's many stores wait once, not each), a second instance beside it
// does not wait at all, and the failure is told once, naming the lock file
// and that it is held.
#include "engine/tests/RexSeen.h"
#include "base/FileLock_c.h"
#include "base/Preferences_c.h"
#include "tests/support/WriteFaults.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// How long a test lets the holder stand before it ends it: a load still
// waiting then (a wait without a bound) ends the wait, and the watchdog
// says it fired.
constexpr auto HolderLimit = std::chrono::seconds(20);

struct Loaded {
    qdvhost::PluginHost host;
    int64_t ms = 0;
};

// The plug-in loaded and started as a host does, timed.
std::unique_ptr<Loaded> loadAndStart(const char* file) {
    auto loaded = std::make_unique<Loaded>();
    const Clock::time_point start = Clock::now();
    std::string error;
    EXPECT_TRUE(loaded->host.load(file, &error)) << error;
    loaded->host.start();
    loaded->ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return loaded;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(VstPrefsLock, ALockHeldByAStoppedProgramHoldsALoadNoLongerThanItsBound) {
    const std::string prefs = Preferences_c::shared().filePath();
    // Not a fresh machine: the start counts the REX starts down and
    // stores the channels and settings it lacks.
    ASSERT_TRUE(enginetest::rexMessageSeen());
    const int64_t freeMs = loadAndStart(QDV_VST_PLUGIN)->ms;

    qdvtest::LockHolder holder(prefs + ".lock", true);
    ASSERT_TRUE(holder.holding());
    qdvtest::HolderWatchdog watchdog(holder, HolderLimit);
    testing::internal::CaptureStderr();
    std::unique_ptr<Loaded> first = loadAndStart(QDV_VST_PLUGIN);
    std::unique_ptr<Loaded> second = loadAndStart(QDV_VST_PLUGIN);
    const std::string told = testing::internal::GetCapturedStderr();
    watchdog.disarm();

    EXPECT_FALSE(watchdog.fired()) << "a load waited for the lock without a bound";
    // The first load waits the bound once, the second not at all.
    const int64_t allowanceMs = qdvtest::busyAllowanceMs(freeMs, FileLock_c::WaitBoundMs);
    EXPECT_GE(first->ms, FileLock_c::WaitBoundMs);
    EXPECT_LT(first->ms, FileLock_c::WaitBoundMs + allowanceMs) << "without the lock: " << freeMs << " ms";
    EXPECT_LT(second->ms, allowanceMs) << "without the lock: " << freeMs << " ms";
    const std::string message = "[Kelvara] Could not save QDV preferences file!: " + prefs + "\nIts lock file " +
                                prefs + ".lock is held by another program, which has not let it go within 2 seconds.\n"
                                "No setting you changed is lost: QDV could not store values it keeps by itself "
                                "(the defaults of settings not stored yet, the count of its starts), and uses them "
                                "until it is closed.\n";
    EXPECT_EQ(count(told, message), 1u) << told;
    EXPECT_EQ(count(told, "Could not save"), 1u) << told;
}

} // namespace
