// The one telling of each machine-wide file that could not be written.
#include "base/WriteFailure.h"

#include "base/FileLock_c.h"
#include "base/FileMarks.h"
#include "base/OsLib_c.h"
#include "base/ToldOnMachine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// True the first time for a file in this process.
bool firstTime(const std::string& file) { return FileMarks::mark(FileMarks::Set_t::Told, file); }

} // namespace

namespace WriteFailure {

std::string textOf(const std::string& file, const std::string& reason, const char* outcome) {
    std::string text = file + "\n" + reason;
    if (outcome != nullptr && outcome[0] != 0)
        text += std::string("\n") + outcome;
    return text;
}

std::string reasonOf(int error) {
    char buffer[256];
    // The GNU strerror_r: its text, in the buffer or a static one.
    const char* words = ::strerror_r(error, buffer, sizeof buffer);
    return std::string(words != nullptr ? words : "Unknown error") + ".";
}

std::string reasonOf(const FileLock_c& lock) {
    if (lock.heldByAnother())
        return "Its lock file " + lock.path() + " is held by another program, which has not let it go within " +
               std::to_string(FileLock_c::WaitBoundMs / 1000) + " seconds.";
    return "Its lock file " + lock.path() + " cannot be used: " + reasonOf(lock.error());
}

std::string noHomeReason() {
    return "There is no home folder to keep it in: HOME is not set, and the system names none for this user.";
}

bool tellOnce(const char* heading, const std::string& file, const std::string& reason, const char* outcome) {
    // Once for each outcome: a failed write of the plug-in's own values and
    // a failed change of the user's are two things to tell.
    if (!firstTime(outcome != nullptr && outcome[0] != 0 ? file + "\n" + outcome : file))
        return false;
    OsLib_c::tellMachineWide(heading, textOf(file, reason, outcome).c_str());
    return true;
}

bool tellOnceOnStandardError(const char* heading, const std::string& file, const std::string& reason) {
    if (!firstTime(file))
        return false;
    // Written as plain bytes, as the default responder writes.
    const std::string line = std::string("[Kelvara] ") + heading + ": " + file + ": " + reason + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return true;
}

bool markTold(const std::string& file) { return firstTime(file); }

void forgetTold() {
    FileMarks::clear(FileMarks::Set_t::Told);
    ToldOnMachine::forget();
}

} // namespace WriteFailure
