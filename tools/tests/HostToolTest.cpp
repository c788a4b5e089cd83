// The qdv-host program run as users and tests run it: help on standard
// output, and every failure (bad arguments, files it cannot read, outputs it
// cannot write) told on standard error with a non-zero exit code, outputs
// checked before anything is rendered.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kPlugin = QDV_TONE_PLUGIN;
const std::string kTool = QDV_HOST_TOOL;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Replaces every {plugin} and {dir} in text.
std::string expand(std::string text, const qdvtest::TempDir& dir) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{plugin}", kPlugin}, {"{dir}", dir.path()}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

// before: words the shell line starts with (a time-out).
ToolRun runTool(const std::string& args, const qdvtest::TempDir& dir, const std::string& before = "") {
    const std::string cmd = before + "'" + kTool + "' " + args + " >'" + dir.file("stdout.txt") + "' 2>'" +
                            dir.file("stderr.txt") + "'";
    const int status = std::system(cmd.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    return run;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

struct ToolCase {
    const char* what;
    const char* args;  // {plugin}: the test plug-in, {dir}: a fresh folder
    int exitCode;
    const char* inOut;     // must be on standard output ("" = anything)
    const char* inErr;     // must be on standard error ("" = nothing at all)
    const char* notInOut;  // must not be on standard output (null = no such text)
    const char* absent;    // a file that must not exist afterwards (null = none)
};

const ToolCase kCases[] = {
    {"long help", "--help", 0, "usage: qdv-host", "", nullptr, nullptr},
    {"short help", "-h", 0, "usage: qdv-host", "", nullptr, nullptr},
    {"help after other options", "{plugin} --tempo 100 -h", 0, "tempo-at <frame> <bpm>", "", "name:", nullptr},
    {"no arguments", "", 1, "", "usage: qdv-host", nullptr, nullptr},
    {"option in place of the plug-in", "--scan", 1, "", "the first argument names the plug-in", nullptr, nullptr},
    {"unknown argument", "{plugin} stray", 1, "", "bad option stray", "name:", nullptr},
    {"option without its value", "{plugin} --out", 1, "", "--out needs a value", "name:", nullptr},
    {"bad script command on the command line", "{plugin} --tempo fast", 1, "", "bad or missing values for \"tempo\"",
     "name:", nullptr},
    {"missing script", "{plugin} --script {dir}/none.txt", 3, "", "cannot read {dir}/none.txt", "name:", nullptr},
    {"missing chunk to restore", "{plugin} --chunk-in {dir}/none.bin", 3, "", "cannot read {dir}/none.bin", "name:",
     nullptr},
    {"missing plug-in", "{dir}/none.so --out {dir}/out.wav", 2, "", "{dir}/none.so", "name:", "{dir}/out.wav"},
    {"missing plug-in with a report", "{dir}/none.so --report {dir}/r.txt", 2, "", "{dir}/none.so", "name:",
     "{dir}/r.txt"},
    // Outputs are checked before the plug-in is even loaded.
    {"chunk into a missing folder", "{plugin} --chunk-out {dir}/no/c.bin", 3, "", "cannot write {dir}/no/c.bin",
     "name:", nullptr},
    {"WAV into a missing folder", "{plugin} --out {dir}/no/out.wav", 3, "", "cannot write {dir}/no/out.wav", "name:",
     nullptr},
    {"WAV onto a folder", "{plugin} --out {dir}", 3, "", "cannot write {dir}", "name:", nullptr},
    {"report into a missing folder", "{plugin} --report {dir}/no/r.txt", 3, "", "cannot write {dir}/no/r.txt",
     "name:", nullptr},
    // One file cannot hold two outputs: the second would replace the first.
    {"one file named as two outputs", "{plugin} --length 512 --out {dir}/x.wav --report {dir}/x.wav", 1, "",
     "qdv-host: --out {dir}/x.wav and --report {dir}/x.wav are one file: it cannot hold two outputs", "name:",
     "{dir}/x.wav"},
    // Writes that fail only when the bytes go out: the reason is told, and
    // neither the report nor any other output is written.
    {"chunk onto a full device", "{plugin} --length 512 --chunk-out /dev/full --out {dir}/out.wav", 3, "",
     "cannot write /dev/full: No space left on device", "name:", "{dir}/out.wav"},
    {"WAV onto a full device", "{plugin} --length 512 --out /dev/full --report {dir}/r.txt", 3, "",
     "cannot write /dev/full: No space left on device", "name:", "{dir}/r.txt"},
    {"report onto a full device", "{plugin} --length 512 --report /dev/full --chunk-out {dir}/c.bin", 3, "",
     "cannot write /dev/full: No space left on device", nullptr, "{dir}/c.bin"},
    {"everything written", "{plugin} --length 512 --out {dir}/out.wav --chunk-out {dir}/c.bin", 0, "chunk saved: 8 bytes",
     "", nullptr, nullptr},
};

TEST(HostToolTest, EveryFailureIsToldWithANonZeroExit) {
    for (const ToolCase& c : kCases) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir;
        const ToolRun run = runTool(expand(c.args, dir), dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(expand(c.inOut, dir)), std::string::npos) << run.out;
        if (*c.inErr == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(expand(c.inErr, dir)), std::string::npos) << run.err;
        }
        if (c.notInOut != nullptr) {
            EXPECT_EQ(run.out.find(c.notInOut), std::string::npos) << run.out;
        }
        if (c.absent != nullptr) {
            EXPECT_FALSE(exists(expand(c.absent, dir)));
        }
    }
}

