// The install step as users and packagers run it: `cmake --install` with a
// prefix puts both plug-ins and their bitmap folder into PREFIX/lib/vst and
// the tools into PREFIX/bin; without one into ~/.vst and ~/.local/bin of
// whoever installs; below DESTDIR for a staged install and nowhere else. It
// stops with a reason when it needs a home folder and there is none. The
// installed qdv-render finds the installed plug-in by itself.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

const std::string kCmake = QDV_CMAKE_COMMAND;
const std::string kBuild = QDV_BUILD_FOLDER;

// Replaces every {dir} in text.
std::string expand(std::string text, const std::string& dir) {
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

// Every regular file below folder.
std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(entry.path().string());
    return files;
}

struct InstallCase {
    const char* what;
    const char* environment;  // for env(1); {dir}: a fresh folder
    const char* prefix;       // for --prefix, or none
    bool succeeds;
    const char* folder;       // that receives both plug-ins and the bitmaps
    const char* bin;          // that receives the tools; nothing else receives a file
    const char* message;      // in the output of a failed install
};

TEST(VstInstall, PlugInsAndToolsLandBelowThePrefixOrInTheInstallingUsersFoldersBelowAnyDestdir) {
    // The bitmap folder as the build writes it beside the plug-ins.
    const std::string builtResources = kBuild + "/shells/vst/QDV-resources";
    std::set<std::string> bitmaps;
    for (const std::string& file : filesBelow(builtResources))
        bitmaps.insert(file.substr(builtResources.size()));
    ASSERT_FALSE(bitmaps.empty());
    const InstallCase cases[] = {
        {"without DESTDIR", "HOME={dir}/home", nullptr, true, "{dir}/home/.vst", "{dir}/home/.local/bin", nullptr},
        {"staged with DESTDIR", "DESTDIR={dir}/stage HOME={dir}/home", nullptr, true, "{dir}/stage{dir}/home/.vst",
         "{dir}/stage{dir}/home/.local/bin", nullptr},
        {"DESTDIR ending in a slash", "DESTDIR={dir}/stage/ HOME={dir}/home", nullptr, true,
         "{dir}/stage{dir}/home/.vst", "{dir}/stage{dir}/home/.local/bin", nullptr},
        {"staged below /usr", "DESTDIR={dir}/stage HOME={dir}/home", "/usr", true, "{dir}/stage/usr/lib/vst",
         "{dir}/stage/usr/bin", nullptr},
        {"staged below /usr/local/, without a home", "-u HOME DESTDIR={dir}/stage", "/usr/local/", true,
         "{dir}/stage/usr/local/lib/vst", "{dir}/stage/usr/local/bin", nullptr},
        {"a prefix of its own", "HOME={dir}/home", "{dir}/opt", true, "{dir}/opt/lib/vst", "{dir}/opt/bin",
         nullptr},
        {"DESTDIR without a home", "-u HOME DESTDIR={dir}/stage", nullptr, false, nullptr, nullptr,
         "HOME does not name a folder"},
        {"an empty home", "HOME=", nullptr, false, nullptr, nullptr, "--prefix /usr/local"},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir, log;
        const std::string prefix = c.prefix != nullptr ? " --prefix '" + expand(c.prefix, dir.path()) + "'" : "";
        const std::string command = "env " + expand(c.environment, dir.path()) + " '" + kCmake + "' --install '" +
                                    kBuild + "'" + prefix + " >'" + log.file("out.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = log.read("out.txt");
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.succeeds) << output;
        std::set<std::string> expected;
        if (c.folder != nullptr) {
            const std::string folder = expand(c.folder, dir.path());
            for (const char* file : {"QDV-VST.so", "QDV-VST32.so"})
                expected.insert(folder + "/" + file);
            for (const std::string& bitmap : bitmaps)
                expected.insert(folder + "/QDV-resources" + bitmap);
            for (const char* tool : {"qdv-render", "qdv-host"})
                expected.insert(expand(c.bin, dir.path()) + "/" + tool);
        }
        EXPECT_EQ(filesBelow(dir.path()), expected) << output;
        if (c.message != nullptr) {
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
        }
    }
}

// The installed qdv-render, given no --plugin, plays through the plug-in
// installed with it: beside its bin folder with a prefix, in ~/.vst without.
TEST(VstInstall, TheInstalledRenderToolFindsTheInstalledPlugIn) {
    qdvtest::TempDir dir;
    std::filesystem::create_directories(dir.file("kit"));
    dir.write("kit/kit.json", R"({"instruments": [{"note": 36, "model": "Kick 2"}]})");
    miditest::Track t;
    t.on(0, 9, 36, 100).off(480, 9, 36).end();
    const miditest::Bytes song = miditest::midiFile(0, 480, {t});
    std::ofstream(dir.file("song.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
    const struct {
        const char* what;
        const char* install;  // the environment and options of the install
        const char* tool;     // the installed qdv-render
    } cases[] = {
        {"a prefix", "HOME={dir}/nobody --prefix {dir}/usr", "{dir}/usr/bin/qdv-render"},
        {"the user's folders", "HOME={dir}/home", "{dir}/home/.local/bin/qdv-render"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string install = expand(c.install, dir.path());
        const size_t options = install.find(" --");
        const std::string environment = install.substr(0, options);
        const std::string extra = options == std::string::npos ? "" : install.substr(options);
        ASSERT_EQ(std::system(("env " + environment + " '" + kCmake + "' --install '" + kBuild + "'" + extra +
                               " >/dev/null")
                                  .c_str()),
                  0);
        const std::string out = dir.file("out.txt");
        const int status = std::system(("env -u BENCH_OUT_WAV " + environment + " '" + expand(c.tool, dir.path()) +
                                        "' '" + dir.file("kit") + "' '" + dir.file("song.mid") + "' >'" + out +
                                        "' 2>&1")
                                           .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
        EXPECT_NE(dir.read("out.txt").find("rtf="), std::string::npos) << dir.read("out.txt");
    }
}

} // namespace
