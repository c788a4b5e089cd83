// The engine's once-per-process hold on the REX library: one load shared by
// every instance and undone by the last, and the reports of a failed load
// with their suppression preference.
#include "engine/VandrelRex.h"

#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "base/ScriptedResponder_c.h"
#include "samples/RexLibrary.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/rex/RexTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

using testrex::ScopedRexLibrary;

namespace {

// Path of the REX library the build provides, loaded for real by tests that want a working
// library; testrex::isMapped checks whether it is mapped into the process.
const std::string TestLibrary = QDV_TEST_REX_LIBRARY;

// A loader that counts its calls and answers a set result, or goes to the
// real binding when the result is Ok.
struct Counting {
    // Static, so the counts are shared by every loader Counting hands out; SetUp resets them
    // before each test.
    static inline int loads = 0;
    static inline int unloads = 0;
    // Any value but Ok makes load answer that code without touching the library, so the failure
    // tests need no missing file.
    static inline int32_t result = RexCode::Ok;
    static int32_t load() {
        ++loads;
        // Only an Ok result reaches REXLoadDLL; its own answer is then returned, so a real failure
        // still shows.
        return result == RexCode::Ok ? REXLoadDLL() : result;
    }
    static void unload() {
        ++unloads;
        // Every unload is counted and forwarded, so unloads equals the number of times the last
        // holder let go.
        REXUnloadDLL();
    }
    static RexLoader_t loader() { return RexLoader_t{load, unload}; }
    // Both counts go to zero and the next load answers `answer`; tests call it again to change the
    // result mid-test.
    static void reset(int32_t answer) {
        loads = unloads = 0;
        result = answer;
    }
};

class VandrelRex : public testing::Test {
protected:
    void SetUp() override {
        // The suppression preference is removed so each test starts unsuppressed, and suppressed()
        // reads -1 until something writes the key.
        Counting::reset(RexCode::Ok);
        Preferences_c::shared().remove(VandrelRex_c::SuppressKey);
    }
    void TearDown() override {
        // Every test must leave no instance counted; the unload afterwards keeps a failing test
        // from leaving the library loaded for the next one.
        EXPECT_EQ(VandrelRex_c::instanceCount(), 0);
        REXUnloadDLL();
    }
    static int suppressed() {
        // -1 when the key is not stored, else the stored count, e.g. 100 after the user answers
        // Yes.
        int value = -1;
        return OsLib_c::recallLong(VandrelRex_c::SuppressKey, &value) ? value : -1;
    }

    ScriptedResponder_c script;
    // The scripted responder answers messages for the fixture's whole life; buttons pressed
    // beforehand answer the messages in the order they are shown.
    ScopedResponder_c useScript{script};
    // Two sample memories, as two engine instances have.
    std::unique_ptr<WaveRAM2_c> ramA = std::make_unique<WaveRAM2_c>();
    std::unique_ptr<WaveRAM2_c> ramB = std::make_unique<WaveRAM2_c>();
};

} // namespace

TEST_F(VandrelRex, InstancesShareOneLoadAndTheLastOneOutUnloads) {
    ScopedRexLibrary use(TestLibrary);
    // Both instances use the counting loader, so loads tells whether the second acquire loaded the
    // library again.
    VandrelRex_c a(Counting::loader()), b(Counting::loader());
    EXPECT_TRUE(a.acquire(*ramA));
    EXPECT_TRUE(a.holdsReference());
    EXPECT_TRUE(ramA->getFlagRexAvailable());
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);
    EXPECT_TRUE(testrex::isMapped(TestLibrary));

    EXPECT_TRUE(b.acquire(*ramB));
    EXPECT_TRUE(ramB->getFlagRexAvailable());
    // b found the library loaded by a, so no second load happened.
    EXPECT_EQ(Counting::loads, 1);
    EXPECT_EQ(VandrelRex_c::instanceCount(), 2);
    // A second acquire of one instance takes no second reference.
    EXPECT_TRUE(b.acquire(*ramB));
    EXPECT_EQ(VandrelRex_c::instanceCount(), 2);

    // The first one made goes first: the library stays.
    a.release();
    EXPECT_FALSE(a.holdsReference());
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);
    EXPECT_EQ(Counting::unloads, 0);
    EXPECT_TRUE(REXIsLoaded());
    a.release();  // released already: the count is not touched again
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);

    b.release();
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);
    EXPECT_EQ(Counting::unloads, 1);
    EXPECT_FALSE(REXIsLoaded());
    EXPECT_FALSE(testrex::isMapped(TestLibrary));
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(VandrelRex, AnInstanceGoneWithoutReleaseGivesItsReferenceBack) {
    ScopedRexLibrary use(TestLibrary);
    {
        // a's destructor runs at the closing brace and must do what release does.
        VandrelRex_c a(Counting::loader());
        ASSERT_TRUE(a.acquire(*ramA));
    }
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);
    EXPECT_EQ(Counting::unloads, 1);
    EXPECT_FALSE(REXIsLoaded());
}

