#pragma once
// The dialog stand-in of the tests (qdv-dialog-standin, DialogStandIn.cpp)
// as a test drives it: its script and log in a folder of the test's, named
// to it through the environment for the object's life; the next answer
// scripted; what it was last started with read back; the user's late
// answer given, and waited for as long as a stand-in takes to act on it;
// and a stand-in's time waited for before a check that nothing came.

#include "base/ProgramRun.h"
#include "base/ZenityResponder_c.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dialogtest {

class StandInScript {
public:
    explicit StandInScript(const qdvtest::TempDir& folder) : dir(folder) {
        setenv("QDV_STANDIN_LOG", dir.file("log").c_str(), 1);
        setenv("QDV_STANDIN_SCRIPT", dir.file("script").c_str(), 1);
    }
    ~StandInScript() {
        unsetenv("QDV_STANDIN_LOG");
        unsetenv("QDV_STANDIN_SCRIPT");
    }
    StandInScript(const StandInScript&) = delete;
    StandInScript& operator=(const StandInScript&) = delete;

    // The next answer: an action, then the bytes it writes on its output;
    // the log of the last start is forgotten.
    void answer(const std::string& action, const std::string& output = "") const {
        dir.write("script", action + "\n" + output);
        ::unlink(dir.file("log").c_str());
    }
    // It was started since the last answer was scripted.
    bool started() const {
        struct stat info {};
        return ::stat(dir.file("log").c_str(), &info) == 0;
    }
    // What it was started with: "DISPLAY=" and the display, then its
    // arguments; empty when it was not started.
    std::vector<std::string> startedWith() const {
        std::vector<std::string> out;
        if (!started())
            return out;
        const std::string all = dir.read("log");
        size_t start = 0;
        for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
    // Its arguments alone.
    std::vector<std::string> arguments() const {
        std::vector<std::string> all = startedWith();
        return all.empty() ? all : std::vector<std::string>(all.begin() + 1, all.end());
    }

    // The user answers late: the stand-ins scripted "await TRIGGER" (the
    // script as it stands) are let go by writing the file `trigger` names.
    // A stand-in of our own, started first from the same script, waits
    // for it too: `pump` runs (the run loop, an editor's idle) until that
    // one has seen the file and ended, and then until `settled` holds. A
    // dialog program that was left up would have answered by then, and its
    // answer been handed at a pump, so what the test looks at next shows
    // whether a late answer was taken. The log is the witness's then.
    // False when that takes more than ten seconds.
    bool answerLate(const std::string& program, const std::string& trigger, const std::function<void()>& pump,
                    const std::function<bool()>& settled) const {
        Tool::Program::Running_c witness;
        if (!witness.start(program, {program}, {}, 1 << 16))
            return false;
        dir.write(trigger, "");
        return pumpUntilEnded(witness, pump, settled);
    }

    // Nothing is missed that the pumps start, end or take in a stand-in's
    // time: `pump` runs until a stand-in of our own, started now with a
    // log of its own and no script (it ends at once), has started and
    // ended, and on through two of the responder's looks at its dialogs. A
    // dialog program started before it has written the log by then, and
    // one that answered or ended has been seen at a pump, so a check that
    // nothing was shown, taken or ended holds. False when that takes more
    // than ten seconds.
    bool waitAStandInsTime(const std::string& program, const std::function<void()>& pump) const {
        Tool::Program::Running_c witness;
        if (!witness.start(program, {program},
                           {"QDV_STANDIN_LOG=" + dir.file("witness log"),
                            "QDV_STANDIN_SCRIPT=" + dir.file("no witness script")},
                           1 << 16))
            return false;
        return pumpUntilEnded(witness, pump, [] { return true; }, 2 * ZenityResponder_c::PollMs);
    }

private:
    // Pumps until the witness has ended and, at a pump at least `afterMs`
    // after that was seen, `settled` holds; false after ten seconds.
    static bool pumpUntilEnded(Tool::Program::Running_c& witness, const std::function<void()>& pump,
                               const std::function<bool()>& settled, int afterMs = 0) {
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> ended;
        for (int i = 0; i < 2000; ++i) {
            pump();
            if (ended && Clock::now() - *ended >= std::chrono::milliseconds(afterMs) && settled())
                return true;
            if (!ended && witness.poll())
                ended = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    const qdvtest::TempDir& dir;
};

} // namespace dialogtest
