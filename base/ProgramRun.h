#pragma once
// Running another program and waiting for its answer, as the dialogs do:
// started with fork and exec, every argument one word of its own (never
// through a shell), its standard input and error on /dev/null and its
// standard output read whole, up to a limit. The caller waits on its own
// thread until the program ends, while a waiter it names keeps serving
// descriptors of its own (a window's connection, say). Every program
// started is reaped before the call returns, and no descriptor is left
// behind.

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