TEST_F(VandrelRex, SuppressedStartsCountDownSilentlyThenTheUserIsAskedAgain) {
    qdvtest::TempDir dir;
    ScopedRexLibrary use(dir.file("REXSharedLibrary.so"));  // not there
    // A stored count of 3: each failing start with a count above zero takes one off without a
    // word, 3 to 2 to 1 to 0.
    ASSERT_TRUE(OsLib_c::remindLong(VandrelRex_c::SuppressKey, 3));
    for (int expected : {2, 1, 0}) {
        VandrelRex_c rex;
        EXPECT_FALSE(rex.acquire(*ramA));
        EXPECT_FALSE(rex.holdsReference());
        EXPECT_EQ(suppressed(), expected);
    }
    EXPECT_TRUE(script.messages().empty());
    EXPECT_FALSE(ramA->getFlagRexAvailable());
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);

    // Queued for the fourth start: OK for the error message, No for the question, so the count
    // stays 0.
    script.pressButton("OK");
    script.pressButton("No");
    VandrelRex_c fourth;
    EXPECT_FALSE(fourth.acquire(*ramA));
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].heading, "Error!");
    EXPECT_EQ(shown[0].text, "Can't find REX shared library file! REX support will be disabled!");
    EXPECT_EQ(shown[1].heading, "REX Load Error");
    EXPECT_EQ(shown[1].text, "Shall QDV suppress further REX load Errors ?");
    EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(suppressed(), 0);
}

// Two processes starting instances at once (two hosts, or a scan beside a
// host): each start takes one off the count the preferences hold when it
// starts, so the count goes down by every start of both.
TEST_F(VandrelRex, StartsInTwoProcessesAtOnceEachCountOneDown) {
    qdvtest::TempDir dir;
    ScopedRexLibrary use(dir.file("REXSharedLibrary.so"));  // not there
    // The count starts at 2*30+7 = 67; 60 starts across both processes must leave exactly 7, and
    // any decrement lost between them leaves more.
    constexpr int Starts = 30, Left = 7;
    ASSERT_TRUE(OsLib_c::remindLong(VandrelRex_c::SuppressKey, 2 * Starts + Left));
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    const auto start = [this] {
        for (int i = 0; i < Starts; ++i) {
            VandrelRex_c rex;
            rex.acquire(*ramA);
        }
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        // The child waits for the parent's byte so both loops run at about the same time; a failed
        // read exits with 2, which the parent's status check rejects.
        if (::read(toChild[0], &go, 1) != 1)
            ::_exit(2);
        // _exit skips the child's destructors and exit handlers, so only the parent finishes the
        // test.
        start();
        ::_exit(0);
    }
    // The go byte is written before the parent's own loop so the two loops overlap.
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    start();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(toChild[0]);
    ::close(toChild[1]);
    EXPECT_EQ(suppressed(), Left);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(VandrelRex, AYesSuppressesTheNextHundredStartsAndSaysSo) {
    // A load failure with the library untouched; OK answers the error and Yes the question, which
    // brings a third message confirming the suppression.
    Counting::reset(RexCode::LoadFailed);
    script.pressButton("OK");
    script.pressButton("Yes");
    VandrelRex_c rex(Counting::loader());
    EXPECT_FALSE(rex.acquire(*ramA));
    const auto shown = script.messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text,
              "REX shared library could not be loaded for unknown reason. REX support will be disabled!");
    EXPECT_EQ(shown[2].heading, "REX Load Error");
    EXPECT_EQ(shown[2].text, "QDV will suppress further REX load Errors for the next 100 Starts.");
    EXPECT_EQ(suppressed(), 100);

    // The next start is one of the hundred.
    script.clear();
    // The stored 100 makes this start silent and brings the count to 99.
    VandrelRex_c next(Counting::loader());
    EXPECT_FALSE(next.acquire(*ramA));
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(suppressed(), 99);
}

