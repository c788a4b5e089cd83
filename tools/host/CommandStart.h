#pragma once
// The start that the host tools' commands (qdv-host, qdv-auhost) share:
// their exit codes, the help, the first argument, the walk over the options
// after it, and the output files made ready before anything is loaded.

#include "tools/files/SameFile.h"
#include "tools/host/OutputFile.h"

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

namespace qdvhost {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;   // bad command line or script
constexpr int kExitLoad = 2;    // the plug-in or unit could not be loaded or opened
constexpr int kExitFile = 3;    // a file could not be read or written (or the state was refused)
constexpr int kExitWindow = 4;  // --window: no X display, or the editor refused the window
// Not an exit: the command goes on.
constexpr int kGoOn = -1;

// What the shared start needs to know of a command.
struct Command {
    const char* name;           // every message starts with it
    const char* firstArgument;  // what the first argument names, e.g. "the plug-in"
    void (*usage)(std::ostream& out);
};

// Standard error, the command's name written first.
std::ostream& complain(const Command& command);

// Tells that path cannot be written and why; kExitFile.
int cannotWrite(const Command& command, const std::string& path, const std::string& why);

// A write beyond the file-size limit fails with its reason from here on
// (the default of the signal would end the program without a word); -h or
// --help anywhere prints the usage; a missing first argument, or an option
// in its place, is refused. kGoOn, or the exit code.
int startCommand(const Command& command, int argc, char** argv);

// The options after the first argument: the flags alone, every other one
// "--name value".
class OptionWalk {
public:
    OptionWalk(const Command& command, int argc, char** argv, std::initializer_list<const char*> flags);

    // The next option and its value (empty for a flag); false at the end of
    // the line, or at a bad option, which is told (failed() is then true).
    bool next(std::string& option, std::string& value);
    bool failed() const { return bad; }

private:
    const Command& command;
    int argc;
    char** argv;
    std::vector<std::string> flagNames;
    int at = 2;
    bool bad = false;
};

// An output of a command: its file, the option or step that names it, and
// its path (empty: none).
struct NamedOutput {
    OutputFile* file;
    std::string role;
    std::string path;
};

// Makes every named output ready to write, in order. One file named as two
// outputs, or an output that is one of the command's inputs, by any path
// or link, is refused with both named (kExitUsage); an output that cannot
// be written is told (kExitFile); kGoOn when all are ready.
int openOutputs(const Command& command, const std::vector<NamedOutput>& outputs,
                const std::vector<qdvfiles::NamedFile>& inputs);

// The report into its output's new file when a report file was named (path
// not empty); kGoOn, or kExitFile (told).
int writeReport(const Command& command, const OutputFile& file, const std::string& path, const std::string& text);
// The report on standard output when no report file was named; kExitOk,
// or kExitFile (told) when standard output does not take it.
int printReport(const Command& command, const std::string& path, const std::string& text);

} // namespace qdvhost