// A plug-in file that is no regular file is refused before it is loaded: a
// FIFO would hold the host forever waiting for a writer.
TEST(HostToolTest, APlugInThatIsNoRegularFileIsRefusedAtOnce) {
    qdvtest::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("plugin.so").c_str(), 0600), 0);
    // A host that waits is ended by the time-out, which fails the test.
    const ToolRun run = runTool("'" + dir.file("plugin.so") + "' --length 512", dir, "timeout 120 ");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(dir.file("plugin.so") + ": cannot load: it is not a regular file"), std::string::npos)
        << run.err;
}

// A file that is no script, and a folder named as one, are told with the
// program's name first, what was found quoted with escapes (no raw byte
// reaches the terminal) and the reason.
TEST(HostToolTest, AScriptThatIsNoneIsToldSafely) {
    qdvtest::TempDir dir;
    dir.write("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20));
    ::mkdir(dir.file("scripts").c_str(), 0755);
    const struct {
        const char* script;
        int exitCode;
        const char* message;
    } cases[] = {
        {"{dir}/picture.png", 1, "qdv-host: {dir}/picture.png: line 1 (\"\\x89PNG\\r\"): unknown command \"\\x89PNG\"\n"},
        {"{dir}/scripts", 3, "qdv-host: cannot read {dir}/scripts: it is a folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const ToolRun run = runTool(expand(std::string("{plugin} --script ") + c.script, dir), dir);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, expand(c.message, dir));
        EXPECT_EQ(run.out, "");
    }
}

TEST(HostToolTest, HelpDescribesTheScriptWithAnExample) {
    qdvtest::TempDir dir;
    const ToolRun run = runTool("--help", dir);
    ASSERT_EQ(run.exitCode, 0);
    for (const char* command : {"samplerate", "blocksize", "length", "seconds", "tempo", "timesig", "ppq",
                                "transport", "timeinfo", "process", "outputs-connected", "inputs-connected",
                                "host-product", "host-vendor", "host-version", "cando", "format", "idle-every",
                                "note", "on", "off", "cc", "program", "tempo-at", "transport-at"})
        EXPECT_NE(run.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    EXPECT_NE(run.out.find("\nexample:\n  # "), std::string::npos) << run.out;
}

} // namespace