TEST_F(VandrelRex, EveryFailedResultShowsItsMessageAndTheQuestion) {
    struct Case {
        int32_t result;
        const char* message;  // null: the question alone
    };
    // Results 100 to 105 and 109 each have their own message; 0 and 106 get the serious-error
    // message; 201 shows the question alone.
    const Case cases[] = {
        {100, "Not enough memory to load REX shared library. REX support will be disabled"},
        {101, "REX shared library could not be loaded for unknown reason. REX support will be disabled!"},
        {102, "Installed REX shared library file is too old to be used with QD V. REX support will be disabled!"},
        {103, "Can't find REX shared library file! REX support will be disabled!"},
        {104, "Your system has newer REX shared library, that QD V cannot handle. REX support will be disabled!"},
        {105, "REX shared library reported OutOfMemory condition. REX support will be disabled!"},
        {109, "REX handling isn't supported on your operating system, therefore REX functionality won't be "
              "available!"},
        {201, nullptr},
        {0, "A serious error occured while loading REX shared library. REX support will be disabled!"},
        {106, "A serious error occured while loading REX shared library. REX support will be disabled!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Counting::reset(c.result);
        script.clear();
        // The first press answers the first message shown, the error when there is one; the second
        // answers the question with No.
        script.pressButton(c.message ? "OK" : "No");
        script.pressButton("No");
        VandrelRex_c rex(Counting::loader());
        EXPECT_FALSE(rex.acquire(*ramA));
        EXPECT_EQ(Counting::loads, 1);
        const auto shown = script.messages();
        ASSERT_EQ(shown.size(), c.message ? 2u : 1u);
        if (c.message) {
            EXPECT_EQ(shown[0].heading, "Error!");
            EXPECT_EQ(shown[0].text, c.message);
            EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
        }
        EXPECT_EQ(shown.back().text, "Shall QDV suppress further REX load Errors ?");
    }
    EXPECT_FALSE(ramA->getFlagRexAvailable());
    // Every question was answered No, so the key was never written.
    EXPECT_EQ(suppressed(), -1);
}

TEST_F(VandrelRex, AFailedInstanceLeavesTheCountAndTheNextOneTriesAgain) {
    // The first instance fails, holds no reference, and the count stays at 0.
    Counting::reset(RexCode::LibraryNotFound);
    script.pressButton("OK");
    script.pressButton("No");
    VandrelRex_c failed(Counting::loader());
    EXPECT_FALSE(failed.acquire(*ramA));
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);

    // The library has appeared since.
    ScopedRexLibrary use(TestLibrary);
    Counting::result = RexCode::Ok;
    VandrelRex_c next(Counting::loader());
    EXPECT_TRUE(next.acquire(*ramB));
    // The earlier failure is not remembered: the next instance loads again and succeeds.
    EXPECT_EQ(Counting::loads, 2);
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);
    EXPECT_FALSE(ramA->getFlagRexAvailable());
    EXPECT_TRUE(ramB->getFlagRexAvailable());

    // The failed one going takes nothing from the count.
    failed.release();
    EXPECT_EQ(VandrelRex_c::instanceCount(), 1);
    next.release();
    EXPECT_EQ(Counting::unloads, 1);
}
