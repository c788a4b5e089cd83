#pragma once
// Running another program for its answer, as the dialogs do: started
// with fork and exec, every argument one word of its own (never through a
// shell), its standard input and error on /dev/null and its standard output
// read whole, up to a limit. Either the caller waits on its own thread
// until the program ends (run), while a waiter it names keeps serving
// descriptors of its own (a window's connection, say), or it polls a
// running program now and then (Running_c) and goes on meanwhile. Every
// program started is reaped, and no descriptor is left behind.

#include <cstddef>
#include <string>
#include <vector>

namespace Tool::Program {

// What a waiting caller keeps serving meanwhile.
class Waiter_i {
public:
    virtual ~Waiter_i() = default;
    // The descriptors to watch for input now.
    virtual std::vector<int> descriptors() = 0;
    // One of them has input.
    virtual void ready(int descriptor) = 0;
};

struct Result_t {
    enum Outcome_t {
        Exited,         // it ended by itself: exitCode holds its status
        NotStarted,     // not found, or it could not be started
        Killed,         // a signal ended it
        TooMuchOutput,  // it wrote more than allowed and was killed
    };
    Outcome_t outcome = NotStarted;
    int exitCode = -1;
    std::string output;
    // Why it did not end by itself, for the user.
    std::string reason;
};

// A program started and not waited for: every poll reads what it wrote
// and looks whether it ended, and never waits, so the caller's thread goes
// on with its own work (a host's user interface) meanwhile. A program
// still running when the object goes, or is stopped, is killed and reaped.
class Running_c {
public:
    Running_c() = default;
    ~Running_c();
    Running_c(const Running_c&) = delete;
    Running_c& operator=(const Running_c&) = delete;

    // Starts the program as run() does; false, result() telling why, when
    // it could not be started. A second start stops the first program.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, size_t maxOutput);
    // Reads what it wrote and looks whether it ended: true once it has,
    // result() then holding how. Never waits.
    bool poll();
    // What becomes readable when a poll has something to take: its output,
    // and its end where the system gives a descriptor for that; empty once
    // it ended. Without a descriptor for the end, poll at least every
    // LookForTheEndMs once the output closed.
    std::vector<int> descriptors() const;
    static constexpr int LookForTheEndMs = 50;
    bool tellsItsEnd() const { return ending >= 0; }
    // Started and not yet seen to end.
    bool running() const { return pid > 0; }
    // The process id while it runs; -1 before it started and once it ended.
    int processId() const { return pid; }
    // Kills a running program and reaps it: it gives no result.
    void stop();
    const Result_t& result() const { return outcome; }

private:
    void readOutput();
    void finish(int status, bool reaped);
    void closeAll();

    int pid = -1;
    int output = -1;
    int ending = -1;
    size_t limit = 0;
    bool tooMuch = false;
    std::string path;
    Result_t outcome;
};

// The file execvp would start for a name: a name holding "/" as it is, any
// other name looked for in the folders of PATH; the empty text when there
// is no such executable regular file.
std::string findProgram(const std::string& name);

// Runs the program with the arguments (argv[0] is its name) and the
// environment of this process, with `environment` entries ("NAME=value")
// taking the place of the same names. Output beyond maxOutput bytes kills
// the program.
Result_t run(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, size_t maxOutput, Waiter_i* waiter);

} // namespace Tool::Program
