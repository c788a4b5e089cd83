// The framework's writers of whole files (SafeFile's replacements, a
// program file) put through the trials every writer of the system's files
// meets: killed mid-write, nothing left once the next write is made; a
// read-only file refused, a writable one keeping its permissions.
#include "Source/Synth/ProgramFile_c.h"
#include "Source/Synth/SafeFile.h"
#include "tests/support/FileWriters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using qdvtest::FileWriter_t;

constexpr int ProgramIdentifier = 0x51445631;  // "QDV1"

// A SafeFile writer, errno set to the error it gives.
template <bool (*Write)(const char*, const void*, size_t, int*)>
bool safeFileWrite(const std::string& path, int n) {
    const std::string text = "kit " + std::to_string(n);
    int error = 0;
    const bool written = Write(path.c_str(), text.data(), text.size(), &error);
    errno = error;
    return written;
}

const std::vector<FileWriter_t>& framework() {
    static const std::vector<FileWriter_t> writers = {
        {"SafeFile::replace", "Kick.QD_V_Kit", safeFileWrite<SafeFile::replace>},
        {"SafeFile::replaceThroughLinks", "Samples.cfg", safeFileWrite<SafeFile::replaceThroughLinks>},
        {"a program file", "Kick.QD_V_Pad",
         [](const std::string& path, int n) {
             const std::vector<uint8_t> chunk(1000, uint8_t(n));
             return ProgramFile_c::write(Tool::Disk::Path_c(path), ProgramIdentifier, "Kick", chunk.data(),
                                         int(chunk.size())) == ProgramFile_c::Ok;
         }},
    };
    return writers;
}

TEST(SafeFile, AWriterKilledMidWriteLeavesNothingOnceTheNextWriteIsMade) {
    qdvtest::expectKilledWritersLeaveNothing(framework());
}

TEST(SafeFile, AReadOnlyFileIsRefusedAndAWritableOneKeepsItsPermissions) {
    qdvtest::expectReadOnlyTargetsRefused(framework());
}

} // namespace
