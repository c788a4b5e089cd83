// The shared start of the host tools' commands: help, first argument,
// options and outputs.
#include "tools/host/CommandStart.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>

namespace qdvhost {

namespace {

// Only these two exact spellings; "-help" or "--h" are not help.
bool isHelp(const char* arg) { return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0; }

} // namespace

// Starts an error line with the command's name and returns the stream so the caller can append the
// message.
std::ostream& complain(const Command& command) { return std::cerr << command.name << ": "; }

int cannotWrite(const Command& command, const std::string& path, const std::string& why) {
    complain(command) << "cannot write " << path << ": " << why << "\n";
    return kExitFile;
}

// With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending the
// process. Help anywhere on the line wins, even over a bad first argument. Help returns kExitFile
// if standard output failed, and kGoOn tells the caller to carry on.
int startCommand(const Command& command, int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        if (isHelp(argv[i])) {
            command.usage(std::cout);
            std::cout.flush();
            return std::cout ? kExitOk : kExitFile;
        }
    }
    if (argc < 2 || argv[1][0] == '-') {
        complain(command) << "the first argument names " << command.firstArgument << "\n";
        command.usage(std::cerr);
        return kExitUsage;
    }
    return kGoOn;
}

// flags are the options that take no value.
OptionWalk::OptionWalk(const Command& command_, int argc_, char** argv_, std::initializer_list<const char*> flags)
    : command(command_), argc(argc_), argv(argv_), flagNames(flags.begin(), flags.end()) {}

// A flag returns with an empty value. Any other option must start with "--" and be longer than it,
// and takes the next argument as its value even when that starts with "-". Once bad is set, every
// later call returns false.
bool OptionWalk::next(std::string& option, std::string& value) {
    if (bad || at >= argc)
        return false;
    option = argv[at++];
    value.clear();
    if (std::find(flagNames.begin(), flagNames.end(), option) != flagNames.end())
        return true;
    if (option.rfind("--", 0) != 0 || option.size() == 2) {
        complain(command) << "bad option " << option << "\n";
        command.usage(std::cerr);
        bad = true;
        return false;
    }
    if (at >= argc) {
        complain(command) << option << " needs a value\n";
        bad = true;
        return false;
    }
    value = argv[at++];
    return true;
}

// Outputs with an empty path are not written and are left out. The clash check runs before any
// output is opened, so a clash creates or truncates no file. Opening stops at the first failure.
int openOutputs(const Command& command, const std::vector<NamedOutput>& outputs,
                const std::vector<qdvfiles::NamedFile>& inputs) {
    std::vector<qdvfiles::NamedFile> written;
    for (const NamedOutput& output : outputs)
        if (!output.path.empty())
            written.push_back({output.role, output.path});
    if (const std::string shared = qdvfiles::sharedFile(inputs, written); !shared.empty()) {
        complain(command) << shared << "\n";
        return kExitUsage;
    }
    std::string error;
    for (const NamedOutput& output : outputs) {
        if (!output.path.empty() && !output.file->open(output.path, &error))
            return cannotWrite(command, output.path, error);
    }
    return kGoOn;
}

// The bytes go to the file's writePath, but an error names the path the user gave; an empty path
// writes nothing.
int writeReport(const Command& command, const OutputFile& file, const std::string& path, const std::string& text) {
    std::string error;
    if (!path.empty() && !writeWholeFile(file.writePath(), text.data(), text.size(), &error))
        return cannotWrite(command, path, error);
    return kGoOn;
}

// With a path the report was already written by writeReport; only without one does it go to
// standard output.
int printReport(const Command& command, const std::string& path, const std::string& text) {
    if (!path.empty())
        return kExitOk;
    std::cout << text;
    std::cout.flush();
    if (!std::cout) {
        complain(command) << "cannot write the report to standard output\n";
        return kExitFile;
    }
    return kExitOk;
}

} // namespace qdvhost
